// The current menu bar.
#include "app/processes/VZqMenuBar.h"

namespace {
VZqMenuBar* sCurrentBar = nullptr;
}

VZqMenuBar::~VZqMenuBar()
{
    if (sCurrentBar == this)
        sCurrentBar = nullptr;
}

void VZqMenuBar::Install()
{
    sCurrentBar = this;
    ++fInvalidations;
}

bool VZqMenuBar::IsCurrent() const
{
    return sCurrentBar == this;
}

VZqMenuBar* VZqMenuBar::GetCurrent()
{
    return sCurrentBar;
}
