#include "app/dialogs/ZqStandardDialogs.h"

#include "app/dialogs/ZqRecordEntry.h"
#include "dbbinding/contexts/VDBTableContext.h"

#include <mutex>

#include "app/dialogs/DialZqRec.h"
#include "app/dialogs/ZqInternalDialogs.h"
#include "forms/context/saisierec.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/sync/VSyncEvent.h"
#include "platform/fundo/tasks/VMessage.h"
#include "platform/fundo/tasks/VTask.h"
#include "resources/localization/VZqLocalizationManager.h"

using qov::VJSONValue;
using qov::VRefPtr;
using qov::VString;
using qov::VWindow;

namespace {

VZqDialog* CreateInternalDialog(const char* inForm, IZqDialogDelegate* inDelegate)
{
    VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(VString(inForm)),
                                     VRefPtr<VZqFormDescription>::AdoptTag{});
    return form ? VZqDialog::Create(form.Get(), inDelegate) : nullptr;
}

void TraceAnswer(VZqDialog* inDialog)
{
    qov::VWindowMgr::Trace("dialog " + inDialog->GetForm()->GetName().ToUTF8() +
                           (inDialog->IsValidated() ? " accepted" : " canceled"));
}

// Shows the dialog modally over the window, runs it to its end; whether it was accepted.
bool RunToEnd(VZqDialog* inDialog, VWindow* inWindow, uint32_t inOptions = 0)
{
    inDialog->Show(VZqDialog::kModalDialog, inWindow, inOptions);
    inDialog->RunEventLoop();
    const bool validated = inDialog->IsValidated();
    TraceAnswer(inDialog);
    return validated;
}

class VAlertDelegate : public qov::VObject, public IZqDialogDelegate {
public:
    VAlertDelegate(const VString& inMessage, const VString& inOKTitle) : fMessage(inMessage), fOKTitle(inOKTitle) {}
    VAlertDelegate(const VString& inMessage, const VString& inSecondMessage, bool inNoMore)
        : fMessage(inMessage), fSecondMessage(inSecondMessage), fNoMore(inNoMore)
    {
    }
    bool GetNoMore() const { return fNoMore; }

    void DoDialogLoaded(VZqDialog* inDialog) override
    {
        fHasSecondMessage = !fSecondMessage.IsEmpty();
        inDialog->SetString(VString("mess0"), VString());
        inDialog->SetString(VString("mess1"), VString());
        inDialog->SetLong(VString("bNoMore"), 0);
        if (!fOKTitle.IsEmpty())
            inDialog->SetObjectTitle(VString("bOK"), fOKTitle);
    }
    void DoDialogWillShow(VZqDialog* inDialog) override
    {
        inDialog->SetString(VString("mess0"), fMessage);
        if (fHasSecondMessage)
            inDialog->SetString(VString("mess1"), fSecondMessage);
        inDialog->SetVisible(VString("bNoMore"), fNoMore);
    }
    void DoUserAction(VZqDialog* inDialog, const VString&, const VString&) override
    {
        fNoMore = inDialog->GetLong(VString("bNoMore")) != 0;
    }

private:
    VString fMessage;
    VString fSecondMessage;
    VString fOKTitle;
    bool fHasSecondMessage = false;
    bool fNoMore = false;
};

std::mutex sUserInterfaceLock;
std::function<qov::VTask*()> sUserInterfaceTask;

}  // namespace

int32_t GetButtonTitleWidth(const VString& inTitle)
{
    // The average advance of the 13-point system font; the graphics layer measures no text yet.
    return int32_t(inTitle.GetLength()) * 7;
}

int32_t SetButtonTitleAndAdjustWidth(VZqDialog* inDialog, const VString& inVariable, const VString* inTitle,
                                     int32_t inShift)
{
    const VZqFormDescription::Object* button = inDialog != nullptr ? inDialog->FindObjectShowing(inVariable) : nullptr;
    if (button == nullptr)
        return 0;
    if (inTitle != nullptr && !inTitle->IsEmpty())
        inDialog->SetObjectTitle(button->fName, *inTitle);
    int32_t edges[4] = {0, 0, 0, 0};
    if (!inDialog->GetObjectRect(button->fName, edges))
        return 0;
    const int32_t width = edges[2] - edges[0];
    const int32_t best = GetButtonTitleWidth(inDialog->GetObjectTitle(button->fName)) + 30;
    const int32_t growth = best > width ? best - width : 0;
    edges[0] -= growth + inShift;
    edges[2] -= inShift;
    inDialog->SetObjectRect(button->fName, edges);
    return growth;
}

