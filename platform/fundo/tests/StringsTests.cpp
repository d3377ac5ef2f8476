// VString and VInlineString beyond the built-in checks: sharing, growth, conversions, numbers,
// collation shortcuts against ICU, hashing, streams.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VInlineString.h"
#include "platform/fundo/strings/VString.h"

using namespace qov;

namespace {

// Pins the current task's collation to United States English for tests that depend on it.
class StringsIntlScope {
public:
    explicit StringsIntlScope(DialectCode dialect = DC_ENGLISH_US)
    {
        VIntlMgr* mgr = VIntlMgr::Create(dialect);
        VIntlMgr::SetCurrent(mgr);
        mgr->Release();
    }
    ~StringsIntlScope() { VIntlMgr::SetCurrent(nullptr); }
};

}  // namespace

TEST(StringsCopyOnWrite, CopiesShareUntilOneChanges)
{
    VString a("shared text");
    VString b(a);
    VString c;
    c = a;
    EXPECT_EQ(a.GetCPointer(), b.GetCPointer());
    EXPECT_EQ(a.GetCPointer(), c.GetCPointer());

    b.AppendCString("!");
    c.SetUniChar(1, 'S');
    VString d(a);
    d.Exchange(VString("text"), VString("words"));
    EXPECT_TRUE(a.EqualToStringRaw(VString("shared text")));
    EXPECT_TRUE(b.EqualToStringRaw(VString("shared text!")));
    EXPECT_TRUE(c.EqualToStringRaw(VString("Shared text")));
    EXPECT_TRUE(d.EqualToStringRaw(VString("shared words")));
    EXPECT_NE(a.GetCPointer(), b.GetCPointer());
    EXPECT_EQ(0, a.GetCPointer()[a.GetLength()]);  // still terminated
}

TEST(StringsCopyOnWrite, AppendToUnsharedStringIsInPlaceAndAmortised)
{
    VString s;
    int reallocations = 0;
    const UniChar* last = nullptr;
    for (int i = 0; i < 100000; ++i) {
        s.AppendUniChar(UniChar('a' + i % 26));
        if (s.GetCPointer() != last) {
            ++reallocations;
            last = s.GetCPointer();
        }
    }
    EXPECT_EQ(100000, s.GetLength());
    EXPECT_LT(reallocations, 40);  // geometric growth: a few dozen blocks, not one per append
    EXPECT_EQ('a', s.GetUniChar(1));
    EXPECT_EQ('a' + 99999 % 26, s.GetUniChar(100000));
}

TEST(StringsCopyOnWrite, AppendingAndReplacingWithItself)
{
    VString s("ab");
    s.AppendString(s);
    s.AppendString(s);
    EXPECT_TRUE(s.EqualToStringRaw(VString("abababab")));
    s.Replace(s, 3, 2);
    EXPECT_TRUE(s.EqualToStringRaw(VString("ababababababab")));
    VString t("xyz");
    t.FromUniChars(t.GetCPointer() + 1, 2);
    EXPECT_TRUE(t.EqualToStringRaw(VString("yz")));
}

