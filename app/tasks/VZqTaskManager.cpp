// The process table.
#include "app/tasks/VZqTaskManager.h"

#include "platform/fundo/tasks/VMessageQueue.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

using namespace qov;

namespace {

constexpr OsType kZqTaskKind = 'zqut';
constexpr size_t kDefaultStackSize = 0x80000;

}  // namespace

VZqTaskManager* VZqTaskManager::Get()
{
    static VZqTaskManager* sManager = new VZqTaskManager;
    return sManager;
}

VZqTaskManager::VZqTaskManager() : fTasks(1, nullptr)
{
}

VZqTaskManager::~VZqTaskManager()
{
    for (VZqTask*& task : fTasks)
        ReleaseRefCountable(&task);
    for (auto* table : {&fWorkers, &fZombies})
        for (auto& [name, worker] : *table)
            worker->Release();
}

namespace {

std::u16string Key(const VString& name)
{
    return std::u16string(name.View());
}

// Removes the entry of the name when it holds this worker; answers whether it did.
bool RemoveEntry(std::map<std::u16string, VZqWorker*>& table, VZqWorker* worker)
{
    auto found = table.find(Key(worker->GetName()));
    if (found == table.end() || found->second != worker)
        return false;
    found->second->Release();
    table.erase(found);
    return true;
}

}  // namespace

void VZqTaskManager::RegisterWorker(VZqWorker* worker)
{
    if (worker == nullptr || !worker->IsPublic())
        return;
    std::lock_guard<std::mutex> lock(fWorkerLock);
    VZqWorker*& entry = fWorkers[Key(worker->GetName())];
    if (entry == nullptr) {
        entry = RetainRefCountable(worker);
    } else if (entry != worker && entry->CanRecycle()) {
        entry->Release();
        entry = RetainRefCountable(worker);
    }
}

void VZqTaskManager::ForgetAllWorkers()
{
    std::map<std::u16string, VZqWorker*> forgotten;
    {
        std::lock_guard<std::mutex> lock(fWorkerLock);
        forgotten.swap(fWorkers);
    }
    for (auto& [name, worker] : forgotten)
        worker->Release();
}

VZqWorker* VZqTaskManager::RetainWorker(const VString& name)
{
    std::lock_guard<std::mutex> lock(fWorkerLock);
    auto found = fWorkers.find(Key(name));
    return found != fWorkers.end() ? RetainRefCountable(found->second) : nullptr;
}

VZqWorker* VZqTaskManager::RetainWorkerOrCreatePersistent(const VString& name, const VString& method)
{
    std::lock_guard<std::mutex> lock(fWorkerLock);
    if (auto found = fWorkers.find(Key(name)); found != fWorkers.end())
        return RetainRefCountable(found->second);
    if (method.IsEmpty() || name.IsEmpty())
        return nullptr;
    auto* worker = new VZqWorker(name, method, true);
    fWorkers[Key(name)] = RetainRefCountable(worker);
    if (auto zombie = fZombies.find(Key(name)); zombie != fZombies.end())
        zombie->second->SetSuccessor(worker);
    return worker;
}

bool VZqTaskManager::HasZombieWorker(const VString& name)
{
    std::lock_guard<std::mutex> lock(fWorkerLock);
    return fZombies.count(Key(name)) != 0;
}

void VZqTaskManager::KillPublicWorker(VZqWorker* worker)
{
    if (worker == nullptr || !worker->IsPublic())
        return;
    if (!worker->IsPersistent()) {
        worker->PurgeMessages();
        return;
    }
    std::lock_guard<std::mutex> lock(fWorkerLock);
    const bool running = worker->KillWorkerTask();
    auto found = fWorkers.find(Key(worker->GetName()));
    if (found == fWorkers.end() || found->second != worker)
        return;
    // A worker whose process still runs stays known until that process ends.
    if (running && fZombies.count(found->first) == 0)
        fZombies[found->first] = RetainRefCountable(worker);
    worker->Release();
    fWorkers.erase(found);
}

