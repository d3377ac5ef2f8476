// The first process and the close sequence.
#include "app/startup/ZqFirstProcess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include "app/database/VZqDatabase_application.h"
#include "app/startup/ZqStartupSearch.h"
#include "app/menus/ZqMenus.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqMenuBar.h"
#include "app/processes/VZqScheduler.h"
#include "app/tasks/VZqCommand.h"
#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "app/tasks/VZqWorker.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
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
constexpr sLONG kProcessAbortLimitMs = 13000;
constexpr sLONG kFirstProcessEndLimitMs = 30000;
constexpr int32_t kFirstProcessType = -1;
constexpr int32_t kExitProcessType = -16;
constexpr uint32_t kExitProcessOptions = 0x0E;

VRefPtr<VFile> FileOf(const VString& inPath)
{
    return VRefPtr<VFile>(new VFile(inPath, FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
}

// Opens the files the parameters name; null, with the reason, when they cannot be opened.
VZqDatabase_application* OpenStartupDatabase(const VDatabaseStartupParameters& inParameters, VString& outReason)
{
    VRefPtr<VFile> structure = FileOf(inParameters.GetStructurePath());
    VRefPtr<VFile> data;
    if (!inParameters.GetDataPath().IsEmpty())
        data = FileOf(inParameters.GetDataPath());
    VError err = VE_OK;
    VZqDatabase_application* database = nullptr;
    {
        StErrorContextInstaller errors(false);
        if (data && inParameters.GetDataFileOpeningMode() == VDatabaseStartupParameters::kDataCreate && !data->Exists()) {
            // A new data file for an existing structure.
            CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
            CDBZqBase* base = manager != nullptr ? manager->OpenBase(*structure, 0, true, &err) : nullptr;
            if (base != nullptr) {
                err = base->CreateDataFile(*data, 0);
                base->Close();
                base->Release();
            }
            if (manager != nullptr)
                manager->Release();
        }
        if (err == VE_OK)
            database = VZqDatabase_application::Open(*structure, data.Get(), &err);
    }
    if (database == nullptr) {
        outReason = VString("cannot open the database \"") + inParameters.GetStructurePath() + VString("\"");
        if (data)
            outReason += VString(" with \"") + inParameters.GetDataPath() + VString("\"");
        outReason += VString(" (error ") + VString(std::to_string(ERRCODE_FROM_VERROR(err))) + VString(")");
    }
    return database;
}

constexpr int16_t kStartupSlot = 1;
constexpr int16_t kExitSlot = 3;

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
    if (code != 0)
        VProcessLogger::Get()->Log('ZqST', EML_Error,
                                   inName + VString(" ended with the error ") + VString(std::to_string(code)));
    context->SetError(0);
}

bool HasDatabaseMethod(VZqDatabase_application& inDatabase, int16_t inSlot, const VString& inName)
{
    return inDatabase.IsDatabaseMethodDefined(inSlot) ||
           (inDatabase.GetLanguageRoot() != nullptr && inDatabase.GetLanguageRoot()->FindProjectMethod(inName) != nullptr);
}

// A process of its own for one method of the open database, named after the method.
void MethodProcess(VZqTask* inProcess, IRefCountable*)
{
    VZqDatabase_application* database = sOpenDatabase.load();
    if (database != nullptr && database->Init_LanguageContexts(inProcess)) {
        RunDatabaseMethod(*database, kExitSlot, kExitMethod);
        database->DeInit_LanguageContexts(inProcess);
    }
}

// The tasks of the application's processes still alive (not the first one unless asked).
std::vector<VRefPtr<VTask>> ProcessTasks(bool inWithFirst)
{
    std::vector<VRefPtr<VTask>> tasks, found;
    VTaskMgr::GetTasks(tasks);
    for (auto& task : tasks)
        if (task->GetKind() == 'zqut' && !task->IsDead() && (inWithFirst || task->GetRefNum() != kZqFirstProcessNumber))
            found.push_back(task);
    return found;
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

// Runs the method in a new process and waits for it to end.
void RunInOwnProcess(const VString& inName)
{
    VZqDatabase_application* database = sOpenDatabase.load();
    if (database == nullptr || !HasDatabaseMethod(*database, kExitSlot, inName))
        return;
    VRefPtr<VZqTask> process(VZqTaskManager::Get()->CreateTask(&MethodProcess, 0, inName, kExitProcessType,
                                                              kExitProcessOptions, nullptr, nullptr),
                             VRefPtr<VZqTask>::AdoptTag{});
    if (process)
        PassUntil([&process] { return process->GetTask()->IsDead(); }, -1);
}

}  // namespace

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
        if (VZqScheduler::sInstance != nullptr)
            VZqScheduler::sInstance->CreateProcess(inNumber, inTask, 1, -1);
        else
            inTask->Run();
    });
    sHost.store(&inHost);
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
    // Messages posted to the first process by its name run in it, between its events.
    inProcess->MakeVolatileWorkerIfNecessary();
    VRefPtr<VDatabaseStartupParameters> parameters(host->ForgetNextStartupParameters(),
                                                   VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    VZqDatabase_application* database = nullptr;
    if (parameters && parameters->IsRemote()) {
        // A server's database is opened by a client connection, which this program does not make.
        host->ReportStartupFailure(VString("cannot open the database \"") + parameters->GetServerName() +
                                   VString("\" of a server: this program opens local databases only"));
    } else if (parameters && !parameters->GetStructurePath().IsEmpty()) {
        VString reason;
        database = OpenStartupDatabase(*parameters, reason);
        if (database == nullptr) {
            host->ReportStartupFailure(reason);
        } else {
            VZqDatabase_application::SetApplicationDatabase(database);
            sOpenDatabase.store(database);
            host->DatabaseOpened(database);
            if (database->Init_LanguageContexts(process.Get()))
                RunDatabaseMethod(*database, kStartupSlot, kStartupMethod);
            else
                host->ReportStartupFailure(VString("the first process has no language context"));
        }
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
    // The program quits; the process stays until the close sequence ends it, so that no other
    // process takes its number meanwhile.
    host->QuitAsynchronously();
    while (!task->IsDying())
        if (VZqEvent* event = RetainNextZqEvent(15))
            event->Release();
    if (database != nullptr)
        database->DeInit_LanguageContexts(process.Get());
}

void ferme(IZqFirstProcessHost& inHost)
{
    inHost.QuitAsynchronously();
    RunInOwnProcess(kExitMethod);
    if (VZqDatabase_application* database = sOpenDatabase.load())
        inHost.DatabaseWillClose(database);
    // The other processes are asked to end, then the first one; no worker starts a new one.
    VZqTaskManager::Get()->ForgetAllWorkers();
    std::vector<VRefPtr<VTask>> others = ProcessTasks(false);
    for (auto& task : others)
        task->Kill();
    const bool othersEnded = PassUntil([&others] {
        return std::all_of(others.begin(), others.end(), [](const VRefPtr<VTask>& task) { return task->IsDead(); });
    }, kProcessAbortLimitMs);
    if (!othersEnded)
        VProcessLogger::Get()->Log('ZqST', EML_Warning, VString("Some processes did not end in time"));
    for (auto& task : ProcessTasks(true))
        if (task->GetRefNum() == kZqFirstProcessNumber) {
            task->Kill();
            if (!PassUntil([&task] { return task->IsDead(); }, kFirstProcessEndLimitMs))
                VProcessLogger::Get()->Log('ZqST', EML_Error, VString("The first process did not end"));
        }
    // The scheduler lets go of the records of the processes that ended.
    PassUntil([] { return VZqScheduler::sInstance == nullptr || VZqScheduler::sInstance->GetProcess(kZqFirstProcessNumber) == nullptr; },
              1000);
    if (VZqDatabase_application* database = sOpenDatabase.exchange(nullptr)) {
        inHost.DatabaseOpened(nullptr);
        if (VZqDatabase::GetApplicationDatabase() == database)
            VZqDatabase_application::SetApplicationDatabase(nullptr);
        database->Release();
    }
    sHost.store(nullptr);
}
