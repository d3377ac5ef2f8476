// The cooperative scheduler and the main-loop pass.
#include "app/processes/VZqScheduler.h"

#include <chrono>
#include <cmath>
#include <condition_variable>

#include "app/processes/IZqWindowRegistry.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqMenuBar.h"
#include "app/processes/ZqEventPolling.h"
#include "app/processes/processid.h"
#include "app/tasks/VZqTask.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/carbon/ResourceFiles.h"
#include "platform/fenestra/VEventQueue.h"
#include "platform/fundo/sync/VInterlocked.h"
#include "platform/fundo/tasks/VMessage.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

using qov::VTask;
using qov::VTaskMgr;

// --- Globals
VZqTask* curtu = nullptr;
uint8_t escape = 0;
int32_t theprocessid = 0;
ZqAbsoluteTime gProcessTimer = 0;
int32_t gScheduler_level = 1;
int32_t gScheduler_Where = 0;
int32_t frontProcess = -1;
int32_t gFrontProcessWhenNoWindow = 1;
int32_t priorityevent = -1;
bool ProcessTrapped = false;
int32_t noDirectUpdate = 0;
int32_t countDialPendantQuit = 0;
bool gShowFullCacheStats = false;
bool enback = false;
uint32_t gSchedulerTime[6] = {};
uint32_t gSchedulerCalls[6] = {};
bool gUseLegacyNetworkComponent = false;
int32_t gCommActivity_busy[60] = {};
std::function<void()> gLegacyNetworkIdle;

VZqScheduler* VZqScheduler::sInstance = nullptr;

namespace {

IZqWindowRegistry* sRegistry = nullptr;
qov::IFiberScheduler* sPreviousScheduler = nullptr;

// Statistics: microseconds and calls per exit reason over the running window.
struct SchedulerStats {
    ZqAbsoluteTime lastEnter = 0, lastExit = 0, windowStart = 0;
    uint64_t time[6] = {};
    uint32_t calls[6] = {};
};
SchedulerStats sStats;

std::condition_variable sWakeCondition;

constexpr double kNanosecondsPerTick = 1e9 / 60.0;

}  // namespace

void SetZqWindowRegistry(IZqWindowRegistry* registry)
{
    sRegistry = registry;
}

IZqWindowRegistry* GetZqWindowRegistry()
{
    return sRegistry;
}

