// The first process and the close sequence.
#include "app/startup/ZqFirstProcess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "app/database/VZqDatabase_application.h"
#include "app/startup/ZqEnginedClient.h"
#include "app/startup/ZqOpeningAttempt.h"
#include "app/startup/ZqStartupSearch.h"
#include "app/menus/ZqCustomMenus.h"
#include "app/menus/ZqMenuBarState.h"
#include "app/menus/ZqMenus.h"
#include "app/usermode/ZqUserModeWindow.h"
#include "app/windows/VWindowStack.h"
#include "app/windows/ZqProcessWindows.h"
#include "platform/fenestra/VWindow.h"
#include "app/prefs/keys/SettingsDatabaseMiscKeys.h"
#include "app/prefs/keys/SettingsUserKeys.h"
#include "app/processes/ZqProcessHelpers.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/ZqProcessHelpers.h"
#include "app/processes/processid.h"
#include "app/tasks/VZqControllerTask.h"
#include "platform/markon/prefs/VPreferences.h"
#include "app/processes/VZqMenuBar.h"
#include "app/processes/VZqScheduler.h"
#include "app/tasks/VZqCommand.h"
#include "app/tasks/VZqTask.h"
#include "app/startup/ZqProcessRuntime.h"
#include "app/tasks/VZqTaskManager.h"
#include "app/tasks/VZqWorker.h"
#include "dbbinding/security/VSecurityManager.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "app/tasks/IZqLoginToken.h"
#include "app/dialogs/VZqDialog.h"
#include "app/dialogs/VZqProgressIndicator.h"
#include "app/dialogs/ZqInternalDialogs.h"
#include "forms/description/VZqFormDescription.h"
#include "app/dialogs/ZqStandardDialogs.h"
#include "language/text/LegacyInterface.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "trees/VTreeMenu.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/logging/VProcessLogger.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

using namespace qov;

