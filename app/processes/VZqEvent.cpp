// Application events, their queues, targets and posting.
#include "app/processes/VZqEvent.h"

#include <algorithm>
#include <cmath>

#include "app/processes/IZqProcessesHost.h"
#include "app/processes/IZqWindowRegistry.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/ZqEventPolling.h"
#include "app/processes/processid.h"
#include "app/tasks/VZqCommand.h"
#include "app/tasks/VZqTask.h"
#include "forms/context/saisierec.h"
#include "platform/carbon/QuickDrawTypes.h"
#include "platform/fenestra/VEvents.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"
#include "resources/resman/VResListeners.h"

using qov::VEvent;
using qov::VWindow;

namespace {

ZqPaletteEventFilter sPaletteEventFilter = nullptr;

processinfo* EventProcessRecord(int32_t process)
{
    return VZqScheduler::sInstance != nullptr ? VZqScheduler::sInstance->GetProcess(process) : nullptr;
}

bool IsEditingCommand(qov::OsType code)
{
    switch (code) {
        case 'CLER': case 'COPY': case 'CUT ': case 'DUPL': case 'PAST': case 'REDO': case 'SLAL': case 'UNDO':
            return true;
        default:
            return false;
    }
}

bool IsRepeatKey(const VZqEvent* event)
{
    const VEvent* key = event->GetToolboxEvent();
    return event->GetClass() == kZqClassKey && key != nullptr && key->Is(qov::kEventClassKeyboard, qov::kEventRawKeyRepeat);
}

}  // namespace

bool optionenfoncee() { return (qov::VWindowMgr::GetModifiers() & qov::KM_OPTION) != 0; }
bool shiftenfoncee() { return (qov::VWindowMgr::GetModifiers() & qov::KM_SHIFT) != 0; }
bool controlenfoncee() { return (qov::VWindowMgr::GetModifiers() & qov::KM_CONTROL) != 0; }

uint16_t GetLegacyModifiers(qov::KeyModifiers modifiers)
{
    uint16_t legacy = 0;
    if (modifiers & qov::KM_COMMAND)
        legacy |= cmdKey;
    if (modifiers & qov::KM_SHIFT)
        legacy |= shiftKey;
    if (modifiers & qov::KM_CAPSLOCK)
        legacy |= alphaLock;
    if (modifiers & qov::KM_OPTION)
        legacy |= optionKey;
    if (modifiers & qov::KM_CONTROL)
        legacy |= controlKey;
    return legacy;
}

// --- Events

VZqEvent::VZqEvent(qov::OsType eventClass) : fClass(eventClass) {}

VZqEvent::VZqEvent(VEvent* toolboxEvent) : fClass(0), fToolboxEvent(qov::RetainRefCountable(toolboxEvent))
{
    if (toolboxEvent == nullptr)
        return;
    switch (toolboxEvent->GetClass()) {
        case qov::kEventClassMouse:
            fClass = toolboxEvent->GetKind() == qov::kEventMouseWheelMoved ? kZqClassWheel : kZqClassMouse;
            break;
        case qov::kEventClassKeyboard:
        case qov::kEventClassText:
            fClass = kZqClassKey;
            break;
        default:
            fClass = toolboxEvent->GetClass();
            break;
    }
    _BuildRecord();
}

VZqEvent::VZqEvent(VZqCommand* command) : fClass(kZqClassCommand), fCommand(qov::RetainRefCountable(command))
{
    fRecord.what = kZqCommand;
    fRecord.message = command->GetCode();
    fRecord.when = ZqTickCount();
    // The item's 32 bits take the two 16-bit halves of where.
    fRecord.whereV = int16_t(uint32_t(command->GetItem()) >> 16);
    fRecord.whereH = int16_t(uint32_t(command->GetItem()) & 0xFFFF);
    fRecord.modifiers = uint16_t(command->GetMenuNumber());
}

VZqEvent::VZqEvent(const EventZqRecord& record) : fClass(0), fRecord(record) {}

VZqEvent::~VZqEvent()
{
    if (fToolboxEvent != nullptr)
        fToolboxEvent->Release();
    if (fCommand != nullptr)
        fCommand->Release();
}