TEST(StringsCopyOnWrite, SharedBufferSurvivesConcurrentCopies)
{
    VString source("a text copied from several threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&source] {
            for (int i = 0; i < 20000; ++i) {
                VString copy(source);
                copy.AppendUniChar('x');
                ASSERT_EQ(source.GetLength() + 1, copy.GetLength());
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(source.EqualToStringRaw(VString("a text copied from several threads")));
}

TEST(StringsEditing, PositionsAreOneBasedAndClipped)
{
    struct Row {
        const char* op;
        VIndex pos, count;
        const char* expected;
    };
    const Row rows[] = {
        {"sub", 2, 3, "bcd"}, {"sub", 5, 99, "ef"}, {"sub", 7, 1, ""}, {"sub", 0, 2, "a"},
        {"remove", 1, 2, "cdef"}, {"remove", 5, 99, "abcd"}, {"remove", 9, 1, "abcdef"},
        {"truncate", 3, 0, "abc"}, {"truncate", 10, 0, "abcdef"},
        {"insert", 1, 0, "XYabcdef"}, {"insert", 7, 0, "abcdefXY"}, {"insert", 99, 0, "abcdefXY"},
    };
    for (const Row& row : rows) {
        VString s("abcdef");
        std::string op = row.op;
        if (op == "sub")
            s.SubString(row.pos, row.count);
        else if (op == "remove")
            s.Remove(row.pos, row.count);
        else if (op == "truncate")
            s.Truncate(row.pos);
        else
            s.Insert(VString("XY"), row.pos);
        EXPECT_EQ(row.expected, s.ToUTF8()) << row.op << " " << row.pos << " " << row.count;
    }
}

TEST(StringsConversions, UTF8AndUTF16RoundTrip)
{
    const std::string utf8 = "ascii, \xC3\xA9t\xC3\xA9, \xE2\x82\xAC, \xF0\x9F\x98\x80";  // é, €, an emoji
    VString s(utf8);
    EXPECT_EQ(17, s.GetLength());  // the emoji takes two units
    EXPECT_EQ(utf8, s.ToUTF8());
    EXPECT_EQ(s.ToU16String(), VString(s.ToU16String()).ToU16String());
    VString bad("a\xFF" "b");
    EXPECT_EQ(u"a\uFFFDb", bad.ToU16String());
    VString nul(static_cast<const char*>(nullptr));
    EXPECT_TRUE(nul.IsEmpty());
}

TEST(StringsConversions, BlocksInCharacterSets)
{
    VString text(std::u16string_view(u"caf\u00E9 \u20AC"));
    struct Row {
        CharSet set;
        std::string bytes;
    };
    const Row rows[] = {
        {VTC_UTF_8, "caf\xC3\xA9 \xE2\x82\xAC"},
        {VTC_UTF_16_BIGENDIAN, std::string("\0c\0a\0f\0\xE9\0 \x20\xAC", 12)},
        {VTC_Win32Ansi, "caf\xE9 \x80"},
        {VTC_MacOSAnsi, "caf\x8E \xDB"},
        {VTC_ISO_8859_15, "caf\xE9 \xA4"},
    };
    for (const Row& row : rows) {
        char buffer[64];
        VSize n = text.ToBlock(buffer, sizeof(buffer), row.set);
        EXPECT_EQ(row.bytes, std::string(buffer, n)) << row.set;
        VString back;
        EXPECT_TRUE(back.FromBlock(row.bytes.data(), row.bytes.size(), row.set)) << row.set;
        EXPECT_TRUE(back.EqualToStringRaw(text)) << row.set;
    }
    // A set without the character substitutes; an unknown set fails and leaves the string alone.
    char ascii[16];
    EXPECT_EQ("caf? ?", std::string(ascii, text.ToBlock(ascii, sizeof(ascii), VTC_US_ASCII)));
    VString kept("kept");
    EXPECT_FALSE(kept.FromBlock("x", 1, CharSet(999)));
    EXPECT_TRUE(kept.EqualToStringRaw(VString("kept")));
    // ToCString never cuts a UTF-8 sequence.
    char small[5];
    EXPECT_FALSE(text.ToCString(small, sizeof(small)));
    EXPECT_STREQ("caf", small);
}

TEST(StringsConversions, NumbersBothWays)
{
    struct Row {
        const char* text;
        sLONG asLong;
        sLONG8 asLong8;
        Real asReal;
    };
    const Row rows[] = {
        {"586", 586, 586, 586},
        {"  -42 apples", -42, -42, -42},
        {"+7", 7, 7, 7},
        {"12.5", 12, 12, 12.5},
        {"1e3", 1, 1, 1000},
        {"abc", 0, 0, 0},
        {"", 0, 0, 0},
        {"99999999999", MaxLongInt, 99999999999LL, 99999999999.0},
        {"-99999999999999999999", -MaxLongInt - 1, -MaxLongInt8 - 1, -1e20},
    };
    for (const Row& row : rows) {
        VString s(row.text);
        EXPECT_EQ(row.asLong, s.GetLong()) << row.text;
        EXPECT_EQ(row.asLong8, s.GetLong8()) << row.text;
        EXPECT_DOUBLE_EQ(row.asReal, s.GetReal()) << row.text;
    }
    VString s;
    s.FromLong(-2147483647 - 1);
    EXPECT_EQ("-2147483648", s.ToUTF8());
    s.FromReal(0.1);
    EXPECT_EQ("0.1", s.ToUTF8());
    s.FromReal(-0.0);
    EXPECT_EQ("0", s.ToUTF8());
    s.FromReal(2.5e-8);
    EXPECT_DOUBLE_EQ(2.5e-8, s.GetReal());
    s.FromHexLong(255);
    EXPECT_EQ("0x000000FF", s.ToUTF8());
    s.FromHexLong(0x1F, false, false);
    EXPECT_EQ("1F", s.ToUTF8());
    EXPECT_EQ(0x1F, s.GetHexLong());
    s.FromHexLong(0x123456789ALL, true, true);
    EXPECT_EQ("0x000000123456789A", s.ToUTF8());
}

TEST(StringsConversions, LineEndsAndWhiteSpace)
{
    VString s("a\r\nb\rc\nd");
    s.ConvertCarriageReturns(eCRM_CR);
    EXPECT_EQ("a\rb\rc\rd", s.ToUTF8());
    s.ConvertCarriageReturns(eCRM_CRLF);
    EXPECT_EQ("a\r\nb\r\nc\r\nd", s.ToUTF8());
    s.ConvertCarriageReturns(eCRM_LF);
    EXPECT_EQ("a\nb\nc\nd", s.ToUTF8());

    VString w(std::u16string_view(u"\u00A0 x \u2003"));
    VIndex lead = 0, trail = 0;
    w.RemoveWhiteSpaces(true, true, &lead, &trail);
    EXPECT_EQ(u"\u00A0 x", w.ToU16String());  // no-break space kept unless asked
    EXPECT_EQ(0, lead);
    EXPECT_EQ(2, trail);
    w.RemoveWhiteSpaces(true, true, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(u"x", w.ToU16String());
}

// The ASCII shortcuts must answer exactly as the full collation does.
TEST(StringsCollation, ASCIIShortcutsAgreeWithICU)
{
    StringsIntlScope scope;
    VCollator* collator = VIntlMgr::GetCurrent()->GetCollator();
    ASSERT_TRUE(collator->HasASCIIShortcuts());
    std::vector<UniChar> plain;
    for (UniChar c = 9; c < 0x7F; ++c)
        if (c >= 0x20 || c <= 0x0D)
            plain.push_back(c);
    for (bool diacritical : {false, true}) {
        for (UniChar a : plain) {
            for (UniChar b : plain) {
                // The same pair with a non-ASCII character appended takes the ICU path.
                UniChar a2[2] = {a, 0x00E9}, b2[2] = {b, 0x00E9};
                bool fast = collator->EqualString(&a, 1, &b, 1, diacritical);
                bool full = collator->EqualString(a2, 2, b2, 2, diacritical);
                ASSERT_EQ(full, fast) << int(a) << " " << int(b) << " " << diacritical;
            }
        }
    }
}

TEST(StringsCollation, AccentsCaseAndIgnorables)
{
    StringsIntlScope scope;
    struct Row {
        std::u16string a, b;
        bool equalWithout, equalWith;
    };
    const Row rows[] = {
        {u"\u00E9t\u00E9", u"ETE", true, false},
        {u"e\u0301", u"\u00E9", true, true},  // decomposed and composed forms
        {u"abc\u0602", u"ABC", true, false},
        {u"a\u0001b", u"ab", true, true},  // control characters weigh nothing
        {u"stra\u00DFe", u"strasse", true, false},
        {u"a", u"b", false, false},
    };
    for (const Row& row : rows) {
        VString a(row.a), b(row.b);
        EXPECT_EQ(row.equalWithout, a.EqualToString(b, false)) << a.ToUTF8() << " / " << b.ToUTF8();
        EXPECT_EQ(row.equalWith, a.EqualToString(b, true)) << a.ToUTF8() << " / " << b.ToUTF8();
        if (row.equalWithout) {
            EXPECT_EQ(a.GetHashValue(), b.GetHashValue()) << a.ToUTF8();
        }
    }
    VString e(std::u16string_view(u"R\u00C9SUM\u00C9 final"));
    VIndex matched = 0;
    EXPECT_EQ(8, e.Find(VString("final"), 1, false, &matched));
    EXPECT_EQ(5, matched);
    EXPECT_EQ(1, e.Find(VString("resume"), 1, false, &matched));
    EXPECT_EQ(6, matched);
    EXPECT_EQ(0, e.Find(VString("resume"), 1, true));
    EXPECT_TRUE(e.EqualToString_Like(VString("r@sum@ F@"), false));
    EXPECT_FALSE(e.EqualToString_Like(VString("r@sum@ F@"), true));
    EXPECT_EQ(1, e.Exchange(VString("resume"), VString("CV"), 1, 5, false, nullptr));
    EXPECT_EQ("CV final", e.ToUTF8());
}

TEST(StringsCollation, OrderFollowsCollationNotCodeUnits)
{
    StringsIntlScope scope;
    EXPECT_EQ(CR_SMALLER, VString("apple").CompareToString(VString("Banana"), false));
    EXPECT_EQ(CR_SMALLER, VString(std::u16string_view(u"\u00E9clair")).CompareToString(VString("zebra"), true));
    EXPECT_EQ(CR_BIGGER, VString("apple").CompareToStringRaw(VString("Banana")));
    std::set<VString, VStringLess> names = {VString("b"), VString("A"), VString("a"), VString("C")};
    EXPECT_EQ(3u, names.size());  // "A" and "a" are one key without diacritics
}

TEST(StringsCollation, TailoredDialectsStillAnswerCorrectly)
{
    // Danish sorts "aa" as "å" after "z": the shortcuts must step aside for such collations.
    StringsIntlScope scope(1030);
    EXPECT_EQ(CR_BIGGER, VString("aarhus").CompareToString(VString("zebra"), false));
    EXPECT_TRUE(VString("Aarhus").EqualToString(VString("aarhus"), false));
}

TEST(StringsStream, RoundTripAndDamagedLength)
{
    VPtrStream stream;
    ASSERT_EQ(VE_OK, stream.OpenWriting());
    VString text(std::u16string_view(u"stream \u00E9\U0001F600"));
    ASSERT_EQ(VE_OK, text.WriteToStream(&stream));
    ASSERT_EQ(VE_OK, VString().WriteToStream(&stream));
    stream.CloseWriting();
    EXPECT_EQ(4 + 2 * 10 + 4, stream.GetDataSize());

    ASSERT_EQ(VE_OK, stream.OpenReading());
    VString back("old"), empty("old");
    ASSERT_EQ(VE_OK, back.ReadFromStream(&stream));
    ASSERT_EQ(VE_OK, empty.ReadFromStream(&stream));
    stream.CloseReading();
    EXPECT_TRUE(back.EqualToStringRaw(text));
    EXPECT_TRUE(empty.IsEmpty());

    // A length far beyond the data ends in an error, not in a giant allocation.
    sLONG bogus[2] = {0x7FFFFFF0, 0x00410041};
    VPtrStream damaged(bogus, sizeof(bogus));
    ASSERT_EQ(VE_OK, damaged.OpenReading());
    VString victim("x");
    EXPECT_NE(VE_OK, victim.ReadFromStream(&damaged));
    EXPECT_TRUE(victim.IsEmpty());
}

TEST(StringsValue, NullFlagAndConversions)
{
    VString s("12");
    EXPECT_EQ(VK_STRING, s.GetValueKind());
    EXPECT_EQ(12, s.GetLong());
    s.SetNull(true);
    EXPECT_TRUE(s.IsNull());
    EXPECT_TRUE(s.IsEmpty());
    s.AppendCString("x");
    EXPECT_FALSE(s.IsNull());
    std::unique_ptr<VString> clone(s.Clone());
    EXPECT_TRUE(clone->EqualToStringRaw(s));
    VString other;
    other.FromValue(s);
    EXPECT_TRUE(other.EqualToStringRaw(VString("x")));
}

TEST(StringsInline, TagsAndSharedBuffers)
{
    VString text("inline text");
    VInlineString a;
    a.InitWithString(text);
    VInlineString b;
    b.InitWithInlineString(a);
    EXPECT_EQ(text.GetCPointer(), a.GetCPointer());
    EXPECT_EQ(a.GetCPointer(), b.GetCPointer());
    EXPECT_NE(a.GetTag(), b.GetTag());
    EXPECT_EQ(11, b.GetLength());

    uLONG before = a.GetTag();
    a.FromString(VString("other"));
    EXPECT_GT(a.GetTag(), before);
    EXPECT_TRUE(text.EqualToStringRaw(VString("inline text")));

    // Appending to a shared buffer copies; the other sharers keep their text.
    uLONG tagB = b.GetTag();
    ASSERT_TRUE(b.AppendString(VString("!")));
    EXPECT_EQ(tagB, b.GetTag());
    EXPECT_TRUE(text.EqualToStringRaw(VString("inline text")));
    VString readBack;
    b.GetString(readBack);
    EXPECT_TRUE(readBack.EqualToStringRaw(VString("inline text!")));

    ASSERT_TRUE(b.PrepareForExport());
    EXPECT_EQ(b.fLength, b.fCapacity);
    EXPECT_NE(readBack.GetCPointer(), b.GetCPointer());

    a.ReleaseBuffer();
    b.ReleaseBuffer();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(0, *a.GetCPointer());
}