namespace {

std::atomic<IZqFirstProcessHost*> sHost{nullptr};
std::atomic<VZqDatabase_application*> sOpenDatabase{nullptr};   // one reference

const VString kStartupMethod("On Startup");
const VString kExitMethod("On Exit");
constexpr int32_t kFirstProcessType = -1;
constexpr int32_t kExitProcessType = -16;
// The base window, the hide and show registration and the debug log.
constexpr uint32_t kExitProcessOptions = 0x0E;
// Kinds the abort rounds leave alone besides the timer process: two service processes.
constexpr int32_t kServiceProcessTypeA = -15;
constexpr int32_t kServiceProcessTypeB = -31;
// The close sequence's limits, in ticks of 1/60 s, and the waits of the abort operations.
constexpr uint32_t kAbortRoundsTicks = 780;
constexpr uint32_t kFirstProcessAbortTicks = 600;
constexpr sLONG kAbortTaskWaitMs = 20000;
constexpr sLONG kControllerKillWaitMs = 30000;
// What the engine's log tells as the reason of the flush at the end of a close.
constexpr sLONG kCloseFlushReason = 100;
// The command that asks a process to close its windows.
constexpr OsType kCloseAllWindowsCommand = 'cALP';

// Startup status of the open database: 1 while its start-up methods run, 2 once they ran, 3 when
// they were skipped.
constexpr int16_t kStartupNone = 0;
constexpr int16_t kStartupRunning = 1;
constexpr int16_t kStartupCompleted = 2;
constexpr int16_t kStartupSkipped = 3;
std::atomic<int16_t> sStartupStatus{kStartupNone};

std::mutex sClockLock;
std::function<uint32_t()> sTickClock(&ZqTickCount);

uint32_t Ticks()
{
    std::lock_guard<std::mutex> lock(sClockLock);
    return sTickClock();
}

uint32_t TicksSince(uint32_t inStart)
{
    const uint32_t now = Ticks();
    return now >= inStart ? now - inStart : inStart - now;
}

bool IsServiceKind(int32_t inKind)
{
    return inKind == kZqTimerProcessType || inKind == kServiceProcessTypeA || inKind == kServiceProcessTypeB;
}

// Opens the database the parameters name through the opening attempt; null, with the reason, when
// it does not open (none when the user chose to quit: outQuit).
VZqDatabase_application* OpenStartupDatabase(const VDatabaseStartupParameters& inParameters, VString& outReason,
                                             bool& outQuit)
{
    VZqDatabase_application* database = nullptr;
    VError err = VE_OK;
    {
        // The reason is told here: what the steps raised stays with this call.
        StErrorContextInstaller errors(true);
        database = TryOpenFile(const_cast<VDatabaseStartupParameters*>(&inParameters), &outQuit);
        err = errors.GetLastError();
        errors.Flush();
    }
    if (database == nullptr) {
        outReason = VString("cannot open the database \"") + inParameters.GetStructurePath() + VString("\"");
        if (!inParameters.GetDataPath().IsEmpty())
            outReason += VString(" with \"") + inParameters.GetDataPath() + VString("\"");
        outReason += VString(" (error ") + VString(std::to_string(ERRCODE_FROM_VERROR(err))) + VString(")");
    }
    return database;
}

constexpr int16_t kStartupSlot = 1;
// The title of the application mode's main window: item 8 of string list 33.
constexpr int32_t kWindowTitlesList = 33;
constexpr int32_t kUserModeWindowTitle = 8;
constexpr int16_t kExitSlot = 3;
// The events the components of the database hear about their host's startup and exit.
constexpr int32_t kHostStartupBegins = 1;
constexpr int32_t kHostStartupEnded = 2;
constexpr int32_t kHostExitBegins = 3;
constexpr int32_t kHostExitEnded = 4;

// Runs a database method in the current process: the method of its slot in the database method
// list, else the project method of its name when the list names one.
void RunDatabaseMethod(VZqDatabase_application& inDatabase, int16_t inSlot, const VString& inName)
{
    VDBLanguageRoot* root = inDatabase.GetLanguageRoot();
    VDBLanguageContext* context = inDatabase.GetProcessLanguageContext();
    if (root == nullptr || context == nullptr)
        return;
    int16_t code = 0;
    if (inDatabase.IsDatabaseMethodDefined(inSlot))
        code = inDatabase.ExecuteDatabaseMethod(context, inSlot, -1, nullptr);
    else if (root->FindProjectMethod(inName) != nullptr)
        code = context->ExecuteProjectMethod(inName, -1, nullptr);
    // A method stopped by a quit or an abort ended as asked: no error to tell.
    if (context->IsAborting())
        context->CancelAbort();
    else if (code != 0)
        VProcessLogger::Get()->Log('ZqST', EML_Error,
                                   inName + VString(" ended with the error ") + VString(std::to_string(code)));
    context->SetError(0);
}

bool HasDatabaseMethod(VZqDatabase_application& inDatabase, int16_t inSlot, const VString& inName)
{
    return inDatabase.IsDatabaseMethodDefined(inSlot) ||
           (inDatabase.GetLanguageRoot() != nullptr && inDatabase.GetLanguageRoot()->FindProjectMethod(inName) != nullptr);
}

// The window on top of a context's window stack, null when none.
VWindow* TopWindowOf(VDBLanguageContext* inContext)
{
    VWindowStack* windows = GetWindowStack(inContext);
    const StZqWindowInfo* top = windows != nullptr ? windows->GetTopEntry() : nullptr;
    return top != nullptr ? top->window.Get() : nullptr;
}

bool UserSplashScreen(VZqDatabase_application& inDatabase)
{
    return inDatabase.GetUserSettings() != nullptr && inDatabase.GetUserSettings()->GetValue(SettingsUser::splash_screen);
}

// Before the start-up methods: the application mode's main window at the base of the process's
// window stack, its title, and the splash dialog when the custom menus will run. Whether they
// will: the database has a usable bar and starts in them, or the user environment is not offered.
bool PrepareApplicationMode(VZqDatabase_application& inDatabase, const VDatabaseStartupParameters& inParameters)
{
    VDBLanguageContext* context = inDatabase.GetProcessLanguageContext();
    if (GetUserModeWindow() == nullptr && context != nullptr) {
        VWindow* window = CreateUserModeWindow();
        if (window != nullptr)
            if (VWindowStack* windows = GetWindowStack(context))
                windows->SetBaseWindow(window, VString(), false);
        SetUserModeWindow(window);
    }
    bool customMenus = false;
    const bool customAtStart =
            inDatabase.GetSettings() != nullptr &&
            inDatabase.GetSettings()->GetValue(SettingsDatabaseMisc::startup_environnement) == EStartMode(1);
    if ((customAtStart && !inParameters.GetOpenPrimaryKeyAssistant()) || !OKUserMode())
        customMenus = okgoodbar();
    VWindow* top = TopWindowOf(context);
    if (top != nullptr) {
        VString title;
        gs(title, kWindowTitlesList, kUserModeWindowTitle);
        top->SetTitle(title);
    }
    if (customMenus && UserSplashScreen(inDatabase) && context != nullptr) {
        InstallCustomMenuDialogIfNecessary(GetWindowStack(context));
        if (top != nullptr)
            myShowWindow(top);
    }
    // This program has no primary key assistant: whoever asked for it learns that the database
    // opens without it.
    if (inParameters.GetOpenPrimaryKeyAssistant())
        attention(KeyText("PrimaryKeyAssistantUnavailable"), nullptr, false);
    return customMenus;
}

// Main-loop passes, so that cooperative processes run, until the condition holds or the time is up.
bool PassUntil(const std::function<bool()>& inDone, sLONG inMilliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(inMilliseconds);
    while (!inDone()) {
        if (inMilliseconds >= 0 && std::chrono::steady_clock::now() >= end)
            return false;
        scanprocess(false, true);
        VTask::Sleep(1);
    }
    return true;
}

// The end of the first process: it lets the close sequence run and stays, serving its messages and
// events, until the sequence allows it to end, so that no other process takes its number meanwhile.
void EndFirstProcess(VZqTask& inProcess, VZqDatabase_application* inDatabase)
{
    quit.store(true);
    peutquit.store(true);
    VTask* task = inProcess.GetTask();
    while (!okkillpremieretache.load()) {
        task->ExecuteMessages(true);
        if (VZqEvent* event = RetainNextZqEvent(15))
            event->Release();
        else if (task->IsDying())
            VTaskMgr::YieldNow();
    }
    if (inDatabase != nullptr) {
        // The application mode's main window goes with the process's windows.
        if (VWindowStack* windows = GetWindowStack(inDatabase->GetProcessLanguageContext()))
            windows->DisposeWindows();
        inDatabase->DeInit_LanguageContexts(&inProcess);
    }
}

// The startup method of the current process's user (its login token's; without one, the Designer
// where the database asks no login, else nobody); false when none is to run.
bool FindUserStartupMethod(VZqDatabase_application& inDatabase, VString& outName, bool& outDesigner)
{
    VSecurityManager* security = inDatabase.GetSecurityManager();
    if (security == nullptr)
        return false;
    const sLONG user = inDatabase.GetCurrentUserID();
    VRefPtr<IRefCountable> token(RetainCurrentLoginToken(), VRefPtr<IRefCountable>::AdoptTag{});
    auto* login = dynamic_cast<IZqLoginToken*>(token.Get());
    outDesigner = login != nullptr ? login->IsDesigner() : user == VSecurityManager::kDesignerID;
    if (outDesigner)
        return security->GetUsersCount(kSecurityStructure, 0) > 0 &&
               security->GetStartupMethod(VSecurityManager::kDesignerID, outName);
    return user != 0 && security->GetStartupMethod(user, outName);
}

}  // namespace

