// Tests of the operators over pairs of kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "TestValues.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/Operators.h"
#include "language/values/VZqPointer.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/pictor/VPicture.h"

namespace {

using Builder = std::function<void(champvar&)>;

Builder L(int32_t x) { return [x](champvar& v) { SetLong(v, x); }; }
Builder L8(int64_t x) { return [x](champvar& v) { SetLong8(v, x); }; }
Builder R(double x) { return [x](champvar& v) { SetReal(v, x); }; }
Builder T(int32_t x) { return [x](champvar& v) { SetTime(v, x); }; }
Builder B(bool x) { return [x](champvar& v) { SetBool(v, x); }; }
Builder D(int y, int m, int d) { return [=](champvar& v) { SetDate(v, y, m, d); }; }
Builder Txt(std::string s) { return [s](champvar& v) { SetText(v, s); }; }
Builder Fix(std::string s) { return [s](champvar& v) { SetFixed(v, s, int16_t(s.size())); }; }
Builder U(const char* s) { return [s](champvar& v) { SetUnicode(v, s); }; }
Builder Null() { return [](champvar& v) { v.typ = kCV_Null; }; }
Builder Undef() { return [](champvar& v) { v.typ = kCV_Undefined; }; }

struct Expect {
    int16_t error;
    uint8_t kind;
    double number;  // reals, longs, times, booleans (0/1), date day numbers are checked by kind
};

struct OperContext {
    VDBLanguageRoot* root;
    VDBLanguageContext* context;
    explicit OperContext(bool unicode) : root(new VDBLanguageRoot_interpreted(unicode)), context(new VDBLanguageContext_interpreted(root)) {}
    ~OperContext()
    {
        context->Release();
        root->Release();
    }
};

double Number(const champvar& v)
{
    switch (v.typ) {
        case kCV_Real: return v.real;
        case kCV_LongInt: return v.longint;
        case kCV_Long8: return double(v.long8);
        case kCV_Time: return v.time;
        case kCV_Boolean: return v.boolean;
        default: return 0;
    }
}

void Check(const char* what, const Builder& left, uint8_t op, const Builder& right, Expect expected,
           VDBLanguageContext* context = nullptr)
{
    StCV l, r, result;
    left(*l);
    right(*r);
    const int16_t error = do_oper(*l, *r, op, *result, false, context);
    EXPECT_EQ(error, expected.error) << what;
    if (error == 0) {
        EXPECT_EQ(result->typ, expected.kind) << what;
        EXPECT_DOUBLE_EQ(Number(*result), expected.number) << what;
    }
}

constexpr double kFalse = 0, kTrue = 1;

}  // namespace

