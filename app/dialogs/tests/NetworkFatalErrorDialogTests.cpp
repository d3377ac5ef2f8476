// The fatal network error dialog the timer process shows: once per error, the database marked as
// cut from its server, the other processes' error dialogs held until it is answered, its two ways
// out, none during a quit.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "app/database/tests/RestartRecorder.h"
#include "app/dialogs/VZqDialog.h"
#include "app/dialogs/ZqNetworkFatalErrorDialog.h"
#include "app/dialogs/tests/DialogFormsFixture.h"
#include "app/tasks/VZqControllerTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "platform/fenestra/VWindowMgr.h"
#include "language/interpreter/ZqErrors.h"
#include "platform/fundo/errors/ILocalizer.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/sync/VSyncEvent.h"
#include "platform/fundo/tasks/VTask.h"

namespace {

// The application as the timer process sees it. Its dialog is the program's own; it stays up,
// the timer process running its messages, until the test lets the queued answer reach it.
struct FatalErrorHost : public RestartRecorder {
    std::atomic<bool> fQuitting{false};
    std::atomic<int> fShown{0}, fLost{0}, fQuits{0};
    std::atomic<bool> fShowing{false};
    std::atomic<bool> fAnswer{false};
    std::atomic<bool> fEventResetWhileShown{false};
    std::string fMessage;

    bool IsQuitting() const override { return fQuitting.load(); }
    void QuitAsynchronously() override { ++fQuits; }
    void MarkDatabaseConnectionLost() override { ++fLost; }
    void ShowNetworkFatalErrorDialog(qov::VError inError, qov::VSyncEvent* inEvent) override
    {
        VZqDialog* dialog = nullptr;
        if (VNetworkFatalErrorDialogDelegate::CreateAndShow(inError, inEvent, dialog) == nullptr) {
            inEvent->Set();
            return;
        }
        ++fShown;
        qov::VString text;
        dialog->GetString(qov::VString("mess0"), text);
        fMessage = text.ToUTF8();
        fEventResetWhileShown = !inEvent->IsSet();
        fShowing = true;
        while (!fAnswer.load())
            qov::VTask::GetCurrent()->ExecuteMessagesWithTimeout(10);
        fAnswer = false;
        dialog->RunEventLoop();
        VZqDialog::CloseAndRelease(dialog, false);
        fShowing = false;
    }
};

template <typename Condition>
bool WaitUntil(Condition condition, int rounds = 500)
{
    for (int i = 0; i < rounds && !condition(); ++i)
        qov::VTask::Sleep(10);
    return condition();
}

// A process that asks whether it may show its own error dialog, waiting for the answer.
std::atomic<int> sAsked{0};
std::atomic<bool> sCan{false}, sMustNot{true};
void AskingProcess(VZqTask*, qov::IRefCountable*)
{
    bool mustNot = true;
    sCan = VZqControllerTask::Get()->CanDisplayErrorDialog(true, &mustNot);
    sMustNot = mustNot;
    ++sAsked;
}

class NetworkFatalErrorDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qov::VWindowMgr::Reset();
        VZqDialog::ClearHeadlessAnswers();
        VZqControllerTask::SetHost(&fHost);
        ASSERT_TRUE(VZqControllerTask::StartTask());
    }
    void TearDown() override
    {
        VZqControllerTask::KillTask(5000);
        VZqControllerTask::SetHost(nullptr);
        VZqDialog::ClearHeadlessAnswers();
        qov::VWindowMgr::Reset();
    }
    void Answer(const char* button)
    {
        VZqDialog::QueueHeadlessAnswer(qov::VString(button));
        fHost.fAnswer = true;
        ASSERT_TRUE(WaitUntil([&] { return !fHost.fShowing.load(); }));
    }
    DialogForms fForms;
    FatalErrorHost fHost;
};

}  // namespace

