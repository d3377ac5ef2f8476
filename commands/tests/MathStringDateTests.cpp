// The math, string, date and time commands, run from method text: rounding (8, 9, 94, 95, 98,
// 99), the numeric functions (17-22, 539, 100, 34, 623), texts (10-16, 90, 91, 231-234, 360, 1554,
// 1141), regular expressions (1019), character sets (1011, 1012) and dates and times (23-25, 33,
// 102, 114, 178-180, 392, 393, 1066, 1445).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <set>

#include "commands/tests/CommandTestSupport.h"
#include "language/text/Dates.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/pictor/VPicture.h"

namespace {

class MathStringDate : public CommandTest {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        qov::VIntlMgr* intl = qov::VIntlMgr::Create(qov::DC_ENGLISH_US);
        qov::VIntlMgr::SetCurrent(intl);
        intl->Release();
        CommandTest::SetUp();
    }
    void TearDown() override
    {
        CommandTest::TearDown();
        qov::VIntlMgr::SetCurrent(nullptr);
    }

    // Runs "r:=expression" and gives r as a number or a text.
    double NumberOf(const std::string& expression)
    {
        EXPECT_EQ(Run("r:=" + expression), 0) << expression;
        return Number("r");
    }
    std::string TextOf(const std::string& expression)
    {
        EXPECT_EQ(Run("r:=" + expression), 0) << expression;
        return Text("r");
    }
    // The date in r as year*10000 + month*100 + day.
    int DateOf(const std::string& expression)
    {
        EXPECT_EQ(Run("r:=" + expression), 0) << expression;
        const champvar* v = Var("r");
        if (v == nullptr || v->typ != kCV_Date)
            return -1;
        return v->date.year * 10000 + v->date.month * 100 + v->date.day;
    }
    size_t CollectionSize(const char* name)
    {
        const champvar* v = Var(name);
        return v != nullptr && v->typ == kCV_Collection && v->collection != nullptr ? v->collection->GetCount()
                                                                                    : size_t(999);
    }
};

struct NumberCase {
    const char* expression;
    double expected;
};

TEST_F(MathStringDate, RoundingFamily)
{
    const NumberCase cases[] = {
        {"Round(2.5;0)", 3}, {"Round(-2.5;0)", -3}, {"Round(1.005;2)", 1.01}, {"Round(0.49999995;0)", 1},
        {"Round(1234.5678;-2)", 1200}, {"Truncate(-1.5;0)", -2}, {"Truncate(1.99999999;0)", 2},
        {"Truncate(3.14159;2)", 3.14}, {"Integer Part(-1.5)", -2}, {"Integer Part(7.9)", 7},
        {"Integer Part(2.9999999999999996)", 3},
        {"Integer Part(12345678901234.5)", 12345678901234}, {"Decimal Part(-12.5)", 0.5},
        {"Decimal Part(0.25)", 0.25}, {"Decimal Part(-0.25)", 0.25}, {"Decimal Part(3)", 0},
        {"Decimal Part(1234567890123456.5)", 0.5}, {"Remainder(7.6;3)", 2}, {"Remainder(-7;3)", -1},
        {"Remainder(-100000000000000;3)", -1}, {"Absolute Value(-2.5)", 2.5},
    };
    for (const NumberCase& c : cases)
        EXPECT_NEAR(NumberOf(c.expression), c.expected, 1e-9) << c.expression;
    // A tiny value prints with an exponent: its integer part is still 0, not the value itself.
    EXPECT_EQ(NumberOf("Integer Part(0.000001*0.000001*0.000001*0.01)"), 0);
}

TEST_F(MathStringDate, RemainderAndAbsoluteValueOfLongIntegers)
{
    ASSERT_EQ(Run("Declare Long Integer(a;b;z)\ra:=-7\rb:=3\rz:=0\rr1:=Remainder(a;b)\rr2:=Absolute Value(a)\r"
                  "r3:=Remainder(a;z)\ra:=-2147483648\rb:=-1\rr4:=Remainder(a;b)"),
              0);
    EXPECT_EQ(Kind("r1"), kCV_LongInt);
    EXPECT_EQ(Number("r1"), -1);
    EXPECT_EQ(Kind("r2"), kCV_LongInt);
    EXPECT_EQ(Number("r2"), 7);
    // A divisor 0 takes the real route.
    EXPECT_EQ(Kind("r3"), kCV_Real);
    // The one division of long integers that overflows (it would stop the processor).
    EXPECT_EQ(Number("r4"), 0);
}

