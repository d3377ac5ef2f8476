#include "platform/fundo/tasks/VTask.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/sync/VInterlocked.h"
#include "platform/fundo/sync/VSyncEvent.h"
#include "platform/fundo/tasks/VMessage.h"
#include "platform/fundo/tasks/VMessageQueue.h"
#include "platform/fundo/tasks/VTaskFiber.h"
#include "platform/fundo/tasks/VTaskMgr.h"
#include "platform/fundo/tasks/VTaskMgrCore.h"

namespace qov {

namespace {

// A task's data: one pointer per key, kept in the task-local slot so it follows the task.
class VTaskDataBlock : public VObject {
public:
    ~VTaskDataBlock() override
    {
        for (size_t key = 0; key < fValues.size(); ++key) {
            if (fValues[key] == nullptr)
                continue;
            if (void (*destructor)(void*) = VTaskMgrCore::Get().GetDataDestructor(VTaskDataKey(key)))
                destructor(fValues[key]);
        }
    }

    std::vector<void*> fValues;
};

sLONG VTaskGetThreadSystemID()
{
    return sLONG(::syscall(SYS_gettid));
}

// Another thread's times, from its stat line: utime and stime are the 14th and 15th fields, counted
// in clock ticks. The command name (field 2) may hold blanks and parentheses, so fields are counted
// from the last ')'.
bool VTaskReadOtherThreadTimes(sLONG inSystemID, Real& outUser, Real& outSystem)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/task/%d/stat", int(inSystemID));
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    char line[1024];
    size_t n = std::fread(line, 1, sizeof(line) - 1, file);
    std::fclose(file);
    line[n] = 0;
    const char* p = nullptr;
    for (const char* q = line; *q; ++q) {
        if (*q == ')')
            p = q;
    }
    if (p == nullptr)
        return false;
    unsigned long long utime = 0, stime = 0;
    // After ')': state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return false;
    const Real ticks = Real(::sysconf(_SC_CLK_TCK));
    outUser = Real(utime) / ticks;
    outSystem = Real(stime) / ticks;
    return true;
}

// Entry of a preemptive task's thread; the thread holds one reference to the task.
void* VTaskThreadEntry(void* inTask);

}  // namespace

// --- Construction

VTask::VTask(VObject* inCreator, VSize inStackSize, ETaskStyle inStyle, TaskRunProcPtr inRunProc)
    : fID(VTaskMgrCore::Get().NextTaskID()),
      fStyle(inStyle == eTaskStylePreemptive ? eTaskStylePreemptive : eTaskStyleCooperative),
      fStackSize(VTaskMgr::NormalizeStackSize(inStackSize)),
      fCreator(inCreator),
      fRunProc(inRunProc),
      fOwnStorage(std::make_unique<VTaskLocalStorage>()),
      fDeathEvent(std::make_unique<VSyncEvent>())
{
    fStorage = fOwnStorage.get();
    fQueue = new VMessageQueue(this);
    fStartTime = Clock::now();
    fSliceStart = fStartTime;
}

VTask::VTask(EAdopt inKind) : fDeathEvent(std::make_unique<VSyncEvent>())
{
    // The thread's own task-local block: whatever was stored before the task existed stays visible.
    fStorage = &VTaskLocalStorage::Current();
    fIsMain = inKind == EAdopt::Main;
    fIsAdopted = inKind == EAdopt::Thread;
    fStyle = fIsMain ? eTaskStyleCooperative : eTaskStylePreemptive;
    fKind = fIsMain ? sLONG(kTASK_KIND_MAIN) : sLONG(kTASK_KIND_ADOPTED);
    fState = TS_RUNNING;
    fSystemID = VTaskGetThreadSystemID();
    fQueue = new VMessageQueue(this);
    fStartTime = Clock::now();
    fSliceStart = fStartTime;
    _RecordStackBounds();
}

VTask::~VTask()
{
    if (fQueue) {
        fQueue->_Detach();
        fQueue->Release();
    }
}

// --- Identity

void VTask::SetName(const VString& inName)
{
    std::lock_guard<std::mutex> lock(fInfoMutex);
    fName = inName;
}

void VTask::GetName(VString& outName) const
{
    std::lock_guard<std::mutex> lock(fInfoMutex);
    outName = fName;
}

VString VTask::GetName() const
{
    VString name;
    GetName(name);
    return name;
}

void VTask::SetKind(OsType inKind)
{
    VInterlocked::AtomicSet(&fKind, sLONG(inKind));
}

OsType VTask::GetKind() const
{
    return OsType(VInterlocked::AtomicGet(&fKind));
}

