// No power-saving activities on this system.
#include "app/processes/ZqPowerActivity.h"

void* CreateNSActivityDisablingAppNap(bool)
{
    return nullptr;
}

void NSReleaseActivity(void*)
{
}
