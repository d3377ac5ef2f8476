// The application object of the program: start-up (build keys, the database outside the package,
// the startup database), the run, restart and quit, signals and open-URL events.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "app/core/VZqActionUIState.h"
#include "app/core/VZqCoreApplication.h"
#include "app/core/ZqApplicationCommands.h"
#include "app/core/ZqCurrentUser.h"
#include "app/database/VZqFavoritesManager.h"
#include "app/core/ZqBuildKeys.h"
#include "app/core/ZqCommandLine.h"
#include "app/startup/ZqFirstProcess.h"
#include "app/tasks/VZqControllerTask.h"
#include "platform/fundo/tasks/VSignal.h"

namespace qov {
class CComponent;
struct VOpenURLEvent;
}  // namespace qov

class VZqCommand;
class VZqCompilerLibrary;

class VZqApplication : public VZqCoreApplication,
                       public IZqFirstProcessHost,
                       public IZqControllerHost,
                       public IZqActionHandler {
public:
    static VZqApplication* sSingleton;

    VZqApplication();
    ~VZqApplication() override;

    // The core, then the program's services; false (exit status 1) without the 'LDAP' component.
    bool Init(qov::uLONG inOptions) override;
    // Build keys and the startup database; false ends the run (the exit status tells why).
    virtual bool Start();
    // The form of the internal dialog database named by the "custom-dialog" option, shown modal
    // with its "C_DIALOG_PARAM" variable set to the "custom-dialog-param" text; a name that names
    // no form shows nothing.
    void ShowCustomDialogIfNecessary();
    static void ShowCustomDialog(const qov::VString& inName, const qov::VString& inParameter);

    static qov::VString GetVersionText();

    // Restarts on other startup options once the current cycle has closed.
    void RestartAsynchronously(const VZqStartupOptions& inOptions);
    // The startup options the next cycle opens, taken by the cycle.
    std::optional<VZqStartupOptions> ForgetNextStartupOptions();
    const VZqStartupOptions& GetStartupOptions() const { return fStartupOptions; }
    const VZqBuildSettings& GetBuildSettings() const { return fBuildSettings; }
    // The program always runs with its local database engine.
    bool IsEngined() const { return true; }
    bool IsReadOnlyEnginedApplication() const { return fBuildSettings.fReadOnly; }
    void GetEnginedClientInfo(EnginedServerSignature& outSignature) const
    {
        ::GetEnginedClientInfo(fBuildSettings, outSignature);
    }

    // Whether a database is open (an open-URL event then asks before restarting).
    virtual bool IsDatabaseOpen() const { return fOpenDatabase.load() != nullptr; }
    // The database the first process opened, null while none is open (not retained).
    VZqDatabase_application* GetOpenDatabase() const { return fOpenDatabase.load(); }

    // --- The first process's host
    VDatabaseStartupParameters* ForgetNextStartupParameters() override;
    void ReportStartupFailure(const qov::VString& inReason) override;
    // An open database puts the timer process in its database loop; the close takes it out.
    void DatabaseOpened(VZqDatabase_application* inDatabase) override;
    void DatabaseWillClose(VZqDatabase_application* inDatabase) override;
    void QuitAsynchronously() override { VZqCoreApplication::QuitAsynchronously(); }
    bool IsQuitting() const override { return VZqCoreApplication::IsQuitting(); }
    void ForgetRestart() override;
    void UpdateOpenRecentMenu() override;

    // --- Commands
    // A command of the toolbox by name, with the number of its context (0 for none); true when
    // handled.
    virtual bool DoCommandTriggered(const qov::VString& inCommand, qov::sLONG inContext);
    // An application command in the process that received it; true when handled. Commands of
    // another process are posted to it, never run in place.
    bool ProcessZqCommand(VZqCommand* inCommand) override;
    // The standard actions of the application, last of the handler chain.
    bool IAH_InvokeAction(const qov::VString& inAction) override;
    void IAH_GetActionsStatus(VZqActionUIStateCollection& ioStates) override;
    // Asks "SureToQuit"; quits asynchronously when confirmed. False when the user declined.
    bool ConfirmAndQuit();


    // --- The current user (of the current process's login token)
    int32_t GetCurrentUserID() const;
    void GetCurrentUserName(qov::VString& outName) const;
    bool IsCurrentUserDesigner() const;
    bool IsCurrentUserAdmin() const;
    int32_t GetCurrentUserDefaultOwner() const;
    // The same question for the token of a process (none for an unknown process).
    bool IsUserOfProcessAdmin(int32_t inProcess) const;
    // Of the given token, else the current process's.
    bool IsCurrentUserInGroup(int32_t inGroup, IZqLoginToken* inToken = nullptr) const;
    // Group 0 takes everybody; a token that is no login token is nobody.
    bool IsUserOfTokenInGroup(qov::IRefCountable* inToken, int32_t inGroup) const override;
    // The open database's security (not retained); none in a database without users.
    virtual const IZqSecurityManager* GetSecurityManager() const;
    bool HasWriteRights() const { return IsDatabaseOpen(); }
    bool HasViewRights() const { return IsDatabaseOpen(); }

    // --- Databases
    // "" the open database, "/dialzq" the internal dialog database; not retained, null for none.
    qov::VObject* GetDatabaseFromID(const qov::VString& inID) const;
    VZqDatabase_application* GetDatabaseApplication() const { return GetOpenDatabase(); }
    // The open database's resources folder and structure folder; error 650 of 'qov ' without a
    // database or a folder.
    qov::VError GetDBResourcePath(qov::VFilePath& outPath) const;
    qov::VError GetDatabasePath(qov::VFilePath& outPath) const;

    // --- The open database's opening (after every step of the application, posted to each
    // handler's task) and closing (before anything is stopped; each handler has run when it ends).
    using DatabaseSignal = qov::VSignalT<VZqDatabase_application*>;
    DatabaseSignal& GetDatabaseDidOpenSignal() { return fDatabaseDidOpen; }
    DatabaseSignal& GetDatabaseWillCloseSignal() { return fDatabaseWillClose; }

    // --- Recent databases
    // Restarts on the database a recent entry (a shortcut, a structure file or a package) names;
    // with reveal, only shows where it is. A structure that is gone is told to the user.
    void OpenRecentDatabase(const qov::VString& inPath, bool inReveal);
    VZqFavoritesManager& GetFavoritesManager() { return fFavorites; }

    // The compiler library (a new reference), loaded on first demand; null while it is absent.
    VZqCompilerLibrary* RetainCompilerLibrary() const;

    // --- The timer and utility processes' host
    void IdleProgress() override;
    bool IsApplicationRunning() const override { return fControllerHosted.load() && !IsQuitting(); }
    // This program opens its databases with its local engine: it is no client of a server, has no
    // server identity or clock, and receives no server shutdown notices.
    bool GetServerUserUUID(qov::VUUID& outUUID) const override { return false; }
    int64_t GetServerTimeDelta() const override { return 0; }
    qov::IRefCountable* CloneStartupParametersForRestart() override;
    void ShowServerShutdownProgress(const qov::VTime& inTime, int32_t inUserCount,
                                    const qov::VString& inMessage) override;
    void TerminateServerShutdownProgress() override {}
    void SignalServerShutdown(const qov::VValueBag& inNotice, qov::IRefCountable* inRestartParameters,
                              bool* ioQuit) override {}
    void RestartAsynchronously(qov::IRefCountable* inParameters) override;
    void GetLocalizedString(const char* inKey, qov::VString& outText) const override;
    void FormatTime(const qov::VTime& inTime, qov::VString& outText) const override;
    void MarkDatabaseConnectionLost() override;
    // The fatal network error dialog, run in the timer process until it is answered.
    void ShowNetworkFatalErrorDialog(qov::VError inError, qov::VSyncEvent* inEvent) override;

    // The open-URL event handler: only events this program sent are taken; with a database open
    // the user is asked first (headless, the answer is no).
    qov::sLONG HandleOpenURLEvent(const qov::VOpenURLEvent& inEvent);

    // The program's own shortcuts among the windows' input: [F2] with Command and Shift (not Option)
    // reopens the explorer ('REXP', item 1); Command-Shift-Control-C kills the task of the process
    // that holds the priority events.
    bool HandleApplicationShortcut(VZqEvent* event) override;
    // The idle work of a process that waited for events in vain: its pending resource notifications.
    void Idle() override;

    // The interrupt signal: quits without a question.
    static void Signal_Interrupt(int inSignal);

protected:
    qov::sLONG DoParseCommandLine(qov::VCommandLineParser& ioParser) override;
    void DoRun() override;
    void DoQuit() override;
    // One cycle: starts the first process on the cycle's startup options, serves the main loop
    // until a quit is asked, then runs the close sequence.
    virtual void RunCycle();
    // The timer process of a cycle: started once the first process runs; the quit kills it and the
    // utility process.
    virtual void _StartControllerTask();
    void _KillControllerTasks();
    // The component of a type in the group 'BBBB', retained, or null.
    virtual qov::CComponent* _RetainComponent(qov::OsType inType);

private:
    bool ReadSystemStartupParameters();
    // The network layer's start: its time-out and server port from the settings' defaults, and
    // room for the files and connections a server keeps open.
    void _Init_Network();
    // The answers for the current process's token (held by outToken for the answer's time).
    ZqCurrentUser _CurrentUser(qov::VRefPtr<qov::IRefCountable>& outToken) const;
    template <class Answer>
    Answer _AskCurrentUser(Answer (ZqCurrentUser::*inQuestion)() const) const;
    // Runs the command in that process: here when it is the current one, else posted there.
    bool _Forward(int32_t inProcess, VZqCommand* inCommand);
    bool _ProcessCoreCommand(VZqCommand* inCommand);
    // A new database: asks where to save its structure, creates it (from the definition when one
    // is given) and restarts on it with a new data file. False when nothing was created.
    bool _CreateDatabaseAndRelaunch(const qov::VFile* inDefinition);
    // Restarts on the open database with that data file, opened (or created, by the mode).
    void _RestartWithDataFile(const qov::VFile& inData, qov::sLONG inMode);

    // The users and groups of the open database, asked at each question.
    class OpenDatabaseSecurity : public IZqSecurityManager {
    public:
        explicit OpenDatabaseSecurity(const VZqApplication& inApplication) : fApplication(inApplication) {}
        bool HasFreeAccess() const override;
        bool GetUserName(int32_t inUserID, qov::VString& outName) const override;

    private:
        const VZqApplication& fApplication;
    };

    OpenDatabaseSecurity fOpenDatabaseSecurity{*this};
    VZqFavoritesManager fFavorites;
    DatabaseSignal fDatabaseDidOpen{qov::ESM_Asynchronous};
    DatabaseSignal fDatabaseWillClose{qov::ESM_Synchronous};
    std::atomic<VZqDatabase_application*> fProgressMailDatabase{nullptr};   // followed by the timer process


    bool _Start();

    VZqStartupOptions fStartupOptions;
    std::optional<VZqStartupOptions> fNextStartupOptions;
    std::mutex fCycleLock;
    qov::VRefPtr<VDatabaseStartupParameters> fCycleParameters;   // until the first process takes them
    qov::VRefPtr<VDatabaseStartupParameters> fNextParameters;    // a restart's, for the next cycle
    std::atomic<VZqDatabase_application*> fOpenDatabase{nullptr};
    std::atomic<bool> fControllerHosted{false};
    VZqBuildSettings fBuildSettings;
    VZqOutsidePackage fOutsidePackage;
    qov::CComponent* fLDAPComponent = nullptr;
    qov::CComponent* fSVGComponent = nullptr;
    qov::CComponent* fSQLComponent = nullptr;
    qov::CComponent* fWriteComponent = nullptr;
};
