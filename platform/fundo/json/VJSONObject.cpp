// JSON objects: ordered properties with a hashed index, stamps, implementation dispatch.
#include "platform/fundo/json/VJSONObject.h"

#include <cstring>
#include <new>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/json/IJSONObject.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONCloner.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/json/VJSONWriter.h"
#include "platform/fundo/json/VStorageLocker.h"

namespace qov {

std::atomic<sLONG> VJSONObject::sCount{0};

namespace {

// Below this many properties a linear search is cheaper than hashing.
constexpr size_t kJSONObjectIndexThreshold = 12;

size_t JSONObjectHashName(const VString& inName)
{
    // FNV-1a over the UTF-16 units: names are exact, so equal names are equal units.
    size_t hash = 1469598103934665603ULL;
    const UniChar* p = inName.GetCPointer();
    for (VIndex i = 0; i < inName.GetLength(); ++i) {
        hash ^= size_t(p[i]);
        hash *= 1099511628211ULL;
    }
    return hash;
}

bool JSONObjectSameName(const VString& a, const VString& b)
{
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.GetCPointer(), b.GetCPointer(), size_t(a.GetLength()) * sizeof(UniChar)) == 0;
}

}  // namespace

VJSONObject::VJSONObject()
{
    sCount.fetch_add(1, std::memory_order_relaxed);
}

VJSONObject::VJSONObject(IJSONObject* inImpl, bool inShared, VStorageLocker* inLocker)
    : fImpl(RetainRefCountable(inImpl))
{
    sCount.fetch_add(1, std::memory_order_relaxed);
    if (inLocker != nullptr)
        fLocker = RetainRefCountable(inLocker);
    else if (inShared)
        fLocker = new VStorageLocker();
}

void JSONReleaseIteratively(std::vector<VJSONValue>& ioValues)
{
    while (!ioValues.empty()) {
        VJSONValue value = std::move(ioValues.back());
        ioValues.pop_back();
        // Only a container this value holds alone dies with it; its values move to the list first.
        if (VJSONObject* object = value.GetObject(); object != nullptr && object->GetRefCount() == 1) {
            for (VJSONObject::Property& property : object->fProperties) {
                if (property.fValue.IsObject() || property.fValue.IsArray())
                    ioValues.push_back(std::move(property.fValue));
            }
        } else if (VJSONArray* array = value.GetArray(); array != nullptr && array->GetRefCount() == 1) {
            for (VJSONValue& element : array->fValues) {
                if (element.IsObject() || element.IsArray())
                    ioValues.push_back(std::move(element));
            }
        }
    }
}

VJSONObject::~VJSONObject()
{
    // Properties go first: their values may reach objects that still look at this one's impl.
    std::vector<VJSONValue> containers;
    for (Property& property : fProperties) {
        if (property.fValue.IsObject() || property.fValue.IsArray())
            containers.push_back(std::move(property.fValue));
    }
    fProperties.clear();
    fIndex.clear();
    JSONReleaseIteratively(containers);
    ReleaseRefCountable(&fImpl);
    ReleaseRefCountable(&fLocker);
    sCount.fetch_sub(1, std::memory_order_relaxed);
}

sLONG VJSONObject::_Find(const VString& inName) const
{
    if (fIndex.empty()) {
        for (size_t i = 0; i < fProperties.size(); ++i) {
            if (JSONObjectSameName(fProperties[i].fName, inName))
                return sLONG(i);
        }
        return -1;
    }
    const size_t mask = fIndex.size() - 1;
    for (size_t slot = JSONObjectHashName(inName) & mask;; slot = (slot + 1) & mask) {
        sLONG position = fIndex[slot];
        if (position < 0)
            return -1;
        if (JSONObjectSameName(fProperties[size_t(position)].fName, inName))
            return position;
    }
}

void VJSONObject::_Reindex()
{
    fIndex.clear();
    if (fProperties.size() < kJSONObjectIndexThreshold)
        return;
    // Load factor at most 1/2, so that probes stay short and an empty slot always exists.
    size_t size = 32;
    while (size < fProperties.size() * 2)
        size *= 2;
    fIndex.assign(size, -1);
    for (size_t i = 0; i < fProperties.size(); ++i)
        _IndexInsert(sLONG(i));
}

void VJSONObject::_IndexInsert(sLONG inPosition)
{
    const size_t mask = fIndex.size() - 1;
    size_t slot = JSONObjectHashName(fProperties[size_t(inPosition)].fName) & mask;
    while (fIndex[slot] >= 0)
        slot = (slot + 1) & mask;
    fIndex[slot] = inPosition;
}

VJSONValue VJSONObject::GetOwnProperty(const VString& inName) const
{
    sLONG position = _Find(inName);
    return position >= 0 ? fProperties[size_t(position)].fValue : VJSONValue();
}

void VJSONObject::SetOwnProperty(const VString& inName, const VJSONValue& inValue)
{
    sLONG position = _Find(inName);
    if (position >= 0) {
        Property& property = fProperties[size_t(position)];
        property.fValue = inValue;
        property.fStamp = ++fLastStamp;
        return;
    }
    fProperties.push_back(Property{inName, inValue, ++fLastStamp});
    if (!fIndex.empty() && fProperties.size() * 2 <= fIndex.size())
        _IndexInsert(sLONG(fProperties.size() - 1));
    else
        _Reindex();
}

