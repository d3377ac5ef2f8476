#include "platform/fundo/streams/VStream.h"

#include <bit>
#include <cstring>
#include <memory>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VValueSingle.h"

namespace qov {

namespace {

void VStreamSwapUnits(void* ioData, VSize inUnitSize, VIndex inCount)
{
    uBYTE* p = static_cast<uBYTE*>(ioData);
    for (VIndex i = 0; i < inCount; ++i, p += inUnitSize) {
        for (VSize a = 0, b = inUnitSize - 1; a < b; ++a, --b)
            std::swap(p[a], p[b]);
    }
}

// The value-returning reads: a value that cannot be read is 0, the error stays on the stream.
template <class T>
T StreamReadValue(VStream& ioStream, VError (VStream::*inGet)(T&))
{
    T value = 0;
    (ioStream.*inGet)(value);
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// VStream

VStream::VStream() = default;

VStream::~VStream() = default;

VError VStream::SetError(VError inError)
{
    if (inError != VE_OK && fError == VE_OK) {
        fError = inError;
        // The layer below (a file, a value) may have pushed this very error with its details
        // already; one entry on the stack is enough.
        if (vGetLastError() != inError)
            vThrowError(inError);
    }
    return fError;
}

VError VStream::ResetLastError()
{
    return std::exchange(fError, VE_OK);
}

void VStream::SetLittleEndian()
{
    fNeedSwap = std::endian::native != std::endian::little;
}

void VStream::SetBigEndian()
{
    fNeedSwap = std::endian::native != std::endian::big;
}

bool VStream::IsLittleEndian() const
{
    return (std::endian::native == std::endian::little) != fNeedSwap;
}

VError VStream::OpenReading()
{
    if (fIsReading || fIsWriting)
        return SetError(VE_STREAM_ALREADY_OPENED);
    fError = VE_OK;
    fPos = 0;
    VError err = DoOpenReading();
    if (err != VE_OK)
        return SetError(err);
    fIsReading = true;
    return VE_OK;
}

VError VStream::CloseReading()
{
    if (!fIsReading)
        return SetError(VE_STREAM_NOT_OPENED_FOR_READING);
    fIsReading = false;
    VError err = DoCloseReading();
    if (err != VE_OK)
        SetError(err);
    return fError;
}

VError VStream::OpenWriting()
{
    if (fIsReading || fIsWriting)
        return SetError(VE_STREAM_ALREADY_OPENED);
    fError = VE_OK;
    fPos = 0;
    fEndWritten = 0;
    VError err = DoOpenWriting();
    if (err != VE_OK)
        return SetError(err);
    fIsWriting = true;
    return VE_OK;
}

VError VStream::CloseWriting(bool inSetSize)
{
    if (!fIsWriting)
        return SetError(VE_STREAM_NOT_OPENED_FOR_WRITING);
    // A failed stream is still closed, so that its destination is released; the error stays.
    if (fError == VE_OK) {
        VError err = VE_OK;
        if (inSetSize && fEndWritten != DoGetSize())
            err = DoSetSize(fEndWritten);
        if (err != VE_OK)
            SetError(err);
    }
    fIsWriting = false;
    VError err = DoCloseWriting(inSetSize);
    if (err != VE_OK)
        SetError(err);
    return fError;
}

VError VStream::SetPos(sLONG8 inPos)
{
    if (fError != VE_OK)
        return fError;
    if (!fIsReading && !fIsWriting)
        return SetError(VE_STREAM_NOT_OPENED_FOR_READING);
    if (inPos < 0)
        return SetError(VE_STREAM_CANNOT_SET_POS);
    VError err = DoSetPos(inPos);
    if (err != VE_OK)
        return SetError(err);
    fPos = inPos;
    return VE_OK;
}

sLONG8 VStream::GetSize()
{
    return DoGetSize();
}

VError VStream::SetSize(sLONG8 inSize)
{
    if (fError != VE_OK)
        return fError;
    if (!fIsWriting)
        return SetError(VE_STREAM_NOT_OPENED_FOR_WRITING);
    if (inSize < 0)
        return SetError(VE_BAD_ARGUMENT);
    VError err = DoSetSize(inSize);
    if (err != VE_OK)
        return SetError(err);
    if (fPos > inSize)
        fPos = inSize;
    fEndWritten = inSize;
    return VE_OK;
}

sLONG8 VStream::GetAvailableSize()
{
    sLONG8 size = DoGetSize();
    return size > fPos ? size - fPos : 0;
}

VError VStream::Flush()
{
    if (fError != VE_OK)
        return fError;
    if (!fIsWriting)
        return VE_OK;
    VError err = DoFlush();
    return err == VE_OK ? VE_OK : SetError(err);
}

VError VStream::PutData(const void* inData, VSize inLength)
{
    if (fError != VE_OK)
        return fError;
    if (!fIsWriting)
        return SetError(VE_STREAM_NOT_OPENED_FOR_WRITING);
    if (inLength == 0)
        return VE_OK;
    if (inData == nullptr)
        return SetError(VE_BAD_ARGUMENT);
    VError err = DoPutData(inData, inLength);
    if (err != VE_OK)
        return SetError(err);
    fPos += sLONG8(inLength);
    if (fPos > fEndWritten)
        fEndWritten = fPos;
    return VE_OK;
}

VError VStream::GetData(void* outData, VSize* ioLength)
{
    VSize wanted = *ioLength;
    *ioLength = 0;
    if (fError != VE_OK)
        return fError;
    if (!fIsReading)
        return SetError(VE_STREAM_NOT_OPENED_FOR_READING);
    if (wanted == 0)
        return VE_OK;
    VSize got = wanted;
    VError err = DoGetData(outData, &got);
    if (got > wanted)
        got = wanted;
    fPos += sLONG8(got);
    *ioLength = got;
    if (err != VE_OK)
        return SetError(err);
    if (got < wanted)
        return SetError(VE_STREAM_EOF);
    return VE_OK;
}

VError VStream::GetData(void* outData, VSize inLength)
{
    VSize length = inLength;
    VError err = GetData(outData, &length);
    // What could not be read reads as zeros, so a caller that ignores the error sees no garbage.
    if (length < inLength && outData != nullptr)
        std::memset(static_cast<char*>(outData) + length, 0, inLength - length);
    return err;
}

VError VStream::_PutSwapped(const void* inData, VSize inUnitSize, VIndex inCount)
{
    if (inCount <= 0)
        return fError;
    if (!fNeedSwap || inUnitSize == 1)
        return PutData(inData, inUnitSize * VSize(inCount));
    // Swap a copy in chunks: the caller's values stay untouched.
    uBYTE chunk[4096];
    const uBYTE* src = static_cast<const uBYTE*>(inData);
    VIndex perChunk = VIndex(sizeof(chunk) / inUnitSize);
    while (inCount > 0 && fError == VE_OK) {
        VIndex n = inCount < perChunk ? inCount : perChunk;
        std::memcpy(chunk, src, inUnitSize * VSize(n));
        VStreamSwapUnits(chunk, inUnitSize, n);
        PutData(chunk, inUnitSize * VSize(n));
        src += inUnitSize * VSize(n);
        inCount -= n;
    }
    return fError;
}

VError VStream::_GetSwapped(void* outData, VSize inUnitSize, VIndex* ioCount)
{
    VIndex count = *ioCount;
    if (count <= 0) {
        *ioCount = 0;
        return fError;
    }
    VSize length = inUnitSize * VSize(count);
    VSize got = length;
    GetData(outData, &got);
    // A value cut short by the end of the data reads as zero, like the ones not read at all.
    VSize complete = got / inUnitSize * inUnitSize;
    if (complete < length)
        std::memset(static_cast<char*>(outData) + complete, 0, length - complete);
    *ioCount = VIndex(got / inUnitSize);
    if (fNeedSwap && inUnitSize > 1)
        VStreamSwapUnits(outData, inUnitSize, *ioCount);
    return fError;
}

VError VStream::_GetOneSwapped(void* outValue, VSize inSize)
{
    VIndex n = 1;
    return _GetSwapped(outValue, inSize, &n);
}

VError VStream::PutWord(sWORD inValue) { return _PutSwapped(&inValue, sizeof(inValue), 1); }
VError VStream::PutLong(sLONG inValue) { return _PutSwapped(&inValue, sizeof(inValue), 1); }
VError VStream::PutLong8(sLONG8 inValue) { return _PutSwapped(&inValue, sizeof(inValue), 1); }
VError VStream::PutReal(Real inValue) { return _PutSwapped(&inValue, sizeof(inValue), 1); }
VError VStream::PutSmallReal(SmallReal inValue) { return _PutSwapped(&inValue, sizeof(inValue), 1); }
VError VStream::PutWords(const sWORD* inValues, VIndex inCount) { return _PutSwapped(inValues, sizeof(sWORD), inCount); }
VError VStream::PutLongs(const sLONG* inValues, VIndex inCount) { return _PutSwapped(inValues, sizeof(sLONG), inCount); }
VError VStream::PutLong8s(const sLONG8* inValues, VIndex inCount) { return _PutSwapped(inValues, sizeof(sLONG8), inCount); }

VError VStream::GetByte(uBYTE& outValue) { return GetData(&outValue, VSize(1)); }

VError VStream::GetWord(sWORD& outValue) { return _GetOneSwapped(&outValue, sizeof(outValue)); }

VError VStream::GetLong(sLONG& outValue) { return _GetOneSwapped(&outValue, sizeof(outValue)); }

VError VStream::GetLong8(sLONG8& outValue) { return _GetOneSwapped(&outValue, sizeof(outValue)); }

VError VStream::GetReal(Real& outValue) { return _GetOneSwapped(&outValue, sizeof(outValue)); }

uBYTE VStream::GetByte() { return StreamReadValue(*this, &VStream::GetByte); }

sWORD VStream::GetWord() { return StreamReadValue(*this, &VStream::GetWord); }

sLONG VStream::GetLong() { return StreamReadValue(*this, &VStream::GetLong); }

sLONG8 VStream::GetLong8() { return StreamReadValue(*this, &VStream::GetLong8); }

Real VStream::GetReal() { return StreamReadValue(*this, &VStream::GetReal); }

SmallReal VStream::GetSmallReal()
{
    SmallReal v = 0;
    _GetOneSwapped(&v, sizeof(v));
    return v;
}

VError VStream::GetWords(sWORD* outValues, VIndex* ioCount) { return _GetSwapped(outValues, sizeof(sWORD), ioCount); }
VError VStream::GetLongs(sLONG* outValues, VIndex* ioCount) { return _GetSwapped(outValues, sizeof(sLONG), ioCount); }
VError VStream::GetLong8s(sLONG8* outValues, VIndex* ioCount) { return _GetSwapped(outValues, sizeof(sLONG8), ioCount); }

VError VStream::PutString(const VString& inString)
{
    if (fError != VE_OK)
        return fError;
    VError err = inString.WriteToStream(this);
    return err != VE_OK ? SetError(err) : fError;
}

VError VStream::GetString(VString& outString)
{
    if (fError != VE_OK)
        return fError;
    VError err = outString.ReadFromStream(this);
    return err != VE_OK ? SetError(err) : fError;
}

VError VStream::PutValue(const VValueSingle& inValue, bool inWithKind)
{
    if (inWithKind)
        PutWord(sWORD(inValue.GetValueKind()));
    if (fError != VE_OK)
        return fError;
    VError err = inValue.WriteToStream(this);
    return err != VE_OK ? SetError(err) : fError;
}

VError VStream::PutValue(const VString& inValue, bool inWithKind)
{
    if (inWithKind)
        PutWord(sWORD(VK_STRING));
    return PutString(inValue);
}

VError VStream::PutValue(const VValueBag& inBag, bool inWithKind)
{
    // Bags have no value kind: they are only written bare.
    if (inWithKind)
        return SetError(VE_UNSUPPORTED_OPERATION);
    if (fError != VE_OK)
        return fError;
    VError err = inBag.WriteToStream(this);
    return err != VE_OK ? SetError(err) : fError;
}

VValueSingle* VStream::GetValue()
{
    ValueKind kind = ValueKind(uWORD(GetWord()));
    if (fError != VE_OK)
        return nullptr;
    std::unique_ptr<VValueSingle> value(VValueSingle::NewValueFromValueKind(kind));
    if (!value) {
        SetError(VE_STREAM_BAD_DATA);
        return nullptr;
    }
    VError err = value->ReadFromStream(this);
    if (err != VE_OK || fError != VE_OK) {
        SetError(err);
        return nullptr;
    }
    return value.release();
}

VError VStream::GetValue(VValueSingle& ioValue)
{
    if (fError != VE_OK)
        return fError;
    VError err = ioValue.ReadFromStream(this);
    return err != VE_OK ? SetError(err) : fError;
}

VError VStream::GetValue(VString& outValue)
{
    return GetString(outValue);
}

VError VStream::GetValue(VValueBag& outBag)
{
    if (fError != VE_OK)
        return fError;
    VError err = outBag.ReadFromStream(this);
    return err != VE_OK ? SetError(err) : fError;
}

// ---------------------------------------------------------------------------------------------
// VPtrStream

VPtrStream::VPtrStream() = default;

VPtrStream::VPtrStream(void* inData, VSize inSize) : fExternal(static_cast<char*>(inData)), fSize(inData ? inSize : 0) {}

VPtrStream::~VPtrStream() = default;

const void* VPtrStream::GetDataPtr() const
{
    return fExternal ? fExternal : fBuffer.GetDataPtr();
}

VError VPtrStream::SetData(const void* inData, VSize inSize)
{
    if (IsReading() || IsWriting())
        return SetError(VE_STREAM_ALREADY_OPENED);
    fExternal = nullptr;
    if (!fBuffer.SetData(inData, inSize))
        return SetError(VE_NOT_ENOUGH_MEMORY);
    fSize = inSize;
    return VE_OK;
}

void* VPtrStream::StealData(VSize* outSize)
{
    if (fExternal) {
        if (outSize)
            *outSize = 0;
        return nullptr;
    }
    fSize = 0;
    return fBuffer.ForgetData(outSize);
}

VError VPtrStream::DoOpenWriting()
{
    // Writing into an owned buffer starts afresh; writing into a caller's block overwrites it in place.
    if (fExternal == nullptr) {
        fBuffer.SetSize(0);
        fSize = 0;
    }
    return VE_OK;
}

VError VPtrStream::DoPutData(const void* inData, VSize inLength)
{
    VSize pos = VSize(fPos);
    if (fExternal) {
        if (pos + inLength > fSize)
            return VE_STREAM_CANNOT_WRITE;
        std::memmove(fExternal + pos, inData, inLength);
        return VE_OK;
    }
    if (!fBuffer.PutDataAmortized(pos, inData, inLength))
        return VE_NOT_ENOUGH_MEMORY;
    fSize = fBuffer.GetDataSize();
    return VE_OK;
}

VError VPtrStream::DoGetData(void* outData, VSize* ioLength)
{
    VSize pos = VSize(fPos);
    VSize n = pos >= fSize ? 0 : (fSize - pos < *ioLength ? fSize - pos : *ioLength);
    if (n > 0)
        std::memcpy(outData, static_cast<const char*>(GetDataPtr()) + pos, n);
    *ioLength = n;
    return VE_OK;
}

VError VPtrStream::DoSetSize(sLONG8 inSize)
{
    if (fExternal)
        return VSize(inSize) <= fSize ? VE_OK : VE_STREAM_CANNOT_SET_POS;
    if (!fBuffer.SetSize(VSize(inSize)))
        return VE_NOT_ENOUGH_MEMORY;
    fSize = VSize(inSize);
    return VE_OK;
}

VError VPtrStream::DoSetPos(sLONG8 inPos)
{
    // A writer may move past the end (the gap fills with zeros when written); a reader may not.
    if (IsReading() && VSize(inPos) > fSize)
        return VE_STREAM_EOF;
    if (IsWriting() && fExternal && VSize(inPos) > fSize)
        return VE_STREAM_CANNOT_SET_POS;
    return VE_OK;
}

// ---------------------------------------------------------------------------------------------
// VConstPtrStream

VConstPtrStream::VConstPtrStream(const void* inData, VSize inSize)
    : fData(static_cast<const char*>(inData)), fSize(inData ? inSize : 0)
{
}

VConstPtrStream::~VConstPtrStream() = default;

VError VConstPtrStream::DoGetData(void* outData, VSize* ioLength)
{
    VSize pos = VSize(fPos);
    VSize n = pos >= fSize ? 0 : (fSize - pos < *ioLength ? fSize - pos : *ioLength);
    if (n > 0)
        std::memcpy(outData, fData + pos, n);
    *ioLength = n;
    return VE_OK;
}

VError VConstPtrStream::DoSetPos(sLONG8 inPos)
{
    return VSize(inPos) > fSize ? VE_STREAM_EOF : VE_OK;
}

}  // namespace qov