void VZqTaskManager::TaskWillDie(VZqTask* process)
{
    VZqWorker* worker = process != nullptr ? process->GetWorker() : nullptr;
    if (worker == nullptr)
        return;
    worker->TaskWillDie(process);
    VRefPtr<VZqWorker> successor;
    if (worker->IsPublic()) {
        std::lock_guard<std::mutex> lock(fWorkerLock);
        if (!worker->IsPersistent() || worker->IsKilled())
            RemoveEntry(fWorkers, worker);
        RemoveEntry(fZombies, worker);
        successor = VRefPtr<VZqWorker>(worker->RetainSuccessor(), VRefPtr<VZqWorker>::AdoptTag{});
    }
    if (successor)
        successor->CreateTaskIfNecessary();
    else
        worker->CreateTaskIfNecessary();
}

VZqWorker* VZqTaskManager::CreatePrivateWorker(const VString& name, const VString& method)
{
    return new VZqWorker(name, method, false);
}

VZqWorker* VZqTaskManager::CreateVolatileWorkerForTask(VZqTask* process)
{
    auto* worker = new VZqWorker(process);
    RegisterWorker(worker);
    return worker;
}

void VZqTaskManager::SetCooperativeStarter(CooperativeStarter starter)
{
    StLocker lock(&fTableLock);
    fCooperativeStarter = std::move(starter);
}

namespace {

std::atomic<ZqStackSizeReader> sStackSizeReader{nullptr};

}  // namespace

void SetStackSizeReader(ZqStackSizeReader reader)
{
    sStackSizeReader.store(reader);
}

int16_t GetStackSizeResourceID(int32_t type)
{
    switch (type) {
        case 2: return 4;
        case 3: case -1: case -14: case -17: return 3;
        case -3: case -12: case -32: return 8;
        case -4: case -15: case -31: return 9;
        case -7: return 10;
        case -8: return 1;
        case -18: return 5;
        case -19: case -20: case -21: return 6;
        default: return 0;
    }
}

size_t getstackval(int16_t id)
{
    // No resource is read on a thread of its own.
    ZqStackSizeReader reader = sStackSizeReader.load();
    uint32_t size = 0;
    if (id == 0 || reader == nullptr || VTask::GetCurrent()->IsPreemptive() || !reader(id, size) || size == 0)
        return kDefaultStackSize;
    return size;
}

size_t GetStackSizeFromTaskType(int32_t type)
{
    return getstackval(GetStackSizeResourceID(type));
}

VZqTask* VZqTaskManager::CreateTask(ZqTaskProc procedure, size_t stackSize, const VString& name, int32_t type,
                                    uint32_t options, IRefCountable* loginToken, IRefCountable* parameter,
                                    uint32_t* outUniqueID, VZqWorker* worker)
{
    if (stackSize == 0)
        stackSize = GetStackSizeFromTaskType(type);
    const bool preemptive = (options & kZqTaskPreemptive) != 0;
    VZqTask* process = nullptr;
    CooperativeStarter starter;
    {
        StLocker lock(&fTableLock);
        _PurgeDeadTasks();
        int32_t number = 1;
        while (number < int32_t(fTasks.size()) && fTasks[size_t(number)] != nullptr)
            ++number;
        if (number == int32_t(fTasks.size()))
            fTasks.push_back(nullptr);
        VRefPtr<VTask> task(new VTask(nullptr, stackSize + stackSize / 2 + 0x20000,
                                      preemptive ? eTaskStylePreemptive : eTaskStyleCooperative, &_TaskZqProc),
                            VRefPtr<VTask>::AdoptTag{});
        task->SetKind(kZqTaskKind);
        task->SetRefNum(number);
        task->SetName(name);
        process = new VZqTask(number, task.Get(), procedure, type, options, loginToken, parameter, worker);
        fTasks[size_t(number)] = RetainRefCountable(process);
        starter = fCooperativeStarter;
    }
    VTask* task = process->GetTask();
    if (preemptive || !starter)
        task->Run();
    else
        starter(process->GetNumber(), task);
    if ((options & kZqTaskWaitForStart) != 0) {
        VTask* creator = VTask::GetCurrent();
        while (process->GetStartState() == VZqTask::kStartPending && !task->IsDead()) {
            // A dying creator's waits end at once: it still lets the new process run.
            if (creator->IsDying())
                VTaskMgr::YieldNow();
            else
                creator->ExecuteMessagesWithTimeout(10);
        }
        if (process->GetStartState() != VZqTask::kStartRunning && process->GetStartState() != VZqTask::kStartReturned) {
            {
                StLocker lock(&fTableLock);
                if (fTasks[size_t(process->GetNumber())] == process) {
                    fTasks[size_t(process->GetNumber())] = nullptr;
                    process->Release();
                }
            }
            process->Release();
            process = nullptr;
        }
    }
    if (outUniqueID != nullptr)
        *outUniqueID = process != nullptr ? process->GetUniqueID() : 0;
    return process;
}

