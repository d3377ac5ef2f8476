// Listeners of resource changes, the per-process queues of notifications, and the default host.
#include "resources/resman/VResListeners.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

using namespace qov;

void VResMessageArray::AddMessage(ResChangedProc inCallback, OsType inType, sLONG inID, sWORD inAction)
{
    fMessages.push_back({inCallback, inType, inID, inAction});
}

void VResMessageArray::CheckMessages()
{
    while (!fMessages.empty()) {
        Message message = fMessages.front();
        fMessages.pop_front();
        if (message.fCallback)
            message.fCallback(message.fType, message.fID, message.fAction);
    }
}

namespace {

// The processes are the toolbox's tasks: 0 for the main task, the task id for the others. Each
// has its queue here, under one lock; a delivery takes the queue out first, so that what its
// callbacks post waits for the next delivery.
class VResDefaultProcessHost : public IResProcessHost {
public:
    sLONG CurrentProcessNumber() override
    {
        VTask* current = VTask::GetCurrent();
        if (current == nullptr)
            return -1;
        return current == VTask::GetMain() ? 0 : sLONG(current->GetID());
    }

    bool PostResourceNotification(sLONG inProcess, ResChangedProc inCallback, OsType inType, sLONG inID,
                                  sWORD inAction) override
    {
        if (!_Exists(inProcess))
            return false;
        std::lock_guard<std::mutex> lock(fMutex);
        fQueues[inProcess].AddMessage(inCallback, inType, inID, inAction);
        return true;
    }

    void ExecuteResourceNotifications() override
    {
        sLONG process = CurrentProcessNumber();
        VResMessageArray pending;
        {
            std::lock_guard<std::mutex> lock(fMutex);
            auto it = fQueues.find(process);
            if (it == fQueues.end())
                return;
            pending = std::move(it->second);
            fQueues.erase(it);
        }
        pending.CheckMessages();
    }

    void ForgetProcess(sLONG inProcess) override
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fQueues.erase(inProcess);
    }

    void Alert(const VString& inMessage) override { std::fprintf(stderr, "%s\n", inMessage.ToUTF8().c_str()); }

    bool DisplayErrorDialog() override
    {
        VError err = VErrorTaskContext::GetCurrent().GetLastError();
        if (err == VE_OK)
            return true;
        std::fprintf(stderr, "error %08X\n", unsigned(err));
        return false;
    }

    void ExitProgram(int inStatus) override { std::exit(inStatus); }

private:
    static bool _Exists(sLONG inProcess)
    {
        if (inProcess == 0)
            return true;
        if (inProcess < 0)
            return false;
        VTask* task = VTaskMgr::RetainTaskByID(VTaskID(inProcess));
        if (task == nullptr)
            return false;
        task->Release();
        return true;
    }

    std::mutex fMutex;
    std::map<sLONG, VResMessageArray> fQueues;
};

VResDefaultProcessHost& ResDefaultHost()
{
    static VResDefaultProcessHost* sHost = new VResDefaultProcessHost;
    return *sHost;
}

std::atomic<IResProcessHost*> sHost{nullptr};

struct ResListener {
    OsType fType;
    ResChangedProc fCallback;
    sLONG fProcess;
};

// The listeners, under a lock of their own: any process may add, remove or notify.
std::mutex& ResListenersLock()
{
    static std::mutex sLock;
    return sLock;
}

std::vector<ResListener>& ResListeners()
{
    static std::vector<ResListener> sListeners;
    return sListeners;
}

}  // namespace

IResProcessHost* GetResProcessHost()
{
    IResProcessHost* host = sHost.load();
    return host ? host : &ResDefaultHost();
}

IResProcessHost* SetResProcessHost(IResProcessHost* inHost)
{
    IResProcessHost* previous = sHost.exchange(inHost);
    return previous ? previous : &ResDefaultHost();
}

void AddListener(OsType inType, ResChangedProc inCallback)
{
    sLONG process = GetResProcessHost()->CurrentProcessNumber();
    std::lock_guard<std::mutex> lock(ResListenersLock());
    for (ResListener& listener : ResListeners())
        if (listener.fType == inType && listener.fCallback == inCallback) {
            listener.fProcess = process;
            return;
        }
    ResListeners().push_back({inType, inCallback, process});
}

void DelListener(OsType inType, ResChangedProc inCallback)
{
    std::lock_guard<std::mutex> lock(ResListenersLock());
    auto& listeners = ResListeners();
    auto it = std::find_if(listeners.begin(), listeners.end(), [&](const ResListener& l) {
        return l.fType == inType && l.fCallback == inCallback;
    });
    if (it != listeners.end())
        listeners.erase(it);
}

void NotifyResChanged(OsType inType, sLONG inID, sWORD inAction)
{
    std::vector<ResListener> targets;
    {
        std::lock_guard<std::mutex> lock(ResListenersLock());
        for (const ResListener& listener : ResListeners())
            if (listener.fType == inType)
                targets.push_back(listener);
    }
    IResProcessHost* host = GetResProcessHost();
    for (const ResListener& listener : targets)
        host->PostResourceNotification(listener.fProcess, listener.fCallback, inType, inID, inAction);
}

void CheckResMessages()
{
    IResProcessHost* host = GetResProcessHost();
    if (host->CurrentProcessNumber() >= 0)
        host->ExecuteResourceNotifications();
}

void DelTaskListeners(sLONG inProcess)
{
    std::lock_guard<std::mutex> lock(ResListenersLock());
    auto& listeners = ResListeners();
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                   [&](const ResListener& l) { return l.fProcess == inProcess; }),
                    listeners.end());
}

void DeinitResMessages(sLONG inProcess)
{
    GetResProcessHost()->ForgetProcess(inProcess);
    DelTaskListeners(inProcess);
}

size_t CountResListeners()
{
    std::lock_guard<std::mutex> lock(ResListenersLock());
    return ResListeners().size();
}
