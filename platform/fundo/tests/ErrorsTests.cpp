// Error contexts of the task: filtering, nesting, keeping and dropping, silence, localizers.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/base/VTaskLocal.h"
#include "platform/fundo/errors/ILocalizer.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/strings/VString.h"

using namespace qov;

namespace {

constexpr VError kErrA = MAKE_VERROR('test', 1);
constexpr VError kErrB = MAKE_VERROR('test', 2);
constexpr VError kErrC = MAKE_VERROR('dbmg', 1024);

// Each test runs inside its own context so that nothing leaks onto the task's bottom context.
class ErrorsTest : public ::testing::Test {
protected:
    StErrorContextInstaller fOuter{false, false};
};

std::vector<VError> ErrorsCodesOf(const VErrorContext* inContext)
{
    std::vector<VError> codes;
    for (const VRefPtr<VErrorBase>& e : inContext->GetErrors())
        codes.push_back(e->GetError());
    return codes;
}

}  // namespace

TEST_F(ErrorsTest, FilteredCodeStaysOffTheStackOthersPass)
{
    {
        StErrorContextInstaller filter(kErrA, kErrC);
        EXPECT_EQ(vThrowError(kErrA), kErrA);   // the caller still learns the code
        vThrowError(kErrB);
        vThrowError(kErrC);
        EXPECT_EQ(ErrorsCodesOf(filter.GetContext()), std::vector<VError>{kErrB});
        EXPECT_EQ(vGetLastError(), kErrB);
    }
    // Kept errors move to the enclosing context when the installer goes away.
    EXPECT_EQ(ErrorsCodesOf(fOuter.GetContext()), std::vector<VError>{kErrB});
}

TEST_F(ErrorsTest, KeepingAndDroppingContexts)
{
    {
        StErrorContextInstaller dropping(false, false);
        vThrowError(kErrA);
        EXPECT_EQ(dropping.GetLastError(), kErrA);
    }
    EXPECT_TRUE(fOuter.GetContext()->IsEmpty());
    {
        StErrorContextInstaller keeping(true, false);
        vThrowError(kErrA);
        vThrowError(kErrB);
    }
    EXPECT_EQ(ErrorsCodesOf(fOuter.GetContext()), (std::vector<VError>{kErrA, kErrB}));
}

TEST_F(ErrorsTest, NestedInstallersFilterOnTheWayOut)
{
    StErrorContextInstaller outer(kErrA);
    {
        StErrorContextInstaller inner(true, false);   // inner keeps everything...
        vThrowError(kErrA);
        vThrowError(kErrB);
        EXPECT_EQ(inner.GetContext()->GetErrorCount(), 2);
        {
            StErrorContextInstaller innermost(kErrB);
            vThrowError(kErrB);
            EXPECT_TRUE(innermost.GetContext()->IsEmpty());
        }
    }
    // ...but the outer one refuses kErrA when the inner hands its errors over.
    EXPECT_EQ(ErrorsCodesOf(outer.GetContext()), std::vector<VError>{kErrB});
    EXPECT_EQ(VErrorTaskContext::GetCurrent().GetLastContext(), outer.GetContext());
}

// Installers one after the other may be given the same context object again: it comes back as a
// new one, while a context someone still holds is never handed out again.
TEST_F(ErrorsTest, EachInstallerStartsFromAFreshContext)
{
    {
        StErrorContextInstaller first({kErrA}, false, true);
        vThrowError(kErrB);
    }
    {
        StErrorContextInstaller second(true, false);
        EXPECT_TRUE(second.GetContext()->IsEmpty());
        EXPECT_FALSE(second.GetContext()->IsSilent());
        EXPECT_TRUE(second.GetContext()->IsKeepingErrors());
        vThrowError(kErrA);   // not filtered any more
        EXPECT_EQ(ErrorsCodesOf(second.GetContext()), std::vector<VError>{kErrA});
    }
    EXPECT_EQ(ErrorsCodesOf(fOuter.GetContext()), std::vector<VError>{kErrA});
    VRefPtr<VErrorContext> held;
    {
        StErrorContextInstaller third(false, false);
        held = VRefPtr<VErrorContext>(third.GetContext());
        vThrowError(kErrC);
    }
    for (int i = 0; i < 2; ++i) {
        StErrorContextInstaller next(false, false);
        EXPECT_NE(held.Get(), next.GetContext());
        EXPECT_TRUE(next.GetContext()->IsEmpty());
        vThrowError(kErrB);
    }
    EXPECT_EQ(ErrorsCodesOf(held.Get()), std::vector<VError>{kErrC});
}

