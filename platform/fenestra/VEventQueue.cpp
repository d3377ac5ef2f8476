// The event queue and its eventfd wake-up.
#include "platform/fenestra/VEventQueue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/fenestra/VWindowMgr.h"

namespace qov {

VEventQueue* VEventQueue::Get()
{
    static VEventQueue queue;
    return &queue;
}

VEventQueue::VEventQueue()
{
    fWakeFD = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

VEventQueue::~VEventQueue()
{
    for (VEvent* event : fEvents)
        event->Release();
    if (fWakeFD >= 0)
        close(fWakeFD);
}

void VEventQueue::Wake()
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fWoken = true;
    }
    _Signal();
}

bool VEventQueue::_TakeWoken()
{
    std::lock_guard<std::mutex> lock(fMutex);
    return std::exchange(fWoken, false);
}

void VEventQueue::_Signal()
{
    const uint64_t one = 1;
    if (fWakeFD >= 0) {
        ssize_t written = write(fWakeFD, &one, sizeof one);
        (void)written;   // a full counter already wakes the reader
    }
}

void VEventQueue::PostEvent(VEvent* inEvent)
{
    if (inEvent == nullptr)
        return;
    inEvent->Retain();
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fEvents.push_back(inEvent);
    }
    _Signal();
}

void VEventQueue::PostToMainLoop(std::function<void()> inItem)
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fItems.push_back(std::move(inItem));
    }
    _Signal();
}

sLONG VEventQueue::AddTimer(std::chrono::milliseconds inDelay, std::chrono::milliseconds inRepeat,
                            std::function<void()> inAction)
{
    sLONG id;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        id = fNextTimerID++;
        fTimers.push_back(Timer{id, Clock::now() + inDelay, inRepeat, std::move(inAction)});
    }
    _Signal();
    return id;
}

void VEventQueue::RemoveTimer(sLONG inTimerID)
{
    std::lock_guard<std::mutex> lock(fMutex);
    std::erase_if(fTimers, [&](const Timer& t) { return t.id == inTimerID; });
}

sLONG VEventQueue::_RunDue()
{
    std::deque<std::function<void()>> items;
    std::vector<std::function<void()>> fired;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        items.swap(fItems);
        const Clock::time_point now = Clock::now();
        for (auto timer = fTimers.begin(); timer != fTimers.end();) {
            if (timer->due > now) {
                ++timer;
                continue;
            }
            fired.push_back(timer->action);
            if (timer->repeat.count() > 0) {
                timer->due = now + timer->repeat;
                ++timer;
            } else {
                timer = fTimers.erase(timer);
            }
        }
    }
    for (auto& item : items)
        item();
    for (auto& action : fired)
        action();
    return sLONG(items.size() + fired.size());
}

void VEventQueue::_Wait(Clock::time_point inUntil, bool inForever, size_t inKnownEvents)
{
    Clock::time_point until = inUntil;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fEvents.size() > inKnownEvents || !fItems.empty() || fWoken)
            return;
        for (const Timer& timer : fTimers)
            if (inForever || timer.due < until) {
                until = inForever ? timer.due : std::min(until, timer.due);
                inForever = false;
            }
    }
    int timeout = -1;
    if (!inForever) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        timeout = int(std::max<long long>(0, std::min<long long>(left + 1, 1 << 30)));
    }
    pollfd wait{fWakeFD, POLLIN, 0};
    while (poll(&wait, 1, timeout) < 0 && errno == EINTR) {
    }
    uint64_t count;
    while (read(fWakeFD, &count, sizeof count) > 0) {
    }
}

VEvent* VEventQueue::ReceiveNextEvent(std::chrono::milliseconds inTimeout)
{
    return ReceiveNextMatchingEvent(inTimeout, [](const VEvent*) { return eTake; });
}

VEvent* VEventQueue::ReceiveNextMatchingEvent(std::chrono::milliseconds inTimeout,
                                              const std::function<EMatch(const VEvent*)>& inFilter)
{
    const bool forever = inTimeout.count() < 0;
    const Clock::time_point deadline = forever ? Clock::time_point::max() : Clock::now() + inTimeout;
    for (;;) {
        _RunDue();
        VEvent* event = nullptr;
        size_t known = 0;
        {
            std::lock_guard<std::mutex> lock(fMutex);
            known = fEvents.size();
            for (auto queued = fEvents.begin(); queued != fEvents.end(); ++queued) {
                const EMatch match = inFilter(*queued);
                if (match == eSkip)
                    continue;
                event = *queued;
                if (match == eTake)
                    fEvents.erase(queued);
                else
                    event->Retain();
                break;
            }
        }
        if (event != nullptr) {
            VWindowMgr::NoteInputEvent(event);
            return event;
        }
        if (_TakeWoken() || (!forever && Clock::now() >= deadline))
            return nullptr;
        _Wait(deadline, forever, known);
    }
}

sLONG VEventQueue::RunPendingItems(std::chrono::milliseconds inTimeout)
{
    const bool forever = inTimeout.count() < 0;
    const Clock::time_point deadline = forever ? Clock::time_point::max() : Clock::now() + inTimeout;
    for (;;) {
        const sLONG ran = _RunDue();
        if (ran > 0 || _TakeWoken() || (!forever && Clock::now() >= deadline))
            return ran;
        _Wait(deadline, forever);
    }
}

bool VEventQueue::HasPendingEvents() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return !fEvents.empty();
}

void VEventQueue::FlushEvents()
{
    std::deque<VEvent*> events;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        events.swap(fEvents);
    }
    for (VEvent* event : events)
        event->Release();
}

}  // namespace qov
