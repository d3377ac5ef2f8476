// Array element storage: inserting, deleting and trimming elements, and text elements.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"

namespace qov {
class VString;
}

// 0, -5 (negative position or count), -3 (memory) or -2 (not an array kind).
int16_t InsertArrayElems(champvar& array, int32_t position, int32_t n);
// 0, -5 (n negative), -7 (position out of range) or -2 (not an array kind).
int16_t DeleteArrayElems(champvar& array, int32_t position, int32_t n);
void ShrinkArrayHandleToNbElements(champvar& array);

bool GetArrayInfo(const champvar& array, int32_t& count, int16_t& selected);
int16_t GetArrayCurrentIndex(const champvar& array);
void SetArrayCurrentIndex(champvar& array, int16_t index);

// Element n of a text array (18, 21, 34): 0, -7 (out of range), -3 (conversion) or -2 (kind).
int16_t GetStringFromArray(const champvar& array, int32_t n, qov::VString& string);
bool SetStringInArray(champvar& array, int32_t n, const qov::VString& string);

// A two-dimensional array of rows x columns elements of one kind: 0 or NewArray's error.
int16_t New2DArray(champvar& value, uint8_t rowKind, int16_t length, int32_t rows, int32_t columns);

// Frees what elements first to last own (for kinds whose elements own something) and zeroes them.
void DisposeArrayElements(champvar& array, int32_t first, int32_t last);

// Grows a handle to at least needed bytes by the enlarging rule (64-byte steps under 512 bytes,
// 1024-byte steps up to 100 KB, 8192-byte steps above); false on memory shortage.
bool EnlargeArrayHandle(Handle handle, int64_t needed);
