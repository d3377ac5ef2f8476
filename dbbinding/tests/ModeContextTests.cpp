// The interpreted-mode root and context: the process's state in the mode context, the variables
// and runs in the interpreted context it wraps, and the tracing of the process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tasks/VZqTaskManager.h"
#include "compiler/VDebugger.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/language/VDBLanguageRoot_modeinterp.h"
#include "dbbinding/tests/MethodLines.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/VZqTokens.h"
#include "language/tests/LanguageContextTest.h"
#include "language/values/LanguageValue.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/intl/VIntlMgr.h"

namespace {

const uint8_t kCount[] = {6, 'v', 'C', 'o', 'u', 'n', 't'};

class ModeContextTest : public LanguageContextTest {
protected:
    void SetUp() override
    {
        LanguageContextTest::SetUp();
        fMode = VDBLanguageRoot_modeinterp::Create(true, false);
        qov::VIntlMgr* intl = qov::VIntlMgr::Create(qov::DialectCode(1033));
        fProcess = fMode->CreateContext(nullptr, nullptr, intl);
        intl->Release();
        ASSERT_NE(nullptr, fProcess);
    }
    void TearDown() override
    {
        qov::ReleaseRefCountable(&fProcess);
        qov::ReleaseRefCountable(&fMode);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        LanguageContextTest::TearDown();
    }
    void AddMethod(const char* name, const char* text)
    {
        fMode->AddProjectMethod(qov::VString(name), TokenizeMethodLines(text));
    }