VZqEvent* VZqEvent::CreateFocusEvent(VWindow* window)
{
    auto* event = new VZqEvent(qov::OsType(0));
    event->fRecord.what = kZqFocus;
    IZqWindowRegistry* registry = GetZqWindowRegistry();
    event->fRecord.message = uint32_t(registry != nullptr ? registry->GetWindowNumber(window) : 0);
    event->fRecord.modifiers = 1;
    return event;
}

qov::OsType VZqEvent::GetToolboxKind() const
{
    if (fToolboxEvent == nullptr)
        return 0;
    const qov::sLONG kind = fToolboxEvent->GetKind();
    if (fToolboxEvent->GetClass() == qov::kEventClassMouse)
        return kind == qov::kEventMouseDown ? kZqKindMouseDown : kind == qov::kEventMouseUp ? kZqKindMouseUp : 0;
    if (fToolboxEvent->GetClass() == qov::kEventClassText)
        return kZqKindKeyDown;
    if (fToolboxEvent->GetClass() == qov::kEventClassKeyboard)
        return kind == qov::kEventRawKeyUp ? kZqKindKeyUp : kZqKindKeyDown;
    return 0;
}

void VZqEvent::_BuildRecord()
{
    const VEvent* e = fToolboxEvent;
    fRecord.when = ZqTickCount();
    fRecord.modifiers = GetLegacyModifiers(e->fModifiers);
    if (fClass == kZqClassKey) {
        const std::string text = e->fText.ToUTF8();
        const uint32_t character = text.empty() ? 0 : uint8_t(text[0]);
        fRecord.what = GetToolboxKind() == kZqKindKeyUp                                ? kZqKeyUp
                       : e->Is(qov::kEventClassKeyboard, qov::kEventRawKeyRepeat) ? kZqAutoKey
                                                                                  : kZqKeyDown;
        fRecord.message = character | (uint32_t(e->fKeyCode & 0xFF) << 8);
    } else if (fClass == kZqClassWheel) {
        fRecord.what = kZqWheel;
        fRecord.message = uint32_t(int32_t(e->fDeltaY != 0 ? std::trunc(e->fDeltaY) : std::trunc(e->fDeltaX)));
        fRecord.modifiers = e->fDeltaY != 0 ? 512 : 0;
        fRecord.whereH = int16_t(e->fX);
        fRecord.whereV = int16_t(e->fY);
    } else if (fClass == kZqClassMouse) {
        fRecord.what = GetToolboxKind() == kZqKindMouseUp ? kZqMouseUp : kZqMouseDown;
        fRecord.whereH = int16_t(e->fX);
        fRecord.whereV = int16_t(e->fY);
    } else {
        fRecord = EventZqRecord();
    }
}

bool VZqEvent::Execute()
{
    if (fExecuted)
        return true;
    const bool answer = DoExecute();
    fExecuted = true;
    return answer;
}

VZqUpdateEvent::VZqUpdateEvent(int32_t windowNumber) : VZqEvent(kZqClassUpdate), fWindowNumber(windowNumber) {}

bool VZqUpdateEvent::DoExecute()
{
    IZqWindowRegistry* registry = GetZqWindowRegistry();
    return registry == nullptr || registry->ExecuteUpdate(fWindowNumber);
}

// --- Queues

VZqEventQueue::~VZqEventQueue()
{
    for (VZqEvent* event : fEvents)
        event->Release();
}

void VZqEventQueue::Enqueue(VZqEvent* event)
{
    event->Retain();
    fEvents.push_back(event);
}

VZqEventIterator::VZqEventIterator(VZqEventQueue* queue) : fQueue(queue)
{
    if (fQueue != nullptr)
        fPosition = fQueue->GetEvents().begin();
}

VZqEvent* VZqEventIterator::GetEvent() const
{
    return (fQueue == nullptr || fPosition == fQueue->GetEvents().end()) ? nullptr : *fPosition;
}

