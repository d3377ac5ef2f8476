// Growable byte buffers of language values (buffertemp), their object forms and the value formats.
//
// A buffer carries values between processes, client and server, record streams and parameter
// lists, possibly to a machine of the other byte order, so every field below is fixed.
//
// Byte order: 16-, 32- and 64-bit integers are written in this machine's order (little-endian) and
// byte-reversed when the buffer's swap flag is set. A 64-bit integer is the low half then the high
// half; swapped, the whole 64 bits are reversed. Raw byte runs (texts, pictures, blobs, fixed-length
// string elements, boolean bits, 10-byte reals) are never swapped.
//
// Value format: one kind byte, then the payload of the kind:
//   1 real            10-byte extended real (dtox80: sign-and-exponent word, four mantissa words)
//   2 text            16-bit length when at most 32,767, else 16-bit -1 and a 32-bit length; bytes
//   3, 10 picture     32-bit length (0 for none), then the picture's stored form (VPicture)
//   4 date            16-bit day, month, year
//   5 undefined, 255  nothing
//   6 boolean         1 byte
//   8 integer         16-bit
//   9 long, 11 time   32-bit
//   23 legacy pointer variable: byte 1, scope byte, 32-bit element index, length byte and name;
//                     field: byte 0, 16-bit table, 16-bit field (0, 0, 0 for none)
//   24 fixed string   16-bit maximum length, length byte and bytes
//   25 64-bit integer 64-bit
//   30 blob           32-bit size, then the bytes
//   33 Unicode text   32-bit length in UTF-16 units, then the units as 16-bit integers
//   38, 42            the object or collection in the JSON format below
//   40 pointer        variable: byte 1, 32-bit row, 32-bit column, 32-bit length L and L bytes of
//                     the name as the language context flattens it (at most 512);
//                     table or field: byte 0, 16-bit table, 16-bit field (0, 0, 0 for none)
//   arrays 13-19, 21, 22, 31, 32, 34, 39: 32-bit count, 32-bit selected index, then elements 0 to
//                     count: rows as whole values (13), 10-byte reals, 16-bit, 32-bit, dates, text
//                     payloads, picture payloads, 16-bit element size E and (count + 1) x E bytes
//                     (21), (count + 8) / 8 bytes of bits (22), 32-bit size and bytes (31),
//                     Unicode payloads (34), JSON values (39)
//   any other kind    not writable: the kind byte alone, and error 59
//
// JSON format: 32-bit 0 for null (and undefined); otherwise 32-bit 5, the five bytes "bin"
// (quotes included), a 64-bit length N and N bytes of the toolbox's binary JSON form. A reader
// also takes any other JSON text of the given length as the value itself.
//
// Errors latch: the first one is kept and every later call does nothing and returns it. -1 read
// past the end (also any count or length larger than the bytes left, and an unreadable variable
// name), -108 memory shortage while reading, 59 a value that cannot be written, the memory error
// while writing.
#pragma once

#include <cstdint>
#include <vector>

#include "language/values/LanguageValue.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/streams/VStream.h"

class VDBLanguageContext;
class VZqPointer;
namespace qov {
class VJSONValue;
class VString;
}  // namespace qov

constexpr int16_t kBufferErrEnd = -1;
constexpr int16_t kBufferErrMemory = -108;
constexpr int16_t kBufferErrNotWritable = 59;

struct buffertemp {
    Handle data;
    int32_t capacity;
    int32_t length;    // bytes written, and the end of what can be read
    int32_t readPos;
    uint8_t swap;
    uint8_t plainHandle;
    int16_t error;     // the first error met, 0 when none
};

// --- Writing
int16_t InitBufTempForWrite(buffertemp& buffer, bool swap, bool plainHandle);
bool BuffPrepareEnoughRoom(buffertemp& buffer, int32_t n);
int16_t AddToBuff(buffertemp& buffer, const void* bytes, int32_t n);
int16_t AddByteToBuff(buffertemp& buffer, uint8_t value);
int16_t AddShortToBuff(buffertemp& buffer, int16_t value);
int16_t AddLongToBuff(buffertemp& buffer, int32_t value);
int16_t AddLong8ToBuff(buffertemp& buffer, int64_t value);
int16_t AddCStrToBuff(buffertemp& buffer, const char* text);
// The string in UTF-8, without length or terminator.
int16_t AddVStringToBuff(buffertemp& buffer, const qov::VString& text);
// A 32-bit length in UTF-16 units, then the units.
int16_t AddVStringToBuff_unicode(buffertemp& buffer, const qov::VString& text);

