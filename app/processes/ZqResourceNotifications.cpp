// Resource change notifications delivered to the application's processes.
#include "app/processes/ZqResourceNotifications.h"

#include <mutex>

#include "app/processes/processid.h"
#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "resources/resman/VResListeners.h"

using namespace qov;

namespace {

class VZqResProcessHost : public IResProcessHost {
public:
    explicit VZqResProcessHost(IResProcessHost* inPrevious) : fPrevious(inPrevious) {}

    sLONG CurrentProcessNumber() override { return processid(); }

    bool PostResourceNotification(sLONG inProcess, ResChangedProc inCallback, OsType inType, sLONG inID,
                                  sWORD inAction) override
    {
        if (inProcess < 0)
            return false;
        if (inProcess == 0) {
            std::lock_guard<std::mutex> lock(fMainLock);
            fMainQueue.AddMessage(inCallback, inType, inID, inAction);
            return true;
        }
        VRefPtr<VZqTask> process(GetZqTask(inProcess), VRefPtr<VZqTask>::AdoptTag{});
        if (!process)
            return false;
        process->PostResourceNotification(inCallback, inType, inID, inAction);
        return true;
    }

    void ExecuteResourceNotifications() override
    {
        const sLONG number = processid();
        if (number == 0) {
            VResMessageArray pending;
            {
                std::lock_guard<std::mutex> lock(fMainLock);
                std::swap(pending, fMainQueue);
            }
            pending.CheckMessages();
        } else if (number > 0) {
            VRefPtr<VZqTask> process(GetZqTask(number), VRefPtr<VZqTask>::AdoptTag{});
            if (process)
                process->ExecuteResourceNotifications();
        }
    }

    void ForgetProcess(sLONG inProcess) override
    {
        if (inProcess == 0) {
            std::lock_guard<std::mutex> lock(fMainLock);
            fMainQueue = VResMessageArray();
        } else if (inProcess > 0) {
            VRefPtr<VZqTask> process(GetZqTask(inProcess), VRefPtr<VZqTask>::AdoptTag{});
            if (process)
                process->DropResourceNotifications();
        }
    }

    // Alerts, error dialogs and the exit stay what they were.
    void Alert(const VString& inMessage) override { fPrevious->Alert(inMessage); }
    bool DisplayErrorDialog() override { return fPrevious->DisplayErrorDialog(); }
    void ExitProgram(int inStatus) override { fPrevious->ExitProgram(inStatus); }

private:
    IResProcessHost* fPrevious;
    std::mutex fMainLock;
    VResMessageArray fMainQueue;
};

// On a closing process: its queue and its listeners go.
void ForgetClosingProcess(VZqTask* inProcess)
{
    DeinitResMessages(inProcess->GetNumber());
}

}  // namespace

void InstallZqResourceNotifications()
{
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        // Kept for the program's life: the resource layer may call it until the very end.
        static VZqResProcessHost* sHost = new VZqResProcessHost(GetResProcessHost());
        SetResProcessHost(sHost);
        VZqTask::SetCloseHandler(&ForgetClosingProcess);
    });
}
