// The report of runtime errors: log, dialog, web error page.
#include "language/interpreter/ErrorDialog.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <set>

#include "app/tasks/VZqControllerTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "compiler/VDebugger.h"
#include "dbbinding/interface/IZqHTTPResponse.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/CTokens2Text.h"
#include "language/text/LegacyInterface.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/logging/VProcessLogger.h"
#include "platform/fundo/tasks/VMessage.h"
#include "platform/fundo/tasks/VTask.h"

namespace {

// One lock for what every process of the program shares here: the ignored errors, the log path.
std::mutex& SharedLock()
{
    static std::mutex lock;
    return lock;
}

std::set<std::u16string>& IgnoredErrors()
{
    static std::set<std::u16string> ignored;
    return ignored;
}

IZqErrorDialogRunner* sRunner = nullptr;
bool (*sOptionKeySource)() = nullptr;

struct ErrorLogSetting {
    qov::VString value;
    qov::VString folder;
    bool resolved = false;
    std::string path;  // empty: no log
};

ErrorLogSetting& LogSetting()
{
    static ErrorLogSetting setting;
    return setting;
}

// The log path, resolved at the first use (the shared lock held).
const std::string& ResolvedLogPath()
{
    ErrorLogSetting& setting = LogSetting();
    if (setting.resolved)
        return setting.path;
    setting.resolved = true;
    const std::string value = setting.value.ToUTF8();
    if (value.empty())
        return setting.path;
    std::string full = value[0] == '/' ? value : setting.folder.ToUTF8() + "/" + value;
    // The folder part through the system's resolution; a folder that is not there: no log.
    const size_t slash = full.rfind('/');
    const std::string folder = slash == 0 ? std::string("/") : full.substr(0, slash);
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr)
        return setting.path;
    setting.path = std::string(resolved) + (std::string(resolved) == "/" ? "" : "/") + full.substr(slash + 1);
    return setting.path;
}

// At most 4,095 bytes of a text, not cutting a character in two.
std::string Cut(const qov::VString& text)
{
    std::string utf8 = text.ToUTF8();
    if (utf8.size() <= 4095)
        return utf8;
    size_t end = 4095;
    while (end > 0 && (uint8_t(utf8[end]) & 0xC0) == 0x80)
        --end;
    utf8.resize(end);
    return utf8;
}

void AppendXMLEscaped(std::string& out, const std::string& text)
{
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c; break;
        }
    }
}

void AppendElement(std::string& out, const char* name, const std::string& text)
{
    out += "<";
    out += name;
    out += ">";
    AppendXMLEscaped(out, text);
    out += "</";
    out += name;
    out += ">\n";
}

std::string SignatureText(qov::OsType signature)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += char((signature >> shift) & 0xFF);
    return text;
}

// The stand-in report of a program without a dialog: the log of the process and the standard error.
void ReportToStandardError(const qov::VErrorContext& errors)
{
    for (const auto& error : errors.GetErrors()) {
        qov::VString text;
        error->DumpToString(text);
        qov::VProcessLogger::Get()->Log(kZqRuntimeComponent, qov::EML_Error, text, error->GetError());
        std::fprintf(stderr, "%s\n", text.ToUTF8().c_str());
    }
}

bool DebuggerAttached()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return false;
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            attached = std::atoi(line + 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return attached;
}

}  // namespace

// --- The delegate

VErrorDialogDelegate::VErrorDialogDelegate(qov::VJSONObject* report, qov::VErrorContext* errors)
    : fReport(qov::RetainRefCountable(report)), fErrors(qov::RetainRefCountable(errors))
{
}

VErrorDialogDelegate::~VErrorDialogDelegate()
{
    qov::ReleaseRefCountable(&fReport);
    qov::ReleaseRefCountable(&fErrors);
}

qov::VString VErrorDialogDelegate::GetFormName() const
{
    const bool formula = fReport != nullptr && fReport->GetProperty(qov::VString("formula")).IsString();
    return qov::VString(formula ? "s_mess" : "ErrorRuntime");
}

bool VErrorDialogDelegate::IsButtonEnabled(const qov::VString& button) const
{
    auto flag = [this](const char* name, bool absent) {
        const qov::VJSONValue value = fReport != nullptr ? fReport->GetProperty(qov::VString(name)) : qov::VJSONValue();
        return value.IsBool() ? value.GetBool() : absent;
    };
    const std::u16string_view name = button.View();
    if (name == u"bTrace")
        return flag("canTrace", false);
    if (name == u"bEdit")
        return flag("canEdit", false);
    if (name == u"bAbort")
        return flag("canAbort", true);
    if (name == u"bDebug")
        return false;
    return true;
}

