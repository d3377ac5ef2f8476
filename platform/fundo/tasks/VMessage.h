// Messages: units of work run by a chosen task, sent, posted, or posted and waited for.
#pragma once

#include <functional>
#include <mutex>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/sync/VSyncEvent.h"

namespace qov {

class VTask;

// A message runs DoExecute on the task it is posted to, when that task executes its messages
// (VTask::ExecuteMessages and the waits that execute messages). Reference counted: the queue keeps
// a reference while the message waits. A message may be posted again once it has run.
//
// A message that reaches a task that ends before running it is abandoned: DoAbandon runs instead (on
// the ending task) and whoever waits for it is told it did not run.
class VMessage : public VObject, public IRefCountable {
public:
    VMessage();

    // Runs the message on the target and returns once it ran: at once when the target is the
    // caller, otherwise posted and waited for (the caller's own messages do not run meanwhile).
    // True when it ran.
    bool SendTo(VTask* inTarget);
    // Queues the message for the target. With inWait, waits at most inTimeoutMs (negative: no limit)
    // for it to run (at once when the target is the caller) and answers whether it ran; without,
    // answers whether it was queued.
    bool PostTo(VTask* inTarget, bool inWait = false, sLONG inTimeoutMs = -1);
    // Posts, then executes the caller's own messages while it waits, at most inTimeoutMs, for this
    // one to run. True when it ran. Two tasks that wait for each other this way do not deadlock.
    bool PostToAndWaitExecutingMessages(VTask* inTarget, sLONG inTimeoutMs = -1);
    // Makes the message pending for the target without queueing it: whoever holds it runs it later
    // with Execute, on the target, and others may wait for it meanwhile.
    void ActivateContext(VTask* inTarget);

    // Runs DoExecute unless the message already ran; answers whether this call ran it.
    bool Execute();
    bool IsExecuted() const;
    bool IsAbandoned() const;
    // Waits at most inTimeoutMs for the message to run (or be abandoned); true when it ran.
    bool WaitForExecution(sLONG inTimeoutMs);

    VTask* GetTargetTask() const;   // not retained; null before the message is posted
    VTask* GetSenderTask() const;

protected:
    ~VMessage() override;
    virtual void DoExecute() = 0;
    virtual void DoAbandon() {}

private:
    friend class VMessageQueue;

    enum EStatus : sLONG { eIdle = 0, ePending, eExecuting, eExecuted, eAbandoned };

    bool _Prepare(VTask* inTarget);     // false when the message is still pending elsewhere
    bool _Post(VTask* inTarget);        // queues it; a target that ended raises VE_TASK_IS_DEAD
    void _Abandon();                    // the target ended before running it

    mutable std::mutex fMutex;
    EStatus fStatus = eIdle;
    VTask* fTarget = nullptr;           // one reference while the message is pending or done
    VTask* fSender = nullptr;           // one reference
    VSyncEvent fDone;
};

// A message that runs a function: for callers that have no message class of their own.
class VFunctionMessage : public VMessage {
public:
    explicit VFunctionMessage(std::function<void()> inFunction) : fFunction(std::move(inFunction)) {}

protected:
    void DoExecute() override
    {
        if (fFunction)
            fFunction();
    }

private:
    std::function<void()> fFunction;
};

}  // namespace qov
