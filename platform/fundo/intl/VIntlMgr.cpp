#include "platform/fundo/intl/VIntlMgr.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/fundo/base/VTaskLocal.h"
#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VCompareOptions.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

namespace {

// The task-local slot owns this holder, which owns one reference to the task's manager: the slot
// deletes what it holds, and a manager may be shared with other tasks.
class VIntlMgrTaskSlot : public VObject {
public:
    ~VIntlMgrTaskSlot() override
    {
        if (fMgr)
            fMgr->Release();
    }
    VIntlMgr* fMgr = nullptr;
};

std::string IntlLocaleForDialect(DialectCode dialect)
{
    char locale[ULOC_FULLNAME_CAPACITY] = "";
    if (dialect == DC_NONE || dialect == 0 || dialect == DC_USER)
        return std::string();
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = uloc_getLocaleForLCID(dialect, locale, sizeof(locale), &status);
    if (U_FAILURE(status) || n <= 0)
        return std::string();
    return locale;
}

DialectCode IntlDialectForLocale(const char* locale)
{
    if (locale == nullptr || *locale == 0)
        return 0;
    // A language alone ("fr") has a language-only identifier (0x0C) that names no dialect: go
    // through the most likely full form (fr_Latn_FR), keeping language and region only.
    uint32_t lcid = uloc_getLCID(locale);
    if (lcid >= 0x400)
        return lcid;
    char full[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_addLikelySubtags(locale, full, sizeof(full), &status);
    if (U_FAILURE(status))
        return 0;
    char language[ULOC_LANG_CAPACITY], country[ULOC_COUNTRY_CAPACITY];
    status = U_ZERO_ERROR;
    uloc_getLanguage(full, language, sizeof(language), &status);
    uloc_getCountry(full, country, sizeof(country), &status);
    if (U_FAILURE(status))
        return 0;
    std::string shortForm = std::string(language) + (country[0] ? "_" : "") + country;
    lcid = uloc_getLCID(shortForm.c_str());
    if (lcid < 0x400)
        lcid = uloc_getLCID(full);
    return lcid >= 0x400 ? lcid : 0;
}

// The dialect of the process's locale: LC_ALL, then LC_COLLATE, then LANG ("fr_FR.UTF-8").
DialectCode IntlComputeSystemDialect()
{
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == 0)
            continue;
        std::string locale(value);
        locale = locale.substr(0, locale.find_first_of(".@"));
        if (locale == "C" || locale == "POSIX")
            return DC_ENGLISH_US;
        DialectCode dialect = IntlDialectForLocale(locale.c_str());
        return dialect != 0 ? dialect : DC_ENGLISH_US;
    }
    return DC_ENGLISH_US;
}

std::u16string IntlNormalize(const UniChar* text, VIndex length, bool compose)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = compose ? unorm2_getNFCInstance(&status) : unorm2_getNFDInstance(&status);
    int32_t n = unorm2_normalize(normalizer, text, length, nullptr, 0, &status);
    std::u16string out(size_t(n), u'\0');
    status = U_ZERO_ERROR;
    unorm2_normalize(normalizer, text, length, out.data(), n, &status);
    if (U_FAILURE(status))
        return std::u16string(text, size_t(length));
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

VIntlMgr::VIntlMgr(DialectCode dialect, DialectCode collationDialect, uLONG options)
    : fDialect(dialect), fCollationDialect(collationDialect), fOptions(options), fCollator(VCollator::Create(collationDialect))
{
}

VIntlMgr::~VIntlMgr()
{
    if (fCollator)
        fCollator->Release();
}

VIntlMgr* VIntlMgr::Create(DialectCode dialect, DialectCode collationDialect, uLONG options)
{
    if (dialect == DC_SYSTEM || dialect == DC_USER || dialect == DC_NONE)
        dialect = GetSystemDialectCode();
    if (collationDialect == DC_NONE || collationDialect == DC_SYSTEM || collationDialect == DC_USER)
        collationDialect = dialect;
    return new VIntlMgr(dialect, collationDialect, options);
}

