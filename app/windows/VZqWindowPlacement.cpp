// Window placement and the screen rule.
#include "app/windows/VZqWindowPlacement.h"

#include <cmath>
#include <vector>

#include "app/windows/VZqWindowManager.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VRegion.h"

using qov::VRect;
using qov::VWindow;

namespace {

constexpr double kEpsilon = 0.000001;

// The rectangle less 50 points at its left, right and bottom: a window must reach into it.
VRect Shrunk(const VRect& r)
{
    return VRect(r.GetX() + 50, r.GetY(), r.GetWidth() - 100, r.GetHeight() - 50);
}

void MoveAndResize(VWindow* window, double dx, double dy, double dw, double dh)
{
    const VRect& content = window->GetContentFrame();
    VRect target = content;
    if (std::fabs(dx) > kEpsilon || std::fabs(dy) > kEpsilon)
        target = VRect(content.GetX() + dx, content.GetY() + dy, content.GetWidth(), content.GetHeight());
    if (std::fabs(dw) > kEpsilon || std::fabs(dh) > kEpsilon)
        target = VRect(target.GetX(), target.GetY(), target.GetWidth() + dw, target.GetHeight() + dh);
    if (!(target == content))
        window->SetContentFrame(target);
}

}  // namespace

VWindow* FindVisibleToolbarWindow()
{
    VZqWindowManager* manager = VZqWindowManager::Get();
    if (manager == nullptr)
        return nullptr;
    std::vector<VWindow*> toolbars;
    manager->FindZqWindowsByLevel(kLevelToolbar, toolbars);
    for (VWindow* window : toolbars)
        if (window->IsVisible())
            return window;
    return nullptr;
}

float GetVisibleToolbarHeight()
{
    VWindow* toolbar = FindVisibleToolbarWindow();
    return toolbar != nullptr ? float(toolbar->GetStructureFrame().GetHeight()) : 0;
}

bool GetScreenWorkingRect(int32_t screen, VRect& outRect)
{
    if (!qov::VScreenMgr::GetWorkingArea(screen, outRect))
        return false;
    if (screen == 0) {
        const float toolbar = GetVisibleToolbarHeight();
        outRect = VRect(outRect.GetX(), outRect.GetY() + toolbar, outRect.GetWidth(), outRect.GetHeight() - toolbar);
    }
    return true;
}

void SetWindowPlacement(VWindow* window, AlignStyle h, AlignStyle v, float dx, float dy)
{
    VRect s;
    if (window == nullptr || !GetScreenWorkingRect(0, s))
        return;
    const VRect f = window->GetStructureFrame();
    double moveX = 0, moveY = 0, growX = 0, growY = 0;
    switch (h) {
        case 0: moveX = s.GetX() + dx - f.GetX(); break;
        case 1: moveX = s.GetX() + (s.GetWidth() - f.GetWidth()) / 2 + dx - f.GetX(); break;
        case 2: moveX = s.GetX() + s.GetWidth() - dx - f.GetWidth() - f.GetX(); break;
        case 3: moveX = s.GetX() + dx - f.GetX(); growX = s.GetWidth() - f.GetWidth() - 2 * dx; break;
        case 8: break;
        default: moveX = s.GetX() + (s.GetWidth() - f.GetWidth()) / 2 - f.GetX(); break;
    }
    switch (v) {
        case 0: moveY = s.GetY() + dy - f.GetY(); break;
        case 1: moveY = s.GetY() + (s.GetHeight() - f.GetHeight()) / 2 + dy - f.GetY(); break;
        case 2: moveY = s.GetY() + s.GetHeight() - dy - f.GetHeight() - f.GetY(); break;
        case 3: moveY = s.GetY() + dy - f.GetY(); growY = s.GetHeight() - f.GetHeight() - 2 * dy; break;
        case 8: break;
        default: moveY = s.GetY() + (s.GetHeight() - f.GetHeight()) / 3 - f.GetY(); break;
    }
    MoveAndResize(window, moveX, moveY, growX, growY);
}

void GetWindowGlobalCoordsForPlacement(VRect& outRect, VWindow* window, AlignStyle h, AlignStyle v, float dx, float dy)
{
    VRect s;
    if (window == nullptr || !GetScreenWorkingRect(0, s)) {
        outRect = VRect();
        return;
    }
    const VRect f = window->GetStructureFrame();
    double x, y, w = f.GetWidth(), ht = f.GetHeight();
    switch (h) {
        case 0: x = s.GetX() + dx; break;
        case 2: x = s.GetX() + s.GetWidth() - w - dx; break;
        case 3: x = s.GetX() + dx; w = s.GetWidth() - 2 * dx; break;
        default: x = s.GetX() + (s.GetWidth() - w) / 2 + dx; break;
    }
    switch (v) {
        case 0: y = s.GetY() + dy; break;
        case 1: y = s.GetY() + (s.GetHeight() - ht) / 2 + dy; break;
        case 2: y = s.GetY() + s.GetHeight() - ht - dy; break;
        case 3: y = s.GetY() + dy; ht = s.GetHeight() - 2 * dy; break;
        default: y = s.GetY() + (s.GetHeight() - ht) / 3 + dy; break;
    }
    outRect = VRect(x, y, w, ht);
}

