// The debugger and the debug contexts of processes.
#include "compiler/VDebugger.h"

#include <mutex>

#include "app/tasks/VZqTaskManager.h"
#include "platform/fundo/logging/VProcessLogger.h"

using namespace qov;

namespace {

std::mutex sSourceLock;

VDebugContext::ReasonTextSource& ReasonSource()
{
    static VDebugContext::ReasonTextSource source;
    return source;
}

}  // namespace

VDebugContext* VDebugger::CreateContext()
{
    return new VDebugContext(this);
}

VHeadlessAnswers<int32_t>& VDebugWindow::GetAnswers()
{
    static VHeadlessAnswers<int32_t> answers;
    return answers;
}

int32_t VDebugWindow::_Run(const VString& method, int32_t line, const VString& reason)
{
    fMethod = method;
    fLine = line;
    fReason = reason;
    fHidden = false;
    VString shown = method;
    shown += VString(":");
    shown.AppendLong(line);
    if (!reason.IsEmpty()) {
        shown += VString(" ");
        shown += reason;
    }
    VProcessLogger::Get()->Log('ZqDB', EML_Information, VString("debugger stop ") + shown);
    return GetAnswers().Show(shown).value_or(kDebugCommandContinue);
}

VDebugContext::VDebugContext(VDebugger* debugger) : fDebugger(RetainRefCountable(debugger)) {}

VDebugContext::~VDebugContext()
{
    fTraceRequested = false;
    DisposeSavedTraceWindow();
    ReleaseRefCountable(&fDebugger);
}

void VDebugContext::SetReasonTextSource(ReasonTextSource source)
{
    std::lock_guard<std::mutex> lock(sSourceLock);
    ReasonSource() = std::move(source);
}

void VDebugContext::Trace(eTraceReason reason)
{
    if (reason == kTraceReasonTraceCommand && fIgnoreTraceCommands)
        return;
    fTraceRequested = true;
    ReasonTextSource source;
    {
        std::lock_guard<std::mutex> lock(sSourceLock);
        source = ReasonSource();
    }
    fReason = source ? source(int32_t(reason) + 1) : VString();
}

int32_t VDebugContext::StopBeforeLine(const VString& method, int32_t line)
{
    if (!fTraceRequested)
        return kDebugCommandContinue;
    if (!fWindow)
        fWindow = fSavedWindow ? std::move(fSavedWindow) : std::make_unique<VDebugWindow>();
    fShowing = true;
    const int32_t command = fWindow->_Run(method, line, fReason);
    fShowing = false;
    fReason.Clear();
    switch (command) {
        case kDebugCommandStepInto:
            stopnewprocess = true;
            break;
        case kDebugCommandAbort:
        case kDebugCommandNoTrace:
        case kDebugCommandContinue:
        default:
            fTraceRequested = false;
            break;
    }
    return command;
}

void VDebugContext::HideDebugWindow()
{
    if (!fWindow || fShowing)
        return;
    fWindow->fHidden = true;
    fSavedWindow = std::move(fWindow);
}

void VDebugContext::DisposeSavedTraceWindow()
{
    fSavedWindow.reset();
    if (!fShowing)
        fWindow.reset();
}
