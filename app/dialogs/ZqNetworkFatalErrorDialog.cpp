#include "app/dialogs/ZqNetworkFatalErrorDialog.h"

#include "app/dialogs/ZqInternalDialogs.h"
#include "app/tasks/VZqControllerTask.h"
#include "language/interpreter/ZqErrors.h"
#include "network/ZqServerAddress.h"
#include "platform/fundo/errors/ILocalizer.h"
#include "platform/fundo/errors/VErrorBase.h"

using namespace qov;

VNetworkFatalErrorDialogDelegate::VNetworkFatalErrorDialogDelegate(VSyncEvent* inEvent)
    : fEvent(RetainRefCountable(inEvent))
{
}

VNetworkFatalErrorDialogDelegate::~VNetworkFatalErrorDialogDelegate()
{
    // Nobody may wait for a dialog that no longer exists.
    if (fEvent != nullptr) {
        fEvent->Set();
        fEvent->Release();
    }
}

void VNetworkFatalErrorDialogDelegate::GetErrorText(VError inError, VString& outText)
{
    outText.Clear();
    if (ILocalizer* localizer = VErrorBase::GetLocalizer(COMPONENT_FROM_VERROR(inError)))
        if (localizer->LocalizeErrorMessage(inError, outText) && !outText.IsEmpty())
            return;
    outText.Clear();
    errorStringLookup(kErrServerNotFound, outText);
}

VZqDialog* VNetworkFatalErrorDialogDelegate::CreateAndShow(VError inError, VSyncEvent* inEvent, VZqDialog*& ioDialog)
{
    if (ioDialog == nullptr) {
        VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(VString("alertrequest")),
                                         VRefPtr<VZqFormDescription>::AdoptTag{});
        if (!form)
            return nullptr;
        auto* delegate = new VNetworkFatalErrorDialogDelegate(inEvent);
        ioDialog = VZqDialog::Create(form.Get(), delegate);
        if (ioDialog == nullptr) {
            delete delegate;
            return nullptr;
        }
    }
    VString text;
    GetErrorText(inError, text);
    ioDialog->SetString(VString("mess0"), text);
    const bool wasVisible = ioDialog->IsVisible();
    const bool shown = ioDialog->Show(VZqDialog::kModalDialog, 0);
    if (!wasVisible && shown && inEvent != nullptr)
        inEvent->Reset();
    return ioDialog;
}

void VNetworkFatalErrorDialogDelegate::DoUserAction(VZqDialog* inDialog, const VString& inObject, const VString&)
{
    const bool retry = inObject.EqualToString(VString("bretry"), true);
    if (!retry && !inObject.EqualToString(VString("bquit"), true))
        return;
    if (IZqControllerHost* host = VZqControllerTask::GetHost()) {
        if (retry) {
            IRefCountable* parameters = host->CloneStartupParametersForRestart();
            host->RestartAsynchronously(parameters);
            if (parameters != nullptr)
                parameters->Release();
        } else {
            host->QuitAsynchronously();
        }
    }
    inDialog->Cancel();
}

void VNetworkFatalErrorDialogDelegate::DoDialogClosed(VZqDialog*)
{
    if (fEvent != nullptr)
        fEvent->Set();
}

void VNetworkFatalErrorDialogDelegate::DoDialogDestroyed(VZqDialog*)
{
    delete this;
}