TEST_F(MathStringDate, NumericFunctionsAndSettings)
{
    const NumberCase cases[] = {
        {"Sine(0)", 0}, {"Cosine(0)", 1}, {"Arctangent(1)", std::atan(1.0)}, {"Exponential(1)", std::exp(1.0)},
        {"Natural Logarithm(1)", 0}, {"Square Root(16)", 4},
    };
    for (const NumberCase& c : cases)
        EXPECT_NEAR(NumberOf(c.expression), c.expected, 1e-12) << c.expression;
    EXPECT_EQ(Run("b:=Not(1=2)"), 0);
    EXPECT_EQ(Number("b"), 1);

    std::set<int> seen;
    for (int i = 0; i < 50; ++i) {
        const double x = NumberOf("Random");
        EXPECT_TRUE(x >= 0 && x <= 32767 && x == std::floor(x)) << x;
        seen.insert(int(x));
    }
    EXPECT_GT(seen.size(), 40u);

    EXPECT_EQ(Run("Set Real Comparison Level(0.0005)"), 0);
    EXPECT_DOUBLE_EQ(fRoot->GetEpsilon(), 0.0005);
    EXPECT_EQ(Run("Set Real Comparison Level(0.5)"), 0);  // outside 0 to 0.001: ignored
    EXPECT_DOUBLE_EQ(fRoot->GetEpsilon(), 0.0005);
}

struct TextCase {
    const char* expression;
    const char* expected;
};

