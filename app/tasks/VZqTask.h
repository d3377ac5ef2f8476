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
}

class VZqTask;
class VZqWorker;
// A listener of resource changes: the resource's type and id, and what happened to it.
using ZqResourceCallback = void (*)(qov::OsType type, qov::sLONG id, qov::sWORD action);
// The procedure a process runs, with its startup parameter.
using ZqTaskProc = void (*)(VZqTask* process, qov::IRefCountable* parameter);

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
    // added; null when the engine gives none).
    CDBZqContext* GetDBZqContext();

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
    // output), and when the process serves a posted abort (its language context).
    using AbortHandler = void (*)(VZqTask* process);
    static void SetAbortHandler(AbortHandler handler);
    static void SetAbortRequestHandler(AbortHandler handler);
    // What the layers above do when a process closes, on the process (its resource listeners go).
    static void SetCloseHandler(AbortHandler handler);
    static void CallCloseHandler(VZqTask* process);

private:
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
    VZqWorker* fWorker = nullptr;               // retained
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
};

// The process of the current toolbox task. A task that no process was made for (the main task of
// a tool, a thread the toolbox adopted) gets one on first use, numbered from the toolbox task's
// reference number (1 for the main task) and named after the task.
VZqTask* GetCurrentZqTask();

// The login user and the host name of the machine, for the identity other processes see.
qov::VString GetSystemLoginUserName();
qov::VString GetSystemHostName();
