// Built-in checks of the toolbox string: buffer sharing, comparison, search, wildcard patterns,
// substrings, placeholder formatting, splitting and white-space removal.
#include <gtest/gtest.h>

#include <vector>

#include "platform/fundo/bags/VPackedDictionary.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/strings/VString.h"

using qov::CompareResult;
using qov::CR_BIGGER;
using qov::CR_EQUAL;
using qov::CR_SMALLER;
using qov::StPackedDictionaryKey;
using qov::UniChar;
using qov::VIndex;
using qov::VString;
using qov::VValueBag;

// The invisible Arabic footnote marker: comparisons must treat it as absent.
static const UniChar kVStringTestIgnorable = 0x0602;

// 768 characters of filler; only the first one matters to the checks.
static const char kVStringTestLorem[] =
    "Lorem ipsum dolor sit amet, consectetuer adipiscing elit. Sed posuere interdum sem. Quisqu"
    "e ligula eros, ullamcorper quis, lacinia quis, facilisis sed, sapien. Mauris varius diam v"
    "itae arcu. Sed arcu lectus, auctor vitae, consectetuer et, venenatis eget, velit. Sed augu"
    "e orci, lacinia eu, tincidunt et, eleifend nec, lacus. Donec ultricies nisl ut felis, susp"
    "endisse potenti. Lorem ipsum ligula ut hendrerit mollis, ipsum erat vehicula risus, eu sus"
    "cipit sem libero nec erat. Aliquam erat volutpat. Sed congue. Sed quam lorem, sagittis ut,"
    " pharetra at, iaculis nec, lectus. Vivamus vitae quam eget nunc tincidunt tempus. Morbi ma"
    "lesuada, nunc nec ornare blandit, dui arcu egestas urna, ac pharetra sapien nisl eget puru"
    "s. Nulla in ullamcorper ac, malesuada in, neque.";
static_assert(sizeof(kVStringTestLorem) == 768 + 1, "the filler paragraph is 768 characters long");

static const StPackedDictionaryKey kVStringTestKey1("key1", 4, StPackedDictionaryKey::GetHashCode("key1", 4));
static const StPackedDictionaryKey kVStringTestKey2("key2", 4, StPackedDictionaryKey::GetHashCode("key2", 4));
static const StPackedDictionaryKey kVStringTestKey3("key3", 4, StPackedDictionaryKey::GetHashCode("key3", 4));
static const StPackedDictionaryKey kVStringTestKeyCurly("keyValueWithCurlyBracket", 24,
                                                        StPackedDictionaryKey::GetHashCode("keyValueWithCurlyBracket", 24));
static const StPackedDictionaryKey kVStringTestKeyEmpty("keyEmptyValue", 13, StPackedDictionaryKey::GetHashCode("keyEmptyValue", 13));

// A constant string from a wide literal.
template <size_t N>
static VString VStringTestConst(const char16_t (&literal)[N])
{
    return VString(literal, VIndex(N - 1));
}

class VString_test : public testing::Test {
protected:
    void SetUp() override
    {
        formatValues = new VValueBag();
        formatValues->SetString(kVStringTestKey1, VString("value1"));
        formatValues->SetString(kVStringTestKey2, VString("value2"));
        formatValues->SetString(kVStringTestKey3, VString("value3"));
        formatValues->SetString(kVStringTestKeyCurly, VString("{valueWith{Curly{Brackets}{{"));
        formatValues->SetString(kVStringTestKeyEmpty, VString(""));
        oneCharacterString = new VString("a");
        twoCharacterString = new VString("op");
        threeCharacterString = new VString("xyz");
        mediumSizedString = new VString("mediumSizedString");
        largeStringWithWhiteSpaces = new VString(kVStringTestLorem);
    }

    void TearDown() override
    {
        formatValues->Release();
        delete oneCharacterString;
        delete twoCharacterString;
        delete threeCharacterString;
        delete mediumSizedString;
        delete largeStringWithWhiteSpaces;
    }

    VValueBag* formatValues = nullptr;
    VString* oneCharacterString = nullptr;
    VString* twoCharacterString = nullptr;
    VString* threeCharacterString = nullptr;
    VString* mediumSizedString = nullptr;
    VString* largeStringWithWhiteSpaces = nullptr;
};