std::atomic<bool> quit{false};
std::atomic<bool> peutquit{true};
std::atomic<bool> dejacallexitproc{false};
std::atomic<bool> fermepourquit{false};
std::atomic<bool> okkillpremieretache{false};
std::atomic<bool> instartup{false};
std::atomic<uint32_t> gTimeToKill_t0{0};
std::atomic<uint32_t> gTimeToAbortExecution_t0{0};

VZqDatabase_application* GetOpenZqDatabase()
{
    return sOpenDatabase.load();
}

bool StartFirstProcess(IZqFirstProcessHost& inHost)
{
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (scheduler == nullptr || scheduler->GetProcess(kZqFirstProcessNumber) != nullptr)
        return false;
    // The application's cooperative processes run in the scheduler.
    VZqTaskManager::Get()->SetCooperativeStarter([](int32_t inNumber, VTask* inTask) {
        if (VZqScheduler::sInstance == nullptr) {
            inTask->Run();
            return;
        }
        VRefPtr<VZqTask> process(GetZqTask(inNumber), VRefPtr<VZqTask>::AdoptTag{});
        VZqScheduler::sInstance->CreateProcess(inNumber, inTask, 1,
                                               GetStartingResourceFile(process ? process->GetOptions() : 0));
    });
    sHost.store(&inHost);
    okkillpremieretache.store(false);
    VRefPtr<VZqTask> process(VZqTaskManager::Get()->CreateTask(&premieretache, 0, VString("Main process"),
                                                              kFirstProcessType, 0, nullptr, nullptr),
                             VRefPtr<VZqTask>::AdoptTag{});
    if (!process || process->GetNumber() != kZqFirstProcessNumber) {
        if (process)
            process->GetTask()->Kill();
        return false;
    }
    if (scheduler->GetProcess(kZqFirstProcessNumber) == nullptr)
        scheduler->ActivatePendingProcesses();
    // Its menu bar makes it the front process while no window is shown.
    VRefPtr<VZqMenuBar> bar(new VZqMenuBar, VRefPtr<VZqMenuBar>::AdoptTag{});
    SetProcessMenuBar(kZqFirstProcessNumber, bar.Get());
    return scheduler->GetProcess(kZqFirstProcessNumber) != nullptr;
}

