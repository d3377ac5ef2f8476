// State that follows "the current task": the fiber that runs, not the thread that carries it.
#pragma once

#include <memory>

#include "platform/fundo/base/VObject.h"

namespace qov {

// One slot per service that keeps per-task state. The service creates its object on first use.
enum class ETaskLocalSlot : int {
    ErrorContext = 0,   // the task's error stack
    IntlMgr,            // the task's international settings
    TaskData,           // keyed task data
    Logger,             // per-task logging context
    Reserved1,
    Reserved2,
    Count
};

// A block of owned objects, one per slot. Each thread starts with a block of its own; the task
// manager installs the block of a fiber or task whenever it switches to it, so every service that
// reads Current() sees the running task's state.
class VTaskLocalStorage {
public:
    VTaskLocalStorage() = default;
    VTaskLocalStorage(const VTaskLocalStorage&) = delete;
    VTaskLocalStorage& operator=(const VTaskLocalStorage&) = delete;
    ~VTaskLocalStorage() = default;

    VObject* Get(ETaskLocalSlot slot) const { return fSlots[int(slot)].get(); }
    // Takes ownership; replaces (and deletes) what the slot held.
    void Set(ETaskLocalSlot slot, VObject* object) { fSlots[int(slot)].reset(object); }

    template <class T>
    T& GetOrCreate(ETaskLocalSlot slot)
    {
        VObject* object = Get(slot);
        if (object == nullptr) {
            object = new T();
            Set(slot, object);
        }
        return *static_cast<T*>(object);
    }

    // The block of the running task (never null).
    static VTaskLocalStorage& Current();
    // Installs the block of the task about to run; null goes back to the thread's own block.
    static void SetCurrent(VTaskLocalStorage* storage);

private:
    std::unique_ptr<VObject> fSlots[int(ETaskLocalSlot::Count)];
};

}  // namespace qov
