// The reference-counted character block that VString and VInlineString share.
#pragma once

#include <atomic>

#include "platform/fundo/base/Types.h"

namespace qov {

// A block of UTF-16 units preceded by its reference count and capacity. A new block has a count of
// 1. The capacity counts the units available for text; one more unit is always allocated for the
// terminating zero. Blocks are only ever changed by an owner that holds the only reference.
class VStringBuffer {
public:
    // Null on memory shortage.
    static VStringBuffer* Create(VIndex capacity);

    void Retain() { fRefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    bool IsShared() const { return fRefCount.load(std::memory_order_acquire) > 1; }
    sLONG GetRefCount() const { return fRefCount.load(std::memory_order_relaxed); }
    VIndex GetCapacity() const { return fCapacity; }
    UniChar* GetData() { return reinterpret_cast<UniChar*>(this + 1); }
    const UniChar* GetData() const { return reinterpret_cast<const UniChar*>(this + 1); }

    // A private copy of the first `length` units with room for `capacity` units.
    VStringBuffer* Duplicate(VIndex length, VIndex capacity) const;

private:
    VStringBuffer(VIndex capacity) : fCapacity(capacity) {}
    ~VStringBuffer() = default;

    std::atomic<sLONG> fRefCount{1};
    VIndex fCapacity;
};

static_assert(sizeof(VStringBuffer) % alignof(UniChar) == 0, "characters follow the header");

}  // namespace qov
