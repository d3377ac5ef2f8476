// Parameter lists: typed access with conversion to the kind in place, and the request, reply and
// whole-list stream forms.
#include <gtest/gtest.h>

#include <vector>

#include "LanguageContextTest.h"
#include "TestValues.h"
#include "language/values/BufferTemp.h"
#include "language/values/VLanguageParameterList.h"
#include "language/values/VZqPointer.h"
#include "platform/fundo/streams/VStream.h"

namespace {


Bytes StreamBytes(qov::VPtrStream& stream)
{
    const auto* data = static_cast<const uint8_t*>(stream.GetDataPtr());
    return Bytes(data, data + stream.GetDataSize());
}

}  // namespace

TEST(ParameterList, TypedAccessConvertsToTheKindInPlace)
{
    VLanguageParameterList list(3, kCV_LongInt);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetValues()[0].typ, kCV_LongInt);
    EXPECT_EQ(list.GetValues()[1].typ, kCV_Undefined);
    EXPECT_EQ(list.GetLong(5), 0);
    list.SetLong(5, 1);

    list.SetText(0, qov::VString("12"));
    EXPECT_EQ(list.GetValues()[0].typ, kCV_LongInt);
    EXPECT_EQ(list.GetLong(0), 12);
    list.SetText(1, qov::VString("12"));
    EXPECT_EQ(list.GetValues()[1].typ, kCV_UnicodeText);
    list.SetBool(2, true);
    EXPECT_TRUE(list.GetBool(2));

    VLanguageParameterList empty(0, kCV_LongInt);
    EXPECT_EQ(empty.GetCount(), 0);
}

TEST(ParameterList, WholeListRoundTripAndLyingLengths)
{
    VLanguageParameterList list(3, kCV_Real);
    list.SetLong(0, 2);
    list.SetText(1, qov::VString("one"));
    list.SetLong(2, 7);
    qov::VPtrStream stream;
    stream.OpenWriting();
    ASSERT_EQ(list.WriteToStream(stream, nullptr), qov::VE_OK);
    stream.CloseWriting();
    const Bytes bytes = StreamBytes(stream);

    VLanguageParameterList back;
    qov::VConstPtrStream in(bytes.data(), bytes.size());
    in.OpenReading();
    ASSERT_EQ(back.ReadFromStream(in), qov::VE_OK);
    ASSERT_EQ(back.GetCount(), 3);
    EXPECT_EQ(back.GetValues()[0].typ, kCV_Real);
    EXPECT_EQ(ValueText(back.GetValues()[1]), "one");
    EXPECT_EQ(back.GetLong(2), 7);

    const Bytes lying[] = {
            Cat({Le32(2), Le32(0x7fffffff), {kCV_Undefined, kCV_Undefined}}),
            Cat({Le32(0x40000000), Le32(2), {kCV_Undefined, kCV_Undefined}}),
            Cat({Le32(2), Le32(2), {kCV_Undefined, kCV_LongInt}}),
    };
    for (const Bytes& b : lying) {
        VLanguageParameterList refused(2, kCV_LongInt);
        qov::VConstPtrStream s(b.data(), b.size());
        s.OpenReading();
        EXPECT_EQ(refused.ReadFromStream(s), qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, 100));
        EXPECT_EQ(refused.GetCount(), 0);
    }
}

TEST(ParameterList, ReplyResultKeepsTheKindOfZero)
{
    const Bytes text = Cat({{kCV_Text, 2, 0, '4', '2'}});
    const Bytes reply = Cat({Le32(int32_t(text.size())), text});
    for (uint8_t kind : {kCV_LongInt, kCV_Undefined}) {
        VLanguageParameterList list(1, kind);
        qov::VConstPtrStream s(reply.data(), reply.size());
        s.OpenReading();
        ASSERT_EQ(list.ReadResultFromStream(s), qov::VE_OK);
        if (kind == kCV_LongInt) {
            EXPECT_EQ(list.GetValues()[0].typ, kCV_LongInt);
            EXPECT_EQ(list.GetLong(0), 42);
        } else {
            EXPECT_EQ(list.GetValues()[0].typ, kCV_Text);
            EXPECT_EQ(ValueText(list.GetValues()[0]), "42");
        }
    }
}

class ParameterListRemote : public LanguageContextTest {};

TEST_F(ParameterListRemote, RequestAndPointerReply)
{
    const uint8_t name[] = {1, 'v'};
    champvar v;
    SetLong(v, 5);
    ASSERT_EQ(fContext->SetVariable(1, name, 0, &v, 0), 0);

    VLanguageParameterList list(4, kCV_Undefined);
    for (int i : {1, 3}) {
        champvar pointer;
        pointer.typ = kCV_Pointer;
        pointer.flags = 0;
        pointer.pointer = VZqPointer::CreateVariablePointer(1, name, -1, -1, fContext);
        list.SetValue(i, pointer);
    }
    list.SetLong(2, 7);
    qov::VPtrStream stream;
    stream.OpenWriting();
    ASSERT_EQ(list.WriteParamsToStream(stream, fContext), qov::VE_OK);
    stream.CloseWriting();
    const Bytes p1 = Cat({{kCV_Pointer, 1}, Le32(-1), Le32(-1), Le32(4), {0, 2, 'p', '1'}});
    const Bytes values = Cat({p1, {kCV_LongInt}, Le32(5), {kCV_LongInt}, Le32(7), p1, {kCV_Undefined}});
    EXPECT_EQ(StreamBytes(stream), Cat({Le32(4), Le32(int32_t(values.size())), values}));

    // The reply names p1 (parameter 1, a pointer to v), p0 and p9 (skipped).
    const Bytes pairs = Cat({{2, 'p', '1', kCV_LongInt}, Le32(99), {2, 'p', '0', kCV_LongInt}, Le32(1),
                             {2, 'p', '9', kCV_LongInt}, Le32(2)});
    const Bytes reply = Cat({Le32(3), Le32(int32_t(pairs.size())), pairs});
    qov::VConstPtrStream in(reply.data(), reply.size());
    in.OpenReading();
    ASSERT_EQ(list.ReadPointerValuesFromStream(in, fContext), qov::VE_OK);
    const champvar* stored = fContext->GetVariableValue(1, name, 0);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->longint, 99);
}
