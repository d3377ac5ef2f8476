// The timer process and the utility process.
#include "app/tasks/VZqControllerTask.h"

#include <chrono>
#include <cstring>

#include "app/tasks/VZqTaskManager.h"
#include "platform/fundo/logging/VProcessLogger.h"
#include "platform/fundo/tasks/VMessage.h"
#include "platform/fundo/tasks/VTask.h"

using namespace qov;

namespace {

std::atomic<IZqControllerHost*> sHost{nullptr};
std::atomic<VZqControllerTask*> sController{nullptr};
std::atomic<int32_t> sUtilityTask{-1};

// Whether tick a is at or after tick b, across a wrap of the counter.
bool TickReached(uint32_t a, uint32_t b)
{
    return int32_t(a - b) >= 0;
}

}  // namespace

void VZqControllerTask::SetHost(IZqControllerHost* inHost)
{
    sHost.store(inHost);
}

IZqControllerHost* VZqControllerTask::GetHost()
{
    return sHost.load();
}

uint32_t VZqControllerTask::GetTicks()
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return uint32_t(ms * 60 / 1000);
}

VZqControllerTask::VZqControllerTask()
{
    uint32_t now = GetTicks();
    fNextPictureWash = now + kPictureWashPeriod;
    fNextStructureCheck = now + kStructureCheckPeriod;
}

VZqControllerTask::~VZqControllerTask()
{
    if (VSyncEvent* event = fNetworkErrorEvent.exchange(nullptr))
        event->Release();
}

VZqControllerTask* VZqControllerTask::Get()
{
    return sController.load();
}

bool VZqControllerTask::StartTask()
{
    if (sController.load() == nullptr) {
        auto* controller = new VZqControllerTask();
        VZqControllerTask* expected = nullptr;
        if (!sController.compare_exchange_strong(expected, controller)) {
            controller->Release();
            return true;
        }
        // The process holds the controller's reference from here on.
        int32_t number = NewZqTask(_RunProc, GetStackSizeFromTaskType(kZqTimerProcessType), VString("Timer Process"),
                                   kZqTimerProcessType, kZqTaskWaitForStart, controller);
        if (number <= 0) {
            sController.store(nullptr);
            controller->Release();
            return false;
        }
        controller->fProcessNumber.store(number);
    }
    return sController.load() != nullptr;
}

void VZqControllerTask::KillTask(int32_t inTimeoutMs)
{
    VZqControllerTask* controller = sController.load();
    if (controller == nullptr)
        return;
    VZqTask* process = GetZqTask(controller->fProcessNumber.load());
    if (process == nullptr)
        return;
    VTask* task = process->GetTask();
    task->Kill();
    if (inTimeoutMs > 0 && task != VTask::GetCurrent())
        task->WaitForDeath(inTimeoutMs);
    process->Release();
}

int32_t VZqControllerTask::GetProcessID()
{
    VZqControllerTask* controller = sController.load();
    return controller == nullptr ? -1 : controller->fProcessNumber.load();
}

void VZqControllerTask::StartUsingDatabase()
{
    fUsingDatabase.store(true);
    fRunningWithDatabase.store(true);
}

void VZqControllerTask::StopUsingDatabase()
{
    fUsingDatabase.store(false);
    VTask* current = VTask::GetCurrent();
    while (fRunningWithDatabase.load()) {
        VZqTask* process = GetZqTask(fProcessNumber.load());
        bool alive = process != nullptr && !process->GetTask()->IsDead();
        if (process != nullptr)
            process->Release();
        if (!alive)
            break;   // a dead timer process never leaves its loop
        current->ExecuteMessagesWithTimeout(50);
    }
}

void VZqControllerTask::_RunProc(VZqTask* inProcess, IRefCountable* inParameter)
{
    auto* controller = static_cast<VZqControllerTask*>(inParameter);
    controller->Retain();
    controller->_Run(inProcess);
    VZqControllerTask* expected = controller;
    sController.compare_exchange_strong(expected, nullptr);
    controller->fProcessNumber.store(-1);
    controller->Release();   // the reference of StartTask
    controller->Release();
}

void VZqControllerTask::_Run(VZqTask* inProcess)
{
    fProcessNumber.store(inProcess->GetNumber());
    VTask* task = inProcess->GetTask();
    while (!task->IsDying() && !task->IsDead()) {
        if (fUsingDatabase.load()) {
            _RunWithDatabase(inProcess);
            fRunningWithDatabase.store(false);
        } else {
            _RunWithoutDatabase(inProcess);
        }
    }
    fRunningWithDatabase.store(false);
}

bool VZqControllerTask::_WaitNextEvent(VZqTask* inProcess)
{
    // The timer process's events are the messages posted to its task (signal mails, requests).
    return inProcess->GetTask()->ExecuteMessagesWithTimeout(50);
}

void VZqControllerTask::_RunWithoutDatabase(VZqTask* inProcess)
{
    VTask* task = inProcess->GetTask();
    while (!task->IsDying() && !fUsingDatabase.load()) {
        if (!_WaitNextEvent(inProcess)) {
            if (IZqControllerHost* host = sHost.load()) {
                host->IdleProgress();
                host->IdleWindows();
            }
        }
    }
}

