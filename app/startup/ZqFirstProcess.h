// The first process of a cycle: it opens the cycle's database, runs its startup method and serves
// events until the program quits; and the close sequence that ends a cycle.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/tasks/VMessage.h"

namespace qov {
class IRefCountable;
class VJSONArray;
class VString;
class VTask;
}  // namespace qov
class VDatabaseStartupParameters;
class VZqDatabase_application;
class VZqTask;
class VZqCommand;

// What the first process needs of the application object.
class IZqFirstProcessHost {
public:
    virtual ~IZqFirstProcessHost() = default;
    // The parameters of the cycle (a new reference), which the host then forgets; null when the
    // cycle has nothing to open.
    virtual VDatabaseStartupParameters* ForgetNextStartupParameters() = 0;
    // The database named could not be opened: the program reports why and ends with status 1.
    virtual void ReportStartupFailure(const qov::VString& inReason) = 0;
    // The database is open (null: it was released by the close sequence).
    virtual void DatabaseOpened(VZqDatabase_application* inDatabase) = 0;
    // The close sequence is about to release the open database: nothing of the host may use it
    // from here on.
    virtual void DatabaseWillClose(VZqDatabase_application* inDatabase) {}
    // Sets the quit flags; the main thread then runs the close sequence.
    virtual void QuitAsynchronously() = 0;
    virtual bool IsQuitting() const = 0;
    // An unclean close ends the program: the restart that was pending, if any, is dropped.
    virtual void ForgetRestart() {}
    // The first process starts: the Open Recent menu lists the recent databases again.
    virtual void UpdateOpenRecentMenu() {}
    // An application command the first process received; true when handled. Without an
    // application that runs commands, 'QUIT' quits.
    virtual bool ProcessZqCommand(VZqCommand* inCommand);
};

// The number of the first process.
constexpr qov::sLONG kZqFirstProcessNumber = 1;

// Starts the first process for the host (which outlives the cycle); false when it cannot start.
bool StartFirstProcess(IZqFirstProcessHost& inHost);
// The body of the first process.
void premieretache(VZqTask* inProcess, qov::IRefCountable* inParameter);
// The open database of the cycle, null while none is open (not retained).
VZqDatabase_application* GetOpenZqDatabase();

// The flags the first process and the close sequence share.
extern std::atomic<bool> quit;                  // the processes are leaving
extern std::atomic<bool> peutquit;              // the first process allows the quit
extern std::atomic<bool> dejacallexitproc;      // the On Exit process runs
extern std::atomic<bool> fermepourquit;         // the close ends the program (no restart)
extern std::atomic<bool> okkillpremieretache;   // the first process may end
extern std::atomic<bool> instartup;             // a start-up method runs
// Starts of the close sequence's kill and abort waits, in ticks.
extern std::atomic<uint32_t> gTimeToKill_t0;
extern std::atomic<uint32_t> gTimeToAbortExecution_t0;

// The engine's indexing warnings, shown in the "WARNINGS" dialog by the task the message is posted
// to.
class VDisplayIndexingWarningMessage : public qov::VMessage {
public:
    explicit VDisplayIndexingWarningMessage(qov::VJSONArray* inWarnings);   // retained; null allowed
    // The text the dialog's object "C_objMessages" shows: {"warnings": [...]}.
    qov::VString GetMessagesText() const;

protected:
    ~VDisplayIndexingWarningMessage() override;
    void DoExecute() override;

private:
    qov::VJSONArray* fWarnings;
};

// Waits while the engine builds the database's indexes, with a progress window the user may stop.
void WaitForIndexes(VZqDatabase_application& inDatabase);
// Runs the start-up method of the open database in the first process, the first process marked
// busy meanwhile: 1.
int16_t CallStartup(VZqDatabase_application* inDatabase);
// The open database's startup status: 0 none, 1 its start-up methods run, 2 they ran, 3 skipped.
int16_t GetZqStartupStatus();

// The close sequence between two cycles, on the main thread: every other process is asked to
// close its windows, On Exit runs in a process of its own (once, and only when the startup got that
// far), then every process but the timer and service processes is asked to abort, in rounds, for
// 780 ticks at most (longer while a form holds the quit up); those still alive are frozen. The
// first process is asked to abort after 600 ticks and frozen after 780. A clean close releases the
// open database; an unclean one leaves it, drops a pending restart and answers false. The engine
// and the settings are written in both cases.
bool ferme(IZqFirstProcessHost& inHost);
// Asks a process to abort without waiting; false when there is no such process.
bool aborttask_async(int32_t inNumber);
// Asks a process to abort and waits 20 s at most for its end; false when there is no such process.
bool aborttask(int32_t inNumber);
// Ends the timer process, waiting 30 s at most.
void AbortControlerTask();
// True for a clean close; otherwise drops the pending restart, marks the close as a quit and
// answers false.
bool CheckQuitMode(IZqFirstProcessHost& inHost, bool inClean);
// Runs On Exit in a process of its own and waits for it.
void CallExitProc();
// Restarts both waits of the close sequence (when the program needs more time to quit).
void SetTimeToKill_t0(uint32_t inTicks);
// The clock of the close sequence's waits, in ticks (null: the scheduler's tick count).
void SetCloseSequenceTickClock(std::function<uint32_t()> inClock);
