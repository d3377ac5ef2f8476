#include "platform/fundo/intl/VTextConverters.h"

#include <unicode/ucnv.h>

#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/fundo/strings/VString.h"

namespace qov {

namespace {

struct ConvertersCharSetInfo {
    CharSet fCharSet;
    const char* fName;     // the IANA name we give
    const char* fICUName;  // what ICU opens
    sLONG fMIB;            // IANA MIB enum, 0 when none
    bool fWeb;             // offered for web pages
    const char* fAliases;  // extra names, ";"-separated
};

// Numbers are stored by callers: extend, never renumber. Native-order Unicode is little-endian on
// every platform we build for.
const ConvertersCharSetInfo kConvertersCharSets[] = {
    {VTC_UTF_16, "UTF-16", "UTF-16LE", 1015, false, "UCS-2;UTF16"},
    {VTC_UTF_16_BIGENDIAN, "UTF-16BE", "UTF-16BE", 1013, false, ""},
    {VTC_UTF_16_SMALLENDIAN, "UTF-16LE", "UTF-16LE", 1014, false, ""},
    {VTC_UTF_32, "UTF-32", "UTF-32LE", 1017, false, "UCS-4"},
    {VTC_UTF_32_BIGENDIAN, "UTF-32BE", "UTF-32BE", 1018, false, ""},
    {VTC_UTF_32_SMALLENDIAN, "UTF-32LE", "UTF-32LE", 1019, false, ""},
    {VTC_UTF_8, "UTF-8", "UTF-8", 106, true, "UTF8"},
    {VTC_UTF_7, "UTF-7", "UTF-7", 1012, false, ""},
    {VTC_US_ASCII, "US-ASCII", "US-ASCII", 3, true, "ASCII;ANSI_X3.4-1968;us"},
    {VTC_MacOSAnsi, "macintosh", "macintosh", 2027, true, "mac;x-mac-roman;MacRoman"},
    {VTC_DOSLatinUS, "IBM437", "ibm-437", 2011, false, "cp437;437"},
    {VTC_DOSLatin1, "IBM850", "ibm-850", 2009, false, "cp850;850"},
    {VTC_ISO_8859_1, "ISO-8859-1", "ISO-8859-1", 4, true, "latin1;l1;ISO_8859-1"},
    {VTC_ISO_8859_2, "ISO-8859-2", "ISO-8859-2", 5, true, "latin2;l2"},
    {VTC_ISO_8859_5, "ISO-8859-5", "ISO-8859-5", 8, true, "cyrillic"},
    {VTC_ISO_8859_7, "ISO-8859-7", "ISO-8859-7", 10, true, "greek"},
    {VTC_ISO_8859_9, "ISO-8859-9", "ISO-8859-9", 12, true, "latin5"},
    {VTC_ISO_8859_15, "ISO-8859-15", "ISO-8859-15", 111, true, "latin9;latin-9"},
    {VTC_Win32Ansi, "windows-1252", "windows-1252", 2252, true, "cp1252"},
    {VTC_WIN_1250, "windows-1250", "windows-1250", 2250, true, "cp1250"},
    {VTC_WIN_1251, "windows-1251", "windows-1251", 2251, true, "cp1251"},
    {VTC_WIN_1253, "windows-1253", "windows-1253", 2253, true, "cp1253"},
    {VTC_WIN_1254, "windows-1254", "windows-1254", 2254, true, "cp1254"},
    {VTC_WIN_1255, "windows-1255", "windows-1255", 2255, true, "cp1255"},
    {VTC_WIN_1256, "windows-1256", "windows-1256", 2256, true, "cp1256"},
    {VTC_WIN_1257, "windows-1257", "windows-1257", 2257, true, "cp1257"},
    {VTC_WIN_1258, "windows-1258", "windows-1258", 2258, true, "cp1258"},
    {VTC_ShiftJIS, "Shift_JIS", "Shift_JIS", 17, true, "sjis;MS_Kanji;csShiftJIS"},
    {VTC_EUC_JP, "EUC-JP", "EUC-JP", 18, true, ""},
    {VTC_ISO_2022_JP, "ISO-2022-JP", "ISO-2022-JP", 39, true, ""},
    {VTC_GB2312, "GB2312", "GB2312", 2025, true, ""},
    {VTC_GB18030, "GB18030", "GB18030", 114, true, ""},
    {VTC_Big5, "Big5", "Big5", 2026, true, ""},
    {VTC_EUC_KR, "EUC-KR", "EUC-KR", 38, true, ""},
    {VTC_KOI8_R, "KOI8-R", "KOI8-R", 2084, true, ""},
    {VTC_ISO_8859_6, "ISO-8859-6", "ISO-8859-6", 9, true, "arabic"},
    {VTC_ISO_8859_8, "ISO-8859-8", "ISO-8859-8", 11, true, "hebrew"},
    {VTC_MacCentralEurRoman, "x-mac-centraleurroman", "x-mac-centraleurroman", 0, false, "x-mac-ce"},
    {VTC_MacCyrillic, "x-mac-cyrillic", "x-mac-cyrillic", 0, false, ""},
    {VTC_MacGreek, "x-mac-greek", "x-mac-greek", 0, false, ""},
    {VTC_MacTurkish, "x-mac-turkish", "x-mac-turkish", 0, false, ""},
    {VTC_TIS_620, "TIS-620", "TIS-620", 2259, true, ""},
    {VTC_ISO_8859_4, "ISO-8859-4", "ISO-8859-4", 7, true, "latin4"},
    {VTC_ISO_8859_3, "ISO-8859-3", "ISO-8859-3", 6, true, "latin3"},
    {VTC_ISO_8859_13, "ISO-8859-13", "ISO-8859-13", 109, true, ""},
};

const ConvertersCharSetInfo* ConvertersFind(CharSet charSet)
{
    if (charSet == VTC_SystemCharSet)
        charSet = VTC_UTF_8;
    for (const auto& info : kConvertersCharSets)
        if (info.fCharSet == charSet)
            return &info;
    return nullptr;
}

// Names compare without case and without "-", "_" and blanks: "utf8", "UTF_8" and "UTF-8" agree.
std::string ConvertersFoldName(const std::string& name)
{
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ')
            out.push_back(char(std::tolower(uBYTE(c))));
    return out;
}

// ICU's canonical name of whatever a name opens, for names our table lacks as such.
std::string ConvertersCanonicalICUName(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    const char* canonical = ucnv_getCanonicalName(name, "", &status);
    if (U_SUCCESS(status) && canonical != nullptr)
        return canonical;
    status = U_ZERO_ERROR;
    const char* alias = ucnv_getAlias(name, 0, &status);
    return (U_SUCCESS(status) && alias) ? alias : "";
}

UConverter* ConvertersOpen(const ConvertersCharSetInfo& info)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(info.fICUName, &status);
    if (U_FAILURE(status))
        return nullptr;
    if (ucnv_getMaxCharSize(converter) == 1) {
        status = U_ZERO_ERROR;
        ucnv_setSubstChars(converter, "?", 1, &status);
    }
    return converter;
}

class ConvertersICUToUnicode : public VToUnicodeConverter {
public:
    ConvertersICUToUnicode(CharSet charSet, UConverter* converter) : VToUnicodeConverter(charSet), fConverter(converter) {}
    ~ConvertersICUToUnicode() override { ucnv_close(fConverter); }

