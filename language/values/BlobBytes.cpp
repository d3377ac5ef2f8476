// Bytes of blob values.
#include "language/values/BlobBytes.h"

#include <cstring>

#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"

int16_t GetByteInBlob(const champvar& blob, int32_t position, champvar& result)
{
    result.flags = 0;
    if (blob.typ != kCV_Blob) {
        result.typ = kCV_Undefined;
        return -2;
    }
    result.typ = kCV_LongInt;
    result.longint = 0;
    if (position < 0 || uint32_t(position) >= blob.blob.size || blob.blob.data == nullptr)
        return -7;
    result.longint = reinterpret_cast<const uint8_t*>(*blob.blob.data)[position];
    return 0;
}

int16_t SetByteInBlob(champvar& blob, int32_t position, const champvar& value)
{
    if (blob.typ != kCV_Blob)
        return -2;
    int32_t number = 0;
    if (!CVToLong(value, number, true))
        return -2;
    if (position < 0 || uint32_t(position) >= blob.blob.size || blob.blob.data == nullptr)
        return -7;
    reinterpret_cast<uint8_t*>(*blob.blob.data)[position] = uint8_t(uint32_t(number) & 0xFF);
    return 0;
}

int16_t SetBlobSize(champvar& blob, int32_t newSize, bool fill, uint8_t fillByte)
{
    if (blob.typ != kCV_Blob)
        return -2;
    if (newSize < 0)
        newSize = 0;
    const uint32_t oldSize = blob.blob.data ? blob.blob.size : 0;
    if (blob.blob.data == nullptr) {
        if (newSize == 0) {
            blob.blob.size = 0;
            return 0;
        }
        blob.blob.data = nouvhandle(newSize);
        if (blob.blob.data == nullptr) {
            blob.blob.size = 0;
            return -3;
        }
    } else if (sethsize(blob.blob.data, newSize) != 0) {
        return -3;
    }
    if (fill && uint32_t(newSize) > oldSize)
        std::memset(reinterpret_cast<uint8_t*>(*blob.blob.data) + oldSize, fillByte, size_t(uint32_t(newSize) - oldSize));
    blob.blob.size = uint32_t(newSize);
    return 0;
}
