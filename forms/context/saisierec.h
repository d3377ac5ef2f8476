// The data-entry form context: a form shown in a window of a process, its event cycles, its end
// (accept, cancel, a confirmed delete), its timer and idle work, and the modeless dialogs of a
// process.
//
// The window layer sits above the forms: it installs an IZqFormWindowHost to learn which form a
// window shows, to dispose of a form's window and to tell the user of a missing value; the
// internal dialog records that drive a form implement IZqDialRecord.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "app/tasks/VZqWorker.h"
#include "forms/actions/VZqActionManager.h"
#include "forms/context/VFormContext.h"
#include "forms/description/VZqFormDescription.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VGraphicTypes.h"
#include "platform/pictor/VRegion.h"

namespace qov {
class VValueBag;
class VWindow;
}  // namespace qov
class VDBTableContext;
class VZqDialog;
class saisierec;

// What a form asks of the legacy internal dialog record that drives it.
class IZqDialRecord {
public:
    virtual ~IZqDialRecord() = default;
    // Whether the record has an event procedure.
    virtual bool HasEventProc() const = 0;
    // The record's event procedure: (legacy event record of 16 bytes, variable name of the object,
    // form event, whether the object's edited text changed) → its result.
    virtual int32_t CallEventProc(const void* event, const qov::VString& variable, int32_t formEvent, bool dirty) = 0;
    // The legacy event record being handled, null when none.
    virtual const void* GetCurrentEvent() const = 0;
    virtual void SetCurrentEvent(const void* event) = 0;
    // The record's own procedure for an event of its window (palettes): whether it consumed it.
    virtual bool CallPaletteProc(const void* event) = 0;
    // Whether the record is still registered as a palette.
    virtual bool IsPalette() const = 0;
    // Raised when the form ends: it ends the record's modal loop.
    virtual void IncrementCloseCounter() = 0;
};

// A program dialog that drives a form: it hears of each event cycle of the form (after the form's
// and objects' methods ran), and says whether its close box goes through a cycle.
class IZqFormDialog {
public:
    virtual ~IZqFormDialog() = default;
    virtual void DoCycle(saisierec* form, int32_t event, const VZqFormDescription::Object* object) = 0;
    virtual bool NeedCallCycleForCloseBox() = 0;
};

// The notices the window layer keeps for a window until its form handles its focus event.
struct VFormWindowNotices {
    bool fActivate = false, fDeactivate = false, fGotFocus = false, fLostFocus = false;
};

// What the window layer does for forms.
class IZqFormWindowHost {
public:
    virtual ~IZqFormWindowHost() = default;
    // The form shown in the window from now on; the form no longer shows in it (another form the
    // window shows since stays).
    virtual void AssociateForm(saisierec* form, qov::VWindow* window) = 0;
    virtual void DissociateForm(saisierec* form, qov::VWindow* window) = 0;
    virtual void DisposeWindow(qov::VWindow* window) = 0;
    // Disposes of the free windows of the form's process's window stack down to keep entries,
    // the message dialog on top first when asked.
    virtual void DisposeFreeWindows(saisierec* form, size_t keep, bool disposeMessageDialog) = 0;
    // The number of entries of the form's process's window stack.
    virtual size_t CountStackWindows(saisierec* form) = 0;
    // Drops what the window asked to have drawn (nothing draws forms' pixels yet).
    virtual void TrashUpdateRegion(qov::VWindow* window) = 0;
    // The activation and keyboard-focus notices pending on the window (false for a window the
    // registry does not know), and clearing those named.
    virtual bool GetPendingNotices(qov::VWindow* window, VFormWindowNotices& outNotices) = 0;
    virtual void ClearPendingNotices(qov::VWindow* window, const VFormWindowNotices& notices) = 0;
    // Posts a new focus event for the window to its process.
    virtual void PostFocusEvent(qov::VWindow* window) = 0;
    // Asks that the mouse-up ending the mouse-down of that tick count come to the window; false
    // when another window holds the mouse or the button is already up.
    virtual bool WantsMouseUp(qov::VWindow* window, uint32_t ticks) = 0;
};

// What the program's dialogs ask the user for a form. Without them no alert shows and no
// deletion is confirmed.
class IZqFormUserQuestions {
public:
    virtual ~IZqFormUserQuestions() = default;
    // Tells the user that the object's value must be given.
    virtual void AlertMandatoryValue(saisierec* form, const qov::VString& objectName) = 0;
    // Whether the user confirms the deletion of the form's record.
    virtual bool ConfirmDelete(saisierec* form) = 0;
};

