// The timer process (type -25), which does the application's periodic work for its whole life,
// and the utility process (type -7), which takes the events that need a process of their own.
//
// Both reach the application and its open database through IZqControllerHost, which the
// application installs at start; without a host they run their loops and do no periodic job.
//
// The utility process of the desktop platforms also received the system's scripting events; Linux
// has none, so its loop takes the messages posted to its task and ends after ten idle minutes.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/sync/VSyncEvent.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VUUID.h"

class VZqTask;

// Process types of the two system processes.
enum : int32_t { kZqTimerProcessType = -25, kZqUtilityProcessType = -7 };

// What the timer and utility processes need of the application and its open database.
class IZqControllerHost {
public:
    virtual ~IZqControllerHost() = default;

    virtual bool IsApplicationRunning() const = 0;
    virtual bool IsQuitting() const = 0;

    // --- The open database as a client of a server
    // The identity the server gave this client; false when it has none.
    virtual bool GetServerUserUUID(qov::VUUID& outUUID) const = 0;
    // Server clock minus this machine's clock, in milliseconds.
    virtual int64_t GetServerTimeDelta() const = 0;
    // The startup parameters of the open database cloned for a restart (a new reference), or null.
    virtual qov::IRefCountable* CloneStartupParametersForRestart() = 0;
    virtual void ShowServerShutdownProgress(const qov::VTime& inTime, int32_t inUserCount,
                                            const qov::VString& inMessage) = 0;
    virtual void TerminateServerShutdownProgress() = 0;

    // The application's server-shutdown signal; a receiver may clear ioQuit.
    virtual void SignalServerShutdown(const qov::VValueBag& inNotice, qov::IRefCountable* inRestartParameters,
                                      bool* ioQuit) = 0;
    // Restarts once the current cycle has closed, on the given parameters (null: the same ones).
    virtual void RestartAsynchronously(qov::IRefCountable* inParameters) = 0;
    // A localized text of the application by its key (the key itself when none is known).
    virtual void GetLocalizedString(const char* inKey, qov::VString& outText) const = 0;
    // A time in the user's format.
    virtual void FormatTime(const qov::VTime& inTime, qov::VString& outText) const = 0;

    // --- Periodic work of the timer process
    virtual void IdleWindows() {}
    virtual void IdleProgress() {}
    virtual void IdleBackup() {}
    virtual void WashPictureCaches() {}
    virtual void CheckStructure() {}
    virtual void IdleMonitor() {}
    virtual void IdleToolbars() {}
    // Whether a form of the utility process keeps it alive although it is idle.
    virtual bool UtilityProcessHoldsForm() const { return false; }

    // Quits the application once the current cycle has closed.
    virtual void QuitAsynchronously() {}

    // --- The critical network error
    // The open database, when there is one, has lost its connection to its server.
    virtual void MarkDatabaseConnectionLost() {}
    // Shows the fatal network error dialog in the timer process and returns once it is closed.
    // The dialog sets the event (never null) when it closes; a program without that dialog sets
    // it at once, so that the processes waiting for it go on.
    virtual void ShowNetworkFatalErrorDialog(qov::VError /*inError*/, qov::VSyncEvent* inEvent) { inEvent->Set(); }
};

class VZqControllerTask : public qov::VObject, public qov::IRefCountable {
public:
    // The host the two processes serve (not owned; null to forget it).
    static void SetHost(IZqControllerHost* inHost);
    static IZqControllerHost* GetHost();

    // Starts the timer process unless it runs, and waits for its start; whether it runs.
    static bool StartTask();
    // Kills the timer process and, with a timeout, waits at most that long for its end (never
    // when called from the timer process itself).
    static void KillTask(int32_t inTimeoutMs);
    static int32_t GetProcessID();   // -1 when none
    static VZqControllerTask* Get(); // not retained; null when the timer process does not run

    // The timer process switches to its database loop at its next round.
    void StartUsingDatabase();
    // Waits, running the caller's messages in rounds of 50 ms, until the database loop is left.
    void StopUsingDatabase();
    bool IsUsingDatabase() const { return fUsingDatabase.load(); }

    // --- The critical network error and the error dialogs of the other processes
    // The application's critical network error: the timer process shows the fatal network error
    // dialog once (a second signal while it shows is ignored) and runs no periodic job until its
    // next database loop. Nothing without a timer process.
    static void SignalCriticalNetworkError(qov::VError inError);
    // Whether a process may show its own error dialog now. Before any critical network error:
    // true. From the timer process itself while the error stands: false, outMustNot false. Else
    // true once the fatal network error dialog is closed: with inWait the caller waits for that
    // (a process of the main thread yields to the others meanwhile), without it only tests; while
    // the error stands and the application quits, false. outMustNot (may be null) is the opposite
    // of the answer in those cases: the caller then aborts its method.
    bool CanDisplayErrorDialog(bool inWait, bool* outMustNot);
    bool HasNetworkFatalError() const { return fNetworkFatalError.load(); }

    // A server shutdown notice (the "server_shutdown" signal mail of a remote client).
    static void ServerShutdownNotification(const qov::VValueBag& inNotice);

    // Ticks (1/60 s) of the program's clock.
    static uint32_t GetTicks();

    // Periods of the periodic jobs, in ticks.
    static constexpr uint32_t kPictureWashPeriod = 36000;
    static constexpr uint32_t kStructureCheckPeriod = 60;
    static constexpr uint32_t kBackupCheckPeriod = 120;

private:
    VZqControllerTask();
    ~VZqControllerTask() override;

    static void _RunProc(VZqTask* inProcess, qov::IRefCountable* inParameter);
    void _Run(VZqTask* inProcess);
    void _RunWithoutDatabase(VZqTask* inProcess);
    void _RunWithDatabase(VZqTask* inProcess);
    bool _WaitNextEvent(VZqTask* inProcess);
    void _PeriodicJobs(IZqControllerHost* inHost);
    void _NetworkFatalError(qov::VError inError);
    bool _IsCurrentProcess() const;

    std::atomic<int32_t> fProcessNumber{-1};
    std::atomic<bool> fUsingDatabase{false};
    std::atomic<bool> fRunningWithDatabase{false};
    uint32_t fNextPictureWash;
    uint32_t fNextStructureCheck;
    uint32_t fLastBackupCheck = 0;
    // Set from the first critical network error on; reset while the fatal network error dialog
    // shows, set when it closes. Never replaced once made.
    std::atomic<qov::VSyncEvent*> fNetworkErrorEvent{nullptr};
    std::atomic<bool> fNetworkFatalError{false};
    std::atomic<bool> fHandlingFatalError{false};
};

// --- The utility process
// Starts it unless it runs, the application is not running or a quit is under way; the number of
// the utility process at that moment (-1 when none runs yet).
int32_t LaunchUtilityTask();
int32_t GetUtilityTask();   // -1 when none
void KillUtilityTask();
void UtilityTaskProc(VZqTask* inProcess, qov::IRefCountable* inParameter);
// Ticks without a message after which the utility process ends.
constexpr uint32_t kZqUtilityIdleTicks = 36000;
