// Conversions between language values and toolbox values, and pointers from values.
//
// Codes: 0 success, -2 no toolbox form for the kind (or kinds that do not match), -3 memory,
// -4 the toolbox conversion failed.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"

namespace qov {
class VValueSingle;
}

// A new toolbox value of the class matching the value's kind (none and -2 for kinds without one).
int16_t CVToVValue(const champvar& value, qov::VValueSingle*& outValue);
// Writes into an existing toolbox value whose kind must match.
int16_t CVToVValue(const champvar& value, qov::VValueSingle& target);
// Fills an uninitialised value from a toolbox value (kind 5 and -2 for kinds not handled).
int16_t VValueToCV(const qov::VValueSingle& source, champvar& value);
// The pointer a value of kind 40 or 23 designates, retained into the reference (its previous
// pointer released); false and none for other kinds.
bool CVToPointer(const champvar& value, VZqPointer*& pointer);
