// Tests of language values and array element storage.
#include <gtest/gtest.h>

#include "TestValues.h"
#include "language/values/ArrayElements.h"
#include "language/values/ArrayStorage.h"
#include "language/values/VZqPointer.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/pictor/VPicture.h"

TEST(Values, EmptyValuesByKind)
{
    struct Case {
        uint8_t kind;
        uint8_t expected;
    } cases[] = {{kCV_Graph, kCV_Picture}, {kCV_SubTable, kCV_ShortString}, {kCV_Variant, kCV_ShortString},
                 {kCV_Long8Array, kCV_ShortString}, {kCV_Text, kCV_Text}, {kCV_Undefined, kCV_Undefined},
                 {kCV_LegacyPointerArray, kCV_PointerArray}, {kCV_UnicodeText, kCV_UnicodeText}};
    for (const Case& c : cases) {
        StCV value;
        BuildEmptyCV(c.kind, 0, *value);
        EXPECT_EQ(value->typ, c.expected) << int(c.kind);
    }
    StCV fixed;
    BuildEmptyCV(kCV_FixedString, 12, *fixed);
    EXPECT_EQ(fixed->fixed.maxLength, 12);
    EXPECT_EQ(fixed->fixed.str[0], 0);
}

TEST(Values, NewArrayKindsAndErrors)
{
    StCV a;
    EXPECT_EQ(NewArray(*a, kCV_LegacyPointerArray, 0, 3), 0);
    EXPECT_EQ(a->typ, kCV_PointerArray);
    EXPECT_EQ(GetArraySize(*a), 3);
    StCV b;
    EXPECT_EQ(NewArray(*b, kCV_Real, 0, 3), kStatusNotConvertible);
    EXPECT_EQ(b->typ, kCV_Undefined);
    EXPECT_EQ(NewArray(*b, kCV_StringArray, 0, 3), kStatusBadCount);
    EXPECT_EQ(NewArray(*b, kCV_StringArray, 256, 3), kStatusBadCount);
    EXPECT_EQ(b->typ, kCV_Undefined);
    StCV bits;
    ASSERT_EQ(NewArray(*bits, kCV_BooleanArray, 0, 0), 0);
    EXPECT_EQ(GetHandleSize(bits->array.storage), 4);
}

TEST(Values, FixedStrings)
{
    StCV a, b;
    SetFixed(*a, "hello", 10);
    SetFixed(*b, "abc", 20);
    EXPECT_FALSE(copycv(*a, *b));  // different maximum lengths: refused, target unchanged
    EXPECT_EQ(b->fixed.maxLength, 20);
    EXPECT_EQ(LegacyBytes(*b), "abc");

    // A move cuts a string that is longer than its own maximum.
    StCV over, moved;
    SetFixed(*over, "abcdefgh", 4);
    copy2cv(*over, *moved);
    EXPECT_EQ(LegacyBytes(*moved), "abcd");

    ClearCV(*a);
    EXPECT_EQ(a->typ, kCV_FixedString);
    EXPECT_EQ(a->fixed.maxLength, 10);
    EXPECT_EQ(LegacyBytes(*a), "");

    StCV x, y;
    ASSERT_EQ(NewArray(*x, kCV_StringArray, 10, 1), 0);
    ASSERT_EQ(NewArray(*y, kCV_StringArray, 40, 1), 0);
    EXPECT_FALSE(copycv(*x, *y));  // element sizes differ
    EXPECT_TRUE(SameCVKind(kCV_StringArray, 10, kCV_StringArray, 11));
    EXPECT_FALSE(SameCVKind(kCV_StringArray, 10, kCV_StringArray, 12));
}

TEST(Values, CopiesShareOnlyWhatIsShared)
{
    auto check = [](champvar& source, bool copySharesStorage) {
        champvar moved;
        copy2cv(source, moved);
        EXPECT_TRUE(EqualCVReferences(source, moved)) << int(source.typ);
        StCV copy;
        ASSERT_TRUE(copycv(source, *copy)) << int(source.typ);
        EXPECT_EQ(EqualCVReferences(source, *copy), copySharesStorage) << int(source.typ);
    };
    StCV text, picture, blob, unicode, array, object, pointer;
    SetText(*text, "abc");
    check(*text, false);
    picture->typ = kCV_Picture;
    picture->picture = qov::VPicture::EncapsulateBlob("data", 4);
    check(*picture, false);
    blob->typ = kCV_Blob;
    blob->blob.data = nouvhandle(8, 1);
    blob->blob.size = 8;
    check(*blob, false);
    SetUnicode(*unicode, "héllo");
    check(*unicode, false);
    ASSERT_EQ(NewArray(*array, kCV_LongArray, 0, 5), 0);
    check(*array, false);
    object->typ = kCV_Object;
    object->object = new qov::VJSONObject();
    check(*object, true);
    pointer->typ = kCV_Pointer;
    pointer->pointer = new VZqPointer();
    check(*pointer, true);
    EXPECT_EQ(object->object->GetRefCount(), 1);  // every copy released its reference
}