    VDBLanguageRoot* fMode = nullptr;
    VDBLanguageContext* fProcess = nullptr;
};

TEST_F(ModeContextTest, TheWrappedContextReachesTheProcessStateOfTheModeContext)
{
    VDBLanguageContext* wrapped = fProcess->GetContext_interpreted();
    ASSERT_NE(nullptr, wrapped);
    ASSERT_NE(fProcess, wrapped);
    EXPECT_EQ(fProcess, wrapped->GetParentOwner());
    EXPECT_EQ(wrapped, wrapped->GetContext_interpreted());
    EXPECT_EQ(fMode, fMode->GetRoot_interpreted()->GetParentOwner());

    // Process variables: one table, whichever context is asked (no loop between the two).
    AddMethod("count", "vCount:=vCount+1");
    champvar zero{};
    zero.typ = kCV_Real;
    ASSERT_EQ(0, fProcess->SetVariable(1, kCount, 0, &zero, 0));
    EXPECT_EQ(0, fProcess->ExecuteProjectMethod(qov::VString("count"), -1, nullptr));
    EXPECT_EQ(0, wrapped->ExecuteProjectMethod(qov::VString("count"), -1, nullptr));
    champvar count;
    ASSERT_TRUE(wrapped->GetVariable(1, kCount, 0, count));
    EXPECT_EQ(2.0, count.real);
    champvar okay;
    EXPECT_TRUE(fProcess->GetVariable(1, reinterpret_cast<const uint8_t*>("\x02" "OK"), 0, okay));

    // The error and abort state of the process is the mode context's.
    fProcess->SetOnErrorCallback(qov::VString("catch"));
    fProcess->SetOnErrorCallbackEnabled(true);
    EXPECT_TRUE(wrapped->IsOnErrorCallbackEnabled());
    wrapped->Abort(false);
    EXPECT_TRUE(fProcess->IsAborting());
    EXPECT_EQ(kErrAborted, fProcess->GetError());
    fProcess->CancelAbort();
    EXPECT_FALSE(wrapped->IsAborting());

    // Real comparisons follow the interpreted root's tolerance, set through the mode root.
    ASSERT_TRUE(fMode->SetEpsilon(0.0005));
    EXPECT_EQ(0.0005, fMode->GetRoot_interpreted()->GetEpsilon());
}

// Both contexts of a process are registered where the database's contexts are looked up; another
// process finds the process's own context by its id.
TEST_F(ModeContextTest, ContextsOfTheDatabaseAreFoundByID)
{
    qov::VIntlMgr* intl = qov::VIntlMgr::Create(qov::DialectCode(1033));
    VDBLanguageContext* other = fMode->CreateContext(nullptr, nullptr, intl);
    intl->Release();
    ASSERT_NE(nullptr, other);
    for (VDBLanguageContext* wanted : {fProcess, fProcess->GetContext_interpreted()}) {
        VDBLanguageContext* found = fMode->RetainLanguageContextByID(other, wanted->GetContextID(), false);
        EXPECT_EQ(wanted, found);
        qov::ReleaseRefCountable(&found);
        found = fMode->GetRoot_interpreted()->RetainLanguageContextByID(other, wanted->GetContextID(), false);
        EXPECT_EQ(wanted, found);
        qov::ReleaseRefCountable(&found);
    }
    other->Release();
}

// A component's mode context has its host's process as top, and process variables of its own.
TEST_F(ModeContextTest, AComponentSharesItsHostsProcess)
{
    VDBLanguageRoot* componentRoot = VDBLanguageRoot_modeinterp::Create(true, false, fMode);
    VDBLanguageContext* component = componentRoot->CreateContext(nullptr, fProcess, nullptr);
    ASSERT_NE(nullptr, component);
    EXPECT_EQ(fProcess, component->GetParentOwner());
    EXPECT_EQ(fProcess, component->GetContext_interpreted()->GetParentOwner());
    EXPECT_EQ(fMode, componentRoot->GetParentOwner());
    champvar seven{};
    seven.typ = kCV_Real;
    seven.real = 7;
    ASSERT_EQ(0, component->SetVariable(1, kCount, 0, &seven, 0));
    champvar read;
    ASSERT_TRUE(component->GetVariable(1, kCount, 0, read));
    EXPECT_EQ(7.0, read.real);
    EXPECT_FALSE(fProcess->GetVariable(1, kCount, 0, read));
    component->Release();
    componentRoot->Release();
}

// Tracing a process: a requested trace stops the process in its debug window before its next line,
// and the window's command decides how it goes on.
class DebuggerTest : public ModeContextTest {
protected:
    void SetUp() override
    {
        ModeContextTest::SetUp();
        AddMethod("traced", "vCount:=1\rvCount:=vCount+1\rvCount:=vCount+10");
        VDebugContext::SetReasonTextSource([](int32_t item) { return qov::VString("reason ").AppendLong(item); });
        VDebugWindow::GetAnswers().Clear();
        fShownBefore = VDebugWindow::GetAnswers().GetShown().size();
        stopnewprocess = false;
    }
    void TearDown() override
    {
        VDebugContext::SetReasonTextSource(nullptr);
        VDebugWindow::GetAnswers().Clear();
        ModeContextTest::TearDown();
    }
    // The stops shown since the test began.
    std::vector<std::string> Stops()
    {
        std::vector<std::string> stops;
        const std::vector<qov::VString> shown = VDebugWindow::GetAnswers().GetShown();
        for (size_t n = fShownBefore; n < shown.size(); ++n)
            stops.push_back(shown[n].ToUTF8());
        return stops;
    }
    int32_t Count()
    {
        champvar value;
        if (!fProcess->GetVariable(1, kCount, 0, value))
            return -1;
        return value.longint;
    }

