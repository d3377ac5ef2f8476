// Legacy code-page converter over the generated "UCVT" files, and the legacy string conversions.
#include "language/text/LegacyCodePage.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "language/text/LegacyStrings.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/strings/VInlineString.h"

#ifndef ZQ_DEFAULT_LANGUAGE_SUPPORT_DIR
#define ZQ_DEFAULT_LANGUAGE_SUPPORT_DIR ""
#endif

uint8_t scriptmanager = 0;

namespace {

constexpr int kConverterHeaderSize = 44;
constexpr uint8_t kUnmappable = '?';

std::mutex sConverterFolderMutex;
std::string sConverterFolder;

inline uint32_t CodePageReadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint16_t CodePageReadBE16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

bool CodePageBeginsWithMac(const std::string& name)
{
    // The file names are ASCII; compare without case as the begins-with test without diacritics does.
    return name.size() >= 4 && (name[0] == 'm' || name[0] == 'M') && (name[1] == 'a' || name[1] == 'A') &&
           (name[2] == 'c' || name[2] == 'C') && name[3] == '_';
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Converter data

void VConverterData::SetLanguageSupportFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(sConverterFolderMutex);
    sConverterFolder = folder;
}

std::string VConverterData::GetLanguageSupportFolder()
{
    std::lock_guard<std::mutex> lock(sConverterFolderMutex);
    if (!sConverterFolder.empty())
        return sConverterFolder;
    if (const char* resources = std::getenv("ZQ_RESOURCES"); resources && *resources)
        return std::string(resources) + "/Language Support";
    return ZQ_DEFAULT_LANGUAGE_SUPPORT_DIR;
}

std::string VConverterData::_RetainDataFile() const
{
    namespace fs = std::filesystem;
    const std::string folder = GetLanguageSupportFolder();
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return {};

    // The folder's order is the order of the names.
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());

    std::vector<fs::path> candidates;
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        uint8_t header[kConverterHeaderSize];
        if (!in.read(reinterpret_cast<char*>(header), sizeof header))
            continue;
        if (std::memcmp(header, "UCVT", 4) == 0 && CodePageReadBE32(header + 8) == uint32_t(fScript))
            candidates.push_back(path);
    }
    if (candidates.empty())
        return {};
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        if (CodePageBeginsWithMac(it->filename().string()))
            return it->string();
    }
    return candidates.front().string();
}

bool VConverterData::Load()
{
    const std::string path = _RetainDataFile();
    if (path.empty())
        return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < kConverterHeaderSize)
        return false;
    std::vector<uint8_t> data;
    try {
        data.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(data.data()), size))
        return false;
    if (std::memcmp(data.data(), "UCVT", 4) != 0)
        return false;

    // Header slots: legacy→Unicode, Unicode→legacy, Windows→Unicode, Unicode→Windows.
    const uint32_t macToUni = CodePageReadBE32(&data[12]);
    const uint32_t uniToMac = CodePageReadBE32(&data[16]);
    const uint32_t winToUni = CodePageReadBE32(&data[20]);
    const uint32_t uniToWin = CodePageReadBE32(&data[24]);
    if (uniToMac + 12 > data.size())
        return false;
    const uint16_t kind = CodePageReadBE16(&data[uniToMac + 8]);

    // Every table must lie inside the file, whatever it claims.
    const size_t toUniSize = kind == 1 ? 512 : 512 + 2 * 65536;
    const size_t fromUniSize = kind == 1 ? 65536 : 2 * 65536;
    auto fits = [&](uint32_t offset, size_t tableSize) { return size_t(offset) + 12 + tableSize <= data.size(); };
    if (!fits(macToUni, toUniSize) || !fits(uniToMac, fromUniSize) || !fits(winToUni, toUniSize) ||
        !fits(uniToWin, fromUniSize))
        return false;

    fKind = kind;
    fTables[kMacToUni] = macToUni + 12;
    fTables[kUniToMac] = uniToMac + 12;
    fTables[kUniToWin] = uniToWin + 12;
    fTables[kWinToUni] = winToUni + 12;
    fData = std::move(data);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Converter

VUniToMacConverter::VUniToMacConverter(qov::MultiByteCode script, VConverterData* data)
    : fScript(script), fData(qov::RetainRefCountable(data))
{
}

VUniToMacConverter::~VUniToMacConverter()
{
    qov::ReleaseRefCountable(&fData);
}

VUniToMacConverter* VUniToMacConverter::CreateWithScript(qov::MultiByteCode script)
{
    VConverterData* data = new VConverterData(script);
    VUniToMacConverter* converter = nullptr;
    if (data->Load())
        converter = new VUniToMacConverter(script, data);
    data->Release();
    return converter;
}

