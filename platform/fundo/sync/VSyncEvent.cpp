#include "platform/fundo/sync/VSyncEvent.h"

#include <algorithm>

#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VMessageQueue.h"

namespace qov {

VSyncEvent::VSyncEvent(bool inSet) : fSet(inSet) {}

VSyncEvent::~VSyncEvent()
{
    for (VTask* waiter : fWaiters)
        waiter->Release();
}

bool VSyncEvent::Wait(sLONG inTimeoutMs)
{
    return _Wait(inTimeoutMs, false);
}

bool VSyncEvent::WaitOrMessage(sLONG inTimeoutMs)
{
    return _Wait(inTimeoutMs, true);
}

bool VSyncEvent::_Wait(sLONG inTimeoutMs, bool inReturnOnMessage)
{
    VTask* task = VTask::GetCurrent();
    const auto deadline = VTask::_DeadlineFromMs(inTimeoutMs);
    bool registered = false;
    bool result = false;
    for (;;) {
        // The stamp is read before the test: a Set between the two changes it and ends the park.
        sLONG seen = task->_GetWakeStamp();
        {
            std::lock_guard<std::mutex> lock(fMutex);
            if (fSet) {
                result = true;
                break;
            }
            if (!registered) {
                task->Retain();
                fWaiters.push_back(task);
                registered = true;
            }
        }
        if (task->IsDying() || VTask::Clock::now() >= deadline)
            break;
        if (inReturnOnMessage && task->HasPendingMessages())
            break;
        task->_Park(seen, deadline);
    }
    if (registered)
        _RemoveWaiter(task);
    return result;
}

void VSyncEvent::_RemoveWaiter(VTask* inTask)
{
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto it = std::find(fWaiters.begin(), fWaiters.end(), inTask);
        if (it != fWaiters.end()) {
            fWaiters.erase(it);
            found = true;
        }
    }
    if (found)
        inTask->Release();
}

void VSyncEvent::Set()
{
    std::vector<VTask*> waiters;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fSet = true;
        waiters.swap(fWaiters);
    }
    for (VTask* waiter : waiters) {
        waiter->_Wake();
        waiter->Release();
    }
}

void VSyncEvent::Reset()
{
    std::lock_guard<std::mutex> lock(fMutex);
    fSet = false;
}

bool VSyncEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fSet;
}

}  // namespace qov
