// Assignment with conversion to the target's kind, and the scalar and string readers of values.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"

namespace qov {
class VString;
}

bool copycv_adjustetype(const champvar& source, champvar& target, bool allowBooleanNumbers, bool truncate);

// Option bits of copycv_adjustetype_uninitialized.
constexpr uint32_t kAdjustBooleanNumbers = 0x08;
constexpr uint32_t kAdjustBlobToPicture = 0x10;
constexpr uint32_t kAdjustJSONDateLocal = 0x40;
constexpr uint32_t kAdjustJSONDateUTC = 0x80;
bool copycv_adjustetype_uninitialized(const champvar& source, champvar& target, uint8_t kind, int16_t length,
                                      uint32_t flags);

// A length-prefixed string into a fixed-length string target, or into an empty target that
// becomes a text. False on memory shortage.
bool transhandle(const uint8_t* string, champvar& target);
int16_t _CopyAndAdjustTypeArrayElements(const champvar& source, champvar& target);

// Assignment options.
constexpr uint32_t kSetValueMove = 0x02;
constexpr uint32_t kSetValueConvert = 0x04;
constexpr uint32_t kSetValueBooleanNumbers = 0x08;
// 0, -2 (kinds not compatible) or -3 (copy failed).
int16_t DataSourceSetValue(champvar& target, champvar& source, bool mayChangeKind, uint32_t options);

int32_t cv2long(const champvar& value);
bool CVToLong(const champvar& value, int32_t& result, bool allowBoolean, bool* overflow = nullptr);
bool CVToWord(const champvar& value, int16_t& result, bool allowBoolean);
bool CVToReal(const champvar& value, double& result, bool allowBoolean);
bool CVToLong8(const champvar& value, int64_t& result, bool allowBoolean);
bool CVToBool(const champvar& value, bool& result, bool allowNumbers);

bool CVToMacPString(const champvar& value, uint8_t* buffer, int32_t size, bool truncate);
bool CVToMacTextHandle(const champvar& value, Handle& handle);
bool CVToString(const champvar& value, qov::VString& string);
// A kind-33 value (uninitialised record) sharing the string's buffer, with a fresh tag. Returns 0.
int16_t VStringToCV(const qov::VString& string, champvar& value);

// The bytes of a string value of kind 0, 2 or 24 (null and 0 for others).
const uint8_t* GetLegacyStringBytes(const champvar& value, int32_t& length);
