// Virtual screens: their frames, the menu bar of the primary screen and the working areas.
#pragma once

#include <vector>

#include "platform/pictor/VGraphicTypes.h"

namespace qov {

struct VScreenInfo {
    VRect fFrame;               // global coordinates; the primary screen's top left is (0, 0)
    Real fMenuBarHeight = 0;    // only the primary screen has a menu bar
};

// The screens of the headless window system. There is always at least one; the first is the
// primary screen. Until a test or the configuration sets others, one 1440 × 900 screen with a
// 22-point menu bar.
class VScreenMgr {
public:
    VScreenMgr() = delete;

    // Replaces the screens; an empty list puts the default screen back.
    static void SetScreens(const std::vector<VScreenInfo>& inScreens);
    static void Reset();

    static sLONG GetScreenCount();
    static bool GetScreenFrame(sLONG inIndex, VRect& outFrame);
    // The frame less the menu bar (primary screen only); false for an index with no screen.
    static bool GetWorkingArea(sLONG inIndex, VRect& outArea);
    static Real GetMenuBarHeight();
    // The screen that holds the largest part of the rectangle; the primary screen (0) when none
    // holds any of it.
    static sLONG GetScreenOfRect(const VRect& inRect);
};

}  // namespace qov
