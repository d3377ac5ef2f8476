// Writing a formula token by token, and walking one.
#pragma once

#include <cstdint>
#include <vector>

#include "language/syntax/Formula.h"
#include "language/values/LanguageValue.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VString;
}
struct vardef;

// Every Put returns true on success and false when memory is short or the token is refused (then
// nothing is written).
class VZqFormulaBuilder : public qov::VObject {
public:
    bool Put(const champoper& token);
    bool PutCommand(int16_t number);
    bool PutOperation(uint8_t code);
    bool PutKeyword(uint8_t kind);
    bool PutParameter(int16_t number);
    bool PutField(int16_t table, int16_t field);
    bool PutConstant(double value);
    bool PutConstant(const qov::VString& text);
    bool PutConstant(const champvar& value);
    bool PutComment(const qov::VString& text);
    bool PutMember(const qov::VString& name);
    bool PutVariable(const vardef& definition);
    bool PutFormula(calcrec formula);
    void Clear() { fBuffer.clear(); }
    int32_t GetLength() const { return int32_t(fBuffer.size()); }

    // A new formula block holding the tokens (the builder keeps them); null on memory shortage.
    calcrec Create() const;

private:
    bool _Append(const uint8_t* bytes, size_t size);
    bool _PutString(uint8_t kind, int stringOffset, const qov::VString& text);

    std::vector<uint8_t> fBuffer;
};

class VZqTokenIterator : public qov::VObject {
public:
    explicit VZqTokenIterator(calcrec formula);

    VZqTokenIterator& operator++();
    bool IsValid() const { return fToken.kind != plusrien; }
    const champoper& GetToken() const { return fToken; }
    int16_t GetPosition() const { return fPosition; }

private:
    calcrec fFormula;
    champoper fToken;
    int16_t fNextPosition = 0;
    int16_t fPosition = 0;
};
