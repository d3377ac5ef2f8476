// Conversions between the current toolbox and the legacy one: strings, single values, arrays and
// error codes.
#pragma once

#include <cstdint>

#include "pelm/Forward.h"
#include "platform/fundo/base/VError.h"

namespace qov {
class VArrayLong;
class VArrayString;
class VArrayWord;
class VString;
class VValueSingle;
}  // namespace qov

void VStringToVString(const pelm::VString& inSource, qov::VString& outTarget);
// An empty source clears the target; otherwise the target becomes a Unicode legacy string.
void VStringToVString(const qov::VString& inSource, pelm::VString& outTarget);

// A new value the caller owns, or null for a kind that has no counterpart (the caller then keeps
// its previous value). Legacy hours are seconds, durations milliseconds: a duration converts
// truncated toward zero. Dates are days at 00:00 UTC.
qov::VValueSingle* VValueToVValue(const pelm::VValue& inValue);
pelm::VValue* VValueToVValue(const qov::VValueSingle& inValue, bool inForPrinting);

// Without inAppend the target is emptied first; the source's elements are appended in order.
void VArrayToVArray(const pelm::VArrayString& inSource, qov::VArrayString& ioTarget, bool inAppend);
void VArrayToVArray(const qov::VArrayString& inSource, pelm::VArrayString& ioTarget, bool inAppend);
void VArrayToVArray(const pelm::VArrayLong& inSource, qov::VArrayLong& ioTarget, bool inAppend);
void VArrayToVArray(const qov::VArrayLong& inSource, pelm::VArrayLong& ioTarget, bool inAppend);
void VArrayToVArray(const pelm::VArrayWord& inSource, qov::VArrayWord& ioTarget, bool inAppend);
void VArrayToVArray(const qov::VArrayWord& inSource, pelm::VArrayWord& ioTarget, bool inAppend);

// The legacy number of a toolbox error: the toolbox's own errors 200 to 206 have legacy
// counterparts, no error is 0, and every other error is -1.
int64_t VErrorToVError(qov::VError inError);
