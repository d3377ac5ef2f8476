// Tests of assignment with conversion and of the scalar readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "TestValues.h"
#include "language/values/ArrayElements.h"
#include "language/values/ArrayStorage.h"
#include "language/values/VZqPointer.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/carbon/LegacyHandles.h"

TEST(Assign, NumbersIntoTypedTargets)
{
    struct Case {
        const char* what;
        void (*source)(champvar&);
        uint8_t targetKind;
        bool allow;
        bool expected;
        double value;  // the target read back as a real (booleans as 0/1)
    } cases[] = {
        {"long 70000 into integer", [](champvar& v) { SetLong(v, 70000); }, kCV_Integer, false, true, 4464},
        {"real 2.5 into long", [](champvar& v) { SetReal(v, 2.5); }, kCV_LongInt, false, true, 3},
        {"real -2.5 into time", [](champvar& v) { SetReal(v, -2.5); }, kCV_Time, false, true, -3},
        {"64-bit into long keeps low bits", [](champvar& v) { SetLong8(v, (int64_t(1) << 32) + 5); }, kCV_LongInt, false, true, 5},
        {"boolean into real refused", [](champvar& v) { SetBool(v, true); }, kCV_Real, false, false, 7},
        {"boolean into real allowed", [](champvar& v) { SetBool(v, true); }, kCV_Real, true, true, 1},
        {"real into boolean allowed", [](champvar& v) { SetReal(v, 0.4); }, kCV_Boolean, true, true, 0},
        {"undefined into real", [](champvar& v) { v.typ = kCV_Undefined; }, kCV_Real, false, true, 0},
        {"text into real refused", [](champvar& v) { SetShort(v, "1"); }, kCV_Real, false, false, 7},
    };
    for (const Case& c : cases) {
        StCV source, target;
        c.source(*source);
        BuildEmptyCV(c.targetKind, 0, *target);
        if (c.targetKind == kCV_Real)
            target->real = 7;  // shows whether a refused conversion left the target alone
        EXPECT_EQ(copycv_adjustetype(*source, *target, c.allow, true), c.expected) << c.what;
        EXPECT_EQ(target->typ, c.targetKind) << c.what;
        double back = 0;
        if (c.targetKind == kCV_Boolean)
            back = target->boolean;
        else
            CVToReal(*target, back, true);
        EXPECT_EQ(back, c.value) << c.what;
    }
}

TEST(Assign, StringsIntoTypedTargets)
{
    StCV longText, shortTarget;
    SetText(*longText, std::string(300, 'x'));
    SetShort(*shortTarget, "keep");
    EXPECT_FALSE(copycv_adjustetype(*longText, *shortTarget, false, false));
    EXPECT_EQ(LegacyBytes(*shortTarget), "keep");
    EXPECT_TRUE(copycv_adjustetype(*longText, *shortTarget, false, true));
    EXPECT_EQ(LegacyBytes(*shortTarget).size(), 255u);

    StCV unicode, fixed;
    SetUnicode(*unicode, "hello world");
    SetFixed(*fixed, "", 5);
    EXPECT_TRUE(copycv_adjustetype(*unicode, *fixed, false, true));
    EXPECT_EQ(LegacyBytes(*fixed), "hello");

    StCV text;
    SetText(*text, "old");
    EXPECT_TRUE(copycv_adjustetype(*unicode, *text, false, true));
    EXPECT_EQ(text->typ, kCV_Text);
    EXPECT_EQ(LegacyBytes(*text), "hello world");

    StCV fromShort, unicodeTarget;
    SetShort(*fromShort, "\x8E" "t\x8E");
    SetUnicode(*unicodeTarget, "");
    EXPECT_TRUE(copycv_adjustetype(*fromShort, *unicodeTarget, false, true));
    EXPECT_EQ(ValueText(*unicodeTarget), "été");
}

