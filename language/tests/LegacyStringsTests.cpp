// Tests of legacy text records and length-prefixed strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "language/text/LegacyCodePage.h"
#include "language/text/LegacyStrings.h"
#include "platform/carbon/LegacyHandles.h"

namespace {

std::vector<uint8_t> PStr(const std::string& s)
{
    std::vector<uint8_t> p(256, 0);
    p[0] = uint8_t(s.size());
    std::memcpy(p.data() + 1, s.data(), s.size());
    return p;
}

std::string FromPStr(const uint8_t* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

}  // namespace

TEST(LegacyText, FromConcatKeepsTheBound)
{
    std::vector<uint8_t> a(31990, 'a');
    std::vector<uint8_t> b(20, 'b');
    ccrecord text{};
    ASSERT_TRUE(ccrecord_FromConcat(a.data(), b.data(), 31990, 20, text));
    EXPECT_EQ(text.length, 32000);
    EXPECT_EQ(GetHandleSize(text.handle), 32000);
    EXPECT_EQ(text.GetBytes()[31989], 'a');
    EXPECT_EQ(text.GetBytes()[31990], 'b');  // 10 bytes of b kept
    ccrecord_Dispose(text);

    // a alone above the bound is cut and b dropped; nothing at all gives no handle.
    std::vector<uint8_t> big(32010, 'x');
    ASSERT_TRUE(ccrecord_FromConcat(big.data(), b.data(), 32010, 20, text));
    EXPECT_EQ(text.GetLength(), 32000);
    EXPECT_EQ(text.GetBytes()[31999], 'x');
    ccrecord_Dispose(text);
    ASSERT_TRUE(ccrecord_FromConcat(nullptr, nullptr, 0, 0, text));
    EXPECT_EQ(text.handle, nullptr);
    EXPECT_EQ(text.length, 0);
}

TEST(LegacyText, FromHandleBoundsLongHandles)
{
    const uint8_t savedScriptManager = scriptmanager;
    scriptmanager = 0;
    ccrecord text{};
    ASSERT_TRUE(ccrecord_FromHandle(nouvhandle(40000, 'z'), text));
    EXPECT_EQ(text.length, 32000);
    EXPECT_EQ(GetHandleSize(text.handle), 32000);
    ccrecord_Dispose(text);

    ASSERT_TRUE(ccrecord_FromHandle(nouvhandle(32000, 'z'), text));
    EXPECT_EQ(text.length, 32000);
    ccrecord_Dispose(text);

    // With a non-Roman system script the text is cut through Unicode and the length field is -1.
    scriptmanager = 1;
    ASSERT_TRUE(ccrecord_FromHandle(nouvhandle(40000, 'z'), text));
    EXPECT_EQ(text.length, -1);
    EXPECT_LE(GetHandleSize(text.handle), 32000);
    EXPECT_EQ(text.GetLength(), GetHandleSize(text.handle));
    ccrecord_Dispose(text);
    scriptmanager = savedScriptManager;
}

TEST(LegacyText, CopyAssignAndAllocate)
{
    ccrecord source{};
    ASSERT_TRUE(ccrecord_FromConcat("abc", "de", 3, 2, source));
    ccrecord copy{};
    ASSERT_TRUE(ccrecord_From_ccrecord(source, copy));
    EXPECT_NE(copy.handle, source.handle);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.GetBytes()), 5), "abcde");

    // Concat may read from the record's own bytes.
    ASSERT_TRUE(copy.Concat(copy.GetBytes(), "!", 5, 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.GetBytes()), size_t(copy.GetLength())), "abcde!");

    ccrecord empty{};
    ASSERT_TRUE(copy.Assign(empty));
    EXPECT_EQ(copy.handle, nullptr);
    EXPECT_EQ(copy.length, 0);

    ASSERT_TRUE(ccrecord_Allocate(copy, 7));
    EXPECT_EQ(copy.length, 7);
    ASSERT_TRUE(ccrecord_Allocate(copy, 0));
    EXPECT_EQ(copy.handle, nullptr);
    ccrecord_Dispose(source);
}

TEST(PStrings, Routines)
{
    auto ab = PStr("ab"), abc = PStr("abc"), abd = PStr("abd");
    EXPECT_LT(pstrcmp(ab.data(), abc.data()), 0);
    EXPECT_GT(pstrcmp(abd.data(), abc.data()), 0);
    EXPECT_EQ(pstrcmp(abc.data(), PStr("abc").data()), 0);

    EXPECT_EQ(pstrpos(PStr("c").data(), abc.data()), 3);
    EXPECT_EQ(pstrpos(PStr("q").data(), abc.data()), 0);
    EXPECT_EQ(pstrpos(PStr("").data(), abc.data()), 1);

    auto s = PStr("abcdef");
    EXPECT_EQ(pstrdelete(s.data(), 2, 2), 4);
    EXPECT_EQ(FromPStr(s.data()), "adef");
    EXPECT_EQ(pstrdelete(s.data(), 3, 100), 2);
    EXPECT_EQ(FromPStr(s.data()), "ad");
    EXPECT_EQ(pstrdelete(s.data(), 5, 1), 2);

    // Concatenation into b itself keeps all of b.
    auto longA = PStr(std::string(200, 'a'));
    auto b = PStr(std::string(100, 'b'));
    pstrconcat(b.data(), longA.data(), b.data());
    EXPECT_EQ(b[0], 255);
    EXPECT_EQ(FromPStr(b.data()), std::string(155, 'a') + std::string(100, 'b'));

    uint8_t target[256];
    p2cCopy(target, 3, abc.data(), 2, 10);
    EXPECT_EQ(FromPStr(target), "bc");  // min(count, what remains from start, size - 1)
    p2cCopy(target, 10, abc.data(), 5, 1);
    EXPECT_EQ(target[0], 0);

    char c[256];
    c2pStrCopy("hello", target);
    EXPECT_EQ(FromPStr(target), "hello");
    EXPECT_STREQ(p2cStr(target), "hello");
    std::strcpy(c, "xyz");
    EXPECT_EQ(c2pStr(c), 3);
    EXPECT_EQ(FromPStr(reinterpret_cast<uint8_t*>(c)), "xyz");
}

TEST(PStrings, ConcatOfPiecesAndBytes)
{
    uint8_t target[10];
    auto abc = PStr("abc"), defghij = PStr("defghij");
    p2cConcat(target, 10, abc.data(), 33, defghij.data(), -1);
    EXPECT_EQ(FromPStr(target), "abc!defgh");

    // The target may be one of the pieces.
    uint8_t self[256];
    c2pStrCopy("xy", self);
    p2cConcat(self, 256, self, 45, self, -1);
    EXPECT_EQ(FromPStr(self), "xy-xy");

    uint8_t untouched[4] = {7, 0, 0, 0};
    p2cConcat(untouched, 0, abc.data(), -1);
    EXPECT_EQ(untouched[0], 7);
}