VZqEventIterator& VZqEventIterator::operator++()
{
    if (fQueue != nullptr && fPosition != fQueue->GetEvents().end())
        ++fPosition;
    return *this;
}

VZqEvent* VZqEventIterator::Dequeue()
{
    VZqEvent* event = GetEvent();
    if (event != nullptr)
        fPosition = fQueue->GetEvents().erase(fPosition);
    return event;
}

const EventZqRecord* VZqEventIterator::GetEventRecord() const
{
    VZqEvent* event = GetEvent();
    return event != nullptr ? &event->GetRecord() : nullptr;
}

void addevent(VZqEventQueue* queue, VZqEvent* event)
{
    if (queue == nullptr || event == nullptr)
        return;
    if (event->GetRecord().what != kZqDragAndDrop) {
        for (VZqEvent* queued : queue->GetEvents()) {
            if (event->GetClass() == kZqClassWheel && queued->GetClass() == kZqClassWheel)
                return;   // one wheel event at most waits
            if (event->GetClass() == kZqClassKey && IsRepeatKey(queued))
                return;   // no key joins while a repeating key waits
        }
    }
    queue->Enqueue(event);
    if (queue->GetCount() > 200) {
        for (VZqEventIterator it(queue); VZqEvent* queued = it.GetEvent(); ++it) {
            const uint16_t what = queued->GetRecord().what;
            if (what == kZqMouseDown || what == kZqMouseUp || what == kZqKeyDown || what == kZqAutoKey || what == kZqFocus) {
                it.Dequeue()->Release();
                break;
            }
        }
    }
}

VZqEvent* getevent(int32_t process, bool remove)
{
    processinfo* record = EventProcessRecord(process);
    if (record == nullptr)
        return nullptr;
    IZqWindowRegistry* registry = GetZqWindowRegistry();
    for (;;) {
        VZqEvent* answer = nullptr;
        bool fromQueue = false;
        VZqEventQueue* queue = record->eventQueue.get();
        if (queue->IsEmpty()) {
            answer = PollZqUpdateEvent(process, true);
        } else {
            VZqEvent* head = queue->GetEvents().front();
            if ((head->GetClass() == kZqClassMouse || head->GetClass() == kZqClassKey) && !record->updateTakenLast)
                answer = PollZqUpdateEvent(process, true);
            if (answer == nullptr) {
                answer = head;
                fromQueue = true;
                if (remove)
                    queue->GetEvents().pop_front();   // the queue's reference is the answer's
                else
                    answer->Retain();
            }
        }
        if (remove && fromQueue) {
            const EventZqRecord& r = answer->GetRecord();
            bool alive = true;
            if (r.what == kZqUpdate || r.what == kZqActivate)
                alive = qov::VWindowMgr::FindWindowByID(int32_t(r.message)) != nullptr;
            else if (r.what == kZqFocus)
                alive = registry != nullptr && registry->FindWindowByNumber(int32_t(r.message)) != nullptr;
            if (!alive) {
                answer->Release();
                continue;
            }
        }
        if (remove)
            record->updateTakenLast = answer != nullptr && answer->GetRecord().what == kZqUpdate;
        return answer;
    }
}

VZqEvent* GetCurrentZqEvent()
{
    processinfo* record = VZqScheduler::sInstance != nullptr ? VZqScheduler::sInstance->GetCurrentProcess() : nullptr;
    return record != nullptr ? record->currentEvent : nullptr;
}

void SetCurrentZqEvent(VZqEvent* event)
{
    processinfo* record = VZqScheduler::sInstance != nullptr ? VZqScheduler::sInstance->GetCurrentProcess() : nullptr;
    if (record != nullptr)
        qov::CopyRefCountable(&record->currentEvent, event);
}

VZqEvent* GetProcessCurrentZqEvent(int32_t process)
{
    processinfo* record = EventProcessRecord(process);
    return record != nullptr ? record->currentEvent : nullptr;
}

