#include "app/dialogs/VZqTypeAheadList.h"

using qov::VString;

VZqTypeAheadList::VZqTypeAheadList(const ITipInfoArray* inTips, const VString& inFontName, int32_t inFontSize)
    : fTips(inTips), fFontName(inFontName), fFontSize(inFontSize)
{
    fFontSource = [](const VString& inName, int32_t inFace, double inSize) {
        return new VZqListFont(inName, inFace, inSize);
    };
}

VZqTypeAheadList::~VZqTypeAheadList()
{
    for (auto& [face, font] : fFonts)
        if (font != nullptr)
            font->Release();
}

void VZqTypeAheadList::SetFontSource(std::function<VZqListFont*(const VString&, int32_t, double)> inSource)
{
    fFontSource = std::move(inSource);
}

VString VZqTypeAheadList::GetObjectValue(const VString& inColumn, long inRow) const
{
    if (inRow < 0 || size_t(inRow) >= fEntries.size())
        return VString();
    const Entry& entry = fEntries[size_t(inRow)];
    return inColumn.ToUTF8() == "col1" ? entry.fFirst : entry.fSecond;
}

VZqTypeAheadList::RowLook VZqTypeAheadList::GetRowLook(long inRow, long inSelectedRow)
{
    RowLook look;
    look.fColor = qov::VColor(0, 0, 0);
    if (inRow < 0 || size_t(inRow) >= fEntries.size())
        return look;
    const ITipInfo* tip = fTips != nullptr && fEntries[size_t(inRow)].fTipIndex >= 0
                              ? fTips->GetNth(size_t(fEntries[size_t(inRow)].fTipIndex))
                              : nullptr;
    const ZqTipStyle style = tip != nullptr ? tip->GetStyle() : ZqTipStyle();
    if (inRow == inSelectedRow)
        look.fColor = qov::VColor(255, 255, 255);
    else
        look.fColor = qov::VColor(style.fRed, style.fGreen, style.fBlue);
    look.fFont = GetFont(style.fItalic, style.fBold, style.fUnderline);
    return look;
}

VZqListFont* VZqTypeAheadList::GetFont(bool inFirst, bool inSecond, bool inThird)
{
    const int32_t face = (inSecond ? 1 : 0) | (inFirst ? 2 : 0) | (inThird ? 4 : 0);
    auto found = fFonts.find(face);
    if (found != fFonts.end())
        return found->second;
    VZqListFont* font = fFontSource ? fFontSource(fFontName, face, double(fFontSize)) : nullptr;
    fFonts[face] = font;
    return font;
}
