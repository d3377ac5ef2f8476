// Application events: the event object and its legacy record, the queue of a process, taking the
// next event, the targets of an event, posting, and the dispatcher of the windows' input.
#pragma once

#include <cstdint>
#include <list>

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VEvents.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VEvent;
class VWindow;
}  // namespace qov
class VZqCommand;

// The legacy event record: 16 bytes, fields packed in this order, native byte order.
//   0 what (16-bit, the legacy kind)   2 message (32-bit)   6 when (32-bit, ticks)
//  10 where: vertical then horizontal (16-bit each, global)   14 modifiers (16-bit)
#pragma pack(push, 2)
struct EventZqRecord {
    uint16_t what = 0;
    uint32_t message = 0;
    uint32_t when = 0;
    int16_t whereV = 0;
    int16_t whereH = 0;
    uint16_t modifiers = 0;
};
#pragma pack(pop)
static_assert(sizeof(EventZqRecord) == 16, "the legacy event record is 16 bytes");

// Legacy kinds the program uses.
constexpr uint16_t kZqMouseDown = 1, kZqMouseUp = 2, kZqKeyDown = 3, kZqKeyUp = 4, kZqAutoKey = 5, kZqUpdate = 6,
                   kZqActivate = 8, kZqOSEvent = 15, kZqFocus = 38, kZqWheel = 39, kZqCommand = 40, kZqDragAndDrop = 45,
                   kZqPluginEvent = 46, kZqMouseUpPluginEvent = 47;

// Classes of application events.
constexpr qov::OsType kZqClassMouse = 'mEvt', kZqClassKey = 'kEvt', kZqClassWheel = 'wEvt', kZqClassUpdate = 'dEvt',
                      kZqClassCommand = 'zqcm';
// Kinds of the toolbox events they wrap.
constexpr qov::OsType kZqKindMouseDown = 'mDnE', kZqKindMouseUp = 'mUpE', kZqKindKeyDown = 'kDnE', kZqKindKeyUp = 'kUpE';

// The legacy modifier bits of the window system's modifiers.
uint16_t GetLegacyModifiers(qov::KeyModifiers modifiers);
// Whether the Option (Alt), Shift or Control key is held now.
bool optionenfoncee();
bool shiftenfoncee();
bool controlenfoncee();

// An application event queued to one process.
class VZqEvent : public qov::VObject, public qov::IRefCountable {
public:
    explicit VZqEvent(qov::OsType eventClass);
    explicit VZqEvent(qov::VEvent* toolboxEvent);   // retained; the record is built from it
    explicit VZqEvent(VZqCommand* command);         // retained
    explicit VZqEvent(const EventZqRecord& record);

    static VZqEvent* CreateFocusEvent(qov::VWindow* window);

    qov::OsType GetClass() const { return fClass; }
    qov::VEvent* GetToolboxEvent() const { return fToolboxEvent; }
    // The toolbox event's kind as the program names it ('mDnE', 'mUpE', 'kDnE', 'kUpE'), 0 for none.
    qov::OsType GetToolboxKind() const;
    const EventZqRecord& GetRecord() const { return fRecord; }
    EventZqRecord& GetRecord() { return fRecord; }
    VZqCommand* GetCommand() const { return fCommand; }
    bool IsExecuted() const { return fExecuted; }

    // Runs DoExecute once; true at once on an event that ran already.
    bool Execute();

protected:
    ~VZqEvent() override;
    // False: the event is for whoever took it.
    virtual bool DoExecute() { return false; }

private:
    void _BuildRecord();

    qov::OsType fClass;
    qov::VEvent* fToolboxEvent = nullptr;
    EventZqRecord fRecord;
    bool fExecuted = false;
    VZqCommand* fCommand = nullptr;
};

// An update of a registered window, made when the window needs drawing.
class VZqUpdateEvent : public VZqEvent {
public:
    explicit VZqUpdateEvent(int32_t windowNumber);
    int32_t GetWindowNumber() const { return fWindowNumber; }

protected:
    bool DoExecute() override;

private:
    int32_t fWindowNumber;
};

// A drag over the windows (legacy kind 45) at a global position; it goes to the window under it.
class VDragAndDropEvent : public VZqEvent {
public:
    VDragAndDropEvent(qov::Real x, qov::Real y);
    void GetGlobalPos(qov::Real& outX, qov::Real& outY) const
    {
        outX = fX;
        outY = fY;
    }

private:
    qov::Real fX, fY;
};