void VTask::SetRefNum(sLONG inRefNum)
{
    VInterlocked::AtomicSet(&fRefNum, inRefNum);
}

sLONG VTask::GetRefNum() const
{
    return VInterlocked::AtomicGet(&fRefNum);
}

sLONG VTask::GetSystemID() const
{
    if (IsPreemptive())
        return VInterlocked::AtomicGet(&fSystemID);
    VTask* main = VTaskMgrCore::Get().GetMain();
    return VInterlocked::AtomicGet(&main->fSystemID);
}

// --- Life

void VTask::_SetState(ETaskState inState)
{
    VInterlocked::AtomicSet(&fState, inState);
}

bool VTask::Run()
{
    if (fIsMain || fIsAdopted || VInterlocked::CompareExchange(&fState, TS_CREATING, TS_RUN_PENDING) != TS_CREATING) {
        vThrowError(VE_TASK_ALREADY_STARTED);
        return false;
    }
    VTaskMgrCore& core = VTaskMgrCore::Get();
    fStartTime = Clock::now();
    if (IsCooperative()) {
        fFiber = VTaskFiber::Create(this, fStackSize);
        if (!fFiber) {
            _Finish();
            vThrowError(VE_TASK_CANNOT_CREATE);
            return false;
        }
        fStackLow = fFiber->GetStackLow();
        fStackUsable = fFiber->GetStackUsable();
        // While a scheduler is installed every new fiber is its to run; the round robin runs the others.
        fScheduledExternally = core.HasScheduler();
        core.Register(this);
        core.AddToRing(this);
        core.NotifyMainThread();
        return true;
    }
    core.Register(this);
    if (!_StartThread()) {
        _Finish();
        vThrowError(VE_TASK_CANNOT_CREATE);
        return false;
    }
    return true;
}

bool VTask::_StartThread()
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    bool ok = pthread_attr_setstacksize(&attr, fStackSize) == 0;
    if (ok) {
        Retain();   // the thread's reference
        pthread_t thread;
        ok = pthread_create(&thread, &attr, &VTaskThreadEntry, this) == 0;
        if (!ok)
            Release();
    }
    pthread_attr_destroy(&attr);
    return ok;
}

void VTask::_BeginBody()
{
    VInterlocked::CompareExchange(&fState, TS_RUN_PENDING, TS_RUNNING);
    fStartTime = Clock::now();
}

void VTask::_Body()
{
    if (fRunProc) {
        fRunProc(this);
        return;
    }
    if (DoInit()) {
        while (!IsDying() && DoRun()) {
            ExecuteMessages();
            if (IsCooperative())
                VTaskMgr::Yield();
        }
    }
    DoDeInit();
}

void VTask::_Finish()
{
    if (IsPreemptive() && VTaskMgrCore::CurrentOrNull() == this) {
        Real user = 0, system = 0;
        if (VTaskMgrCore::ReadCurrentThreadTimes(user, system)) {
            fFiberUserTime = user;
            fFiberSystemTime = system;
            fFinalCPUKnown = true;
        }
    }
    if (fQueue)
        fQueue->_Detach();
    _SetState(TS_DEAD);
    if (IsCooperative() && !fIsMain)
        VTaskMgrCore::Get().RemoveFromRing(this);
    fDeathEvent->Set();
}

void VTask::Kill()
{
    if (fIsMain)
        return;
    for (;;) {
        sLONG state = VInterlocked::AtomicGet(&fState);
        if (state == TS_DEAD || state == TS_DYING)
            return;
        if (state == TS_CREATING) {
            // Never run: nothing to wait for.
            if (VInterlocked::CompareExchange(&fState, TS_CREATING, TS_DEAD) == TS_CREATING) {
                if (fQueue)
                    fQueue->_Detach();
                fDeathEvent->Set();
                return;
            }
            continue;
        }
        if (VInterlocked::CompareExchange(&fState, state, TS_DYING) == state)
            break;
    }
    DoPrepareToDie();
    _Wake();
}

bool VTask::WaitForDeath(sLONG inTimeoutMs) const
{
    if (IsDead())
        return true;
    if (VTaskMgrCore::CurrentOrNull() == this)
        return false;
    fDeathEvent->Wait(inTimeoutMs);
    return IsDead();
}

sLONG VTask::GetUserState() const
{
    return VInterlocked::AtomicGet(&fUserState);
}

void VTask::SetUserState(sLONG inState)
{
    VInterlocked::AtomicSet(&fUserState, inState);
}

// --- Parking