VZqEvent* RetainNextZqEvent(int32_t idleTicks)
{
    VZqScheduler* scheduler = VZqScheduler::sInstance;
    processinfo* record = scheduler != nullptr ? scheduler->GetCurrentProcess() : nullptr;
    if (record == nullptr)
        return nullptr;
    for (;;) {
        // The process's posted sleep, freeze or abort.
        GetCurrentZqTask()->CheckThingsToDo();
        record->task->ExecuteMessages();
        // Waiting for an event is the process's idle point: the resource changes it listens to
        // arrive here.
        CheckResMessages();
        qov::ReleaseRefCountable(&record->currentEvent);
        VZqEvent* event = getevent(record->number, true);
        if (event != nullptr) {
            qov::VTaskMgr::YieldNow();
        } else {
            scheduler->WaitForEvent(idleTicks);
            event = getevent(record->number, true);
        }
        qov::CopyRefCountable(&record->currentEvent, event);
        if (event == nullptr) {
            if (IZqProcessesHost* host = GetZqProcessesHost())
                host->Idle();
            return nullptr;
        }
        if (!event->Execute())
            return event;
        qov::ReleaseRefCountable(&record->currentEvent);
        event->Release();
    }
}

VZqEventInstaller::VZqEventInstaller(VZqEvent* event) : fSaved(qov::RetainRefCountable(GetCurrentZqEvent()))
{
    SetCurrentZqEvent(event);
}

VZqEventInstaller::~VZqEventInstaller()
{
    SetCurrentZqEvent(fSaved);
    qov::ReleaseRefCountable(&fSaved);
}

VZqEventScope::~VZqEventScope()
{
    qov::ReleaseRefCountable(&fEvent);
}

VZqEvent* VZqEventScope::WaitNextZqEvent(int32_t idleTicks)
{
    qov::ReleaseRefCountable(&fEvent);
    fEvent = RetainNextZqEvent(idleTicks);
    return fEvent;
}

VZqEvent* VZqEventScope::WaitNextZqEvent()
{
    return WaitNextZqEvent(GetIdlingPeriodForAllFormsInCurrentProcess());
}

void SetZqPaletteEventFilter(ZqPaletteEventFilter filter)
{
    sPaletteEventFilter = filter;
}

bool VZqEventScope::_ProcessEvent(VZqEvent* event, IZqEventForm* form, bool commandsToApplication)
{
    if (event != nullptr && sPaletteEventFilter != nullptr && sPaletteEventFilter(event))
        return true;
    // The form to drive: the deepest input form whose own input form has none.
    IZqEventForm* driven = form;
    while (driven != nullptr && driven->GetInputForm() != nullptr && driven->GetInputForm()->GetInputForm() != nullptr)
        driven = driven->GetInputForm();
    if (event != nullptr) {
        // Without a form of the loop's own, the form of the event's window takes it.
        IZqWindowRegistry* registry = GetZqWindowRegistry();
        const bool consumed = driven != nullptr ? driven->DriveEvent(event)
                                                : registry != nullptr && registry->DriveFormEvent(event);
        if (!consumed && commandsToApplication && event->GetClass() == kZqClassCommand)
            if (IZqProcessesHost* host = GetZqProcessesHost())
                return host->ProcessZqCommand(event->GetCommand());
        return consumed;
    }
    if (IZqWindowRegistry* registry = GetZqWindowRegistry())
        registry->IdleWindows();
    if (driven != nullptr) {
        if (IZqEventForm* input = driven->GetInputForm()) {
            input->Idle();
            input->AutoKillIfNecessary();
        } else {
            driven->Idle();
        }
    }
    return true;
}

bool VZqEventScope::RunEventLoop(IZqEventForm* form, int32_t idleTicks)
{
    VZqEvent* event = WaitNextZqEvent(idleTicks);
    _ProcessEvent(event, form, true);
    return event != nullptr;
}

VZqCommand* VZqEventScope::RunEventLoopAndGetZqComand(IZqEventForm* form, int32_t idleTicks)
{
    VZqEvent* event = WaitNextZqEvent(idleTicks);
    const bool consumed = _ProcessEvent(event, form, false);
    return event != nullptr && !consumed && event->GetClass() == kZqClassCommand ? event->GetCommand() : nullptr;
}

