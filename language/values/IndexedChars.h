// Characters of text values by position, and the character length of a text.
//
// Each operation takes a Unicode flag: set, positions count UTF-16 characters; clear, they count
// bytes of the legacy code page. Positions count from 1. Codes: 0 success, -2 not a text, -3
// memory or a failed text conversion, -7 position out of range, -8 the new character is empty.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"

int16_t GetCVCharLength(const champvar& text, int32_t& outLength, bool unicode);
// Character n in an uninitialised result.
int16_t GetCVIndexedChar(const champvar& text, int32_t n, champvar& result, bool unicode);
// Replaces character n by the first character of the new value.
int16_t SetCVIndexedChar(champvar& text, int32_t n, const champvar& character, bool unicode);
