// JSON arrays.
#include "platform/fundo/json/VJSONArray.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONWriter.h"
#include "platform/fundo/json/VStorageLocker.h"

namespace qov {

std::atomic<sLONG> VJSONArray::sCount{0};

namespace {

const VJSONValue& JSONArrayUndefined()
{
    static const VJSONValue sUndefined;
    return sUndefined;
}

// Runs a change that grows the array: running out of memory, or past the largest size, is raised
// and answered false.
template <class Change>
bool JSONArrayGrow(Change&& inChange)
{
    try {
        inChange();
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    vThrowError(VE_MEMORY_FULL);
    return false;
}

}  // namespace

VJSONArray::VJSONArray()
{
    sCount.fetch_add(1, std::memory_order_relaxed);
}

VJSONArray::VJSONArray(bool inShared, VStorageLocker* inLocker)
{
    sCount.fetch_add(1, std::memory_order_relaxed);
    if (inLocker != nullptr)
        fLocker = RetainRefCountable(inLocker);
    else if (inShared)
        fLocker = new VStorageLocker();
}

VJSONArray::~VJSONArray()
{
    std::vector<VJSONValue> containers;
    for (VJSONValue& element : fValues) {
        if (element.IsObject() || element.IsArray())
            containers.push_back(std::move(element));
    }
    fValues.clear();
    JSONReleaseIteratively(containers);
    ReleaseRefCountable(&fLocker);
    sCount.fetch_sub(1, std::memory_order_relaxed);
}

const VJSONValue& VJSONArray::GetAt(size_t inIndex) const
{
    return inIndex < fValues.size() ? fValues[inIndex] : JSONArrayUndefined();
}

bool VJSONArray::SetAt(size_t inIndex, const VJSONValue& inValue)
{
    if (inIndex >= fValues.max_size()) {
        vThrowError(VE_MEMORY_FULL);
        return false;
    }
    return JSONArrayGrow([&] {
        if (inIndex >= fValues.size()) {
            VJSONValue copy(inValue);   // inValue may be an element that the growth moves
            fValues.resize(inIndex + 1, VJSONValue(JSON_null));
            fValues[inIndex] = std::move(copy);
        } else {
            fValues[inIndex] = inValue;
        }
    });
}

bool VJSONArray::Push(const VJSONValue& inValue)
{
    return InsertAt(fValues.size(), inValue);
}

bool VJSONArray::InsertAt(size_t inIndex, const VJSONValue& inValue)
{
    return JSONArrayGrow([&] {
        VJSONValue copy(inValue);
        fValues.insert(fValues.begin() + std::ptrdiff_t(std::min(inIndex, fValues.size())), std::move(copy));
    });
}

void VJSONArray::RemoveAt(size_t inIndex, size_t inCount)
{
    if (inIndex >= fValues.size() || inCount == 0)
        return;
    size_t end = inCount > fValues.size() - inIndex ? fValues.size() : inIndex + inCount;
    // The removed values are released after the array is consistent: a release may reach it.
    std::vector<VJSONValue> removed(std::make_move_iterator(fValues.begin() + std::ptrdiff_t(inIndex)),
                                    std::make_move_iterator(fValues.begin() + std::ptrdiff_t(end)));
    fValues.erase(fValues.begin() + std::ptrdiff_t(inIndex), fValues.begin() + std::ptrdiff_t(end));
}

void VJSONArray::Clear()
{
    std::vector<VJSONValue> removed;
    removed.swap(fValues);
}

bool VJSONArray::Resize(size_t inCount)
{
    if (inCount < fValues.size()) {
        RemoveAt(inCount, fValues.size() - inCount);
        return true;
    }
    return JSONArrayGrow([&] { fValues.resize(inCount, VJSONValue(JSON_null)); });
}

void VJSONArray::SetStorageLocker(VStorageLocker* inLocker)
{
    CopyRefCountable(&fLocker, inLocker);
}

VError VJSONArray::Stringify(VString& outText, uLONG inOptions) const
{
    VJSONWriter writer(inOptions);
    return writer.StringifyArray(this, outText);
}

}  // namespace qov
