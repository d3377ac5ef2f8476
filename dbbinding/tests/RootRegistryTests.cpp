// Root and context ids, the registry of contexts, the stack a run needs, unknown commands, the
// on-error method and aborts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "compiler/VDebugLogger.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "dbbinding/tests/MethodLines.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/ZqErrors.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/syntax/VZqTokens.h"
#include "language/tests/LanguageContextTest.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONObject.h"

namespace {

// Roots are numbered once for the program's life, so the first root of a program is 1 only in a
// program that made none before: that is checked in a fresh run of the test program (the
// "threadsafe" style starts the program again for the check). In this run, roots made one after
// the other take consecutive numbers, whatever ran before.
TEST(RootRegistry, RootsAndContextsAreNumbered)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            VDBLanguageRoot* first = new VDBLanguageRoot_interpreted(true);
            VDBLanguageRoot* second = new VDBLanguageRoot_interpreted(true);
            const bool numbered = first->GetRootID() == 1u && second->GetRootID() == 2u;
            second->Release();
            first->Release();
            std::_Exit(numbered ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    VDBLanguageRoot* first = new VDBLanguageRoot_interpreted(true);
    VDBLanguageRoot* second = new VDBLanguageRoot_interpreted(true);
    EXPECT_NE(0u, first->GetRootID());
    EXPECT_EQ(first->GetRootID() + 1, second->GetRootID());
    EXPECT_EQ(3077u, VDBLanguageRoot::MakeContextID(5, 3));
    EXPECT_EQ(3077u, VDBLanguageRoot::MakeContextID(1029, 3));  // the root part keeps 10 bits

    VDBLanguageRoot::SetContextCounter(2);
    VDBLanguageContext* context = new VDBLanguageContext_interpreted(second);
    EXPECT_EQ(VDBLanguageRoot::MakeContextID(second->GetRootID(), 3), context->GetContextID());
    context->Release();
    second->Release();
    first->Release();
}

TEST(RootRegistry, LookupsFollowTheAskersKind)
{
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* cooperative = new VDBLanguageContext_interpreted(root);
    VDBLanguageContext* other = new VDBLanguageContext_interpreted(root);
    VDBLanguageContext* preemptive = new VDBLanguageContext_interpreted(root, nullptr, true);

    // By root: the first context of the root, with a reference for the asker.
    VDBLanguageContext* found = root->RetainLanguageContextByID(other, other->GetContextID(), true);
    ASSERT_EQ(cooperative, found);
    EXPECT_EQ(2, found->GetRefCount());
    found->Release();
    EXPECT_EQ(nullptr, root->RetainLanguageContextByID(preemptive, other->GetContextID(), true));
    // By id: a preemptive asker reaches only its own process; the others no preemptive context.
    EXPECT_EQ(nullptr, root->RetainLanguageContextByID(preemptive, other->GetContextID(), false));
    found = root->RetainLanguageContextByID(preemptive, preemptive->GetContextID(), false);
    EXPECT_EQ(preemptive, found);
    found->Release();
    EXPECT_EQ(nullptr, root->RetainLanguageContextByID(other, preemptive->GetContextID(), false));
    found = root->RetainLanguageContextByID(cooperative, other->GetContextID(), false);
    EXPECT_EQ(other, found);
    found->Release();

    const uint32_t gone = other->GetContextID();
    other->Release();
    EXPECT_EQ(nullptr, root->RetainLanguageContextByID(cooperative, gone, false));
    preemptive->Release();
    cooperative->Release();
    root->Release();
}

TEST(RootRegistry, AWrappedCounterPassesOverIdsStillInUse)
{
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageRoot::SetContextCounter(0);
    VDBLanguageContext* early = new VDBLanguageContext_interpreted(root);  // counter 1
    VDBLanguageRoot::SetContextCounter(0x3FFFFE);
    VDBLanguageContext* last = new VDBLanguageContext_interpreted(root);   // counter 0x3FFFFF
    VDBLanguageContext* wrapped = new VDBLanguageContext_interpreted(root);
    EXPECT_EQ(VDBLanguageRoot::MakeContextID(root->GetRootID(), 0x3FFFFF), last->GetContextID());
    EXPECT_EQ(VDBLanguageRoot::MakeContextID(root->GetRootID(), 2), wrapped->GetContextID());
    VDBLanguageContext* found = root->RetainLanguageContextByID(last, early->GetContextID(), false);
    EXPECT_EQ(early, found);
    found->Release();
    wrapped->Release();
    last->Release();
    early->Release();
    root->Release();
}

TEST(RootRegistry, AProcessContextTakesItsSettingsAndStartsWithItsSystemVariables)
{
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    struct Case {
        qov::DialectCode dialect;
        qov::DialectCode names;
    } cases[] = {{qov::DialectCode(1055), qov::DialectCode(1033)}, {qov::DialectCode(1029), qov::DialectCode(1033)},
                 {qov::DialectCode(1036), qov::DialectCode(1036)}};
    for (const Case& c : cases) {
        qov::VIntlMgr* intl = qov::VIntlMgr::Create(c.dialect);
        VDBLanguageContext* context = root->CreateContext(nullptr, nullptr, intl);
        intl->Release();
        ASSERT_NE(nullptr, context) << c.dialect;
        EXPECT_EQ(c.names, context->GetNamesCollator()->GetDialectCode()) << c.dialect;
        champvar value;
        ASSERT_TRUE(context->GetVariable(1, reinterpret_cast<const uint8_t*>("\x0A" "FldDelimit"), 0, value));
        EXPECT_EQ(9, value.longint);
        ASSERT_TRUE(context->GetVariable(1, reinterpret_cast<const uint8_t*>("\x02" "OK"), 0, value));
        EXPECT_EQ(0, value.longint);
        context->Release();
    }
    EXPECT_EQ(nullptr, root->CreateContext(nullptr, nullptr, nullptr));
    root->Release();
}

int64_t sFreeStack = 0;
int64_t TestFreeStack() { return sFreeStack; }

class LanguageRunTest : public LanguageContextTest {
protected:
    void TearDown() override
    {
        VDBLanguageContext::SetFreeStackSource(nullptr);
        LanguageContextTest::TearDown();
    }

