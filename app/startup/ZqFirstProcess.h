// The first process of a cycle: it opens the cycle's database, runs its startup method and serves
// events until the program quits; and the close sequence that ends a cycle.
#pragma once

#include "platform/fundo/base/Types.h"

namespace qov {
class IRefCountable;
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

// The close sequence between two cycles: runs "On Exit" in its own process when the database has
// one, tells the host the database will close, asks every other process to end (13 seconds at
// most), ends the first process and releases the open database. Runs on the main thread.
void ferme(IZqFirstProcessHost& inHost);
