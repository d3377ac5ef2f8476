// The byte form of language values shared by value buffers and value streams: one writer and one
// reader over a byte sink or source (private to the two; the layout is documented in BufferTemp.h).
//
// A sink or source has an int16_t error (0, or the first error, after which nothing is done) and a
// swap flag, and the byte primitives of BufferTemp.h (AddToBuff, GetFromBuf, GetBuffRemaining...)
// overloaded for it. ValuePolicy says how each kind of target reports what goes wrong.
#pragma once
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ArrayValues.h"
#include "language/values/BufferTemp.h"
#include "language/values/CVToVValue.h"
#include "language/values/UnicodeText.h"
#include "language/values/VZqPointer.h"
#include "platform/carbon/Extended80.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONBinary.h"
#include "platform/fundo/json/VJSONImporter.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/pictor/VPicture.h"


template <class Target>
struct ValuePolicy;

// Buffers report their own codes.
template <>
struct ValuePolicy<buffertemp> {
    static constexpr bool kStream = false;
    static constexpr int16_t kNotWritable = kBufferErrNotWritable;
    static constexpr int16_t kUnresolvedField = kBufferErrNotWritable;
    static constexpr int16_t kBadLength = kBufferErrEnd;
    static constexpr int16_t kBadData = kBufferErrEnd;
    static constexpr int16_t kMemory = kBufferErrMemory;
    static constexpr int16_t kLongName = kBufferErrEnd;
    static constexpr int16_t kEnd = kBufferErrEnd;
};