TEST(Values, PictureCopyOfNoneDeletesTheTarget)
{
    StCV none, target;
    none->typ = kCV_Picture;
    none->picture = nullptr;
    target->typ = kCV_Picture;
    target->picture = qov::VPicture::EncapsulateBlob("x", 1);
    EXPECT_TRUE(copycv(*none, *target));
    EXPECT_EQ(target->picture, nullptr);
}

TEST(Values, DeepCopiesOfOwningArrays)
{
    StCV texts;
    ASSERT_EQ(NewArray(*texts, kCV_TextArray, 0, 2), 0);
    ASSERT_TRUE(SetStringInArray(*texts, 1, qov::VString("one")));
    ASSERT_TRUE(SetStringInArray(*texts, 2, qov::VString("two")));
    StCV copy;
    ASSERT_TRUE(copycv(*texts, *copy));
    ASSERT_TRUE(SetStringInArray(*texts, 1, qov::VString("changed")));
    qov::VString s;
    EXPECT_EQ(GetStringFromArray(*copy, 1, s), 0);
    EXPECT_EQ(s.ToUTF8(), "one");
    EXPECT_EQ(GetStringFromArray(*copy, 2, s), 0);
    EXPECT_EQ(s.ToUTF8(), "two");

    StCV grid, gridCopy;
    ASSERT_EQ(New2DArray(*grid, kCV_UnicodeTextArray, 0, 2, 3), 0);
    ASSERT_TRUE(copycv(*grid, *gridCopy));
    EXPECT_EQ(GetArraySize(*gridCopy), 2);
}

TEST(Values, ClearKeepsKindAndOneEmptyRow)
{
    StCV grid;
    ASSERT_EQ(New2DArray(*grid, kCV_TextArray, 0, 3, 4), 0);
    champvar row2;
    RowToCV(*reinterpret_cast<ArrayRowRecord*>(GetArrayElementPtr(*grid, 2)), row2);
    EXPECT_EQ(row2.typ, kCV_TextArray);
    EXPECT_EQ(GetArraySize(row2), 4);
    ASSERT_TRUE(SetStringInArray(row2, 1, qov::VString("cell")));

    ClearCV(*grid);
    EXPECT_EQ(grid->typ, kCV_Array2D);
    EXPECT_EQ(GetArraySize(*grid), 0);
    champvar row0;
    RowToCV(*reinterpret_cast<ArrayRowRecord*>(*grid->array.storage), row0);
    EXPECT_EQ(row0.typ, kCV_TextArray);
    EXPECT_EQ(GetArraySize(row0), 0);

    StCV list;
    ASSERT_EQ(NewArray(*list, kCV_LongArray, 0, 10), 0);
    ClearCV(*list);
    EXPECT_EQ(list->typ, kCV_LongArray);
    EXPECT_EQ(GetArraySize(*list), 0);
    EXPECT_EQ(GetHandleSize(list->array.storage), 4);  // element 0 stays
}

TEST(Values, KindPredicates)
{
    EXPECT_TRUE(IsNumericalKind(kCV_Long8));
    EXPECT_FALSE(IsNumericalKind(kCV_Time));
    EXPECT_TRUE(IsAlphaKind(kCV_UnicodeText));
    EXPECT_TRUE(IsArrayKind(kCV_PointerArray));
    EXPECT_FALSE(IsArrayKind(kCV_ArrayKindUnused));
    StCV real;
    SetReal(*real, 1.5);
    EXPECT_EQ(GetArraySize(*real), 0);
    champvar unusedKind;
    unusedKind.typ = kCV_ArrayKindUnused;
    unusedKind.array.count = 7;
    EXPECT_EQ(GetArraySize(unusedKind), 7);
    int16_t length = 0;
    StCV fixed;
    SetFixed(*fixed, "", 30);
    EXPECT_EQ(GetCVKind(*fixed, &length), kCV_FixedString);
    EXPECT_EQ(length, 30);
}

