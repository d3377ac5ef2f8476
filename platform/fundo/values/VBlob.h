// Binary values: the blob interface and the blob that keeps its bytes in memory.
#pragma once

#include <vector>

#include "platform/fundo/values/VValueSingle.h"

namespace qov {

// A sequence of bytes of a given size. Offsets start at 0.
class VBlob : public VValueSingle {
public:
    ValueKind GetValueKind() const override { return VK_BLOB; }
    VBlob* Clone() const override = 0;

    virtual VSize GetSize() const = 0;
    virtual VError SetSize(VSize inNewSize) = 0;   // new bytes are zero
    // Copies up to inMaxSize bytes from inOffset; outCopied tells how many. Reading past the end is an error.
    virtual VError GetData(void* outData, VSize inMaxSize, VSize inOffset = 0, VSize* outCopied = nullptr) const = 0;
    // Writes the bytes at inOffset, growing the blob when needed.
    virtual VError PutData(const void* inData, VSize inSize, VSize inOffset = 0) = 0;
    VError SetData(const void* inData, VSize inSize);  // replaces the whole content

    bool IsEmpty() const { return GetSize() == 0; }

    // A blob reads as text by its bytes taken as UTF-8, and is written from text the same way.
    void GetString(VString& outString) const override;
    void FromString(const VString& inString) override;
    // XML form: Base64 of the bytes.
    void GetXMLString(VString& outString, XMLStringOptions inOptions = XSO_Default) const override;
    bool FromXMLString(const VString& inString) override;
    void FromValue(const VValueSingle& inValue) override;

    CompareResult CompareToSameKind(const VValueSingle& inValue, bool inDiacritical = false) const override;

    // Stream form: 32-bit size, then the bytes.
    VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;
    VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;
};

// A blob whose bytes live in one owned memory block.
class VBlobWithPtr : public VBlob {
public:
    VBlobWithPtr() = default;
    VBlobWithPtr(const void* inData, VSize inSize);

    VBlobWithPtr* Clone() const override { return new VBlobWithPtr(*this); }

    VSize GetSize() const override { return fData.size(); }
    VError SetSize(VSize inNewSize) override;
    VError GetData(void* outData, VSize inMaxSize, VSize inOffset = 0, VSize* outCopied = nullptr) const override;
    VError PutData(const void* inData, VSize inSize, VSize inOffset = 0) override;

    const void* GetDataPtr() const { return fData.data(); }
    void* GetDataPtr() { return fData.data(); }

protected:
    void DoClear() override { fData.clear(); }

private:
    std::vector<uBYTE> fData;
};

}  // namespace qov
