// What the scheduler and the events ask of the window registry, which lives above them.
#pragma once

#include <cstdint>

namespace qov {
class VWindow;
}
class VZqEvent;

// The window layer installs its registry at start (SetZqWindowRegistry); without one, events have
// no target window and no window is dirty. Window numbers are the registry's (0 for none).
class IZqWindowRegistry {
public:
    virtual ~IZqWindowRegistry() = default;

    virtual qov::VWindow* FindWindowByNumber(int32_t number) = 0;
    virtual int32_t GetWindowNumber(qov::VWindow* window) = 0;
    // The owning process of a registered window of a live process; -1 otherwise.
    virtual int32_t GetProcessOfWindow(qov::VWindow* window) = 0;
    // The stored process of a window number, -1 when unregistered.
    virtual int32_t GetProcessOfNumber(int32_t number) = 0;
    virtual bool HasWindowState(qov::VWindow* window) = 0;

    // The number of the first dirty window of the process that may be updated now; 0 when none.
    virtual int32_t GetFirstDirtyWindowEligibleForUpdate(int32_t process) = 0;
    // The update of a window: true when it was done (or there is nothing to draw), false when the
    // caller must handle it later.
    virtual bool ExecuteUpdate(int32_t windowNumber) = 0;

    virtual qov::VWindow* GetCaptureWindow() = 0;
    virtual qov::VWindow* GetWantsMouseUpWindow() = 0;
    virtual qov::VWindow* GetKeyboardFocusWindow() = 0;
    virtual qov::VWindow* GetSystemFocusWindow() = 0;
    virtual qov::VWindow* GetFrontWindow() = 0;            // toolbars left out
    virtual qov::VWindow* GetFrontDocumentWindow() = 0;
    virtual qov::VWindow* GetActiveWindow() = 0;
    virtual qov::VWindow* GetSheetOf(qov::VWindow* window) = 0;   // the open sheet of a window, or null

    virtual void SetLastMouseUpTicks(uint32_t ticks) = 0;
    virtual void CloseCaptureIfDifferent(qov::VWindow* window) = 0;
    virtual void CheckKeyboardFocus(bool documentsAndModalsOnly) = 0;
    // A window's state goes: its capture and mouse-up registrations end.
    virtual void WindowClosed(qov::VWindow* window) = 0;
    // Applies a new window size to the form the window shows (nothing without form).
    virtual void ApplyWindowGrow(qov::VWindow* window) = 0;
    // The windows of an ended process are unregistered and closed.
    virtual void RemoveProcessWindows(int32_t process) = 0;
    // The idle work of the current process's windows, when its wait for events ended without one.
    virtual void IdleWindows() {}
    // Hands an event to the form of its window (the form driver); whether it was consumed.
    virtual bool DriveFormEvent(VZqEvent* /*event*/) { return false; }
};

void SetZqWindowRegistry(IZqWindowRegistry* registry);
IZqWindowRegistry* GetZqWindowRegistry();