bool VErrorDialogDelegate::DoUserAction(const qov::VString& button, bool optionKey)
{
    const std::u16string_view name = button.View();
    int32_t action = kErrorActionNone;
    if (name == u"bTrace")
        action = kErrorActionTrace;
    else if (name == u"bAbort")
        action = kErrorActionAbort;
    else if (name == u"bContinue")
        action = kErrorActionContinue;
    else if (name == u"bEdit")
        action = kErrorActionEdit;
    else if (name == u"bDebug")
        action = kErrorActionDebug;
    if (action == kErrorActionNone)
        return false;
    fAction = action;
    if (action == kErrorActionContinue && optionKey && fReport != nullptr)
        Ignore(fReport->GetProperty(qov::VString("errorIdentifier")).GetString());
    return true;
}

bool VErrorDialogDelegate::IsIgnored(const qov::VString& identifier)
{
    std::lock_guard<std::mutex> lock(SharedLock());
    return IgnoredErrors().count(std::u16string(identifier.View())) != 0;
}

void VErrorDialogDelegate::Ignore(const qov::VString& identifier)
{
    std::lock_guard<std::mutex> lock(SharedLock());
    IgnoredErrors().insert(std::u16string(identifier.View()));
}

void VErrorDialogDelegate::ForgetIgnoredErrors()
{
    std::lock_guard<std::mutex> lock(SharedLock());
    IgnoredErrors().clear();
}

int32_t VErrorDialogDelegate::Show(VDBLanguageContext* context, qov::VJSONObject* report, qov::VErrorContext* errors)
{
    if (IsIgnored(report->GetProperty(qov::VString("errorIdentifier")).GetString()))
        return kErrorActionContinue;
    VErrorDialogDelegate delegate(report, errors);
    delegate.SetContext(context);
    if (sRunner == nullptr)
        return kErrorActionNone;
    // The dialog runs on the main thread's cooperative side, in process 1: a preemptive process
    // posts it there and waits until the user has chosen. Without process 1, or when the message
    // is abandoned, the method aborts.
    qov::VTask* task = qov::VTask::GetCurrent();
    const bool preemptive =
            (context != nullptr && context->IsPreemptive()) || (task != nullptr && task->IsPreemptive() && !task->IsMain());
    if (!preemptive)
        return sRunner->RunErrorDialog(delegate);
    qov::VRefPtr<VZqTask> first(GetZqTask(1), qov::VRefPtr<VZqTask>::AdoptTag{});
    qov::VTask* main = first ? first->GetTask() : nullptr;
    if (main == nullptr || main == task)
        return kErrorActionAbort;
    int32_t action = kErrorActionAbort;
    IZqErrorDialogRunner* runner = sRunner;
    qov::VRefPtr<qov::VFunctionMessage> message(
            new qov::VFunctionMessage([runner, &delegate, &action] { action = runner->RunErrorDialog(delegate); }),
            false);
    // The wait ends when the dialog is closed, or at once when process 1 ends without running it.
    if (!message->PostTo(main, true))
        return kErrorActionAbort;
    return action;
}

void SetErrorDialogRunner(IZqErrorDialogRunner* runner) { sRunner = runner; }
IZqErrorDialogRunner* GetErrorDialogRunner() { return sRunner; }
void SetOptionKeySource(bool (*source)()) { sOptionKeySource = source; }
bool IsOptionKeyDown() { return sOptionKeySource != nullptr && sOptionKeySource(); }

// --- The error log

void SetErrorLogFileName(const qov::VString& value, const qov::VString& applicationFolder)
{
    std::lock_guard<std::mutex> lock(SharedLock());
    ErrorLogSetting& setting = LogSetting();
    setting.value = value;
    setting.folder = applicationFolder;
    setting.resolved = false;
    setting.path.clear();
}

std::string GetErrorLogPath()
{
    std::lock_guard<std::mutex> lock(SharedLock());
    return ResolvedLogPath();
}

void LogErrorMessage(const qov::VString& description, const qov::VString& action, const qov::VString& method,
                     int32_t line)
{
    std::lock_guard<std::mutex> lock(SharedLock());
    const std::string& path = ResolvedLogPath();
    if (path.empty())
        return;
    FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        std::fprintf(stderr, "Zq can't open error log file at %s\n", path.c_str());
        LogSetting().path.clear();  // off for the rest of the run
        return;
    }
    char date[128];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%A, %B %d, %Y %I:%M:%S %p", &local);
    std::string block = "date: " + Cut(qov::VString(date)) + "\n";
    if (!description.IsEmpty())
        block += "error: " + Cut(description) + "\n";
    if (!action.IsEmpty())
        block += "action: " + Cut(action) + "\n";
    if (!method.IsEmpty())
        block += "location: " + Cut(method) + ", line " + std::to_string(line) + "\n";
    block += "\n";
    std::fwrite(block.data(), 1, block.size(), file);
    std::fclose(file);
}

