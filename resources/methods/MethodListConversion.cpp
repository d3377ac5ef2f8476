// The project method list's older layout converted on load, and the byte swap of the stored list.
#include <cstring>
#include <vector>

#include "platform/carbon/LegacyHandles.h"
#include "resources/methods/VMethodList_resource.h"

using namespace qov;

namespace {

int16_t ReadWord(const uint8_t* inData)
{
    int16_t value;
    std::memcpy(&value, inData, sizeof(value));
    return value;
}

template <class T>
void SwapInPlace(uint8_t* ioData)
{
    T value;
    std::memcpy(&value, ioData, sizeof(T));
    if constexpr (sizeof(T) == 2)
        value = T(__builtin_bswap16(uint16_t(value)));
    else
        value = T(__builtin_bswap32(uint32_t(value)));
    std::memcpy(ioData, &value, sizeof(T));
}

}  // namespace

sWORD VMethodList_resource::ConvertTabProcV6Resource(Handle ioList, sLONG inVersion, bool)
{
    sLONG count = GetHandleSize(ioList) / kMethodRecordV6Size;
    std::vector<procrec> records(static_cast<size_t>(count));
    for (sLONG i = 0; i < count; ++i) {
        const auto* old = reinterpret_cast<const uint8_t*>(*ioList) + kMethodRecordV6Size * i;
        procrec& record = records[size_t(i)];
        std::memset(&record, 0, sizeof(record));
        uint8_t length = old[0] >= 32 ? 31 : old[0];
        record.name[0] = length;
        std::memcpy(record.name + 1, old + 1, 31);
        record.id = ReadWord(old + 32);
        uint8_t flags = old[34];
        record.owner = ReadWord(old + 38);
        record.access = ReadWord(old + 40);
        record.invisible = flags & 0x01;
        record.publishedSoap = (flags >> 1) & 1;
        record.publishedWsdl = (flags >> 2) & 1;
        record.publishedWeb = (flags & 0x08) ? 0 : 1;
        record.trashed = inVersion > 14 ? (flags >> 4) & 1 : 0;
        record.shared = inVersion > 15 ? (flags >> 6) & 1 : 0;
    }
    sWORD err = sethsize(ioList, kMethodListHeaderSize + kMethodRecordSize * count);
    if (err != noErr)
        return err;
    int16_t marker = kMethodListMarker, reserved = 0;
    int32_t stored = count;
    std::memcpy(*ioList, &marker, 2);
    std::memcpy(*ioList + 2, &reserved, 2);
    std::memcpy(*ioList + 4, &stored, 4);
    if (count > 0)
        std::memcpy(*ioList + kMethodListHeaderSize, records.data(), records.size() * sizeof(procrec));
    return 0;
}

void VMethodList_resource::ByteSwapResource(void* ioData, sLONG inSize, bool inFromForeign)
{
    auto* data = static_cast<uint8_t*>(ioData);
    if (inSize < kMethodListHeaderSize)
        return;
    int32_t before;
    std::memcpy(&before, data + 4, 4);
    SwapInPlace<int16_t>(data);
    SwapInPlace<int16_t>(data + 2);
    SwapInPlace<int32_t>(data + 4);
    int32_t after;
    std::memcpy(&after, data + 4, 4);
    int32_t count = inFromForeign ? after : before;
    // Never past the data, whatever the count says.
    sLONG room = (inSize - kMethodListHeaderSize) / kMethodRecordSize;
    if (count < 0 || count > room)
        count = room;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* record = data + kMethodListHeaderSize + kMethodRecordSize * i;
        SwapInPlace<int32_t>(record + offsetof(procrec, id));
        SwapInPlace<int32_t>(record + offsetof(procrec, owner));
        SwapInPlace<int32_t>(record + offsetof(procrec, access));
        SwapInPlace<int16_t>(record + offsetof(procrec, restTable));
    }
}
