// Parser services: line messages, indentation, identifiers, the line check, first parameters,
// command enablers and restricted expression texts.
#include <gtest/gtest.h>

#include <map>

#include "language/syntax/CParser.h"
#include "language/syntax/CTokens2Text.h"
#include "language/syntax/CheckOneLine.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/syntax/VZqFormulaTokenizer.h"
#include "language/tests/LexTestSupport.h"

namespace {

class ParserOnlySum : public ACommandEnabler {
public:
    explicit ParserOnlySum(int16_t sum) : fSum(sum) {}
    bool IsCmdEnabled(int16_t command) const override { return command == fSum; }
    bool IsMethodEnabled(const qov::VString&) const override { return true; }
    int16_t fSum;
};

std::string ParserWrite(calcrec formula)
{
    CTokens2Text writer(formula, nullptr, false, false, false);
    qov::VString text;
    writer.GetText(text);
    return text.ToUTF8();
}

}  // namespace

TEST(ParserTests, LineMessagesAndLevels)
{
    StLexTestVocabulary vocabulary;
    struct Case {
        const char16_t* text;
        int16_t message;
        int before, after;
        bool expand;
    } cases[] = {
        {u"a:=(b+1", 4, 0, 0, false},
        {u"a:=b+1)", 3, 0, 0, false},
        {u"a:=b)+(1", 3, 0, 0, false},
        {u"a{1:=2", 2, 0, 0, false},
        {u"a}:=2", 1, 0, 0, false},
        {u"a[[1:=2", 6, 0, 0, false},
        {u"x:=!2024-13-01!", 8, 0, 0, false},
        {u"a:=1;If (b)", 12, 0, 0, false},
        {u"End if(a)", 11, -1, 0, false},
        {u"If (a=1)", 0, 0, 1, true},
        {u"Case of", 0, 0, 2, true},
        {u"End case", 0, -2, 0, false},
        {u": (a)", 0, -1, 1, true},
        {u"Else", 0, -1, 1, true},
        {u"a:=1  // (", 0, 0, 0, false},
        {u"", 0, 0, 0, false},
    };
    CParser parser(true, nullptr, false, nullptr, 0);
    for (const Case& c : cases) {
        parser.Parse(nullptr, std::u16string(c.text), false, nullptr);
        int16_t message = -1;
        EXPECT_EQ(parser.CheckLineError(message), c.message != 0);
        EXPECT_EQ(message, c.message) << qov::VString(c.text).ToUTF8();
        EXPECT_EQ(parser.LevelChange(1), c.before) << qov::VString(c.text).ToUTF8();
        EXPECT_EQ(parser.LevelChange(0), c.after) << qov::VString(c.text).ToUTF8();
        EXPECT_EQ(parser.CanExpand(), c.expand);
    }
    // Token places in the normalized text, and the token under a position.
    parser.Parse(nullptr, std::u16string(u"ab\t:= 1"), false, nullptr);
    EXPECT_EQ(std::string(parser.GetNormalizedText().begin(), parser.GetNormalizedText().end()), "ab := 1");
    EXPECT_EQ(parser.GetTokenByID(0)->fTrimmedEnd, 2);
    EXPECT_EQ(parser.GetTokenByPos(4, false), 1);
    EXPECT_EQ(parser.GetTokenByPos(0, false), -1);
    EXPECT_EQ(parser.GetTokenByPos(0, true), 0);
}

TEST(ParserTests, ValidIdentifier)
{
    StLexTestVocabulary vocabulary;
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {{"name", true}, {"my name", true}, {"$x", true}, {"a.b", true}, {"", false}, {"1+2", false},
                 {"a:=b", false}, {"!x", false}, {"(a", false}, {"a(b", false}, {"[a]", false}, {"<=a", false}};
    for (const Case& c : cases)
        EXPECT_EQ(ValidIdentifier(qov::VString(c.text)), c.valid) << c.text;
}

