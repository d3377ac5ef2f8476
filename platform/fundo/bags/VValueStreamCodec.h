// The value layout shared by the packed dictionary and value bag stream forms (see VPackedDictionary.h).
#pragma once

#include <memory>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/streams/VStream.h"

namespace qov {

class VValueSingle;

namespace ValueStreamCodec {

// Upper bound of every count in the stored forms; larger counts are taken as damaged data.
constexpr uLONG kMaxCount = 1000000;

// Makes a stream little-endian for a scope (whatever the host), and puts its byte order back after.
class StLittleEndian {
public:
    explicit StLittleEndian(VStream* inStream) : fStream(inStream), fSavedSwap(inStream->NeedSwap())
    {
        inStream->SetLittleEndian();
    }
    ~StLittleEndian() { fStream->SetNeedSwap(fSavedSwap); }
    StLittleEndian(const StLittleEndian&) = delete;
    StLittleEndian& operator=(const StLittleEndian&) = delete;

private:
    VStream* fStream;
    bool fSavedSwap;
};

constexpr uLONG Swap32(uLONG inValue)
{
    return (inValue >> 24) | ((inValue >> 8) & 0xFF00u) | ((inValue << 8) & 0xFF0000u) | (inValue << 24);
}

// Reads the head of a stored form: its magic number, which also tells the byte order it was
// written in (the stream follows it), then the u16 version and the u16 flags. A foreign magic
// number fails with inBadData.
VError ReadHead(VStream* ioStream, uLONG inMagic, VError inBadData, uWORD& outVersion, uWORD& outFlags);

// u16 kind, u8 flags (bit 0 null), payload by kind. Fails with VE_VALUE_KIND_MISMATCH for kinds
// without a stored form.
VError WriteValue(VStream* ioStream, const VValueSingle& inValue);
// Reads one value into a new object; on bad data the stream's error is set and outValue is null.
VError ReadValue(VStream* ioStream, std::unique_ptr<VValueSingle>& outValue);

}  // namespace ValueStreamCodec

}  // namespace qov