    bool IsValid() const override { return fConverter != nullptr; }
    void Reset() override { ucnv_resetToUnicode(fConverter); }

    bool Convert(const void* source, VSize sourceBytes, VSize* outConsumedBytes, UniChar* dest, VIndex maxUnits,
                 VIndex* outProducedUnits) override
    {
        const char* src = static_cast<const char*>(source);
        const char* srcLimit = src + sourceBytes;
        UChar* target = dest;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(fConverter, &target, dest + maxUnits, &src, srcLimit, nullptr, false, &status);
        if (outConsumedBytes)
            *outConsumedBytes = VSize(src - static_cast<const char*>(source));
        if (outProducedUnits)
            *outProducedUnits = VIndex(target - dest);
        return U_SUCCESS(status) || status == U_BUFFER_OVERFLOW_ERROR;
    }

    bool ConvertString(const void* source, VSize sourceBytes, VSize* outConsumedBytes, VString& out) override
    {
        // Every byte gives at most one unit, except in a few multi-byte sets where a 4-byte
        // sequence gives a surrogate pair (2 units): bytes + 1 units always suffice.
        VIndex start = out.GetLength();
        VIndex room = VIndex(sourceBytes) + 2;
        UniChar* base = out.GetCPointerForWrite(start + room);
        if (base == nullptr)
            return false;
        const char* src = static_cast<const char*>(source);
        UChar* target = base + start;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(fConverter, &target, base + start + room, &src, src + sourceBytes, nullptr, true, &status);
        out.Validate(VIndex(target - base));
        if (outConsumedBytes)
            *outConsumedBytes = VSize(src - static_cast<const char*>(source));
        return U_SUCCESS(status);
    }

    VSize GetCharSize() const override { return VSize(ucnv_getMinCharSize(fConverter)); }

private:
    UConverter* fConverter;
};

class ConvertersICUFromUnicode : public VFromUnicodeConverter {
public:
    ConvertersICUFromUnicode(CharSet charSet, UConverter* converter) : VFromUnicodeConverter(charSet), fConverter(converter) {}
    ~ConvertersICUFromUnicode() override { ucnv_close(fConverter); }

