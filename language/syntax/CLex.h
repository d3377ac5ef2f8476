// The method text lexer: one statement read character by character for the parser.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/fundo/base/VObject.h"

class VZqDatabase;

// Characters the lexer folds two-character operators into.
constexpr char16_t kLexDereference = 0x00BB;   // "->"
constexpr char16_t kLexInterprocess = 0x25CA;  // "<>"
constexpr char16_t kLexTimeDelimiter = 0x2020; // "?" opening a time
constexpr char16_t kLexStringLeft = 0x2264;    // "[["
constexpr char16_t kLexStringRight = 0x2265;   // "]]"
constexpr char16_t kLexPluginQuote = 0x2018;   // encloses plug-in references

// First characters of the digit ranges accepted in date and time literals (user preferences).
extern char16_t digit1;
extern char16_t digit2;
extern char16_t digit3;

class CLex : public qov::VObject {
public:
    enum contexts : int32_t { kCharacterReference = 0, kSubscript = 1, kMember = 2 };

    // overrideObjectSyntax: 0 from the database, 1 on, 2 off.
    CLex(const std::u16string& text, VZqDatabase* database, int overrideObjectSyntax);
    ~CLex() override = default;

    int32_t GetChar(char16_t& c, int32_t count) const;
    bool NextChar(char16_t& c);
    bool NextTokenChar(char16_t& c);
    char16_t ToMacTokenChar(char16_t c);
    void Forward(int32_t count);
    bool IsIdentifierSeparator(char16_t c, int32_t lookAhead) const;
    int AcceptTableOrSbscript() const;
    void PopContext();
    void PushContext(contexts context) { fContexts.push_back(context); }
    bool HasContext() const { return !fContexts.empty(); }
    contexts InnermostContext() const { return fContexts.back(); }

    int32_t GetPosition() const { return fPosition; }
    void SetPosition(int32_t position) { fPosition = position; }
    int32_t GetLength() const { return int32_t(fText.size()); }
    bool AtEnd() const;
    bool WithObjectSyntax() const { return fObjectSyntax; }
    const std::u16string& GetText() const { return fText; }

    // The parser records every stored token's kind here (comments excepted).
    void RecordKind(uint8_t kind);
    uint8_t LastKind() const { return fLastKinds[fLastIndex]; }
    uint8_t KindBeforeLast() const { return fLastKinds[1 - fLastIndex]; }

private:
    int32_t _SkipRuns(int32_t position) const;

    std::u16string fText;
    int32_t fPosition = 0;
    VZqDatabase* fDatabase;
    std::deque<contexts> fContexts;
    uint8_t fLastKinds[2] = {8, 8};
    int fLastIndex = 0;
    bool fObjectSyntax = false;
};
