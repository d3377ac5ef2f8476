#include "platform/fundo/sync/VCriticalSection.h"

#include <algorithm>

#include "platform/fundo/tasks/VTask.h"

namespace qov {

VCriticalSection::~VCriticalSection() = default;

void VCriticalSection::Lock()
{
    VTask* task = VTask::GetCurrent();
    bool queued = false;
    for (;;) {
        // Read before the test: an Unlock between the two changes the stamp and ends the park.
        sLONG seen = task->_GetWakeStamp();
        {
            std::lock_guard<std::mutex> lock(fMutex);
            if (fOwner == nullptr || fOwner == task) {
                fOwner = task;
                ++fCount;
                if (queued) {
                    auto it = std::find(fWaiters.begin(), fWaiters.end(), task);
                    if (it != fWaiters.end())
                        fWaiters.erase(it);
                }
                return;
            }
            if (!queued) {
                fWaiters.push_back(task);
                queued = true;
            }
        }
        task->_Park(seen, VTask::Clock::time_point::max(), false);
    }
}

bool VCriticalSection::TryToLock()
{
    VTask* task = VTask::GetCurrent();
    std::lock_guard<std::mutex> lock(fMutex);
    if (fOwner != nullptr && fOwner != task)
        return false;
    fOwner = task;
    ++fCount;
    return true;
}

void VCriticalSection::Unlock()
{
    VTask* next = nullptr;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fOwner == nullptr || fOwner != VTask::GetCurrent())
            return;   // not held by the caller: nothing to undo
        if (--fCount > 0)
            return;
        fOwner = nullptr;
        if (!fWaiters.empty()) {
            // The first waiter leaves the queue when it gets the lock; waking it is enough, and it is
            // kept alive meanwhile because a task waiting for a lock cannot end.
            next = fWaiters.front();
            next->Retain();
        }
    }
    if (next) {
        next->_Wake();
        next->Release();
    }
}

VTask* VCriticalSection::GetOwner() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fOwner;
}

bool VCriticalSection::IsLockedByCurrentTask() const
{
    VTask* task = VTask::GetCurrent();
    std::lock_guard<std::mutex> lock(fMutex);
    return fOwner != nullptr && fOwner == task;
}

}  // namespace qov