TEST_F(VString_test, test_VStringRefCounting)
{
    VString a("coucou me revoilou!");
    VString b(a);
    ASSERT_TRUE(a.EqualToString(b, true));

    b.Clear();
    ASSERT_TRUE(b.IsEmpty());
    ASSERT_TRUE(a.EqualToString(VString("coucou me revoilou!"), true));

    b.FromString(a);
    ASSERT_TRUE(a.EqualToString(b, true));
    {
        VString c;
        static_cast<qov::VValueSingle&>(c).FromString(a);  // through the virtual
        ASSERT_TRUE(a.EqualToString(c, true));
        ASSERT_EQ(a.GetCPointer(), b.GetCPointer());
        ASSERT_EQ(a.GetCPointer(), c.GetCPointer());
    }
    ASSERT_TRUE(a.EqualToString(b, true));
}

TEST_F(VString_test, test_VStringEqualString)
{
    VString a("coucou");
    VString b;
    ASSERT_TRUE(a.EqualToUSASCIICString("coucou"));
    ASSERT_FALSE(a.EqualToUSASCIICString("coucoua"));
    ASSERT_FALSE(a.EqualToUSASCIICString("couco"));
    ASSERT_FALSE(a.EqualToUSASCIICString("couCou"));
    ASSERT_FALSE(a.EqualToUSASCIICString("couco\xC3\xB9"));
    ASSERT_FALSE(a.EqualToUSASCIICString("c"));
    ASSERT_FALSE(a.EqualToUSASCIICString(""));
    ASSERT_FALSE(b.EqualToUSASCIICString("coucou"));
    ASSERT_TRUE(b.EqualToUSASCIICString(""));

    a.FromCString("a");
    struct Row { VString argument; bool diacritical; bool expected; };
    const Row rows[] = {
        {VStringTestConst(u"a"), true, true},   {VStringTestConst(u""), true, false},
        {VStringTestConst(u"aa"), true, false}, {VStringTestConst(u"A"), true, false},
        {VStringTestConst(u"A"), false, true},  {VStringTestConst(u"b"), false, false},
        {VStringTestConst(u"aa"), false, false}, {VStringTestConst(u""), false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument.ToUTF8() + (row.diacritical ? " (diacritical)" : ""));
        ASSERT_EQ(row.expected, a.EqualToString(row.argument, row.diacritical));
    }

    a.FromCString("a");
    a.AppendUniChar(kVStringTestIgnorable);
    ASSERT_TRUE(a.EqualToString(VStringTestConst(u"a"), true));
    ASSERT_TRUE(a.EqualToString(VStringTestConst(u"a"), false));
    a.FromUniChar(kVStringTestIgnorable);
    a.AppendUniChar('a');
    ASSERT_TRUE(a.EqualToString(VStringTestConst(u"a"), true));
    ASSERT_TRUE(a.EqualToString(VStringTestConst(u"a"), false));
}

TEST_F(VString_test, test_VStringCompareString)
{
    VString a("b");
    struct Row { VString argument; bool diacritical; CompareResult expected; };
    const Row rows[] = {
        {VStringTestConst(u"b"), true, CR_EQUAL},    {VStringTestConst(u"a"), true, CR_BIGGER},
        {VStringTestConst(u"c"), true, CR_SMALLER},  {VStringTestConst(u"b"), false, CR_EQUAL},
        {VStringTestConst(u"a"), false, CR_BIGGER},  {VStringTestConst(u"c"), false, CR_SMALLER},
        {VStringTestConst(u"B"), false, CR_EQUAL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument.ToUTF8() + (row.diacritical ? " (diacritical)" : ""));
        ASSERT_EQ(row.expected, a.CompareToString(row.argument, row.diacritical));
    }
    ASSERT_NE(CR_EQUAL, a.CompareToString(VStringTestConst(u"B"), true));
    ASSERT_EQ(CR_BIGGER, a.CompareToString(VStringTestConst(u"A"), false));
    ASSERT_EQ(CR_SMALLER, a.CompareToString(VStringTestConst(u"C"), false));
    ASSERT_EQ(CR_BIGGER, a.CompareToString(VStringTestConst(u""), false));
    ASSERT_EQ(CR_BIGGER, a.CompareToString(VStringTestConst(u""), true));

    VString b("");
    ASSERT_EQ(CR_EQUAL, b.CompareToString(VStringTestConst(u""), false));
    ASSERT_EQ(CR_EQUAL, b.CompareToString(VStringTestConst(u""), true));

    a.FromCString("a");
    a.AppendUniChar(kVStringTestIgnorable);
    ASSERT_EQ(CR_EQUAL, a.CompareToString(VStringTestConst(u"a"), true));
    ASSERT_EQ(CR_EQUAL, a.CompareToString(VStringTestConst(u"a"), false));
    a.FromUniChar(kVStringTestIgnorable);
    a.AppendUniChar('a');
    ASSERT_EQ(CR_EQUAL, a.CompareToString(VStringTestConst(u"a"), true));
    ASSERT_EQ(CR_EQUAL, a.CompareToString(VStringTestConst(u"a"), false));
}