TEST_F(MathStringDate, TextConversions)
{
    const TextCase cases[] = {
        {"String(1.5)", "1.5"}, {"String(12)", "12"}, {"String(1=1)", "True"}, {"String(\"abc\")", "abc"},
        {"String(0.1;\"&xml\")", "0.1"}, {"String(3.5;\"##0.00\")", "3.50"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(TextOf(c.expression), c.expected) << c.expression;
    EXPECT_EQ(NumberOf("Number(\"12,5\";\",\")"), 12.5);
    EXPECT_EQ(NumberOf("Number(\"x-3.25y\")"), -3.25);
    EXPECT_EQ(NumberOf("Number(1=1)"), 1);
}

TEST_F(MathStringDate, SubstringsCaseAndCodes)
{
    const TextCase cases[] = {
        {"Substring(\"hello\";4;10)", "lo"}, {"Substring(\"hello\";0;2)", "he"}, {"Substring(\"hello\";9)", ""},
        {"Substring(\"hello\";2;-1)", ""}, {"Uppercase(\"éa\")", "EA"}, {"Uppercase(\"éa\";*)", "ÉA"},
        {"Lowercase(\"ÀB\";*)", "àb"}, {"Character(65)", "A"}, {"Character(65534)", ""}, {"Character(-1)", ""},
        {"Insert String(\"abc\";\"X\";0)", "Xabc"}, {"Insert String(\"abc\";\"X\";2)", "aXbc"},
        {"Insert String(\"abc\";\"X\";9)", "abcX"}, {"Delete String(\"abcdef\";2;3)", "aef"},
        {"Delete String(\"abcdef\";5;10)", "abcd"}, {"Delete String(\"abc\";9;1)", "abc"},
        {"Change String(\"abcdef\";\"XYZ\";5)", "abcdXY"}, {"Change String(\"abc\";\"X\";0)", "abc"},
        {"Replace String(\"aAbA\";\"a\";\"-\")", "--b-"}, {"Replace String(\"aAbA\";\"a\";\"-\";*)", "-AbA"},
        {"Replace String(\"aAbA\";\"a\";\"-\";2)", "--bA"}, {"Replace String(\"ab\";\"abc\";\"-\")", "ab"},
        {"Replace String(\"aaa\";\"a\";\"-\";0)", "aaa"}, {"Convert Case(\"Abc\";1;2)", "Abc"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(TextOf(c.expression), c.expected) << c.expression;
    EXPECT_EQ(NumberOf("Character Code(\"A\")"), 65);
    EXPECT_EQ(NumberOf("Character Code(\"\")"), 0);
    EXPECT_EQ(NumberOf("Length(\"héllo\")"), 5);
}

TEST_F(MathStringDate, Position)
{
    const NumberCase cases[] = {
        {"Position(\"lo\";\"hello\")", 4}, {"Position(\"L\";\"hello\")", 3}, {"Position(\"L\";\"hello\";*)", 0},
        {"Position(\"e\";\"café\")", 4}, {"Position(\"e\";\"café\";*)", 0}, {"Position(\"l\";\"hello\";4)", 4},
        {"Position(\"l\";\"hello\";9)", 0}, {"Position(\"lo\";\"hellolo\";5;*)", 6}, {"Position(\"\";\"abc\")", 0},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(NumberOf(c.expression), c.expected) << c.expression;
    // The length found, and a length variable left alone when the text to find is empty.
    ASSERT_EQ(Run("n:=7\rp:=Position(\"ll\";\"hello\";1;n;*)\rm:=7\rq:=Position(\"\";\"abc\";1;m)\r"
                  "k:=7\rz:=Position(\"x\";\"abc\";1;k)"),
              0);
    EXPECT_EQ(Number("p"), 3);
    EXPECT_EQ(Number("n"), 2);
    EXPECT_EQ(Number("q"), 0);
    EXPECT_EQ(Number("m"), 7);
    EXPECT_EQ(Number("k"), 0);
}

TEST_F(MathStringDate, SplitAndKeywords)
{
    ASSERT_EQ(Run("c1:=Split String(\"a,,b\";\",\")\rc2:=Split String(\"a,,b\";\",\";1)\r"
                  "c3:=Split String(\"abc\";\"\")\rc4:=Split String(\" a , b \";\",\";2)"),
              0);
    EXPECT_EQ(CollectionSize("c1"), 3u);
    EXPECT_EQ(CollectionSize("c2"), 2u);
    EXPECT_EQ(CollectionSize("c3"), 3u);
    const champvar* c4 = Var("c4");
    ASSERT_TRUE(c4 != nullptr && c4->typ == kCV_Collection);
    qov::VString first;
    c4->collection->GetAt(0).GetString(first);
    EXPECT_EQ(first.ToUTF8(), "a");

    ASSERT_EQ(Run("Get Text Keywords(\"The cat, the hat.\";w1)\rGet Text Keywords(\"The cat, the hat.\";w2;*)"), 0);
    EXPECT_EQ(Elements("w1"), (Strings{"The", "cat", "the", "hat"}));
    EXPECT_EQ(Elements("w2"), (Strings{"The", "cat", "hat"}));
    champvar picture;
    picture.typ = kCV_Picture;
    picture.flags = 0;
    picture.picture = new qov::VPicture;
    picture.picture->SetKeywords(qov::VString("sea sky sea"));
    uint8_t name[256];
    VStringToTokenString(qov::VString("pic"), name, sizeof name);
    ASSERT_EQ(fContext->SetVariable(1, name, 0, &picture, kSetValueMove), 0);
    ASSERT_EQ(Run("Get Picture Keywords(pic;w4;*)"), 0);
    EXPECT_EQ(Elements("w4"), (Strings{"sea", "sky"}));
    // An array of another kind cannot take the words.
    EXPECT_NE(Run("Declare Long Integer Array(w3;0)\rGet Text Keywords(\"a b\";w3)"), 0);
}

TEST_F(MathStringDate, RegularExpressions)
{
    const NumberCase cases[] = {
        {"Number(Match Regular Expression(\"a+\";\"caab\";2;*))", 1},
        {"Number(Match Regular Expression(\"a+\";\"caab\";1;*))", 0},
        {"Number(Match Regular Expression(\"a+\";\"caab\";1))", 1},
        {"Number(Match Regular Expression(\"a+\";\"aa\"))", 1},
        {"Number(Match Regular Expression(\"a+\";\"aab\"))", 0},
        {"Number(Match Regular Expression(\"(\";\"(\"))", 0},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(NumberOf(c.expression), c.expected) << c.expression;
    ASSERT_EQ(Run("b:=Match Regular Expression(\"(a)(b)?\";\"xxab\";1;p;n)\r"
                  "Declare Long Integer Array(ps;0)\rDeclare Long Integer Array(ns;0)\r"
                  "b2:=Match Regular Expression(\"(a)(b)\";\"xxab\";1;ps;ns)\r"
                  "f:=7\rb3:=Match Regular Expression(\"z\";\"xxab\";1;f)\r"
                  "Declare Long Integer Array(fs;2)\rb4:=Match Regular Expression(\"[\";\"xxab\";1;fs)"),
              0);
    EXPECT_EQ(Number("b"), 1);
    EXPECT_EQ(Number("p"), 3);
    EXPECT_EQ(Number("n"), 2);
    EXPECT_EQ(Elements("ps"), (Strings{"3", "4"}));
    EXPECT_EQ(Elements("ns"), (Strings{"1", "1"}));
    EXPECT_EQ(Number("b3"), 0);
    EXPECT_EQ(Number("f"), 0);
    EXPECT_EQ(Number("b4"), 0);
    EXPECT_EQ(Elements("fs"), Strings{});
}

TEST_F(MathStringDate, CharacterSets)
{
    ASSERT_EQ(Run("Convert From Text(\"é€\";\"UTF-8\";x)\rok1:=OK\rt1:=Convert To Text(x;106)\rok2:=OK\r"
                  "Convert From Text(\"é\";\"UTF-16LE\";y)\rt2:=Convert To Text(y;\"utf-16le\")\r"
                  "Convert From Text(\"\";\"UTF-8\";z)\rok3:=OK"),
              0);
    EXPECT_EQ(Number("ok1"), 1);
    EXPECT_EQ(Text("t1"), "é€");
    EXPECT_EQ(Number("ok2"), 1);
    EXPECT_EQ(Text("t2"), "é");
    EXPECT_EQ(Number("ok3"), 0);
    const champvar* x = Var("x");
    ASSERT_TRUE(x != nullptr && x->typ == kCV_Blob);
    EXPECT_EQ(x->blob.size, 5u);

    // Unknown sets raise 55024 (-10512 as a 16-bit number) with OK false; the pseudo set that would
    // read the program's memory is refused the same way and copies nothing.
    EXPECT_EQ(Run("OK:=1\rConvert From Text(\"a\";\"no-such-set\";u)"), kErrCharsetUnknown);
    EXPECT_EQ(Number("OK"), 0);
    char probe[] = "secret";
    const std::string address = std::to_string(reinterpret_cast<uintptr_t>(probe)) + ":6";
    EXPECT_EQ(Run("OK:=1\rConvert From Text(\"" + address + "\";\"com.zq.memory_address\";mem)"), kErrCharsetUnknown);
    EXPECT_EQ(Number("OK"), 0);
    const champvar* mem = Var("mem");
    ASSERT_TRUE(mem != nullptr && mem->typ == kCV_Blob);
    EXPECT_EQ(mem->blob.size, 0u);
}

// Binary objects made here: a byte-order mark that names another set than the one asked, and a
// value bag in its stream form.
TEST_F(MathStringDate, ConvertToTextReadsMarksAndBags)
{
    auto setBlob = [&](const char* name, const std::string& bytes) {
        champvar blob;
        blob.typ = kCV_Blob;
        blob.flags = 0;
        blob.blob.size = uint32_t(bytes.size());
        blob.blob.data = nouvhandle(int32_t(bytes.size()));
        std::memcpy(*blob.blob.data, bytes.data(), bytes.size());
        uint8_t raw[256];
        VStringToTokenString(qov::VString(name), raw, sizeof raw);
        ASSERT_EQ(fContext->SetVariable(1, raw, 0, &blob, kSetValueMove), 0);
    };
    setBlob("marked", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9");
    qov::VValueBag* bag = new qov::VValueBag;
    bag->SetString(qov::VValueBag::StKey("name"), qov::VString("zq"));
    qov::VPtrStream stream;
    ASSERT_EQ(stream.OpenWriting(), qov::VE_OK);
    ASSERT_EQ(bag->WriteToStream(&stream), qov::VE_OK);
    stream.CloseWriting();
    bag->Release();
    setBlob("bagged", std::string(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize()));
    setBlob("broken", "not a bag");

    ASSERT_EQ(Run("t1:=Convert To Text(marked;\"UTF-16\")\rok1:=OK\rt2:=Convert To Text(bagged;\"com.zq.vvaluebag\")"),
              0);
    EXPECT_EQ(Text("t1"), "été");
    EXPECT_EQ(Number("ok1"), 1);
    EXPECT_NE(Text("t2").find("<bag name=\"zq\""), std::string::npos) << Text("t2");
    EXPECT_EQ(Run("OK:=1\rt3:=Convert To Text(broken;\"com.zq.vvaluebag\")"), kErrCharsetUnknown);
    EXPECT_EQ(Number("OK"), 0);
}

TEST_F(MathStringDate, DateArithmeticAndParts)
{
    struct DateCase {
        const char* expression;
        int expected;
    };
    const DateCase cases[] = {
        {"Add To Date(!2020-01-31!;0;1;0)", 20200229}, {"Add To Date(!2020-03-15!;0;-14;0)", 20190115},
        {"Add To Date(!2019-01-31!;1;1;0)", 20200229}, {"Add To Date(!2020-12-31!;0;0;1)", 20210101},
        {"Add To Date(!2020-03-15!;0;-3;0)", 20191215}, {"Add To Date(Date(\"\");0;0;0)", 0},
        {"Add To Date(!2020-03-15!;0;0;-15)", 20200229}, {"Date(!2021-07-04!)", 20210704},
        {"Date(\"not a date\")", 0},
    };
    for (const DateCase& c : cases)
        EXPECT_EQ(DateOf(c.expression), c.expected) << c.expression;
    const NumberCase parts[] = {
        {"Day Of Week(Date(\"\"))", 2}, {"Day Of Week(!2026-12-17!)", 5}, {"Day Of Week(!2024-03-03!)", 1},
        {"Day Of(!2021-07-04!)", 4}, {"Month Of(!2021-07-04!)", 7}, {"Year Of(!2021-07-04!)", 2021},
    };
    for (const NumberCase& c : parts)
        EXPECT_EQ(NumberOf(c.expression), c.expected) << c.expression;
}

TEST_F(MathStringDate, TimesClockAndIdentifiers)
{
    EXPECT_EQ(NumberOf("Time(\"12:30:15\")"), 45015);
    EXPECT_EQ(NumberOf("Time(3600)"), 3600);
    EXPECT_EQ(Kind("r"), kCV_Time);
    EXPECT_EQ(TextOf("Time String(3661)"), "01:01:01");

    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(Run("d:=Current Date\rt:=Current Time\rs:=Timestamp\ru1:=Generate UUID\ru2:=Generate UUID"), 0);
    const std::time_t after = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&before, &parts);
    const champvar* d = Var("d");
    ASSERT_TRUE(d != nullptr && d->typ == kCV_Date);
    EXPECT_EQ(d->date.year, parts.tm_year + 1900);
    const double seconds = Number("t");
    const double expected = parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
    EXPECT_TRUE(seconds >= expected && seconds <= expected + double(after - before) + 1) << seconds;
    EXPECT_TRUE(std::regex_match(Text("s"), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)"))) << Text("s");
    EXPECT_TRUE(std::regex_match(Text("u1"), std::regex("[0-9A-F]{32}"))) << Text("u1");
    EXPECT_NE(Text("u1"), Text("u2"));

    EXPECT_EQ(Run("Set Default Century(19;130)"), 0);
    EXPECT_EQ(GetDefaultCentury(), 19);
    EXPECT_EQ(GetPivotYear(), 30);
    EXPECT_EQ(Run("Set Default Century(-4)"), 0);
    EXPECT_EQ(GetDefaultCentury(), 0);
    EXPECT_EQ(GetPivotYear(), 30);
    ResetDefaultCentury();
}

// In a database that runs its language on legacy texts, the text commands answer legacy texts.
TEST_F(MathStringDate, LegacyTextMode)
{
    DropContext();
    MakeContext(false);
    ASSERT_EQ(Run("a:=Substring(\"hello\";2;3)\rb:=Character(65)\rc:=Convert Case(\"Abc\";1;2)\r"
                  "n:=Character Code(\"B\")\rd:=Insert String(\"ac\";\"b\";2)"),
              0);
    EXPECT_EQ(Kind("a"), kCV_Text);
    EXPECT_EQ(Text("a"), "ell");
    EXPECT_EQ(Text("b"), "A");
    EXPECT_EQ(Text("c"), "");
    EXPECT_EQ(Number("n"), 66);
    EXPECT_EQ(Text("d"), "abc");
}

}  // namespace