bool IZqFirstProcessHost::ProcessZqCommand(VZqCommand* inCommand)
{
    if (inCommand->GetCode() != 'QUIT')
        return false;
    QuitAsynchronously();
    return true;
}

void premieretache(VZqTask* inProcess, IRefCountable*)
{
    IZqFirstProcessHost* host = sHost.load();
    if (host == nullptr)
        return;
    VTask* task = inProcess->GetTask();
    VRefPtr<VZqTask> process(inProcess);
    VZqDatabase_application* database = nullptr;
    VTaskTreeMenuBars& bars = VTreeMenuManager::GetTreeMenuManager()->GetProcessMenuBars(inProcess->GetNumber());
    bars.fCustom.SetResID(0);
    bars.fExtra.SetResID(0);
    // A quit asked before the process started: nothing is opened.
    if (host->IsQuitting() || quitglobal) {
        host->QuitAsynchronously();
        CloseAutoCloseModelessDialogs(true);
        EndFirstProcess(*inProcess, database);
        return;
    }
    host->UpdateOpenRecentMenu();
    // Messages posted to the first process by its name run in it, between its events.
    inProcess->MakeVolatileWorkerIfNecessary();
    quitglobal = false;
    quit.store(false);
    // Commands the custom menus do not serve go to the application.
    SetCustomMenusCommandHandler([host](VZqCommand* inCommand) { return host->ProcessZqCommand(inCommand); },
                                 [host] { return host->IsQuitting(); });
    VRefPtr<VDatabaseStartupParameters> parameters(host->ForgetNextStartupParameters(),
                                                   VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    bool customMenus = false;
    bool splash = false;
    const VZqStartupSources sources = GetStartupSources();
    // A read-only built client opens the server it is built for, or one the user picks.
    const bool mergedClient = parameters && sources.fBuiltClient && sources.fReadOnly;
    if (parameters && parameters->IsRemote() && !mergedClient) {
        // A server's database is opened by a client connection, which this program does not make.
        host->ReportStartupFailure(VString("cannot open the database \"") + parameters->GetServerName() +
                                   VString("\" of a server: this program opens local databases only"));
    } else if (mergedClient || (parameters && !parameters->GetStructurePath().IsEmpty())) {
        VString reason;
        bool quitAsked = false;
        if (mergedClient) {
            database = TryInitMergedClientDbApp(parameters.Get(), &quitAsked);
            if (database != nullptr) {
                // The server reached is the one tried first next time.
                VString name = parameters->GetServerName(), address = parameters->GetServerAddress();
                SetParamsEnginedClient(name, address, nullptr, nullptr, nullptr, nullptr);
            } else {
                reason = VString("cannot reach the server of \"") + sources.fPublishName + VString("\"");
            }
        } else {
            database = OpenStartupDatabase(*parameters, reason, quitAsked);
        }
        if (database == nullptr) {
            if (quitAsked)
                host->QuitAsynchronously();
            else
                host->ReportStartupFailure(reason);
        } else {
            VZqDatabase_application::SetApplicationDatabase(database);
            sOpenDatabase.store(database);
            host->DatabaseOpened(database);
            if (database->Init_LanguageContexts(process.Get())) {
                customMenus = PrepareApplicationMode(*database, *parameters);
                if (parameters->GetSkipOnStartup())
                    sStartupStatus.store(kStartupSkipped);
                else
                    CallStartup(database);
                VWindow* top = TopWindowOf(database->GetProcessLanguageContext());
                if ((!customMenus || host->IsQuitting()) && top != nullptr)
                    VZqDialog::CloseDialogInWindow(top);
                splash = UserSplashScreen(*database);
            } else
                host->ReportStartupFailure(VString("the first process has no language context"));
        }
    }
    while (customMenus && !host->IsQuitting() && !task->IsDying()) {
        if (okgoodbar())
            usemenu(false, splash);
        customMenus = false;
        // Out of the custom menus: no other environment is offered here.
        if (!OKUserMode())
            host->QuitAsynchronously();
    }
    // Events until the program quits or the close sequence ends the process.
    while (!host->IsQuitting() && !task->IsDying()) {
        if (VZqWorker* worker = inProcess->GetWorker(); worker != nullptr && worker->HasPendingMessage())
            worker->ExecuteMessages();
        VZqEvent* event = RetainNextZqEvent(15);
        if (event == nullptr)
            continue;
        if (VZqCommand* command = event->GetCommand())
            host->ProcessZqCommand(command);
        event->Release();
    }
    host->QuitAsynchronously();
    SetCustomMenusCommandHandler(nullptr);
    // The dialogs the process left open to close by themselves go with it.
    CloseAutoCloseModelessDialogs(true);
    if (quitglobal)
        SetProcessMenuBar(inProcess->GetNumber(), nullptr);
    // The bar records of the process go with it: the next cycle's first process starts afresh.
    VTreeMenuManager::GetTreeMenuManager()->ForgetProcess(inProcess->GetNumber());
    SetUserModeWindow(nullptr);
    EndFirstProcess(*inProcess, database);
}

VDisplayIndexingWarningMessage::VDisplayIndexingWarningMessage(VJSONArray* inWarnings) : fWarnings(inWarnings)
{
    if (fWarnings != nullptr)
        fWarnings->Retain();
}

VDisplayIndexingWarningMessage::~VDisplayIndexingWarningMessage()
{
    if (fWarnings != nullptr)
        fWarnings->Release();
}

VString VDisplayIndexingWarningMessage::GetMessagesText() const
{
    VRefPtr<VJSONObject> object(new VJSONObject, VRefPtr<VJSONObject>::AdoptTag{});
    VRefPtr<VJSONArray> warnings(fWarnings != nullptr ? fWarnings : new VJSONArray, fWarnings != nullptr);
    object->SetProperty(VString("warnings"), VJSONValue(warnings.Get()));
    VString text;
    object->Stringify(text);
    return text;
}

void VDisplayIndexingWarningMessage::DoExecute()
{
    VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(VString("WARNINGS")),
                                     VRefPtr<VZqFormDescription>::AdoptTag{});
    VZqDialog* dialog = form ? VZqDialog::Create(form.Get(), nullptr) : nullptr;
    if (dialog == nullptr)
        return;
    dialog->SetString(VString("C_objMessages"), GetMessagesText());
    dialog->Show(VZqDialog::kDocumentWindow, 0);
    dialog->Release();
}