ZqAbsoluteTime ZqNow()
{
    return ZqAbsoluteTime(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

ZqAbsoluteTime ZqDeadlineFromTicks(double ticks, ZqAbsoluteTime now)
{
    const int64_t milliseconds = int64_t(ticks * 1000.0 / 60.0);   // truncated toward zero
    return ZqAbsoluteTime(int64_t(now) + milliseconds * 1000000);
}

double ZqTicksBetween(ZqAbsoluteTime from, ZqAbsoluteTime to)
{
    return double(int64_t(to - from)) / kNanosecondsPerTick;
}

uint32_t ZqTickCount()
{
    return uint32_t(double(ZqNow()) / kNanosecondsPerTick);
}

// --- Records

processinfo::processinfo(int32_t inNumber, qov::VTask* inTask, int32_t inSliceTicks, int16_t inResFile)
    : number(inNumber), task(inTask), sliceTicks(inSliceTicks), menuBar(new VZqMenuBar()),
      eventQueue(std::make_unique<VZqEventQueue>())
{
    if (task != nullptr)
        task->Retain();
    globals.resFile = inResFile;
}

processinfo::~processinfo()
{
    if (directMessage != nullptr && directMessage != kDirectMessageExecuting)
        directMessage->Release();
    menuBar->Release();
    if (currentEvent != nullptr)
        currentEvent->Release();
    eventQueue.reset();
    if (task != nullptr) {
        if (!task->IsMain() && task->IsCooperative() && !task->IsDead())
            VTaskMgr::FiberStoppedBeingScheduled(task);
        task->Release();
    }
}

// --- Scheduler

namespace {

// An aborted process no longer takes the priority events, and a web process's pending input and
// output are abandoned.
void ForgetAbortedProcess(VZqTask* process)
{
    const int32_t number = process->GetNumber();
    if (getpriorityevent() == number)
        setpriorityevent(-1);
    const int32_t type = process->GetType();
    if ((type == -3 || type == -32) && VZqScheduler::sInstance != nullptr)
        VZqScheduler::sInstance->AbandonProcessIO(number);
}

}  // namespace

void VZqScheduler::CreateInstance()
{
    if (sInstance == nullptr)
        sInstance = new VZqScheduler();
    VZqTask::SetAbortHandler(&ForgetAbortedProcess);
}

VZqScheduler::VZqScheduler()
{
    fProcesses.push_back(new processinfo(0, VTaskMgr::GetMainTask(), 1, CurResFile()));
}

VZqScheduler::~VZqScheduler()
{
    for (processinfo* record : fProcesses)
        delete record;
    for (processinfo* record : fPendingProcesses)
        delete record;
}

void VZqScheduler::SetSettings(int16_t first, int16_t second, int16_t third)
{
    fBusyPullTicks = first;
    fBusyWait = second;
    fIdleWait = third;
}

void VZqScheduler::GetSettings(int16_t& first, int16_t& second, int16_t& third) const
{
    first = fBusyPullTicks;
    second = fBusyWait;
    third = fIdleWait;
}

void VZqScheduler::CreateProcess(int32_t number, qov::VTask* task, int32_t sliceTicks, int16_t resFile)
{
    auto* record = new processinfo(number, task, sliceTicks, resFile);
    if (VTask::GetCurrent()->IsMain()) {
        ActivateProcess(record);
    } else {
        std::lock_guard<std::mutex> lock(fLock);
        fPendingProcesses.push_back(record);
    }
}

int32_t VZqScheduler::ActivateProcess(processinfo* record)
{
    const int32_t number = record->number;
    if (number < 1 || (size_t(number) < fProcesses.size() && fProcesses[size_t(number)] != nullptr)) {
        delete record;
        return -1;
    }
    if (fProcesses.size() <= size_t(number))
        fProcesses.resize(size_t(number) + 1, nullptr);
    fProcesses[size_t(number)] = record;
    if (record->task == nullptr || !record->task->Run()) {
        fProcesses[size_t(number)] = nullptr;
        delete record;
        return -1;
    }
    return number;
}

void VZqScheduler::ActivatePendingProcesses()
{
    std::vector<processinfo*> pending;
    {
        std::lock_guard<std::mutex> lock(fLock);
        pending.swap(fPendingProcesses);
    }
    for (processinfo* record : pending)
        ActivateProcess(record);
}

void VZqScheduler::DeleteProcess(int32_t number)
{
    if (number < 0 || size_t(number) >= fProcesses.size())
        return;
    delete fProcesses[size_t(number)];
    fProcesses[size_t(number)] = nullptr;
}

processinfo* VZqScheduler::GetProcess(int32_t number) const
{
    if (number < 0 || size_t(number) >= fProcesses.size())
        return nullptr;
    return fProcesses[size_t(number)];
}

processinfo* VZqScheduler::GetCurrentProcess() const
{
    VTask* task = VTask::GetCurrent();
    if (task->IsMain())
        return fProcesses[0];
    if (task->GetKind() == 'zqut' && !task->IsPreemptive()) {
        processinfo* record = GetProcess(task->GetRefNum());
        return (record != nullptr && record->task == task) ? record : nullptr;
    }
    return nullptr;
}

// Whether the process waits for nothing, or what it waits for has come. Used by the pull's look
// at the processes; the scheduling itself is ScheduleOneProcess.
bool VZqScheduler::_Ready(processinfo* record, ZqAbsoluteTime now, bool& outSoonestSet, ZqAbsoluteTime& ioSoonest) const
{
    if (record->flagAddress != nullptr) {
        if (qov::VInterlocked::AtomicGet(record->flagAddress) != record->flagValue)
            return true;
    } else if (record->ioWord != nullptr) {
        if (qov::VInterlocked::AtomicGet(record->ioWord) <= 0)
            return true;
    } else if (record->waitTicks == 0.0) {
        return true;
    }
    if (record->waitTicks == 0.0)
        return false;   // a flag or I/O wait without time
    if (now >= record->waitDeadline)
        return true;
    if (record->waitsForEvent && record->task != nullptr && record->task->GetMessageQueueStamp() != record->messageStamp)
        return true;
    if (record->waitDeadline < ioSoonest) {
        ioSoonest = record->waitDeadline;
        outSoonestSet = true;
    }
    return false;
}

bool VZqScheduler::ScheduleOneProcess(int32_t number, int32_t mode)
{
    processinfo* record = GetProcess(number);
    if (record == nullptr || record->suspendCount != 0)
        return false;
    const ZqAbsoluteTime now = ZqNow();
    auto run = [&](bool clearWait) {
        if (clearWait)
            record->waitTicks = 0.0;
        _SwitchTo(record);
        return true;
    };
    if (record->flagAddress != nullptr || record->ioWord != nullptr) {
        if (record->flagAddress != nullptr && qov::VInterlocked::AtomicGet(record->flagAddress) != record->flagValue)
            return run(true);
        if (record->flagAddress == nullptr && qov::VInterlocked::AtomicGet(record->ioWord) <= 0)
            return run(true);
        if (record->flagAddress != nullptr && record->ioWord != nullptr && qov::VInterlocked::AtomicGet(record->ioWord) <= 0)
            return run(true);
        if (record->waitTicks == 0.0)
            return false;
        if (now >= record->waitDeadline)
            return run(true);
        return false;
    }
    if (record->waitTicks == 0.0)
        return run(false);
    if ((mode & 1) != 0) {
        if (record->waitsForEvent)
            return false;
        return now >= record->waitDeadline ? run(false) : false;
    }
    if (now >= record->waitDeadline)
        return run(true);
    if (!record->waitsForEvent)
        return false;
    bool wanted = (record->task != nullptr && record->task->GetMessageQueueStamp() != record->messageStamp) ||
                  !record->eventQueue->IsEmpty() || record->directMessage != nullptr;
    if (!wanted && sRegistry != nullptr && noDirectUpdate == 0 && WithSystemEventPolling())
        wanted = sRegistry->GetFirstDirtyWindowEligibleForUpdate(number) != 0;
    return wanted ? run(true) : false;
}

void VZqScheduler::_SwitchTo(processinfo* record)
{
    const int32_t number = record->number;
    record->sliceStart = ZqNow();
    // The process's globals, then its fiber.
    curtu = record->globals.curtu;
    erreure = record->globals.erreure;
    escape = record->globals.escape;
    if (CurResFile() != record->globals.resFile)
        UseResFile(record->globals.resFile);
    theprocessid = number;
    gProcessTimer = ZqDeadlineFromTicks(record->sliceTicks, record->sliceStart);
    ExitScheduler(eExitScheduler_Process);
    VTaskMgr::YieldToFiber(record->task);
    EnterScheduler();
    record->globals.curtu = curtu;
    record->globals.erreure = erreure;
    record->globals.escape = escape;
    record->globals.resFile = CurResFile();
    theprocessid = 0;
    if (record->task->GetState() == qov::TS_DEAD) {
        if (priorityevent == number)
            priorityevent = -1;
        if (frontProcess == number)
            frontProcess = -1;
        if (sRegistry != nullptr)
            sRegistry->RemoveProcessWindows(number);
        DeleteProcess(number);
    }
    curtu = nullptr;
}

void VZqScheduler::BackToMainFiber(bool handleDirectMessages)
{
    for (;;) {
        VTaskMgr::YieldToFiber(VTask::GetMain());
        if (!handleDirectMessages)
            return;
        processinfo* record = GetCurrentProcess();
        if (record == nullptr || record->directMessage == nullptr || record->directMessage == kDirectMessageExecuting)
            return;
        qov::VMessage* message = record->directMessage;
        record->directMessage = kDirectMessageExecuting;
        message->Execute();
        message->Release();
        record->directMessage = nullptr;
    }
}

void VZqScheduler::_RunWithoutEvents()
{
    VTaskMgr::SetSystemEventPolling(false);
    for (int32_t number = 1; number < int32_t(fProcesses.size()); ++number)
        ScheduleOneProcess(number, 1);
    VTaskMgr::SetSystemEventPolling(true);
    scanprocess_comm();
}

void VZqScheduler::Yield()
{
    if (ZqNow() < gProcessTimer)
        return;
    YieldNow();
    gProcessTimer = ZqNow() + 16 * 1000000ull;
}

void VZqScheduler::YieldNow()
{
    VTask* task = VTask::GetCurrent();
    if (!task->IsMain()) {
        BackToMainFiber(GetCurrentProcess() != nullptr);
    } else if (gScheduler_level > 0) {
        scanprocess(false, false);
    } else {
        const int32_t reason = EnterScheduler();
        _RunWithoutEvents();
        ExitScheduler(reason);
    }
}

void VZqScheduler::WaitFlag(const qov::sLONG* flag, qov::sLONG value)
{
    if (qov::VInterlocked::AtomicGet(flag) != value)
        return;
    if (!VTask::GetCurrent()->IsMain()) {
        processinfo* record = GetCurrentProcess();
        if (record != nullptr) {
            record->flagAddress = flag;
            record->flagValue = value;
        }
        VTaskMgr::YieldToFiber(VTask::GetMain());
        if (record != nullptr)
            record->flagAddress = nullptr;
        return;
    }
    const bool inside = gScheduler_level > 0;
    const int32_t reason = inside ? 0 : EnterScheduler();
    while (qov::VInterlocked::AtomicGet(flag) == value)
        scanprocess(false, false);
    if (!inside)
        ExitScheduler(reason);
}

void VZqScheduler::WaitFlagWithTimeout(const qov::sLONG* flag, qov::sLONG value, qov::sLONG milliseconds)
{
    if (qov::VInterlocked::AtomicGet(flag) != value)
        return;
    const int64_t scaled = int64_t(milliseconds) * 60;
    const double ticks = double(scaled / 1000);   // truncated toward zero
    if (!VTask::GetCurrent()->IsMain()) {
        processinfo* record = GetCurrentProcess();
        if (record != nullptr) {
            record->flagAddress = flag;
            record->flagValue = value;
            // A wait shorter than a tick still waits one, so that the others get their turn.
            record->waitTicks = (scaled > -1000 && scaled < 1000) ? 1.0 : ticks;
            record->waitDeadline = ZqDeadlineFromTicks(record->waitTicks, ZqNow());
        }
        VTaskMgr::YieldToFiber(VTask::GetMain());
        if (record != nullptr)
            record->flagAddress = nullptr;
        return;
    }
    const ZqAbsoluteTime deadline = ZqDeadlineFromTicks(ticks, ZqNow());
    const bool inside = gScheduler_level > 0;
    const int32_t reason = inside ? 0 : EnterScheduler();
    do
        scanprocess(false, false);
    while (qov::VInterlocked::AtomicGet(flag) == value && ZqNow() < deadline);
    if (!inside)
        ExitScheduler(reason);
}

void VZqScheduler::WaitForEvent(double ticks)
{
    processinfo* record = GetProcess(theprocessid);
    if (record == nullptr)
        return;
    ++fEventWaiters;
    record->waitsForEvent = true;
    record->waitTicks = ticks;
    record->messageStamp = record->task->GetMessageQueueStamp();
    const bool setState = record->task->GetUserState() == 0;
    if (setState)
        record->task->SetUserState(3);
    record->waitDeadline = ZqDeadlineFromTicks(ticks, ZqNow());
    if (theprocessid != 0) {
        BackToMainFiber(true);
    } else if (gScheduler_level <= 0) {
        const int32_t reason = EnterScheduler();
        scanprocess(true, true);
        ExitScheduler(reason);
    } else {
        int32_t live = 0;
        for (processinfo* p : fProcesses)
            live += p != nullptr ? 1 : 0;
        if (live == 1)
            scanprocess_pullEvent(ticks);
        else
            scanprocess(true, true);
    }
    record->waitTicks = 0.0;
    record->waitsForEvent = false;
    --fEventWaiters;
    if (setState)
        record->task->SetUserState(0);
}

bool VZqScheduler::NeedsToPullEvent(int32_t busy, double& outWait)
{
    const ZqAbsoluteTime now = ZqNow();
    bool ready = busy == 2;
    if (!ready) {
        ZqAbsoluteTime soonest = now + 1666 * 1000000ull;
        bool soonestSet = false;
        if (VTask::GetCurrent()->HasPendingMessages()) {
            ready = true;
        } else {
            int32_t live = 0;
            for (processinfo* p : fProcesses)
                live += p != nullptr ? 1 : 0;
            for (size_t n = live == 1 ? 0 : 1; n < fProcesses.size() && !ready; ++n)
                if (fProcesses[n] != nullptr && _Ready(fProcesses[n], now, soonestSet, soonest))
                    ready = true;
        }
        if (!ready) {
            outWait = std::min(ZqTicksBetween(now, soonest), double(fIdleWait / 256));
            return true;
        }
    }
    outWait = double(fBusyWait / 256);
    return ZqTicksBetween(fLastPull, now) >= double(std::max<int16_t>(fBusyPullTicks, 1));
}

int32_t VZqScheduler::EnterScheduler()
{
    ++gScheduler_level;
    const int32_t previous = gScheduler_Where;
    if (gShowFullCacheStats) {
        const ZqAbsoluteTime now = ZqNow();
        if (sStats.lastExit != 0 && previous >= 0 && previous < 6) {
            sStats.time[previous] += (now - sStats.lastExit) / 1000;
            ++sStats.calls[previous];
        }
        sStats.lastEnter = now;
    }
    gScheduler_Where = 0;
    return previous;
}

void VZqScheduler::ExitScheduler(int32_t reason)
{
    --gScheduler_level;
    gScheduler_Where = reason;
    if (gShowFullCacheStats) {
        const ZqAbsoluteTime now = ZqNow();
        if (sStats.lastEnter != 0) {
            sStats.time[0] += (now - sStats.lastEnter) / 1000;
            ++sStats.calls[0];
        }
        sStats.lastExit = now;
        if (sStats.windowStart == 0)
            sStats.windowStart = now;
        if ((now - sStats.windowStart) / 1000 > 3000000) {
            for (int i = 0; i < 6; ++i) {
                gSchedulerTime[i] = uint32_t(sStats.time[i]);
                gSchedulerCalls[i] = sStats.calls[i];
                sStats.time[i] = 0;
                sStats.calls[i] = 0;
            }
            sStats.windowStart = now;
        }
    }
}

void VZqScheduler::DidWindowClosed(qov::VWindow* window)
{
    if (sRegistry != nullptr)
        sRegistry->WindowClosed(window);
}

void VZqScheduler::SetProcessSuspended(int32_t number, bool suspended)
{
    if (processinfo* record = GetProcess(number))
        record->suspendCount += suspended ? 1 : -1;
}

void VZqScheduler::WaitIO(const int32_t* word)
{
    if (processinfo* record = GetCurrentProcess())
        record->ioWord = word;
}

void VZqScheduler::AbandonProcessIO(int32_t number)
{
    processinfo* record = GetProcess(number);
    if (record != nullptr && record->ioWord != nullptr)
        __atomic_store_n(const_cast<int32_t*>(record->ioWord), -10052, __ATOMIC_SEQ_CST);
}

void VZqScheduler::WakeUpFiberEventQueue(int32_t number)
{
    processinfo* record = GetProcess(number);
    if (record != nullptr && record->waitsForEvent)
        record->waitDeadline = ZqNow();
}

int32_t VZqScheduler::GetMinFreeStack(int32_t number) const
{
    if (processinfo* record = GetProcess(number))
        return record->minFreeStack;
    return int32_t(VTask::GetCurrentFreeStackSize());
}

VZqMenuBar* VZqScheduler::GetProcessMenuBar(int32_t number) const
{
    processinfo* record = GetProcess(number);
    return record != nullptr ? record->menuBar : nullptr;
}

void VZqScheduler::SetProcessMenuBar(int32_t number, VZqMenuBar* bar)
{
    processinfo* record = GetProcess(number);
    if (record == nullptr || (bar != nullptr && bar == record->menuBar))
        return;
    VZqMenuBar* old = record->menuBar;
    if (bar != nullptr)
        bar->Retain();
    else
        bar = new VZqMenuBar();
    record->menuBar = bar;
    if (old->IsCurrent())
        bar->Install();
    old->Release();
}

void VZqScheduler::CheckIfFrontProcessHasChanged()
{
    qov::VWindow* active = sRegistry != nullptr ? sRegistry->GetActiveWindow() : nullptr;
    if (frontProcess == -1 || active != fLastActiveWindow) {
        fLastActiveWindow = active;
        ++fFrontChangeCount;
        fLastBackground = enback;
        FrontProcessHasChanged(active != nullptr && sRegistry != nullptr ? sRegistry->GetProcessOfWindow(active) : -1);
    } else if (enback != fLastBackground) {
        fLastBackground = enback;
        ++fFrontChangeCount;
    }
}

void VZqScheduler::FrontProcessHasChanged(int32_t number)
{
    if (fInFrontChange)
        return;
    fInFrontChange = true;
    if (number == -1)
        number = gFrontProcessWhenNoWindow;
    processinfo* record = GetProcess(number);
    if (number != frontProcess && number >= 0 && record != nullptr && record->menuBar != nullptr) {
        record->menuBar->Install();
        frontProcess = number;
    }
    fInFrontChange = false;
}

void VZqScheduler::PauseSystemEventPolling()
{
    fPaused = true;
    fPauseEnd = ZqNow() + 200 * 1000000ull;
}

void VZqScheduler::CancelPauseSystemEventPolling()
{
    fPaused = false;
}

void VZqScheduler::SetSystemEventPolling(bool polling)
{
    if (!VTaskMgr::IsMainThread()) {
        std::unique_lock<std::mutex> lock(fWakeMutex);
        sWakeCondition.wait(lock, [this] { return !fAsleep; });
    }
    processinfo* record = GetCurrentProcess();
    const int32_t step = polling ? -1 : 1;
    fPollingOffCount += step;
    if (record != nullptr)
        record->pollingOffCount += step;
}

bool VZqScheduler::WithSystemEventPolling()
{
    if (fPaused && ZqNow() < fPauseEnd)
        return false;
    fPaused = false;
    return fPollingOffCount == 0;
}

void VZqScheduler::SetCurrentProcessSystemEventPolling(int32_t count)
{
    if (!VTaskMgr::IsMainThread()) {
        std::unique_lock<std::mutex> lock(fWakeMutex);
        sWakeCondition.wait(lock, [this] { return !fAsleep; });
    }
    if (processinfo* record = GetCurrentProcess()) {
        fPollingOffCount += count - record->pollingOffCount;
        record->pollingOffCount = count;
    }
}

int32_t VZqScheduler::GetCurrentProcessSystemEventPolling() const
{
    processinfo* record = GetCurrentProcess();
    return record != nullptr ? record->pollingOffCount : 0;
}

void VZqScheduler::OnSystemSleep()
{
    std::lock_guard<std::mutex> lock(fWakeMutex);
    fAsleep = true;
}

void VZqScheduler::OnSystemWakeUp()
{
    {
        std::lock_guard<std::mutex> lock(fWakeMutex);
        fAsleep = false;
    }
    sWakeCondition.notify_all();
}

void VZqScheduler::PollAndExecuteUpdateEvent()
{
    if (VZqEvent* event = PollZqUpdateEvent(processid(), false)) {
        event->Execute();
        event->Release();
    }
}

void VZqScheduler::SetDirectUpdate(bool allow)
{
    if (processinfo* record = GetCurrentProcess())
        record->directUpdateOffCount += allow ? -1 : 1;
}

void VZqScheduler::WakeUpSystemEventPolling()
{
    // From another thread: the main thread may be blocked in the pull's wait. A wake-up that comes
    // when it is not only shortens its next wait.
    if (!VTaskMgr::IsMainThread())
        qov::VEventQueue::Get()->Wake();
}

void VZqScheduler::RequiresSystemEventPolling()
{
    fLastPull = 0;
}

void VZqScheduler::SetSystemCallCFRunloop(bool call)
{
    fCallRunLoop = call;
}

bool VZqScheduler::ExecuteInProcess0()
{
    return !VTask::GetCurrent()->IsMain();
}

void VZqScheduler::SetDirectUpdateAllowedEvenIfWaitingForFlag(bool allow)
{
    if (processinfo* record = GetCurrentProcess())
        record->directWhileFlagWaitCount += allow ? 1 : -1;
}

// --- The main-loop pass

void scanprocess(bool pollEvents, bool full)
{
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (scheduler == nullptr)
        return;
    bool nothingCame = false;
    if (pollEvents) {
        int32_t busy = scanprocess_comm();
        double wait = 0;
        for (bool again = true; again;) {
            again = false;
            if (!(scheduler->WithSystemEventPolling() && scheduler->fEventWaiters > 0 && scheduler->NeedsToPullEvent(busy, wait)))
                break;
            if (!scanprocess_pullEvent(wait)) {
                nothingCame = true;
                break;
            }
            for (;;) {
                if (!scheduler->WithSystemEventPolling() || scheduler->fEventWaiters <= 0) {
                    busy = scanprocess_comm();
                    again = scheduler->WithSystemEventPolling();
                    break;
                }
                scanprocess_comm();
                if (!scanprocess_pullEvent(0))
                    break;
            }
        }
    } else {
        scanprocess_comm();
    }
    if (full || scheduler->fAsleep) {
        // The run loop of the desktop system has no counterpart here: its pass is empty.
        VTask::GetCurrent()->ExecuteMessages(nothingCame);
    }
    VTaskMgr::YieldToAnyThread();
    for (int32_t number = 1; number < scheduler->GetProcessCount(); ++number)
        scheduler->ScheduleOneProcess(number, 0);
    if (full)
        scheduler->ActivatePendingProcesses();
}

int32_t scanprocess_comm()
{
    static bool running = false;
    static int32_t lastSlot = -1;
    if (!gUseLegacyNetworkComponent)
        return 1;
    if (running)
        return 2;
    running = true;
    const uint32_t ticks = ZqTickCount();
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (scheduler != nullptr)
        scheduler->ExitScheduler(eExitScheduler_Network);
    if (gLegacyNetworkIdle)
        gLegacyNetworkIdle();
    const int32_t slot = int32_t(ticks % 60);
    if (slot != lastSlot) {
        lastSlot = slot;
        for (int32_t i = 1; i <= 30; ++i)
            gCommActivity_busy[(slot + i) % 60] = 0;
    }
    int16_t first = 0, busyWait = 0, third = 0;
    if (scheduler != nullptr)
        scheduler->GetSettings(first, busyWait, third);
    const int32_t span = busyWait == 0 ? 20 : 2;
    bool busy = false;
    for (int32_t i = 0; i < span && !busy; ++i)
        busy = gCommActivity_busy[(slot - i + 60) % 60] > 0;
    if (scheduler != nullptr)
        scheduler->EnterScheduler();
    running = false;
    return busy ? 2 : 1;
}

// --- Creation

void initprocesses()
{
    VZqScheduler::CreateInstance();
    sStats = SchedulerStats();
    frontProcess = -1;
    priorityevent = -1;
    theprocessid = 0;
    countDialPendantQuit = 0;
    ProcessTrapped = true;
    if (noDirectUpdate != 0)
        --noDirectUpdate;
    sPreviousScheduler = VTaskMgr::SetFiberScheduler(VZqScheduler::sInstance);
}

void deinitprocesses()
{
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (scheduler != nullptr) {
        ProcessTrapped = false;
        ++noDirectUpdate;
        qov::IFiberScheduler* ours = VTaskMgr::SetFiberScheduler(sPreviousScheduler);
        if (ours != nullptr)
            ours->Release();
        if (sPreviousScheduler != nullptr)
            sPreviousScheduler->Release();
        sPreviousScheduler = nullptr;
    }
    countDialPendantQuit = 0;
    frontProcess = -1;
    if (scheduler != nullptr)
        scheduler->Release();
    VZqScheduler::sInstance = nullptr;
}

void trappourprocess()
{
    ProcessTrapped = true;
    if (noDirectUpdate != 0)
        --noDirectUpdate;
}

void detrappourprocess()
{
    ProcessTrapped = false;
    ++noDirectUpdate;
}

// --- Free forms

void setpriorityevent(int32_t number) { priorityevent = number; }
int32_t getpriorityevent() { return priorityevent; }

int32_t TaskUserStateToZqProcessState(int32_t userState)
{
    static const int32_t states[] = {1, 5, 2, 2, 4, 3, 4, 4, 7};
    return (userState >= 1 && userState <= 9) ? states[userState - 1] : 0;
}

void CheckIfFrontProcessHasChanged()
{
    if (VZqScheduler::sInstance != nullptr)
        VZqScheduler::sInstance->CheckIfFrontProcessHasChanged();
}

int32_t GetFrontProcessZq(bool check)
{
    if (frontProcess == -1 || check)
        CheckIfFrontProcessHasChanged();
    return frontProcess;
}

bool CurProcessIsFrontmost()
{
    CheckIfFrontProcessHasChanged();
    return frontProcess == theprocessid;
}

bool FrontDocumentWindowChangedForCurrentProcess()
{
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (scheduler == nullptr)
        return false;
    processinfo* record = scheduler->GetCurrentProcess();
    if (record == nullptr || record->frontChangeSeen == scheduler->GetFrontChangeCount())
        return false;
    record->frontChangeSeen = scheduler->GetFrontChangeCount();
    return true;
}

void SetProcessMenuBar(int32_t number, VZqMenuBar* bar)
{
    if (VZqScheduler::sInstance != nullptr)
        VZqScheduler::sInstance->SetProcessMenuBar(number, bar);
}

VZqMenuBar* GetProcessMenuBar(int32_t number)
{
    return VZqScheduler::sInstance != nullptr ? VZqScheduler::sInstance->GetProcessMenuBar(number) : nullptr;
}

qov::VTask* getprocessVTask(int32_t number)
{
    processinfo* record = VZqScheduler::sInstance != nullptr ? VZqScheduler::sInstance->GetProcess(number) : nullptr;
    return record != nullptr ? record->task : nullptr;
}

void waitIO(const int32_t* word)
{
    if (VZqScheduler::sInstance != nullptr)
        VZqScheduler::sInstance->WaitIO(word);
}

// --- Scheduler values

namespace {
const int16_t kPresets[3][3] = {{0, 256, 4096}, {0, 0, 2048}, {5, 0, 256}};
}

void GetStdSchedulerValues(int32_t type, int16_t& first, int16_t& second, int16_t& third)
{
    if (type < 0 || type > 2) {
        first = second = third = 0;
        return;
    }
    first = kPresets[type][0];
    second = kPresets[type][1];
    third = kPresets[type][2];
}

int32_t GetSchedulerValueType(int16_t first, int16_t second, int16_t third)
{
    for (int32_t type = 0; type < 3; ++type)
        if (kPresets[type][0] == first && kPresets[type][1] == second && kPresets[type][2] == third)
            return type;
    return eSchedulerCustom;
}

int32_t ConvertSchedulerValuesToSetting(int16_t first, int16_t second, int16_t third)
{
    const int32_t type = GetSchedulerValueType(first, second, third);
    int32_t setting;
    if (type != eSchedulerCustom) {
        setting = type - 3;
    } else {
        const int32_t a = std::min<int32_t>(first, 20);
        const int32_t b = std::min<int32_t>((second / 256) & 0x7F, 100);
        const int32_t c = std::min<int32_t>((third / 256) & 0x7F, 100);
        setting = a | (c << 8) | (b << 16);   // the first value is capped, not masked
    }
    return setting < -3 ? -2 : setting;
}

void ConvertSettingToSchedulerValues(int32_t setting, int16_t& first, int16_t& second, int16_t& third)
{
    if (setting >= -3 && setting <= -1) {
        GetStdSchedulerValues(setting + 3, first, second, third);
        return;
    }
    first = int16_t(std::min(setting & 0x7F, 20));
    third = int16_t(std::min((setting >> 8) & 0x7F, 100) * 256);
    second = int16_t(std::min((setting >> 16) & 0x7F, 100) * 256);
    if (second > third) {
        int16_t busyPull = 0, busyWait = 0, idleWait = 0;
        if (VZqScheduler::sInstance != nullptr)
            VZqScheduler::sInstance->GetSettings(busyPull, busyWait, idleWait);
        second = busyWait;
    }
}
