// The window registry: one state per window with its owning process, level, form, number,
// focus flags and invalid region; keyboard focus, activation notices and mouse capture.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fenestra/VWindow.h"
#include "platform/fundo/tasks/VActivityToken.h"
#include "platform/fundo/base/VObject.h"

class saisierec;   // a form shown in a window (the forms layer's)
class VZqWindowManager;

// Window levels.
enum WindowLevel : int32_t {
    kLevelNone = 0,
    kLevelDocument = 1,
    kLevelToolbar = 2,
    kLevelFloating = 3,
    kLevelModal = 4,
    kLevelHelp = 7,
    kLevelUtility = 8,
};

// The limits a form puts on its window's size (0 and 32767 when it sets none).
struct WindowSizeConstraints {
    int32_t minWidth = 0, maxWidth = 32767, minHeight = 0, maxHeight = 32767;
};

class VZqWindowState : public qov::VObject {
public:
    int32_t GetProcess() const { return fProcess; }
    WindowLevel GetLevel() const { return fLevel; }
    saisierec* GetForm() const { return fForm; }
    int16_t GetSerial() const { return fSerial; }
    qov::VWindow* GetWindow() const { return fWindow; }
    int32_t fUpdateSuspension = 0;
    int16_t fDrawingDepth = 0;
    bool fHasFocus = false;
    bool fFocusable = false;
    bool fMustStayHidden = false;
    qov::VWindow* fSheetParent = nullptr;   // not retained
    bool fActivationPending = false, fDeactivationPending = false, fFocusGainPending = false, fFocusLossPending = false;
    qov::OsType fKind = 0, fPaletteParentKind = 0, fSavedKind = 0;
    WindowSizeConstraints fSizeConstraints;
    bool fHasSizeConstraints = false;

    // Adds the part of the region within the content; the state joins the dirty list.
    void InvalRegion(const qov::VRegion& region);
    void ClearDirtyRegion() { fInvalid.Clear(); }
    const qov::VRegion& GetInvalidRegion() const { return fInvalid; }
    void SwapKinds(qov::OsType kind, qov::OsType other, bool restore);
    // While a form is associated, the state holds an activity "Form: " and the form's name; the
    // first form's name stays while forms change.
    void UpdateActivityToken();
    qov::VActivityToken* GetActivityToken() const { return fActivityToken; }

    ~VZqWindowState() override;

private:
    friend class VZqWindowManager;
    VZqWindowState(VZqWindowManager* manager, qov::VWindow* window, int32_t process, WindowLevel level, int16_t serial,
                   qov::VWindow* parent);

    int32_t fProcess;
    WindowLevel fLevel;
    saisierec* fForm = nullptr;
    int16_t fSerial;
    VZqWindowManager* fManager;
    qov::VWindow* fWindow;   // retained
    qov::VRegion fInvalid;
    qov::VActivityToken* fActivityToken = nullptr;   // owned
};

class VZqWindowManager : public qov::VObject {
public:
    VZqWindowManager();
    ~VZqWindowManager() override;
    static VZqWindowManager* Get();   // the application's manager, null when none

    // --- Registration (error: 3 of 'qov ' for a refused window)
    VZqWindowState* AddState(int32_t& outError, qov::VWindow* window, int32_t process, WindowLevel level, qov::VWindow* parent);
    VZqWindowState* FindState(qov::VWindow* window, bool create = false);
    VZqWindowState* GetStateByID(int32_t number) const;
    qov::VWindow* FindZqWindowByID(int32_t number) const;
    int32_t GetZqWindowID(qov::VWindow* window) const;
    int32_t GetZqWindowID(const VZqWindowState* state) const;
    void RemoveState(VZqWindowState* state);
    VZqWindowState* GetNextState(int32_t& ioPosition) const;
    void FindZqWindowsByLevel(WindowLevel level, std::vector<qov::VWindow*>& outWindows) const;
    int32_t GetProcessZqID(int32_t number) const;
    int32_t GetProcessZqID(qov::VWindow* window) const;
    void SetProcessZqID(qov::VWindow* window, int32_t process);
    saisierec* AssociateZwithWindow(saisierec* form, qov::VWindow* window);
    // Whether the window handles the menu bar: its form says so; no unregistered window, no
    // toolbar, floating or help window, no window without a form does.
    bool IsMenuHandler(qov::VWindow* window);
    int32_t GetChangeCount() const { return fChangeCount; }
    void Changed() { ++fChangeCount; }

