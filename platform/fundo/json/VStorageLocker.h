// The lock through which tasks take turns using a shared JSON object or collection.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/fundo/base/VObject.h"

namespace qov {

// One locker guards a shared object or collection and everything created inside it (they are
// given the same locker). A task uses the storage between Use (or a successful TryToUse) and
// EndUse; uses nest, so a task that already holds the locker may use it again, and the storage is
// free once every use has ended. "The task" is the running task, not the thread: cooperative tasks
// share a thread, and each counts as a holder of its own.
class VStorageLocker : public VObject, public IRefCountable {
public:
    VStorageLocker();
    VStorageLocker(const VStorageLocker&) = delete;
    VStorageLocker& operator=(const VStorageLocker&) = delete;

    // A number unique in the process, above 0, that identifies the locker.
    sLONG GetID() const { return fID; }
    // The identifier as the language shows it: negated while some task holds the storage.
    sLONG GetSharedID() const;

    // Waits until the running task may use the storage and counts one use.
    void Use();
    // Counts one use when the storage is free or already held by the running task; never waits.
    bool TryToUse();
    // Ends one use of the running task; false (and nothing changes) when it holds no use.
    bool EndUse();

    bool IsInUse() const;
    bool IsUsedByCurrentTask() const;

    // While another task holds the storage, a waiting task must not block a thread that other
    // cooperative tasks run on, or the holder, a fiber of the same thread, never gets to end its
    // use. The task manager installs a function that parks the running cooperative task until the
    // release stamp moves from the value seen (or a short while passes), letting the other tasks
    // of its thread run; it answers false, without waiting, when the running task is a thread of
    // its own, which then sleeps until the holder ends its use. Without a function every waiter
    // sleeps that way.
    using YieldFunction = bool (*)(const sLONG* inReleaseStamp, sLONG inSeenStamp);
    static void SetYieldFunction(YieldFunction inFunction);

private:
    ~VStorageLocker() override;

    const sLONG fID;
    mutable std::mutex fMutex;
    std::condition_variable fFreed;
    const void* fOwner = nullptr;   // the holder's task storage, null when free
    sLONG fUseCount = 0;
    sLONG fReleaseStamp = 0;        // moves at each release; read by parked fibers without the mutex
};

// Uses a locker for the scope of the object; a null locker does nothing.
class StStorageLockerUse {
public:
    explicit StStorageLockerUse(VStorageLocker* inLocker) : fLocker(inLocker)
    {
        if (fLocker)
            fLocker->Use();
    }
    ~StStorageLockerUse()
    {
        if (fLocker)
            fLocker->EndUse();
    }
    StStorageLockerUse(const StStorageLockerUse&) = delete;
    StStorageLockerUse& operator=(const StStorageLockerUse&) = delete;

private:
    VStorageLocker* fLocker;
};

}  // namespace qov
