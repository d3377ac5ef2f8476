// Tokenised formulas (calcrec): block layout, token kinds and sizes, walking, string encodings.
//
// Block layout (a legacy handle; numbers in native byte order):
//   0   u16  reserved, 0
//   2   s16  length in bytes of the token stream at 16
//   4   4    reserved, 0
//   8   3 x u16  tag 0x5645 0x5253 0x494F
//   14  u16  format version: 13 (strings in UTF-8); 12 or less: strings in the legacy code page
//   16  the tokens, each: kind byte, flags byte, payload; every token has an even size
// A created block is at least 24 bytes and zero beyond the stream. Reading at or past the stream
// length gives the end token (kind 8); the stream stores no end token.
#pragma once

#include <cstdint>
#include <cstring>

#include "language/text/TokenStrings.h"
#include "platform/carbon/Forward.h"
#include "platform/carbon/LegacyHandles.h"

namespace qov {
class VString;
}
class VUniToMacConverter;

using calcrec = Handle;

enum : uint8_t {
    operation = 0,
    fonction = 1,
    constante = 2,
    xcritere = 3,
    pareng = 4,
    parend = 5,
    virgule = 6,
    assigne = 7,
    plusrien = 8,
    variab = 9,
    ordre = 10,
    xproc = 11,
    spec1 = 12,
    parametre = 13,
    tantque = 14,
    fintant = 15,
    si = 16,
    sinon = 17,
    finsi = 18,
    caseof = 19,
    deuxpoint = 20,
    endcase = 21,
    externzq = 22,
    comment = 23,
    leftbracket = 24,
    rightbracket = 25,
    localvar = 26,
    errchar = 27,
    pointeur = 28,
    pour = 29,
    finpour = 30,
    repeter = 31,
    jusqua = 32,
    leftstring = 33,
    rightstring = 34,
    globglobvar = 35,
    xconstant = 36,
    beginSQL = 37,
    endSQL = 38,
    codeSQL = 39,
    unused = 40,
    tokenMember = 41,
    tokenVariable = 42,
    tokenLeftSubscript = 43,
    tokenRightSubscript = 44,
    tokenForEach = 46,
    tokenEndForEach = 47,
    tokenUse = 49,
    tokenEndUse = 50,
    lastTokenConst = 51,
};

constexpr int16_t kFormulaHeaderSize = 16;
constexpr int16_t kFormulaMinimumSize = 24;
constexpr uint16_t kFormulaVersionUnicode = 13;
constexpr uint16_t kFormulaTag[3] = {0x5645, 0x5253, 0x494F};

// One token in memory: the stored layout, except that a real constant holds an 8-byte double at
// offset 4 instead of the 10-byte extended real.
struct champoper {
    uint8_t kind;
    uint8_t flags;
    uint8_t payload[260];

    uint8_t* Bytes() { return &kind; }
    const uint8_t* Bytes() const { return &kind; }
    // Byte-level access by token offset (0 is the kind).
    uint8_t& At(int offset) { return Bytes()[offset]; }
    uint8_t At(int offset) const { return Bytes()[offset]; }
    // Inline: the evaluator reads them for every token.
    int16_t GetWord(int offset) const
    {
        int16_t v;
        std::memcpy(&v, Bytes() + offset, 2);
        return v;
    }
    void SetWord(int offset, int16_t value) { std::memcpy(Bytes() + offset, &value, 2); }
    int32_t GetLong(int offset) const
    {
        int32_t v;
        std::memcpy(&v, Bytes() + offset, 4);
        return v;
    }
    void SetLong(int offset, int32_t value) { std::memcpy(Bytes() + offset, &value, 4); }
    // A real constant's value.
    double GetReal() const
    {
        double v;
        std::memcpy(&v, Bytes() + 4, 8);
        return v;
    }
    void SetReal(double value) { std::memcpy(Bytes() + 4, &value, 8); }
};

static_assert(sizeof(champoper) == 262, "a token record is 262 bytes");

const char* tokenTypeName(int kind);

calcrec CreateFormula();
void DisposeFormula(calcrec& formula);
// The length of the formula's token stream, never beyond its block; 0 for none. Inline: read
// for every line and token the interpreter takes.
inline int16_t GetFormulaStreamLength(calcrec formula)
{
    const int32_t size = GetHandleSize(formula);
    if (size < kFormulaHeaderSize)
        return 0;
    int16_t length;
    std::memcpy(&length, *formula + 2, 2);
    const int32_t room = size - kFormulaHeaderSize;
    if (length < 0)
        return 0;
    return length > room ? int16_t(room) : length;
}

