// Tokenised formulas: layout, walking and string conversion.
#include "language/syntax/Formula.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "language/syntax/VZqFormulaBuilder.h"
#include "language/text/LegacyCodePage.h"
#include "platform/carbon/Extended80.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/strings/VString.h"

namespace {

const champoper kFormulaEndToken = {plusrien, 0, {}};

// Offset of a token's convertible string, or 0 when it has none (member names stay as they are).
int FormulaStringOffset(const uint8_t* token)
{
    switch (token[0]) {
        case constante:
            return token[2] == 0 ? 4 : 0;
        case variab: case xproc: case localvar: case globglobvar:
            return 2;
        case externzq: case xconstant:
            // A 5-byte name beginning with byte 2 is a coded reference, not text.
            return (token[2] == 5 && token[3] == 2) ? 0 : 2;
        case comment: case errchar: case codeSQL:
            return 4;
        default:
            return 0;
    }
}

inline uint8_t* FormulaStream(calcrec formula)
{
    return reinterpret_cast<uint8_t*>(*formula) + kFormulaHeaderSize;
}

void FormulaSetStreamLength(calcrec formula, int16_t length)
{
    std::memcpy(*formula + 2, &length, 2);
}

// Resizes the room of one token in place: from at + oldSize, the rest of the stream moves by
// (newSize - oldSize). False when the stream would pass 32,767 bytes or memory is short.
bool FormulaResizeToken(calcrec formula, int16_t at, int oldSize, int newSize)
{
    const int delta = newSize - oldSize;
    if (delta == 0)
        return true;
    const int32_t streamLength = GetFormulaStreamLength(formula);
    const int32_t newLength = streamLength + delta;
    if (newLength > 32767 || newLength < 0)
        return false;
    const int32_t blockSize = GetHandleSize(formula);
    const int32_t neededBlock = kFormulaHeaderSize + newLength;
    if (delta > 0 && neededBlock > blockSize && sethsize(formula, neededBlock) != 0)
        return false;
    uint8_t* stream = FormulaStream(formula);
    std::memmove(stream + at + newSize, stream + at + oldSize, size_t(streamLength - (at + oldSize)));
    if (delta < 0) {
        // Keep the bytes past the stream zero, as a created block has them.
        std::memset(stream + newLength, 0, size_t(-delta));
    }
    FormulaSetStreamLength(formula, int16_t(newLength));
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Kinds and sizes

const char* tokenTypeName(int kind)
{
    static const char* const kNames[] = {
        "operation", "fonction", "constante", "xcritere", "pareng", "parend", "virgule", "assigne", "plusrien",
        "variab", "ordre", "xproc", "spec1", "parametre", "tantque", "fintant", "si", "sinon", "finsi", "caseof",
        "deuxpoint", "endcase", "externzq", "comment", "leftbracket", "rightbracket", "localvar", "errchar",
        "pointeur", "pour", "finpour", "repeter", "jusqua", "leftstring", "rightstring", "globglobvar",
        "xconstant", "beginSQL", "endSQL", "codeSQL", "unused", "tokenMember", "tokenVariable",
        "tokenLeftSubscript", "tokenRightSubscript", "", "tokenForEach", "tokenEndForEach", "", "tokenUse",
        "tokenEndUse", "lastTokenConst"};
    if (kind < 0 || kind > 51)
        return "";
    return kNames[kind];
}

int16_t GetTokenSize(const champoper& token)
{
    return GetStoredTokenSize(token.Bytes(), int32_t(sizeof(champoper)));
}

// ---------------------------------------------------------------------------------------------
// Blocks

calcrec CreateFormula()
{
    calcrec formula = nouvhandle(kFormulaMinimumSize, 0);
    if (formula == nullptr)
        return nullptr;
    std::memcpy(*formula + 8, kFormulaTag, sizeof kFormulaTag);
    std::memcpy(*formula + 14, &kFormulaVersionUnicode, 2);
    return formula;
}

void DisposeFormula(calcrec& formula)
{
    effhandle(&formula);
}

void get2champ(calcrec formula, const champoper*& token, int16_t& position)
{
    const int16_t length = GetFormulaStreamLength(formula);
    if (position < 0 || position >= length) {
        token = &kFormulaEndToken;
        return;
    }
    const uint8_t* at = FormulaStream(formula) + position;
    const int16_t size = GetStoredTokenSize(at, length - position);
    if (size == 0) {
        token = &kFormulaEndToken;
        position = int16_t(position + 2);
        return;
    }
    token = reinterpret_cast<const champoper*>(at);
    position = int16_t(position + size);
}

bool SameVariableToken(const champoper& a, const champoper& b)
{
    // Another kind may be a token of two bytes at the formula's end: only the kind is read first.
    return a.kind == b.kind && a.At(2) == b.At(2) && std::memcmp(a.Bytes() + 3, b.Bytes() + 3, a.At(2)) == 0;
}

void getchamp(calcrec formula, champoper* token, int16_t& position)
{
    const int16_t start = position;
    const champoper* stored = nullptr;
    get2champ(formula, stored, position);
    if (stored == &kFormulaEndToken) {
        token->kind = plusrien;
        token->flags = 0;
        return;
    }
    const int16_t size = int16_t(position - start);
    if (stored->kind == constante && stored->At(2) == 1) {
        std::memcpy(token->Bytes(), stored->Bytes(), 4);
        qov::extended80 x;
        std::memcpy(&x, stored->Bytes() + 4, sizeof x);
        token->SetReal(x80tod(&x));
    } else {
        std::memcpy(token->Bytes(), stored->Bytes(), size_t(size));
    }
}

void clearfilfield(calcrec formula, int16_t position)
{
    if (position >= 0 && position < GetFormulaStreamLength(formula))
        FormulaStream(formula)[position + 1] = 0;
}

bool IsCCZqUnicode(const void* data, int32_t size)
{
    if (data == nullptr || size < 10)
        return false;
    uint16_t words[4];
    std::memcpy(words, data, sizeof words);
    return words[0] == kFormulaTag[0] && words[1] == kFormulaTag[1] && words[2] == kFormulaTag[2] && words[3] > 12;
}

// ---------------------------------------------------------------------------------------------
// Converting the strings of a formula

bool ConvertTokenString(calcrec formula, int16_t& position, int stringOffset, bool toUnicode, int32_t* leftover)
{
    if (leftover)
        *leftover = 0;
    uint8_t* token = FormulaStream(formula) + position;
    const uint8_t* string = token + stringOffset;
    bool ascii = true;
    for (int i = 1; i <= string[0]; ++i)
        ascii = ascii && string[i] < 0x80;
    if (ascii)
        return true;
    uint8_t converted[256];
    int32_t rest = 0;
    const bool ok = toUnicode ? MacPStringToUTF8(string, converted, sizeof converted, &rest)
                              : MacPStringFromUTF8(string, converted, sizeof converted, &rest);
    if (!ok)
        return false;
    const int oldRoom = FormulaEvenString(string[0]);
    const int newRoom = FormulaEvenString(converted[0]);
    const int oldSize = stringOffset + oldRoom;
    if (!FormulaResizeToken(formula, position, oldSize, stringOffset + newRoom))
        return false;
    token = FormulaStream(formula) + position;  // the block may have moved
    std::memset(token + stringOffset, 0, size_t(newRoom));
    std::memcpy(token + stringOffset, converted, size_t(converted[0]) + 1);
    if (leftover)
        *leftover = rest;
    return true;
}

bool InsertPlusStringTokens(calcrec formula, int16_t& position, const uint8_t* original, int32_t leftover,
                            bool toUnicode)
{
    // position is just after the constant. The bytes still to place are the last leftover bytes of
    // the original; each round turns up to 255 of them into "+" and a new constant.
    const int32_t originalLength = original[0];
    leftover = std::min(leftover, originalLength);
    std::vector<uint8_t> remaining(original + 1 + (originalLength - leftover), original + 1 + originalLength);
    while (!remaining.empty()) {
        const int32_t pieceLength = std::min<int32_t>(int32_t(remaining.size()), 255);
        uint8_t piece[256];
        piece[0] = uint8_t(pieceLength);
        std::memcpy(piece + 1, remaining.data(), size_t(pieceLength));
        uint8_t converted[256];
        int32_t rest = 0;
        const bool ok = toUnicode ? MacPStringToUTF8(piece, converted, sizeof converted, &rest)
                                  : MacPStringFromUTF8(piece, converted, sizeof converted, &rest);
        if (!ok || rest >= pieceLength)
            return false;  // nothing of the piece converts: stop rather than loop
        const int constantSize = 4 + FormulaEvenString(converted[0]);
        if (!FormulaResizeToken(formula, position, 0, 4 + constantSize))
            return false;
        uint8_t* at = FormulaStream(formula) + position;
        std::memset(at, 0, size_t(4 + constantSize));
        at[0] = operation;  // operator 0: "+"
        at[4] = constante;  // sub-kind 0: short string
        std::memcpy(at + 8, converted, size_t(converted[0]) + 1);
        position = int16_t(position + 4 + constantSize);
        remaining.erase(remaining.begin(), remaining.begin() + (pieceLength - rest));
    }
    return true;
}

namespace {

void FormulaConvertTokenStrings(calcrec formula, bool toUnicode)
{
    if (formula == nullptr)
        return;
    int16_t position = 0;
    for (;;) {
        const int16_t length = GetFormulaStreamLength(formula);
        if (position >= length)
            break;
        const uint8_t* token = FormulaStream(formula) + position;
        const int16_t size = GetStoredTokenSize(token, length - position);
        if (size == 0)
            break;
        const int offset = FormulaStringOffset(token);
        if (offset == 0) {
            position = int16_t(position + size);
            continue;
        }
        const bool shortStringConstant = token[0] == constante;
        std::vector<uint8_t> original(token + offset, token + offset + token[offset] + 1);
        int32_t leftover = 0;
        if (!ConvertTokenString(formula, position, offset, toUnicode, &leftover)) {
            position = int16_t(position + size);
            continue;
        }
        const uint8_t* converted = FormulaStream(formula) + position;
        position = int16_t(position + GetStoredTokenSize(converted, GetFormulaStreamLength(formula) - position));
        if (shortStringConstant && leftover > 0)
            InsertPlusStringTokens(formula, position, original.data(), leftover, toUnicode);
    }
}

}  // namespace

void ConvertAsciiFormulaToUnicode(calcrec formula)
{
    FormulaConvertTokenStrings(formula, true);
}

void ConvertUnicodeFormulaToAscii(calcrec formula)
{
    FormulaConvertTokenStrings(formula, false);
}

calcrec ConvertFormulaFrom55(calcrec formula)
{
    VZqFormulaBuilder builder;
    const int16_t length = GetFormulaStreamLength(formula);
    const uint8_t* stream = formula ? FormulaStream(formula) : nullptr;
    int32_t position = 0;
    while (position < length) {
        const uint8_t* old = stream + position;
        const int32_t available = length - position;
        champoper token{};
        int32_t size = 2;
        const uint8_t kind = old[0];
        switch (kind) {
            case operation: case fonction: case parametre:
                size = 4;
                break;
            case constante:
                if (available < 4)
                    return builder.Create();
                switch (old[2]) {
                    case 0: size = available >= 5 ? 4 + FormulaEvenString(old[4]) : 0; break;
                    case 1: size = 14; break;
                    case 4: size = 10; break;
                    case 9: case 11: size = 8; break;
                    default: size = 12; break;
                }
                break;
            case xcritere: {
                if (available < 8)
                    break;
                int16_t n;
                std::memcpy(&n, old + 6, 2);
                size = 8 + 2 * std::max<int16_t>(n, 0);
                break;
            }
            case variab: case localvar: case globglobvar:
                size = (available >= 3 && old[2] < 6) ? 8 : 14;
                break;
            case xproc: case externzq:
                size = 18;
                break;
            case comment: case errchar: case codeSQL:
                size = available >= 5 ? 4 + FormulaEvenString(old[4]) : 0;
                break;
            case ordre: case xconstant: case unused: case tokenMember: case tokenVariable: case tokenLeftSubscript:
            case tokenRightSubscript: case 45: case 48:
                size = 0;
                break;
            default:
                if (kind > tokenEndUse)
                    size = 0;
                break;
        }
        if (size == 0 || size > available || position + size > 32767)
            break;
        std::memcpy(token.Bytes(), old, size_t(std::min<int32_t>(size, int32_t(sizeof token))));
        if (kind == constante && old[2] == 1) {
            qov::extended80 x;
            std::memcpy(&x, old + 4, sizeof x);
            token.SetReal(x80tod(&x));
        } else if (kind == constante && old[2] != 0 && old[2] != 4 && old[2] != 9 && old[2] != 11) {
            break;  // a constant sub-kind the current layout does not know ends the formula
        } else if (kind == xcritere && token.GetWord(6) >= 6) {
            token.SetWord(6, 5);
        } else if ((kind == variab || kind == localvar || kind == globglobvar) && token.At(2) > 11) {
            token.At(2) = 11;  // names lived in a fixed room
        } else if ((kind == xproc || kind == externzq) && token.At(2) > 15) {
            token.At(2) = 15;
        }
        if (!builder.Put(token))
            break;
        position += size;
    }
    calcrec converted = builder.Create();
    ConvertAsciiFormulaToUnicode(converted);
    return converted;
}
