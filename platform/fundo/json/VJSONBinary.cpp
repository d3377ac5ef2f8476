// The binary form of JSON values (layout in VJSONBinary.h).
#include "platform/fundo/json/VJSONBinary.h"

#include <cstring>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/json/IJSONObject.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/json/VJSONObject.h"

namespace qov {

namespace {

enum : uBYTE {
    kJSONBinary_Null = 0,
    kJSONBinary_False = 1,
    kJSONBinary_True = 2,
    kJSONBinary_String = 3,
    kJSONBinary_Number = 4,
    kJSONBinary_Object = 5,
    kJSONBinary_Array = 6,
    kJSONBinary_Undefined = 7,
    kJSONBinary_Date = 8,
    kJSONBinary_Custom = 9
};

constexpr VSize kJSONBinaryHeaderSize = 8;

void JSONBinaryPutLE(uBYTE* outBytes, uLONG8 inValue, int inCount)
{
    for (int i = 0; i < inCount; ++i)
        outBytes[i] = uBYTE(inValue >> (8 * i));
}

uLONG8 JSONBinaryGetLE(const uBYTE* inBytes, int inCount)
{
    uLONG8 value = 0;
    for (int i = 0; i < inCount; ++i)
        value |= uLONG8(inBytes[i]) << (8 * i);
    return value;
}

}  // namespace

// ----- Writer

VJSONBinaryWriter::VJSONBinaryWriter(VSize inInitialSize) : fBuffer(inInitialSize) {}

void VJSONBinaryWriter::_PutByte(uBYTE inByte)
{
    if (!fFull && !fBuffer.AddData(&inByte, 1))
        fFull = true;
}

void VJSONBinaryWriter::_PutU32(uLONG inValue)
{
    uBYTE bytes[4];
    JSONBinaryPutLE(bytes, inValue, 4);
    if (!fFull && !fBuffer.AddData(bytes, 4))
        fFull = true;
}

void VJSONBinaryWriter::_PutU64(uLONG8 inValue)
{
    uBYTE bytes[8];
    JSONBinaryPutLE(bytes, inValue, 8);
    if (!fFull && !fBuffer.AddData(bytes, 8))
        fFull = true;
}

void VJSONBinaryWriter::_PutString(const VString& inText)
{
    const VIndex length = inText.GetLength();
    _PutU32(uLONG(length));
    const UniChar* p = inText.GetCPointer();
    uBYTE bytes[256];
    VIndex i = 0;
    while (i < length && !fFull) {
        int n = 0;
        for (; i < length && n < 256; ++i, n += 2)
            JSONBinaryPutLE(bytes + n, p[i], 2);
        if (!fBuffer.AddData(bytes, VSize(n)))
            fFull = true;
    }
}

VError VJSONBinaryWriter::StreamValue(const VJSONValue& inValue)
{
    fBuffer.SetSize(0);
    fFull = false;
    uBYTE header[kJSONBinaryHeaderSize];
    std::memcpy(header, kJSONBinarySignature, 4);
    JSONBinaryPutLE(header + 4, kJSONBinaryVersion, 2);
    JSONBinaryPutLE(header + 6, 0, 2);
    if (!fBuffer.AddData(header, kJSONBinaryHeaderSize))
        fFull = true;
    VError error = _Write(inValue, 0);
    if (error == VE_OK && fFull)
        error = vThrowError(VE_MEMORY_FULL);
    if (error != VE_OK)
        fBuffer.SetSize(0);
    return error;
}

VError VJSONBinaryWriter::_Write(const VJSONValue& inValue, int inDepth)
{
    switch (inValue.GetType()) {
        case JSON_null: _PutByte(kJSONBinary_Null); break;
        case JSON_false: _PutByte(kJSONBinary_False); break;
        case JSON_true: _PutByte(kJSONBinary_True); break;
        case JSON_undefined: _PutByte(kJSONBinary_Undefined); break;
        case JSON_string:
            _PutByte(kJSONBinary_String);
            _PutString(inValue.GetStringRef());
            break;
        case JSON_number: {
            _PutByte(kJSONBinary_Number);
            Real number = inValue.GetNumber();
            uLONG8 bits;
            std::memcpy(&bits, &number, 8);
            _PutU64(bits);
            break;
        }
        case JSON_date:
            _PutByte(kJSONBinary_Date);
            _PutU64(uLONG8(inValue.GetDate()));
            break;
        case JSON_object:
            if (inValue.GetObject() == nullptr) {
                _PutByte(kJSONBinary_Null);
                break;
            }
            return _WriteObject(inValue.GetObject(), inDepth);
        case JSON_array: {
            const VJSONArray* array = inValue.GetArray();
            if (array == nullptr) {
                _PutByte(kJSONBinary_Null);
                break;
            }
            // The depth limit also stops a structure that contains itself.
            if (inDepth >= kJSONMaxDepth)
                return vThrowError(VE_JSON_TOO_DEEP);
            _PutByte(kJSONBinary_Array);
            const size_t count = array->GetCount();
            if (count > 0xFFFFFFFFu)
                return vThrowError(VE_JSON_BINARY_CANNOT_WRITE);
            _PutU32(uLONG(count));
            for (size_t i = 0; i < count; ++i) {
                VError error = _Write(array->GetAt(i), inDepth + 1);
                if (error != VE_OK)
                    return error;
            }
            break;
        }
    }
    return VE_OK;
}

VError VJSONBinaryWriter::_WriteObject(const VJSONObject* inObject, int inDepth)
{
    if (inDepth >= kJSONMaxDepth)
        return vThrowError(VE_JSON_TOO_DEEP);
    if (IJSONObject* impl = inObject->GetImpl()) {
        OsType signature = impl->IJSON_GetBinarySignature();
        if (signature != 0) {
            VJSONValue toWrite(const_cast<VJSONObject*>(inObject));
            impl->IJSON_GetValueToWriteToBuffer(toWrite);
            if (toWrite.GetObject() != inObject)
                return _Write(toWrite, inDepth);
            _PutByte(kJSONBinary_Custom);
            uBYTE sig[4] = {uBYTE(signature >> 24), uBYTE(signature >> 16), uBYTE(signature >> 8), uBYTE(signature)};
            if (!fFull && !fBuffer.AddData(sig, 4))
                fFull = true;
            if (fFull)
                return VE_OK;   // reported by StreamValue
            // The implementation appends its byte count and bytes; they are checked to agree, so
            // that a faulty implementation cannot make the rest of the form unreadable.
            const VSize start = fBuffer.GetDataSize();
            VError implError = VE_OK;
            sLONG result = impl->IJSON_WriteToBuffer(fBuffer, implError);
            const VSize written = fBuffer.GetDataSize() - start;
            if (result != kJSONObject_Done) {
                fBuffer.SetSize(start);
                return implError != VE_OK ? implError : vThrowError(VE_JSON_BINARY_CANNOT_WRITE);
            }
            if (written < 8 ||
                JSONBinaryGetLE(static_cast<const uBYTE*>(fBuffer.GetDataPtr()) + start, 8) != uLONG8(written - 8)) {
                fBuffer.SetSize(start);
                return vThrowError(VE_JSON_BINARY_CANNOT_WRITE);
            }
            return VE_OK;
        }
    }
    _PutByte(kJSONBinary_Object);
    std::vector<VString> names;
    const bool own = inObject->GetImpl() == nullptr;
    if (!own)
        inObject->GetPropertyNames(names);
    const size_t count = own ? size_t(inObject->GetPropertyCount()) : names.size();
    if (count > 0xFFFFFFFFu)
        return vThrowError(VE_JSON_BINARY_CANNOT_WRITE);
    _PutU32(uLONG(count));
    for (size_t i = 0; i < count; ++i) {
        const VString& name = own ? inObject->GetPropertyNameAt(VIndex(i)) : names[i];
        _PutString(name);
        VError error = own ? _Write(inObject->GetPropertyValueAt(VIndex(i)), inDepth + 1)
                           : _Write(inObject->GetProperty(name), inDepth + 1);
        if (error != VE_OK)
            return error;
    }
    return VE_OK;
}

// ----- Reader

VJSONBinaryImporter::VJSONBinaryImporter(const void* inData, VSize inSize)
    : fData(static_cast<const uBYTE*>(inData)), fSize(inData != nullptr ? inSize : 0)
{
}

bool VJSONBinaryImporter::_Get(void* outBytes, VSize inCount)
{
    if (inCount > fSize - fPos)
        return false;
    std::memcpy(outBytes, fData + fPos, inCount);
    fPos += inCount;
    return true;
}

bool VJSONBinaryImporter::_GetU32(uLONG& outValue)
{
    uBYTE bytes[4];
    if (!_Get(bytes, 4))
        return false;
    outValue = uLONG(JSONBinaryGetLE(bytes, 4));
    return true;
}

bool VJSONBinaryImporter::_GetU64(uLONG8& outValue)
{
    uBYTE bytes[8];
    if (!_Get(bytes, 8))
        return false;
    outValue = JSONBinaryGetLE(bytes, 8);
    return true;
}

bool VJSONBinaryImporter::_GetString(VString& outText)
{
    uLONG length;
    if (!_GetU32(length) || VSize(length) > (fSize - fPos) / 2)
        return false;
    UniChar* p = outText.GetCPointerForWrite(VIndex(length));
    if (p == nullptr && length > 0)
        return false;
    for (uLONG i = 0; i < length; ++i)
        p[i] = UniChar(JSONBinaryGetLE(fData + fPos + 2 * VSize(i), 2));
    fPos += 2 * VSize(length);
    return outText.Validate(VIndex(length));
}

VError VJSONBinaryImporter::GetValue(VJSONValue& outValue)
{
    outValue.SetUndefined();
    uBYTE header[kJSONBinaryHeaderSize];
    if (!_Get(header, kJSONBinaryHeaderSize) || std::memcmp(header, kJSONBinarySignature, 4) != 0 ||
        JSONBinaryGetLE(header + 4, 2) != kJSONBinaryVersion || JSONBinaryGetLE(header + 6, 2) != 0)
        return vThrowError(VE_JSON_BINARY_BAD_DATA);
    VJSONValue value;
    VError error = _Read(value, 0);
    if (error == VE_OK && fPos != fSize)
        error = vThrowError(VE_JSON_BINARY_BAD_DATA);
    if (error == VE_OK)
        outValue = std::move(value);
    return error;
}

VError VJSONBinaryImporter::_Read(VJSONValue& outValue, int inDepth)
{
    uBYTE type;
    if (!_Get(&type, 1))
        return vThrowError(VE_JSON_BINARY_BAD_DATA);
    switch (type) {
        case kJSONBinary_Null: outValue.SetNull(); return VE_OK;
        case kJSONBinary_False: outValue.SetBool(false); return VE_OK;
        case kJSONBinary_True: outValue.SetBool(true); return VE_OK;
        case kJSONBinary_Undefined: outValue.SetUndefined(); return VE_OK;
        case kJSONBinary_String: {
            VString text;
            if (!_GetString(text))
                return vThrowError(VE_JSON_BINARY_BAD_DATA);
            outValue.SetString(text);
            return VE_OK;
        }
        case kJSONBinary_Number: {
            uLONG8 bits;
            if (!_GetU64(bits))
                return vThrowError(VE_JSON_BINARY_BAD_DATA);
            Real number;
            std::memcpy(&number, &bits, 8);
            outValue.SetNumber(number);
            return VE_OK;
        }
        case kJSONBinary_Date: {
            uLONG8 bits;
            if (!_GetU64(bits))
                return vThrowError(VE_JSON_BINARY_BAD_DATA);
            outValue.SetDate(sLONG8(bits));
            return VE_OK;
        }
        case kJSONBinary_Object: {
            if (inDepth >= kJSONMaxDepth)
                return vThrowError(VE_JSON_TOO_DEEP);
            uLONG count;
            // Each property takes at least 5 bytes (an empty name and a type).
            if (!_GetU32(count) || VSize(count) > (fSize - fPos) / 5)
                return vThrowError(VE_JSON_BINARY_BAD_DATA);
            VJSONObject* object = new VJSONObject();
            outValue.SetObject(object);
            object->Release();
            for (uLONG i = 0; i < count; ++i) {
                VString name;
                VJSONValue property;
                if (!_GetString(name))
                    return vThrowError(VE_JSON_BINARY_BAD_DATA);
                VError error = _Read(property, inDepth + 1);
                if (error != VE_OK)
                    return error;
                object->SetOwnProperty(name, property);
            }
            return VE_OK;
        }
        case kJSONBinary_Array: {
            if (inDepth >= kJSONMaxDepth)
                return vThrowError(VE_JSON_TOO_DEEP);
            uLONG count;
            if (!_GetU32(count) || VSize(count) > fSize - fPos)
                return vThrowError(VE_JSON_BINARY_BAD_DATA);
            VJSONArray* array = new VJSONArray();
            outValue.SetArray(array);
            array->Release();
            if (!array->Resize(count))
                return vGetLastError() != VE_OK ? vGetLastError() : VE_MEMORY_FULL;
            for (uLONG i = 0; i < count; ++i) {
                VJSONValue element;
                VError error = _Read(element, inDepth + 1);
                if (error != VE_OK)
                    return error;
                array->SetAt(i, element);
            }
            return VE_OK;
        }
        case kJSONBinary_Custom: {
            uBYTE sig[4];
            uLONG8 length;
            if (!_Get(sig, 4) || !_GetU64(length) || length > fSize - fPos)
                return vThrowError(VE_JSON_BINARY_BAD_DATA);
            OsType signature = (OsType(sig[0]) << 24) | (OsType(sig[1]) << 16) | (OsType(sig[2]) << 8) | OsType(sig[3]);
            IJSONObjectBufferReader reader = VJSONObjectFactory::GetReader(signature);
            if (reader == nullptr)
                return vThrowError(VE_JSON_BINARY_UNKNOWN_SIGNATURE);
            VError readerError = VE_OK;
            IJSONObject* impl = reader(signature, fData + fPos, VSize(length), readerError);
            fPos += VSize(length);
            if (impl == nullptr)
                return readerError != VE_OK ? vThrowError(readerError) : vThrowError(VE_JSON_BINARY_BAD_DATA);
            VJSONObject* wrapped = new VJSONObject(impl);
            impl->Release();
            outValue.SetObject(wrapped);
            wrapped->Release();
            return VE_OK;
        }
        default: return vThrowError(VE_JSON_BINARY_BAD_DATA);
    }
}

}  // namespace qov
