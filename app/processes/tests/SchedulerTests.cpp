// The scheduler: values and settings, slices and globals, waits, ended processes, the front
// process and its menu bar, and direct drawing.
#include <gtest/gtest.h>

#include "app/processes/VZqEvent.h"
#include "app/processes/VZqMenuBar.h"
#include "app/processes/ZqEventPolling.h"
#include "app/processes/ZqProcessHelpers.h"
#include "platform/fenestra/VAlert.h"
#include "app/processes/processid.h"
#include "app/tasks/VZqTaskManager.h"
#include "platform/fundo/tasks/VTask.h"
#include "app/processes/tests/ProcessTestSupport.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/tasks/VTaskMgr.h"

namespace {

class Scheduler : public ::testing::Test {
protected:
    void SetUp() override { initprocesses(); }
    void TearDown() override
    {
        PassUntil([] {
            for (int32_t n = 1; n < VZqScheduler::sInstance->GetProcessCount(); ++n)
                if (VZqScheduler::sInstance->GetProcess(n) != nullptr)
                    return false;
            return true;
        });
        deinitprocesses();
        SetZqWindowRegistry(nullptr);
    }
};

}  // namespace

TEST(SchedulerValues, PresetsAndPackedSettings)
{
    struct Case {
        int16_t first, second, third;
        int32_t setting;
    };
    const Case presets[] = {{0, 256, 4096, -3}, {0, 0, 2048, -2}, {5, 0, 256, -1}};
    for (const Case& c : presets) {
        EXPECT_EQ(ConvertSchedulerValuesToSetting(c.first, c.second, c.third), c.setting);
        int16_t a, b, d;
        ConvertSettingToSchedulerValues(c.setting, a, b, d);
        EXPECT_EQ((std::vector<int16_t>{a, b, d}), (std::vector<int16_t>{c.first, c.second, c.third}));
    }
    // Values that match no preset pack into three fields and come back the same.
    const Case custom[] = {{20, 25600, 25600, 0}, {0, 0, 256, 0}, {7, 512, 1024, 0}, {1, 256, 25600, 0}};
    for (const Case& c : custom) {
        int16_t a, b, d;
        ConvertSettingToSchedulerValues(ConvertSchedulerValuesToSetting(c.first, c.second, c.third), a, b, d);
        EXPECT_EQ((std::vector<int16_t>{a, b, d}), (std::vector<int16_t>{c.first, c.second, c.third}));
    }
    EXPECT_EQ(ConvertSchedulerValuesToSetting(-5, 0, 0), -2);   // below -3
    EXPECT_EQ(GetSchedulerValueType(1, 2, 3), eSchedulerCustom);

    // A packed second value above the third keeps the running scheduler's busyWait.
    initprocesses();
    VZqScheduler::sInstance->SetSettings(3, 768, 2048);
    int16_t a, b, d;
    ConvertSettingToSchedulerValues(2 | (1 << 8) | (4 << 16), a, b, d);
    EXPECT_EQ((std::vector<int16_t>{a, b, d}), (std::vector<int16_t>{2, 768, 256}));
    deinitprocesses();
}

TEST_F(Scheduler, ProcessesInterleaveInSlicesWithTheirOwnGlobals)
{
    std::vector<int32_t> order;
    std::vector<int16_t> seenErrors;
    std::vector<int32_t> numbers;
    for (int32_t n = 1; n <= 3; ++n)
        StartProcess(n, [&, n] {
            numbers.push_back(processid());
            if (n == 1)
                erreure = -43;   // process 1's own error
            for (int round = 0; round < 3; ++round) {
                order.push_back(n);
                seenErrors.push_back(erreure);
                qov::VTaskMgr::YieldNow();
            }
        });
    ASSERT_TRUE(PassUntil([&] { return order.size() == 9; }));
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(seenErrors, (std::vector<int16_t>{-43, 0, 0, -43, 0, 0, -43, 0, 0}));
    EXPECT_EQ(theprocessid, 0);
    EXPECT_EQ(curtu, nullptr);
    EXPECT_EQ(processid(), 0);
}

TEST_F(Scheduler, TimedFlagWaitsLastAtLeastOneTickInAProcess)
{
    int32_t flag = 0;
    std::vector<double> waits;
    for (int32_t ms : {10, 0}) {
        bool done = false;
        StartProcess(1, [&, ms] {
            VZqScheduler::sInstance->WaitFlagWithTimeout(&flag, 0, ms);
            done = true;
        });
        ASSERT_TRUE(PassUntil([&] { return VZqScheduler::sInstance->GetProcess(1) != nullptr &&
                                           VZqScheduler::sInstance->GetProcess(1)->flagAddress != nullptr; }));
        waits.push_back(VZqScheduler::sInstance->GetProcess(1)->waitTicks);
        ASSERT_TRUE(PassUntil([&] { return done && VZqScheduler::sInstance->GetProcess(1) == nullptr; }));
    }
    EXPECT_EQ(waits, (std::vector<double>{1.0, 1.0}));
}

