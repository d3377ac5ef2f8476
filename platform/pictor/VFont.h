// Fonts: a family at a size and a face, each drawn by the installed font file the system's font
// configuration chooses for it.
#pragma once

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VGraphicTypes.h"

namespace qov {

// The platform's standard fonts.
enum StdFont : sLONG {
    STDF_SYSTEM = 1,   // the interface's font
    STDF_APPLICATION = 2,   // the font of documents
};

class VFont : public VObject, public IRefCountable {
public:
    // The family name the font was asked for.
    const VString& GetName() const { return fName; }
    VFontFace GetFace() const { return fFace; }
    // The size in points, and the resolution it is meant for (72: a point is a pixel).
    Real GetSize() const { return fSize; }
    Real GetDPI() const { return fDPI; }
    // The size in pixels at its resolution.
    Real GetPixelSize() const { return fSize * fDPI / 72.0; }
    // The installed font that draws it: its family and file; empty when no font is installed.
    const VString& GetMatchedFamily() const { return fMatchedFamily; }
    const VString& GetFilePath() const { return fFilePath; }

    // The same family and size with another face, or another size and resolution (a new
    // reference); null when the font cannot be made.
    VFont* DeriveFontFace(VFontFace inFace) const;
    VFont* DeriveFontSize(Real inSize, Real inDPI) const;

private:
    friend class VFontMgr;
    VFont(const VString& inName, VFontFace inFace, Real inSize, Real inDPI);

    VString fName;
    VFontFace fFace;
    Real fSize;
    Real fDPI;
    VString fMatchedFamily;
    VString fFilePath;
};

class VFontMgr {
public:
    // The standard font at its standard size of 12 points (a new reference), null when unknown.
    static VFont* RetainStdFont(StdFont inFont);
    // The named family (a new reference); null for an empty name or a size that is not positive.
    // A resolution of 0 stands for 72.
    static VFont* RetainFont(const VString& inName, VFontFace inFace, Real inSize, Real inDPI = 72);
};

}  // namespace qov
