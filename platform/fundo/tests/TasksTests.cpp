// Tasks: cooperative fibers, preemptive threads, waits, kills, messages, locks and the stack left.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/json/VStorageLocker.h"
#include "platform/fundo/sync/VCriticalSection.h"
#include "platform/fundo/sync/VInterlocked.h"
#include "platform/fundo/sync/VSyncEvent.h"
#include "platform/fundo/tasks/IFiberScheduler.h"
#include "platform/fundo/tasks/VActivityToken.h"
#include "platform/fundo/tasks/VMessage.h"
#include "platform/fundo/tasks/VSignal.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <unistd.h>
#endif

using namespace qov;

namespace {

// A task whose body is a function given by the test.
class TestTask : public VTask {
public:
    TestTask(ETaskStyle inStyle, std::function<void(TestTask*)> inBody, VSize inStackSize = 0)
        : VTask(nullptr, inStackSize, inStyle, nullptr), fBody(std::move(inBody))
    {
    }

protected:
    bool DoRun() override
    {
        fBody(this);
        return false;
    }

private:
    std::function<void(TestTask*)> fBody;
};

VRefPtr<TestTask> MakeTask(ETaskStyle inStyle, std::function<void(TestTask*)> inBody, VSize inStackSize = 0)
{
    return VRefPtr<TestTask>::AdoptRef(new TestTask(inStyle, std::move(inBody), inStackSize));
}

// The main task waits for a task's death; a cooperative task gets the processor meanwhile.
void ExpectDies(VTask* inTask)
{
    ASSERT_TRUE(inTask->WaitForDeath(20000));
    EXPECT_EQ(inTask->GetState(), TS_DEAD);
}

// Lets the round robin run the fibers until the predicate holds (bounded).
void YieldUntil(const std::function<bool()>& inDone)
{
    for (int i = 0; i < 100000 && !inDone(); ++i)
        VTaskMgr::YieldNow();
    ASSERT_TRUE(inDone());
}

}  // namespace

TEST(TasksTest, MainTaskIsTheCurrentTaskOfTheMainThread)
{
    VTask* main = VTask::GetCurrent();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->IsMain());
    EXPECT_EQ(main, VTaskMgr::GetMainTask());
    EXPECT_EQ(main->GetState(), TS_RUNNING);
    EXPECT_FALSE(main->IsPreemptive());
}

TEST(TasksTest, ThreeCooperativeTasksRoundRobinOnOneThreadEachWithItsOwnState)
{
    constexpr int kRounds = 4;
    const std::thread::id mainThread = std::this_thread::get_id();
    const VTaskDataKey key = VTaskMgr::CreateDataKey();
    std::vector<int> order;
    std::atomic<int> mismatches{0};

    VErrorTaskContext::GetCurrent().FlushLastContext();
    VTask::SetCurrentData(key, &order);
    VIntlMgr* mainIntl = VIntlMgr::GetCurrent();
    const DialectCode dialects[3] = {1036, 1031, 1040};   // French, German, Italian

    std::vector<VRefPtr<TestTask>> tasks;
    for (int i = 0; i < 3; ++i) {
        tasks.push_back(MakeTask(eTaskStyleCooperative, [&, i](TestTask* self) {
            const VError myError = MAKE_VERROR('test', 100 + i);
            int marker = i;
            vThrowError(myError);
            VTask::SetCurrentData(key, &marker);
            VRefPtr<VIntlMgr> intl = VRefPtr<VIntlMgr>::AdoptRef(VIntlMgr::Create(dialects[i]));
            VIntlMgr::SetCurrent(intl.Get());
            for (int round = 0; round < kRounds; ++round) {
                order.push_back(i);
                if (VTask::GetCurrent() != self || std::this_thread::get_id() != mainThread ||
                    vGetLastError() != myError || VTask::GetCurrentData(key) != &marker ||
                    VTask::GetCurrentIntlManager() != intl.Get() || intl->GetDialectCode() != dialects[i])
                    ++mismatches;
                VTaskMgr::YieldNow();
            }
            VIntlMgr::SetCurrent(nullptr);
        }));
    }
    for (auto& task : tasks)
        ASSERT_TRUE(task->Run());
    for (auto& task : tasks)
        ExpectDies(task.Get());

    EXPECT_EQ(mismatches.load(), 0);
    // The main fiber kept its own state through all the switches.
    EXPECT_EQ(vGetLastError(), VE_OK);
    EXPECT_EQ(VTask::GetCurrentData(key), &order);
    EXPECT_EQ(VIntlMgr::GetCurrent(), mainIntl);
    EXPECT_TRUE(VTask::GetCurrent()->IsMain());
    // Strict rotation: every round sees the three tasks in creation order.
    ASSERT_EQ(order.size(), size_t(3 * kRounds));
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], int(i % 3)) << "position " << i;
}

