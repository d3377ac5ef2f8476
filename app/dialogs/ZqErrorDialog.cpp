// The runtime error dialog of the program.
#include "app/dialogs/ZqErrorDialog.h"

#include <cstdio>

#include "app/dialogs/VZqDialog.h"
#include "app/dialogs/ZqInternalDialogs.h"
#include "forms/description/VZqFormDescription.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/logging/VProcessLogger.h"

namespace {

// Follows the dialog for the language's delegate: the texts and buttons before it shows, the
// user's choice after.
class ErrorDialogAdapter : public IZqDialogDelegate {
public:
    explicit ErrorDialogAdapter(VErrorDialogDelegate& delegate) : fDelegate(delegate) {}

    void DoDialogWillShow(VZqDialog* dialog) override
    {
        const qov::VJSONObject* report = fDelegate.GetReport();
        auto text = [report](const char* name) { return report->GetProperty(qov::VString(name)).GetString(); };
        dialog->SetString(qov::VString("Mess1"), text("errMess"));
        dialog->SetString(qov::VString("Mess2"), text("actionMess"));
        dialog->SetString(qov::VString("MESS_Location"), text("location"));
        dialog->SetLong(qov::VString("MESS_LocationLine"),
                        long(report->GetProperty(qov::VString("locationLine")).GetNumber()));
        if (report->GetProperty(qov::VString("formula")).IsString())
            dialog->SetString(qov::VString("Mes_C_mess1"), text("formula"));
        for (const char* button : {"bTrace", "bEdit", "bAbort"})
            dialog->SetEnabled(qov::VString(button), fDelegate.IsButtonEnabled(qov::VString(button)));
        dialog->SetVisible(qov::VString("bDebug"), false);
    }
    void DoUserAction(VZqDialog* dialog, const qov::VString& object, const qov::VString& /*action*/) override
    {
        if (!dialog->IsEnabled(object))
            return;
        if (fDelegate.DoUserAction(object, IsOptionKeyDown()))
            dialog->Cancel();
    }

private:
    VErrorDialogDelegate& fDelegate;
};

}  // namespace

int32_t VZqErrorDialogRunner::RunErrorDialog(VErrorDialogDelegate& delegate)
{
    // Headless, the errors are written where a reader finds them: the process's log and stderr.
    if (const qov::VErrorContext* errors = delegate.GetErrors()) {
        for (const auto& error : errors->GetErrors()) {
            qov::VString text;
            error->DumpToString(text);
            qov::VProcessLogger::Get()->Log(qov::FourCC("ZqRT"), qov::EML_Error, text, error->GetError());
            std::fprintf(stderr, "%s\n", text.ToUTF8().c_str());
        }
    }
    qov::VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(delegate.GetFormName()), false);
    ErrorDialogAdapter adapter(delegate);
    VZqDialog* dialog = form ? VZqDialog::Create(form.Get(), &adapter) : nullptr;
    if (dialog == nullptr) {
        std::fprintf(stderr, "Can't load Error dialog!!\n");
        return delegate.GetAction();
    }
    if (dialog->Show(VZqDialog::kModalDialog, nullptr, 0, qov::VRect(), 4))
        dialog->RunEventLoop();
    VZqDialog::CloseAndRelease(dialog, false);
    return delegate.GetAction();
}

void InstallZqErrorDialog()
{
    static VZqErrorDialogRunner runner;
    SetErrorDialogRunner(&runner);
}
