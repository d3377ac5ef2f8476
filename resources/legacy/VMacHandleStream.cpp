// Streams, BLOB values and holders over legacy handles.
#include "resources/legacy/VMacHandleStream.h"

#include <algorithm>
#include <cstring>

#include "platform/carbon/LegacyHandles.h"

namespace {

constexpr int32_t kHandleStreamInitialSize = 256;

}  // namespace

VMacHandleStream::~VMacHandleStream()
{
    effhandle(&fHandle);
}

Handle VMacHandleStream::ForgetHandle()
{
    Handle handle = fHandle;
    fHandle = nullptr;
    fLogicalSize = fAllocatedSize = 0;
    return handle;
}

qov::VError VMacHandleStream::DoOpenReading()
{
    if (fHandle == nullptr)
        return qov::VE_STREAM_CANNOT_FIND_SOURCE;
    fLogicalSize = fAllocatedSize = GetHandleSize(fHandle);
    return qov::VE_OK;
}

qov::VError VMacHandleStream::DoOpenWriting()
{
    if (fHandle != nullptr) {
        fLogicalSize = fAllocatedSize = GetHandleSize(fHandle);
        return qov::VE_OK;
    }
    fHandle = nouvhandle(kHandleStreamInitialSize);
    if (fHandle == nullptr)
        return qov::VE_STREAM_CANNOT_FIND_SOURCE;
    fLogicalSize = 0;
    fAllocatedSize = kHandleStreamInitialSize;
    return qov::VE_OK;
}

qov::VError VMacHandleStream::DoCloseWriting(bool inSetSize)
{
    if (fHandle != nullptr && fAllocatedSize != fLogicalSize) {
        if (sethsize(fHandle, int32_t(fLogicalSize)) != noErr)
            return qov::VE_NOT_ENOUGH_MEMORY;
        fAllocatedSize = fLogicalSize;
    }
    return qov::VE_OK;
}

// Grows the handle to hold inEnd bytes: by half again, in steps of 16, new bytes zero.
qov::VError VMacHandleStream::_Reserve(qov::sLONG8 inEnd)
{
    if (inEnd <= fAllocatedSize)
        return qov::VE_OK;
    const qov::sLONG8 grown = (inEnd + inEnd / 2 + 15) & ~qov::sLONG8(15);
    if (grown > 0x7FFFFFFF || sethsize(fHandle, int32_t(grown), 0) != noErr)
        return qov::VE_NOT_ENOUGH_MEMORY;
    fAllocatedSize = grown;
    return qov::VE_OK;
}

qov::VError VMacHandleStream::DoPutData(const void* inData, qov::VSize inLength)
{
    const qov::sLONG8 end = fPos + qov::sLONG8(inLength);
    if (qov::VError error = _Reserve(end); error != qov::VE_OK)
        return error;
    std::memcpy(*fHandle + fPos, inData, inLength);
    fLogicalSize = std::max(fLogicalSize, end);
    return qov::VE_OK;
}

qov::VError VMacHandleStream::DoGetData(void* outData, qov::VSize* ioLength)
{
    const qov::sLONG8 available = std::max<qov::sLONG8>(0, fLogicalSize - fPos);
    const qov::VSize count = qov::VSize(std::min<qov::sLONG8>(available, qov::sLONG8(*ioLength)));
    if (count > 0)
        std::memcpy(outData, *fHandle + fPos, count);
    *ioLength = count;
    return qov::VE_OK;
}

qov::VError VMacHandleStream::DoSetSize(qov::sLONG8 inSize)
{
    if (inSize < 0 || inSize > 0x7FFFFFFF || fHandle == nullptr || sethsize(fHandle, int32_t(inSize), 0) != noErr)
        return qov::VE_NOT_ENOUGH_MEMORY;
    fLogicalSize = fAllocatedSize = inSize;
    return qov::VE_OK;
}

qov::VError VMacHandleStream::DoSetPos(qov::sLONG8 inPos)
{
    if (!IsWriting() || inPos <= fLogicalSize)
        return qov::VE_OK;
    if (qov::VError error = _Reserve(inPos); error != qov::VE_OK)
        return error;
    std::memset(*fHandle + fLogicalSize, 0, size_t(inPos - fLogicalSize));
    fLogicalSize = inPos;
    return qov::VE_OK;
}

// ---------------------------------------------------------------------------------------------

VBlobWithMacHandle::VBlobWithMacHandle(Handle handle) : fHandle(handle)
{
    SetNull(false);
}

VBlobWithMacHandle::VBlobWithMacHandle(const VBlobWithMacHandle& other) : qov::VBlob(other), fHandle(nullptr)
{
    handletohandle(other.fHandle, fHandle);
}

VBlobWithMacHandle::~VBlobWithMacHandle()
{
    effhandle(&fHandle);
}

void VBlobWithMacHandle::DoClear()
{
    effhandle(&fHandle);
}

void VBlobWithMacHandle::FromValueSameKind(const VBlobWithMacHandle& other)
{
    Handle copy = nullptr;
    handletohandle(other.fHandle, copy);
    effhandle(&fHandle);
    fHandle = copy;
}

