// Variable definitions from variable tokens.
#include "language/syntax/VarDef.h"

#include <algorithm>
#include <cstring>

#include "language/syntax/Formula.h"

bool GetVarDef(const champoper* token, vardef* definition, uint32_t* identifier)
{
    if (token == nullptr || definition == nullptr)
        return false;
    switch (token->kind) {
        case variab: case localvar: case globglobvar:
            definition->scope = token->kind == localvar ? 0 : (token->kind == variab ? 1 : 2);
            std::memcpy(definition->name, token->Bytes() + 2, size_t(token->At(2)) + 1);
            definition->first = -1;
            definition->second = -1;
            if (identifier != nullptr)
                *identifier = 0;
            return true;
        case tokenVariable: {
            definition->scope = token->At(2);
            definition->first = token->GetLong(4);
            definition->second = token->GetLong(8);
            const uint8_t length = std::min<uint8_t>(token->At(16), uint8_t(sizeof(champoper) - 17));
            definition->name[0] = length;
            std::memcpy(definition->name + 1, token->Bytes() + 17, length);
            if (identifier != nullptr)
                std::memcpy(identifier, token->Bytes() + 12, 4);
            return true;
        }
        default:
            return false;
    }
}

void copy_vardef(const vardef& source, vardef& destination)
{
    destination.scope = source.scope;
    std::memcpy(destination.name, source.name, size_t(source.name[0]) + 1);
    destination.first = source.first;
    destination.second = source.second;
}