    // --- Dirty windows
    void WindowGotDirtyRegion(VZqWindowState* state);
    void RemoveFromDirtyWindowList(VZqWindowState* state);
    VZqWindowState* GetFirstDirtyWindowState() const;
    VZqWindowState* GetFirstDirtyWindowStateEligibleForUpdate(int32_t process) const;

    // --- Update suspension
    int32_t SetUpdateEventsEnabled(qov::VWindow* window, bool enabled);
    bool IsUpdateEventsEnabled(qov::VWindow* window);
    // Stores the counter, or adds to it when relative; the previous counter (0 when unregistered).
    int32_t SetUpdateEventsEnabledCounter(qov::VWindow* window, int32_t value, bool relative);

    // --- Keyboard focus, notices and mouse registrations
    bool SetKeyboardFocusZq(qov::VWindow* window, bool synchronous);
    void CheckKeyboardFocusZq(bool documentsAndModalsOnly);
    qov::VWindow* GetKeyboardFocusZq() const;
    bool HasKeyboardFocusZq(qov::VWindow* window) const;
    void SetKeyboardFocusableZq(qov::VWindow* window, bool focusable);
    bool GetKeyboardFocusableZq(qov::VWindow* window) const;
    void WindowDidTakeSystemFocus(qov::VWindow* window);
    void WindowDidLoseSystemFocus(qov::VWindow* window);
    // Set while a window is going full screen, until one has left it.
    void SetInFullScreenTransition(bool inTransition) { fInFullScreenTransition = inTransition; }
    bool IsInFullScreenTransition() const { return fInFullScreenTransition; }
    void WindowDidSystemActivate(qov::VWindow* window);
    void WindowDidSystemDeactivate(qov::VWindow* window);
    bool WantsMouseUp(qov::VWindow* window, uint32_t ticks);
    void UnregisterMouseUpWindow() { fMouseUpWindow = nullptr; }
    qov::VWindow* GetWantsMouseUpWindow() const { return fMouseUpWindow; }
    void SetLastMouseUpTicksCount(uint32_t ticks) { fLastMouseUpTicks = ticks; }
    void CaptureZqMouse(qov::VWindow* window) { fCaptureWindow = window; }
    qov::VWindow* GetCaptureZqMouse() const { return fCaptureWindow; }
    bool IsMouseCaptureWindow(qov::VWindow* window) const { return window != nullptr && window == fCaptureWindow; }

    // The serial given to the last new state (tests set it to reach the wrap).
    void SetSerialCounter(int16_t serial) { fSerialCounter = serial; }

private:
    bool fInFullScreenTransition = false;
    bool _WindowCanGetFocusZq(qov::VWindow* window) const;
    void _NotifyLosingFocusZq(bool synchronous);
    void _NotifyGettingFocusZq(qov::VWindow* window, bool synchronous);
    void _SendFocusEvent(VZqWindowState* state, bool synchronous);
    void _RemoveState(size_t position);

    std::vector<VZqWindowState*> fStates;
    std::vector<VZqWindowState*> fDirtyStates;
    qov::VWindow* fMouseUpWindow = nullptr;
    uint32_t fLastMouseUpTicks = 0;
    qov::VWindow* fCaptureWindow = nullptr;
    int32_t fFocusGuard = 0;
    int32_t fChangeCount = 0;
    int16_t fSerialCounter = 0;
};

