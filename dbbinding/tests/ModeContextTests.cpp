// The interpreted-mode root and context: the process's state in the mode context, the variables
// and runs in the interpreted context it wraps.
#include <gtest/gtest.h>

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

// A component's mode context has its host's process as top: process variables are the host's.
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
    ASSERT_TRUE(fProcess->GetVariable(1, kCount, 0, read));
    EXPECT_EQ(7.0, read.real);
    component->Release();
    componentRoot->Release();
}

}  // namespace
