// Byte streams: the stream base with byte order and a sticky error, and the in-memory streams.
#pragma once

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/errors/VToolboxErrors.h"
#include "platform/fundo/streams/VMemoryBuffer.h"

namespace qov {

class VString;
class VValue;
class VValueSingle;
class VValueBag;

// A stream is opened for reading or for writing, never both at once. Typed values are written in
// the stream's byte order: a stream starts in the host's order, and SetNeedSwap(true) (or
// SetLittleEndian/SetBigEndian) makes it read and write the other order.
//
// Errors are sticky: the first failure is kept as the stream's error, pushed on the task's error
// stack once, and every later operation answers it without doing anything, until ResetLastError()
// (opening for reading or writing also starts clean). A failed read gives zeros to the caller.
class VStream : public VObject {
public:
    VStream();
    ~VStream() override;
    VStream(const VStream&) = delete;
    VStream& operator=(const VStream&) = delete;

    VError OpenReading();
    VError CloseReading();
    VError OpenWriting();
    // inSetSize: cut the destination after the furthest byte written in this session (when the
    // kind of stream can), so that rewriting a shorter content leaves no stale tail. Moving back to
    // patch a header does not shorten anything.
    VError CloseWriting(bool inSetSize = true);
    bool IsReading() const { return fIsReading; }
    bool IsWriting() const { return fIsWriting; }

    // Byte order.
    void SetNeedSwap(bool inNeedSwap) { fNeedSwap = inNeedSwap; }
    bool NeedSwap() const { return fNeedSwap; }
    void SetLittleEndian();
    void SetBigEndian();
    bool IsLittleEndian() const;

    // The sticky error.
    VError GetError() const { return fError; }
    bool IsOK() const { return fError == VE_OK; }
    // Clears the error and answers the one that was there.
    VError ResetLastError();
    // Fails the stream with an error (pushed on the task's error stack) unless it failed already.
    VError SetError(VError inError);

    // Position and size in bytes.
    sLONG8 GetPos() const { return fPos; }
    VError SetPos(sLONG8 inPos);
    VError SetPosByOffset(sLONG8 inOffset) { return SetPos(fPos + inOffset); }
    sLONG8 GetSize();
    VError SetSize(sLONG8 inSize);
    // Bytes left to read from the position.
    sLONG8 GetAvailableSize();

    // Raw bytes. GetData with a length pointer reads at most *ioLength bytes and answers
    // VE_STREAM_EOF when fewer were there (the count read is left in *ioLength).
    VError PutData(const void* inData, VSize inLength);
    VError GetData(void* outData, VSize inLength);
    VError GetData(void* outData, VSize* ioLength);
    VError Flush();

    // Typed values in the stream's byte order.
    VError PutByte(uBYTE inValue) { return PutData(&inValue, 1); }
    VError PutBoolean(bool inValue) { return PutByte(inValue ? 1 : 0); }
    VError PutWord(sWORD inValue);
    VError PutLong(sLONG inValue);
    VError PutLong8(sLONG8 inValue);
    VError PutReal(Real inValue);
    VError PutSmallReal(SmallReal inValue);
    VError PutWords(const sWORD* inValues, VIndex inCount);
    VError PutLongs(const sLONG* inValues, VIndex inCount);
    VError PutLong8s(const sLONG8* inValues, VIndex inCount);

    uBYTE GetByte();
    bool GetBoolean() { return GetByte() != 0; }
    sWORD GetWord();
    sLONG GetLong();
    sLONG8 GetLong8();
    Real GetReal();
    SmallReal GetSmallReal();
    VError GetByte(uBYTE& outValue);
    VError GetWord(sWORD& outValue);
    VError GetLong(sLONG& outValue);
    VError GetLong8(sLONG8& outValue);
    VError GetReal(Real& outValue);
    VError GetWords(sWORD* outValues, VIndex* ioCount);
    VError GetLongs(sLONG* outValues, VIndex* ioCount);
    VError GetLong8s(sLONG8* outValues, VIndex* ioCount);

    // Texts, in the string's own stream form (VString::WriteToStream).
    VError PutString(const VString& inString);
    VError GetString(VString& outString);