TEST(Operators, Numbers)
{
    Check("7 \\ 0", L(7), kOperIntegerDivide, L(0), {0, kCV_LongInt, 0});
    Check("7 % 0", L(7), kOperModulo, L(0), {0, kCV_LongInt, 0});
    Check("64-bit 7 \\ 0", L8(7), kOperIntegerDivide, L8(0), {0, kCV_Long8, 0});
    Check("time 7 % 0", T(7), kOperModulo, T(0), {0, kCV_Time, 0});
    Check("7.0 % 0.4", R(7), kOperModulo, R(0.4), {0, kCV_Real, 0});
    Check("-7 % 2 keeps the left sign", L(-7), kOperModulo, L(2), {0, kCV_LongInt, -1});
    Check("1 << 32", L(1), kOperShiftLeft, L(32), {0, kCV_LongInt, 0});
    Check("1 << 31", L(1), kOperShiftLeft, L(31), {0, kCV_LongInt, double(INT32_MIN)});
    Check("-1 >> 28 is logical", L(-1), kOperShiftRight, L(28), {0, kCV_LongInt, 15});
    Check("5 ?+ 40", L(5), kOperBitSet, L(40), {0, kCV_LongInt, 5});
    Check("5 ?+ 1", L(5), kOperBitSet, L(1), {0, kCV_LongInt, 7});
    Check("5 ?- 0", L(5), kOperBitClear, L(0), {0, kCV_LongInt, 4});
    Check("5 ?? 40", L(5), kOperBitTest, L(40), {0, kCV_Boolean, kFalse});
    Check("5 ?? 2", L(5), kOperBitTest, L(2), {0, kCV_Boolean, kTrue});
    Check("2.5 & 3.5 rounds to 3 & 4", R(2.5), kOperAnd, R(3.5), {0, kCV_LongInt, 0});
    Check("64-bit &", L8(6), kOperAnd, L8(3), {12, 0, 0});
    Check("long + 64-bit widens", L(1), kOperPlus, L8(int64_t(1) << 40), {0, kCV_Long8, double((int64_t(1) << 40) + 1)});
    Check("long wraps", L(INT32_MAX), kOperPlus, L(1), {0, kCV_LongInt, double(INT32_MIN)});
    Check("long / long is real", L(7), kOperDivide, L(2), {0, kCV_Real, 3.5});
    Check("long + real", L(1), kOperPlus, R(0.5), {0, kCV_Real, 1.5});
    Check("2 ^ 10", L(2), kOperPower, L(10), {0, kCV_Real, 1024});
    Check("± is never defined", L(2), kOperPlusMinus, L(1), {12, 0, 0});
    Check("~ between reals", R(2), kOperTilde, R(1), {12, 0, 0});
    Check("0.1 + 0.2 = 0.3", [](champvar& v) { SetReal(v, 0.1 + 0.2); }, kOperEqual, R(0.3), {0, kCV_Boolean, kTrue});
    Check("1.0 < 1.0000001 within epsilon", R(1.0), kOperLess, R(1.0000001), {0, kCV_Boolean, kFalse});
    Check("NaN = NaN", R(std::nan("")), kOperEqual, R(std::nan("")), {0, kCV_Boolean, kFalse});
    Check("NaN # 1", R(std::nan("")), kOperNotEqual, R(1), {0, kCV_Boolean, kTrue});
    Check("7.5 \\ 2", R(7.5), kOperIntegerDivide, R(2), {0, kCV_Real, 3});
}

TEST(Operators, EpsilonComesFromTheRoot)
{
    OperContext tight(false);
    ASSERT_TRUE(tight.root->SetEpsilon(0));
    Check("exact comparison", [](champvar& v) { SetReal(v, 0.1 + 0.2); }, kOperEqual, R(0.3),
          {0, kCV_Boolean, kFalse}, tight.context);
    EXPECT_FALSE(tight.root->SetEpsilon(0.01));
    EXPECT_EQ(tight.root->GetEpsilon(), 0);
}

TEST(Operators, DatesAndTimes)
{
    Check("date - date", D(2020, 1, 31), kOperMinus, D(2020, 1, 1), {0, kCV_Real, 30});
    Check("date + date", D(2020, 1, 31), kOperPlus, D(2020, 1, 1), {14, 0, 0});
    Check("date < date", D(2019, 12, 31), kOperLess, D(2020, 1, 1), {0, kCV_Boolean, kTrue});
    Check("date * number", D(2020, 1, 1), kOperMultiply, L(2), {15, 0, 0});
    Check("time + time", T(10), kOperPlus, T(5), {0, kCV_Time, 15});
    Check("time + real", T(10), kOperPlus, R(0.5), {0, kCV_Real, 10.5});
    Check("time * time", T(10), kOperMultiply, T(3), {0, kCV_Real, 30});

    StCV number, date, result;
    SetLong(*number, 10);
    SetDate(*date, 2020, 1, 11);
    ASSERT_EQ(do_oper(*number, *date, kOperMinus, *result, false, nullptr), 0);
    ASSERT_EQ(result->typ, kCV_Date);  // number - date acts on the date
    EXPECT_EQ(result->date.year, 2020);
    EXPECT_EQ(result->date.month, 1);
    EXPECT_EQ(result->date.day, 1);

    StCV nullDate, plusOne;
    SetDate(*nullDate, 0, 0, 0);
    SetLong(*number, 1);
    ASSERT_EQ(do_oper(*nullDate, *number, kOperPlus, *plusOne, false, nullptr), 0);
    EXPECT_EQ(plusOne->date.year, 0);  // the null date stays null
}

