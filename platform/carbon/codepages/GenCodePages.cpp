// Build-time generator of the legacy code-page converter files ("UCVT"), one per legacy script,
// from ICU's converters. Usage: GenCodePages <output folder>
//
// File layout (all numbers big-endian):
//   0   "UCVT"
//   4   format version (1)
//   8   legacy script code
//   12  offset of the legacy-to-Unicode table
//   16  offset of the Unicode-to-legacy table
//   20  offset of the Windows-to-Unicode table
//   24  offset of the Unicode-to-Windows table
//   28  16 bytes of zero (the identifying header is 44 bytes)
// Each table: a 12-byte header whose bytes 8-9 hold the converter kind (1 single-byte, 2
// double-byte), then:
//   single-byte to Unicode:  256 x u16 unit by byte
//   single-byte from Unicode: 65536 x u8 byte by unit (0: not representable)
//   double-byte to Unicode:  256 lead-byte flags, 256 bytes of zero, 65536 x u16 unit by code
//                            (one byte, or lead * 256 + trail)
//   double-byte from Unicode: 65536 x u16 by unit (0: none, 1-255: one byte, else lead/trail)
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct ScriptCodePages {
    uint32_t script;
    const char* fileName;
    const char* legacyConverter;
    const char* windowsConverter;
    bool doubleByte;
};

// Scripts without an ICU table of their own take the nearest one: the Mac Japanese, Chinese and
// Korean encodings are supersets of Shift_JIS, Big5, EUC-KR and GB2312 in everything but a few
// vendor symbols.
const ScriptCodePages kScripts[] = {
    {0, "mac_roman", "macos-0_2-10.2", "windows-1252", false},
    {1, "mac_japanese", "Shift_JIS", "windows-932", true},
    {2, "mac_chinesetrad", "Big5", "windows-950", true},
    {3, "mac_korean", "EUC-KR", "windows-949", true},
    {6, "mac_greek", "macos-6_2-10.4", "windows-1253", false},
    {7, "mac_cyrillic", "macos-7_3-10.2", "windows-1251", false},
    {25, "mac_chinesesimp", "GB2312", "windows-936", true},
    {29, "mac_centraleurroman", "macos-29-10.2", "windows-1250", false},
};

void PutBE16(std::vector<uint8_t>& out, size_t at, uint16_t v)
{
    out[at] = uint8_t(v >> 8);
    out[at + 1] = uint8_t(v);
}

void PutBE32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = uint8_t(v >> 24);
    out[at + 1] = uint8_t(v >> 16);
    out[at + 2] = uint8_t(v >> 8);
    out[at + 3] = uint8_t(v);
}

UConverter* OpenStrict(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(name, &status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "GenCodePages: no ICU converter '%s': %s\n", name, u_errorName(status));
        return nullptr;
    }
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return cnv;
}

// Bytes to one UTF-16 unit; 0 when the bytes are not one complete BMP character.
bool ToUnit(UConverter* cnv, const char* bytes, int length, UChar& unit, UErrorCode& status)
{
    UChar out[4];
    status = U_ZERO_ERROR;
    ucnv_reset(cnv);
    int32_t n = ucnv_toUChars(cnv, out, 4, bytes, length, &status);
    if (U_FAILURE(status) || n != 1)
        return false;
    unit = out[0];
    return true;
}

