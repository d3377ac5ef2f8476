// The reference to a variable or an array element: scope, name and element indexes.
#pragma once

#include <cstdint>

struct vardef {
    uint8_t scope;      // 0 local, 1 process, 2 interprocess
    uint8_t name[256];  // length-prefixed, as stored in tokens
    int32_t first;      // element index, -1 for none
    int32_t second;     // second index of a two-dimensional element, -1 for none
};

struct champoper;

// The definition of a variable token: kinds 9, 26 and 35 as written in code (no element index)
// and kind 42 (scope, indexes, frame and name). The token's frame goes to identifier when asked.
// False for any other token.
bool GetVarDef(const champoper* token, vardef* definition, uint32_t* identifier = nullptr);
void copy_vardef(const vardef& source, vardef& destination);
