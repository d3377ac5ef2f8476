// The report of runtime errors: the error log, the runtime error dialog (run by the
// program through IZqErrorDialogRunner) and, for a web process answering an HTTP request, the XML
// error page.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VDBLanguageContext;
namespace qov {
class VErrorContext;
class VJSONObject;
}

// What the user chose in the runtime error dialog.
enum ErrorActionCode : int32_t {
    kErrorActionNone = 0,
    kErrorActionTrace = 1,
    kErrorActionAbort = 2,
    kErrorActionContinue = 3,
    kErrorActionEdit = 4,
    kErrorActionDebug = 5,
};

// Reports the errors of the current task and clears its stack; context may be none. True when the
// task had no error (nothing done), false otherwise. A desktop process writes the error log, shows
// the runtime error dialog and acts on the choice (trace, abort, continue, edit, debug); a web
// process answering an HTTP request (not SOAP) sends the error page and aborts. Without a dialog
// runner installed (tools, tests), the errors are written to the log of the process and to the
// standard error, and the caller stops the method by the error's number.
bool DisplayErrorDialog(VDBLanguageContext* context);

// The dialog's side of one report: its report (a JSON object: "errMess", "actionMess",
// "location", "locationLine", "errorIdentifier", "formula", "formulaError_begin",
// "formulaError_end", "canTrace", "canEdit", "canAbort"), the reported errors and the user's
// choice.
class VErrorDialogDelegate : public qov::VObject {
public:
    // The report and errors are held.
    VErrorDialogDelegate(qov::VJSONObject* report, qov::VErrorContext* errors);
    ~VErrorDialogDelegate() override;

    // Shows the dialog for one report and answers the choice: continue at once, without dialog,
    // for an error the user chose to ignore. A preemptive process has process 1 show it and waits
    // for the choice (abort without process 1).
    static int32_t Show(VDBLanguageContext* context, qov::VJSONObject* report, qov::VErrorContext* errors);

    // The language context the errors are reported for (not retained), null for none.
    VDBLanguageContext* GetContext() const { return fContext; }
    void SetContext(VDBLanguageContext* context) { fContext = context; }
    const qov::VJSONObject* GetReport() const { return fReport; }
    const qov::VErrorContext* GetErrors() const { return fErrors; }
    // "s_mess" for a report with a formula, else "ErrorRuntime".
    qov::VString GetFormName() const;
    // Whether a button of the dialog is enabled: "bTrace" (canTrace), "bEdit" (canEdit), "bAbort"
    // (canAbort, true when absent); "bDebug" is hidden.
    bool IsButtonEnabled(const qov::VString& button) const;
    // A button was chosen: bTrace 1, bAbort 2, bContinue 3, bEdit 4, bDebug 5; with the Option key
    // held, Continue also ignores this error (same place, same text) for the rest of the run.
    // Whether the dialog closes (the name is a button of the dialog).
    bool DoUserAction(const qov::VString& button, bool optionKey);
    int32_t GetAction() const { return fAction; }

    // The ignored errors, by identifier (method;line;description), for the whole run.
    static bool IsIgnored(const qov::VString& identifier);
    static void Ignore(const qov::VString& identifier);
    static void ForgetIgnoredErrors();  // tests

private:
    qov::VJSONObject* fReport;
    qov::VErrorContext* fErrors;
    VDBLanguageContext* fContext = nullptr;
    int32_t fAction = kErrorActionNone;
};

// The program's runtime error dialog: runs the dialog of a delegate (modal) and answers its action.
class IZqErrorDialogRunner {
public:
    virtual ~IZqErrorDialogRunner() = default;
    virtual int32_t RunErrorDialog(VErrorDialogDelegate& delegate) = 0;
};
// Installed by the program (not owned; none: the errors go to the standard error).
void SetErrorDialogRunner(IZqErrorDialogRunner* runner);
IZqErrorDialogRunner* GetErrorDialogRunner();
// Whether the Option key is held (the dialog asks at Continue); the program may give the source.
void SetOptionKeySource(bool (*source)());
bool IsOptionKeyDown();

// --- The error log: the Info.plist key "ErrorLogFileName" of the application, a path taken
// relative to the folder that holds the application (an absolute path as it is). The program gives
// it at start; resolved at the first report, it stays for the run. An empty value: no log.
void SetErrorLogFileName(const qov::VString& value, const qov::VString& applicationFolder);
// Appends "date: ...", "error: ...", "action: ...", "location: M, line N" (each only when not
// empty) and a blank line; nothing without a log. A log that cannot be opened writes "Zq can't open
// error log file at <path>" to the standard error and stays off for the run.
void LogErrorMessage(const qov::VString& description, const qov::VString& action, const qov::VString& method,
                     int32_t line);
// The file the log writes to, empty when there is none (resolving it when not done yet).
std::string GetErrorLogPath();

// --- The XML error page of a web process: the text that WebSendErrorFromXml turns into the page
// (root "error": method, line, contents, description, error_stack with one frame per error).
std::string MakeXMLErrorDescription(const qov::VString& method, int32_t line, bool withLine,
                                    const qov::VString& contents, const qov::VString& description,
                                    const qov::VErrorContext* errors);

// Tells the user of the server that a stored procedure failed: "Error ^0 in the method ^1" (string
// list 100) with the error's text (by number: above 1000 from list 35, 1 to 1000 from list 29, down
// to -20000 the number itself, below from list 159) and the name of the application database's
// method of that id. Nothing for number 0.
void NotifyStoredProcError(int32_t methodID, int16_t number);
// A notification to the user (the program's log takes them: a warning when it asks for attention);
// nothing for an empty text. By list and item: that string, else "STR# list,item".
void InstallNotification(const qov::VString& text, bool attention);
void InstallNotification(int32_t list, int32_t index, bool attention);
