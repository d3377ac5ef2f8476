// Language values to JSON values and back.
#include "language/values/ValueJSON.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "language/text/LegacyCodePage.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ArrayValues.h"
#include "language/values/UnicodeText.h"
#include "language/values/VZqPointer.h"
#include "language/values/ValueAssign.h"
#include "language/values/ValueJSONPicture.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/values/VTime.h"
#include "platform/pictor/VPicture.h"

namespace {

// Midnight of a date as milliseconds since 1970 (UTC or local time).
int64_t ValueJSONDateToMilliseconds(const datum& date, bool local)
{
    if (!local) {
        qov::VTime time;
        time.FromUTCTime(date.year, date.month, date.day);
        return time.GetMilliseconds();
    }
    std::tm parts{};
    parts.tm_year = date.year - 1900;
    parts.tm_mon = date.month - 1;
    parts.tm_mday = date.day;
    parts.tm_isdst = -1;
    return int64_t(std::mktime(&parts)) * 1000;
}

datum ValueJSONMillisecondsToDate(int64_t milliseconds, bool local)
{
    if (!local) {
        qov::VTime time(milliseconds);
        return datum{time.GetDay(), time.GetMonth(), time.GetYear()};
    }
    const std::time_t seconds = std::time_t(std::floor(double(milliseconds) / 1000.0));
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return datum{int16_t(parts.tm_mday), int16_t(parts.tm_mon + 1), int16_t(parts.tm_year + 1900)};
}

void ValueJSONDateToJSON(const datum& date, uint32_t options, qov::VJSONValue& json)
{
    const bool local = (options & kCVJSON_LocalDates) != 0;
    if (date.day == 0 && date.month == 0 && date.year == 0) {
        // The null date has no point in time: it travels as null.
        json.SetNull();
        return;
    }
    const int64_t milliseconds = ValueJSONDateToMilliseconds(date, local);
    if ((options & kCVJSON_DatesAsText) == 0) {
        json.SetDate(milliseconds);
        return;
    }
    qov::VString text;
    qov::VTime(milliseconds).GetJSONString(text);
    json.SetString(text);
}

// A JSON date, or a text read as a JSON date string.
datum ValueJSONReadDate(const qov::VJSONValue& json, uint32_t options)
{
    const bool local = (options & kCVJSON_LocalDates) != 0;
    if (json.IsDate())
        return ValueJSONMillisecondsToDate(json.GetDate(), local);
    qov::VTime time;
    if (!json.IsString() || !time.FromJSONString(json.GetStringRef()))
        return datum{0, 0, 0};
    return ValueJSONMillisecondsToDate(time.GetMilliseconds(), local);
}

int32_t ValueJSONTruncate32(double number)
{
    if (!(number > -2147483649.0 && number < 2147483648.0))
        return 0;
    return int32_t(std::trunc(number));
}

int32_t ValueJSONReadTime(const qov::VJSONValue& json, uint32_t options)
{
    double number = json.GetNumber();
    if (options & kCVJSON_TimesInMs)
        number /= 1000;
    return ValueJSONTruncate32(number);
}

bool ValueJSONLegacyString(const uint8_t* bytes, int32_t length, qov::VJSONValue& json)
{
    qov::VString string;
    if (length > 0 && !MacStringToVString(bytes, length, string))
        return false;
    json.SetString(string);
    return true;
}

void ValueJSONPointerWrapper(VZqPointer* pointer, qov::VJSONValue& json)
{
    if (pointer == nullptr) {
        json.SetObject(nullptr);
        return;
    }
    qov::VJSONObject* object = pointer->CreateJSONObject();
    json.SetObject(object);
    object->Release();
}

void ValueJSONLegacyPointer(const void* bytes, qov::VJSONValue& json)
{
    pointeurrec record;
    if (bytes != nullptr)
        std::memcpy(&record, bytes, sizeof record);
    else
        GetNullPointer(record);
    qov::VJSONObject* object = VZqPointer::CreateJSONObject(record);
    json.SetObject(object);
    qov::ReleaseRefCountable(&object);
}

void ValueJSONPictureWrapper(const qov::VPicture* picture, qov::VJSONValue& json)
{
    qov::VJSONObject* object = picture ? qov::VJSONPicture::CreateJSONObject(*picture) : nullptr;
    json.SetObject(object);
    qov::ReleaseRefCountable(&object);
}

// Array elements 1 to count into a new JSON array.
int16_t ValueJSONArrayToJSON(const champvar& value, qov::VJSONValue& json, uint32_t options)
{
    const int32_t count = value.array.count;
    qov::VJSONArray* array = new qov::VJSONArray();
    if (count > 0 && !array->Resize(size_t(count))) {
        array->Release();
        return -3;
    }
    int16_t err = 0;
    for (int32_t i = 1; i <= count && err == 0; ++i) {
        qov::VJSONValue element;
        switch (value.typ) {
            case kCV_RealArray:
            case kCV_IntegerArray:
            case kCV_LongArray: element.SetNumber(GetRealFromArray(value, i)); break;
            case kCV_DateArray: ValueJSONDateToJSON(GetDateFromArray(value, i), options, element); break;
            case kCV_TextArray:
            case kCV_StringArray:
            case kCV_UnicodeTextArray: {
                qov::VString string;
                err = GetStringFromArray(value, i, string);
                element.SetString(string);
                break;
            }
            case kCV_PictureArray: {
                const qov::VPicture* picture = *reinterpret_cast<qov::VPicture* const*>(GetArrayElementPtr(value, i));
                if (picture == nullptr)
                    continue;
                ValueJSONPictureWrapper(picture, element);
                break;
            }
            case kCV_LegacyPointerArray: ValueJSONLegacyPointer(GetArrayElementPtr(value, i), element); break;
            case kCV_PointerArray:
                ValueJSONPointerWrapper(*reinterpret_cast<VZqPointer* const*>(GetArrayElementPtr(value, i)), element);
                break;
            case kCV_BooleanArray: element = qov::VJSONValue::MakeBool(GetBoolFromArray(value, i)); break;
            case kCV_TimeArray: {
                int32_t seconds;
                std::memcpy(&seconds, GetArrayElementPtr(value, i), 4);
                element.SetNumber((options & kCVJSON_TimesInMs) ? double(seconds) * 1000 : double(seconds));
                break;
            }
            case kCV_ObjectArray:
                element.SetObject(*reinterpret_cast<qov::VJSONObject* const*>(GetArrayElementPtr(value, i)));
                break;
            default: break;
        }
        if (err == 0)
            array->SetAt(size_t(i - 1), element);
    }
    json.SetArray(array);
    array->Release();
    return err;
}

// A JSON array into the elements of an array value.
int16_t ValueJSONArrayFromJSON(const qov::VJSONValue& json, champvar& value, uint32_t options)
{
    const qov::VJSONArray* source = json.GetArray();
    if (value.array.count > 0) {
        if (const int16_t err = DeleteArrayElems(value, 1, value.array.count); err != 0)
            return err;
    }
    if (source == nullptr)
        return 0;
    const int32_t count = int32_t(source->GetCount());
    if (count == 0)
        return 0;
    if (const int16_t err = InsertArrayElems(value, 1, count); err != 0)
        return err;
    for (int32_t i = 1; i <= count; ++i) {
        const qov::VJSONValue& element = source->GetAt(size_t(i - 1));
        uint8_t* cell = value.typ == kCV_BooleanArray ? nullptr : GetArrayElementPtr(value, i);
        switch (value.typ) {
            case kCV_RealArray: {
                const double number = element.GetNumber();
                std::memcpy(cell, &number, 8);
                break;
            }
            case kCV_IntegerArray: {
                const int16_t word = int16_t(ValueJSONTruncate32(element.GetNumber()));
                std::memcpy(cell, &word, 2);
                break;
            }
            case kCV_LongArray: {
                const int32_t longint = ValueJSONTruncate32(element.GetNumber());
                std::memcpy(cell, &longint, 4);
                break;
            }
            case kCV_DateArray: {
                const datum date = ValueJSONReadDate(element, options);
                std::memcpy(cell, &date, sizeof date);
                break;
            }
            case kCV_TextArray:
            case kCV_StringArray:
            case kCV_UnicodeTextArray:
                if (!SetStringInArray(value, i, element.GetString()))
                    return -3;
                break;
            case kCV_PictureArray: {
                const qov::VPicture* picture = qov::VJSONPicture::CastJSONObject(element.GetObject());
                if (picture != nullptr)
                    *reinterpret_cast<qov::VPicture**>(cell) = qov::VPicture::FromVPicture_Retain(*picture, false, false);
                break;
            }
            case kCV_LegacyPointerArray:
                if (const VZqPointer* pointer = VZqPointer::CastJSONObject(element.GetObject()); pointer != nullptr) {
                    pointeurrec record;
                    pointer->GetLegacyPointer(record);
                    std::memcpy(cell, &record, sizeof record);
                }
                break;
            case kCV_BooleanArray:
                if (element.GetBool()) {
                    uint8_t* bits = reinterpret_cast<uint8_t*>(*value.array.storage);
                    bits[i / 8] = uint8_t(bits[i / 8] | (1 << (i % 8)));
                }
                break;
            case kCV_TimeArray: {
                const int32_t seconds = ValueJSONReadTime(element, options);
                std::memcpy(cell, &seconds, 4);
                break;
            }
            case kCV_ObjectArray:
                *reinterpret_cast<qov::VJSONObject**>(cell) = qov::RetainRefCountable(element.GetObject());
                break;
            case kCV_PointerArray:
                *reinterpret_cast<VZqPointer**>(cell) =
                    qov::RetainRefCountable(VZqPointer::CastJSONObject(element.GetObject()));
                break;
            default: return -2;
        }
    }
    return 0;
}

}  // namespace

