// International services: dialects and language codes, the task's manager, word boundaries,
// comparison options, character-set table and converters, regular expressions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/uset.h>

#include "platform/fundo/base/VTaskLocal.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VCompareOptions.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/intl/VRegexMatcher.h"
#include "platform/fundo/intl/VTextConverters.h"
#include "platform/fundo/strings/VString.h"

using namespace qov;

TEST(IntlDialects, LanguageCodesBothWays)
{
    struct Row {
        DialectCode dialect;
        const char* bcp47;
        const char* rfc;
        bool rightToLeft;
    };
    const Row rows[] = {
        {1033, "en-US", "en-US", false}, {1036, "fr-FR", "fr-FR", false}, {3084, "fr-CA", "fr-CA", false},
        {1031, "de-DE", "de-DE", false}, {1041, "ja-JP", "ja-JP", false}, {1025, "ar-SA", "ar-SA", true},
        {1037, "he-IL", "he-IL", true},  {2052, "zh-CN", "zh-CN", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dialect);
        EXPECT_EQ(row.bcp47, VIntlMgr::GetBCP47LanguageCode(row.dialect).ToUTF8());
        VString rfc;
        EXPECT_TRUE(VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(row.dialect, rfc));
        EXPECT_EQ(row.rfc, rfc.ToUTF8());
        DialectCode back = 0;
        EXPECT_TRUE(VIntlMgr::GetDialectCodeWithBCP47LanguageCode(VString(row.bcp47), back));
        EXPECT_EQ(row.dialect, back);
        EXPECT_EQ(row.rightToLeft, VIntlMgr::IsRightToLeftDialect(row.dialect));
    }
    DialectCode dialect = 0;
    EXPECT_TRUE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString("fr_CA"), dialect));
    EXPECT_EQ(3084u, dialect);
    EXPECT_TRUE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString("fr"), dialect, true));
    EXPECT_EQ(1036u, dialect);
    EXPECT_FALSE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString("fr"), dialect, false));
    EXPECT_FALSE(VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(VString("not a code!"), dialect));
    EXPECT_TRUE(VIntlMgr::GetBCP47LanguageCode(DC_NONE).IsEmpty());
    VString under;
    VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(1036, under, '_');
    EXPECT_EQ("fr_FR", under.ToUTF8());
    EXPECT_EQ(1036u, VIntlMgr::GetDefaultDialectOfLanguage(4108));  // fr-CH's language is French

    std::vector<DialectCode> codes;
    std::vector<VString> names;
    VIntlMgr::GetDialectsHavingCollator(&codes, &names);
    ASSERT_EQ(codes.size(), names.size());
    auto at = std::find(codes.begin(), codes.end(), DialectCode(1036));
    ASSERT_NE(codes.end(), at);
    EXPECT_EQ("French (France)", names[size_t(at - codes.begin())].ToUTF8());
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
}

TEST(IntlManager, CurrentManagerFollowsTheTaskStorage)
{
    VIntlMgr* french = VIntlMgr::Create(1036);
    VIntlMgr::SetCurrent(french);
    EXPECT_EQ(french, VIntlMgr::GetCurrent());
    EXPECT_EQ(1036u, VIntlMgr::GetCurrent()->GetCollator()->GetDialectCode());

    // Another task's storage sees its own manager, and ours comes back when we switch back.
    VTaskLocalStorage other;
    VTaskLocalStorage::SetCurrent(&other);
    EXPECT_EQ(VIntlMgr::GetDefaultMgr(), VIntlMgr::GetCurrent());
    VTaskLocalStorage::SetCurrent(nullptr);
    EXPECT_EQ(french, VIntlMgr::GetCurrent());

    // A thread starts with the default manager.
    VIntlMgr* seen = nullptr;
    std::thread([&seen] { seen = VIntlMgr::GetCurrent(); }).join();
    EXPECT_EQ(VIntlMgr::GetDefaultMgr(), seen);

    VIntlMgr::SetCurrent(nullptr);
    EXPECT_EQ(1, french->GetRefCount());  // the slot let its reference go
    french->Release();
    EXPECT_EQ(VIntlMgr::GetDefaultMgr(), VIntlMgr::GetCurrent());

    // Collators are shared per dialect.
    VCollator* a = VCollator::Create(1031);
    VCollator* b = VCollator::Create(1031);
    EXPECT_EQ(a, b);
    a->Release();
    b->Release();
}

