// A task: the main task, a cooperative fiber on the main thread, or a preemptive thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/base/VTaskLocal.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/sync/VInterlocked.h"
#include "platform/fundo/tasks/VTaskTypes.h"

namespace qov {

class VMessageQueue;
class VSyncEvent;
class VIntlMgr;
class VTaskFiber;

// A unit of execution with its own stack, name, message queue, task data and task-local state
// (error stack, international settings). "The current task" is the task whose code runs: on the
// main thread it follows the fiber, not the thread.
//
// Life: TS_CREATING → Run() → TS_RUN_PENDING → TS_RUNNING → (Kill: TS_DYING) → TS_DEAD. Once Run has
// been called the body always runs, also when the task was killed before it started: a body that
// sees IsDying() is expected to clean up and return. Kill never stops code by force.
//
// The body is the run procedure given at construction or, without one, DoInit, then DoRun again and
// again while it answers true (messages are executed between two calls, and a cooperative task yields),
// then DoDeInit.
//
// Waiting. Sleep, WaitForDeath, WaitAndExecuteMessages, ExecuteMessagesWithTimeout, the waits of
// VMessage and VSyncEvent::Wait park the current task: a thread blocks; a fiber hands the processor
// to the other fibers (through the installed fiber scheduler, or the task manager's own round robin).
// Each of these waits ends early when the waiting task is killed. Locking a VCriticalSection parks
// too, but never gives up.
class VTask : public VObject, public IRefCountable {
public:
    // inStackSize 0 asks for the default size (VTaskMgr::GetDefaultStackSize); smaller sizes are raised
    // to the minimum. The creator is not retained; it is only handed back by GetCreator.
    VTask(VObject* inCreator, VSize inStackSize, ETaskStyle inStyle, TaskRunProcPtr inRunProc);
    VTask(const VTask&) = delete;
    VTask& operator=(const VTask&) = delete;

    // --- Identity
    VTaskID GetID() const { return fID; }
    ETaskStyle GetStyle() const { return fStyle; }
    bool IsMain() const { return fIsMain; }
    bool IsPreemptive() const { return fStyle == eTaskStylePreemptive; }
    bool IsCooperative() const { return fStyle == eTaskStyleCooperative; }
    VObject* GetCreator() const { return fCreator; }
    VSize GetStackSize() const { return fStackSize; }
    void SetName(const VString& inName);
    void GetName(VString& outName) const;
    VString GetName() const;
    // Four-character kind signature ('zqut' for the application's processes).
    void SetKind(OsType inKind);
    OsType GetKind() const;
    // A number the creator gives the task (the application stores its process number there).
    void SetRefNum(sLONG inRefNum);
    sLONG GetRefNum() const;
    // The operating system's id of the thread that carries the task (the main thread for fibers).
    sLONG GetSystemID() const;

    // --- Life
    // Starts the task; false (with an error pushed) when it was already started or cannot be created.
    bool Run();
    // Asks the task to end: its state becomes TS_DYING, its waits end, DoPrepareToDie runs on the
    // caller's task. A task that was never run becomes TS_DEAD at once. The main task cannot be killed.
    void Kill();
    // Read between the lines of every running method: kept inline.
    bool IsDying() const { return GetState() == TS_DYING; }
    ETaskState GetState() const { return ETaskState(VInterlocked::AtomicGet(&fState)); }
    bool IsDead() const { return GetState() == TS_DEAD; }
    // Waits at most inTimeoutMs (negative: no limit) until the task has ended; true when it has.
    bool WaitForDeath(sLONG inTimeoutMs) const;

    // A state of the task's own choosing (sleeping, paused, waiting …); 0 at creation.
    sLONG GetUserState() const;
    void SetUserState(sLONG inState);

    // --- Messages
    VMessageQueue* GetMessageQueue() const { return fQueue; }
    // Changes whenever a message arrives or the message-queue event is set.
    sLONG GetMessageQueueStamp() const;
    bool HasPendingMessages() const;
    // Sets the message-queue event: ends a WaitAndExecuteMessages of the task and wakes its waits.
    void SetMessageQueueEvent();
    // The following run the task's own messages and do nothing when called from another task.
    // Executes the pending messages; with inIdle the task also gets its idle call (DoIdle).
    // Answers whether a message ran.
    bool ExecuteMessages(bool inIdle = false);
    // Waits at most inTimeoutMs for a message, then executes what is pending.
    bool ExecuteMessagesWithTimeout(sLONG inTimeoutMs, bool inIdle = false);
    // Executes messages as they come until the message-queue event is set (true; the event is then
    // cleared) or the time has passed (negative: no limit) or the task is killed (false).
    bool WaitAndExecuteMessages(sLONG inTimeoutMs);
    // Alive, and serving its messages: no message has waited in its queue for more than two seconds.
    bool IsResponding() const;

    // --- Task data (one pointer per key made by VTaskMgr::CreateDataKey; null until set)
    void SetData(VTaskDataKey inKey, void* inData);
    void* GetData(VTaskDataKey inKey) const;
    static void SetCurrentData(VTaskDataKey inKey, void* inData);
    static void* GetCurrentData(VTaskDataKey inKey);