sLONG VTask::_GetWakeStamp() const
{
    return VInterlocked::AtomicGet(&fWakeStamp);
}

void VTask::_Wake()
{
    if (IsPreemptive()) {
        {
            std::lock_guard<std::mutex> lock(fWakeMutex);
            VInterlocked::Increment(&fWakeStamp);
        }
        fWakeCond.notify_all();
        return;
    }
    VInterlocked::Increment(&fWakeStamp);
    VTaskMgrCore::Get().NotifyMainThread();
}

void VTask::_Park(sLONG inSeenStamp, Clock::time_point inDeadline, bool inEndWhenDying)
{
    if (IsPreemptive()) {
        std::unique_lock<std::mutex> lock(fWakeMutex);
        while (VInterlocked::AtomicGet(&fWakeStamp) == inSeenStamp) {
            if (inDeadline == Clock::time_point::max()) {
                fWakeCond.wait(lock);
            } else if (fWakeCond.wait_until(lock, inDeadline) == std::cv_status::timeout) {
                break;
            }
        }
        return;
    }
    VTaskMgrCore::Get().ParkFiber(this, &fWakeStamp, inSeenStamp, inDeadline, inEndWhenDying);
}

VTask::Clock::time_point VTask::_DeadlineFromMs(sLONG inTimeoutMs)
{
    if (inTimeoutMs < 0)
        return Clock::time_point::max();
    return Clock::now() + std::chrono::milliseconds(inTimeoutMs);
}

// --- Messages

sLONG VTask::GetMessageQueueStamp() const
{
    return fQueue->GetStamp();
}

bool VTask::HasPendingMessages() const
{
    return fQueue->HasMessages();
}

void VTask::SetMessageQueueEvent()
{
    fQueue->SetEvent();
}

bool VTask::ExecuteMessages(bool inIdle)
{
    if (VTaskMgrCore::CurrentOrNull() != this)
        return false;
    // Only what is pending now: a message that posts a message to its own task does not keep us here.
    VIndex count = fQueue->GetMessageCount();
    bool ran = false;
    for (VIndex i = 0; i < count; ++i) {
        VMessage* message = fQueue->_RetainNext();
        if (message == nullptr)
            break;
        ran = message->Execute() || ran;
        message->Release();
    }
    if (inIdle)
        DoIdle();
    return ran;
}

bool VTask::ExecuteMessagesWithTimeout(sLONG inTimeoutMs, bool inIdle)
{
    if (VTaskMgrCore::CurrentOrNull() != this)
        return false;
    const Clock::time_point deadline = _DeadlineFromMs(inTimeoutMs);
    for (;;) {
        sLONG seen = _GetWakeStamp();
        if (fQueue->HasMessages() || IsDying() || Clock::now() >= deadline)
            break;
        _Park(seen, deadline);
    }
    return ExecuteMessages(inIdle);
}

bool VTask::WaitAndExecuteMessages(sLONG inTimeoutMs)
{
    if (VTaskMgrCore::CurrentOrNull() != this)
        return false;
    const Clock::time_point deadline = _DeadlineFromMs(inTimeoutMs);
    for (;;) {
        sLONG seen = _GetWakeStamp();
        ExecuteMessages();
        if (fQueue->_TakeEvent())
            return true;
        if (IsDying() || Clock::now() >= deadline)
            return false;
        if (fQueue->HasMessages())
            continue;
        _Park(seen, deadline);
    }
}

bool VTask::IsResponding() const
{
    ETaskState state = GetState();
    if (state != TS_RUNNING && state != TS_RUN_PENDING)
        return false;
    return !fQueue->_HasWaitedLongerThan(std::chrono::seconds(2));
}

// --- Task data

void VTask::SetData(VTaskDataKey inKey, void* inData)
{
    if (inKey < 0)
        return;
    std::lock_guard<std::mutex> lock(fInfoMutex);
    if (fStorage == nullptr)
        return;
    // Only this file fills the slot, always with a data block: no run-time type check is needed.
    auto* block = static_cast<VTaskDataBlock*>(fStorage->Get(ETaskLocalSlot::TaskData));
    if (block == nullptr) {
        block = new VTaskDataBlock();
        fStorage->Set(ETaskLocalSlot::TaskData, block);
    }
    if (block->fValues.size() <= size_t(inKey))
        block->fValues.resize(size_t(inKey) + 1, nullptr);
    block->fValues[size_t(inKey)] = inData;
}

