// Array values: creators, appenders, element access, kind rules, resizing and element text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "language/tests/TestValues.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ArrayValues.h"
#include "language/values/VZqPointer.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/strings/VString.h"

namespace {

std::string FixedElement(const champvar& array, int32_t n)
{
    uint8_t buffer[256];
    GetStrFixFromArray(array, n, buffer, sizeof buffer);
    return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
}

}  // namespace

TEST(ArrayValues, FixedStringArrayRoundsElementSizeAndKeepsItsRoom)
{
    StCV a;
    ASSERT_EQ(NewStrFixArray(80, *a, 2), 0);
    EXPECT_EQ(a->typ, kCV_StringArray);
    EXPECT_EQ(GetArrayElementSize(*a), 82);
    const std::string longer(100, 'x');
    ASSERT_EQ(AddStringToArray(*a, qov::VString(longer.c_str())), 0);
    EXPECT_EQ(a->array.count, 3);
    EXPECT_EQ(FixedElement(*a, 3), std::string(81, 'x'));

    // An element handed out carries the element size as its maximum length.
    champvar element;
    bool mustFree = true;
    ASSERT_EQ(GetArrayCVElem(*a, 3, -1, element, mustFree, false), 0);
    EXPECT_FALSE(mustFree);
    EXPECT_EQ(element.typ, kCV_FixedString);
    EXPECT_EQ(element.fixed.maxLength, 82);

    StCV bad;
    EXPECT_EQ(NewStrFixArray(0, *bad, 1), kStatusBadCount);
    EXPECT_EQ(bad->typ, kCV_Undefined);
    EXPECT_EQ(NewStrFixArray(256, *bad, 1), kStatusBadCount);
}

TEST(ArrayValues, ElementZeroExistsAndIndexesAreChecked)
{
    StCV a;
    ASSERT_EQ(NewLongArray(*a, 0), 0);
    champvar element;
    bool mustFree = false;
    EXPECT_EQ(GetArrayCVElem(*a, 0, -1, element, mustFree, false), 0);
    EXPECT_EQ(element.typ, kCV_LongInt);
    EXPECT_EQ(element.longint, 0);
    EXPECT_EQ(GetArrayCVElem(*a, 1, -1, element, mustFree, false), kStatusOutOfRange);
    EXPECT_EQ(GetArrayCVElem(*a, -1, -1, element, mustFree, false), kStatusOutOfRange);
}

