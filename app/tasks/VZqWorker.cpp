// Workers and their messages.
#include "app/tasks/VZqWorker.h"

#include <atomic>

#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "platform/fundo/tasks/VTask.h"

using namespace qov;

namespace {

std::atomic<ZqWorkerMessageExecutor> sExecutor{nullptr};

// Task user states of a process waiting for messages (reported as waiting).
constexpr sLONG kWaitingForMessages = 3;
constexpr sLONG kWaitingForEvents = 4;
constexpr uint32_t kWorkerOptions = 0x14F;
constexpr int32_t kWorkerProcessType = 5;

}  // namespace

// --- Messages

VZqWorkerMessage* VZqWorkerMessage::CreateProjectMethodMessage(const VString& method, IRefCountable* parameters,
                                                               bool traceOnStart)
{
    auto* message = new VZqWorkerMessage;
    message->fMethod = method;
    message->fParameters = RetainRefCountable(parameters);
    message->fTraceOnStart = traceOnStart;
    return message;
}

VZqWorkerMessage* VZqWorkerMessage::CreateDatabaseMethodMessage(void* database, int16_t number)
{
    auto* message = new VZqWorkerMessage;
    message->fDatabase = database;
    message->fDatabaseMethod = number;
    return message;
}

VZqWorkerMessage::~VZqWorkerMessage()
{
    ReleaseRefCountable(&fParameters);
}

void VZqWorkerMessage::SetExecutor(ZqWorkerMessageExecutor executor)
{
    sExecutor.store(executor);
}

int16_t VZqWorkerMessage::Execute()
{
    ZqWorkerMessageExecutor executor = sExecutor.load();
    // Without the language there is nothing to run the method with.
    return executor != nullptr ? executor(*this) : int16_t(-1);
}

// --- Workers

VZqWorker::VZqWorker(VZqTask* process)
    : fName(process != nullptr ? process->GetTaskName() : VString()), fPersistent(false), fPublic(true),
      fRunning(process)
{
}

VZqWorker::VZqWorker(const VString& name, const VString& method, bool persistent)
    : fName(name), fMethod(method), fPersistent(persistent), fPublic(persistent), fLaunchPending(!persistent)
{
    if (!method.IsEmpty())
        fStartupParameter = new VTaskStartupParameters_zqmethod(method);
}

VZqWorker::~VZqWorker()
{
    for (VZqWorkerMessage* message : fMessages)
        message->Release();
    ReleaseRefCountable(&fSuccessor);
    ReleaseRefCountable(&fStartupParameter);
}

IRefCountable* VZqWorker::GetStartupParameter() const
{
    return fStartupParameter;
}

bool VZqWorker::IsKilled() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fKilled;
}

void VZqWorker::PostMessage(VZqWorkerMessage* message)
{
    if (message == nullptr)
        return;
    std::lock_guard<std::mutex> lock(fLock);
    if (fKilled)
        return;
    fMessages.push_back(RetainRefCountable(message));
    // The worker's own wait ends at its first wake and then takes every message queued: one wake
    // for the whole wait is enough.
    if (fParked && fRunning != nullptr && fRunning->GetTask() != nullptr) {
        if (!fParkWoken) {
            fParkWoken = true;
            fRunning->GetTask()->SetMessageQueueEvent();
        }
        return;
    }
    // A process waiting for messages wakes; a sleeping or paused one does not.
    if (fRunning != nullptr && fRunning->GetTask() != nullptr &&
        (fRunning->GetTask()->GetUserState() == kWaitingForMessages ||
         fRunning->GetTask()->GetUserState() == kWaitingForEvents))
        fRunning->GetTask()->SetMessageQueueEvent();
}

VZqWorkerMessage* VZqWorker::PopMessage()
{
    std::lock_guard<std::mutex> lock(fLock);
    if (fMessages.empty())
        return nullptr;
    VZqWorkerMessage* message = fMessages.front();
    fMessages.pop_front();
    return message;
}

bool VZqWorker::HasPendingMessage() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return !fMessages.empty();
}

void VZqWorker::PurgeMessages()
{
    std::deque<VZqWorkerMessage*> purged;
    {
        std::lock_guard<std::mutex> lock(fLock);
        purged.swap(fMessages);
    }
    for (VZqWorkerMessage* message : purged)
        message->Release();
}

