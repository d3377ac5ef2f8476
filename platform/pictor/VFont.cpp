// Fonts matched through fontconfig.
#include "platform/pictor/VFont.h"

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <string>

namespace qov {

namespace {

// fontconfig's default configuration is made once; every query goes through it.
std::mutex sFontconfigLock;

bool InitFontconfig()
{
    static const bool ready = FcInit() == FcTrue;
    return ready;
}

// The installed font fontconfig chooses for a family and face: its family and file.
void MatchFont(const std::string& inFamily, VFontFace inFace, VString& outFamily, VString& outFile)
{
    outFamily.Clear();
    outFile.Clear();
    std::lock_guard lock(sFontconfigLock);
    if (!InitFontconfig())
        return;
    FcPattern* query = FcPatternCreate();
    if (query == nullptr)
        return;
    FcPatternAddString(query, FC_FAMILY, reinterpret_cast<const FcChar8*>(inFamily.c_str()));
    FcPatternAddInteger(query, FC_WEIGHT, (inFace & KFS_BOLD) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(query, FC_SLANT, (inFace & KFS_ITALIC) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if ((inFace & (KFS_EXTENDED | KFS_CONDENSED)) != 0)
        FcPatternAddInteger(query, FC_WIDTH, (inFace & KFS_EXTENDED) != 0 ? FC_WIDTH_EXPANDED : FC_WIDTH_CONDENSED);
    FcConfigSubstitute(nullptr, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    FcResult status = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, query, &status)) {
        FcChar8* value = nullptr;
        // A match without a file means no font is installed at all.
        if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) {
            outFile.FromUTF8(reinterpret_cast<const char*>(value));
            if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
                outFamily.FromUTF8(reinterpret_cast<const char*>(value));
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(query);
}

}  // namespace

VFont::VFont(const VString& inName, VFontFace inFace, Real inSize, Real inDPI)
    : fName(inName), fFace(inFace), fSize(inSize), fDPI(inDPI)
{
    MatchFont(fName.ToUTF8(), fFace, fMatchedFamily, fFilePath);
}

VFont* VFont::DeriveFontFace(VFontFace inFace) const
{
    return VFontMgr::RetainFont(fName, inFace, fSize, fDPI);
}

VFont* VFont::DeriveFontSize(Real inSize, Real inDPI) const
{
    return VFontMgr::RetainFont(fName, fFace, inSize, inDPI);
}

VFont* VFontMgr::RetainStdFont(StdFont inFont)
{
    // The standard fonts are the families the font configuration gives the generic names.
    const char* generic = nullptr;
    switch (inFont) {
        case STDF_SYSTEM: generic = "sans-serif"; break;
        case STDF_APPLICATION: generic = "serif"; break;
        default: return nullptr;
    }
    VString family, file;
    MatchFont(generic, KFS_NORMAL, family, file);
    return RetainFont(family.IsEmpty() ? VString(generic) : family, KFS_NORMAL, 12);
}

VFont* VFontMgr::RetainFont(const VString& inName, VFontFace inFace, Real inSize, Real inDPI)
{
    if (inName.IsEmpty() || !(inSize > 0) || inDPI < 0)
        return nullptr;
    return new VFont(inName, inFace, inSize, inDPI == 0 ? 72 : inDPI);
}

}  // namespace qov