void* VTask::GetData(VTaskDataKey inKey) const
{
    if (inKey < 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(fInfoMutex);
    if (fStorage == nullptr)
        return nullptr;
    auto* block = static_cast<VTaskDataBlock*>(fStorage->Get(ETaskLocalSlot::TaskData));
    if (block == nullptr || block->fValues.size() <= size_t(inKey))
        return nullptr;
    return block->fValues[size_t(inKey)];
}

void VTask::SetCurrentData(VTaskDataKey inKey, void* inData)
{
    GetCurrent()->SetData(inKey, inData);
}

void* VTask::GetCurrentData(VTaskDataKey inKey)
{
    return GetCurrent()->GetData(inKey);
}

// --- Processor time

bool VTask::GetCPUTimes(Real& outUserSeconds, Real& outSystemSeconds) const
{
    outUserSeconds = 0;
    outSystemSeconds = 0;
    if (IsPreemptive()) {
        if (fFinalCPUKnown) {
            outUserSeconds = fFiberUserTime;
            outSystemSeconds = fFiberSystemTime;
            return true;
        }
        if (VTaskMgrCore::CurrentOrNull() == this)
            return VTaskMgrCore::ReadCurrentThreadTimes(outUserSeconds, outSystemSeconds);
        if (IsDead() || VInterlocked::AtomicGet(&fSystemID) == 0)
            return false;
        return VTaskReadOtherThreadTimes(VInterlocked::AtomicGet(&fSystemID), outUserSeconds, outSystemSeconds);
    }
    outUserSeconds = fFiberUserTime;
    outSystemSeconds = fFiberSystemTime;
    if (VTaskMgrCore::IsMainThread() && VTaskMgrCore::CurrentOrNull() == this) {
        Real user = 0, system = 0;
        if (VTaskMgrCore::Get().GetLiveFiberCPU(user, system)) {
            outUserSeconds += user;
            outSystemSeconds += system;
        }
    }
    return true;
}

Real VTask::GetCPUUsage() const
{
    Real user = 0, system = 0;
    if (!GetCPUTimes(user, system))
        return 0;
    Real elapsed = std::chrono::duration<Real>(Clock::now() - fStartTime).count();
    if (elapsed <= 0)
        return 0;
    return (user + system) * 100.0 / elapsed;
}

// --- The current task

VTask* VTask::GetCurrent()
{
    VTask* task = VTaskMgrCore::CurrentOrNull();
    if (task != nullptr)
        return task;
    return VTaskMgrCore::AdoptCurrentThread();
}

VTaskID VTask::GetCurrentID()
{
    VTask* task = GetCurrent();
    return task ? task->GetID() : NULL_TASK_ID;
}

VTask* VTask::GetMain()
{
    return VTaskMgrCore::Get().GetMain();
}

bool VTask::IsCurrentDying()
{
    VTask* task = GetCurrent();
    return task != nullptr && task->IsDying();
}

void VTask::Sleep(sLONG inMilliseconds)
{
    VTask* task = GetCurrent();
    if (task == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(inMilliseconds > 0 ? inMilliseconds : 0));
        return;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(inMilliseconds > 0 ? inMilliseconds : 0);
    for (;;) {
        sLONG seen = task->_GetWakeStamp();
        if (task->IsDying() || Clock::now() >= deadline)
            return;
        task->_Park(seen, deadline);
    }
}

void VTask::_RecordStackBounds()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return;
    void* addr = nullptr;
    size_t size = 0;
    size_t guard = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
        pthread_attr_getguardsize(&attr, &guard);
        if (guard > size)
            guard = 0;
        // The guard pages, when the thread has them, sit at the low end of the reported range.
        fStackLow = static_cast<const char*>(addr) + guard;
        fStackUsable = size - guard;
    }
    pthread_attr_destroy(&attr);
}

sLONG8 VTask::GetCurrentFreeStackSize()
{
    VTask* task = GetCurrent();
    if (task == nullptr)
        return 0;
    if (task->fStackLow == nullptr)
        task->_RecordStackBounds();
    const char* position = static_cast<const char*>(__builtin_frame_address(0));
    if (task->fStackLow == nullptr || position < task->fStackLow)
        return 0;
    return sLONG8(position - task->fStackLow);
}

VIntlMgr* VTask::GetCurrentIntlManager()
{
    return VIntlMgr::GetCurrent();
}

void VTask::FlushErrors()
{
    VErrorTaskContext::GetCurrent().FlushLastContext();
}

namespace {

void* VTaskThreadEntry(void* inTask)
{
    VTask* task = static_cast<VTask*>(inTask);
    VTaskMgrCore::RunThreadTask(task);
    return nullptr;
}

}  // namespace

}  // namespace qov
