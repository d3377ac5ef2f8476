// A process of the application as the database binding sees it: number, name, engine context.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VTask;
class VUUID;
}

class IZqProcessConnection;
class VZqTask;
class VZqWorker;
// A listener of resource changes: the resource's type and id, and what happened to it.
using ZqResourceCallback = void (*)(qov::OsType type, qov::sLONG id, qov::sWORD action);
// The procedure a process runs, with its startup parameter.
using ZqTaskProc = void (*)(VZqTask* process, qov::IRefCountable* parameter);

// Option bits of a new process.
enum : uint32_t {
    kZqTaskMayConnect = 0x01,        // its engine context may talk to a server
    kZqTaskBaseWindow = 0x02,        // it gets a base window
    kZqTaskBaseContext = 0x04,       // the database makes its base context first
    kZqTaskLanguageContext = 0x08,   // the database gives it its language contexts
    kZqTaskTraceOnStart = 0x10,      // tracing starts on its first statement (with 0x08 only)
    kZqTaskNoResourceFile = 0x20,    // a cooperative process starts with no current resource file
    kZqTaskWaitForStart = 0x40,      // the creator waits until the process started or failed to
    kZqTaskPreemptive = 0x80,        // the process runs on a thread of its own
    kZqTaskWorker = 0x100,           // set on the processes of workers
};

// What a process holds in the layers above the tasks (its contexts in the open database, its
// windows): they make it when the process starts and let go of it when the process closes, sleeps
// long or is aborted. The application installs one; without it processes run with none of it.
class IZqProcessRuntime {
public:
    virtual ~IZqProcessRuntime() = default;
    // Before the procedure, on the new process: what its option bits ask for (base context,
    // language contexts, base window). False fails the start: the procedure does not run.
    virtual bool StartProcess(VZqTask* process) = 0;
    // The procedure returned: the language context is reset and the base window hidden.
    virtual void ProcessReturned(VZqTask* process) = 0;
    // The process ends (also after a failed start): everything it holds is let go of.
    virtual void CloseProcess(VZqTask* process) = 0;
    // On the process's own task, before a sleep of that many milliseconds (0 or less: a pause).
    virtual void WillSleep(VZqTask* process, int32_t duration) = 0;
    // A posted abort is served: the process's language context aborts.
    virtual void AbortLanguage(VZqTask* process) = 0;
    // The process falls asleep or wakes: its SQL session, when it has one, is told; its answer,
    // else 0.
    virtual int32_t OnSleepOrWakeUpSQL(VZqTask* process, bool sleeping) = 0;
    // A cooperative process waiting for work runs one pass of its event loop (its windows' events,
    // about a second at most when idle; a posted message wakes it). False when there is no event
    // loop to run: the caller then waits itself.
    virtual bool RunEventLoopPass(VZqTask* process) { return false; }
};

// The startup parameter of a method process: the method its worker calls.
class VTaskStartupParameters_zqmethod : public qov::VObject, public qov::IRefCountable {
public:
    explicit VTaskStartupParameters_zqmethod(const qov::VString& method) : fMethod(method) {}
    const qov::VString& GetMethodName() const { return fMethod; }

private:
    qov::VString fMethod;
};

class VZqTask : public qov::VObject, public qov::IRefCountable {
public:
    // Start states.
    enum { kStartPending = 0, kStartFailed = 1, kStartRunning = 2, kStartReturned = 3 };

    // A process over a toolbox task (not retained: the task outlives its process object).
    VZqTask(qov::VTask* task, int32_t number, const qov::VString& name);
    // A process of the task manager: it keeps the task, the parameter and the login token.
    VZqTask(int32_t number, qov::VTask* task, ZqTaskProc procedure, int32_t type, uint32_t options,
            qov::IRefCountable* loginToken, qov::IRefCountable* parameter, VZqWorker* worker = nullptr);
    ~VZqTask() override;

    qov::VTask* GetTask() const { return fTask; }
    int32_t GetNumber() const { return fNumber; }
    void GetTaskName(qov::VString& outName) const { outName = fName; }
    const qov::VString& GetTaskName() const { return fName; }

