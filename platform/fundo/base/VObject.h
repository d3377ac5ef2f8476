// The root of the toolbox's class tree, reference counting, and the smart pointer that holds it.
#pragma once

#include <atomic>
#include <utility>

#include "platform/fundo/base/Types.h"

namespace qov {

class VObject {
public:
    VObject() = default;
    VObject(const VObject&) = default;
    VObject& operator=(const VObject&) = default;
    virtual ~VObject() = default;
};

// Shared ownership by explicit count. A new object starts with a count of 1, held by its creator;
// the last Release deletes it. Retain and Release are safe from any thread.
class IRefCountable {
public:
    IRefCountable() = default;
    IRefCountable(const IRefCountable&) : fRefCount(1) {}
    IRefCountable& operator=(const IRefCountable&) { return *this; }

    sLONG Retain(const char* debugInfo = nullptr) const
    {
        return fRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    sLONG Release(const char* debugInfo = nullptr) const
    {
        sLONG count = fRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (count == 0)
            const_cast<IRefCountable*>(this)->DoOnRefCountZero();
        return count;
    }

    // Retains only an object still alive: false once its count reached zero, when a registry
    // that lists it (until its destructor takes it out) must skip it rather than revive it.
    bool TryRetain() const
    {
        sLONG count = fRefCount.load(std::memory_order_relaxed);
        while (count > 0)
            if (fRefCount.compare_exchange_weak(count, count + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
        return false;
    }

    sLONG GetRefCount() const { return fRefCount.load(std::memory_order_relaxed); }

protected:
    virtual ~IRefCountable() = default;
    // Called when the count drops to zero; deletes the object unless a subclass recycles it. Kept
    // out of line: inlined after a "new" of a class with another first base, the compiler takes
    // the deletion through this base for a deletion of a pointer it did not allocate.
    virtual void DoOnRefCountZero();

private:
    mutable std::atomic<sLONG> fRefCount{1};
};

template <class T>
inline T* RetainRefCountable(T* object)
{
    if (object)
        object->Retain();
    return object;
}

template <class T>
inline void ReleaseRefCountable(T** object)
{
    if (*object) {
        (*object)->Release();
        *object = nullptr;
    }
}

template <class T, class U>
inline void CopyRefCountable(T** dest, U* source)
{
    if (*dest != source) {
        RetainRefCountable(source);
        if (*dest)
            (*dest)->Release();
        *dest = source;
    }
}

// Holds one reference. Built from a raw pointer it retains it; use Adopt() (or the tag
// constructor) for a reference that the caller already owns, such as one from a Retain… call.
template <class T>
class VRefPtr {
public:
    struct AdoptTag {};

    VRefPtr() = default;
    VRefPtr(std::nullptr_t) {}
    explicit VRefPtr(T* object) : fObject(RetainRefCountable(object)) {}
    VRefPtr(T* object, AdoptTag) : fObject(object) {}
    // Kept for callers that say whether to retain: VRefPtr(p, false) adopts.
    VRefPtr(T* object, bool retain) : fObject(retain ? RetainRefCountable(object) : object) {}
    VRefPtr(const VRefPtr& other) : fObject(RetainRefCountable(other.fObject)) {}
    VRefPtr(VRefPtr&& other) noexcept : fObject(std::exchange(other.fObject, nullptr)) {}
    template <class U>
    VRefPtr(const VRefPtr<U>& other) : fObject(RetainRefCountable(other.Get())) {}
    ~VRefPtr() { ReleaseRefCountable(&fObject); }

    VRefPtr& operator=(const VRefPtr& other)
    {
        CopyRefCountable(&fObject, other.fObject);
        return *this;
    }
    VRefPtr& operator=(VRefPtr&& other) noexcept
    {
        if (this != &other) {
            ReleaseRefCountable(&fObject);
            fObject = std::exchange(other.fObject, nullptr);
        }
        return *this;
    }
    VRefPtr& operator=(T* object)
    {
        CopyRefCountable(&fObject, object);
        return *this;
    }
    VRefPtr& operator=(std::nullptr_t)
    {
        ReleaseRefCountable(&fObject);
        return *this;
    }

    static VRefPtr AdoptRef(T* object) { return VRefPtr(object, AdoptTag{}); }

    void Adopt(T* object)
    {
        if (fObject != object)
            ReleaseRefCountable(&fObject);
        fObject = object;
    }
    T* Forget() { return std::exchange(fObject, nullptr); }    // hands the reference to the caller
    T* Retain() const { return RetainRefCountable(fObject); }  // a new reference for the caller
    void Clear() { ReleaseRefCountable(&fObject); }

    T* Get() const { return fObject; }
    T* operator->() const { return fObject; }
    T& operator*() const { return *fObject; }
    explicit operator bool() const { return fObject != nullptr; }
    bool IsNull() const { return fObject == nullptr; }
    bool operator==(const VRefPtr& other) const { return fObject == other.fObject; }
    bool operator==(const T* other) const { return fObject == other; }

private:
    T* fObject = nullptr;
};

}  // namespace qov
