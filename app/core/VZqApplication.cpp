// The application object of the program.
#include "app/core/VZqApplication.h"

#include "app/core/ZqCommandsLink.h"
#include "app/menus/ZqCustomMenus.h"
#include "app/startup/ZqDataFileChoice.h"

#include "app/database/VZqDatabase_dialzq.h"
#include "app/core/ZqCompilerLibrary.h"
#include "app/database/ZqDBParam.h"
#include "app/database/VZqSettingsWriter.h"
#include "app/dialogs/VZqDialog.h"
#include "app/dialogs/VZqProgressManager.h"
#include "forms/description/VZqFormDescription.h"
#include "platform/fenestra/VTestInterface.h"
#include "platform/fenestra/VWindowMgr.h"
#include "app/dialogs/ZqErrorDialog.h"
#include "app/dialogs/ZqNetworkFatalErrorDialog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <sys/resource.h>
#include <unistd.h>

#include "app/files/ZqFolders.h"
#include "app/database/VZqDatabase_application.h"
#include "app/dialogs/DialZqRec.h"
#include "app/menus/VOnEventCallBackController.h"
#include "app/menus/ZqMainTaskCalls.h"
#include "app/menus/ZqMenuBarState.h"
#include "app/menus/ZqMenuTable.h"
#include "app/menus/ZqMenus.h"
#include "app/menus/ZqOpenRecentMenu.h"
#include "app/prefs/keys/PrefsZqKeys.h"
#include "app/prefs/keys/SettingsServerKeys.h"
#include "app/tasks/VZqControllerTask.h"
#include "platform/markon/prefs/VPreferences.h"
#include "app/tasks/VZqTaskManager.h"
#include "app/tasks/VZqWorker.h"
#include "app/startup/ZqStartupSearch.h"
#include "app/startup/ZqProcessRuntime.h"
#include "app/processes/VZqEvent.h"
#include "app/windows/VWindowStack.h"
#include "app/windows/VZqWindowManager.h"
#include "resources/resman/VResListeners.h"
#include "platform/fenestra/VEvents.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "design/VObjectsLists.h"
#include "design/ZqAboutBox.h"
#include "network/VZqRequest.h"
#include "network/ZqNetworkLayer.h"
#include "platform/carbon/VOpenURLEvents.h"
#include "platform/fenestra/VAlert.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/files/VURL.h"
#include "platform/fundo/logging/VProcessLogger.h"
#include "platform/fundo/logging/VSysLogOutput.h"
#include "platform/fundoipc/cmdline/VCommandLineParser.h"
#include "resources/legacy/VOldFontUtils.h"
#include "platform/fundoipc/components/VComponentManager.h"
#include "platform/fundoipc/signals/VProcessSignals.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/values/VTime.h"
#include "resources/localization/VZqLocalizationManager.h"

#ifndef ZQ_VERSION_TEXT
#define ZQ_VERSION_TEXT "17.0"
#endif

using namespace qov;

VZqApplication* VZqApplication::sSingleton = nullptr;

