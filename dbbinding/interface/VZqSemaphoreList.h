// The semaphores of a database: names set by one process at a time and cleared by it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/fundo/base/VObject.h"

namespace qov {
class VString;
}

// Processes of every kind use one list: every operation takes its lock.
class VZqSemaphoreList : public qov::VObject, public qov::IRefCountable {
public:
    // Sets the semaphore for the process; true when it was already set (by anyone), which leaves it
    // as it was.
    bool Set(const qov::VString& name, int32_t process);
    // Clears the semaphore when the process holds it; false otherwise.
    bool Clear(const qov::VString& name, int32_t process);
    bool IsSet(const qov::VString& name) const;
    // Releases every semaphore the process holds (a process that ends or is aborted).
    void AbortSemaphoresByOwner(int32_t process);

private:
    mutable std::mutex fLock;
    std::map<std::u16string, int32_t> fOwners;  // by name
};
