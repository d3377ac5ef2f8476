// Inner state of the task manager shared by the task, fiber and manager sources (not for other code).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/tasks/VTaskTypes.h"

namespace qov {

class VTask;
class IFiberScheduler;

// The one instance behind the static VTaskMgr calls. Fields that only the main thread touches are
// marked so; the rest are guarded by the mutex named beside them.
class VTaskMgrCore {
public:
    using Clock = std::chrono::steady_clock;

    // Created by the first caller, whose thread becomes the main thread. Never destroyed: tasks and
    // their fibers may still be parked when static destructors run.
    static VTaskMgrCore& Get();

    // The running task of the calling thread (null on a thread not adopted yet).
    static VTask* CurrentOrNull();
    static void SetCurrent(VTask* inTask);
    static bool IsMainThread();
    // Makes the calling thread a task: the main task when the task manager does not exist yet,
    // otherwise a preemptive task that ends with the thread. Null while the thread is ending.
    static VTask* AdoptCurrentThread();
    // Processor time the calling thread has spent, in seconds.
    static bool ReadCurrentThreadTimes(Real& outUser, Real& outSystem);
    // The whole life of a preemptive task on its own thread; the thread's reference is released at the end.
    static void RunThreadTask(VTask* inTask);
    // The end of a thread adopted by AdoptCurrentThread (from the thread's local destructor).
    static void EndAdoptedThread(VTask* inTask);

    VTask* GetMain() const { return fMain; }
    VTaskID NextTaskID();

    // --- Registry
    void Register(VTask* inTask);            // on Run: listed by GetTasks until purged
    void AddToRing(VTask* inTask);           // a cooperative task that can now be switched to
    void RemoveFromRing(VTask* inTask);
    void Unregister(VTask* inTask);          // adopted threads at their exit
    void GetTasks(std::vector<VRefPtr<VTask>>& outTasks);
    void PurgeDeadTasks();
    VTaskDataKey CreateDataKey(void (*inDestructor)(void*));
    // The destructor of a key's values (null when it has none).
    void (*GetDataDestructor(VTaskDataKey inKey))(void*);

    // --- Scheduler
    IFiberScheduler* RetainScheduler();
    IFiberScheduler* SetScheduler(IFiberScheduler* inScheduler);
    bool HasScheduler() const;
    // The scheduler to call for the given fiber (null: the round robin handles it), retained.
    IFiberScheduler* RetainSchedulerFor(VTask* inFiber);

    // --- Fibers (main thread)
    void SwitchTo(VTask* inTarget);
    void DefaultYieldNow(VTask* inCurrent);
    void DefaultYield(VTask* inCurrent);
    // Yield (or, with inNow, YieldNow) of a fiber of the main thread: through the scheduler that runs
    // it, or the round robin.
    void YieldPoint(VTask* inCurrent, bool inNow);
    // Parks the current fiber while *inFlag == inValue, until inDeadline, or (inEndWhenDying) until
    // it is killed.
    void DefaultWait(VTask* inCurrent, const sLONG* inFlag, sLONG inValue, Clock::time_point inDeadline,
                     bool inEndWhenDying = true);
    // Parks a fiber of the main thread through the scheduler that runs it, or the round robin.
    void ParkFiber(VTask* inCurrent, const sLONG* inFlag, sLONG inValue, Clock::time_point inDeadline,
                   bool inEndWhenDying = true);
    // Called on the main thread in the fiber that a dying fiber handed over to.
    void FiberEnded(VTask* inTask);
    // Prepares the switch out of a fiber whose body has returned: answers the fiber to go to.
    VTask* PrepareExit(VTask* inDying);

    // Wakes the main thread when it sleeps in the round robin, and the installed scheduler's wait.
    void NotifyMainThread();

    // --- Processor time of the main thread's fibers
    void AccountCPU(VTask* inOutgoing);      // main thread, at a switch
    bool GetLiveFiberCPU(Real& outUser, Real& outSystem);   // since the last switch (main thread)

    // --- Counts kept when no scheduler is installed
    sLONG fPollingOffCount = 0;
    sLONG fDirectUpdateOffCount = 0;
    sLONG fDirectWhileFlagCount = 0;
    bool fCallRunLoop = false;

    // Stack of the main thread, for the sanitizer's fiber switches.
    const char* fMainStackLow = nullptr;
    VSize fMainStackSize = 0;

private:
    VTaskMgrCore();

    bool _IsReady(VTask* inTask, Clock::time_point inNow) const;
    VTask* _PickNextReady(VTask* inAfter);
    // Sleeps the main thread until the wake generation moves past inSeenGeneration or a deadline passes.
    void _BlockMainThread(uLONG8 inSeenGeneration);
    uLONG8 _GetMainGeneration();

    VTask* fMain = nullptr;
    sLONG fNextID = 0;
    sLONG fNextDataKey = 0;
    std::mutex fDataKeysMutex;               // fDataDestructors
    std::vector<void (*)(void*)> fDataDestructors;

    std::mutex fTasksMutex;                  // fTasks, fRing
    std::vector<VRefPtr<VTask>> fTasks;
    std::vector<VTask*> fRing;               // the main task, then the cooperative tasks in creation order

    mutable std::mutex fSchedulerMutex;
    IFiberScheduler* fScheduler = nullptr;   // one reference

    std::mutex fMainMutex;                   // fMainGeneration
    std::condition_variable fMainCond;
    uLONG8 fMainGeneration = 0;

    // main thread only
    Real fLastUserTime = 0;
    Real fLastSystemTime = 0;
    Clock::time_point fLastCPUSample;
};

}  // namespace qov