bool VJSONObject::RemoveOwnProperty(const VString& inName)
{
    sLONG position = _Find(inName);
    if (position < 0)
        return false;
    // The value is destroyed after the list is consistent again: its release may reach this object.
    VJSONValue removed(std::move(fProperties[size_t(position)].fValue));
    fProperties.erase(fProperties.begin() + position);
    _Reindex();
    return true;
}

void VJSONObject::ClearOwnProperties()
{
    std::vector<Property> removed;
    removed.swap(fProperties);
    fIndex.clear();
}

VJSONValue VJSONObject::GetProperty(const VString& inName) const
{
    if (fImpl != nullptr) {
        VJSONValue value;
        if (fImpl->IJSON_GetProperty(this, inName, value) != kJSONObject_Default)
            return value;
    }
    return GetOwnProperty(inName);
}

bool VJSONObject::HasProperty(const VString& inName) const
{
    if (fImpl != nullptr) {
        VJSONValue value;
        if (fImpl->IJSON_GetProperty(this, inName, value) == kJSONObject_Done)
            return true;
    }
    return _Find(inName) >= 0;
}

bool VJSONObject::GetPropertyAsString(const VString& inName, VString& outText) const
{
    VJSONValue value = GetProperty(inName);
    if (!value.IsString())
        return false;
    outText = value.GetStringRef();
    return true;
}

bool VJSONObject::SetProperty(const VString& inName, const VJSONValue& inValue)
{
    if (fImpl != nullptr) {
        sLONG result = fImpl->IJSON_SetProperty(this, inName, inValue);
        if (result == kJSONObject_Done)
            return true;
        if (result == kJSONObject_Failed) {
            vThrowError(VE_JSON_CUSTOM_OBJECT_FAILED, inName);
            return false;
        }
    }
    try {
        SetOwnProperty(inName, inValue);
    } catch (const std::bad_alloc&) {
        vThrowError(VE_MEMORY_FULL);
        return false;
    }
    return true;
}

bool VJSONObject::SetProperties(const std::vector<std::pair<VString, VJSONValue>>& inProperties)
{
    for (const auto& property : inProperties) {
        if (!SetProperty(property.first, property.second))
            return false;
    }
    return true;
}

bool VJSONObject::RemoveProperty(const VString& inName)
{
    if (fImpl != nullptr) {
        sLONG result = fImpl->IJSON_RemoveProperty(this, inName);
        if (result != kJSONObject_Default)
            return result == kJSONObject_Done;
    }
    return RemoveOwnProperty(inName);
}

bool VJSONObject::Clear()
{
    if (fImpl != nullptr) {
        sLONG result = fImpl->IJSON_Clear(this);
        if (result != kJSONObject_Default)
            return result == kJSONObject_Done;
    }
    ClearOwnProperties();
    return true;
}

bool VJSONObject::IsEmpty() const
{
    return fImpl != nullptr ? fImpl->IJSON_IsEmpty(this) : fProperties.empty();
}

void VJSONObject::GetPropertyNames(std::vector<VString>& outNames) const
{
    outNames.clear();
    if (fImpl != nullptr && fImpl->IJSON_GetPropertyNames(outNames) != kJSONObject_Default)
        return;
    outNames.reserve(fProperties.size());
    for (const Property& property : fProperties)
        outNames.push_back(property.fName);
}

bool VJSONObject::GetPropertyByIndex(VIndex inIndex, VString& outName, VJSONValue& outValue) const
{
    if (inIndex < 0 || size_t(inIndex) >= fProperties.size())
        return false;
    outName = fProperties[size_t(inIndex)].fName;
    outValue = fProperties[size_t(inIndex)].fValue;
    return true;
}

uLONG VJSONObject::GetPropertyStamp(const VString& inName) const
{
    sLONG position = _Find(inName);
    return position >= 0 ? fProperties[size_t(position)].fStamp : 0;
}

void VJSONObject::TouchPropertyStamp(const VString& inName)
{
    sLONG position = _Find(inName);
    if (position >= 0)
        fProperties[size_t(position)].fStamp = ++fLastStamp;
}

OsType VJSONObject::GetBinarySignature() const
{
    return fImpl != nullptr ? fImpl->IJSON_GetBinarySignature() : 0;
}

void VJSONObject::SetStorageLocker(VStorageLocker* inLocker)
{
    CopyRefCountable(&fLocker, inLocker);
}

VError VJSONObject::CloneProperties(const VJSONObject* inSource, VJSONCloner& inCloner)
{
    if (inSource == nullptr)
        return VE_OK;
    std::vector<VString> names;
    inSource->GetPropertyNames(names);
    for (const VString& name : names) {
        VJSONValue clone;
        VError error = inCloner.CloneValue(inSource->GetProperty(name), clone);
        if (error != VE_OK)
            return error;
        if (!SetProperty(name, clone))
            return vGetLastError() != VE_OK ? vGetLastError() : VE_JSON_CUSTOM_OBJECT_FAILED;
    }
    return VE_OK;
}

VError VJSONObject::Stringify(VString& outText, uLONG inOptions) const
{
    VJSONWriter writer(inOptions);
    return writer.StringifyObject(this, outText);
}

void VJSONObject::GetDescription(VString& outText) const
{
    outText.Clear();
    if (fImpl != nullptr && fImpl->IJSON_GetDescription(outText) == kJSONObject_Done)
        return;
    VJSONValue self(const_cast<VJSONObject*>(this));
    self.GetString(outText);
}

}  // namespace qov
