// Where the toolbox's types meet the legacy ones: justifications, font styles, rectangles,
// colours, modifiers and key messages, resource maps of files, ASCII comparison and search,
// Base64 of handles, application strings, and pictures kept in BLOBs.
#pragma once

#include <cstdint>

#include "platform/carbon/Forward.h"
#include "platform/carbon/QuickDrawTypes.h"
#include "platform/fenestra/VEvents.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VGraphicTypes.h"

namespace qov {
class VBlob;
class VFile;
class VPicture;
}

// Form objects ask the application for the direction of their default layout; without an answer
// the layout is left to right.
using LegacyLayoutDirectionProc = bool (*)();
void SetLegacyDefaultLayoutRToL(LegacyLayoutDirectionProc isDefaultLayoutRToL);

qov::eStyleJust ObjTextJustToQOVJustification(int16_t code, bool defaultAllowed);
int16_t JustificationToAlign(qov::eStyleJust justification);
uint8_t VFontFaceToStyle(qov::VFontFace face);
qov::VFontFace StyleToFontFace(uint8_t style);
void VRectToMacRect(const qov::VRect& rect, Rect& outRect);
void MacRectToVRect(const Rect& rect, qov::VRect& outRect);
void VColorToRGBColor(const qov::VColor& color, RGBColor& outColor);
void RGBColorToVColor(const RGBColor& color, qov::VColor& outColor);

uint16_t KeyModifiersToMacModifiers(qov::KeyModifiers modifiers);
qov::KeyModifiers MacModifiersToKeyModifiers(uint16_t bits);
qov::KeyModifiers GetNonToggleKeyModifiers(qov::KeyModifiers modifiers);
uint16_t GetMouseEventMacModifiers(const qov::VMouseEvent& event);
uint16_t GetKeyEventMacModifiers(const qov::VKeyEvent& event);
// The legacy key message: the character in the low byte, the keyboard's key code in the second.
uint32_t GetKeyEventMacMessage(const qov::VKeyEvent& event, bool* outFlag, bool useSecondText);

// Item index of the application's string list; the fallback when there is none.
void GetApplicationResourceString(int32_t list, int32_t index, qov::VString& outString, const char* fallback);

// Resource maps of files. There are no resource forks: both calls use the data fork. -199 for no
// file, -43 for a file without a path.
int16_t OpenVFileResourceFork(const qov::VFile* file, int8_t permission, int16_t* outRefNum, bool* outAlreadyOpen);
int16_t CreateVFileResourceFork(const qov::VFile* file, bool inDataFork);

// ASCII comparison and search: 'A' to 'Z' fold to 'a' to 'z', nothing else.
bool EqualASCIIString(const qov::VString& a, const qov::VString& b);
bool EqualASCIIString(const qov::VString& a, const char* b);
bool EqualASCIIString(const qov::UniChar* a, const char* b);
// 1-based position of the first occurrence; 0 when absent; an empty pattern is found at 1.
int32_t FindASCIIString(const qov::VString& pattern, const qov::VString& text);
int32_t FindASCIIString(const char* pattern, const qov::VString& text);
int32_t FindASCIIString(const char* pattern, const qov::UniChar* text);

// Base64 (standard alphabet, no line breaks) of a handle's bytes, and back; null on failure.
Handle Base64Encode(Handle data, bool flag);
Handle Base64Decode(Handle text);

// A new picture decoded from the encoded bytes of a BLOB (a format a picture codec reads); null for
// no BLOB, an empty one, bytes no codec reads or a damaged picture.
qov::VPicture* CreateVPictureFromVBlob(const qov::VBlob* blob);
