// The older forms of values that plug-ins and databases outside Unicode mode see: legacy pointer
// records for pointers, 80-bit extended reals, legacy texts. Each conversion works in place on one
// value. With dispose, what the old form held is freed; without it, it is left to its other owner.
// The converted flag tells that the value changed form.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"
#include "platform/carbon/Extended80.h"

void Convert10To8(const qov::extended80& source, double& destination);
void Convert8To10(double source, qov::extended80& destination);
// Replace a block of numbers by a new block of the other form (the old block is not freed). At
// most 32,767 numbers. 0 or the memory error.
int16_t ConvertArray10To8(Handle& block);
int16_t ConvertArray8To10(Handle& block);
// The same for each row of a two-dimensional array of real rows (block of rows; the old rows are
// not freed); other row kinds are left alone.
int16_t ConvertArray2D10To8(Handle& rows);
int16_t ConvertArray2D8To10(Handle& rows);

// Pointers (40) and pointer arrays (41), also as rows of a two-dimensional array, to legacy
// records (23, 20), and back. 0 or -3 (memory; the value keeps its form).
int16_t ConvertVZqPointerToPointeurrec(champvar& value, bool dispose, bool& converted);
int16_t ConvertPointeurrecToVZqPointer(champvar& value, bool dispose, bool& converted);
bool TestConvertVZqPointerToPointeurrec(const champvar& value);

// Legacy texts (0, 2, 24; arrays 18 and 21) become Unicode text (33, 34) in Unicode mode; Unicode
// texts become legacy texts (2, 18) out of it. 0 or the memory error.
int16_t ConformToUnicodePolicy(bool unicodeMode, champvar& value, bool dispose, bool& converted);
// Whether ConformToUnicodePolicy would change the value.
bool TestConformToUnicodePolicy(bool unicodeMode, const champvar& value);
