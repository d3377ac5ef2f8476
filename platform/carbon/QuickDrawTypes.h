// The classic drawing types that legacy data and bridges still carry.
#pragma once

#include <cstdint>

// A point in 16-bit coordinates, vertical first.
struct Point {
    int16_t v;
    int16_t h;
};

// A rectangle in 16-bit coordinates; bottom and right are exclusive.
struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// A colour with 16-bit channels.
struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

// Event modifier bits.
constexpr uint16_t cmdKey = 0x0100;
constexpr uint16_t shiftKey = 0x0200;
constexpr uint16_t alphaLock = 0x0400;
constexpr uint16_t optionKey = 0x0800;
constexpr uint16_t controlKey = 0x1000;