uint8_t JSONTypeToZqKind(int32_t type)
{
    switch (type) {
        case qov::JSON_null: return kCV_Null;
        case qov::JSON_false:
        case qov::JSON_true: return kCV_Boolean;
        case qov::JSON_string: return kCV_Text;
        case qov::JSON_number: return kCV_Real;
        case qov::JSON_object: return kCV_Object;
        case qov::JSON_array: return kCV_Collection;
        case qov::JSON_date: return kCV_Date;
        default: return kCV_Undefined;
    }
}

uint32_t ConvertSVOOptions(uint32_t dataSourceOptions)
{
    uint32_t options = 0;
    if (dataSourceOptions & 0x200)
        options |= (dataSourceOptions & 0x20) ? 0x03 : 0x02;
    if (dataSourceOptions & 0x400)
        options |= 0x04;
    return options;
}

int16_t VJSONValueToCV_uninitialized(const qov::VJSONValue& json, champvar& value, uint32_t options)
{
    value.flags = 0;
    switch (json.GetType()) {
        case qov::JSON_null: value.typ = kCV_Null; return 0;
        case qov::JSON_false:
        case qov::JSON_true:
            value.typ = kCV_Boolean;
            value.boolean = json.IsTrue() ? 1 : 0;
            return 0;
        case qov::JSON_string: return VStringToCV(json.GetStringRef(), value);
        case qov::JSON_number:
            value.typ = kCV_Real;
            value.real = json.GetNumber();
            return 0;
        case qov::JSON_object: {
            qov::VJSONObject* object = json.GetObject();
            if (VZqPointer* pointer = VZqPointer::CastJSONObject(object); pointer != nullptr) {
                value.typ = kCV_Pointer;
                value.pointer = qov::RetainRefCountable(pointer);
            } else if (const qov::VPicture* picture = qov::VJSONPicture::CastJSONObject(object); picture != nullptr) {
                value.typ = kCV_Picture;
                value.picture = qov::VPicture::FromVPicture_Retain(*picture, false, false);
            } else {
                value.typ = kCV_Object;
                value.object = qov::RetainRefCountable(object);
            }
            return 0;
        }
        case qov::JSON_array:
            value.typ = kCV_Collection;
            value.collection = qov::RetainRefCountable(json.GetArray());
            return 0;
        case qov::JSON_date:
            value.typ = kCV_Date;
            value.date = ValueJSONReadDate(json, options);
            return 0;
        default: value.typ = kCV_Undefined; return 0;
    }
}