TEST(Arrays, InsertAndDelete)
{
    StCV a;
    ASSERT_EQ(NewArray(*a, kCV_LongArray, 0, 4), 0);
    for (int i = 1; i <= 4; ++i)
        reinterpret_cast<int32_t*>(*a->array.storage)[i] = i * 10;
    EXPECT_EQ(InsertArrayElems(*a, 10, 3), 0);  // past the end: appended as 5 to 7
    EXPECT_EQ(GetArraySize(*a), 7);
    const int32_t* e = reinterpret_cast<const int32_t*>(*a->array.storage);
    EXPECT_EQ(e[4], 40);
    EXPECT_EQ(e[5], 0);
    EXPECT_EQ(e[7], 0);

    EXPECT_EQ(InsertArrayElems(*a, 2, 1), 0);
    e = reinterpret_cast<const int32_t*>(*a->array.storage);
    EXPECT_EQ(e[1], 10);
    EXPECT_EQ(e[2], 0);
    EXPECT_EQ(e[3], 20);

    struct Case {
        int32_t position, n;
        int16_t expected;
    } errors[] = {{9, 1, kStatusOutOfRange}, {0, 1, kStatusOutOfRange}, {1, -1, kStatusBadCount}};
    for (const Case& c : errors)
        EXPECT_EQ(DeleteArrayElems(*a, c.position, c.n), c.expected);
    EXPECT_EQ(InsertArrayElems(*a, -1, 1), kStatusBadCount);
    StCV real;
    SetReal(*real, 1);
    EXPECT_EQ(InsertArrayElems(*real, 1, 1), kStatusNotConvertible);

    EXPECT_EQ(DeleteArrayElems(*a, 3, 100), 0);
    EXPECT_EQ(GetArraySize(*a), 2);
    EXPECT_EQ(GetHandleSize(a->array.storage), 12);
    EXPECT_EQ(DeleteArrayElems(*a, 1, 2), 0);
    EXPECT_EQ(GetArraySize(*a), 0);
    EXPECT_EQ(GetHandleSize(a->array.storage), 4);
}

TEST(Arrays, GrowthAndTrimming)
{
    StCV a;
    ASSERT_EQ(NewArray(*a, kCV_LongArray, 0, 148), 0);
    EXPECT_EQ(InsertArrayElems(*a, 149, 1), 0);
    EXPECT_EQ(GetHandleSize(a->array.storage), 1024);
    ShrinkArrayHandleToNbElements(*a);
    EXPECT_EQ(GetHandleSize(a->array.storage), 150 * 4);

    StCV bits;
    ASSERT_EQ(NewArray(*bits, kCV_BooleanArray, 0, 0), 0);
    for (int i = 1; i <= 17; ++i) {
        ASSERT_EQ(InsertArrayElems(*bits, i, 1), 0);
        StCV b;
        SetBool(*b, i % 3 == 0);
        ASSERT_EQ(SetArrayCVElem(*bits, i, *b), 0);
    }
    ShrinkArrayHandleToNbElements(*bits);
    EXPECT_EQ(GetHandleSize(bits->array.storage), 4);
    const uint8_t* storage = reinterpret_cast<const uint8_t*>(*bits->array.storage);
    EXPECT_EQ((storage[15 / 8] >> (15 % 8)) & 1, 1);
    EXPECT_EQ((storage[16 / 8] >> (16 % 8)) & 1, 0);
    EXPECT_EQ(DeleteArrayElems(*bits, 1, 3), 0);  // 15 moves to 12
    storage = reinterpret_cast<const uint8_t*>(*bits->array.storage);
    EXPECT_EQ((storage[12 / 8] >> (12 % 8)) & 1, 1);
}

TEST(Arrays, TextElements)
{
    StCV fixed;
    ASSERT_EQ(NewArray(*fixed, kCV_StringArray, 10, 2), 0);
    EXPECT_EQ(GetArrayElementSize(*fixed), 12);
    ASSERT_TRUE(SetStringInArray(*fixed, 1, qov::VString("abcdefghijklmnop")));
    qov::VString s;
    EXPECT_EQ(GetStringFromArray(*fixed, 1, s), 0);
    EXPECT_EQ(s.ToUTF8(), "abcdefghijk");  // cut to the element's capacity
    EXPECT_EQ(GetStringFromArray(*fixed, 3, s), kStatusOutOfRange);
    EXPECT_FALSE(SetStringInArray(*fixed, 3, qov::VString("x")));

    StCV unicode;
    ASSERT_EQ(NewArray(*unicode, kCV_UnicodeTextArray, 0, 1), 0);
    ASSERT_TRUE(SetStringInArray(*unicode, 1, qov::VString("été")));
    EXPECT_EQ(GetStringFromArray(*unicode, 1, s), 0);
    EXPECT_EQ(s.ToUTF8(), "été");

    StCV longs;
    ASSERT_EQ(NewArray(*longs, kCV_LongArray, 0, 1), 0);
    s = "not emptied";
    EXPECT_EQ(GetStringFromArray(*longs, 1, s), kStatusNotConvertible);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_FALSE(SetStringInArray(*longs, 1, qov::VString("x")));
}

TEST(Values, DeepCloneOfObjects)
{
    StCV object, clone, shallow;
    object->typ = kCV_Object;
    object->object = new qov::VJSONObject();
    object->object->SetProperty(qov::VString("n"), qov::VJSONValue(1.0));
    ASSERT_TRUE(copycv_clone(*object, *clone, false));
    ASSERT_NE(clone->object, object->object);
    clone->object->SetProperty(qov::VString("n"), qov::VJSONValue(2.0));
    EXPECT_EQ(object->object->GetProperty(qov::VString("n")).GetNumber(), 1.0);

    ASSERT_TRUE(copycv(*object, *shallow));
    EXPECT_EQ(shallow->object, object->object);
}
