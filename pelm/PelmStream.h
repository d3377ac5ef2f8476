// The legacy toolbox's streams: a growable memory stream with long and block reads and writes in
// the processor's byte order, answering legacy error codes.
#pragma once

#include <cstdint>
#include <vector>

namespace pelm {

class VStream {
public:
    virtual ~VStream() = default;
    int16_t PutLong(int32_t inValue) { return PutData(&inValue, sizeof(inValue)); }
    int16_t GetLong(int32_t& outValue) { return GetData(&outValue, sizeof(outValue)); }
    virtual int16_t PutData(const void* inData, size_t inSize) = 0;
    // Reads exactly inSize bytes, or answers the end of the stream.
    virtual int16_t GetData(void* outData, size_t inSize) = 0;
};

class VMemoryStream : public VStream {
public:
    VMemoryStream() = default;
    VMemoryStream(const void* inData, size_t inSize);
    int16_t PutData(const void* inData, size_t inSize) override;
    int16_t GetData(void* outData, size_t inSize) override;
    const std::vector<uint8_t>& GetBytes() const { return fBytes; }
    void Rewind() { fPos = 0; }

private:
    std::vector<uint8_t> fBytes;
    size_t fPos = 0;
};

}  // namespace pelm
