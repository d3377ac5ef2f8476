// The formula builder and the token iterator.
#include "language/syntax/VZqFormulaBuilder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "language/syntax/VarDef.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/Extended80.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/strings/VString.h"

bool VZqFormulaBuilder::_Append(const uint8_t* bytes, size_t size)
{
    try {
        fBuffer.insert(fBuffer.end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool VZqFormulaBuilder::Put(const champoper& token)
{
    const int16_t size = GetTokenSize(token);
    if (size == 0)
        return false;
    if (token.kind == constante && token.At(2) == 1) {
        uint8_t stored[14];
        std::memcpy(stored, token.Bytes(), 4);
        const double value = token.GetReal();
        qov::extended80 x;
        dtox80(&value, &x);
        std::memcpy(stored + 4, &x, sizeof x);
        return _Append(stored, sizeof stored);
    }
    return _Append(token.Bytes(), size_t(size));
}

bool VZqFormulaBuilder::PutCommand(int16_t number)
{
    champoper token{};
    token.kind = fonction;
    token.SetWord(2, number);
    return Put(token);
}

bool VZqFormulaBuilder::PutOperation(uint8_t code)
{
    champoper token{};
    token.kind = operation;
    token.At(2) = code;
    return Put(token);
}

bool VZqFormulaBuilder::PutKeyword(uint8_t kind)
{
    switch (kind) {
        case pareng: case parend: case virgule: case assigne: case spec1: case tantque: case fintant: case si:
        case sinon: case finsi: case caseof: case deuxpoint: case endcase: case leftbracket: case rightbracket:
        case pointeur: case pour: case finpour: case repeter: case jusqua: case leftstring: case rightstring:
        case beginSQL: case endSQL: case tokenLeftSubscript: case tokenRightSubscript: case tokenForEach:
        case tokenEndForEach: case tokenUse: case tokenEndUse: {
            const uint8_t bytes[2] = {kind, 0};
            return _Append(bytes, 2);
        }
        default:
            return false;
    }
}

bool VZqFormulaBuilder::PutParameter(int16_t number)
{
    champoper token{};
    token.kind = parametre;
    token.SetWord(2, number);
    return Put(token);
}

bool VZqFormulaBuilder::PutField(int16_t table, int16_t field)
{
    champoper token{};
    token.kind = xcritere;
    token.SetWord(2, field);
    token.SetWord(4, table);
    token.SetWord(6, 0);
    return Put(token);
}

bool VZqFormulaBuilder::PutConstant(double value)
{
    champoper token{};
    token.kind = constante;
    token.At(2) = 1;
    token.SetReal(value);
    return Put(token);
}

bool VZqFormulaBuilder::_PutString(uint8_t kind, int stringOffset, const qov::VString& text)
{
    champoper token{};
    token.kind = kind;
    VStringToTokenString(text, token.Bytes() + stringOffset, 256);
    return Put(token);
}

bool VZqFormulaBuilder::PutConstant(const qov::VString& text)
{
    champoper token{};
    token.kind = constante;
    token.At(2) = 0;
    VStringToTokenString(text, token.Bytes() + 4, 256);
    return Put(token);
}

bool VZqFormulaBuilder::PutConstant(const champvar& value)
{
    if (IsAlphaKind(value.typ)) {
        qov::VString text;
        if (!CVToString(value, text))
            return false;
        return PutConstant(text);
    }
    if (IsNumericalKind(value.typ)) {
        double real = 0;
        if (!CVToReal(value, real, false))
            return false;
        return PutConstant(real);
    }
    champoper token{};
    token.kind = constante;
    if (value.typ == kCV_Date) {
        token.At(2) = kCV_Date;
        token.SetWord(4, value.date.day);
        token.SetWord(6, value.date.month);
        token.SetWord(8, value.date.year);
        return Put(token);
    }
    if (value.typ == kCV_Time) {
        token.At(2) = kCV_Time;
        token.SetLong(4, value.time);
        return Put(token);
    }
    return false;
}

bool VZqFormulaBuilder::PutComment(const qov::VString& text)
{
    return _PutString(comment, 4, text);
}

bool VZqFormulaBuilder::PutMember(const qov::VString& name)
{
    return _PutString(tokenMember, 2, name);
}

bool VZqFormulaBuilder::PutVariable(const vardef& definition)
{
    uint8_t kind;
    switch (definition.scope) {
        case 0: kind = localvar; break;
        case 1: kind = variab; break;
        case 2: kind = globglobvar; break;
        default: return false;
    }
    // All tokens of the reference or none.
    const size_t mark = fBuffer.size();
    champoper token{};
    token.kind = kind;
    std::memcpy(token.Bytes() + 2, definition.name, size_t(definition.name[0]) + 1);
    bool ok = Put(token);
    const int32_t indexes[2] = {definition.first, definition.second};
    for (int i = 0; ok && i < 2 && indexes[i] != -1; ++i)
        ok = PutKeyword(leftbracket) && PutConstant(double(indexes[i])) && PutKeyword(rightbracket);
    if (!ok)
        fBuffer.resize(mark);
    return ok;
}

bool VZqFormulaBuilder::PutFormula(calcrec formula)
{
    if (formula == nullptr)
        return true;
    const int16_t length = GetFormulaStreamLength(formula);
    return _Append(reinterpret_cast<const uint8_t*>(*formula) + kFormulaHeaderSize, size_t(length));
}

calcrec VZqFormulaBuilder::Create() const
{
    if (fBuffer.size() > 32767)
        return nullptr;
    const int32_t size = std::max<int32_t>(kFormulaMinimumSize, kFormulaHeaderSize + int32_t(fBuffer.size()));
    calcrec formula = nouvhandle(size, 0);
    if (formula == nullptr)
        return nullptr;
    const int16_t length = int16_t(fBuffer.size());
    std::memcpy(*formula + 2, &length, 2);
    std::memcpy(*formula + 8, kFormulaTag, sizeof kFormulaTag);
    std::memcpy(*formula + 14, &kFormulaVersionUnicode, 2);
    if (!fBuffer.empty())
        std::memcpy(*formula + kFormulaHeaderSize, fBuffer.data(), fBuffer.size());
    return formula;
}

VZqTokenIterator::VZqTokenIterator(calcrec formula) : fFormula(formula)
{
    fToken.kind = plusrien;
    fToken.flags = 0;
    if (fFormula != nullptr)
        getchamp(fFormula, &fToken, fNextPosition);
}

VZqTokenIterator& VZqTokenIterator::operator++()
{
    fPosition = fNextPosition;
    if (fFormula != nullptr)
        getchamp(fFormula, &fToken, fNextPosition);
    else
        fToken.kind = plusrien;
    return *this;
}