qov::MultiByteCode VUniToMacConverter::GetScriptFromDialect(uint32_t dialect)
{
    // Legacy scripts of the languages that do not use the Roman one, by primary language.
    struct ScriptOfLanguage {
        uint32_t primary;
        qov::MultiByteCode script;
    };
    static const ScriptOfLanguage kScripts[] = {
        {0x11, 1},                                       // Japanese
        {0x12, 3},                                       // Korean
        {0x01, 4},                                       // Arabic
        {0x0D, 5},                                       // Hebrew
        {0x08, 6},                                       // Greek
        {0x19, 7}, {0x22, 7}, {0x02, 7}, {0x23, 7},      // Russian, Ukrainian, Bulgarian, Belarusian
        {0x1E, 21},                                      // Thai
        {0x05, 29}, {0x15, 29}, {0x0E, 29}, {0x1B, 29},  // Czech, Polish, Hungarian, Slovak
        {0x24, 29}, {0x1A, 29},                          // Slovenian, Croatian
    };
    if (dialect == 0 || dialect == 0xFFFFFFFFu || dialect == 0xFFFFFFFEu)
        dialect = 1033;
    // Chinese: the traditional script for Taiwan, Hong Kong and Macao, else the simplified one.
    switch (dialect) {
        case 0x0404:
        case 0x0C04:
        case 0x1404:
            return 2;
        case 0x0804:
        case 0x1004:
            return 25;
        case 0x0C1A:  // Serbian in Cyrillic
            return 7;
        default:
            break;
    }
    const uint32_t primary = dialect & 0x3FF;
    if (primary == 0x04)
        return 25;
    for (const ScriptOfLanguage& entry : kScripts) {
        if (entry.primary == primary)
            return entry.script;
    }
    return 0;
}

VUniToMacConverter* VUniToMacConverter::GetForScript(qov::MultiByteCode script)
{
    static std::mutex sMutex;
    static std::map<qov::MultiByteCode, qov::VRefPtr<VUniToMacConverter>> sConverters;
    std::lock_guard<std::mutex> lock(sMutex);
    auto found = sConverters.find(script);
    if (found != sConverters.end())
        return found->second.Get();
    VUniToMacConverter* converter = CreateWithScript(script);
    if (converter == nullptr)
        return nullptr;
    sConverters.emplace(script, qov::VRefPtr<VUniToMacConverter>(converter, qov::VRefPtr<VUniToMacConverter>::AdoptTag{}));
    return converter;
}

namespace {

std::atomic<qov::MultiByteCode> sApplicationScript{-1};

}  // namespace

void VUniToMacConverter::SetApplicationScript(qov::MultiByteCode script)
{
    sApplicationScript = script;
}

VUniToMacConverter* VUniToMacConverter::GetApplicationConverter()
{
    qov::MultiByteCode script = sApplicationScript;
    if (script < 0)
        script = GetScriptFromDialect(0);
    return GetForScript(script);
}

bool VUniToMacConverter::_ToUnicode(const uint8_t* table, const uint8_t*& source, qov::UniChar*& destination,
                                    const qov::UniChar* destinationEnd, int32_t sourceLength) const
{
    if (sourceLength < 1)
        return true;
    const uint8_t* end = source + sourceLength;
    if (fData->IsSingleByte()) {
        while (destination < destinationEnd) {
            *destination++ = CodePageReadBE16(table + 2 * size_t(*source++));
            if (source == end)
                return true;
        }
        return false;
    }
    const uint8_t* leadFlags = table;
    const uint8_t* units = table + 512;
    while (destination < destinationEnd) {
        uint32_t code = *source++;
        if (code >= 128) {
            if (leadFlags[code] != 0) {
                // A lead byte that ends the input is half a character: dropped, never read past.
                if (source >= end)
                    return true;
                code = (code << 8) | *source++;
            }
            *destination++ = CodePageReadBE16(units + 2 * size_t(code));
        } else {
            *destination++ = qov::UniChar(code);
        }
        if (source >= end)
            return true;
    }
    return false;
}