TEST(Operators, LegacyStrings)
{
    OperContext legacy(false);
    StCV a, b, sum;
    SetFixed(*a, std::string(200, 'a'), 200);
    SetFixed(*b, std::string(200, 'b'), 200);
    ASSERT_EQ(do_oper(*a, *b, kOperPlus, *sum, false, legacy.context), 0);
    EXPECT_EQ(sum->typ, kCV_Text);
    EXPECT_EQ(LegacyBytes(*sum).size(), 400u);

    StCV c, d, shortSum;
    SetFixed(*c, std::string(100, 'c'), 100);
    SetFixed(*d, std::string(100, 'd'), 100);
    ASSERT_EQ(do_oper(*c, *d, kOperPlus, *shortSum, false, legacy.context), 0);
    EXPECT_EQ(shortSum->typ, kCV_FixedString);
    EXPECT_EQ(shortSum->fixed.maxLength, 200);

    StCV pair, count, repeated;
    SetText(*pair, "ab");
    SetLong(*count, 20000);
    ASSERT_EQ(do_oper(*pair, *count, kOperMultiply, *repeated, false, legacy.context), 0);
    EXPECT_EQ(repeated->typ, kCV_Text);
    EXPECT_EQ(LegacyBytes(*repeated).size(), 32000u);  // 16,000 repetitions

    Check("text * 0", Txt("abc"), kOperMultiply, L(0), {0, kCV_Text, 0}, legacy.context);
    Check("3 * text", L(3), kOperMultiply, Txt("abc"), {0, kCV_Text, 0}, legacy.context);
    Check("wildcard equal", Txt("Hello"), kOperEqual, Txt("Hel@"), {0, kCV_Boolean, kTrue}, legacy.context);
    Check("empty text = @", [](champvar& v) { v.typ = kCV_Text; v.text = ccrecord{0, nullptr}; }, kOperEqual,
          Fix("@"), {0, kCV_Boolean, kTrue}, legacy.context);
    Check("fixed < fixed", Fix("abc"), kOperLess, Fix("abd"), {0, kCV_Boolean, kTrue}, legacy.context);
    Check("text - text", Txt("a"), kOperMinus, Txt("b"), {13, 0, 0}, legacy.context);
    Check("text + number", Txt("a"), kOperPlus, L(1), {15, 0, 0}, legacy.context);
    Check("unicode + text in legacy mode", U("x"), kOperPlus, Txt("y"), {0, kCV_Text, 0}, legacy.context);
    Check("text # null", Txt("a"), kOperNotEqual, Null(), {0, kCV_Boolean, kTrue}, legacy.context);

    StCV three, times, nine;
    SetText(*three, "abc");
    SetLong(*times, 3);
    ASSERT_EQ(do_oper(*three, *times, kOperMultiply, *nine, false, legacy.context), 0);
    EXPECT_EQ(LegacyBytes(*nine), "abcabcabc");
}

TEST(Operators, UnicodeStrings)
{
    OperContext unicode(true);
    StCV a, b, sum;
    SetFixed(*a, std::string(200, 'a'), 200);
    SetFixed(*b, std::string(200, 'b'), 200);
    ASSERT_EQ(do_oper(*a, *b, kOperPlus, *sum, false, unicode.context), 0);
    EXPECT_EQ(sum->typ, kCV_UnicodeText);
    EXPECT_EQ(sum->unicode.fLength, 400);

    StCV pair, count, repeated;
    SetText(*pair, "ab");
    SetLong(*count, 20000);
    ASSERT_EQ(do_oper(*pair, *count, kOperMultiply, *repeated, false, unicode.context), 0);
    EXPECT_EQ(repeated->typ, kCV_UnicodeText);
    EXPECT_EQ(repeated->unicode.fLength, 40000);  // no legacy bound

    Check("like compare", U("été"), kOperEqual, U("ET@"), {0, kCV_Boolean, kTrue}, unicode.context);
    Check("order", U("apple"), kOperLess, U("Banana"), {0, kCV_Boolean, kTrue}, unicode.context);
    Check("keyword found", U("the quick brown fox"), kOperModulo, U("Quick"), {0, kCV_Boolean, kTrue}, unicode.context);
    Check("keyword with wildcard", U("the quick brown fox"), kOperModulo, U("bro@"), {0, kCV_Boolean, kTrue},
          unicode.context);
    Check("part of a word is no word", U("the quick brown fox"), kOperModulo, U("uic"), {0, kCV_Boolean, kFalse},
          unicode.context);
    Check("keyword in legacy mode too", Txt("one two"), kOperModulo, Txt("two"), {0, kCV_Boolean, kTrue});
    Check("string * string", U("a"), kOperMultiply, U("b"), {13, 0, 0}, unicode.context);

    StCV left, right, joined;
    SetUnicode(*left, "dé");
    SetUnicode(*right, "jà");
    ASSERT_EQ(do_oper(*left, *right, kOperPlus, *joined, false, unicode.context), 0);
    EXPECT_EQ(ValueText(*joined), "déjà");
    EXPECT_NE(joined->unicode.fTag, left->unicode.fTag);
}

