// International settings of a task: its dialect, collation, character classes, word boundaries and language codes.
#pragma once

#include <utility>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VStringTypes.h"

namespace qov {

class VString;
class VCollator;
class VCompareOptions;

// Dialects are Windows language identifiers (1033 United States English, 1036 French …). The
// codes 0 (the system's dialect) and -1 (the user's) resolve to the dialect of the process's
// locale, 1033 when it names none; -2 means "no dialect".
//
// Each task has a current manager (GetCurrent), kept with the task's other per-task state. A task
// that never set one gets a manager for the system's dialect. Managers are immutable and shared.
class VIntlMgr : public VObject, public IRefCountable {
public:
    // Options of Create.
    enum : uLONG { kOptionNone = 0 };

    // A new manager (a new reference). The collation dialect defaults to the dialect.
    static VIntlMgr* Create(DialectCode dialect, DialectCode collationDialect = DC_NONE, uLONG options = kOptionNone);
    VIntlMgr* Clone() const;

    // The current task's manager (not retained), and its replacement (null goes back to the default).
    static VIntlMgr* GetCurrent();
    static void SetCurrent(VIntlMgr* intlMgr);
    // The manager of the system's dialect shared by the whole process (not retained).
    static VIntlMgr* GetDefaultMgr();

    DialectCode GetDialectCode() const { return fDialect; }
    DialectCode GetCollationDialectCode() const { return fCollationDialect; }
    uLONG GetOptions() const { return fOptions; }
    VCollator* GetCollator() const { return fCollator; }
    UniChar GetWildChar() const { return UniChar('@'); }

    // Text comparison through the manager's collator; see VCollator.
    CompareResult CompareString(const VString& text1, const VString& text2, bool diacritical = false) const;
    bool EqualString(const VString& text1, const VString& text2, bool diacritical = false) const;
    CompareResult CompareString_Like(const VString& text, const VString& pattern, bool diacritical = false) const;
    bool EqualString_Like(const VString& text, const VString& pattern, bool diacritical = false) const;
    // Whether `word` is one of the words of `text` (words as GetWordBoundaries cuts them), compared
    // under the options: like (wildcard), diacritical, begins-with (a word beginning with `word`).
    bool FindWord(const VString& text, const VString& word, const VCompareOptions& options) const;

    // Character classes.
    // White space: the Unicode white-space characters; with `excludeNonBreaking` the no-break
    // spaces (U+00A0, U+2007, U+202F) are not white space.
    bool IsSpace(UniChar c, bool excludeNonBreaking = false) const;
    bool IsAlpha(UniChar c) const;
    bool IsDigit(UniChar c) const;
    bool IsUpper(UniChar c) const;
    bool IsLower(UniChar c) const;
    bool IsPunctuation(UniChar c) const;
    // The white space that VString::RemoveWhiteSpaces removes when given no manager.
    static bool IsWhiteSpaceChar(UniChar c);

    // Case mapping of a whole text, in place; stripDiacritics drops accents too (é becomes E).
    void ToUpperLowerCase(VString& text, bool upper, bool stripDiacritics) const;
    static VString StripDiacritics(const VString& text);

    // The words of a text, as pairs of 1-based first position and length, in text order. Runs of
    // spaces and punctuation are not words. `options` is kept for callers that pass one: it does
    // not change the cut.
    void GetWordBoundaries(const VString& text, std::vector<std::pair<VIndex, VIndex>>& outWords, uLONG options = 0) const;
    void GetWordBoundariesWithOptions(const VString& text, std::vector<std::pair<VIndex, VIndex>>& outWords, uLONG options) const
    {
        GetWordBoundaries(text, outWords, options);
    }

    // Right-to-left scripts (Arabic, Hebrew, Persian …). Dialect 0 means this process's dialect.
    static bool IsRightToLeftDialect(DialectCode dialect);
    bool IsRightToLeft() const { return IsRightToLeftDialect(fDialect); }

    // Dialects and language codes.
    static DialectCode ResolveDialectCode(DialectCode dialect);
    static DialectCode GetSystemDialectCode();
    // BCP 47 tag of a dialect ("en-US", "fr-FR", "zh-Hans-CN"); empty for an unknown dialect.
    static VString GetBCP47LanguageCode(DialectCode dialect);
    static bool GetDialectCodeWithBCP47LanguageCode(const VString& tag, DialectCode& outDialect);
    // RFC 3066bis form: language and region joined by `separator` ("en-US", or "en_US" with '_').
    static bool GetRFC3066BisLanguageCodeWithDialectCode(DialectCode dialect, VString& outCode, UniChar separator = '-');
    // Reads a code such as "fr", "fr-CA", "fr_CA". With `allowPrimaryOnly`, a bare language gives
    // its default dialect (fr gives 1036).
    static bool GetDialectCodeWithRFC3066BisLanguageCode(const VString& code, DialectCode& outDialect,
                                                         bool allowPrimaryOnly = true, bool ignoreCase = true);
    static DialectCode GetPrimaryLanguage(DialectCode dialect) { return dialect & 0x3FF; }
    // The usual dialect of a language (0x0C → 1036).
    static DialectCode GetDefaultDialectOfLanguage(DialectCode dialect);
    // The English name of a dialect ("French (France)"); empty when unknown.
    static VString GetDialectName(DialectCode dialect);
    // Every dialect the collation knows, sorted by code, with their names when asked.
    static void GetDialects(std::vector<DialectCode>* outCodes, std::vector<VString>* outNames);
    static void GetDialectsHavingCollator(std::vector<DialectCode>* outCodes, std::vector<VString>* outNames);
    // The dialects of the user's preferred interface languages, most preferred first.
    static void GetSystemUIDialectCodes(std::vector<DialectCode>& outDialects);

private:
    VIntlMgr(DialectCode dialect, DialectCode collationDialect, uLONG options);
    ~VIntlMgr() override;

    DialectCode fDialect;
    DialectCode fCollationDialect;
    uLONG fOptions;
    VCollator* fCollator;  // one reference held
};

}  // namespace qov
