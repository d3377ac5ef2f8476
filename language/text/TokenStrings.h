// Token strings and length-prefixed strings between the legacy code page and UTF-8.
#pragma once

#include <cstdint>

namespace qov {
class VString;
}

// Token strings: a length byte then UTF-8 bytes.
void VStringToTokenString(const qov::VString& text, uint8_t* buffer, int32_t size);
void TokenStringToVString(const uint8_t* tokenString, qov::VString& text);

// One length-prefixed string between the legacy code page and UTF-8; the result holds at most
// size - 1 bytes. leftover, when given, receives the number of trailing source bytes the result
// does not represent.
bool MacPStringToUTF8(const uint8_t* source, uint8_t* destination, int32_t size, int32_t* leftover);
bool MacPStringFromUTF8(const uint8_t* source, uint8_t* destination, int32_t size, int32_t* leftover);
