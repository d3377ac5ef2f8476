// Small shared vocabulary of the text services: comparison results, character sets and line-ending modes.
#pragma once

#include "platform/fundo/base/Types.h"

namespace qov {

// Three-way comparison result; "smaller" and "bigger" describe the receiver relative to its argument.
enum CompareResult : sLONG {
    CR_UNRELEVANT = -127,  // the two values cannot be ordered (different kinds, null …)
    CR_SMALLER = -1,
    CR_EQUAL = 0,
    CR_BIGGER = 1
};

// Character sets known to the text converters. The numbers are stored in documents, settings and
// plug-in calls, so they never change. 0 means "unknown"; the Unicode sets are 1 to 7.
enum CharSet : sLONG {
    VTC_UNKNOWN = 0,
    VTC_UTF_16 = 1,              // native byte order
    VTC_UTF_16_BIGENDIAN = 2,
    VTC_UTF_16_SMALLENDIAN = 3,
    VTC_UTF_32 = 4,              // native byte order
    VTC_UTF_32_BIGENDIAN = 5,
    VTC_UTF_32_SMALLENDIAN = 6,
    VTC_UTF_8 = 7,
    VTC_UTF_7 = 8,
    VTC_US_ASCII = 9,
    VTC_MacOSAnsi = 10,          // Mac Roman, the legacy code page of stored documents
    VTC_DOSLatinUS = 11,         // IBM437
    VTC_DOSLatin1 = 12,          // IBM850
    VTC_ISO_8859_1 = 13,
    VTC_ISO_8859_2 = 14,
    VTC_ISO_8859_5 = 15,
    VTC_ISO_8859_7 = 16,
    VTC_ISO_8859_9 = 17,
    VTC_ISO_8859_15 = 18,
    VTC_Win32Ansi = 19,          // windows-1252
    VTC_WIN_1250 = 20,
    VTC_WIN_1251 = 21,
    VTC_WIN_1253 = 22,
    VTC_WIN_1254 = 23,
    VTC_WIN_1255 = 24,
    VTC_WIN_1256 = 25,
    VTC_WIN_1257 = 26,
    VTC_WIN_1258 = 27,
    VTC_ShiftJIS = 28,
    VTC_EUC_JP = 29,
    VTC_ISO_2022_JP = 30,
    VTC_GB2312 = 31,
    VTC_GB18030 = 32,
    VTC_Big5 = 33,
    VTC_EUC_KR = 34,
    VTC_KOI8_R = 35,
    VTC_ISO_8859_6 = 36,
    VTC_ISO_8859_8 = 37,
    VTC_MacCentralEurRoman = 38,
    VTC_MacCyrillic = 39,
    VTC_MacGreek = 40,
    VTC_MacTurkish = 41,
    VTC_TIS_620 = 42,
    VTC_ISO_8859_4 = 43,
    VTC_ISO_8859_3 = 44,
    VTC_ISO_8859_13 = 45,
    VTC_LastCharSet = 45,

    VTC_SystemCharSet = -2,      // the platform's own 8-bit set (UTF-8 here)
    VTC_DefaultTextExport = VTC_UTF_8,
};

// What happens to line ends when text is converted or stored.
enum ECarriageReturnMode : sLONG {
    eCRM_NONE = 1,    // kept as they are
    eCRM_NATIVE = 2,  // the platform's own line end (LF)
    eCRM_CR = 3,
    eCRM_CRLF = 4,
    eCRM_LF = 5
};

// Windows language identifiers; 1033 is United States English, the fallback everywhere.
using DialectCode = uLONG;
constexpr DialectCode DC_NONE = 0xFFFFFFFEu;     // "no dialect" (-2)
constexpr DialectCode DC_SYSTEM = 0;             // the system's dialect
constexpr DialectCode DC_USER = 0xFFFFFFFFu;     // the user's dialect (-1)
constexpr DialectCode DC_ENGLISH_US = 1033;

}  // namespace qov
