// The legacy toolbox's memory: handles made from bytes, and colours split into their bytes.
#pragma once

#include <cstdint>

#include "platform/carbon/Forward.h"

namespace pelm {

class VMemoryMgr {
public:
    // A new legacy handle holding a copy of the bytes; null when it cannot be allocated.
    static Handle NewHandle(const void* inData, int32_t inSize);
    // The three low bytes of a legacy colour, lowest first.
    static void MakeRGB(uint32_t inColor, uint8_t& outFirst, uint8_t& outSecond, uint8_t& outThird);
};

}  // namespace pelm
