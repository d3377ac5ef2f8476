// The process table: numbers, names of dead processes, types the user may abort, threads, identities.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/tasks/VZqTaskManager.h"
#include "platform/fundo/tasks/VTask.h"

using namespace qov;

namespace {

// A process that runs until its flag is lowered, noting where it ran.
struct Body : public VObject, public IRefCountable {
    std::atomic<bool> fRun{true};
    std::atomic<bool> fStarted{false};
    std::atomic<bool> fOnMainThread{true};
    std::atomic<bool> fTokenSeen{false};
    IRefCountable* fExpectedToken = nullptr;
};

void RunBody(VZqTask* process, IRefCountable* parameter)
{
    auto* body = static_cast<Body*>(parameter);
    body->fOnMainThread = process->GetTask()->IsMain() || !process->GetTask()->IsPreemptive();
    IRefCountable* token = RetainCurrentLoginToken();
    body->fTokenSeen = token == body->fExpectedToken;
    ReleaseRefCountable(&token);
    body->fStarted = true;
    while (body->fRun.load())
        VTask::Sleep(2);
}

template <class Condition>
bool WaitUntil(Condition condition)
{
    for (int n = 0; n < 2000 && !condition(); ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return condition();
}

struct Started {
    VRefPtr<Body> body;
    VRefPtr<VZqTask> process;
};

Started Start(const char* name, IRefCountable* token = nullptr, int32_t type = 4)
{
    Started started{VRefPtr<Body>(new Body, VRefPtr<Body>::AdoptTag{}), {}};
    started.body->fExpectedToken = token;
    started.process = VRefPtr<VZqTask>(VZqTaskManager::Get()->CreateTask(&RunBody, 0, VString(name), type,
                                                                        kZqTaskPreemptive | kZqTaskWaitForStart, token,
                                                                        started.body.Get()),
                                       VRefPtr<VZqTask>::AdoptTag{});
    return started;
}

void End(Started& started)
{
    started.body->fRun = false;
    started.process->GetTask()->WaitForDeath(-1);
}

}  // namespace

TEST(TaskManager, NumbersAreReusedAndDeadNamesKept)
{
    VZqTaskManager* manager = VZqTaskManager::Get();
    Started one = Start("one"), two = Start("two"), three = Start("three");
    ASSERT_TRUE(one.process && two.process && three.process);
    EXPECT_EQ(one.process->GetNumber(), 1);
    EXPECT_EQ(two.process->GetNumber(), 2);
    EXPECT_EQ(three.process->GetNumber(), 3);
    EXPECT_LT(one.process->GetUniqueID(), three.process->GetUniqueID());
    EXPECT_TRUE(one.body->fStarted);
    EXPECT_EQ(manager->CountActiveTasks(), 3);

    End(two);
    Started next = Start("next");
    ASSERT_TRUE(next.process);
    EXPECT_EQ(next.process->GetNumber(), 2);   // the lowest free number
    EXPECT_EQ(manager->GetGreatestPID(), 3);

    // A dead process below a live one leaves its name; the trailing ones leave nothing.
    End(three);
    End(next);
    VString name;
    manager->GetTaskName(2, name);
    EXPECT_EQ(name.ToUTF8(), "next");
    EXPECT_EQ(GetZqTask(2), nullptr);
    End(one);
    Started again = Start("again");
    EXPECT_EQ(again.process->GetNumber(), 1);
    EXPECT_EQ(manager->GetGreatestPID(), 1);
    manager->GetTaskName(3, name);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_FALSE(manager->IsValidPID(0));
    EXPECT_EQ(GetZqTask(-1), nullptr);
    End(again);
    EXPECT_FALSE(manager->HasActiveTasks());
}

TEST(TaskManager, PreemptiveProcessesRunOnThreads)
{
    Started process = Start("thread");
    ASSERT_TRUE(process.process);
    EXPECT_TRUE(process.process->GetTask()->IsPreemptive());
    EXPECT_FALSE(process.body->fOnMainThread);
    End(process);
}

TEST(TaskManager, TypesTheUserMayAbort)
{
    for (int32_t type : {5, -1, -2, -4, -5, -9, -13, -24, -25})
        EXPECT_FALSE(UserCanKillTask(type)) << type;
    for (int32_t type : {-3, -40, -26, 1, 4, 6})
        EXPECT_TRUE(UserCanKillTask(type)) << type;
}

TEST(TaskManager, AProcessActsUnderItsOwnIdentityOnly)
{
    VRefPtr<Body> token(new Body, VRefPtr<Body>::AdoptTag{});
    Started withToken = Start("with token", token.Get());
    Started without = Start("without token");
    ASSERT_TRUE(withToken.process && without.process);
    EXPECT_TRUE(withToken.body->fTokenSeen);   // its own
    EXPECT_TRUE(without.body->fTokenSeen);     // none, not the other process's
    // Outside any process there is no identity to take.
    EXPECT_EQ(RetainCurrentLoginToken(), nullptr);
    // The record keeps the identity it was made with.
    IRefCountable* kept = withToken.process->RetainLoginToken();
    EXPECT_EQ(kept, token.Get());
    ReleaseRefCountable(&kept);
    End(withToken);
    End(without);
}

// The queries over the table: by name pattern, by number and unique id, types, the iterator, and
// the wait for an end that returns at once for another process's id.
TEST(TaskQueries, ByNameByIDAndInNumberOrder)
{
    Started a = Start("Query Alpha");
    Started b = Start("Query Beta", nullptr, -25);
    const int32_t na = a.process->GetNumber(), nb = b.process->GetNumber();
    EXPECT_EQ(FindZqTaskByName(VString("query beta")), nb);
    EXPECT_EQ(FindZqTaskByName(VString("Query @")), std::min(na, nb));
    EXPECT_EQ(FindZqTaskByName(VString("nobody")), 0);
    EXPECT_EQ(getprocesstype(nb), -25);
    settasktype(nb, 4);
    EXPECT_EQ(getprocesstype(nb), 4);
    EXPECT_EQ(getprocesstype(-1), 0);
    EXPECT_EQ(getprocesstype(GetGreatestZqTaskID() + 1), 0);

    VRefPtr<VZqTask> same(GetTaskuserForIndexAndID(na, a.process->GetUniqueID()), VRefPtr<VZqTask>::AdoptTag{});
    EXPECT_EQ(same.Get(), a.process.Get());
    EXPECT_EQ(GetTaskuserForIndexAndID(na, b.process->GetUniqueID()), nullptr);
    VRefPtr<VZqTask> byTask(GetTaskuserForTask(b.process->GetTask()), VRefPtr<VZqTask>::AdoptTag{});
    EXPECT_EQ(byTask.Get(), b.process.Get());
    VString system;
    GetTaskSystemID(a.process->GetTask(), system);
    EXPECT_EQ(system.GetLong(), a.process->GetTask()->GetSystemID());

    std::vector<int32_t> seen;
    for (VZqTaskIterator it; it.GetTask() != nullptr; it._Next())
        seen.push_back(it.GetTask()->GetNumber());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_NE(std::find(seen.begin(), seen.end(), na), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), nb), seen.end());

    WaitTaskTermination(na, b.process->GetUniqueID());   // another id: returns at once
    EXPECT_FALSE(a.process->GetTask()->IsDead());
    a.body->fRun = false;
    WaitTaskTermination(na, a.process->GetUniqueID());
    EXPECT_TRUE(a.process->GetTask()->IsDead());
    b.body->fRun = false;
    b.process->GetTask()->WaitForDeath(-1);
}