    // The engine context of the process, made on first use from the engine manager (no reference
    // added; null when the engine gives none): the engine's context of inID when one is given,
    // local to this client with inLocalOnly.
    CDBZqContext* GetDBZqContext(const qov::VUUID* inID = nullptr, bool inLocalOnly = false);

    // Makes this the process of the current toolbox task (null to forget it).
    static void SetCurrent(VZqTask* task);

    // --- What the task manager keeps
    // Never reused while the program runs; 0 for a process the task manager did not make.
    uint32_t GetUniqueID() const { return fUniqueID; }
    int32_t GetType() const { return fType.load(); }
    void SetType(int32_t type) { fType.store(type); }
    uint32_t GetOptions() const { return fOptions; }
    int32_t GetStartState() const { return fStartState.load(); }
    void SetStartState(int32_t state) { fStartState.store(state); }
    ZqTaskProc GetProcedure() const { return fProcedure; }
    qov::IRefCountable* GetParameter() const { return fParameter; }
    // The worker the process serves (not retained for the caller), null for most processes.
    VZqWorker* GetWorker() const { return fWorker; }
    bool IsHidden() const { return fHidden.load(); }
    // Whether the process shows no progress messages (see StMessageOffSetter).
    bool GetMessagesOff() const { return fMessagesOff.load(); }
    void SetMessagesOff(bool off) { fMessagesOff.store(off); }
    void SetHidden(bool hidden) { fHidden.store(hidden); }
    // The identity the process acts under (a new reference), null when it has none.
    qov::IRefCountable* RetainLoginToken() const;
    void SetLoginToken(qov::IRefCountable* token);

    // --- Requests any task may post; the process serves them itself at its next check
    // Bits of the pending requests.
    enum : int32_t { kAbortRequested = 1 << 1, kSleepRequested = 1 << 2 };
    // Kills the process's worker and its task, and wakes it wherever it waits.
    void Abort();
    // A sleep of that many milliseconds (nothing for 0 or less); a freeze until woken.
    void AskToSleep(int32_t duration);
    void AskToFreeze();
    void ClearAskToFreeze();
    int32_t GetPendingRequests() const { return fPending.load(); }
    // Run by the process between statements and while it waits: a posted sleep or freeze first,
    // else a posted abort.
    void CheckThingsToDo();
    // On the process's own task: sleeps that long (user state 1), or for 0 or less pauses (user
    // state 2) until its message-queue event is set; a task already in a user state keeps it.
    void FreezeOrSleep(int32_t duration);

    // --- The window the process's next Open window command opens with an empty title or an empty
    // rectangle: the title and size a form left for it (empty and -1 for none). The process's own.
    void SetPendingWindow(const qov::VString& title, int16_t width, int16_t height)
    {
        fPendingTitle = title;
        fPendingWidth = width;
        fPendingHeight = height;
    }
    void ClearPendingWindow() { SetPendingWindow(qov::VString(), -1, -1); }
    const qov::VString& GetPendingWindowTitle() const { return fPendingTitle; }
    int16_t GetPendingWindowWidth() const { return fPendingWidth; }
    int16_t GetPendingWindowHeight() const { return fPendingHeight; }

    // --- Resource change notifications: queued by any task, delivered by the process itself
    // Appends a notification to the process's queue, under the process's lock.
    void PostResourceNotification(ZqResourceCallback callback, qov::OsType type, qov::sLONG id, qov::sWORD action);
    // On the process: takes what is queued under the lock, then delivers it oldest first without
    // the lock, so that what the callbacks post waits for the next call.
    void ExecuteResourceNotifications();
    // The process closes: its pending notifications go.
    void DropResourceNotifications();
    size_t CountResourceNotifications() const;

    // What the layers above do when a process is aborted (the priority events, web input and
    // output).
    using AbortHandler = void (*)(VZqTask* process);
    static void SetAbortHandler(AbortHandler handler);
    // What the layers above do when a process closes, on the process (its resource listeners go).
    static void SetCloseHandler(AbortHandler handler);
    static void CallCloseHandler(VZqTask* process);

