// The cooperative scheduler: process records, the main-loop pass, slices, waits, the process
// globals saved at each switch, the front process and its menu bar, and the scheduler values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/tasks/IFiberScheduler.h"

namespace qov {
class VMessage;
class VTask;
class VWindow;
}  // namespace qov
class VZqEvent;
class VZqEventQueue;
class VZqMenuBar;
class VZqTask;

// Time: a tick is 1/60 s. Absolute times are steady-clock nanoseconds.
using ZqAbsoluteTime = uint64_t;
ZqAbsoluteTime ZqNow();
// A number of ticks as a deadline from now: ticks × 1000 / 60 ms, truncated (1 tick is 16 ms).
ZqAbsoluteTime ZqDeadlineFromTicks(double ticks, ZqAbsoluteTime now);
double ZqTicksBetween(ZqAbsoluteTime from, ZqAbsoluteTime to);
uint32_t ZqTickCount();

// --- Process globals, saved per process at each switch and restored before it.
extern VZqTask* curtu;             // the current process object, null in the main fiber
extern uint8_t escape;             // the interruption flag
// (erreure, the last legacy error, and the current resource file are the legacy layer's.)

struct SProcessGlobals {
    VZqTask* curtu = nullptr;
    int16_t erreure = 0;
    uint8_t escape = 0;
    int16_t resFile = -1;
};

// A direct message is being executed by its process.
qov::VMessage* const kDirectMessageExecuting = reinterpret_cast<qov::VMessage*>(uintptr_t(1));

// The scheduler's record of one cooperative process.
struct processinfo {
    processinfo(int32_t number, qov::VTask* task, int32_t sliceTicks, int16_t resFile);
    ~processinfo();
    processinfo(const processinfo&) = delete;
    processinfo& operator=(const processinfo&) = delete;

    int32_t number;
    int32_t suspendCount = 0;
    ZqAbsoluteTime sliceStart = 0;
    double waitTicks = 0.0;            // 0: no timed wait
    ZqAbsoluteTime waitDeadline = 0;
    const int32_t* ioWord = nullptr;   // waits while the word is above 0
    int32_t messageStamp = 0;
    const int32_t* flagAddress = nullptr;   // waits while the word equals flagValue
    int32_t flagValue = 0;
    qov::VTask* task;                  // retained
    int32_t sliceTicks;
    int32_t directUpdateOffCount = 0;
    int32_t minFreeStack = -1;
    int32_t pollingOffCount = 0;
    VZqMenuBar* menuBar;               // retained
    int32_t frontChangeSeen = 0;
    qov::VMessage* directMessage = nullptr;       // retained, or kDirectMessageExecuting
    qov::VMessage* syncDirectMessage = nullptr;
    int32_t directWhileFlagWaitCount = 0;
    std::unique_ptr<VZqEventQueue> eventQueue;
    VZqEvent* currentEvent = nullptr;   // retained
    bool updateTakenLast = false;
    bool waitsForEvent = false;
    SProcessGlobals globals;
};

// Why the scheduler was left (statistics slots).
enum eExitSchedulerReason : int32_t {
    eExitScheduler_Inside = 0,
    eExitScheduler_Process = 1,
    eExitScheduler_SystemWait = 2,
    eExitScheduler_Network = 3,
    eExitScheduler_Dispatch = 5,
};

class VZqScheduler : public qov::VObject, public qov::IFiberScheduler {
public:
    static VZqScheduler* sInstance;
    static void CreateInstance();

    // --- Process table
    void SetSettings(int16_t first, int16_t second, int16_t third);
    void GetSettings(int16_t& first, int16_t& second, int16_t& third) const;
    // From any task; activated at once on the main task, else at the next full pass.
    void CreateProcess(int32_t number, qov::VTask* task, int32_t sliceTicks, int16_t resFile);
    int32_t ActivateProcess(processinfo* record);
    void ActivatePendingProcesses();
    void DeleteProcess(int32_t number);
    processinfo* GetProcess(int32_t number) const;
    processinfo* GetCurrentProcess() const;
    int32_t GetProcessCount() const { return int32_t(fProcesses.size()); }

    // --- Running
    bool ScheduleOneProcess(int32_t number, int32_t mode);
    void WaitForEvent(double ticks);
    bool NeedsToPullEvent(int32_t busy, double& outWait);
    int32_t EnterScheduler();
    void ExitScheduler(int32_t reason);
    void DidWindowClosed(qov::VWindow* window);

    // --- Process state
    void SetProcessSuspended(int32_t number, bool suspended);
    void WaitIO(const int32_t* word);
    void AbandonProcessIO(int32_t number);
    void WakeUpFiberEventQueue(int32_t number);
    int32_t GetMinFreeStack(int32_t number) const;
    VZqMenuBar* GetProcessMenuBar(int32_t number) const;
    void SetProcessMenuBar(int32_t number, VZqMenuBar* bar);

    // --- Front process
    void CheckIfFrontProcessHasChanged();
    void FrontProcessHasChanged(int32_t number);
    int32_t GetFrontChangeCount() const { return fFrontChangeCount; }

