// Tokens back to text: spacing, constants, comments, and the round trip over the corpus.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "language/CParser.h"
#include "language/CTokens2Text.h"
#include "language/VZqFormulaBuilder.h"
#include "language/tests/LexTestSupport.h"

namespace {

calcrec DetokParse(const std::u16string& text)
{
    CParser parser(true, nullptr, false, nullptr, 0);
    parser.Parse(nullptr, text, false, nullptr);
    return parser.GetBuilder().Create();
}

std::string DetokWrite(calcrec formula, bool numeric = false)
{
    CTokens2Text writer(formula, nullptr, false, numeric, false);
    qov::VString text;
    writer.GetText(text);
    return text.ToUTF8();
}

std::string DetokRoundTrip(const std::string& utf8)
{
    qov::VString text(utf8.c_str());
    calcrec formula = DetokParse(std::u16string(text.View()));
    const std::string out = DetokWrite(formula);
    DisposeFormula(formula);
    return out;
}

std::vector<uint8_t> DetokStream(calcrec formula)
{
    const int16_t length = GetFormulaStreamLength(formula);
    return std::vector<uint8_t>(*formula + kFormulaHeaderSize, *formula + kFormulaHeaderSize + length);
}

}  // namespace

TEST(DetokTests, ConstantsInEnglish)
{
    StLexTestVocabulary vocabulary;
    VZqFormulaBuilder builder;
    champoper date{};
    date.kind = constante;
    date.At(2) = 4;
    date.SetWord(4, 5);
    date.SetWord(6, 3);
    date.SetWord(8, 7);
    builder.Put(date);
    for (int32_t seconds : {3725, -30}) {
        champoper time{};
        time.kind = constante;
        time.At(2) = 11;
        time.SetLong(4, seconds);
        builder.PutOperation(0);
        builder.Put(time);
    }
    champoper hex{};
    hex.kind = constante;
    hex.At(2) = 9;
    hex.At(3) = 1;
    hex.SetLong(4, 31);
    builder.PutOperation(0);
    builder.Put(hex);
    builder.PutOperation(0);
    builder.PutConstant(qov::VString(u"\t\"\x01" u"a\\"));
    calcrec formula = builder.Create();
    EXPECT_EQ(DetokWrite(formula), "!07-03-05!+?01:02:05?+?-00:00:30?+0x0000001F+\"\\t\\\"\\x01a\\\\\"");
    DisposeFormula(formula);
}

TEST(DetokTests, SpacingAndCommands)
{
    StLexTestVocabulary vocabulary;
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a := b + 1", "a:=b+1"},
        {"a:=b&c", "a:=b & c"},
        {"a:=b<<2", "a:=b << 2"},
        {"a:=b ?? 2", "a:=b ?? 2"},
        {"If(a=1)", "If (a=1)"},
        {"a:=1//note", "a:=1  //note"},
        {"a:=1///note", "a:=1  // /note"},
        {"Sum:C1(x)", "Sum(x)"},
        {"$0:=$1+${2}", "$0:=$1+${2}"},
        {"<>g:=$l", "<>g:=$l"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetokRoundTrip(c.in), c.out) << c.in;

    // Numeric forms write the command number after the name.
    calcrec formula = DetokParse(u"Sum(x)");
    const std::string numeric = DetokWrite(formula, true);
    DisposeFormula(formula);
    EXPECT_EQ(numeric.rfind("Sum:C", 0), 0u);

    // A command without a name comes back by number.
    VZqFormulaBuilder builder;
    builder.PutCommand(2000);
    calcrec unnamed = builder.Create();
    EXPECT_EQ(DetokWrite(unnamed), ":C2000");
    DisposeFormula(unnamed);
}

// The corpus: one case per line, "input<TAB>canonical<TAB>same|differs". The input must be written
// as the canonical text; "same" means the canonical text reads back into the tokens the input gave
// (and so is written again unchanged), "differs" marks the forms that cannot come back.
TEST(DetokTests, RoundTripCorpus)
{
    StLexTestVocabulary vocabulary;
    std::ifstream in(LexTestRepoPath("language/tests/data/roundtrip.tsv"));
    ASSERT_TRUE(in.good());
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string input, canonical, tokens;
        std::getline(fields, input, '\t');
        std::getline(fields, canonical, '\t');
        std::getline(fields, tokens, '\t');
        ++cases;
        qov::VString text(input.c_str());
        calcrec first = DetokParse(std::u16string(text.View()));
        const std::string written = DetokWrite(first);
        EXPECT_EQ(written, canonical) << input;
        qov::VString again(written.c_str());
        calcrec second = DetokParse(std::u16string(again.View()));
        const std::string rewritten = DetokWrite(second);
        if (tokens == "same") {
            EXPECT_EQ(rewritten, written) << input;
            EXPECT_EQ(DetokStream(first), DetokStream(second)) << input;
        } else {
            EXPECT_NE(DetokStream(first), DetokStream(second)) << input;
            // What was lost stays lost: from the second writing on the text no longer changes.
            qov::VString third(rewritten.c_str());
            calcrec stable = DetokParse(std::u16string(third.View()));
            EXPECT_EQ(DetokWrite(stable), rewritten) << input;
            DisposeFormula(stable);
        }
        DisposeFormula(first);
        DisposeFormula(second);
    }
    EXPECT_GT(cases, 20);
}
