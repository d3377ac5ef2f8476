// Array values: creators, appenders, element access, kind rules, resizing and element text.
#include "language/values/ArrayValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "language/text/Dates.h"
#include "language/text/LanguageRounding.h"
#include "language/text/LegacyCodePage.h"
#include "language/text/LegacyInterface.h"
#include "language/text/NumberText.h"
#include "language/values/ArrayElements.h"
#include "language/values/ArrayStorage.h"
#include "language/values/NumberFormat.h"
#include "language/values/UnicodeText.h"
#include "language/values/VZqPointer.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VTime.h"
#include "platform/pictor/VPicture.h"

namespace {

int16_t ArrayValuesCreate(champvar& value, uint8_t kind, int16_t length, int32_t count)
{
    const int16_t err = NewArray(value, kind, length, count);
    if (err != 0)
        value.typ = kCV_Undefined;
    return err;
}

inline void ArrayValuesSetBit(champvar& array, int32_t n, bool on)
{
    uint8_t* bits = reinterpret_cast<uint8_t*>(*array.array.storage);
    if (on)
        bits[n / 8] = uint8_t(bits[n / 8] | (1 << (n % 8)));
    else
        bits[n / 8] = uint8_t(bits[n / 8] & ~(1 << (n % 8)));
}

inline bool ArrayValuesGetBit(const champvar& array, int32_t n)
{
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(*array.array.storage);
    return (bits[n / 8] >> (n % 8)) & 1;
}

inline bool ArrayValuesInRange(const champvar& array, int32_t n)
{
    return n >= 0 && n <= array.array.count && array.array.storage != nullptr;
}

// Makes room for one more element after element count: its index, or -3.
int32_t ArrayValuesAppendSlot(champvar& array)
{
    const int32_t n = array.array.count + 1;
    if (InsertArrayElems(array, n, 1) != 0)
        return -3;
    return n;
}

// Stores an integer into an element of a numeric or boolean array (the kind is checked first).
void ArrayValuesStoreInteger(champvar& array, int32_t n, int64_t value)
{
    uint8_t* element = array.typ == kCV_BooleanArray ? nullptr : GetArrayElementPtr(array, n);
    switch (array.typ) {
        case kCV_RealArray: {
            const double real = double(value);
            std::memcpy(element, &real, 8);
            break;
        }
        case kCV_IntegerArray: {
            const int16_t word = int16_t(uint16_t(uint64_t(value) & 0xFFFF));
            std::memcpy(element, &word, 2);
            break;
        }
        case kCV_LongArray:
        case kCV_TimeArray: {
            const int32_t longint = int32_t(uint32_t(uint64_t(value) & 0xFFFFFFFF));
            std::memcpy(element, &longint, 4);
            break;
        }
        case kCV_Long8Array: std::memcpy(element, &value, 8); break;
        case kCV_BooleanArray: ArrayValuesSetBit(array, n, value != 0); break;
        default: break;
    }
}

// Appends an integer to the array kinds in accepted.
int16_t ArrayValuesAddInteger(champvar& array, int64_t value, std::initializer_list<uint8_t> accepted)
{
    if (std::find(accepted.begin(), accepted.end(), array.typ) == accepted.end())
        return -2;
    const int32_t n = ArrayValuesAppendSlot(array);
    if (n < 0)
        return int16_t(n);
    ArrayValuesStoreInteger(array, n, value);
    return 0;
}

// The element of a one-dimensional array as a shallow view: the payload is the array's.
int16_t ArrayValuesView(const champvar& array, int32_t n, champvar& result, bool& mustFree, bool asInteger)
{
    mustFree = false;
    int16_t length = 0;
    const uint8_t kind = GetArrayElementKind(array, &length);
    result.typ = kCV_Undefined;
    result.flags = 0;
    if (kind == kCV_Undefined)
        return -2;
    if (!ArrayValuesInRange(array, n))
        return -7;
    if (kind == kCV_Boolean) {
        result.typ = kCV_Boolean;
        result.boolean = ArrayValuesGetBit(array, n) ? 1 : 0;
        return 0;
    }
    const uint8_t* element = GetArrayElementPtr(array, n);
    result.typ = kind;
    switch (kind) {
        case kCV_Real: std::memcpy(&result.real, element, 8); break;
        case kCV_Integer:
            std::memcpy(&result.integer, element, 2);
            if (!asInteger) {
                const int32_t widened = result.integer;
                result.typ = kCV_LongInt;
                result.longint = widened;
            }
            break;
        case kCV_LongInt: std::memcpy(&result.longint, element, 4); break;
        case kCV_Time: std::memcpy(&result.time, element, 4); break;
        case kCV_Long8: std::memcpy(&result.long8, element, 8); break;
        case kCV_Date: std::memcpy(&result.date, element, sizeof(datum)); break;
        case kCV_Text: std::memcpy(&result.text, element, sizeof(ccrecord)); break;
        case kCV_Picture: std::memcpy(&result.picture, element, sizeof(void*)); break;
        case kCV_Blob: std::memcpy(&result.blob, element, sizeof(BlobRecord)); break;
        case kCV_UnicodeText: std::memcpy(&result.unicode, element, sizeof(ZqUnicodeText)); break;
        case kCV_Object: std::memcpy(&result.object, element, sizeof(void*)); break;
        case kCV_Pointer: std::memcpy(&result.pointer, element, sizeof(void*)); break;
        case kCV_FixedString:
            // The maximum-length field carries the array's element size.
            result.fixed.maxLength = int16_t(GetArrayElementSize(array));
            std::memcpy(result.fixed.str, element, size_t(element[0]) + 1);
            break;
        case kCV_LegacyPointer: {
            result.pointerRecord = nouvhandle(kLegacyPointerRecordSize);
            if (result.pointerRecord == nullptr) {
                result.typ = kCV_Undefined;
                return -3;
            }
            std::memcpy(*result.pointerRecord, element, kLegacyPointerRecordSize);
            mustFree = true;
            break;
        }
        default:
            result.typ = kCV_Undefined;
            return -2;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creators

int16_t NewRealArray(champvar& value, int32_t count) { return ArrayValuesCreate(value, kCV_RealArray, 0, count); }
int16_t NewShortArray(champvar& value, int32_t count) { return ArrayValuesCreate(value, kCV_IntegerArray, 0, count); }
int16_t NewLongArray(champvar& value, int32_t count) { return ArrayValuesCreate(value, kCV_LongArray, 0, count); }
int16_t NewDateArray(champvar& value, int32_t count) { return ArrayValuesCreate(value, kCV_DateArray, 0, count); }
int16_t NewStrArray(champvar& value, int32_t count) { return ArrayValuesCreate(value, kCV_TextArray, 0, count); }
int16_t NewPictArray(champvar& value, int32_t count) { return ArrayValuesCreate(value, kCV_PictureArray, 0, count); }
int16_t NewPtrArray(champvar& value, int32_t count) { return ArrayValuesCreate(value, kCV_PointerArray, 0, count); }
int16_t NewStrFixArray(int16_t length, champvar& value, int32_t count)
{
    if (length < 1 || length > 255) {
        value.typ = kCV_Undefined;
        return -5;
    }
    return ArrayValuesCreate(value, kCV_StringArray, length, count);
}
int16_t NewBoolArray(champvar& value, int32_t count) { return ArrayValuesCreate(value, kCV_BooleanArray, 0, count); }
int16_t NewLong8Array(champvar& value, int32_t count) { return ArrayValuesCreate(value, kCV_Long8Array, 0, count); }
int16_t NewBlobArray(champvar& value, int32_t count) { return ArrayValuesCreate(value, kCV_BlobArray, 0, count); }
int16_t NewTimeArray(champvar& value, int32_t count) { return ArrayValuesCreate(value, kCV_TimeArray, 0, count); }
int16_t NewStrUnicodeArray(champvar& value, int32_t count)
{
    const int16_t err = ArrayValuesCreate(value, kCV_UnicodeTextArray, 0, count);
    if (err == 0)
        UnicodeText_Init(*reinterpret_cast<ZqUnicodeText*>(GetArrayElementPtr(value, 0)));
    return err;
}
int16_t NewObjectArray(champvar& value, int32_t count) { return ArrayValuesCreate(value, kCV_ObjectArray, 0, count); }

// ---------------------------------------------------------------------------------------------
// Kind rules

bool CompatibleKindForArray(uint8_t arrayKind, uint8_t valueKind)
{
    switch (arrayKind) {
        case kCV_RealArray: case kCV_IntegerArray: case kCV_Long8Array:
            return valueKind == kCV_Real || valueKind == kCV_Integer || valueKind == kCV_LongInt || valueKind == kCV_Long8;
        case kCV_LongArray: case kCV_TimeArray:
            return valueKind == kCV_Real || valueKind == kCV_Integer || valueKind == kCV_LongInt ||
                   valueKind == kCV_Time || valueKind == kCV_Long8;
        case kCV_DateArray: return valueKind == kCV_Date;
        case kCV_TextArray: case kCV_StringArray: case kCV_UnicodeTextArray:
            return valueKind == kCV_ShortString || valueKind == kCV_Text || valueKind == kCV_FixedString ||
                   valueKind == kCV_UnicodeText;
        case kCV_PictureArray: return valueKind == kCV_Graph || valueKind == kCV_Picture || valueKind == kCV_Blob;
        case kCV_LegacyPointerArray: case kCV_PointerArray:
            return valueKind == kCV_LegacyPointer || valueKind == kCV_Pointer;
        case kCV_BooleanArray: return valueKind == kCV_Boolean;
        case kCV_BlobArray: return valueKind == kCV_Blob;
        case kCV_ObjectArray: return valueKind == kCV_Object;
        default: return false;
    }
}

uint8_t GuessBestArrayKind(uint8_t kind, int16_t stringLength)
{
    switch (kind) {
        case kCV_ShortString: case kCV_StringArray: case kCV_FixedString:
            return stringLength <= 0 ? kCV_TextArray : kCV_StringArray;
        case kCV_Text: case kCV_TextArray: return kCV_TextArray;
        case kCV_Real: case kCV_RealArray: case kCV_NumberKind: return kCV_RealArray;
        case kCV_Graph: case kCV_Picture: case kCV_PictureArray: return kCV_PictureArray;
        case kCV_Date: case kCV_DateArray: return kCV_DateArray;
        case kCV_Boolean: case kCV_BooleanArray: return kCV_BooleanArray;
        case kCV_Integer: case kCV_IntegerArray: return kCV_IntegerArray;
        case kCV_LongInt: case kCV_LongArray: return kCV_LongArray;
        case kCV_Time: case kCV_TimeArray: return kCV_TimeArray;
        case kCV_LegacyPointerArray: case kCV_LegacyPointer: case kCV_Pointer: case kCV_PointerArray:
            return kCV_PointerArray;
        case kCV_Long8: case kCV_Long8Array: return kCV_Long8Array;
        case kCV_Blob: case kCV_BlobArray: return kCV_BlobArray;
        case kCV_UnicodeText: case kCV_UnicodeTextArray: return kCV_UnicodeTextArray;
        case kCV_Object: case kCV_ObjectArray: return kCV_ObjectArray;
        default: return kCV_Undefined;
    }
}

uint8_t GuessBestArrayElementKind(uint8_t arrayKind)
{
    switch (arrayKind) {
        case kCV_RealArray: return kCV_Real;
        case kCV_IntegerArray: return kCV_Integer;
        case kCV_LongArray: return kCV_LongInt;
        case kCV_DateArray: return kCV_Date;
        case kCV_TextArray: return kCV_Text;
        case kCV_PictureArray: return kCV_Picture;
        case kCV_LegacyPointerArray: return kCV_Pointer;
        case kCV_StringArray: return kCV_FixedString;
        case kCV_BooleanArray: return kCV_Boolean;
        case kCV_Long8Array: return kCV_Long8;
        case kCV_BlobArray: return kCV_Blob;
        case kCV_TimeArray: return kCV_Time;
        case kCV_UnicodeTextArray: return kCV_UnicodeText;
        case kCV_ObjectArray: return kCV_Object;
        case kCV_PointerArray: return kCV_Pointer;
        default: return kCV_Undefined;
    }
}

// ---------------------------------------------------------------------------------------------
// Appending

int16_t AddBoolToArray(champvar& array, bool value)
{
    return ArrayValuesAddInteger(array, value ? 1 : 0, {kCV_RealArray, kCV_IntegerArray, kCV_LongArray, kCV_BooleanArray});
}

int16_t AddShortToArray(champvar& array, int16_t value)
{
    return ArrayValuesAddInteger(array, value, {kCV_RealArray, kCV_IntegerArray, kCV_LongArray, kCV_BooleanArray});
}

int16_t AddLongToArray(champvar& array, int32_t value)
{
    return ArrayValuesAddInteger(array, value,
                                 {kCV_RealArray, kCV_IntegerArray, kCV_LongArray, kCV_BooleanArray, kCV_TimeArray});
}

int16_t AddRealToArray(champvar& array, double value)
{
    if (array.typ == kCV_RealArray) {
        const int32_t n = ArrayValuesAppendSlot(array);
        if (n < 0)
            return int16_t(n);
        std::memcpy(GetArrayElementPtr(array, n), &value, 8);
        return 0;
    }
    return ArrayValuesAddInteger(array, Num2Longint(value),
                                 {kCV_IntegerArray, kCV_LongArray, kCV_BooleanArray, kCV_TimeArray});
}

int16_t AddLong8ToArray(champvar& array, int64_t value)
{
    return ArrayValuesAddInteger(array, value,
                                 {kCV_RealArray, kCV_IntegerArray, kCV_LongArray, kCV_BooleanArray, kCV_Long8Array});
}

int16_t AddDateToArray(champvar& array, const datum& value)
{
    if (array.typ != kCV_DateArray)
        return -2;
    const int32_t n = ArrayValuesAppendSlot(array);
    if (n < 0)
        return int16_t(n);
    std::memcpy(GetArrayElementPtr(array, n), &value, sizeof(datum));
    return 0;
}

int16_t AddTimeToArray(champvar& array, int32_t seconds)
{
    return ArrayValuesAddInteger(array, seconds, {kCV_LongArray, kCV_TimeArray});
}

int16_t AddStringToArray(champvar& array, const qov::VString& value)
{
    if (array.typ != kCV_TextArray && array.typ != kCV_StringArray && array.typ != kCV_UnicodeTextArray)
        return -2;
    const int32_t n = ArrayValuesAppendSlot(array);
    if (n < 0)
        return int16_t(n);
    if (array.typ == kCV_UnicodeTextArray)
        UnicodeText_Init(*reinterpret_cast<ZqUnicodeText*>(GetArrayElementPtr(array, n)));
    if (array.typ == kCV_StringArray) {
        // At most 255 bytes first, then the element's room.
        uint8_t buffer[256];
        VStringToMacPString(value, buffer, sizeof buffer);
        SetStrInArray(array, n, buffer);
        return 0;
    }
    if (!SetStringInArray(array, n, value)) {
        DeleteArrayElems(array, n, 1);
        return -3;
    }
    return 0;
}

int16_t AddMacPStringToArray(champvar& array, const uint8_t* value)
{
    if (array.typ != kCV_TextArray && array.typ != kCV_StringArray && array.typ != kCV_UnicodeTextArray)
        return -2;
    if (array.typ == kCV_StringArray) {
        const int32_t n = ArrayValuesAppendSlot(array);
        if (n < 0)
            return int16_t(n);
        SetStrInArray(array, n, value);
        return 0;
    }
    qov::VString string;
    if (!MacStringToVString(value + 1, value[0], string))
        return -3;
    return AddStringToArray(array, string);
}

int16_t AddObjectToArray(champvar& array, qov::VJSONObject* object)
{
    if (array.typ != kCV_ObjectArray)
        return -2;
    const int32_t n = ArrayValuesAppendSlot(array);
    if (n < 0)
        return int16_t(n);
    *reinterpret_cast<qov::VJSONObject**>(GetArrayElementPtr(array, n)) = qov::RetainRefCountable(object);
    return 0;
}

int16_t AddBlobToArray(champvar& array, Handle block)
{
    if (array.typ != kCV_PictureArray && array.typ != kCV_BlobArray)
        return -2;
    const int32_t size = block ? GetHandleSize(block) : 0;
    if (array.typ == kCV_PictureArray) {
        qov::VPicture* picture = qov::VPicture::EncapsulateBlob(block ? *block : nullptr, qov::VSize(size));
        const int32_t n = ArrayValuesAppendSlot(array);
        if (n < 0) {
            delete picture;
            return int16_t(n);
        }
        *reinterpret_cast<qov::VPicture**>(GetArrayElementPtr(array, n)) = picture;
        return 0;
    }
    Handle copy = nullptr;
    if (block != nullptr && handletohandle(block, copy) != 0)
        return -3;
    const int32_t n = ArrayValuesAppendSlot(array);
    if (n < 0) {
        effhandle(&copy);
        return int16_t(n);
    }
    BlobRecord& element = *reinterpret_cast<BlobRecord*>(GetArrayElementPtr(array, n));
    element.data = copy;
    element.size = uint32_t(copy ? GetHandleSize(copy) : 0);
    return 0;
}

int16_t AddPictToArray(champvar& array, const qov::VPicture* picture)
{
    if (array.typ != kCV_PictureArray)
        return -2;
    qov::VPicture* copy = picture ? qov::VPicture::FromVPicture_Retain(*picture, false, false) : new qov::VPicture();
    const int32_t n = ArrayValuesAppendSlot(array);
    if (n < 0) {
        delete copy;
        return int16_t(n);
    }
    *reinterpret_cast<qov::VPicture**>(GetArrayElementPtr(array, n)) = copy;
    return 0;
}

int16_t AddPointerToArray(champvar& array, VZqPointer* pointer)
{
    if (array.typ != kCV_LegacyPointerArray && array.typ != kCV_PointerArray)
        return -2;
    const int32_t n = ArrayValuesAppendSlot(array);
    if (n < 0)
        return int16_t(n);
    uint8_t* element = GetArrayElementPtr(array, n);
    if (array.typ == kCV_PointerArray) {
        *reinterpret_cast<VZqPointer**>(element) = qov::RetainRefCountable(pointer);
    } else {
        pointeurrec record;
        if (pointer)
            pointer->GetLegacyPointer(record);
        else
            std::memset(&record, 0, sizeof record);
        std::memcpy(element, &record, sizeof record);
    }
    return 0;
}

int16_t AddPointerToArray(champvar& array, const pointeurrec& record)
{
    if (array.typ == kCV_PointerArray) {
        VZqPointer* pointer = VZqPointer::CreateFromLegacy(record);
        const int16_t err = AddPointerToArray(array, pointer);
        qov::ReleaseRefCountable(&pointer);
        return err;
    }
    if (array.typ != kCV_LegacyPointerArray)
        return -2;
    const int32_t n = ArrayValuesAppendSlot(array);
    if (n < 0)
        return int16_t(n);
    std::memcpy(GetArrayElementPtr(array, n), &record, sizeof record);
    return 0;
}

int16_t AddCVToArray(champvar& array, const champvar& value)
{
    switch (value.typ) {
        case kCV_ShortString: return AddMacPStringToArray(array, value.str);
        case kCV_FixedString: return AddMacPStringToArray(array, value.fixed.str);
        case kCV_Real: return AddRealToArray(array, value.real);
        case kCV_Text: {
            qov::VString string;
            if (value.text.GetLength() > 0 && !MacStringToVString(value.text.GetBytes(), value.text.GetLength(), string))
                return -3;
            return AddStringToArray(array, string);
        }
        case kCV_Date: return AddDateToArray(array, value.date);
        case kCV_Boolean: return AddBoolToArray(array, value.boolean != 0);
        case kCV_Integer: return AddShortToArray(array, value.integer);
        case kCV_LongInt: return AddLongToArray(array, value.longint);
        case kCV_Picture:
        case kCV_Graph: return AddPictToArray(array, value.picture);
        case kCV_Time: return AddTimeToArray(array, value.time);
        case kCV_LegacyPointer: {
            pointeurrec record;
            if (value.pointerRecord != nullptr)
                std::memcpy(&record, *value.pointerRecord, sizeof record);
            else
                std::memset(&record, 0, sizeof record);
            return AddPointerToArray(array, record);
        }
        case kCV_Long8: return AddLong8ToArray(array, value.long8);
        case kCV_Blob: return AddBlobToArray(array, value.blob.data);
        case kCV_UnicodeText: {
            qov::VString string;
            UnicodeText_ToString(value.unicode, string);
            return AddStringToArray(array, string);
        }
        case kCV_Object: return AddObjectToArray(array, value.object);
        case kCV_Pointer: return AddPointerToArray(array, value.pointer);
        default: return -2;
    }
}

// ---------------------------------------------------------------------------------------------
// One element

int16_t GetArrayCVElem(const champvar& array, int32_t n, int32_t column, champvar& result, bool& mustFree,
                       bool asInteger)
{
    mustFree = false;
    if (array.typ != kCV_Array2D)
        return ArrayValuesView(array, n, result, mustFree, asInteger);
    result.typ = kCV_Undefined;
    result.flags = 0;
    if (!ArrayValuesInRange(array, n))
        return -7;
    champvar row;
    RowToCV(*reinterpret_cast<const ArrayRowRecord*>(GetArrayElementPtr(array, n)), row);
    if (column == -1) {
        copy2cv(row, result);
        return 0;
    }
    return ArrayValuesView(row, column, result, mustFree, true);
}

int16_t SetArrayCVElem(champvar& array, int32_t n, int32_t column, champvar& value, uint32_t options)
{
    const bool takeOver = (options & kArraySetTakeOver) != 0;
    auto consume = [&](int16_t code) {
        if (takeOver)
            effcv(value);
        return code;
    };
    if (array.typ == kCV_Array2D) {
        if (!ArrayValuesInRange(array, n))
            return consume(-7);
        ArrayRowRecord& record = *reinterpret_cast<ArrayRowRecord*>(GetArrayElementPtr(array, n));
        champvar row;
        RowToCV(record, row);
        if (column != -1) {
            const int16_t err = SetArrayCVElem(row, column, -1, value, options);
            CVToRow(row, record);
            return err;
        }
        if (value.typ == row.typ && value.array.storage == row.array.storage) {
            // The row's own data: only its header may have changed.
            row.array.count = value.array.count;
            row.array.selected = value.array.selected;
            CVToRow(row, record);
            return 0;
        }
        champvar replacement;
        replacement.typ = kCV_Undefined;
        replacement.flags = 0;
        if (SameCVKind(value, row)) {
            if (takeOver)
                copy2cv(value, replacement);
            else if (!copycv(value, replacement))
                return -3;
        } else if ((options & kArraySetConvert) != 0 && IsArrayKind(value.typ)) {
            int16_t length = 0;
            GetCVKind(row, &length);
            if (NewArray(replacement, row.typ, length, 0) != 0)
                return consume(-3);
            const int16_t err = _CopyAndAdjustTypeArrayElements(value, replacement);
            if (err != 0) {
                effcv(replacement);
                return consume(err);
            }
            if (takeOver)
                effcv(value);
        } else {
            return consume(-2);
        }
        effcv(row);
        CVToRow(replacement, record);
        if (takeOver)
            value.typ = kCV_Undefined;
        return 0;
    }

    int16_t length = 0;
    const uint8_t kind = GetArrayElementKind(array, &length);
    if (kind == kCV_Undefined)
        return consume(-2);
    if (!ArrayValuesInRange(array, n))
        return consume(-7);
    // Integer arrays hold 16-bit elements but give out long integers: both are their own kind.
    const bool sameKind = value.typ == kind || (kind == kCV_Integer && value.typ == kCV_LongInt) ||
                          (kind == kCV_Picture && value.typ == kCV_Graph);
    if (!sameKind && (options & kArraySetConvert) == 0)
        return consume(-2);
    uint8_t* element = kind == kCV_Boolean ? nullptr : GetArrayElementPtr(array, n);

    // Storing the very storage the element holds changes nothing (a blob only its size).
    if (sameKind) {
        if (kind == kCV_Text && value.text.handle != nullptr &&
            reinterpret_cast<ccrecord*>(element)->handle == value.text.handle)
            return 0;
        if (kind == kCV_Blob && value.blob.data != nullptr &&
            reinterpret_cast<BlobRecord*>(element)->data == value.blob.data) {
            reinterpret_cast<BlobRecord*>(element)->size = value.blob.size;
            return 0;
        }
    }

    if (kind == kCV_Picture && sameKind && !takeOver) {
        // The element's picture object takes the value's content.
        qov::VPicture*& picture = *reinterpret_cast<qov::VPicture**>(element);
        if (value.picture == nullptr) {
            delete picture;
            picture = nullptr;
        } else if (picture == nullptr) {
            picture = qov::VPicture::FromVPicture_Retain(*value.picture, false, false);
        } else if (picture->GetData() == value.picture->GetData()) {
            picture->SetTransform(value.picture->GetTransform());
        } else {
            picture->FromVPicture_Retain(*value.picture);
        }
        return 0;
    }

    // The value in the element's kind, owned by this function until stored.
    champvar converted;
    converted.flags = 0;
    if (sameKind && takeOver) {
        copy2cv(value, converted);
        value.typ = kCV_Undefined;
    } else if (sameKind && kind != kCV_Integer) {
        converted.typ = kCV_Undefined;
        if (!copycv(value, converted))
            return -3;
    } else {
        if (!copycv_adjustetype_uninitialized(value, converted, kind, length, kAdjustBooleanNumbers))
            return consume(-2);
        if (takeOver)
            effcv(value);
    }

    if (kind == kCV_Boolean) {
        ArrayValuesSetBit(array, n, converted.boolean != 0);
        return 0;
    }
    DisposeArrayElements(array, n, n);
    switch (kind) {
        case kCV_Real: std::memcpy(element, &converted.real, 8); break;
        case kCV_Integer: {
            const int16_t word = converted.typ == kCV_LongInt ? int16_t(converted.longint) : converted.integer;
            std::memcpy(element, &word, 2);
            break;
        }
        case kCV_LongInt: std::memcpy(element, &converted.longint, 4); break;
        case kCV_Time: std::memcpy(element, &converted.time, 4); break;
        case kCV_Long8: std::memcpy(element, &converted.long8, 8); break;
        case kCV_Date: std::memcpy(element, &converted.date, sizeof(datum)); break;
        case kCV_Text: std::memcpy(element, &converted.text, sizeof(ccrecord)); break;
        case kCV_Picture: std::memcpy(element, &converted.picture, sizeof(void*)); break;
        case kCV_Blob: std::memcpy(element, &converted.blob, sizeof(BlobRecord)); break;
        case kCV_UnicodeText: std::memcpy(element, &converted.unicode, sizeof(ZqUnicodeText)); break;
        case kCV_Object: std::memcpy(element, &converted.object, sizeof(void*)); break;
        case kCV_Pointer: std::memcpy(element, &converted.pointer, sizeof(void*)); break;
        case kCV_FixedString: {
            uint8_t buffer[256];
            std::memcpy(buffer, converted.fixed.str, size_t(converted.fixed.str[0]) + 1);
            const int32_t room = GetArrayElementSize(array) - 1;
            if (buffer[0] > room)
                _truncate(buffer, room);
            std::memcpy(element, buffer, size_t(buffer[0]) + 1);
            break;
        }
        case kCV_LegacyPointer:
            if (converted.pointerRecord != nullptr)
                std::memcpy(element, *converted.pointerRecord, kLegacyPointerRecordSize);
            else
                std::memset(element, 0, kLegacyPointerRecordSize);
            effhandle(&converted.pointerRecord);
            break;
        default:
            effcv(converted);
            return -2;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Typed readers

bool GetBoolFromArray(const champvar& array, int32_t n)
{
    return array.typ == kCV_BooleanArray && ArrayValuesInRange(array, n) && ArrayValuesGetBit(array, n);
}

int32_t GetLongFromArray(const champvar& array, int32_t n)
{
    if (!ArrayValuesInRange(array, n))
        return 0;
    const uint8_t* element = nullptr;
    switch (array.typ) {
        case kCV_RealArray: {
            double real;
            std::memcpy(&real, GetArrayElementPtr(array, n), 8);
            if (!(real > -2147483649.0 && real < 2147483648.0))
                return 0;
            return int32_t(std::trunc(real));
        }
        case kCV_IntegerArray: {
            int16_t word;
            element = GetArrayElementPtr(array, n);
            std::memcpy(&word, element, 2);
            return word;
        }
        case kCV_LongArray: {
            int32_t longint;
            std::memcpy(&longint, GetArrayElementPtr(array, n), 4);
            return longint;
        }
        default: return 0;
    }
}

double GetRealFromArray(const champvar& array, int32_t n)
{
    if (array.typ == kCV_RealArray && ArrayValuesInRange(array, n)) {
        double real;
        std::memcpy(&real, GetArrayElementPtr(array, n), 8);
        return real;
    }
    return GetLongFromArray(array, n);
}

datum GetDateFromArray(const champvar& array, int32_t n)
{
    datum date{0, 0, 0};
    if (array.typ == kCV_DateArray && ArrayValuesInRange(array, n))
        std::memcpy(&date, GetArrayElementPtr(array, n), sizeof date);
    return date;
}

void GetStrFixFromArray(const champvar& array, int32_t n, uint8_t* destination, int32_t size)
{
    destination[0] = 0;
    if (array.typ != kCV_StringArray || !ArrayValuesInRange(array, n) || size < 1)
        return;
    const uint8_t* element = GetArrayElementPtr(array, n);
    uint8_t buffer[256];
    std::memcpy(buffer, element, size_t(element[0]) + 1);
    if (buffer[0] > size - 1)
        _truncate(buffer, size - 1);
    std::memcpy(destination, buffer, size_t(buffer[0]) + 1);
}

void GetStrFromArray(const champvar& array, int32_t n, uint8_t* destination, int32_t size)
{
    destination[0] = 0;
    if (size < 1 || !ArrayValuesInRange(array, n))
        return;
    const int32_t room = std::min<int32_t>(size - 1, 255);
    switch (array.typ) {
        case kCV_StringArray: GetStrFixFromArray(array, n, destination, size); break;
        case kCV_TextArray: {
            const ccrecord& text = *reinterpret_cast<const ccrecord*>(GetArrayElementPtr(array, n));
            const int32_t length = text.GetLength();
            uint8_t buffer[257];
            const int32_t taken = std::min<int32_t>(length, 256);
            buffer[0] = uint8_t(std::min<int32_t>(taken, 255));
            if (taken > 0)
                std::memcpy(buffer + 1, text.GetBytes(), size_t(taken));
            if (length > room) {
                // Cut within the bytes read so that a double-byte character is never split.
                buffer[0] = uint8_t(std::min<int32_t>(taken, 255));
                _truncate(buffer, room);
            }
            std::memcpy(destination, buffer, size_t(buffer[0]) + 1);
            break;
        }
        case kCV_UnicodeTextArray: {
            qov::VString string;
            UnicodeText_ToString(*reinterpret_cast<const ZqUnicodeText*>(GetArrayElementPtr(array, n)), string);
            uint8_t buffer[256];
            VStringToMacPString(string, buffer, sizeof buffer);
            if (buffer[0] > room)
                _truncate(buffer, room);
            std::memcpy(destination, buffer, size_t(buffer[0]) + 1);
            break;
        }
        default: break;
    }
}

bool GetTextFromArray(const champvar& array, int32_t n, Handle block)
{
    if (block == nullptr || !ArrayValuesInRange(array, n))
        return false;
    switch (array.typ) {
        case kCV_TextArray: {
            const ccrecord& text = *reinterpret_cast<const ccrecord*>(GetArrayElementPtr(array, n));
            const int32_t length = text.GetLength();
            if (sethsize(block, length) != 0)
                return false;
            if (length > 0)
                std::memcpy(*block, text.GetBytes(), size_t(length));
            return true;
        }
        case kCV_StringArray: {
            const uint8_t* element = GetArrayElementPtr(array, n);
            if (sethsize(block, element[0]) != 0)
                return false;
            std::memcpy(*block, element + 1, element[0]);
            return true;
        }
        case kCV_UnicodeTextArray: {
            qov::VString string;
            UnicodeText_ToString(*reinterpret_cast<const ZqUnicodeText*>(GetArrayElementPtr(array, n)), string);
            return VStringToZqTextHandleUnbounded(string, block) == 0;
        }
        default: return false;
    }
}

void SetStrInArray(champvar& array, int32_t n, const uint8_t* string)
{
    if (!ArrayValuesInRange(array, n))
        return;
    switch (array.typ) {
        case kCV_UnicodeTextArray: {
            qov::VString converted;
            if (MacStringToVString(string + 1, string[0], converted))
                UnicodeText_AssignString(*reinterpret_cast<ZqUnicodeText*>(GetArrayElementPtr(array, n)), converted);
            break;
        }
        case kCV_StringArray: {
            uint8_t buffer[256];
            std::memcpy(buffer, string, size_t(string[0]) + 1);
            const int32_t room = GetArrayElementSize(array) - 1;
            if (buffer[0] > room)
                _truncate(buffer, room);
            std::memcpy(GetArrayElementPtr(array, n), buffer, size_t(buffer[0]) + 1);
            break;
        }
        case kCV_TextArray: {
            ccrecord& text = *reinterpret_cast<ccrecord*>(GetArrayElementPtr(array, n));
            ccrecord fresh{0, nullptr};
            if (string[0] > 0 && !ccrecord_FromConcat(string + 1, nullptr, string[0], 0, fresh))
                break;
            ccrecord_Dispose(text);
            text = fresh;
            break;
        }
        default: break;
    }
}

bool SetPictInArray(champvar& array, int32_t n, const qov::VPicture& picture)
{
    if (array.typ != kCV_PictureArray || !ArrayValuesInRange(array, n))
        return false;
    qov::VPicture*& element = *reinterpret_cast<qov::VPicture**>(GetArrayElementPtr(array, n));
    if (element == nullptr)
        element = qov::VPicture::FromVPicture_Retain(picture, false, false);
    else
        element->FromVPicture_Retain(picture);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Element text

namespace {

void ArrayValuesSizeText(uint32_t size, qov::VString& result)
{
    // Below 10 KB the number of bytes, else the number of kilobytes, each in its display format.
    const bool kilobytes = size >= 10240;
    const uint32_t number = kilobytes ? size / 1024 : size;
    result.Clear();
    result.AppendLong8(int64_t(number));
    qov::VString format;
    if (LocalizeZqString(852, kilobytes ? 13 : 12, format) && !format.IsEmpty()) {
        const double real = double(number);
        TransUsing(result, format, &real);
    } else {
        result.AppendCString(kilobytes ? " KB" : " bytes");
    }
}

void ArrayValuesApplyFormat(uint8_t kind, const qov::VString* format, qov::VString& result)
{
    if (format == nullptr || format->IsEmpty())
        return;
    qov::VString prepared(*format);
    transformat(GetZqFormatSource(), prepared, kind);
    if (prepared.IsEmpty())
        return;
    if (kind == kCV_Date || kind == kCV_Time) {
        TextTransUsing(result, prepared);
    } else {
        const double real = EvalReal(result, '.');
        TransUsing(result, prepared, &real);
    }
}

}  // namespace

void GetStringFromArrayWithFormat(const champvar& array, int32_t n, qov::VString& result, int16_t formatNumber,
                                  const qov::VString* format, VDBLanguageContext* /*context*/)
{
    result.Clear();
    if (!IsArrayKind(array.typ) || array.typ == kCV_Array2D || !ArrayValuesInRange(array, n))
        return;
    switch (array.typ) {
        case kCV_RealArray: {
            uint8_t text[256];
            strreel2(GetRealFromArray(array, n), text, true);
            MacStringToVString(text + 1, text[0], result);
            ArrayValuesApplyFormat(kCV_Real, format, result);
            break;
        }
        case kCV_IntegerArray:
        case kCV_LongArray:
            result.AppendLong(GetLongFromArray(array, n));
            ArrayValuesApplyFormat(kCV_LongInt, format, result);
            break;
        case kCV_Long8Array: {
            int64_t value;
            std::memcpy(&value, GetArrayElementPtr(array, n), 8);
            result.AppendLong8(value);
            ArrayValuesApplyFormat(kCV_Long8, format, result);
            break;
        }
        case kCV_DateArray:
            FormatZqDate(GetDateFromArray(array, n), 0, formatNumber, result);
            ArrayValuesApplyFormat(kCV_Date, format, result);
            break;
        case kCV_TimeArray: {
            int32_t seconds;
            std::memcpy(&seconds, GetArrayElementPtr(array, n), 4);
            FormatVDuration(qov::VDuration(int64_t(seconds) * 1000), formatNumber, result);
            ArrayValuesApplyFormat(kCV_Time, format, result);
            break;
        }
        case kCV_TextArray:
        case kCV_StringArray:
        case kCV_UnicodeTextArray:
            GetStringFromArray(array, n, result);
            break;
        case kCV_PictureArray: {
            const qov::VPicture* picture = *reinterpret_cast<qov::VPicture* const*>(GetArrayElementPtr(array, n));
            const auto* bytes = picture ? dynamic_cast<const qov::VPictureData_Bytes*>(picture->GetData()) : nullptr;
            if (picture == nullptr)
                result = "<NULL>";
            else
                ArrayValuesSizeText(bytes ? uint32_t(bytes->GetBytes().size()) : 0, result);
            break;
        }
        case kCV_BlobArray: {
            const BlobRecord& blob = *reinterpret_cast<const BlobRecord*>(GetArrayElementPtr(array, n));
            if (blob.data == nullptr)
                result = "<NULL>";
            else
                ArrayValuesSizeText(blob.size, result);
            break;
        }
        case kCV_BooleanArray: {
            const bool value = GetBoolFromArray(array, n);
            const qov::VIndex separator =
                format ? qov::VIndex(format->View().find(u';')) : qov::VIndex(std::u16string_view::npos);
            if (format != nullptr && separator >= 0 && size_t(separator) != std::u16string_view::npos) {
                if (value)
                    format->GetSubString(1, separator, result);
                else
                    format->GetSubString(separator + 2, format->GetLength() - separator - 1, result);
            } else if (!LocalizeZqString(50, value ? 7 : 8, result) || result.IsEmpty()) {
                result = value ? "True" : "False";
            }
            break;
        }
        default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Sizing

int16_t ResizeArrayCV(champvar& value, uint8_t kind, int16_t stringLength, int32_t newCount, bool clear)
{
    if (newCount < 0)
        return -5;
    int32_t insertAt;
    if (value.typ == kCV_Undefined) {
        const uint8_t arrayKind = GuessBestArrayKind(kind, stringLength);
        if (arrayKind == kCV_Undefined)
            return -2;
        const int16_t err = ArrayValuesCreate(value, arrayKind, stringLength, 0);
        if (err != 0)
            return err;
        insertAt = 1;
    } else {
        if (!IsArrayKind(value.typ))
            return -2;
        if (kind != kCV_Undefined) {
            const uint8_t valueKind = IsArrayKind(kind) ? GuessBestArrayElementKind(kind) : kind;
            if (!CompatibleKindForArray(value.typ, valueKind))
                return -2;
        }
        const int32_t count = value.array.count;
        if (clear) {
            if (count > 0) {
                if (const int16_t err = DeleteArrayElems(value, 1, count); err != 0)
                    return err;
            }
            insertAt = 1;
        } else if (newCount <= count) {
            return newCount < count ? DeleteArrayElems(value, newCount + 1, count - newCount) : int16_t(0);
        } else {
            insertAt = count + 1;
        }
    }
    const int32_t missing = newCount - (insertAt - 1);
    return missing > 0 ? InsertArrayElems(value, insertAt, missing) : int16_t(0);
}

int16_t SetArrayCurrentIndexFromNumber(champvar& array, const champvar& number)
{
    if (!IsArrayKind(array.typ))
        return -2;
    double index;
    switch (number.typ) {
        case kCV_Real:
            // Reals far outside any index are refused before rounding, which could not hold them.
            if (!(std::fabs(number.real) < 2e9))
                return -7;
            index = Num2Longint(number.real);
            break;
        case kCV_Integer: index = number.integer; break;
        case kCV_LongInt: index = number.longint; break;
        case kCV_Long8: index = double(number.long8); break;
        default: return -2;
    }
    if (!(index >= -32768.0 && index <= 32767.0))
        return -7;
    SetArrayCurrentIndex(array, int16_t(index));
    return 0;
}