void VZqTaskManager::_TaskZqProc(VTask* task)
{
    VZqTaskManager* manager = Get();
    VZqTask* process = nullptr;
    {
        StLocker lock(&manager->fTableLock);
        const int32_t number = task->GetRefNum();
        if (number > 0 && number < int32_t(manager->fTasks.size()))
            process = RetainRefCountable(manager->fTasks[size_t(number)]);
    }
    if (process == nullptr)
        return;
    VZqTask::SetCurrent(process);
    // What the options ask for is made before the procedure runs; a start that fails wakes the
    // creator without running the procedure.
    IZqProcessRuntime* runtime = VZqTask::GetRuntime();
    if (runtime != nullptr && !runtime->StartProcess(process)) {
        process->SetStartState(VZqTask::kStartFailed);
    } else {
        process->SetStartState(VZqTask::kStartRunning);
        if (ZqTaskProc procedure = process->GetProcedure())
            procedure(process, process->GetParameter());
        process->SetStartState(VZqTask::kStartReturned);
        if (runtime != nullptr)
            runtime->ProcessReturned(process);
    }
    // The end, in order: resource listeners and notifications, then what the process holds above
    // the tasks (its contexts go after the engine base they used is noted), then the end handler.
    VZqTask::CallCloseHandler(process);
    process->DropResourceNotifications();
    process->Close();
    if (ProcessEndHandler handler = manager->fProcessEndHandler.load())
        handler(process);
    manager->TaskWillDie(process);
    VZqTask::SetCurrent(nullptr);
    process->Release();
}

void VZqTaskManager::_PurgeDeadTasks()
{
    while (fTasks.size() > 1 && (fTasks.back() == nullptr || fTasks.back()->GetTask()->IsDead())) {
        ReleaseRefCountable(&fTasks.back());
        fTasks.pop_back();
    }
    for (size_t number = fTasks.size() - 1; number >= 1; --number)
        if (fTasks[number] != nullptr && fTasks[number]->GetTask()->IsDead()) {
            _CollectDeadTaskName(int32_t(number), fTasks[number]->GetTask());
            ReleaseRefCountable(&fTasks[number]);
        }
}

void VZqTaskManager::_CollectDeadTaskName(int32_t number, VTask* task)
{
    if (fDeadNames.size() <= size_t(number))
        fDeadNames.resize(size_t(number) + 1);
    fDeadNames[size_t(number)] = task->GetName();
}

VZqTask* VZqTaskManager::GetTask(int32_t number)
{
    StLocker lock(&fTableLock);
    if (number < 1 || number >= int32_t(fTasks.size()) || fTasks[size_t(number)] == nullptr)
        return nullptr;
    VZqTask*& entry = fTasks[size_t(number)];
    if (entry->GetTask()->IsDead()) {
        _CollectDeadTaskName(number, entry->GetTask());
        ReleaseRefCountable(&entry);
        return nullptr;
    }
    return RetainRefCountable(entry);
}

void VZqTaskManager::GetTaskName(int32_t number, VString& outName)
{
    VRefPtr<VZqTask> process(GetTask(number), VRefPtr<VZqTask>::AdoptTag{});
    StLocker lock(&fTableLock);
    if (process)
        outName = process->GetTask()->GetName();
    else if (number >= 0 && size_t(number) < fDeadNames.size())
        outName = fDeadNames[size_t(number)];
    else
        outName = VString();
}

bool VZqTaskManager::IsValidPID(int32_t number)
{
    StLocker lock(&fTableLock);
    return number >= 1 && number < int32_t(fTasks.size()) && fTasks[size_t(number)] != nullptr;
}

int32_t VZqTaskManager::GetGreatestPID()
{
    StLocker lock(&fTableLock);
    return int32_t(fTasks.size()) - 1;
}

