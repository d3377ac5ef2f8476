// An event that tasks wait on until another task sets it.
#pragma once

#include <mutex>
#include <vector>

#include "platform/fundo/base/VObject.h"

namespace qov {

class VTask;

// Manual reset: once set it stays set, and lets every waiter through, until Reset. Any task may
// wait: a thread blocks, a fiber lets the other fibers run meanwhile. A wait also ends, unsignalled,
// when the waiting task is killed. Reference counted (a new event has one reference); it may also
// be a plain member.
class VSyncEvent : public VObject, public IRefCountable {
public:
    explicit VSyncEvent(bool inSet = false);
    ~VSyncEvent() override;
    VSyncEvent(const VSyncEvent&) = delete;
    VSyncEvent& operator=(const VSyncEvent&) = delete;

    // Waits at most inTimeoutMs (negative: no limit) for the event; true when it is set.
    bool Wait(sLONG inTimeoutMs = -1);
    // Sets the event and wakes every waiter.
    void Set();
    void Reset();
    bool IsSet() const;

    // The same wait, also ending (false) as soon as the waiting task has a message to execute.
    bool WaitOrMessage(sLONG inTimeoutMs);

private:
    bool _Wait(sLONG inTimeoutMs, bool inReturnOnMessage);
    void _RemoveWaiter(VTask* inTask);

    mutable std::mutex fMutex;
    bool fSet;
    std::vector<VTask*> fWaiters;   // each holds one reference while it waits
};

}  // namespace qov
