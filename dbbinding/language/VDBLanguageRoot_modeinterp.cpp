// The interpreted-mode root: every operation of the kind goes to the interpreted root it wraps.
#include "dbbinding/language/VDBLanguageRoot_modeinterp.h"

#include "dbbinding/language/VDBLanguageContext_modeinterp.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"

VDBLanguageRoot_modeinterp* VDBLanguageRoot_modeinterp::Create(bool withUnicodeLanguage, bool timesInMilliseconds,
                                                               VDBLanguageRoot* parent)
{
    auto* interpreted = new VDBLanguageRoot_interpreted(withUnicodeLanguage, timesInMilliseconds);
    interpreted->SetParentRoot(parent);
    return new VDBLanguageRoot_modeinterp(interpreted);
}

VDBLanguageRoot_modeinterp::VDBLanguageRoot_modeinterp(VDBLanguageRoot* interpreted)
    : VDBLanguageRoot(interpreted->WithUnicode(), interpreted->TimesInMilliseconds()), fInterpreted(interpreted)
{
    SetParentRoot(interpreted->GetParentRoot());
    fInterpreted->SetOwnerRoot(this);
    _CreateSemaphoreList();
}

VDBLanguageRoot_modeinterp::~VDBLanguageRoot_modeinterp()
{
    fInterpreted->SetOwnerRoot(nullptr);
    qov::ReleaseRefCountable(&fInterpreted);
}

qov::Real VDBLanguageRoot_modeinterp::GetEpsilon() const { return fInterpreted->GetEpsilon(); }

bool VDBLanguageRoot_modeinterp::SetEpsilon(qov::Real epsilon) { return fInterpreted->SetEpsilon(epsilon); }

VZqVariables* VDBLanguageRoot_modeinterp::GetInterprocessVariables() { return fInterpreted->GetInterprocessVariables(); }

void VDBLanguageRoot_modeinterp::AddProjectMethod(const qov::VString& name, const std::vector<Handle>& lines)
{
    fInterpreted->AddProjectMethod(name, lines);
}

const std::vector<Handle>* VDBLanguageRoot_modeinterp::FindProjectMethod(const qov::VString& name) const
{
    return fInterpreted->FindProjectMethod(name);
}

void VDBLanguageRoot_modeinterp::SetMethodResolver(IDBMethodResolver* resolver)
{
    fInterpreted->SetMethodResolver(resolver);
}

IDBMethodResolver* VDBLanguageRoot_modeinterp::GetMethodResolver() const { return fInterpreted->GetMethodResolver(); }

VDBLanguageContext* VDBLanguageRoot_modeinterp::DoCreateContext(VDBBaseContext* base, VDBLanguageContext* parent)
{
    auto* context = new VDBLanguageContext_modeinterp(this, base, parent);
    // A mode context without the context it wraps could run nothing.
    if (context->GetContext_interpreted() == nullptr) {
        context->Release();
        return nullptr;
    }
    return context;
}
