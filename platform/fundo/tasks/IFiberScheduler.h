// The interface through which the application's scheduler decides which fiber of the main thread runs.
#pragma once

#include "platform/fundo/base/VObject.h"

namespace qov {

// Installed with VTaskMgr::SetFiberScheduler. The task manager calls it at the yield points and waits
// of the main fiber and of the fibers the scheduler runs; the scheduler in turn switches fibers only
// through VTaskMgr::YieldToFiber, and gives the task manager its own turn with VTaskMgr::YieldNow or
// VTaskMgr::YieldToAnyThread (called from inside Yield or YieldNow, those two do the task manager's
// own work instead of calling the scheduler again). Fibers change only inside these calls.
//
// A fiber started while the scheduler is installed, or switched to by it, belongs to it until it
// calls VTaskMgr::FiberStoppedBeingScheduled; every other fiber is run by the task manager's round
// robin.
// Flag words are read with VInterlocked::AtomicGet: other threads may change them.
class IFiberScheduler : public IRefCountable {
public:
    // Gives up the processor when the running slice is over.
    virtual void Yield() = 0;
    // Gives up the processor at once.
    virtual void YieldNow() = 0;
    // Returns when the word no longer equals the value.
    virtual void WaitFlag(const sLONG* inFlag, sLONG inValue) = 0;
    // The same, at most inTimeoutMs milliseconds.
    virtual void WaitFlagWithTimeout(const sLONG* inFlag, sLONG inValue, sLONG inTimeoutMs) = 0;
    // false raises the count that forbids pulling system events, true lowers it.
    virtual void SetSystemEventPolling(bool inPolling) = 0;
    virtual bool WithSystemEventPolling() = 0;
    // Polls an update event for the current fiber and executes it at once.
    virtual void PollAndExecuteUpdateEvent() = 0;
    virtual void SetDirectUpdate(bool inAllow) = 0;
    // The one call other threads make: interrupts the main thread's blocking wait for system events.
    virtual void WakeUpSystemEventPolling() = 0;
    // The next check pulls system events at once.
    virtual void RequiresSystemEventPolling() = 0;
    virtual void SetSystemCallCFRunloop(bool inCall) = 0;
    // Whether blocking window-system calls made now must be forwarded to the main task.
    virtual bool ExecuteInProcess0() = 0;
    virtual void SetDirectUpdateAllowedEvenIfWaitingForFlag(bool inAllow) = 0;

protected:
    ~IFiberScheduler() override = default;
};

}  // namespace qov
