// Placing windows by alignment on the primary screen, keeping them on a screen, and the working
// area less the toolbar.
#pragma once

#include <optional>

#include "platform/fundo/base/VObject.h"
#include "platform/pictor/VGraphicTypes.h"

namespace qov {
class VWindow;
}

// Alignments: 0 start, 1 centre, 2 end, 3 stretch, 8 none; 7 (and any other) the default, centred
// across and a third of the free height above.
using AlignStyle = int32_t;

class VZqWindowPlacement : public qov::VObject {
public:
    VZqWindowPlacement() = default;
    VZqWindowPlacement(AlignStyle h, AlignStyle v, float dx, float dy) : fH(h), fV(v), fDx(dx), fDy(dy) {}
    void SetAlignment(AlignStyle h, AlignStyle v, float dx, float dy) { *this = VZqWindowPlacement(h, v, dx, dy); }
    void SetDefaultWidth(const float* width) { Set(fDefaultWidth, width); }
    void SetDefaultHeight(const float* height) { Set(fDefaultHeight, height); }
    void SetMinWidth(const float* width) { Set(fMinWidth, width); }
    void SetMinHeight(const float* height) { Set(fMinHeight, height); }
    bool GetDefaultWidth(float& out) const { return Get(fDefaultWidth, out); }
    bool GetDefaultHeight(float& out) const { return Get(fDefaultHeight, out); }
    bool GetMinWidth(float& out) const { return Get(fMinWidth, out); }
    bool GetMinHeight(float& out) const { return Get(fMinHeight, out); }
    void Clear() { *this = VZqWindowPlacement(); }
    AlignStyle GetHorizontal() const { return fH; }
    AlignStyle GetVertical() const { return fV; }
    float GetHorizontalOffset() const { return fDx; }
    float GetVerticalOffset() const { return fDy; }

private:
    static void Set(std::optional<float>& slot, const float* value) { slot = value != nullptr ? std::optional<float>(*value) : std::nullopt; }
    static bool Get(const std::optional<float>& slot, float& out)
    {
        if (slot)
            out = *slot;
        return slot.has_value();
    }
    AlignStyle fH = 7, fV = 7;
    float fDx = 0, fDy = 0;
    std::optional<float> fDefaultWidth, fDefaultHeight, fMinWidth, fMinHeight;
};

// The working area of a screen; the primary screen's less the visible toolbar window.
bool GetScreenWorkingRect(int32_t screen, qov::VRect& outRect);
float GetVisibleToolbarHeight();
qov::VWindow* FindVisibleToolbarWindow();
void SetWindowPlacement(qov::VWindow* window, AlignStyle h, AlignStyle v, float dx, float dy);
void GetWindowGlobalCoordsForPlacement(qov::VRect& outRect, qov::VWindow* window, AlignStyle h, AlignStyle v, float dx, float dy);
// Keeps a frame rectangle on a screen; the outs get the moves and size changes (each may be null).
void ConstrainWindowCoordsToScreen(qov::VRect& ioRect, float* outDx, float* outDy, float* outDw, float* outDh);
void ConstrainWindowCoordsToScreen(qov::VWindow* window, bool move, bool resize);
// The content rectangle in global coordinates, and in the window's own (empty for a null window).
qov::VRect GetClientGlobalCoords(qov::VWindow* window);
qov::VRect GetClientLocalCoords(qov::VWindow* window);
// The frame rectangle, title bar and borders included, in global coordinates.
void GetWindowGlobalCoords(qov::VWindow* window, qov::VRect& outRect);
// Moves the content's top left corner to x, y; resizes the content, then invalidates the whole
// window when asked.
void mySetWindowPos(qov::VWindow* window, float x, float y, bool flag = false);
void mySetWindowSize(qov::VWindow* window, float width, float height, bool invalidate);

// A form window's position codes: 0x30000 right, 0x20000 left, 0x10000 centred (across);
// 0x60000 bottom, 0x50000 top, 0x40000 centred (down); other values are coordinates (alignment 8).
void GetAlignmentsForFormPosition(int32_t h, int32_t v, AlignStyle& outH, AlignStyle& outV, int32_t& outLeft, int32_t& outTop);
