// The table of design locks held in this process.
#include "app/database/VZqUserLocks.h"

#include <mutex>
#include <set>

namespace {

std::mutex& LocksMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<VZqUserLock::Object>& HeldObjects()
{
    static std::set<VZqUserLock::Object> held;
    return held;
}

}  // namespace

VZqUserLock::~VZqUserLock()
{
    std::lock_guard lock(LocksMutex());
    for (const Object& object : fObjects)
        HeldObjects().erase(object);
}

VZqUserLock* VZqUserLockManager::AcquireDatabaseSettings(uint32_t inFlags, void* inWindow, VZqUserLock* inLock)
{
    if (inLock != nullptr) {
        inLock->Retain();
        return inLock;
    }
    return AcquireMultipleObjects({{VZqUserLock::kDatabaseSettings, 0}}, nullptr, nullptr, u"", inFlags, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireMultipleObjects(const std::vector<VZqUserLock::Object>& inObjects,
                                                        const char*, const char*, const std::u16string&, uint32_t,
                                                        void*)
{
    std::lock_guard lock(LocksMutex());
    std::set<VZqUserLock::Object> wanted(inObjects.begin(), inObjects.end());
    for (const VZqUserLock::Object& object : wanted)
        if (HeldObjects().count(object) != 0)
            return nullptr;
    HeldObjects().insert(wanted.begin(), wanted.end());
    return new VZqUserLock(std::vector<VZqUserLock::Object>(wanted.begin(), wanted.end()));
}

void VZqUserLockManager::Release(VZqUserLock*& ioLock)
{
    qov::ReleaseRefCountable(&ioLock);
}

bool VZqUserLockManager::IsLocked(const VZqUserLock::Object& inObject)
{
    std::lock_guard lock(LocksMutex());
    return HeldObjects().count(inObject) != 0;
}