int16_t VJSONValueToCV(const qov::VJSONValue& json, champvar& value, uint32_t options, bool& ownsStorage)
{
    ownsStorage = false;
    switch (value.typ) {
        case kCV_ShortString: {
            VStringToMacPString(json.GetString(), value.str, 256);
            return 0;
        }
        case kCV_FixedString: {
            uint8_t buffer[256];
            VStringToMacPString(json.GetString(), buffer, sizeof buffer);
            if (buffer[0] > value.fixed.maxLength)
                _truncate(buffer, value.fixed.maxLength);
            std::memcpy(value.fixed.str, buffer, size_t(buffer[0]) + 1);
            return 0;
        }
        case kCV_Text: {
            ownsStorage = true;
            Handle handle = nullptr;
            if (VStringToZqTextHandle(json.GetString(), handle) != 0)
                return -3;
            return ccrecord_FromHandle(handle, value.text) ? 0 : -3;
        }
        case kCV_UnicodeText:
            ownsStorage = true;
            UnicodeText_InitFromString(value.unicode, json.GetString());
            return 0;
        case kCV_Real: value.real = json.GetNumber(); return 0;
        case kCV_Date: value.date = ValueJSONReadDate(json, options); return 0;
        case kCV_Undefined: ownsStorage = true; return VJSONValueToCV_uninitialized(json, value, options);
        case kCV_Boolean: value.boolean = json.GetBool() ? 1 : 0; return 0;
        case kCV_Integer: value.integer = int16_t(ValueJSONTruncate32(json.GetNumber())); return 0;
        case kCV_LongInt: value.longint = ValueJSONTruncate32(json.GetNumber()); return 0;
        case kCV_Graph:
        case kCV_Picture: {
            if (json.IsNull() || json.IsUndefined()) {
                delete value.picture;
                value.picture = nullptr;
                return 0;
            }
            const qov::VPicture* picture = qov::VJSONPicture::CastJSONObject(json.GetObject());
            if (picture == nullptr)
                return -2;
            delete value.picture;
            value.picture = qov::VPicture::FromVPicture_Retain(*picture, false, false);
            return 0;
        }
        case kCV_Time: value.time = ValueJSONReadTime(json, options); return 0;
        case kCV_LegacyPointer: {
            ownsStorage = true;
            const VZqPointer* pointer = VZqPointer::CastJSONObject(json.GetObject());
            if (pointer == nullptr)
                return 0;
            Handle handle = nouvhandle(kLegacyPointerRecordSize, 0);
            if (handle == nullptr)
                return -3;
            pointeurrec record;
            pointer->GetLegacyPointer(record);
            std::memcpy(*handle, &record, sizeof record);
            value.pointerRecord = handle;
            return 0;
        }
        case kCV_Long8: {
            const double number = std::trunc(json.GetNumber());
            value.long8 = (number >= -9223372036854775808.0 && number < 9223372036854775808.0) ? int64_t(number) : 0;
            return 0;
        }
        case kCV_Object:
            ownsStorage = true;
            value.object = json.IsObject() ? qov::RetainRefCountable(json.GetObject()) : nullptr;
            return 0;
        case kCV_Pointer:
            ownsStorage = true;
            value.pointer = qov::RetainRefCountable(VZqPointer::CastJSONObject(json.GetObject()));
            return 0;
        case kCV_Collection:
            ownsStorage = true;
            value.collection = json.IsArray() ? qov::RetainRefCountable(json.GetArray()) : nullptr;
            return 0;
        case kCV_Null: return json.IsNull() ? 0 : -2;
        case kCV_RealArray: case kCV_IntegerArray: case kCV_LongArray: case kCV_DateArray: case kCV_TextArray:
        case kCV_PictureArray: case kCV_LegacyPointerArray: case kCV_StringArray: case kCV_BooleanArray:
        case kCV_TimeArray: case kCV_UnicodeTextArray: case kCV_ObjectArray: case kCV_PointerArray:
            return ValueJSONArrayFromJSON(json, value, options);
        default: return -2;
    }
}

