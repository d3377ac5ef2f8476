// Making run-time tokens from stored ones.
#include "language/syntax/RuntimeToken.h"

#include <algorithm>
#include <cstring>

#include "language/syntax/VarDef.h"

void CopyChampOper(const champoper& token, champoper_runtime& runtime, const vardef* definition, uint32_t identifier)
{
    if (&token == &runtime && token.kind == tokenVariable)
        return;
    const uint8_t kind = token.kind;
    if (kind != variab && kind != localvar && kind != globglobvar) {
        // The source may be the target itself: memmove keeps that safe.
        std::memmove(&runtime, &token, sizeof(champoper));
        if (kind != tokenVariable)
            runtime.flags = 1;
        return;
    }
    vardef own;
    if (definition == nullptr) {
        GetVarDef(&token, &own);
        definition = &own;
    }
    // Copy what is needed before the record is overwritten: token and runtime may be one record.
    const uint8_t scope = definition->scope;
    const int32_t first = definition->first;
    const int32_t second = definition->second;
    uint8_t name[256];
    const uint8_t length = uint8_t(std::min<int32_t>(definition->name[0], kRuntimeTokenNameMax));
    name[0] = length;
    std::memcpy(name + 1, definition->name + 1, length);

    std::memset(&runtime, 0, sizeof(champoper));
    runtime.kind = tokenVariable;
    runtime.flags = 1;
    runtime.At(2) = scope;
    runtime.SetLong(4, first);
    runtime.SetLong(8, second);
    std::memcpy(runtime.Bytes() + 12, &identifier, 4);
    std::memcpy(runtime.Bytes() + kRuntimeTokenNameOffset, name, size_t(length) + 1);
}