// One event as a form takes it. Kinds are the legacy ones: 1 mouse down, 2 mouse up, 3 key down,
// 5 key repeat, 6 update, 8 activate, 18 idle, 38 focus, 40 application command.
struct VFormEvent {
    uint16_t what = 0;
    qov::VWindow* window = nullptr;
    qov::Real x = 0, y = 0;        // in the window's content
    uint32_t message = 0;          // keys: the character in the low byte, the key code in the next
    uint16_t modifiers = 0;
    int32_t clickCount = 1;
    const void* record = nullptr;  // the legacy event record (16 bytes) handed to dialog procedures
};

// The form events the data-entry context raises itself.
enum : int32_t {
    kFormEventLoad = 1, kFormEventMouseUp = 2, kFormEventValidate = 3, kFormEventClicked = 4, kFormEventOutsideCall = 10,
    kFormEventDoubleClicked = 13, kFormEventMenuSelected = 18, kFormEventDataChange = 20, kFormEventUnload = 24, kFormEventTimer = 27,
    kFormEventCloseBox = 22, kFormEventActivate = 11, kFormEventDeactivate = 12,
    kFormEventLosingFocus = 14, kFormEventResize = 29,
};

// Where a record form's data entry stands.
struct VZqDataEntrySettings {
    int32_t fRecordNumber = -1;          // -3 a new record, -1 none
    int16_t fTableNumber = 0;
    bool fModifiable = false;            // data entry is allowed
    bool fSubrecord = false;
    bool fScrollBars = false;
    bool fListInputWithoutScrollBars = false;
    bool fNoMandatoryCheck = false;      // dialogs: no record behind the form
};

// The window state of a maximised form.
struct VZqMaximizedState {
    bool fMaximized = false;
    qov::Real fX = 0, fY = 0;            // where the window was before
    qov::VRect fBounds;
    qov::VValueBag* fConstraints = nullptr;   // retained; the size-constraint keys
};

class saisierec : public virtual VFormContext, public IZqActionHandler {
public:
    // The room a form's scroll bar takes in its window.
    static constexpr int16_t kScrollBarSize = 15;

    // A form of an internal dialog record on the record's database and language context.
    saisierec(IZqDialRecord* record, VZqDatabase* database, VDBLanguageContext* context);
    // A form of a database run in a language context, on a table (null for a project form).
    saisierec(VZqDatabase* database, VDBLanguageContext* context, VDBZqTableProxy* table);
    ~saisierec() override;

    // --- The forms of the program (main thread)
    // The forms shown in a window, oldest first.
    static std::vector<saisierec*> GetAllForms();
    static saisierec* GetZFromFormWindow(const qov::VWindow* window);
    static void SetWindowHost(IZqFormWindowHost* host);
    static IZqFormWindowHost* GetWindowHost();
    static void SetUserQuestions(IZqFormUserQuestions* questions);
    static IZqFormUserQuestions* GetUserQuestions();

    // --- Window
    void SetWindow(qov::VWindow* window);
    qov::VWindow* GetWindow() const { return fWindow; }
    // Lets the window go without closing it (the form no longer shows in it).
    void ForgetWindow();
    // Keeps the window's bounds (and where a maximised window sat before) in the user's geometry
    // file for the form, under the form's geometry stamp; false without window, form or file.
    bool SaveWindowBounds() const;

    // --- Life
    // Opens the loaded form (page, On Load); false when nothing is loaded.
    bool Open(bool modeless);
    // On Unload; the window stays.
    void Close();
    bool IsOpen() const { return fOpened && fOpen; }
    // The timer, the outside call, a pending object to go.
    void Idle();
    // While suspended (another form uses the window) the form takes no event and does no idle work.
    void Suspend();
    void Resume();
    bool IsSuspended() const { return fSuspended; }
    // Closes a form that asked for it once no cycle runs on it; true when it was closed.
    static bool AutoKillIfNecessary(saisierec* form);