void WaitForIndexes(VZqDatabase_application& inDatabase)
{
    CDBZqBase* base = inDatabase.GetDBZqBase();
    if (base == nullptr || !base->IsBuildingIndexes())
        return;
    VRefPtr<VZqProgressIndicator> progress(VZqProgressIndicator::CreateStdProgress(0, 32),
                                           VRefPtr<VZqProgressIndicator>::AdoptTag{});
    VString title;
    gs(VString("WaitingForIndexes"), title);
    if (progress) {
        progress->SetTitle(title);
        progress->BeginSession(-1, title, true);
    }
    while (base->IsBuildingIndexes()) {
        if (progress && (!progress->Increment(1) || progress->IsInterrupted()))
            break;
        VTask::Sleep(500);
    }
    if (progress)
        progress->EndSession();
}

int16_t CallStartup(VZqDatabase_application* inDatabase)
{
    WaitForIndexes(*inDatabase);
    // The engine's indexing warnings are shown by the first process once it serves its messages.
    if (CDBZqBase* base = inDatabase->GetDBZqBase()) {
        VRefPtr<VJSONArray> warnings(base->RetainIndexingWarnings(), VRefPtr<VJSONArray>::AdoptTag{});
        if (warnings && warnings->GetCount() > 0) {
            VRefPtr<VDisplayIndexingWarningMessage> message(new VDisplayIndexingWarningMessage(warnings.Get()),
                                                            VRefPtr<VDisplayIndexingWarningMessage>::AdoptTag{});
            message->PostTo(VTask::GetCurrent(), false, 500);
        }
    }
    inDatabase->SetProcessOneIsBusy(true);
    sStartupStatus.store(kStartupRunning);
    // The components hear that the host starts up (1), and later that it has started (2).
    inDatabase->ExecuteComponentsOnHostDatabaseEvent(inDatabase->GetProcessLanguageContext(), kHostStartupBegins);
    if (HasDatabaseMethod(*inDatabase, kStartupSlot, kStartupMethod)) {
        instartup.store(true);
        VTaskTreeMenuBar& custom = VTreeMenuManager::GetTreeMenuManager()->GetProcessMenuBars(processid()).fCustom;
        if (custom.GetResID() == 0 && okgoodbar()) {
            custom.SetResID(1);
            installmenu(true);
        }
        RunDatabaseMethod(*inDatabase, kStartupSlot, kStartupMethod);
        instartup.store(false);
    }
    // The startup method of the user: the Designer's only where the database has users; a
    // method of another user makes the result 2.
    int16_t result = 1;
    VString userMethod;
    bool designer = true;
    if (FindUserStartupMethod(*inDatabase, userMethod, designer) && !userMethod.IsEmpty()) {
        if (VDBLanguageContext* context = inDatabase->GetProcessLanguageContext()) {
            instartup.store(true);
            inDatabase->ExecuteRunnableProjectMethod(context, userMethod, -1, nullptr);
            context->Reset(1);
            instartup.store(false);
            context->SetError(0);
            if (!designer)
                result = 2;
        }
    }
    inDatabase->ExecuteComponentsOnHostDatabaseEvent(inDatabase->GetProcessLanguageContext(), kHostStartupEnded);
    sStartupStatus.store(kStartupCompleted);
    inDatabase->SetProcessOneIsBusy(false);
    return result;
}

