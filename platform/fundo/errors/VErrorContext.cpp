#include "platform/fundo/errors/VErrorContext.h"

#include <algorithm>
#include <utility>

#include "platform/fundo/base/VTaskLocal.h"

namespace qov {

// ---------------------------------------------------------------------------------------------
// VErrorContext

VErrorContext::VErrorContext(bool inKeepingErrors, bool inSilent) : fKeeping(inKeepingErrors), fSilent(inSilent) {}

VErrorContext::VErrorContext(const VErrorContext& inOther)
    : VObject(inOther), IRefCountable(), fErrors(inOther.fErrors), fFiltered(inOther.fFiltered),
      fKeeping(inOther.fKeeping), fSilent(inOther.fSilent)
{
}

bool VErrorContext::PushError(VErrorBase* inError)
{
    if (inError == nullptr || IsFiltered(inError->GetError()))
        return false;
    fErrors.emplace_back(inError);
    return true;
}

void VErrorContext::PushErrorsFromContext(const VErrorContext* inContext)
{
    if (inContext == nullptr || inContext == this)
        return;
    for (const VRefPtr<VErrorBase>& error : inContext->fErrors)
        PushError(error.Get());
}

VErrorBase* VErrorContext::GetErrorByIndex(VIndex inIndex) const
{
    if (inIndex < 1 || inIndex > VIndex(fErrors.size()))
        return nullptr;
    return fErrors[size_t(inIndex - 1)].Get();
}

VError VErrorContext::GetLastError() const
{
    return fErrors.empty() ? VE_OK : fErrors.back()->GetError();
}

bool VErrorContext::HasError(VError inError) const
{
    return std::any_of(fErrors.begin(), fErrors.end(),
                       [inError](const VRefPtr<VErrorBase>& e) { return e->GetError() == inError; });
}

void VErrorContext::RemoveErrorsOfCode(VError inError)
{
    std::erase_if(fErrors, [inError](const VRefPtr<VErrorBase>& e) { return e->GetError() == inError; });
}

void VErrorContext::AddFilteredError(VError inError)
{
    if (inError != VE_OK && !IsFiltered(inError))
        fFiltered.push_back(inError);
}

bool VErrorContext::IsFiltered(VError inError) const
{
    return std::find(fFiltered.begin(), fFiltered.end(), inError) != fFiltered.end();
}

void VErrorContext::Reset(bool inKeepingErrors, bool inSilent)
{
    fErrors.clear();
    fFiltered.clear();
    fKeeping = inKeepingErrors;
    fSilent = inSilent;
}

// ---------------------------------------------------------------------------------------------
// VErrorTaskContext

VErrorTaskContext::VErrorTaskContext()
{
    fStack.push_back(new VErrorContext(true, false));
}

VErrorTaskContext::~VErrorTaskContext()
{
    for (VErrorContext* context : fStack)
        context->Release();
    if (fSpare != nullptr)
        fSpare->Release();
}

VErrorContext* VErrorTaskContext::RetainFreshContext(bool inKeepingErrors, bool inSilent)
{
    VErrorContext* context = std::exchange(fSpare, nullptr);
    if (context == nullptr)
        return new VErrorContext(inKeepingErrors, inSilent);
    context->Reset(inKeepingErrors, inSilent);
    return context;
}

void VErrorTaskContext::ReleaseInstalledContext(VErrorContext* inContext)
{
    if (fSpare == nullptr && inContext->GetRefCount() == 1) {
        inContext->Reset(true, false);   // lets go of its errors now
        fSpare = inContext;
        return;
    }
    inContext->Release();
}

VErrorTaskContext& VErrorTaskContext::GetCurrent()
{
    return VTaskLocalStorage::Current().GetOrCreate<VErrorTaskContext>(ETaskLocalSlot::ErrorContext);
}

void VErrorTaskContext::PushContext(VErrorContext* inContext)
{
    if (inContext == nullptr)
        return;
    inContext->Retain();
    fStack.push_back(inContext);
}

void VErrorTaskContext::PopContext(VErrorContext* inContext)
{
    // Installers are scoped, so the context to remove is the innermost one. Should a caller remove
    // them out of order, the named context is taken out where it is and the others stay.
    if (fStack.size() <= 1)
        return;
    auto found = std::find(fStack.begin() + 1, fStack.end(), inContext);
    if (found == fStack.end())
        return;
    _Remove(found);
    inContext->Release();
}

bool VErrorTaskContext::PopInstalledContext(VErrorContext* inContext)
{
    if (fStack.size() <= 1)
        return false;
    // Installers are scoped: the innermost context is the one, unless removed out of order.
    auto found = fStack.back() == inContext ? fStack.end() - 1 : std::find(fStack.begin() + 1, fStack.end(), inContext);
    if (found == fStack.end())
        return false;
    _Remove(found);
    return true;
}

void VErrorTaskContext::_Remove(std::vector<VErrorContext*>::iterator inAt)
{
    VErrorContext* context = *inAt;
    VErrorContext* below = *(inAt - 1);
    fStack.erase(inAt);
    if (context->IsKeepingErrors() && context->GetErrorCount() > 0)
        below->PushErrorsFromContext(context);
}

bool VErrorTaskContext::PushError(VErrorBase* inError)
{
    return GetLastContext()->PushError(inError);
}

bool VErrorTaskContext::IsSilent() const
{
    // Errors of a silent context stay silent wherever they end up; an error in a context that
    // keeps its errors may still reach a silent one below it.
    for (auto it = fStack.rbegin(); it != fStack.rend(); ++it) {
        if ((*it)->IsSilent())
            return true;
        if (!(*it)->IsKeepingErrors())
            return false;
    }
    return false;
}

VErrorContext* VErrorTaskContext::RetainLastContextCopy() const
{
    return new VErrorContext(*GetLastContext());
}

// ---------------------------------------------------------------------------------------------
// StErrorContextInstaller

StErrorContextInstaller::StErrorContextInstaller(bool inKeepingErrors, bool inSilentContext)
{
    _Install(inKeepingErrors, inSilentContext, {});
}

StErrorContextInstaller::StErrorContextInstaller(VError inFiltered1, VError inFiltered2, VError inFiltered3,
                                                 VError inFiltered4, VError inFiltered5)
{
    _Install(true, false, {inFiltered1, inFiltered2, inFiltered3, inFiltered4, inFiltered5});
}

StErrorContextInstaller::StErrorContextInstaller(std::initializer_list<VError> inFiltered, bool inKeepingErrors,
                                                 bool inSilentContext)
{
    _Install(inKeepingErrors, inSilentContext, inFiltered);
}

void StErrorContextInstaller::_Install(bool inKeepingErrors, bool inSilentContext,
                                       std::initializer_list<VError> inFiltered)
{
    fTaskContext = &VErrorTaskContext::GetCurrent();
    fContext = fTaskContext->RetainFreshContext(inKeepingErrors, inSilentContext);
    for (VError e : inFiltered)
        fContext->AddFilteredError(e);
    fTaskContext->PushInstalledContext(fContext);
}

StErrorContextInstaller::~StErrorContextInstaller()
{
    // Taken off by someone else, the context went with the reference the stack held for us.
    if (fTaskContext->PopInstalledContext(fContext))
        fTaskContext->ReleaseInstalledContext(fContext);
}

}  // namespace qov
