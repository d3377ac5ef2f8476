// The legacy string class, its free functions and the 16-bit rectangle routines.
#include <gtest/gtest.h>

#include <string>

#include "app/menus/legacy/BGString.h"
#include "app/menus/legacy/QuickDrawRects.h"

namespace {

std::u16string Text(const BGString& s)
{
    return std::u16string(s.GetBuffer(), size_t(s.GetLength()));
}

}  // namespace

TEST(BGString, DeleteInsertAndSubstrings)
{
    BGString s(u"abcdef");
    BGString shared(s);
    EXPECT_EQ(s.Delete(2, 100), 6);
    EXPECT_EQ(Text(s), u"ab");
    EXPECT_EQ(Text(shared), u"abcdef");   // the copy was not touched
    EXPECT_EQ(s.Delete(5, 1), 2);         // past the end: nothing
    EXPECT_EQ(s.Insert(-4, u'X'), 3);
    EXPECT_EQ(s.Insert(99, u'Y'), 4);
    EXPECT_EQ(Text(s), u"XabY");

    EXPECT_EQ(Text(shared.Mid(-3, 2)), u"ab");
    EXPECT_EQ(Text(shared.Mid(4)), u"ef");
    EXPECT_EQ(Text(shared.Mid(2, 99)), u"cdef");
    EXPECT_EQ(Text(shared.Right(2)), u"ef");
    EXPECT_EQ(shared.Mid(9, 2).GetLength(), 0);
    BGString three(u"abc");
    BGString left = three.Left(10);
    EXPECT_EQ(left.GetBuffer(), three.GetBuffer());   // the whole string shares the buffer
    EXPECT_EQ(three.GetData()->fRefs, 2);
}

TEST(BGString, AppendsInPlaceOnlyIntoAPrivateBufferWithRoom)
{
    BGString s(std::u16string(63, u'x').c_str());
    EXPECT_EQ(s.GetData()->fCapacity, 64);
    const qov::UniChar* before = s.GetBuffer();
    s += u'y';
    EXPECT_EQ(s.GetBuffer(), before);
    EXPECT_EQ(s.GetLength(), 64);
    s += u'z';   // full: a new buffer of the next step
    EXPECT_EQ(s.GetData()->fCapacity, 128);

    BGString other(u"ab");
    BGString copy(other);
    copy += u'c';
    EXPECT_NE(copy.GetBuffer(), other.GetBuffer());
    EXPECT_EQ(Text(other), u"ab");
    EXPECT_EQ(Text(copy), u"abc");
    copy += copy;   // appending itself
    EXPECT_EQ(Text(copy), u"abcabc");
    EXPECT_EQ(Text(other + copy), u"ababcabc");

    BGString big(std::u16string(600, u'x').c_str());
    EXPECT_EQ(big.GetData()->fCapacity, 600 * 12 / 10 - 1);
}

TEST(BGString, AssignmentSharesAndEmptyStringsUseTheSharedBuffer)
{
    BGString a(u"hello");
    BGString b;
    EXPECT_EQ(b.GetBuffer(), _afxPchNil);
    b = a;
    EXPECT_EQ(b.GetBuffer(), a.GetBuffer());
    EXPECT_EQ(a.GetData()->fRefs, 2);
    BGString empty;
    BGString privateOne(u"xyz");
    privateOne = empty;   // a private buffer is kept, emptied
    EXPECT_NE(privateOne.GetBuffer(), _afxPchNil);
    EXPECT_EQ(privateOne.GetLength(), 0);
    b = empty;            // a shared one is given up
    EXPECT_EQ(b.GetBuffer(), _afxPchNil);
    EXPECT_EQ(a.GetData()->fRefs, 1);
    EXPECT_EQ(_afxInitData->fRefs, -1);
}

TEST(BGString, FindReplaceAndTrim)
{
    BGString s(u"a\u00e9b\u00e9");
    EXPECT_EQ(s.Find(u'\u00e9'), 1);
    EXPECT_EQ(s.Find(u'\u00e9', 2), 3);
    EXPECT_EQ(s.Find(u'\u00e9', 4), -1);

    BGString r(u"one two one");
    EXPECT_EQ(r.Replace(u"one", u"1"), 2);
    EXPECT_EQ(Text(r), u"1 two 1");
    EXPECT_EQ(r.Replace(u"", u"x"), 0);
    EXPECT_EQ(r.Replace(u"zz", u"x"), 0);
    BGString aa(u"aaa");
    EXPECT_EQ(aa.Replace(u"aa", u"b"), 1);   // the scan continues after a match
    EXPECT_EQ(Text(aa), u"ba");
    BGString c(u"Hello HELLO");
    EXPECT_EQ(c.ReplaceNoCase(u"hello", u"bye"), 2);
    EXPECT_EQ(Text(c), u"bye bye");

    BGString n(u"abc");
    for (int start : {0, 2, 3})
        EXPECT_EQ(n.FindNoCase(u"", start), 0);
    EXPECT_EQ(n.FindNoCase(u"", 4), -1);
    EXPECT_EQ(n.FindNoCase(u"BC", 0), 1);
    EXPECT_EQ(n.FindNoCase(u"A", 1), -1);

    BGString t(u" \t\nx y");
    t.TrimLeft();
    EXPECT_EQ(Text(t), u"x y");
}