    bool IsValid() const override { return fConverter != nullptr; }
    void Reset() override { ucnv_resetFromUnicode(fConverter); }

    bool Convert(const UniChar* source, VIndex count, VIndex* outConsumedUnits, void* dest, VSize maxBytes,
                 VSize* outProducedBytes) override
    {
        const UChar* src = source;
        char* target = static_cast<char*>(dest);
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(fConverter, &target, target + maxBytes, &src, source + count, nullptr, true, &status);
        if (outConsumedUnits)
            *outConsumedUnits = VIndex(src - source);
        if (outProducedBytes)
            *outProducedBytes = VSize(target - static_cast<char*>(dest));
        return U_SUCCESS(status) || status == U_BUFFER_OVERFLOW_ERROR;
    }

    bool ConvertRealloc(const UniChar* source, VIndex count, std::string& ioBytes) override
    {
        size_t start = ioBytes.size();
        size_t room = size_t(count) * size_t(ucnv_getMaxCharSize(fConverter)) + 8;
        ioBytes.resize(start + room);
        char* target = ioBytes.data() + start;
        const UChar* src = source;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(fConverter, &target, ioBytes.data() + ioBytes.size(), &src, source + count, nullptr, true, &status);
        ioBytes.resize(size_t(target - ioBytes.data()));
        return U_SUCCESS(status);
    }

    VSize GetCharSize() const override { return VSize(ucnv_getMinCharSize(fConverter)); }

private:
    UConverter* fConverter;
};

}  // namespace

VSize VToUnicodeConverter::GetCharSize() const
{
    return VTextConverters::GetCharSetUnitSize(fCharSet);
}

bool VToUnicodeConverter::ConvertString(const void* source, VSize sourceBytes, VSize* outConsumedBytes, VString& out)
{
    const char* src = static_cast<const char*>(source);
    VSize used = 0;
    UniChar units[512];
    while (used < sourceBytes) {
        VSize consumed = 0;
        VIndex produced = 0;
        if (!Convert(src + used, sourceBytes - used, &consumed, units, 512, &produced))
            return false;
        out.AppendUniChars(units, produced);
        used += consumed;
        if (consumed == 0 && produced == 0)
            break;
    }
    if (outConsumedBytes)
        *outConsumedBytes = used;
    return true;
}

VSize VFromUnicodeConverter::GetCharSize() const
{
    return VTextConverters::GetCharSetUnitSize(fCharSet);
}

VTextConverters& VTextConverters::Get()
{
    static VTextConverters sConverters;
    return sConverters;
}

bool VTextConverters::IsKnownCharSet(CharSet charSet)
{
    return ConvertersFind(charSet) != nullptr;
}

bool VTextConverters::IsUnicodeCharSet(CharSet charSet)
{
    return charSet >= VTC_UTF_16 && charSet <= VTC_UTF_8;
}

VSize VTextConverters::GetCharSetUnitSize(CharSet charSet)
{
    switch (charSet) {
        case VTC_UTF_16:
        case VTC_UTF_16_BIGENDIAN:
        case VTC_UTF_16_SMALLENDIAN: return 2;
        case VTC_UTF_32:
        case VTC_UTF_32_BIGENDIAN:
        case VTC_UTF_32_SMALLENDIAN: return 4;
        default: return 1;
    }
}

VSize VTextConverters::DetectBOM(const void* bytes, VSize byteCount, CharSet* outCharSet)
{
    const uBYTE* b = static_cast<const uBYTE*>(bytes);
    CharSet found = VTC_UNKNOWN;
    VSize size = 0;
    if (byteCount >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        found = VTC_UTF_8, size = 3;
    } else if (byteCount >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
        found = VTC_UTF_32_SMALLENDIAN, size = 4;
    } else if (byteCount >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
        found = VTC_UTF_32_BIGENDIAN, size = 4;
    } else if (byteCount >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        found = VTC_UTF_16_BIGENDIAN, size = 2;
    } else if (byteCount >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        found = VTC_UTF_16_SMALLENDIAN, size = 2;
    }
    if (outCharSet && size > 0)
        *outCharSet = found;
    return size;
}

VToUnicodeConverter* VTextConverters::RetainToUnicodeConverter(CharSet charSet)
{
    const ConvertersCharSetInfo* info = ConvertersFind(charSet);
    UConverter* converter = info ? ConvertersOpen(*info) : nullptr;
    return converter ? new ConvertersICUToUnicode(info->fCharSet, converter) : nullptr;
}