// One UTF-16 unit to bytes; the number of bytes, 0 when not representable.
int FromUnit(UConverter* cnv, UChar unit, uint8_t bytes[8])
{
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(cnv);
    int32_t n = ucnv_fromUChars(cnv, reinterpret_cast<char*>(bytes), 8, &unit, 1, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return 0;
    return n;
}

void AppendTableHeader(std::vector<uint8_t>& out, uint16_t kind)
{
    size_t at = out.size();
    out.resize(at + 12, 0);
    PutBE16(out, at + 8, kind);
}

void AppendSingleToUnicode(std::vector<uint8_t>& out, UConverter* cnv)
{
    size_t at = out.size();
    out.resize(at + 512, 0);
    for (int b = 0; b < 256; ++b) {
        char byte = char(b);
        UChar unit = 0xFFFD;
        UErrorCode status;
        if (!ToUnit(cnv, &byte, 1, unit, status))
            unit = 0xFFFD;
        PutBE16(out, at + 2 * size_t(b), unit);
    }
}

void AppendSingleFromUnicode(std::vector<uint8_t>& out, UConverter* cnv)
{
    size_t at = out.size();
    out.resize(at + 65536, 0);
    for (uint32_t u = 1; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        uint8_t bytes[8];
        if (FromUnit(cnv, UChar(u), bytes) == 1)
            out[at + u] = bytes[0];
    }
}

void AppendDoubleToUnicode(std::vector<uint8_t>& out, UConverter* cnv)
{
    size_t flagsAt = out.size();
    size_t unitsAt = flagsAt + 512;
    out.resize(unitsAt + 2 * 65536, 0);
    for (int b = 0; b < 256; ++b) {
        char byte = char(b);
        UChar unit = 0;
        UErrorCode status;
        if (ToUnit(cnv, &byte, 1, unit, status)) {
            PutBE16(out, unitsAt + 2 * size_t(b), unit);
        } else if (status == U_TRUNCATED_CHAR_FOUND && b >= 0x80) {
            out[flagsAt + size_t(b)] = 1;
            for (int t = 0; t < 256; ++t) {
                char pair[2] = {char(b), char(t)};
                if (ToUnit(cnv, pair, 2, unit, status))
                    PutBE16(out, unitsAt + 2 * (size_t(b) * 256 + size_t(t)), unit);
            }
        }
    }
}

void AppendDoubleFromUnicode(std::vector<uint8_t>& out, UConverter* cnv)
{
    size_t at = out.size();
    out.resize(at + 2 * 65536, 0);
    for (uint32_t u = 1; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        uint8_t bytes[8];
        int n = FromUnit(cnv, UChar(u), bytes);
        uint16_t entry = 0;
        if (n == 1 && bytes[0] != 0)
            entry = bytes[0];
        else if (n == 2 && bytes[0] != 0)
            entry = uint16_t((bytes[0] << 8) | bytes[1]);
        PutBE16(out, at + 2 * size_t(u), entry);
    }
}

bool WriteScriptFile(const std::string& folder, const ScriptCodePages& s)
{
    UConverter* legacy = OpenStrict(s.legacyConverter);
    UConverter* windows = OpenStrict(s.windowsConverter);
    if (legacy == nullptr || windows == nullptr) {
        if (legacy)
            ucnv_close(legacy);
        if (windows)
            ucnv_close(windows);
        return false;
    }
    const uint16_t kind = s.doubleByte ? 2 : 1;
    std::vector<uint8_t> out(44, 0);
    out[0] = 'U';
    out[1] = 'C';
    out[2] = 'V';
    out[3] = 'T';
    PutBE32(out, 4, 1);
    PutBE32(out, 8, s.script);

    const size_t slots[4] = {12, 16, 20, 24};
    UConverter* sources[4] = {legacy, legacy, windows, windows};
    for (int table = 0; table < 4; ++table) {
        PutBE32(out, slots[table], uint32_t(out.size()));
        AppendTableHeader(out, kind);
        const bool toUnicode = (table % 2) == 0;
        if (s.doubleByte)
            toUnicode ? AppendDoubleToUnicode(out, sources[table]) : AppendDoubleFromUnicode(out, sources[table]);
        else
            toUnicode ? AppendSingleToUnicode(out, sources[table]) : AppendSingleFromUnicode(out, sources[table]);
    }
    ucnv_close(legacy);
    ucnv_close(windows);

    std::string path = folder + "/" + s.fileName + ".ucvt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "GenCodePages: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    ok = (std::fclose(file) == 0) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: GenCodePages <output folder>\n");
        return 2;
    }
    for (const ScriptCodePages& s : kScripts) {
        if (!WriteScriptFile(argv[1], s))
            return 1;
    }
    return 0;
}
