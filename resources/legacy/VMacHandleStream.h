// A stream over a legacy handle, a BLOB value kept in a legacy handle, and a holder of either a
// text or a handle.
#pragma once

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"

// Reads a handle, or writes into one (a new 256-byte handle when none is given). The handle grows
// by half again as the writing passes its end and is cut to the size written when the writing
// closes; the stream frees it unless ForgetHandle handed it over.
class VMacHandleStream : public qov::VStream {
public:
    explicit VMacHandleStream(Handle handle = nullptr) : fHandle(handle) {}
    ~VMacHandleStream() override;

    Handle GetHandle() const { return fHandle; }
    // The caller takes the handle; the stream forgets it.
    Handle ForgetHandle();

protected:
    qov::VError DoOpenReading() override;
    qov::VError DoOpenWriting() override;
    qov::VError DoCloseWriting(bool inSetSize) override;
    qov::VError DoPutData(const void* inData, qov::VSize inLength) override;
    qov::VError DoGetData(void* outData, qov::VSize* ioLength) override;
    qov::sLONG8 DoGetSize() override { return fLogicalSize; }
    qov::VError DoSetSize(qov::sLONG8 inSize) override;
    qov::VError DoSetPos(qov::sLONG8 inPos) override;

private:
    qov::VError _Reserve(qov::sLONG8 inEnd);

    Handle fHandle;
    qov::sLONG8 fLogicalSize = 0;
    qov::sLONG8 fAllocatedSize = 0;
};

// Flat and stream forms: a signed 32-bit length, then the bytes.
class VBlobWithMacHandle : public qov::VBlob {
public:
    explicit VBlobWithMacHandle(Handle handle = nullptr);   // takes the handle
    VBlobWithMacHandle(const VBlobWithMacHandle& other);
    ~VBlobWithMacHandle() override;
    VBlobWithMacHandle& operator=(const VBlobWithMacHandle&) = delete;

    VBlobWithMacHandle* Clone() const override { return new VBlobWithMacHandle(*this); }
    qov::VSize GetSize() const override;
    qov::VError SetSize(qov::VSize inNewSize) override;
    qov::VError GetData(void* outData, qov::VSize inMaxSize, qov::VSize inOffset = 0, qov::VSize* outCopied = nullptr) const override;
    qov::VError PutData(const void* inData, qov::VSize inSize, qov::VSize inOffset = 0) override;
    void FromValue(const qov::VValueSingle&) override {}
    void FromValueSameKind(const VBlobWithMacHandle& other);
    qov::VError ReadFromStream(qov::VStream* ioStream, qov::sLONG inParam = 0) override;
    qov::VError WriteToStream(qov::VStream* ioStream, qov::sLONG inParam = 0) const override;

    // The flat form in memory: GetSpace bytes written at, or read from, a pointer.
    qov::VSize GetSpace() const { return GetSize() + 4; }
    void* WriteToPtr(void* outData) const;
    const void* LoadFromPtr(const void* inData);

    Handle GetHandle() const { return fHandle; }

protected:
    void DoClear() override;

private:
    Handle fHandle;
};

class VStringOrBlob : public qov::VObject, public qov::IRefCountable {
public:
    VStringOrBlob() = default;

    void Clear();
    void SetString(const qov::VString& text);
    void AppendString(const qov::VString& text);
    void GetString(qov::VString& outText) const;
    // A copy of a non-empty handle; the holder keeps its own.
    void SetBlob(Handle handle);
    // The held handle (still the holder's), or none in text mode.
    void GetBlob(Handle& outHandle) const;
    // Frees the caller's handle, then gives it a copy of the held one and clears the holder.
    void GrabBlob(Handle& ioHandle);
    bool IsString() const { return fStringMode; }

protected:
    ~VStringOrBlob() override;

private:
    qov::VString fString;
    Handle fHandle = nullptr;
    bool fStringMode = true;
};
