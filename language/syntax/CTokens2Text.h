// Writing a tokenised formula back as method text, and the style of each token.
#pragma once

#include <cstdint>

#include "language/syntax/Formula.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VDBZqTableProxy;

class CTokens2Text : public qov::VObject {
public:
    enum : uint8_t {
        kCommentPrefixWritten = 0x02,
        kNumericForms = 0x04,
        kVirtualStructure = 0x08,
        kMultiLine = 0x10,
    };

    CTokens2Text(calcrec formula, VDBZqTableProxy* table, bool unused, bool numericForms, bool multiLine);
    ~CTokens2Text() override = default;

    void GetText(qov::VString& text);
    void SetLinePrefix(const qov::VString& prefix) { fLinePrefix = prefix; }
    void SetVirtualStructMode(bool on);
    void Compute();
    void ChampOperToString(const champoper& token, const champoper& previous);

    static void ChampOperToString(VDBZqTableProxy* table, const champoper& token, qov::VString& text, uint8_t flags,
                                  const champoper* previous);
    static int Oper2Style(const champoper& token, const champoper* next, const champoper* previous);
    static void FormatConstantData(const champoper& token, qov::VString& text);
    static void FormatConstantString(const uint8_t* tokenString, qov::VString& text);
    static void InsertString(const uint8_t* tokenString, qov::VString& text);

private:
    qov::VString fBody;
    qov::VString fLinePrefix;
    calcrec fFormula;
    VDBZqTableProxy* fTable;
    bool fComputed = false;
    uint8_t fFlags = 0;
    uint8_t fFirstKind = plusrien;
};

// The text of a field or table token ("[Table]Field"), appended; nothing for a token the structure
// does not resolve.
void GetFieldNameWithCy(const champoper& token, qov::VString& text, uint8_t flags);