// An installer's context taken off the stack before the installer ends (by another installer
// ending first, or by PopContext) leaves the stack and the context's holders as they should be.
TEST_F(ErrorsTest, InstallersEndingOutOfOrderLeaveTheStackWhole)
{
    VErrorTaskContext& task = VErrorTaskContext::GetCurrent();
    const VIndex depth = task.GetContextCount();
    auto lower = std::make_unique<StErrorContextInstaller>(true, false);
    auto upper = std::make_unique<StErrorContextInstaller>(true, false);
    VRefPtr<VErrorContext> lowerContext(lower->GetContext());
    VRefPtr<VErrorContext> upperContext(upper->GetContext());
    vThrowError(kErrA);
    lower.reset();
    EXPECT_EQ(task.GetContextCount(), depth + 1);
    EXPECT_EQ(task.GetLastContext(), upperContext.Get());
    EXPECT_EQ(lowerContext->GetRefCount(), 1);

    task.PopContext(upperContext.Get());
    EXPECT_EQ(task.GetContextCount(), depth);
    EXPECT_EQ(ErrorsCodesOf(fOuter.GetContext()), std::vector<VError>{kErrA});
    upper.reset();
    EXPECT_EQ(task.GetContextCount(), depth);
    EXPECT_EQ(task.GetLastContext(), fOuter.GetContext());
    EXPECT_EQ(upperContext->GetRefCount(), 1);
    {
        StErrorContextInstaller next(true, false);
        EXPECT_NE(next.GetContext(), upperContext.Get());
        EXPECT_NE(next.GetContext(), lowerContext.Get());
    }
}

TEST_F(ErrorsTest, SilenceReachesThroughKeepingContexts)
{
    VErrorTaskContext& task = VErrorTaskContext::GetCurrent();
    EXPECT_FALSE(task.IsSilent());
    StErrorContextInstaller silent(true, true);
    EXPECT_TRUE(task.IsSilent());
    {
        StErrorContextInstaller keeping(true, false);   // its errors end up in the silent one
        EXPECT_TRUE(task.IsSilent());
    }
    {
        StErrorContextInstaller dropping(false, false);   // its errors go nowhere: nothing to silence
        EXPECT_FALSE(task.IsSilent());
    }
}

TEST_F(ErrorsTest, ErrorObjectCarriesParametersNativeCodeAndCopies)
{
    VString path("/tmp/x");
    vThrowErrorWithPath(VE_FILE_NOT_FOUND, path, 2);
    VErrorBase* error = VErrorTaskContext::GetCurrent().GetLastContext()->GetLast();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetComponent(), kCOMPONENT_TOOLBOX);
    EXPECT_EQ(error->GetCode(), 600);
    EXPECT_EQ(error->GetNativeError(), 2);
    VString text;
    error->GetParameter("path", text);
    EXPECT_TRUE(text.EqualToUSASCIICString("/tmp/x"));
    error->GetErrorDescription(text);
    EXPECT_TRUE(text.EqualToUSASCIICString("The file \"/tmp/x\" cannot be found.")) << text.ToUTF8();
    error->GetErrorString(text);
    EXPECT_TRUE(text.EqualToUSASCIICString("Error 600 (component 'qov '), system error 2")) << text.ToUTF8();

    VRefPtr<VErrorContext> copy(VErrorTaskContext::GetCurrent().RetainLastContextCopy(), VRefPtr<VErrorContext>::AdoptTag{});
    VErrorTaskContext::GetCurrent().FlushLastContext();
    EXPECT_EQ(copy->GetLastError(), VE_FILE_NOT_FOUND);   // the copy outlives the flush
    EXPECT_EQ(vGetLastError(), VE_OK);
}