VDragAndDropEvent::VDragAndDropEvent(qov::Real x, qov::Real y) : VZqEvent(EventZqRecord{}), fX(x), fY(y)
{
    EventZqRecord& record = GetRecord();
    record.what = kZqDragAndDrop;
    record.when = ZqTickCount();
    record.whereH = int16_t(std::clamp<qov::Real>(std::trunc(x), -32768, 32767));
    record.whereV = int16_t(std::clamp<qov::Real>(std::trunc(y), -32768, 32767));
}

// --- Targets

VWindow* GetWindowTargetForEvent(VZqEvent* event, int16_t* outPart)
{
    if (outPart != nullptr)
        *outPart = 0;
    IZqWindowRegistry* registry = GetZqWindowRegistry();
    if (event == nullptr || registry == nullptr)
        return nullptr;
    const EventZqRecord& record = event->GetRecord();
    const qov::OsType eventClass = event->GetClass();
    VEvent* toolbox = event->GetToolboxEvent();
    if (eventClass == kZqClassCommand)
        return event->GetCommand() != nullptr ? registry->FindWindowByNumber(event->GetCommand()->GetReference()) : nullptr;
    if (eventClass == kZqClassKey) {
        VWindow* capture = registry->GetCaptureWindow();
        return capture != nullptr ? capture : registry->GetSystemFocusWindow();
    }
    if (eventClass == kZqClassMouse && toolbox != nullptr) {
        VWindow* hit = qov::VWindowMgr::FindWindowByHit(toolbox->fX, toolbox->fY);
        VWindow* capture = registry->GetCaptureWindow();
        if (event->GetToolboxKind() == kZqKindMouseDown) {
            if (capture == nullptr || capture == hit) {
                if (outPart != nullptr && hit != nullptr)
                    *outPart = 3;
                return hit;
            }
            return capture;
        }
        if (event->GetToolboxKind() == kZqKindMouseUp) {
            VWindow* wantsUp = registry->GetWantsMouseUpWindow();
            if (capture != nullptr && capture != hit)
                return capture;
            if (wantsUp != nullptr && wantsUp != hit)
                return wantsUp;
            VWindow* named = qov::VWindowMgr::FindWindowByID(int32_t(record.message));
            if (named != nullptr && registry->HasWindowState(named)) {
                if (outPart != nullptr)
                    *outPart = 3;
                return named;
            }
            return hit;
        }
        return nullptr;
    }
    if (eventClass == kZqClassWheel && toolbox != nullptr) {
        if (VWindow* hit = qov::VWindowMgr::FindWindowByHit(toolbox->fX, toolbox->fY))
            return hit;
        if (VWindow* focus = registry->GetKeyboardFocusWindow())
            return focus;
        return registry->GetFrontWindow();
    }
    switch (record.what) {
        case kZqUpdate:
            return qov::VWindowMgr::FindWindowByID(int32_t(record.message));
        case kZqFocus:
            return registry->FindWindowByNumber(int32_t(record.message));
        case kZqDragAndDrop:
            if (const auto* drag = dynamic_cast<const VDragAndDropEvent*>(event)) {
                qov::Real x = 0, y = 0;
                drag->GetGlobalPos(x, y);
                return qov::VWindowMgr::FindWindowByHit(x, y);
            }
            return nullptr;
        case kZqMouseUpPluginEvent:
            if (outPart != nullptr)
                *outPart = 3;
            return registry->GetWantsMouseUpWindow();
        default:
            return nullptr;
    }
}

int32_t GetProcessTargetForEvent(VZqEvent* event)
{
    if (event == nullptr)
        return -1;
    VWindow* window = GetWindowTargetForEvent(event);
    IZqWindowRegistry* registry = GetZqWindowRegistry();
    if (window != nullptr && registry != nullptr)
        return registry->GetProcessOfWindow(window);
    return GetFrontProcessZq(true);
}

// --- Posting

void ProcessPostZqEvent(VZqEvent* event, int32_t process)
{
    processinfo* record = EventProcessRecord(process);
    if (event != nullptr && record != nullptr && record->eventQueue != nullptr)
        addevent(record->eventQueue.get(), event);
}

