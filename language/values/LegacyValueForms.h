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
// Replace a block of numbers by a new block of the other form (the old block is not freed), whatever
// its count. 0 or the memory error.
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

// Pictures (10), picture arrays (19), also as rows of a two-dimensional array, to the legacy form
// plug-ins see: blocks of the picture's bytes (kind 10 keeps the block and its size), and back.
// Plain encoded bytes travel as they are; a picture that holds more (an arrangement, a
// transformation, keywords) travels in its stored form, so that it comes back whole.
// 0 or -3 (memory).
int16_t ConvertVPictureToPicHandle(champvar& value, bool dispose, bool& converted);
int16_t ConvertPicHandleToVPicture(champvar& value, int32_t option1, bool dispose, int32_t option2, bool& converted);
int16_t ConvertVPictureArrayToPicHandleArray(champvar& source, champvar& destination, bool dispose);
int16_t ConvertPicHandleArrayToVPictureArray(champvar& source, champvar& destination, bool dispose, int32_t option);
bool TestConvertVPictureToPicHandle(const champvar& value);
// The legacy block of one picture (none for no picture or the null picture), and the picture a
// block holds (the null picture for none; size -1 takes the whole block).
Handle GetPictureLegacyBlock(const qov::VPicture* picture);
qov::VPicture* PictureFromLegacyBlock(Handle block, int32_t size);

// Before a plug-in call: every Unicode text of the value owns its buffer alone, exactly as long as
// the text. False when memory runs out.
bool PrepareCVForExport(champvar& value);
// After a plug-in call: a length beyond the buffer is cut back, and the text ends with a 0.
void CheckInlineStringAfterPluginCall(ZqUnicodeText& text);