TEST(BGString, FindsTags)
{
    BGString s(u"x<TAG;7>rest");
    int32_t length = -1, number = -1;
    EXPECT_EQ(s.FindTag(0, u"tag", &length, false, &number, false), 1);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(number, 7);

    // A name followed by a letter or a digit, or with two ";", is another tag.
    BGString others(u"<tagx><tag7><tag;1;2><tag>");
    EXPECT_EQ(others.FindTag(0, u"tag", &length, false, nullptr, false), 21);
    EXPECT_EQ(length, 5);

    BGString body(u"a<!--item;3-->inner<!--/item-->b");
    BGString content;
    EXPECT_EQ(body.FindTagContent(0, u"item", &number, content, true), 31);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(Text(content), u"inner");
    BGString unclosed(u"<item>text");
    EXPECT_EQ(unclosed.FindTagContent(0, u"item", nullptr, content, false), -2);
    EXPECT_EQ(unclosed.FindTagContent(0, u"none", nullptr, content, false), -1);
}

TEST(BGString, CodePages)
{
    BGString mac("caf\x8e");   // é in the Mac code page
    EXPECT_EQ(Text(mac), u"caf\u00e9");
    BGString ansi;
    EXPECT_EQ(ansi.FromAnsiBytes("caf\xe9", 4), 4);
    EXPECT_EQ(Text(ansi), u"caf\u00e9");
    EXPECT_GE(ansi.GetData()->fCapacity, 2 * 4 + 40);
    uint8_t pstring[4];
    EXPECT_EQ(mac.ToMacPString(pstring, sizeof pstring), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pstring + 1), 3), "caf");
    BGString r(u"a\u00e9a");
    EXPECT_EQ(r.Replace("\x8e", "e"), 1);
    EXPECT_EQ(Text(r), u"aea");
}

TEST(BGString, ComparesCodeUnitsUnsignedWithPrefixesFirst)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int expected;
    };
    for (const Case& c : {Case{u"\u8000", u"A", 1}, Case{u"A", u"\u8000", -1}, Case{u"ab", u"abc", -1},
                          Case{u"abc", u"ab", 1}, Case{u"", u"a", -1}, Case{u"\uffff", u"\uffff", 0}, Case{u"", u"", 0}})
        EXPECT_EQ(BGstrcmp(c.a, c.b), c.expected);

    const char16_t* text = u"abcabc";
    EXPECT_EQ(BGstrstr(text, u"ca"), text + 2);
    EXPECT_EQ(BGstrstr(text, u""), text);
    EXPECT_EQ(BGstrstr(text, u"cb"), nullptr);
    EXPECT_EQ(BGstrstrNoCase(text, u"CA"), text + 2);
    EXPECT_EQ(BGstrstrNoCase(text, u"X"), nullptr);
}

TEST(BGString, EqualsLengthPrefixedStrings)
{
    const uint8_t abc[] = {3, 'a', 'b', 'c'};
    const uint8_t abcd[] = {4, 'a', 'b', 'c', 'd'};
    const uint8_t empty[] = {0};
    EXPECT_TRUE(wCPEqualString("abc", abc));
    EXPECT_FALSE(wCPEqualString("abc", abcd));
    EXPECT_FALSE(wCPEqualString("abd", abc));
    EXPECT_TRUE(wCPEqualString("", empty));
}

TEST(QuickDrawRects, InsetSectUnionAndContainment)
{
    Rect r;
    QDSetRect(&r, 10, 20, 30, 40);   // left, top, right, bottom
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.left, 10);
    Rect collapsed = r;
    QDInsetRect(&collapsed, 10, 0);   // left = right: kept
    EXPECT_EQ(collapsed.left, 20);
    EXPECT_EQ(collapsed.right, 20);
    EXPECT_TRUE(QDEmptyRect(&collapsed));
    Rect inverted = r;
    QDInsetRect(&inverted, 11, 0);
    Rect zero{0, 0, 0, 0};
    EXPECT_TRUE(QDEqualRect(&inverted, &zero));

    Point p;
    for (auto [h, v, inside] : {std::tuple{10, 20, true}, {29, 39, true}, {30, 25, false}, {15, 40, false}, {9, 25, false}}) {
        QDSetPt(&p, int16_t(h), int16_t(v));
        EXPECT_EQ(QDPtInRect(p, &r), inside) << h << "," << v;
    }

    Rect other{35, 25, 60, 50}, out;
    EXPECT_TRUE(QDSectRect(&r, &other, &out));
    Rect expected{35, 25, 40, 30};
    EXPECT_TRUE(QDEqualRect(&out, &expected));
    Rect apart{100, 100, 110, 110};
    out = r;
    EXPECT_FALSE(QDSectRect(&r, &apart, &out));
    EXPECT_TRUE(QDEqualRect(&out, &zero));
    EXPECT_FALSE(QDSectRect(&r, &apart, nullptr));
    QDUnionRect(&r, &apart, &out);
    Rect both{20, 10, 110, 110};
    EXPECT_TRUE(QDEqualRect(&out, &both));

    Point a{50, 5}, b{10, 25};
    QDPt2Rect(a, b, &out);
    Rect corners{10, 5, 50, 25};
    EXPECT_TRUE(QDEqualRect(&out, &corners));
    QDOffsetRect(&out, 1, -2);
    Rect moved{8, 6, 48, 26};
    EXPECT_TRUE(QDEqualRect(&out, &moved));
    EXPECT_FALSE(QDEqualPt(a, b));
    QDKillPicture(nullptr);
}