void VZqControllerTask::_RunWithDatabase(VZqTask* inProcess)
{
    VTask* task = inProcess->GetTask();
    fNetworkFatalError.store(false);
    while (!task->IsDying() && fUsingDatabase.load()) {
        bool event = _WaitNextEvent(inProcess);
        if (!fUsingDatabase.load())
            break;
        // After a critical network error the periodic jobs wait for the next database loop.
        if (!event && !fNetworkFatalError.load())
            if (IZqControllerHost* host = sHost.load())
                _PeriodicJobs(host);
    }
}

bool VZqControllerTask::_IsCurrentProcess() const
{
    VRefPtr<VZqTask> process(GetZqTask(fProcessNumber.load()), VRefPtr<VZqTask>::AdoptTag{});
    return process && process->GetTask() == VTask::GetCurrent();
}

void VZqControllerTask::SignalCriticalNetworkError(VError inError)
{
    VZqControllerTask* controller = sController.load();
    if (controller == nullptr)
        return;
    if (controller->_IsCurrentProcess()) {
        controller->_NetworkFatalError(inError);
        return;
    }
    VRefPtr<VZqTask> process(GetZqTask(controller->fProcessNumber.load()), VRefPtr<VZqTask>::AdoptTag{});
    if (!process)
        return;
    // The timer process takes the error at its next event, holding the controller meanwhile.
    controller->Retain();
    VRefPtr<VFunctionMessage> message(new VFunctionMessage([controller, inError] {
                                          controller->_NetworkFatalError(inError);
                                          controller->Release();
                                      }),
                                      VRefPtr<VFunctionMessage>::AdoptTag{});
    if (!message->PostTo(process->GetTask()))
        controller->Release();
}

void VZqControllerTask::_NetworkFatalError(VError inError)
{
    if (fHandlingFatalError.exchange(true))
        return;
    VProcessLogger::Get()->Log(FourCC("ZqNT"), EML_Error, VString("Zq controller task, critical net error signal"),
                               inError);
    fNetworkFatalError.store(true);
    IZqControllerHost* host = sHost.load();
    if (host != nullptr)
        host->MarkDatabaseConnectionLost();
    if (host == nullptr || !host->IsQuitting()) {
        VSyncEvent* event = fNetworkErrorEvent.load();
        if (event == nullptr) {
            event = new VSyncEvent(false);
            fNetworkErrorEvent.store(event);
        }
        // The dialog resets the event when it shows and sets it when it closes.
        if (host != nullptr)
            host->ShowNetworkFatalErrorDialog(inError, event);
        else
            event->Set();
    }
    fHandlingFatalError.store(false);
}

bool VZqControllerTask::CanDisplayErrorDialog(bool inWait, bool* outMustNot)
{
    auto answer = [outMustNot](bool can, bool mustNot) {
        if (outMustNot != nullptr)
            *outMustNot = mustNot;
        return can;
    };
    VSyncEvent* event = fNetworkErrorEvent.load();
    if (event == nullptr)
        return answer(true, false);
    if (fNetworkFatalError.load() && _IsCurrentProcess())
        return answer(false, false);
    bool closed = event->IsSet();
    if (!closed && inWait) {
        // The wait parks the caller: a process of the main thread yields to the others (the timer
        // process showing its dialog among them), a thread of its own sleeps. It ends with the
        // caller's task or the application.
        VTask* task = VTask::GetCurrent();
        while (!(closed = event->Wait(100))) {
            IZqControllerHost* host = sHost.load();
            if (task == nullptr || task->IsDying() || (host != nullptr && host->IsQuitting()))
                break;
        }
    }
    IZqControllerHost* host = sHost.load();
    const bool can = closed && !(fNetworkFatalError.load() && host != nullptr && host->IsQuitting());
    return answer(can, !can);
}

void VZqControllerTask::_PeriodicJobs(IZqControllerHost* inHost)
{
    uint32_t now = GetTicks();
    inHost->IdleWindows();
    if (!inHost->IsQuitting() && inHost->IsApplicationRunning() && !TickReached(fLastBackupCheck + kBackupCheckPeriod, now + 1)) {
        inHost->IdleBackup();
        fLastBackupCheck = now;
    }
    if (TickReached(now, fNextPictureWash)) {
        inHost->WashPictureCaches();
        fNextPictureWash = now + kPictureWashPeriod;
    }
    inHost->IdleProgress();
    if (TickReached(now, fNextStructureCheck)) {
        inHost->CheckStructure();
        fNextStructureCheck = now + kStructureCheckPeriod;
    }
    inHost->IdleMonitor();
    inHost->IdleToolbars();
}

