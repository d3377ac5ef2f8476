// The registry of the application's processes: their numbers, creation, start and end.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqWorker.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/sync/VCriticalSection.h"

class VZqTaskManager : public qov::VObject {
public:
    // The manager of the program (made on first use, kept until the program ends).
    static VZqTaskManager* Get();

    VZqTaskManager();
    ~VZqTaskManager() override;

    // Hands a new cooperative process to the scheduler (number, toolbox task); without one the
    // toolbox runs its fiber.
    using CooperativeStarter = std::function<void(int32_t number, qov::VTask* task)>;
    void SetCooperativeStarter(CooperativeStarter starter);
    // Called at the end of every process, on the process, before its worker forgets it.
    using ProcessEndHandler = void (*)(VZqTask* process);
    void SetProcessEndHandler(ProcessEndHandler handler) { fProcessEndHandler.store(handler); }

    // A new process numbered with the lowest free number from 1 (a new reference), null when it
    // was waited for and failed to start.
    VZqTask* CreateTask(ZqTaskProc procedure, size_t stackSize, const qov::VString& name, int32_t type,
                        uint32_t options, qov::IRefCountable* loginToken, qov::IRefCountable* parameter,
                        uint32_t* outUniqueID = nullptr, VZqWorker* worker = nullptr);

    // A live process (a new reference); null for an unknown number or a dead process, whose
    // entry is then emptied.
    VZqTask* GetTask(int32_t number);
    // The name of the live process, else the name a dead process of that number had, else empty.
    void GetTaskName(int32_t number, qov::VString& outName);
    bool IsValidPID(int32_t number);
    int32_t GetGreatestPID();
    bool HasActiveTasks();
    int32_t CountActiveTasks();
    // Sleeps (milliseconds, nothing for 0 or less), freezes or wakes a process; the calling
    // process sleeps or freezes at once, another one at its next check. Unknown numbers and
    // ended processes are ignored; a process does not wake itself.
    void SleepTask(int32_t number, int32_t duration);
    void FreezeTask(int32_t number);
    void AwakeTask(int32_t number);
    // The processes in number order (new references).
    std::vector<qov::VRefPtr<VZqTask>> GetTasks();
    // What a wait for a process's end runs on the main task, once per round (a pass of the
    // scheduler, so that cooperative processes go on); without one the main task yields.
    using MainTaskPass = void (*)();
    void SetMainTaskPass(MainTaskPass pass) { fMainTaskPass.store(pass); }
    MainTaskPass GetMainTaskPass() const { return fMainTaskPass.load(); }

    // --- Workers by name
    // A worker for one process start: neither public nor entered under its name (a new reference).
    VZqWorker* CreatePrivateWorker(const qov::VString& name, const qov::VString& method);
    // A worker bound to a running process, named after it and entered under that name (a new
    // reference).
    VZqWorker* CreateVolatileWorkerForTask(VZqTask* process);
    // Enters a public worker under its name unless a worker there cannot be recycled.
    void RegisterWorker(VZqWorker* worker);
    void ForgetAllWorkers();
    VZqWorker* RetainWorker(const qov::VString& name);   // a new reference, null when none
    // The worker of that name, else a new persistent one for the method (null without a method or
    // a name); a new one follows a killed worker of its name whose process still runs.
    VZqWorker* RetainWorkerOrCreatePersistent(const qov::VString& name, const qov::VString& method);
    bool HasZombieWorker(const qov::VString& name);
    void KillPublicWorker(VZqWorker* worker);
    // The end of a process: its worker forgets it, a worker that must restart starts again.
    void TaskWillDie(VZqTask* process);

private:
    static void _TaskZqProc(qov::VTask* task);
    void _PurgeDeadTasks();   // table lock held
    void _CollectDeadTaskName(int32_t number, qov::VTask* task);

    std::vector<VZqTask*> fTasks;   // retained, by number; entry 0 stays empty
    std::vector<qov::VString> fDeadNames;
    qov::VCriticalSection fTableLock;
    CooperativeStarter fCooperativeStarter;
    std::atomic<ProcessEndHandler> fProcessEndHandler{nullptr};
    std::atomic<MainTaskPass> fMainTaskPass{nullptr};
    std::mutex fWorkerLock;
    std::map<std::u16string, VZqWorker*> fWorkers;   // retained
    std::map<std::u16string, VZqWorker*> fZombies;   // retained
};