TEST(Assign, FailedArrayAndPointerConversionsAreReported)
{
    // Pointers and legacy pointer records convert both ways, for single values and array elements.
    const uint8_t name[] = {3, 'a', 'b', 'c'};
    StCV pointers, legacyPointers;
    ASSERT_EQ(NewArray(*pointers, kCV_PointerArray, 0, 1), 0);
    reinterpret_cast<VZqPointer**>(*pointers->array.storage)[1] =
        VZqPointer::CreateVariablePointerWithStackFrame(1, name, 4, -1, 0);
    legacyPointers->typ = kCV_LegacyPointerArray;
    legacyPointers->array.count = 0;
    legacyPointers->array.selected = 0;
    legacyPointers->array.storage = nouvhandle(kLegacyPointerRecordSize, 0);
    EXPECT_TRUE(copycv_adjustetype(*pointers, *legacyPointers, false, true));
    ASSERT_EQ(legacyPointers->array.count, 1);
    pointeurrec element;
    std::memcpy(&element, GetArrayElementPtr(*legacyPointers, 1), sizeof element);
    const int32_t index = element.index;  // the record is packed: read the field out first
    EXPECT_EQ(element.kind, 1);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(element.name + 1), element.name[0]), "abc");

    StCV pointer, legacy, back;
    pointer->typ = kCV_Pointer;
    pointer->pointer = VZqPointer::CreateVariablePointerWithStackFrame(2, name, -1, -1, 0);
    legacy->typ = kCV_LegacyPointer;
    legacy->pointerRecord = nullptr;
    EXPECT_TRUE(copycv_adjustetype(*pointer, *legacy, false, true));
    ASSERT_NE(legacy->pointerRecord, nullptr);
    back->typ = kCV_Pointer;
    back->pointer = nullptr;
    EXPECT_TRUE(copycv_adjustetype(*legacy, *back, false, true));
    EXPECT_TRUE(VZqPointer::Equal(nullptr, pointer->pointer, back->pointer));
    pointer->pointer->Release();
    pointer->pointer = nullptr;  // no pointer: the record is simply none
    EXPECT_TRUE(copycv_adjustetype(*pointer, *legacy, false, true));
    EXPECT_EQ(legacy->pointerRecord, nullptr);

    // Fixed-string arrays of different element sizes are not one kind: the copy fails.
    StCV small, large;
    ASSERT_EQ(NewArray(*small, kCV_StringArray, 10, 1), 0);
    ASSERT_EQ(NewArray(*large, kCV_StringArray, 40, 1), 0);
    EXPECT_FALSE(copycv_adjustetype(*small, *large, false, true));

    // Between text array kinds the elements are converted.
    StCV texts, unicodes;
    ASSERT_EQ(NewArray(*texts, kCV_TextArray, 0, 2), 0);
    ASSERT_TRUE(SetStringInArray(*texts, 2, qov::VString("deux")));
    ASSERT_EQ(NewArray(*unicodes, kCV_UnicodeTextArray, 0, 0), 0);
    EXPECT_TRUE(copycv_adjustetype(*texts, *unicodes, false, true));
    qov::VString s;
    EXPECT_EQ(GetStringFromArray(*unicodes, 2, s), 0);
    EXPECT_EQ(s.ToUTF8(), "deux");

    StCV undefined, array;
    ASSERT_EQ(NewArray(*array, kCV_LongArray, 0, 1), 0);
    EXPECT_FALSE(copycv_adjustetype(*undefined, *array, false, true));
}