namespace {

void Report(const std::string& inText)
{
    std::fprintf(stderr, "Zq: %s\n", inText.c_str());
    std::fflush(stderr);
}

// A path from the command line: relative to the current folder.
VRefPtr<VFile> CommandLineFile(const VString& inPath)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(inPath.ToUTF8(), error);
    if (error)
        return VRefPtr<VFile>();
    VRefPtr<VFile> file(new VFile(VString(absolute.lexically_normal().string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    return file->IsValid() ? file : VRefPtr<VFile>();
}

}  // namespace

VZqApplication::VZqApplication()
{
    sSingleton = this;
    // A database that fails to open while a restart waits adds no error of its own.
    VZqDatabase_application::SetRestartPendingQuery([this] { return bool(fNextParameters); });
    // The standard actions of custom menu items come here.
    SetCustomMenusActionHandler(this);
}

VZqApplication::~VZqApplication()
{
    VZqDatabase_application::SetRestartPendingQuery(nullptr);
    if (VZqControllerTask::GetHost() == this)
        VZqControllerTask::SetHost(nullptr);
    VOpenURLEvents::InstallHandler(nullptr);
    RemoveZqCommandsLink();
    VProcessSignals::SetInterruptHandler(nullptr);
    VOldFontUtils::Deinit();
    for (CComponent* component : {fWriteComponent, fSVGComponent, fSQLComponent, fLDAPComponent})
        if (component != nullptr)
            component->Release();
    SetCustomMenusActionHandler(nullptr);
    if (sSingleton == this)
        sSingleton = nullptr;
}

VString VZqApplication::GetVersionText()
{
    return VString(ZQ_VERSION_TEXT);
}

sLONG VZqApplication::DoParseCommandLine(VCommandLineParser& ioParser)
{
    return ParseZqCommandLine(ioParser, GetVersionText(), fStartupOptions);
}

CComponent* VZqApplication::_RetainComponent(OsType inType)
{
    return VComponentManager::RetainComponent(inType, kCOMPONENT_GROUP_LIBRARIES);
}

bool VZqApplication::Init(uLONG inOptions)
{
    if (!VZqCoreApplication::Init(inOptions))
        return false;
    VString productName = GetApplicationString(10, VString());
    if (!productName.IsEmpty())
        SetProductName(productName);
    SetAboutBoxText(GetProductName(), GetVersionText());
    // The program's records go to the system log too: warnings, errors and fatal errors.
    VRefPtr<VSysLogOutput> syslog(new VSysLogOutput(GetProductName(), 224), VRefPtr<VSysLogOutput>::AdoptTag{});
    VProcessLogger::Get()->AddLogListener(syslog.Get());
    VRefPtr<VFile> plist(RetainZqInfoPlistFile(), VRefPtr<VFile>::AdoptTag{});
    ReadZqWebAreaTracking(plist.Get(), fBuildSettings);
    gUseTrackingInProcess0 = fBuildSettings.fWebAreaInProcessTracking;
    ReadZqOutsidePackageKeys(plist.Get(), fBuildSettings);
    _Init_Network();
    // Optional components; the 'LDAP' interface is required.
    fSQLComponent = _RetainComponent('SQLS');
    fSVGComponent = _RetainComponent('svg1');
    fWriteComponent = _RetainComponent('wri1');
    fLDAPComponent = _RetainComponent('LDAP');
    if (fLDAPComponent == nullptr) {
        SetExitStatus(1);
        return false;
    }
    VOldFontUtils::Init();
    // Processes run their messages and let go of their contexts through the open database.
    VZqWorkerMessage::SetExecutor(&VZqDatabase_application::ExecuteWorkerMessage);
    // The database parameters read a database's effective settings and write through a writer
    // that holds its settings lock.
    SetZqDBParamSettingsAccess({[](VZqDatabase* inDatabase) -> VPreferences* {
                                    auto* database = dynamic_cast<VZqDatabase_application*>(inDatabase);
                                    return database != nullptr ? database->GetSettings() : nullptr;
                                },
                                [](VZqDatabase* inDatabase) -> std::unique_ptr<IZqSettingsWriter> {
                                    return std::make_unique<VZqSettingsWriter>(inDatabase);
                                }});
    VZqTaskManager::Get()->SetProcessEndHandler(&VZqDatabase_application::ProcessWillEnd);
    InstallZqProcessRuntime();
    // The language's alerts and its quit command reach the application.
    InstallZqCommandsLink(this);
    VZqControllerTask::SetHost(this);
    fControllerHosted.store(true);
    VProcessSignals::IgnoreBrokenPipe();
    VProcessSignals::SetInterruptHandler(&VZqApplication::Signal_Interrupt);
    VOpenURLEvents::InstallHandler([this](const VOpenURLEvent& inEvent) { return HandleOpenURLEvent(inEvent); });
    return true;
}

void VZqApplication::_Init_Network()
{
    initcommcode();
    // The settings' defaults until a database's own settings say otherwise: the time-out is given
    // in minutes.
    const sLONG minutes = SettingsServer::connections_timeout.GetDefault();
    NC_SetTimeOut(60 * (minutes > 0 ? minutes : 1));
    SetServerPortNumber(SettingsServer::publication_port.GetDefault());
    // Servers keep many connections and files open: at least 4096, never lowering what is allowed.
    struct rlimit files;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 4096) {
        files.rlim_cur = files.rlim_max == RLIM_INFINITY ? 4096 : std::min<rlim_t>(4096, files.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

void VZqApplication::Signal_Interrupt(int)
{
    // Runs on the signal watcher, not in the signal: the main loop hands the Quit command to the
    // front process, or quits itself when no process runs.
    if (VZqApplication* application = sSingleton)
        application->PostToMainLoop([application] {
            const int32_t front = VZqScheduler::sInstance != nullptr ? GetFrontProcessZq(false) : -1;
            if (front >= 1 && getprocessVTask(front) != nullptr)
                PostZqCommand(-1, 'QUIT', -1, 0);
            else
                application->QuitAsynchronously();
        });
}

bool VZqApplication::Start()
{
    const bool started = _Start();
    // Shown whether or not there is a database to open.
    ShowCustomDialogIfNecessary();
    return started;
}

void VZqApplication::ShowCustomDialogIfNecessary()
{
    if (!fStartupOptions.fCustomDialog.IsEmpty())
        ShowCustomDialog(fStartupOptions.fCustomDialog, fStartupOptions.fCustomDialogParam);
}

void VZqApplication::ShowCustomDialog(const VString& inName, const VString& inParameter)
{
    // The form runs in the dialog database: its method reads the parameter.
    VZqDatabase_dialzq* dialogs = VZqDatabase_dialzq::Get();
    VZqDialog* dialog = dialogs != nullptr ? dialogs->CreateDialog(inName, nullptr) : nullptr;
    if (dialog == nullptr)
        return;
    dialog->SetString(VString("C_DIALOG_PARAM"), inParameter);
    if (dialog->Show(VZqDialog::kDocumentWindow, 0)) {
        dialog->SetWindowTitle(dialog->GetForm()->GetName());
        VWindowMgr::Trace("windows " + VTestInterface::ListWindowsJSON());
        dialog->RunEventLoop();
    }
    VZqDialog::CloseAndRelease(dialog, true);
}

bool VZqApplication::_Start()
{
    VRefPtr<VFile> plist(RetainZqInfoPlistFile(), VRefPtr<VFile>::AdoptTag{});
    if (fBuildSettings.fDatabaseOutsidePackage && plist) {
        VRefPtr<VFolder> support(RetainZqFolder(kZqFolder_UserApplicationSupport, false, nullptr),
                                 VRefPtr<VFolder>::AdoptTag{});
        VRefPtr<VFolder> resources(RetainZqFolder(kZqFolder_ApplicationResources, false, nullptr),
                                   VRefPtr<VFolder>::AdoptTag{});
        VRefPtr<VFolder> contents(resources ? resources->RetainParentFolder() : nullptr, VRefPtr<VFolder>::AdoptTag{});
        if (support && contents)
            PrepareDatabaseOutsidePackage(*plist, fBuildSettings, *support, *contents, fOutsidePackage);
    }
    // Runtime errors are reported through the program's dialog, and logged where the Info.plist
    // key "ErrorLogFileName" says (relative to the program's folder).
    InstallZqErrorDialog();
    if (plist) {
        VZqInfoPlist keys;
        VString logName;
        if (keys.Load(*plist) && keys.GetText("ErrorLogFileName", logName)) {
            VRefPtr<VFolder> programFolder(VProcess::Get()->RetainFolder('EXEC'), VRefPtr<VFolder>::AdoptTag{});
            if (programFolder)
                SetErrorLogFileName(logName, programFolder->GetPath().GetPath(FPS_POSIX));
        }
    }
    {
        StErrorContextInstaller errors(false);
        if (ReadZqBuildKeys(plist.Get(), fBuildSettings) != VE_OK) {
            Report(kZqInvalidDataLookupModeText);
            SetExitStatus(1);
            return false;
        }
    }
    // A built application that looks its data file up by its name or path keeps the mapping in the
    // user's preferences folder.
    if (fBuildSettings.fDataFileLookupMode == kZqDataLookup_ByAppName ||
        fBuildSettings.fDataFileLookupMode == kZqDataLookup_ByAppPath) {
        VRefPtr<VFolder> preferences(RetainZqFolder(kZqFolder_UserPreferences, true, nullptr),
                                     VRefPtr<VFolder>::AdoptTag{});
        if (preferences) {
            VRefPtr<VFile> mapping(new VFile(VFilePath(preferences->GetPath(), VString("lastDataPath.xml"), FPS_POSIX)),
                                   VRefPtr<VFile>::AdoptTag{});
            SetDataPathMappingUse(mapping.Get(), fBuildSettings.fDataFileLookupMode);
        }
    }
    VZqStartupSources sources;
    sources.fExecutablePath = GetExecutableFilePath().GetPath(FPS_POSIX);
    sources.fStructureOption = fStartupOptions.fStructure;
    sources.fDataOption = fStartupOptions.fData;
    sources.fDatabaseOutsidePackage = fBuildSettings.fDatabaseOutsidePackage;
    if (!fOutsidePackage.fStructure.IsEmpty())
        sources.fOutsideStructure = fOutsidePackage.fStructure.GetPath(FPS_POSIX);
    if (!fOutsidePackage.fData.IsEmpty())
        sources.fOutsideData = fOutsidePackage.fData.GetPath(FPS_POSIX);
    sources.fBuiltClient = fBuildSettings.fHardLinkedClient;
    sources.fReadOnly = fBuildSettings.fReadOnly;
    sources.fServerSelectionAllowed = fBuildSettings.fServerSelectionAllowed;
    sources.fBuildName = fBuildSettings.fBuildName;
    sources.fPublishName = fBuildSettings.fPublishName;
    sources.fDataLookupMode = fBuildSettings.fDataFileLookupMode;
    sources.fDataConversionMode = fBuildSettings.fDataFileConversionMode;
    sources.fOptionKeyHeld = (VWindowMgr::GetModifiers() & KM_OPTION) != 0;
    if (VPreferences* preferences = GetPreferences())
        sources.fStartupMode = sLONG(preferences->GetValue(PrefsZq::startup_mode));
    SetStartupSources(sources);
    InstallZqDataFileHost();
    return ReadSystemStartupParameters();
}

// The database to open: the one kept outside the package, else the one a built application carries,
// else the command line's.
bool VZqApplication::ReadSystemStartupParameters()
{
    VZqStartupOptions options = fStartupOptions;
    VRefPtr<VDatabaseStartupParameters> carried(new VDatabaseStartupParameters,
                                                VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    if (GetEngineDataBase(carried.Get())) {
        if (carried->IsRemote()) {
            // A built client's server: the first process connects.
            std::lock_guard<std::mutex> lock(fCycleLock);
            fNextParameters = carried;
            return true;
        }
        options.fStructure = carried->GetStructurePath();
        options.fData = carried->GetDataPath();
    } else if (options.fStructure.IsEmpty()) {
        // Nothing to open: a hard-linked client asks for a server in its first process.
        if (fBuildSettings.fHardLinkedClient)
            return true;
        SetExitStatus(0);
        return false;
    }
    // A file named on the command line that is not there ends the start with its name.
    for (VString* path : {&options.fStructure, &options.fData}) {
        if (path->IsEmpty())
            continue;
        // A database package is a folder; everything else a file.
        VRefPtr<VFile> file = CommandLineFile(*path);
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(path->ToUTF8(), error).lexically_normal();
        const bool package = path == &options.fStructure && !error && std::filesystem::is_directory(absolute, error) &&
                             !FindStructureFileInPackageFolder(VString(absolute.string())).IsEmpty();
        if (!package && (!file || !file->Exists())) {
            Report("file not found: " + path->ToUTF8());
            SetExitStatus(1);
            return false;
        }
        *path = package ? VString(absolute.string()) : file->GetPath().GetPath(FPS_POSIX);
    }
    fNextStartupOptions = options;
    return true;
}

void VZqApplication::RestartAsynchronously(const VZqStartupOptions& inOptions)
{
    fNextStartupOptions = inOptions;
    QuitAsynchronously();
}

void VZqApplication::UpdateOpenRecentMenu()
{
    ::UpdateOpenRecentMenu(GetZqMenu(kOpenRecentMenuNumber), fFavorites);
}

void VZqApplication::ForgetRestart()
{
    fNextStartupOptions.reset();
    std::lock_guard<std::mutex> lock(fCycleLock);
    fNextParameters = VRefPtr<VDatabaseStartupParameters>();
}

std::optional<VZqStartupOptions> VZqApplication::ForgetNextStartupOptions()
{
    std::optional<VZqStartupOptions> next;
    next.swap(fNextStartupOptions);
    return next;
}

void VZqApplication::DoRun()
{
    if (!Start())
        return;
    SetExitStatus(0);
    for (;;) {
        fQuit.store(false);
        fGlobalQuit.store(false);
        RunCycle();
        if (!fNextStartupOptions)
            break;
    }
}

void VZqApplication::RunCycle()
{
    if (std::optional<VZqStartupOptions> options = ForgetNextStartupOptions())
        fStartupOptions = *options;
    {
        VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters,
                                                       VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        std::lock_guard<std::mutex> lock(fCycleLock);
        if (fNextParameters)
            fCycleParameters = fNextParameters;
        else
            fCycleParameters = GetSystemStartupDatabase(fStartupOptions.fStructure, fStartupOptions.fData, *parameters)
                                       ? parameters
                                       : VRefPtr<VDatabaseStartupParameters>();
        fNextParameters = VRefPtr<VDatabaseStartupParameters>();
    }
    initprocesses();
    SetShortcutsFileProvider([this](bool inUser) { return RetainShortcutsFile(inUser); });
    init_menu();
    SetDialZqMenuBarStates(&PushMenuBarState, &PopMenuBarState);
    SetDialZqPreferences([this] { return GetPreferences(); });
    if (!StartFirstProcess(*this)) {
        Report("the first process cannot start");
        SetExitStatus(1);
        VZqTaskManager::Get()->SetCooperativeStarter(nullptr);
        deinitprocesses();
        ReleaseZqMenuBars();
        return;
    }
    _StartControllerTask();
    while (!fQuit.load() && !fGlobalQuit.load()) {
        RunMainLoopOnce(std::chrono::milliseconds(10));
        scanprocess(true, true);
    }
    ferme(*this);
    // The timer process runs in the scheduler: it ends before the scheduler goes.
    AbortControlerTask();
    VZqTaskManager::Get()->SetCooperativeStarter(nullptr);
    deinitprocesses();
    // The menus the cycle built go with it; the next cycle builds its own.
    ReleaseZqMenuBars();
}

VDatabaseStartupParameters* VZqApplication::ForgetNextStartupParameters()
{
    std::lock_guard<std::mutex> lock(fCycleLock);
    VDatabaseStartupParameters* parameters = fCycleParameters.Get();
    if (parameters != nullptr)
        parameters->Retain();
    fCycleParameters = VRefPtr<VDatabaseStartupParameters>();
    return parameters;
}

void VZqApplication::ReportStartupFailure(const VString& inReason)
{
    // The first process tells; the main loop ends the run.
    const std::string reason = inReason.ToUTF8();
    PostToMainLoop([this, reason] {
        Report(reason);
        SetExitStatus(1);
        QuitAsynchronously();
    });
}

void VZqApplication::DatabaseOpened(VZqDatabase_application* inDatabase)
{
    fOpenDatabase.store(inDatabase);
    // The design environment's lists of the database's objects live as long as it is open.
    VObjectsLists::Set(inDatabase != nullptr ? new VObjectsLists(inDatabase) : nullptr);
    SetOnEventCallDatabase(inDatabase);
    // The first process may open its database before the timer process runs: the timer's start
    // then tells it.
    if (inDatabase != nullptr)
        if (VZqControllerTask* timer = VZqControllerTask::Get())
            timer->StartUsingDatabase();
    // Last, whoever follows the database hears of it.
    if (inDatabase != nullptr)
        fDatabaseDidOpen.Trigger(inDatabase);
}

void VZqApplication::DatabaseWillClose(VZqDatabase_application* inDatabase)
{
    // Those who follow the database let go of it before anything else is stopped.
    if (inDatabase != nullptr)
        fDatabaseWillClose.Trigger(inDatabase);
    VObjectsLists::Set(nullptr);
    SetOnEventCallDatabase(nullptr);
    if (fProgressMailDatabase.exchange(nullptr) == inDatabase && inDatabase != nullptr)
        VZqProgressManager::DisconnectSignals(inDatabase);
    if (VZqControllerTask* timer = VZqControllerTask::Get())
        timer->StopUsingDatabase();
}

void VZqApplication::DoQuit()
{
    VOpenURLEvents::InstallHandler(nullptr);
    RemoveZqCommandsLink();
    _KillControllerTasks();
    // The connections to servers still open end here, before the processes that took them.
    deinitcomm();
    VZqProgressManager::DeInit();
    VZqCompilerLibrary::Forget();
    VZqCoreApplication::DoQuit();
}

void VZqApplication::IdleProgress()
{
    // The server's progress messages of the open database reach the timer process, which follows
    // the mail from the first idle pass that sees the database.
    VZqControllerTask* timer = VZqControllerTask::Get();
    VZqDatabase_application* database = timer != nullptr && timer->IsUsingDatabase() ? fOpenDatabase.load() : nullptr;
    if (database != nullptr && fProgressMailDatabase.exchange(database) != database)
        VZqProgressManager::ConnectSignals(database);
    VZqProgressManager::Idle();
}

// The timer process lives in the cycle's scheduler: the close sequence ends it with the other
// processes, and the next cycle starts it again.
void VZqApplication::_StartControllerTask()
{
    // The progress windows follow the timer process: made with it, cleaned up when it ends.
    VZqProgressManager::Init();
    // The stop button kept for administrators goes by the user of the process that runs the
    // operation (the timer process that shows the window is nobody's).
    VZqProgressManager::SetAdministratorCheck([this](int32_t inProcess) { return IsUserOfProcessAdmin(inProcess); });
    if (!VZqControllerTask::StartTask())
        VProcessLogger::Get()->Log('ZqST', EML_Error, VString("The timer process cannot start"));
    else if (fOpenDatabase.load() != nullptr)
        if (VZqControllerTask* timer = VZqControllerTask::Get())
            timer->StartUsingDatabase();
}

void VZqApplication::_KillControllerTasks()
{
    fControllerHosted.store(false);
    VZqControllerTask::KillTask(30000);
    KillUtilityTask();
    VZqProgressManager::Cleanup();
    if (VZqControllerTask::GetHost() == this)
        VZqControllerTask::SetHost(nullptr);
}

IRefCountable* VZqApplication::CloneStartupParametersForRestart()
{
    auto* parameters = new VDatabaseStartupParameters;
    parameters->SetStructurePath(fStartupOptions.fStructure);
    parameters->SetDataPath(fStartupOptions.fData);
    return parameters;
}

void VZqApplication::MarkDatabaseConnectionLost()
{
    if (VZqDatabase_application* database = fOpenDatabase.load())
        database->SetConnectionLost(true);
}

void VZqApplication::ShowNetworkFatalErrorDialog(VError inError, VSyncEvent* inEvent)
{
    VZqDialog* dialog = nullptr;
    if (VNetworkFatalErrorDialogDelegate::CreateAndShow(inError, inEvent, dialog) == nullptr) {
        inEvent->Set();   // without the dialog nobody waits for it
        return;
    }
    // Answered by restarting or quitting; closing it sets the event.
    dialog->RunEventLoop();
    VZqDialog::CloseAndRelease(dialog, false);
}

void VZqApplication::RestartAsynchronously(IRefCountable* inParameters)
{
    VZqStartupOptions options = fStartupOptions;
    if (auto* parameters = dynamic_cast<VDatabaseStartupParameters*>(inParameters)) {
        options.fStructure = parameters->GetStructurePath();
        options.fData = parameters->GetDataPath();
        // The next cycle opens these parameters as they are (a server among them).
        std::lock_guard<std::mutex> lock(fCycleLock);
        fNextParameters = VRefPtr<VDatabaseStartupParameters>(parameters);
    }
    RestartAsynchronously(options);
}

void VZqApplication::ShowServerShutdownProgress(const VTime& inTime, int32_t inUserCount, const VString& inMessage)
{
    // No window shows it headless: the log keeps the notice.
    VProcessLogger::Get()->Log('ZqST', EML_Warning, inMessage);
}

void VZqApplication::GetLocalizedString(const char* inKey, VString& outText) const
{
    const VString key(inKey);
    VZqLocalizationManager* manager = GetLocalizationManager();
    if (manager == nullptr || !manager->LocalizeStringWithKey(key, outText) || outText.IsEmpty())
        outText = key;
}

void VZqApplication::FormatTime(const VTime& inTime, VString& outText) const
{
    inTime.GetString(outText);
}

sLONG VZqApplication::HandleOpenURLEvent(const VOpenURLEvent& inEvent)
{
    // Another process could otherwise make this one open what it names.
    if (inEvent.fSenderProcessID != sLONG(::getpid())) {
        VProcessLogger::Get()->Log('GURL', EML_Warning, VString("Open-URL event from another process ignored"));
        return 0;
    }
    VString text;
    text.FromUTF8(inEvent.fURL);
    text.Compose();
    VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters,
                                                   VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    if (!GetStartupParametersForURL(text, *parameters))
        return 0;   // names no database this program can open
    if (IsDatabaseOpen()) {
        const VString named = parameters->IsRemote() ? parameters->GetServerName() : parameters->GetStructurePath();
        VString question = VString("Close the current database and open \"") + named + VString("\"?");
        if (VAlert::Show(VString("Open URL"), question, {VString("Open"), VString("Cancel")}, 2) != 1)
            return 0;
    }
    RestartAsynchronously(parameters.Get());
    return 0;
}

bool VZqApplication::HandleApplicationShortcut(VZqEvent* event)
{
    if (event != nullptr && event->GetClass() == kZqClassMouse) {
        // Command-Control-click in a form window (not a toolbar) moves the window by its content.
        // The contextual click with Option offers its debug menu only where the design or the
        // user mode is allowed, which they never are here.
        const VEvent* mouse = event->GetToolboxEvent();
        if (mouse == nullptr || mouse->GetKind() != kEventMouseDown)
            return false;
        const KeyModifiers modifiers = mouse->fModifiers;
        if ((modifiers & (KM_COMMAND | KM_CONTROL)) != (KM_COMMAND | KM_CONTROL) || (modifiers & (KM_SHIFT | KM_OPTION)) != 0)
            return false;
        VWindow* window = mouse->GetWindow();
        if (window == nullptr || IsToolbarWindow(window) || GetZFromWindow(window) == nullptr)
            return false;
        VWindowMgr::BeginWindowDrag(window, mouse->fX, mouse->fY);
        return true;
    }
    const VEvent* key = event != nullptr && event->GetClass() == kZqClassKey ? event->GetToolboxEvent() : nullptr;
    if (key == nullptr || key->GetKind() != kEventRawKeyDown)
        return false;
    const KeyModifiers modifiers = key->fModifiers;
    const bool commandShift = (modifiers & (KM_COMMAND | KM_SHIFT)) == (KM_COMMAND | KM_SHIFT);
    // By key, not by character: the keys whose legacy key codes are 120 and 8.
    const bool isF2 = key->fKeyCode == KC_F1 + 1;
    const bool isC = key->fKeyCode == 0 && (key->fText.EqualToString(VString("c")) || key->fText.EqualToString(VString("C")));
    if (isF2 && commandShift && (modifiers & KM_OPTION) == 0) {
        PostZqCommand(-1, 'REXP', 1, 0);
        return true;
    }
    if (isC && commandShift && (modifiers & KM_CONTROL) != 0) {
        if (VTask* task = getprocessVTask(getpriorityevent()))
            task->Kill();
        return true;
    }
    return false;
}

void VZqApplication::Idle()
{
    CheckResMessages();
}