int16_t CVToVJSONValue(const champvar& value, qov::VJSONValue& json, uint32_t options)
{
    switch (value.typ) {
        case kCV_ShortString: return ValueJSONLegacyString(value.str + 1, value.str[0], json) ? 0 : -3;
        case kCV_FixedString: return ValueJSONLegacyString(value.fixed.str + 1, value.fixed.str[0], json) ? 0 : -3;
        case kCV_Text: return ValueJSONLegacyString(value.text.GetBytes(), value.text.GetLength(), json) ? 0 : -3;
        case kCV_UnicodeText: {
            qov::VString string;
            UnicodeText_ToString(value.unicode, string);
            json.SetString(string);
            return 0;
        }
        case kCV_Real: json.SetNumber(value.real); return 0;
        case kCV_Integer: json.SetNumber(value.integer); return 0;
        case kCV_LongInt: json.SetNumber(value.longint); return 0;
        case kCV_Long8: json.SetNumber(double(value.long8)); return 0;
        case kCV_Date: ValueJSONDateToJSON(value.date, options, json); return 0;
        case kCV_Undefined: json.SetUndefined(); return 0;
        case kCV_Boolean: json = qov::VJSONValue::MakeBool(value.boolean != 0); return 0;
        case kCV_Picture: {
            if (value.picture == nullptr) {
                qov::VPicture empty;
                ValueJSONPictureWrapper(&empty, json);
            } else {
                ValueJSONPictureWrapper(value.picture, json);
            }
            return json.GetObject() != nullptr ? 0 : -4;
        }
        case kCV_Time:
            json.SetNumber((options & kCVJSON_TimesInMs) ? double(value.time) * 1000 : double(value.time));
            return 0;
        case kCV_LegacyPointer:
            ValueJSONLegacyPointer(value.pointerRecord ? *value.pointerRecord : nullptr, json);
            return 0;
        case kCV_Object: json.SetObject(value.object); return 0;
        case kCV_Pointer: ValueJSONPointerWrapper(value.pointer, json); return 0;
        case kCV_Collection: json.SetArray(value.collection); return 0;
        case kCV_Null: json.SetNull(); return 0;
        case kCV_RealArray: case kCV_IntegerArray: case kCV_LongArray: case kCV_DateArray: case kCV_TextArray:
        case kCV_PictureArray: case kCV_LegacyPointerArray: case kCV_StringArray: case kCV_BooleanArray:
        case kCV_TimeArray: case kCV_UnicodeTextArray: case kCV_ObjectArray: case kCV_PointerArray:
            return ValueJSONArrayToJSON(value, json, options);
        default: return -2;
    }
}
