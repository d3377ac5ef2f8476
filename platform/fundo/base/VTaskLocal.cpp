#include "platform/fundo/base/VTaskLocal.h"

namespace qov {

namespace {
thread_local VTaskLocalStorage tThreadStorage;
thread_local VTaskLocalStorage* tCurrentStorage = nullptr;
}  // namespace

VTaskLocalStorage& VTaskLocalStorage::Current()
{
    // Asked around every engine call: the thread's own block is reached through the plain pointer
    // once found, not through the guarded thread-local object each time.
    VTaskLocalStorage* current = tCurrentStorage;
    if (current == nullptr) {
        current = &tThreadStorage;
        tCurrentStorage = current;
    }
    return *current;
}

void VTaskLocalStorage::SetCurrent(VTaskLocalStorage* storage)
{
    tCurrentStorage = storage != nullptr ? storage : &tThreadStorage;
}

}  // namespace qov