TEST_F(VString_test, test_VStringBeginsWithString)
{
    VString z;
    VString a("hello world");
    struct Row { const VString* string; VString argument; bool withCase; bool withoutCase; };
    const Row prefixRows[] = {
        {&z, VStringTestConst(u""), true, true},          {&z, VStringTestConst(u"zooropa"), false, false},
        {&a, VStringTestConst(u""), true, true},          {&a, VStringTestConst(u"h"), true, true},
        {&a, VStringTestConst(u"H"), false, true},        {&a, VStringTestConst(u"hello"), true, true},
        {&a, VStringTestConst(u"HELLO"), false, true},    {&a, VStringTestConst(u"hello world"), true, true},
        {&a, VStringTestConst(u"hello worlds"), false, false},
    };
    for (const Row& row : prefixRows) {
        SCOPED_TRACE("begins with " + row.argument.ToUTF8());
        ASSERT_EQ(row.withCase, row.string->BeginsWith(row.argument, true));
        ASSERT_EQ(row.withoutCase, row.string->BeginsWith(row.argument, false));
    }
    VString ai("hello");
    ai.AppendUniChar(kVStringTestIgnorable);
    ASSERT_TRUE(a.BeginsWith(ai, false));
    ai.FromUniChar(kVStringTestIgnorable);
    ai.AppendCString("hello");
    ASSERT_TRUE(a.BeginsWith(ai, false));

    const Row suffixRows[] = {
        {&z, VStringTestConst(u""), true, true},          {&z, VStringTestConst(u"zooropa"), false, false},
        {&a, VStringTestConst(u""), true, true},          {&a, VStringTestConst(u"d"), true, true},
        {&a, VStringTestConst(u"D"), false, true},        {&a, VStringTestConst(u"world"), true, true},
        {&a, VStringTestConst(u"WORLD"), false, true},    {&a, VStringTestConst(u"hello world"), true, true},
        {&a, VStringTestConst(u"hello worlds"), false, false},
    };
    for (const Row& row : suffixRows) {
        SCOPED_TRACE("ends with " + row.argument.ToUTF8());
        ASSERT_EQ(row.withCase, row.string->EndsWith(row.argument, true));
        ASSERT_EQ(row.withoutCase, row.string->EndsWith(row.argument, false));
    }
    ai.FromCString("world");
    ai.AppendUniChar(kVStringTestIgnorable);
    ASSERT_TRUE(a.EndsWith(ai, false));
    ai.FromUniChar(kVStringTestIgnorable);
    ai.AppendCString("world");
    ASSERT_TRUE(a.EndsWith(ai, false));

    ASSERT_EQ(1, a.Find(VStringTestConst(u""), 1, true));
    ASSERT_NE(0, a.Find(VStringTestConst(u""), 1, false));
    struct FindRow { VString argument; VIndex withCase; VIndex withoutCase; };
    const FindRow findRows[] = {
        {VStringTestConst(u"h"), 1, 1},      {VStringTestConst(u"H"), 0, 1},
        {VStringTestConst(u"hello"), 1, 1},  {VStringTestConst(u"HELLO"), 0, 1},
        {VStringTestConst(u"d"), 11, 11},    {VStringTestConst(u"D"), 0, 11},
        {VStringTestConst(u"world"), 7, 7},  {VStringTestConst(u"WORLD"), 0, 7},
    };
    for (const FindRow& row : findRows) {
        SCOPED_TRACE("find " + row.argument.ToUTF8());
        ASSERT_EQ(row.withCase, a.Find(row.argument, 1, true));
        ASSERT_EQ(row.withoutCase, a.Find(row.argument, 1, false));
    }
    ai.FromCString("w");
    ai.AppendUniChar(kVStringTestIgnorable);
    ASSERT_EQ(7, a.Find(ai, 1, false));
    ai.FromUniChar(kVStringTestIgnorable);
    ai.AppendUniChar('w');
    ASSERT_EQ(7, a.Find(ai, 1, false));

    VString b("my brothers is more intelligent than my sisters");
    b.Exchange(VString("brothers"), VString("sister"), 1, 10, false, nullptr);
    b.Exchange(VString("sisters"), VString("brother"), 1, 10, false, nullptr);
    ASSERT_TRUE(b.EqualToString(VString("my SISTER is more intelligent than my BROTHER"), false));
    b.Exchange(VString("r"), VString("__"), 9, 2, false, nullptr);
    ASSERT_TRUE(b.EqualToString(VString("my siste__ is mo__e intelligent than my brother"), true));
    b.Exchange(VString("m"), VString("!"), 1, 999, false, nullptr);
    ASSERT_TRUE(b.EqualToString(VString("!y siste__ is !o__e intelligent than !y brother"), true));
    b.Exchange(VString("r"), VString(""), b.GetLength(), 999, false, nullptr);
    ASSERT_TRUE(b.EqualToString(VString("!y siste__ is !o__e intelligent than !y brothe"), true));
    b.Exchange(VString("!y siste__ is !o__e intelligent than !y brothe"), VString("plop"), 1, 999, false, nullptr);
    ASSERT_TRUE(b.EqualToString(VString("plop"), true));
}

