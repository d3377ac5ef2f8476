// The reference to a variable or an array element: scope, name and element indexes.
#pragma once

#include <cstdint>

struct vardef {
    uint8_t scope;      // 0 local, 1 process, 2 interprocess
    uint8_t name[256];  // length-prefixed, as stored in tokens
    int32_t first;      // element index, -1 for none
    int32_t second;     // second index of a two-dimensional element, -1 for none
};
