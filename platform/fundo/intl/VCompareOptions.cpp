#include "platform/fundo/intl/VCompareOptions.h"

#include <cmath>

#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

VCompareOptions::VCompareOptions(const VCompareOptions& other)
    : fIntlMgr(RetainRefCountable(other.fIntlMgr)), fOptions(other.fOptions), fEpsilon(other.fEpsilon)
{
}

VCompareOptions& VCompareOptions::operator=(const VCompareOptions& other)
{
    CopyRefCountable(&fIntlMgr, other.fIntlMgr);
    fOptions = other.fOptions;
    fEpsilon = other.fEpsilon;
    return *this;
}

VCompareOptions::~VCompareOptions()
{
    ReleaseRefCountable(&fIntlMgr);
}

void VCompareOptions::SetIntlManager(VIntlMgr* intlMgr)
{
    CopyRefCountable(&fIntlMgr, intlMgr);
}

CompareResult VCompareOptions::CompareStrings(const VString& text1, const VString& text2) const
{
    VCollator* collator = (fIntlMgr ? fIntlMgr : VIntlMgr::GetCurrent())->GetCollator();
    if (IsLike()) {
        if (IsBeginsWith()) {
            VString pattern(text2);
            pattern.AppendUniChar(collator->GetWildChar());
            return collator->CompareString_Like(text1, pattern, IsDiacritical());
        }
        return collator->CompareString_Like(text1, text2, IsDiacritical());
    }
    if (IsBeginsWith() &&
        collator->BeginsWithString(text1.GetCPointer(), text1.GetLength(), text2.GetCPointer(), text2.GetLength(), IsDiacritical()))
        return CR_EQUAL;
    return collator->CompareString(text1, text2, IsDiacritical());
}

bool VCompareOptions::EqualStrings(const VString& text1, const VString& text2) const
{
    VCollator* collator = (fIntlMgr ? fIntlMgr : VIntlMgr::GetCurrent())->GetCollator();
    if (IsLike()) {
        if (IsBeginsWith()) {
            VString pattern(text2);
            pattern.AppendUniChar(collator->GetWildChar());
            return collator->EqualString_Like(text1, pattern, IsDiacritical());
        }
        return collator->EqualString_Like(text1, text2, IsDiacritical());
    }
    if (IsBeginsWith())
        return collator->BeginsWithString(text1.GetCPointer(), text1.GetLength(), text2.GetCPointer(), text2.GetLength(),
                                          IsDiacritical());
    return collator->EqualString(text1, text2, IsDiacritical());
}

CompareResult VCompareOptions::CompareReals(Real value1, Real value2) const
{
    if (std::fabs(value1 - value2) <= fEpsilon)
        return CR_EQUAL;
    return value1 < value2 ? CR_SMALLER : CR_BIGGER;
}

}  // namespace qov
