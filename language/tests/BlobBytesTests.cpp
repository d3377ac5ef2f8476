// Bytes of blobs and characters of texts by position.
#include <gtest/gtest.h>

#include "language/tests/TestValues.h"
#include "language/values/BlobBytes.h"
#include "language/values/IndexedChars.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/carbon/LegacyHandles.h"

namespace {

void MakeBlob(champvar& v, int32_t size, uint8_t fill)
{
    v.typ = kCV_Blob;
    v.blob.size = uint32_t(size);
    v.blob.data = size > 0 ? nouvhandle(size, fill) : nullptr;
}

}  // namespace

TEST(BlobBytes, ReadAndWriteBytesByPosition)
{
    StCV blob;
    MakeBlob(*blob, 3, 9);
    struct Case {
        int32_t position;
        int16_t code;
    };
    for (const Case& c : {Case{0, 0}, Case{2, 0}, Case{3, kStatusOutOfRange}, Case{-1, kStatusOutOfRange}}) {
        champvar result;
        EXPECT_EQ(GetByteInBlob(*blob, c.position, result), c.code) << c.position;
        EXPECT_EQ(result.typ, kCV_LongInt);
        EXPECT_EQ(result.longint, c.code == 0 ? 9 : 0);
    }
    StCV n;
    SetLong(*n, 300);
    ASSERT_EQ(SetByteInBlob(*blob, 2, *n), 0);
    champvar result;
    ASSERT_EQ(GetByteInBlob(*blob, 2, result), 0);
    EXPECT_EQ(result.longint, 44);
    EXPECT_EQ(SetByteInBlob(*blob, 3, *n), kStatusOutOfRange);

    StCV text;
    SetShort(*text, "x");
    EXPECT_EQ(SetByteInBlob(*blob, 0, *text), kStatusNotConvertible);
    EXPECT_EQ(GetByteInBlob(*text, 0, result), kStatusNotConvertible);
    EXPECT_EQ(result.typ, kCV_Undefined);
}

TEST(BlobBytes, Resizing)
{
    StCV blob;
    MakeBlob(*blob, 0, 0);
    ASSERT_EQ(SetBlobSize(*blob, 0, true, 255), 0);
    EXPECT_EQ(blob->blob.data, nullptr);
    ASSERT_EQ(SetBlobSize(*blob, 4, true, 255), 0);
    ASSERT_NE(blob->blob.data, nullptr);
    EXPECT_EQ(blob->blob.size, 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(*blob->blob.data)[i], 255);
    ASSERT_EQ(SetBlobSize(*blob, 2, false, 0), 0);
    EXPECT_EQ(GetHandleSize(blob->blob.data), 2);
    StCV n;
    SetLong(*n, 1);
    EXPECT_EQ(SetBlobSize(*n, 2, false, 0), kStatusNotConvertible);
}

TEST(IndexedChars, Lengths)
{
    StCV fixed, text, uni, other;
    SetFixed(*fixed, "hello", 20);
    SetText(*text, "a\xC3\xA9");  // "a" then a two-byte character of the legacy code page
    SetUnicode(*uni, "\xC3\xA9t\xC3\xA9");
    SetLong(*other, 3);
    int32_t length = -1;
    EXPECT_EQ(GetCVCharLength(*fixed, length, false), 0);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(GetCVCharLength(*uni, length, true), 0);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(GetCVCharLength(*other, length, true), kStatusNotConvertible);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(GetCVCharLength(*text, length, false), 0);
    EXPECT_EQ(length, 3);
}

TEST(IndexedChars, ReadCharacters)
{
    StCV s, empty, uni;
    SetShort(*s, "abc");
    SetShort(*empty, "");
    SetUnicode(*uni, "x\xE2\x82\xAC" "y");
    champvar result;
    ASSERT_EQ(GetCVIndexedChar(*s, 2, result, false), 0);
    EXPECT_EQ(result.typ, kCV_ShortString);
    EXPECT_EQ(LegacyBytes(result), "b");
    EXPECT_EQ(GetCVIndexedChar(*empty, 1, result, false), kStatusOutOfRange);
    EXPECT_EQ(result.typ, kCV_ShortString);
    EXPECT_EQ(GetCVIndexedChar(*empty, 1, result, true), kStatusOutOfRange);
    {
        StCV c;
        ASSERT_EQ(GetCVIndexedChar(*uni, 2, *c, true), 0);
        EXPECT_EQ(c->typ, kCV_UnicodeText);
        EXPECT_EQ(ValueText(*c), "\xE2\x82\xAC");
    }
    {
        StCV c;
        ASSERT_EQ(GetCVIndexedChar(*s, 3, *c, true), 0);
        EXPECT_EQ(ValueText(*c), "c");
    }
    EXPECT_EQ(GetCVIndexedChar(*uni, 4, result, true), kStatusOutOfRange);
    StCV n;
    SetLong(*n, 1);
    EXPECT_EQ(GetCVIndexedChar(*n, 1, result, true), kStatusNotConvertible);
}

TEST(IndexedChars, WriteCharacters)
{
    StCV s, several;
    SetShort(*s, "abc");
    SetShort(*several, "XYZ");
    ASSERT_EQ(SetCVIndexedChar(*s, 1, *several, false), 0);
    EXPECT_EQ(LegacyBytes(*s), "Xbc");
    EXPECT_EQ(SetCVIndexedChar(*s, 4, *several, false), kStatusOutOfRange);

    StCV uni, empty;
    SetUnicode(*uni, "abc");
    SetUnicode(*empty, "");
    EXPECT_EQ(SetCVIndexedChar(*uni, 2, *empty, true), kStatusEmptyChar);
    EXPECT_EQ(ValueText(*uni), "abc");
    StCV euro;
    SetUnicode(*euro, "\xE2\x82\xAC!");
    ASSERT_EQ(SetCVIndexedChar(*uni, 2, *euro, true), 0);
    EXPECT_EQ(ValueText(*uni), "a\xE2\x82\xAC" "c");
    EXPECT_EQ(SetCVIndexedChar(*uni, 0, *euro, true), kStatusOutOfRange);

    // A legacy text written in Unicode positions is converted back into its own kind.
    StCV text;
    SetText(*text, "hello");
    ASSERT_EQ(SetCVIndexedChar(*text, 5, *several, true), 0);
    EXPECT_EQ(text->typ, kCV_Text);
    EXPECT_EQ(LegacyBytes(*text), "hellX");

    // A Unicode text written in legacy bytes.
    ASSERT_EQ(SetCVIndexedChar(*uni, 1, *several, false), 0);
    EXPECT_EQ(ValueText(*uni), "X\xE2\x82\xAC" "c");

    StCV fixed;
    SetFixed(*fixed, "ab", 2);
    EXPECT_EQ(SetCVIndexedChar(*fixed, 2, *empty, false), kStatusEmptyChar);
    StCV n;
    SetLong(*n, 1);
    EXPECT_EQ(SetCVIndexedChar(*n, 1, *several, false), kStatusNotConvertible);
}
