#include "platform/fundo/base/VTaskLocal.h"

namespace qov {

namespace {
thread_local VTaskLocalStorage tThreadStorage;
thread_local VTaskLocalStorage* tCurrentStorage = nullptr;
}  // namespace

VTaskLocalStorage& VTaskLocalStorage::Current()
{
    return tCurrentStorage ? *tCurrentStorage : tThreadStorage;
}

void VTaskLocalStorage::SetCurrent(VTaskLocalStorage* storage)
{
    tCurrentStorage = storage;
}

}  // namespace qov