TEST_F(VString_test, test_VStringPattern)
{
    VString a("");
    ASSERT_TRUE(a.EqualToString_Like(VStringTestConst(u""), false));
    ASSERT_TRUE(a.EqualToString_Like(VStringTestConst(u""), true));
    ASSERT_TRUE(a.EqualToString_Like(VStringTestConst(u"@"), false));
    ASSERT_TRUE(a.EqualToString_Like(VStringTestConst(u"@@"), false));
    ASSERT_TRUE(a.EqualToString_Like(VStringTestConst(u"@"), true));
    ASSERT_TRUE(a.EqualToString_Like(VStringTestConst(u"@@"), true));

    VString b("truc bidule");
    // The row "T@"/"t@" uses a different pattern under each flag.
    struct Row { VString patternWithoutCase; VString patternWithCase; bool withoutCase; bool withCase; };
    const Row rows[] = {
        {VStringTestConst(u"@"), VStringTestConst(u"@"), true, true},
        {VStringTestConst(u"truc bidule"), VStringTestConst(u"truc bidule"), true, true},
        {VStringTestConst(u"truc bidule@"), VStringTestConst(u"truc bidule@"), true, true},
        {VStringTestConst(u"truc bidulE@"), VStringTestConst(u"truc bidulE@"), true, false},
        {VStringTestConst(u"T@"), VStringTestConst(u"t@"), true, true},
        {VStringTestConst(u"truc bidulS@"), VStringTestConst(u"truc bidulS@"), false, false},
        {VStringTestConst(u"@truc bidule"), VStringTestConst(u"@truc bidule"), true, true},
        {VStringTestConst(u"@truc bidule@"), VStringTestConst(u"@truc bidule@"), true, true},
        {VStringTestConst(u"@truc @bidule@"), VStringTestConst(u"@truc @bidule@"), true, true},
        {VStringTestConst(u"@TRUC @BIDULE@"), VStringTestConst(u"@TRUC @BIDULE@"), true, false},
        {VStringTestConst(u"@TRUC  @BIDULE@"), VStringTestConst(u"@TRUC  @BIDULE@"), false, false},
        {VStringTestConst(u"@truc@bidule@"), VStringTestConst(u"@truc@bidule@"), true, true},
        {VStringTestConst(u"truc@bidule"), VStringTestConst(u"truc@bidule"), true, true},
        {VStringTestConst(u"t@e"), VStringTestConst(u"t@e"), true, true},
        {VStringTestConst(u"T@E"), VStringTestConst(u"T@E"), true, false},
        {VStringTestConst(u"t@c b@e"), VStringTestConst(u"t@c b@e"), true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.patternWithoutCase.ToUTF8());
        ASSERT_EQ(row.withoutCase, b.EqualToString_Like(row.patternWithoutCase, false));
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.patternWithCase.ToUTF8() + " (diacritical)");
        ASSERT_EQ(row.withCase, b.EqualToString_Like(row.patternWithCase, true));
    }

    struct OrderRow { VString pattern; CompareResult expected; };
    const OrderRow orderRows[] = {
        {VStringTestConst(u"truc bidulef"), CR_SMALLER}, {VStringTestConst(u"truc bidul"), CR_BIGGER},
        {VStringTestConst(u"truc bidua@"), CR_BIGGER},   {VStringTestConst(u"truc bidum@"), CR_SMALLER},
        {VStringTestConst(u"t@c b@d"), CR_SMALLER},      {VStringTestConst(u"t@c b@f"), CR_SMALLER},
    };
    for (const OrderRow& row : orderRows) {
        SCOPED_TRACE(row.pattern.ToUTF8());
        ASSERT_EQ(row.expected, b.CompareToString_Like(row.pattern, false));
    }
}

