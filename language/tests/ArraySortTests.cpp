// Sorting parallel arrays, searching arrays, array statistics, and the legacy colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "language/tests/TestValues.h"
#include "language/text/LegacyInterface.h"
#include "language/values/ArrayElements.h"
#include "language/values/ArraySort.h"
#include "language/values/ArrayStatistics.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VValueSingle.h"

using qov::VString;

namespace {

class ArraySortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qov::VIntlMgr* intl = qov::VIntlMgr::Create(1033);
        qov::VIntlMgr::SetCurrent(intl);
        intl->Release();
    }
    void TearDown() override { qov::VIntlMgr::SetCurrent(nullptr); }

    static void Longs(champvar& a, const std::vector<int32_t>& values, uint8_t kind = kCV_LongArray)
    {
        ASSERT_EQ(NewArray(a, kind, 0, int32_t(values.size())), 0);
        for (size_t i = 0; i < values.size(); ++i) {
            StCV v;
            SetLong(*v, values[i]);
            if (kind == kCV_TimeArray)
                SetTime(*v, values[i]);
            ASSERT_EQ(SetArrayCVElem(a, int32_t(i + 1), *v), 0);
        }
    }
    static void Reals(champvar& a, const std::vector<double>& values)
    {
        ASSERT_EQ(NewArray(a, kCV_RealArray, 0, int32_t(values.size())), 0);
        for (size_t i = 0; i < values.size(); ++i) {
            StCV v;
            SetReal(*v, values[i]);
            ASSERT_EQ(SetArrayCVElem(a, int32_t(i + 1), *v), 0);
        }
    }
    static void Texts(champvar& a, const std::vector<std::string>& values, uint8_t kind = kCV_UnicodeTextArray)
    {
        ASSERT_EQ(NewArray(a, kind, kind == kCV_StringArray ? 20 : 0, int32_t(values.size())), 0);
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_TRUE(SetStringInArray(a, int32_t(i + 1), VString(values[i])));
    }
    static std::string TextsOf(const champvar& a)
    {
        std::string out;
        for (int32_t i = 1; i <= GetArraySize(a); ++i) {
            VString s;
            GetStringFromArray(a, i, s);
            out += (i > 1 ? "," : "") + s.ToUTF8();
        }
        return out;
    }
    static std::vector<int32_t> LongsOf(const champvar& a)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i <= GetArraySize(a); ++i) {
            StCV v;
            GetArrayCVElem(a, i, *v);
            out.push_back(v->typ == kCV_Time ? v->time : v->typ == kCV_Integer ? v->integer : v->longint);
        }
        return out;
    }
    // fast: a key array and its tags, sorted by the one key (a shorter road than several keys);
    // general: the same two and an all-equal array, sorted by the key then the all-equal array (the
    // general road). Both must come out in the same stable order.
    static void SortByOneKeyAndByTwo(champvar fast[2], champvar general[3], uint8_t ascending)
    {
        const sortarraysKey one{0, ascending};
        const sortarraysKey two[2] = {{0, ascending}, {2, 1}};
        sortarraysLink link;
        link.arrayCount = 2;
        link.arrays = fast;
        link.keyCount = 1;
        link.keys = &one;
        ASSERT_EQ(QuickSortArrayCV(link), 0);
        link.arrayCount = 3;
        link.arrays = general;
        link.keyCount = 2;
        link.keys = two;
        ASSERT_EQ(QuickSortArrayCV(link), 0);
    }
};

TEST_F(ArraySortTest, SortIsStableAndCarriesParallelArrays)
{
    champvar set[4];
    Longs(set[0], {2, 1, 2, 1});
    Texts(set[1], {"a", "b", "c", "d"});
    Longs(set[2], {7, 8});                   // shorter: left as it is
    Longs(set[3], {10, 20, 30, 40, 50});     // longer: only 1 to 4 move
    // Element 0 keeps its place.
    StCV zero;
    SetLong(*zero, 99);
    SetArrayCVElem(set[0], 0, *zero);
    const sortarraysKey key{0, 1};
    sortarraysLink link;
    link.arrayCount = 4;
    link.arrays = set;
    link.keyCount = 1;
    link.keys = &key;
    EXPECT_EQ(QuickSortArrayCV(link), 0);
    EXPECT_EQ(link.sortedCount, 4);
    EXPECT_EQ(LongsOf(set[0]), (std::vector<int32_t>{99, 1, 1, 2, 2}));
    EXPECT_EQ(TextsOf(set[1]), "b,d,a,c");
    EXPECT_EQ(LongsOf(set[2]), (std::vector<int32_t>{0, 7, 8}));
    EXPECT_EQ(LongsOf(set[3]), (std::vector<int32_t>{0, 20, 40, 10, 30, 50}));
    for (champvar& a : set)
        effcv(a);
}