bool VUniToMacConverter::_FromUnicode(const uint8_t* table, bool windows, const qov::UniChar*& source,
                                      uint8_t*& destination, const uint8_t* destinationEnd, int32_t count) const
{
    const qov::UniChar* end = source + std::max<int32_t>(count, 0);
    const bool single = fData->IsSingleByte();
    while (source < end) {
        if (destination >= destinationEnd)
            return false;
        const qov::UniChar unit = *source;
        if (unit == 0x2028 || unit == 0x2029) {
            if (windows) {
                if (destinationEnd - destination < 2)
                    return false;  // the unit stays unconverted
                *destination++ = 13;
                *destination++ = 10;
            } else {
                *destination++ = 13;
            }
            ++source;
            continue;
        }
        if (single) {
            uint8_t byte = table[unit];
            if (byte == 0 && unit != 0)
                byte = kUnmappable;
            *destination++ = byte;
            ++source;
            continue;
        }
        if (unit < 128) {
            *destination++ = uint8_t(unit);
            ++source;
            continue;
        }
        const uint16_t entry = CodePageReadBE16(table + 2 * size_t(unit));
        if (entry == 0) {
            *destination++ = kUnmappable;
        } else if (entry <= 255) {
            *destination++ = uint8_t(entry);
        } else {
            if (destinationEnd - destination < 2)
                return false;  // a two-byte character never goes half into the destination
            *destination++ = uint8_t(entry >> 8);
            *destination++ = uint8_t(entry);
        }
        ++source;
    }
    return true;
}

bool VUniToMacConverter::Mac2Uni(const uint8_t*& source, qov::UniChar*& destination,
                                 const qov::UniChar* destinationEnd, int32_t sourceLength) const
{
    return _ToUnicode(fData->GetTable(VConverterData::kMacToUni), source, destination, destinationEnd, sourceLength);
}

bool VUniToMacConverter::Ansi2Uni(const uint8_t*& source, qov::UniChar*& destination,
                                  const qov::UniChar* destinationEnd, int32_t sourceLength) const
{
    return _ToUnicode(fData->GetTable(VConverterData::kWinToUni), source, destination, destinationEnd, sourceLength);
}

bool VUniToMacConverter::Uni2Mac(const qov::UniChar*& source, uint8_t*& destination, const uint8_t* destinationEnd,
                                 int32_t count) const
{
    return _FromUnicode(fData->GetTable(VConverterData::kUniToMac), false, source, destination, destinationEnd, count);
}

bool VUniToMacConverter::Uni2Ansi(const qov::UniChar*& source, uint8_t*& destination, const uint8_t* destinationEnd,
                                  int32_t count) const
{
    return _FromUnicode(fData->GetTable(VConverterData::kUniToWin), true, source, destination, destinationEnd, count);
}

void VUniToMacConverter::GetPELMData(void* buffer) const
{
    struct {
        uint16_t one;
        const uint8_t* tables[4];
    } data{1,
           {fData->GetTable(VConverterData::kMacToUni), fData->GetTable(VConverterData::kUniToMac),
            fData->GetTable(VConverterData::kUniToWin), fData->GetTable(VConverterData::kWinToUni)}};
    std::memcpy(buffer, &data, sizeof data);
}

// ---------------------------------------------------------------------------------------------
// Conversions

bool MacStringToVString(const uint8_t* bytes, int32_t length, qov::VString& string, const VUniToMacConverter* converter)
{
    if (length <= 0) {
        string.Clear();
        return true;
    }
    if (converter == nullptr) {
        // Without converter data the bytes are read as Latin-1 rather than lost.
        qov::UniChar* out = string.GetCPointerForWrite(length);
        if (out == nullptr) {
            string.Clear();
            return false;
        }
        for (int32_t i = 0; i < length; ++i)
            out[i] = bytes[i];
        string.Validate(length);
        return true;
    }
    // Each legacy character gives one UTF-16 unit, so length units are always enough.
    qov::UniChar* out = string.GetCPointerForWrite(length);
    if (out == nullptr) {
        string.Clear();
        return false;
    }
    qov::UniChar* cursor = out;
    const uint8_t* source = bytes;
    bool done = converter->Mac2Uni(source, cursor, out + length, length);
    string.Validate(qov::VIndex(cursor - out));
    return done;
}

bool MacStringToVString(const uint8_t* bytes, int32_t length, qov::VString& string)
{
    return MacStringToVString(bytes, length, string, VUniToMacConverter::GetApplicationConverter());
}

namespace {

// Unicode to legacy bytes with the application's converter; without one, Latin-1 with "?".
bool CodePageUniToMac(const qov::UniChar*& source, uint8_t*& destination, const uint8_t* destinationEnd, int32_t count)
{
    if (const VUniToMacConverter* converter = VUniToMacConverter::GetApplicationConverter())
        return converter->Uni2Mac(source, destination, destinationEnd, count);
    const qov::UniChar* end = source + count;
    while (source < end) {
        if (destination >= destinationEnd)
            return false;
        *destination++ = *source < 256 ? uint8_t(*source) : kUnmappable;
        ++source;
    }
    return true;
}

int32_t CodePageTextHandleRoom(int32_t length)
{
    return int32_t(std::min<int64_t>(kMaxLegacyTextLength, 4 * int64_t(length) + 10));
}

}  // namespace

