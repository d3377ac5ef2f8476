// The runtime error dialog of the program.
#include "app/dialogs/ZqErrorDialog.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/dialogs/VZqDialog.h"
#include "app/dialogs/ZqInternalDialogs.h"
#include "app/processes/VZqScheduler.h"
#include "app/tasks/ZqProcessNumbers.h"
#include "app/windows/VZqWindowManager.h"
#include "app/windows/ZqProcessWindows.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "forms/context/saisierec.h"
#include "forms/description/VZqFormDescription.h"
#include "language/values/ArrayValues.h"
#include "language/values/ValueAssign.h"
#include "platform/fenestra/VAlert.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/logging/VProcessLogger.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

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

// For its scope, while the dialog shows: the windows whose form runs in the reporting context take
// no update, and the process polls no system event.
class StQuietWhileReporting {
public:
    explicit StQuietWhileReporting(VDBLanguageContext* context)
    {
        VZqWindowManager* windows = VZqWindowManager::Get();
        if (windows != nullptr && context != nullptr) {
            int32_t position = 0;
            while (VZqWindowState* state = windows->GetNextState(position)) {
                saisierec* form = state->GetForm();
                if (form != nullptr && form->GetLanguageContext() == context) {
                    windows->SetUpdateEventsEnabledCounter(state->GetWindow(), 1, true);
                    fHeld.emplace_back(state->GetWindow());
                }
            }
        }
        if (fScheduler != nullptr) {
            fPolling = fScheduler->GetCurrentProcessSystemEventPolling();
            fScheduler->SetCurrentProcessSystemEventPolling(fPolling + 1);
        }
    }
    ~StQuietWhileReporting()
    {
        for (const auto& window : fHeld)
            SetUpdateEventsEnabled(window.Get(), true);
        if (fScheduler != nullptr)
            fScheduler->SetCurrentProcessSystemEventPolling(fPolling);
    }
    StQuietWhileReporting(const StQuietWhileReporting&) = delete;
    StQuietWhileReporting& operator=(const StQuietWhileReporting&) = delete;

private:
    std::vector<qov::VRefPtr<qov::VWindow>> fHeld;
    VZqScheduler* fScheduler = VZqScheduler::sInstance;
    int32_t fPolling = 0;
};

// Puts a new array into the process variable of that name of the context, in place of its value.
void PutProcessArray(VDBLanguageContext& context, const char* name, champvar& array)
{
    uint8_t raw[32];
    raw[0] = uint8_t(std::strlen(name));
    std::memcpy(raw + 1, name, raw[0]);
    if (context.SetVariable(1, raw, 0, &array, kSetValueMove) != 0)
        DisposeCV(array);
}

}  // namespace

void FillErrorArrays(VDBLanguageContext& context, const qov::VErrorContext* errors)
{
    enum { kComponent, kCode, kNativeCode, kString, kDescription, kAction, kLocation, kTaskName, kTaskID, kProcID,
           kDump, kArrayCount };
    static const char* const kNames[kArrayCount] = {
        "Error_errorComponent", "Error_errorCode",         "Error_errorNativeCode", "Error_errorString",
        "Error_errorDescription", "Error_actionDescription", "Error_location",        "Error_taskName",
        "Error_taskID",           "Error_procID",            "Error_dump",
    };
    champvar arrays[kArrayCount];
    NewStrFixArray(4, arrays[kComponent], 0);
    for (int index : {kCode, kNativeCode, kTaskID, kProcID})
        NewLongArray(arrays[index], 0);
    for (int index : {kString, kDescription, kAction, kLocation, kTaskName, kDump})
        NewStrArray(arrays[index], 0);
    if (errors != nullptr) {
        for (const auto& error : errors->GetErrors()) {
            const qov::OsType component = error->GetComponent();
            const char four[] = {char(component >> 24), char(component >> 16), char(component >> 8), char(component), 0};
            AddStringToArray(arrays[kComponent], qov::VString(four));
            const int32_t code = int32_t(error->GetCode());
            AddLongToArray(arrays[kCode], code);
            const bool native = component == qov::FourCC("CARB") || component == qov::FourCC("COCO") ||
                                component == qov::FourCC("MACH") || component == qov::FourCC("POSX");
            AddLongToArray(arrays[kNativeCode], native ? code : 0);
            qov::VString text;
            error->GetErrorString(text);
            AddStringToArray(arrays[kString], text);
            error->GetErrorDescription(text);
            AddStringToArray(arrays[kDescription], text);
            error->GetActionDescription(text);
            AddStringToArray(arrays[kAction], text);
            error->GetLocation(text);
            AddStringToArray(arrays[kLocation], text);
            qov::sLONG taskID = 0;
            error->GetTaskName(text, taskID);
            AddStringToArray(arrays[kTaskName], text);
            AddLongToArray(arrays[kTaskID], int32_t(taskID));
            int32_t process = 0;
            if (qov::VTask* task = qov::VTaskMgr::RetainTaskByID(qov::VTaskID(taskID))) {
                if (task->GetKind() == qov::FourCC("zqut"))
                    process = int32_t(task->GetRefNum());
                task->Release();
            }
            AddLongToArray(arrays[kProcID], process);
            error->DumpToString(text);
            AddStringToArray(arrays[kDump], text);
        }
    }
    for (int index = 0; index < kArrayCount; ++index)
        PutProcessArray(context, kNames[index], arrays[index]);
}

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
    // The dialog comes in front of the reporting process's windows, and no window keeps the mouse.
    CaptureZqMouse(nullptr);
    qov::VWindowMgr::SetMouseCaptureWindow(nullptr);
    if (const int32_t process = processid(); process > 0) {
        ShowZqTask(process);
        BringProcessWindowsToFront(process, {});
    }
    StQuietWhileReporting quiet(delegate.GetContext());
    qov::VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(delegate.GetFormName()), false);
    ErrorDialogAdapter adapter(delegate);
    VZqDialog* dialog = form ? VZqDialog::Create(form.Get(), &adapter) : nullptr;
    if (dialog == nullptr) {
        // With the dialog database the texts of the report, else what each error says of itself.
        qov::VString message;
        if (InternalDialogFormsExist()) {
            const qov::VJSONObject* report = delegate.GetReport();
            message = qov::VString("Can't load Error dialog!!\n");
            message += report->GetProperty(qov::VString("errMess")).GetString();
            message += qov::VString("\n");
            message += report->GetProperty(qov::VString("actionMess")).GetString();
        } else if (const qov::VErrorContext* errors = delegate.GetErrors()) {
            for (const auto& error : errors->GetErrors()) {
                qov::VString text;
                error->DumpToString(text);
                message += text;
                message += qov::VString("\n");
            }
        }
        qov::VAlert::Show(qov::VString(), message, {qov::VString("OK")}, 1);
        return delegate.GetAction();
    }
    if (VDBLanguageContext* context = dialog->GetLanguageContext())
        FillErrorArrays(*context, delegate.GetErrors());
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