    // The lines of a method text, owned by the root once added.
    void AddMethod(const char* name, const char* text)
    {
        fRoot->AddProjectMethod(qov::VString(name), TokenizeMethodLines(text));
    }
};

TEST_F(LanguageRunTest, ARunNeeds40960BytesOfStack)
{
    AddMethod("run", "vRan:=1");
    VDBLanguageContext::SetFreeStackSource(&TestFreeStack);
    sFreeStack = 40960;
    EXPECT_EQ(0, fContext->ExecuteProjectMethod(qov::VString("run"), -1, nullptr));
    sFreeStack = 40959;
    EXPECT_EQ(kErrStackFull, fContext->ExecuteProjectMethod(qov::VString("run"), -1, nullptr));
}

TEST_F(LanguageRunTest, CommandNumbersOutsideTheJumpTableRaise33)
{
    const int32_t length = int32_t(sLanguage->GetJumpTable(false).size());
    for (int32_t number : {0, length + 1}) {
        runtimezqLink link;
        calcblock block(fContext, -1, nullptr);
        link.fBlock = &block;
        link.fCommand = number;
        EXPECT_EQ(kErrCommandNotImplemented, fContext->ExecuteCommand(link)) << number;
        fContext->SetError(0);
    }
}

TEST_F(LanguageRunTest, TheOnErrorMethodTakesTheErrorOnce)
{
    AddMethod("catch", "vCaught:=vCaught+1");
    fContext->SetOnErrorCallback(qov::VString("catch"));
    fContext->SetOnErrorCallbackEnabled(true);
    champvar zero{};
    zero.typ = kCV_Real;
    zero.real = 0;
    ASSERT_EQ(0, fContext->SetVariable(1, reinterpret_cast<const uint8_t*>("\x07" "vCaught"), 0, &zero, 0));
    calcblock block(fContext, -1, nullptr);
    ThrowErrorZq(&block, kErrIndexOutOfRange);
    EXPECT_EQ(0, fContext->CheckErrorStack(true));
    champvar caught;
    ASSERT_TRUE(fContext->GetVariable(1, reinterpret_cast<const uint8_t*>("\x07" "vCaught"), 0, caught));
    EXPECT_EQ(1.0, caught.real);
    EXPECT_EQ(0, fContext->GetError());
}

TEST_F(LanguageRunTest, AFormulaRunsInABlockOfItsOwn)
{
    int16_t error = 0;
    VZqTokens* tokens = VZqTokens::CreateTokens(static_cast<VDBZqTableProxy*>(nullptr), qov::VString("$1*2+1"), &error);
    ASSERT_NE(nullptr, tokens) << error;
    champvar arguments[2] = {};  // $0, then $1
    arguments[0].typ = kCV_Undefined;
    arguments[1].typ = kCV_Real;
    arguments[1].real = 20;
    calcblock outer(fContext, -1, nullptr);
    calcblock* previous = fContext->SwapCalcBlock(&outer);
    champvar result{};
    EXPECT_EQ(0, fContext->ExecuteFormula(tokens->GetLine(1), 0, 0, &result, 1, arguments));
    EXPECT_EQ(41.0, result.real);
    EXPECT_EQ(&outer, fContext->GetCurrentBlock());
    fContext->SwapCalcBlock(previous);
    tokens->Release();
}

TEST_F(LanguageRunTest, AFinalAbortCannotBeCancelled)
{
    fContext->Abort(false);
    EXPECT_TRUE(fContext->IsAborting());
    EXPECT_EQ(kErrAborted, fContext->GetError());
    fContext->CancelAbort();
    EXPECT_FALSE(fContext->IsAborting());
    EXPECT_EQ(0, fContext->GetError());

    fContext->Abort(true);
    fContext->CancelAbort();
    EXPECT_TRUE(fContext->IsAborting());
    EXPECT_EQ(0, fContext->GetError());
}

// Deferred errors reach the task's error stack when the method returns, in the order thrown, and
// wait while the on-error method runs.
TEST_F(LanguageRunTest, PendingErrorsFollowTheMethodThatThrewThem)
{
    AddMethod("run", "vRan:=1");
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    for (int16_t number : {kErrIndexOutOfRange, kErrVariableExpected}) {
        qov::VErrorBase* error = new qov::VErrorBase(MakeZqError(number));
        fContext->AddPendingError(error);
        error->Release();
    }
    fContext->SetExecutingOnErrorCallback(true);
    EXPECT_FALSE(fContext->ThrowPendingErrorsIfNecessary());
    fContext->SetExecutingOnErrorCallback(false);
    EXPECT_TRUE(qov::VErrorTaskContext::GetCurrent().GetLastContext()->IsEmpty());

    EXPECT_EQ(0, fContext->ExecuteProjectMethod(qov::VString("run"), -1, nullptr));
    const qov::VErrorContext* errors = qov::VErrorTaskContext::GetCurrent().GetLastContext();
    ASSERT_EQ(2, errors->GetErrorCount());
    EXPECT_EQ(kErrIndexOutOfRange, ZqNumberFromError(errors->GetErrorByIndex(1)->GetError()));
    EXPECT_EQ(kErrVariableExpected, ZqNumberFromError(errors->GetErrorByIndex(2)->GetError()));
    EXPECT_FALSE(fContext->ThrowPendingErrorsIfNecessary());  // thrown once
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
}

// An error the on-error method would take is copied for the error commands; when the process is
// already aborting the method does not run and the caller gets an aborted process.
TEST_F(LanguageRunTest, AnErrorNoMethodCanTakeAbortsTheProcess)
{
    AddMethod("catch", "vCaught:=1");
    fContext->SetOnErrorCallback(qov::VString("catch"));
    fContext->SetOnErrorCallbackEnabled(true);
    calcblock block(fContext, -1, nullptr);
    ThrowErrorZq(&block, kErrIndexOutOfRange);
    EXPECT_EQ(kErrIndexOutOfRange, fContext->CheckErrorStack(false));
    ASSERT_NE(nullptr, fContext->GetCopiedErrorContext());
    EXPECT_EQ(kErrIndexOutOfRange, GetErrorZqFromErrorContext(fContext->GetCopiedErrorContext()));

    fContext->Abort(false);
    ThrowErrorZq(&block, kErrIndexOutOfRange);
    EXPECT_EQ(kErrAborted, fContext->CheckErrorStack(true));
    EXPECT_TRUE(fContext->IsAborting());
    champvar caught;
    EXPECT_FALSE(fContext->GetVariable(1, reinterpret_cast<const uint8_t*>("\x07" "vCaught"), 0, caught));

    // Reinitialising leaves a clean process: no error, no copy, no abort.
    fContext->Reinitialize();
    EXPECT_FALSE(fContext->IsAborting());
    EXPECT_EQ(0, fContext->GetError());
    EXPECT_EQ(nullptr, fContext->GetCopiedErrorContext());
}

TEST(LanguageContextNames, FlattenAndUnflatten)
{
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* context = new VDBLanguageContext_interpreted(root);
    const uint8_t name[] = {5, 'v', 'N', 'a', 'm', 'e'};
    uint8_t buffer[16] = {};
    int32_t written = -1;
    EXPECT_FALSE(context->FlattenVariableName(2, name, false, buffer, 6, &written));
    EXPECT_EQ(0, written);
    ASSERT_TRUE(context->FlattenVariableName(2, name, false, buffer, 7, &written));
    ASSERT_EQ(7, written);
    EXPECT_EQ(0, std::memcmp(buffer, "\x02\x05vName", 7));

    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t capacity;
        bool ok;
        uint8_t kind;
        int32_t read;
        std::string name;
    } cases[] = {
        {{2, 5, 'v', 'N', 'a', 'm', 'e'}, 16, true, 2, 7, "vName"},
        {{2, 5, 'v', 'N', 'a', 'm', 'e'}, 4, true, 2, 7, "vNa"},  // cut to the capacity
        {{4, 1, 'a'}, 16, false, 1, 0, ""},                       // no such kind
        {{1, 5, 'a', 'b'}, 16, false, 1, 0, ""},                  // shorter than its name
        {{1, 0}, 16, false, 1, 0, ""},
    };
    for (const Case& c : cases) {
        uint8_t out[16] = {0xFF};
        uint8_t kind = 9;
        int32_t read = -1;
        EXPECT_EQ(c.ok, context->UnflattenVariableName(c.bytes.data(), uint32_t(c.bytes.size()), &read, &kind, out,
                                                       c.capacity, false));
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.read, read);
        EXPECT_EQ(c.name, std::string(reinterpret_cast<const char*>(out + 1), out[0]));
    }
    uint8_t resolved[4];
    EXPECT_TRUE(context->ResolveVariableName(name, 1, 0, resolved, sizeof resolved));
    EXPECT_EQ(0, std::memcmp(resolved, "\x03vNa", 4));
    context->Release();
    root->Release();
}

