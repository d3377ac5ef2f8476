// Variable definitions in value buffers: round trip with a value, and names that cannot be read.
#include <gtest/gtest.h>

#include <cstring>

#include "TestValues.h"
#include "language/syntax/VarDefBuffer.h"
#include "platform/carbon/LegacyHandles.h"

TEST(VarDefBuffer, RoundTripAndUnreadableNames)
{
    vardef definition{2, {3, 'a', 'b', 'c'}, 4, -1};
    StCV value;
    SetLong(*value, 9);
    CBufferTemp buffer(true);
    ASSERT_EQ(AddVarToBuff(buffer, definition, &*value, nullptr), 0);
    EXPECT_EQ(GetBuffLen(buffer.Get()), 5 + 1 + 8 + 5);

    Handle handle = GrabHandle(buffer.Get());
    CReadBufferHandle reader(handle, true);
    vardef back{};
    StCV backValue;
    ASSERT_EQ(GetVarFromBuff(reader, back, &*backValue, nullptr), 0);
    EXPECT_EQ(back.scope, 2);
    EXPECT_EQ(std::memcmp(back.name, definition.name, 4), 0);
    EXPECT_EQ(back.first, 4);
    EXPECT_EQ(back.second, -1);
    EXPECT_EQ(backValue->longint, 9);
    effhandle(&handle);

    // A scope above 3, or a name longer than the bytes left, is refused.
    for (Bytes bad : {Bytes{4, 1, 'a', 0}, Bytes{1, 200, 'a', 'b'}}) {
        Handle h = nouvhandle(int32_t(bad.size()));
        std::memcpy(*h, bad.data(), bad.size());
        CReadBufferHandle r(h, false);
        StCV v;
        EXPECT_EQ(GetVarFromBuff(r, back, &*v, nullptr), kBufferErrEnd);
        EXPECT_EQ(v->typ, kCV_Undefined);
        effhandle(&h);
    }
}