    size_t fShownBefore = 0;
};

TEST_F(DebuggerTest, ATraceStopsBeforeTheNextLineAndTheCommandDecidesWhatFollows)
{
    struct Case {
        const char* name;
        int32_t reason;   // -1: no trace requested
        std::vector<int32_t> answers;
        std::vector<std::string> stops;
        int16_t result;
        int32_t count;
        bool stillTraced;
    } cases[] = {
        {"untraced", -1, {}, {}, 0, 12, false},
        // Nothing queued: the window's default goes on without tracing.
        {"continue", kTraceReasonProcessStart, {}, {"traced:1 reason 1"}, 0, 12, false},
        // Stepping past the last line leaves the process traced.
        {"step to the end", kTraceReasonTraceCommand,
         {kDebugCommandStepInto, kDebugCommandStepInto, kDebugCommandStepInto},
         {"traced:1 reason 2", "traced:2", "traced:3"}, 0, 12, true},
        {"no trace", kTraceReasonProcessMenu, {kDebugCommandStepInto, kDebugCommandNoTrace},
         {"traced:1 reason 3", "traced:2"}, 0, 12, false},
        // An abort: the line it stopped before does not run.
        {"abort", kTraceReasonProcessStart, {kDebugCommandAbort}, {"traced:1 reason 1"}, kErrAborted, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fShownBefore = VDebugWindow::GetAnswers().GetShown().size();
        fProcess->CancelAbort();
        champvar zero;
        zero.typ = kCV_LongInt;
        zero.flags = 0;
        zero.longint = 0;
        ASSERT_EQ(fProcess->SetVariable(1, kCount, 0, &zero, 0), 0);
        for (int32_t answer : c.answers)
            VDebugWindow::GetAnswers().Push(answer);
        if (c.reason >= 0)
            fProcess->Trace(c.reason);
        EXPECT_EQ(fProcess->ExecuteProjectMethod(qov::VString("traced"), -1, nullptr), c.result);
        EXPECT_EQ(Stops(), c.stops);
        EXPECT_EQ(Count(), c.count);
        VDebugContext* debug = fProcess->GetDebugContext();
        if (c.reason < 0) {
            EXPECT_EQ(debug, nullptr);
            continue;
        }
        ASSERT_NE(debug, nullptr);
        EXPECT_EQ(debug->IsTraceRequested(), c.stillTraced);
        EXPECT_FALSE(debug->IsShowingDebugWindow());
        fProcess->NoTrace();
        VDebugWindow::GetAnswers().Clear();
    }
}

TEST_F(DebuggerTest, AStepIntoTracesTheProcessesTheLineStartsAndTheWindowIsKeptWhenHidden)
{
    VDebugWindow::GetAnswers().Push(kDebugCommandStepInto);
    fProcess->Trace(kTraceReasonTraceCommand);
    // A step past the last line of a run: the next run stops again before its first line.
    AddMethod("one", "vCount:=5");
    EXPECT_EQ(fProcess->ExecuteProjectMethod(qov::VString("one"), -1, nullptr), 0);
    EXPECT_TRUE(stopnewprocess.load());
    VDebugContext* debug = fProcess->GetDebugContext();
    ASSERT_NE(debug, nullptr);
    EXPECT_TRUE(debug->IsTraceRequested());
    ASSERT_NE(debug->GetDebugWindow(), nullptr);
    EXPECT_EQ(debug->GetDebugWindow()->GetMethodName().ToUTF8(), "one");
    EXPECT_EQ(debug->GetDebugWindow()->GetLine(), 1);

    // Hidden, the window is kept for the next stop; disposed, it goes.
    fProcess->HideDebugWindow();
    EXPECT_EQ(debug->GetDebugWindow(), nullptr);
    EXPECT_TRUE(debug->HasSavedTraceWindow());
    EXPECT_EQ(fProcess->ExecuteProjectMethod(qov::VString("one"), -1, nullptr), 0);
    EXPECT_EQ(Stops().size(), 2u);
    EXPECT_FALSE(debug->HasSavedTraceWindow());
    fProcess->HideDebugWindow();
    fProcess->DisposeSavedTraceWindow();
    EXPECT_FALSE(debug->HasSavedTraceWindow());

    // An abort ends the trace.
    fProcess->Trace(kTraceReasonTraceCommand);
    fProcess->Abort(false);
    EXPECT_FALSE(debug->IsTraceRequested());
}

TEST_F(DebuggerTest, AProcessOnAThreadOfItsOwnIsNotTraced)
{
    VDBLanguageContext* preemptive = new VDBLanguageContext_interpreted(fRoot, nullptr, true);
    EXPECT_FALSE(preemptive->CanTrace());
    preemptive->Trace(kTraceReasonProcessStart);
    EXPECT_EQ(preemptive->GetDebugContext(), nullptr);
    preemptive->Release();
    EXPECT_TRUE(fProcess->CanTrace());
}

}  // namespace
