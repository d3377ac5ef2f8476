// Deep copies of JSON values, with a hook that lets a subclass replace objects it knows.
#pragma once

#include <vector>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/json/VJSONValue.h"

namespace qov {

// Every object and array reached is copied; texts, numbers and dates are values already. Copies
// get no storage locker: a clone of a shared object is not shared. An object or array that
// contains itself is refused with VE_JSON_CYCLE (the copy would hold itself alive forever).
//
// For each object met, the cloner asks in this order:
//   1. DoResolveObject, the subclass's hook, which may answer the value that stands for the object;
//   2. when built with inCallImplementations, the object's implementation (IJSON_Clone);
//   3. otherwise it makes a new object on the same implementation with the properties cloned.
class VJSONCloner {
public:
    explicit VJSONCloner(bool inCallImplementations = true);
    virtual ~VJSONCloner();
    VJSONCloner(const VJSONCloner&) = delete;
    VJSONCloner& operator=(const VJSONCloner&) = delete;

    bool CallsImplementations() const { return fCallImplementations; }

    // Each sets outValue to the clone; on failure outValue is undefined and the error raised.
    VError CloneValue(const VJSONValue& inValue, VJSONValue& outValue);
    VError CloneObject(const VJSONObject* inObject, VJSONValue& outValue);
    VError CloneArray(const VJSONArray* inArray, VJSONValue& outValue);

protected:
    // kJSONObject_Done with outValue set: that value stands for the object in the copy (it is not
    // cloned further). kJSONObject_Failed with outError: the clone fails. kJSONObject_Default:
    // the object is cloned as usual.
    virtual sLONG DoResolveObject(const VJSONObject* inObject, VJSONValue& outValue, VError& outError);

private:
    VError _Clone(const VJSONValue& inValue, VJSONValue& outValue);
    VError _CloneObject(const VJSONObject* inObject, VJSONValue& outValue);
    VError _CloneArray(const VJSONArray* inArray, VJSONValue& outValue);
    VError _Enter(const void* inContainer);
    void _Leave() { fOpen.pop_back(); }
    VError _Finish(VError inError, VJSONValue& outValue);

    const bool fCallImplementations;
    std::vector<const void*> fOpen;   // objects and arrays being cloned, outermost first
};

}  // namespace qov
