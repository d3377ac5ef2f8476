// The language context: what every kind of context shares.
#include "dbbinding/interface/VDBLanguageContext.h"

#include "dbbinding/interface/VDBLanguageRoot.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

namespace {

qov::VTaskDataKey ContextCurrentKey()
{
    static const qov::VTaskDataKey key = qov::VTaskMgr::CreateDataKey();
    return key;
}

}  // namespace

VDBLanguageContext::VDBLanguageContext(VDBLanguageRoot* root, VDBLanguageContext* parentOwner, bool preemptive)
    : fRoot(qov::RetainRefCountable(root)), fParentOwner(parentOwner), fPreemptive(preemptive)
{
}

VDBLanguageContext::~VDBLanguageContext()
{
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

void VDBLanguageContext::Abort(bool abort)
{
    VDBLanguageContext* top = GetParentOwner();
    top->fAborting = abort;
    if (abort && top->fError == 0)
        SetError(-1000);  // the language's kErrAborted (the language sits above this layer)
}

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

const qov::VCollator* VDBLanguageContext::GetNamesCollator() const
{
    qov::VIntlMgr* intl = qov::VIntlMgr::GetCurrent();
    return intl != nullptr ? intl->GetCollator() : nullptr;
}

bool ZqIsUnicodeMode(const VDBLanguageContext* context)
{
    return context != nullptr && context->GetRoot() != nullptr && context->GetRoot()->WithUnicode();
}
