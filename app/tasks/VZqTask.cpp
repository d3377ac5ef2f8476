// Processes as tasks, and the process of the current task.
#include "app/tasks/VZqTask.h"

#include "app/tasks/IZqProcessConnection.h"
#include "app/tasks/VZqTaskManager.h"
#include "app/tasks/VZqWorker.h"

#include <pwd.h>
#include <unistd.h>

#include <mutex>

#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

namespace {

qov::VTaskDataKey ZqTaskKey()
{
    // The task data holds a reference on its VZqTask, given back when the toolbox task goes.
    static const qov::VTaskDataKey key =
        qov::VTaskMgr::CreateDataKey([](void* task) { static_cast<VZqTask*>(task)->Release(); });
    return key;
}

// The current task's record, as GetCurrentZqTask last found it on this thread.
struct CurrentRecord {
    const qov::VTask* task = nullptr;
    qov::VTaskID id = 0;
    VZqTask* record = nullptr;
};
thread_local CurrentRecord tCurrentRecord;

}  // namespace

VZqTask::VZqTask(qov::VTask* task, int32_t number, const qov::VString& name) : fTask(task), fNumber(number), fName(name)
{
}

VZqTask::VZqTask(int32_t number, qov::VTask* task, ZqTaskProc procedure, int32_t type, uint32_t options,
                 qov::IRefCountable* loginToken, qov::IRefCountable* parameter, VZqWorker* worker)
    : fTask(task), fNumber(number), fName(task != nullptr ? task->GetName() : qov::VString()), fOwnsTask(task != nullptr),
      fType(type), fOptions(options), fProcedure(procedure), fParameter(qov::RetainRefCountable(parameter)),
      fLoginToken(qov::RetainRefCountable(loginToken)), fWorker(qov::RetainRefCountable(worker))
{
    static std::atomic<uint32_t> sTaskUniqueID{0};
    fUniqueID = ++sTaskUniqueID;
    if (fTask != nullptr)
        fTask->Retain();
}

VZqTask::~VZqTask()
{
    if (fContext != nullptr)
        fContext->Release();
    qov::ReleaseRefCountable(&fParameter);
    qov::ReleaseRefCountable(&fLoginToken);
    qov::ReleaseRefCountable(&fDragContext);
    qov::ReleaseRefCountable(&fWorker);
    if (fOwnsTask)
        fTask->Release();
}

void VZqTask::PostResourceNotification(ZqResourceCallback callback, qov::OsType type, qov::sLONG id, qov::sWORD action)
{
    std::lock_guard<std::mutex> lock(fLock);
    fResMessages.push_back({callback, type, id, action});
}

void VZqTask::ExecuteResourceNotifications()
{
    std::deque<ResourceNotification> pending;
    {
        std::lock_guard<std::mutex> lock(fLock);
        pending.swap(fResMessages);
    }
    // Each is taken off the list before its callback runs.
    while (!pending.empty()) {
        ResourceNotification notification = pending.front();
        pending.pop_front();
        if (notification.fCallback != nullptr)
            notification.fCallback(notification.fType, notification.fID, notification.fAction);
    }
}

void VZqTask::DropResourceNotifications()
{
    std::lock_guard<std::mutex> lock(fLock);
    fResMessages.clear();
}

size_t VZqTask::CountResourceNotifications() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fResMessages.size();
}

qov::IRefCountable* VZqTask::RetainLoginToken() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return qov::RetainRefCountable(fLoginToken);
}

void VZqTask::SetLoginToken(qov::IRefCountable* token)
{
    _ReplaceHeld(fLoginToken, token);
}

void VZqTask::_ReplaceHeld(qov::IRefCountable*& ioSlot, qov::IRefCountable* value)
{
    // The reference let go of is released outside the lock: its end may reach back here.
    qov::IRefCountable* previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(fLock);
        previous = ioSlot;
        ioSlot = qov::RetainRefCountable(value);
    }
    qov::ReleaseRefCountable(&previous);
}

