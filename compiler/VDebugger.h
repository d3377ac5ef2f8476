// The debugger of the interpreted language: one per database (VDebugger), one debug context per
// process (VDebugContext) that records why the process is traced and holds its debug window.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/fenestra/VHeadlessAnswers.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

// Why a trace was requested.
enum eTraceReason : int32_t {
    kTraceReasonProcessStart = 0,   // the process was started with the trace option
    kTraceReasonTraceCommand = 1,   // the TRACE command ran
    kTraceReasonProcessMenu = 2,    // the trace entry of a process was chosen
};

// The commands of the debug window that let a stopped process go on.
enum eDebugCommand : int32_t {
    kDebugCommandAbort = 1000,
    kDebugCommandContinue = 1001,
    kDebugCommandStepInto = 1002,
    kDebugCommandNoTrace = 1007,
};

class VDebugContext;

// The debugger of one database's interpreted language; the language roots of the database share it.
class VDebugger : public qov::VObject, public qov::IRefCountable {
public:
    VDebugger() = default;
    // A new debug context for a process of the database (a reference for the caller).
    VDebugContext* CreateContext();
};

// The window a process stops in while it is traced: the method and line it stopped before and the
// reason. Headless, showing it records the stop and takes the command a test queued (kept in
// GetAnswers), else continue.
class VDebugWindow {
public:
    const qov::VString& GetMethodName() const { return fMethod; }
    int32_t GetLine() const { return fLine; }
    const qov::VString& GetReason() const { return fReason; }
    bool IsHidden() const { return fHidden; }

    // The stops shown, "<method>:<line> <reason>", and the commands they are answered with.
    static qov::VHeadlessAnswers<int32_t>& GetAnswers();

private:
    friend class VDebugContext;
    // Shows the stop and waits for the command that lets the process go on.
    int32_t _Run(const qov::VString& method, int32_t line, const qov::VString& reason);

    qov::VString fMethod;
    int32_t fLine = 0;
    qov::VString fReason;
    bool fHidden = true;
};

// The debug state of one process: whether a trace was requested and why, the debug window it
// stopped in (shown, or hidden and kept for the next stop).
class VDebugContext : public qov::VObject, public qov::IRefCountable {
public:
    explicit VDebugContext(VDebugger* debugger);
    ~VDebugContext() override;

    // Requests a trace: the process stops before its next line. A TRACE command does nothing
    // while TRACE commands are ignored.
    void Trace(eTraceReason reason);
    // The NO TRACE command, an abort.
    void NoTrace() { fTraceRequested = false; }
    bool IsTraceRequested() const { return fTraceRequested.load(std::memory_order_relaxed); }
    // The reason shown for the stop, empty when none.
    void GetTraceReason(qov::VString& outReason) const { outReason = fReason; }
    void ClearTraceReason() { fReason.Clear(); }
    bool IgnoresTraceCommands() const { return fIgnoreTraceCommands; }

    // The process is about to run that line of that method with a trace requested: it stops in
    // its debug window until a command lets it go on, and answers the command. Continue and no
    // trace clear the request; step into keeps it (the next line stops again) and traces the
    // processes the line starts; abort clears it, the caller aborts the process.
    int32_t StopBeforeLine(const qov::VString& method, int32_t line);
    // Whether the process is stopped in its debug window.
    bool IsShowingDebugWindow() const { return fShowing; }

    // The debug window shown for the process (not owned by the caller), none when hidden.
    const VDebugWindow* GetDebugWindow() const { return fWindow.get(); }
    // Hides the debug window and keeps it for the next stop; nothing without one.
    void HideDebugWindow();
    // Closes the kept debug window (and a shown one): the process's windows go or it ends.
    void DisposeSavedTraceWindow();
    bool HasSavedTraceWindow() const { return fSavedWindow != nullptr; }

    // The text of a reason: item reason + 1 of the program's list 870 through the source the
    // application installs; none installed gives an empty text.
    using ReasonTextSource = std::function<qov::VString(int32_t item)>;
    static void SetReasonTextSource(ReasonTextSource source);

private:
    VDebugger* fDebugger;  // held
    std::atomic<bool> fTraceRequested{false};   // another process may ask for a trace
    bool fIgnoreTraceCommands = false;
    bool fShowing = false;
    qov::VString fReason;
    std::unique_ptr<VDebugWindow> fWindow;
    std::unique_ptr<VDebugWindow> fSavedWindow;
};
