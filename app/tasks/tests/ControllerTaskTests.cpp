// The timer process's server shutdown notices and the start of the utility and timer processes.
#include <gtest/gtest.h>


#include "app/tasks/VZqControllerTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "platform/fundo/tasks/VTask.h"

using namespace qov;

namespace {

struct Parameters : public VObject, public IRefCountable {};

struct FakeHost : public IZqControllerHost {
    bool fRunning = true;
    bool fQuitting = false;
    VUUID fSelf{true};
    int64_t fDelta = 0;
    int fQuits = 0, fRestarts = 0, fProgressShown = 0, fProgressEnded = 0, fSignals = 0;
    IRefCountable* fRestartParameters = nullptr;
    VString fMessage;
    Parameters fCloned;

    bool IsApplicationRunning() const override { return fRunning; }
    bool IsQuitting() const override { return fQuitting; }
    bool GetServerUserUUID(VUUID& out) const override { out = fSelf; return true; }
    int64_t GetServerTimeDelta() const override { return fDelta; }
    IRefCountable* CloneStartupParametersForRestart() override { fCloned.Retain(); return &fCloned; }
    void ShowServerShutdownProgress(const VTime&, int32_t, const VString& message) override
    {
        ++fProgressShown;
        fMessage = message;
    }
    void TerminateServerShutdownProgress() override { ++fProgressEnded; }
    void SignalServerShutdown(const VValueBag&, IRefCountable*, bool* ioQuit) override
    {
        ++fSignals;
        if (ioQuit != nullptr && *ioQuit)
            ++fQuits;
    }
    void RestartAsynchronously(IRefCountable* parameters) override
    {
        ++fRestarts;
        fRestartParameters = parameters;
    }
    void GetLocalizedString(const char* key, VString& out) const override
    {
        out = VString(key) + VString(" at {shutdown_time}");
    }
    void FormatTime(const VTime&, VString& out) const override { out = VString("noon"); }
};

class ControllerTaskTest : public ::testing::Test {
protected:
    void SetUp() override { VZqControllerTask::SetHost(&fHost); }
    void TearDown() override { VZqControllerTask::SetHost(nullptr); }

