// The byte buffer of values: growth, byte order, latched errors and its object forms.
#include "language/values/BufferTemp.h"
#include "language/values/ValueByteForm.h"

#include <cstring>
#include <limits>

#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/strings/VString.h"

namespace {

constexpr int32_t kBufferGrain = 4096;

template <class T>
T BufferOrder(const buffertemp& buffer, T value)
{
    return buffer.swap ? valuebytes::ByteSwapped(value) : value;
}

}  // namespace

int16_t InitBufTempForWrite(buffertemp& buffer, bool swap, bool plainHandle)
{
    buffer.swap = swap ? 1 : 0;
    buffer.plainHandle = plainHandle ? 1 : 0;
    buffer.length = 0;
    buffer.readPos = 0;
    buffer.error = 0;
    buffer.data = plainHandle ? nouvhandle(kBufferGrain) : nouv2handle(kBufferGrain);
    buffer.capacity = buffer.data ? kBufferGrain : 0;
    if (buffer.data == nullptr)
        buffer.error = erreure != 0 ? int16_t(erreure) : memFullErr;
    return buffer.error;
}

bool BuffPrepareEnoughRoom(buffertemp& buffer, int32_t n)
{
    if (buffer.error != 0 || buffer.data == nullptr || n < 0)
        return false;
    if (int64_t(buffer.length) + n <= buffer.capacity)
        return true;
    const int64_t wanted = (int64_t(buffer.capacity) + n + kBufferGrain - 1) / kBufferGrain * kBufferGrain;
    if (wanted > std::numeric_limits<int32_t>::max()) {
        buffer.error = memFullErr;
        return false;
    }
    const int16_t err = buffer.plainHandle ? sethsize(buffer.data, int32_t(wanted))
                                           : set2hsize(buffer.data, int32_t(wanted));
    if (err != 0 || GetHandleSize(buffer.data) < wanted) {
        buffer.error = err != 0 ? err : memFullErr;
        return false;
    }
    buffer.capacity = int32_t(wanted);
    return true;
}

int16_t AddToBuff(buffertemp& buffer, const void* bytes, int32_t n)
{
    if (buffer.error != 0 || n <= 0 || buffer.data == nullptr)
        return buffer.error;
    if (BuffPrepareEnoughRoom(buffer, n)) {
        std::memcpy(*buffer.data + buffer.length, bytes, size_t(n));
        buffer.length += n;
    }
    return buffer.error;
}

int16_t AddByteToBuff(buffertemp& buffer, uint8_t value)
{
    return AddToBuff(buffer, &value, 1);
}

int16_t AddShortToBuff(buffertemp& buffer, int16_t value)
{
    value = BufferOrder(buffer, value);
    return AddToBuff(buffer, &value, 2);
}

int16_t AddLongToBuff(buffertemp& buffer, int32_t value)
{
    value = BufferOrder(buffer, value);
    return AddToBuff(buffer, &value, 4);
}

int16_t AddLong8ToBuff(buffertemp& buffer, int64_t value)
{
    value = BufferOrder(buffer, value);
    return AddToBuff(buffer, &value, 8);
}

int16_t AddCStrToBuff(buffertemp& buffer, const char* text)
{
    return text ? AddToBuff(buffer, text, int32_t(std::strlen(text))) : buffer.error;
}

int16_t AddVStringToBuff(buffertemp& buffer, const qov::VString& text)
{
    if (!BuffPrepareEnoughRoom(buffer, int32_t(text.GetLength()) * 3))
        return buffer.error;
    const std::string utf8 = text.ToUTF8();
    return AddToBuff(buffer, utf8.data(), int32_t(utf8.size()));
}

int16_t AddVStringToBuff_unicode(buffertemp& buffer, const qov::VString& text)
{
    const int32_t n = int32_t(text.GetLength());
    AddLongToBuff(buffer, n);
    if (!BuffPrepareEnoughRoom(buffer, n * 2))
        return buffer.error;
    const qov::UniChar* units = text.GetCPointer();
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t unit = BufferOrder(buffer, uint16_t(units[i]));
        AddToBuff(buffer, &unit, 2);
    }
    return buffer.error;
}

uint8_t* GetBuffPtr(buffertemp& buffer)
{
    return buffer.data ? reinterpret_cast<uint8_t*>(*buffer.data) : nullptr;
}

int32_t GetBuffLen(const buffertemp& buffer)
{
    return buffer.length;
}

