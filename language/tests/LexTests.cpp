// The lexer and the literal scanners: operators, strings, dates, times, numbers, identifiers.
#include <gtest/gtest.h>

#include <cstring>

#include "language/syntax/CLex.h"
#include "language/syntax/CParser.h"
#include "language/tests/LexTestSupport.h"

namespace {

struct LexParsed {
    std::string kinds;
    std::vector<champoper> tokens;
    int16_t error = 0;
};

LexParsed LexParse(const std::u16string& text, int objectSyntax = 0)
{
    CParser parser(true, nullptr, false, nullptr, objectSyntax);
    LexParsed out;
    out.error = parser.Parse(nullptr, text, false, nullptr);
    calcrec formula = parser.GetBuilder().Create();
    out.kinds = LexTestKinds(formula);
    VZqTokenWalk walk(formula);
    for (champoper token; walk.Next(token);) {
        out.tokens.push_back(token);
    }
    DisposeFormula(formula);
    return out;
}

std::string LexString(const champoper& token, int offset)
{
    return std::string(reinterpret_cast<const char*>(token.Bytes() + offset + 1), token.At(offset));
}

}  // namespace

TEST(LexTests, OperatorsAndFolding)
{
    StLexTestVocabulary vocabulary;
    struct Case {
        const char16_t* text;
        const char* kinds;
        int op;  // operator code of the second token, -1 when not checked
    } cases[] = {
        {u"a<<>b", "variab operation globglobvar", 4},
        {u"a<<b", "variab operation variab", 21},
        {u"a\\\\b", "variab operation variab", 21},
        {u"a\\b", "variab operation variab", 16},
        {u"a<=b", "variab operation variab", 11},
        {u"a>=b", "variab operation variab", 12},
        {u"a^|b", "variab operation variab", 18},
        {u"a>>b", "variab operation variab", 20},
        {u"a?+b", "variab operation variab", 22},
        {u"a?-b", "variab operation variab", 23},
        {u"a??b", "variab operation variab", 24},
        {u"a*+b", "variab operation variab", 14},
        {u"a*/b", "variab operation variab", 15},
        {u"a%b", "variab operation variab", 17},
        {u"a\u00B1b", "variab operation variab", 13},
        {u"a:=b", "variab assigne variab", -1},
        {u"a->", "variab pointeur", -1},
        {u"a // note", "variab comment", -1},
        {u"a`note", "variab comment", -1},
        {u"$p[[1]]", "localvar leftstring constante rightstring", -1},
        {u"a{2}", "variab leftbracket constante rightbracket", -1},
        {u"\u00A7", "spec1", -1},
    };
    for (const Case& c : cases) {
        const LexParsed parsed = LexParse(c.text);
        EXPECT_EQ(parsed.kinds, c.kinds) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).size();
        if (c.op >= 0 && parsed.tokens.size() > 1) {
            EXPECT_EQ(parsed.tokens[1].At(2), c.op);
        }
    }
    // "<>" folds into the interprocess prefix; the name is read without it.
    const LexParsed inter = LexParse(u"a<<>b");
    EXPECT_EQ(LexString(inter.tokens[2], 2), "b");
}

TEST(LexTests, StringLiterals)
{
    StLexTestVocabulary vocabulary;
    const LexParsed escapes = LexParse(u"\"a\\nb\\x\\\"\\t\\\\\"");
    ASSERT_EQ(escapes.kinds, "constante");
    EXPECT_EQ(LexString(escapes.tokens[0], 4), std::string("a\nb\\x\"\t\\"));

    const LexParsed unterminated = LexParse(u"\"abc");
    EXPECT_EQ(LexString(unterminated.tokens[0], 4), "abc");
    const LexParsed trailing = LexParse(u"\"ab\\");
    EXPECT_EQ(LexString(trailing.tokens[0], 4), "ab\\");

    const LexParsed empty = LexParse(u"\"\"");
    ASSERT_EQ(empty.kinds, "constante");
    EXPECT_EQ(empty.tokens[0].At(4), 0);

    // A long literal becomes a sum of pieces of at most 251 bytes.
    std::u16string text = u"\"" + std::u16string(600, u'x') + u"\"";
    const LexParsed longOne = LexParse(text);
    ASSERT_EQ(longOne.kinds, "constante operation constante operation constante");
    EXPECT_EQ(longOne.tokens[0].At(4), 251);
    EXPECT_EQ(longOne.tokens[2].At(4), 251);
    EXPECT_EQ(longOne.tokens[4].At(4), 98);
    EXPECT_EQ(longOne.tokens[1].At(2), 0);

    // Pieces never split a character: 200 two-byte letters give 250 + 150 bytes.
    const LexParsed wide = LexParse(u"\"" + std::u16string(200, u'\u00E9') + u"\"");
    ASSERT_EQ(wide.tokens.size(), 3u);
    EXPECT_EQ(wide.tokens[0].At(4), 250);
    EXPECT_EQ(wide.tokens[2].At(4), 150);
}

