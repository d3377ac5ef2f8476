// System event polling, update polling, direct drawing and direct grow.
#include "app/processes/ZqEventPolling.h"

#include <chrono>
#include <cmath>

#include "app/processes/IZqWindowRegistry.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VEvents.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/tasks/VMessage.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

using qov::VWindow;

namespace {

processinfo* ProcessRecord(int32_t process)
{
    return VZqScheduler::sInstance != nullptr ? VZqScheduler::sInstance->GetProcess(process) : nullptr;
}

int32_t ProcessOf(VWindow* window)
{
    IZqWindowRegistry* registry = GetZqWindowRegistry();
    return window != nullptr && registry != nullptr ? registry->GetProcessOfWindow(window) : -1;
}

// A draw or a grow run by the process that owns the form.
class VMessageDirect : public qov::VMessage {
public:
    explicit VMessageDirect(std::function<void()> action) : fAction(std::move(action)) {}

protected:
    void DoExecute() override { fAction(); }

private:
    std::function<void()> fAction;
};

// Sends a direct message to process O and keeps scheduling until O ran it.
void RunDirectMessage(processinfo* record, std::function<void()> action)
{
    auto* message = new VMessageDirect(std::move(action));
    if (record->flagAddress != nullptr && record->directWhileFlagWaitCount != 0) {
        record->syncDirectMessage = message;
        message->PostToAndWaitExecutingMessages(record->task);
        record->syncDirectMessage = nullptr;
    } else {
        message->Retain();
        record->directMessage = message;
        message->ActivateContext(record->task);
        const bool inside = gScheduler_level > 0;
        const int32_t reason = inside ? 0 : VZqScheduler::sInstance->EnterScheduler();
        ScheduleProcessesUntilDirectUpdateOrGrowFinished(record->number);
        if (!inside)
            VZqScheduler::sInstance->ExitScheduler(reason);
    }
    message->Release();
}

}  // namespace

VZqEvent* ReceiveNextZqEvent(double timeoutSeconds, bool& outReceived)
{
    outReceived = false;
    const auto timeout = std::chrono::milliseconds(int64_t(timeoutSeconds * 1000.0));
    qov::VEvent* event = qov::VEventQueue::Get()->ReceiveNextEvent(timeout);
    if (event == nullptr)
        return nullptr;
    outReceived = true;
    VZqEvent* zq = nullptr;
    // The standard dispatcher first; what it leaves becomes an application event, except the
    // mouse moves, which no process waits for.
    const bool handled = qov::VWindowMgr::DispatchEvent(event);
    const bool moved = event->GetClass() == qov::kEventClassMouse &&
                       (event->GetKind() == qov::kEventMouseMoved || event->GetKind() == qov::kEventMouseDragged);
    if (!handled && !moved)
        zq = new VZqEvent(event);
    event->Release();
    return zq;
}

bool scanprocess_pullEvent(double waitTicks)
{
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (scheduler == nullptr)
        return false;
    scheduler->ExitScheduler(eExitScheduler_SystemWait);
    bool received = false;
    scheduler->SetLastPull(ZqNow());
    VZqEvent* event = ReceiveNextZqEvent(waitTicks / 60.0, received);
    scheduler->EnterScheduler();
    scheduler->ExitScheduler(eExitScheduler_Dispatch);
    if (event == nullptr) {
        scheduler->EnterScheduler();
        return received;
    }
    scheduler->CheckIfFrontProcessHasChanged();
    scheduler->EnterScheduler();
    IZqWindowRegistry* registry = GetZqWindowRegistry();
    if (event->GetClass() == kZqClassKey && registry != nullptr)
        registry->CheckKeyboardFocus(false);
    VWindow* target = GetWindowTargetForEvent(event);
    EventZqRecord& record = event->GetRecord();
    qov::VEvent* toolbox = event->GetToolboxEvent();
    int32_t process = -1;
    if (record.what == kZqMouseUp) {
        if (toolbox != nullptr && registry != nullptr)
            registry->SetLastMouseUpTicks(toolbox->fTicks);
        if (VWindow* wantsUp = registry != nullptr ? registry->GetWantsMouseUpWindow() : nullptr) {
            record.message = uint32_t(wantsUp->GetID());
            target = wantsUp;
        }
        process = ProcessOf(target);
    } else if (record.what == kZqWheel || record.what == kZqPluginEvent || record.what == kZqMouseUpPluginEvent) {
        process = ProcessOf(target);
    } else {
        const qov::OsType systemClass = toolbox != nullptr ? toolbox->GetClass() : 0;
        if (systemClass == qov::kEventClassKeyboard || systemClass == qov::kEventClassText)
            process = ProcessOf(registry != nullptr ? registry->GetSystemFocusWindow() : nullptr);
        else if (systemClass == qov::kEventClassMouse || systemClass == qov::kEventClassWindow)
            process = toolbox->GetWindow() != nullptr ? ProcessOf(toolbox->GetWindow()) : frontProcess;
        else
            process = frontProcess;
        if (process == -1)
            process = frontProcess;
    }
    if (processinfo* owner = ProcessRecord(process)) {
        addevent(owner->eventQueue.get(), event);
        if (process != 0 && owner->directMessage == nullptr && owner->waitsForEvent)
            scheduler->RunSlice(owner);
        else
            received = false;
    } else {
        // An event for no process runs on the main fiber.
        scheduler->ExitScheduler(eExitScheduler_SystemWait);
        event->Execute();
        scheduler->EnterScheduler();
        received = true;
    }
    event->Release();
    return received;
}

