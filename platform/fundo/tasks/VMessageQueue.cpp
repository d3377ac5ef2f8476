#include "platform/fundo/tasks/VMessageQueue.h"

#include "platform/fundo/sync/VInterlocked.h"
#include "platform/fundo/tasks/VMessage.h"
#include "platform/fundo/tasks/VTask.h"

namespace qov {

VMessageQueue::VMessageQueue(VTask* inTask) : fTask(inTask) {}

VMessageQueue::~VMessageQueue()
{
    _Detach();
}

bool VMessageQueue::Post(VMessage* inMessage)
{
    if (inMessage == nullptr)
        return false;
    VTask* task = nullptr;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fTask == nullptr)
            return false;
        inMessage->Retain();
        fMessages.push_back(Entry{inMessage, Clock::now()});
        VInterlocked::Increment(&fStamp);
        task = fTask;
        // The task cannot end while we hold the queue's lock (ending detaches it under the same
        // lock), so the wake-up below reaches a live task.
        task->Retain();
    }
    task->_Wake();
    task->Release();
    return true;
}

void VMessageQueue::SetEvent()
{
    VTask* task = nullptr;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fTask == nullptr)
            return;
        fEvent = true;
        VInterlocked::Increment(&fStamp);
        task = fTask;
        task->Retain();
    }
    task->_Wake();
    task->Release();
}

sLONG VMessageQueue::GetStamp() const
{
    return VInterlocked::AtomicGet(&fStamp);
}

bool VMessageQueue::HasMessages() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return !fMessages.empty();
}

VIndex VMessageQueue::GetMessageCount() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return VIndex(fMessages.size());
}

VTask* VMessageQueue::RetainTask() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return RetainRefCountable(fTask);
}

VMessage* VMessageQueue::_RetainNext()
{
    std::lock_guard<std::mutex> lock(fMutex);
    if (fMessages.empty())
        return nullptr;
    VMessage* message = fMessages.front().fMessage;
    fMessages.pop_front();
    return message;
}

bool VMessageQueue::_TakeEvent()
{
    std::lock_guard<std::mutex> lock(fMutex);
    bool wasSet = fEvent;
    fEvent = false;
    return wasSet;
}

void VMessageQueue::_Detach()
{
    std::deque<Entry> abandoned;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fTask = nullptr;
        abandoned.swap(fMessages);
    }
    for (Entry& entry : abandoned) {
        entry.fMessage->_Abandon();
        entry.fMessage->Release();
    }
}

bool VMessageQueue::_HasWaitedLongerThan(Clock::duration inDelay) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return !fMessages.empty() && Clock::now() - fMessages.front().fPosted > inDelay;
}

}  // namespace qov
