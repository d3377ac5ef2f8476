// Language values to toolbox values and back.
#include "language/values/CVToVValue.h"

#include <cstring>
#include <vector>

#include "language/text/LegacyCodePage.h"
#include "language/values/CVToVValueKinds.h"
#include "language/values/UnicodeText.h"
#include "language/values/VZqPointer.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VUUID.h"

// ---------------------------------------------------------------------------------------------
// Picture and object values

void VZqPictureValue::SetPicture(const qov::VPicture& picture)
{
    fPicture.FromVPicture_Retain(picture);
    _SetNullFlag(false);
}

qov::VError VZqPictureValue::ReadFromStream(qov::VStream* ioStream, qov::sLONG)
{
    qov::sLONG size = 0;
    if (qov::VError err = ioStream->GetLong(size); err != qov::VE_OK)
        return err;
    if (size < 0)
        return qov::VE_VALUE_STREAM_BAD_DATA;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (size > 0) {
        if (qov::VError err = ioStream->GetData(bytes.data(), qov::VSize(size)); err != qov::VE_OK)
            return err;
    }
    qov::VPicture* picture = qov::VPicture::EncapsulateBlob(bytes.data(), qov::VSize(size));
    fPicture = *picture;
    delete picture;
    _SetNullFlag(false);
    return qov::VE_OK;
}

qov::VError VZqPictureValue::WriteToStream(qov::VStream* ioStream, qov::sLONG) const
{
    const auto* data = dynamic_cast<const qov::VPictureData_Bytes*>(fPicture.GetData());
    if (fPicture.GetData() != nullptr && data == nullptr)
        return qov::VE_VALUE_CANNOT_CONVERT;  // arranged pictures have no encoded bytes of their own
    const qov::sLONG size = data ? qov::sLONG(data->GetBytes().size()) : 0;
    if (qov::VError err = ioStream->PutLong(size); err != qov::VE_OK)
        return err;
    return size > 0 ? ioStream->PutData(data->GetBytes().data(), qov::VSize(size)) : qov::VE_OK;
}

VZqObjectValue::VZqObjectValue(const VZqObjectValue& other)
    : qov::VValueSingle(other), fObject(qov::RetainRefCountable(other.fObject))
{
}

VZqObjectValue& VZqObjectValue::operator=(const VZqObjectValue& other)
{
    qov::VValueSingle::operator=(other);
    qov::CopyRefCountable(&fObject, other.fObject);
    return *this;
}

VZqObjectValue::~VZqObjectValue() { qov::ReleaseRefCountable(&fObject); }

void VZqObjectValue::DoClear() { qov::ReleaseRefCountable(&fObject); }

bool VZqObjectValue::FromJSONValue(const qov::VJSONValue& value)
{
    qov::CopyRefCountable(&fObject, value.GetObject());
    _SetNullFlag(false);
    return true;
}

void VZqObjectValue::GetJSONValue(qov::VJSONValue& outValue) const
{
    if (fObject != nullptr)
        outValue.SetObject(fObject);
    else
        outValue.SetNull();
}

void VZqObjectValue::GetString(qov::VString& outString) const
{
    outString.Clear();
    if (fObject != nullptr)
        fObject->Stringify(outString);
}

qov::VError VZqObjectValue::ReadFromStream(qov::VStream* ioStream, qov::sLONG)
{
    qov::VString text;
    if (qov::VError err = ioStream->GetString(text); err != qov::VE_OK)
        return err;
    qov::VJSONValue value;
    if (qov::VError err = value.ParseFromString(text); err != qov::VE_OK)
        return err;
    FromJSONValue(value);
    return qov::VE_OK;
}

qov::VError VZqObjectValue::WriteToStream(qov::VStream* ioStream, qov::sLONG) const
{
    qov::VString text;
    GetString(text);
    return ioStream->PutString(text);
}

// ---------------------------------------------------------------------------------------------
// Conversions

namespace {

bool CVToVValueString(const champvar& value, qov::VString& string)
{
    string.Clear();
    if (value.typ == kCV_UnicodeText) {
        UnicodeText_ToString(value.unicode, string);
        return true;
    }
    int32_t length = 0;
    const uint8_t* bytes = GetLegacyStringBytes(value, length);
    return length == 0 || MacStringToVString(bytes, length, string);
}

int16_t CVToVValueBlob(const champvar& value, qov::VBlob& blob)
{
    qov::VError err = qov::VE_OK;
    if (value.blob.data == nullptr)
        err = blob.SetSize(0);
    else
        err = blob.SetData(*value.blob.data, qov::VSize(value.blob.size));
    if (err != qov::VE_OK) {
        blob.SetSize(0);
        return -4;
    }
    return 0;
}

}  // namespace