    // --- Processor time
    // User and system time in seconds; false when they cannot be read. The main thread's time is
    // shared among its fibers at switches, read at most once a millisecond: the time spent since
    // the last reading goes to the fiber that leaves then (a fiber that runs a whole slice gets
    // exactly its own time). Asked from another thread, a fiber's time is known up to that reading.
    bool GetCPUTimes(Real& outUserSeconds, Real& outSystemSeconds) const;
    // Processor time over elapsed time since the task started, in percent.
    Real GetCPUUsage() const;

    // --- The current task
    // Never null: a thread that the toolbox did not start is adopted as a preemptive task on first use.
    static VTask* GetCurrent();
    static VTaskID GetCurrentID();
    static VTask* GetMain();
    static bool IsCurrentDying();
    // Parks the current task for inMilliseconds (returns early when it is killed). Messages do not run.
    static void Sleep(sLONG inMilliseconds);
    // Bytes of stack left below the current position of the current fiber or thread.
    static sLONG8 GetCurrentFreeStackSize();
    // The international settings of the current task (null until the international services set them).
    static VIntlMgr* GetCurrentIntlManager();
    // Removes the errors pending on the current task's error stack.
    static void FlushErrors();

    // The task-local state block that the task manager installs whenever this task runs.
    VTaskLocalStorage* GetLocalStorage() const { return fStorage; }

protected:
    ~VTask() override;

    // Hooks of a task built without a run procedure; all run on the task itself except DoPrepareToDie.
    virtual bool DoInit() { return true; }
    virtual bool DoRun() { return false; }
    virtual void DoDeInit() {}
    virtual void DoIdle() {}
    // Called by Kill on the killer's task, before the task's waits are woken; a task blocked in
    // something the toolbox does not know (a socket read) breaks it here.
    virtual void DoPrepareToDie() {}

private:
    friend class VTaskMgr;
    friend class VTaskMgrCore;
    friend class VTaskFiber;
    friend class VMessageQueue;
    friend class VSyncEvent;
    friend class VCriticalSection;
    friend class VMessage;

    using Clock = std::chrono::steady_clock;

    enum class EAdopt { Main, Thread };
    VTask(EAdopt inKind);   // the main task, or a thread met by GetCurrent

    void _BeginBody();      // on the task itself: TS_RUNNING (unless already dying)
    void _Body();           // the run procedure, or DoInit / DoRun / DoDeInit; may throw
    void _Finish();         // on the task itself, after its body: state dead, waiters woken
    bool _StartThread();

    // Parking. A waiter reads the stamp, checks its condition, then parks until the stamp changes
    // (or the deadline passes); every wake-up source changes the stamp first, so nothing is lost.
    sLONG _GetWakeStamp() const;
    void _Wake();
    // inEndWhenDying false keeps a killed task parked (lock waits must not give up).
    void _Park(sLONG inSeenStamp, Clock::time_point inDeadline, bool inEndWhenDying = true);
    static Clock::time_point _DeadlineFromMs(sLONG inTimeoutMs);

    void _SetState(ETaskState inState);
    void _RecordStackBounds();

    VTaskID fID = NULL_TASK_ID;
    ETaskStyle fStyle = eTaskStyleCooperative;
    bool fIsMain = false;
    bool fIsAdopted = false;
    VSize fStackSize = 0;
    VObject* fCreator = nullptr;
    TaskRunProcPtr fRunProc = nullptr;

    sLONG fState = TS_CREATING;
    sLONG fUserState = 0;
    sLONG fKind = 0;
    sLONG fRefNum = 0;
    sLONG fSystemID = 0;
    mutable std::mutex fInfoMutex;   // name
    VString fName;

    VTaskLocalStorage* fStorage = nullptr;
    std::unique_ptr<VTaskLocalStorage> fOwnStorage;
    VMessageQueue* fQueue = nullptr;          // one reference
    std::unique_ptr<VSyncEvent> fDeathEvent;

    sLONG fWakeStamp = 0;
    std::mutex fWakeMutex;                     // threads park on fWakeCond
    std::condition_variable fWakeCond;

    // Cooperative tasks and the main task: the fiber and what the task manager's round robin keeps.
    std::unique_ptr<VTaskFiber> fFiber;
    bool fScheduledExternally = false;         // switched to by the installed fiber scheduler
    bool fFiberDone = false;                   // the fiber's last switch is over: its stack is gone
    const sLONG* fWaitFlag = nullptr;          // a round-robin wait: parked while *fWaitFlag == fWaitValue
    sLONG fWaitValue = 0;
    Clock::time_point fWaitDeadline;
    bool fWaitEndsWhenDying = true;
    sLONG fSchedulerCallDepth = 0;             // inside a call to the installed scheduler's Yield/YieldNow
    Clock::time_point fSliceStart;

    // Processor time counted at fiber switches (seconds), and when the task started.
    Real fFiberUserTime = 0;       // fibers: counted at switches; threads: read once at their end
    Real fFiberSystemTime = 0;
    bool fFinalCPUKnown = false;
    Clock::time_point fStartTime;

    // The usable stack: [fStackLow, fStackLow + fStackUsable).
    const char* fStackLow = nullptr;
    VSize fStackUsable = 0;
};

}  // namespace qov
