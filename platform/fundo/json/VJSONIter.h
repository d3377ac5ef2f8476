// Iteration over an array's elements or an object's property names, as a custom JSON object.
#pragma once

#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/json/IJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"

namespace qov {

// Walks the positions from the begin index up to, not including, the end index. A negative begin
// counts from the end (-1 is the last position) and is clamped to 0; without an end (inNoEnd), or
// with an end past the last position, the walk runs to the last position. A negative end counts
// from the end too.
//
// Over an array, each step gives the element at the position, read when the step is taken, so
// changes made to the array meanwhile are seen (an array that shrinks ends the walk early).
// Over an object, each step gives a property name as a text, from the names the object had when
// the iterator was made.
//
// The iterator is the implementation of a JSON object (MakeObject), so that scripts can hold it.
class VJSONIter : public VObject, public IJSONObject {
public:
    VJSONIter(VJSONArray* inArray, sLONG inBegin, sLONG inEnd, bool inNoEnd);
    VJSONIter(VJSONObject* inObject, sLONG inBegin, sLONG inEnd, bool inNoEnd);
    // Over an object or an array value; null for any other value.
    static VJSONIter* Create(const VJSONValue& inSubject, sLONG inBegin, sLONG inEnd, bool inNoEnd);

    // The next value; false (and outValue undefined) when the walk is over.
    bool Next(VJSONValue& outValue);
    // Position of the value given by the last Next, -1 before the first.
    sLONG GetPosition() const { return fLast; }

    // A new object whose implementation is this iterator (one reference for the caller).
    VJSONObject* MakeObject();
    // The iterator behind an object, or null.
    static VJSONIter* Cast(const VJSONObject* inObject);

    sLONG IJSON_GetDescription(VString& outText) const override;

private:
    ~VJSONIter() override;
    void _SetRange(sLONG inCount, sLONG inBegin, sLONG inEnd, bool inNoEnd);

    VJSONArray* fArray = nullptr;        // retained
    std::vector<VString> fNames;         // the object's names when made
    sLONG fNext = 0;
    sLONG fEnd = 0;
    bool fNoEnd = true;
    sLONG fLast = -1;
};

// Keeps a shared object or collection in use (its storage locker's Use) from its creation until
// EndUse, as the implementation of a JSON object that scripts hold.
class VJSONSharedLocker : public VObject, public IJSONObject {
public:
    // The value must be a shared object or array; Create answers null otherwise.
    static VJSONSharedLocker* Create(const VJSONValue& inShared);

    // Ends the use (once) and lets go of the value.
    void EndUse();
    bool IsInUse() const { return fLocker != nullptr; }
    const VJSONValue& GetValue() const { return fValue; }

    VJSONObject* MakeObject();
    static VJSONSharedLocker* Cast(const VJSONObject* inObject);

private:
    VJSONSharedLocker(const VJSONValue& inShared, VStorageLocker* inLocker);
    ~VJSONSharedLocker() override;

    VJSONValue fValue;
    VStorageLocker* fLocker;   // retained while in use
};

}  // namespace qov
