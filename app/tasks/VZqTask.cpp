// Processes as tasks, and the process of the current task.
#include "app/tasks/VZqTask.h"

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
    qov::ReleaseRefCountable(&fWorker);
    if (fOwnsTask)
        fTask->Release();
}

qov::IRefCountable* VZqTask::RetainLoginToken() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return qov::RetainRefCountable(fLoginToken);
}

void VZqTask::SetLoginToken(qov::IRefCountable* token)
{
    qov::IRefCountable* previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(fLock);
        previous = fLoginToken;
        fLoginToken = qov::RetainRefCountable(token);
    }
    qov::ReleaseRefCountable(&previous);
}

CDBZqContext* VZqTask::GetDBZqContext()
{
    if (fContext == nullptr) {
        CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
        if (manager != nullptr) {
            fContext = manager->NewContext(nullptr, false);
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
    if (previous != nullptr)
        previous->Release();
}

VZqTask* GetCurrentZqTask()
{
    auto* task = static_cast<VZqTask*>(qov::VTask::GetCurrentData(ZqTaskKey()));
    if (task == nullptr) {
        qov::VTask* toolbox = qov::VTask::GetCurrent();
        const int32_t number = toolbox->IsMain() ? 1 : (toolbox->GetRefNum() != 0 ? toolbox->GetRefNum() : toolbox->GetID());
        task = new VZqTask(toolbox, number, toolbox->GetName());
        qov::VTask::SetCurrentData(ZqTaskKey(), task);  // the task data keeps the creation reference
    }
    return task;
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