TEST_F(VString_test, test_SubString11)
{
    oneCharacterString->SubString(1, 1);
    twoCharacterString->SubString(1, 1);
    threeCharacterString->SubString(1, 1);
    mediumSizedString->SubString(1, 1);
    largeStringWithWhiteSpaces->SubString(1, 1);
    ASSERT_TRUE(*oneCharacterString == "a");
    ASSERT_TRUE(*twoCharacterString == "o");
    ASSERT_TRUE(*threeCharacterString == "x");
    ASSERT_TRUE(*mediumSizedString == "m");
    ASSERT_TRUE(*largeStringWithWhiteSpaces == "L");
}

// The formatting cases share one shape: a template, Format with the fixture's bag, the expected text.
#define VSTRING_FORMAT_CASE(NAME, TEMPLATE, EXPECTED)  \
    TEST_F(VString_test, NAME)                          \
    {                                                   \
        VString test(TEMPLATE);                         \
        test.Format(formatValues, true);                \
        ASSERT_TRUE(test == (EXPECTED));                \
        ASSERT_EQ(VString(EXPECTED).GetLength(), test.GetLength()); \
    }

VSTRING_FORMAT_CASE(test_VStringFormatSimple, "Replace one key : {key1}", "Replace one key : value1")
VSTRING_FORMAT_CASE(test_VStringFormat3Elements, "{key2} Replace three keys : {key1}, {key3}",
                    "value2 Replace three keys : value1, value3")
VSTRING_FORMAT_CASE(test_VStringFormat1CurlyBracketTrap, "One curly bracket trap {: {key1}", "One curly bracket trap {: value1")
VSTRING_FORMAT_CASE(test_VStringFormatComplexCurlyBracketsTrap, "{complex {curly brackets trap : }{key1}{",
                    "{complex {curly brackets trap : }value1{")
VSTRING_FORMAT_CASE(test_VStringFormatEmptyCurlyBrackets, "two joined curly brackets : {}", "two joined curly brackets : {}")
VSTRING_FORMAT_CASE(test_VStringFormatUnknownKeys,
                    "Unknown keys : {unknownKey1}, {unknownKey2}, {key1}, {unknownKey3}, {key2}, {unknownKey4}",
                    "Unknown keys : , , value1, , value2, ")
VSTRING_FORMAT_CASE(test_VStringFormatEmptyValue, "Empty valu{keyEmptyValue}e", "Empty value")
VSTRING_FORMAT_CASE(test_VStringFormatEscapeCharacters, "Escape characters : {{key1}}", "Escape characters : {{key1}}")
VSTRING_FORMAT_CASE(test_VStringFormatValueWithCurlyBrackets, "Value with curly brackets : {keyValueWithCurlyBracket}",
                    "Value with curly brackets : {valueWith{Curly{Brackets}{{")

#undef VSTRING_FORMAT_CASE

