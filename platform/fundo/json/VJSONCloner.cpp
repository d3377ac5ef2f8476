// Deep copies of JSON values.
#include "platform/fundo/json/VJSONCloner.h"

#include <algorithm>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/json/IJSONObject.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONText.h"

namespace qov {

VJSONCloner::VJSONCloner(bool inCallImplementations) : fCallImplementations(inCallImplementations) {}

VJSONCloner::~VJSONCloner() = default;

sLONG VJSONCloner::DoResolveObject(const VJSONObject*, VJSONValue&, VError&)
{
    return kJSONObject_Default;
}

VError VJSONCloner::_Finish(VError inError, VJSONValue& outValue)
{
    if (inError != VE_OK)
        outValue.SetUndefined();
    return inError;
}

VError VJSONCloner::CloneValue(const VJSONValue& inValue, VJSONValue& outValue)
{
    VJSONValue clone;
    VError error = _Clone(inValue, clone);
    outValue = std::move(clone);
    return _Finish(error, outValue);
}

VError VJSONCloner::CloneObject(const VJSONObject* inObject, VJSONValue& outValue)
{
    VJSONValue clone;
    VError error = inObject != nullptr ? _CloneObject(inObject, clone) : VE_OK;
    if (inObject == nullptr)
        clone.SetObject(nullptr);
    outValue = std::move(clone);
    return _Finish(error, outValue);
}

VError VJSONCloner::CloneArray(const VJSONArray* inArray, VJSONValue& outValue)
{
    VJSONValue clone;
    VError error = inArray != nullptr ? _CloneArray(inArray, clone) : VE_OK;
    if (inArray == nullptr)
        clone.SetArray(nullptr);
    outValue = std::move(clone);
    return _Finish(error, outValue);
}

VError VJSONCloner::_Enter(const void* inContainer)
{
    return JSONEnterContainer(fOpen, inContainer);
}

VError VJSONCloner::_Clone(const VJSONValue& inValue, VJSONValue& outValue)
{
    if (inValue.IsObject() && inValue.GetObject() != nullptr)
        return _CloneObject(inValue.GetObject(), outValue);
    if (inValue.IsArray() && inValue.GetArray() != nullptr)
        return _CloneArray(inValue.GetArray(), outValue);
    outValue = inValue;   // scalars, and object or array values that hold none
    return VE_OK;
}

VError VJSONCloner::_CloneObject(const VJSONObject* inObject, VJSONValue& outValue)
{
    VError error = _Enter(inObject);
    if (error != VE_OK)
        return error;

    // 1. The subclass's hook.
    VError hookError = VE_OK;
    sLONG result = DoResolveObject(inObject, outValue, hookError);
    // 2. The implementation's own clone.
    if (result == kJSONObject_Default && fCallImplementations && inObject->GetImpl() != nullptr)
        result = inObject->GetImpl()->IJSON_Clone(inObject, *this, outValue, hookError);
    if (result == kJSONObject_Failed) {
        error = hookError != VE_OK ? hookError : vThrowError(VE_JSON_CUSTOM_OBJECT_FAILED);
    } else if (result == kJSONObject_Default) {
        // 3. A new object on the same implementation, its properties cloned.
        VJSONObject* clone = new VJSONObject(inObject->GetImpl());
        outValue.SetObject(clone);
        clone->Release();
        std::vector<VString> names;
        const bool own = inObject->GetImpl() == nullptr;
        if (!own)
            inObject->GetPropertyNames(names);
        const size_t count = own ? size_t(inObject->GetPropertyCount()) : names.size();
        for (size_t i = 0; i < count && error == VE_OK; ++i) {
            const VString& name = own ? inObject->GetPropertyNameAt(VIndex(i)) : names[i];
            VJSONValue property = own ? inObject->GetPropertyValueAt(VIndex(i)) : inObject->GetProperty(name);
            VJSONValue propertyClone;
            error = _Clone(property, propertyClone);
            if (error == VE_OK) {
                // Own properties go in directly: the implementation is shared with the source, and
                // a clone must not run its setters as if a script had written them.
                clone->SetOwnProperty(name, propertyClone);
            }
        }
    }
    _Leave();
    return error;
}

VError VJSONCloner::_CloneArray(const VJSONArray* inArray, VJSONValue& outValue)
{
    VError error = _Enter(inArray);
    if (error != VE_OK)
        return error;
    VJSONArray* clone = new VJSONArray();
    outValue.SetArray(clone);
    clone->Release();
    const size_t count = inArray->GetCount();
    if (!clone->Resize(count))
        error = vGetLastError() != VE_OK ? vGetLastError() : VE_MEMORY_FULL;
    for (size_t i = 0; i < count && error == VE_OK; ++i) {
        VJSONValue element;
        error = _Clone(inArray->GetAt(i), element);
        if (error == VE_OK)
            clone->SetAt(i, element);
    }
    _Leave();
    return error;
}

}  // namespace qov