bool daccord(VWindow* inWindow, const VString& inMessage)
{
    DialZqRec* record = NewEmptyDialZqForComponent("daccord");
    if (record == nullptr)
        return false;
    record->fParentWindow = inWindow;
    DialZqSetString(record, "mess0", inMessage);
    NewDialZqstr(VString("daccord"), qov::VRect(), 1, 5, 0, record, false, nullptr, 0);
    bool ended = false, cancelled = true;
    VString object;
    while (!ended && !qov::VTask::IsCurrentDying())
        ended = ModalDialZqWithProcPtr(record, object, cancelled);
    if (!ended)
        cancelled = true;
    qov::VWindowMgr::Trace(std::string("dialog daccord ") + (cancelled ? "canceled" : "accepted"));
    CloseDialZq(record, false);
    return !cancelled;
}

bool attention(const VString& inMessage, VWindow* inWindow, bool inOfferNoMore)
{
    qov::VTask::FlushErrors();
    VAlertDelegate delegate(inMessage, VString(), inOfferNoMore);
    VZqDialog* dialog = CreateInternalDialog("attention", &delegate);
    if (dialog == nullptr)
        return false;
    RunToEnd(dialog, inWindow);
    VZqDialog::CloseAndRelease(dialog, false);
    return inOfferNoMore && delegate.GetNoMore();
}

void attention(const VString& inMessage, const VString& inOKTitle, VWindow* inWindow)
{
    qov::VTask::FlushErrors();
    VAlertDelegate delegate(inMessage, inOKTitle);
    VZqDialog* dialog = CreateInternalDialog("attention", &delegate);
    if (dialog == nullptr)
        return;
    RunToEnd(dialog, inWindow, 4);
    VZqDialog::CloseAndRelease(dialog, false);
}

void QuickAlertNoIcon(const VString& inMessage, const VString* inWindowTitle)
{
    VZqDialog* dialog = CreateInternalDialog("NoIconQuickAlert", nullptr);
    if (dialog == nullptr)
        return;
    dialog->SetString(VString("mess0"), inMessage);
    dialog->Show(VZqDialog::kModalDialog, nullptr, 0);
    if (inWindowTitle != nullptr)
        dialog->SetWindowTitle(*inWindowTitle);
    dialog->RunEventLoop();
    TraceAnswer(dialog);
    VZqDialog::CloseAndRelease(dialog, false);
}

bool ask3(const VString& inQuestion, VString& ioText, const VString* inOKTitle, const VString* inCancelTitle,
          VWindow* inWindow)
{
    VZqDialog* dialog = CreateInternalDialog("Ask2", nullptr);
    if (dialog == nullptr)
        return false;
    dialog->SetString(VString("mess0"), inQuestion);
    dialog->SetString(VString("Ent0"), ioText);
    const int32_t growth = SetButtonTitleAndAdjustWidth(dialog, VString("bOK"), inOKTitle);
    SetButtonTitleAndAdjustWidth(dialog, VString("bCancel"), inCancelTitle, growth);
    const bool validated = RunToEnd(dialog, inWindow);
    dialog->GetString(VString("Ent0"), ioText);
    VZqDialog::CloseAndRelease(dialog, false);
    return validated;
}

bool Ask(const VString& inTitle, const VString& inComment, VString& ioRequest, VWindow* inWindow)
{
    VZqDialog* dialog = CreateInternalDialog("os_request", nullptr);
    if (dialog == nullptr)
        return false;
    dialog->SetString(VString("os_title"), inTitle);
    dialog->SetString(VString("os_comment"), inComment);
    dialog->SetString(VString("os_request"), ioRequest);
    const bool validated = RunToEnd(dialog, inWindow);
    if (validated)
        dialog->GetString(VString("os_request"), ioRequest);
    VZqDialog::CloseAndRelease(dialog, false);
    return validated;
}

bool DoConfirm(const VString& inMessage, const VString* inOKTitle, const VString* inCancelTitle, VWindow* inWindow)
{
    VZqDialog* dialog = CreateInternalDialog("doconfirm", nullptr);
    if (dialog == nullptr)
        return false;
    dialog->SetString(VString("mess0"), inMessage);
    const int32_t growth = SetButtonTitleAndAdjustWidth(dialog, VString("bOK"), inOKTitle);
    SetButtonTitleAndAdjustWidth(dialog, VString("bCancel"), inCancelTitle, growth);
    const bool validated = RunToEnd(dialog, inWindow);
    VZqDialog::CloseAndRelease(dialog, false);
    return validated;
}

void SetPreferredTaskForUserInterface(std::function<qov::VTask*()> inProvider)
{
    std::lock_guard<std::mutex> lock(sUserInterfaceLock);
    sUserInterfaceTask = std::move(inProvider);
}

qov::VTask* RetainPreferredTaskForUserInterface()
{
    std::function<qov::VTask*()> provider;
    {
        std::lock_guard<std::mutex> lock(sUserInterfaceLock);
        provider = sUserInterfaceTask;
    }
    if (provider)
        return provider();
    qov::VTask* main = qov::VTask::GetMain();
    if (main != nullptr)
        main->Retain();
    return main;
}

