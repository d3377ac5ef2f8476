// Regions as unions of rectangles.
#include "platform/pictor/VRegion.h"

#include <algorithm>

namespace qov {

VRect IntersectRects(const VRect& inA, const VRect& inB)
{
    const Real left = std::max(inA.GetLeft(), inB.GetLeft());
    const Real top = std::max(inA.GetTop(), inB.GetTop());
    const Real right = std::min(inA.GetRight(), inB.GetRight());
    const Real bottom = std::min(inA.GetBottom(), inB.GetBottom());
    if (right <= left || bottom <= top)
        return VRect();
    return VRect(left, top, right - left, bottom - top);
}

bool RectsOverlap(const VRect& inA, const VRect& inB)
{
    const VRect common = IntersectRects(inA, inB);
    return common.GetWidth() > 0 && common.GetHeight() > 0;
}

bool RectContains(const VRect& inRect, Real inX, Real inY)
{
    return inX >= inRect.GetLeft() && inX < inRect.GetRight() && inY >= inRect.GetTop() && inY < inRect.GetBottom();
}

void VRegion::Union(const VRect& inRect)
{
    if (inRect.GetWidth() <= 0 || inRect.GetHeight() <= 0)
        return;
    for (const VRect& rect : fRects)
        if (IntersectRects(rect, inRect) == inRect)
            return;   // already covered
    fRects.push_back(inRect);
}

void VRegion::Union(const VRegion& inRegion)
{
    for (const VRect& rect : inRegion.fRects)
        Union(rect);
}

void VRegion::Intersect(const VRect& inRect)
{
    std::vector<VRect> kept;
    for (const VRect& rect : fRects) {
        const VRect common = IntersectRects(rect, inRect);
        if (common.GetWidth() > 0 && common.GetHeight() > 0)
            kept.push_back(common);
    }
    fRects.swap(kept);
}

void VRegion::Offset(Real inDx, Real inDy)
{
    for (VRect& rect : fRects)
        rect.SetCoords(rect.GetX() + inDx, rect.GetY() + inDy, rect.GetWidth(), rect.GetHeight());
}

VRect VRegion::GetBounds() const
{
    if (fRects.empty())
        return VRect();
    Real left = fRects[0].GetLeft(), top = fRects[0].GetTop();
    Real right = fRects[0].GetRight(), bottom = fRects[0].GetBottom();
    for (const VRect& rect : fRects) {
        left = std::min(left, rect.GetLeft());
        top = std::min(top, rect.GetTop());
        right = std::max(right, rect.GetRight());
        bottom = std::max(bottom, rect.GetBottom());
    }
    return VRect(left, top, right - left, bottom - top);
}

bool VRegion::Contains(Real inX, Real inY) const
{
    return std::any_of(fRects.begin(), fRects.end(), [&](const VRect& r) { return RectContains(r, inX, inY); });
}

bool VRegion::Intersects(const VRect& inRect) const
{
    return std::any_of(fRects.begin(), fRects.end(), [&](const VRect& r) { return RectsOverlap(r, inRect); });
}

}  // namespace qov
