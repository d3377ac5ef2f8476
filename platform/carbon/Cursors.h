// The classic cursor calls. The window system has no pointer of its own to draw (it is headless),
// so these keep the cursor state that a display would show: the current cursor, its hide level
// and whether it is obscured until the mouse moves.
#pragma once

#include <cstdint>

#include "platform/carbon/QuickDrawTypes.h"

// A 16 x 16 cursor: image, mask and hot spot (the 'CURS' resource layout, 68 bytes, big-endian in
// a resource file; in memory in the processor's byte order).
struct Cursor {
    uint16_t data[16];
    uint16_t mask[16];
    Point hotSpot;
};
static_assert(sizeof(Cursor) == 68, "a cursor is 68 bytes");
using CursPtr = Cursor*;
using CursHandle = Cursor**;

constexpr uint32_t kCursorResourceType = 0x43555253;   // 'CURS'

// The 'CURS' resource of that id in the current resource file, converted to memory order; the
// handle belongs to the cursor calls and stays valid while the program runs (asking again gives
// the same handle). Null when the file has no such resource or it is shorter than a cursor.
CursHandle GetCursor(int16_t id);
// The standard arrow, shown (the hide level back to 0) and not obscured.
void InitCursor();
// A copy of the cursor becomes the current one; null is ignored.
void SetCursor(const Cursor* cursor);
// Each hide needs one show; the cursor shows when the level is 0.
void HideCursor();
void ShowCursor();
// Hidden until the mouse next moves (MouseMovedCursor tells the cursor calls).
void ObscureCursor();
void MouseMovedCursor();

// --- What a display would show
const Cursor& GetCurrentCursor();
bool IsArrowCursor();
bool IsCursorVisible();   // shown and not obscured
int32_t GetCursorHideLevel();