TEST(IntlManager, WordsCaseAndWordSearch)
{
    VIntlMgr* mgr = VIntlMgr::Create(1033);
    std::vector<std::pair<VIndex, VIndex>> words;
    mgr->GetWordBoundaries(VString("Hello, wide world! 42 times"), words);
    std::vector<std::pair<VIndex, VIndex>> expected = {{1, 5}, {8, 4}, {13, 5}, {20, 2}, {23, 5}};
    EXPECT_EQ(expected, words);

    VString text(std::u16string_view(u"\u00E9t\u00E9 stra\u00DFe"));
    mgr->ToUpperLowerCase(text, true, false);
    EXPECT_EQ(u"\u00C9T\u00C9 STRASSE", text.ToU16String());
    mgr->ToUpperLowerCase(text, false, true);
    EXPECT_EQ(u"ete strasse", text.ToU16String());

    VCompareOptions options;
    options.SetIntlManager(mgr);
    options.SetLike(true);
    VString sentence(std::u16string_view(u"The caf\u00E9 opens early"));
    EXPECT_TRUE(mgr->FindWord(sentence, VString("CAFE"), options));
    EXPECT_TRUE(mgr->FindWord(sentence, VString("op@"), options));
    EXPECT_FALSE(mgr->FindWord(sentence, VString("pens"), options));
    options.SetDiacritical(true);
    EXPECT_FALSE(mgr->FindWord(sentence, VString("cafe"), options));
    options.SetOptions(VCompareOptions::kBeginsWith);
    EXPECT_TRUE(mgr->FindWord(sentence, VString("ear"), options));

    EXPECT_TRUE(mgr->IsSpace(0xA0));
    EXPECT_FALSE(mgr->IsSpace(0xA0, true));
    EXPECT_TRUE(mgr->IsAlpha(0x00E9));
    EXPECT_FALSE(mgr->IsAlpha('1'));
    mgr->Release();
}

TEST(IntlCompareOptions, SwitchesAndTolerance)
{
    VCompareOptions options;
    EXPECT_EQ(CR_EQUAL, options.CompareStrings(VString("Abc"), VString("abc")));
    options.SetDiacritical(true);
    EXPECT_NE(CR_EQUAL, options.CompareStrings(VString("Abc"), VString("abc")));
    options.SetOptions(VCompareOptions::kBeginsWith);
    EXPECT_TRUE(options.EqualStrings(VString("Abcdef"), VString("abc")));
    EXPECT_EQ(CR_EQUAL, options.CompareStrings(VString("Abcdef"), VString("ABC")));
    options.SetOptions(VCompareOptions::kLike);
    EXPECT_TRUE(options.EqualStrings(VString("Abcdef"), VString("a@f")));
    options.SetEpsilon(1e-6);
    EXPECT_EQ(CR_EQUAL, options.CompareReals(1.0, 1.0000005));
    EXPECT_EQ(CR_SMALLER, options.CompareReals(1.0, 1.00001));
    VCompareOptions copy(options);
    EXPECT_EQ(options.GetOptions(), copy.GetOptions());
}