    // --- What the process holds above the tasks
    static void SetRuntime(IZqProcessRuntime* runtime);
    static IZqProcessRuntime* GetRuntime();
    // Lets go of what the process holds, in order: its contexts and windows (the runtime), its
    // engine context, then its login token and startup parameter. Run once, at its end.
    void Close();
    // Forwards a sleep or wake-up notice to the process's SQL session; 0 without one.
    int32_t OnSleepOrWakeUpSQL(bool sleeping);
    // Gives a process that serves no worker a volatile one, named after it.
    void MakeVolatileWorkerIfNecessary();

    // --- The process's connection to its peer (not owned: the connection outlives its use here,
    // and whoever sets one clears it before the connection goes). Setting one writes the process's
    // number into it; the process's end closes it.
    void SetClientConnectionID(IZqProcessConnection* connection);
    IZqProcessConnection* GetClientConnection() const;
    // The peer's IP address of that connection, empty without one.
    void GetClientIP(qov::VString& outAddress) const;
    // Never a stored procedure, and no client id, in this program.
    bool IsStoredProcedure() const { return false; }
    int32_t GetClientID() const { return 0; }

    // --- The drag in progress in the process (a retained reference to the forms' drag context),
    // none outside a drag.
    void SetDragContext(qov::IRefCountable* context);
    // A new reference, null when none.
    qov::IRefCountable* RetainDragContext() const;

private:
    // Holds value in a retained slot under the process lock, letting go of the one before.
    void _ReplaceHeld(qov::IRefCountable*& ioSlot, qov::IRefCountable* value);

    qov::VTask* fTask;
    int32_t fNumber;
    qov::VString fName;
    CDBZqContext* fContext = nullptr;
    bool fOwnsTask = false;                   // one reference on the task
    uint32_t fUniqueID = 0;
    std::atomic<int32_t> fType{0};
    uint32_t fOptions = 0;
    std::atomic<int32_t> fStartState{kStartPending};
    ZqTaskProc fProcedure = nullptr;
    qov::IRefCountable* fParameter = nullptr;   // retained
    mutable std::mutex fLock;                   // guards the login token and the notifications
    qov::IRefCountable* fLoginToken = nullptr;  // retained
    std::atomic<bool> fHidden{false};
    std::atomic<bool> fMessagesOff{false};
    VZqWorker* fWorker = nullptr;               // retained; set before the process runs or by itself
    std::atomic<int32_t> fPending{0};           // kAbortRequested, kSleepRequested
    std::atomic<int32_t> fSleepDuration{0};     // milliseconds; -1 for a freeze
    qov::VString fPendingTitle;
    int16_t fPendingWidth = -1, fPendingHeight = -1;
    struct ResourceNotification {
        ZqResourceCallback fCallback;
        qov::OsType fType;
        qov::sLONG fID;
        qov::sWORD fAction;
    };
    std::deque<ResourceNotification> fResMessages;   // oldest first
    IZqProcessConnection* fClientConnection = nullptr;   // guarded by fLock
    qov::IRefCountable* fDragContext = nullptr;          // retained, guarded by fLock
    std::atomic<bool> fClosed{false};
};

// The process of the current toolbox task. A task that no process was made for (the main task of
// a tool, a thread the toolbox adopted) gets one on first use, numbered from the toolbox task's
// reference number (1 for the main task) and named after the task.
VZqTask* GetCurrentZqTask();

// Turns the current process's messages off (or on) for a scope, and back as they were when the
// scope ends in the same process. Nothing on a thread of its own or outside a process.
class StMessageOffSetter : public qov::VObject {
public:
    explicit StMessageOffSetter(bool off);
    ~StMessageOffSetter() override;

private:
    int32_t fNumber = -1;
    bool fSaved = false;
};

// The login user and the host name of the machine, for the identity other processes see.
qov::VString GetSystemLoginUserName();
qov::VString GetSystemHostName();