    // Toolbox values, in their own stream forms; with inWithKind the value's kind comes first as a
    // 16-bit word, so that GetValue can make a value of the right kind.
    VError PutValue(const VValueSingle& inValue, bool inWithKind);
    VError PutValue(const VString& inValue, bool inWithKind);
    VError PutValue(const VValueBag& inBag, bool inWithKind);   // bags are only written without kind
    // Reads a value written with its kind; answers a new value for the caller to delete, or null.
    VValueSingle* GetValue();
    VError GetValue(VValueSingle& ioValue);   // a value written without its kind, into a value of that kind
    VError GetValue(VString& outValue);
    VError GetValue(VValueBag& outBag);

protected:
    // What a kind of stream supplies. Positions are absolute byte offsets.
    virtual VError DoOpenReading() { return VE_OK; }
    virtual VError DoCloseReading() { return VE_OK; }
    virtual VError DoOpenWriting() { return VE_OK; }
    virtual VError DoCloseWriting(bool inSetSize) { return VE_OK; }
    // Writes at the position fPos.
    virtual VError DoPutData(const void* inData, VSize inLength) = 0;
    // Reads at most *ioLength bytes at fPos; sets *ioLength to the count read. Reaching the end is
    // not an error here: the base reports the short read.
    virtual VError DoGetData(void* outData, VSize* ioLength) = 0;
    virtual sLONG8 DoGetSize() { return 0; }
    virtual VError DoSetSize(sLONG8 inSize) { return VE_STREAM_CANNOT_SET_POS; }
    virtual VError DoSetPos(sLONG8 inPos) { return VE_OK; }
    virtual VError DoFlush() { return VE_OK; }

    sLONG8 fPos = 0;

private:
    sLONG8 fEndWritten = 0;   // furthest position written since OpenWriting
    VError _PutSwapped(const void* inData, VSize inUnitSize, VIndex inCount);
    VError _GetSwapped(void* outData, VSize inUnitSize, VIndex* ioCount);
    VError _GetOneSwapped(void* outValue, VSize inSize);

    VError fError = VE_OK;
    bool fNeedSwap = false;
    bool fIsReading = false;
    bool fIsWriting = false;
};

// A stream over memory. Built without arguments it writes into a growable buffer of its own;
// built over a block it reads that block in place (and may write inside it up to its size).
class VPtrStream : public VStream {
public:
    VPtrStream();
    // A block the stream does not own: reading it, or writing within its size.
    VPtrStream(void* inData, VSize inSize);
    ~VPtrStream() override;

    const void* GetDataPtr() const;
    VSize GetDataSize() const { return fSize; }
    // Replaces the content with a copy of the bytes (the stream must be closed).
    VError SetData(const void* inData, VSize inSize);
    // Hands the owned buffer's block to the caller (to be freed with free()); the stream is empty after.
    void* StealData(VSize* outSize = nullptr);

protected:
    VError DoOpenWriting() override;
    VError DoPutData(const void* inData, VSize inLength) override;
    VError DoGetData(void* outData, VSize* ioLength) override;
    sLONG8 DoGetSize() override { return sLONG8(fSize); }
    VError DoSetSize(sLONG8 inSize) override;
    VError DoSetPos(sLONG8 inPos) override;

private:
    VMemoryBuffer fBuffer{256};   // used when the stream owns its bytes
    char* fExternal = nullptr;    // a block given by the caller
    VSize fSize = 0;
};

// A read-only stream over a block it does not own; writing fails.
class VConstPtrStream : public VStream {
public:
    VConstPtrStream(const void* inData, VSize inSize);
    ~VConstPtrStream() override;

    const void* GetDataPtr() const { return fData; }
    VSize GetDataSize() const { return fSize; }

protected:
    VError DoOpenWriting() override { return VE_UNSUPPORTED_OPERATION; }
    VError DoPutData(const void* inData, VSize inLength) override { return VE_UNSUPPORTED_OPERATION; }
    VError DoGetData(void* outData, VSize* ioLength) override;
    sLONG8 DoGetSize() override { return sLONG8(fSize); }
    VError DoSetPos(sLONG8 inPos) override;

private:
    const char* fData;
    VSize fSize;
};

// Opens a stream for reading or writing for a scope and closes it at the end.
class StStreamReader {
public:
    explicit StStreamReader(VStream& inStream) : fStream(inStream), fError(inStream.OpenReading()) {}
    ~StStreamReader() { fStream.CloseReading(); }
    VError GetError() const { return fError; }

private:
    VStream& fStream;
    VError fError;
};

class StStreamWriter {
public:
    explicit StStreamWriter(VStream& inStream) : fStream(inStream), fError(inStream.OpenWriting()) {}
    ~StStreamWriter() { fStream.CloseWriting(); }
    VError GetError() const { return fError; }

private:
    VStream& fStream;
    VError fError;
};

}  // namespace qov
