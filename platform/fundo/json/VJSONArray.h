// The JSON array: an ordered list of JSON values, indexed from 0.
#pragma once

#include <atomic>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/json/VJSONValue.h"

namespace qov {

class VStorageLocker;

void JSONReleaseIteratively(std::vector<VJSONValue>& ioValues);

// Reference counted (a new array has one reference, its creator's). Operations that could grow
// the array answer false when memory runs short (the error is raised), leaving it as it was.
// Arrays are not locked internally: tasks that share one use its storage locker.
class VJSONArray : public VObject, public IRefCountable {
public:
    VJSONArray();
    // A given locker is shared (retained); otherwise inShared gives the array a locker of its own.
    explicit VJSONArray(bool inShared, VStorageLocker* inLocker = nullptr);
    VJSONArray(const VJSONArray&) = delete;
    VJSONArray& operator=(const VJSONArray&) = delete;

    // Number of JSON arrays alive in the process.
    static std::atomic<sLONG> sCount;

    size_t GetCount() const { return fValues.size(); }
    bool IsEmpty() const { return fValues.empty(); }
    // The element at a 0-based index; undefined outside.
    const VJSONValue& GetAt(size_t inIndex) const;
    const VJSONValue& operator[](size_t inIndex) const { return GetAt(inIndex); }

    // Replaces an element; an index past the end first grows the array with nulls.
    bool SetAt(size_t inIndex, const VJSONValue& inValue);
    bool Push(const VJSONValue& inValue);
    // Inserts before the index (at the end when past it).
    bool InsertAt(size_t inIndex, const VJSONValue& inValue);
    // Removes up to inCount elements from the index.
    void RemoveAt(size_t inIndex, size_t inCount = 1);
    void Clear();
    // New elements are null.
    bool Resize(size_t inCount);

    VStorageLocker* GetStorageLocker() const { return fLocker; }
    void SetStorageLocker(VStorageLocker* inLocker);   // retained
    bool IsShared() const { return fLocker != nullptr; }

    VError Stringify(VString& outText, uLONG inOptions = JSON_WithQuotes) const;

private:
    ~VJSONArray() override;
    friend void JSONReleaseIteratively(std::vector<VJSONValue>& ioValues);

    std::vector<VJSONValue> fValues;
    VStorageLocker* fLocker = nullptr;
};

}  // namespace qov