TEST(Assign, UninitialisedTargets)
{
    StCV undefined, target;
    EXPECT_TRUE(copycv_adjustetype_uninitialized(*undefined, *target, kCV_LongInt, 0, 0));
    EXPECT_EQ(target->typ, kCV_LongInt);
    EXPECT_EQ(target->longint, 0);

    StCV arrayTarget;
    EXPECT_FALSE(copycv_adjustetype_uninitialized(*undefined, *arrayTarget, kCV_LongArray, 0, 0));
    EXPECT_EQ(arrayTarget->typ, kCV_Undefined);

    StCV text, fixed;
    SetText(*text, "abcdefgh");
    EXPECT_TRUE(copycv_adjustetype_uninitialized(*text, *fixed, kCV_FixedString, 3, 0));
    EXPECT_EQ(fixed->fixed.maxLength, 3);
    EXPECT_EQ(LegacyBytes(*fixed), "abc");

    StCV json, date;
    SetUnicode(*json, "2020-03-04T10:00:00Z");
    EXPECT_FALSE(copycv_adjustetype_uninitialized(*json, *date, kCV_Date, 0, 0));
    EXPECT_TRUE(copycv_adjustetype_uninitialized(*json, *date, kCV_Date, 0, kAdjustJSONDateUTC));
    EXPECT_EQ(date->date.year, 2020);
    EXPECT_EQ(date->date.month, 3);
    EXPECT_EQ(date->date.day, 4);

    StCV flag, number;
    SetBool(*flag, true);
    EXPECT_FALSE(copycv_adjustetype_uninitialized(*flag, *number, kCV_LongInt, 0, 0));
    EXPECT_TRUE(copycv_adjustetype_uninitialized(*flag, *number, kCV_LongInt, 0, kAdjustBooleanNumbers));
    EXPECT_EQ(number->longint, 1);
}

TEST(Assign, DataSourceRule)
{
    // A move between fixed strings of one maximum length hands the string over.
    StCV a, b;
    SetFixed(*a, "abc", 10);
    SetFixed(*b, "zz", 10);
    EXPECT_EQ(DataSourceSetValue(*b, *a, false, kSetValueMove), 0);
    EXPECT_EQ(LegacyBytes(*b), "abc");

    // Moving a text: the target takes the very handle.
    StCV text, target;
    SetText(*text, "moved");
    Handle handle = text->text.handle;
    SetText(*target, "old");
    EXPECT_EQ(DataSourceSetValue(*target, *text, false, kSetValueMove), 0);
    EXPECT_EQ(target->text.handle, handle);
    EXPECT_EQ(text->typ, kCV_Undefined);

    StCV number, real;
    SetLong(*number, 5);
    SetReal(*real, 0);
    EXPECT_EQ(DataSourceSetValue(*real, *number, false, 0), kStatusNotConvertible);
    EXPECT_EQ(DataSourceSetValue(*real, *number, false, kSetValueConvert), 0);
    EXPECT_EQ(real->real, 5.0);
    StCV loose;
    SetShort(*loose, "x");
    EXPECT_EQ(DataSourceSetValue(*loose, *number, true, 0), 0);  // may change kind
    EXPECT_EQ(loose->typ, kCV_LongInt);
}

TEST(Assign, ScalarReaders)
{
    StCV big;
    SetLong8(*big, int64_t(1) << 32);
    int32_t result = 7;
    bool overflow = false;
    EXPECT_TRUE(CVToLong(*big, result, false, &overflow));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(overflow);

    StCV real;
    SetReal(*real, 1e12);
    EXPECT_TRUE(CVToLong(*real, result, false, &overflow));
    EXPECT_TRUE(overflow);
    SetReal(*real, -7.9);
    int64_t wide = 0;
    EXPECT_TRUE(CVToLong8(*real, wide, false));
    EXPECT_EQ(wide, kStatusOutOfRange);
    SetReal(*real, std::nan(""));
    EXPECT_TRUE(CVToLong8(*real, wide, false));
    EXPECT_EQ(wide, 0);

    StCV flag;
    SetBool(*flag, true);
    EXPECT_FALSE(CVToLong(*flag, result, false));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(CVToLong(*flag, result, true));
    EXPECT_EQ(result, 1);

    StCV date;
    SetDate(*date, 1904, 1, 2);
    double days = 0;
    EXPECT_TRUE(CVToReal(*date, days, false));
    EXPECT_EQ(days, 1.0);

    StCV time;
    SetTime(*time, 5);
    bool b = true;
    EXPECT_FALSE(CVToBool(*time, b, true));
    EXPECT_FALSE(b);
    StCV integer;
    integer->typ = kCV_Integer;
    integer->integer = -3;
    EXPECT_EQ(cv2long(*integer), 0);  // the legacy reader reads only reals, longs and 64-bit
    int16_t word = 0;
    SetLong(*integer, 70000);
    EXPECT_TRUE(CVToWord(*integer, word, false));
    EXPECT_EQ(word, 4464);
}