TEST(LexTests, DateAndTimeLiterals)
{
    StLexTestVocabulary vocabulary;
    struct DateCase {
        const char16_t* text;
        const char* kinds;
        int day, month, year;
        const char* error;
    } dates[] = {
        {u"!2024-03-05!", "constante", 5, 3, 2024, nullptr},
        {u"! 7 - 3 - 5 !", "constante", 5, 3, 7, nullptr},
        {u"!00-00-00!", "constante", 0, 0, 0, nullptr},
        {u"!2024-13-01!", "errchar", 0, 0, 0, "!2024-13-01!"},
        {u"!2024-1a+1", "errchar operation constante", 0, 0, 0, "!2024-1a"},
        {u"!2024-1a!+1", "errchar errchar constante", 0, 0, 0, "!2024-1a"},
    };
    for (const DateCase& c : dates) {
        const LexParsed parsed = LexParse(c.text);
        ASSERT_EQ(parsed.kinds, c.kinds);
        if (c.error != nullptr) {
            EXPECT_EQ(LexString(parsed.tokens[0], 4), c.error);
        } else {
            EXPECT_EQ(parsed.tokens[0].At(2), 4);
            EXPECT_EQ(parsed.tokens[0].GetWord(4), c.day);
            EXPECT_EQ(parsed.tokens[0].GetWord(6), c.month);
            EXPECT_EQ(parsed.tokens[0].GetWord(8), c.year);
        }
    }
    struct TimeCase {
        const char16_t* text;
        const char* kinds;
        int32_t seconds;
    } times[] = {
        {u"?01:02:05?", "constante", 3725},
        {u"?1:75:00?", "constante", 0},
        {u"?12?", "constante", 43200},
        {u"?123456789012?", "errchar constante", 0},
        {u"?1:x?", "errchar constante", 0},
    };
    for (const TimeCase& c : times) {
        const LexParsed parsed = LexParse(c.text);
        EXPECT_EQ(parsed.kinds, c.kinds);
        if (std::string(c.kinds) == "constante") {
            EXPECT_EQ(parsed.tokens[0].At(2), 11);
            EXPECT_EQ(parsed.tokens[0].GetLong(4), c.seconds);
        }
    }
    // The digits with the codes 0 to 9 count too while digit2 is 0.
    std::u16string raw = u"?";
    raw.push_back(char16_t(5));
    raw += u"?";
    const LexParsed control = LexParse(raw);
    EXPECT_EQ(control.kinds, "constante");
}

