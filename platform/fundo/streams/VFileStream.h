// Streams over a file and over a blob value.
#pragma once

#include "platform/fundo/streams/VStream.h"

namespace qov {

class VFile;
class VFileDesc;
class VBlob;

// A stream over a file. Opening for reading opens the file read-only; opening for writing opens
// it for writing, creating it when missing, and closing with the size set cuts it after the
// furthest byte written. Writes go through a buffer flushed at close and on Flush().
class VFileStream : public VStream {
public:
    explicit VFileStream(const VFile* inFile);
    ~VFileStream() override;

    const VFile* GetFile() const { return fFile; }

protected:
    VError DoOpenReading() override;
    VError DoCloseReading() override;
    VError DoOpenWriting() override;
    VError DoCloseWriting(bool inSetSize) override;
    VError DoPutData(const void* inData, VSize inLength) override;
    VError DoGetData(void* outData, VSize* ioLength) override;
    sLONG8 DoGetSize() override;
    VError DoSetSize(sLONG8 inSize) override;
    VError DoSetPos(sLONG8 inPos) override;
    VError DoFlush() override;

private:
    VError _FlushBuffer();

    const VFile* fFile;          // one reference
    VFileDesc* fDesc = nullptr;  // open while reading or writing
    VMemoryBuffer fWriteBuffer;  // bytes not yet written, starting at fWriteBufferPos
    sLONG8 fWriteBufferPos = 0;
};

// A stream over a blob value (not owned), with the same writing rules as a file stream.
class VBlobStream : public VStream {
public:
    explicit VBlobStream(VBlob* inBlob);
    ~VBlobStream() override;

protected:
    VError DoOpenReading() override;
    VError DoOpenWriting() override;
    VError DoPutData(const void* inData, VSize inLength) override;
    VError DoGetData(void* outData, VSize* ioLength) override;
    sLONG8 DoGetSize() override;
    VError DoSetSize(sLONG8 inSize) override;
    VError DoSetPos(sLONG8 inPos) override;

private:
    VBlob* fBlob;
};

}  // namespace qov
