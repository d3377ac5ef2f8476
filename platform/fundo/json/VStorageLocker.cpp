// The lock of shared JSON storage.
#include "platform/fundo/json/VStorageLocker.h"

#include <atomic>

#include "platform/fundo/base/VTaskLocal.h"
#include "platform/fundo/sync/VInterlocked.h"

namespace qov {

namespace {

std::atomic<sLONG> sStorageLockerLastID{0};
std::atomic<VStorageLocker::YieldFunction> sStorageLockerYield{nullptr};

// The running task is known by its task-local block, which follows it from fiber to fiber.
const void* StorageLockerCurrentTask()
{
    return &VTaskLocalStorage::Current();
}

}  // namespace

VStorageLocker::VStorageLocker() : fID(sStorageLockerLastID.fetch_add(1, std::memory_order_relaxed) + 1) {}

VStorageLocker::~VStorageLocker() = default;

sLONG VStorageLocker::GetSharedID() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fOwner != nullptr ? -fID : fID;
}

void VStorageLocker::Use()
{
    const void* task = StorageLockerCurrentTask();
    std::unique_lock<std::mutex> lock(fMutex);
    while (fOwner != nullptr && fOwner != task) {
        // The stamp is read under the mutex: a release after it moves the stamp, so the park below
        // cannot miss it.
        const sLONG seen = VInterlocked::AtomicGet(&fReleaseStamp);
        YieldFunction yield = sStorageLockerYield.load(std::memory_order_acquire);
        lock.unlock();
        const bool parked = yield != nullptr && yield(&fReleaseStamp, seen);
        lock.lock();
        if (!parked)
            fFreed.wait(lock, [&] { return fOwner == nullptr || fOwner == task; });
    }
    fOwner = task;
    ++fUseCount;
}

bool VStorageLocker::TryToUse()
{
    const void* task = StorageLockerCurrentTask();
    std::lock_guard<std::mutex> lock(fMutex);
    if (fOwner != nullptr && fOwner != task)
        return false;
    fOwner = task;
    ++fUseCount;
    return true;
}

bool VStorageLocker::EndUse()
{
    const void* task = StorageLockerCurrentTask();
    std::unique_lock<std::mutex> lock(fMutex);
    if (fOwner != task || fUseCount <= 0)
        return false;
    if (--fUseCount == 0) {
        fOwner = nullptr;
        VInterlocked::Increment(&fReleaseStamp);
        lock.unlock();
        fFreed.notify_all();
    }
    return true;
}

bool VStorageLocker::IsInUse() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fOwner != nullptr;
}

bool VStorageLocker::IsUsedByCurrentTask() const
{
    const void* task = StorageLockerCurrentTask();
    std::lock_guard<std::mutex> lock(fMutex);
    return fOwner == task;
}

void VStorageLocker::SetYieldFunction(YieldFunction inFunction)
{
    sStorageLockerYield.store(inFunction, std::memory_order_release);
}

}  // namespace qov