#if defined(__SANITIZE_ADDRESS__)
// The pages of an ended fiber's stack go back to the system without the sanitizer's marks of the
// frames the fiber never returned from: whatever is mapped there next starts clean.
TEST(TasksTest, AnEndedFibersStackLeavesNoSanitizerMarks)
{
    // The stack's usable part starts on a page, a few bytes under where the body finds it.
    const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    uintptr_t low = 0;
    auto task = MakeTask(eTaskStyleCooperative, [&](TestTask*) {
        low = (uintptr_t(__builtin_frame_address(0)) - uintptr_t(VTask::GetCurrentFreeStackSize())) & ~(page - 1);
    });
    ASSERT_TRUE(task->Run());
    ExpectDies(task.Get());
    ASSERT_NE(low, 0u);
    const size_t usable = (task->GetStackSize() + page - 1) & ~(page - 1);
    EXPECT_EQ(__asan_region_is_poisoned(reinterpret_cast<void*>(low), usable), nullptr);
}
#endif

TEST(TasksTest, PreemptiveTaskRunsOnItsOwnThreadAndPostsMessagesTheMainTaskExecutes)
{
    VTask* main = VTask::GetCurrent();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> ownThread{false}, preemptive{false}, waitedRunOk{false};
    std::atomic<int> runByMain{0};
    constexpr VSize kStack = 256 * 1024;
    std::atomic<sLONG8> freeStack{0};

    auto task = MakeTask(eTaskStylePreemptive, [&](TestTask* self) {
        ownThread = std::this_thread::get_id() != mainThread;
        preemptive = VTask::GetCurrent() == self && self->IsPreemptive();
        freeStack = VTask::GetCurrentFreeStackSize();
        auto check = [&] {
            if (VTask::GetCurrent() == main && std::this_thread::get_id() == mainThread)
                ++runByMain;
        };
        VRefPtr<VMessage> posted = VRefPtr<VMessage>::AdoptRef(new VFunctionMessage(check));
        posted->PostTo(main);
        // Posted and waited for: returns once the main task has run it.
        VRefPtr<VMessage> waited = VRefPtr<VMessage>::AdoptRef(new VFunctionMessage(check));
        waitedRunOk = waited->PostTo(main, true, 20000);
    }, kStack);
    ASSERT_TRUE(task->Run());
    for (int i = 0; i < 400 && !task->IsDead(); ++i)
        main->ExecuteMessagesWithTimeout(50);
    ExpectDies(task.Get());

    EXPECT_TRUE(ownThread);
    EXPECT_TRUE(preemptive);
    EXPECT_TRUE(waitedRunOk);
    EXPECT_EQ(runByMain.load(), 2);
    EXPECT_GT(freeStack.load(), 0);
    EXPECT_LE(freeStack.load(), sLONG8(kStack));
}

class TasksStyleTest : public ::testing::TestWithParam<ETaskStyle> {};

