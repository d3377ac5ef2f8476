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

void CopyChampOper(const champoper_runtime& from, champoper_runtime& to)
{
    if (&from == &to)
        return;
    to.kind = from.kind;
    to.flags = from.flags;
    switch (from.kind) {
        case 0:
            to.At(2) = from.At(2);
            break;
        case xcritere: {
            // Field number, table number, the number of relation steps and the steps, as far as
            // the record holds them.
            const int32_t steps = std::clamp<int32_t>(from.GetWord(6), 0, (int32_t(sizeof(champoper)) - 8) / 2);
            std::memcpy(to.Bytes() + 2, from.Bytes() + 2, 6 + size_t(steps) * 2);
            break;
        }
        case variab: {
            const uint8_t length = uint8_t(std::min<int32_t>(from.At(2), kRuntimeProcessVariableNameMax));
            to.At(2) = length;
            std::memcpy(to.Bytes() + 3, from.Bytes() + 3, length);
            to.SetLong(kRuntimeProcessVariableFirst, from.GetLong(kRuntimeProcessVariableFirst));
            to.At(kRuntimeProcessVariableByte) = from.At(kRuntimeProcessVariableByte);
            to.SetLong(kRuntimeProcessVariableSecond, from.GetLong(kRuntimeProcessVariableSecond));
            break;
        }
        case parametre:
            to.SetWord(2, from.GetWord(2));
            break;
        case tokenVariable:
            std::memcpy(to.Bytes() + 2, from.Bytes() + 2, sizeof(champoper) - 2);
            break;
        default:
            break;
    }
}