TEST(Operators, BooleansNullsAndOthers)
{
    Check("true & false", B(true), kOperAnd, B(false), {0, kCV_Boolean, kFalse});
    Check("true | false", B(true), kOperOr, B(false), {0, kCV_Boolean, kTrue});
    Check("true + false", B(true), kOperPlus, B(false), {11, 0, 0});
    Check("true = 1", B(true), kOperEqual, L(1), {15, 0, 0});
    Check("null = undefined", Null(), kOperEqual, Undef(), {0, kCV_Boolean, kTrue});
    Check("null = 0", Null(), kOperEqual, L(0), {0, kCV_Boolean, kFalse});
    Check("null # string", Null(), kOperNotEqual, Txt("x"), {0, kCV_Boolean, kTrue});
    Check("null < null", Null(), kOperLess, Null(), {15, 0, 0});
    Check("undefined = null", Undef(), kOperEqual, Null(), {0, kCV_Boolean, kTrue});
    Check("undefined + 1", Undef(), kOperPlus, L(1), {15, 0, 0});
    Check("integer kind on the left", [](champvar& v) { v.typ = kCV_Integer; v.integer = 1; }, kOperPlus, L(1),
          {15, 0, 0});

    // The first operand: an undefined accumulator with "*" takes the right value, whatever it is.
    StCV accumulator, text, loaded;
    SetText(*text, "first");
    ASSERT_EQ(do_oper(*accumulator, *text, kOperMultiply, *loaded, false, nullptr), 0);
    EXPECT_EQ(LegacyBytes(*loaded), "first");
    EXPECT_NE(loaded->text.handle, text->text.handle);

    // Negation of the right operand in place.
    StCV one, five, diff;
    SetLong(*one, 1);
    SetLong(*five, 5);
    ASSERT_EQ(do_oper(*one, *five, kOperMinus, *diff, true, nullptr), 0);
    EXPECT_EQ(diff->longint, 6);
    EXPECT_EQ(five->longint, -5);

    // Objects compare with null only.
    StCV a, b, result;
    a->typ = kCV_Object;
    a->object = new qov::VJSONObject();
    b->typ = kCV_Object;
    b->object = nullptr;
    EXPECT_EQ(do_oper(*a, *b, kOperEqual, *result, false, nullptr), 15);
    StCV none;
    none->typ = kCV_Null;
    ASSERT_EQ(do_oper(*b, *none, kOperEqual, *result, false, nullptr), 0);
    EXPECT_EQ(result->boolean, 1);

    // Two pointers take "=" and "#" (a pointer and a null pointer differ); other operators and other
    // kinds on the right are refused; null tests work.
    StCV p, q, pointerResult, number;
    p->typ = kCV_Pointer;
    p->pointer = new VZqPointer();
    q->typ = kCV_Pointer;
    q->pointer = nullptr;
    number->typ = kCV_Real;
    number->real = 1;
    ASSERT_EQ(do_oper(*p, *q, kOperEqual, *pointerResult, false, nullptr), 0);
    EXPECT_EQ(pointerResult->boolean, 0);
    ASSERT_EQ(do_oper(*p, *p, kOperEqual, *pointerResult, false, nullptr), 0);
    EXPECT_EQ(pointerResult->boolean, 1);
    EXPECT_EQ(do_oper(*p, *q, kOperLess, *pointerResult, false, nullptr), 15);
    EXPECT_EQ(do_oper(*p, *number, kOperEqual, *pointerResult, false, nullptr), 15);
    ASSERT_EQ(do_oper(*p, *none, kOperNotEqual, *pointerResult, false, nullptr), 0);
    EXPECT_EQ(pointerResult->boolean, 1);
}