void VZqControllerTask::ServerShutdownNotification(const VValueBag& inNotice)
{
    IZqControllerHost* host = sHost.load();
    if (host == nullptr)
        return;
    bool canceled = false;
    if (inNotice.GetBool("canceled", canceled) && canceled) {
        host->TerminateServerShutdownProgress();
        bool quit = false;
        host->SignalServerShutdown(inNotice, nullptr, &quit);
        return;
    }

    sLONG userCount = 0, sleepingCount = 0;
    inNotice.GetLong("user_count", userCount);
    inNotice.GetLong("sleeping_user_count", sleepingCount);
    VUUID lastUser;
    bool lastUserSet = inNotice.GetVUUID("last_user_uuid", lastUser) && !lastUser.IsNullUUID();
    bool alone = false;
    inNotice.GetBool("last_user_is_alone", alone);
    VUUID self;
    bool isLastUser = lastUserSet && host->GetServerUserUUID(self) && !self.IsNullUUID() &&
                      std::memcmp(self.GetBytes(), lastUser.GetBytes(), VUUID::kSize) == 0;
    bool restart = isLastUser && userCount == 1 && alone;
    VRefPtr<IRefCountable> parameters;
    if (restart)
        parameters.Adopt(host->CloneStartupParametersForRestart());
    bool watchTime = !lastUserSet || !isLastUser || restart;

    bool quit = false;
    bool now = false;
    if (inNotice.GetBool("shutdown_now", now) && now) {
        quit = watchTime;
    } else {
        VRefPtr<VValueBag> copy;
        copy.Adopt(inNotice.Clone());
        VTime time;
        bool hasTime = inNotice.GetTime("shutdown_time", time) && !time.IsNull();
        if (!hasTime) {
            quit = restart;
        } else {
            time.AddMilliseconds(-host->GetServerTimeDelta());
            if (watchTime) {
                if (isLastUser) {
                    quit = true;
                } else {
                    VDuration left;
                    time.Substract(VTime::Now(), left);
                    quit = left.ConvertToMilliseconds() <= 2000;
                }
            }
        }
        VString message;
        if (!inNotice.GetString("client_message", message) || message.IsEmpty())
            if (!inNotice.GetString("message", message) || message.IsEmpty()) {
                message.Clear();
                if (!hasTime) {
                    host->GetLocalizedString("TheServerIsShuttingDown", message);
                } else {
                    VString formatted;
                    host->FormatTime(time, formatted);
                    copy->SetString("shutdown_time", formatted);
                    const char* key;
                    if (userCount == 1)
                        key = sleepingCount > 0 ? "TheServerWillShutDownOneClientWithSleeping"
                                                : "TheServerWillShutDownOneClient";
                    else
                        key = sleepingCount > 0 ? "TheServerWillShutDownWithSleeping" : "TheServerWillShutDown";
                    if (sleepingCount > 0)
                        copy->SetLong("sleeping_user_count", sleepingCount);
                    host->GetLocalizedString(key, message);
                }
            }
        if (!quit && !host->IsQuitting()) {
            message.Format(copy.Get());
            host->ShowServerShutdownProgress(time, userCount, message);
        }
    }

    if (quit) {
        host->SignalServerShutdown(inNotice, parameters.Get(), &quit);
        if (quit)
            host->RestartAsynchronously(restart ? parameters.Get() : nullptr);
    }
}

// --- The utility process

int32_t LaunchUtilityTask()
{
    IZqControllerHost* host = sHost.load();
    bool running = host == nullptr || host->IsApplicationRunning();
    bool quitting = host != nullptr && host->IsQuitting();
    if (sUtilityTask.load() == -1 && running && !quitting)
        NewZqTask(UtilityTaskProc, GetStackSizeFromTaskType(kZqUtilityProcessType), VString("Utility Process"),
                  kZqUtilityProcessType, 0x0F, nullptr);
    return sUtilityTask.load();
}

int32_t GetUtilityTask()
{
    return sUtilityTask.load();
}

void KillUtilityTask()
{
    VZqTask* process = GetZqTask(sUtilityTask.load());
    if (process == nullptr)
        return;
    process->GetTask()->Kill();
    process->GetTask()->SetMessageQueueEvent();   // wakes its wait
    process->Release();
    VTask::Sleep(0);
}

void UtilityTaskProc(VZqTask* inProcess, IRefCountable*)
{
    sUtilityTask.store(inProcess->GetNumber());
    IZqControllerHost* host = sHost.load();
    if (IRefCountable* token = inProcess->RetainLoginToken()) {
        token->Release();
    } else if (host == nullptr || host->IsApplicationRunning()) {
        if (VZqTask* first = GetZqTask(1)) {
            IRefCountable* firstToken = first->RetainLoginToken();
            inProcess->SetLoginToken(firstToken);
            ReleaseRefCountable(&firstToken);
            first->Release();
        }
    }
    VTask* task = inProcess->GetTask();
    uint32_t lastActivity = VZqControllerTask::GetTicks();
    while (!task->IsDying()) {
        if (task->ExecuteMessagesWithTimeout(50)) {
            lastActivity = VZqControllerTask::GetTicks();
        } else if ((host = sHost.load()) != nullptr) {
            host->IdleWindows();
        }
        if (VZqControllerTask::GetTicks() - lastActivity > kZqUtilityIdleTicks) {
            host = sHost.load();
            if (host == nullptr || !host->UtilityProcessHoldsForm())
                break;
        }
    }
    sUtilityTask.store(-1);
}