VZqEvent* PollZqUpdateEvent(int32_t process, bool respectPolling)
{
    IZqWindowRegistry* registry = GetZqWindowRegistry();
    if (registry == nullptr || ProcessRecord(process) == nullptr || noDirectUpdate != 0)
        return nullptr;
    if (respectPolling && !VZqScheduler::sInstance->WithSystemEventPolling())
        return nullptr;
    const int32_t number = registry->GetFirstDirtyWindowEligibleForUpdate(process);
    return number != 0 ? new VZqUpdateEvent(number) : nullptr;
}

bool FreeForDirectUpdate(int32_t process, bool requireEmptyQueue)
{
    processinfo* record = ProcessRecord(process);
    if (record == nullptr || record->ioWord != nullptr ||
        (record->flagAddress != nullptr && record->directWhileFlagWaitCount == 0) || record->directMessage != nullptr)
        return false;
    if (noDirectUpdate != 0 || record->directUpdateOffCount != 0)
        return false;
    if (requireEmptyQueue && !record->eventQueue->IsEmpty())
        return false;
    return record->syncDirectMessage == nullptr;
}

bool IsProcessEncoursUpdateOrGrow(int32_t process)
{
    processinfo* record = ProcessRecord(process);
    return record != nullptr && (record->directMessage != nullptr || record->syncDirectMessage != nullptr);
}

void SetDirectUpdate(int32_t process, bool allow)
{
    if (process == -1) {
        noDirectUpdate += allow ? -1 : 1;
        return;
    }
    if (processinfo* record = ProcessRecord(process))
        record->directUpdateOffCount += allow ? -1 : 1;
}

void ScheduleProcessesUntilDirectUpdateOrGrowFinished(int32_t process)
{
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    qov::VTaskMgr::SetSystemEventPolling(false);
    for (int32_t number = process; IsProcessEncoursUpdateOrGrow(process);) {
        scheduler->ScheduleOneProcess(number, number == process ? 0 : 1);
        if (!IsProcessEncoursUpdateOrGrow(process))
            break;
        if (++number >= scheduler->GetProcessCount()) {
            scanprocess_comm();
            qov::VTask::GetCurrent()->ExecuteMessages();
            scheduler->ActivatePendingProcesses();
            number = 1;
        }
    }
    qov::VTaskMgr::SetSystemEventPolling(true);
}

bool DirectDrawForZ(int32_t owner, std::function<void()> draw)
{
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (scheduler == nullptr)
        return false;
    qov::VTaskMgr::SetSystemEventPolling(false);
    bool drawn = false;
    const int32_t current = processid();
    if (current != 0) {
        if (owner == current) {
            draw();
            drawn = true;
        }
    } else if (noDirectUpdate == 0) {
        processinfo* record = ProcessRecord(owner);
        if (owner == 0) {
            if (record != nullptr && record->flagAddress == nullptr && record->ioWord == nullptr &&
                record->directUpdateOffCount == 0) {
                draw();
                drawn = true;
            }
        } else if (FreeForDirectUpdate(owner, false) && record->directMessage == nullptr) {
            ++noDirectUpdate;
            RunDirectMessage(record, std::move(draw));
            --noDirectUpdate;
            drawn = true;
        }
    }
    qov::VTaskMgr::SetSystemEventPolling(true);
    return drawn;
}

void DirectGrowForWindow(VWindow* window)
{
    IZqWindowRegistry* registry = GetZqWindowRegistry();
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    if (registry == nullptr || scheduler == nullptr || window == nullptr || !registry->HasWindowState(window))
        return;
    qov::VTaskMgr::SetSystemEventPolling(false);
    const int32_t owner = registry->GetProcessOfWindow(window);
    if (owner == processid()) {
        registry->ApplyWindowGrow(window);
    } else if (qov::VTask::GetCurrent()->IsMain()) {
        processinfo* record = ProcessRecord(owner);
        if (record != nullptr && record->directMessage == nullptr) {
            ++record->directUpdateOffCount;
            qov::VRefPtr<VWindow> keep(window);
            RunDirectMessage(record, [keep] {
                if (IZqWindowRegistry* r = GetZqWindowRegistry())
                    r->ApplyWindowGrow(keep.Get());
            });
            --record->directUpdateOffCount;
        }
    }
    qov::VTaskMgr::SetSystemEventPolling(true);
}
