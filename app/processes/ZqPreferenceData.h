// Preference data kept as numbered pseudo-resources: in a given container, or in the head
// container of the application's resource manager.
#pragma once

#include <cstdint>

#include "platform/fundo/base/Types.h"

namespace qov {
class VString;
}
class CPseudoResContainer;

// Reads: 0, or -1 without container (or manager, or head container), -2 when the resource does not
// exist, -3 when it is shorter than asked. Writes: 0, -1 without container, or the container's error.
int16_t GetPrefData(CPseudoResContainer* container, qov::OsType type, int16_t number, void* buffer, int32_t length);
int16_t SetPrefData(CPseudoResContainer* container, qov::OsType type, int16_t number, const void* data, int32_t length);
int16_t GetPrefData(qov::OsType type, int16_t number, void* buffer, int32_t length);
int16_t SetPrefData(qov::OsType type, int16_t number, const void* data, int32_t length);
// A 4-byte value; the default when it cannot be read.
int32_t GetPrefLong(qov::OsType type, int16_t number, int32_t defaultValue);
int16_t SetPrefLong(qov::OsType type, int16_t number, int32_t value);
// A length-prefixed text (legacy code page); empty, with the error, when it cannot be read.
int16_t GetPrefPString(qov::OsType type, int16_t number, qov::VString& outText);
