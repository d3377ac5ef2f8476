// Workers: messages in posting order in the worker's process, a failing message, a killed worker
// called again while its process still runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "app/tasks/VZqTaskManager.h"
#include "app/tasks/VZqWorker.h"
#include "platform/fundo/tasks/VTask.h"

using namespace qov;

namespace {

// The methods of the tests: "fail" answers an error, "hold" waits until it is let go; every
// method notes its name and the process it ran in.
std::mutex sLock;
std::vector<std::pair<std::string, int32_t>> sRuns;
std::atomic<bool> sHold{false};

int16_t RunTestMethod(VZqWorkerMessage& message)
{
    const std::string name = message.GetMethodName().ToUTF8();
    {
        std::lock_guard<std::mutex> lock(sLock);
        sRuns.emplace_back(name, GetCurrentZqTask()->GetNumber());
    }
    if (name == "hold")
        while (sHold.load())
            VTask::Sleep(1);
    return name == "fail" ? int16_t(7) : int16_t(0);
}

std::vector<std::string> RunNames()
{
    std::lock_guard<std::mutex> lock(sLock);
    std::vector<std::string> names;
    for (const auto& run : sRuns)
        names.push_back(run.first);
    return names;
}

int32_t ProcessOf(const std::string& name)
{
    std::lock_guard<std::mutex> lock(sLock);
    for (const auto& run : sRuns)
        if (run.first == name)
            return run.second;
    return -1;
}

template <class Condition>
bool WaitUntil(Condition condition)
{
    for (int n = 0; n < 5000 && !condition(); ++n)
        VTask::Sleep(2);   // the workers' fibers run meanwhile
    return condition();
}

void Post(VZqWorker* worker, const char* method)
{
    VRefPtr<VZqWorkerMessage> message(VZqWorkerMessage::CreateProjectMethodMessage(VString(method), nullptr, false),
                                      VRefPtr<VZqWorkerMessage>::AdoptTag{});
    worker->PostMessage(message.Get());
    worker->CreateTaskIfNecessary();
}

class Workers : public ::testing::Test {
protected:
    void SetUp() override
    {
        VZqWorkerMessage::SetExecutor(&RunTestMethod);
        std::lock_guard<std::mutex> lock(sLock);
        sRuns.clear();
    }
    void TearDown() override
    {
        sHold = false;
        VZqTaskManager::Get()->ForgetAllWorkers();
        WaitUntil([] { return !VZqTaskManager::Get()->HasActiveTasks(); });
    }
    VRefPtr<VZqWorker> Worker(const char* name)
    {
        return VRefPtr<VZqWorker>(VZqTaskManager::Get()->RetainWorkerOrCreatePersistent(VString(name), VString("m")),
                                  VRefPtr<VZqWorker>::AdoptTag{});
    }
};

}  // namespace