TEST_F(Scheduler, AnEndedProcessIsRemovedWithItsPriorityAndFront)
{
    bool go = false;
    StartProcess(1, [&] {
        while (!go)
            qov::VTaskMgr::YieldNow();
    });
    auto* bar = new VZqMenuBar();
    SetProcessMenuBar(1, bar);
    EXPECT_EQ(GetProcessMenuBar(1), bar);
    VZqScheduler::sInstance->FrontProcessHasChanged(-1);   // no window: process 1 comes to the front
    EXPECT_EQ(frontProcess, 1);
    EXPECT_TRUE(bar->IsCurrent());
    SetProcessMenuBar(1, nullptr);   // a new empty bar, installed since the old one was current
    EXPECT_NE(GetProcessMenuBar(1), bar);
    EXPECT_TRUE(GetProcessMenuBar(1)->IsCurrent());
    bar->Release();
    setpriorityevent(1);
    go = true;
    ASSERT_TRUE(PassUntil([] { return VZqScheduler::sInstance->GetProcess(1) == nullptr; }));
    EXPECT_EQ(getpriorityevent(), -1);
    EXPECT_EQ(frontProcess, -1);
}

TEST_F(Scheduler, DirectDrawRunsInTheOwningProcess)
{
    bool stop = false;
    StartProcess(2, [&] {
        while (!stop)
            VZqScheduler::sInstance->WaitForEvent(600);
    });
    ASSERT_TRUE(PassUntil([] { auto* p = VZqScheduler::sInstance->GetProcess(2); return p != nullptr && p->waitsForEvent; }));
    int32_t drawnIn = -9, raisedDuring = -9;
    EXPECT_TRUE(DirectDrawForZ(2, [&] {
        drawnIn = processid();
        raisedDuring = noDirectUpdate;
    }));
    EXPECT_EQ(drawnIn, 2);          // drawn in the process, before the callback returned
    EXPECT_EQ(raisedDuring, 1);     // no other direct draw while this one runs
    EXPECT_FALSE(IsProcessEncoursUpdateOrGrow(2));
    SetDirectUpdate(-1, false);
    EXPECT_FALSE(DirectDrawForZ(2, [] {}));   // refused while direct drawing is off
    SetDirectUpdate(-1, true);
    EXPECT_FALSE(DirectDrawForZ(7, [] {}));   // no such process
    stop = true;
    VZqScheduler::sInstance->WakeUpFiberEventQueue(2);
    // The process ends here: its body reads this test's variables.
    EXPECT_TRUE(PassUntil([] { return VZqScheduler::sInstance->GetProcess(2) == nullptr; }));
}

TEST_F(Scheduler, NetworkActivityMakesThePassBusyByTheSchedulerValues)
{
    EXPECT_EQ(scanprocess_comm(), 1);   // the legacy network layer is not in use
    gUseLegacyNetworkComponent = true;
    int idles = 0;
    gLegacyNetworkIdle = [&idles] { ++idles; };
    const uint32_t now = ZqTickCount();
    gCommActivity_busy[(now + 60 - 10) % 60] = 1;   // activity 10 ticks ago
    VZqScheduler::sInstance->SetSettings(0, 0, 2048);
    EXPECT_EQ(scanprocess_comm(), 2);   // within the last 20 ticks while busyWait is 0
    VZqScheduler::sInstance->SetSettings(0, 256, 2048);
    EXPECT_EQ(scanprocess_comm(), 1);   // only the last 2 ticks count otherwise
    EXPECT_EQ(idles, 2);
    gUseLegacyNetworkComponent = false;
    gLegacyNetworkIdle = nullptr;
    for (int32_t& slot : gCommActivity_busy)
        slot = 0;
}

TEST_F(Scheduler, TheStackAlertShowsOnTheTaskItIsSentTo)
{
    bool sent = false;
    StartProcess(1, [&sent] {
        auto* message = new VAlertStackMessage();
        sent = message->PostTo(qov::VTask::GetMain());
        message->Release();
    });
    ASSERT_TRUE(PassUntil([] { return VZqScheduler::sInstance->GetProcess(1) == nullptr; }));
    EXPECT_TRUE(sent);
    qov::VTask::GetCurrent()->ExecuteMessages();
    const std::vector<qov::VString> shown = qov::VAlert::GetShownAlerts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().ToUTF8(), "Not enough stack space to complete the current method.");
}

namespace {

void ServeUntilAborted(VZqTask* process, qov::IRefCountable*)
{
    while (!process->GetTask()->IsDying()) {
        process->CheckThingsToDo();
        qov::VTask::Sleep(2);
    }
}

}  // namespace

TEST_F(Scheduler, AnAbortedProcessNoLongerTakesThePriorityEvents)
{
    VZqTask* process = VZqTaskManager::Get()->CreateTask(&ServeUntilAborted, 0, qov::VString("aborted"), 4,
                                                         kZqTaskPreemptive | kZqTaskWaitForStart, nullptr, nullptr);
    ASSERT_NE(process, nullptr);
    setpriorityevent(process->GetNumber());
    process->Abort();
    EXPECT_EQ(getpriorityevent(), -1);
    process->GetTask()->WaitForDeath(-1);
    process->Release();
}
