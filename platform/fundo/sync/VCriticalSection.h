// A recursive lock owned by a task, and its scoped holder.
#pragma once

#include <deque>
#include <mutex>

#include "platform/fundo/base/VObject.h"

namespace qov {

class VTask;

// Owned by a task, not a thread: two fibers of the main thread exclude each other like two threads
// do, and the owner may lock again (each Lock needs its Unlock). A task that waits for the lock lets
// the other fibers run meanwhile; it waits for as long as it takes, also when it is being killed.
class VCriticalSection : public VObject {
public:
    VCriticalSection() = default;
    ~VCriticalSection() override;
    VCriticalSection(const VCriticalSection&) = delete;
    VCriticalSection& operator=(const VCriticalSection&) = delete;

    void Lock();
    // Takes the lock only when it is free or already the caller's.
    bool TryToLock();
    void Unlock();

    VTask* GetOwner() const;             // null when free
    bool IsLockedByCurrentTask() const;

private:
    mutable std::mutex fMutex;
    VTask* fOwner = nullptr;
    sLONG fCount = 0;
    std::deque<VTask*> fWaiters;         // first come, first woken
};

// Holds a critical section for its scope.
class StLocker {
public:
    explicit StLocker(VCriticalSection* inSection) : fSection(inSection)
    {
        if (fSection)
            fSection->Lock();
    }
    explicit StLocker(VCriticalSection& inSection) : StLocker(&inSection) {}
    ~StLocker()
    {
        if (fSection)
            fSection->Unlock();
    }
    StLocker(const StLocker&) = delete;
    StLocker& operator=(const StLocker&) = delete;

private:
    VCriticalSection* fSection;
};

}  // namespace qov