TEST(ArrayValues, AppendConvertsOrRefusesByArrayKind)
{
    struct Case {
        const char* what;
        int16_t (*make)(champvar&, int32_t);
        int16_t (*add)(champvar&);
        int16_t code;
        double stored;
    };
    const Case cases[] = {
        {"real 2.7 into long", NewLongArray, [](champvar& a) { return AddRealToArray(a, 2.7); }, 0, 3},
        {"real -2.5 into long", NewLongArray, [](champvar& a) { return AddRealToArray(a, -2.5); }, 0, -3},
        {"long 70000 into integer keeps 16 bits", NewShortArray,
         [](champvar& a) { return AddLongToArray(a, 70000); }, 0, 70000 - 65536},
        {"long8 into long keeps 32 bits", NewLongArray,
         [](champvar& a) { return AddLong8ToArray(a, (int64_t(1) << 32) + 7); }, 0, 7},
        {"long8 into real", NewRealArray, [](champvar& a) { return AddLong8ToArray(a, 1234567890123); }, 0,
         1234567890123.0},
        {"boolean into real", NewRealArray, [](champvar& a) { return AddBoolToArray(a, true); }, 0, 1},
        {"time into long", NewLongArray, [](champvar& a) { return AddTimeToArray(a, 3600); }, 0, 3600},
        {"date into long", NewLongArray, [](champvar& a) { return AddDateToArray(a, datum{1, 2, 2020}); }, -2, 0},
        {"time into real", NewRealArray, [](champvar& a) { return AddTimeToArray(a, 5); }, -2, 0},
        {"long into long8", NewLong8Array, [](champvar& a) { return AddLongToArray(a, 5); }, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StCV a;
        ASSERT_EQ(c.make(*a, 0), 0);
        EXPECT_EQ(c.add(*a), c.code);
        if (c.code != 0) {
            EXPECT_EQ(a->array.count, 0);
            continue;
        }
        ASSERT_EQ(a->array.count, 1);
        if (a->typ == kCV_Long8Array) {
            int64_t v;
            std::memcpy(&v, GetArrayElementPtr(*a, 1), 8);
            EXPECT_EQ(double(v), c.stored);
        } else {
            EXPECT_EQ(GetRealFromArray(*a, 1), c.stored);
        }
    }

    StCV booleans;
    ASSERT_EQ(NewBoolArray(*booleans, 0), 0);
    ASSERT_EQ(AddLongToArray(*booleans, 5), 0);
    ASSERT_EQ(AddRealToArray(*booleans, 0.2), 0);
    EXPECT_TRUE(GetBoolFromArray(*booleans, 1));
    EXPECT_FALSE(GetBoolFromArray(*booleans, 2));
}

TEST(ArrayValues, AppendingGrowsStorageByTheEnlargingRule)
{
    StCV a;
    ASSERT_EQ(NewLongArray(*a, 148), 0);
    ASSERT_LT(GetHandleSize(a->array.storage), 600);
    ASSERT_EQ(AddLongToArray(*a, 42), 0);
    EXPECT_EQ(GetHandleSize(a->array.storage), 1024);
    EXPECT_EQ(GetLongFromArray(*a, 149), 42);
}

TEST(ArrayValues, AppendValuesOfEveryKindThroughAddCV)
{
    StCV texts;
    ASSERT_EQ(NewStrUnicodeArray(*texts, 0), 0);
    StCV s, t, u, n;
    SetShort(*s, "short");
    SetText(*t, "text");
    SetUnicode(*u, "uni\xC3\xA9");
    SetLong(*n, 3);
    EXPECT_EQ(AddCVToArray(*texts, *s), 0);
    EXPECT_EQ(AddCVToArray(*texts, *t), 0);
    EXPECT_EQ(AddCVToArray(*texts, *u), 0);
    EXPECT_EQ(AddCVToArray(*texts, *n), kStatusNotConvertible);
    ASSERT_EQ(texts->array.count, 3);
    qov::VString string;
    GetStringFromArray(*texts, 3, string);
    EXPECT_EQ(string.ToUTF8(), "uni\xC3\xA9");

    StCV dates;
    ASSERT_EQ(NewDateArray(*dates, 0), 0);
    StCV d;
    SetDate(*d, 2021, 4, 5);
    EXPECT_EQ(AddCVToArray(*dates, *d), 0);
    EXPECT_EQ(GetDateFromArray(*dates, 1).day, 5);
    EXPECT_EQ(GetDateFromArray(*dates, 9).year, 0);  // out of range: the zero date
}

TEST(ArrayValues, ElementsOfLegacyPointerArraysMustBeFreed)
{
    StCV legacy;
    legacy->typ = kCV_LegacyPointerArray;
    legacy->array.count = 0;
    legacy->array.selected = 0;
    legacy->array.storage = nouvhandle(kLegacyPointerRecordSize, 0);
    pointeurrec record;
    GetNullPointer(record);
    record.kind = 1;
    record.scope = 1;
    record.name[0] = 3;
    std::memcpy(record.name + 1, "abc", 3);
    record.index = -1;
    ASSERT_EQ(AddPointerToArray(*legacy, record), 0);
    champvar element;
    bool mustFree = false;
    ASSERT_EQ(GetArrayCVElem(*legacy, 1, -1, element, mustFree, false), 0);
    EXPECT_TRUE(mustFree);
    ASSERT_EQ(element.typ, kCV_LegacyPointer);
    EXPECT_EQ(std::memcmp(*element.pointerRecord, &record, sizeof record), 0);
    DisposeCV(element);

    StCV longs;
    ASSERT_EQ(NewLongArray(*longs, 1), 0);
    mustFree = true;
    ASSERT_EQ(GetArrayCVElem(*longs, 1, -1, element, mustFree, false), 0);
    EXPECT_FALSE(mustFree);
}

TEST(ArrayValues, SetElementChecksKindAndConvertsOnRequest)
{
    StCV dates;
    ASSERT_EQ(NewDateArray(*dates, 2), 0);
    StCV d;
    SetDate(*d, 2020, 1, 2);
    ASSERT_EQ(SetArrayCVElem(*dates, 1, -1, *d, 0), 0);
    StCV n;
    SetLong(*n, 9);
    EXPECT_EQ(SetArrayCVElem(*dates, 1, -1, *n, 0), kStatusNotConvertible);
    EXPECT_EQ(GetDateFromArray(*dates, 1).year, 2020);
    EXPECT_EQ(SetArrayCVElem(*dates, 3, -1, *d, 0), kStatusOutOfRange);

    StCV reals;
    ASSERT_EQ(NewRealArray(*reals, 1), 0);
    EXPECT_EQ(SetArrayCVElem(*reals, 1, -1, *n, 0), kStatusNotConvertible);
    EXPECT_EQ(SetArrayCVElem(*reals, 1, -1, *n, kArraySetConvert), 0);
    EXPECT_EQ(GetRealFromArray(*reals, 1), 9);

    // Fixed strings are cut to the element's room when converted.
    StCV fixed;
    ASSERT_EQ(NewStrFixArray(3, *fixed, 1), 0);
    StCV s;
    SetShort(*s, "abcdef");
    ASSERT_EQ(SetArrayCVElem(*fixed, 1, -1, *s, kArraySetConvert), 0);
    EXPECT_EQ(FixedElement(*fixed, 1), "abc");

    // Taking over: the array owns the text, the value is consumed.
    StCV texts;
    ASSERT_EQ(NewStrArray(*texts, 1), 0);
    champvar t;
    t.flags = 0;
    SetText(t, "moved");
    const Handle handle = t.text.handle;
    ASSERT_EQ(SetArrayCVElem(*texts, 1, -1, t, kArraySetTakeOver), 0);
    EXPECT_EQ(reinterpret_cast<const ccrecord*>(GetArrayElementPtr(*texts, 1))->handle, handle);
    EXPECT_EQ(t.typ, kCV_Undefined);
}

TEST(ArrayValues, TwoDimensionalElements)
{
    StCV grid;
    ASSERT_EQ(New2DArray(*grid, kCV_LongArray, 0, 2, 3), 0);
    StCV n;
    SetLong(*n, 77);
    ASSERT_EQ(SetArrayCVElem(*grid, 2, 3, *n, 0), 0);
    champvar element;
    bool mustFree = false;
    ASSERT_EQ(GetArrayCVElem(*grid, 2, 3, element, mustFree, false), 0);
    EXPECT_EQ(element.longint, 77);
    champvar row;
    ASSERT_EQ(GetArrayCVElem(*grid, 2, -1, row, mustFree, false), 0);
    EXPECT_EQ(row.typ, kCV_LongArray);
    EXPECT_EQ(row.array.count, 3);
    EXPECT_EQ(GetArrayCVElem(*grid, 3, 1, element, mustFree, false), kStatusOutOfRange);
    // A row of another kind is refused.
    StCV texts;
    ASSERT_EQ(NewStrArray(*texts, 1), 0);
    EXPECT_EQ(SetArrayCVElem(*grid, 1, -1, *texts, 0), kStatusNotConvertible);
}

TEST(ArrayValues, KindRules)
{
    EXPECT_TRUE(CompatibleKindForArray(kCV_TimeArray, kCV_Time));
    EXPECT_FALSE(CompatibleKindForArray(kCV_RealArray, kCV_Time));
    EXPECT_TRUE(CompatibleKindForArray(kCV_PictureArray, kCV_Blob));
    EXPECT_FALSE(CompatibleKindForArray(kCV_Array2D, kCV_LongInt));
    EXPECT_EQ(GuessBestArrayKind(kCV_FixedString, 0), kCV_TextArray);
    EXPECT_EQ(GuessBestArrayKind(kCV_FixedString, 20), kCV_StringArray);
    EXPECT_EQ(GuessBestArrayKind(kCV_LegacyPointer, 0), kCV_PointerArray);
    EXPECT_EQ(GuessBestArrayKind(kCV_Collection, 0), kCV_Undefined);
    EXPECT_EQ(GuessBestArrayElementKind(kCV_LegacyPointerArray), kCV_Pointer);
    EXPECT_EQ(GuessBestArrayElementKind(kCV_Array2D), kCV_Undefined);
}

TEST(ArrayValues, ResizeMakesArraysOfUndefinedValuesAndKeepsOrClears)
{
    StCV texts;
    ASSERT_EQ(ResizeArrayCV(*texts, kCV_FixedString, 0, 3, false), 0);
    EXPECT_EQ(texts->typ, kCV_TextArray);
    EXPECT_EQ(texts->array.count, 3);
    StCV fixed;
    ASSERT_EQ(ResizeArrayCV(*fixed, kCV_FixedString, 20, 3, false), 0);
    EXPECT_EQ(fixed->typ, kCV_StringArray);
    StCV none;
    EXPECT_EQ(ResizeArrayCV(*none, kCV_Collection, 0, 3, false), kStatusNotConvertible);

    StCV longs;
    ASSERT_EQ(NewLongArray(*longs, 0), 0);
    for (int32_t i = 1; i <= 4; ++i)
        ASSERT_EQ(AddLongToArray(*longs, i * 10), 0);
    ASSERT_EQ(ResizeArrayCV(*longs, kCV_LongInt, 0, 2, false), 0);
    EXPECT_EQ(longs->array.count, 2);
    EXPECT_EQ(GetLongFromArray(*longs, 2), 20);
    ASSERT_EQ(ResizeArrayCV(*longs, kCV_LongInt, 0, 3, false), 0);
    EXPECT_EQ(GetLongFromArray(*longs, 2), 20);
    EXPECT_EQ(GetLongFromArray(*longs, 3), 0);
    ASSERT_EQ(ResizeArrayCV(*longs, kCV_LongInt, 0, 2, true), 0);
    EXPECT_EQ(longs->array.count, 2);
    EXPECT_EQ(GetLongFromArray(*longs, 1), 0);
    EXPECT_EQ(ResizeArrayCV(*longs, kCV_Date, 0, 2, false), kStatusNotConvertible);
}

TEST(ArrayValues, FormattedElementText)
{
    StCV booleans;
    ASSERT_EQ(NewBoolArray(*booleans, 0), 0);
    ASSERT_EQ(AddBoolToArray(*booleans, true), 0);
    ASSERT_EQ(AddBoolToArray(*booleans, false), 0);
    qov::VString text;
    const qov::VString words("Yes;No");
    GetStringFromArrayWithFormat(*booleans, 1, text, 0, &words, nullptr);
    EXPECT_EQ(text.ToUTF8(), "Yes");
    GetStringFromArrayWithFormat(*booleans, 2, text, 0, &words, nullptr);
    EXPECT_EQ(text.ToUTF8(), "No");
    const qov::VString leading(";No");
    GetStringFromArrayWithFormat(*booleans, 1, text, 0, &leading, nullptr);
    EXPECT_EQ(text.ToUTF8(), "");
    GetStringFromArrayWithFormat(*booleans, 3, text, 0, &words, nullptr);
    EXPECT_TRUE(text.IsEmpty());

    StCV longs;
    ASSERT_EQ(NewLongArray(*longs, 0), 0);
    ASSERT_EQ(AddLongToArray(*longs, -42), 0);
    GetStringFromArrayWithFormat(*longs, 1, text, 0, nullptr, nullptr);
    EXPECT_EQ(text.ToUTF8(), "-42");
}

TEST(ArrayValues, BlobSizesAreShownInBytesOrKilobytes)
{
    StCV blobs;
    ASSERT_EQ(NewBlobArray(*blobs, 1), 0);
    Handle big = nouvhandle(20000, 1);
    Handle small = nouvhandle(300, 1);
    ASSERT_EQ(AddBlobToArray(*blobs, big), 0);
    ASSERT_EQ(AddBlobToArray(*blobs, small), 0);
    effhandle(&big);
    effhandle(&small);
    qov::VString text;
    GetStringFromArrayWithFormat(*blobs, 1, text, 0, nullptr, nullptr);
    EXPECT_EQ(text.ToUTF8(), "<NULL>");
    GetStringFromArrayWithFormat(*blobs, 2, text, 0, nullptr, nullptr);
    EXPECT_EQ(text.ToUTF8().find("19"), 0u);
    GetStringFromArrayWithFormat(*blobs, 3, text, 0, nullptr, nullptr);
    EXPECT_EQ(text.ToUTF8().find("300"), 0u);
}

// The selection lives in 16 bits: numbers beyond them are refused instead of wrapping around.
TEST(ArrayValues, SelectedElementFromNumbers)
{
    StCV a;
    ASSERT_EQ(NewLongArray(*a, 3), 0);
    struct Case {
        double real;
        int64_t long8;
        bool useLong8;
        int16_t code;
        int16_t selected;
    };
    const Case cases[] = {
        {5, 0, false, 0, 5},       {2.6, 0, false, 0, 3},          {32767, 0, false, 0, 32767},
        {-32768, 0, false, 0, -32768}, {65541, 0, false, -7, -32768}, {0, int64_t(1) << 40, true, -7, -32768},
        {0, 65540, true, -7, -32768}, {-32768.6, 0, false, -7, -32768}, {32767.4, 0, false, 0, 32767},
        {1e300, 0, false, -7, 32767},
    };
    for (const Case& c : cases) {
        StCV n;
        if (c.useLong8)
            SetLong8(*n, c.long8);
        else
            SetReal(*n, c.real);
        EXPECT_EQ(SetArrayCurrentIndexFromNumber(*a, *n), c.code) << c.real << " " << c.long8;
        EXPECT_EQ(GetArrayCurrentIndex(*a), c.selected) << c.real << " " << c.long8;
    }
    StCV t;
    SetShort(*t, "x");
    EXPECT_EQ(SetArrayCurrentIndexFromNumber(*a, *t), kStatusNotConvertible);
}
