// The type-ahead completion list: the model behind the two-column list a type-ahead window shows
// while the user types code. Each row is a candidate of the language's tip list, drawn in the face
// and colour the syntax styles give its kind of token; fonts are resolved once per face.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VGraphicTypes.h"

// The style of a tip: its three face flags, in the order the tip gives them (italic, bold,
// underline), and a colour (0 … 255).
struct ZqTipStyle {
    bool fItalic = false, fBold = false, fUnderline = false;
    uint8_t fRed = 0, fGreen = 0, fBlue = 0;
};

class ITipInfo {
public:
    virtual ~ITipInfo() = default;
    virtual ZqTipStyle GetStyle() const = 0;
};

class ITipInfoArray {
public:
    virtual ~ITipInfoArray() = default;
    virtual size_t GetCount() const = 0;
    virtual const ITipInfo* GetNth(size_t inIndex) const = 0;   // from 0; null when none
};

// A font of the list: a family, a face (bit 0 bold, bit 1 italic, bit 2 underline) and a size.
class VZqListFont : public qov::VObject, public qov::IRefCountable {
public:
    VZqListFont(const qov::VString& inName, int32_t inFace, double inSize) : fName(inName), fFace(inFace), fSize(inSize) {}
    const qov::VString& GetName() const { return fName; }
    int32_t GetFace() const { return fFace; }
    double GetSize() const { return fSize; }

private:
    qov::VString fName;
    int32_t fFace;
    double fSize;
};

class VZqTypeAheadList {
public:
    struct Entry {
        long fTipIndex = 0;
        qov::VString fFirst;    // the column "col1"
        qov::VString fSecond;   // any other column
    };
    // How a row is drawn: no background, this text colour and font (null when none).
    struct RowLook {
        bool fDrawsBackground = false;
        qov::VColor fColor;
        VZqListFont* fFont = nullptr;   // owned by the list's cache
    };

    VZqTypeAheadList(const ITipInfoArray* inTips, const qov::VString& inFontName, int32_t inFontSize);
    ~VZqTypeAheadList();

    // Where fonts come from (a new reference, null when the face has none); by default a font of
    // the family, face and size.
    void SetFontSource(std::function<VZqListFont*(const qov::VString&, int32_t, double)> inSource);

    void SetEntries(std::vector<Entry> inEntries) { fEntries = std::move(inEntries); }
    long CountRows() const { return long(fEntries.size()); }
    qov::VString GetObjectValue(const qov::VString& inColumn, long inRow) const;
    // The user picked the selected row.
    void TableAction() { fChosen = true; }
    bool IsChosen() const { return fChosen; }
    void SelectionDidChange() {}

    RowLook GetRowLook(long inRow, long inSelectedRow);
    // The font of a face given by the style's three flags (the second is bit 0 of the face, the
    // first bit 1, the third bit 2); each face is resolved once.
    VZqListFont* GetFont(bool inFirst, bool inSecond, bool inThird);

private:
    const ITipInfoArray* fTips;
    std::vector<Entry> fEntries;
    bool fChosen = false;
    qov::VString fFontName;
    int32_t fFontSize;
    std::map<int32_t, VZqListFont*> fFonts;   // retained; null for a face without font
    std::function<VZqListFont*(const qov::VString&, int32_t, double)> fFontSource;
};