int32_t VZqTaskManager::CountActiveTasks()
{
    StLocker lock(&fTableLock);
    int32_t count = 0;
    for (VZqTask* process : fTasks)
        if (process != nullptr && !process->GetTask()->IsDead())
            ++count;
    return count;
}

bool VZqTaskManager::HasActiveTasks()
{
    return CountActiveTasks() > 0;
}

void VZqTaskManager::SleepTask(int32_t number, int32_t duration)
{
    if (duration <= 0)
        return;
    VRefPtr<VZqTask> process(GetTask(number), VRefPtr<VZqTask>::AdoptTag{});
    if (!process)
        return;
    VTask* task = process->GetTask();
    if (task == VTask::GetCurrent()) {
        process->FreezeOrSleep(duration);
        return;
    }
    process->AskToSleep(duration);
    // A process already sleeping or paused wakes to take the new request.
    const sLONG state = task->GetUserState();
    if (state == 1 || state == 2)
        task->SetMessageQueueEvent();
}

void VZqTaskManager::FreezeTask(int32_t number)
{
    VRefPtr<VZqTask> process(GetTask(number), VRefPtr<VZqTask>::AdoptTag{});
    if (!process)
        return;
    if (process->GetTask() == VTask::GetCurrent())
        process->FreezeOrSleep(-1);
    else
        process->AskToFreeze();
}

void VZqTaskManager::AwakeTask(int32_t number)
{
    VRefPtr<VZqTask> process(GetTask(number), VRefPtr<VZqTask>::AdoptTag{});
    if (!process || process->GetTask() == nullptr || process->GetTask() == VTask::GetCurrent())
        return;
    process->ClearAskToFreeze();
    process->GetTask()->SetMessageQueueEvent();
}

std::vector<VRefPtr<VZqTask>> VZqTaskManager::GetTasks()
{
    std::vector<VRefPtr<VZqTask>> tasks;
    StLocker lock(&fTableLock);
    for (VZqTask* process : fTasks)
        if (process != nullptr)
            tasks.emplace_back(process);
    return tasks;
}

int32_t NewZqTask(ZqTaskProc procedure, size_t stackSize, const VString& name, int32_t type, uint32_t options,
                  IRefCountable* parameter, uint32_t* outUniqueID)
{
    IRefCountable* token = RetainCurrentLoginToken();
    VZqTask* process = VZqTaskManager::Get()->CreateTask(procedure, stackSize, name, type, options, token, parameter,
                                                        outUniqueID);
    ReleaseRefCountable(&token);
    if (process == nullptr)
        return -1;
    const int32_t number = process->GetNumber();
    process->Release();
    return number;
}

std::atomic<bool> stopnewprocess{false};

int32_t LaunchMethodTask(const VString& method, size_t stackSize, const VString& name, int32_t type, uint32_t options,
                         IRefCountable* parameters, uint32_t* outUniqueID, ZqTaskProc procedure, bool traceOnStart)
{
    VZqTaskManager* manager = VZqTaskManager::Get();
    // One message for the method, served by a worker of its own that the process runs once.
    VRefPtr<VZqWorker> worker(manager->CreatePrivateWorker(name, method), VRefPtr<VZqWorker>::AdoptTag{});
    // A line stepped into in the debugger traces the process it starts from its first line.
    const bool traced = stopnewprocess.exchange(false) || traceOnStart;
    VRefPtr<VZqWorkerMessage> message(VZqWorkerMessage::CreateProjectMethodMessage(method, parameters, traced),
                                      VRefPtr<VZqWorkerMessage>::AdoptTag{});
    worker->PostMessage(message.Get());
    IRefCountable* token = RetainCurrentLoginToken();
    VZqTask* process = manager->CreateTask(procedure != nullptr ? procedure : &TaskZqMethodProc, stackSize, name, type,
                                           options, token, worker->GetStartupParameter(), outUniqueID, worker.Get());
    ReleaseRefCountable(&token);
    if (process == nullptr)
        return -1;
    const int32_t number = process->GetNumber();
    process->Release();
    return number;
}

VZqTask* GetZqTask(int32_t number)
{
    return VZqTaskManager::Get()->GetTask(number);
}