TEST_F(ErrorsTest, JSONCodesHaveEnglishTexts)
{
    for (VError code : {VE_JSON_PARSE_ERROR, VE_JSON_TOO_DEEP, VE_JSON_CYCLE, VE_JSON_BINARY_BAD_DATA,
                        VE_JSON_BINARY_UNKNOWN_SIGNATURE, VE_JSON_BINARY_CANNOT_WRITE, VE_JSON_CUSTOM_OBJECT_FAILED,
                        VE_JSON_CANNOT_READ_FILE}) {
        VRefPtr<VErrorBase> error(new VErrorBase(code), VRefPtr<VErrorBase>::AdoptTag{});
        VString text;
        error->GetErrorDescription(text);
        EXPECT_FALSE(text.IsEmpty()) << ERRCODE_FROM_VERROR(code);
    }
}

TEST_F(ErrorsTest, LocalizerByComponentFormatsWithTheBag)
{
    struct TestLocalizer : ILocalizer {
        sLONG GetLocalizationLanguage() override { return 0; }
        bool LocalizeErrorMessage(VError inError, VString& outMessage) override
        {
            if (inError != kErrA)
                return false;
            outMessage = "Missing {name}";
            return true;
        }
        bool LocalizeStringWithKey(const VString&, VString&) override { return false; }
        bool LocalizeStringWithDotStringsKey(const VString&, VString&) override { return false; }
        VValueBag* RetainGroupBag(const VString&) override { return nullptr; }
    } localizer;

    VErrorBase::RegisterLocalizer('test', &localizer);
    VRefPtr<VErrorBase> a(new VErrorBase(kErrA), VRefPtr<VErrorBase>::AdoptTag{});
    a->SetParameter("name", VString("table"));
    VRefPtr<VErrorBase> b(new VErrorBase(kErrB), VRefPtr<VErrorBase>::AdoptTag{});
    VString text;
    a->GetErrorDescription(text);
    EXPECT_TRUE(text.EqualToUSASCIICString("Missing table")) << text.ToUTF8();
    b->GetErrorDescription(text);
    EXPECT_TRUE(text.IsEmpty());   // the localizer does not know it, and it is not a toolbox code
    VErrorBase::UnregisterLocalizer('test', &localizer);
    a->GetErrorDescription(text);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(ErrorsTest, StackFollowsTheTaskLocalStorage)
{
    vThrowError(kErrA);
    {
        // What the task manager does when it switches to another task.
        VTaskLocalStorage other;
        VTaskLocalStorage::SetCurrent(&other);
        EXPECT_EQ(vGetLastError(), VE_OK);
        vThrowError(kErrB);
        EXPECT_EQ(vGetLastError(), kErrB);
        VTaskLocalStorage::SetCurrent(nullptr);
    }
    EXPECT_EQ(vGetLastError(), kErrA);
    // Another thread has a block of its own, before and after a task's block was installed there.
    VTaskLocalStorage* mine = &VTaskLocalStorage::Current();
    VTaskLocalStorage* theirs[3] = {};
    std::thread([&] {
        theirs[0] = &VTaskLocalStorage::Current();
        VTaskLocalStorage task;
        VTaskLocalStorage::SetCurrent(&task);
        theirs[1] = &VTaskLocalStorage::Current();
        VTaskLocalStorage::SetCurrent(nullptr);
        theirs[2] = &VTaskLocalStorage::Current();
        EXPECT_EQ(vGetLastError(), VE_OK);
    }).join();
    EXPECT_NE(theirs[0], mine);
    EXPECT_NE(theirs[1], theirs[0]);
    EXPECT_EQ(theirs[2], theirs[0]);
    EXPECT_EQ(&VTaskLocalStorage::Current(), mine);
}