    // --- Events
    // One form event about an object (null: the form): the object's method, then the form's, each
    // when it takes the event, a non-zero result ending the chain; with a method name, that project
    // method first (a window's close method). Then the dialog driving the form hears of it.
    // Answers the result of the methods; outResult takes the dialog's (or the methods') result.
    int16_t CallCycle(int32_t event, const VZqFormDescription::Object* object, int32_t* outResult = nullptr,
                      const qov::VString* methodName = nullptr);
    // The event of the cycle running or last run.
    int32_t GetCycleEvent() const { return fCycleEvent; }
    // One event of the form's window; whether it consumed it.
    bool HandleEvent(const VFormEvent& event);
    // The object of the form under a point of the window, null when none.
    const VZqFormDescription::Object* FindObjectAt(qov::Real x, qov::Real y) const;
    // Where an object of the form stands now in the window: its description's rectangle, moved and
    // grown as the window's size changed.
    qov::VRect GetObjectRect(const VZqFormDescription::Object& object) const;
    // The window's size changed by (dx, dy): the objects that follow it move or grow, in the
    // directions the form may be resized in.
    void ResizeObjects(int32_t dx, int32_t dy);
    // The object that takes the focus once the running cycle ends (page 0: the current page).
    void SetObjectToGo(const qov::VString& objectName, int32_t page);
    const VZqFormDescription::Object* GetFocusedObject() const { return fFocusedObject; }
    // The object that had the focus when the form last kept its focus state (as its outermost
    // event cycle began, or as it was suspended); null when none.
    const VZqFormDescription::Object* GetLastFocusedObject() const { return fSavedFocusedObject; }
    // Runs the page change and the focus change that wait for the form's cycles to end, unless
    // a cycle still runs.
    void CheckDeferredActions() { _CheckDeferredActions(); }
    // Whether the focused object's edited text changed since it took the focus.
    void SetEditedTextDirty(bool dirty) { fEditedTextDirty = dirty; }
    // The ticks the process may wait for events before this form needs its idle work.
    int32_t GetIdlingPeriod() const;
    // The window size limits of the form, scroll bars included: a direction the form may be
    // resized in takes the header's limits, a fixed one the form's size.
    void GetMinMaxWindowBounds(int16_t& outMinWidth, int16_t& outMaxWidth, int16_t& outMinHeight,
                               int16_t& outMaxHeight) const;
    // Takes the focus away from the focused object: with validate, a changed entry runs its On
    // Data Change first; the object runs On Losing Focus. True when no object keeps the focus.
    bool RemoveFocus(bool validate);
    // Gives the mouse to an object of the form until the mouse-up that ends the last mouse-down
    // (On Mouse Up then runs for it); null forgets the holder. False when the window cannot have
    // that mouse-up.
    bool SetCapture(const VZqFormDescription::Object* object);
    const VZqFormDescription::Object* GetCaptureObject() const { return fCaptureObject; }
    // Draws the part of the form in the region of its window (nothing paints pixels yet: the
    // region is kept as drawn, and taken from the window's pending update).
    void DrawRegion(const qov::VRegion& region);
    const qov::VRegion& GetDrawnRegion() const { return fDrawnRegion; }
    // Brings the window in step with the values the form's objects show: each object whose
    // variable's value changed since it was last shown shows the new text and is redrawn.
    void Reaffecte();
    // The focus event reached the form: it takes the window's pending notices and runs On
    // Activate or On Deactivate when the window's activation changed.
    void HandleActivate();
    bool IsWindowActive() const { return fWindowActive; }
    bool WindowHasFocus() const { return fWindowHasFocus; }
    // The close box: the window's close method runs when it has one (and may end the form);
    // otherwise the form ends cancelled. Whether the form is closing.
    bool HandleClose();

    // --- Standard actions: accept ends the form once no mandatory value is missing; cancel ends
    // and cancels it; deleteRecord, confirmed, does both.
    bool IAH_InvokeAction(const qov::VString& action) override;
    void IAH_GetActionsStatus(VZqActionUIStateCollection& states) override;


    IZqDialRecord* GetDialZq() const { return fDialRecord; }
    VZqDialog* GetZqDialog() const { return fDialog; }
    // The program dialog that drives the form (a form without a dialog record then counts as a
    // dialog: no record behind it, no window stack of its own).
    void SetZqDialog(VZqDialog* dialog, IZqFormDialog* hook);
    // A form of an internal dialog record or of a program dialog.
    bool IsDialogForm() const { return fDialRecord != nullptr || fDialogHook != nullptr; }

    // The last-touched object: its variable name (at most 31 characters) and record.
    const qov::VString& GetDialogVariable() const { return fDialogVariable; }
    const VZqFormDescription::Object* GetDialogObject() const { return fDialogObject; }
    int32_t GetCycleDepth() const { return fCycleDepth; }

    // --- State the callers read and set
    bool fCloseRequested = false;       // the form must end
    bool fCancelled = false;            // it ends cancelled
    qov::VString fClosingAction;        // the standard action that asked to end
    int32_t fInitialPage = 1;           // the page to open
    int32_t fPageToGo = -1;             // a deferred page change
    int32_t fBusyCount = 0;
    VZqMaximizedState fMaximized;
    VZqDataEntrySettings fEntry;

