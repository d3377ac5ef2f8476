#include "platform/fundo/streams/VFileStream.h"

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VBlob.h"

namespace qov {

namespace {
constexpr VSize kFileStreamBufferSize = 65536;
}

// ---------------------------------------------------------------------------------------------
// VFileStream

VFileStream::VFileStream(const VFile* inFile) : fFile(RetainRefCountable(inFile)), fWriteBuffer(kFileStreamBufferSize) {}

VFileStream::~VFileStream()
{
    if (IsReading())
        CloseReading();
    if (IsWriting())
        CloseWriting(true);
    delete fDesc;
    ReleaseRefCountable(&fFile);
}

VError VFileStream::DoOpenReading()
{
    if (fFile == nullptr)
        return VE_STREAM_CANNOT_FIND_SOURCE;
    VError err = fFile->Open(FA_READ, &fDesc);
    // The file layer has pushed the detailed error; the stream keeps the code as its own.
    return err;
}

VError VFileStream::DoCloseReading()
{
    delete fDesc;
    fDesc = nullptr;
    return VE_OK;
}

VError VFileStream::DoOpenWriting()
{
    if (fFile == nullptr)
        return VE_STREAM_CANNOT_FIND_SOURCE;
    fWriteBuffer.SetSize(0);
    fWriteBufferPos = 0;
    return fFile->Open(FA_READ_WRITE, &fDesc, FO_CreateIfNotFound);
}

VError VFileStream::DoCloseWriting(bool inSetSize)
{
    VError err = _FlushBuffer();
    delete fDesc;
    fDesc = nullptr;
    return err;
}

VError VFileStream::_FlushBuffer()
{
    if (fDesc == nullptr || fWriteBuffer.IsEmpty())
        return VE_OK;
    VError err = fDesc->PutData(fWriteBuffer.GetDataPtr(), fWriteBuffer.GetDataSize(), fWriteBufferPos);
    fWriteBuffer.SetSize(0);
    return err;
}

VError VFileStream::DoPutData(const void* inData, VSize inLength)
{
    // Keep writing into the buffer while the bytes follow the ones already in it.
    if (!fWriteBuffer.IsEmpty() && fWriteBufferPos + sLONG8(fWriteBuffer.GetDataSize()) != fPos) {
        VError err = _FlushBuffer();
        if (err != VE_OK)
            return err;
    }
    if (fWriteBuffer.IsEmpty())
        fWriteBufferPos = fPos;
    if (fWriteBuffer.GetDataSize() + inLength > kFileStreamBufferSize) {
        VError err = _FlushBuffer();
        if (err != VE_OK)
            return err;
        if (inLength >= kFileStreamBufferSize)
            return fDesc->PutData(inData, inLength, fPos);
        fWriteBufferPos = fPos;
    }
    return fWriteBuffer.AddData(inData, inLength) ? VE_OK : VE_NOT_ENOUGH_MEMORY;
}

VError VFileStream::DoGetData(void* outData, VSize* ioLength)
{
    if (fDesc == nullptr)
        return VE_STREAM_NOT_OPENED_FOR_READING;
    VSize read = 0;
    VError err = fDesc->GetData(outData, *ioLength, fPos, &read);
    *ioLength = read;
    // A short read is reported by the stream base.
    return err == VE_STREAM_EOF ? VE_OK : err;
}

sLONG8 VFileStream::DoGetSize()
{
    sLONG8 size = 0;
    if (fDesc != nullptr) {
        size = fDesc->GetSize();
    } else if (fFile != nullptr && fFile->Exists()) {
        fFile->GetSize(&size);
    }
    sLONG8 buffered = fWriteBuffer.IsEmpty() ? 0 : fWriteBufferPos + sLONG8(fWriteBuffer.GetDataSize());
    return size > buffered ? size : buffered;
}

VError VFileStream::DoSetSize(sLONG8 inSize)
{
    VError err = _FlushBuffer();
    if (err == VE_OK)
        err = fDesc ? fDesc->SetSize(inSize) : VE_STREAM_NOT_OPENED_FOR_WRITING;
    return err;
}

VError VFileStream::DoSetPos(sLONG8 inPos)
{
    if (IsReading() && inPos > DoGetSize())
        return VE_STREAM_EOF;
    return VE_OK;
}

VError VFileStream::DoFlush()
{
    VError err = _FlushBuffer();
    if (err == VE_OK && fDesc != nullptr && IsWriting())
        err = fDesc->Flush();
    return err;
}

// ---------------------------------------------------------------------------------------------
// VBlobStream

VBlobStream::VBlobStream(VBlob* inBlob) : fBlob(inBlob) {}

VBlobStream::~VBlobStream() = default;

VError VBlobStream::DoOpenReading()
{
    return fBlob ? VE_OK : VE_STREAM_CANNOT_FIND_SOURCE;
}

VError VBlobStream::DoOpenWriting()
{
    return fBlob ? VE_OK : VE_STREAM_CANNOT_FIND_SOURCE;
}

VError VBlobStream::DoPutData(const void* inData, VSize inLength)
{
    return fBlob->PutData(inData, inLength, VSize(fPos));
}

VError VBlobStream::DoGetData(void* outData, VSize* ioLength)
{
    VSize size = fBlob->GetSize();
    VSize pos = VSize(fPos);
    VSize n = pos >= size ? 0 : (size - pos < *ioLength ? size - pos : *ioLength);
    *ioLength = 0;
    if (n == 0)
        return VE_OK;
    VSize copied = 0;
    VError err = fBlob->GetData(outData, n, pos, &copied);
    *ioLength = copied;
    return err;
}

sLONG8 VBlobStream::DoGetSize()
{
    return fBlob ? sLONG8(fBlob->GetSize()) : 0;
}

VError VBlobStream::DoSetSize(sLONG8 inSize)
{
    return fBlob->SetSize(VSize(inSize));
}

VError VBlobStream::DoSetPos(sLONG8 inPos)
{
    if (IsReading() && VSize(inPos) > fBlob->GetSize())
        return VE_STREAM_EOF;
    return VE_OK;
}

}  // namespace qov