TEST_P(TasksStyleTest, WaitForDeathReturnsAtTheTimeOutOrAtDeath)
{
    VSyncEvent release;
    auto task = MakeTask(GetParam(), [&](TestTask*) { release.Wait(); });
    ASSERT_TRUE(task->Run());

    EXPECT_FALSE(task->WaitForDeath(30));
    EXPECT_NE(task->GetState(), TS_DEAD);

    release.Set();
    EXPECT_TRUE(task->WaitForDeath(-1));
    EXPECT_EQ(task->GetState(), TS_DEAD);
    EXPECT_TRUE(task->WaitForDeath(0));
}

TEST_P(TasksStyleTest, FreeStackShrinksUnderRecursionAndTheTaskRefusesToGoPastItsMargin)
{
    constexpr VSize kStack = 256 * 1024;
    constexpr sLONG8 kMargin = 64 * 1024;
    std::vector<sLONG8> seen;
    bool refused = false;
    sLONG8 atStart = 0;

    std::function<void(int)> recurse = [&](int depth) {
        volatile char frame[2048];
        frame[0] = char(depth);
        sLONG8 free = VTask::GetCurrentFreeStackSize();
        seen.push_back(free);
        if (free < kMargin) {
            refused = true;
            return;
        }
        if (depth < 100000)
            recurse(depth + 1);
        frame[1] = frame[0];
    };
    auto task = MakeTask(GetParam(), [&](TestTask*) {
        atStart = VTask::GetCurrentFreeStackSize();
        recurse(0);
    }, kStack);
    ASSERT_TRUE(task->Run());
    ExpectDies(task.Get());

    EXPECT_GT(atStart, sLONG8(kStack) / 2);
    EXPECT_LE(atStart, sLONG8(kStack));
    ASSERT_TRUE(refused);
    ASSERT_GT(seen.size(), size_t(10));
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LT(seen[i], seen[i - 1]) << "level " << i;
    EXPECT_LT(seen.back(), kMargin);
    EXPECT_GT(seen.back(), 0);
    EXPECT_GE(seen[seen.size() - 2], kMargin);
}

INSTANTIATE_TEST_SUITE_P(Styles, TasksStyleTest, ::testing::Values(eTaskStyleCooperative, eTaskStylePreemptive),
                         [](const auto& info) { return info.param == eTaskStyleCooperative ? "Cooperative" : "Preemptive"; });

// How a killed cooperative task gets out of each kind of wait.
struct KillCase {
    const char* fName;
    bool fRunsMessages;   // the wait executes the task's messages
    std::function<void(VSyncEvent&)> fWait;
};

void PrintTo(const KillCase& inCase, std::ostream* out)
{
    *out << inCase.fName;
}

class TasksKillTest : public ::testing::TestWithParam<KillCase> {};