VIntlMgr* VIntlMgr::Clone() const
{
    return new VIntlMgr(fDialect, fCollationDialect, fOptions);
}

VIntlMgr* VIntlMgr::GetDefaultMgr()
{
    static VIntlMgr* sDefault = Create(DC_SYSTEM);  // kept for the process's life
    return sDefault;
}

VIntlMgr* VIntlMgr::GetCurrent()
{
    VObject* slot = VTaskLocalStorage::Current().Get(ETaskLocalSlot::IntlMgr);
    if (slot != nullptr) {
        VIntlMgr* mgr = static_cast<VIntlMgrTaskSlot*>(slot)->fMgr;
        if (mgr != nullptr)
            return mgr;
    }
    return GetDefaultMgr();
}

void VIntlMgr::SetCurrent(VIntlMgr* intlMgr)
{
    VTaskLocalStorage& storage = VTaskLocalStorage::Current();
    auto& holder = storage.GetOrCreate<VIntlMgrTaskSlot>(ETaskLocalSlot::IntlMgr);
    CopyRefCountable(&holder.fMgr, intlMgr);
}

CompareResult VIntlMgr::CompareString(const VString& text1, const VString& text2, bool diacritical) const
{
    return fCollator->CompareString(text1, text2, diacritical);
}

bool VIntlMgr::EqualString(const VString& text1, const VString& text2, bool diacritical) const
{
    return fCollator->EqualString(text1, text2, diacritical);
}

CompareResult VIntlMgr::CompareString_Like(const VString& text, const VString& pattern, bool diacritical) const
{
    return fCollator->CompareString_Like(text, pattern, diacritical);
}

bool VIntlMgr::EqualString_Like(const VString& text, const VString& pattern, bool diacritical) const
{
    return fCollator->EqualString_Like(text, pattern, diacritical);
}

bool VIntlMgr::FindWord(const VString& text, const VString& word, const VCompareOptions& options) const
{
    std::vector<std::pair<VIndex, VIndex>> words;
    GetWordBoundaries(text, words);
    bool diacritical = options.IsDiacritical();
    for (const auto& [pos, length] : words) {
        const UniChar* p = text.GetCPointer() + pos - 1;
        bool found;
        if (options.IsLike()) {
            VString pattern(word);
            if (options.IsBeginsWith())
                pattern.AppendUniChar(GetWildChar());
            found = fCollator->EqualString_Like(p, length, pattern.GetCPointer(), pattern.GetLength(), diacritical);
        } else if (options.IsBeginsWith()) {
            found = fCollator->BeginsWithString(p, length, word.GetCPointer(), word.GetLength(), diacritical);
        } else {
            found = fCollator->EqualString(p, length, word.GetCPointer(), word.GetLength(), diacritical);
        }
        if (found)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Character classes

bool VIntlMgr::IsWhiteSpaceChar(UniChar c)
{
    if (c == ' ' || c == '\t')
        return true;
    if (c < 0x80)
        return c >= 0x0A && c <= 0x0D;
    return u_isUWhiteSpace(c) && c != 0xA0 && c != 0x2007 && c != 0x202F;
}

bool VIntlMgr::IsSpace(UniChar c, bool excludeNonBreaking) const
{
    if (excludeNonBreaking && (c == 0xA0 || c == 0x2007 || c == 0x202F))
        return false;
    return u_isUWhiteSpace(c) != 0;
}

bool VIntlMgr::IsAlpha(UniChar c) const
{
    return u_isUAlphabetic(c) != 0;
}

bool VIntlMgr::IsDigit(UniChar c) const
{
    return u_isdigit(c) != 0;
}

bool VIntlMgr::IsUpper(UniChar c) const
{
    return u_isUUppercase(c) != 0;
}

bool VIntlMgr::IsLower(UniChar c) const
{
    return u_isULowercase(c) != 0;
}

bool VIntlMgr::IsPunctuation(UniChar c) const
{
    return u_ispunct(c) != 0;
}

VString VIntlMgr::StripDiacritics(const VString& text)
{
    if (text.IsASCII())
        return text;
    std::u16string decomposed = IntlNormalize(text.GetCPointer(), text.GetLength(), false);
    std::u16string bare;
    bare.reserve(decomposed.size());
    for (char16_t c : decomposed)
        if (u_charType(c) != U_NON_SPACING_MARK)
            bare.push_back(c);
    std::u16string composed = IntlNormalize(bare.data(), VIndex(bare.size()), true);
    return VString(composed);
}

void VIntlMgr::ToUpperLowerCase(VString& text, bool upper, bool stripDiacritics) const
{
    if (text.IsEmpty())
        return;
    VString source = stripDiacritics ? StripDiacritics(text) : text;
    std::string locale = IntlLocaleForDialect(fDialect);
    std::u16string out(size_t(source.GetLength()) + 16, u'\0');
    int32_t n = 0;
    UErrorCode status = U_ZERO_ERROR;
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        n = upper ? u_strToUpper(out.data(), int32_t(out.size()), source.GetCPointer(), source.GetLength(), locale.c_str(), &status)
                  : u_strToLower(out.data(), int32_t(out.size()), source.GetCPointer(), source.GetLength(), locale.c_str(), &status);
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
        out.resize(size_t(n));
    }
    if (U_SUCCESS(status))
        text.FromUniChars(out.data(), n);
}

void VIntlMgr::GetWordBoundaries(const VString& text, std::vector<std::pair<VIndex, VIndex>>& outWords, uLONG options) const
{
    outWords.clear();
    if (text.IsEmpty())
        return;
    std::string locale = IntlLocaleForDialect(fDialect);
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_WORD, locale.c_str(), text.GetCPointer(), text.GetLength(), &status);
    if (U_FAILURE(status))
        return;
    int32_t start = ubrk_first(it);
    for (int32_t end = ubrk_next(it); end != UBRK_DONE; start = end, end = ubrk_next(it)) {
        if (ubrk_getRuleStatus(it) >= UBRK_WORD_NONE_LIMIT)
            outWords.emplace_back(start + 1, end - start);
    }
    ubrk_close(it);
}

