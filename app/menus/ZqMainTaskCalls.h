// Window-system operations that block while the user drags the mouse run on the main task: a
// process calls them through a message to the main task and waits, executing its own messages
// meanwhile. Also: growing a window to its ideal size, and the system's window-restoration
// preference.
#pragma once

#include <cstdint>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

#include "platform/carbon/QuickDrawTypes.h"

namespace qov {
class VFile;
class VControl;
class VMenu;
class VWindow;
}

// A routine called while the mouse is held in a part of a tracked control. kZqControlOwnAction
// stands for the control's own routine.
using ZqControlActionProc = void (*)(qov::VControl* inControl, int16_t inPart);
extern const ZqControlActionProc kZqControlOwnAction;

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

// Tracks a click in the control at the point (the window's content coordinates) until the mouse is
// released: the part it was released in, 0 when outside. The action routine (none: null) runs in
// the calling task, on its data, while the main task tracks.
int16_t mainHandleControlClick(qov::VControl* inControl, Point inPoint, uint16_t inModifiers,
                               ZqControlActionProc inAction);
int16_t mainTrackControl(qov::VControl* inControl, Point inPoint, ZqControlActionProc inAction);

// Pops the menu up with its item inPopUpItem at the point (global) and answers the menu command of
// the user's choice: the menu's number in the high word, the item in the low one; 0 when the menu
// was dismissed. The other tasks keep running while it is open.
int32_t mainPopUpMenuSelect(qov::VMenu* inMenu, int16_t inTop, int16_t inLeft, int16_t inPopUpItem);

// Waits, while the mouse button is held, for the next mouse event, at most inTimeout seconds
// (negative: no limit): where the mouse went (global), the modifier keys (legacy bits) and what
// happened (kMouseTracking…). Answers the status, 0 when tracked.
int32_t mainTrackMouseLocationWithOptions(uint32_t inOptions, double inTimeout, Point* outPoint,
                                          uint16_t* outModifiers, int16_t* outResult);
// The same with no options, no time limit and no modifiers asked.
int32_t mainTrackMouseLocation(Point* outPoint, int16_t* outResult);

// Zooms the window's content to the ideal size (on the main task); 0 when done, -1 for no window.
int32_t mainZoomWindowIdeal(qov::VWindow* inWindow, int16_t inPart, int32_t inWidth, int32_t inHeight);
// Grows the window toward the given size (0: the largest that fits its screen): true when it was
// already in that state, else the zoom's status.
int32_t MAC_GrowWindow(qov::VWindow* inWindow, int16_t inPart, int32_t inWidth, int32_t inHeight);

// The system's "NSQuitAlwaysKeepsWindows" preference from the user's global preferences (true when
// the file is missing, unreadable, or holds no boolean under that key).
bool NSQuitAlwaysKeepsWindows();
bool NSQuitAlwaysKeepsWindows(const qov::VFile* inGlobalPreferences);