TEST(ParserTests, CommandEnabler)
{
    StLexTestVocabulary vocabulary;
    const int16_t sum = vocabulary.fVocabulary.FindCommandByName(qov::VString("Sum"));
    ParserOnlySum enabler(sum);
    CParser parser(true, nullptr, false, nullptr, 0);
    parser.Parse(nullptr, std::u16string(u"Sum(a)+Average(a)+Average:C2(a)"), false, &enabler);
    calcrec formula = parser.GetBuilder().Create();
    EXPECT_EQ(LexTestKinds(formula), "fonction pareng variab parend operation errchar pareng variab parend operation "
                                     "errchar pareng variab parend");
    DisposeFormula(formula);

    // Restricted expression texts call no command unless an enabler is set for them.
    VZqFormulaTokenizer tokenizer;
    calcrec open = tokenizer.Tokenize(nullptr, nullptr, qov::VString("Sum(a)"), false, 0);
    ASSERT_NE(open, nullptr);
    DisposeFormula(open);
    EXPECT_EQ(tokenizer.Tokenize(nullptr, nullptr, qov::VString("Sum(a)"), true, 0), nullptr);
    calcrec plain = tokenizer.Tokenize(nullptr, nullptr, qov::VString("a+1"), true, 0);
    ASSERT_NE(plain, nullptr);
    DisposeFormula(plain);
    tokenizer.SetRestrictedEnabler(&enabler);
    calcrec allowed = tokenizer.Tokenize(nullptr, nullptr, qov::VString("Sum(a)"), true, 0);
    ASSERT_NE(allowed, nullptr);
    DisposeFormula(allowed);
}

TEST(ParserTests, CheckOneLine)
{
    StLexTestVocabulary vocabulary;
    calcrec empty = CreateFormula();
    EXPECT_EQ(checkoneline(nullptr, nullptr, empty, nullptr, 1), 0);
    DisposeFormula(empty);

    struct Case {
        const char* what;
        champoper token;
        int16_t result;
    } cases[] = {
        {"operator 25", [] { champoper t{}; t.kind = operation; t.At(2) = 25; return t; }(), 32703},
        {"command past the table", [] { champoper t{}; t.kind = fonction; t.SetWord(2, 30000); return t; }(), 32701},
        {"parameter -2", [] { champoper t{}; t.kind = parametre; t.SetWord(2, -2); return t; }(), 32706},
        {"field of table 0 without a table", [] { champoper t{}; t.kind = xcritere; return t; }(), 0},
        {"negative field", [] { champoper t{}; t.kind = xcritere; t.SetWord(2, -1); return t; }(), 32705},
    };
    for (const Case& c : cases) {
        VZqFormulaBuilder builder;
        ASSERT_TRUE(builder.Put(c.token)) << c.what;
        calcrec formula = builder.Create();
        EXPECT_EQ(checkoneline(nullptr, nullptr, formula, nullptr, 1), c.result) << c.what;
        DisposeFormula(formula);
    }

    // Names the object syntax would read differently are collected with their first line.
    std::map<qov::VString, int32_t> names;
    CParser parser(true, nullptr, false, nullptr, 0);
    for (const auto& [text, line] : {std::pair{u"a.b:=$x.y", 4}, std::pair{u"a.b:=<>z.w", 9}}) {
        parser.Parse(nullptr, std::u16string(text), false, nullptr);
        calcrec formula = parser.GetBuilder().Create();
        EXPECT_EQ(checkoneline(nullptr, nullptr, formula, &names, line), 0);
        DisposeFormula(formula);
    }
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(names[qov::VString("a.b")], 4);
    EXPECT_EQ(names[qov::VString("$x.y")], 4);
    EXPECT_EQ(names[qov::VString("<>z.w")], 9);
}

TEST(ParserTests, FirstCallParameter)
{
    StLexTestVocabulary vocabulary;
    CParser parser(true, nullptr, false, nullptr, 0);
    parser.Parse(nullptr, std::u16string(u"Sum((a+(b;c));d)"), false, nullptr);
    calcrec formula = parser.GetBuilder().Create();
    calcrec first = ExtractFirstFunctionCallParameterFormula(formula, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ParserWrite(first), "(a+(b;c))");
    DisposeFormula(first);
    DisposeFormula(formula);

    parser.Parse(nullptr, std::u16string(u"a+b"), false, nullptr);
    formula = parser.GetBuilder().Create();
    EXPECT_EQ(ExtractFirstFunctionCallParameterFormula(formula, 0), nullptr);
    DisposeFormula(formula);
}
