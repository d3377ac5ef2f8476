// What the layers above give a process: made before its procedure (a refusal fails the start),
// let go of at its end, told of long sleeps and of a posted abort.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/tasks/VZqTaskManager.h"
#include "platform/fundo/tasks/VTask.h"

using namespace qov;

namespace {

class RecordingRuntime : public IZqProcessRuntime {
public:
    std::atomic<bool> fRefuse{false};
    std::mutex fLock;
    std::vector<std::string> fCalls;

    void Note(const std::string& inCall)
    {
        std::lock_guard<std::mutex> lock(fLock);
        fCalls.push_back(inCall);
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(fLock);
        return fCalls;
    }
    bool StartProcess(VZqTask* process) override
    {
        Note("start " + std::to_string(process->GetOptions()));
        return !fRefuse.load();
    }
    void ProcessReturned(VZqTask*) override { Note("returned"); }
    void CloseProcess(VZqTask*) override { Note("close"); }
    void WillSleep(VZqTask*, int32_t duration) override { Note("sleep " + std::to_string(duration)); }
    void AbortLanguage(VZqTask*) override { Note("abort"); }
    int32_t OnSleepOrWakeUpSQL(VZqTask*, bool sleeping) override { return sleeping ? 11 : 12; }
};

template <class Condition>
bool WaitUntil(Condition condition)
{
    for (int n = 0; n < 5000 && !condition(); ++n)
        VTask::Sleep(2);
    return condition();
}

class ProcessRuntime : public ::testing::Test {
protected:
    void SetUp() override { VZqTask::SetRuntime(&fRuntime); }
    void TearDown() override
    {
        WaitUntil([] { return !VZqTaskManager::Get()->HasActiveTasks(); });
        VZqTask::SetRuntime(nullptr);
    }
    RecordingRuntime fRuntime;
};

std::atomic<int> sProcedureRuns{0};

void CountingProcedure(VZqTask* process, IRefCountable*)
{
    ++sProcedureRuns;
    // A posted abort is served between statements; a long sleep tells the runtime first.
    process->Abort();
    process->CheckThingsToDo();
    process->FreezeOrSleep(1500);
}

}  // namespace

TEST_F(ProcessRuntime, TheProcessBodyRunsBetweenItsStartAndItsClose)
{
    sProcedureRuns = 0;
    VRefPtr<VZqTask> process(VZqTaskManager::Get()->CreateTask(&CountingProcedure, 0, VString("body"), 4,
                                                              kZqTaskPreemptive | kZqTaskWaitForStart | 0x0F, nullptr,
                                                              nullptr),
                             VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(process);
    ASSERT_TRUE(WaitUntil([&] { return process->GetTask()->IsDead(); }));
    EXPECT_EQ(sProcedureRuns.load(), 1);
    EXPECT_EQ(process->GetStartState(), VZqTask::kStartReturned);
    // The abort killed the task: its sleep ends at once, but the runtime still heard of it.
    EXPECT_EQ(fRuntime.Calls(),
              (std::vector<std::string>{"start " + std::to_string(kZqTaskPreemptive | kZqTaskWaitForStart | 0x0F),
                                        "abort", "sleep 1500", "returned", "close"}));
    EXPECT_EQ(process->OnSleepOrWakeUpSQL(true), 11);
}

TEST_F(ProcessRuntime, ARefusedStartSkipsTheProcedureAndStillCloses)
{
    sProcedureRuns = 0;
    fRuntime.fRefuse = true;
    uint32_t id = 99;
    VZqTask* process = VZqTaskManager::Get()->CreateTask(&CountingProcedure, 0, VString("refused"), 4,
                                                         kZqTaskPreemptive | kZqTaskWaitForStart, nullptr, nullptr, &id);
    EXPECT_EQ(process, nullptr);
    EXPECT_EQ(id, 0u);
    ASSERT_TRUE(WaitUntil([&] { return fRuntime.Calls().size() == 2; }));
    EXPECT_EQ(fRuntime.Calls().back(), "close");
    EXPECT_EQ(sProcedureRuns.load(), 0);
    // Without the wait the creator gets the record; its start state tells.
    VRefPtr<VZqTask> unwaited(VZqTaskManager::Get()->CreateTask(&CountingProcedure, 0, VString("refused"), 4,
                                                               kZqTaskPreemptive, nullptr, nullptr),
                              VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(unwaited);
    ASSERT_TRUE(WaitUntil([&] { return unwaited->GetTask()->IsDead(); }));
    EXPECT_EQ(unwaited->GetStartState(), VZqTask::kStartFailed);
    EXPECT_EQ(sProcedureRuns.load(), 0);
}

namespace {

std::atomic<int> sInside{-1}, sAfter{-1};

void MessagesOffBody(VZqTask* process, IRefCountable*)
{
    {
        StMessageOffSetter off(true);
        sInside = process->GetMessagesOff() ? 1 : 0;
    }
    sAfter = process->GetMessagesOff() ? 1 : 0;
}

}  // namespace

// Messages go off for a scope in a cooperative process and come back after it; a process on a
// thread of its own keeps its flag.
TEST(MessagesOff, ForAScopeOfACooperativeProcessOnly)
{
    for (const uint32_t options : {uint32_t(0), uint32_t(kZqTaskPreemptive)}) {
        sInside = sAfter = -1;
        VRefPtr<VZqTask> process(VZqTaskManager::Get()->CreateTask(&MessagesOffBody, 0, VString("quiet"), 4,
                                                                  options | kZqTaskWaitForStart, nullptr, nullptr),
                                 VRefPtr<VZqTask>::AdoptTag{});
        ASSERT_TRUE(process);
        ASSERT_TRUE(WaitUntil([&] { return process->GetTask()->IsDead(); }));
        EXPECT_EQ(sInside.load(), options == 0 ? 1 : 0) << options;
        EXPECT_EQ(sAfter.load(), 0) << options;
    }
}

namespace {

bool FakeStackSizes(int16_t id, uint32_t& outSize)
{
    if (id != 3 && id != 10)
        return false;
    outSize = id == 3 ? 0x100000 : 0;
    return true;
}

std::atomic<size_t> sThreadSize{0};

void MeasureOnThread(VZqTask*, IRefCountable*)
{
    sThreadSize = GetStackSizeFromTaskType(3);
}

}  // namespace

// Stack sizes by type: a type's 'ZSTK' resource when it has one, else 512 KB; never read on a
// thread of its own.
TEST(StackSizes, ByTypeFromTheResources)
{
    SetStackSizeReader(&FakeStackSizes);
    struct Case {
        int32_t type;
        size_t size;
    } cases[] = {{3, 0x100000}, {-1, 0x100000}, {4, 0x80000}, {5, 0x80000}, {-25, 0x80000}, {2, 0x80000}, {-7, 0x80000}};
    for (const Case& c : cases)
        EXPECT_EQ(GetStackSizeFromTaskType(c.type), c.size) << c.type;
    VRefPtr<VZqTask> process(VZqTaskManager::Get()->CreateTask(&MeasureOnThread, 0, VString("stack"), 4,
                                                              kZqTaskPreemptive | kZqTaskWaitForStart, nullptr, nullptr),
                             VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(process);
    ASSERT_TRUE(WaitUntil([&] { return process->GetTask()->IsDead(); }));
    EXPECT_EQ(sThreadSize.load(), size_t(0x80000));
    SetStackSizeReader(nullptr);
}
