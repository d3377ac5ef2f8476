// Comparison of legacy string values.
#include "language/values/LegacyCompare.h"

#include "language/text/LegacyCodePage.h"
#include "language/values/ValueAssign.h"

bool _equalEmptyString(const champvar& value)
{
    if (value.typ != kCV_Text && value.typ != kCV_FixedString)
        return false;
    int32_t length = 0;
    const uint8_t* bytes = GetLegacyStringBytes(value, length);
    for (int32_t i = 0; i < length; ++i) {
        if (bytes[i] != '@')
            return false;
    }
    return true;
}

int16_t relquelq(const champvar& a, const champvar& b)
{
    const bool aText = a.typ == kCV_Text, aFixed = a.typ == kCV_FixedString;
    const bool bText = b.typ == kCV_Text, bFixed = b.typ == kCV_FixedString;
    if (!(aText || aFixed) || !(bText || bFixed))
        return 2;
    // A text without handle equals the empty string and strings made only of "@".
    if (aText && a.text.handle == nullptr)
        return _equalEmptyString(b) ? 0 : 2;
    if (bText && b.text.handle == nullptr)
        return _equalEmptyString(a) ? 0 : 1;
    int32_t lengthA = 0, lengthB = 0;
    const uint8_t* bytesA = GetLegacyStringBytes(a, lengthA);
    const uint8_t* bytesB = GetLegacyStringBytes(b, lengthB);
    return CompareStringZq(bytesA, bytesB, lengthA, lengthB, true);
}
