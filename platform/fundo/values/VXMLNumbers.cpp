#include "platform/fundo/values/VXMLNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/fundo/strings/VString.h"

namespace qov {
namespace XMLNumbers {

namespace {
bool XMLNumbersIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool XMLNumbersIsDigit(char c)
{
    return c >= '0' && c <= '9';
}
}  // namespace

std::string_view TrimLeadingBlanks(std::string_view inText)
{
    while (!inText.empty() && XMLNumbersIsBlank(inText.front()))
        inText.remove_prefix(1);
    return inText;
}

std::string_view TrimBlanks(std::string_view inText)
{
    inText = TrimLeadingBlanks(inText);
    while (!inText.empty() && XMLNumbersIsBlank(inText.back()))
        inText.remove_suffix(1);
    return inText;
}

bool ParseInteger(std::string_view inText, sLONG8& outValue)
{
    size_t i = (!inText.empty() && inText[0] == '-') ? 1 : 0;
    if (i == inText.size())
        return false;
    for (size_t j = i; j < inText.size(); ++j)
        if (!XMLNumbersIsDigit(inText[j]))
            return false;
    sLONG8 value = 0;
    // from_chars reads decimal only, so leading zeros never make the number octal.
    auto [end, ec] = std::from_chars(inText.data(), inText.data() + inText.size(), value, 10);
    if (ec != std::errc() || end != inText.data() + inText.size())
        return false;
    outValue = value;
    return true;
}

bool ParseReal(std::string_view inText, bool inAllowLeadingBlanks, Real& outValue, bool* outIsPlainInteger)
{
    if (inAllowLeadingBlanks)
        inText = TrimLeadingBlanks(inText);
    if (outIsPlainInteger)
        *outIsPlainInteger = false;
    if (inText == "NaN") {
        outValue = std::numeric_limits<Real>::quiet_NaN();
        return true;
    }
    if (inText == "INF" || inText == "-INF") {
        outValue = inText[0] == '-' ? -std::numeric_limits<Real>::infinity() : std::numeric_limits<Real>::infinity();
        return true;
    }
    // Check the grammar first: from_chars alone would accept "inf", "nan" and hexadecimal forms.
    size_t i = 0, n = inText.size();
    if (i < n && inText[i] == '-')
        ++i;
    size_t digits = 0;
    while (i < n && XMLNumbersIsDigit(inText[i]))
        ++i, ++digits;
    bool hasPoint = false, hasExponent = false, negativeExponent = false;
    if (i < n && inText[i] == '.') {
        hasPoint = true;
        ++i;
        while (i < n && XMLNumbersIsDigit(inText[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (inText[i] == 'e' || inText[i] == 'E')) {
        hasExponent = true;
        ++i;
        if (i < n && (inText[i] == '+' || inText[i] == '-'))
            negativeExponent = inText[i++] == '-';
        size_t expDigits = 0;
        while (i < n && XMLNumbersIsDigit(inText[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    Real value = 0;
    auto [end, ec] = std::from_chars(inText.data(), inText.data() + n, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // The exponent decides: too large a number is refused, too small a one reads as zero.
        bool tooSmall = hasExponent && negativeExponent;
        if (!tooSmall)
            return false;
        value = inText[0] == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc() || end != inText.data() + n) {
        return false;
    }
    outValue = value;
    if (outIsPlainInteger)
        *outIsPlainInteger = !hasPoint && !hasExponent;
    return true;
}

void RealToText(Real inValue, bool inIsFloat, VString& outText)
{
    if (std::isnan(inValue)) {
        outText = "NaN";
        return;
    }
    if (std::isinf(inValue)) {
        outText = inValue < 0 ? "-INF" : "INF";
        return;
    }
    char buffer[64];
    std::to_chars_result result = inIsFloat ? std::to_chars(buffer, buffer + sizeof(buffer), float(inValue))
                                            : std::to_chars(buffer, buffer + sizeof(buffer), inValue);
    outText.FromUTF8(std::string_view(buffer, size_t(result.ptr - buffer)));
}

sLONG8 RealToLong8(Real inValue)
{
    if (std::isnan(inValue))
        return 0;
    if (inValue <= -9223372036854775808.0)
        return std::numeric_limits<sLONG8>::min();
    if (inValue >= 9223372036854775807.0)
        return std::numeric_limits<sLONG8>::max();
    return sLONG8(inValue);
}

}  // namespace XMLNumbers
}  // namespace qov
