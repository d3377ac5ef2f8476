// The object commands: language objects are toolbox JSON objects.
#include <utility>
#include <vector>

#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/RuntimeZqLink.h"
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
