// Type names of the desktop OS layer, for headers that only pass them around.
#pragma once

#include <cstdint>

namespace qov {
struct extended80;
}  // namespace qov

// A relocatable memory block: a pointer to the block's master pointer.
using Ptr = char*;
using Handle = char**;