namespace valuebytes {

// An integer with its bytes in the reverse order.
template <class T>
T ByteSwapped(T value)
{
    T out;
    const auto* from = reinterpret_cast<const uint8_t*>(&value);
    auto* to = reinterpret_cast<uint8_t*>(&out);
    for (size_t i = 0; i < sizeof(T); ++i)
        to[i] = from[sizeof(T) - 1 - i];
    return out;
}

template <class Sink>
int16_t WriteValue(Sink& buffer, const champvar& value, VDBLanguageContext* context);
template <class Source>
int16_t ReadValue(Source& buffer, champvar& value, VDBLanguageContext* context);
template <class Sink>
int16_t WriteJSON(Sink& buffer, const qov::VJSONValue& json);
template <class Source>
int16_t ReadJSON(Source& buffer, qov::VJSONValue& json);


// A flattened variable name is at most this long in a buffer.
constexpr int32_t kMaxFlattenedName = 512;
constexpr char kBinaryMarker[] = "\"bin\"";

inline bool IsWritableKind(uint8_t kind)
{
    switch (kind) {
        case kCV_Real: case kCV_Text: case kCV_Graph: case kCV_Date: case kCV_Undefined: case kCV_Boolean:
        case kCV_Integer: case kCV_LongInt: case kCV_Picture: case kCV_Time: case kCV_LegacyPointer:
        case kCV_FixedString: case kCV_Long8: case kCV_Blob: case kCV_UnicodeText: case kCV_Object:
        case kCV_Pointer: case kCV_Collection: case kCV_Null:
            return true;
        default:
            return IsBufferArrayKind(kind);
    }
}

// The fewest bytes one element of an array kind takes in a buffer.
inline int32_t MinElementBytes(uint8_t kind)
{
    switch (kind) {
        case kCV_Array2D: return 9;
        case kCV_RealArray: return 10;
        case kCV_IntegerArray: case kCV_TextArray: return 2;
        case kCV_DateArray: return 6;
        default: return 4;  // 16, 19, 31, 32, 34, 39
    }
}

// --- Writing

template <class Sink>
void AddReal10(Sink& buffer, double value)
{
    qov::extended80 x;
    dtox80(&value, &x);
    AddToBuff(buffer, &x, 10);
}

template <class Sink>
void AddTextPayload(Sink& buffer, const ccrecord& text)
{
    const int32_t length = text.handle ? text.GetLength() : 0;
    if (length <= 32767) {
        AddShortToBuff(buffer, int16_t(length));
    } else {
        AddShortToBuff(buffer, -1);
        AddLongToBuff(buffer, length);
    }
    AddToBuff(buffer, text.GetBytes(), length);
}

template <class Sink>
void AddPicturePayload(Sink& buffer, const qov::VPicture* picture)
{
    if (picture == nullptr || picture->IsNull()) {
        AddLongToBuff(buffer, 0);
        return;
    }
    std::vector<uint8_t> bytes;
    picture->SaveStoredForm(bytes);
    AddLongToBuff(buffer, int32_t(bytes.size()));
    AddToBuff(buffer, bytes.data(), int32_t(bytes.size()));
}

template <class Sink>
void AddBlobPayload(Sink& buffer, const BlobRecord& blob)
{
    const int32_t size = blob.data ? int32_t(blob.size) : 0;
    AddLongToBuff(buffer, size);
    if (size > 0)
        AddToBuff(buffer, *blob.data, size);
}

template <class Sink>
void AddUnicodePayload(Sink& buffer, const ZqUnicodeText& text)
{
    qov::VString string;
    UnicodeText_ToString(text, string);
    AddVStringToBuff_unicode(buffer, string);
}

template <class Sink>
void AddNoPointer(Sink& buffer)
{
    AddByteToBuff(buffer, 0);
    AddShortToBuff(buffer, 0);
    AddShortToBuff(buffer, 0);
}

template <class Sink>
void AddLegacyPointer(Sink& buffer, Handle recordHandle)
{
    if (recordHandle == nullptr || GetHandleSize(recordHandle) < kLegacyPointerRecordSize) {
        AddNoPointer(buffer);
        return;
    }
    pointeurrec record;
    std::memcpy(&record, *recordHandle, sizeof record);
    if (IsPointerNull(record)) {
        AddNoPointer(buffer);
    } else if (record.kind == 1) {
        AddByteToBuff(buffer, 1);
        AddByteToBuff(buffer, record.scope);
        AddLongToBuff(buffer, record.index);
        AddToBuff(buffer, record.name, 1 + (record.name[0] > 31 ? 31 : record.name[0]));
    } else {
        AddByteToBuff(buffer, 0);
        AddShortToBuff(buffer, record.fieldPart.table);
        AddShortToBuff(buffer, record.fieldPart.field);
    }
}

// The flattened form of a variable's name: the context's, or the scope byte and the name.
inline bool FlattenName(VDBLanguageContext* context, uint8_t scope, const uint8_t* name, bool swap, uint8_t* out,
                 int32_t& written)
{
    written = 0;
    if (context != nullptr)
        return context->FlattenVariableName(scope, name, swap, out, kMaxFlattenedName, &written);
    if (name[0] + 2 > kMaxFlattenedName)
        return false;
    out[0] = scope;
    std::memcpy(out + 1, name, size_t(name[0]) + 1);
    written = name[0] + 2;
    return true;
}

template <class Sink>
void AddPointer(Sink& buffer, const VZqPointer* pointer, VDBLanguageContext* context)
{
    if (pointer == nullptr) {
        AddNoPointer(buffer);
        return;
    }
    if (pointer->IsVariablePointer() && ValuePolicy<Sink>::kStream && context == nullptr) {
        // A stream names variables only through a language context.
        AddNoPointer(buffer);
        if (buffer.error == 0)
            buffer.error = ValuePolicy<Sink>::kUnresolvedField;
        return;
    }
    if (pointer->IsVariablePointer()) {
        uint8_t scope = 1;
        uint8_t name[256];
        int32_t first = -1, second = -1;
        uint32_t frame = 0;
        uint8_t flat[kMaxFlattenedName];
        int32_t written = 0;
        if (!pointer->ResolveVariablePointer(context, scope, name, first, second, frame) ||
            !FlattenName(context, scope, name, buffer.swap != 0, flat, written)) {
            AddNoPointer(buffer);
            if (buffer.error == 0)
                buffer.error = ValuePolicy<Sink>::kNotWritable;
            return;
        }
        AddByteToBuff(buffer, 1);
        AddLongToBuff(buffer, first);
        AddLongToBuff(buffer, second);
        AddLongToBuff(buffer, written);
        AddToBuff(buffer, flat, written);
        return;
    }
    int16_t table = 0, field = 0;
    if (!pointer->ResolveFieldPointer(table, field)) {
        AddNoPointer(buffer);
        if (buffer.error == 0)
            buffer.error = ValuePolicy<Sink>::kUnresolvedField;
        return;
    }
    AddByteToBuff(buffer, 0);
    AddShortToBuff(buffer, table);
    AddShortToBuff(buffer, field);
}

template <class Sink>
void AddArray(Sink& buffer, const champvar& value, VDBLanguageContext* context)
{
    const int32_t count = value.array.storage ? value.array.count : 0;
    AddLongToBuff(buffer, count);
    AddLongToBuff(buffer, value.array.selected);
    if (value.array.storage == nullptr) {
        // Every array has its element 0; one without storage has no form.
        if (buffer.error == 0)
            buffer.error = ValuePolicy<Sink>::kNotWritable;
        return;
    }
    if (value.typ == kCV_StringArray) {
        const int32_t size = GetArrayElementSize(value);
        AddShortToBuff(buffer, int16_t(size));
        AddToBuff(buffer, GetArrayElementPtr(value, 0), size * (count + 1));
        return;
    }
    if (value.typ == kCV_BooleanArray) {
        AddToBuff(buffer, *value.array.storage, (count + 8) / 8);
        return;
    }
    for (int32_t i = 0; i <= count && buffer.error == 0; ++i) {
        const uint8_t* at = GetArrayElementPtr(value, i);
        switch (value.typ) {
            case kCV_Array2D: {
                champvar row;
                RowToCV(*reinterpret_cast<const ArrayRowRecord*>(at), row);
                WriteValue(buffer, row, context);
                break;
            }
            case kCV_RealArray: AddReal10(buffer, *reinterpret_cast<const double*>(at)); break;
            case kCV_IntegerArray: AddShortToBuff(buffer, *reinterpret_cast<const int16_t*>(at)); break;
            case kCV_LongArray:
            case kCV_TimeArray: AddLongToBuff(buffer, *reinterpret_cast<const int32_t*>(at)); break;
            case kCV_DateArray: {
                const datum* date = reinterpret_cast<const datum*>(at);
                AddShortToBuff(buffer, date->day);
                AddShortToBuff(buffer, date->month);
                AddShortToBuff(buffer, date->year);
                break;
            }
            case kCV_TextArray: AddTextPayload(buffer, *reinterpret_cast<const ccrecord*>(at)); break;
            case kCV_PictureArray: AddPicturePayload(buffer, *reinterpret_cast<qov::VPicture* const*>(at)); break;
            case kCV_BlobArray: AddBlobPayload(buffer, *reinterpret_cast<const BlobRecord*>(at)); break;
            case kCV_UnicodeTextArray: AddUnicodePayload(buffer, *reinterpret_cast<const ZqUnicodeText*>(at)); break;
            case kCV_ObjectArray: {
                qov::VJSONObject* object = *reinterpret_cast<qov::VJSONObject* const*>(at);
                WriteJSON(buffer, object ? qov::VJSONValue(object) : qov::VJSONValue::MakeNull());
                break;
            }
            default: break;
        }
    }
}

// --- Reading

// A length byte and that many bytes into a 256-byte length-prefixed string.
template <class Source>
int16_t ReadPString(Source& buffer, uint8_t* string)
{
    string[0] = 0;
    uint8_t n = 0;
    if (GetFromBuf(buffer, &n, 1) == 0 && GetFromBuf(buffer, string + 1, n) == 0)
        string[0] = n;
    return buffer.error;
}

// A 32-bit length in UTF-16 units, then the units; a length beyond the bytes left is refused.
template <class Source>
int16_t ReadUnicodeString(Source& buffer, qov::VString& text, int16_t& error)
{
    text.Clear();
    const int32_t n = GetLongFromBuf(buffer, error);
    if (error != 0 || n <= 0)
        return error;
    if (int64_t(n) * 2 > GetBuffRemaining(buffer)) {
        buffer.error = ValuePolicy<Source>::kBadLength;
        error = buffer.error;
        return error;
    }
    std::u16string units(size_t(n), u'\0');
    if (GetFromBuf(buffer, units.data(), n * 2) == 0) {
        if (buffer.swap)
            for (char16_t& unit : units)
                unit = ByteSwapped(unit);
        text = qov::VString(reinterpret_cast<const qov::UniChar*>(units.data()), qov::VIndex(n));
    }
    error = buffer.error;
    return error;
}

template <class Source>
double GetReal10(Source& buffer)
{
    qov::extended80 x{};
    if (GetFromBuf(buffer, &x, 10) != 0)
        return 0;
    return x80tod(&x);
}

// A length read from the buffer that must fit in the bytes left; a lying one latches -1.
template <class Source>
bool CheckLength(Source& buffer, int64_t bytes)
{
    if (buffer.error != 0)
        return false;
    if (bytes < 0 || bytes > GetBuffRemaining(buffer)) {
        buffer.error = ValuePolicy<Source>::kBadLength;
        return false;
    }
    return true;
}

// A new handle of n bytes read from the buffer (none for n of 0).
template <class Source>
bool GetBytesHandle(Source& buffer, int32_t n, Handle& handle)
{
    handle = nullptr;
    if (!CheckLength(buffer, n))
        return false;
    if (n == 0)
        return true;
    handle = nouvhandle(n);
    if (handle == nullptr) {
        buffer.error = ValuePolicy<Source>::kMemory;
        return false;
    }
    if (GetFromBuf(buffer, *handle, n) != 0) {
        effhandle(&handle);
        return false;
    }
    return true;
}

template <class Source>
bool GetTextPayload(Source& buffer, ccrecord& text)
{
    text.length = 0;
    text.handle = nullptr;
    int16_t error = 0;
    int32_t length = GetShortFromBuf(buffer, error);
    if (error == 0 && (length & 0x8000) != 0)
        length = GetLongFromBuf(buffer, error);
    if (error != 0)
        return false;
    if (length <= 0)
        return true;
    Handle handle = nullptr;
    if (!GetBytesHandle(buffer, length, handle))
        return false;
    if (!ccrecord_FromHandle(handle, text)) {
        buffer.error = ValuePolicy<Source>::kMemory;
        return false;
    }
    return true;
}

// Legacy picture bytes keep their header words in the writer's order; a value reverses its first
// five words (size and frame) when the buffer is not swapped, an array element only its first word
// when it is.
template <class Source>
bool GetPicturePayload(Source& buffer, qov::VPicture*& picture, bool element)
{
    picture = nullptr;
    int16_t error = 0;
    const int32_t length = GetLongFromBuf(buffer, error);
    if (error != 0 || length == 0)
        return error == 0;
    if (!CheckLength(buffer, length))
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (GetFromBuf(buffer, bytes.data(), length) != 0)
        return false;
    if (qov::VPicture::IsVPictureData(bytes.data(), bytes.size())) {
        picture = qov::VPicture::LoadStoredForm(bytes.data(), bytes.size());
        if (picture == nullptr)
            buffer.error = ValuePolicy<Source>::kBadData;
        return picture != nullptr;
    }
    const int words = element ? (buffer.swap ? 1 : 0) : (buffer.swap ? 0 : 5);
    for (int i = 0; i < words && 2 * i + 1 < length; ++i)
        std::swap(bytes[size_t(2 * i)], bytes[size_t(2 * i + 1)]);
    picture = qov::VPicture::FromMacHandle(bytes.data(), bytes.size());
    return true;
}

template <class Source>
bool GetBlobPayload(Source& buffer, BlobRecord& blob)
{
    blob.size = 0;
    blob.data = nullptr;
    int16_t error = 0;
    const int32_t size = GetLongFromBuf(buffer, error);
    if (error != 0 || !GetBytesHandle(buffer, size, blob.data))
        return false;
    blob.size = uint32_t(size);
    return true;
}

template <class Source>
bool GetUnicodePayload(Source& buffer, ZqUnicodeText& text)
{
    UnicodeText_Init(text);
    qov::VString string;
    int16_t error = 0;
    if (ReadUnicodeString(buffer, string, error) != 0)
        return false;
    UnicodeText_AssignString(text, string);
    return true;
}

template <class Source>
bool GetNamedPointerFields(Source& buffer, int16_t& table, int16_t& field)
{
    int16_t error = 0;
    table = GetShortFromBuf(buffer, error);
    if (error == 0)
        field = GetShortFromBuf(buffer, error);
    return error == 0;
}

template <class Source>
bool GetLegacyPointer(Source& buffer, Handle& recordHandle)
{
    recordHandle = nullptr;
    int16_t error = 0;
    const uint8_t form = GetByteFromBuf(buffer, error);
    if (error != 0)
        return false;
    pointeurrec record;
    std::memset(&record, 0, sizeof record);
    if (form == 1) {
        record.kind = 1;
        record.scope = GetByteFromBuf(buffer, error);
        if (error == 0)
            record.index = GetLongFromBuf(buffer, error);
        uint8_t name[256];
        if (error != 0 || ReadPString(buffer, name) != 0)
            return false;
        if (name[0] < 1 || name[0] > 31)
            return true;  // no record
        std::memcpy(record.name, name, size_t(name[0]) + 1);
    } else {
        if (!GetNamedPointerFields(buffer, record.fieldPart.table, record.fieldPart.field))
            return false;
    }
    recordHandle = nouvhandle(kLegacyPointerRecordSize);
    if (recordHandle == nullptr) {
        buffer.error = ValuePolicy<Source>::kMemory;
        return false;
    }
    std::memcpy(*recordHandle, &record, sizeof record);
    return true;
}

template <class Source>
bool GetPointer(Source& buffer, VZqPointer*& pointer, VDBLanguageContext* context)
{
    pointer = nullptr;
    int16_t error = 0;
    const uint8_t form = GetByteFromBuf(buffer, error);
    if (error != 0)
        return false;
    if (form != 1) {
        int16_t table = 0, field = 0;
        if (!GetNamedPointerFields(buffer, table, field))
            return false;
        if (table > 0)
            pointer = field == 0 ? VZqPointer::CreateTablePointer(table) : VZqPointer::CreateFieldPointer(table, field);
        return true;
    }
    const int32_t row = GetLongFromBuf(buffer, error);
    const int32_t column = error == 0 ? GetLongFromBuf(buffer, error) : 0;
    const int32_t length = error == 0 ? GetLongFromBuf(buffer, error) : 0;
    if (error != 0)
        return false;
    if (length < 0 || length >= kMaxFlattenedName)
        return false;  // refused, not latched: the caller gives -1
    uint8_t flat[kMaxFlattenedName];
    if (!CheckLength(buffer, length) || GetFromBuf(buffer, flat, length) != 0)
        return false;
    uint8_t scope = 1;
    uint8_t name[256];
    int32_t read = 0;
    bool named = false;
    if (context != nullptr) {
        named = context->UnflattenVariableName(flat, uint32_t(length), &read, &scope, name, sizeof name,
                                               buffer.swap != 0);
    } else if (!ValuePolicy<Source>::kStream && length >= 3 && flat[1] + 2 <= length) {
        scope = flat[0];
        std::memcpy(name, flat + 1, size_t(flat[1]) + 1);
        named = true;
    }
    if (named)
        pointer = VZqPointer::CreateVariablePointer(scope, name, row, column, context);
    return true;
}

template <class Source>
bool GetArray(Source& buffer, uint8_t kind, champvar& value, VDBLanguageContext* context)
{
    int16_t error = 0;
    const int32_t count = GetLongFromBuf(buffer, error);
    const int32_t selected = error == 0 ? GetLongFromBuf(buffer, error) : 0;
    if (error != 0)
        return false;
    if (count < 0) {
        buffer.error = ValuePolicy<Source>::kBadLength;
        return false;
    }
    int32_t elementSize = 0;
    if (kind == kCV_StringArray) {
        const int16_t size = GetShortFromBuf(buffer, error);
        if (error != 0)
            return false;
        elementSize = size;
        if (size < 2 || size > 256 || !CheckLength(buffer, int64_t(size) * (int64_t(count) + 1))) {
            buffer.error = ValuePolicy<Source>::kBadLength;
            return false;
        }
    } else if (kind == kCV_BooleanArray) {
        if (!CheckLength(buffer, (int64_t(count) + 8) / 8))
            return false;
    } else if (!CheckLength(buffer, int64_t(MinElementBytes(kind)) * (int64_t(count) + 1))) {
        return false;
    }

    // Storage for count + 1 zeroed elements.
    int64_t storageSize = 0;
    if (kind == kCV_StringArray)
        storageSize = 2 + int64_t(elementSize) * (int64_t(count) + 1);
    else if (kind == kCV_BooleanArray)
        storageSize = std::max<int64_t>(4, ((int64_t(count) + 16) / 16) * 2);
    else {
        champvar probe;
        probe.typ = kind;
        storageSize = int64_t(GetArrayElementSize(probe)) * (int64_t(count) + 1);
    }
    Handle storage = storageSize <= 0x7FFFFFFF ? nouvhandle(int32_t(storageSize), 0) : nullptr;
    if (storage == nullptr) {
        buffer.error = ValuePolicy<Source>::kMemory;
        return false;
    }
    value.typ = kind;
    value.array.count = count;
    value.array.storage = storage;
    value.array.selected = int16_t(selected);
    if (kind == kCV_StringArray) {
        *reinterpret_cast<int16_t*>(*storage) = int16_t(elementSize);
        uint8_t* elements = GetArrayElementPtr(value, 0);
        if (GetFromBuf(buffer, elements, elementSize * (count + 1)) != 0)
            return false;
        // A length byte may not claim more than its element holds.
        for (int32_t i = 0; i <= count; ++i)
            if (elements[i * elementSize] > elementSize - 1)
                elements[i * elementSize] = uint8_t(elementSize - 1);
        return true;
    }
    if (kind == kCV_BooleanArray)
        return GetFromBuf(buffer, *storage, (count + 8) / 8) == 0;

    for (int32_t i = 0; i <= count; ++i) {
        uint8_t* at = GetArrayElementPtr(value, i);
        bool ok = true;
        switch (kind) {
            case kCV_Array2D: {
                // A row holds a one-dimensional array and nothing else: any other kind refuses
                // the whole array.
                StCV row;
                if (ReadValue(buffer, *row, context) != 0)
                    return false;
                if (!IsBufferArrayKind(row->typ) || row->typ == kCV_Array2D) {
                    buffer.error = ValuePolicy<Source>::kBadData;
                    return false;
                }
                champvar taken = row.Release();
                CVToRow(taken, *reinterpret_cast<ArrayRowRecord*>(at));
                break;
            }
            case kCV_RealArray: *reinterpret_cast<double*>(at) = GetReal10(buffer); break;
            case kCV_IntegerArray: {
                int16_t e = 0;
                *reinterpret_cast<int16_t*>(at) = GetShortFromBuf(buffer, e);
                break;
            }
            case kCV_LongArray:
            case kCV_TimeArray: {
                int16_t e = 0;
                *reinterpret_cast<int32_t*>(at) = GetLongFromBuf(buffer, e);
                break;
            }
            case kCV_DateArray: {
                int16_t e = 0;
                datum* date = reinterpret_cast<datum*>(at);
                date->day = GetShortFromBuf(buffer, e);
                date->month = GetShortFromBuf(buffer, e);
                date->year = GetShortFromBuf(buffer, e);
                break;
            }
            case kCV_TextArray: ok = GetTextPayload(buffer, *reinterpret_cast<ccrecord*>(at)); break;
            case kCV_PictureArray:
                ok = GetPicturePayload(buffer, *reinterpret_cast<qov::VPicture**>(at), true);
                break;
            case kCV_BlobArray: ok = GetBlobPayload(buffer, *reinterpret_cast<BlobRecord*>(at)); break;
            case kCV_UnicodeTextArray: {
                auto* text = reinterpret_cast<ZqUnicodeText*>(at);
                ok = GetUnicodePayload(buffer, *text);
                break;
            }
            case kCV_ObjectArray: {
                qov::VJSONValue json;
                ok = ReadJSON(buffer, json) == 0;
                qov::VJSONObject* object = ok ? json.GetObject() : nullptr;
                *reinterpret_cast<qov::VJSONObject**>(at) = qov::RetainRefCountable(object);
                break;
            }
            default: break;
        }
        // The elements not reached stay zeroed, which every element kind frees as empty.
        if (!ok || buffer.error != 0)
            return false;
    }
    return true;
}

template <class Sink>
int16_t WriteValue(Sink& buffer, const champvar& value, VDBLanguageContext* context)
{
    AddByteToBuff(buffer, value.typ);
    switch (value.typ) {
        case kCV_Real: AddReal10(buffer, value.real); break;
        case kCV_Text: AddTextPayload(buffer, value.text); break;
        case kCV_Graph:
        case kCV_Picture: AddPicturePayload(buffer, value.picture); break;
        case kCV_Date:
            AddShortToBuff(buffer, value.date.day);
            AddShortToBuff(buffer, value.date.month);
            AddShortToBuff(buffer, value.date.year);
            break;
        case kCV_Undefined: break;
        case kCV_Null:
            // Streams have no form for null (their reader still takes the kind byte).
            if (ValuePolicy<Sink>::kStream && buffer.error == 0)
                buffer.error = ValuePolicy<Sink>::kNotWritable;
            break;
        case kCV_Boolean: AddByteToBuff(buffer, value.boolean); break;
        case kCV_Integer: AddShortToBuff(buffer, value.integer); break;
        case kCV_LongInt: AddLongToBuff(buffer, value.longint); break;
        case kCV_Time: AddLongToBuff(buffer, value.time); break;
        case kCV_LegacyPointer: AddLegacyPointer(buffer, value.pointerRecord); break;
        case kCV_FixedString:
            AddShortToBuff(buffer, value.fixed.maxLength);
            AddToBuff(buffer, value.fixed.str, value.fixed.str[0] + 1);
            break;
        case kCV_Long8: AddLong8ToBuff(buffer, value.long8); break;
        case kCV_Blob: AddBlobPayload(buffer, value.blob); break;
        case kCV_UnicodeText: AddUnicodePayload(buffer, value.unicode); break;
        case kCV_Object:
            WriteJSON(buffer, value.object ? qov::VJSONValue(value.object) : qov::VJSONValue::MakeNull());
            break;
        case kCV_Collection:
            WriteJSON(buffer,
                               value.collection ? qov::VJSONValue(value.collection) : qov::VJSONValue::MakeNull());
            break;
        case kCV_Pointer: AddPointer(buffer, value.pointer, context); break;
        default:
            if (IsBufferArrayKind(value.typ))
                AddArray(buffer, value, context);
            else if (buffer.error == 0)
                buffer.error = ValuePolicy<Sink>::kNotWritable;
            break;
    }
    return buffer.error;
}

template <class Source>
int16_t ReadValue(Source& buffer, champvar& value, VDBLanguageContext* context)
{
    value.typ = kCV_Undefined;
    value.flags = 0;
    if (buffer.error != 0)
        return buffer.error;
    int16_t error = 0;
    const uint8_t kind = GetByteFromBuf(buffer, error);
    if (error != 0)
        return error;
    if (!IsWritableKind(kind))
        return 0;
    bool ok = true;
    int16_t refused = 0;
    switch (kind) {
        case kCV_Real: value.real = GetReal10(buffer); break;
        case kCV_Text: ok = GetTextPayload(buffer, value.text); break;
        case kCV_Graph:
        case kCV_Picture: ok = GetPicturePayload(buffer, value.picture, false); break;
        case kCV_Date:
            value.date.day = GetShortFromBuf(buffer, error);
            value.date.month = GetShortFromBuf(buffer, error);
            value.date.year = GetShortFromBuf(buffer, error);
            break;
        case kCV_Undefined:
        case kCV_Null: break;
        case kCV_Boolean: value.boolean = GetByteFromBuf(buffer, error); break;
        case kCV_Integer: value.integer = GetShortFromBuf(buffer, error); break;
        case kCV_LongInt: value.longint = GetLongFromBuf(buffer, error); break;
        case kCV_Time: value.time = GetLongFromBuf(buffer, error); break;
        case kCV_LegacyPointer: ok = GetLegacyPointer(buffer, value.pointerRecord); break;
        case kCV_FixedString:
            value.fixed.maxLength = GetShortFromBuf(buffer, error);
            ok = ReadPString(buffer, value.fixed.str) == 0;
            break;
        case kCV_Long8: value.long8 = GetLong8FromBuf(buffer, error); break;
        case kCV_Blob: ok = GetBlobPayload(buffer, value.blob); break;
        case kCV_UnicodeText: ok = GetUnicodePayload(buffer, value.unicode); break;
        case kCV_Object:
        case kCV_Collection: {
            qov::VJSONValue json;
            ok = ReadJSON(buffer, json) == 0;
            value.object = nullptr;
            if (ok && kind == kCV_Object && json.IsObject())
                value.object = qov::RetainRefCountable(json.GetObject());
            else if (ok && kind == kCV_Collection && json.IsArray())
                value.collection = qov::RetainRefCountable(json.GetArray());
            break;
        }
        case kCV_Pointer:
            ok = GetPointer(buffer, value.pointer, context);
            if (!ok && buffer.error == 0) {
                refused = ValuePolicy<Source>::kLongName;
                if (ValuePolicy<Source>::kStream)
                    buffer.error = refused;
            }
            break;
        default:
            // The array takes its kind once it has storage.
            ok = GetArray(buffer, kind, value, context);
            break;
    }
    if (!IsBufferArrayKind(kind))
        value.typ = kind;
    if (!ok || buffer.error != 0 || refused != 0) {
        effcv(value);
        return buffer.error != 0 ? buffer.error : (refused != 0 ? refused : ValuePolicy<Source>::kEnd);
    }
    return 0;
}

template <class Sink>
int16_t WriteJSON(Sink& buffer, const qov::VJSONValue& json)
{
    if (json.IsNull() || json.IsUndefined())
        return AddLongToBuff(buffer, 0);
    AddLongToBuff(buffer, 5);
    AddToBuff(buffer, kBinaryMarker, 5);
    qov::VJSONBinaryWriter writer(64);
    if (writer.StreamValue(json) != qov::VE_OK) {
        AddLong8ToBuff(buffer, 0);
        return buffer.error;
    }
    AddLong8ToBuff(buffer, int64_t(writer.GetSize()));
    return AddToBuff(buffer, writer.GetData(), int32_t(writer.GetSize()));
}

template <class Source>
int16_t ReadJSON(Source& buffer, qov::VJSONValue& json)
{
    json.SetNull();
    int16_t error = 0;
    const int32_t length = GetLongFromBuf(buffer, error);
    if (error != 0 || length < 1)
        return error;
    if (!CheckLength(buffer, length))
        return buffer.error;
    std::string text(size_t(length), '\0');
    GetFromBuf(buffer, text.data(), length);
    qov::VJSONValue parsed;
    if (qov::VJSONImporter::ParseUTF8(text.data(), text.size(), parsed) != qov::VE_OK) {
        buffer.error = ValuePolicy<Source>::kBadData;
        return buffer.error;
    }
    if (!(parsed.IsString() && parsed.GetStringRef() == qov::VString("bin"))) {
        json = parsed;
        return 0;
    }
    const int64_t size = GetLong8FromBuf(buffer, error);
    if (error != 0)
        return error;
    if (size < 0 || size >= (int64_t(1) << 31)) {
        buffer.error = ValuePolicy<Source>::kMemory;
        return buffer.error;
    }
    if (!CheckLength(buffer, size))
        return buffer.error;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (GetFromBuf(buffer, bytes.data(), int32_t(size)) != 0)
        return buffer.error;
    qov::VJSONValue decoded;
    if (size > 0 && qov::VJSONBinaryImporter(bytes.data(), qov::VSize(size)).GetValue(decoded) != qov::VE_OK) {
        buffer.error = ValuePolicy<Source>::kBadData;
        return buffer.error;
    }
    json = decoded;
    return 0;
}


}  // namespace valuebytes
