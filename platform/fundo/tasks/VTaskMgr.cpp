#include "platform/fundo/tasks/VTaskMgr.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/json/VStorageLocker.h"
#include "platform/fundo/sync/VInterlocked.h"
#include "platform/fundo/sync/VSyncEvent.h"
#include "platform/fundo/tasks/IFiberScheduler.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskFiber.h"
#include "platform/fundo/tasks/VTaskMgrCore.h"

namespace qov {

namespace {

thread_local VTask* tTaskMgrCurrent = nullptr;
thread_local bool tTaskMgrIsMainThread = false;

// A preemptive task made for a thread the toolbox did not start; it ends when the thread does.
struct VTaskMgrThreadAdoption {
    VTask* fTask = nullptr;
    bool fClosed = false;
    ~VTaskMgrThreadAdoption();
};
thread_local VTaskMgrThreadAdoption tTaskMgrAdoption;

// A fiber that has run this long without waiting gives the processor up at its next Yield.
constexpr auto kTaskMgrSlice = std::chrono::milliseconds(16);
// How often the round robin looks again at flag words that other threads may change without
// telling it (words the task manager does not own).
constexpr auto kTaskMgrForeignFlagPoll = std::chrono::milliseconds(10);
// How often a preemptive thread looks at a flag word it waits on.
constexpr auto kTaskMgrThreadFlagPoll = std::chrono::milliseconds(1);

// Processor time of the main thread's fibers is read at switches at most this often.
constexpr auto kTaskMgrCPUSampleInterval = std::chrono::milliseconds(1);

constexpr VSize kTaskMgrDefaultStack = 512 * 1024;
// The default a program may change (the language's database parameter); the built-in one above.
std::atomic<VSize> sDefaultStack{kTaskMgrDefaultStack};
constexpr VSize kTaskMgrMinimumStack = 64 * 1024;

void VTaskMgrErrorTaskInfo(sLONG& outID, VString* outName)
{
    VTask* task = VTaskMgrCore::CurrentOrNull();
    outID = task ? task->GetID() : 0;
    if (outName && task)
        task->GetName(*outName);
}

// How a cooperative task waits for a storage locker that another task holds: parked until the
// locker's release stamp moves, so that the holder, maybe a fiber of the same thread, can run and
// end its use. The wait is bounded because a release by another thread does not wake the round
// robin by itself. A thread answers false and blocks in the locker instead. A dying task still
// waits: it cannot go on without the storage, and it gets it as soon as the holder lets go.
bool VTaskMgrStorageLockerWait(const sLONG* inReleaseStamp, sLONG inSeenStamp)
{
    VTask* current = VTaskMgrCore::CurrentOrNull();
    if (current == nullptr || !current->IsCooperative() || !VTaskMgrCore::IsMainThread())
        return false;
    VTaskMgrCore::Get().ParkFiber(current, inReleaseStamp, inSeenStamp,
                                  VTaskMgrCore::Clock::now() + kTaskMgrForeignFlagPoll, false);
    return true;
}

sLONG VTaskMgrMillisecondsUntil(std::chrono::steady_clock::time_point inDeadline)
{
    auto remaining = inDeadline - std::chrono::steady_clock::now();
    if (remaining <= std::chrono::steady_clock::duration::zero())
        return 0;
    // Rounded up, so that a wait never ends before its deadline.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    return ms > MaxLongInt ? MaxLongInt : sLONG(ms);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// VTaskMgrCore

VTaskMgrCore::VTaskMgrCore()
{
    tTaskMgrIsMainThread = true;
    fMain = new VTask(VTask::EAdopt::Main);
    fMain->fID = ++fNextID;
    fMain->fFiber = VTaskFiber::CreateForMainThread(fMain);
    if (fMain->fStackLow == nullptr) {
        fMain->fStackLow = fMain->fFiber->GetStackLow();
        fMain->fStackUsable = fMain->fFiber->GetStackUsable();
    }
    fTasks.emplace_back(fMain, VRefPtr<VTask>::AdoptTag{});
    fRing.push_back(fMain);
    tTaskMgrCurrent = fMain;
    VTaskMgrCore::ReadCurrentThreadTimes(fLastUserTime, fLastSystemTime);
    fLastCPUSample = Clock::now();
    VErrorBase::SetTaskInfoProvider(&VTaskMgrErrorTaskInfo);
    VStorageLocker::SetYieldFunction(&VTaskMgrStorageLockerWait);
}

bool VTaskMgrCore::ReadCurrentThreadTimes(Real& outUser, Real& outSystem)
{
    struct rusage usage;
    if (::getrusage(RUSAGE_THREAD, &usage) != 0)
        return false;
    outUser = Real(usage.ru_utime.tv_sec) + Real(usage.ru_utime.tv_usec) / 1e6;
    outSystem = Real(usage.ru_stime.tv_sec) + Real(usage.ru_stime.tv_usec) / 1e6;
    return true;
}

VTaskMgrCore& VTaskMgrCore::Get()
{
    static VTaskMgrCore* sCore = new VTaskMgrCore();
    return *sCore;
}

VTask* VTaskMgrCore::CurrentOrNull()
{
    return tTaskMgrCurrent;
}

void VTaskMgrCore::SetCurrent(VTask* inTask)
{
    tTaskMgrCurrent = inTask;
}

bool VTaskMgrCore::IsMainThread()
{
    return tTaskMgrIsMainThread;
}

VTask* VTaskMgrCore::AdoptCurrentThread()
{
    if (tTaskMgrAdoption.fClosed)
        return nullptr;
    VTaskMgrCore& core = Get();   // on a fresh program, this makes the calling thread the main one
    if (tTaskMgrCurrent != nullptr)
        return tTaskMgrCurrent;
    VTask* task = new VTask(VTask::EAdopt::Thread);
    task->fID = core.NextTaskID();
    task->fStyle = eTaskStylePreemptive;
    VString name("thread ");
    name.AppendLong(task->fSystemID);
    task->SetName(name);
    core.Register(task);
    tTaskMgrAdoption.fTask = task;   // keeps the creation reference until the thread ends
    tTaskMgrCurrent = task;
    return task;
}

VTaskMgrThreadAdoption::~VTaskMgrThreadAdoption()
{
    fClosed = true;
    if (fTask == nullptr)
        return;
    VTask* task = fTask;
    fTask = nullptr;
    VTaskMgrCore::EndAdoptedThread(task);
}

void VTaskMgrCore::EndAdoptedThread(VTask* inTask)
{
    {
        // The thread's task-local block is going away with the thread.
        std::lock_guard<std::mutex> lock(inTask->fInfoMutex);
        inTask->fStorage = nullptr;
    }
    inTask->_Finish();
    Get().Unregister(inTask);
    tTaskMgrCurrent = nullptr;
    inTask->Release();
}

void VTaskMgrCore::RunThreadTask(VTask* inTask)
{
    tTaskMgrCurrent = inTask;
    VTaskLocalStorage::SetCurrent(inTask->fStorage);
    VInterlocked::AtomicSet(&inTask->fSystemID, sLONG(::gettid()));
    inTask->_RecordStackBounds();
    inTask->_BeginBody();
    try {
        inTask->_Body();
    } catch (...) {
        // Nothing may leave a thread's entry; the task ends as if its body returned.
    }
    inTask->_Finish();
    // Whatever runs after this on the thread (releasing the task may destroy its local state) must
    // not adopt the ending thread as a new task.
    tTaskMgrAdoption.fClosed = true;
    VTaskLocalStorage::SetCurrent(nullptr);
    tTaskMgrCurrent = nullptr;
    inTask->Release();
}

VTaskID VTaskMgrCore::NextTaskID()
{
    return VInterlocked::Increment(&fNextID);
}

VTaskDataKey VTaskMgrCore::CreateDataKey(void (*inDestructor)(void*))
{
    const VTaskDataKey key = VInterlocked::Increment(&fNextDataKey) - 1;
    std::lock_guard<std::mutex> lock(fDataKeysMutex);
    if (fDataDestructors.size() <= size_t(key))
        fDataDestructors.resize(size_t(key) + 1, nullptr);
    fDataDestructors[size_t(key)] = inDestructor;
    return key;
}

void (*VTaskMgrCore::GetDataDestructor(VTaskDataKey inKey))(void*)
{
    std::lock_guard<std::mutex> lock(fDataKeysMutex);
    return inKey >= 0 && size_t(inKey) < fDataDestructors.size() ? fDataDestructors[size_t(inKey)] : nullptr;
}

// --- Registry

void VTaskMgrCore::Register(VTask* inTask)
{
    std::lock_guard<std::mutex> lock(fTasksMutex);
    fTasks.emplace_back(inTask);
}

void VTaskMgrCore::Unregister(VTask* inTask)
{
    std::lock_guard<std::mutex> lock(fTasksMutex);
    fTasks.erase(std::remove_if(fTasks.begin(), fTasks.end(), [inTask](const VRefPtr<VTask>& t) { return t.Get() == inTask; }),
                 fTasks.end());
}

void VTaskMgrCore::AddToRing(VTask* inTask)
{
    std::lock_guard<std::mutex> lock(fTasksMutex);
    fRing.push_back(inTask);
}

void VTaskMgrCore::RemoveFromRing(VTask* inTask)
{
    std::lock_guard<std::mutex> lock(fTasksMutex);
    fRing.erase(std::remove(fRing.begin(), fRing.end(), inTask), fRing.end());
}

void VTaskMgrCore::GetTasks(std::vector<VRefPtr<VTask>>& outTasks)
{
    std::lock_guard<std::mutex> lock(fTasksMutex);
    outTasks = fTasks;
}

void VTaskMgrCore::PurgeDeadTasks()
{
    std::vector<VRefPtr<VTask>> dropped;   // released outside the lock: a task's destruction may log
    {
        std::lock_guard<std::mutex> lock(fTasksMutex);
        auto keep = std::stable_partition(fTasks.begin(), fTasks.end(), [](const VRefPtr<VTask>& t) {
            // A fiber's stack is freed by its last switch; until then its task object must live.
            return !(t->IsDead() && (!t->IsCooperative() || t->fFiberDone || !t->fFiber));
        });
        dropped.assign(std::make_move_iterator(keep), std::make_move_iterator(fTasks.end()));
        fTasks.erase(keep, fTasks.end());
    }
}

// --- Scheduler

IFiberScheduler* VTaskMgrCore::RetainScheduler()
{
    std::lock_guard<std::mutex> lock(fSchedulerMutex);
    return RetainRefCountable(fScheduler);
}

IFiberScheduler* VTaskMgrCore::SetScheduler(IFiberScheduler* inScheduler)
{
    RetainRefCountable(inScheduler);
    std::lock_guard<std::mutex> lock(fSchedulerMutex);
    IFiberScheduler* previous = fScheduler;
    fScheduler = inScheduler;
    return previous;
}

bool VTaskMgrCore::HasScheduler() const
{
    std::lock_guard<std::mutex> lock(fSchedulerMutex);
    return fScheduler != nullptr;
}

IFiberScheduler* VTaskMgrCore::RetainSchedulerFor(VTask* inFiber)
{
    if (inFiber->fSchedulerCallDepth > 0)
        return nullptr;   // the scheduler asks for the task manager's own work
    if (!inFiber->fIsMain && !inFiber->fScheduledExternally)
        return nullptr;
    return RetainScheduler();
}

// --- Fibers

void VTaskMgrCore::AccountCPU(VTask* inOutgoing)
{
    // Reading the thread's times costs a system call, about as much as a dozen switches: they are
    // read at most once a millisecond, and what was spent since the last reading goes to the fiber
    // that leaves then. Over many switches each fiber gets its share; a fiber that runs a whole
    // slice gets exactly its own time.
    const Clock::time_point now = Clock::now();
    if (inOutgoing != nullptr && now - fLastCPUSample < kTaskMgrCPUSampleInterval)
        return;
    fLastCPUSample = now;
    Real user = 0, system = 0;
    if (!VTaskMgrCore::ReadCurrentThreadTimes(user, system))
        return;
    if (inOutgoing != nullptr) {
        inOutgoing->fFiberUserTime += user - fLastUserTime;
        inOutgoing->fFiberSystemTime += system - fLastSystemTime;
    }
    fLastUserTime = user;
    fLastSystemTime = system;
}

bool VTaskMgrCore::GetLiveFiberCPU(Real& outUser, Real& outSystem)
{
    Real user = 0, system = 0;
    if (!VTaskMgrCore::ReadCurrentThreadTimes(user, system))
        return false;
    outUser = user - fLastUserTime;
    outSystem = system - fLastSystemTime;
    return true;
}

void VTaskMgrCore::SwitchTo(VTask* inTarget)
{
    VTask* from = tTaskMgrCurrent;
    if (from == nullptr || from == inTarget || !inTarget->fFiber)
        return;
    AccountCPU(from);
    tTaskMgrCurrent = inTarget;
    VTaskLocalStorage::SetCurrent(inTarget->fStorage);
    inTarget->fSliceStart = Clock::now();
    VTaskFiber::Switch(from, inTarget);
    // Back in `from`: the fiber that switched here made it current again.
}

VTask* VTaskMgrCore::PrepareExit(VTask* inDying)
{
    // A fiber ends by handing the processor to the main fiber, which finds out from its scheduler
    // or its wait loop what runs next.
    AccountCPU(inDying);
    tTaskMgrCurrent = fMain;
    VTaskLocalStorage::SetCurrent(fMain->fStorage);
    fMain->fSliceStart = Clock::now();
    return fMain;
}

void VTaskMgrCore::FiberEnded(VTask* inTask)
{
    inTask->fFiberDone = true;
}

bool VTaskMgrCore::_IsReady(VTask* inTask, Clock::time_point inNow) const
{
    if (inTask->fScheduledExternally)
        return false;
    ETaskState state = inTask->GetState();
    if (state == TS_DEAD || state == TS_CREATING)
        return false;
    if (inTask->fWaitFlag == nullptr)
        return true;
    if (VInterlocked::AtomicGet(inTask->fWaitFlag) != inTask->fWaitValue)
        return true;
    if (inNow >= inTask->fWaitDeadline)
        return true;
    return state == TS_DYING && inTask->fWaitEndsWhenDying;
}

VTask* VTaskMgrCore::_PickNextReady(VTask* inAfter)
{
    std::lock_guard<std::mutex> lock(fTasksMutex);
    const size_t count = fRing.size();
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        if (fRing[i] == inAfter) {
            start = i;
            break;
        }
    }
    const Clock::time_point now = Clock::now();
    for (size_t i = 1; i <= count; ++i) {
        VTask* candidate = fRing[(start + i) % count];
        if (candidate != inAfter && _IsReady(candidate, now))
            return candidate;
    }
    return nullptr;
}

uLONG8 VTaskMgrCore::_GetMainGeneration()
{
    std::lock_guard<std::mutex> lock(fMainMutex);
    return fMainGeneration;
}

void VTaskMgrCore::_BlockMainThread(uLONG8 inSeenGeneration)
{
    Clock::time_point deadline = Clock::time_point::max();
    bool foreignFlag = false;
    {
        std::lock_guard<std::mutex> lock(fTasksMutex);
        for (VTask* task : fRing) {
            if (task->fWaitFlag == nullptr || task->fScheduledExternally)
                continue;
            deadline = std::min(deadline, task->fWaitDeadline);
            if (task->fWaitFlag != &task->fWakeStamp)
                foreignFlag = true;
        }
    }
    if (foreignFlag)
        deadline = std::min(deadline, Clock::now() + kTaskMgrForeignFlagPoll);
    std::unique_lock<std::mutex> lock(fMainMutex);
    while (fMainGeneration == inSeenGeneration) {
        if (deadline == Clock::time_point::max()) {
            fMainCond.wait(lock);
        } else if (fMainCond.wait_until(lock, deadline) == std::cv_status::timeout) {
            break;
        }
    }
}

void VTaskMgrCore::NotifyMainThread()
{
    {
        std::lock_guard<std::mutex> lock(fMainMutex);
        ++fMainGeneration;
    }
    fMainCond.notify_all();
    if (!IsMainThread()) {
        if (IFiberScheduler* scheduler = RetainScheduler()) {
            scheduler->WakeUpSystemEventPolling();
            scheduler->Release();
        }
    }
}

void VTaskMgrCore::DefaultYieldNow(VTask* inCurrent)
{
    if (inCurrent->fScheduledExternally) {
        // The scheduler decides when its fibers leave; only other threads get a chance here.
        std::this_thread::yield();
        return;
    }
    if (VTask* next = _PickNextReady(inCurrent))
        SwitchTo(next);
}

void VTaskMgrCore::DefaultYield(VTask* inCurrent)
{
    if (Clock::now() - inCurrent->fSliceStart < kTaskMgrSlice)
        return;
    DefaultYieldNow(inCurrent);
}

void VTaskMgrCore::DefaultWait(VTask* inCurrent, const sLONG* inFlag, sLONG inValue, Clock::time_point inDeadline,
                               bool inEndWhenDying)
{
    inCurrent->fWaitFlag = inFlag;
    inCurrent->fWaitValue = inValue;
    inCurrent->fWaitDeadline = inDeadline;
    inCurrent->fWaitEndsWhenDying = inEndWhenDying;
    for (;;) {
        // The generation is read before the test, so a wake-up between the two is not lost.
        const uLONG8 generation = _GetMainGeneration();
        if (VInterlocked::AtomicGet(inFlag) != inValue || Clock::now() >= inDeadline || (inEndWhenDying && inCurrent->IsDying()))
            break;
        if (inCurrent->fScheduledExternally && HasScheduler()) {
            // The scheduler took this fiber over while it waited here: wait its way from now on.
            inCurrent->fWaitFlag = nullptr;
            ParkFiber(inCurrent, inFlag, inValue, inDeadline, inEndWhenDying);
            return;
        }
        if (VTask* next = _PickNextReady(inCurrent))
            SwitchTo(next);
        else
            _BlockMainThread(generation);
    }
    inCurrent->fWaitFlag = nullptr;
}

void VTaskMgrCore::YieldPoint(VTask* inCurrent, bool inNow)
{
    if (IFiberScheduler* scheduler = RetainSchedulerFor(inCurrent)) {
        ++inCurrent->fSchedulerCallDepth;
        if (inNow)
            scheduler->YieldNow();
        else
            scheduler->Yield();
        --inCurrent->fSchedulerCallDepth;
        scheduler->Release();
        return;
    }
    if (inNow)
        DefaultYieldNow(inCurrent);
    else
        DefaultYield(inCurrent);
}

void VTaskMgrCore::ParkFiber(VTask* inCurrent, const sLONG* inFlag, sLONG inValue, Clock::time_point inDeadline,
                             bool inEndWhenDying)
{
    if (IFiberScheduler* scheduler = RetainSchedulerFor(inCurrent)) {
        ++inCurrent->fSchedulerCallDepth;
        if (inDeadline == Clock::time_point::max()) {
            scheduler->WaitFlag(inFlag, inValue);
        } else {
            sLONG ms = VTaskMgrMillisecondsUntil(inDeadline);
            if (ms > 0)
                scheduler->WaitFlagWithTimeout(inFlag, inValue, ms);
        }
        --inCurrent->fSchedulerCallDepth;
        scheduler->Release();
        return;
    }
    DefaultWait(inCurrent, inFlag, inValue, inDeadline, inEndWhenDying);
}

// ---------------------------------------------------------------------------------------------
// VTaskMgr

namespace {

// Calls the installed scheduler and answers true; false when none is installed.
template <class Call>
bool VTaskMgrForward(Call&& inCall)
{
    IFiberScheduler* scheduler = VTaskMgrCore::Get().RetainScheduler();
    if (scheduler == nullptr)
        return false;
    inCall(*scheduler);
    scheduler->Release();
    return true;
}

// The counts kept while no scheduler is installed go one up or one down.
void VTaskMgrStepCount(sLONG* ioCount, bool inUp)
{
    if (inUp)
        VInterlocked::Increment(ioCount);
    else
        VInterlocked::Decrement(ioCount);
}

// A yield point: a thread lets the others run; a fiber goes to its scheduler or the round robin.
void VTaskMgrYieldPoint(bool inNow)
{
    VTask* current = VTask::GetCurrent();
    if (current == nullptr || !current->IsCooperative()) {
        std::this_thread::yield();
        return;
    }
    VTaskMgrCore::Get().YieldPoint(current, inNow);
}

}  // namespace

VTask* VTaskMgr::GetMainTask()
{
    return VTaskMgrCore::Get().GetMain();
}

bool VTaskMgr::IsMainThread()
{
    VTaskMgrCore::Get();
    return VTaskMgrCore::IsMainThread();
}

void VTaskMgr::GetTasks(std::vector<VRefPtr<VTask>>& outTasks)
{
    VTaskMgrCore::Get().GetTasks(outTasks);
}

VTask* VTaskMgr::RetainTaskByID(VTaskID inID)
{
    std::vector<VRefPtr<VTask>> tasks;
    VTaskMgrCore::Get().GetTasks(tasks);
    for (const VRefPtr<VTask>& task : tasks) {
        if (task->GetID() == inID)
            return task.Retain();
    }
    return nullptr;
}

void VTaskMgr::PurgeDeadTasks()
{
    VTaskMgrCore::Get().PurgeDeadTasks();
}

bool VTaskMgr::KillAllTasks(sLONG inTimeoutMs)
{
    VTask* current = VTask::GetCurrent();
    std::vector<VRefPtr<VTask>> tasks;
    VTaskMgrCore::Get().GetTasks(tasks);
    for (const VRefPtr<VTask>& task : tasks) {
        if (!task->IsMain() && task.Get() != current && !task->fIsAdopted)
            task->Kill();
    }
    const auto deadline = inTimeoutMs < 0 ? std::chrono::steady_clock::time_point::max()
                                          : std::chrono::steady_clock::now() + std::chrono::milliseconds(inTimeoutMs);
    bool allDead = true;
    for (const VRefPtr<VTask>& task : tasks) {
        if (task->IsMain() || task.Get() == current || task->fIsAdopted)
            continue;
        sLONG remaining = deadline == std::chrono::steady_clock::time_point::max() ? -1 : VTaskMgrMillisecondsUntil(deadline);
        if (!task->WaitForDeath(remaining))
            allDead = false;
    }
    return allDead;
}

VTaskDataKey VTaskMgr::CreateDataKey(void (*inDestructor)(void*))
{
    return VTaskMgrCore::Get().CreateDataKey(inDestructor);
}

VSize VTaskMgr::GetDefaultStackSize()
{
    return sDefaultStack;
}

void VTaskMgr::SetDefaultStackSize(VSize inSize)
{
    sDefaultStack = inSize == 0 ? kTaskMgrDefaultStack : std::max(inSize, kTaskMgrMinimumStack);
}

VSize VTaskMgr::GetMinimumStackSize()
{
    return kTaskMgrMinimumStack;
}

VSize VTaskMgr::NormalizeStackSize(VSize inRequested)
{
    VSize size = inRequested == 0 ? VSize(sDefaultStack) : std::max(inRequested, kTaskMgrMinimumStack);
    const VSize page = VSize(::sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

IFiberScheduler* VTaskMgr::SetFiberScheduler(IFiberScheduler* inScheduler)
{
    return VTaskMgrCore::Get().SetScheduler(inScheduler);
}

IFiberScheduler* VTaskMgr::RetainFiberScheduler()
{
    return VTaskMgrCore::Get().RetainScheduler();
}

void VTaskMgr::YieldToFiber(VTask* inTask)
{
    VTaskMgrCore& core = VTaskMgrCore::Get();
    if (inTask == nullptr)
        return;
    if (!VTaskMgrCore::IsMainThread()) {
        vThrowError(VE_TASK_WRONG_THREAD);
        return;
    }
    if (!inTask->IsCooperative() || !inTask->fFiber || inTask == VTaskMgrCore::CurrentOrNull())
        return;
    ETaskState state = inTask->GetState();
    if (state == TS_DEAD || state == TS_CREATING)
        return;
    if (!inTask->IsMain() && core.HasScheduler())
        inTask->fScheduledExternally = true;
    core.SwitchTo(inTask);
}

void VTaskMgr::FiberStoppedBeingScheduled(VTask* inTask)
{
    if (inTask == nullptr || inTask->IsMain())
        return;
    inTask->fScheduledExternally = false;
    VTaskMgrCore::Get().NotifyMainThread();
}

void VTaskMgr::YieldToAnyThread()
{
    std::this_thread::yield();
    VTask* current = VTask::GetCurrent();
    if (current != nullptr && current->IsMain())
        VTaskMgrCore::Get().DefaultYieldNow(current);
}

void VTaskMgr::Yield()
{
    VTaskMgrYieldPoint(false);
}

void VTaskMgr::YieldNow()
{
    VTaskMgrYieldPoint(true);
}

void VTaskMgr::WaitFlag(const sLONG* inFlag, sLONG inValue)
{
    WaitFlagWithTimeout(inFlag, inValue, -1);
}

void VTaskMgr::WaitFlagWithTimeout(const sLONG* inFlag, sLONG inValue, sLONG inTimeoutMs)
{
    if (VInterlocked::AtomicGet(inFlag) != inValue)
        return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        inTimeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(inTimeoutMs);
    VTask* current = VTask::GetCurrent();
    if (current == nullptr || !current->IsCooperative()) {
        // Nobody tells a thread that an arbitrary word changed: look at it again and again.
        while (VInterlocked::AtomicGet(inFlag) == inValue && Clock::now() < deadline && !(current && current->IsDying()))
            std::this_thread::sleep_for(kTaskMgrThreadFlagPoll);
        return;
    }
    VTaskMgrCore::Get().ParkFiber(current, inFlag, inValue, deadline);
}

void VTaskMgr::SetSystemEventPolling(bool inPolling)
{
    if (!VTaskMgrForward([inPolling](IFiberScheduler& s) { s.SetSystemEventPolling(inPolling); }))
        VTaskMgrStepCount(&VTaskMgrCore::Get().fPollingOffCount, !inPolling);
}

bool VTaskMgr::WithSystemEventPolling()
{
    bool result = false;
    if (VTaskMgrForward([&result](IFiberScheduler& s) { result = s.WithSystemEventPolling(); }))
        return result;
    return VInterlocked::AtomicGet(&VTaskMgrCore::Get().fPollingOffCount) <= 0;
}

void VTaskMgr::PollAndExecuteUpdateEvent()
{
    // Update events come from the window system, which only the installed scheduler knows.
    VTaskMgrForward([](IFiberScheduler& s) { s.PollAndExecuteUpdateEvent(); });
}

void VTaskMgr::SetDirectUpdate(bool inAllow)
{
    if (!VTaskMgrForward([inAllow](IFiberScheduler& s) { s.SetDirectUpdate(inAllow); }))
        VTaskMgrStepCount(&VTaskMgrCore::Get().fDirectUpdateOffCount, !inAllow);
}

void VTaskMgr::WakeUpSystemEventPolling()
{
    VTaskMgrForward([](IFiberScheduler& s) { s.WakeUpSystemEventPolling(); });
    VTaskMgrCore::Get().NotifyMainThread();
}

void VTaskMgr::RequiresSystemEventPolling()
{
    VTaskMgrForward([](IFiberScheduler& s) { s.RequiresSystemEventPolling(); });
}

void VTaskMgr::SetSystemCallCFRunloop(bool inCall)
{
    if (!VTaskMgrForward([inCall](IFiberScheduler& s) { s.SetSystemCallCFRunloop(inCall); }))
        VTaskMgrCore::Get().fCallRunLoop = inCall;
}

bool VTaskMgr::ExecuteInProcess0()
{
    bool result = false;
    if (VTaskMgrForward([&result](IFiberScheduler& s) { result = s.ExecuteInProcess0(); }))
        return result;
    return VTask::GetCurrent() != VTaskMgrCore::Get().GetMain();
}

void VTaskMgr::SetDirectUpdateAllowedEvenIfWaitingForFlag(bool inAllow)
{
    if (!VTaskMgrForward([inAllow](IFiberScheduler& s) { s.SetDirectUpdateAllowedEvenIfWaitingForFlag(inAllow); }))
        VTaskMgrStepCount(&VTaskMgrCore::Get().fDirectWhileFlagCount, inAllow);
}

}  // namespace qov
