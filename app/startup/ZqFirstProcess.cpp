// The first process and the close sequence.
#include "app/startup/ZqFirstProcess.h"

#include <atomic>
#include <vector>

#include "app/database/VZqDatabase_application.h"
#include "app/startup/VDatabaseStartupParameters.h"
#include "app/startup/ZqProcesses.h"
#include "app/tasks/VZqTask.h"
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

// Runs a method of the database's list in the current process when the list names it.
void RunDatabaseMethod(VZqDatabase_application& inDatabase, const VString& inName)
{
    VDBLanguageRoot* root = inDatabase.GetLanguageRoot();
    VDBLanguageContext* context = inDatabase.GetProcessLanguageContext();
    if (root == nullptr || context == nullptr || root->FindProjectMethod(inName) == nullptr)
        return;
    const int16_t code = context->ExecuteProjectMethod(inName, -1, nullptr);
    if (code != 0)
        VProcessLogger::Get()->Log('ZqST', EML_Error,
                                   inName + VString(" ended with the error ") + VString(std::to_string(code)));
    context->SetError(0);
}

// A process of its own for one method of the open database; ends when the method has run.
void MethodProcess(VTask* inTask)
{
    VZqDatabase_application* database = sOpenDatabase.load();
    VRefPtr<VZqTask> process(new VZqTask(inTask, inTask->GetRefNum(), inTask->GetName()), VRefPtr<VZqTask>::AdoptTag{});
    VZqTask::SetCurrent(process.Get());
    if (database != nullptr && database->Init_LanguageContexts(process.Get())) {
        RunDatabaseMethod(*database, inTask->GetName());
        database->DeInit_LanguageContexts(process.Get());
    }
    VZqTask::SetCurrent(nullptr);
}

// Runs the method in a new process and waits for it to end.
void RunInOwnProcess(const VString& inName)
{
    VZqDatabase_application* database = sOpenDatabase.load();
    if (database == nullptr || database->GetLanguageRoot() == nullptr ||
        database->GetLanguageRoot()->FindProjectMethod(inName) == nullptr)
        return;
    std::vector<sLONG> numbers = GetZqProcessNumbers();
    sLONG number = kZqFirstProcessNumber + 1;
    for (sLONG taken : numbers)
        if (taken == number)
            ++number;
    VRefPtr<VTask> task(new VTask(nullptr, 0, eTaskStylePreemptive, &MethodProcess), VRefPtr<VTask>::AdoptTag{});
    task->SetName(inName);
    task->SetKind('zqut');
    task->SetRefNum(number);
    if (!RegisterZqProcess(number, task.Get(), nullptr) || !task->Run())
        return;
    task->WaitForDeath(-1);
    UnregisterZqProcess(number);
}

}  // namespace

VZqDatabase_application* GetOpenZqDatabase()
{
    return sOpenDatabase.load();
}

bool StartFirstProcess(IZqFirstProcessHost& inHost)
{
    sHost.store(&inHost);
    VRefPtr<VTask> task(new VTask(nullptr, 0, eTaskStylePreemptive, &premieretache), VRefPtr<VTask>::AdoptTag{});
    task->SetName(VString("Main process"));
    task->SetKind('zqut');
    task->SetRefNum(kZqFirstProcessNumber);
    if (!RegisterZqProcess(kZqFirstProcessNumber, task.Get(), [](const VZqCommand& inCommand) {
            if (inCommand.fCode == 'QUIT')
                if (IZqFirstProcessHost* host = sHost.load())
                    host->QuitAsynchronously();
        }))
        return false;
    if (!task->Run()) {
        UnregisterZqProcess(kZqFirstProcessNumber);
        return false;
    }
    return true;
}

void premieretache(VTask* inTask)
{
    IZqFirstProcessHost* host = sHost.load();
    if (host == nullptr)
        return;
    VRefPtr<VZqTask> process(new VZqTask(inTask, kZqFirstProcessNumber, inTask->GetName()), VRefPtr<VZqTask>::AdoptTag{});
    VZqTask::SetCurrent(process.Get());
    VRefPtr<VDatabaseStartupParameters> parameters(host->ForgetNextStartupParameters(),
                                                   VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    VZqDatabase_application* database = nullptr;
    if (parameters && !parameters->GetStructurePath().IsEmpty()) {
        VString reason;
        database = OpenStartupDatabase(*parameters, reason);
        if (database == nullptr) {
            host->ReportStartupFailure(reason);
        } else {
            VZqDatabase_application::SetApplicationDatabase(database);
            sOpenDatabase.store(database);
            host->DatabaseOpened(database);
            if (database->Init_LanguageContexts(process.Get()))
                RunDatabaseMethod(*database, kStartupMethod);
            else
                host->ReportStartupFailure(VString("the first process has no language context"));
        }
    }
    // Events until the program quits or the close sequence ends the process.
    while (!host->IsQuitting() && !inTask->IsDying())
        inTask->ExecuteMessagesWithTimeout(250);
    if (database != nullptr)
        database->DeInit_LanguageContexts(process.Get());
    VZqTask::SetCurrent(nullptr);
    host->QuitAsynchronously();
}

void ferme(IZqFirstProcessHost& inHost)
{
    inHost.QuitAsynchronously();
    RunInOwnProcess(kExitMethod);
    // The other processes are asked to end, then the first one.
    std::vector<VRefPtr<VTask>> others;
    for (sLONG number : GetZqProcessNumbers())
        if (number != kZqFirstProcessNumber)
            if (VTask* task = RetainProcessVTask(number))
                others.emplace_back(task, VRefPtr<VTask>::AdoptTag{});
    for (auto& task : others)
        task->Kill();
    for (auto& task : others)
        if (!task->WaitForDeath(kProcessAbortLimitMs))
            VProcessLogger::Get()->Log('ZqST', EML_Warning, VString("A process did not end: ") + task->GetName());
    if (VTask* first = RetainProcessVTask(kZqFirstProcessNumber)) {
        first->Kill();
        first->WaitForDeath(-1);
        first->Release();
    }
    initprocesses();
    if (VZqDatabase_application* database = sOpenDatabase.exchange(nullptr)) {
        inHost.DatabaseOpened(nullptr);
        if (VZqDatabase::GetApplicationDatabase() == database)
            VZqDatabase_application::SetApplicationDatabase(nullptr);
        database->Release();
    }
    sHost.store(nullptr);
}
