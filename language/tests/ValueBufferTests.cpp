// Values in byte buffers: the fixed byte forms, both byte orders, round trips, refused input and
// parameter values with resolved pointers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LanguageContextTest.h"
#include "TestValues.h"
#include "language/values/ArrayValues.h"
#include "language/values/BufferTemp.h"
#include "language/values/VZqPointer.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/pictor/VPicture.h"

namespace {


Bytes Written(const champvar& value, bool swap, int16_t* error = nullptr, VDBLanguageContext* context = nullptr)
{
    CBufferTemp buffer(swap);
    const int16_t code = AddChampVarToBuff(buffer, value, context);
    if (error != nullptr)
        *error = code;
    const uint8_t* data = GetBuffPtr(buffer);
    return Bytes(data, data + GetBuffLen(buffer.Get()));
}

// Reads one value from the bytes; the code, and the value in out (the caller frees it).
int16_t ReadBack(const Bytes& bytes, bool swap, champvar& out, VDBLanguageContext* context = nullptr)
{
    Handle handle = nouvhandle(int32_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(*handle, bytes.data(), bytes.size());
    CReadBufferHandle reader(handle, swap);
    const int16_t code = GetChampVarFromBuff(reader, out, context);
    effhandle(&handle);
    return code;
}

}  // namespace

TEST(ValueBuffer, ByteOrderOfIntegersAndReals)
{
    StCV one;
    SetLong(*one, 1);
    EXPECT_EQ(Written(*one, false), (Bytes{9, 1, 0, 0, 0}));
    EXPECT_EQ(Written(*one, true), (Bytes{9, 0, 0, 0, 1}));

    StCV real;
    SetReal(*real, -1234.5678);
    const Bytes plain = Written(*real, false);
    EXPECT_EQ(plain.size(), 11u);
    EXPECT_EQ(plain, Written(*real, true));

    StCV long8;
    SetLong8(*long8, 0x0102030405060708LL);
    EXPECT_EQ(Written(*long8, false), (Bytes{25, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(Written(*long8, true), (Bytes{25, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(ValueBuffer, ScalarsRoundTripInBothOrders)
{
    struct Case {
        const char* name;
        void (*make)(champvar&);
    } cases[] = {
            {"real", [](champvar& v) { SetReal(v, 0.1); }},
            {"text", [](champvar& v) { SetText(v, "héllo"); }},
            {"date", [](champvar& v) { SetDate(v, 2024, 2, 29); }},
            {"boolean", [](champvar& v) { SetBool(v, true); }},
            {"time", [](champvar& v) { SetTime(v, 3661); }},
            {"long8", [](champvar& v) { SetLong8(v, -5); }},
            {"fixed", [](champvar& v) { SetFixed(v, "abc", 10); }},
            {"unicode", [](champvar& v) { SetUnicode(v, "ü€𝄞"); }},
            {"blob", [](champvar& v) {
                 v.typ = kCV_Blob;
                 v.blob.size = 3;
                 v.blob.data = nouvhandle(3);
                 std::memcpy(*v.blob.data, "\x01\x00\xff", 3);
             }},
    };
    for (const Case& c : cases) {
        for (bool swap : {false, true}) {
            StCV value;
            c.make(*value);
            int16_t error = -99;
            const Bytes bytes = Written(*value, swap, &error);
            ASSERT_EQ(error, 0) << c.name;
            StCV back;
            ASSERT_EQ(ReadBack(bytes, swap, *back), 0) << c.name;
            EXPECT_EQ(back->typ, value->typ) << c.name;
            EXPECT_EQ(ValueText(*back), ValueText(*value)) << c.name;
            EXPECT_EQ(Written(*back, swap), bytes) << c.name;
        }
    }
}

TEST(ValueBuffer, LongTextsAndKindsWithoutForm)
{
    StCV text;
    const std::string long40k(40000, 'x');
    text->typ = kCV_Text;
    Handle handle = nouvhandle(40000);
    std::memcpy(*handle, long40k.data(), 40000);
    text->text.handle = handle;
    text->text.length = -1;
    const Bytes bytes = Written(*text, false);
    ASSERT_EQ(bytes.size(), 1u + 2 + 4 + 40000);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 7), Cat({{2, 0xff, 0xff}, Le32(40000)}));
    StCV back;
    ASSERT_EQ(ReadBack(bytes, false, *back), 0);
    EXPECT_EQ(back->typ, kCV_Text);
    EXPECT_LE(back->text.GetLength(), 32000);

    StCV shortString;
    SetShort(*shortString, "abc");
    int16_t error = 0;
    EXPECT_EQ(Written(*shortString, false, &error), Bytes{0});
    EXPECT_EQ(error, kBufferErrNotWritable);
    StCV undefined;
    EXPECT_EQ(ReadBack(Bytes{0, 3, 'a', 'b', 'c'}, false, *undefined), 0);
    EXPECT_EQ(undefined->typ, kCV_Undefined);
}

TEST(ValueBuffer, Arrays)
{
    StCV booleans;
    ASSERT_EQ(NewBoolArray(*booleans, 0), 0);
    for (int i = 1; i <= 9; ++i)
        AddBoolToArray(*booleans, i % 3 == 0);
    const Bytes bytes = Written(*booleans, true);
    ASSERT_EQ(bytes.size(), 1u + 4 + 4 + 2);
    StCV back;
    ASSERT_EQ(ReadBack(bytes, true, *back), 0);
    ASSERT_EQ(back->typ, kCV_BooleanArray);
    ASSERT_EQ(back->array.count, 9);
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(GetBoolFromArray(*back, i), i % 3 == 0) << i;

    // Two dimensions: each row a whole array value.
    StCV table;
    table->typ = kCV_Array2D;
    table->array.count = 2;
    table->array.selected = 1;
    table->array.storage = nouvhandle(3 * int32_t(sizeof(ArrayRowRecord)), 0);
    for (int r = 0; r <= 2; ++r) {
        champvar row;
        NewLongArray(row, 0);
        AddLongToArray(row, 10 * r);
        CVToRow(row, reinterpret_cast<ArrayRowRecord*>(*table->array.storage)[r]);
    }
    const Bytes tableBytes = Written(*table, false);
    StCV tableBack;
    ASSERT_EQ(ReadBack(tableBytes, false, *tableBack), 0);
    ASSERT_EQ(tableBack->typ, kCV_Array2D);
    EXPECT_EQ(tableBack->array.selected, 1);
    EXPECT_EQ(Written(*tableBack, false), tableBytes);

    // A row whose kind is no array refuses the whole array.
    const Bytes badRow = Cat({{kCV_Array2D}, Le32(1), Le32(0), {kCV_LongInt}, Le32(7), {kCV_LongArray}, Le32(0),
                              Le32(0), Le32(0)});
    StCV refused;
    EXPECT_EQ(ReadBack(badRow, false, *refused), kBufferErrEnd);
    EXPECT_EQ(refused->typ, kCV_Undefined);
}

TEST(ValueBuffer, LyingLengthsAreRefused)
{
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
            {"text", Cat({{kCV_Text, 0xff, 0xff}, Le32(0x7fffffff), {'a'}})},
            {"blob", Cat({{kCV_Blob}, Le32(0x7ffffff0), {1, 2}})},
            {"picture", Cat({{kCV_Picture}, Le32(1 << 30)})},
            {"unicode", Cat({{kCV_UnicodeText}, Le32(0x40000000), {'a', 0}})},
            {"long array", Cat({{kCV_LongArray}, Le32(0x10000000), Le32(0), Le32(1)})},
            {"negative count", Cat({{kCV_RealArray}, Le32(-5), Le32(0)})},
            {"boolean bits", Cat({{kCV_BooleanArray}, Le32(0x7ffffff0), Le32(0), {0xff}})},
            {"string array", Cat({{kCV_StringArray}, Le32(0x100000), Le32(0), {4, 0}, {0, 0, 0, 0}})},
            {"object", Cat({{kCV_Object}, Le32(0x7fffffff), {'{'}})},
            {"binary JSON", Cat({{kCV_Object}, Le32(5), {'"', 'b', 'i', 'n', '"'}, Le32(1000), Le32(0)})},
            {"pointer name of 600", Cat({{kCV_Pointer, 1}, Le32(-1), Le32(-1), Le32(600), Bytes(600, 1)})},
            {"truncated", Bytes{kCV_Date, 1, 0, 2}},
            {"empty", Bytes{}},
    };
    for (const auto& c : cases) {
        StCV value;
        EXPECT_EQ(ReadBack(c.bytes, false, *value), kBufferErrEnd) << c.name;
        EXPECT_EQ(value->typ, kCV_Undefined) << c.name;
    }
}

TEST(ValueBuffer, ObjectsAndPictures)
{
    StCV object;
    object->typ = kCV_Object;
    object->object = new qov::VJSONObject;
    object->object->SetProperty(qov::VString("a"), qov::VJSONValue(2.5));
    const Bytes bytes = Written(*object, false);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 10), Cat({{kCV_Object}, Le32(5), {'"', 'b', 'i', 'n', '"'}}));
    StCV back;
    ASSERT_EQ(ReadBack(bytes, false, *back), 0);
    ASSERT_EQ(back->typ, kCV_Object);
    ASSERT_NE(back->object, nullptr);
    EXPECT_EQ(qov::VJSONValue(back->object).GetProperty(qov::VString("a")).GetNumber(), 2.5);

    // Plain JSON text without the marker is the value itself.
    const std::string text = "{\"b\":true}";
    StCV plain;
    ASSERT_EQ(ReadBack(Cat({{kCV_Object}, Le32(int32_t(text.size())), Bytes(text.begin(), text.end())}), false,
                       *plain),
              0);
    ASSERT_NE(plain->object, nullptr);
    EXPECT_TRUE(qov::VJSONValue(plain->object).GetProperty(qov::VString("b")).IsTrue());

    StCV picture;
    picture->typ = kCV_Picture;
    picture->picture = qov::VPicture::EncapsulateBlob("\x89PNG", 4);
    picture->picture->SetKeywords(qov::VString("logo"));
    const Bytes pictureBytes = Written(*picture, true);
    StCV pictureBack;
    ASSERT_EQ(ReadBack(pictureBytes, true, *pictureBack), 0);
    ASSERT_NE(pictureBack->picture, nullptr);
    EXPECT_TRUE(pictureBack->picture->IsEqual(*picture->picture));
    EXPECT_EQ(pictureBack->picture->GetKeywords().ToUTF8(), "logo");
}

class ValueBufferPointers : public LanguageContextTest {};

TEST_F(ValueBufferPointers, PointersToOneVariableTravelAsP1)
{
    const uint8_t name[] = {1, 'v'};
    champvar v;
    SetLong(v, 42);
    ASSERT_EQ(fContext->SetVariable(1, name, 0, &v, 0), 0);

    StCV pointer, seven;
    pointer->typ = kCV_Pointer;
    pointer->pointer = VZqPointer::CreateVariablePointer(1, name, -1, -1, fContext);
    SetLong(*seven, 7);

    CBufferTemp buffer;
    VSeenPointers seen;
    for (const champvar* value : {&*pointer, &*seven, &*pointer})
        ASSERT_EQ(AddChampVarToBuff_WithResolvedPointer(buffer, *value, fContext, seen), 0);
    EXPECT_EQ(seen.size(), 3u);
    const Bytes p1 = Cat({{kCV_Pointer, 1}, Le32(-1), Le32(-1), Le32(4), {0, 2, 'p', '1'}});
    const Bytes expected = Cat({p1, {kCV_LongInt}, Le32(42), {kCV_LongInt}, Le32(7), p1, {kCV_Undefined}});
    const uint8_t* data = GetBuffPtr(buffer);
    EXPECT_EQ(Bytes(data, data + GetBuffLen(buffer.Get())), expected);

    // A variable pointer written and read back through the context names the same variable.
    const Bytes own = Written(*pointer, false, nullptr, fContext);
    StCV back;
    ASSERT_EQ(ReadBack(own, false, *back, fContext), 0);
    ASSERT_EQ(back->typ, kCV_Pointer);
    EXPECT_TRUE(VZqPointer::Equal(fContext, back->pointer, pointer->pointer));
}