void ConstrainWindowCoordsToScreen(VRect& ioRect, float* outDx, float* outDy, float* outDw, float* outDh)
{
    for (float* out : {outDx, outDy, outDw, outDh})
        if (out != nullptr)
            *out = 0;
    VRect s;
    if (!GetScreenWorkingRect(0, s))
        return;
    const VRect input = ioRect;
    double left = input.GetX(), top = input.GetY(), width = input.GetWidth(), height = input.GetHeight();
    const VRect t = Shrunk(s);
    double widthLimit = 0, heightLimit = 0;
    bool matched = false;
    if (qov::RectsOverlap(input, t)) {
        widthLimit = s.GetWidth();
        heightLimit = s.GetHeight();
        top = std::max(top, s.GetY());
        matched = true;
    }
    for (int32_t screen = 1; !matched && screen < qov::VScreenMgr::GetScreenCount(); ++screen) {
        VRect si;
        if (qov::VScreenMgr::GetWorkingArea(screen, si) && qov::RectsOverlap(input, Shrunk(si))) {
            widthLimit = si.GetWidth();
            heightLimit = si.GetHeight();
            top = std::max(top, si.GetY());
            matched = true;
        }
    }
    if (!matched) {
        if (input.GetRight() <= t.GetX())
            left = s.GetX();
        else if (input.GetX() >= t.GetRight())
            left = std::max(s.GetRight() - width, s.GetX());
        if (input.GetBottom() <= t.GetY())
            top = s.GetY();
        else if (input.GetY() >= t.GetBottom())
            top = std::max(s.GetBottom() - height, s.GetY());
        widthLimit = s.GetWidth();
        heightLimit = s.GetHeight();
    }
    if (widthLimit > kEpsilon && heightLimit > kEpsilon) {
        width = std::min(width, widthLimit);
        height = std::min(height, heightLimit);
    }
    if (outDx != nullptr) *outDx = float(left - input.GetX());
    if (outDy != nullptr) *outDy = float(top - input.GetY());
    if (outDw != nullptr) *outDw = float(width - input.GetWidth());
    if (outDh != nullptr) *outDh = float(height - input.GetHeight());
    ioRect = VRect(left, top, width, height);
}

void ConstrainWindowCoordsToScreen(VWindow* window, bool move, bool resize)
{
    if (window == nullptr)
        return;
    VRect frame = window->GetStructureFrame();
    float dx, dy, dw, dh;
    ConstrainWindowCoordsToScreen(frame, &dx, &dy, &dw, &dh);
    MoveAndResize(window, move ? dx : 0, move ? dy : 0, resize ? dw : 0, resize ? dh : 0);
}

void GetAlignmentsForFormPosition(int32_t h, int32_t v, AlignStyle& outH, AlignStyle& outV, int32_t& outLeft, int32_t& outTop)
{
    outLeft = outTop = 0;
    switch (h) {
        case 0x30000: outH = 2; break;
        case 0x20000: outH = 0; break;
        case 0x10000: outH = 1; break;
        default: outH = 8; outLeft = h; break;
    }
    switch (v) {
        case 0x60000: outV = 2; break;
        case 0x50000: outV = 0; break;
        case 0x40000: outV = 1; break;
        default: outV = 8; outTop = v; break;
    }
}

VRect GetClientGlobalCoords(VWindow* window)
{
    return window != nullptr ? window->GetContentFrame() : VRect();
}

VRect GetClientLocalCoords(VWindow* window)
{
    return window != nullptr ? VRect(0, 0, window->GetContentFrame().GetWidth(), window->GetContentFrame().GetHeight()) : VRect();
}

void GetWindowGlobalCoords(VWindow* window, VRect& outRect)
{
    outRect = window != nullptr ? window->GetStructureFrame() : VRect();
}

void mySetWindowPos(VWindow* window, float x, float y, bool)
{
    if (window == nullptr)
        return;
    const VRect& content = window->GetContentFrame();
    window->SetContentFrame(VRect(x, y, content.GetWidth(), content.GetHeight()));
}

void mySetWindowSize(VWindow* window, float width, float height, bool invalidate)
{
    if (window == nullptr)
        return;
    const VRect& content = window->GetContentFrame();
    window->SetContentFrame(VRect(content.GetX(), content.GetY(), width, height));
    if (invalidate)
        myInvalWindow(window);
}