int16_t GetZqStartupStatus()
{
    return sStartupStatus.load();
}

void SetTimeToKill_t0(uint32_t inTicks)
{
    gTimeToKill_t0.store(inTicks);
    gTimeToAbortExecution_t0.store(inTicks);
}

void SetCloseSequenceTickClock(std::function<uint32_t()> inClock)
{
    std::lock_guard<std::mutex> lock(sClockLock);
    sTickClock = inClock ? std::move(inClock) : std::function<uint32_t()>(&ZqTickCount);
}

bool aborttask_async(int32_t inNumber)
{
    VRefPtr<VZqTask> process(VZqTaskManager::Get()->GetTask(inNumber), VRefPtr<VZqTask>::AdoptTag{});
    if (!process)
        return false;
    process->Abort();
    return true;
}

bool aborttask(int32_t inNumber)
{
    VRefPtr<VZqTask> process(VZqTaskManager::Get()->GetTask(inNumber), VRefPtr<VZqTask>::AdoptTag{});
    if (!process || !aborttask_async(inNumber))
        return false;
    VTask* task = process->GetTask();
    return task == nullptr || PassUntil([task] { return task->IsDead(); }, kAbortTaskWaitMs);
}

void AbortControlerTask()
{
    VZqControllerTask::KillTask(kControllerKillWaitMs);
}

