// The JSON object: properties in the order they were first set, with a change stamp per property.
#pragma once

#include <atomic>
#include <utility>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/json/VJSONValue.h"

namespace qov {

class IJSONObject;
class VStorageLocker;

// Releases values whose containers may nest very deep: a container about to die hands its values
// to the loop instead of releasing them from its destructor, so the stack stays flat however deep
// the structure is.
void JSONReleaseIteratively(std::vector<VJSONValue>& ioValues);

// Reference counted (a new object has one reference, its creator's). Property names are exact:
// two names are the same property when their UTF-16 units are equal. Setting an existing property
// keeps its place; removing one closes the gap.
//
// Each property carries a stamp that changes whenever the property is set or touched, so that a
// holder can tell whether it changed since it last looked: stamps come from one counter per
// object, so a property removed and set again never gets back an old stamp.
//
// An object may have an implementation (IJSONObject) that serves its properties and its other
// operations first, and a storage locker shared with the objects and arrays it was created with.
// Objects are not locked internally: tasks that share one use its storage locker.
class VJSONObject : public VObject, public IRefCountable {
public:
    VJSONObject();
    // An object on an implementation (retained; may be null). A given locker is shared (retained);
    // otherwise inShared gives the object a new locker of its own.
    explicit VJSONObject(IJSONObject* inImpl, bool inShared = false, VStorageLocker* inLocker = nullptr);
    VJSONObject(const VJSONObject&) = delete;
    VJSONObject& operator=(const VJSONObject&) = delete;

    // Number of JSON objects alive in the process.
    static std::atomic<sLONG> sCount;

    // --- Properties (through the implementation when there is one)
    // Undefined when absent.
    VJSONValue GetProperty(const VString& inName) const;
    bool HasProperty(const VString& inName) const;
    // True and the text only when the property exists and is a JSON string.
    bool GetPropertyAsString(const VString& inName, VString& outText) const;
    // False when the implementation refuses (its error raised).
    bool SetProperty(const VString& inName, const VJSONValue& inValue);
    // Sets the pairs in order, as many SetProperty calls: a later pair of the same name wins.
    bool SetProperties(const std::vector<std::pair<VString, VJSONValue>>& inProperties);
    bool RemoveProperty(const VString& inName);
    bool Clear();
    bool IsEmpty() const;
    void GetPropertyNames(std::vector<VString>& outNames) const;

    // --- Own properties, in order, by 0-based position
    VIndex GetPropertyCount() const { return VIndex(fProperties.size()); }
    bool GetPropertyByIndex(VIndex inIndex, VString& outName, VJSONValue& outValue) const;
    const VString& GetPropertyNameAt(VIndex inIndex) const { return fProperties[size_t(inIndex)].fName; }
    const VJSONValue& GetPropertyValueAt(VIndex inIndex) const { return fProperties[size_t(inIndex)].fValue; }

    // --- Stamps: 0 for an absent property. Touching an absent property does nothing.
    uLONG GetPropertyStamp(const VString& inName) const;
    void TouchPropertyStamp(const VString& inName);

    // --- Implementation and sharing
    IJSONObject* GetImpl() const { return fImpl; }
    // The implementation's binary signature, 0 without one.
    OsType GetBinarySignature() const;
    VStorageLocker* GetStorageLocker() const { return fLocker; }
    void SetStorageLocker(VStorageLocker* inLocker);   // retained
    bool IsShared() const { return fLocker != nullptr; }

    // Sets into this object a deep clone of each property of another one.
    VError CloneProperties(const VJSONObject* inSource, VJSONCloner& inCloner);

    // Compact (or formatted) JSON text; errors are raised too.
    VError Stringify(VString& outText, uLONG inOptions = JSON_WithQuotes) const;
    // What a debugging tool shows: the implementation's description, else the compact JSON text.
    void GetDescription(VString& outText) const;

    // Own-property operations, for implementations that keep their data in the object's properties.
    VJSONValue GetOwnProperty(const VString& inName) const;
    void SetOwnProperty(const VString& inName, const VJSONValue& inValue);
    bool RemoveOwnProperty(const VString& inName);
    void ClearOwnProperties();

private:
    ~VJSONObject() override;
    friend void JSONReleaseIteratively(std::vector<VJSONValue>& ioValues);

    struct Property {
        VString fName;
        VJSONValue fValue;
        uLONG fStamp;
    };

    sLONG _Find(const VString& inName) const;
    void _Reindex();
    void _IndexInsert(sLONG inPosition);

    std::vector<Property> fProperties;
    // Open-addressing table of positions in fProperties (-1 for an empty slot), built once the
    // object has enough properties for a linear search to cost more than hashing.
    std::vector<sLONG> fIndex;
    IJSONObject* fImpl = nullptr;
    VStorageLocker* fLocker = nullptr;
    uLONG fLastStamp = 0;
};

// Walks an object's own properties in their order.
class VJSONPropertyConstOrderedIterator {
public:
    explicit VJSONPropertyConstOrderedIterator(const VJSONObject* inObject) : fObject(inObject) {}
    bool IsValid() const { return fObject != nullptr && fPosition < fObject->GetPropertyCount(); }
    VJSONPropertyConstOrderedIterator& operator++()
    {
        ++fPosition;
        return *this;
    }
    const VString& GetName() const { return fObject->GetPropertyNameAt(fPosition); }
    const VJSONValue& GetValue() const { return fObject->GetPropertyValueAt(fPosition); }

private:
    const VJSONObject* fObject;
    VIndex fPosition = 0;
};

}  // namespace qov