void ProcessPostVEvent(VEvent* event, int32_t process)
{
    if (event == nullptr)
        return;
    auto* zq = new VZqEvent(event);
    ProcessPostZqEvent(zq, process);
    zq->Release();
}

void ProcessPostEvent(const EventZqRecord& record, int32_t process)
{
    auto* zq = new VZqEvent(record);
    ProcessPostZqEvent(zq, process);
    zq->Release();
}

void processpostevent(VZqEvent* event)
{
    const int32_t process = GetProcessTargetForEvent(event);
    if (process != -1 && process != priorityevent)
        ProcessPostZqEvent(event, process);
}

void PostZqCommand(int32_t process, VZqCommand* command)
{
    if (command == nullptr)
        return;
    auto* event = new VZqEvent(command);
    ProcessPostZqEvent(event, process);
    event->Release();
}

void PostZqCommand(int32_t process, qov::OsType code, int16_t menu, int32_t item)
{
    int32_t reference = 0;
    if (process == -1) {
        IZqWindowRegistry* registry = GetZqWindowRegistry();
        VWindow* window = nullptr;
        if (registry != nullptr) {
            if (IsEditingCommand(code)) {
                window = registry->GetKeyboardFocusWindow();
            } else {
                window = registry->GetFrontDocumentWindow();
                if (VWindow* sheet = window != nullptr ? registry->GetSheetOf(window) : nullptr)
                    window = sheet;
            }
        }
        reference = window != nullptr ? registry->GetWindowNumber(window) : 0;
        if (reference != 0)
            process = registry->GetProcessOfNumber(reference);
        else
            process = IsEditingCommand(code) ? -1 : GetFrontProcessZq(false);
    }
    auto* command = new VZqCommand(code, menu, item, qov::VString(), reference);
    PostZqCommand(process, command);
    command->Release();
}

void PostZqCommandTargetingWindow(int32_t windowNumber, qov::OsType code, int16_t menu, int32_t item, const qov::VString& text)
{
    IZqWindowRegistry* registry = GetZqWindowRegistry();
    if (registry == nullptr)
        return;
    auto* command = new VZqCommand(code, menu, item, text, windowNumber);
    PostZqCommand(registry->GetProcessOfNumber(windowNumber), command);
    command->Release();
}

// --- The windows' dispatcher

bool VZqEventDispatcher::_Dispatch(VWindow* window, VEvent* event)
{
    auto* zq = new VZqEvent(event);
    if (IZqProcessesHost* host = GetZqProcessesHost(); host != nullptr && host->HandleApplicationShortcut(zq)) {
        zq->Release();
        return true;
    }
    IZqWindowRegistry* registry = GetZqWindowRegistry();
    const int32_t process = priorityevent != -1 ? priorityevent : (registry != nullptr ? registry->GetProcessOfWindow(window) : -1);
    ProcessPostZqEvent(zq, process);
    zq->Release();
    return true;
}

bool VZqEventDispatcher::DispatchKeyEvent(VWindow* window, VEvent* event)
{
    IZqWindowRegistry* registry = GetZqWindowRegistry();
    VWindow* capture = registry != nullptr ? registry->GetCaptureWindow() : nullptr;
    return _Dispatch(capture != nullptr ? capture : window, event);
}

bool VZqEventDispatcher::DispatchMouseEvent(VWindow* window, VEvent* event)
{
    IZqWindowRegistry* registry = GetZqWindowRegistry();
    if (registry != nullptr) {
        if (event->GetKind() == qov::kEventMouseDown)
            registry->CloseCaptureIfDifferent(window);
        else if (event->GetKind() == qov::kEventMouseUp)
            registry->SetLastMouseUpTicks(event->fTicks);
    }
    return _Dispatch(window, event);
}

bool VZqEventDispatcher::DispatchWheelEvent(VWindow* window, VEvent* event)
{
    IZqWindowRegistry* registry = GetZqWindowRegistry();
    ProcessPostVEvent(event, registry != nullptr ? registry->GetProcessOfWindow(window) : -1);
    return true;
}
