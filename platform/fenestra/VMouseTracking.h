// Tracking the mouse while its button is held: the caller asks, one mouse event at a time, where the
// mouse went until it is released.
#pragma once

#include "platform/fenestra/VEvents.h"

namespace qov {

// What ended one wait of the tracking.
constexpr sLONG kMouseTrackingMouseDown = 1;
constexpr sLONG kMouseTrackingMouseUp = 2;
constexpr sLONG kMouseTrackingMouseDragged = 5;
constexpr sLONG kMouseTrackingUserCancelled = 7;
constexpr sLONG kMouseTrackingTimedOut = 8;
constexpr sLONG kMouseTrackingMouseMoved = 9;

// Options: the mouse-up stays in the event queue for the program's own dispatch.
constexpr uLONG kTrackMouseLocationOptionDontConsumeMouseUp = 1;

class VMouseTracking {
public:
    VMouseTracking() = delete;

    // Waits for the next mouse event (down, up, moved or dragged; other events stay queued), at
    // most inTimeoutSeconds (negative: no limit), and answers where the mouse is, global, the
    // modifier keys and what happened. Headless, the events are those injected: with no limit and
    // none queued, no more input can come and the tracking is cancelled. Answers 0. Main thread.
    static sLONG TrackMouseLocation(uLONG inOptions, Real inTimeoutSeconds, Real& outX, Real& outY,
                                    KeyModifiers& outModifiers, sLONG& outResult);
};

}  // namespace qov
