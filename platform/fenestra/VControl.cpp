#include "platform/fenestra/VControl.h"

#include <memory>
#include <string>

#include "platform/fenestra/VMouseTracking.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/pictor/VRegion.h"

namespace qov {

VControl* VControl::Create(VWindow* inWindow, const VRect& inFrame, const VString& inName)
{
    if (inWindow == nullptr || inWindow->GetRootView() == nullptr)
        return nullptr;
    return static_cast<VControl*>(
            inWindow->GetRootView()->AddChild(std::unique_ptr<VView>(new VControl(inWindow, inFrame, inName))));
}

bool VControl::GetProperty(OsType inCreator, OsType inTag, sLONG8& outValue) const
{
    auto found = fProperties.find({inCreator, inTag});
    if (found == fProperties.end())
        return false;
    outValue = found->second;
    return true;
}

void VControl::_GetOrigin(Real& outX, Real& outY) const
{
    outX = 0;
    outY = 0;
    for (const VView* view = this; view != nullptr && view->GetParent() != nullptr; view = view->GetParent()) {
        outX += view->GetFrame().GetX();
        outY += view->GetFrame().GetY();
    }
}

sLONG VControl::GetPartAt(Real inX, Real inY) const
{
    if (!fEnabled || !IsVisible())
        return 0;
    Real originX = 0, originY = 0;
    _GetOrigin(originX, originY);
    const Real x = inX - originX, y = inY - originY;
    if (!RectContains(VRect(0, 0, GetFrame().GetWidth(), GetFrame().GetHeight()), x, y))
        return 0;
    if (fParts.empty())
        return kControlButtonPart;
    for (auto part = fParts.rbegin(); part != fParts.rend(); ++part)
        if (RectContains(part->second, x, y))
            return part->first;
    return 0;
}

sLONG VControl::TrackClick(Real inX, Real inY, KeyModifiers, const VControlActionRoutine& inAction)
{
    const sLONG hit = GetPartAt(inX, inY);
    const std::string name = "control \"" + GetName().ToUTF8() + "\"";
    if (hit == 0) {
        VWindowMgr::Trace(name + " click missed");
        return 0;
    }
    // The mouse events carry global positions; the content's origin brings them to the window's.
    const VRect& content = fWindow->GetContentFrame();
    sLONG inside = hit;
    for (;;) {
        fHilite = inside;
        if (inside != 0 && inAction)
            inAction(this, hit);
        Real x = 0, y = 0;
        KeyModifiers modifiers = KM_NONE;
        sLONG result = 0;
        VMouseTracking::TrackMouseLocation(0, -1, x, y, modifiers, result);
        inside = GetPartAt(x - content.GetX(), y - content.GetY()) == hit ? hit : 0;
        // Released, or no more input: the mouse is let go where it is.
        if (result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled)
            break;
    }
    fHilite = 0;
    VWindowMgr::Trace(name + " tracked: part " + std::to_string(inside));
    return inside;
}

}  // namespace qov
