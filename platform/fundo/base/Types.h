// Fixed-width scalar names used across the toolbox and the system, and four-character codes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qov {

using sBYTE = int8_t;
using uBYTE = uint8_t;
using sWORD = int16_t;
using uWORD = uint16_t;
using sLONG = int32_t;
using uLONG = uint32_t;
using sLONG8 = int64_t;
using uLONG8 = uint64_t;
using Real = double;
using SmallReal = float;
using UniChar = char16_t;   // one UTF-16 code unit, the same type as ICU's UChar
using VIndex = sLONG;       // 1-based positions and counts of the toolbox's containers
using VSize = size_t;       // byte sizes
using OsType = uLONG;       // four-character code: 'TEXT', 'qov '

constexpr sLONG MaxLongInt = 2147483647;
constexpr sLONG8 MaxLongInt8 = 9223372036854775807LL;

// Four-character code from a string literal, for places where a multi-character literal reads badly.
constexpr OsType FourCC(const char (&s)[5])
{
    return (OsType(uBYTE(s[0])) << 24) | (OsType(uBYTE(s[1])) << 16) | (OsType(uBYTE(s[2])) << 8) | OsType(uBYTE(s[3]));
}

static_assert('qov ' == FourCC("qov "), "multi-character literals must pack big-endian");

}  // namespace qov
