// Small helpers older parts of the program share: localized strings, legacy colours and palette.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fundo/strings/VString.h"

// What the application answers for localized strings: string lists by number and item, and keys.
// The application plugs its localization in at start-up; without one every lookup fails.
class IZqStringLocalizer {
public:
    virtual ~IZqStringLocalizer() = default;
    virtual bool GetListString(int32_t list, int32_t item, qov::VString& outString) = 0;
    virtual bool LocalizeKey(const qov::VString& key, qov::VString& outString) = 0;
    // The ordered strings of a named group; false when there is no such group.
    virtual bool GetGroupStrings(const qov::VString& /*group*/, std::vector<qov::VString>& /*outStrings*/) { return false; }
};

// The process-wide localizer (not owned; null removes it).
void SetZqStringLocalizer(IZqStringLocalizer* localizer);
IZqStringLocalizer* GetZqStringLocalizer();

// Item of a string list; empty when unknown.
void gs(qov::VString& text, int32_t list, int32_t item);
// The string localized for a key; when missing, the default when one is given, else the empty
// text. False when the key has no localization.
bool gs(const qov::VString& key, qov::VString& text, const qov::VString* defaultText = nullptr);
// Item of a string list as a length-prefixed string of at most 255 bytes in the legacy code page
// (a 256-byte buffer); empty when unknown.
void gs(uint8_t* string, int32_t list, int32_t item);
// The same two look-ups answering the text.
qov::VString ListText(int32_t list, int32_t item);
qov::VString KeyText(const char* key);

// Entry (list, item) of the localization, empty when none.
bool LocalizeZqString(int32_t list, int32_t item, qov::VString& outText);

// A 16-bit red, green, blue colour (the high byte of each component counts).
struct LegacyRGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

// The legacy palette record: a count (256) and the colours.
struct LegacyPalette {
    int16_t count;
    LegacyRGBColor colors[256];
};

// red x 65536 + green x 256 + blue from the high bytes.
int32_t RGB2Long(const LegacyRGBColor& color);
const LegacyPalette& GetGlobalPalette();
// The colour values of legacy foreground and background colour numbers; the automatic colours
// give -1 (foreground 1000) and -2 (background 1001).
void OldCol2New(int16_t foreground, int16_t background, int32_t& outForeground, int32_t& outBackground);

// The standard window height (process-wide, set when the screen is known).
int16_t windowheight();
void SetStandardWindowHeight(int16_t height);