uint8_t* GetBuffPtr(buffertemp& buffer);
int32_t GetBuffLen(const buffertemp& buffer);
inline void BuffUnlock(buffertemp&) {}
// The data trimmed to the length; the buffer keeps it.
Handle GetBuffHandle(buffertemp& buffer);
// The same, and the buffer gives the data up.
Handle GrabHandle(buffertemp& buffer);
int32_t GetBuffPos(const buffertemp& buffer);
void KillBuff(buffertemp& buffer);

// --- Reading
// Reads the whole handle (none gives an empty buffer) from position 0, or from a position.
void InitBufTempForRead(buffertemp& buffer, bool swap, Handle handle);
void InitBufTempForReadFrom(buffertemp& buffer, bool swap, Handle handle, int32_t position);
// The bytes left to read.
int32_t GetBuffRemaining(const buffertemp& buffer);
int16_t GetFromBuf(buffertemp& buffer, void* bytes, int32_t n);
uint8_t GetByteFromBuf(buffertemp& buffer, int16_t& error);
int16_t GetShortFromBuf(buffertemp& buffer, int16_t& error);
int32_t GetLongFromBuf(buffertemp& buffer, int16_t& error);
int64_t GetLong8FromBuf(buffertemp& buffer, int16_t& error);
// A length byte and that many bytes into a 256-byte length-prefixed string.
int16_t GetStrFromBuf(buffertemp& buffer, uint8_t* string);
int16_t GetVStringFromBuff_unicode(buffertemp& buffer, qov::VString& text, int16_t& error);

// --- Value formats
// The array kinds that have a buffer form (13 to 19, 21, 22, 31, 32, 34, 39).
bool IsBufferArrayKind(uint8_t kind);
int16_t AddChampVarToBuff(buffertemp& buffer, const champvar& value, VDBLanguageContext* context);
int16_t GetChampVarFromBuff(buffertemp& buffer, champvar& value, VDBLanguageContext* context);
int16_t AddJSONValueToBuff(buffertemp& buffer, const qov::VJSONValue& json);
int16_t GetJSONValueFromBuff(buffertemp& buffer, qov::VJSONValue& json);

// The pointers met while writing a parameter list: one entry per value written, the pointer when
// it was the first to its variable, else none.
using VSeenPointers = std::vector<qov::VRefPtr<VZqPointer>>;
// A pointer to a variable travels as a pointer to "p<n>" (scope 0), n the position of the first
// value pointing to the same variable, followed by that variable's value the first time and an
// undefined value after; a pointer to a table or field is followed by an undefined value.
int16_t AddChampVarToBuff_WithResolvedPointer(buffertemp& buffer, const champvar& value, VDBLanguageContext* context,
                                              VSeenPointers& seen);

// A write buffer that frees its data when it goes.
class CBufferTemp : public qov::VObject {
public:
    explicit CBufferTemp(bool swap = false, bool plainHandle = false) { InitBufTempForWrite(fBuffer, swap, plainHandle); }
    ~CBufferTemp() override { KillBuff(fBuffer); }
    CBufferTemp(const CBufferTemp&) = delete;
    CBufferTemp& operator=(const CBufferTemp&) = delete;

    buffertemp& Get() { return fBuffer; }
    operator buffertemp&() { return fBuffer; }
    int16_t GetError() const { return fBuffer.error; }
    Handle GrabHandle() { return ::GrabHandle(fBuffer); }

private:
    buffertemp fBuffer;
};

// Reads a caller's handle from position 0 (the handle stays the caller's).
class CReadBufferHandle : public qov::VObject {
public:
    CReadBufferHandle(Handle handle, bool swap) { InitBufTempForRead(fBuffer, swap, handle); }
    CReadBufferHandle(const CReadBufferHandle&) = delete;
    CReadBufferHandle& operator=(const CReadBufferHandle&) = delete;

    buffertemp& Get() { return fBuffer; }
    operator buffertemp&() { return fBuffer; }
    int16_t ReadShort();
    int32_t ReadLong();  // 0 past the end
    // n, or 0 when fewer than n bytes remain.
    int32_t Read(void* bytes, int32_t n);
    void Swap(bool swap) { fBuffer.swap = swap ? 1 : 0; }

private:
    buffertemp fBuffer;
};

// An output stream that appends what is written to it to a buffer. A buffer error is reported as
// the stream error 216 ('qov ').
class BufferTempOutputStream : public qov::VStream {
public:
    explicit BufferTempOutputStream(buffertemp& buffer) : fBuffer(buffer) {}

protected:
    qov::VError DoPutData(const void* data, qov::VSize length) override;
    qov::VError DoGetData(void* data, qov::VSize* length) override;
    qov::sLONG8 DoGetSize() override;
    qov::VError DoSetSize(qov::sLONG8) override { return qov::VE_OK; }
    qov::VError DoFlush() override { return qov::VE_OK; }

private:
    buffertemp& fBuffer;
};
