#include "platform/fundo/tasks/VMessage.h"

#include <chrono>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/tasks/VMessageQueue.h"
#include "platform/fundo/tasks/VTask.h"

namespace qov {

VMessage::VMessage() = default;

VMessage::~VMessage()
{
    ReleaseRefCountable(&fTarget);
    ReleaseRefCountable(&fSender);
}

bool VMessage::_Prepare(VTask* inTarget)
{
    std::lock_guard<std::mutex> lock(fMutex);
    if (fStatus == ePending || fStatus == eExecuting)
        return false;
    fStatus = ePending;
    CopyRefCountable(&fTarget, inTarget);
    CopyRefCountable(&fSender, VTask::GetCurrent());
    fDone.Reset();
    return true;
}

bool VMessage::_Post(VTask* inTarget)
{
    if (inTarget->GetMessageQueue()->Post(this))
        return true;
    _Abandon();
    vThrowError(VE_TASK_IS_DEAD);
    return false;
}

bool VMessage::PostTo(VTask* inTarget, bool inWait, sLONG inTimeoutMs)
{
    if (inTarget == nullptr || !_Prepare(inTarget))
        return false;
    if (inWait && inTarget == VTask::GetCurrent()) {
        // Waiting for ourselves would never end: the message runs now instead.
        Execute();
        return true;
    }
    if (!_Post(inTarget))
        return false;
    if (!inWait)
        return true;
    return WaitForExecution(inTimeoutMs);
}

bool VMessage::SendTo(VTask* inTarget)
{
    return PostTo(inTarget, true, -1);
}

bool VMessage::PostToAndWaitExecutingMessages(VTask* inTarget, sLONG inTimeoutMs)
{
    if (inTarget == nullptr || !_Prepare(inTarget))
        return false;
    VTask* current = VTask::GetCurrent();
    if (inTarget == current) {
        Execute();
        return true;
    }
    if (!_Post(inTarget))
        return false;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        inTimeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(inTimeoutMs);
    for (;;) {
        current->ExecuteMessages();
        if (fDone.IsSet())
            return IsExecuted();
        if (current->IsDying())
            return false;
        sLONG remaining = -1;
        if (deadline != Clock::time_point::max()) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            remaining = sLONG(left);
        }
        fDone.WaitOrMessage(remaining);
    }
}

void VMessage::ActivateContext(VTask* inTarget)
{
    _Prepare(inTarget);
}

bool VMessage::Execute()
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fStatus == eExecuting || fStatus == eExecuted || fStatus == eAbandoned)
            return false;
        fStatus = eExecuting;
    }
    DoExecute();
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fStatus = eExecuted;
    }
    fDone.Set();
    return true;
}

void VMessage::_Abandon()
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fStatus != ePending)
            return;
        fStatus = eAbandoned;
    }
    DoAbandon();
    fDone.Set();
}

bool VMessage::IsExecuted() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fStatus == eExecuted;
}

bool VMessage::IsAbandoned() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fStatus == eAbandoned;
}

bool VMessage::WaitForExecution(sLONG inTimeoutMs)
{
    fDone.Wait(inTimeoutMs);
    return IsExecuted();
}

VTask* VMessage::GetTargetTask() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fTarget;
}

VTask* VMessage::GetSenderTask() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fSender;
}

}  // namespace qov
