// The object and collection commands: language objects and collections are toolbox JSON objects
// and arrays.
#include <utility>
#include <vector>

#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/strings/VString.h"

// New object(name; value {; name; value ...}): a trailing name without a value is ignored, and a
// later pair of the same name wins.
void do_OBNew(runtimezqLink& link)
{
    std::vector<std::pair<qov::VString, qov::VJSONValue>> pairs;
    for (int32_t n = 1; n + 1 <= link.fCount; n += 2) {
        qov::VString name;
        GetStringParam(link, n, name);
        qov::VJSONValue value;
        GetParamJSONValue(link, n + 1, value);
        if (IsErrorPending(link))
            return;
        pairs.emplace_back(std::move(name), std::move(value));
    }
    qov::VRefPtr<qov::VJSONObject> object(new qov::VJSONObject, false);
    object->SetProperties(pairs);
    returnJSONObject(link, object.Get());
}
ZQ_COMMAND(do_OBNew, kSafe);

// New collection(value {; value ...}): the arguments in order; an undefined one is stored as null.
void do_NewJSONArray(runtimezqLink& link)
{
    qov::VRefPtr<qov::VJSONArray> collection(new qov::VJSONArray, false);
    for (int32_t n = 1; n <= link.fCount; ++n) {
        qov::VJSONValue value;
        GetParamJSONValue(link, n, value);
        if (IsErrorPending(link))
            return;
        collection->Push(value.IsUndefined() ? qov::VJSONValue::MakeNull() : value);
    }
    returnJSONArray(link, collection.Get());
}
ZQ_COMMAND(do_NewJSONArray, kSafe);