    // --- Polling switches
    void PauseSystemEventPolling();
    void CancelPauseSystemEventPolling();
    void SetCurrentProcessSystemEventPolling(int32_t count);
    int32_t GetCurrentProcessSystemEventPolling() const;
    void OnSystemSleep();
    void OnSystemWakeUp();
    bool IsAsleep() const { return fAsleep; }
    int32_t GetEventWaiters() const { return fEventWaiters; }
    ZqAbsoluteTime GetLastPull() const { return fLastPull; }
    void SetLastPull(ZqAbsoluteTime time) { fLastPull = time; }
    bool GetCallRunLoop() const { return fCallRunLoop; }

    // --- The task manager's calls
    void Yield() override;
    void YieldNow() override;
    void WaitFlag(const qov::sLONG* flag, qov::sLONG value) override;
    void WaitFlagWithTimeout(const qov::sLONG* flag, qov::sLONG value, qov::sLONG milliseconds) override;
    void SetSystemEventPolling(bool polling) override;
    bool WithSystemEventPolling() override;
    void PollAndExecuteUpdateEvent() override;
    void SetDirectUpdate(bool allow) override;
    void WakeUpSystemEventPolling() override;
    void RequiresSystemEventPolling() override;
    void SetSystemCallCFRunloop(bool call) override;
    bool ExecuteInProcess0() override;
    void SetDirectUpdateAllowedEvenIfWaitingForFlag(bool allow) override;

    // One slice of the process now (the switch of the main-loop pass).
    void RunSlice(processinfo* record) { _SwitchTo(record); }
    // Back to the main fiber from a process fiber; a direct message waiting for the process runs
    // when it is switched to again.
    void BackToMainFiber(bool handleDirectMessages);

protected:
    VZqScheduler();
    ~VZqScheduler() override;

private:
    friend void scanprocess(bool, bool);
    void _SwitchTo(processinfo* record);
    void _RunWithoutEvents();
    bool _Ready(processinfo* record, ZqAbsoluteTime now, bool& outSoonestSet, ZqAbsoluteTime& ioSoonest) const;

    std::vector<processinfo*> fProcesses;          // owned; slot 0 the main task
    std::vector<processinfo*> fPendingProcesses;   // owned
    mutable std::mutex fLock;                      // guards fPendingProcesses
    int32_t fPollingOffCount = 0;
    ZqAbsoluteTime fPauseEnd = 0;
    bool fPaused = false;
    bool fCallRunLoop = false;
    int32_t fEventWaiters = 0;
    ZqAbsoluteTime fLastPull = 0;
    int16_t fBusyPullTicks = 0, fBusyWait = 0, fIdleWait = 2048;
    qov::VWindow* fLastActiveWindow = nullptr;
    int32_t fFrontChangeCount = 0;
    bool fLastBackground = false;
    bool fAsleep = false;
    bool fInFrontChange = false;
    std::mutex fWakeMutex;
};

// --- Globals of the scheduler
extern int32_t theprocessid;
extern ZqAbsoluteTime gProcessTimer;
extern int32_t gScheduler_level;
extern int32_t gScheduler_Where;
extern int32_t frontProcess;
extern int32_t gFrontProcessWhenNoWindow;
extern int32_t priorityevent;
extern bool ProcessTrapped;
extern int32_t noDirectUpdate;
extern int32_t countDialPendantQuit;
extern bool gShowFullCacheStats;
extern bool enback;   // the application is in the background
extern uint32_t gSchedulerTime[6];
extern uint32_t gSchedulerCalls[6];

// --- Creation and the main-loop pass
void initprocesses();
void deinitprocesses();
void trappourprocess();
void detrappourprocess();
// One main-loop pass; the application's run loop calls it with both true.
void scanprocess(bool pollEvents, bool full);
// The legacy network layer's idle call and activity check: 1 idle, 2 busy.
int32_t scanprocess_comm();

// --- Free forms
void setpriorityevent(int32_t number);
int32_t getpriorityevent();
int32_t TaskUserStateToZqProcessState(int32_t userState);
void CheckIfFrontProcessHasChanged();
int32_t GetFrontProcessZq(bool check);
bool CurProcessIsFrontmost();
bool FrontDocumentWindowChangedForCurrentProcess();
void SetProcessMenuBar(int32_t number, VZqMenuBar* bar);
VZqMenuBar* GetProcessMenuBar(int32_t number);
void waitIO(const int32_t* word);

// --- Scheduler values and the packed setting
enum SchedulerValueType : int32_t { eSchedulerStandard = 0, eSchedulerFavorZq = 1, eSchedulerFavorOthers = 2, eSchedulerCustom = 3 };
void GetStdSchedulerValues(int32_t type, int16_t& first, int16_t& second, int16_t& third);
int32_t GetSchedulerValueType(int16_t first, int16_t second, int16_t third);
int32_t ConvertSchedulerValuesToSetting(int16_t first, int16_t second, int16_t third);
void ConvertSettingToSchedulerValues(int32_t setting, int16_t& first, int16_t& second, int16_t& third);

// --- What the legacy network layer tells the activity check (not in use until it exists).
extern bool gUseLegacyNetworkComponent;
extern int32_t gCommActivity_busy[60];
extern std::function<void()> gLegacyNetworkIdle;
