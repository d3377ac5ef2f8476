// Change notifications of resources: listeners by type, and the queue of pending notifications
// each process delivers at its idle point.
#pragma once

#include <deque>
#include <mutex>

#include "platform/fundo/base/Types.h"
#include "resources/resman/Forward.h"

using ResChangedProc = void (*)(qov::OsType inType, qov::sLONG inID, qov::sWORD inAction);

// The pending notifications of one process, oldest first.
class VResMessageArray {
public:
    struct Message {
        ResChangedProc fCallback;
        qov::OsType fType;
        qov::sLONG fID;
        qov::sWORD fAction;
    };

    void AddMessage(ResChangedProc inCallback, qov::OsType inType, qov::sLONG inID, qov::sWORD inAction);
    // Takes the oldest message off the list and only then calls it, until the list is empty.
    void CheckMessages();
    bool IsEmpty() const { return fMessages.empty(); }
    size_t Count() const { return fMessages.size(); }

private:
    std::deque<Message> fMessages;
};

// What the resources need of the program's processes: their numbers and their queues. The
// program installs its own (its processes own their queues); until it does, the processes are the
// toolbox's tasks, numbered 0 for the main task and by task id for the others, with their queues
// kept here.
class IResProcessHost {
public:
    virtual ~IResProcessHost() = default;
    // The calling process's number: 0 on the main task, -1 outside any process.
    virtual qov::sLONG CurrentProcessNumber() = 0;
    // Queues a notification in the process; false when there is no such process.
    virtual bool PostResourceNotification(qov::sLONG inProcess, ResChangedProc inCallback, qov::OsType inType,
                                          qov::sLONG inID, qov::sWORD inAction) = 0;
    // Delivers the calling process's queued notifications (those queued while they run wait for
    // the next call).
    virtual void ExecuteResourceNotifications() = 0;
    // The process is closing: its queue goes.
    virtual void ForgetProcess(qov::sLONG inProcess) = 0;
    // A legacy alert (shown, or logged where nothing can be shown).
    virtual void Alert(const qov::VString& inMessage) = 0;
    // Shows the task's pending error, if any; false when there was one.
    virtual bool DisplayErrorDialog() = 0;
    // Ends the program at once with the status.
    virtual void ExitProgram(int inStatus) = 0;
};

// The host in use (the default one until SetResProcessHost), and the change of host (null
// restores the default). The previous host is answered.
IResProcessHost* GetResProcessHost();
IResProcessHost* SetResProcessHost(IResProcessHost* inHost);

void AddListener(qov::OsType inType, ResChangedProc inCallback);
void DelListener(qov::OsType inType, ResChangedProc inCallback);
// Queues the change in every process that listens to the type.
void NotifyResChanged(qov::OsType inType, qov::sLONG inID, qov::sWORD inAction);
// Delivers the calling process's pending notifications.
void CheckResMessages();
// A process closes: its queue goes, and every listener it registered.
void DeinitResMessages(qov::sLONG inProcess);
void DelTaskListeners(qov::sLONG inProcess);
// The number of listeners (for the program's own checks).
size_t CountResListeners();
