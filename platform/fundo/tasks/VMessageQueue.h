// The queue of messages waiting for one task, with its event and stamp.
#pragma once

#include <chrono>
#include <deque>
#include <mutex>

#include "platform/fundo/base/VObject.h"

namespace qov {

class VTask;
class VMessage;

// Each task owns one; others may keep a reference to it (to signal its task later) beyond the task's
// life: once the task has ended, posting fails and the event does nothing.
class VMessageQueue : public VObject, public IRefCountable {
public:
    // Queues a message for the task (one reference taken) and wakes the task. False when the task ended.
    bool Post(VMessage* inMessage);
    // Sets the queue's event: ends the task's WaitAndExecuteMessages and wakes its waits.
    void SetEvent();
    // Changes whenever a message arrives or the event is set.
    sLONG GetStamp() const;
    bool HasMessages() const;
    VIndex GetMessageCount() const;
    // The owning task, retained; null once it ended.
    VTask* RetainTask() const;

private:
    friend class VTask;
    using Clock = std::chrono::steady_clock;

    explicit VMessageQueue(VTask* inTask);
    ~VMessageQueue() override;

    VMessage* _RetainNext();              // the oldest message, taken out of the queue
    bool _TakeEvent();                    // answers whether the event was set, and clears it
    void _Detach();                       // the task ends: pending messages are abandoned
    bool _HasWaitedLongerThan(Clock::duration inDelay) const;

    mutable std::mutex fMutex;
    VTask* fTask;                         // not retained: the task owns the queue
    struct Entry {
        VMessage* fMessage;               // one reference
        Clock::time_point fPosted;
    };
    std::deque<Entry> fMessages;
    bool fEvent = false;
    sLONG fStamp = 0;
};

}  // namespace qov
