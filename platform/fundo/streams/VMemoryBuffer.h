// A growable byte buffer with an amortised growth policy: data pointer, used size and capacity.
#pragma once

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/fundo/base/Types.h"

namespace qov {

// The growth policy is given at construction: at least inInitialSize bytes at the first
// allocation, then the capacity is multiplied by inGrowFactor, never by more than inMaxIncrement
// bytes at a time (VMemoryBuffer(1024, 2, 1048576) is the usual amortised buffer). Failure to
// grow leaves the buffer as it was and answers false; nothing here throws.
class VMemoryBuffer {
public:
    explicit VMemoryBuffer(VSize inInitialSize = 0, VSize inGrowFactor = 2, VSize inMaxIncrement = 1048576)
        : fInitialSize(inInitialSize), fGrowFactor(inGrowFactor < 2 ? 2 : inGrowFactor), fMaxIncrement(inMaxIncrement)
    {
    }
    VMemoryBuffer(const VMemoryBuffer& other)
        : fInitialSize(other.fInitialSize), fGrowFactor(other.fGrowFactor), fMaxIncrement(other.fMaxIncrement)
    {
        PutDataAmortized(0, other.fData, other.fSize);
    }
    VMemoryBuffer(VMemoryBuffer&& other) noexcept
        : fInitialSize(other.fInitialSize), fGrowFactor(other.fGrowFactor), fMaxIncrement(other.fMaxIncrement),
          fData(std::exchange(other.fData, nullptr)),
          fSize(std::exchange(other.fSize, 0)),
          fCapacity(std::exchange(other.fCapacity, 0))
    {
    }
    VMemoryBuffer& operator=(const VMemoryBuffer& other)
    {
        if (this != &other) {
            fSize = 0;
            PutDataAmortized(0, other.fData, other.fSize);
        }
        return *this;
    }
    VMemoryBuffer& operator=(VMemoryBuffer&& other) noexcept
    {
        if (this != &other) {
            Clear();
            fData = std::exchange(other.fData, nullptr);
            fSize = std::exchange(other.fSize, 0);
            fCapacity = std::exchange(other.fCapacity, 0);
        }
        return *this;
    }
    ~VMemoryBuffer() { Clear(); }

    void* GetDataPtr() { return fData; }
    const void* GetDataPtr() const { return fData; }
    VSize GetDataSize() const { return fSize; }
    VSize GetAllocatedSize() const { return fCapacity; }
    bool IsEmpty() const { return fSize == 0; }

    // Frees the memory.
    void Clear()
    {
        std::free(fData);
        fData = nullptr;
        fSize = fCapacity = 0;
    }

    // Makes room for inSize bytes without changing the used size.
    bool Reserve(VSize inSize)
    {
        if (inSize <= fCapacity)
            return true;
        VSize newCapacity = fCapacity == 0 ? fInitialSize : fCapacity;
        while (newCapacity < inSize) {
            VSize grown = newCapacity * fGrowFactor;
            if (grown - newCapacity > fMaxIncrement && fMaxIncrement > 0)
                grown = newCapacity + fMaxIncrement;
            if (grown <= newCapacity)   // zero start or overflow
                grown = inSize;
            newCapacity = grown;
        }
        void* newData = std::realloc(fData, newCapacity);
        if (newData == nullptr)
            return false;
        fData = static_cast<char*>(newData);
        fCapacity = newCapacity;
        return true;
    }

    // Sets the used size; new bytes are zero.
    bool SetSize(VSize inSize)
    {
        if (!Reserve(inSize))
            return false;
        if (inSize > fSize)
            std::memset(fData + fSize, 0, inSize - fSize);
        fSize = inSize;
        return true;
    }

    // Writes inLength bytes at inOffset, growing the buffer; a gap past the end is zero-filled.
    bool PutDataAmortized(VSize inOffset, const void* inData, VSize inLength)
    {
        if (inLength == 0)
            return inOffset <= fSize || SetSize(inOffset);
        VSize end = inOffset + inLength;
        if (end < inOffset || !Reserve(end))
            return false;
        if (inOffset > fSize)
            std::memset(fData + fSize, 0, inOffset - fSize);
        std::memmove(fData + inOffset, inData, inLength);
        if (end > fSize)
            fSize = end;
        return true;
    }

    bool AddData(const void* inData, VSize inLength) { return PutDataAmortized(fSize, inData, inLength); }

    // Copies up to inLength bytes from inOffset; answers how many were copied.
    VSize GetData(VSize inOffset, void* outData, VSize inLength) const
    {
        if (inOffset >= fSize)
            return 0;
        VSize n = fSize - inOffset < inLength ? fSize - inOffset : inLength;
        std::memcpy(outData, fData + inOffset, n);
        return n;
    }

    // Replaces the content with a copy of the given bytes.
    bool SetData(const void* inData, VSize inLength)
    {
        fSize = 0;
        return PutDataAmortized(0, inData, inLength);
    }

    // Hands the block (allocated with malloc) to the caller, who frees it; the buffer is empty after.
    void* ForgetData(VSize* outSize = nullptr)
    {
        if (outSize)
            *outSize = fSize;
        fSize = fCapacity = 0;
        return std::exchange(fData, nullptr);
    }

    // Takes a block allocated with malloc.
    void AdoptData(void* inData, VSize inSize)
    {
        Clear();
        fData = static_cast<char*>(inData);
        fSize = fCapacity = inSize;
    }

private:
    VSize fInitialSize;
    VSize fGrowFactor;
    VSize fMaxIncrement;
    char* fData = nullptr;
    VSize fSize = 0;
    VSize fCapacity = 0;
};

}  // namespace qov
