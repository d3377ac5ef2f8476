// The host delegate and the forced dialect the legacy toolbox was started with.
#include "pelm/IEngineDelegate.h"

#include <atomic>

namespace pelm {

namespace {
std::atomic<IEngineDelegate*> sDelegate{nullptr};
std::atomic<int32_t> sForcedDialect{kNoForcedDialect};
}

void InitVToolBox(IEngineDelegate* inDelegate, int32_t inForcedDialect)
{
    sForcedDialect.store(inForcedDialect);
    sDelegate.store(inDelegate);
}

void DeInitVToolBox()
{
    sDelegate.store(nullptr);
    sForcedDialect.store(kNoForcedDialect);
}

int32_t GetForcedDialect()
{
    return sForcedDialect.load();
}

IEngineDelegate* GetEngineDelegate()
{
    return sDelegate.load();
}

}  // namespace pelm
