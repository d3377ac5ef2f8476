// The language context: what every kind of context shares.
#include "dbbinding/interface/VDBLanguageContext.h"

#include "dbbinding/interface/VDBLanguageRoot.h"
#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

namespace {

// The language's kErrAborted (the language sits above this layer).
constexpr int16_t kAbortedCode = -1000;

VDBLanguageContext::FreeStackSource sFreeStackSource = nullptr;

qov::VTaskDataKey ContextCurrentKey()
{
    static const qov::VTaskDataKey key = qov::VTaskMgr::CreateDataKey();
    return key;
}

}  // namespace

VDBLanguageContext::VDBLanguageContext(VDBLanguageRoot* root, VDBLanguageContext* parentOwner, bool preemptive)
    : fRoot(qov::RetainRefCountable(root)), fParentOwner(parentOwner), fPreemptive(preemptive)
{
    if (fRoot != nullptr)
        fRoot->RegisterLanguageContext(this, &fContextID);
}

VDBLanguageContext::~VDBLanguageContext()
{
    if (fRoot != nullptr)
        fRoot->UnregisterLanguageContext(this);
    qov::ReleaseRefCountable(&fCollator);
    qov::ReleaseRefCountable(&fIntlMgr);
    qov::ReleaseRefCountable(&fRoot);
    if (GetCurrent() == this)
        SetCurrent(nullptr);
}

VDBLanguageContext* VDBLanguageContext::GetCurrent()
{
    return static_cast<VDBLanguageContext*>(qov::VTask::GetCurrentData(ContextCurrentKey()));
}

void VDBLanguageContext::SetCurrent(VDBLanguageContext* context)
{
    qov::VTask::SetCurrentData(ContextCurrentKey(), context);
}

void VDBLanguageContext::SetError(int16_t code)
{
    SetPendingErrorCode(code);
    // The Error system variable of the process takes each error raised. Clearing the pending error
    // (as every method start does) leaves it alone, so that the on-error method can read it.
    if (code != 0)
        SetErrorVariable(code);
}

void VDBLanguageContext::Abort(bool final)
{
    VDBLanguageContext* top = GetParentOwner();
    top->fAborting = true;
    if (final)
        top->fFinalAbort = true;
    if (top->fError == 0)
        SetError(kAbortedCode);
}

void VDBLanguageContext::CancelAbort()
{
    VDBLanguageContext* top = GetParentOwner();
    if (top->fError == kAbortedCode)
        SetError(0);
    if (!top->fFinalAbort)
        top->fAborting = false;
}

int64_t VDBLanguageContext::GetFreeStack()
{
    return sFreeStackSource != nullptr ? sFreeStackSource() : qov::VTask::GetCurrentFreeStackSize();
}

void VDBLanguageContext::SetFreeStackSource(FreeStackSource source) { sFreeStackSource = source; }

void VDBLanguageContext::CheckTaskThingsToDo()
{
    if (qov::VTask::IsCurrentDying())
        Abort(true);
}

calcblock* VDBLanguageContext::SwapCalcBlock(calcblock* block)
{
    VDBLanguageContext* top = GetParentOwner();
    calcblock* previous = top->fBlock;
    top->fBlock = block;
    return previous;
}

void VDBLanguageContext::SetIntlSettings(qov::VIntlMgr* intl, qov::VCollator* collator)
{
    VDBLanguageContext* top = GetParentOwner();
    qov::CopyRefCountable(&top->fIntlMgr, intl);
    qov::CopyRefCountable(&top->fCollator, collator);
}

const qov::VCollator* VDBLanguageContext::GetNamesCollator() const
{
    const VDBLanguageContext* top = const_cast<VDBLanguageContext*>(this)->GetParentOwner();
    if (top->fCollator != nullptr)
        return top->fCollator;
    qov::VIntlMgr* intl = qov::VIntlMgr::GetCurrent();
    return intl != nullptr ? intl->GetCollator() : nullptr;
}

bool ZqIsUnicodeMode(const VDBLanguageContext* context)
{
    return context != nullptr && context->GetRoot() != nullptr && context->GetRoot()->WithUnicode();
}