// --- Free forms over the application's manager
VZqWindowState* GetZqWindowState(qov::VWindow* window);
// The state of a system window in outState (null when none); with create, a window not registered
// yet is registered for the current process first. Whether a state was found.
bool GetWStateAddr(qov::VWindow* window, VZqWindowState*& outState, bool create);
void addstatewindow(qov::VWindow* window, int32_t process, WindowLevel level, qov::VWindow* parent, bool flag = false);
void delstatewindow(qov::VWindow* window);
void CheckWindowStates();
qov::VWindow* FindZqWindowByID(int32_t number);
int32_t GetZqWindowID(qov::VWindow* window);
WindowLevel GetWindowLevel(qov::VWindow* window);
int32_t getprocessid(qov::VWindow* window);
qov::VWindow* GetSheetWindowParent(qov::VWindow* window);
bool IsToolbarWindow(qov::VWindow* window);
WindowLevel ComputeSystemWindowLevel(qov::VWindow* window);
WindowLevel ComputeWindowLevel(int16_t type, WindowLevel level);
bool IsFloatingWindow(qov::VWindow* window);
void myInvalWindow(qov::VWindow* window);
void myInvalWindowRgn(qov::VWindow* window, const qov::VRegion& region);
bool SetKeyboardFocusZq(qov::VWindow* window, bool synchronous);
void CheckKeyboardFocusZq(bool documentsAndModalsOnly);
qov::VWindow* GetKeyboardFocusZq();
void SetKeyboardFocusableZq(qov::VWindow* window, bool focusable);
bool HasKeyboardFocusZq(qov::VWindow* window);
// The window the system gives the user's keystrokes; whether there is one (the out may be null).
bool GetSystemFocusZq(qov::VWindow** outWindow);
bool WantsMouseUp(qov::VWindow* window, uint32_t ticks);
void UnregisterMouseUpWindow();
qov::VWindow* GetWantsMouseUpWindow();
void SetLastMouseUpTicksCount(uint32_t ticks);
bool IsMouseCaptureWindow(qov::VWindow* window);
void CaptureZqMouse(qov::VWindow* window);
qov::VWindow* GetCaptureZqMouse();
void CloseCaptureZqMouse();
void CloseCaptureZqMouseIfDifferent(qov::VWindow* window);
void PostCloseWindowCommand(qov::VWindow* window);

// Each does nothing, or answers false, null or 0, for a null or unregistered window (the setters
// of the hidden flag and of the process register an unregistered window first).
void SetWindowHidden(qov::VWindow* window, bool hidden);
bool WindowMustStayHidden(qov::VWindow* window);
void changePID(qov::VWindow* window, int32_t process);
bool IsSheetWindow(qov::VWindow* window);
// What a window is for, set by its owner; palettes are shown with the documents of their parent kind.
qov::OsType GetZqWindowKind(qov::VWindow* window);
void SetZqWindowKind(qov::VWindow* window, qov::OsType kind);
void SetPaletteParentWindowKind(qov::VWindow* window, qov::OsType kind);
void SwapAssociatedWindowKinds(qov::OsType kind, qov::OsType other, bool restore);
int32_t SetUpdateEventsEnabled(qov::VWindow* window, bool enabled);
bool IsUpdateEventsEnabled(qov::VWindow* window);
int32_t SetUpdateEventsEnabledCounter(qov::VWindow* window, int32_t value, bool relative);
// The legacy rectangle: top, left, bottom, right.
void myInvalWindowRect(qov::VWindow* window, int16_t top, int16_t left, int16_t bottom, int16_t right);
// Drops what the window was to draw: the system's pending update (unless a drawing runs) and the
// state's invalid region.
void TrashUpdateRegion(qov::VWindow* window);
bool IsMenuHandler(qov::VWindow* window);
void GetZqWindowInvalRegion(qov::VWindow* window, qov::VRegion& outRegion);
// Copies and clears the invalid region; whether it was not empty.
bool FetchZqWindowInvalRegion(qov::VWindow* window, qov::VRegion& outRegion);
// Hands the invalid region to the window's root view to display.
void UpdateSystemUpdateRegion(qov::VWindow* window);
bool IsUpdatePending(qov::VWindow* window);

// The native window layer, installed by the layer above (it makes system windows and installs
// their event handlers on registration).
class IZqNativeWindowLayer {
public:
    virtual ~IZqNativeWindowLayer() = default;
    virtual void InstallWindowEvents(qov::VWindow* window) = 0;
    // A window of a language type at a level (content rectangle: top, left, bottom, right).
    virtual qov::VWindow* NewWindow(int16_t top, int16_t left, int16_t bottom, int16_t right, const qov::VString& title,
                                    int16_t type, WindowLevel level, qov::VWindow* parent, uint32_t options, int32_t refCon) = 0;
};
IZqNativeWindowLayer* GetZqNativeWindowLayer();
void SetZqNativeWindowLayer(IZqNativeWindowLayer* layer);