TEST_F(Workers, MessagesRunInPostingOrderInTheWorkersProcess)
{
    VRefPtr<VZqWorker> worker = Worker("ordered");
    ASSERT_TRUE(worker);
    EXPECT_EQ(VZqTaskManager::Get()->RetainWorker(VString("ordered")), worker.Get());
    worker->Release();   // the reference RetainWorker added
    for (const char* method : {"1", "2", "3", "4", "5"})
        Post(worker.Get(), method);
    ASSERT_TRUE(WaitUntil([] { return RunNames().size() == 5; }));
    EXPECT_EQ(RunNames(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    const int32_t process = ProcessOf("1");
    EXPECT_EQ(ProcessOf("5"), process);
    VRefPtr<VZqTask> record(GetZqTask(process), VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetType(), 5);
    EXPECT_EQ(record->GetTaskName(), VString("ordered"));
    // A persistent worker keeps its process while it waits.
    VTask::Sleep(50);
    EXPECT_FALSE(record->GetTask()->IsDead());
    VZqTaskManager::Get()->KillPublicWorker(worker.Get());
    EXPECT_TRUE(WaitUntil([&] { return record->GetTask()->IsDead(); }));
    Post(worker.Get(), "dropped");   // a killed worker takes nothing
    VTask::Sleep(20);
    EXPECT_EQ(RunNames().size(), 5u);
}

TEST_F(Workers, MessagesPostedToAWaitingWorkerWakeItEachTime)
{
    // Rounds of messages, each posted once the worker waits again: every round wakes it at once
    // (its wait would otherwise last a second), and all run in order in its one process.
    VRefPtr<VZqWorker> worker = Worker("rounds");
    std::vector<std::string> expected;
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 5; ++round) {
        for (int n = 0; n < 3; ++n) {
            expected.push_back(std::to_string(round) + "." + std::to_string(n));
            Post(worker.Get(), expected.back().c_str());
        }
        ASSERT_TRUE(WaitUntil([&] { return RunNames().size() == expected.size(); }));
        VTask::Sleep(10);   // the worker waits for messages again
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(RunNames(), expected);
    EXPECT_EQ(ProcessOf("4.2"), ProcessOf("0.0"));
    VZqTaskManager::Get()->KillPublicWorker(worker.Get());
}

TEST_F(Workers, AFailingMessageEndsTheProcessAndTheRestRunInANewOne)
{
    VRefPtr<VZqWorker> worker = Worker("failing");
    sHold = true;
    Post(worker.Get(), "hold");
    ASSERT_TRUE(WaitUntil([] { return RunNames().size() == 1; }));
    Post(worker.Get(), "fail");
    Post(worker.Get(), "after");
    sHold = false;
    ASSERT_TRUE(WaitUntil([] { return RunNames().size() == 3; }));
    EXPECT_EQ(RunNames(), (std::vector<std::string>{"hold", "fail", "after"}));
    EXPECT_EQ(ProcessOf("fail"), ProcessOf("hold"));
    // The error ended the process that ran it; "after" ran in a new one.
    EXPECT_TRUE(WaitUntil([] { return ProcessOf("after") != -1; }));
    VRefPtr<VZqTask> second(GetZqTask(ProcessOf("after")), VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(second);
    VRefPtr<VZqTask> first(GetZqTask(ProcessOf("hold")), VRefPtr<VZqTask>::AdoptTag{});
    EXPECT_TRUE(!first || first.Get() != second.Get());
    VZqTaskManager::Get()->KillPublicWorker(worker.Get());
}

TEST_F(Workers, AWorkerCalledAgainAfterAKillWaitsForTheOldProcess)
{
    VRefPtr<VZqWorker> old = Worker("again");
    sHold = true;
    Post(old.Get(), "hold");
    ASSERT_TRUE(WaitUntil([] { return RunNames().size() == 1; }));
    VRefPtr<VZqTask> oldProcess(GetZqTask(ProcessOf("hold")), VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(oldProcess);
    VZqTaskManager::Get()->KillPublicWorker(old.Get());
    EXPECT_TRUE(VZqTaskManager::Get()->HasZombieWorker(VString("again")));

    VRefPtr<VZqWorker> successor = Worker("again");
    ASSERT_TRUE(successor);
    EXPECT_NE(successor.Get(), old.Get());
    Post(successor.Get(), "next");
    VTask::Sleep(50);
    EXPECT_EQ(RunNames(), std::vector<std::string>{"hold"});   // waits for the old process
    EXPECT_EQ(successor->GetRunningTask(), nullptr);

    sHold = false;
    ASSERT_TRUE(WaitUntil([] { return RunNames().size() == 2; }));
    EXPECT_EQ(RunNames().back(), "next");
    EXPECT_FALSE(VZqTaskManager::Get()->HasZombieWorker(VString("again")));
    EXPECT_TRUE(WaitUntil([&] { return oldProcess->GetTask()->IsDead(); }));
    VZqTaskManager::Get()->KillPublicWorker(successor.Get());
}

TEST_F(Workers, KillingAWorkerWhoseProcessEndedLeavesNoZombie)
{
    VRefPtr<VZqWorker> worker = Worker("idle");
    EXPECT_TRUE(worker->CanRecycle());   // no process, nothing pending
    VZqTaskManager::Get()->KillPublicWorker(worker.Get());
    EXPECT_FALSE(VZqTaskManager::Get()->HasZombieWorker(VString("idle")));
    VRefPtr<VZqWorker> fresh = Worker("idle");
    Post(fresh.Get(), "at once");
    EXPECT_TRUE(WaitUntil([] { return RunNames().size() == 1; }));
    VRefPtr<VZqWorker> priv(new VZqWorker(VString("private"), VString("m"), false), VRefPtr<VZqWorker>::AdoptTag{});
    EXPECT_FALSE(priv->CanRecycle());   // launching until its process runs it
    VZqTaskManager::Get()->KillPublicWorker(fresh.Get());
}

// A method process: its private worker carries one call, is never known by name, and the process
// ends once the call returned.
TEST_F(Workers, LaunchMethodTaskRunsOneCallInAProcessOfItsOwn)
{
    uint32_t id = 0;
    const int32_t number = LaunchMethodTask(VString("launched"), 0, VString("P_1"), 3,
                                            kZqTaskPreemptive | kZqTaskWaitForStart, nullptr, &id);
    ASSERT_GE(number, 1);
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(WaitUntil([] { return RunNames().size() == 1; }));
    EXPECT_EQ(RunNames().front(), "launched");
    EXPECT_EQ(ProcessOf("launched"), number);
    EXPECT_EQ(VZqTaskManager::Get()->RetainWorker(VString("P_1")), nullptr);
    EXPECT_TRUE(WaitUntil([&] {
        VRefPtr<VZqTask> process(GetZqTask(number), VRefPtr<VZqTask>::AdoptTag{});
        return !process;
    }));
}

// A volatile worker is bound to a running process and known by its name while it lives; messages
// posted to it run when the process takes them.
TEST_F(Workers, AVolatileWorkerServesItsProcessAndGoesWithIt)
{
    static std::atomic<bool> sRelease{false};
    sRelease = false;
    auto body = [](VZqTask* process, IRefCountable*) {
        process->MakeVolatileWorkerIfNecessary();
        VZqWorker* worker = process->GetWorker();
        while (!sRelease.load()) {
            if (worker->HasPendingMessage())
                worker->ExecuteMessages();
            VTask::Sleep(1);
        }
    };
    VRefPtr<VZqTask> process(VZqTaskManager::Get()->CreateTask(body, 0, VString("host"), 4,
                                                              kZqTaskPreemptive | kZqTaskWaitForStart, nullptr, nullptr),
                             VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(process);
    VRefPtr<VZqWorker> worker;
    ASSERT_TRUE(WaitUntil([&] {
        worker = VRefPtr<VZqWorker>(VZqTaskManager::Get()->RetainWorker(VString("host")), VRefPtr<VZqWorker>::AdoptTag{});
        return bool(worker);
    }));
    EXPECT_FALSE(worker->IsPersistent());
    EXPECT_EQ(worker->GetRunningTask(), process.Get());
    Post(worker.Get(), "v1");
    Post(worker.Get(), "v2");
    ASSERT_TRUE(WaitUntil([] { return RunNames().size() == 2; }));
    EXPECT_EQ(ProcessOf("v2"), process->GetNumber());
    sRelease = true;
    ASSERT_TRUE(WaitUntil([&] { return process->GetTask()->IsDead(); }));
    EXPECT_TRUE(WaitUntil([] { return VZqTaskManager::Get()->RetainWorker(VString("host")) == nullptr; }));
    EXPECT_EQ(worker->GetRunningTask(), nullptr);
}
