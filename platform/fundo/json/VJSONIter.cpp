// Iterators over arrays and objects, and the scoped use of shared storage, as custom JSON objects.
#include "platform/fundo/json/VJSONIter.h"

#include <algorithm>

#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VStorageLocker.h"

namespace qov {

VJSONIter::VJSONIter(VJSONArray* inArray, sLONG inBegin, sLONG inEnd, bool inNoEnd) : fArray(RetainRefCountable(inArray))
{
    _SetRange(inArray != nullptr ? sLONG(std::min<size_t>(inArray->GetCount(), size_t(MaxLongInt))) : 0, inBegin, inEnd,
              inNoEnd);
}

VJSONIter::VJSONIter(VJSONObject* inObject, sLONG inBegin, sLONG inEnd, bool inNoEnd)
{
    if (inObject != nullptr)
        inObject->GetPropertyNames(fNames);
    _SetRange(sLONG(fNames.size()), inBegin, inEnd, inNoEnd);
}

VJSONIter::~VJSONIter()
{
    ReleaseRefCountable(&fArray);
}

VJSONIter* VJSONIter::Create(const VJSONValue& inSubject, sLONG inBegin, sLONG inEnd, bool inNoEnd)
{
    if (inSubject.GetArray() != nullptr)
        return new VJSONIter(inSubject.GetArray(), inBegin, inEnd, inNoEnd);
    if (inSubject.GetObject() != nullptr)
        return new VJSONIter(inSubject.GetObject(), inBegin, inEnd, inNoEnd);
    return nullptr;
}

void VJSONIter::_SetRange(sLONG inCount, sLONG inBegin, sLONG inEnd, bool inNoEnd)
{
    // Negative positions count from the end; an array's end is checked again at each step,
    // since the array may change while it is walked.
    fNext = inBegin < 0 ? std::max<sLONG>(0, inCount + inBegin) : inBegin;
    fNoEnd = inNoEnd;
    fEnd = inNoEnd ? 0 : (inEnd < 0 ? std::max<sLONG>(0, inCount + inEnd) : inEnd);
}

bool VJSONIter::Next(VJSONValue& outValue)
{
    outValue.SetUndefined();
    const sLONG count =
        fArray != nullptr ? sLONG(std::min<size_t>(fArray->GetCount(), size_t(MaxLongInt))) : sLONG(fNames.size());
    const sLONG end = fNoEnd ? count : std::min(fEnd, count);
    if (fNext >= end)
        return false;
    fLast = fNext++;
    if (fArray != nullptr)
        outValue = fArray->GetAt(size_t(fLast));
    else
        outValue.SetString(fNames[size_t(fLast)]);
    return true;
}

VJSONObject* VJSONIter::MakeObject()
{
    return new VJSONObject(this);
}

VJSONIter* VJSONIter::Cast(const VJSONObject* inObject)
{
    return inObject != nullptr ? dynamic_cast<VJSONIter*>(inObject->GetImpl()) : nullptr;
}

sLONG VJSONIter::IJSON_GetDescription(VString& outText) const
{
    outText = "[object Iterator]";
    return kJSONObject_Done;
}

// ----- VJSONSharedLocker

VJSONSharedLocker::VJSONSharedLocker(const VJSONValue& inShared, VStorageLocker* inLocker)
    : fValue(inShared), fLocker(RetainRefCountable(inLocker))
{
    fLocker->Use();
}

VJSONSharedLocker::~VJSONSharedLocker()
{
    EndUse();
}

VJSONSharedLocker* VJSONSharedLocker::Create(const VJSONValue& inShared)
{
    VStorageLocker* locker = nullptr;
    if (inShared.GetObject() != nullptr)
        locker = inShared.GetObject()->GetStorageLocker();
    else if (inShared.GetArray() != nullptr)
        locker = inShared.GetArray()->GetStorageLocker();
    return locker != nullptr ? new VJSONSharedLocker(inShared, locker) : nullptr;
}

void VJSONSharedLocker::EndUse()
{
    if (fLocker != nullptr) {
        fLocker->EndUse();
        ReleaseRefCountable(&fLocker);
        fValue.SetUndefined();
    }
}

VJSONObject* VJSONSharedLocker::MakeObject()
{
    return new VJSONObject(this);
}

VJSONSharedLocker* VJSONSharedLocker::Cast(const VJSONObject* inObject)
{
    return inObject != nullptr ? dynamic_cast<VJSONSharedLocker*>(inObject->GetImpl()) : nullptr;
}

}  // namespace qov