int16_t CVToVValue(const champvar& value, qov::VValueSingle*& outValue)
{
    outValue = nullptr;
    switch (value.typ) {
        case kCV_ShortString:
        case kCV_FixedString:
        case kCV_Text:
        case kCV_UnicodeText: {
            auto* string = new qov::VString();
            if (!CVToVValueString(value, *string)) {
                delete string;
                return -4;
            }
            outValue = string;
            return 0;
        }
        case kCV_Real: outValue = new qov::VReal(value.real); return 0;
        case kCV_Boolean: outValue = new qov::VBoolean(value.boolean != 0); return 0;
        case kCV_Integer: outValue = new qov::VWord(value.integer); return 0;
        case kCV_LongInt: outValue = new qov::VLong(value.longint); return 0;
        case kCV_Long8: outValue = new qov::VLong8(value.long8); return 0;
        case kCV_Date: {
            auto* time = new qov::VTime();
            time->FromUTCTime(value.date.year, value.date.month, value.date.day);
            outValue = time;
            return 0;
        }
        case kCV_Time: {
            auto* duration = new qov::VDuration();
            duration->FromNbSeconds(value.time);
            outValue = duration;
            return 0;
        }
        case kCV_Picture:
            outValue = value.picture ? new VZqPictureValue(*value.picture) : new VZqPictureValue();
            return 0;
        case kCV_Blob: {
            auto* blob = new qov::VBlobWithPtr();
            const int16_t err = CVToVValueBlob(value, *blob);
            outValue = blob;
            return err;
        }
        case kCV_Object: {
            auto* object = new VZqObjectValue();
            qov::VJSONValue json(value.object);
            if (value.object == nullptr)
                json.SetNull();
            if (!object->FromJSONValue(json)) {
                delete object;
                return -4;
            }
            outValue = object;
            return 0;
        }
        case kCV_Null: outValue = new qov::VEmpty(); return 0;
        default: return -2;
    }
}

int16_t CVToVValue(const champvar& value, qov::VValueSingle& target)
{
    const qov::ValueKind kind = target.GetValueKind();
    switch (value.typ) {
        case kCV_Real:
            if (kind != qov::VK_REAL && kind != qov::VK_FLOAT)
                return -2;
            target.FromReal(value.real);
            return 0;
        case kCV_Text:
        case kCV_ShortString:
        case kCV_FixedString:
        case kCV_UnicodeText: {
            if (kind != qov::VK_STRING)
                return -2;
            qov::VString string;
            if (!CVToVValueString(value, string))
                return -4;
            target.FromString(string);
            return 0;
        }
        case kCV_Date: {
            if (kind != qov::VK_TIME)
                return -2;
            static_cast<qov::VTime&>(target).FromUTCTime(value.date.year, value.date.month, value.date.day);
            return 0;
        }
        case kCV_Boolean:
            if (kind != qov::VK_BOOLEAN)
                return -2;
            target.FromBoolean(value.boolean != 0);
            return 0;
        case kCV_Integer:
            if (kind != qov::VK_WORD)
                return -2;
            target.FromWord(value.integer);
            return 0;
        case kCV_LongInt:
            if (kind != qov::VK_LONG && kind != qov::VK_LONG8 && kind != qov::VK_BYTE && kind != qov::VK_SUBTABLE_KEY)
                return -2;
            target.FromLong(value.longint);
            return 0;
        case kCV_Picture: {
            auto* picture = dynamic_cast<VZqPictureValue*>(&target);
            if (picture == nullptr)
                return -2;
            if (value.picture != nullptr)
                picture->SetPicture(*value.picture);
            else
                picture->Clear();
            return 0;
        }
        case kCV_Time:
            if (kind != qov::VK_DURATION)
                return -2;
            static_cast<qov::VDuration&>(target).FromNbSeconds(value.time);
            return 0;
        case kCV_Long8:
            if (kind != qov::VK_LONG8)
                return -2;
            target.FromLong8(value.long8);
            return 0;
        case kCV_Blob: {
            auto* blob = dynamic_cast<qov::VBlob*>(&target);
            if (blob == nullptr)
                return -2;
            return CVToVValueBlob(value, *blob);
        }
        case kCV_Object: {
            auto* object = dynamic_cast<VZqObjectValue*>(&target);
            if (object == nullptr)
                return -2;
            qov::VJSONValue json(value.object);
            return object->FromJSONValue(json) ? 0 : -4;
        }
        default: return -2;
    }
}

