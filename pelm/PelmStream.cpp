// The legacy memory stream.
#include "pelm/PelmStream.h"

#include <cstring>

#include "pelm/PelmValues.h"

namespace pelm {

VMemoryStream::VMemoryStream(const void* inData, size_t inSize)
{
    const auto* bytes = static_cast<const uint8_t*>(inData);
    fBytes.assign(bytes, bytes + inSize);
}

int16_t VMemoryStream::PutData(const void* inData, size_t inSize)
{
    if (fPos + inSize > fBytes.size())
        fBytes.resize(fPos + inSize);
    if (inSize > 0)
        std::memcpy(fBytes.data() + fPos, inData, inSize);
    fPos += inSize;
    return kPelmNoErr;
}

int16_t VMemoryStream::GetData(void* outData, size_t inSize)
{
    if (inSize > fBytes.size() - fPos)
        return kPelmEndOfStream;
    if (inSize > 0)
        std::memcpy(outData, fBytes.data() + fPos, inSize);
    fPos += inSize;
    return kPelmNoErr;
}

}  // namespace pelm