TEST_F(NetworkFatalErrorDialogTest, ShownOnceWhileOtherProcessesWaitForItsAnswer)
{
    VZqControllerTask* controller = VZqControllerTask::Get();
    VZqControllerTask::SignalCriticalNetworkError(qov::VE_UNKNOWN_ERROR);
    ASSERT_TRUE(WaitUntil([&] { return fHost.fShowing.load(); }));
    EXPECT_EQ(1, fHost.fLost.load());
    EXPECT_TRUE(fHost.fEventResetWhileShown.load());
    EXPECT_TRUE(controller->HasNetworkFatalError());

    // A second error while the first is handled changes nothing.
    VZqControllerTask::SignalCriticalNetworkError(qov::VE_UNKNOWN_ERROR);
    sAsked = 0;
    ASSERT_GT(NewZqTask(&AskingProcess, 0, qov::VString("Asking"), 0, 0, nullptr), 0);
    EXPECT_FALSE(WaitUntil([] { return sAsked.load() > 0; }, 30));
    bool mustNot = false;
    EXPECT_FALSE(controller->CanDisplayErrorDialog(false, &mustNot));
    EXPECT_TRUE(mustNot);

    Answer("bquit");
    ASSERT_TRUE(WaitUntil([] { return sAsked.load() > 0; }));
    EXPECT_TRUE(sCan.load());
    EXPECT_FALSE(sMustNot.load());
    EXPECT_EQ(1, fHost.fShown.load());
    EXPECT_EQ(1, fHost.fLost.load());
    EXPECT_EQ(1, fHost.fQuits.load());
    EXPECT_TRUE(fHost.fRestarts.empty());
}

// Its only ways out: restarting on the open database's parameters, or quitting.
TEST_F(NetworkFatalErrorDialogTest, RetryRestartsAndQuitQuits)
{
    struct Case {
        const char* button;
        size_t restarts;
        int quits;
    };
    const Case cases[] = {{"bretry", 1, 0}, {"bquit", 1, 1}};
    int shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        VZqControllerTask::SignalCriticalNetworkError(qov::VE_UNKNOWN_ERROR);
        ASSERT_TRUE(WaitUntil([&] { return fHost.fShowing.load(); }));
        EXPECT_EQ(++shown, fHost.fShown.load());
        Answer(c.button);
        EXPECT_EQ(c.restarts, fHost.fRestarts.size());
        EXPECT_EQ(c.quits, fHost.fQuits.load());
    }
}

// While the application quits the database is still marked, but no dialog shows, and the other
// processes may show none either.
TEST_F(NetworkFatalErrorDialogTest, NoDialogWhileTheApplicationQuits)
{
    fHost.fQuitting = true;
    VZqControllerTask::SignalCriticalNetworkError(qov::VE_UNKNOWN_ERROR);
    ASSERT_TRUE(WaitUntil([&] { return fHost.fLost.load() > 0; }));
    EXPECT_TRUE(WaitUntil([] { return VZqControllerTask::Get()->HasNetworkFatalError(); }));
    EXPECT_EQ(0, fHost.fShown.load());
    bool mustNot = true;
    EXPECT_TRUE(VZqControllerTask::Get()->CanDisplayErrorDialog(true, &mustNot));   // no error event was made
    EXPECT_FALSE(mustNot);
}

namespace {

struct ConnectionLocalizer : public qov::VObject, public qov::ILocalizer {
    qov::sLONG GetLocalizationLanguage() override { return 0; }
    bool LocalizeErrorMessage(qov::VError, qov::VString& outMessage) override
    {
        outMessage = qov::VString("The connection to the server is lost.");
        return true;
    }
    bool LocalizeStringWithKey(const qov::VString&, qov::VString&) override { return false; }
    bool LocalizeStringWithDotStringsKey(const qov::VString&, qov::VString&) override { return false; }
    qov::VValueBag* RetainGroupBag(const qov::VString&) override { return nullptr; }
};

}  // namespace

// The message is the error's text as its component describes it, else the language's text for a
// server that cannot be reached.
TEST_F(NetworkFatalErrorDialogTest, TheMessageIsTheErrorsOwnTextElseTheUnreachableServerText)
{
    const qov::OsType component = qov::FourCC("tNet");
    ConnectionLocalizer localizer;
    qov::VErrorBase::RegisterLocalizer(component, &localizer);
    qov::VString fallback;
    errorStringLookup(-10002, fallback);
    const struct {
        qov::VError error;
        std::string message;
    } cases[] = {{qov::MAKE_VERROR(component, 1), "The connection to the server is lost."},
                 {qov::MAKE_VERROR(qov::FourCC("tNoL"), 1), fallback.ToUTF8()}};
    for (const auto& c : cases) {
        VZqControllerTask::SignalCriticalNetworkError(c.error);
        ASSERT_TRUE(WaitUntil([&] { return fHost.fShowing.load(); }));
        EXPECT_EQ(c.message, fHost.fMessage);
        Answer("bquit");
    }
    qov::VErrorBase::UnregisterLocalizer(component, &localizer);
}