// --- The XML error page

std::string MakeXMLErrorDescription(const qov::VString& method, int32_t line, bool withLine,
                                    const qov::VString& contents, const qov::VString& description,
                                    const qov::VErrorContext* errors)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<error>\n";
    AppendElement(xml, "method", method.ToUTF8());
    AppendElement(xml, "line", withLine ? std::to_string(line) : std::string());
    AppendElement(xml, "contents", contents.ToUTF8());
    char stamp[64];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    AppendElement(xml, "description", std::string("[") + stamp + "] " + description.ToUTF8());
    if (errors != nullptr && !errors->IsEmpty()) {
        xml += "<error_stack>\n";
        for (const auto& error : errors->GetErrors()) {
            qov::VString errorString, errorDescription, actionDescription, location, taskName, dump;
            qov::sLONG taskID = 0;
            error->GetErrorString(errorString);
            error->GetErrorDescription(errorDescription);
            error->GetActionDescription(actionDescription);
            error->GetLocation(location);
            error->GetTaskName(taskName, taskID);
            error->DumpToString(dump);
            xml += "<frame";
            const std::pair<const char*, std::string> attributes[] = {
                {"component", SignatureText(qov::COMPONENT_FROM_VERROR(error->GetError()))},
                {"error", errorString.ToUTF8()},
                {"error_description", errorDescription.ToUTF8()},
                {"action_description", actionDescription.ToUTF8()},
                {"location", location.ToUTF8()},
                {"task_name", taskName.ToUTF8()},
            };
            for (const auto& [name, value] : attributes) {
                xml += " ";
                xml += name;
                xml += "=\"";
                AppendXMLEscaped(xml, value);
                xml += "\"";
            }
            xml += ">";
            AppendXMLEscaped(xml, dump.ToUTF8());
            xml += "</frame>\n";
        }
        xml += "</error_stack>\n";
    }
    xml += "</error>\n";
    return xml;
}

// --- The report

