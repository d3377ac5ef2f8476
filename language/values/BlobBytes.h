// Bytes of blob values by position, and the resizing of a blob.
//
// Codes: 0 success, -2 not a blob (or a value that cannot be converted), -3 memory exhausted,
// -7 position out of range. Blob positions count from 0.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"

// The byte at a position as a long integer (kind 9) in an uninitialised result.
int16_t GetByteInBlob(const champvar& blob, int32_t position, champvar& result);
// Stores the low 8 bits of the value, converted to a long integer.
int16_t SetByteInBlob(champvar& blob, int32_t position, const champvar& value);
// With fill, the bytes added are set to fillByte.
int16_t SetBlobSize(champvar& blob, int32_t newSize, bool fill, uint8_t fillByte);
