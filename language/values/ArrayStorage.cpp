// Array element storage.
#include "language/values/ArrayStorage.h"

#include <algorithm>
#include <cstring>

#include "language/text/LegacyCodePage.h"
#include "language/values/UnicodeText.h"
#include "language/values/VZqPointer.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VPicture.h"

namespace {

inline int32_t ArrayHeaderSize(const champvar& array)
{
    return array.typ == kCV_StringArray ? 2 : 0;
}

inline int64_t ArrayBooleanStorageSize(int64_t count)
{
    return ((count + 16) / 16) * 2;
}

inline bool ArrayGetBit(const uint8_t* bits, int32_t n)
{
    return (bits[n / 8] >> (n % 8)) & 1;
}

inline void ArraySetBit(uint8_t* bits, int32_t n, bool on)
{
    if (on)
        bits[n / 8] = uint8_t(bits[n / 8] | (1 << (n % 8)));
    else
        bits[n / 8] = uint8_t(bits[n / 8] & ~(1 << (n % 8)));
}

// The kind and length of the rows of a two-dimensional array, read from row 0.
void ArrayRowKind(const champvar& array, uint8_t& kind, int16_t& length, int32_t& columns)
{
    champvar row0;
    RowToCV(*reinterpret_cast<const ArrayRowRecord*>(*array.array.storage), row0);
    kind = row0.typ;
    columns = row0.array.count;
    length = 0;
    if (kind == kCV_ShortString)
        length = 255;
    else if (kind == kCV_StringArray)
        length = int16_t(GetArrayElementSize(row0) - 1);
}

}  // namespace

bool EnlargeArrayHandle(Handle handle, int64_t needed)
{
    if (GetHandleSize(handle) >= needed)
        return true;
    int64_t step = 1024;
    if (needed < 512)
        step = 64;
    else if (needed > 102399)
        step = 8192;
    const int64_t size = ((needed + step - 1) / step) * step;
    if (size > qov::MaxLongInt)
        return false;
    return sethsize(handle, int32_t(size)) == 0;
}

void DisposeArrayElements(champvar& array, int32_t first, int32_t last)
{
    if (array.array.storage == nullptr)
        return;
    for (int32_t i = last; i >= first; --i) {
        uint8_t* element = GetArrayElementPtr(array, i);
        switch (array.typ) {
            case kCV_Array2D: {
                ArrayRowRecord& record = *reinterpret_cast<ArrayRowRecord*>(element);
                champvar row;
                RowToCV(record, row);
                effcv(row);
                CVToRow(row, record);
                record.kind = kCV_Undefined;
                break;
            }
            case kCV_TextArray:
                ccrecord_Dispose(*reinterpret_cast<ccrecord*>(element));
                break;
            case kCV_BlobArray: {
                BlobRecord& blob = *reinterpret_cast<BlobRecord*>(element);
                effhandle(&blob.data);
                blob.size = 0;
                break;
            }
            case kCV_PictureArray: {
                qov::VPicture*& picture = *reinterpret_cast<qov::VPicture**>(element);
                delete picture;
                picture = nullptr;
                break;
            }
            case kCV_UnicodeTextArray:
                UnicodeText_Clear(*reinterpret_cast<ZqUnicodeText*>(element));
                break;
            case kCV_ObjectArray:
                qov::ReleaseRefCountable(reinterpret_cast<qov::VJSONObject**>(element));
                break;
            case kCV_PointerArray:
                qov::ReleaseRefCountable(reinterpret_cast<VZqPointer**>(element));
                break;
            default:
                break;
        }
    }
}

