// The point and rectangle routines of the classic drawing model, on 16-bit Point and Rect records.
// A rectangle is empty when top >= bottom or left >= right; bottom and right are exclusive.
#pragma once

#include "platform/carbon/Forward.h"
#include "platform/carbon/QuickDrawTypes.h"

void QDSetPt(Point* outPt, int16_t h, int16_t v);
bool QDEqualPt(Point a, Point b);
void QDSetRect(Rect* outRect, int16_t left, int16_t top, int16_t right, int16_t bottom);
void QDOffsetRect(Rect* ioRect, int16_t dh, int16_t dv);
// Moves the sides inwards; a rectangle turned inside out becomes all zeros.
void QDInsetRect(Rect* ioRect, int16_t dh, int16_t dv);
// The intersection (all zeros when empty); whether it is non-empty. outRect may be null.
bool QDSectRect(const Rect* a, const Rect* b, Rect* outRect);
// The smallest rectangle holding both, empty ones included.
void QDUnionRect(const Rect* a, const Rect* b, Rect* outRect);
bool QDEqualRect(const Rect* a, const Rect* b);
bool QDPtInRect(Point pt, const Rect* r);
bool QDEmptyRect(const Rect* r);
void QDPt2Rect(Point a, Point b, Rect* outRect);
// Frees a legacy picture handle; null is allowed.
void QDKillPicture(Handle inPicture);
