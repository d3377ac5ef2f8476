// The application toolbar singleton and the tool tips' removal.
#include "app/menus/VZqToolbar.h"

#include "platform/fenestra/VEvents.h"
#include "platform/fenestra/VWindowMgr.h"

using namespace qov;

VZqToolbar* VZqToolbar::sInstance = nullptr;

VZqToolbar* VZqToolbar::Get()
{
    if (sInstance == nullptr) {
        sInstance = new VZqToolbar;
        SetZqApplicationToolbar(sInstance);
    }
    return sInstance;
}

void VZqToolbar::Set(VZqToolbar* inToolbar)
{
    if (inToolbar != sInstance)
        delete sInstance;
    sInstance = inToolbar;
    SetZqApplicationToolbar(inToolbar);
}

namespace {

IZqToolTipsPresenter* sToolTips = nullptr;

}  // namespace

void SetToolTipsPresenter(IZqToolTipsPresenter* inPresenter)
{
    sToolTips = inPresenter;
}

VWindow* GetToolTipsWindow()
{
    return sToolTips != nullptr ? sToolTips->GetWindow() : nullptr;
}

void CheckRemoveTip(const VEvent* inEvent)
{
    if (sToolTips == nullptr)
        return;
    if (inEvent == nullptr) {
        sToolTips->ProcessMouseMoved(false, 0, 0);
        return;
    }
    const bool key = inEvent->GetClass() == kEventClassKeyboard || inEvent->GetClass() == kEventClassText;
    const bool mouse = inEvent->GetClass() == kEventClassMouse &&
                       (inEvent->GetKind() == kEventMouseDown || inEvent->GetKind() == kEventMouseUp ||
                        inEvent->GetKind() == kEventMouseWheelMoved);
    if (!key && !mouse)
        return;
    Real x = 0, y = 0;
    VWindowMgr::GetMousePosition(x, y);
    sToolTips->ProcessMouseMoved(true, x, y);
}
