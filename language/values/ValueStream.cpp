// Language values on toolbox streams, through the byte form that value buffers use.
#include "language/values/ValueStream.h"

#include <limits>

#include "language/values/BufferTemp.h"
#include "language/values/ValueByteForm.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"

// A stream as the byte form's sink and source (the byte form finds the primitives below by the
// argument's type when it is instantiated at the end of this file). Its error -1 stands for the
// stream's own error.
struct StreamBytes {
    qov::VStream& stream;
    uint8_t swap;
    int16_t error;
};

template <>
struct ValuePolicy<StreamBytes> {
    static constexpr bool kStream = true;
    static constexpr int16_t kNotWritable = 3;
    static constexpr int16_t kUnresolvedField = 1;
    static constexpr int16_t kBadLength = 100;
    static constexpr int16_t kBadData = 100;
    static constexpr int16_t kMemory = 100;
    static constexpr int16_t kLongName = 203;
    static constexpr int16_t kEnd = -1;
};

namespace {

template <class T>
T StreamOrder(const StreamBytes& bytes, T value)
{
    return bytes.swap ? valuebytes::ByteSwapped(value) : value;
}

template <class T>
int16_t PutInt(StreamBytes& bytes, T value)
{
    value = StreamOrder(bytes, value);
    return AddToBuff(bytes, &value, sizeof value);
}

template <class T>
T GetInt(StreamBytes& bytes, int16_t& error)
{
    T value = 0;
    error = GetFromBuf(bytes, &value, sizeof value);
    return error != 0 ? T(0) : StreamOrder(bytes, value);
}

}  // namespace

int16_t AddToBuff(StreamBytes& bytes, const void* data, int32_t n)
{
    if (bytes.error == 0 && n > 0 && bytes.stream.PutData(data, qov::VSize(n)) != qov::VE_OK)
        bytes.error = -1;
    return bytes.error;
}

int16_t AddByteToBuff(StreamBytes& bytes, uint8_t value) { return AddToBuff(bytes, &value, 1); }
int16_t AddShortToBuff(StreamBytes& bytes, int16_t value) { return PutInt(bytes, value); }
int16_t AddLongToBuff(StreamBytes& bytes, int32_t value) { return PutInt(bytes, value); }
int16_t AddLong8ToBuff(StreamBytes& bytes, int64_t value) { return PutInt(bytes, value); }

int16_t AddVStringToBuff_unicode(StreamBytes& bytes, const qov::VString& text)
{
    const int32_t n = int32_t(text.GetLength());
    AddLongToBuff(bytes, n);
    const qov::UniChar* units = text.GetCPointer();
    for (int32_t i = 0; i < n && bytes.error == 0; ++i)
        PutInt(bytes, uint16_t(units[i]));
    return bytes.error;
}

int32_t GetBuffRemaining(const StreamBytes& bytes)
{
    if (bytes.error != 0)
        return 0;
    const qov::sLONG8 left = bytes.stream.GetAvailableSize();
    return left > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(left);
}

int16_t GetFromBuf(StreamBytes& bytes, void* data, int32_t n)
{
    if (bytes.error == 0 && n > 0 && bytes.stream.GetData(data, qov::VSize(n)) != qov::VE_OK)
        bytes.error = -1;
    return bytes.error;
}

uint8_t GetByteFromBuf(StreamBytes& bytes, int16_t& error) { return GetInt<uint8_t>(bytes, error); }
int16_t GetShortFromBuf(StreamBytes& bytes, int16_t& error) { return GetInt<int16_t>(bytes, error); }
int32_t GetLongFromBuf(StreamBytes& bytes, int16_t& error) { return GetInt<int32_t>(bytes, error); }
int64_t GetLong8FromBuf(StreamBytes& bytes, int16_t& error) { return GetInt<int64_t>(bytes, error); }

namespace {

// The byte form's code as the stream's error; 1, 3 and 203 also fail the stream.
qov::VError StreamResult(StreamBytes& bytes, int16_t code)
{
    if (code == 0)
        return qov::VE_OK;
    if (code == ValuePolicy<StreamBytes>::kEnd)
        return bytes.stream.GetError() != qov::VE_OK ? bytes.stream.GetError() : qov::VE_STREAM_EOF;
    const qov::VError error = qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, code);
    if ((code == 1 || code == 3 || code == 203) && bytes.stream.IsOK())
        bytes.stream.SetError(error);
    return error;
}

}  // namespace

qov::VError WriteChampVarToStream(qov::VStream& stream, const champvar& value, VDBLanguageContext* context)
{
    StreamBytes bytes{stream, uint8_t(stream.NeedSwap() ? 1 : 0), int16_t(stream.IsOK() ? 0 : -1)};
    return StreamResult(bytes, valuebytes::WriteValue(bytes, value, context));
}

qov::VError ReadChampVarFromStream(qov::VStream& stream, champvar& value, VDBLanguageContext* context)
{
    StreamBytes bytes{stream, uint8_t(stream.NeedSwap() ? 1 : 0), int16_t(stream.IsOK() ? 0 : -1)};
    return StreamResult(bytes, valuebytes::ReadValue(bytes, value, context));
}
