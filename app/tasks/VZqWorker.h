// Workers: queues of method calls, each served by one process that the worker starts when it has
// messages and no process.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VTaskStartupParameters_zqmethod;
class VZqTask;
class VZqWorker;
class VZqWorkerMessage;

// Runs a message in the current process; the layer that holds the language installs it. Answers
// the error that ends the worker's process, 0 to go on.
using ZqWorkerMessageExecutor = int16_t (*)(VZqWorkerMessage& message);

class VZqWorkerMessage : public qov::VObject, public qov::IRefCountable {
public:
    // A call of a project method; the parameters are the language's (retained), the first slot
    // being the result's.
    static VZqWorkerMessage* CreateProjectMethodMessage(const qov::VString& method, qov::IRefCountable* parameters,
                                                        bool traceOnStart);
    // A run of a database method (by its slot number) of a database (not retained).
    static VZqWorkerMessage* CreateDatabaseMethodMessage(void* database, int16_t number);

    const qov::VString& GetMethodName() const { return fMethod; }
    qov::IRefCountable* GetParameters() const { return fParameters; }
    bool GetTraceOnStart() const { return fTraceOnStart; }
    void* GetDatabase() const { return fDatabase; }
    int16_t GetDatabaseMethodNumber() const { return fDatabaseMethod; }

    int16_t Execute();
    static void SetExecutor(ZqWorkerMessageExecutor executor);

protected:
    ~VZqWorkerMessage() override;

private:
    VZqWorkerMessage() = default;
    void* fDatabase = nullptr;
    qov::VString fMethod;
    int16_t fDatabaseMethod = 0;
    qov::IRefCountable* fParameters = nullptr;
    bool fTraceOnStart = false;
};

class VZqWorker : public qov::VObject, public qov::IRefCountable {
public:
    // A worker bound to a running process and named after it (public, not persistent).
    explicit VZqWorker(VZqTask* process);
    // A worker for a method: persistent workers are public; the others are private and count as
    // launching until their process runs them.
    VZqWorker(const qov::VString& name, const qov::VString& method, bool persistent);

    const qov::VString& GetName() const { return fName; }
    const qov::VString& GetMethodName() const { return fMethod; }
    // The parameter its processes start with (not retained), null for a worker made without a method.
    qov::IRefCountable* GetStartupParameter() const;
    bool IsPersistent() const { return fPersistent; }
    bool IsPublic() const { return fPublic; }
    bool IsKilled() const;

    // Messages: first in, first out. A message posted after the worker was killed is dropped.
    void PostMessage(VZqWorkerMessage* message);
    VZqWorkerMessage* PopMessage();   // a new reference, null when none
    bool HasPendingMessage() const;
    void PurgeMessages();
    // Executes the pending messages in the current process until one fails (its error is the result).
    int16_t ExecuteMessages();
    // The body of the worker's process: a persistent worker serves messages until it is killed or
    // its process ends; any other runs one message.
    int16_t Run(VZqTask* process);
    // Starts a process for a persistent worker that has messages and none (not while a killed
    // worker of its name still runs).
    void CreateTaskIfNecessary();
    bool CanRecycle() const;
    // Empties the queue and marks the worker killed; true when its process still runs.
    bool KillWorkerTask();
    void TaskWillDie(VZqTask* process);
    void SetRunningTask(VZqTask* process);
    VZqTask* GetRunningTask() const;   // not retained
    void SetSuccessor(VZqWorker* worker);
    VZqWorker* RetainSuccessor() const;

protected:
    ~VZqWorker() override;

private:
    mutable std::mutex fLock;
    qov::VString fName;
    qov::VString fMethod;
    VTaskStartupParameters_zqmethod* fStartupParameter = nullptr;   // owned
    bool fPersistent = false;
    bool fPublic = true;
    std::deque<VZqWorkerMessage*> fMessages;   // retained
    VZqTask* fRunning = nullptr;                 // not retained
    VZqWorker* fSuccessor = nullptr;             // retained
    bool fLaunchPending = false;
    bool fKilled = false;
    bool fParked = false;      // its process waits in Run for messages
    bool fParkWoken = false;   // that wait has been woken
};

// The procedure of method processes: runs the process's worker.
void TaskZqMethodProc(VZqTask* process, qov::IRefCountable* parameter);