TEST_F(ArraySortTest, TwoKeysAndKinds)
{
    champvar set[3];
    Longs(set[0], {1, 2, 1, 2, 3});
    Texts(set[1], {"e", "d", "c", "b", "a"});
    Reals(set[2], {1.5, NAN, -2, 0.5, 3});
    const sortarraysKey keys[2] = {{0, 0}, {1, 1}};  // first descending, then by text ascending
    sortarraysLink link;
    link.arrayCount = 3;
    link.arrays = set;
    link.keyCount = 2;
    link.keys = keys;
    EXPECT_EQ(QuickSortArrayCV(link), 0);
    EXPECT_EQ(LongsOf(set[0]), (std::vector<int32_t>{0, 3, 2, 2, 1, 1}));
    EXPECT_EQ(TextsOf(set[1]), "a,b,d,c,e");

    champvar texts;
    Texts(texts, {"pear", "Apple", "fig"}, kCV_TextArray);
    SortOneArrayCV(texts, true, nullptr);
    EXPECT_EQ(TextsOf(texts), "Apple,fig,pear");
    champvar fixed;
    Texts(fixed, {"b", "", "a"}, kCV_StringArray);
    SortOneArrayCV(fixed, false, nullptr);
    EXPECT_EQ(TextsOf(fixed), "b,a,");
    champvar times, labels;
    Longs(times, {30, 10, 20}, kCV_TimeArray);
    Texts(labels, {"x", "y", "z"});
    SortTwoArrayCV(times, labels, true, nullptr);
    EXPECT_EQ(LongsOf(times), (std::vector<int32_t>{0, 10, 20, 30}));
    EXPECT_EQ(TextsOf(labels), "y,z,x");
    for (champvar* a : {&set[0], &set[1], &set[2], &texts, &fixed, &times, &labels})
        effcv(*a);
}

// One numeric key takes a shorter road than several keys; both must give the same stable order.
// The reference is the same sort with a second, all-equal key, which takes the general road.
TEST_F(ArraySortTest, SingleNumericKeyMatchesTheGeneralSort)
{
    constexpr int32_t n = 3000;
    auto fill = [&](champvar& a, uint8_t kind) {
        std::mt19937 random(11);
        ASSERT_EQ(NewArray(a, kind, 0, n), 0);
        const int32_t size = GetArrayElementSize(a);
        for (int32_t i = 1; i <= n; ++i) {
            uint8_t* p = GetArrayElementPtr(a, i);
            // Few distinct values, so that ties are common, plus the extremes of each type.
            const int32_t pick = int32_t(random() % 40);
            switch (kind) {
                case kCV_IntegerArray: {
                    const int16_t v = pick == 0 ? INT16_MIN : pick == 1 ? INT16_MAX : int16_t(pick * 997 - 20000);
                    std::memcpy(p, &v, 2);
                    break;
                }
                case kCV_LongArray: case kCV_TimeArray: {
                    const int32_t v = pick == 0 ? INT32_MIN : pick == 1 ? INT32_MAX : (pick - 20) * 70001;
                    std::memcpy(p, &v, 4);
                    break;
                }
                case kCV_Long8Array: {
                    const int64_t v = pick == 0 ? INT64_MIN : pick == 1 ? INT64_MAX : int64_t(pick - 20) << 40;
                    std::memcpy(p, &v, 8);
                    break;
                }
                case kCV_RealArray: {
                    const double v = pick == 0 ? -0.0 : pick == 1 ? 0.0 : pick == 2 ? -INFINITY : (pick - 20) * 0.37;
                    std::memcpy(p, &v, 8);
                    break;
                }
                case kCV_DateArray: {
                    const datum v{int16_t(1 + pick % 28), int16_t(1 + pick % 12), int16_t(pick == 0 ? 0 : 1990 + pick % 7)};
                    std::memcpy(p, &v, size_t(size));
                    break;
                }
            }
        }
    };
    for (uint8_t kind : {kCV_IntegerArray, kCV_LongArray, kCV_TimeArray, kCV_Long8Array, kCV_RealArray, kCV_DateArray}) {
        for (uint8_t ascending : {uint8_t(1), uint8_t(0)}) {
            champvar fast[2], general[3];
            fill(fast[0], kind);
            std::vector<int32_t> tags(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i)
                tags[size_t(i)] = i + 1;
            Longs(fast[1], tags);
            fill(general[0], kind);
            Longs(general[1], tags);
            Longs(general[2], std::vector<int32_t>(size_t(n), 0));
            SortByOneKeyAndByTwo(fast, general, ascending);
            EXPECT_EQ(LongsOf(fast[1]), LongsOf(general[1])) << int(kind) << " ascending " << int(ascending);
            EXPECT_EQ(std::memcmp(GetArrayElementPtr(fast[0], 1), GetArrayElementPtr(general[0], 1),
                                  size_t(GetArrayElementSize(fast[0])) * n), 0) << int(kind);
            // An array sorted alone may move its values directly; the result must not differ.
            champvar alone;
            fill(alone, kind);
            SortOneArrayCV(alone, ascending != 0, nullptr);
            EXPECT_EQ(std::memcmp(GetArrayElementPtr(alone, 1), GetArrayElementPtr(general[0], 1),
                                  size_t(GetArrayElementSize(alone)) * n), 0) << int(kind);
            for (champvar* a : {&fast[0], &fast[1], &general[0], &general[1], &general[2], &alone})
                effcv(*a);
        }
    }
}

