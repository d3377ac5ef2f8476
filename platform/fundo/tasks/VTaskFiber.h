// The machine context of one fiber of the main thread (not for code outside the task manager).
#pragma once

#include <memory>

#include "platform/fundo/base/Types.h"

namespace qov {

class VTask;

// Holds the suspended context of a cooperative task, or of the main fiber while another runs. The
// stack is allocated with a guard page below it, so an overflow faults instead of corrupting memory.
class VTaskFiber {
public:
    // The main thread's own fiber: no stack to allocate, its context is filled at the first switch.
    static std::unique_ptr<VTaskFiber> CreateForMainThread(VTask* inMain);
    // A new fiber that runs the task's body when first switched to. Null when the stack cannot be had.
    static std::unique_ptr<VTaskFiber> Create(VTask* inTask, VSize inStackSize);

    ~VTaskFiber();
    VTaskFiber(const VTaskFiber&) = delete;
    VTaskFiber& operator=(const VTaskFiber&) = delete;

    // The usable stack (above the guard page).
    const char* GetStackLow() const;
    VSize GetStackUsable() const;

    // Leaves the running fiber (inFrom) for inTo; returns when some fiber switches back to inFrom.
    // The caller has already made inTo the current task.
    static void Switch(VTask* inFrom, VTask* inTo);

    struct Impl;   // defined where the machine context library is known

private:
    explicit VTaskFiber(std::unique_ptr<Impl> inImpl);
    // Arrival in a fiber: closes the switch and stores the continuation (a context of the library,
    // passed untyped) of the fiber that was left.
    static void _Arrived(Impl* inSelf, void* ioLeftContext, bool inFirstEntry);
    std::unique_ptr<Impl> fImpl;
};

}  // namespace qov
