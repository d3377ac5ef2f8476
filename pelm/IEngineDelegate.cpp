// The host delegate the legacy toolbox was started with.
#include "pelm/IEngineDelegate.h"

#include <atomic>

namespace pelm {

namespace {
std::atomic<IEngineDelegate*> sDelegate{nullptr};
}

void InitVToolBox(IEngineDelegate* inDelegate)
{
    sDelegate.store(inDelegate);
}

void DeInitVToolBox()
{
    sDelegate.store(nullptr);
}

IEngineDelegate* GetEngineDelegate()
{
    return sDelegate.load();
}

}  // namespace pelm