int16_t VStringToZqTextHandle(const qov::VString& string, Handle& handle)
{
    handle = nullptr;
    const int32_t length = string.GetLength();
    if (length == 0)
        return 0;
    Handle h = nouvhandle(CodePageTextHandleRoom(length));
    if (h == nullptr)
        return -3;
    const qov::UniChar* source = string.GetCPointer();
    uint8_t* start = reinterpret_cast<uint8_t*>(*h);
    uint8_t* cursor = start;
    CodePageUniToMac(source, cursor, start + GetHandleSize(h), length);
    const int32_t written = int32_t(cursor - start);
    if (written == 0) {
        effhandle(h);
        return 0;
    }
    sethsize(h, written);
    handle = h;
    return 0;
}

int16_t VStringToZqTextHandle(const ZqUnicodeText& text, Handle& handle)
{
    qov::VString string;
    text.GetString(string);
    return VStringToZqTextHandle(string, handle);
}

int16_t VStringToMacPString(const ZqUnicodeText& text, uint8_t* buffer, int32_t size, bool)
{
    UniCharsToMacPString(text.GetCPointer(), text.fLength, buffer, size);
    return 0;
}

int16_t VStringToExistingZqTextHandle(const qov::VString& string, Handle handle)
{
    if (handle == nullptr)
        return -3;
    const int32_t length = string.GetLength();
    if (sethsize(handle, CodePageTextHandleRoom(length)) != 0)
        return -3;
    const qov::UniChar* source = string.GetCPointer();
    uint8_t* start = reinterpret_cast<uint8_t*>(*handle);
    uint8_t* cursor = start;
    // The last byte is kept free, as the legacy callers expect.
    CodePageUniToMac(source, cursor, start + std::max(0, GetHandleSize(handle) - 1), length);
    const int32_t written = std::min<int32_t>(int32_t(cursor - start), kMaxLegacyTextLength);
    if (sethsize(handle, written) != 0)
        return -3;
    return 0;
}

int16_t VStringToZqTextHandleUnbounded(const qov::VString& string, Handle handle)
{
    return VStringToExistingZqTextHandle(string, handle);
}

bool UniCharsToMacPString(const qov::UniChar* units, int32_t length, uint8_t* buffer, int32_t size)
{
    if (size <= 0)
        return false;
    const int32_t room = std::min<int32_t>(size - 1, 255);
    uint8_t* cursor = buffer + 1;
    bool all = true;
    if (length > 0 && units != nullptr)
        all = CodePageUniToMac(units, cursor, buffer + 1 + room, length);
    buffer[0] = uint8_t(cursor - (buffer + 1));
    return all;
}

int16_t VStringToMacPString(const qov::VString& string, uint8_t* buffer, int32_t size)
{
    UniCharsToMacPString(string.GetCPointer(), string.GetLength(), buffer, size);
    return 0;
}

uint32_t firstAsciiDoubleByteValue(const uint8_t* bytes, int32_t length)
{
    if (length <= 0)
        return 0;
    if (!scriptmanager || bytes[0] < 128)
        return bytes[0];
    // Convert the first character and back: its legacy form tells how many bytes it took.
    qov::UniChar unit;
    qov::UniChar* cursor = &unit;
    const uint8_t* source = bytes;
    const VUniToMacConverter* converter = VUniToMacConverter::GetApplicationConverter();
    if (converter == nullptr)
        return bytes[0];
    converter->Mac2Uni(source, cursor, &unit + 1, length);
    const int32_t used = int32_t(source - bytes);
    if (cursor == &unit || used > length)
        return 0;
    return used == 2 ? (uint32_t(bytes[0]) << 8) | bytes[1] : bytes[0];
}

void _truncate(uint8_t* string, int32_t n)
{
    if (n < 0)
        n = 0;
    if (n > string[0] || (n == string[0] && !scriptmanager))
        return;
    if (!scriptmanager) {
        string[0] = uint8_t(n);
        return;
    }
    qov::VString text;
    MacStringToVString(string + 1, string[0], text);
    uint8_t buffer[256];
    VStringToMacPString(text, buffer, n + 1);
    std::memcpy(string, buffer, size_t(buffer[0]) + 1);
}

int16_t CompareStringZq(const uint8_t* left, const uint8_t* right, int32_t leftLength, int32_t rightLength, bool like)
{
    qov::VString a;
    qov::VString b;
    MacStringToVString(left, leftLength, a);
    MacStringToVString(right, rightLength, b);
    const qov::CompareResult result = like ? a.CompareToString_Like(b, false) : a.CompareToString(b, true);
    if (result == qov::CR_SMALLER)
        return 2;
    if (result == qov::CR_BIGGER)
        return 1;
    return 0;
}
