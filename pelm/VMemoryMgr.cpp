// Legacy handles over the desktop layer's memory handles.
#include "pelm/VMemoryMgr.h"

#include <cstring>

#include "platform/carbon/LegacyHandles.h"

namespace pelm {

Handle VMemoryMgr::NewHandle(const void* inData, int32_t inSize)
{
    if (inSize < 0)
        return nullptr;
    Handle handle = nouvhandle(inSize);
    if (handle != nullptr && inSize > 0 && inData != nullptr)
        std::memcpy(*handle, inData, size_t(inSize));
    return handle;
}

void VMemoryMgr::MakeRGB(uint32_t inColor, uint8_t& outFirst, uint8_t& outSecond, uint8_t& outThird)
{
    outFirst = uint8_t(inColor & 0xFF);
    outSecond = uint8_t((inColor >> 8) & 0xFF);
    outThird = uint8_t((inColor >> 16) & 0xFF);
}

}  // namespace pelm