qov::VSize VBlobWithMacHandle::GetSize() const
{
    return qov::VSize(GetHandleSize(fHandle));
}

qov::VError VBlobWithMacHandle::SetSize(qov::VSize inNewSize)
{
    if (inNewSize > 0x7FFFFFFF)
        return qov::VE_NOT_ENOUGH_MEMORY;
    if (fHandle == nullptr) {
        if (inNewSize == 0)
            return qov::VE_OK;
        fHandle = nouvhandle(int32_t(inNewSize), 0);
        return fHandle != nullptr ? qov::VE_OK : qov::VE_NOT_ENOUGH_MEMORY;
    }
    return sethsize(fHandle, int32_t(inNewSize), 0) == noErr ? qov::VE_OK : qov::VE_NOT_ENOUGH_MEMORY;
}

qov::VError VBlobWithMacHandle::GetData(void* outData, qov::VSize inMaxSize, qov::VSize inOffset, qov::VSize* outCopied) const
{
    const qov::VSize size = GetSize();
    const qov::VSize available = inOffset < size ? size - inOffset : 0;
    const qov::VSize count = std::min(available, inMaxSize);
    if (count > 0)
        std::memcpy(outData, *fHandle + inOffset, count);
    if (outCopied != nullptr)
        *outCopied = count;
    return count < inMaxSize ? qov::VE_STREAM_CANNOT_READ : qov::VE_OK;
}

qov::VError VBlobWithMacHandle::PutData(const void* inData, qov::VSize inSize, qov::VSize inOffset)
{
    const qov::VSize end = inOffset + inSize;
    if (end > GetSize() && SetSize(end) != qov::VE_OK)
        return qov::VE_NOT_ENOUGH_MEMORY;
    if (inSize > 0)
        std::memcpy(*fHandle + inOffset, inData, inSize);
    SetNull(false);
    return qov::VE_OK;
}

qov::VError VBlobWithMacHandle::ReadFromStream(qov::VStream* ioStream, qov::sLONG)
{
    const qov::sLONG length = ioStream->GetLong();
    if (ioStream->GetError() != qov::VE_OK)
        return ioStream->GetError();
    if (length < 0 || SetSize(qov::VSize(length)) != qov::VE_OK)
        return qov::VE_STREAM_BAD_DATA;
    if (length > 0)
        ioStream->GetData(*fHandle, qov::VSize(length));
    SetNull(false);
    return ioStream->GetError();
}

qov::VError VBlobWithMacHandle::WriteToStream(qov::VStream* ioStream, qov::sLONG) const
{
    const qov::sLONG length = qov::sLONG(GetSize());
    ioStream->PutLong(length);
    if (length > 0)
        ioStream->PutData(*fHandle, qov::VSize(length));
    return ioStream->GetError();
}

void* VBlobWithMacHandle::WriteToPtr(void* outData) const
{
    auto* out = static_cast<char*>(outData);
    const int32_t length = int32_t(GetSize());
    std::memcpy(out, &length, 4);
    if (length > 0)
        std::memcpy(out + 4, *fHandle, size_t(length));
    return out + 4 + length;
}

const void* VBlobWithMacHandle::LoadFromPtr(const void* inData)
{
    const auto* in = static_cast<const char*>(inData);
    int32_t length = 0;
    std::memcpy(&length, in, 4);
    if (length < 0 || SetSize(qov::VSize(length)) != qov::VE_OK)
        return in + 4;
    if (length > 0)
        std::memcpy(*fHandle, in + 4, size_t(length));
    SetNull(false);
    return in + 4 + length;
}

// ---------------------------------------------------------------------------------------------

VStringOrBlob::~VStringOrBlob()
{
    effhandle(&fHandle);
}

void VStringOrBlob::Clear()
{
    fString.Clear();
    effhandle(&fHandle);
}

void VStringOrBlob::SetString(const qov::VString& text)
{
    effhandle(&fHandle);
    fStringMode = true;
    fString = text;
    fString.Compose();
}

void VStringOrBlob::AppendString(const qov::VString& text)
{
    effhandle(&fHandle);
    fStringMode = true;
    qov::VString composed(text);
    composed.Compose();
    fString += composed;
}

void VStringOrBlob::GetString(qov::VString& outText) const
{
    if (fStringMode)
        outText = fString;
}

void VStringOrBlob::SetBlob(Handle handle)
{
    if (GetHandleSize(handle) == 0)
        return;
    Clear();
    fStringMode = handletohandle(handle, fHandle) != noErr || fHandle == nullptr;
}

void VStringOrBlob::GetBlob(Handle& outHandle) const
{
    if (!fStringMode)
        outHandle = fHandle;
}

void VStringOrBlob::GrabBlob(Handle& ioHandle)
{
    effhandle(&ioHandle);
    if (fStringMode)
        return;
    handletohandle(fHandle, ioHandle);
    Clear();
    fStringMode = true;
}
