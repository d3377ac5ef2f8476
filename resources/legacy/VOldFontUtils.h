// The classic font numbers and their names, through the system's fonts.
#pragma once

#include <cstdint>

#include "platform/fundo/strings/VString.h"

class VOldFontUtils {
public:
    // Fills the table of classic font numbers; Deinit empties it.
    static void Init();
    static void Deinit();
    // 0 for an empty name or a font without a classic number.
    static int16_t GetQuickDrawFontNum(const qov::VString& name);
    // 0 and 1 name the standard fonts; other numbers the system font of that classic name, else
    // the classic name, else the standard font.
    static void GetQuickDrawFontName(int16_t number, int16_t size, uint8_t style, qov::VString& outName);
    static int16_t AdjustTextFont(int16_t number) { return number; }
};
