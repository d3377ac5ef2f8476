// Deep copies of values holding objects and collections.
#include "language/values/LanguageValue.h"

#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONCloner.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"

namespace {

bool CloneObjectElements(champvar& array, bool callImplementations)
{
    if (array.array.storage == nullptr)
        return true;
    for (int32_t i = 0; i <= array.array.count; ++i) {
        auto* cell = reinterpret_cast<qov::VJSONObject**>(GetArrayElementPtr(array, i));
        if (!CloneJSONObject(*cell, callImplementations))
            return false;
    }
    return true;
}

}  // namespace

bool CloneJSONObject(qov::VJSONObject*& cell, bool callImplementations)
{
    if (cell == nullptr)
        return true;
    qov::VJSONCloner cloner(callImplementations);
    qov::VJSONValue clone;
    const qov::VError err = cloner.CloneObject(cell, clone);
    qov::VJSONObject* object = clone.IsObject() ? clone.GetObject() : nullptr;
    qov::CopyRefCountable(&cell, object);
    return err == qov::VE_OK;
}

bool copycv_clone(const champvar& source, champvar& target, bool callImplementations)
{
    target.typ = kCV_Undefined;
    if (!copycv(source, target))
        return false;
    switch (target.typ) {
        case kCV_Object:
            return CloneJSONObject(target.object, callImplementations);
        case kCV_ObjectArray:
            return CloneObjectElements(target, callImplementations);
        case kCV_Collection: {
            if (target.collection == nullptr)
                return true;
            qov::VJSONCloner cloner(callImplementations);
            qov::VJSONValue clone;
            const qov::VError err = cloner.CloneArray(target.collection, clone);
            if (clone.IsArray())
                qov::CopyRefCountable(&target.collection, clone.GetArray());
            return err == qov::VE_OK;
        }
        case kCV_Array2D: {
            champvar row0;
            RowToCV(*reinterpret_cast<const ArrayRowRecord*>(*target.array.storage), row0);
            if (row0.typ != kCV_ObjectArray)
                return true;
            for (int32_t i = 0; i <= target.array.count; ++i) {
                champvar row;
                RowToCV(*reinterpret_cast<const ArrayRowRecord*>(GetArrayElementPtr(target, i)), row);
                if (row.array.count >= 0 && !CloneObjectElements(row, callImplementations))
                    return false;
            }
            return true;
        }
        default:
            return true;
    }
}