TEST(IntlConverters, NamesNumbersAndStreaming)
{
    VTextConverters& converters = VTextConverters::Get();
    struct Row {
        const char* name;
        CharSet set;
        sLONG mib;
    };
    const Row rows[] = {
        {"UTF-8", VTC_UTF_8, 106},           {"utf8", VTC_UTF_8, 106},
        {"ISO-8859-1", VTC_ISO_8859_1, 4},   {"latin1", VTC_ISO_8859_1, 4},
        {"windows-1252", VTC_Win32Ansi, 2252}, {"Shift_JIS", VTC_ShiftJIS, 17},
        {"IBM437", VTC_DOSLatinUS, 2011},    {"macintosh", VTC_MacOSAnsi, 2027},
        {"cp819", VTC_ISO_8859_1, 4},  // known to ICU only
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.set, converters.GetCharSetFromName(VString(row.name)));
        EXPECT_EQ(row.mib, converters.GetMIBEnumFromCharSet(row.set));
        EXPECT_EQ(row.set, converters.GetCharSetFromMIBEnum(row.mib));
    }
    EXPECT_EQ(VTC_UNKNOWN, converters.GetCharSetFromName(VString("no such set")));
    VString name;
    EXPECT_TRUE(converters.GetNameFromCharSet(VTC_DOSLatinUS, name));
    EXPECT_EQ("IBM437", name.ToUTF8());

    // Every set in the table really converts.
    std::vector<CharSet> sets;
    converters.EnumCharSets(sets);
    for (CharSet set : sets) {
        VRefPtr<VToUnicodeConverter> to(converters.RetainToUnicodeConverter(set), false);
        VRefPtr<VFromUnicodeConverter> from(converters.RetainFromUnicodeConverter(set), false);
        ASSERT_TRUE(to && from) << set;
        std::string bytes;
        ASSERT_TRUE(from->ConvertRealloc(u"Az09", 4, bytes)) << set;
        VString back;
        ASSERT_TRUE(to->ConvertString(bytes.data(), bytes.size(), nullptr, back)) << set;
        EXPECT_EQ(u"Az09", back.ToU16String()) << set;
    }

    // A multi-byte sequence cut between two calls is completed by the next one.
    VRefPtr<VToUnicodeConverter> utf8(converters.RetainToUnicodeConverter(VTC_UTF_8), false);
    const char euro[] = "\xE2\x82\xAC";
    UniChar out[4];
    VSize used = 0;
    VIndex made = 0;
    ASSERT_TRUE(utf8->Convert(euro, 2, &used, out, 4, &made));
    EXPECT_EQ(0, made);
    ASSERT_TRUE(utf8->Convert(euro + 2, 1, &used, out, 4, &made));
    ASSERT_EQ(1, made);
    EXPECT_EQ(0x20AC, out[0]);

    CharSet bom = VTC_UNKNOWN;
    EXPECT_EQ(3u, VTextConverters::DetectBOM("\xEF\xBB\xBFx", 4, &bom));
    EXPECT_EQ(VTC_UTF_8, bom);
    EXPECT_EQ(2u, VTextConverters::DetectBOM("\xFE\xFF", 2, &bom));
    EXPECT_EQ(VTC_UTF_16_BIGENDIAN, bom);
    EXPECT_EQ(0u, VTextConverters::DetectBOM("ab", 2, &bom));

    StStringConverter<char> latin(VString(std::u16string_view(u"a\u00E9\rb")), VTC_ISO_8859_1, eCRM_CRLF);
    ASSERT_TRUE(latin.IsOK());
    EXPECT_EQ(std::string("a\xE9\r\nb"), std::string(latin.GetCPointer(), latin.GetSize()));
}

TEST(IntlRegex, FindGroupsAndErrors)
{
    VError err = VE_OK;
    VRefPtr<VRegexMatcher> matcher(VRegexMatcher::Create(VString("^(\\d+)\\s*(px|em)?$"), &err), false);
    ASSERT_TRUE(matcher);
    EXPECT_TRUE(matcher->IsSamePattern(VString("^(\\d+)\\s*(px|em)?$")));
    ASSERT_TRUE(matcher->Find(VString("12 px")));
    EXPECT_EQ(2, matcher->GetGroupCount());
    EXPECT_EQ(1, matcher->GetGroupStart(1));
    EXPECT_EQ(2, matcher->GetGroupLength(1));
    EXPECT_EQ(4, matcher->GetGroupStart(2));
    ASSERT_TRUE(matcher->Find(VString("12")));
    EXPECT_EQ(0, matcher->GetGroupStart(2));  // the unit took no part
    EXPECT_FALSE(matcher->Find(VString("12 pt")));

    VRefPtr<VRegexMatcher> word(VRegexMatcher::Create(VString("o\\w"), &err), false);
    VString text("foo bor");
    ASSERT_TRUE(word->Find(text, 3, true));
    EXPECT_EQ(6, word->GetGroupStart());
    EXPECT_FALSE(word->Find(text, 4, false));  // anchored at 4, which is a blank
    EXPECT_TRUE(word->Find(text, 2, false));
    EXPECT_TRUE(word->Matches(VString("ox")));
    EXPECT_FALSE(word->Matches(VString("oxx")));
    EXPECT_FALSE(word->Find(text, 99, true, &err));
    EXPECT_EQ(VE_REGEX_FAILED, err);

    VRegexMatcher* broken = VRegexMatcher::Create(VString("(unclosed"), &err);
    EXPECT_EQ(nullptr, broken);
    EXPECT_EQ(VE_REGEX_SYNTAX, err);
    EXPECT_EQ(VE_REGEX_SYNTAX, vGetLastError());
}