// The events of a process, first in first out; the queue holds one reference to each.
class VZqEventQueue : public qov::VObject {
public:
    VZqEventQueue() = default;
    ~VZqEventQueue() override;
    void Enqueue(VZqEvent* event);   // retained
    bool IsEmpty() const { return fEvents.empty(); }
    size_t GetCount() const { return fEvents.size(); }
    std::list<VZqEvent*>& GetEvents() { return fEvents; }

private:
    std::list<VZqEvent*> fEvents;
};

// A position in a queue.
class VZqEventIterator : public qov::VObject {
public:
    explicit VZqEventIterator(VZqEventQueue* queue);
    VZqEvent* GetEvent() const;        // not retained; null at the end
    VZqEventIterator& operator++();
    VZqEvent* Dequeue();               // the queue's reference goes to the caller
    const EventZqRecord* GetEventRecord() const;

private:
    VZqEventQueue* fQueue;
    std::list<VZqEvent*>::iterator fPosition;
};

// Makes an event the current event of the current process for the scope's life.
class VZqEventInstaller : public qov::VObject {
public:
    explicit VZqEventInstaller(VZqEvent* event);
    ~VZqEventInstaller() override;

private:
    VZqEvent* fSaved;
};

// A form as the event loop drives it (the forms layer's data-entry context).
class IZqEventForm {
public:
    virtual ~IZqEventForm() = default;
    // The input form opened inside one of its list subforms, null when none.
    virtual IZqEventForm* GetInputForm() = 0;
    // Hands one event to the form; whether it consumed it.
    virtual bool DriveEvent(VZqEvent* event) = 0;
    virtual void Idle() = 0;
    // Closes the form when it was marked for closing.
    virtual void AutoKillIfNecessary() = 0;
};

// Holds the last event it handed out.
class VZqEventScope : public qov::VObject {
public:
    VZqEventScope() = default;
    ~VZqEventScope() override;
    VZqEvent* WaitNextZqEvent(int32_t idleTicks);
    // Waits as long as the forms of the current process allow.
    VZqEvent* WaitNextZqEvent();
    VZqEvent* GetEvent() const { return fEvent; }

    // Waits for the next event (idleTicks as for WaitNextZqEvent) and gives it to the form that
    // must handle it; a command event no form consumed goes on to the application. True when an
    // event came; an idle wait idles the form instead.
    bool RunEventLoop(IZqEventForm* form, int32_t idleTicks);
    // The same, but a command event the form did not consume is answered (not retained, held by
    // the scope) instead of going to the application; null otherwise.
    VZqCommand* RunEventLoopAndGetZqComand(IZqEventForm* form, int32_t idleTicks);

private:
    bool _ProcessEvent(VZqEvent* event, IZqEventForm* form, bool commandsToApplication);

    VZqEvent* fEvent = nullptr;
};

// Where the windows hand the input left to the program: to the process of the window.
class VZqEventDispatcher : public qov::VObject, public qov::IEventDispatcher {
public:
    bool DispatchKeyEvent(qov::VWindow* window, qov::VEvent* event) override;
    bool DispatchMouseEvent(qov::VWindow* window, qov::VEvent* event) override;
    bool DispatchWheelEvent(qov::VWindow* window, qov::VEvent* event) override;

private:
    bool _Dispatch(qov::VWindow* window, qov::VEvent* event);
};

// --- Queues and taking events
void addevent(VZqEventQueue* queue, VZqEvent* event);
VZqEvent* getevent(int32_t process, bool remove);   // retained
VZqEvent* RetainNextZqEvent(int32_t idleTicks);
VZqEvent* GetCurrentZqEvent();
void SetCurrentZqEvent(VZqEvent* event);
VZqEvent* GetProcessCurrentZqEvent(int32_t process);

// The internal dialog palettes see an event before the form it would go to; the filter (installed
// by the dialogs, null for none) answers whether a palette consumed it.
using ZqPaletteEventFilter = bool (*)(VZqEvent* event);
void SetZqPaletteEventFilter(ZqPaletteEventFilter filter);

// --- Targets
qov::VWindow* GetWindowTargetForEvent(VZqEvent* event, int16_t* outPart = nullptr);
int32_t GetProcessTargetForEvent(VZqEvent* event);

// --- Posting
void ProcessPostZqEvent(VZqEvent* event, int32_t process);
void ProcessPostVEvent(qov::VEvent* event, int32_t process);
void ProcessPostEvent(const EventZqRecord& record, int32_t process);
void processpostevent(VZqEvent* event);
void PostZqCommand(int32_t process, VZqCommand* command);
void PostZqCommand(int32_t process, qov::OsType code, int16_t menu, int32_t item);
void PostZqCommandTargetingWindow(int32_t windowNumber, qov::OsType code, int16_t menu, int32_t item, const qov::VString& text);
