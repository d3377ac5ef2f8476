// The language value: building, emptying, freeing, moving, copying and comparing values.
#include "language/values/LanguageValue.h"

#include <cstring>

#include "language/values/ArrayStorage.h"
#include "language/values/UnicodeText.h"
#include "language/values/VZqPointer.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/pictor/VPicture.h"

namespace {

inline int32_t ValueFixedStringElementSize(int32_t maxLength)
{
    return ((maxLength + 2) / 2) * 2;
}

// The storage bytes of an array of count elements after trimming.
int64_t ValueArrayStorageSize(uint8_t kind, int32_t elementSize, int32_t count)
{
    if (kind == kCV_BooleanArray)
        return ((int64_t(count) + 16) / 16) * 2;
    const int64_t header = kind == kCV_StringArray ? 2 : 0;
    return header + int64_t(elementSize) * (int64_t(count) + 1);
}

int32_t ValueElementSizeOfKind(uint8_t kind)
{
    switch (kind) {
        case kCV_Array2D: return int32_t(sizeof(ArrayRowRecord));
        case kCV_RealArray:
        case kCV_Long8Array: return 8;
        case kCV_IntegerArray: return 2;
        case kCV_LongArray:
        case kCV_TimeArray: return 4;
        case kCV_DateArray: return int32_t(sizeof(datum));
        case kCV_TextArray: return int32_t(sizeof(ccrecord));
        case kCV_PictureArray:
        case kCV_ObjectArray:
        case kCV_PointerArray: return int32_t(sizeof(void*));
        case kCV_LegacyPointerArray: return kLegacyPointerRecordSize;
        case kCV_BlobArray: return int32_t(sizeof(BlobRecord));
        case kCV_UnicodeTextArray: return int32_t(sizeof(ZqUnicodeText));
        default: return 0;
    }
}

void ValueDeletePicture(qov::VPicture*& picture)
{
    delete picture;
    picture = nullptr;
}

qov::VPicture* ValueCopyPicture(const qov::VPicture* source)
{
    return source ? qov::VPicture::FromVPicture_Retain(*source, false, false) : nullptr;
}

// A failed array copy leaves an empty (but valid) array: count and index 0, an empty storage
// handle that for kind 21 still carries the element size.
bool ValueFailArrayCopy(champvar& target, int32_t elementSize)
{
    target.array.count = 0;
    target.array.selected = 0;
    target.array.storage = nouvhandle(target.typ == kCV_StringArray ? 2 : 0, 0);
    if (target.typ == kCV_StringArray && target.array.storage)
        *reinterpret_cast<int16_t*>(*target.array.storage) = int16_t(elementSize);
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Kind predicates and element layout

bool IsNumericalKind(uint8_t kind)
{
    return kind == kCV_Real || kind == kCV_Integer || kind == kCV_LongInt || kind == kCV_Long8 || kind == kCV_NumberKind;
}

bool IsRealKind(uint8_t kind)
{
    return kind == kCV_Real || kind == kCV_NumberKind;
}

bool IsAlphaKind(uint8_t kind)
{
    return kind == kCV_ShortString || kind == kCV_Text || kind == kCV_FixedString || kind == kCV_UnicodeText;
}

int32_t GetArraySize(const champvar& value)
{
    return (IsArrayKind(value.typ) || value.typ == kCV_ArrayKindUnused) ? value.array.count : 0;
}

int32_t GetArrayElementSize(const champvar& array)
{
    if (array.typ == kCV_StringArray)
        return array.array.storage ? *reinterpret_cast<const int16_t*>(*array.array.storage) : 0;
    return ValueElementSizeOfKind(array.typ);
}

int32_t GetArrayElementOffset(const champvar& array, int32_t n)
{
    const int32_t header = array.typ == kCV_StringArray ? 2 : 0;
    return header + GetArrayElementSize(array) * n;
}

uint8_t* GetArrayElementPtr(const champvar& array, int32_t n)
{
    return reinterpret_cast<uint8_t*>(*array.array.storage) + GetArrayElementOffset(array, n);
}

uint8_t GetCVKind(const champvar& value, int16_t* length)
{
    if (length != nullptr) {
        if (value.typ == kCV_FixedString)
            *length = value.fixed.maxLength;
        else if (value.typ == kCV_StringArray)
            *length = int16_t(GetArrayElementSize(value) - 1);
        else if (value.typ == kCV_ShortString)
            *length = 255;
        else
            *length = 0;
    }
    return value.typ;
}

bool SameCVKind(uint8_t kindA, int16_t lengthA, uint8_t kindB, int16_t lengthB)
{
    if (kindA != kindB)
        return false;
    if (kindA == kCV_StringArray)
        return lengthA / 2 == lengthB / 2;
    if (kindA == kCV_FixedString)
        return lengthA == lengthB;
    return true;
}

bool SameCVKind(const champvar& a, const champvar& b)
{
    if (a.typ != b.typ)
        return false;
    if (a.typ == kCV_StringArray)
        return GetArrayElementSize(a) == GetArrayElementSize(b);
    if (a.typ == kCV_FixedString)
        return a.fixed.maxLength == b.fixed.maxLength;
    return true;
}

void RowToCV(const ArrayRowRecord& row, champvar& value)
{
    value.typ = row.kind;
    value.flags = row.flags;
    value.array = row.array;
}

void CVToRow(const champvar& value, ArrayRowRecord& row)
{
    row.kind = value.typ;
    row.flags = value.flags;
    row.array = value.array;
}

// ---------------------------------------------------------------------------------------------
// Building

int16_t NewArray(champvar& value, uint8_t kind, int16_t length, int32_t count)
{
    if (kind == kCV_LegacyPointerArray)
        kind = kCV_PointerArray;  // new pointer arrays hold pointer objects
    const bool known = kind == kCV_RealArray || kind == kCV_IntegerArray || kind == kCV_LongArray ||
                       kind == kCV_DateArray || kind == kCV_TextArray || kind == kCV_PictureArray ||
                       kind == kCV_PointerArray || kind == kCV_StringArray || kind == kCV_BooleanArray ||
                       kind == kCV_Long8Array || kind == kCV_BlobArray || kind == kCV_TimeArray ||
                       kind == kCV_UnicodeTextArray || kind == kCV_ObjectArray;
    value.typ = kCV_Undefined;
    if (!known)
        return -2;
    if (count < 0)
        return -5;
    int32_t elementSize = ValueElementSizeOfKind(kind);
    if (kind == kCV_StringArray) {
        if (length < 1 || length > 255)
            return -5;
        elementSize = ValueFixedStringElementSize(length);
    }
    int64_t size = ValueArrayStorageSize(kind, elementSize, count);
    if (kind == kCV_BooleanArray && size < 4)
        size = 4;
    if (size > qov::MaxLongInt)
        return -3;
    Handle storage = nouvhandle(int32_t(size), 0);
    if (storage == nullptr)
        return -3;
    if (kind == kCV_StringArray)
        *reinterpret_cast<int16_t*>(*storage) = int16_t(elementSize);
    value.typ = kind;
    value.array.count = count;
    value.array.storage = storage;
    value.array.selected = 0;
    return 0;
}

int16_t BuildEmptyCV(uint8_t kind, int16_t length, champvar& value)
{
    value.typ = kind;
    switch (kind) {
        case kCV_ShortString: value.str[0] = 0; break;
        case kCV_Boolean: value.boolean = 0; break;
        case kCV_Real: value.real = 0; break;
        case kCV_Long8: value.long8 = 0; break;
        case kCV_Blob: value.blob.size = 0; value.blob.data = nullptr; break;
        case kCV_Text: value.text.length = 0; value.text.handle = nullptr; break;
        case kCV_Graph:
        case kCV_Picture: value.typ = kCV_Picture; value.picture = nullptr; break;
        case kCV_Date: value.date = datum{0, 0, 0}; break;
        case kCV_Integer: value.integer = 0; break;
        case kCV_LongInt: value.longint = 0; break;
        case kCV_Time: value.time = 0; break;
        case kCV_LegacyPointer: value.pointerRecord = nullptr; break;
        case kCV_Object: value.object = nullptr; break;
        case kCV_Pointer: value.pointer = nullptr; break;
        case kCV_Collection: value.collection = nullptr; break;
        case kCV_FixedString: value.fixed.maxLength = length; value.fixed.str[0] = 0; break;
        case kCV_UnicodeText: UnicodeText_Init(value.unicode); break;
        case kCV_Undefined:
        case kCV_Array2D:
        case kCV_Null: break;
        case kCV_RealArray: case kCV_IntegerArray: case kCV_LongArray: case kCV_DateArray: case kCV_TextArray:
        case kCV_PictureArray: case kCV_LegacyPointerArray: case kCV_StringArray: case kCV_BooleanArray:
        case kCV_BlobArray: case kCV_TimeArray: case kCV_UnicodeTextArray: case kCV_ObjectArray:
        case kCV_PointerArray:
            return NewArray(value, kind, length, 0);
        default:
            // Kinds without a value of their own become the empty short string.
            std::memset(&value, 0, sizeof value);
            break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Freeing and emptying

void DisposeCV(champvar& value)
{
    switch (value.typ) {
        case kCV_Text: effhandle(value.text.handle); break;
        case kCV_LegacyPointer: effhandle(value.pointerRecord); break;
        case kCV_Blob: effhandle(value.blob.data); break;
        case kCV_Graph:
        case kCV_Picture: delete value.picture; break;
        case kCV_UnicodeText: UnicodeText_Dispose(value.unicode); break;
        case kCV_Object: if (value.object) value.object->Release(); break;
        case kCV_Collection: if (value.collection) value.collection->Release(); break;
        case kCV_Pointer: if (value.pointer) value.pointer->Release(); break;
        case kCV_RealArray: case kCV_IntegerArray: case kCV_LongArray: case kCV_DateArray:
        case kCV_LegacyPointerArray: case kCV_StringArray: case kCV_BooleanArray: case kCV_Long8Array:
        case kCV_TimeArray:
            effhandle(value.array.storage);
            break;
        case kCV_Array2D: case kCV_TextArray: case kCV_PictureArray: case kCV_BlobArray:
        case kCV_UnicodeTextArray: case kCV_ObjectArray: case kCV_PointerArray:
            if (value.array.storage)
                DisposeArrayElements(value, 0, value.array.count);
            effhandle(value.array.storage);
            break;
        default: break;
    }
}

void effcv(champvar& value)
{
    DisposeCV(value);
    switch (value.typ) {
        case kCV_Text: value.text.handle = nullptr; value.text.length = 0; break;
        case kCV_Graph: case kCV_Picture: value.picture = nullptr; break;
        case kCV_LegacyPointer: value.pointerRecord = nullptr; break;
        case kCV_Object: value.object = nullptr; break;
        case kCV_Pointer: value.pointer = nullptr; break;
        case kCV_Collection: value.collection = nullptr; break;
        case kCV_Blob: value.blob.size = 0; value.blob.data = nullptr; break;
        case kCV_UnicodeText: UnicodeText_Init(value.unicode); break;
        default:
            if (IsArrayKind(value.typ)) {
                value.array.count = 0;
                value.array.storage = nullptr;
            }
            break;
    }
    value.typ = kCV_Undefined;
}

void effcv_array(Handle& values, int32_t& count)
{
    if (values != nullptr) {
        champvar* cells = reinterpret_cast<champvar*>(*values);
        for (int32_t i = 0; i <= count; ++i)
            effcv(cells[i]);
        effhandle(&values);
    }
    values = nullptr;
    count = -1;
}

void ClearCV(champvar& value)
{
    switch (value.typ) {
        case kCV_ShortString: value.str[0] = 0; break;
        case kCV_Boolean: value.boolean = 0; break;
        case kCV_Real: value.real = 0; break;
        case kCV_Long8: value.long8 = 0; break;
        case kCV_Integer: value.integer = 0; break;
        case kCV_LongInt: value.longint = 0; break;
        case kCV_Time: value.time = 0; break;
        case kCV_Date: value.date = datum{0, 0, 0}; break;
        case kCV_FixedString: value.fixed.str[0] = 0; break;
        case kCV_Text: effhandle(&value.text.handle); value.text.length = 0; break;
        case kCV_LegacyPointer: effhandle(&value.pointerRecord); break;
        case kCV_Blob: effhandle(&value.blob.data); value.blob.size = 0; break;
        case kCV_Graph: case kCV_Picture: ValueDeletePicture(value.picture); break;
        case kCV_UnicodeText: UnicodeText_Clear(value.unicode); break;
        case kCV_Object: qov::ReleaseRefCountable(&value.object); break;
        case kCV_Collection: qov::ReleaseRefCountable(&value.collection); break;
        case kCV_Pointer: qov::ReleaseRefCountable(&value.pointer); break;
        case kCV_Array2D:
            if (value.array.count >= 1 && value.array.storage) {
                if (DeleteArrayElems(value, 1, value.array.count) != 0)
                    return;
                ArrayRowRecord& row0 = *reinterpret_cast<ArrayRowRecord*>(*value.array.storage);
                champvar row;
                RowToCV(row0, row);
                ClearCV(row);
                CVToRow(row, row0);
            }
            break;
        default:
            if (IsArrayKind(value.typ) && value.array.storage) {
                if (value.array.count > 0 && DeleteArrayElems(value, 1, value.array.count) != 0)
                    return;
                DisposeArrayElements(value, 0, 0);
            }
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Moving and copying

void copy2cv_other(const champvar& source, champvar& target)
{
    target.typ = source.typ;
    switch (source.typ) {
        case kCV_ShortString: std::memcpy(target.str, source.str, size_t(source.str[0]) + 1); break;
        case kCV_Real: target.real = source.real; break;
        case kCV_Long8: target.long8 = source.long8; break;
        case kCV_Text: target.text = source.text; break;
        case kCV_Date: target.date = source.date; break;
        case kCV_Boolean: target.boolean = source.boolean; break;
        case kCV_Integer: target.integer = source.integer; break;
        case kCV_LongInt: target.longint = source.longint; break;
        case kCV_Time: target.time = source.time; break;
        case kCV_Graph: case kCV_Picture: target.picture = source.picture; break;
        case kCV_LegacyPointer: target.pointerRecord = source.pointerRecord; break;
        case kCV_Object: target.object = source.object; break;
        case kCV_Pointer: target.pointer = source.pointer; break;
        case kCV_Collection: target.collection = source.collection; break;
        case kCV_FixedString: {
            const int16_t maxLength = source.fixed.maxLength;
            const uint8_t length = source.fixed.str[0] > maxLength ? uint8_t(maxLength) : source.fixed.str[0];
            target.fixed.maxLength = maxLength;
            std::memmove(target.fixed.str + 1, source.fixed.str + 1, length);
            target.fixed.str[0] = length;
            break;
        }
        case kCV_Blob: target.blob = source.blob; break;
        case kCV_UnicodeText: target.unicode = source.unicode; break;
        default:
            if (IsArrayKind(source.typ))
                target.array = source.array;
            break;
    }
}

bool UpdateHandle(Handle source, Handle& target)
{
    if (source == target)
        return true;
    if (source == nullptr || GetHandleSize(source) == 0) {
        effhandle(&target);
        return true;
    }
    const int32_t size = GetHandleSize(source);
    if (target == nullptr) {
        target = nouvhandle(size);
        if (target == nullptr)
            return false;
    } else if (sethsize(target, size) != 0) {
        return false;
    }
    std::memcpy(*target, *source, size_t(size));
    return true;
}

bool copycv_update(const champvar& source, champvar& target)
{
    if (source.typ != target.typ)
        return false;
    switch (source.typ) {
        case kCV_Undefined:
        case kCV_Null:
            return true;
        case kCV_ShortString: std::memcpy(target.str, source.str, size_t(source.str[0]) + 1); return true;
        case kCV_Real: target.real = source.real; return true;
        case kCV_Long8: target.long8 = source.long8; return true;
        case kCV_Date: target.date = source.date; return true;
        case kCV_Boolean: target.boolean = source.boolean; return true;
        case kCV_Integer: target.integer = source.integer; return true;
        case kCV_LongInt: target.longint = source.longint; return true;
        case kCV_Time: target.time = source.time; return true;
        case kCV_Text:
            if (UpdateHandle(source.text.handle, target.text.handle))
                target.text.length = source.text.handle ? source.text.length : 0;
            return true;
        case kCV_Graph:
        case kCV_Picture:
            if (source.picture == target.picture)
                return true;
            if (source.picture == nullptr) {
                ValueDeletePicture(target.picture);
                return true;
            }
            if (target.picture == nullptr)
                target.picture = new qov::VPicture();
            target.picture->FromVPicture_Retain(*source.picture);
            return true;
        case kCV_LegacyPointer:
            UpdateHandle(source.pointerRecord, target.pointerRecord);
            return true;
        case kCV_FixedString: {
            if (source.fixed.maxLength != target.fixed.maxLength)
                return false;
            const uint8_t length = source.fixed.str[0] > source.fixed.maxLength ? uint8_t(source.fixed.maxLength)
                                                                                  : source.fixed.str[0];
            std::memmove(target.fixed.str + 1, source.fixed.str + 1, length);
            target.fixed.str[0] = length;
            return true;
        }
        case kCV_Blob:
            if (UpdateHandle(source.blob.data, target.blob.data))
                target.blob.size = target.blob.data ? source.blob.size : 0;
            return true;
        case kCV_UnicodeText:
            UnicodeText_Assign(target.unicode, source.unicode);
            return true;
        case kCV_Object: qov::CopyRefCountable(&target.object, source.object); return true;
        case kCV_Collection: qov::CopyRefCountable(&target.collection, source.collection); return true;
        case kCV_Pointer: qov::CopyRefCountable(&target.pointer, source.pointer); return true;
        case kCV_StringArray:
            if (source.array.storage != target.array.storage &&
                GetArrayElementSize(source) != GetArrayElementSize(target))
                return false;
            [[fallthrough]];
        default:
            if (IsArrayKind(source.typ)) {
                if (source.array.storage == target.array.storage) {
                    target.array.count = source.array.count;
                    target.array.selected = source.array.selected;
                    return true;
                }
                effcv(target);
                return copycv(source, target);
            }
            return false;
    }
}

namespace {

// Copies the elements of an array of a kind whose elements own something, into new storage of the
// same size already set in target. False on memory shortage (the elements copied so far stay).
bool ValueCopyOwningElements(const champvar& source, champvar& target)
{
    const int32_t count = source.array.count;
    for (int32_t i = 0; i <= count; ++i) {
        const uint8_t* from = GetArrayElementPtr(source, i);
        uint8_t* to = GetArrayElementPtr(target, i);
        switch (source.typ) {
            case kCV_TextArray:
                if (!reinterpret_cast<ccrecord*>(to)->Assign(*reinterpret_cast<const ccrecord*>(from)))
                    return false;
                break;
            case kCV_PictureArray:
                *reinterpret_cast<qov::VPicture**>(to) = ValueCopyPicture(*reinterpret_cast<qov::VPicture* const*>(from));
                break;
            case kCV_BlobArray: {
                const BlobRecord& blob = *reinterpret_cast<const BlobRecord*>(from);
                BlobRecord& copy = *reinterpret_cast<BlobRecord*>(to);
                copy.data = nullptr;
                copy.size = 0;
                if (blob.data != nullptr) {
                    if (handletohandle(blob.data, copy.data) != 0)
                        return false;
                    copy.size = uint32_t(GetHandleSize(copy.data));
                }
                break;
            }
            case kCV_UnicodeTextArray:
                UnicodeText_InitShared(*reinterpret_cast<ZqUnicodeText*>(to), *reinterpret_cast<const ZqUnicodeText*>(from));
                break;
            case kCV_ObjectArray:
                *reinterpret_cast<qov::VJSONObject**>(to) =
                    qov::RetainRefCountable(*reinterpret_cast<qov::VJSONObject* const*>(from));
                break;
            case kCV_PointerArray:
                *reinterpret_cast<VZqPointer**>(to) = qov::RetainRefCountable(*reinterpret_cast<VZqPointer* const*>(from));
                break;
            default:
                break;
        }
    }
    return true;
}

bool ValueCopyArray(const champvar& source, champvar& target)
{
    const int32_t elementSize = GetArrayElementSize(source);
    target.array.count = 0;
    target.array.selected = 0;
    target.array.storage = nullptr;
    if (source.array.storage == nullptr)
        return true;
    const int32_t size = GetHandleSize(source.array.storage);
    const bool owning = source.typ == kCV_TextArray || source.typ == kCV_PictureArray || source.typ == kCV_BlobArray ||
                        source.typ == kCV_UnicodeTextArray || source.typ == kCV_ObjectArray ||
                        source.typ == kCV_PointerArray || source.typ == kCV_Array2D;
    if (!owning) {
        Handle copy = nullptr;
        if (handletohandle(source.array.storage, copy) != 0)
            return ValueFailArrayCopy(target, elementSize);
        target.array.storage = copy;
        target.array.count = source.array.count;
        target.array.selected = source.array.selected;
        return true;
    }
    Handle storage = nouvhandle(size, 0);
    if (storage == nullptr)
        return ValueFailArrayCopy(target, elementSize);
    target.array.storage = storage;
    target.array.count = source.array.count;
    target.array.selected = source.array.selected;
    if (source.typ == kCV_Array2D) {
        for (int32_t i = 0; i <= source.array.count; ++i) {
            champvar from;
            champvar to;
            RowToCV(*reinterpret_cast<const ArrayRowRecord*>(GetArrayElementPtr(source, i)), from);
            to.typ = kCV_Undefined;
            if (!copycv(from, to)) {
                for (int32_t j = 0; j < i; ++j) {
                    champvar row;
                    RowToCV(*reinterpret_cast<ArrayRowRecord*>(GetArrayElementPtr(target, j)), row);
                    effcv(row);
                }
                effcv(to);
                sethsize(target.array.storage, 0);
                target.array.count = 0;
                target.array.selected = 0;
                return false;
            }
            CVToRow(to, *reinterpret_cast<ArrayRowRecord*>(GetArrayElementPtr(target, i)));
        }
        return true;
    }
    if (!ValueCopyOwningElements(source, target)) {
        // Elements 1 to count go; element 0 (copied first) stays with the empty array.
        DeleteArrayElems(target, 1, target.array.count);
        return false;
    }
    return true;
}

}  // namespace

bool copycv(const champvar& source, champvar& target)
{
    if (source.typ == target.typ)
        return copycv_update(source, target);
    effcv(target);
    target.typ = source.typ;
    switch (source.typ) {
        case kCV_ShortString: case kCV_Real: case kCV_Date: case kCV_Boolean: case kCV_Integer:
        case kCV_LongInt: case kCV_Time: case kCV_FixedString: case kCV_Long8:
            copy2cv(source, target);
            return true;
        case kCV_Text:
            return ccrecord_From_ccrecord(source.text, target.text);
        case kCV_Graph:
        case kCV_Picture:
            target.picture = ValueCopyPicture(source.picture);
            return true;
        case kCV_LegacyPointer:
            target.pointerRecord = nullptr;
            if (source.pointerRecord != nullptr)
                return handletohandle(source.pointerRecord, target.pointerRecord) == 0;
            return true;
        case kCV_Blob:
            target.blob.data = nullptr;
            target.blob.size = 0;
            if (source.blob.data != nullptr) {
                if (handletohandle(source.blob.data, target.blob.data) != 0)
                    return false;
                target.blob.size = uint32_t(GetHandleSize(target.blob.data));
            }
            return true;
        case kCV_UnicodeText:
            UnicodeText_InitShared(target.unicode, source.unicode);
            return true;
        case kCV_Object: target.object = qov::RetainRefCountable(source.object); return true;
        case kCV_Collection: target.collection = qov::RetainRefCountable(source.collection); return true;
        case kCV_Pointer: target.pointer = qov::RetainRefCountable(source.pointer); return true;
        default:
            if (IsArrayKind(source.typ))
                return ValueCopyArray(source, target);
            return true;
    }
}

bool EqualCVReferences(const champvar& a, const champvar& b)
{
    if (a.typ != b.typ)
        return false;
    switch (a.typ) {
        case kCV_Text: return a.text.handle == b.text.handle;
        case kCV_Graph: case kCV_Picture: return a.picture == b.picture;
        case kCV_LegacyPointer: return a.pointerRecord == b.pointerRecord;
        case kCV_Object: return a.object == b.object;
        case kCV_Pointer: return a.pointer == b.pointer;
        case kCV_Collection: return a.collection == b.collection;
        case kCV_Blob: return a.blob.data == b.blob.data;
        case kCV_UnicodeText: return a.unicode.fTag == b.unicode.fTag;
        default:
            if (IsArrayKind(a.typ))
                return a.array.storage == b.array.storage;
            return false;
    }
}