TEST(Operators, Pictures)
{
    auto picture = [](const char* bytes) {
        return [bytes](champvar& v) {
            v.typ = kCV_Picture;
            v.picture = qov::VPicture::EncapsulateBlob(bytes, std::strlen(bytes));
        };
    };
    auto empty = [](champvar& v) {
        v.typ = kCV_Picture;
        v.picture = nullptr;
    };
    Check("empty = null", empty, kOperEqual, Null(), {0, kCV_Boolean, kTrue});
    Check("picture = null", picture("p"), kOperEqual, Null(), {0, kCV_Boolean, kFalse});
    Check("picture - picture", picture("p"), kOperMinus, picture("q"), {70, 0, 0});
    Check("picture = string", picture("p"), kOperEqual, Txt("x"), {12, 0, 0});
    Check("picture < number", picture("p"), kOperLess, L(2), {15, 0, 0});

    StCV a, b, side, scaled, two;
    picture("left")(*a);
    picture("right")(*b);
    ASSERT_EQ(do_oper(*a, *b, kOperDivide, *side, false, nullptr), 0);
    ASSERT_EQ(side->typ, kCV_Picture);
    auto* meta = dynamic_cast<qov::VPictureData_Meta*>(side->picture->GetData());
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->GetArrangement(), 1);

    SetLong(*two, 2);
    ASSERT_EQ(do_oper(*two, *a, kOperScaleHorizontal, *scaled, false, nullptr), 0);  // number first: exchanged
    ASSERT_NE(scaled->picture, nullptr);
    EXPECT_EQ(scaled->picture->GetTransform().GetScaleX(), 2);
    EXPECT_EQ(scaled->picture->GetTransform().GetScaleY(), 1);
    EXPECT_EQ(scaled->picture->GetData(), a->picture->GetData());  // the data is shared

    StCV keywords, found;
    picture("k")(*keywords);
    keywords->picture->SetKeywords(qov::VString("sunset beach"));
    StCV word;
    SetUnicode(*word, "Beach");
    ASSERT_EQ(do_oper(*keywords, *word, kOperModulo, *found, false, nullptr), 0);
    EXPECT_EQ(found->boolean, 1);
}

TEST(Operators, AppendInPlace)
{
    OperContext unicode(true), legacy(false);
    StCV text, piece;
    SetUnicode(*text, "ab");
    SetUnicode(*piece, "cd");
    const uint32_t tag = text->unicode.fTag;
    ASSERT_TRUE(do_oper_append_in_place(*text, *piece, unicode.context));
    ASSERT_TRUE(do_oper_append_in_place(*text, *piece, unicode.context));
    EXPECT_EQ(ValueText(*text), "abcdcd");
    EXPECT_EQ(text->unicode.fTag, tag);

    // A shared buffer is never written: the other holder keeps its text.
    StCV copy;
    ASSERT_TRUE(copycv(*text, *copy));
    ASSERT_TRUE(do_oper_append_in_place(*text, *piece, unicode.context));
    EXPECT_EQ(ValueText(*copy), "abcdcd");
    EXPECT_EQ(ValueText(*text), "abcdcdcd");

    // The text appended to itself.
    ASSERT_TRUE(do_oper_append_in_place(*text, *text, unicode.context));
    EXPECT_EQ(ValueText(*text), "abcdcdcdabcdcdcd");

    // In legacy mode "+" goes through legacy texts: not taken here.
    EXPECT_FALSE(do_oper_append_in_place(*text, *piece, legacy.context));
    StCV number;
    SetLong(*number, 1);
    EXPECT_FALSE(do_oper_append_in_place(*text, *number, unicode.context));
}