bool CheckQuitMode(IZqFirstProcessHost& inHost, bool inClean)
{
    if (inClean)
        return true;
    // An unclean quit ends the program: a restart that was pending is dropped.
    inHost.ForgetRestart();
    fermepourquit.store(true);
    return false;
}

void TaskZqExitMethodProc(VZqTask* inProcess, IRefCountable*)
{
    VZqDatabase_application* database = sOpenDatabase.load();
    if (database != nullptr && database->Init_LanguageContexts(inProcess)) {
        // The components hear the host's exit before and after its On Exit.
        database->ExecuteComponentsOnHostDatabaseEvent(database->GetProcessLanguageContext(), kHostExitBegins);
        RunDatabaseMethod(*database, kExitSlot, kExitMethod);
        database->ExecuteComponentsOnHostDatabaseEvent(database->GetProcessLanguageContext(), kHostExitEnded);
        database->DeInit_LanguageContexts(inProcess);
    }
}

void CallExitProc()
{
    if (dejacallexitproc.load())
        return;
    VZqDatabase_application* database = sOpenDatabase.load();
    // Only after the startup got far enough.
    if (!instartup.load() && (database == nullptr || sStartupStatus.load() != kStartupCompleted))
        return;
    dejacallexitproc.store(true);
    // The exit process also runs without an On Exit: the components hear of the exit.
    if (database != nullptr &&
        (HasDatabaseMethod(*database, kExitSlot, kExitMethod) || database->CountComponents() > 0)) {
        // The method's own waits and dialogs work while it runs.
        const bool savedQuit = quit.exchange(false);
        const bool savedMayQuit = peutquit.exchange(false);
        VRefPtr<VZqTask> process(VZqTaskManager::Get()->CreateTask(&TaskZqExitMethodProc, 0, VString("$xx"),
                                                                  kExitProcessType, kExitProcessOptions, nullptr,
                                                                  nullptr),
                                 VRefPtr<VZqTask>::AdoptTag{});
        if (process)
            PassUntil([&process] { return process->GetTask()->IsDead(); }, -1);
        quit.store(savedQuit);
        peutquit.store(savedMayQuit);
    }
    dejacallexitproc.store(false);
}

