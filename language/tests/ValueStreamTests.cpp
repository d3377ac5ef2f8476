// Values on toolbox streams: sizes, byte order, kinds without stream form, lying lengths and
// pointers without a language context.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TestValues.h"
#include "language/values/ArrayValues.h"
#include "language/values/ValueStream.h"
#include "language/values/VZqPointer.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/streams/VStream.h"

namespace {


Bytes Streamed(const champvar& value, bool swap, qov::VError* error = nullptr)
{
    qov::VPtrStream stream;
    stream.SetNeedSwap(swap);
    stream.OpenWriting();
    const qov::VError err = WriteChampVarToStream(stream, value, nullptr);
    if (error != nullptr)
        *error = err;
    stream.CloseWriting();
    const auto* data = static_cast<const uint8_t*>(stream.GetDataPtr());
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    return Bytes(data, data + stream.GetDataSize());
}

qov::VError ReadStreamed(const Bytes& bytes, bool swap, champvar& value, qov::sLONG8* left = nullptr)
{
    qov::VConstPtrStream stream(bytes.data(), bytes.size());
    stream.SetNeedSwap(swap);
    stream.OpenReading();
    const qov::VError err = ReadChampVarFromStream(stream, value, nullptr);
    if (left != nullptr)
        *left = stream.GetAvailableSize();
    stream.CloseReading();
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    return err;
}

constexpr qov::VError ToolboxError(int n)
{
    return qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, n);
}

}  // namespace

TEST(ValueStream, SizesAndByteOrder)
{
    StCV longs;
    ASSERT_EQ(NewLongArray(*longs, 0), 0);
    for (int32_t v : {1, 2, 3})
        AddLongToArray(*longs, v);
    const Bytes plain = Streamed(*longs, false);
    ASSERT_EQ(plain.size(), 25u);
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 5), (Bytes{16, 3, 0, 0, 0}));
    const Bytes swapped = Streamed(*longs, true);
    EXPECT_EQ(Bytes(swapped.begin(), swapped.begin() + 5), (Bytes{16, 0, 0, 0, 3}));
    StCV back;
    ASSERT_EQ(ReadStreamed(swapped, true, *back), qov::VE_OK);
    ASSERT_EQ(back->typ, kCV_LongArray);
    EXPECT_EQ(GetLongFromArray(*back, 3), 3);

    for (double d : {0.1, -1e300, 4.9e-324, 123456789.125}) {
        StCV real, readReal;
        SetReal(*real, d);
        ASSERT_EQ(ReadStreamed(Streamed(*real, true), true, *readReal), qov::VE_OK);
        EXPECT_EQ(readReal->real, d);
    }
}

TEST(ValueStream, KindsWithoutFormAndPointersWithoutContext)
{
    StCV pointers;
    pointers->typ = kCV_PointerArray;
    pointers->array.count = 0;
    pointers->array.selected = 0;
    pointers->array.storage = nullptr;
    qov::VError err = qov::VE_OK;
    const Bytes bytes = Streamed(*pointers, false, &err);
    EXPECT_EQ(err, ToolboxError(3));
    EXPECT_EQ(bytes, Bytes{kCV_PointerArray});
    StCV back;
    EXPECT_EQ(ReadStreamed(bytes, false, *back), qov::VE_OK);
    EXPECT_EQ(back->typ, kCV_Undefined);

    // A variable pointer needs a context to be written; read without one it is none, in step.
    const uint8_t name[] = {1, 'v'};
    StCV variable;
    variable->typ = kCV_Pointer;
    variable->pointer = VZqPointer::CreateVariablePointerWithStackFrame(1, name, -1, -1, 0);
    EXPECT_EQ(Streamed(*variable, false, &err), (Bytes{kCV_Pointer, 0, 0, 0, 0, 0}));
    EXPECT_EQ(err, ToolboxError(1));
    const Bytes named = {kCV_Pointer, 1, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 4, 0, 0, 0, 1, 2, 'v', 'w', 9};
    StCV none;
    qov::sLONG8 left = -1;
    EXPECT_EQ(ReadStreamed(named, false, *none, &left), qov::VE_OK);
    EXPECT_EQ(none->typ, kCV_Pointer);
    EXPECT_EQ(none->pointer, nullptr);
    EXPECT_EQ(left, 1);
}

TEST(ValueStream, LyingLengthsAndShortStreams)
{
    const struct {
        const char* name;
        Bytes bytes;
        qov::VError expected;
    } cases[] = {
            {"text", {kCV_Text, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f, 'a'}, ToolboxError(100)},
            {"array", {kCV_RealArray, 0, 0, 0, 0x10, 0, 0, 0, 0}, ToolboxError(100)},
            {"blob", {kCV_Blob, 0xf0, 0xff, 0xff, 0x7f}, ToolboxError(100)},
            {"long name", {kCV_Pointer, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0}, ToolboxError(203)},
            {"truncated", {kCV_LongInt, 1, 0}, qov::VE_STREAM_EOF},
    };
    for (const auto& c : cases) {
        StCV value;
        EXPECT_EQ(ReadStreamed(c.bytes, false, *value), c.expected) << c.name;
        EXPECT_EQ(value->typ, kCV_Undefined) << c.name;
    }
}
