// The type-ahead list model: columns, the chosen flag, the row colours and one font per face.
#include <gtest/gtest.h>

#include <vector>

#include "app/dialogs/VZqTypeAheadList.h"

using qov::VString;

namespace {

struct Tip : ITipInfo {
    ZqTipStyle fStyle;
    ZqTipStyle GetStyle() const override { return fStyle; }
};

struct Tips : ITipInfoArray {
    std::vector<Tip> fTips;
    size_t GetCount() const override { return fTips.size(); }
    const ITipInfo* GetNth(size_t inIndex) const override { return inIndex < fTips.size() ? &fTips[inIndex] : nullptr; }
};

}  // namespace

TEST(TypeAheadList, RowsShareOneFontPerFaceAndTheSelectedRowIsWhite)
{
    Tips tips;
    Tip red;
    red.fStyle.fBold = true;
    red.fStyle.fRed = 200;
    Tip blue;
    blue.fStyle.fBold = true;
    blue.fStyle.fBlue = 255;
    Tip italic;
    italic.fStyle.fItalic = true;
    tips.fTips = {red, blue, italic};
    VZqTypeAheadList list(&tips, VString("Menlo"), 12);
    int made = 0;
    list.SetFontSource([&](const VString& inName, int32_t inFace, double inSize) {
        ++made;
        return new VZqListFont(inName, inFace, inSize);
    });
    list.SetEntries({{0, VString("ALERT"), VString("command")},
                     {1, VString("ALL RECORDS"), VString("command")},
                     {2, VString("vName"), VString("variable")}});

    EXPECT_EQ(list.CountRows(), 3);
    EXPECT_EQ(list.GetObjectValue(VString("col1"), 1).ToUTF8(), "ALL RECORDS");
    EXPECT_EQ(list.GetObjectValue(VString("anything"), 2).ToUTF8(), "variable");

    VZqTypeAheadList::RowLook first = list.GetRowLook(0, 1);
    VZqTypeAheadList::RowLook second = list.GetRowLook(1, 1);
    VZqTypeAheadList::RowLook third = list.GetRowLook(2, 1);
    EXPECT_FALSE(first.fDrawsBackground);
    EXPECT_TRUE(first.fColor == qov::VColor(200, 0, 0));
    EXPECT_TRUE(second.fColor == qov::VColor(255, 255, 255));   // selected: white whatever its style
    ASSERT_NE(first.fFont, nullptr);
    EXPECT_EQ(first.fFont, second.fFont);                        // one face, one font object
    EXPECT_NE(first.fFont, third.fFont);
    EXPECT_EQ(first.fFont->GetFace(), 1);                         // bold: the second flag, bit 0
    EXPECT_EQ(third.fFont->GetFace(), 2);
    EXPECT_EQ(first.fFont->GetSize(), 12.0);
    list.GetRowLook(0, -1);
    EXPECT_EQ(made, 2);

    EXPECT_FALSE(list.IsChosen());
    list.TableAction();
    EXPECT_TRUE(list.IsChosen());

    // A face without a font is remembered as none, and asked once.
    VZqTypeAheadList bare(&tips, VString("None"), 10);
    int asked = 0;
    bare.SetFontSource([&](const VString&, int32_t, double) -> VZqListFont* { ++asked; return nullptr; });
    EXPECT_EQ(bare.GetFont(false, false, true), nullptr);
    EXPECT_EQ(bare.GetFont(false, false, true), nullptr);
    EXPECT_EQ(asked, 1);
}