// One text key sorts by collation keys made once; the order must be the comparisons' order, ties
// (equal under the collation, not only identical) kept in place, across the blocks the sort merges.
TEST_F(ArraySortTest, SingleTextKeyMatchesTheGeneralSort)
{
    constexpr int32_t n = 70000;
    const std::vector<std::string> words = {"", "a", "A", "\u00E1", "b", "co-op", "coop", "Coop", "10", "9", "z\u0602",
                                            "z", "\u00C6sop", "aesop", "stra\u00DFe", "strasse", "\u65E5\u672C", " ", "a b"};
    std::vector<std::string> values(static_cast<size_t>(n));
    std::mt19937 random(5);
    for (std::string& value : values)
        value = words[random() % words.size()] + (random() % 3 == 0 ? words[random() % words.size()] : std::string());
    std::vector<int32_t> tags(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        tags[size_t(i)] = i + 1;
    for (uint8_t ascending : {uint8_t(1), uint8_t(0)}) {
        champvar fast[2], general[3];
        Texts(fast[0], values);
        Longs(fast[1], tags);
        Texts(general[0], values);
        Longs(general[1], tags);
        Longs(general[2], std::vector<int32_t>(size_t(n), 0));
        SortByOneKeyAndByTwo(fast, general, ascending);
        EXPECT_EQ(LongsOf(fast[1]), LongsOf(general[1])) << "ascending " << int(ascending);
        EXPECT_EQ(TextsOf(fast[0]), TextsOf(general[0]));
        for (champvar* a : {&fast[0], &fast[1], &general[0], &general[1], &general[2]})
            effcv(*a);
    }
}

// Text keys among several keys compare by collation keys too: the order must be the collator's,
// key by key, equal elements kept in place.
TEST_F(ArraySortTest, TextKeysAmongSeveralSortAsTheCollatorCompares)
{
    constexpr int32_t n = 5000;
    const std::vector<std::string> words = {"", "a", "A", "\u00E1", "co-op", "coop", "Coop", "z\u0602", "z", "\u00C6sop",
                                            "aesop", "stra\u00DFe", "strasse", "10", "9"};
    std::mt19937 random(3);
    std::vector<std::string> texts(static_cast<size_t>(n));
    std::vector<int32_t> groups(static_cast<size_t>(n)), tags(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        texts[size_t(i)] = words[random() % words.size()];
        groups[size_t(i)] = int32_t(random() % 3);
        tags[size_t(i)] = i + 1;
    }
    const qov::VCollator* collator = qov::VIntlMgr::GetCurrent()->GetCollator();
    for (const bool textFirst : {true, false}) {
        for (const uint8_t ascending : {uint8_t(1), uint8_t(0)}) {
            champvar set[3];
            Texts(set[0], texts);
            Longs(set[1], groups);
            Longs(set[2], tags);
            const sortarraysKey byText{0, ascending}, byGroup{1, uint8_t(1 - ascending)};
            const sortarraysKey keys[2] = {textFirst ? byText : byGroup, textFirst ? byGroup : byText};
            sortarraysLink link;
            link.arrayCount = 3;
            link.arrays = set;
            link.keyCount = 2;
            link.keys = keys;
            ASSERT_EQ(QuickSortArrayCV(link), 0);

            std::vector<int32_t> expected = tags;
            std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
                const int text = int(collator->CompareString(VString(texts[size_t(a - 1)]), VString(texts[size_t(b - 1)]), true));
                const int byTextOrder = ascending ? text : -text;
                const int group = groups[size_t(a - 1)] - groups[size_t(b - 1)];
                const int byGroupOrder = ascending ? -group : group;
                const int first = textFirst ? byTextOrder : byGroupOrder, second = textFirst ? byGroupOrder : byTextOrder;
                return first != 0 ? first < 0 : second < 0;
            });
            expected.insert(expected.begin(), 0);
            EXPECT_EQ(LongsOf(set[2]), expected) << (textFirst ? "text first" : "group first") << int(ascending);
            for (champvar& a : set)
                effcv(a);
        }
    }
}