TEST(LexTests, NumbersAndIdentifiers)
{
    StLexTestVocabulary vocabulary;
    const LexParsed hex = LexParse(u"0x1F");
    ASSERT_EQ(hex.kinds, "constante");
    EXPECT_EQ(hex.tokens[0].At(2), 9);
    EXPECT_EQ(hex.tokens[0].At(3), 1);
    EXPECT_EQ(hex.tokens[0].GetLong(4), 31);

    struct RealCase {
        const char16_t* text;
        double value;
    } reals[] = {{u"1e5", 1e5}, {u"1e+5", 1e5}, {u"2.5E-3", 2.5e-3}, {u".5", 0.5}, {u"12", 12},
                   {u"0.00000000000000000001", 1e-20}, {u"0.000000000000000000015e3", 1.5e-17}};
    for (const RealCase& c : reals) {
        const LexParsed parsed = LexParse(c.text);
        ASSERT_EQ(parsed.kinds, "constante");
        EXPECT_EQ(parsed.tokens[0].At(2), 1);
        EXPECT_DOUBLE_EQ(parsed.tokens[0].GetReal(), c.value);
    }
    // "e" then a digit is a name, not a number.
    EXPECT_EQ(LexParse(u"e5").kinds, "variab");

    const LexParsed blanks = LexParse(u"  my name  +other");
    ASSERT_EQ(blanks.kinds, "variab operation variab");
    EXPECT_EQ(LexString(blanks.tokens[0], 2), "my name");

    EXPECT_EQ(LexParse(u"$12").tokens[0].GetWord(2), 12);
    EXPECT_EQ(LexParse(u"${1}").tokens[0].GetWord(2), -1);
    EXPECT_EQ(LexParse(u"$").tokens[0].GetWord(2), 0);

    const LexParsed ok31 = LexParse(std::u16string(31, u'v'));
    EXPECT_EQ(ok31.kinds, "variab");
    EXPECT_EQ(ok31.error, 0);
    const LexParsed long32 = LexParse(std::u16string(32, u'v'));
    EXPECT_EQ(long32.kinds, "errchar");
    EXPECT_EQ(long32.error, 3);

    // Brackets outside the start of a name, or never closed, are refused.
    const LexParsed badBracket = LexParse(u"x[Table]y");
    EXPECT_EQ(badBracket.kinds, "errchar");
    EXPECT_EQ(badBracket.error, 2);
}

TEST(LexTests, ObjectSyntax)
{
    StLexTestVocabulary vocabulary;
    EXPECT_EQ(LexParse(u"obj.name[1]", 1).kinds,
              "variab tokenMember tokenLeftSubscript constante tokenRightSubscript");
    EXPECT_EQ(LexParse(u"obj.name[1]", 2).kinds, "errchar");
    // Inside a subscript two "]" stay two characters.
    EXPECT_EQ(LexParse(u"a[b[1]]", 1).kinds,
              "variab tokenLeftSubscript variab tokenLeftSubscript constante tokenRightSubscript tokenRightSubscript");
}

TEST(LexTests, CommandsKeywordsAndSuffixes)
{
    StLexTestVocabulary vocabulary;
    const int16_t sum = vocabulary.fVocabulary.FindCommandByName(qov::VString("Sum"));
    ASSERT_GT(sum, 0);
    const LexParsed call = LexParse(u"Sum(a)");
    ASSERT_EQ(call.kinds, "fonction pareng variab parend");
    EXPECT_EQ(call.tokens[0].GetWord(2), sum);

    // ":C" and a number name the command, whatever stands before it.
    const LexParsed numeric = LexParse(u"Average:C" + std::u16string(u"1"));
    ASSERT_EQ(numeric.kinds, "fonction");
    EXPECT_EQ(numeric.tokens[0].GetWord(2), 1);

    const LexParsed plugin = LexParse(u"name:P12:3");
    ASSERT_EQ(plugin.kinds, "externzq");
    EXPECT_EQ(plugin.tokens[0].At(2), 5);
    EXPECT_EQ(plugin.tokens[0].At(3), 2);

    EXPECT_EQ(LexParse(u"If (a=1)").kinds, "si pareng variab operation constante parend");
    EXPECT_EQ(LexParse(u"End if").kinds, "finsi");
    EXPECT_EQ(LexParse(u": (a=1)").kinds, "deuxpoint pareng variab operation constante parend");
    EXPECT_EQ(LexParse(u"Begin SQL").kinds, "beginSQL");

    const LexParsed quoted = LexParse(u"\u2018k12;3\u2018");
    ASSERT_EQ(quoted.kinds, "xconstant");
    int16_t id, index;
    std::memcpy(&id, quoted.tokens[0].Bytes() + 4, 2);
    std::memcpy(&index, quoted.tokens[0].Bytes() + 6, 2);
    EXPECT_EQ(id, 12);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(LexParse(u"\u201812;3\u2018").kinds, "externzq");
}

TEST(LexTests, EmbeddedRunsAreSkipped)
{
    CLex lex(std::u16string(u"a") + char16_t(1) + u"xyb", nullptr, 0);
    char16_t c;
    ASSERT_TRUE(lex.NextChar(c));
    EXPECT_EQ(c, u'a');
    EXPECT_EQ(lex.GetChar(c, 0), 4);
    EXPECT_EQ(c, u'b');
    ASSERT_TRUE(lex.NextChar(c));
    EXPECT_EQ(c, u'b');
    EXPECT_FALSE(lex.NextChar(c));
}