// Processes through the manager.
int32_t NewZqTask(ZqTaskProc procedure, size_t stackSize, const qov::VString& name, int32_t type, uint32_t options,
                  qov::IRefCountable* parameter, uint32_t* outUniqueID = nullptr);
VZqTask* GetZqTask(int32_t number);   // a new reference, null when none
// Set by the debugger's step into: the next method process started is traced from its first line
// (and the flag cleared).
extern std::atomic<bool> stopnewprocess;
// A process that calls one project method with its parameters (the values of the layer that runs
// methods, VZqWorkerParameters: $0 first) through a private worker, then ends; its number, -1 when it was waited
// for and failed to start. Without a procedure it runs TaskZqMethodProc.
int32_t LaunchMethodTask(const qov::VString& method, size_t stackSize, const qov::VString& name, int32_t type,
                         uint32_t options, qov::IRefCountable* parameters, uint32_t* outUniqueID = nullptr,
                         ZqTaskProc procedure = nullptr, bool traceOnStart = false);
// --- Queries over the processes. Negative numbers and numbers past the table are unknown: empty
// names, type 0, null records, false.
// The record of a toolbox task (a new reference), null for a task that is no process.
VZqTask* GetTaskuserForTask(qov::VTask* task);
// The running process of that number, only when its unique id is that one (a new reference).
VZqTask* GetTaskuserForIndexAndID(int32_t number, uint32_t uniqueID);
bool IsValidTaskID(int32_t number);
int32_t GetGreatestZqTaskID();
bool HasActiveZqTasks();
int32_t CountActiveZqTasks();
void GetTaskName(int32_t number, qov::VString& outName);
// The first process, in number order, whose name matches the pattern ("@" as wildcard, case and
// diacritics ignored); 0 when none.
int32_t FindZqTaskByName(const qov::VString& pattern);
int32_t getprocesstype(int32_t number);
void settasktype(int32_t number, int32_t type);
// The system id of a toolbox task as decimal text, empty without a task.
void GetTaskSystemID(qov::VTask* task, qov::VString& outText);
// Waits until the process of that number and unique id has ended (at once for another id): the
// main task runs scheduler passes meanwhile, any other task its own messages.
void WaitTaskTermination(int32_t number, uint32_t uniqueID);
// Method processes never start on a thread of their own in this program.
inline bool ShouldLaunchMethodInPreemptiveThread(const qov::VString&) { return false; }

// The processes in number order, each retained while it is the current one.
class VZqTaskIterator : public qov::VObject {
public:
    VZqTaskIterator();
    ~VZqTaskIterator() override;
    VZqTask* GetTask() const { return fTask; }   // null past the last process
    void _Next();

private:
    int32_t fNumber = 0;
    VZqTask* fTask = nullptr;
};

// Whether the user interface may abort a process of that type.
bool UserCanKillTask(int32_t type);
// The processes that count as the user's (the timer and two quit-proof system processes do not).
int32_t CountUserProcesses();
// The identity of the current process (a new reference), null when it has none or when the caller
// is no process: a process never takes another's identity.
qov::IRefCountable* RetainCurrentLoginToken();
// The stack a process of a type gets, before the task manager adds its margin: the size its
// 'ZSTK' resource gives, 512 KB for the types without one.
size_t GetStackSizeFromTaskType(int32_t type);
// The id of the 'ZSTK' resource of a type, 0 when it has none.
int16_t GetStackSizeResourceID(int32_t type);
// The size of 'ZSTK' resource id; 512 KB without one, or when asked on a thread of its own.
size_t getstackval(int16_t id);
// Reads the first 32-bit value of 'ZSTK' resource id; false when there is none. The application
// installs it over its resources.
using ZqStackSizeReader = bool (*)(int16_t id, uint32_t& outSize);
void SetStackSizeReader(ZqStackSizeReader reader);