Handle GetBuffHandle(buffertemp& buffer)
{
    if (buffer.data != nullptr && buffer.capacity != buffer.length) {
        if (sethsize(buffer.data, buffer.length) == 0)
            buffer.capacity = buffer.length;
    }
    return buffer.data;
}

Handle GrabHandle(buffertemp& buffer)
{
    Handle data = GetBuffHandle(buffer);
    buffer.data = nullptr;
    buffer.capacity = 0;
    buffer.length = 0;
    buffer.readPos = 0;
    return data;
}

int32_t GetBuffPos(const buffertemp& buffer)
{
    return buffer.readPos;
}

void KillBuff(buffertemp& buffer)
{
    effhandle(&buffer.data);
    buffer.capacity = 0;
    buffer.length = 0;
    buffer.readPos = 0;
}

void InitBufTempForRead(buffertemp& buffer, bool swap, Handle handle)
{
    InitBufTempForReadFrom(buffer, swap, handle, 0);
}

void InitBufTempForReadFrom(buffertemp& buffer, bool swap, Handle handle, int32_t position)
{
    buffer.data = handle;
    buffer.capacity = GetHandleSize(handle);
    buffer.length = buffer.capacity;
    buffer.readPos = position < 0 ? 0 : (position > buffer.length ? buffer.length : position);
    buffer.swap = swap ? 1 : 0;
    buffer.plainHandle = 1;
    buffer.error = 0;
}

int32_t GetBuffRemaining(const buffertemp& buffer)
{
    return buffer.error != 0 ? 0 : buffer.length - buffer.readPos;
}

int16_t GetFromBuf(buffertemp& buffer, void* bytes, int32_t n)
{
    if (buffer.error != 0 || n <= 0)
        return buffer.error;
    if (buffer.data == nullptr || n > buffer.length - buffer.readPos) {
        buffer.error = kBufferErrEnd;
        return buffer.error;
    }
    std::memcpy(bytes, *buffer.data + buffer.readPos, size_t(n));
    buffer.readPos += n;
    return 0;
}

namespace {

template <class T>
T GetIntFromBuf(buffertemp& buffer, int16_t& error)
{
    T value = 0;
    error = GetFromBuf(buffer, &value, sizeof value);
    return error != 0 ? T(0) : BufferOrder(buffer, value);
}

}  // namespace

uint8_t GetByteFromBuf(buffertemp& buffer, int16_t& error)
{
    return GetIntFromBuf<uint8_t>(buffer, error);
}

int16_t GetShortFromBuf(buffertemp& buffer, int16_t& error)
{
    return GetIntFromBuf<int16_t>(buffer, error);
}

int32_t GetLongFromBuf(buffertemp& buffer, int16_t& error)
{
    return GetIntFromBuf<int32_t>(buffer, error);
}

int64_t GetLong8FromBuf(buffertemp& buffer, int16_t& error)
{
    return GetIntFromBuf<int64_t>(buffer, error);
}

int16_t GetStrFromBuf(buffertemp& buffer, uint8_t* string)
{
    return valuebytes::ReadPString(buffer, string);
}

int16_t GetVStringFromBuff_unicode(buffertemp& buffer, qov::VString& text, int16_t& error)
{
    return valuebytes::ReadUnicodeString(buffer, text, error);
}

// ---------------------------------------------------------------------------------------------
// Object forms

int16_t CReadBufferHandle::ReadShort()
{
    int16_t error = 0;
    return GetShortFromBuf(fBuffer, error);
}

int32_t CReadBufferHandle::ReadLong()
{
    int16_t error = 0;
    return GetLongFromBuf(fBuffer, error);
}

int32_t CReadBufferHandle::Read(void* bytes, int32_t n)
{
    return GetFromBuf(fBuffer, bytes, n) == 0 ? n : 0;
}

qov::VError BufferTempOutputStream::DoPutData(const void* data, qov::VSize length)
{
    if (length > qov::VSize(std::numeric_limits<int32_t>::max()) ||
        AddToBuff(fBuffer, data, int32_t(length)) != 0)
        return qov::VE_STREAM_CANNOT_WRITE;
    return qov::VE_OK;
}

qov::VError BufferTempOutputStream::DoGetData(void*, qov::VSize* length)
{
    if (length != nullptr)
        *length = 0;
    return qov::VE_OK;
}

qov::sLONG8 BufferTempOutputStream::DoGetSize()
{
    return std::numeric_limits<qov::sLONG8>::max();
}