VStandardDialogDelegate::VStandardDialogDelegate(const VString& inDialogName)
    : fSyncEvent(new qov::VSyncEvent()), fDialogName(inDialogName), fValues(new qov::VJSONObject())
{
}

VStandardDialogDelegate::~VStandardDialogDelegate()
{
    fValues->Release();
    fSyncEvent->Release();
}

bool VStandardDialogDelegate::_Show(VWindow* inWindow, bool inRunLoop)
{
    VZqDialog* dialog = CreateInternalDialog(fDialogName.ToUTF8().c_str(), this);
    if (dialog == nullptr)
        return false;
    if (!dialog->Show(VZqDialog::kModalDialog, inWindow, 0)) {
        VZqDialog::CloseAndRelease(dialog, false);
        return false;
    }
    if (inRunLoop) {
        dialog->RunEventLoop();
        TraceAnswer(dialog);
        VZqDialog::CloseAndRelease(dialog, false);
    } else {
        dialog->Release();   // the palette list keeps it until it closes
    }
    return true;
}

bool VStandardDialogDelegate::RunModal(VWindow* inWindow)
{
    qov::VTask* current = qov::VTask::GetCurrent();
    if (current == nullptr || !current->IsPreemptive() || current == qov::VTask::GetMain()) {
        _Show(inWindow, true);
        return fValidated;
    }
    VRefPtr<qov::VTask> target(RetainPreferredTaskForUserInterface(), VRefPtr<qov::VTask>::AdoptTag{});
    if (!target)
        return fValidated;
    fValidated = false;
    fSyncEvent->Reset();
    bool shown = false;
    VRefPtr<qov::VFunctionMessage> message(new qov::VFunctionMessage([&] { shown = _Show(inWindow, false); }),
                                           VRefPtr<qov::VFunctionMessage>::AdoptTag{});
    const bool ran = message->PostTo(target.Get(), true);
    // When the dialog could not be made or shown, nothing will close it: the caller must not wait.
    if (!ran || !shown)
        fSyncEvent->Set();
    fSyncEvent->Wait();
    return fValidated;
}

void VStandardDialogDelegate::DoDialogWillShow(VZqDialog* inDialog)
{
    for (qov::VIndex i = 0; i < fValues->GetPropertyCount(); ++i) {
        const VString& name = fValues->GetPropertyNameAt(i);
        const VJSONValue& value = fValues->GetPropertyValueAt(i);
        if (value.IsNumber())
            inDialog->SetReal(name, value.GetNumber());
        else if (value.IsString())
            inDialog->SetString(name, value.GetString());
        else if (value.IsBool())
            inDialog->SetBool(name, value.IsTrue());
    }
    int32_t growth = 0;
    for (const char* button : {"bOK", "bCancel"}) {
        VJSONValue title = fValues->GetProperty(VString(button));
        if (title.IsString()) {
            const VString text = title.GetString();
            const int32_t grew = SetButtonTitleAndAdjustWidth(inDialog, VString(button), &text, growth);
            if (growth == 0)
                growth = grew;   // the Cancel button moves by the OK button's growth
        }
    }
}

void VStandardDialogDelegate::DoDialogClosed(VZqDialog* inDialog)
{
    fValidated = inDialog->IsValidated();
    if (fValidated) {
        std::vector<VString> names;
        fValues->GetPropertyNames(names);
        for (const VString& name : names) {
            const VJSONValue value = fValues->GetProperty(name);
            if (value.IsNumber()) {
                fValues->SetProperty(name, VJSONValue(inDialog->GetReal(name)));
            } else if (value.IsString()) {
                VString text;
                inDialog->GetString(name, text);
                fValues->SetProperty(name, VJSONValue(text));
            } else if (value.IsBool()) {
                fValues->SetProperty(name, VJSONValue::MakeBool(inDialog->GetBool(name)));
            }
        }
    }
    fSyncEvent->Set();
}

namespace {

class VZqFormUserQuestions : public IZqFormUserQuestions {
public:
    void AlertMandatoryValue(saisierec* inForm, const VString& inObjectName) override
    {
        attention(VString("The field ") + inObjectName + VString(" must be filled."), inForm->GetWindow(), false);
    }
    bool ConfirmDelete(saisierec* inForm) override
    {
        VString message;
        VZqLocalizationManager* localizer = VZqLocalizationManager::GetApplicationManager();
        if (localizer == nullptr || !localizer->LocalizeStrSharpCode(27, 11, message))
            message = VString();
        return daccord(inForm->GetWindow(), message);
    }
};

VZqFormUserQuestions sFormUserQuestions;

}  // namespace

void InstallFormUserQuestions()
{
    saisierec::SetUserQuestions(&sFormUserQuestions);
    // The related record of a value that names several is chosen by the user.
    VDBTableContext::SetRecordChooser(&ChooseRecordInSelection);
}