// The ASCII search must find what a plain left-to-right comparison finds, on texts made of a few
// repeating characters (where skip tables go wrong first), folded and exact, from every start.
TEST(CollatorSearch, AsciiSearchMatchesNaiveSearch)
{
    VCollator* collator = VCollator::Create(1033);
    ASSERT_TRUE(collator->HasASCIIShortcuts());
    auto fold = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
    auto naive = [&](const std::u16string& text, const std::u16string& pattern, VIndex start, bool exact) -> VIndex {
        for (size_t pos = size_t(start - 1); pos + pattern.size() <= text.size(); ++pos) {
            size_t i = 0;
            while (i < pattern.size() &&
                   (exact ? text[pos + i] == pattern[i] : fold(text[pos + i]) == fold(pattern[i])))
                ++i;
            if (i == pattern.size())
                return VIndex(pos + 1);
        }
        return 0;
    };
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const char16_t alphabet[] = u"aAb;1";
    for (int round = 0; round < 6000; ++round) {
        // Short texts, and long ones that the vector search walks sixteen windows at a time.
        std::u16string text, pattern;
        const bool isLong = round % 2 == 1;
        const uint32_t textLength = next(isLong ? 300 : 40), patternLength = 1 + next(isLong ? 24 : 6);
        for (uint32_t i = 0; i < textLength; ++i)
            text += alphabet[next(5)];
        if (textLength >= patternLength && next(2) == 0)
            pattern = text.substr(next(textLength - patternLength + 1), patternLength);
        else
            for (uint32_t i = 0; i < patternLength; ++i)
                pattern += alphabet[next(5)];
        const bool exact = next(2) == 0;
        const VIndex start = VIndex(1 + next(textLength + 1));
        EXPECT_EQ(naive(text, pattern, start, exact),
                  collator->FindString(text.data(), VIndex(text.size()), start, pattern.data(),
                                       VIndex(pattern.size()), exact, nullptr))
            << std::string(text.begin(), text.end()) << " / " << std::string(pattern.begin(), pattern.end())
            << " from " << start << (exact ? " exact" : " folded");
    }
    // In long texts too, wherever the character outside ASCII falls among blocks of units.
    for (size_t at = 0; at < 300; at += 7) {
        std::u16string text(400, u'x');
        text.replace(at, 4, u"caf\u00E9");
        text.replace(360, 4, u"cafe");
        text[at / 2 + 200] = u'\t';
        EXPECT_EQ(VIndex(at + 1), collator->FindString(text.data(), VIndex(text.size()), 1, u"cafe", 4, false, nullptr))
            << at;
        text.replace(at, 4, u"cafe");
        EXPECT_EQ(VIndex(at + 1), collator->FindString(text.data(), VIndex(text.size()), 1, u"cafe", 4, true, nullptr))
            << at;
    }
    // A character outside ASCII before the first plain match can match earlier; one after it cannot.
    const std::u16string accented = u"caf\u00E9 cafe", plainFirst = u"cafe caf\u00E9", pattern = u"cafe";
    EXPECT_EQ(1, collator->FindString(accented.data(), VIndex(accented.size()), 1, pattern.data(), 4, false, nullptr));
    EXPECT_EQ(1, collator->FindString(plainFirst.data(), VIndex(plainFirst.size()), 1, pattern.data(), 4, false, nullptr));
    EXPECT_EQ(6, collator->FindString(plainFirst.data(), VIndex(plainFirst.size()), 2, pattern.data(), 4, false, nullptr));
    // Records of one shape, where nearly every record starts and ends as the pattern does: only the
    // units inside tell them apart, in either case.
    std::u16string records;
    for (int i = 1; i <= 3000; ++i)
        for (const char c : "Item" + std::to_string(i) + ";")
            records += char16_t(c);
    for (const char* wanted : {"item2999;", "ITEM1234;", "em300;", "item3000;", "item3001;", "m1;", "2;i"}) {
        const std::u16string piece(wanted, wanted + std::strlen(wanted));
        for (const bool exact : {false, true})
            EXPECT_EQ(naive(records, piece, 1, exact),
                      collator->FindString(records.data(), VIndex(records.size()), 1, piece.data(), VIndex(piece.size()),
                                           exact, nullptr))
                << wanted << (exact ? " exact" : " folded");
    }
    collator->Release();
}

