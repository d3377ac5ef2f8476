// Virtual screens.
#include "platform/fenestra/VScreen.h"

#include <mutex>

#include "platform/pictor/VRegion.h"

namespace qov {

namespace {

std::vector<VScreenInfo> DefaultScreens()
{
    return {VScreenInfo{VRect(0, 0, 1440, 900), 22}};
}

struct Screens {
    std::mutex mutex;
    std::vector<VScreenInfo> screens = DefaultScreens();
};

Screens& ScreenList()
{
    static Screens state;
    return state;
}

}  // namespace

void VScreenMgr::SetScreens(const std::vector<VScreenInfo>& inScreens)
{
    std::lock_guard<std::mutex> lock(ScreenList().mutex);
    ScreenList().screens = inScreens.empty() ? DefaultScreens() : inScreens;
    for (size_t i = 1; i < ScreenList().screens.size(); ++i)
        ScreenList().screens[i].fMenuBarHeight = 0;
}

void VScreenMgr::Reset()
{
    SetScreens({});
}

sLONG VScreenMgr::GetScreenCount()
{
    std::lock_guard<std::mutex> lock(ScreenList().mutex);
    return sLONG(ScreenList().screens.size());
}

bool VScreenMgr::GetScreenFrame(sLONG inIndex, VRect& outFrame)
{
    std::lock_guard<std::mutex> lock(ScreenList().mutex);
    if (inIndex < 0 || size_t(inIndex) >= ScreenList().screens.size())
        return false;
    outFrame = ScreenList().screens[size_t(inIndex)].fFrame;
    return true;
}

bool VScreenMgr::GetWorkingArea(sLONG inIndex, VRect& outArea)
{
    std::lock_guard<std::mutex> lock(ScreenList().mutex);
    if (inIndex < 0 || size_t(inIndex) >= ScreenList().screens.size())
        return false;
    const VScreenInfo& screen = ScreenList().screens[size_t(inIndex)];
    const VRect& frame = screen.fFrame;
    outArea = VRect(frame.GetX(), frame.GetY() + screen.fMenuBarHeight, frame.GetWidth(),
                    frame.GetHeight() - screen.fMenuBarHeight);
    return true;
}

Real VScreenMgr::GetMenuBarHeight()
{
    std::lock_guard<std::mutex> lock(ScreenList().mutex);
    return ScreenList().screens[0].fMenuBarHeight;
}

sLONG VScreenMgr::GetScreenOfRect(const VRect& inRect)
{
    std::lock_guard<std::mutex> lock(ScreenList().mutex);
    sLONG best = 0;
    Real bestArea = 0;
    for (size_t i = 0; i < ScreenList().screens.size(); ++i) {
        const VRect common = IntersectRects(ScreenList().screens[i].fFrame, inRect);
        const Real area = common.GetWidth() * common.GetHeight();
        if (area > bestArea) {
            best = sLONG(i);
            bestArea = area;
        }
    }
    return best;
}

}  // namespace qov
