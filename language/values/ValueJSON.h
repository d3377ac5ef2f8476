// Conversions between language values and JSON values, in both directions.
//
// Codes: 0 success, -2 no conversion between these kinds, -3 memory or a failed string
// conversion, -4 a toolbox conversion failed; array targets may also answer an array error.
// Objects keep their properties in insertion order (the toolbox's order), so a round trip keeps
// the order in which properties were set.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"

namespace qov {
class VJSONValue;
}

// Option bits of the conversions.
constexpr uint32_t kCVJSON_LocalDates = 0x01;    // dates as text in local time instead of UTC
constexpr uint32_t kCVJSON_DatesAsText = 0x02;   // dates as JSON strings instead of JSON dates
constexpr uint32_t kCVJSON_TimesInMs = 0x04;     // times are milliseconds in JSON

// The language kind of a JSON type (kCV_Undefined for an unknown number).
uint8_t JSONTypeToZqKind(int32_t type);
// The conversion options of a data source's option word.
uint32_t ConvertSVOOptions(uint32_t dataSourceOptions);

// Fills an uninitialised value with the JSON value's own kind.
int16_t VJSONValueToCV_uninitialized(const qov::VJSONValue& json, champvar& value, uint32_t options);
// Converts into a value that already has its kind (an empty value of that kind). ownsStorage
// tells whether the value now owns storage the caller must dispose.
int16_t VJSONValueToCV(const qov::VJSONValue& json, champvar& value, uint32_t options, bool& ownsStorage);
int16_t CVToVJSONValue(const champvar& value, qov::VJSONValue& json, uint32_t options);
