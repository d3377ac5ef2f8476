#include "app/menus/legacy/QuickDrawRects.h"

#include <algorithm>

#include "platform/carbon/LegacyHandles.h"

void QDSetPt(Point* outPt, int16_t h, int16_t v)
{
    outPt->h = h;
    outPt->v = v;
}

bool QDEqualPt(Point a, Point b)
{
    return a.h == b.h && a.v == b.v;
}

void QDSetRect(Rect* outRect, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    *outRect = Rect{top, left, bottom, right};
}

void QDOffsetRect(Rect* ioRect, int16_t dh, int16_t dv)
{
    ioRect->left = int16_t(ioRect->left + dh);
    ioRect->right = int16_t(ioRect->right + dh);
    ioRect->top = int16_t(ioRect->top + dv);
    ioRect->bottom = int16_t(ioRect->bottom + dv);
}

void QDInsetRect(Rect* ioRect, int16_t dh, int16_t dv)
{
    ioRect->left = int16_t(ioRect->left + dh);
    ioRect->right = int16_t(ioRect->right - dh);
    ioRect->top = int16_t(ioRect->top + dv);
    ioRect->bottom = int16_t(ioRect->bottom - dv);
    if (ioRect->right < ioRect->left || ioRect->bottom < ioRect->top)
        *ioRect = Rect{0, 0, 0, 0};
}

bool QDSectRect(const Rect* a, const Rect* b, Rect* outRect)
{
    Rect result{0, 0, 0, 0};
    bool nonEmpty = false;
    if (a->top < b->bottom && b->top < a->bottom && a->left < b->right && b->left < a->right) {
        result = Rect{std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
                      std::min(a->right, b->right)};
        nonEmpty = !QDEmptyRect(&result);
        if (!nonEmpty)
            result = Rect{0, 0, 0, 0};
    }
    if (outRect != nullptr)
        *outRect = result;
    return nonEmpty;
}

void QDUnionRect(const Rect* a, const Rect* b, Rect* outRect)
{
    *outRect = Rect{std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
                    std::max(a->right, b->right)};
}

bool QDEqualRect(const Rect* a, const Rect* b)
{
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

bool QDPtInRect(Point pt, const Rect* r)
{
    return r->top <= pt.v && pt.v < r->bottom && r->left <= pt.h && pt.h < r->right;
}

bool QDEmptyRect(const Rect* r)
{
    return r->top >= r->bottom || r->left >= r->right;
}

void QDPt2Rect(Point a, Point b, Rect* outRect)
{
    *outRect = Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

void QDKillPicture(Handle inPicture)
{
    effhandle(inPicture);
}
