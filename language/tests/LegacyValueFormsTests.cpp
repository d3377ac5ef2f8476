// Tests of the older forms of values plug-ins see: legacy pointer records, 80-bit reals, legacy
// texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestValues.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ArrayValues.h"
#include "language/values/LegacyValueForms.h"
#include "language/values/VZqPointer.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/strings/VString.h"

using qov::VString;

namespace {

VZqPointer* PointerAt(const champvar& array, int32_t i)
{
    return reinterpret_cast<VZqPointer**>(*array.array.storage)[i];
}

std::string Text(const champvar& value)
{
    VString text;
    EXPECT_TRUE(CVToString(value, text));
    return text.ToUTF8();
}

}  // namespace

TEST(LegacyValueForms, PointerArrayToRecordsAndBack)
{
    champvar array;
    ASSERT_EQ(NewPtrArray(array, 0), 0);
    VZqPointer* pointers[3] = {VZqPointer::CreateVariablePointer(1, VString("vName"), -1, -1, nullptr),
                               VZqPointer::CreateFieldPointer(2, 3), VZqPointer::CreateTablePointer(4)};
    for (VZqPointer* pointer : pointers)
        ASSERT_EQ(AddPointerToArray(array, pointer), 0);
    bool converted = true;
    ASSERT_EQ(ConvertVZqPointerToPointeurrec(array, true, converted), 0);
    EXPECT_EQ(array.typ, kCV_LegacyPointerArray);
    EXPECT_FALSE(converted);  // one-dimensional arrays are not marked
    EXPECT_FALSE(TestConvertVZqPointerToPointeurrec(array));
    ASSERT_EQ(ConvertPointeurrecToVZqPointer(array, true, converted), 0);
    ASSERT_EQ(array.typ, kCV_PointerArray);
    ASSERT_EQ(array.array.count, 3);
    EXPECT_TRUE(TestConvertVZqPointerToPointeurrec(array));
    EXPECT_EQ(PointerAt(array, 0), nullptr);
    for (int32_t i = 1; i <= 3; ++i) {
        ASSERT_NE(PointerAt(array, i), nullptr) << i;
        EXPECT_TRUE(VZqPointer::Equal(nullptr, PointerAt(array, i), pointers[i - 1])) << i;
    }
    DisposeCV(array);
    for (VZqPointer*& pointer : pointers)
        qov::ReleaseRefCountable(&pointer);
}

TEST(LegacyValueForms, PointersOneByOneAndInRows)
{
    champvar none;
    std::memset(&none, 0, sizeof none);
    none.typ = kCV_Pointer;
    bool converted = false;
    ASSERT_EQ(ConvertVZqPointerToPointeurrec(none, true, converted), 0);
    EXPECT_TRUE(converted);
    EXPECT_EQ(none.typ, kCV_LegacyPointer);
    EXPECT_EQ(none.pointerRecord, nullptr);
    ASSERT_EQ(ConvertPointeurrecToVZqPointer(none, true, converted), 0);
    EXPECT_EQ(none.typ, kCV_Pointer);
    EXPECT_EQ(none.pointer, nullptr);

    champvar field;
    std::memset(&field, 0, sizeof field);
    field.typ = kCV_Pointer;
    field.pointer = VZqPointer::CreateFieldPointer(5, 6);
    VZqPointer* kept = qov::RetainRefCountable(field.pointer);
    ASSERT_EQ(ConvertVZqPointerToPointeurrec(field, true, converted), 0);
    ASSERT_NE(field.pointerRecord, nullptr);
    ASSERT_EQ(ConvertPointeurrecToVZqPointer(field, true, converted), 0);
    EXPECT_TRUE(VZqPointer::Equal(nullptr, field.pointer, kept));
    DisposeCV(field);
    qov::ReleaseRefCountable(&kept);

    // Rows of a two-dimensional pointer array are converted, each row's elements kept.
    champvar rows;
    ASSERT_EQ(New2DArray(rows, kCV_PointerArray, 0, 2, 1), 0);
    EXPECT_TRUE(TestConvertVZqPointerToPointeurrec(rows));
    ASSERT_EQ(ConvertVZqPointerToPointeurrec(rows, true, converted), 0);
    EXPECT_TRUE(converted);
    EXPECT_EQ(reinterpret_cast<ArrayRowRecord*>(*rows.array.storage)[2].kind, kCV_LegacyPointerArray);
    ASSERT_EQ(ConvertPointeurrecToVZqPointer(rows, true, converted), 0);
    EXPECT_EQ(reinterpret_cast<ArrayRowRecord*>(*rows.array.storage)[1].kind, kCV_PointerArray);
    DisposeCV(rows);
}