TEST_F(ArraySortTest, SearchesSequentiallyAndByHalves)
{
    StCV a;
    Longs(*a, {1, 2, 2, 2, 3});
    StCV two;
    SetLong(*two, 2);
    int32_t index = 0, count = 0;
    bool found = false;
    EXPECT_EQ(FindCVInArray(*a, *two, 1, &index, &count, nullptr, true, true, &found), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(FindCVInArray(*a, *two, 3, &index, &count, nullptr, false, true, nullptr), 0);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(FindCVInArray(*a, *two, -1, &index, nullptr, nullptr, false, true, nullptr), kStatusOutOfRange);
    EXPECT_EQ(FindCVInArray(*a, *two, 10, &index, nullptr, nullptr, false, true, nullptr), 0);
    EXPECT_EQ(index, -1);

    StCV b;
    Longs(*b, {1, 3, 7});
    StCV five;
    SetLong(*five, 5);
    EXPECT_EQ(FindCVInArray(*b, *five, 1, &index, nullptr, nullptr, true, true, &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(index, 3);  // where it would go
    EXPECT_EQ(FindCVInArray(*b, *five, 1, &index, &count, nullptr, true, true, &found), 0);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(FindCVInArray(*b, *five, 1, &index, nullptr, nullptr, true, true, nullptr), 0);
    EXPECT_EQ(index, -1);
    StCV descending;
    Longs(*descending, {9, 7, 7, 3});
    StCV seven;
    SetLong(*seven, 7);
    EXPECT_EQ(FindCVInArray(*descending, *seven, 1, &index, &count, nullptr, true, false, &found), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(count, 2);

    StCV reals;
    Reals(*reals, {0.1 + 0.2});
    StCV third;
    SetReal(*third, 0.3);
    EXPECT_EQ(FindCVInArray(*reals, *third, 1, &index, nullptr, nullptr, false, true, nullptr), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(FindRealInArray(*reals, 0.3, 1), -1);
    EXPECT_EQ(FindLongInArray(*a, 3, 0), 5);
    EXPECT_EQ(FindRealInArray(*a, 2.9, 3), 3);  // truncated toward zero

    StCV texts;
    Texts(*texts, {"aa", "abc", "b", "c", "abc"});
    StCV pattern;
    VStringToCV(VString("ab@"), *pattern);
    EXPECT_EQ(FindCVInArray(*texts, *pattern, 1, &index, &count, nullptr, true, true, &found), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(FindStringInArray(*texts, VString("C"), 1, nullptr), 4);

    StCV legacy;
    Texts(*legacy, {"x", "dup", "y", "z", "dup"}, kCV_TextArray);
    StCV dup;
    VStringToCV(VString("dup"), *dup);
    EXPECT_EQ(FindCVInArray(*legacy, *dup, 0, &index, &count, nullptr, true, true, nullptr), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(FindStringInArray(*legacy, VString("z"), 1, nullptr), 4);

    StCV pictures;
    ASSERT_EQ(NewArray(*pictures, kCV_PictureArray, 0, 2), 0);
    EXPECT_EQ(FindCVInArray(*pictures, *two, 1, &index, nullptr, nullptr, false, true, nullptr), kStatusNotConvertible);
}

TEST_F(ArraySortTest, Statistics)
{
    const auto stat = [](const champvar& a, int16_t function, int16_t expectedCode = 0) {
        qov::VValueSingle* result = nullptr;
        EXPECT_EQ(ComputeArrayStatistics(a, function, nullptr, result), expectedCode);
        return std::unique_ptr<qov::VValueSingle>(result);
    };
    StCV longs;
    Longs(*longs, {100000, 2, 4});
    EXPECT_EQ(stat(*longs, kStatSumSquares)->GetReal(), 10000000020.0);
    EXPECT_EQ(stat(*longs, kStatMin)->GetReal(), 2);
    EXPECT_EQ(stat(*longs, kStatCount)->GetReal(), 3);
    StCV small;
    Longs(*small, {2, 4, 4, 4, 5, 5, 7, 9});
    EXPECT_DOUBLE_EQ(stat(*small, kStatAverage)->GetReal(), 5);
    EXPECT_DOUBLE_EQ(stat(*small, kStatVariance)->GetReal(), 32.0 / 7.0);
    EXPECT_DOUBLE_EQ(stat(*small, kStatStdDeviation)->GetReal(), std::sqrt(32.0 / 7.0));
    EXPECT_EQ(stat(*small, 9)->GetReal(), 0);

    StCV empty;
    ASSERT_EQ(NewArray(*empty, kCV_RealArray, 0, 0), 0);
    EXPECT_TRUE(std::isnan(stat(*empty, kStatAverage)->GetReal()));
    EXPECT_EQ(stat(*empty, kStatSum)->GetReal(), 0);

    StCV times;
    Longs(*times, {30, 90}, kCV_TimeArray);
    auto max = stat(*times, kStatMax);
    ASSERT_NE(dynamic_cast<qov::VDuration*>(max.get()), nullptr);
    EXPECT_EQ(static_cast<qov::VDuration*>(max.get())->ConvertToMilliseconds(), 90000);

    StCV dates;
    ASSERT_EQ(NewArray(*dates, kCV_DateArray, 0, 2), 0);
    StCV d1, d2;
    SetDate(*d1, 2020, 5, 1);
    SetDate(*d2, 2021, 1, 1);
    SetArrayCVElem(*dates, 1, *d1);
    SetArrayCVElem(*dates, 2, *d2);
    auto latest = stat(*dates, kStatMax);
    qov::VTime expected;
    expected.FromUTCTime(2021, 1, 1);
    ASSERT_NE(dynamic_cast<qov::VTime*>(latest.get()), nullptr);
    EXPECT_EQ(static_cast<qov::VTime*>(latest.get())->GetMilliseconds(), expected.GetMilliseconds());
    EXPECT_EQ(stat(*dates, kStatSum, -2), nullptr);

    StCV bools;
    ASSERT_EQ(NewArray(*bools, kCV_BooleanArray, 0, 3), 0);
    StCV t;
    SetBool(*t, true);
    SetArrayCVElem(*bools, 2, *t);
    EXPECT_EQ(stat(*bools, kStatSum)->GetReal(), 1);
    EXPECT_EQ(stat(*bools, kStatMax)->GetReal(), 1);
    EXPECT_EQ(stat(*bools, kStatMin)->GetReal(), 0);
    EXPECT_EQ(stat(*bools, kStatAverage, -2)->GetReal(), 0);

    StCV texts;
    Texts(*texts, {"a", "b"});
    EXPECT_EQ(stat(*texts, kStatCount)->GetReal(), 2);
    EXPECT_EQ(stat(*texts, kStatSum), nullptr);
    StCV notArray;
    SetLong(*notArray, 1);
    EXPECT_EQ(stat(*notArray, kStatCount, -2), nullptr);
}

TEST(LegacyColors, FixedColorsAndPalette)
{
    int32_t fore = 0, back = 0;
    OldCol2New(0, 0, fore, back);
    EXPECT_EQ(fore, 0);          // black
    EXPECT_EQ(back, 0xFFFFFF);   // background 0 is white
    OldCol2New(1000, 1001, fore, back);
    EXPECT_EQ(fore, -1);
    EXPECT_EQ(back, -2);
    OldCol2New(256 + 9, 3, fore, back);
    EXPECT_EQ(fore, 0x009900);   // palette entry 9
    EXPECT_EQ(back, 0x008011);
    OldCol2New(5000, 256 + 15, fore, back);
    EXPECT_EQ(fore, 0);          // out of range: entry 255, black
    EXPECT_EQ(back, 0);          // entry 15, black
    EXPECT_EQ(GetGlobalPalette().count, 256);
    EXPECT_EQ(RGB2Long(GetGlobalPalette().colors[2]), 0xFF6600);
}

}  // namespace
