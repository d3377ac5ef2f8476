// Comparison of legacy string values (kinds 2 and 24).
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"

// 0 equal, 1 a after b, 2 a before b ("@" wildcard on, case and accents ignored); 2 for any other
// kind on either side.
int16_t relquelq(const champvar& a, const champvar& b);
// True when a kind-2 or kind-24 value is empty or only "@" characters.
bool _equalEmptyString(const champvar& value);
