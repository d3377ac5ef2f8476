// The language root: what every kind of root shares.
#include "dbbinding/interface/VDBLanguageRoot.h"

VDBLanguageRoot::VDBLanguageRoot(bool withUnicodeLanguage, bool timesInMilliseconds)
    : fUnicode(withUnicodeLanguage ? 1 : 0), fTimesInMilliseconds(timesInMilliseconds)
{
}

VDBLanguageRoot::~VDBLanguageRoot() = default;

bool VDBLanguageRoot::SetEpsilon(qov::Real epsilon)
{
    // The negated test also refuses NaN.
    if (!(epsilon >= 0 && epsilon <= 0.001))
        return false;
    fEpsilon = epsilon;
    return true;
}
