// Window-system operations that block while the user drags the mouse run on the main task: a
// process calls them through a message to the main task and waits, executing its own messages
// meanwhile. Also: growing a window to its ideal size, and the system's window-restoration
// preference.
#pragma once

#include <cstdint>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VFile;
class VWindow;
}

// Whether tracking runs on the main task (true at start; the application sets it from its
// "WebAreaTracking" build key).
extern bool gUseTrackingInProcess0;
// True when the operations must be sent to the main task: tracking in process 0 from another task.
bool ExecuteInProcess0();

// While one lives, the other tasks keep running during a blocking loop of the window system on the
// main thread (a pop-up menu, a tracking loop): a timer of the main loop fires at once and then
// every 40 ms, and at each firing yields to the other tasks with system event polling off, so that
// no event is taken from under the loop.
class VYieldTimerInstaller : public qov::VObject {
public:
    VYieldTimerInstaller();
    ~VYieldTimerInstaller() override;
    VYieldTimerInstaller(const VYieldTimerInstaller&) = delete;
    VYieldTimerInstaller& operator=(const VYieldTimerInstaller&) = delete;

private:
    qov::sLONG fTimer;
};

// Zooms the window's content to the ideal size (on the main task); 0 when done, -1 for no window.
int32_t mainZoomWindowIdeal(qov::VWindow* inWindow, int16_t inPart, int32_t inWidth, int32_t inHeight);
// Grows the window toward the given size (0: the largest that fits its screen): true when it was
// already in that state, else the zoom's status.
int32_t MAC_GrowWindow(qov::VWindow* inWindow, int16_t inPart, int32_t inWidth, int32_t inHeight);

// The system's "NSQuitAlwaysKeepsWindows" preference from the user's global preferences (true when
// the file is missing, unreadable, or holds no boolean under that key).
bool NSQuitAlwaysKeepsWindows();
bool NSQuitAlwaysKeepsWindows(const qov::VFile* inGlobalPreferences);
