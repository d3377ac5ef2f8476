// The language root.
#include "dbbinding/VDBLanguageRoot.h"

#include "dbbinding/IDBMethodResolver.h"
#include "language/interpreter/VZqVariables.h"
#include "language/syntax/Formula.h"

VDBLanguageRoot::VDBLanguageRoot(bool withUnicodeLanguage, bool timesInMilliseconds)
    : fUnicode(withUnicodeLanguage ? 1 : 0), fTimesInMilliseconds(timesInMilliseconds)
{
}

VDBLanguageRoot::~VDBLanguageRoot()
{
    qov::ReleaseRefCountable(&fInterprocess);
    for (auto& [name, lines] : fMethods)
        for (Handle& line : lines)
            DisposeFormula(line);
}

bool VDBLanguageRoot::SetEpsilon(qov::Real epsilon)
{
    // The negated test also refuses NaN.
    if (!(epsilon >= 0 && epsilon <= 0.001))
        return false;
    fEpsilon = epsilon;
    return true;
}

VZqVariables* VDBLanguageRoot::GetInterprocessVariables()
{
    if (fInterprocess == nullptr)
        fInterprocess = new VZqVariables(WithUnicode());
    return fInterprocess;
}

void VDBLanguageRoot::AddProjectMethod(const qov::VString& name, const std::vector<Handle>& lines)
{
    auto& slot = fMethods[std::u16string(name.View())];
    for (Handle& line : slot)
        DisposeFormula(line);
    slot = lines;
}

const std::vector<Handle>* VDBLanguageRoot::FindProjectMethod(const qov::VString& name) const
{
    const auto found = fMethods.find(std::u16string(name.View()));
    if (found != fMethods.end())
        return &found->second;
    return fResolver != nullptr ? fResolver->FindMethod(name) : nullptr;
}
