// Locale-independent reading and writing of numbers in the XML text forms of values.
#pragma once

#include <string>
#include <string_view>

#include "platform/fundo/base/Types.h"

namespace qov {

class VString;

namespace XMLNumbers {

// Removes blanks (spaces, tabs, line ends) at both ends.
std::string_view TrimBlanks(std::string_view inText);
std::string_view TrimLeadingBlanks(std::string_view inText);

// An optional "-" then decimal digits, nothing else; false on anything else or beyond 64 bits.
bool ParseInteger(std::string_view inText, sLONG8& outValue);

// A real: optional "-", digits with an optional point (at least one digit), an optional exponent
// ("e" or "E", optional sign, digits); or "NaN", "INF", "-INF". With inAllowLeadingBlanks, blanks
// may precede it. False when the text is anything else or the exponent overflows (an underflow
// reads as 0 or the nearest tiny value). outIsPlainInteger tells that it had neither point nor exponent.
bool ParseReal(std::string_view inText, bool inAllowLeadingBlanks, Real& outValue, bool* outIsPlainInteger = nullptr);

// Shortest text that reads back as the same number (as a float when inIsFloat), "NaN", "INF", "-INF".
void RealToText(Real inValue, bool inIsFloat, VString& outText);

// Truncates toward zero, saturates, NaN gives 0.
sLONG8 RealToLong8(Real inValue);

}  // namespace XMLNumbers
}  // namespace qov
