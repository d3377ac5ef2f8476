// Reading and writing array elements as language values.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"

// The value kind of an array kind's elements (and its maximum length for fixed-string arrays);
// kCV_Undefined for kinds that are no arrays of values.
uint8_t GetArrayElementKind(const champvar& array, int16_t* length = nullptr);
// Element n (0 to count) as a new value in the uninitialised record: 0, -7 (out of range),
// -2 (not an array of values) or -3 (memory).
int16_t GetArrayCVElem(const champvar& array, int32_t n, champvar& value);
// Stores value into element n, converted to the element kind: 0, -7, -2 (not convertible) or -3.
int16_t SetArrayCVElem(champvar& array, int32_t n, const champvar& value);
