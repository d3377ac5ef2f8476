// Geometry and colour values of the drawing layer: rectangles, colours, justifications, font faces.
#pragma once

#include <cmath>

#include "platform/fundo/base/Types.h"

namespace qov {

class VRect {
public:
    VRect() = default;
    VRect(Real inX, Real inY, Real inWidth, Real inHeight) : fX(inX), fY(inY), fWidth(inWidth), fHeight(inHeight) {}

    Real GetX() const { return fX; }
    Real GetY() const { return fY; }
    Real GetWidth() const { return fWidth; }
    Real GetHeight() const { return fHeight; }
    Real GetLeft() const { return fX; }
    Real GetTop() const { return fY; }
    Real GetRight() const { return fX + fWidth; }
    Real GetBottom() const { return fY + fHeight; }
    void SetCoords(Real inX, Real inY, Real inWidth, Real inHeight)
    {
        fX = inX;
        fY = inY;
        fWidth = inWidth;
        fHeight = inHeight;
    }
    // The smallest rectangle with integer edges that holds this one.
    void NormalizeToInt()
    {
        const Real left = std::floor(fX), top = std::floor(fY);
        const Real right = std::ceil(fX + fWidth), bottom = std::ceil(fY + fHeight);
        SetCoords(left, top, right - left, bottom - top);
    }
    bool operator==(const VRect& o) const { return fX == o.fX && fY == o.fY && fWidth == o.fWidth && fHeight == o.fHeight; }

private:
    Real fX = 0, fY = 0, fWidth = 0, fHeight = 0;
};

// An 8-bit RGBA colour.
class VColor {
public:
    VColor() = default;
    VColor(uBYTE inRed, uBYTE inGreen, uBYTE inBlue, uBYTE inAlpha = 255) : fRed(inRed), fGreen(inGreen), fBlue(inBlue), fAlpha(inAlpha) {}
    uBYTE GetRed() const { return fRed; }
    uBYTE GetGreen() const { return fGreen; }
    uBYTE GetBlue() const { return fBlue; }
    uBYTE GetAlpha() const { return fAlpha; }
    bool operator==(const VColor& o) const { return fRed == o.fRed && fGreen == o.fGreen && fBlue == o.fBlue && fAlpha == o.fAlpha; }

private:
    uBYTE fRed = 0, fGreen = 0, fBlue = 0, fAlpha = 255;
};

// Text justification.
using eStyleJust = sLONG;
constexpr eStyleJust JST_Default = 0;
constexpr eStyleJust JST_Left = 1;
constexpr eStyleJust JST_Right = 2;
constexpr eStyleJust JST_Center = 3;
constexpr eStyleJust JST_Justify = 4;
constexpr eStyleJust JST_Baseline = 5;
constexpr eStyleJust JST_Mixed = 7;

// Font face bits.
using VFontFace = uLONG;
constexpr VFontFace KFS_NORMAL = 0;
constexpr VFontFace KFS_ITALIC = 0x01;
constexpr VFontFace KFS_BOLD = 0x02;
constexpr VFontFace KFS_UNDERLINE = 0x04;
constexpr VFontFace KFS_EXTENDED = 0x08;
constexpr VFontFace KFS_CONDENSED = 0x10;
constexpr VFontFace KFS_SHADOW = 0x20;
constexpr VFontFace KFS_OUTLINE = 0x40;

}  // namespace qov
