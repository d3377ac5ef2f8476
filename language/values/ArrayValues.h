// Array values: typed creators and appenders, element get/set, kind rules, resizing, element text.
//
// Every operation answers a small code: 0 success, -2 wrong kind or a value the array cannot take,
// -3 memory exhausted (the array keeps its content), -5 fixed-string length outside 1 to 255,
// -7 element index outside 0 to count. None raises a language error: callers turn codes into
// errors.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"

namespace qov {
class VString;
class VPicture;
class VJSONObject;
}  // namespace qov
class VDBLanguageContext;
struct pointeurrec;

// --- Creators: count elements plus element 0, zero-filled; the value is kind 5 on failure.
int16_t NewRealArray(champvar& value, int32_t count);
int16_t NewShortArray(champvar& value, int32_t count);
int16_t NewLongArray(champvar& value, int32_t count);
int16_t NewDateArray(champvar& value, int32_t count);
int16_t NewStrArray(champvar& value, int32_t count);
int16_t NewPictArray(champvar& value, int32_t count);
int16_t NewPtrArray(champvar& value, int32_t count);
int16_t NewStrFixArray(int16_t length, champvar& value, int32_t count);
int16_t NewBoolArray(champvar& value, int32_t count);
int16_t NewLong8Array(champvar& value, int32_t count);
int16_t NewBlobArray(champvar& value, int32_t count);
int16_t NewTimeArray(champvar& value, int32_t count);
int16_t NewStrUnicodeArray(champvar& value, int32_t count);
int16_t NewObjectArray(champvar& value, int32_t count);

// --- Kind rules
// Whether an array of arrayKind stores values of valueKind.
bool CompatibleKindForArray(uint8_t arrayKind, uint8_t valueKind);
// The array kind that suits a value kind (kCV_Undefined when none). Strings give a fixed-string
// array when stringLength is above 0.
uint8_t GuessBestArrayKind(uint8_t kind, int16_t stringLength);
// The element kind of an array kind (kCV_Undefined for 13 and non-array kinds).
uint8_t GuessBestArrayElementKind(uint8_t arrayKind);

// --- Appending one element after element count
int16_t AddBoolToArray(champvar& array, bool value);
int16_t AddShortToArray(champvar& array, int16_t value);
int16_t AddLongToArray(champvar& array, int32_t value);
int16_t AddRealToArray(champvar& array, double value);
int16_t AddLong8ToArray(champvar& array, int64_t value);
int16_t AddDateToArray(champvar& array, const datum& value);
int16_t AddTimeToArray(champvar& array, int32_t seconds);
int16_t AddStringToArray(champvar& array, const qov::VString& value);
int16_t AddMacPStringToArray(champvar& array, const uint8_t* value);
int16_t AddObjectToArray(champvar& array, qov::VJSONObject* object);
int16_t AddBlobToArray(champvar& array, Handle block);
int16_t AddPictToArray(champvar& array, const qov::VPicture* picture);
int16_t AddPointerToArray(champvar& array, VZqPointer* pointer);
int16_t AddPointerToArray(champvar& array, const pointeurrec& record);
int16_t AddCVToArray(champvar& array, const champvar& value);

// --- One element
// Element n (for kind 13: row n, or its element column when column is not -1) in an
// uninitialised record. The result shares its payload with the array and must not be disposed,
// except when mustFree comes back true (legacy pointer elements are handed out as new records).
// asInteger makes integer arrays give kind 8 instead of 9.
int16_t GetArrayCVElem(const champvar& array, int32_t n, int32_t column, champvar& result, bool& mustFree,
                       bool asInteger);
// Options of SetArrayCVElem.
constexpr uint32_t kArraySetTakeOver = 0x02;
constexpr uint32_t kArraySetConvert = 0x04;
// Stores value into element n (kind 13: the row with column -1, else its element). With
// kArraySetTakeOver the array takes over the value's payload and the value is consumed whether or
// not it was stored; otherwise the array stores its own copy.
int16_t SetArrayCVElem(champvar& array, int32_t n, int32_t column, champvar& value, uint32_t options);

// Typed readers: the neutral value when the index is out of range or the kind does not fit.
bool GetBoolFromArray(const champvar& array, int32_t n);
int32_t GetLongFromArray(const champvar& array, int32_t n);
double GetRealFromArray(const champvar& array, int32_t n);
datum GetDateFromArray(const champvar& array, int32_t n);
// A length-prefixed legacy string of at most size - 1 bytes (kinds 18, 21, 34).
void GetStrFromArray(const champvar& array, int32_t n, uint8_t* destination, int32_t size);
void GetStrFixFromArray(const champvar& array, int32_t n, uint8_t* destination, int32_t size);
// Resizes block to the element's whole text in the legacy code page; false when nothing fits.
bool GetTextFromArray(const champvar& array, int32_t n, Handle block);
void SetStrInArray(champvar& array, int32_t n, const uint8_t* string);
bool SetPictInArray(champvar& array, int32_t n, const qov::VPicture& picture);

// Element n as display text, with a format number (dates, times) and a format text.
void GetStringFromArrayWithFormat(const champvar& array, int32_t n, qov::VString& result, int16_t formatNumber,
                                  const qov::VString* format, VDBLanguageContext* context);

// --- Sizing
// Resizes value (an undefined value becomes an array of the kind suiting kind) to newCount
// elements; with clear, all elements are replaced by new zeroed ones.
int16_t ResizeArrayCV(champvar& value, uint8_t kind, int16_t stringLength, int32_t newCount, bool clear);

// --- Selected element
// Selects the element a number designates (a real is rounded to the nearest integer). The header
// keeps the selection in 16 bits, so a number outside -32768 to 32767 is refused with -7 rather
// than silently cut; a value that is not a number gives -2.
int16_t SetArrayCurrentIndexFromNumber(champvar& array, const champvar& number);
