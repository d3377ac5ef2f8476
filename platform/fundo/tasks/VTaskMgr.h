// The task manager: the registry of tasks, fiber switching on the main thread, and the scheduler hook.
#pragma once

#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/tasks/VTaskTypes.h"

namespace qov {

class VTask;
class IFiberScheduler;

// One per program, created on first use by the thread that becomes the main task (the thread that
// first touches the task manager; VProcess::Init does so at start).
//
// Fibers of the main thread run in one of two ways:
// - a fiber started while a fiber scheduler is installed, or switched to by it, belongs to the
//   scheduler until it calls FiberStoppedBeingScheduled: only the scheduler switches to it;
// - every other fiber (and all of them while no scheduler is installed) is run by the task
//   manager's own round robin: at a yield or a wait, the running fiber hands the processor to the
//   next ready one in creation order, the main fiber included; when none is ready the main thread
//   sleeps until a deadline passes or another thread wakes it.
// The static yield and wait calls below go to the installed scheduler when the calling fiber is the
// main fiber or one of the scheduler's, else to the round robin; called on a preemptive thread they
// yield or wait that thread.
class VTaskMgr {
public:
    // --- Tasks
    static VTask* GetMainTask();
    static bool IsMainThread();
    // Every task not yet purged, in creation order, the main task first.
    static void GetTasks(std::vector<VRefPtr<VTask>>& outTasks);
    static VTask* RetainTaskByID(VTaskID inID);   // null when unknown
    // Forgets the tasks that have ended.
    static void PurgeDeadTasks();
    // Kills every task but the main task and the caller's, then waits at most inTimeoutMs for their
    // deaths; true when all of them ended.
    static bool KillAllTasks(sLONG inTimeoutMs);
    // A key for task data. With a destructor, a value still set when its task's storage goes is
    // handed to it, so task data can own what it points to.
    static VTaskDataKey CreateDataKey(void (*inDestructor)(void*) = nullptr);

    // Stack sizes: 0 gives the default (512 KB unless set); others are raised to the minimum (64 KB)
    // and rounded up to whole pages. Cooperative stacks get a guard page below them on top of that.
    static VSize GetDefaultStackSize();
    // The default of the tasks created from now on (0: the built-in one; at least the minimum).
    static void SetDefaultStackSize(VSize inSize);
    static VSize GetMinimumStackSize();
    static VSize NormalizeStackSize(VSize inRequested);

    // --- The fiber scheduler
    // Installs a scheduler (null removes it) and answers the previous one, with a reference for the caller.
    static IFiberScheduler* SetFiberScheduler(IFiberScheduler* inScheduler);
    static IFiberScheduler* RetainFiberScheduler();

    // --- Called by the scheduler (main thread)
    // Switches to a cooperative task's fiber (or the main fiber); returns when some fiber switches back.
    // The task then belongs to the scheduler. Nothing happens for a task that is dead, preemptive or
    // the caller itself.
    static void YieldToFiber(VTask* inTask);
    // The scheduler no longer runs the task: the round robin takes it over (so that it can end).
    static void FiberStoppedBeingScheduled(VTask* inTask);
    // Lets other threads run; on the main fiber it also gives the round robin's fibers one turn each.
    static void YieldToAnyThread();

    // --- Yield points and waits (any task)
    static void Yield();
    static void YieldNow();
    static void WaitFlag(const sLONG* inFlag, sLONG inValue);
    static void WaitFlagWithTimeout(const sLONG* inFlag, sLONG inValue, sLONG inTimeoutMs);

    // --- Switches forwarded to the installed scheduler; without one the task manager keeps them itself
    // (there is no system event source below the window system: polling and direct update are counts).
    static void SetSystemEventPolling(bool inPolling);
    static bool WithSystemEventPolling();
    static void PollAndExecuteUpdateEvent();
    static void SetDirectUpdate(bool inAllow);
    static void WakeUpSystemEventPolling();
    static void RequiresSystemEventPolling();
    static void SetSystemCallCFRunloop(bool inCall);
    static bool ExecuteInProcess0();
    static void SetDirectUpdateAllowedEvenIfWaitingForFlag(bool inAllow);
};

}  // namespace qov