// ---------------------------------------------------------------------------------------------
// Dialects and language codes

bool VIntlMgr::IsRightToLeftDialect(DialectCode dialect)
{
    std::string locale = IntlLocaleForDialect(ResolveDialectCode(dialect));
    return !locale.empty() && uloc_isRightToLeft(locale.c_str());
}

DialectCode VIntlMgr::GetSystemDialectCode()
{
    static const DialectCode sSystem = IntlComputeSystemDialect();
    return sSystem;
}

DialectCode VIntlMgr::ResolveDialectCode(DialectCode dialect)
{
    if (dialect == DC_SYSTEM || dialect == DC_USER)
        return GetSystemDialectCode();
    return dialect;
}

VString VIntlMgr::GetBCP47LanguageCode(DialectCode dialect)
{
    std::string locale = IntlLocaleForDialect(ResolveDialectCode(dialect));
    if (locale.empty())
        return VString();
    char tag[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = uloc_toLanguageTag(locale.c_str(), tag, sizeof(tag), false, &status);
    if (U_FAILURE(status) || n <= 0)
        return VString();
    return VString(std::string(tag, size_t(n)));
}

bool VIntlMgr::GetDialectCodeWithBCP47LanguageCode(const VString& tag, DialectCode& outDialect)
{
    return GetDialectCodeWithRFC3066BisLanguageCode(tag, outDialect, true, true);
}

bool VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(DialectCode dialect, VString& outCode, UniChar separator)
{
    outCode.Clear();
    std::string locale = IntlLocaleForDialect(ResolveDialectCode(dialect));
    if (locale.empty())
        return false;
    char language[ULOC_LANG_CAPACITY], country[ULOC_COUNTRY_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(locale.c_str(), language, sizeof(language), &status);
    uloc_getCountry(locale.c_str(), country, sizeof(country), &status);
    if (U_FAILURE(status) || language[0] == 0)
        return false;
    outCode.FromCString(language);
    if (country[0] != 0) {
        outCode.AppendUniChar(separator);
        outCode.AppendCString(country);
    }
    return true;
}

bool VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(const VString& code, DialectCode& outDialect, bool allowPrimaryOnly,
                                                        bool ignoreCase)
{
    std::string text = code.ToUTF8();
    std::replace(text.begin(), text.end(), '_', '-');
    if (text.empty())
        return false;
    char locale[ULOC_FULLNAME_CAPACITY];
    int32_t parsed = 0;
    UErrorCode status = U_ZERO_ERROR;
    uloc_forLanguageTag(text.c_str(), locale, sizeof(locale), &parsed, &status);
    if (U_FAILURE(status) || parsed != int32_t(text.size()) || locale[0] == 0)
        return false;
    char country[ULOC_COUNTRY_CAPACITY];
    status = U_ZERO_ERROR;
    uloc_getCountry(locale, country, sizeof(country), &status);
    if (country[0] == 0 && !allowPrimaryOnly)
        return false;
    DialectCode dialect = IntlDialectForLocale(locale);
    if (dialect == 0)
        return false;
    outDialect = dialect;
    return true;
}

DialectCode VIntlMgr::GetDefaultDialectOfLanguage(DialectCode dialect)
{
    DialectCode candidate = (DialectCode(1) << 10) | GetPrimaryLanguage(dialect);
    return IntlLocaleForDialect(candidate).empty() ? dialect : candidate;
}

VString VIntlMgr::GetDialectName(DialectCode dialect)
{
    std::string locale = IntlLocaleForDialect(ResolveDialectCode(dialect));
    if (locale.empty())
        return VString();
    UChar name[256];
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = uloc_getDisplayName(locale.c_str(), "en", name, 256, &status);
    if (U_FAILURE(status))
        return VString();
    return VString(name, std::min<int32_t>(n, 255));
}

namespace {

void IntlCollectDialects(int32_t count, const char* (*nth)(int32_t), std::vector<DialectCode>* outCodes,
                         std::vector<VString>* outNames)
{
    std::vector<DialectCode> codes;
    for (int32_t i = 0; i < count; ++i) {
        DialectCode dialect = IntlDialectForLocale(nth(i));
        if (dialect != 0)
            codes.push_back(dialect);
    }
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    if (outNames != nullptr) {
        outNames->clear();
        for (DialectCode d : codes)
            outNames->push_back(VIntlMgr::GetDialectName(d));
    }
    if (outCodes != nullptr)
        *outCodes = std::move(codes);
}

const char* IntlNthLocale(int32_t i) { return uloc_getAvailable(i); }
const char* IntlNthCollationLocale(int32_t i) { return ucol_getAvailable(i); }

}  // namespace

void VIntlMgr::GetDialects(std::vector<DialectCode>* outCodes, std::vector<VString>* outNames)
{
    IntlCollectDialects(uloc_countAvailable(), IntlNthLocale, outCodes, outNames);
}

void VIntlMgr::GetDialectsHavingCollator(std::vector<DialectCode>* outCodes, std::vector<VString>* outNames)
{
    IntlCollectDialects(ucol_countAvailable(), IntlNthCollationLocale, outCodes, outNames);
}

void VIntlMgr::GetSystemUIDialectCodes(std::vector<DialectCode>& outDialects)
{
    outDialects.clear();
    // LANGUAGE lists the user's languages in order ("fr_CA:fr:en").
    if (const char* languages = std::getenv("LANGUAGE"); languages != nullptr) {
        std::string list(languages);
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            std::string item = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
            DialectCode dialect = 0;
            if (!item.empty() && GetDialectCodeWithRFC3066BisLanguageCode(VString(item), dialect, true, true) &&
                std::find(outDialects.begin(), outDialects.end(), dialect) == outDialects.end())
                outDialects.push_back(dialect);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    DialectCode system = GetSystemDialectCode();
    if (std::find(outDialects.begin(), outDialects.end(), system) == outDialects.end())
        outDialects.push_back(system);
}

}  // namespace qov