CDBZqContext* VZqTask::GetDBZqContext(const qov::VUUID* inID, bool inLocalOnly)
{
    if (fContext == nullptr) {
        CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
        if (manager != nullptr) {
            fContext = manager->NewContext(inID, inLocalOnly);
            manager->Release();
        }
    }
    return fContext;
}

void VZqTask::SetCurrent(VZqTask* task)
{
    VZqTask* previous = static_cast<VZqTask*>(qov::VTask::GetCurrentData(ZqTaskKey()));
    if (previous == task)
        return;
    if (task != nullptr)
        task->Retain();
    qov::VTask::SetCurrentData(ZqTaskKey(), task);
    tCurrentRecord = {};
    if (previous != nullptr)
        previous->Release();
}

VZqTask* GetCurrentZqTask()
{
    qov::VTask* toolbox = qov::VTask::GetCurrent();
    // The record last answered on this thread, while its task is still the current one: the task
    // data keeps it as long as the task lives, and ids are never given twice.
    if (tCurrentRecord.task == toolbox && tCurrentRecord.id == toolbox->GetID())
        return tCurrentRecord.record;
    auto* task = static_cast<VZqTask*>(toolbox->GetData(ZqTaskKey()));
    if (task == nullptr) {
        const int32_t number = toolbox->IsMain() ? 1 : (toolbox->GetRefNum() != 0 ? toolbox->GetRefNum() : toolbox->GetID());
        task = new VZqTask(toolbox, number, toolbox->GetName());
        qov::VTask::SetCurrentData(ZqTaskKey(), task);  // the task data keeps the creation reference
    }
    tCurrentRecord = {toolbox, toolbox->GetID(), task};
    return task;
}

namespace {

std::atomic<VZqTask::AbortHandler> sAbortHandler{nullptr};
std::atomic<VZqTask::AbortHandler> sCloseHandler{nullptr};
std::atomic<IZqProcessRuntime*> sRuntime{nullptr};

}  // namespace

void VZqTask::SetCloseHandler(AbortHandler handler)
{
    sCloseHandler.store(handler);
}

void VZqTask::CallCloseHandler(VZqTask* process)
{
    if (AbortHandler handler = sCloseHandler.load())
        handler(process);
}

void VZqTask::SetAbortHandler(AbortHandler handler)
{
    sAbortHandler.store(handler);
}

void VZqTask::SetRuntime(IZqProcessRuntime* runtime)
{
    sRuntime.store(runtime);
}

IZqProcessRuntime* VZqTask::GetRuntime()
{
    return sRuntime.load();
}

void VZqTask::Close()
{
    if (fClosed.exchange(true))
        return;
    if (IZqProcessRuntime* runtime = sRuntime.load())
        runtime->CloseProcess(this);
    if (fContext != nullptr) {
        fContext->Release();
        fContext = nullptr;
    }
    // The process's connection ends with it.
    IZqProcessConnection* connection = nullptr;
    {
        std::lock_guard<std::mutex> lock(fLock);
        std::swap(connection, fClientConnection);
    }
    if (connection != nullptr)
        connection->Close();
    SetDragContext(nullptr);
    SetLoginToken(nullptr);
    qov::ReleaseRefCountable(&fParameter);
}

void VZqTask::SetClientConnectionID(IZqProcessConnection* connection)
{
    {
        std::lock_guard<std::mutex> lock(fLock);
        fClientConnection = connection;
    }
    if (connection != nullptr)
        connection->SetOwnerProcess(fNumber);
}

IZqProcessConnection* VZqTask::GetClientConnection() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fClientConnection;
}

void VZqTask::GetClientIP(qov::VString& outAddress) const
{
    std::lock_guard<std::mutex> lock(fLock);
    outAddress = fClientConnection != nullptr ? fClientConnection->GetPeerAddress() : qov::VString();
}