int16_t VZqWorker::ExecuteMessages()
{
    for (;;) {
        VRefPtr<VZqWorkerMessage> message;
        {
            // The kill check and the pop under one lock: a kill empties the queue under it too.
            std::lock_guard<std::mutex> lock(fLock);
            if (fKilled || fMessages.empty())
                return 0;
            VTask* task = fRunning != nullptr ? fRunning->GetTask() : nullptr;
            if (task != nullptr && task->IsDying())
                return 0;
            message = VRefPtr<VZqWorkerMessage>(fMessages.front(), VRefPtr<VZqWorkerMessage>::AdoptTag{});
            fMessages.pop_front();
        }
        if (const int16_t result = message->Execute(); result != 0)
            return result;
    }
}

int16_t VZqWorker::Run(VZqTask* process)
{
    SetRunningTask(process);
    int16_t result = 0;
    VTask* task = process->GetTask();
    if (fPersistent) {
        while (!task->IsDying() && !IsKilled()) {
            result = ExecuteMessages();
            if (result != 0) {
                task->Kill();
                break;
            }
            if (HasPendingMessage())
                continue;
            // A cooperative process takes its windows' events while it waits.
            IZqProcessRuntime* runtime = VZqTask::GetRuntime();
            if (!task->IsPreemptive() && runtime != nullptr && runtime->RunEventLoopPass(process))
                continue;
            task->SetUserState(kWaitingForMessages);
            bool wait = false;
            {
                std::lock_guard<std::mutex> lock(fLock);
                wait = fMessages.empty() && !fKilled;
                fParked = wait;
                fParkWoken = false;
            }
            if (wait) {
                task->WaitAndExecuteMessages(1000);
                std::lock_guard<std::mutex> lock(fLock);
                fParked = false;
            }
            task->SetUserState(0);
        }
    } else if (VRefPtr<VZqWorkerMessage> message(PopMessage(), VRefPtr<VZqWorkerMessage>::AdoptTag{}); message) {
        result = message->Execute();
    }
    std::lock_guard<std::mutex> lock(fLock);
    fRunning = nullptr;
    return result;
}

void VZqWorker::CreateTaskIfNecessary()
{
    VZqTaskManager* manager = VZqTaskManager::Get();
    if (manager->HasZombieWorker(fName))
        return;   // starts when the killed worker's process has ended
    {
        std::lock_guard<std::mutex> lock(fLock);
        if (!fPersistent || fRunning != nullptr || fMessages.empty() || fLaunchPending || fKilled)
            return;
        fLaunchPending = true;
    }
    IRefCountable* token = RetainCurrentLoginToken();
    VZqTask* process = manager->CreateTask(&TaskZqMethodProc, 0, fName, kWorkerProcessType, kWorkerOptions, token,
                                           fStartupParameter, nullptr, this);
    ReleaseRefCountable(&token);
    if (process == nullptr) {
        std::lock_guard<std::mutex> lock(fLock);
        fLaunchPending = false;
        return;
    }
    process->Release();
}

bool VZqWorker::CanRecycle() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fRunning == nullptr && !fLaunchPending && (!fPersistent || fMessages.empty());
}

bool VZqWorker::KillWorkerTask()
{
    std::deque<VZqWorkerMessage*> purged;
    bool running = false;
    {
        std::lock_guard<std::mutex> lock(fLock);
        purged.swap(fMessages);
        fKilled = true;
        running = fRunning != nullptr && fRunning->GetTask() != nullptr && !fRunning->GetTask()->IsDead();
        if (running)
            fRunning->GetTask()->SetMessageQueueEvent();
    }
    for (VZqWorkerMessage* message : purged)
        message->Release();
    return running;
}

void VZqWorker::TaskWillDie(VZqTask* process)
{
    std::lock_guard<std::mutex> lock(fLock);
    if (fRunning == process)
        fRunning = nullptr;
}

void VZqWorker::SetRunningTask(VZqTask* process)
{
    std::lock_guard<std::mutex> lock(fLock);
    fRunning = process;
    fLaunchPending = false;
}

VZqTask* VZqWorker::GetRunningTask() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fRunning;
}

void VZqWorker::SetSuccessor(VZqWorker* worker)
{
    std::lock_guard<std::mutex> lock(fLock);
    CopyRefCountable(&fSuccessor, worker);
}

VZqWorker* VZqWorker::RetainSuccessor() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return RetainRefCountable(fSuccessor);
}

void TaskZqMethodProc(VZqTask* process, IRefCountable*)
{
    if (VZqWorker* worker = process->GetWorker())
        worker->Run(process);
}
