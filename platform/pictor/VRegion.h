// Regions: areas made of rectangles, as the window system keeps what needs drawing.
#pragma once

#include <vector>

#include "platform/pictor/VGraphicTypes.h"

namespace qov {

// A union of rectangles. Empty rectangles are never kept, so a region is empty exactly when it
// holds none; overlapping parts are not merged (the area is what counts, not the pieces).
class VRegion {
public:
    VRegion() = default;
    explicit VRegion(const VRect& inRect) { Union(inRect); }

    bool IsEmpty() const { return fRects.empty(); }
    void Clear() { fRects.clear(); }
    const std::vector<VRect>& GetRects() const { return fRects; }

    void Union(const VRect& inRect);
    void Union(const VRegion& inRegion);
    // Keeps only the part inside the rectangle.
    void Intersect(const VRect& inRect);
    void Offset(Real inDx, Real inDy);
    // The smallest rectangle holding the region; an empty rectangle for an empty region.
    VRect GetBounds() const;
    bool Contains(Real inX, Real inY) const;
    bool Intersects(const VRect& inRect) const;

    bool operator==(const VRegion& inOther) const { return fRects == inOther.fRects; }

private:
    std::vector<VRect> fRects;
};

// The common part of two rectangles; empty (zero size) when they do not overlap.
VRect IntersectRects(const VRect& inA, const VRect& inB);
bool RectsOverlap(const VRect& inA, const VRect& inB);
bool RectContains(const VRect& inRect, Real inX, Real inY);

}  // namespace qov