    VValueBag* Notice(int64_t inAheadMs)
    {
        auto* bag = new VValueBag();
        bag->SetLong("user_count", 3);
        bag->SetVUUID("last_user_uuid", VUUID(true));   // another client
        VTime when = VTime::Now();
        when.AddMilliseconds(inAheadMs);
        bag->SetTime("shutdown_time", when);
        return bag;
    }
    FakeHost fHost;
};

TEST_F(ControllerTaskTest, AnotherClientQuitsTwoSecondsAheadAndIsWarnedThreeSecondsAhead)
{
    struct Case { int64_t ahead; bool quits; };
    for (Case c : {Case{2000, true}, Case{-5000, true}, Case{3000, false}, Case{600000, false}}) {
        FakeHost host;
        VZqControllerTask::SetHost(&host);
        VRefPtr<VValueBag> bag;
        bag.Adopt(Notice(c.ahead));
        VZqControllerTask::ServerShutdownNotification(*bag);
        EXPECT_EQ(host.fQuits, c.quits ? 1 : 0) << c.ahead;
        EXPECT_EQ(host.fRestarts, c.quits ? 1 : 0) << c.ahead;
        EXPECT_EQ(host.fRestartParameters, nullptr);
        EXPECT_EQ(host.fProgressShown, c.quits ? 0 : 1) << c.ahead;
        if (!c.quits) {
            EXPECT_TRUE(host.fMessage.EqualToString(VString("TheServerWillShutDown at noon"))) << c.ahead;
        }
    }
    VZqControllerTask::SetHost(&fHost);
}

TEST_F(ControllerTaskTest, TheServerClockDeltaIsTakenOffTheShutdownTime)
{
    fHost.fDelta = 10000;   // the server's clock is 10 s ahead: 12 s on its clock is 2 s here
    VRefPtr<VValueBag> bag;
    bag.Adopt(Notice(12000));
    VZqControllerTask::ServerShutdownNotification(*bag);
    EXPECT_EQ(fHost.fQuits, 1);
}

TEST_F(ControllerTaskTest, ACanceledNoticeEndsTheProgressAndQuitsNothing)
{
    VRefPtr<VValueBag> bag;
    bag.Adopt(Notice(0));
    bag->SetBool("canceled", true);
    VZqControllerTask::ServerShutdownNotification(*bag);
    EXPECT_EQ(fHost.fProgressEnded, 1);
    EXPECT_EQ(fHost.fSignals, 1);
    EXPECT_EQ(fHost.fQuits, 0);
    EXPECT_EQ(fHost.fRestarts, 0);
}

TEST_F(ControllerTaskTest, ShutdownNowRestartsTheOnlyAloneClientWithClonedParameters)
{
    VRefPtr<VValueBag> notice;
    notice.Adopt(new VValueBag());
    VValueBag& bag = *notice;
    bag.SetBool("shutdown_now", true);
    bag.SetLong("user_count", 1);
    bag.SetVUUID("last_user_uuid", fHost.fSelf);
    bag.SetBool("last_user_is_alone", true);
    VZqControllerTask::ServerShutdownNotification(bag);
    EXPECT_EQ(fHost.fRestarts, 1);
    EXPECT_EQ(fHost.fRestartParameters, &fHost.fCloned);
    EXPECT_EQ(fHost.fProgressShown, 0);

    // The last user who is not alone neither quits nor sees a message.
    FakeHost notAlone;
    VZqControllerTask::SetHost(&notAlone);
    bag.SetVUUID("last_user_uuid", notAlone.fSelf);
    bag.SetBool("last_user_is_alone", false);
    VZqControllerTask::ServerShutdownNotification(bag);
    EXPECT_EQ(notAlone.fRestarts, 0);
    EXPECT_EQ(notAlone.fSignals, 0);
    EXPECT_EQ(notAlone.fProgressShown, 0);
}

TEST_F(ControllerTaskTest, TheUtilityProcessStartsNothingDuringAQuit)
{
    fHost.fQuitting = true;
    EXPECT_EQ(LaunchUtilityTask(), -1);
    EXPECT_EQ(GetUtilityTask(), -1);
}

TEST_F(ControllerTaskTest, TheUtilityProcessRunsUntilKilled)
{
    LaunchUtilityTask();
    int32_t number = -1;
    for (int i = 0; i < 200 && (number = GetUtilityTask()) == -1; ++i)
        VTask::Sleep(10);
    ASSERT_GT(number, 0);
    VRefPtr<VZqTask> process;
    process.Adopt(GetZqTask(number));
    ASSERT_TRUE(process.Get() != nullptr);
    EXPECT_EQ(process->GetType(), kZqUtilityProcessType);
    EXPECT_EQ(LaunchUtilityTask(), number);   // one at a time
    KillUtilityTask();
    EXPECT_TRUE(process->GetTask()->WaitForDeath(5000));
    EXPECT_EQ(GetUtilityTask(), -1);
}

TEST_F(ControllerTaskTest, TheTimerProcessDoesItsPeriodicWorkWhileUsingADatabase)
{
    ASSERT_TRUE(VZqControllerTask::StartTask());
    int32_t number = VZqControllerTask::GetProcessID();
    ASSERT_GT(number, 0);
    VRefPtr<VZqTask> process;
    process.Adopt(GetZqTask(number));
    ASSERT_TRUE(process.Get() != nullptr);
    EXPECT_EQ(process->GetType(), kZqTimerProcessType);
    struct Counting : FakeHost {
        std::atomic<int> fChecks{0};
        void CheckStructure() override { ++fChecks; }
    } host;
    VZqControllerTask::SetHost(&host);
    VZqControllerTask::Get()->StartUsingDatabase();
    for (int i = 0; i < 300 && host.fChecks.load() == 0; ++i)
        VTask::Sleep(10);
    EXPECT_GT(host.fChecks.load(), 0);
    VZqControllerTask::Get()->StopUsingDatabase();
    EXPECT_FALSE(VZqControllerTask::Get()->IsUsingDatabase());
    VZqControllerTask::KillTask(5000);
    EXPECT_TRUE(process->GetTask()->IsDead());
    VZqControllerTask::SetHost(&fHost);
}

}  // namespace
