// Sleeping, frozen and aborted processes, through the task manager, on real processes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/tasks/VZqTaskManager.h"
#include "platform/fundo/tasks/VTask.h"

using namespace qov;

namespace {

using Clock = std::chrono::steady_clock;

// A process that counts its steps and serves its requests between them, as code of the language
// does between statements. With fSelf set it first runs the request on itself.
struct Stepper : public VObject, public IRefCountable {
    std::atomic<bool> fRun{true};
    std::atomic<int64_t> fSteps{0};
    std::atomic<int32_t> fSelf{0};   // 1: sleeps itself 60 s, 2: freezes itself, 3: wakes itself
    std::atomic<bool> fEnded{false};
};

void RunStepper(VZqTask* process, IRefCountable* parameter)
{
    auto* stepper = static_cast<Stepper*>(parameter);
    VZqTaskManager* manager = VZqTaskManager::Get();
    switch (stepper->fSelf.load()) {
        case 1: manager->SleepTask(process->GetNumber(), 60000); break;
        case 2: manager->FreezeTask(process->GetNumber()); break;
        case 3: manager->AwakeTask(process->GetNumber()); break;
        default: break;
    }
    while (stepper->fRun.load() && !process->GetTask()->IsDying()) {
        process->CheckThingsToDo();
        ++stepper->fSteps;
        VTask::Sleep(2);
    }
    stepper->fEnded = true;
}

template <class Condition>
bool WaitUntil(Condition condition, int seconds = 20)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!condition() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return condition();
}

struct Running {
    VRefPtr<Stepper> stepper;
    VRefPtr<VZqTask> process;
    int32_t Number() const { return process->GetNumber(); }
    int32_t UserState() const { return process->GetTask()->GetUserState(); }
    int64_t Steps() const { return stepper->fSteps.load(); }
    // Steps again after a pause: the process runs.
    bool Advances() const
    {
        const int64_t from = Steps();
        return WaitUntil([&] { return Steps() > from + 2; });
    }
    void End()
    {
        stepper->fRun = false;
        VZqTaskManager::Get()->AwakeTask(Number());
        process->GetTask()->WaitForDeath(-1);
    }
};

Running Launch(int32_t self = 0)
{
    Running running{VRefPtr<Stepper>(new Stepper, VRefPtr<Stepper>::AdoptTag{}), {}};
    running.stepper->fSelf = self;
    running.process = VRefPtr<VZqTask>(VZqTaskManager::Get()->CreateTask(&RunStepper, 0, VString("stepper"), 4,
                                                                        kZqTaskPreemptive | kZqTaskWaitForStart,
                                                                        nullptr, running.stepper.Get()),
                                       VRefPtr<VZqTask>::AdoptTag{});
    return running;
}

}  // namespace

TEST(TaskStates, ASleepEndsAfterItsDelayOrWhenWoken)
{
    VZqTaskManager* manager = VZqTaskManager::Get();
    Running process = Launch();
    ASSERT_TRUE(process.process);
    ASSERT_TRUE(process.Advances());

    // A short sleep: sleeping for at least its delay, then running again.
    const auto asked = Clock::now();
    manager->SleepTask(process.Number(), 300);
    ASSERT_TRUE(WaitUntil([&] { return process.UserState() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return process.UserState() == 0; }));
    EXPECT_GE(Clock::now() - asked, std::chrono::milliseconds(300));
    EXPECT_TRUE(process.Advances());

    // A long sleep ends on a wake-up.
    manager->SleepTask(process.Number(), 600000);
    ASSERT_TRUE(WaitUntil([&] { return process.UserState() == 1; }));
    manager->AwakeTask(process.Number());
    EXPECT_TRUE(WaitUntil([&] { return process.UserState() == 0; }));
    EXPECT_TRUE(process.Advances());

    // No duration, no sleep.
    manager->SleepTask(process.Number(), 0);
    manager->SleepTask(process.Number(), -5);
    EXPECT_EQ(process.process->GetPendingRequests(), 0);
    process.End();
}

