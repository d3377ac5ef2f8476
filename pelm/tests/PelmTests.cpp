// The legacy toolbox's strings, streams and memory.
#include <gtest/gtest.h>

#include <cstring>

#include "pelm/IEngineDelegate.h"
#include "pelm/PelmStream.h"
#include "pelm/PelmValues.h"
#include "pelm/VMemoryMgr.h"
#include "platform/carbon/LegacyHandles.h"

namespace {

TEST(PelmString, CodePageAndUnicodeForms)
{
    pelm::VString roman;
    roman.FromBytes("\x8E t\x8E");   // Mac Roman e acute
    EXPECT_EQ(roman.GetCharSet(), pelm::kCharSetMacRoman);
    EXPECT_EQ(roman.ToUnicode(), u"\u00E9 t\u00E9");
    pelm::VText text(roman);
    EXPECT_EQ(text.GetCharSet(), pelm::kCharSetUnicode);
    EXPECT_EQ(text.CompareTo(roman), 0);

    // A length-prefixed copy is cut to 255 bytes and converted back to the code page.
    std::u16string longText(300, u'\u00E9');
    pelm::VString unicode;
    unicode.FromUniBlock(longText.data(), longText.size());
    unsigned char pascal[256];
    unicode.ToPString(pascal);
    EXPECT_EQ(pascal[0], 255);
    EXPECT_EQ(pascal[1], 0x8E);

    pelm::VString number;
    number.FromWord(-12);
    EXPECT_EQ(number.GetWord(), -12);
}

TEST(PelmStream, LongsBlocksAndTheEnd)
{
    pelm::VMemoryStream stream;
    EXPECT_EQ(stream.PutLong(0x01020304), 0);
    EXPECT_EQ(stream.PutData("ab", 2), 0);
    stream.Rewind();
    int32_t value = 0;
    EXPECT_EQ(stream.GetLong(value), 0);
    EXPECT_EQ(value, 0x01020304);
    char bytes[3] = {};
    EXPECT_EQ(stream.GetData(bytes, 3), pelm::kPelmEndOfStream);
    EXPECT_EQ(stream.GetData(bytes, 2), 0);
    EXPECT_EQ(std::memcmp(bytes, "ab", 2), 0);
}

TEST(PelmMemory, HandlesAndColours)
{
    Handle handle = pelm::VMemoryMgr::NewHandle("xyz", 3);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetHandleSize(handle), 3);
    EXPECT_EQ(std::memcmp(*handle, "xyz", 3), 0);
    effhandle(handle);
    EXPECT_EQ(pelm::VMemoryMgr::NewHandle(nullptr, -1), nullptr);

    uint8_t a = 0, b = 0, c = 0;
    pelm::VMemoryMgr::MakeRGB(0xFF112233, a, b, c);
    EXPECT_EQ(a, 0x33);
    EXPECT_EQ(b, 0x22);
    EXPECT_EQ(c, 0x11);
}

}  // namespace

TEST(PelmToolbox, TheForcedDialectLastsUntilTheToolboxEnds)
{
    EXPECT_EQ(pelm::GetForcedDialect(), pelm::kNoForcedDialect);
    pelm::InitVToolBox(nullptr, 1041);
    EXPECT_EQ(pelm::GetForcedDialect(), 1041);
    pelm::DeInitVToolBox();
    EXPECT_EQ(pelm::GetForcedDialect(), pelm::kNoForcedDialect);
}