namespace {

// The ASCII shortcuts decided the long way: no plain ASCII character tailored and no contraction
// (the root's included) made of ASCII characters only, from ICU's full list of contractions.
bool ASCIIShortcutsFromAllContractions(UCollator* collator)
{
    UErrorCode status = U_ZERO_ERROR;
    USet* tailored = ucol_getTailoredSet(collator, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    bool shortcuts = true;
    for (UChar32 c = 0x20; c < 0x7F; ++c)
        if (uset_contains(tailored, c))
            shortcuts = false;
    uset_close(tailored);
    USet* contractions = uset_openEmpty();
    status = U_ZERO_ERROR;
    ucol_getContractionsAndExpansions(collator, contractions, nullptr, true, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    UChar buffer[64];
    for (int32_t i = 0; i < uset_getItemCount(contractions); ++i) {
        UChar32 start, end;
        status = U_ZERO_ERROR;
        const int32_t len = uset_getItem(contractions, i, &start, &end, buffer, 64, &status);
        bool allASCII = len > 0;
        for (int32_t k = 0; k < len; ++k)
            allASCII = allASCII && buffer[k] < 0x80;
        if (allASCII || (len == 0 && start < 0x80))
            shortcuts = false;
    }
    uset_close(contractions);
    return shortcuts;
}

}  // namespace

// The shortcuts are decided from the tailoring alone, which holds only while the root collation
// has no contraction of ASCII characters; each dialect must decide as the full list would.
TEST(CollatorShortcuts, TailoringDecidesAsTheFullListOfContractions)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* root = ucol_open("", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_TRUE(ASCIIShortcutsFromAllContractions(root));
    ucol_close(root);

    bool sawWith = false, sawWithout = false;
    // English, French, German, Czech, Slovak, Hungarian, Danish, Spanish, Lithuanian, Welsh,
    // Croatian, Japanese, Traditional Chinese, Swedish.
    for (DialectCode dialect : {1033, 1036, 1031, 1029, 1051, 1038, 1030, 1034, 1063, 1106, 1050, 1041, 1028, 1053}) {
        char locale[ULOC_FULLNAME_CAPACITY] = "";
        status = U_ZERO_ERROR;
        uloc_getLocaleForLCID(dialect, locale, sizeof(locale), &status);
        ASSERT_TRUE(U_SUCCESS(status)) << dialect;
        status = U_ZERO_ERROR;
        UCollator* reference = ucol_open(locale, &status);
        ASSERT_TRUE(U_SUCCESS(status)) << locale;
        const bool expected = ASCIIShortcutsFromAllContractions(reference);
        ucol_close(reference);
        VCollator* collator = VCollator::Create(dialect);
        EXPECT_EQ(collator->HasASCIIShortcuts(), expected) << locale;
        collator->Release();
        (expected ? sawWith : sawWithout) = true;
    }
    EXPECT_TRUE(sawWith);
    EXPECT_TRUE(sawWithout);
}