TEST(LegacyValueForms, RealsAsExtendedBlocks)
{
    const double numbers[] = {1.5, -2.25, 1e300, 0};
    Handle block = nouvhandle(int32_t(sizeof numbers), 0);
    std::memcpy(*block, numbers, sizeof numbers);
    Handle original = block;
    ASSERT_EQ(ConvertArray8To10(block), 0);
    ASSERT_NE(block, original);
    EXPECT_EQ(GetHandleSize(block), 40);
    double second = 0;
    Convert10To8(reinterpret_cast<qov::extended80*>(*block)[1], second);
    EXPECT_EQ(second, -2.25);
    Handle extended = block;
    ASSERT_EQ(ConvertArray10To8(block), 0);
    ASSERT_EQ(GetHandleSize(block), int32_t(sizeof numbers));
    EXPECT_EQ(std::memcmp(*block, numbers, sizeof numbers), 0);
    effhandle(&original);
    effhandle(&extended);
    effhandle(&block);
}

TEST(LegacyValueForms, TextsFollowTheUnicodeMode)
{
    champvar text;
    SetText(text, "caf\xE9");  // legacy code page bytes
    const std::string before = Text(text);
    bool converted = true;
    EXPECT_FALSE(TestConformToUnicodePolicy(false, text));
    ASSERT_EQ(ConformToUnicodePolicy(false, text, true, converted), 0);
    EXPECT_FALSE(converted);
    EXPECT_EQ(text.typ, kCV_Text);
    EXPECT_TRUE(TestConformToUnicodePolicy(true, text));
    ASSERT_EQ(ConformToUnicodePolicy(true, text, true, converted), 0);
    EXPECT_TRUE(converted);
    EXPECT_EQ(text.typ, kCV_UnicodeText);
    EXPECT_EQ(Text(text), before);
    ASSERT_EQ(ConformToUnicodePolicy(false, text, true, converted), 0);
    EXPECT_EQ(text.typ, kCV_Text);
    EXPECT_EQ(Text(text), before);
    DisposeCV(text);

    // Rows converted without dispose: the rows given stay usable.
    champvar rows;
    ASSERT_EQ(New2DArray(rows, kCV_UnicodeTextArray, 0, 2, 2), 0);
    ArrayRowRecord* given = reinterpret_cast<ArrayRowRecord*>(*rows.array.storage);
    champvar row1;
    std::memset(&row1, 0, sizeof row1);
    row1.typ = given[1].kind;
    row1.array = given[1].array;
    ASSERT_TRUE(SetStringInArray(row1, 2, VString("kept")));
    given[1].array = row1.array;
    champvar converted2D = rows;
    ASSERT_EQ(ConformToUnicodePolicy(false, converted2D, false, converted), 0);
    EXPECT_TRUE(converted);
    EXPECT_NE(converted2D.array.storage, rows.array.storage);
    const ArrayRowRecord* legacyRows = reinterpret_cast<ArrayRowRecord*>(*converted2D.array.storage);
    EXPECT_EQ(legacyRows[1].kind, kCV_TextArray);
    VString element;
    EXPECT_EQ(GetStringFromArray(row1, 2, element), 0);
    EXPECT_EQ(element.ToUTF8(), "kept");
    champvar legacyRow;
    std::memset(&legacyRow, 0, sizeof legacyRow);
    legacyRow.typ = legacyRows[1].kind;
    legacyRow.array = legacyRows[1].array;
    EXPECT_EQ(GetStringFromArray(legacyRow, 2, element), 0);
    EXPECT_EQ(element.ToUTF8(), "kept");
    DisposeCV(converted2D);
    DisposeCV(rows);
}