bool DisplayErrorDialog(VDBLanguageContext* context)
{
    if (context != nullptr && context->AreErrorsQuiet())
        return true;
    qov::VErrorContext* taskErrors = qov::VErrorTaskContext::GetCurrent().GetLastContext();
    if (taskErrors == nullptr || taskErrors->IsEmpty() || taskErrors->GetLastError() == qov::VE_OK)
        return true;
    // While the timer process shows the fatal network error dialog, no other dialog shows: the
    // report waits for it to close; refused, the errors are dropped (and the method aborted when
    // the refusal asks for it).
    if (VZqControllerTask* controller = VZqControllerTask::Get()) {
        bool mustNot = false;
        if (!controller->CanDisplayErrorDialog(true, &mustNot)) {
            if (context != nullptr && mustNot)
                context->Abort(true);
            taskErrors->Flush();
            return false;
        }
    }
    qov::VRefPtr<qov::VErrorContext> errors(new qov::VErrorContext(*taskErrors), false);
    qov::VErrorBase* last = errors->GetLast();
    qov::VTask* task = qov::VTask::GetCurrent();
    if (task != nullptr && task->IsDying()) {
        taskErrors->Flush();
        return false;
    }
    taskErrors->Flush();

    // Without the program's dialog: the stand-in report, and the caller stops the method.
    if (sRunner == nullptr && (context == nullptr || [&] {
            qov::VRefPtr<IZqHTTPResponse> response(context->RetainHTTPResponse(), false);
            return !response || context->HasSOAPContext();
        }())) {
        qov::VString description, action, method;
        int32_t line = 0;
        last->GetErrorDescription(description);
        last->GetActionDescription(action);
        if (context != nullptr)
            context->GetCurrentMethodName(method, false, &line);
        LogErrorMessage(description, action, method, line);
        ReportToStandardError(*errors);
        return false;
    }

    // The formula: the one the error carries, else the current formula of the process.
    qov::VString formula;
    int32_t begin = -1, end = -1;
    bool hasFormula = false;
    if (auto* formulaError = dynamic_cast<VErrorZq_formula*>(last)) {
        formula = formulaError->GetFormulaText();
        begin = formulaError->GetRangeStart();
        end = formulaError->GetRangeEnd();
        hasFormula = true;
    } else if (context != nullptr && context->GetCurrentBlock() != nullptr &&
               context->GetCurrentBlock()->GetCurrentFormula() != nullptr) {
        CTokens2Text writer(context->GetCurrentBlock()->GetCurrentFormula(), nullptr, false, false, false);
        writer.GetText(formula);
        hasFormula = !formula.IsEmpty();
    }
    qov::VString description, action, method;
    int32_t line = 0;
    last->GetErrorDescription(description);
    last->GetActionDescription(action);
    const bool withLine = context != nullptr && context->GetCurrentMethodName(method, false, &line);
    qov::VString identifier = method;
    identifier += qov::VString(";");
    identifier.AppendLong(line);
    identifier += qov::VString(";");
    identifier += description;

    qov::VRefPtr<IZqHTTPResponse> response(context != nullptr ? context->RetainHTTPResponse() : nullptr, false);
    if (!response || context->HasSOAPContext()) {
        LogErrorMessage(description, action, method, line);
        qov::VRefPtr<qov::VJSONObject> report(new qov::VJSONObject, false);
        report->SetProperty(qov::VString("errMess"), qov::VJSONValue(description));
        report->SetProperty(qov::VString("actionMess"), qov::VJSONValue(action));
        report->SetProperty(qov::VString("location"), qov::VJSONValue(method));
        report->SetProperty(qov::VString("locationLine"), qov::VJSONValue(qov::Real(line)));
        report->SetProperty(qov::VString("errorIdentifier"), qov::VJSONValue(identifier));
        if (hasFormula && !formula.IsEmpty()) {
            report->SetProperty(qov::VString("formula"), qov::VJSONValue(formula));
            report->SetProperty(qov::VString("formulaError_begin"), qov::VJSONValue(qov::Real(begin)));
            report->SetProperty(qov::VString("formulaError_end"), qov::VJSONValue(qov::Real(end)));
        } else if (hasFormula) {
            // A formula error with an empty text still names the plain dialog.
        }
        // No design mode yet: Edit stays off. Trace when the process can be traced.
        report->SetProperty(qov::VString("canTrace"), qov::VJSONValue::MakeBool(context != nullptr && context->CanTrace()));
        report->SetProperty(qov::VString("canEdit"), qov::VJSONValue::MakeBool(false));
        report->SetProperty(qov::VString("canAbort"), qov::VJSONValue::MakeBool(context != nullptr));
        const int32_t choice = VErrorDialogDelegate::Show(context, report.Get(), errors.Get());
        switch (choice) {
            case kErrorActionTrace:
                // The method goes on in the debugger: it stops before its next line.
                if (context != nullptr)
                    context->Trace(kTraceReasonProcessMenu);
                break;
            case kErrorActionContinue:
                break;
            case kErrorActionEdit:
                if (context != nullptr && context->GetCurrentBlock() != nullptr)
                    context->GetCurrentBlock()->SetEditRequest(true);
                break;
            case kErrorActionDebug:
                // Break into the system debugger only when one is attached: without one the break
                // would end the program. Otherwise it is an abort.
                if (DebuggerAttached()) {
                    std::raise(SIGTRAP);
                    break;
                }
                [[fallthrough]];
            default:
                if (context != nullptr)
                    context->Abort(false);
                break;
        }
        return false;
    }

    // A web process answering an HTTP request: the error page, and the method stops.
    if (response->AcceptsErrorStack()) {
        response->SetErrorStack(errors.Get());
    } else {
        qov::VString text = action.IsEmpty() ? formula : action;
        response->SendErrorFromXml(MakeXMLErrorDescription(method, line, withLine, description, text, errors.Get()));
    }
    context->Abort(false);
    return false;
}

void NotifyStoredProcError(int32_t methodID, int16_t number)
{
    qov::VString method;
    if (methodID != 0) {
        if (VZqDatabase* database = VZqDatabase::GetApplicationDatabase()) {
            VZqDatabase::MethodInfo info;
            info.name = &method;
            if (!database->GetMethodInfo(methodID, info))
                method.Clear();
        }
    }
    if (number == 0)
        return;
    qov::VString text;
    if (number > 1000)
        gs(text, 35, number - 1000);
    else if (number >= 1)
        gs(text, 29, number);
    else if (number >= -20000)
        text.AppendLong(number);
    else
        gs(text, 159, -int32_t(number) - 20000);
    qov::VString message;
    gs(message, 100, 11);
    message.ExchangeRawString(qov::VString("^0"), text, 1, 1);
    message.ExchangeRawString(qov::VString("^1"), method, 1, 1);
    InstallNotification(message, true);
}

void InstallNotification(const qov::VString& text, bool attention)
{
    if (text.IsEmpty())
        return;
    // The system's notifications are the log's records here; one that asks for attention is a
    // warning.
    qov::VProcessLogger::Get()->Log(kZqRuntimeComponent, attention ? qov::EML_Warning : qov::EML_Information, text,
                                    qov::VE_OK);
}

void InstallNotification(int32_t list, int32_t index, bool attention)
{
    qov::VString text;
    gs(text, list, index);
    if (text.IsEmpty()) {
        char missing[48];
        std::snprintf(missing, sizeof missing, "STR# %d,%d", int(list), int(index));
        text = qov::VString(missing);
    }
    InstallNotification(text, attention);
}
