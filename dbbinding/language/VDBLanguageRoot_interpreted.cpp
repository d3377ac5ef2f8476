// The interpreted language root.
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"

#include "dbbinding/language/VDBLanguageContext_interpreted.h"

#include "dbbinding/interface/IDBMethodResolver.h"
#include "language/interpreter/VZqVariables.h"
#include "language/syntax/Formula.h"

VDBLanguageRoot_interpreted::VDBLanguageRoot_interpreted(bool withUnicodeLanguage, bool timesInMilliseconds)
    : VDBLanguageRoot(withUnicodeLanguage, timesInMilliseconds)
{
}

VDBLanguageRoot_interpreted::~VDBLanguageRoot_interpreted()
{
    qov::ReleaseRefCountable(&fInterprocess);
    for (auto& [name, lines] : fMethods)
        for (Handle& line : lines)
            DisposeFormula(line);
}

VZqVariables* VDBLanguageRoot_interpreted::GetInterprocessVariables()
{
    if (fInterprocess == nullptr)
        fInterprocess = new VZqVariables(WithUnicode());
    return fInterprocess;
}

void VDBLanguageRoot_interpreted::AddProjectMethod(const qov::VString& name, const std::vector<Handle>& lines)
{
    auto& slot = fMethods[std::u16string(name.View())];
    for (Handle& line : slot)
        DisposeFormula(line);
    slot = lines;
    IDBMethodResolver::MethodsChanged();
}

const std::vector<Handle>* VDBLanguageRoot_interpreted::FindProjectMethod(const qov::VString& name) const
{
    const auto found = fMethods.find(name.View());
    if (found != fMethods.end())
        return &found->second;
    IDBMethodResolver* resolver = GetMethodResolver();
    return resolver != nullptr ? resolver->FindMethod(name) : nullptr;
}

VDBLanguageContext* VDBLanguageRoot_interpreted::DoCreateContext(VDBBaseContext* base, VDBLanguageContext* parent)
{
    auto* context = new VDBLanguageContext_interpreted(this, parent);
    context->SetBaseContext(base);
    return context;
}
