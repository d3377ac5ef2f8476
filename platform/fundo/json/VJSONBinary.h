// The binary form of JSON values: a stable, versioned byte form for storing values in records and streams.
#pragma once

#include "platform/fundo/base/VError.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/streams/VMemoryBuffer.h"

namespace qov {

// Binary form, version 1. Stored in data files and value streams: it never changes; a new form
// gets a new version number and readers keep reading the old ones.
//
// All integers are little-endian. The form is one header followed by one value.
//
//   header   4 bytes  "JSNB" (0x4A 0x53 0x4E 0x42)
//            2 bytes  version, 1
//            2 bytes  flags, 0 (readers refuse other flags)
//
//   value    1 byte   type, then the payload of the type:
//     0 null, 1 false, 2 true, 7 undefined   no payload
//     3 string   u32 length in UTF-16 units, then the units (2 bytes each)
//     4 number   8 bytes, IEEE 754 double
//     5 object   u32 property count, then per property: the name as a string payload
//                (u32 length, units) and a value. Properties in the object's order.
//     6 array    u32 element count, then the values in order
//     8 date     8 bytes, signed milliseconds since 1970-01-01T00:00:00Z
//     9 custom   a native object: 4 bytes signature (the four characters in order), u64 byte
//                count n, then n bytes written by the object's implementation
//                (IJSONObject::IJSON_WriteToBuffer) and read back by the reader registered for
//                the signature (VJSONObjectFactory). A custom object's own properties are not kept.
//
// An object value with no object, and an array value with no array, are written as null.
// Nesting is limited to kJSONMaxDepth. Readers check every count against the bytes left, so
// damaged data fails with VE_JSON_BINARY_BAD_DATA rather than allocating or reading past the end.
// Storage lockers are not part of the form: a value read back is not shared.
constexpr char kJSONBinarySignature[4] = {'J', 'S', 'N', 'B'};
constexpr uWORD kJSONBinaryVersion = 1;

class VJSONBinaryWriter {
public:
    explicit VJSONBinaryWriter(VSize inInitialSize = 64);
    VJSONBinaryWriter(const VJSONBinaryWriter&) = delete;
    VJSONBinaryWriter& operator=(const VJSONBinaryWriter&) = delete;

    // Replaces the buffer's content with the binary form of the value. On failure the buffer is
    // empty and the error raised.
    VError StreamValue(const VJSONValue& inValue);

    const void* GetData() const { return fBuffer.GetDataPtr(); }
    VSize GetSize() const { return fBuffer.GetDataSize(); }
    VMemoryBuffer& GetBuffer() { return fBuffer; }

private:
    VError _Write(const VJSONValue& inValue, int inDepth);
    VError _WriteObject(const VJSONObject* inObject, int inDepth);
    void _PutByte(uBYTE inByte);
    void _PutU32(uLONG inValue);
    void _PutU64(uLONG8 inValue);
    void _PutString(const VString& inText);

    VMemoryBuffer fBuffer;
    bool fFull = false;   // the buffer could not grow
};

class VJSONBinaryImporter {
public:
    // The bytes are not copied: they must outlive the importer.
    VJSONBinaryImporter(const void* inData, VSize inSize);
    VJSONBinaryImporter(const VJSONBinaryImporter&) = delete;
    VJSONBinaryImporter& operator=(const VJSONBinaryImporter&) = delete;

    // Reads the value; on failure it is undefined and the error raised. Bytes left after the
    // value are an error too.
    VError GetValue(VJSONValue& outValue);

private:
    VError _Read(VJSONValue& outValue, int inDepth);
    bool _Get(void* outBytes, VSize inCount);
    bool _GetU32(uLONG& outValue);
    bool _GetU64(uLONG8& outValue);
    bool _GetString(VString& outText);

    const uBYTE* fData;
    VSize fSize;
    VSize fPos = 0;
};

}  // namespace qov
