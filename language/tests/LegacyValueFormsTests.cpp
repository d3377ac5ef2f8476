// Tests of the older forms of values plug-ins see: legacy pointer records, 80-bit reals, legacy
// texts, picture blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestValues.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ArrayValues.h"
#include "language/values/LegacyValueForms.h"
#include "language/values/VZqPointer.h"
#include "language/values/UnicodeText.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VPicture.h"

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

namespace {

qov::VPicture* BytesPicture(const std::string& bytes)
{
    return qov::VPicture::EncapsulateBlob(bytes.data(), qov::VSize(bytes.size()));
}

std::string BlockBytes(Handle block)
{
    return block != nullptr ? std::string(*block, size_t(GetHandleSize(block))) : std::string("<none>");
}

}  // namespace

// Plain picture bytes travel as they are; a picture holding more travels in its stored form, and
// every picture comes back equal.
TEST(LegacyValueForms, PicturesAsBlocksAndBack)
{
    qov::VPicture* plain = BytesPicture("\x89PNG-bytes");
    qov::VPicture* first = BytesPicture("one");
    qov::VPicture* second = BytesPicture("two");
    qov::VPicture arranged;
    arranged.SetData(new qov::VPictureData_Meta(*first, *second, 1));
    arranged.GetData()->Release();
    qov::VPicture* keyworded = BytesPicture("kw");
    keyworded->SetKeywords(VString("sea, sky"));
    struct Case {
        const qov::VPicture* picture;
        bool raw;
    } cases[] = {{plain, true}, {&arranged, false}, {keyworded, false}};
    for (const Case& c : cases) {
        champvar value;
        value.typ = kCV_Picture;
        value.picture = new qov::VPicture(*c.picture);
        bool converted = false;
        ASSERT_EQ(ConvertVPictureToPicHandle(value, true, converted), 0);
        EXPECT_TRUE(converted);
        ASSERT_NE(value.legacyPicture.block, nullptr);
        EXPECT_EQ(value.legacyPicture.size, GetHandleSize(value.legacyPicture.block));
        if (c.raw)
            EXPECT_EQ(BlockBytes(value.legacyPicture.block), "\x89PNG-bytes");
        ASSERT_EQ(ConvertPicHandleToVPicture(value, 0, true, 0, converted), 0);
        ASSERT_EQ(value.typ, kCV_Picture);
        EXPECT_TRUE(value.picture->IsEqual(*c.picture));
        EXPECT_EQ(value.picture->GetKeywords().ToUTF8(), c.picture->GetKeywords().ToUTF8());
        DisposeCV(value);
    }

    // No picture gives no block, and no block the null picture.
    EXPECT_EQ(GetPictureLegacyBlock(nullptr), nullptr);
    qov::VPicture none;
    EXPECT_EQ(GetPictureLegacyBlock(&none), nullptr);
    qov::VPicture* back = PictureFromLegacyBlock(nullptr, 0);
    EXPECT_TRUE(back->IsNull());
    delete back;

    // An array keeps its count, its selection and element 0; in rows, the rows given stay intact.
    champvar rows;
    ASSERT_EQ(New2DArray(rows, kCV_PictureArray, 0, 1, 2), 0);
    champvar row;
    std::memset(&row, 0, sizeof row);
    row.typ = reinterpret_cast<ArrayRowRecord*>(*rows.array.storage)[1].kind;
    row.array = reinterpret_cast<ArrayRowRecord*>(*rows.array.storage)[1].array;
    *reinterpret_cast<qov::VPicture**>(*row.array.storage + 2 * sizeof(void*)) = BytesPicture("row");
    row.array.selected = 2;
    reinterpret_cast<ArrayRowRecord*>(*rows.array.storage)[1].array = row.array;
    EXPECT_TRUE(TestConvertVPictureToPicHandle(rows));
    champvar legacy = rows;
    bool converted = false;
    ASSERT_EQ(ConvertVPictureToPicHandle(legacy, false, converted), 0);
    EXPECT_TRUE(converted);
    ASSERT_NE(legacy.array.storage, rows.array.storage);
    const ArrayRowRecord legacyRow = reinterpret_cast<ArrayRowRecord*>(*legacy.array.storage)[1];
    EXPECT_EQ(legacyRow.array.count, 2);
    EXPECT_EQ(legacyRow.array.selected, 2);
    EXPECT_EQ(BlockBytes(reinterpret_cast<Handle*>(*legacyRow.array.storage)[2]), "row");
    EXPECT_EQ(reinterpret_cast<Handle*>(*legacyRow.array.storage)[1], nullptr);
    // The row given still holds its picture.
    EXPECT_NE(*reinterpret_cast<qov::VPicture**>(*row.array.storage + 2 * sizeof(void*)), nullptr);
    ASSERT_EQ(ConvertPicHandleToVPicture(legacy, 0, true, 0, converted), 0);
    const ArrayRowRecord currentRow = reinterpret_cast<ArrayRowRecord*>(*legacy.array.storage)[1];
    EXPECT_EQ(currentRow.kind, kCV_PictureArray);
    qov::VPicture* element = reinterpret_cast<qov::VPicture**>(*currentRow.array.storage)[2];
    ASSERT_NE(element, nullptr);
    qov::VPicture* expected = BytesPicture("row");
    EXPECT_TRUE(element->IsEqual(*expected));
    delete expected;
    DisposeCV(legacy);
    DisposeCV(rows);
    delete plain;
    delete first;
    delete second;
    delete keyworded;
}

// More numbers than 16 bits count reach the other form whole.
TEST(LegacyValueForms, LargeRealBlocksConvertWhole)
{
    const int32_t count = 40000;
    Handle block = nouvhandle(count * 8, 0);
    reinterpret_cast<double*>(*block)[count - 1] = 7.5;
    Handle original = block;
    ASSERT_EQ(ConvertArray8To10(block), 0);
    ASSERT_EQ(GetHandleSize(block), count * 10);
    Handle extended = block;
    ASSERT_EQ(ConvertArray10To8(block), 0);
    ASSERT_EQ(GetHandleSize(block), count * 8);
    EXPECT_EQ(reinterpret_cast<double*>(*block)[count - 1], 7.5);
    effhandle(&original);
    effhandle(&extended);
    effhandle(&block);
}

// Before a plug-in call a text owns its buffer alone; after it, a length beyond the buffer is cut
// back and the text ends with a 0.
TEST(LegacyValueForms, TextsAroundAPluginCall)
{
    champvar text;
    SetUnicode(text, "hello");
    ZqUnicodeText other;
    UnicodeText_InitShared(other, text.unicode);
    ASSERT_TRUE(PrepareCVForExport(text));
    EXPECT_NE(text.unicode.fBuffer, other.fBuffer);
    EXPECT_EQ(text.unicode.fCapacity, 5);
    text.unicode.fLength = 12;  // as a plug-in might write
    const_cast<qov::UniChar*>(text.unicode.GetCPointer())[5] = u'!';
    CheckInlineStringAfterPluginCall(text.unicode);
    EXPECT_EQ(text.unicode.fLength, 5);
    EXPECT_EQ(text.unicode.GetCPointer()[5], 0);
    EXPECT_EQ(Text(text), "hello");
    UnicodeText_Dispose(other);
    DisposeCV(text);

    ZqUnicodeText empty;
    UnicodeText_Init(empty);
    empty.fLength = 3;
    CheckInlineStringAfterPluginCall(empty);
    EXPECT_EQ(empty.fLength, 0);
}
