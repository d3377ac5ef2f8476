// The legacy code-page converter, legacy string and text-handle conversions, legacy comparison.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VInlineString;
using MultiByteCode = sLONG;  // a legacy script code: 0 Roman, 1 Japanese, 2 traditional Chinese …
}  // namespace qov

// On when the system's script is not the Roman script: legacy strings are then cut with care for
// two-byte characters.
extern uint8_t scriptmanager;

// The tables of one converter file, loaded whole. The file is found in the "Language Support"
// folder of the application's resources (see SetLanguageSupportFolder).
class VConverterData : public qov::VObject, public qov::IRefCountable {
public:
    explicit VConverterData(qov::MultiByteCode script) : fScript(script) {}

    bool Load();
    qov::MultiByteCode GetScript() const { return fScript; }
    uint16_t GetKind() const { return fKind; }
    bool IsSingleByte() const { return fKind == 1; }
    const uint8_t* GetTable(int index) const { return fData.data() + fTables[index]; }

    // Table indexes, in the order the legacy toolbox expects them.
    enum { kMacToUni = 0, kUniToMac = 1, kUniToWin = 2, kWinToUni = 3 };

    // Where converter files are looked for; by default $ZQ_RESOURCES/Language Support, else the
    // folder the build generated. Set by the application at start-up.
    static void SetLanguageSupportFolder(const std::string& folder);
    static std::string GetLanguageSupportFolder();

private:
    // The path of this data's file, or empty when none serves the script.
    std::string _RetainDataFile() const;

    qov::MultiByteCode fScript;
    uint16_t fKind = 0;
    std::vector<uint8_t> fData;
    uint32_t fTables[4] = {};
};

namespace qov {
struct VInlineString;
}
using ZqUnicodeText = qov::VInlineString;

class VUniToMacConverter : public qov::VObject, public qov::IRefCountable {
public:
    // A new converter for the script (the caller releases it), or null when no data can be loaded.
    static VUniToMacConverter* CreateWithScript(qov::MultiByteCode script);
    static qov::MultiByteCode GetScriptFromDialect(uint32_t dialect);

    // The converter of a script, made on first use and kept for the life of the program (not
    // retained for the caller); null when none can be made (a later call tries again).
    static VUniToMacConverter* GetForScript(qov::MultiByteCode script);
    // The application's converter: that of the script chosen at start-up (by default the script
    // of the default dialect).
    static VUniToMacConverter* GetApplicationConverter();
    static void SetApplicationScript(qov::MultiByteCode script);

    qov::MultiByteCode GetScript() const { return fScript; }

    // Legacy (or Windows) bytes to UTF-16; true when the whole source was converted.
    bool Mac2Uni(const uint8_t*& source, qov::UniChar*& destination, const qov::UniChar* destinationEnd,
                 int32_t sourceLength) const;
    bool Ansi2Uni(const uint8_t*& source, qov::UniChar*& destination, const qov::UniChar* destinationEnd,
                  int32_t sourceLength) const;
    // count UTF-16 units to legacy (or Windows) bytes; true when all were converted.
    bool Uni2Mac(const qov::UniChar*& source, uint8_t*& destination, const uint8_t* destinationEnd, int32_t count) const;
    bool Uni2Ansi(const qov::UniChar*& source, uint8_t*& destination, const uint8_t* destinationEnd, int32_t count) const;

    // A 16-bit 1 and the four table addresses, for the legacy toolbox.
    void GetPELMData(void* buffer) const;

    ~VUniToMacConverter() override;

private:
    VUniToMacConverter(qov::MultiByteCode script, VConverterData* data);

    bool _ToUnicode(const uint8_t* table, const uint8_t*& source, qov::UniChar*& destination,
                    const qov::UniChar* destinationEnd, int32_t sourceLength) const;
    bool _FromUnicode(const uint8_t* table, bool windows, const qov::UniChar*& source, uint8_t*& destination,
                      const uint8_t* destinationEnd, int32_t count) const;

    qov::MultiByteCode fScript;
    VConverterData* fData;
};

// Legacy bytes to a toolbox string; true when all bytes were converted.
bool MacStringToVString(const uint8_t* bytes, int32_t length, qov::VString& string, const VUniToMacConverter* converter);
bool MacStringToVString(const uint8_t* bytes, int32_t length, qov::VString& string);
inline bool MacStringToVString(const char* bytes, int32_t length, qov::VString& string)
{
    return MacStringToVString(reinterpret_cast<const uint8_t*>(bytes), length, string);
}

// A new legacy text handle (at most 32,000 bytes) holding the string; 0, or -3 when it cannot be
// allocated. An empty string gives no handle and 0.
int16_t VStringToZqTextHandle(const qov::VString& string, Handle& handle);
int16_t VStringToZqTextHandle(const ZqUnicodeText& text, Handle& handle);
// The same into an existing handle, which is resized; 0, or -3 when there is none or it cannot be
// resized.
int16_t VStringToExistingZqTextHandle(const qov::VString& string, Handle handle);
int16_t VStringToZqTextHandleUnbounded(const qov::VString& string, Handle handle);

// A length-prefixed string of at most size - 1 (and 255) bytes. Returns 0.
int16_t VStringToMacPString(const qov::VString& string, uint8_t* buffer, int32_t size);
int16_t VStringToMacPString(const ZqUnicodeText& text, uint8_t* buffer, int32_t size, bool unused);
// The same from raw UTF-16 units; true when every unit fitted.
bool UniCharsToMacPString(const qov::UniChar* units, int32_t length, uint8_t* buffer, int32_t size);

// The code of the first character of legacy bytes (one or two bytes read big-endian).
uint32_t firstAsciiDoubleByteValue(const uint8_t* bytes, int32_t length);
// Cuts a length-prefixed string to at most n bytes without splitting a two-byte character.
void _truncate(uint8_t* string, int32_t n);

// 0 equal, 1 left sorts after right, 2 left sorts before. With like, "@" is a wildcard and case
// and accents are ignored.
int16_t CompareStringZq(const uint8_t* left, const uint8_t* right, int32_t leftLength, int32_t rightLength, bool like);
