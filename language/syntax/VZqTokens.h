// Method token lists: one formula per statement line, the packed 'CCZq' form, and text.
//
// Packed form (numbers in native byte order):
//   0   3 x u16  tag 0x5645 0x5253 0x494F
//   6   u16      version: 13 with UTF-8 strings, 12 with legacy code-page strings
//   8   s16      minus the number of lines
//   10  one record per line: s16 L, then L bytes that are exactly a formula block (its 16-byte
//       header with the stream length at record offset 4, the token stream, and an end token
//       8, 0); L is the stream length plus 18.
#pragma once

#include <cstdint>
#include <vector>

#include "language/syntax/Formula.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VZqDatabase;
class VDBZqTableProxy;
class IZqLanguageVocabulary;

// The most formulas a method text may need.
constexpr int32_t kTokensMaxLines = 32000;
// Error codes of the list routines: legacy numbers of the language's error table.
constexpr int16_t kTokensMalformed = kErrGeneric;
constexpr int16_t kTokensMemory = kErrMemory;
// A method text that needs more formulas than a list may hold.
constexpr int16_t kTokensTooManyLines = -2001;

class VZqTokens : public qov::VObject, public qov::IRefCountable {
public:
    static VZqTokens* Create();
    // Tokenises a method text; null when memory is short or the text needs more than 32,000
    // formulas (error then tells which).
    static VZqTokens* CreateTokens(VDBZqTableProxy* table, const qov::VString& text, int16_t* error = nullptr);
    // overrideObjectSyntax: 0 as the database says, 1 on, 2 off.
    static VZqTokens* CreateTokens(VZqDatabase* database, IZqLanguageVocabulary* language, bool restricted,
                                   VDBZqTableProxy* table, const qov::VString& text, int16_t* error = nullptr,
                                   int overrideObjectSyntax = 0);
    // Reads a packed list; null with the error code on malformed data.
    static VZqTokens* CreateTokens(const void* data, int32_t size, int16_t* error);

    bool AddLine(calcrec formula);
    bool SetLine(int32_t n, calcrec formula);
    bool Pack(std::vector<uint8_t>& buffer, bool unicode, bool swap) const;

    int32_t GetCount() const { return int32_t(fLines.size()); }
    calcrec GetLine(int32_t n) const { return (n < 1 || n > GetCount()) ? nullptr : fLines[size_t(n - 1)]; }
    uint16_t GetVersion() const { return fVersion; }

private:
    VZqTokens() = default;
    ~VZqTokens() override;

    std::vector<calcrec> fLines;
    uint16_t fVersion = 13;
};

// Appends the text of the lines, a carriage return between them.
void tabcalchandleToText(const calcrec* lines, int32_t count, VDBZqTableProxy* table, uint16_t version,
                         qov::VString& text);