VZqTask* GetTaskuserForTask(VTask* task)
{
    if (task == nullptr || task->GetKind() != kZqTaskKind)
        return nullptr;
    VZqTask* process = GetZqTask(task->GetRefNum());
    if (process != nullptr && process->GetTask() != task)
        ReleaseRefCountable(&process);
    return process;
}

VZqTask* GetTaskuserForIndexAndID(int32_t number, uint32_t uniqueID)
{
    VZqTask* process = GetZqTask(number);
    if (process != nullptr && (process->GetUniqueID() != uniqueID || process->GetStartState() != VZqTask::kStartRunning))
        ReleaseRefCountable(&process);
    return process;
}

bool IsValidTaskID(int32_t number)
{
    return VZqTaskManager::Get()->IsValidPID(number);
}

int32_t GetGreatestZqTaskID()
{
    return VZqTaskManager::Get()->GetGreatestPID();
}

bool HasActiveZqTasks()
{
    return VZqTaskManager::Get()->HasActiveTasks();
}

int32_t CountActiveZqTasks()
{
    return VZqTaskManager::Get()->CountActiveTasks();
}

void GetTaskName(int32_t number, VString& outName)
{
    VZqTaskManager::Get()->GetTaskName(number, outName);
}

int32_t FindZqTaskByName(const VString& pattern)
{
    for (const auto& process : VZqTaskManager::Get()->GetTasks())
        if (process->GetTask() != nullptr && process->GetTask()->GetName().EqualToString_Like(pattern, false))
            return process->GetNumber();
    return 0;
}

int32_t getprocesstype(int32_t number)
{
    VRefPtr<VZqTask> process(GetZqTask(number), VRefPtr<VZqTask>::AdoptTag{});
    return process ? process->GetType() : 0;
}

void settasktype(int32_t number, int32_t type)
{
    if (VRefPtr<VZqTask> process(GetZqTask(number), VRefPtr<VZqTask>::AdoptTag{}); process)
        process->SetType(type);
}

void GetTaskSystemID(VTask* task, VString& outText)
{
    outText.Clear();
    if (task != nullptr)
        outText.AppendLong(task->GetSystemID());
}

void WaitTaskTermination(int32_t number, uint32_t uniqueID)
{
    VRefPtr<VZqTask> process(GetZqTask(number), VRefPtr<VZqTask>::AdoptTag{});
    if (!process || process->GetUniqueID() != uniqueID || process->GetTask() == nullptr)
        return;
    VTask* task = process->GetTask();
    VTask* current = VTask::GetCurrent();
    while (!task->IsDead()) {
        if (current->IsMain()) {
            if (VZqTaskManager::MainTaskPass pass = VZqTaskManager::Get()->GetMainTaskPass())
                pass();
            else
                VTaskMgr::YieldNow();
            VTask::Sleep(1);
        } else {
            current->ExecuteMessagesWithTimeout(10);
        }
    }
}

VZqTaskIterator::VZqTaskIterator()
{
    _Next();
}

VZqTaskIterator::~VZqTaskIterator()
{
    ReleaseRefCountable(&fTask);
}

void VZqTaskIterator::_Next()
{
    ReleaseRefCountable(&fTask);
    if (fNumber < 0)
        return;
    const int32_t greatest = GetGreatestZqTaskID();
    while (++fNumber <= greatest)
        if ((fTask = GetZqTask(fNumber)) != nullptr)
            return;
    fNumber = -1;
}

bool UserCanKillTask(int32_t type)
{
    switch (type) {
        case -25: case -24: case -13: case -9: case -5: case -4: case -2: case -1: case 5:
            return false;
        default:
            return true;
    }
}

int32_t CountUserProcesses()
{
    int32_t count = 0;
    for (const auto& process : VZqTaskManager::Get()->GetTasks())
        if (!process->GetTask()->IsDead() && process->GetType() != -31 && process->GetType() != -25 &&
            process->GetType() != -15)
            ++count;
    return count;
}

IRefCountable* RetainCurrentLoginToken()
{
    // Only a process's own identity: code running outside a process, or in a process without
    // one, acts as nobody rather than as whichever process logged in first.
    if (VTask::GetCurrent()->GetKind() != kZqTaskKind)
        return nullptr;
    return GetCurrentZqTask()->RetainLoginToken();
}