// The stacks and counters of a process live in its top context, shared with its components and
// apart from other processes.
TEST(LanguageContextServices, StacksAndNamesBelongToTheProcess)
{
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* process = new VDBLanguageContext_interpreted(root);
    VDBLanguageContext* component = new VDBLanguageContext_interpreted(root, process);
    VDBLanguageContext* other = new VDBLanguageContext_interpreted(root);

    qov::VString name;
    process->GetTemporaryVariableName(0x1A, name);
    EXPECT_EQ(qov::VString("$form_1A_1"), name);
    component->GetTemporaryVariableName(0x1A, name);
    EXPECT_EQ(qov::VString("$form_1A_2"), name);
    other->GetTemporaryVariableName(0x1A, name);
    EXPECT_EQ(qov::VString("$form_1A_1"), name);

    bool flag = true;
    EXPECT_EQ(0, process->GetLastSelectedMenu(&flag));
    EXPECT_TRUE(flag);
    component->PushLastSelectedMenu(3, false);
    EXPECT_EQ(3, process->GetLastSelectedMenu(&flag));
    EXPECT_FALSE(flag);
    process->PopLastSelectedMenu();
    EXPECT_EQ(0, component->GetLastSelectedMenu());

    qov::VJSONObject* object = new qov::VJSONObject();
    process->SetThisObject(object);  // nothing to replace
    EXPECT_EQ(nullptr, process->GetThisObject());
    process->PushThisObject(nullptr);
    process->SetThisObject(object);
    EXPECT_EQ(object, component->GetThisObject());
    process->PopThisObject();
    EXPECT_EQ(nullptr, process->GetThisObject());
    process->PushThisObject(object);
    object->Release();  // the stack's reference keeps it until the context goes

    // Without components the process's list holds its own context alone.
    ASSERT_TRUE(process->CreateComponentsLanguageContexts());
    EXPECT_EQ(process, component->GetComponentContext(0));
    EXPECT_EQ(nullptr, process->GetComponentContext(1));
    EXPECT_EQ(process, process->GetLanguageContextForDatabase(nullptr));
    process->ReleaseComponentContexts();
    EXPECT_EQ(nullptr, process->GetComponentContext(0));

    other->Release();
    component->Release();
    process->Release();
    root->Release();
}

// Every command call opens an entry while the database has a logger (even one that fails), and
// none before or after.
TEST_F(LanguageRunTest, CommandsAreLoggedOnlyWhileALoggerIsSet)
{
    VDebugLogger* logger = new VDebugLogger;
    const auto call = [this](int32_t number) {
        runtimezqLink link;
        calcblock block(fContext, -1, nullptr);
        link.fBlock = &block;
        link.fCommand = number;
        fContext->ExecuteCommand(link);
        fContext->SetError(0);
    };
    call(5);
    fRoot->SetDebugLogger(logger);
    call(6);
    call(7);
    fRoot->SetDebugLogger(nullptr);
    call(8);
    const auto entries = logger->GetEntries();
    ASSERT_EQ(2u, entries.size());
    for (size_t n = 0; n < entries.size(); ++n) {
        EXPECT_EQ(int32_t(6 + n), entries[n]->GetCommand());
        EXPECT_EQ(n + 1, entries[n]->GetSequence());
        EXPECT_TRUE(entries[n]->IsClosed());
    }
    EXPECT_EQ(nullptr, fContext->PopDebugLoggerState());  // every entry popped after its command
    logger->Release();
}

}  // namespace