    bool fEnterable = false;
    bool fWithScrollBars = false;
    bool fModeless = false;             // set by Open
    bool fHandlesMenus = true;          // the window handles the menu bar
    bool fAutoClose = false;            // a modeless dialog whose window has a close box
    int32_t fOutsideCall = 0;           // an outside call waits for the next idle pass
    bool fMessageDialog = false;
    qov::VString fCloseMethod;
    bool fSaveGeometry = false;
    // The form's size in its window (scroll bars left out) as last applied; -1 before a window.
    int32_t fFormWidth = -1, fFormHeight = -1;
    bool fResizePending = false;        // On Resize waits for the idle pass         // the window's bounds are saved for the form when it closes
    int32_t fStackLevel = 0;            // window stack entries when the form opened
    // Worker messages posted to the window before the form showed in it.
    std::list<qov::VRefPtr<VZqWorkerMessage>> fWorkerMessages;

private:
    void _Init();
    // On Load, On Unload: the event on every object of the form, then on the form.
    void _RunWholeFormCycle(int32_t event);
    void _RunDialogHook(int32_t event, const VZqFormDescription::Object* object, int32_t& ioDialogResult);
    bool _HandleMouseDown(const VFormEvent& event);
    bool _HandleKey(const VFormEvent& event);
    bool _HandleMouseUp(const VFormEvent& event);
    void _CheckDeferredActions();
    void _Register();
    void _Unregister();

    IZqDialRecord* fDialRecord = nullptr;
    VZqDialog* fDialog = nullptr;            // the program's dialog driving the form, not owned
    IZqFormDialog* fDialogHook = nullptr;
    qov::VWindow* fWindow = nullptr;         // retained
    qov::VString fDialogVariable;
    const VZqFormDescription::Object* fDialogObject = nullptr;
    const VZqFormDescription::Object* fFocusedObject = nullptr;
    const VZqFormDescription::Object* fSavedFocusedObject = nullptr;
    qov::VString fObjectToGo;
    bool fEditedTextDirty = false;
    bool fOpen = false;
    bool fOpened = true;
    bool fSuspended = false;
    bool fInIdle = false;
    bool fWindowActive = false;
    bool fWindowHasFocus = false;
    bool fActivatedOnce = false;
    int32_t fCycleDepth = 0;
    int32_t fCycleEvent = 0;
    int32_t fFocusChangeDepth = 0;
    const VZqFormDescription::Object* fCaptureObject = nullptr;
    uint32_t fLastMouseDownTime = 0;
    std::map<std::u16string, qov::VString> fShownValues;   // by variable
    qov::VRegion fDrawnRegion;
    // The objects moved or grown since the form opened: left, top, right, bottom.
    std::map<const VZqFormDescription::Object*, std::array<int32_t, 4>> fObjectRects;
};

// The shortest wait the forms of the current process allow: 6 ticks without forms, else the
// greatest common divisor of their periods, 0 as soon as one has work pending.
int32_t GetIdlingPeriodForAllFormsInCurrentProcess();
// The idle work of the current process's modeless dialogs; one that asked to end is killed.
void IdleModelessDialogs();
// Closes a modeless form and destroys it with its window; nothing for a null or modal form.
void KillModelessDialog(saisierec* form);
// Closes the current process's modeless dialogs whose window has a close box, then those of the
// program's other dialog kinds (see RegisterModelessDialogCloser). Without force a dialog hears
// of its close box first and may stay. True when none stayed open.
bool CloseAutoCloseModelessDialogs(bool force);
void RegisterModelessDialogCloser(bool (*closer)(bool force));
// True when a mandatory value of the form is missing: the user is told and the object focused.
bool CheckMandatoryFields(saisierec* form);
// The objects of a form that show a field of the table ("[Table]Field" variables): variable →
// field number.
std::map<std::u16string, int16_t> GetFieldBoundObjects(const VZqFormDescription* form, VDBZqTableProxy* table);
// The variable of the first of those objects whose field is mandatory and has no value in the
// table's current record; false when none (or no record is loaded).
bool FindMissingMandatoryValue(VDBTableContext* table, const std::map<std::u16string, int16_t>& fields,
                               qov::VString& outVariable);
// The language context a form of a database runs in when a caller running in its own context
// opens it: the caller's for a form of the caller's database, else the database's process context.
VDBLanguageContext* GetLanguageContextForFormContext(VDBLanguageContext* caller, VZqDatabase* formDatabase);
// Applies its window's current size to a form: the form takes the new size, its window is
// redrawn and On Resize runs, at once with runCycle, else at the form's next idle pass. Nothing
// when the size did not change or the window is empty.
void drivesaisie_apresgrow(saisierec* form, bool runCycle);
// Hands an event to the form of its window (the running form for an idle event without a
// window); whether it was consumed. The caller has checked that the window is the current
// process's.
// An event of a window without a form: an update is taken (its region dropped), a key that is a
// menu item's shortcut is taken and runs that item's command, any other event is not taken.
bool drivesaisie(saisierec* running, const VFormEvent& event);
// The menus, above the forms, answer whether a key event is the shortcut of an item of the
// menu bar, and then run that item's command; without one, a key is never a menu shortcut.
using ZqMenuShortcutHandler = bool (*)(const VFormEvent& event);
void SetMenuShortcutHandler(ZqMenuShortcutHandler handler);