int16_t InsertArrayElems(champvar& array, int32_t position, int32_t n)
{
    if (!IsArrayKind(array.typ))
        return -2;
    if (position < 0 || n < 0)
        return -5;
    if (n == 0)
        return 0;
    const int32_t count = array.array.count;
    const int32_t at = std::min(position, count + 1);
    if (int64_t(count) + n > qov::MaxLongInt - 1)
        return -3;

    if (array.typ == kCV_BooleanArray) {
        if (array.array.storage == nullptr && (array.array.storage = nouvhandle(4, 0)) == nullptr)
            return -3;
        if (!EnlargeArrayHandle(array.array.storage, ArrayBooleanStorageSize(int64_t(count) + n)))
            return -3;
        uint8_t* bits = reinterpret_cast<uint8_t*>(*array.array.storage);
        for (int32_t i = count; i >= at; --i)
            ArraySetBit(bits, i + n, ArrayGetBit(bits, i));
        for (int32_t i = at; i < at + n; ++i)
            ArraySetBit(bits, i, false);
        array.array.count = count + n;
        return 0;
    }

    const int32_t header = ArrayHeaderSize(array);
    const int32_t size = GetArrayElementSize(array);
    if (size <= 0 || array.array.storage == nullptr)
        return -2;
    const int64_t needed = header + int64_t(size) * (int64_t(count) + n + 1);
    if (needed > qov::MaxLongInt)
        return -3;

    // The kind of the new rows is known before the storage moves.
    uint8_t rowKind = kCV_Undefined;
    int16_t rowLength = 0;
    int32_t rowColumns = 0;
    if (array.typ == kCV_Array2D)
        ArrayRowKind(array, rowKind, rowLength, rowColumns);

    const bool enlarge = n == 1 || count > 0;
    const bool grown = enlarge ? EnlargeArrayHandle(array.array.storage, needed)
                               : sethsize(array.array.storage, int32_t(needed)) == 0;
    if (!grown)
        return -3;
    uint8_t* base = reinterpret_cast<uint8_t*>(*array.array.storage) + header;
    std::memmove(base + int64_t(size) * (at + n), base + int64_t(size) * at, size_t(size) * size_t(count + 1 - at));
    std::memset(base + int64_t(size) * at, 0, size_t(size) * size_t(n));
    array.array.count = count + n;

    if (array.typ == kCV_Array2D) {
        for (int32_t i = at; i < at + n; ++i) {
            champvar row;
            int16_t err = NewArray(row, rowKind, rowLength, 0);
            if (err == 0)
                err = InsertArrayElems(row, 1, rowColumns);
            if (err != 0) {
                if (row.typ != kCV_Undefined)
                    effcv(row);
                // Undo: the rows made so far are emptied and the inserted rows removed.
                DisposeArrayElements(array, at, i - 1);
                uint8_t* rows = reinterpret_cast<uint8_t*>(*array.array.storage);
                std::memmove(rows + int64_t(size) * at, rows + int64_t(size) * (at + n),
                             size_t(size) * size_t(count + 1 - at));
                array.array.count = count;
                sethsize(array.array.storage, int32_t(int64_t(size) * (count + 1)));
                return err;
            }
            CVToRow(row, *reinterpret_cast<ArrayRowRecord*>(GetArrayElementPtr(array, i)));
        }
    }
    return 0;
}

int16_t DeleteArrayElems(champvar& array, int32_t position, int32_t n)
{
    if (!IsArrayKind(array.typ))
        return -2;
    if (n == 0)
        return 0;
    if (n < 0)
        return -5;
    const int32_t count = array.array.count;
    if (position < 1 || position > count)
        return -7;
    const int32_t removed = std::min(n, count - position + 1);
    const int32_t remaining = count - removed;

    if (array.typ == kCV_BooleanArray) {
        uint8_t* bits = reinterpret_cast<uint8_t*>(*array.array.storage);
        for (int32_t i = position; i <= remaining; ++i)
            ArraySetBit(bits, i, ArrayGetBit(bits, i + removed));
        array.array.count = remaining;
        sethsize(array.array.storage, int32_t(ArrayBooleanStorageSize(remaining)));
        return 0;
    }

    DisposeArrayElements(array, position, position + removed - 1);
    const int32_t header = ArrayHeaderSize(array);
    const int32_t size = GetArrayElementSize(array);
    uint8_t* base = reinterpret_cast<uint8_t*>(*array.array.storage) + header;
    std::memmove(base + int64_t(size) * position, base + int64_t(size) * (position + removed),
                 size_t(size) * size_t(count - (position + removed - 1)));
    array.array.count = remaining;
    sethsize(array.array.storage, int32_t(header + int64_t(size) * (remaining + 1)));
    return 0;
}