TEST(TaskStates, AFrozenProcessRunsNothingUntilWoken)
{
    VZqTaskManager* manager = VZqTaskManager::Get();
    Running process = Launch();
    ASSERT_TRUE(process.process);
    ASSERT_TRUE(process.Advances());

    manager->FreezeTask(process.Number());
    ASSERT_TRUE(WaitUntil([&] { return process.UserState() == 2; }));
    const int64_t frozenAt = process.Steps();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(process.Steps(), frozenAt);

    // A sleep asked of a paused process replaces the pause: it wakes, sleeps, and runs again.
    manager->SleepTask(process.Number(), 200);
    ASSERT_TRUE(WaitUntil([&] { return process.UserState() != 2; }));
    EXPECT_TRUE(process.Advances());

    manager->FreezeTask(process.Number());
    ASSERT_TRUE(WaitUntil([&] { return process.UserState() == 2; }));
    manager->AwakeTask(process.Number());
    EXPECT_TRUE(WaitUntil([&] { return process.UserState() == 0; }));
    EXPECT_TRUE(process.Advances());
    process.End();
}

TEST(TaskStates, AProcessSleepsOrFreezesItselfAtOnceAndCannotWakeItself)
{
    VZqTaskManager* manager = VZqTaskManager::Get();
    Running sleeper = Launch(1), frozen = Launch(2), waker = Launch(3);
    ASSERT_TRUE(sleeper.process && frozen.process && waker.process);
    EXPECT_TRUE(WaitUntil([&] { return sleeper.UserState() == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return frozen.UserState() == 2; }));
    EXPECT_EQ(sleeper.Steps(), 0);
    EXPECT_EQ(frozen.Steps(), 0);
    EXPECT_TRUE(waker.Advances());   // its own wake-up changed nothing

    manager->AwakeTask(sleeper.Number());
    manager->AwakeTask(frozen.Number());
    EXPECT_TRUE(sleeper.Advances());
    EXPECT_TRUE(frozen.Advances());
    sleeper.End();
    frozen.End();
    waker.End();
}

TEST(TaskStates, AnAbortedProcessEndsEvenWhenFrozen)
{
    VZqTaskManager* manager = VZqTaskManager::Get();
    Running running = Launch(), frozen = Launch();
    ASSERT_TRUE(running.process && frozen.process);
    manager->FreezeTask(frozen.Number());
    ASSERT_TRUE(WaitUntil([&] { return frozen.UserState() == 2; }));

    for (Running* process : {&running, &frozen}) {
        process->process->Abort();
        EXPECT_TRUE(WaitUntil([&] { return process->process->GetTask()->IsDead(); }));
        EXPECT_TRUE(process->stepper->fEnded);
        EXPECT_EQ(GetZqTask(process->Number()), nullptr);
    }
}

TEST(TaskStates, UnknownAndEndedProcessesAreIgnored)
{
    VZqTaskManager* manager = VZqTaskManager::Get();
    Running kept = Launch(), ended = Launch();
    ASSERT_TRUE(kept.process && ended.process);
    const int32_t endedNumber = ended.Number();
    ended.End();
    const int32_t greatest = manager->GetGreatestPID();

    for (int32_t number : {-1, 0, endedNumber, greatest + 1, 100000}) {
        manager->SleepTask(number, 1000);
        manager->FreezeTask(number);
        manager->AwakeTask(number);
    }
    // Nothing asked of the running one, and the table did not grow.
    EXPECT_EQ(kept.process->GetPendingRequests(), 0);
    EXPECT_LE(manager->GetGreatestPID(), greatest);
    EXPECT_EQ(ended.process->GetPendingRequests(), 0);
    EXPECT_TRUE(kept.Advances());
    kept.End();
}
