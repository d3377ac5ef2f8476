// Tokens back to text: spacing, constants, comments, and the round trip over the corpus.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "language/syntax/CParser.h"
#include "language/syntax/CTokens2Text.h"
#include "language/syntax/VZqConstant.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/tests/LexTestSupport.h"
#include "language/text/Dates.h"
#include "platform/fundo/intl/VIntlMgr.h"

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

// A small constants list for the duration of a test: group 5 coded by index, group 15001 by name.
struct StDetokConstants {
    qov::VRefPtr<VZqConstantList> fList;
    StDetokConstants()
    {
        std::vector<ZqConstantResource> resources{
            Resource("Old", 5, {"kTestFive:5:L", "kHalf:0,5:R"}), Resource("New", 15001, {"kNamed Text:hello:S"})};
        fList = qov::VRefPtr<VZqConstantList>(VZqConstantList::Create(nullptr, nullptr, &resources),
                                              qov::VRefPtr<VZqConstantList>::AdoptTag{});
        VZqConstantsManager::Get()->Register(fList.Get());
    }
    ~StDetokConstants()
    {
        VZqConstantsManager::Get()->Unregister(fList.Get());
        VZqConstantsManager::UnloadConstants();
    }
    static ZqConstantResource Resource(const char* name, int16_t id, std::initializer_list<const char*> strings)
    {
        ZqConstantResource resource;
        resource.name = name;
        resource.id = id;
        resource.data = {0, uint8_t(strings.size())};
        for (const char* text : strings) {
            resource.data.push_back(uint8_t(std::strlen(text)));
            resource.data.insert(resource.data.end(), text, text + std::strlen(text));
        }
        return resource;
    }
};

// The language in another language than English: dates, times and reals follow the settings.
class DetokLocalVocabulary : public LexTestVocabulary {
public:
    bool IsEnglish() const override { return false; }
};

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
    StDetokConstants constants;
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

TEST(DetokTests, ConstantsByNameAndByNumber)
{
    StLexTestVocabulary vocabulary;
    StDetokConstants constants;
    struct Case {
        const char* in;
        const char* kinds;
        const char* out;
        const char* numeric;
    } cases[] = {
        {"x:=kTestFive", "variab assigne xconstant", "x:=kTestFive", "x:=kTestFive:K5:1"},
        {"x:=kTestFive:K5:1", "variab assigne xconstant", "x:=kTestFive", "x:=kTestFive:K5:1"},
        {"x:=\xE2\x80\x98k5;2\xE2\x80\x98", "variab assigne xconstant", "x:=kHalf", "x:=kHalf:K5:2"},
        {"x:=kNamed Text+1", "variab assigne xconstant operation constante", "x:=kNamed Text+1", "x:=kNamed Text+1"},
        // Unknown coded constants keep the quoted form, without a suffix that would read back twice.
        {"x:=\xE2\x80\x98k5;9\xE2\x80\x98", "variab assigne xconstant", "x:=\xE2\x80\x98k5;9\xE2\x80\x98",
         "x:=\xE2\x80\x98k5;9\xE2\x80\x98"},
        {"x:=kNamedText", "variab assigne variab", "x:=kNamedText", "x:=kNamedText"},
    };
    for (const Case& c : cases) {
        calcrec formula = DetokParse(std::u16string(qov::VString(c.in).View()));
        EXPECT_EQ(LexTestKinds(formula), c.kinds) << c.in;
        EXPECT_EQ(DetokWrite(formula), c.out) << c.in;
        EXPECT_EQ(DetokWrite(formula, true), c.numeric) << c.in;
        DisposeFormula(formula);
    }

    // The token holds what the evaluator looks up: the coded reference, or the stored name.
    calcrec coded = DetokParse(u"kTestFive");
    champoper token;
    int16_t position = 0;
    getchamp(coded, &token, position);
    champvar value;
    ASSERT_TRUE(VZqConstantsManager::Get()->GetValue(token.Bytes() + 2, value));
    EXPECT_EQ(value.typ, kCV_LongInt);
    EXPECT_EQ(value.longint, 5);
    DisposeCV(value);
    DisposeFormula(coded);

    // Once the list is gone, the coded token reads back as its quoted form.
    VZqConstantsManager::Get()->Unregister(constants.fList.Get());
    calcrec orphan = DetokParse(u"x:=kTestFive:K5:1");
    EXPECT_EQ(DetokWrite(orphan), "x:=\xE2\x80\x98k5;1\xE2\x80\x98");
    EXPECT_EQ(DetokWrite(orphan, true), "x:=\xE2\x80\x98k5;1\xE2\x80\x98");
    DisposeFormula(orphan);
    VZqConstantsManager::Get()->Register(constants.fList.Get());
}

// Outside English the literals follow the settings: dates in the user's date order, times in the
// duration format; they are written that way and read back into the same tokens.
TEST(DetokTests, LocalizedDatesAndTimes)
{
    struct StLocal {
        DetokLocalVocabulary fVocabulary;
        StLocal()
        {
            SetZqLanguageVocabulary(&fVocabulary);
            qov::VIntlMgr* intl = qov::VIntlMgr::Create(2057);  // day-month-year, "/"
            qov::VIntlMgr::SetCurrent(intl);
            intl->Release();
            ResetDefaultCentury();
        }
        ~StLocal()
        {
            qov::VIntlMgr::SetCurrent(nullptr);
            SetZqLanguageVocabulary(nullptr);
        }
    } local;
    struct Case {
        const char* in;
        int16_t day, month, year;  // a date, or
        int32_t seconds;           // a time when the year is -1
        const char* out;
    } cases[] = {
        {"d:=!05/03/2024!", 5, 3, 2024, 0, "d:=!05/03/2024!"},
        {"d:=!31.12.1999!", 31, 12, 1999, 0, "d:=!31/12/1999!"},
        {"d:=!00/00/00!", 0, 0, 0, 0, "d:=!00/00/0000!"},
        {"t:=?01:02:05?", 0, 0, -1, 3725, "t:=?01:02:05?"},
        {"t:=?10:75?", 0, 0, -1, 0, "t:=?00:00:00?"},
    };
    for (const Case& c : cases) {
        calcrec formula = DetokParse(std::u16string(qov::VString(c.in).View()));
        champoper token;
        int16_t position = 0;
        getchamp(formula, &token, position);
        getchamp(formula, &token, position);
        getchamp(formula, &token, position);
        EXPECT_EQ(token.kind, constante) << c.in;
        if (c.year >= 0) {
            EXPECT_EQ(token.At(2), 4) << c.in;
            EXPECT_EQ(token.GetWord(4), c.day) << c.in;
            EXPECT_EQ(token.GetWord(6), c.month) << c.in;
            EXPECT_EQ(token.GetWord(8), c.year) << c.in;
        } else {
            EXPECT_EQ(token.At(2), 11) << c.in;
            EXPECT_EQ(token.GetLong(4), c.seconds) << c.in;
        }
        const std::string written = DetokWrite(formula);
        EXPECT_EQ(written, c.out) << c.in;
        calcrec again = DetokParse(std::u16string(qov::VString(written.c_str()).View()));
        EXPECT_EQ(DetokStream(again), DetokStream(formula)) << c.in;
        DisposeFormula(again);
        DisposeFormula(formula);
    }
}