bool ferme(IZqFirstProcessHost& inHost)
{
    inHost.QuitAsynchronously();
    countDialPendantQuit = 0;
    VTask* current = VTask::GetCurrent();
    // Every other process closes its windows.
    for (auto& process : VZqTaskManager::Get()->GetTasks())
        if (process->GetTask() != current)
            PostZqCommand(process->GetNumber(), kCloseAllWindowsCommand, 0, 0);
    // On Exit, once: a quit asked while it runs waits for it.
    if (dejacallexitproc.load())
        PassUntil([] { return !dejacallexitproc.load(); }, -1);
    else
        CallExitProc();
    VZqDatabase_application* database = sOpenDatabase.load();
    if (database != nullptr)
        database->FlushData(true, false, kFlushReason_Default);

    // Abort rounds: every process but the timer and the service processes is asked to abort, until
    // all have ended or 780 ticks have passed; a form that holds up the quit holds the rounds too.
    quit.store(true);
    SetTimeToKill_t0(Ticks());
    bool allEnded = true;
    for (;;) {
        allEnded = true;
        for (auto& process : VZqTaskManager::Get()->GetTasks()) {
            const int32_t kind = process->GetType();
            if (process->GetTask() == current || IsServiceKind(kind))
                continue;
            bool alive;
            if (aborttask_async(process->GetNumber()))
                alive = kind != kFirstProcessType;
            else
                alive = process->GetStartState() == VZqTask::kStartPending ||
                        process->GetStartState() == VZqTask::kStartRunning;
            if (alive)
                allEnded = false;
        }
        scanprocess(true, true);
        const uint32_t elapsed = TicksSince(gTimeToKill_t0.load());
        if (!(countDialPendantQuit > 0 || (!allEnded && elapsed <= kAbortRoundsTicks)))
            break;
        VTask::Sleep(1);
    }
    bool clean = allEnded;
    if (!clean) {
        quit.store(false);
        for (auto& process : VZqTaskManager::Get()->GetTasks()) {
            const int32_t kind = process->GetType();
            if (process->GetTask() != current && kind != kFirstProcessType && !IsServiceKind(kind))
                process->AskToFreeze();
        }
    }
    countDialPendantQuit = 0;
    okkillpremieretache.store(true);

    // The first process: asked to abort after 600 ticks, frozen after 780.
    if (VZqTaskManager::Get()->GetGreatestPID() > 0 && processid() != kZqFirstProcessNumber) {
        SetTimeToKill_t0(Ticks());
        bool abortAsked = false;
        for (;;) {
            VRefPtr<VZqTask> first(VZqTaskManager::Get()->GetTask(kZqFirstProcessNumber), VRefPtr<VZqTask>::AdoptTag{});
            if (!first)
                break;
            if (TicksSince(gTimeToKill_t0.load()) > kAbortRoundsTicks) {
                first->AskToFreeze();
                clean = false;
                break;
            }
            if (!abortAsked && TicksSince(gTimeToAbortExecution_t0.load()) > kFirstProcessAbortTicks) {
                aborttask_async(kZqFirstProcessNumber);
                abortAsked = true;
            }
            scanprocess(false, true);
            VTask::Sleep(1);
        }
    }
    if (CDBZqManager* manager = CDBZqManager::RetainManager(nullptr)) {
        manager->FlushAll(true, kCloseFlushReason);
        manager->Release();
    }
    VZqTaskManager::Get()->ForgetAllWorkers();
    if (database != nullptr)
        inHost.DatabaseWillClose(database);
    if (CheckQuitMode(inHost, clean)) {
        // The scheduler lets go of the records of the processes that ended.
        PassUntil([] {
            return VZqScheduler::sInstance == nullptr || VZqScheduler::sInstance->GetProcess(kZqFirstProcessNumber) == nullptr;
        }, 1000);
    }
    // The settings and the engine are written also after an unclean quit, which leaves the database
    // object in place: nothing saved before it may be lost when the program ends.
    if (database != nullptr) {
        if (VSecurityManager* security = database->GetSecurityManager())
            security->BaseClosed();
        if (VPreferences* settings = database->GetSettings())
            settings->Flush(false);
    }
    if (clean) {
        if (VZqDatabase_application* open = sOpenDatabase.exchange(nullptr)) {
            inHost.DatabaseOpened(nullptr);
            if (VZqDatabase::GetApplicationDatabase() == open)
                VZqDatabase_application::SetApplicationDatabase(nullptr);
            open->Release();
        }
    }
    flush_all();
    numprocessauto = 0;
    sStartupStatus.store(kStartupNone);
    instartup.store(false);
    sHost.store(nullptr);
    return clean;
}
