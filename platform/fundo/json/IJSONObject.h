// The interface behind a custom JSON object, and the registry that rebuilds custom objects from the binary form.
#pragma once

#include <vector>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/json/Forward.h"
#include "platform/fundo/streams/VMemoryBuffer.h"

namespace qov {

class VString;

// What a custom object's operations answer.
enum : sLONG {
    kJSONObject_Done = 0,       // the implementation did the work
    kJSONObject_Default = 1,    // not handled: the object does its ordinary work on its own properties
    kJSONObject_Failed = 2      // failed; the error is in the error out-parameter
};

// A custom object is a VJSONObject with an implementation: a native object (a pointer, a native
// function, an iterator, a document …) that scripts see as an object. The VJSONObject keeps its
// own properties as any object does; each operation asks the implementation first, and an
// implementation that answers kJSONObject_Default leaves the work to those properties.
//
// The implementation is reference counted; the VJSONObject holds one reference on it.
class IJSONObject : public IRefCountable {
public:
    // Property access. The object is the VJSONObject that wraps this implementation.
    virtual sLONG IJSON_GetProperty(const VJSONObject* inObject, const VString& inName, VJSONValue& outValue) const;
    virtual sLONG IJSON_SetProperty(VJSONObject* inObject, const VString& inName, const VJSONValue& inValue);
    virtual sLONG IJSON_RemoveProperty(VJSONObject* inObject, const VString& inName);
    virtual sLONG IJSON_Clear(VJSONObject* inObject);
    // Default: whether the object has no properties of its own.
    virtual bool IJSON_IsEmpty(const VJSONObject* inObject) const;
    // Names of the properties; kJSONObject_Default lists the object's own properties.
    virtual sLONG IJSON_GetPropertyNames(std::vector<VString>& outNames) const;

    // The JSON text of the object, written with the writer's options and level. The text is put
    // into the output as it is.
    virtual sLONG IJSON_Stringify(const VJSONObject* inObject, VJSONWriter& inWriter, VString& outText, VError& outError) const;
    // The clone of the object. Default: a new object on the same implementation with the
    // properties cloned.
    virtual sLONG IJSON_Clone(const VJSONObject* inObject, VJSONCloner& inCloner, VJSONValue& outValue, VError& outError) const;
    // Description for debugging tools; default: the object's compact JSON text.
    virtual sLONG IJSON_GetDescription(VString& outText) const;

    // Binary form. A signature other than 0 makes the object a custom record of the binary form:
    // the writer first lets the implementation replace the value to write (a value that is no
    // longer this object is written instead, as an ordinary value), then calls IJSON_WriteToBuffer,
    // which appends a 64-bit little-endian byte count followed by that many bytes. A reader
    // registered for the signature (VJSONObjectFactory) rebuilds the implementation from the bytes.
    // Signature 0 (default) writes the object's own properties as a plain object.
    virtual OsType IJSON_GetBinarySignature() const;
    virtual void IJSON_GetValueToWriteToBuffer(VJSONValue& ioValue) const;
    virtual sLONG IJSON_WriteToBuffer(VMemoryBuffer& ioBuffer, VError& outError) const;

protected:
    ~IJSONObject() override = default;
};

// Readers of custom objects in the binary form, by signature. A reader gets the bytes that
// followed the byte count and answers a new implementation (one reference, handed to the caller),
// which the binary reader wraps in a new object; or null with an error code in outError, which
// the binary reader raises.
using IJSONObjectBufferReader = IJSONObject* (*)(OsType inSignature, const void* inData, VSize inSize, VError& outError);

class VJSONObjectFactory {
public:
    // Registering again replaces the former reader of the signature.
    static void Register(OsType inSignature, IJSONObjectBufferReader inReader);
    static void Unregister(OsType inSignature);
    static IJSONObjectBufferReader GetReader(OsType inSignature);
};

}  // namespace qov