// Stored size of a token given in record form; 0 for an invalid kind or constant sub-kind.
int16_t GetTokenSize(const champoper& token);
// The stored size of a string of that length: its length byte and its bytes, made even.
inline int16_t FormulaEvenString(int length)
{
    return int16_t((length + 2) & ~1);
}

// Stored size of a token in stored form, reading at most available bytes; 0 when invalid or cut.
// Inline: the evaluator and the statement loop ask it for every token they read.
inline int16_t GetStoredTokenSize(const uint8_t* token, int32_t available)
{
    if (available < 2)
        return 0;
    int32_t size = 2;
    switch (token[0]) {
        case operation: case fonction: case parametre:
            size = 4;
            break;
        case constante:
            if (available < 4)
                return 0;
            switch (token[2]) {
                case 0:
                    if (available < 5)
                        return 0;
                    size = 4 + FormulaEvenString(token[4]);
                    break;
                case 1: size = 14; break;
                case 4: size = 10; break;
                case 9: case 11: size = 8; break;
                case 25: size = 12; break;
                default: return 0;
            }
            break;
        case xcritere: {
            if (available < 8)
                return 0;
            int16_t n;
            std::memcpy(&n, token + 6, 2);
            if (n < 0 || n > 5)
                return 0;
            size = 8 + 2 * n;
            break;
        }
        case variab: case xproc: case externzq: case localvar: case globglobvar: case xconstant: case tokenMember:
            if (available < 3)
                return 0;
            size = 2 + FormulaEvenString(token[2]);
            break;
        case comment: case errchar: case codeSQL:
            if (available < 5)
                return 0;
            size = 4 + FormulaEvenString(token[4]);
            break;
        case plusrien: case ordre: case unused: case tokenVariable: case 45: case 48:
            return 0;
        default:
            if (token[0] > tokenEndUse)
                return 0;
            break;
    }
    return size <= available ? int16_t(size) : 0;
}

void getchamp(calcrec formula, champoper* token, int16_t& position);
void get2champ(calcrec formula, const champoper*& token, int16_t& position);

// Walks the tokens of a formula from a position, each read in record form:
//     VZqTokenWalk walk(formula);
//     for (champoper token; walk.Next(token);) ...
// The end token is never given. GetPosition is where the token to read next starts.
class VZqTokenWalk {
public:
    explicit VZqTokenWalk(calcrec formula, int16_t position = 0) : fFormula(formula), fPosition(position) {}
    // False at the end of the formula.
    bool Next(champoper& token)
    {
        getchamp(fFormula, &token, fPosition);
        return token.kind != plusrien;
    }
    int16_t GetPosition() const { return fPosition; }

private:
    calcrec fFormula;
    int16_t fPosition;
};
// Whether two variable tokens (kinds 9, 26, 35: a name after the length byte at offset 2) name the
// same variable as written. Tokens read in place are only as long as their name: the lengths are
// compared before any name byte.
bool SameVariableToken(const champoper& a, const champoper& b);
void clearfilfield(calcrec formula, int16_t position);

bool IsCCZqUnicode(const void* data, int32_t size);

// Convert every string of a formula in place; the version word is not changed.
void ConvertAsciiFormulaToUnicode(calcrec formula);
void ConvertUnicodeFormulaToAscii(calcrec formula);
// A new formula in the current layout from one in the older layout (strings converted to UTF-8).
calcrec ConvertFormulaFrom55(calcrec formula);

// Converts the string at byte offset stringOffset of the token at position in place, resizing the
// block when its even-rounded room changes; the source bytes that did not fit are given in
// *leftover when asked. False when the block cannot be resized (nothing changes then).
bool ConvertTokenString(calcrec formula, int16_t& position, int stringOffset, bool toUnicode, int32_t* leftover);
// After the short string constant at position, inserts "+" and a new constant for each further
// piece of the leftover (the last leftover bytes of original); moves position past them.
bool InsertPlusStringTokens(calcrec formula, int16_t& position, const uint8_t* original, int32_t leftover,
                            bool toUnicode);
