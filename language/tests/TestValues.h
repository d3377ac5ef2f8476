// Builders of language values for the tests.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "language/values/LanguageValue.h"
#include "language/values/UnicodeText.h"
#include "language/values/ValueAssign.h"
#include "platform/fundo/strings/VString.h"

inline void SetLong(champvar& v, int32_t x) { v.typ = kCV_LongInt; v.longint = x; }
inline void SetLong8(champvar& v, int64_t x) { v.typ = kCV_Long8; v.long8 = x; }
inline void SetReal(champvar& v, double x) { v.typ = kCV_Real; v.real = x; }
inline void SetBool(champvar& v, bool x) { v.typ = kCV_Boolean; v.boolean = x ? 1 : 0; }
inline void SetTime(champvar& v, int32_t x) { v.typ = kCV_Time; v.time = x; }
inline void SetDate(champvar& v, int y, int m, int d) { v.typ = kCV_Date; v.date = datum{int16_t(d), int16_t(m), int16_t(y)}; }
inline void SetFixed(champvar& v, const std::string& s, int16_t max)
{
    v.typ = kCV_FixedString;
    v.fixed.maxLength = max;
    v.fixed.str[0] = uint8_t(s.size());
    std::memcpy(v.fixed.str + 1, s.data(), s.size());
}
inline void SetShort(champvar& v, const std::string& s)
{
    v.typ = kCV_ShortString;
    v.str[0] = uint8_t(s.size());
    std::memcpy(v.str + 1, s.data(), s.size());
}
inline void SetText(champvar& v, const std::string& s)
{
    v.typ = kCV_Text;
    ccrecord_FromConcat(s.data(), nullptr, int32_t(s.size()), 0, v.text);
}
inline void SetUnicode(champvar& v, const char* utf8) { VStringToCV(qov::VString(utf8), v); }

inline std::string LegacyBytes(const champvar& v)
{
    int32_t n = 0;
    const uint8_t* b = GetLegacyStringBytes(v, n);
    return b ? std::string(reinterpret_cast<const char*>(b), size_t(n)) : std::string();
}

inline std::string ValueText(const champvar& v)
{
    qov::VString s;
    CVToString(v, s);
    return s.ToUTF8();
}

// Byte forms: a 32-bit little-endian integer, and pieces put end to end.
using Bytes = std::vector<uint8_t>;
inline Bytes Le32(int32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