TEST_F(VString_test, test_VStringSplitSimple)
{
    std::vector<VString> result1;
    VString("I*hope*this*test*will*pass!").GetSubStrings(VString("*"), result1, false, false, true);
    ASSERT_EQ(6u, result1.size());
    const char* expected1[] = {"I", "hope", "this", "test", "will", "pass!"};
    for (size_t i = 0; i < 6; ++i)
        ASSERT_TRUE(result1.at(i) == expected1[i]) << i;

    std::vector<VString> result2;
    VString("I hope#&%$:;mthis test#&%$:;mwill pass!").GetSubStrings(VString("#&%$:;m"), result2, false, false, true);
    ASSERT_EQ(3u, result2.size());
    ASSERT_TRUE(result2.at(0) == "I hope");
    ASSERT_TRUE(result2.at(1) == "this test");
    ASSERT_TRUE(result2.at(2) == "will pass!");
}

TEST_F(VString_test, test_VStringSplitNoDivider)
{
    std::vector<VString> result;
    VString("I hope this test will pass!").GetSubStrings(VString("*"), result, false, false, true);
    ASSERT_EQ(1u, result.size());
    ASSERT_TRUE(result.at(0) == "I hope this test will pass!");
}

TEST_F(VString_test, test_VStringSplitDividersOnly)
{
    VString source;
    for (int i = 0; i < 11; ++i)
        source.AppendCString("#&%$:;");
    ASSERT_EQ(66, source.GetLength());
    std::vector<VString> result;
    source.GetSubStrings(VString("#&%$:;"), result, false, false, true);
    ASSERT_EQ(0u, result.size());
}

TEST_F(VString_test, test_VStringSplit1CharacterProblem)
{
    std::vector<VString> result;
    VString("#&%$:;A#&%$:;B#&%$:;C").GetSubStrings(VString("#&%$:;"), result, false, false, true);
    ASSERT_EQ(3u, result.size());
    ASSERT_TRUE(result.at(0) == "A");
    ASSERT_TRUE(result.at(1) == "B");
    ASSERT_TRUE(result.at(2) == "C");
}

TEST_F(VString_test, test_VStringSplitCaseSensitive)
{
    std::vector<VString> result;
    VString("dIvI hopedIV this testdIv will pass!div").GetSubStrings(VString("dIv"), result, false, false, true);
    ASSERT_EQ(2u, result.size());
    ASSERT_TRUE(result.at(0) == "I hopedIV this test");
    ASSERT_TRUE(result.at(1) == " will pass!div");
}

TEST_F(VString_test, test_VStringSplitEmptyStrings)
{
    std::vector<VString> result;
    VString(";;1;;AZR;;").GetSubStrings(VString(";"), result, true, false, true);
    ASSERT_EQ(7u, result.size());
    const char* expected[] = {"", "", "1", "", "AZR", "", ""};
    for (size_t i = 0; i < 7; ++i)
        ASSERT_TRUE(result.at(i) == expected[i]) << i;
}

TEST_F(VString_test, test_VStringRemoveWhiteSpaces)
{
    VIndex leading = 42;
    VIndex trailing = 42;
    VString s;
    s.RemoveWhiteSpaces(true, true, &leading, &trailing, nullptr, false);
    ASSERT_TRUE(s.IsEmpty());
    ASSERT_EQ(0, leading);
    ASSERT_EQ(0, trailing);

    s.FromCString("hello");
    s.RemoveWhiteSpaces(true, true, &leading, &trailing, nullptr, false);
    ASSERT_TRUE(s.EqualToString(VString("hello"), true));
    ASSERT_EQ(0, leading);
    ASSERT_EQ(0, trailing);

    s.FromCString(" hello ");
    s.RemoveWhiteSpaces(true, true, &leading, &trailing, nullptr, false);
    ASSERT_TRUE(s.EqualToString(VString("hello"), true));
    ASSERT_EQ(1, leading);
    ASSERT_EQ(1, trailing);

    s.FromCString("\t \thel lo  \t");
    s.RemoveWhiteSpaces(true, true, &leading, &trailing, nullptr, false);
    ASSERT_TRUE(s.EqualToString(VString("hel lo"), true));
    ASSERT_EQ(3, leading);
    ASSERT_EQ(3, trailing);

    s.FromCString("\t \thel lo  \t ");
    s.RemoveWhiteSpaces(true, true, nullptr, nullptr, nullptr, false);
    ASSERT_TRUE(s.EqualToString(VString("hel lo"), true));

    s.FromCString("\t \thel lo  \t");
    s.RemoveWhiteSpaces(false, false, &leading, &trailing, nullptr, false);
    ASSERT_TRUE(s.EqualToString(VString("\t \thel lo  \t"), true));
}