void VZqTask::SetDragContext(qov::IRefCountable* context)
{
    _ReplaceHeld(fDragContext, context);
}

qov::IRefCountable* VZqTask::RetainDragContext() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return qov::RetainRefCountable(fDragContext);
}

int32_t VZqTask::OnSleepOrWakeUpSQL(bool sleeping)
{
    IZqProcessRuntime* runtime = sRuntime.load();
    return runtime != nullptr ? runtime->OnSleepOrWakeUpSQL(this, sleeping) : 0;
}

void VZqTask::MakeVolatileWorkerIfNecessary()
{
    if (fWorker == nullptr)
        fWorker = VZqTaskManager::Get()->CreateVolatileWorkerForTask(this);
}

void VZqTask::Abort()
{
    if (fWorker != nullptr)
        VZqTaskManager::Get()->KillPublicWorker(fWorker);
    if (AbortHandler handler = sAbortHandler.load())
        handler(this);
    fPending.fetch_or(kAbortRequested);
    if (fTask != nullptr) {
        fTask->Kill();
        fTask->SetMessageQueueEvent();
    }
}

void VZqTask::AskToSleep(int32_t duration)
{
    if (duration <= 0)
        return;
    fSleepDuration.store(duration);
    fPending.fetch_or(kSleepRequested);
}

void VZqTask::AskToFreeze()
{
    fSleepDuration.store(-1);
    fPending.fetch_or(kSleepRequested);
}

void VZqTask::ClearAskToFreeze()
{
    fSleepDuration.store(-1);
    fPending.fetch_and(~kSleepRequested);
}

void VZqTask::CheckThingsToDo()
{
    if (fPending.load() == 0)
        return;
    if ((fPending.fetch_and(~kSleepRequested) & kSleepRequested) != 0) {
        FreezeOrSleep(fSleepDuration.exchange(0));
        return;
    }
    if ((fPending.fetch_and(~kAbortRequested) & kAbortRequested) != 0)
        if (IZqProcessRuntime* runtime = sRuntime.load())
            runtime->AbortLanguage(this);
}

void VZqTask::FreezeOrSleep(int32_t duration)
{
    if (fTask == nullptr || fTask != qov::VTask::GetCurrent())
        return;
    // A long sleep lets the engine forget what the process holds.
    if (IZqProcessRuntime* runtime = sRuntime.load())
        runtime->WillSleep(this, duration);
    const bool setState = fTask->GetUserState() == 0;
    if (setState)
        fTask->SetUserState(duration > 0 ? 1 : 2);
    // Ends at the time, or early when the message-queue event is set or the task is killed.
    fTask->WaitAndExecuteMessages(duration > 0 ? duration : -1);
    if (setState)
        fTask->SetUserState(0);
}

namespace {

// The record of the current task when it is a cooperative process, else null.
VZqTask* CooperativeProcess()
{
    qov::VTask* task = qov::VTask::GetCurrent();
    if (task == nullptr || task->IsPreemptive() || task->GetKind() != qov::FourCC("zqut"))
        return nullptr;
    return static_cast<VZqTask*>(qov::VTask::GetCurrentData(ZqTaskKey()));
}

}  // namespace

StMessageOffSetter::StMessageOffSetter(bool off)
{
    if (VZqTask* process = CooperativeProcess()) {
        fNumber = process->GetNumber();
        fSaved = process->GetMessagesOff();
        process->SetMessagesOff(off);
    }
}

StMessageOffSetter::~StMessageOffSetter()
{
    if (fNumber == -1)
        return;
    if (VZqTask* process = CooperativeProcess(); process != nullptr && process->GetNumber() == fNumber)
        process->SetMessagesOff(fSaved);
}

qov::VString GetSystemLoginUserName()
{
    if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr)
        return qov::VString(entry->pw_name, qov::VTC_UTF_8);
    return qov::VString();
}

qov::VString GetSystemHostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return qov::VString();
    return qov::VString(name, qov::VTC_UTF_8);
}
