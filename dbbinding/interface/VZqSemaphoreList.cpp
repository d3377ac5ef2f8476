// The semaphores of a database.
#include "dbbinding/interface/VZqSemaphoreList.h"

#include "platform/fundo/strings/VString.h"

bool VZqSemaphoreList::Set(const qov::VString& name, int32_t process)
{
    std::lock_guard<std::mutex> lock(fLock);
    return !fOwners.emplace(std::u16string(name.View()), process).second;
}

bool VZqSemaphoreList::Clear(const qov::VString& name, int32_t process)
{
    std::lock_guard<std::mutex> lock(fLock);
    const auto found = fOwners.find(std::u16string(name.View()));
    if (found == fOwners.end() || found->second != process)
        return false;
    fOwners.erase(found);
    return true;
}

bool VZqSemaphoreList::IsSet(const qov::VString& name) const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fOwners.count(std::u16string(name.View())) != 0;
}

void VZqSemaphoreList::AbortSemaphoresByOwner(int32_t process)
{
    std::lock_guard<std::mutex> lock(fLock);
    std::erase_if(fOwners, [process](const auto& entry) { return entry.second == process; });
}