void ShrinkArrayHandleToNbElements(champvar& array)
{
    if (array.array.storage == nullptr)
        return;
    switch (array.typ) {
        case kCV_BooleanArray:
            sethsize(array.array.storage, int32_t(ArrayBooleanStorageSize(array.array.count)));
            break;
        case kCV_Array2D:
            for (int32_t i = array.array.count; i >= 0; --i) {
                ArrayRowRecord& record = *reinterpret_cast<ArrayRowRecord*>(GetArrayElementPtr(array, i));
                champvar row;
                RowToCV(record, row);
                ShrinkArrayHandleToNbElements(row);
                CVToRow(row, record);
            }
            sethsize(array.array.storage, int32_t(sizeof(ArrayRowRecord)) * (array.array.count + 1));
            break;
        case kCV_RealArray: case kCV_IntegerArray: case kCV_LongArray: case kCV_DateArray: case kCV_TextArray:
        case kCV_PictureArray: case kCV_LegacyPointerArray: case kCV_StringArray: case kCV_Long8Array:
        case kCV_BlobArray: case kCV_TimeArray: case kCV_UnicodeTextArray: case kCV_ObjectArray:
        case kCV_PointerArray:
            sethsize(array.array.storage,
                     int32_t(ArrayHeaderSize(array) + int64_t(GetArrayElementSize(array)) * (array.array.count + 1)));
            break;
        default:
            break;
    }
}

bool GetArrayInfo(const champvar& array, int32_t& count, int16_t& selected)
{
    if (!IsArrayKind(array.typ)) {
        count = 0;
        selected = 0;
        return false;
    }
    count = array.array.count;
    selected = array.array.selected;
    return true;
}

int16_t GetArrayCurrentIndex(const champvar& array)
{
    return IsArrayKind(array.typ) ? array.array.selected : 0;
}

void SetArrayCurrentIndex(champvar& array, int16_t index)
{
    if (IsArrayKind(array.typ))
        array.array.selected = index;
}

int16_t GetStringFromArray(const champvar& array, int32_t n, qov::VString& string)
{
    const bool textKind = array.typ == kCV_TextArray || array.typ == kCV_StringArray || array.typ == kCV_UnicodeTextArray;
    if (!textKind) {
        string.Clear();
        return -2;
    }
    if (n < 0 || n > array.array.count || array.array.storage == nullptr) {
        string.Clear();
        return -7;
    }
    const uint8_t* element = GetArrayElementPtr(array, n);
    switch (array.typ) {
        case kCV_TextArray: {
            const ccrecord& text = *reinterpret_cast<const ccrecord*>(element);
            const int32_t length = text.GetLength();
            if (length == 0) {
                string.Clear();
                return 0;
            }
            return MacStringToVString(text.GetBytes(), length, string) ? 0 : -3;
        }
        case kCV_StringArray:
            return MacStringToVString(element + 1, element[0], string) ? 0 : -3;
        default:
            UnicodeText_ToString(*reinterpret_cast<const ZqUnicodeText*>(element), string);
            return 0;
    }
}

bool SetStringInArray(champvar& array, int32_t n, const qov::VString& string)
{
    if (n < 0 || n > array.array.count || array.array.storage == nullptr)
        return false;
    uint8_t* element = nullptr;
    switch (array.typ) {
        case kCV_UnicodeTextArray:
            element = GetArrayElementPtr(array, n);
            UnicodeText_AssignString(*reinterpret_cast<ZqUnicodeText*>(element), string);
            return true;
        case kCV_StringArray: {
            uint8_t buffer[256];
            VStringToMacPString(string, buffer, sizeof buffer);
            const int32_t capacity = GetArrayElementSize(array) - 1;
            if (buffer[0] > capacity)
                _truncate(buffer, capacity);
            element = GetArrayElementPtr(array, n);
            std::memcpy(element, buffer, size_t(buffer[0]) + 1);
            return true;
        }
        case kCV_TextArray: {
            Handle handle = nullptr;
            if (VStringToZqTextHandle(string, handle) != 0)
                return false;
            element = GetArrayElementPtr(array, n);
            ccrecord& text = *reinterpret_cast<ccrecord*>(element);
            ccrecord_Dispose(text);
            return ccrecord_FromHandle(handle, text);
        }
        default:
            return false;
    }
}

int16_t New2DArray(champvar& value, uint8_t rowKind, int16_t length, int32_t rows, int32_t columns)
{
    champvar row0;
    int16_t err = NewArray(row0, rowKind, length, columns);
    value.typ = kCV_Undefined;
    if (err != 0)
        return err;
    Handle storage = nouvhandle(int32_t(sizeof(ArrayRowRecord)), 0);
    if (storage == nullptr) {
        effcv(row0);
        return -3;
    }
    CVToRow(row0, *reinterpret_cast<ArrayRowRecord*>(*storage));
    value.typ = kCV_Array2D;
    value.array.count = 0;
    value.array.storage = storage;
    value.array.selected = 0;
    err = InsertArrayElems(value, 1, rows);
    if (err != 0)
        effcv(value);
    return err;
}