TEST_P(TasksKillTest, KillingAWaitingCooperativeTaskEndsItCleanly)
{
    VSyncEvent never;
    std::atomic<bool> waiting{false}, sawDying{false}, cleanedUp{false};
    auto task = MakeTask(eTaskStyleCooperative, [&](TestTask* self) {
        waiting = true;
        GetParam().fWait(never);
        sawDying = self->IsDying();
        cleanedUp = true;
    });
    ASSERT_TRUE(task->Run());
    YieldUntil([&] { return waiting.load(); });

    // A message for the task: run by a wait that executes messages, otherwise abandoned at its death.
    bool pendingRan = false;
    VRefPtr<VMessage> pending = VRefPtr<VMessage>::AdoptRef(new VFunctionMessage([&] { pendingRan = true; }));
    ASSERT_TRUE(pending->PostTo(task.Get()));

    task->Kill();
    EXPECT_TRUE(task->IsDying() || task->IsDead());
    ExpectDies(task.Get());
    EXPECT_TRUE(sawDying);
    EXPECT_TRUE(cleanedUp);
    EXPECT_EQ(pending->IsAbandoned(), !GetParam().fRunsMessages);
    EXPECT_EQ(pending->IsExecuted(), GetParam().fRunsMessages);
    EXPECT_EQ(pendingRan, GetParam().fRunsMessages);

    // A dead task takes no more messages.
    VRefPtr<VMessage> late = VRefPtr<VMessage>::AdoptRef(new VFunctionMessage([] {}));
    {
        StErrorContextInstaller errors(false);
        EXPECT_FALSE(late->PostTo(task.Get()));
        EXPECT_FALSE(late->SendTo(task.Get()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Waits, TasksKillTest,
    ::testing::Values(KillCase{"Sleep", false, [](VSyncEvent&) { VTask::Sleep(3600 * 1000); }},
                      KillCase{"SyncEvent", false, [](VSyncEvent& e) { e.Wait(-1); }},
                      KillCase{"Messages", true, [](VSyncEvent&) { VTask::GetCurrent()->WaitAndExecuteMessages(-1); }},
                      KillCase{"FlagWait", false,
                               [](VSyncEvent&) {
                                   static sLONG flag = 0;
                                   VTaskMgr::WaitFlag(&flag, 0);
                               }}),
    [](const auto& info) { return std::string(info.param.fName); });

TEST_P(TasksStyleTest, ProcessorTimeIsChargedToTheTaskThatSpent)
{
    constexpr Real kSpend = 0.02;   // seconds of processor time the task burns
    Real mainUserBefore = 0, mainSystemBefore = 0;
    ASSERT_TRUE(VTask::GetCurrent()->GetCPUTimes(mainUserBefore, mainSystemBefore));
    auto task = MakeTask(GetParam(), [&](TestTask* self) {
        volatile uLONG8 sink = 0;
        Real user = 0, system = 0;
        for (long i = 0; i < 2000000000L; ++i) {
            sink = sink + uLONG8(i);
            if (i % 4096 == 0 && self->GetCPUTimes(user, system) && user + system >= kSpend)
                break;
        }
    });
    ASSERT_TRUE(task->Run());
    ExpectDies(task.Get());
    Real user = 0, system = 0;
    ASSERT_TRUE(task->GetCPUTimes(user, system));
    EXPECT_GE(user + system, kSpend);
    Real mainUser = 0, mainSystem = 0;
    ASSERT_TRUE(VTask::GetCurrent()->GetCPUTimes(mainUser, mainSystem));
    // The main fiber waited meanwhile: the spinning was not charged to it.
    EXPECT_LT((mainUser + mainSystem) - (mainUserBefore + mainSystemBefore), user + system);
    EXPECT_GT(task->GetCPUUsage(), 0.0);
}

TEST(TasksTest, ACriticalSectionExcludesOtherFibersOfTheSameThread)
{
    VCriticalSection section;
    std::vector<std::string> log;
    bool otherTried = false;
    auto holder = MakeTask(eTaskStyleCooperative, [&](TestTask*) {
        StLocker lock(section);
        section.Lock();   // recursive for its owner
        log.push_back("A in");
        YieldUntil([&] { return otherTried; });
        for (int i = 0; i < 5; ++i)
            VTaskMgr::YieldNow();   // still holding: the other fiber must not get in
        log.push_back("A out");
        section.Unlock();
    });
    auto other = MakeTask(eTaskStyleCooperative, [&](TestTask*) {
        EXPECT_FALSE(section.TryToLock());
        otherTried = true;
        StLocker lock(section);
        log.push_back("B in");
    });
    ASSERT_TRUE(holder->Run());
    YieldUntil([&] { return !log.empty(); });
    ASSERT_TRUE(other->Run());
    ExpectDies(holder.Get());
    ExpectDies(other.Get());
    EXPECT_EQ(log, (std::vector<std::string>{"A in", "A out", "B in"}));
    EXPECT_EQ(section.GetOwner(), nullptr);
}

TEST(TasksTest, AFiberWaitingForAStorageLockerHeldByAnotherFiberYieldsToIt)
{
    // Both fibers run on the main thread: a waiter that blocked the thread would never let the
    // holder end its use.
    auto locker = VRefPtr<VStorageLocker>::AdoptRef(new VStorageLocker());
    std::vector<std::string> log;
    bool holding = false;
    auto hold = [&](TestTask*) {
        StStorageLockerUse use(locker.Get());
        holding = true;
        log.push_back("A in");
        for (int i = 0; i < 20; ++i)
            VTaskMgr::YieldNow();   // the waiter runs meanwhile and must not get in
        log.push_back("A out");
    };
    auto holder = MakeTask(eTaskStyleCooperative, hold);
    auto waiter = MakeTask(eTaskStyleCooperative, [&](TestTask*) {
        EXPECT_FALSE(locker->TryToUse());
        StStorageLockerUse use(locker.Get());
        EXPECT_TRUE(locker->IsUsedByCurrentTask());
        log.push_back("B in");
    });
    ASSERT_TRUE(holder->Run());
    YieldUntil([&] { return holding; });
    ASSERT_TRUE(waiter->Run());
    ExpectDies(holder.Get());
    ExpectDies(waiter.Get());
    EXPECT_EQ(log, (std::vector<std::string>{"A in", "A out", "B in"}));
    EXPECT_FALSE(locker->IsInUse());

    // The main fiber waits the same way for a fiber that holds the storage.
    holding = false;
    log.clear();
    auto second = MakeTask(eTaskStyleCooperative, hold);
    ASSERT_TRUE(second->Run());
    YieldUntil([&] { return holding; });
    {
        StStorageLockerUse use(locker.Get());
        log.push_back("main in");
    }
    ExpectDies(second.Get());
    EXPECT_EQ(log, (std::vector<std::string>{"A in", "A out", "main in"}));
}

TEST(TasksTest, TwoThreadsWaitingForEachOtherWhileExecutingMessagesDoNotDeadlock)
{
    std::atomic<int> done{0};
    VRefPtr<TestTask> second;
    VSyncEvent secondReady;
    auto first = MakeTask(eTaskStylePreemptive, [&](TestTask*) {
        secondReady.Wait();
        VRefPtr<VMessage> m = VRefPtr<VMessage>::AdoptRef(new VFunctionMessage([&] { ++done; }));
        EXPECT_TRUE(m->PostToAndWaitExecutingMessages(second.Get(), 20000));
    });
    second = MakeTask(eTaskStylePreemptive, [&](TestTask*) {
        secondReady.Set();
        VRefPtr<VMessage> m = VRefPtr<VMessage>::AdoptRef(new VFunctionMessage([&] { ++done; }));
        EXPECT_TRUE(m->PostToAndWaitExecutingMessages(first.Get(), 20000));
        // Stay until the first task's message has been served too.
        for (int i = 0; i < 200 && done.load() < 2; ++i)
            VTask::GetCurrent()->ExecuteMessagesWithTimeout(50);
    });
    ASSERT_TRUE(first->Run());
    ASSERT_TRUE(second->Run());
    ExpectDies(first.Get());
    ExpectDies(second.Get());
    EXPECT_EQ(done.load(), 2);
}

// A scheduler in the application's manner: the main fiber runs every process fiber in turn, a
// process fiber goes back to the main fiber when it yields or waits, and a flag wait is resumed only
// once its word has changed.
class TestScheduler : public VObject, public IFiberScheduler {
public:
    struct Process {
        VTask* fTask;
        const sLONG* fFlag = nullptr;
        sLONG fValue = 0;
    };
    std::vector<Process> fProcesses;
    int fYields = 0, fWaits = 0, fWakeUps = 0;

    Process* Find(VTask* inTask)
    {
        for (Process& p : fProcesses) {
            if (p.fTask == inTask)
                return &p;
        }
        return nullptr;
    }
    // One pass of the main fiber.
    void Pass()
    {
        VTaskMgr::YieldToAnyThread();
        for (size_t i = 0; i < fProcesses.size(); ++i) {
            Process& p = fProcesses[i];
            if (p.fTask->IsDead())
                continue;
            if (p.fFlag && VInterlocked::AtomicGet(p.fFlag) == p.fValue)
                continue;
            p.fFlag = nullptr;
            VTaskMgr::YieldToFiber(p.fTask);
        }
    }
    void _BackToMain()
    {
        if (!VTask::GetCurrent()->IsMain())
            VTaskMgr::YieldToFiber(VTask::GetMain());
        else
            Pass();
    }
    void Yield() override { YieldNow(); }
    void YieldNow() override
    {
        ++fYields;
        _BackToMain();
    }
    void WaitFlag(const sLONG* inFlag, sLONG inValue) override { WaitFlagWithTimeout(inFlag, inValue, -1); }
    void WaitFlagWithTimeout(const sLONG* inFlag, sLONG inValue, sLONG) override
    {
        ++fWaits;
        Process* p = Find(VTask::GetCurrent());
        if (p == nullptr) {   // the main fiber waits by running passes
            while (VInterlocked::AtomicGet(inFlag) == inValue)
                Pass();
            return;
        }
        p->fFlag = inFlag;
        p->fValue = inValue;
        VTaskMgr::YieldToFiber(VTask::GetMain());
    }
    void SetSystemEventPolling(bool) override {}
    bool WithSystemEventPolling() override { return true; }
    void PollAndExecuteUpdateEvent() override {}
    void SetDirectUpdate(bool) override {}
    void WakeUpSystemEventPolling() override { ++fWakeUps; }
    void RequiresSystemEventPolling() override {}
    void SetSystemCallCFRunloop(bool) override {}
    bool ExecuteInProcess0() override { return !VTask::GetCurrent()->IsMain(); }
    void SetDirectUpdateAllowedEvenIfWaitingForFlag(bool) override {}
};

TEST(TasksTest, AnInstalledFiberSchedulerRunsItsFibersAndTheTaskManagerRunsTheOthers)
{
    // Created before the scheduler: the task manager's round robin keeps running it.
    std::atomic<int> ownSteps{0};
    VSyncEvent stopOwn;
    auto own = MakeTask(eTaskStyleCooperative, [&](TestTask*) {
        while (!stopOwn.IsSet()) {
            ++ownSteps;
            VTaskMgr::YieldNow();
        }
    });
    ASSERT_TRUE(own->Run());

    auto* scheduler = new TestScheduler();
    IFiberScheduler* previous = VTaskMgr::SetFiberScheduler(scheduler);
    EXPECT_EQ(previous, nullptr);

    std::vector<std::string> log;
    VSyncEvent gate;
    auto a = MakeTask(eTaskStyleCooperative, [&](TestTask*) {
        log.push_back("a1");
        VTaskMgr::YieldNow();
        log.push_back("a2");
        gate.Wait();   // parks through the scheduler's flag wait
        log.push_back("a3");
    });
    auto b = MakeTask(eTaskStyleCooperative, [&](TestTask*) {
        log.push_back("b1");
        VTaskMgr::YieldNow();
        log.push_back("b2");
        gate.Set();
    });
    ASSERT_TRUE(a->Run());
    ASSERT_TRUE(b->Run());
    // Nothing runs until the scheduler switches: fibers change only inside its calls.
    EXPECT_TRUE(log.empty());
    scheduler->fProcesses = {{a.Get()}, {b.Get()}};
    for (int i = 0; i < 50 && !(a->IsDead() && b->IsDead()); ++i)
        scheduler->Pass();

    EXPECT_TRUE(a->IsDead());
    EXPECT_TRUE(b->IsDead());
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2", "b2", "a3"}));
    EXPECT_GE(scheduler->fYields, 2);
    EXPECT_GE(scheduler->fWaits, 1);
    EXPECT_GT(ownSteps.load(), 0);   // YieldToAnyThread gave the round robin its turns

    EXPECT_EQ(VTaskMgr::SetFiberScheduler(nullptr), scheduler);
    scheduler->Release();   // the reference SetFiberScheduler handed back
    stopOwn.Set();
    ExpectDies(own.Get());
    scheduler->Release();   // ours
}

// Where and when a handler runs, by signalling mode, for a trigger from the handler's own task and
// from another thread.
TEST(TasksTest, SignalsRunTheirHandlersOnTheConnectedTaskByMode)
{
    // fRanAtReturn: 1 the handler has run when the trigger returns, 0 it has not, -1 either
    // (posted from a thread while the main task serves its messages).
    struct Case {
        ESignalingMode fMode;
        bool fFromOtherThread;
        int fRanAtReturn;
    };
    const Case cases[] = {
        {ESM_Synchronous, false, 1},                 {ESM_Synchronous, true, 1},
        {ESM_Asynchronous, false, 0},                {ESM_Asynchronous, true, -1},
        {ESM_AsynchronousFromOtherTasks, false, 1},  {ESM_AsynchronousFromOtherTasks, true, -1},
    };
    VTask* main = VTask::GetCurrent();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.fMode << (c.fFromOtherThread ? " from a thread" : " from main"));
        VSignalT_2<sLONG, VString> signal(c.fMode);
        std::vector<std::string> received;
        std::atomic<int> calls{0};
        std::atomic<bool> ranOnMain{true};
        int owner = 0;
        signal.Connect(&owner, nullptr, [&](sLONG n, VString s) {
            ranOnMain = ranOnMain && VTask::GetCurrent() == main;
            received.push_back(std::to_string(n) + s.ToUTF8());
            ++calls;
        });
        std::atomic<bool> returned{false};
        std::atomic<int> ranAtReturn{0};
        auto trigger = [&] {
            signal.Trigger(7, VString("x"));
            ranAtReturn = calls.load();
            returned = true;
        };
        if (c.fFromOtherThread) {
            auto task = MakeTask(eTaskStylePreemptive, [&](TestTask*) { trigger(); });
            ASSERT_TRUE(task->Run());
            // The main task serves messages until the trigger has returned.
            for (int i = 0; i < 400 && !returned; ++i)
                main->ExecuteMessagesWithTimeout(20);
            ExpectDies(task.Get());
        } else {
            trigger();
        }
        if (c.fRanAtReturn >= 0) {
            EXPECT_EQ(ranAtReturn.load(), c.fRanAtReturn);
        }
        main->ExecuteMessages();
        EXPECT_EQ(received, std::vector<std::string>{"7x"});
        EXPECT_TRUE(ranOnMain);

        // From main: the handler runs at once except in the always-posted mode, where the call waits
        // in main's queue; once disconnected, that call does not run.
        signal.Trigger(8, VString("y"));
        signal.Disconnect(&owner);
        main->ExecuteMessages();
        EXPECT_EQ(signal.GetConnectionCount(), 0);
        EXPECT_EQ(received.size(), c.fMode == ESM_Asynchronous ? 1u : 2u);
    }
}

// An activity is current from its token's creation to the token's last release, in any thread.
TEST(ActivityTokens, AnActivityIsCurrentWhileItsTokenLives)
{
    const size_t before = VActivityToken::GetCurrentActivities().size();
    auto* form = new VActivityToken(VString("Form: [People].Entry"));
    VActivityToken* other = nullptr;
    std::thread([&other] { other = new VActivityToken(VString("Import")); }).join();
    std::vector<VString> current = VActivityToken::GetCurrentActivities();
    ASSERT_EQ(current.size(), before + 2);
    EXPECT_EQ(current[before].ToUTF8(), "Form: [People].Entry");
    EXPECT_EQ(current[before + 1].ToUTF8(), "Import");
    form->Retain();
    form->Release();   // still held once
    EXPECT_EQ(VActivityToken::GetCurrentActivities().size(), before + 2);
    form->Release();
    current = VActivityToken::GetCurrentActivities();
    ASSERT_EQ(current.size(), before + 1);
    EXPECT_EQ(current.back().ToUTF8(), "Import");
    other->Release();
    EXPECT_EQ(VActivityToken::GetCurrentActivities().size(), before);
}