VFromUnicodeConverter* VTextConverters::RetainFromUnicodeConverter(CharSet charSet)
{
    const ConvertersCharSetInfo* info = ConvertersFind(charSet);
    UConverter* converter = info ? ConvertersOpen(*info) : nullptr;
    return converter ? new ConvertersICUFromUnicode(info->fCharSet, converter) : nullptr;
}

bool VTextConverters::ConvertToVString(const void* source, VSize sourceBytes, CharSet charSet, VString& outText)
{
    outText.Clear();
    if (sourceBytes == 0)
        return IsKnownCharSet(charSet);
    if (charSet == VTC_UTF_8 || charSet == VTC_SystemCharSet)
        return outText.AppendBlock(source, sourceBytes, VTC_UTF_8);
    if (charSet == VTC_UTF_16 && sourceBytes % 2 == 0)
        return outText.AppendBlock(source, sourceBytes, VTC_UTF_16);
    VToUnicodeConverter* converter = RetainToUnicodeConverter(charSet);
    if (converter == nullptr)
        return false;
    bool ok = converter->ConvertString(source, sourceBytes, nullptr, outText);
    converter->Release();
    return ok;
}

bool VTextConverters::ConvertFromVString(const VString& text, CharSet charSet, std::string& outBytes, ECarriageReturnMode lineEnds)
{
    outBytes.clear();
    if (!IsKnownCharSet(charSet))
        return false;
    VString source(text);
    if (lineEnds != eCRM_NONE)
        source.ConvertCarriageReturns(lineEnds);
    if (charSet == VTC_UTF_8 || charSet == VTC_SystemCharSet) {
        outBytes = source.ToUTF8();
        return true;
    }
    if (charSet == VTC_UTF_16) {
        outBytes.assign(reinterpret_cast<const char*>(source.GetCPointer()), size_t(source.GetLength()) * 2);
        return true;
    }
    VFromUnicodeConverter* converter = RetainFromUnicodeConverter(charSet);
    if (converter == nullptr)
        return false;
    bool ok = converter->ConvertRealloc(source.GetCPointer(), source.GetLength(), outBytes);
    converter->Release();
    return ok;
}

CharSet VTextConverters::GetCharSetFromName(const VString& name) const
{
    std::string text = name.ToUTF8();
    std::string folded = ConvertersFoldName(text);
    if (folded.empty())
        return VTC_UNKNOWN;
    for (const auto& info : kConvertersCharSets) {
        if (ConvertersFoldName(info.fName) == folded)
            return info.fCharSet;
        std::string aliases(info.fAliases);
        size_t start = 0;
        while (start < aliases.size()) {
            size_t end = aliases.find(';', start);
            if (ConvertersFoldName(aliases.substr(start, end - start)) == folded)
                return info.fCharSet;
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    // Any other name ICU knows for one of our sets ("cp819", "csISOLatin1" …).
    std::string canonical = ConvertersCanonicalICUName(text.c_str());
    if (!canonical.empty())
        for (const auto& info : kConvertersCharSets)
            if (ConvertersCanonicalICUName(info.fICUName) == canonical && info.fCharSet != VTC_UTF_16 && info.fCharSet != VTC_UTF_32)
                return info.fCharSet;
    return VTC_UNKNOWN;
}

bool VTextConverters::GetNameFromCharSet(CharSet charSet, VString& outName) const
{
    const ConvertersCharSetInfo* info = ConvertersFind(charSet);
    if (info == nullptr) {
        outName.Clear();
        return false;
    }
    outName.FromCString(info->fName);
    return true;
}

CharSet VTextConverters::GetCharSetFromMIBEnum(sLONG mib) const
{
    if (mib <= 0)
        return VTC_UNKNOWN;
    for (const auto& info : kConvertersCharSets)
        if (info.fMIB == mib)
            return info.fCharSet;
    return VTC_UNKNOWN;
}

sLONG VTextConverters::GetMIBEnumFromCharSet(CharSet charSet) const
{
    const ConvertersCharSetInfo* info = ConvertersFind(charSet);
    return info ? info->fMIB : 0;
}

void VTextConverters::EnumCharSets(std::vector<CharSet>& outSets, std::vector<VString>* outNames) const
{
    outSets.clear();
    if (outNames)
        outNames->clear();
    for (const auto& info : kConvertersCharSets) {
        outSets.push_back(info.fCharSet);
        if (outNames)
            outNames->push_back(VString(info.fName));
    }
}

void VTextConverters::EnumWebCharsets(std::vector<VString>& outNames) const
{
    outNames.clear();
    for (const auto& info : kConvertersCharSets)
        if (info.fWeb)
            outNames.push_back(VString(info.fName));
}

}  // namespace qov
