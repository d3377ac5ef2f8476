#include "platform/fundo/values/VBlob.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/fundo/crypto/VChecksum.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VXMLNumbers.h"

namespace qov {

namespace {

// The XML form is Base64 with "=" padding; a text written without its padding still reads, the
// padding being restored before decoding.
bool BlobFromBase64(const VString& inText, VMemoryBuffer& outData)
{
    std::string text = inText.ToUTF8();
    size_t digits = 0;
    bool padded = false;
    for (char c : text) {
        if (c == '=')
            padded = true;
        else if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            ++digits;
    }
    if (!padded && digits % 4 != 0)
        text.append(4 - digits % 4, '=');
    return VBase64::Decode(text.data(), text.size(), outData);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// VBlob

VError VBlob::SetData(const void* inData, VSize inSize)
{
    VError err = SetSize(0);
    if (err == VE_OK && inSize > 0)
        err = PutData(inData, inSize, 0);
    return err;
}

void VBlob::GetString(VString& outString) const
{
    std::string bytes(GetSize(), '\0');
    if (!bytes.empty())
        GetData(bytes.data(), bytes.size());
    outString.FromUTF8(bytes);
}

void VBlob::FromString(const VString& inString)
{
    std::string bytes = inString.ToUTF8();
    SetData(bytes.data(), bytes.size());
    _SetNullFlag(false);
}

void VBlob::GetXMLString(VString& outString, XMLStringOptions inOptions) const
{
    std::vector<uBYTE> bytes(GetSize());
    if (!bytes.empty())
        GetData(bytes.data(), bytes.size());
    VBase64::Encode(bytes.data(), bytes.size(), outString);
}

bool VBlob::FromXMLString(const VString& inString)
{
    VMemoryBuffer bytes;
    if (!BlobFromBase64(inString, bytes))
        return false;
    SetData(bytes.GetDataPtr(), bytes.GetDataSize());
    _SetNullFlag(false);
    return true;
}

void VBlob::FromValue(const VValueSingle& inValue)
{
    if (&inValue == this)
        return;
    if (inValue.IsNull()) {
        SetNull(true);
        return;
    }
    if (inValue.GetValueKind() == VK_BLOB) {
        const VBlob& other = static_cast<const VBlob&>(inValue);
        std::vector<uBYTE> bytes(other.GetSize());
        if (!bytes.empty())
            other.GetData(bytes.data(), bytes.size());
        SetData(bytes.data(), bytes.size());
        _SetNullFlag(false);
        return;
    }
    VValueSingle::FromValue(inValue);
}

CompareResult VBlob::CompareToSameKind(const VValueSingle& inValue, bool inDiacritical) const
{
    const VBlob& other = static_cast<const VBlob&>(inValue);
    std::vector<uBYTE> a(GetSize()), b(other.GetSize());
    if (!a.empty())
        GetData(a.data(), a.size());
    if (!b.empty())
        other.GetData(b.data(), b.size());
    return a < b ? CR_SMALLER : (b < a ? CR_BIGGER : CR_EQUAL);
}

VError VBlob::WriteToStream(VStream* ioStream, sLONG inParam) const
{
    VSize size = GetSize();
    if (size > 0x7FFFFFFF)
        return ioStream->SetError(VE_VALUE_CANNOT_CONVERT);
    std::vector<uBYTE> bytes(size);
    if (size > 0) {
        VError err = GetData(bytes.data(), size);
        if (err != VE_OK)
            return err;
    }
    ioStream->PutLong(sLONG(size));
    return ioStream->PutData(bytes.data(), size);
}

VError VBlob::ReadFromStream(VStream* ioStream, sLONG inParam)
{
    uLONG size = uLONG(ioStream->GetLong());
    if (ioStream->GetError() != VE_OK)
        return ioStream->GetError();
    // The size is checked against what the stream holds before anything is allocated.
    if (sLONG8(size) > ioStream->GetAvailableSize())
        return ioStream->SetError(VE_VALUE_STREAM_BAD_DATA);
    std::vector<uBYTE> bytes(size);
    VError err = size > 0 ? ioStream->GetData(bytes.data(), size) : VE_OK;
    if (err == VE_OK) {
        err = SetData(bytes.data(), size);
        _SetNullFlag(false);
    }
    return err;
}

// ---------------------------------------------------------------------------------------------
// VBlobWithPtr

VBlobWithPtr::VBlobWithPtr(const void* inData, VSize inSize)
{
    if (inSize > 0)
        fData.assign(static_cast<const uBYTE*>(inData), static_cast<const uBYTE*>(inData) + inSize);
}

VError VBlobWithPtr::SetSize(VSize inNewSize)
{
    try {
        fData.resize(inNewSize, 0);
    } catch (const std::bad_alloc&) {
        return VE_MEMORY_FULL;
    }
    return VE_OK;
}

VError VBlobWithPtr::GetData(void* outData, VSize inMaxSize, VSize inOffset, VSize* outCopied) const
{
    if (outCopied)
        *outCopied = 0;
    if (inOffset > fData.size())
        return VE_INVALID_PARAMETER;
    VSize n = std::min(inMaxSize, fData.size() - inOffset);
    if (n > 0)
        std::memcpy(outData, fData.data() + inOffset, n);
    if (outCopied)
        *outCopied = n;
    // Asking for more than is there is reported unless the caller wants the count.
    return (n < inMaxSize && outCopied == nullptr) ? VE_INVALID_PARAMETER : VE_OK;
}

VError VBlobWithPtr::PutData(const void* inData, VSize inSize, VSize inOffset)
{
    if (inSize == 0)
        return VE_OK;
    if (inOffset + inSize < inOffset)
        return VE_INVALID_PARAMETER;
    if (inOffset + inSize > fData.size()) {
        VError err = SetSize(inOffset + inSize);
        if (err != VE_OK)
            return err;
    }
    std::memcpy(fData.data() + inOffset, inData, inSize);
    _SetNullFlag(false);
    return VE_OK;
}

}  // namespace qov
