// The method text parser: one statement of text to tokens, with each token's place in the text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "language/syntax/Formula.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class CLex;
class VZqDatabase;
class VDBZqTableProxy;
class IZqLanguageVocabulary;
class ACommandEnabler;

// One stored token and where its text lies in the parser's normalized text.
class CToken : public qov::VObject {
public:
    int32_t fStart = 0;
    int32_t fEnd = 0;
    int32_t fTrimmedEnd = 0;
    champoper fToken{};
};

class CTokenArray : public qov::VObject {
public:
    void Clear() { fTokens.clear(); }
    void Add(std::unique_ptr<CToken> token) { fTokens.push_back(std::move(token)); }
    int32_t Count() const { return int32_t(fTokens.size()); }
    CToken* Get(int32_t index) const { return fTokens[size_t(index)].get(); }

private:
    std::vector<std::unique_ptr<CToken>> fTokens;
};

class CParser : public qov::VObject {
public:
    // overrideObjectSyntax: 0 from the database, 1 on, 2 off. A null language takes the
    // process-wide vocabulary.
    CParser(bool invisibleMethodsAllowed, VZqDatabase* database, bool virtualStructureMode,
            IZqLanguageVocabulary* language, int overrideObjectSyntax);
    ~CParser() override;

    virtual void ForceFullyQualified() { fFullyQualified = true; }
    // Returns the error code: 0, 2 (a misplaced or unclosed "[") or 3 (a name too long or refused).
    virtual int16_t Parse(VDBZqTableProxy* table, const qov::VString& text, bool flag, ACommandEnabler* enabler);
    virtual int16_t Parse(VDBZqTableProxy* table, const std::u16string& text, bool flag, ACommandEnabler* enabler);
    // Indentation change: which == 1 before the line, else after it.
    virtual int LevelChange(int which) const;
    // True with the number of the line's message (1 to 12) when the line has one.
    virtual bool CheckLineError(int16_t& message) const;
    virtual uint8_t FirstOperKind() const;
    virtual bool CanExpand() const;
    virtual int32_t CountTokens() const { return fTokens.Count(); }
    virtual int32_t GetTokenByPos(int32_t position, bool inclusive) const;
    virtual const CTokenArray& GetTokenArray() const { return fTokens; }
    virtual void SetVirtualStructMode(bool on) { fVirtualStructureMode = on; }
    virtual bool ValidIdentifier(const qov::VString& text);

    CToken* GetTokenByID(int32_t index) const;
    const VZqFormulaBuilder& GetBuilder() const { return fBuilder; }
    const std::u16string& GetNormalizedText() const { return fNormalized; }
    void SetRestrictedMethods(bool on) { fRestrictedMethods = on; }

    // Marks flag 0x02 on the tokens at the given indexes, refills the builder, and returns how many
    // breaks fell on the same token as the break before them.
    int32_t SetLineBreaks(const std::vector<int32_t>& breaks);

    // Stores one token: builder, token array, normalized text, the lexer's last kinds.
    void StoreChampOper(const champoper& token);
    void StoreSingleOper(uint8_t kind);
    void StoreOperation(uint8_t code);
    void StoreChampOperVString(uint8_t kind, const qov::VString& text, bool lineBreak);
    void StoreErrChar(const qov::VString& text, int32_t maxBytes = 255);

protected:
    void _Begin(VDBZqTableProxy* table, const std::u16string& text, ACommandEnabler* enabler);
    void _End();
    int _GetOperFromString(char16_t c);
    void _StoreStringConstant();
    void _StoreDateConstant();
    void _StoreTimeConstant();
    void _StoreSQLOrComment(uint8_t kind);
    void _StoreExternal();
    void _StoreIdentifier(char16_t first);
    void _StoreObjectMember();
    bool _GuessIdentifier(const qov::VString& name, champoper& token);
    bool _ParseTokenInIdentifier(const qov::VString& name, champoper& token);
    bool _ValidStringNumber(const qov::VString& text, bool hexadecimal) const;
    bool _TryParseEcmaId(char16_t c, std::u16string& name);
    bool _IsEnglish() const;
    qov::UniChar _DecimalSeparator() const;
    int _DigitValue(char16_t c) const;

    ACommandEnabler* fEnabler = nullptr;
    std::u16string fText;
    std::u16string fNormalized;
    VDBZqTableProxy* fTable = nullptr;
    VZqFormulaBuilder fBuilder;
    std::unique_ptr<CLex> fLex;
    int16_t fError = 0;
    CTokenArray fTokens;
    int32_t fTokenStart = 0;
    IZqLanguageVocabulary* fLanguage;
    bool fObjectSyntax;
    int fOverrideObjectSyntax;
    VZqDatabase* fDatabase;
    bool fVirtualStructureMode;
    bool fInvisibleMethodsAllowed;
    bool fFullyQualified = false;
    bool fRestrictedMethods = false;
};

// A free form: whether a text is exactly one identifier.
bool ValidIdentifier(const qov::VString& text);

// Tokens of the short string constant form a parse makes: pieces of at most this many bytes.
constexpr int32_t kParserStringPiece = 251;