int16_t VValueToCV(const qov::VValueSingle& source, champvar& value)
{
    value.flags = 0;
    const qov::ValueKind kind = source.GetValueKind();
    if (source.IsNull()) {
        uint8_t empty = kCV_Undefined;
        switch (kind) {
            case qov::VK_BOOLEAN: empty = kCV_Boolean; break;
            case qov::VK_BYTE: case qov::VK_WORD: case qov::VK_LONG: case qov::VK_SUBTABLE_KEY:
                empty = kCV_LongInt; break;
            case qov::VK_LONG8: empty = kCV_Long8; break;
            case qov::VK_REAL: case qov::VK_FLOAT: empty = kCV_Real; break;
            case qov::VK_TIME: empty = kCV_Date; break;
            case qov::VK_DURATION: empty = kCV_Time; break;
            case qov::VK_OBJECT: empty = kCV_Object; break;
            default: break;
        }
        if (empty != kCV_Undefined) {
            BuildEmptyCV(empty, 0, value);
            return 0;
        }
    }
    switch (kind) {
        case qov::VK_BOOLEAN:
            value.typ = kCV_Boolean;
            value.boolean = source.GetBoolean() ? 1 : 0;
            return 0;
        case qov::VK_BYTE:
        case qov::VK_LONG:
        case qov::VK_SUBTABLE_KEY:
            value.typ = kCV_LongInt;
            value.longint = source.GetLong();
            return 0;
        case qov::VK_WORD:
            value.typ = kCV_LongInt;
            value.longint = source.GetWord();
            return 0;
        case qov::VK_LONG8:
            value.typ = kCV_Long8;
            value.long8 = source.GetLong8();
            return 0;
        case qov::VK_REAL:
        case qov::VK_FLOAT:
            value.typ = kCV_Real;
            value.real = source.GetReal();
            return 0;
        case qov::VK_TIME: {
            const auto& time = static_cast<const qov::VTime&>(source);
            value.typ = kCV_Date;
            value.date = datum{time.GetDay(), time.GetMonth(), time.GetYear()};
            return 0;
        }
        case qov::VK_DURATION: {
            // Durations that a 32-bit count of seconds cannot hold become 0 rather than wrapping.
            const int64_t seconds = static_cast<const qov::VDuration&>(source).ConvertToSeconds();
            value.typ = kCV_Time;
            value.time = (seconds >= INT32_MIN && seconds <= INT32_MAX) ? int32_t(seconds) : 0;
            return 0;
        }
        case qov::VK_STRING: return VStringToCV(static_cast<const qov::VString&>(source), value);
        case qov::VK_UUID: {
            qov::VString text;
            source.GetString(text);
            return VStringToCV(text, value);
        }
        case qov::VK_BLOB: {
            const auto& blob = static_cast<const qov::VBlob&>(source);
            value.typ = kCV_Blob;
            value.blob.size = 0;
            value.blob.data = nullptr;
            const qov::VSize size = blob.GetSize();
            if (size == 0)
                return 0;
            if (size > qov::VSize(qov::MaxLongInt))
                return -3;
            Handle handle = nouvhandle(int32_t(size));
            if (handle == nullptr)
                return -3;
            if (blob.GetData(*handle, size) != qov::VE_OK) {
                effhandle(&handle);
                return -4;
            }
            value.blob.data = handle;
            value.blob.size = uint32_t(size);
            return 0;
        }
        case qov::VK_IMAGE: {
            const auto* picture = dynamic_cast<const VZqPictureValue*>(&source);
            if (picture == nullptr)
                break;
            value.typ = kCV_Picture;
            value.picture = qov::VPicture::FromVPicture_Retain(picture->GetPicture(), false, false);
            return 0;
        }
        case qov::VK_OBJECT: {
            const auto* object = dynamic_cast<const VZqObjectValue*>(&source);
            if (object == nullptr)
                break;
            value.typ = kCV_Object;
            value.object = qov::RetainRefCountable(object->GetObject());
            return 0;
        }
        default: break;
    }
    value.typ = kCV_Undefined;
    return -2;
}

bool CVToPointer(const champvar& value, VZqPointer*& pointer)
{
    VZqPointer* result = nullptr;
    bool known = true;
    if (value.typ == kCV_Pointer) {
        result = qov::RetainRefCountable(value.pointer);
    } else if (value.typ == kCV_LegacyPointer) {
        if (value.pointerRecord != nullptr) {
            pointeurrec record;
            std::memcpy(&record, *value.pointerRecord, sizeof record);
            result = VZqPointer::CreateFromLegacy(record);
        }
    } else {
        known = false;
    }
    qov::ReleaseRefCountable(&pointer);
    pointer = result;
    return known;
}
