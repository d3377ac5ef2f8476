// The window system's one event queue: events, timers and items to run on the main loop.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/fenestra/VEvents.h"

namespace qov {

// Events, main-loop items and timer requests may come from any thread; events are taken, and
// items and timers run, on the main thread. A wait is woken from any thread through an eventfd.
class VEventQueue {
public:
    static VEventQueue* Get();

    // Appends an event (retained).
    void PostEvent(VEvent* inEvent);
    // Queues an item for the main loop, run in posting order.
    void PostToMainLoop(std::function<void()> inItem);
    // A timer that first fires after inDelay, then every inRepeat (0: once). Answers its id.
    sLONG AddTimer(std::chrono::milliseconds inDelay, std::chrono::milliseconds inRepeat, std::function<void()> inAction);
    void RemoveTimer(sLONG inTimerID);
    // Ends a wait now, with no event (the next wait when none is under way).
    void Wake();

    // The next event, retained by the caller, waiting at most inTimeout (negative: without limit).
    // Main-loop items and due timers run meanwhile. Null when the time passed or Wake was called.
    VEvent* ReceiveNextEvent(std::chrono::milliseconds inTimeout);
    // The same for the first queued event the filter takes, the others staying queued in order:
    // eTake removes it, ePeek leaves it queued (still answered retained).
    enum EMatch { eSkip, eTake, ePeek };
    VEvent* ReceiveNextMatchingEvent(std::chrono::milliseconds inTimeout,
                                     const std::function<EMatch(const VEvent*)>& inFilter);
    // Runs the main-loop items and due timers; when none was there, waits at most inTimeout for one.
    // Answers how many ran.
    sLONG RunPendingItems(std::chrono::milliseconds inTimeout);

    bool HasPendingEvents() const;
    // Drops the queued events (tests).
    void FlushEvents();

private:
    VEventQueue();
    ~VEventQueue();
    using Clock = std::chrono::steady_clock;

    struct Timer {
        sLONG id;
        Clock::time_point due;
        std::chrono::milliseconds repeat;
        std::function<void()> action;
    };

    sLONG _RunDue();
    void _Signal();
    bool _TakeWoken();
    // Waits until woken, an event beyond the inKnownEvents queued, or the time point.
    void _Wait(Clock::time_point inUntil, bool inForever, size_t inKnownEvents = 0);

    mutable std::mutex fMutex;
    std::deque<VEvent*> fEvents;   // one reference each
    std::deque<std::function<void()>> fItems;
    std::vector<Timer> fTimers;
    sLONG fNextTimerID = 1;
    bool fWoken = false;
    int fWakeFD = -1;
};

}  // namespace qov
