// The language value champvar_template<256>: kinds, payloads, and its build/free/copy primitives.
#pragma once

#include <cstdint>

#include "language/text/DateRecord.h"
#include "language/text/LegacyStrings.h"
#include "platform/carbon/Forward.h"
#include "platform/fundo/strings/VInlineString.h"

namespace qov {
class VPicture;
class VJSONObject;
class VJSONArray;
class VString;
}  // namespace qov
class VZqPointer;

// Kind codes. They are stored in streams and buffers: never renumber.
enum : uint8_t {
    kCV_ShortString = 0,
    kCV_Real = 1,
    kCV_Text = 2,
    kCV_Graph = 3,
    kCV_Date = 4,
    kCV_Undefined = 5,
    kCV_Boolean = 6,
    kCV_SubTable = 7,
    kCV_Integer = 8,
    kCV_LongInt = 9,
    kCV_Picture = 10,
    kCV_Time = 11,
    kCV_Variant = 12,
    kCV_Array2D = 13,
    kCV_RealArray = 14,
    kCV_IntegerArray = 15,
    kCV_LongArray = 16,
    kCV_DateArray = 17,
    kCV_TextArray = 18,
    kCV_PictureArray = 19,
    kCV_LegacyPointerArray = 20,
    kCV_StringArray = 21,
    kCV_BooleanArray = 22,
    kCV_LegacyPointer = 23,
    kCV_FixedString = 24,
    kCV_Long8 = 25,
    kCV_Long8Array = 26,
    kCV_Integer64Kind = 27,
    kCV_FloatKind = 28,
    kCV_ArrayKindUnused = 29,
    kCV_Blob = 30,
    kCV_BlobArray = 31,
    kCV_TimeArray = 32,
    kCV_UnicodeText = 33,
    kCV_UnicodeTextArray = 34,
    kCV_NumberKind = 35,
    kCV_Kind36 = 36,
    kCV_Kind37 = 37,
    kCV_Object = 38,
    kCV_ObjectArray = 39,
    kCV_Pointer = 40,
    kCV_PointerArray = 41,
    kCV_Collection = 42,
    kCV_Null = 255,
};

// Element count, storage, selected element. Elements are numbered 0 to count; element 0 always
// exists, so the storage holds count + 1 elements.
struct ArrayHeader {
    int32_t count;
    Handle storage;
    int16_t selected;
};

// One row of a two-dimensional array: a short value record of a one-dimensional array.
struct ArrayRowRecord {
    uint8_t kind;
    uint8_t flags;
    ArrayHeader array;
};

struct BlobRecord {
    uint32_t size;
    Handle data;
};

// A picture (kind 10) in the legacy form plug-ins see: a block of the picture's bytes and its size.
struct LegacyPictureRecord {
    Handle block;
    int32_t size;
};

// The Unicode text of kind 33 and of kind-34 elements is the toolbox's inline string: a length in
// UTF-16 units, one reference on a shared character buffer (none when empty), the capacity and a
// serial tag. A zero-filled record is a valid empty text (tag 0). See UnicodeText.h.
using ZqUnicodeText = qov::VInlineString;

// Memory layout: one kind byte, one flags byte, then the payload (8-aligned). Every value has the
// same size whatever its kind, so values may be stored back to back. Handles, pictures and
// references are native pointers, so the element sizes of arrays that hold them are native too;
// stored forms (buffers and streams) write their own fixed layout.
template <int N>
struct champvar_template {
    uint8_t typ;
    uint8_t flags;
    union {
        uint8_t str[N];  // 0: length byte and bytes in the legacy code page
        double real;     // 1
        ccrecord text;   // 2
        qov::VPicture* picture;  // 3, 10 (owned)
        LegacyPictureRecord legacyPicture;  // 10 in the legacy form, only on the way to a plug-in
        datum date;      // 4
        uint8_t boolean; // 6
        int16_t integer; // 8
        int32_t longint; // 9
        int32_t time;    // 11: seconds
        ArrayHeader array;  // 13 to 22, 26, 29, 31, 32, 34, 39, 41
        Handle pointerRecord;  // 23: one 42-byte legacy pointer record
        struct {
            int16_t maxLength;  // 1 to 255
            uint8_t str[N];
        } fixed;         // 24
        int64_t long8;   // 25
        BlobRecord blob; // 30
        ZqUnicodeText unicode;       // 33
        qov::VJSONObject* object;    // 38 (one reference)
        VZqPointer* pointer;         // 40 (one reference)
        qov::VJSONArray* collection; // 42 (one reference)
    };
};

using champvar = champvar_template<256>;

// Size of a legacy pointer record (kinds 20 and 23).
constexpr int32_t kLegacyPointerRecordSize = 42;

// Builds the empty value of a kind in an uninitialised record. For array kinds, returns NewArray's
// result (0 on success); otherwise 0.
int16_t BuildEmptyCV(uint8_t kind, int16_t length, champvar& value);
// Creates an array of count (+ element 0) zeroed elements: 0, -2 (no array form), -3 (memory),
// -5 (bad fixed-string length). The value is kind 5 on failure.
int16_t NewArray(champvar& value, uint8_t kind, int16_t length, int32_t count);

void DisposeCV(champvar& value);
void effcv(champvar& value);
void effcv_array(Handle& values, int32_t& count);

// A value that frees what it holds when it goes, so that no return on the way can leak it. It
// starts undefined; Release hands the value on and leaves the holder undefined.
struct StCV {
    champvar v;
    StCV() { v.typ = kCV_Undefined; v.flags = 0; }
    StCV(const StCV&) = delete;
    StCV& operator=(const StCV&) = delete;
    ~StCV() { effcv(v); }
    champvar* operator->() { return &v; }
    champvar& operator*() { return v; }
    champvar Release()
    {
        champvar out = v;
        v.typ = kCV_Undefined;
        v.flags = 0;
        return out;
    }
};
void ClearCV(champvar& value);
// Shallow move: the target takes the payload as it is (no retain, no copy); its flags stay.
void copy2cv_other(const champvar& source, champvar& target);
inline void copy2cv(const champvar& source, champvar& target)
{
    // Numbers, the values moved most, without a call.
    if (source.typ == kCV_Real) {
        target.typ = kCV_Real;
        target.real = source.real;
    } else if (source.typ == kCV_LongInt) {
        target.typ = kCV_LongInt;
        target.longint = source.longint;
    } else {
        copy2cv_other(source, target);
    }
}
// Full copy into an initialised target; true on success.
bool copycv(const champvar& source, champvar& target);
bool copycv_update(const champvar& source, champvar& target);
bool UpdateHandle(Handle source, Handle& target);
// copycv into a target first set to kind 5, then objects and collections cloned deeply (the flag
// is handed to the toolbox's cloner).
bool copycv_clone(const champvar& source, champvar& target, bool callImplementations);
// Replaces the object in the cell by a deep clone; an empty cell stays as it is.
bool CloneJSONObject(qov::VJSONObject*& cell, bool callImplementations);
bool EqualCVReferences(const champvar& a, const champvar& b);

uint8_t GetCVKind(const champvar& value, int16_t* length = nullptr);
bool SameCVKind(uint8_t kindA, int16_t lengthA, uint8_t kindB, int16_t lengthB);
bool SameCVKind(const champvar& a, const champvar& b);
bool IsNumericalKind(uint8_t kind);
bool IsRealKind(uint8_t kind);
bool IsAlphaKind(uint8_t kind);
// Inline: asked of every operand the evaluator reads.
inline bool IsArrayKind(uint8_t kind)
{
    return (kind >= kCV_Array2D && kind <= kCV_BooleanArray) || kind == kCV_Long8Array || kind == kCV_BlobArray ||
           kind == kCV_TimeArray || kind == kCV_UnicodeTextArray || kind == kCV_ObjectArray || kind == kCV_PointerArray;
}
int32_t GetArraySize(const champvar& value);

// Element size in bytes of an array kind's storage (kind 21: read from the storage); 0 for kinds
// without fixed-size elements (13 rows are fixed too; 22 are bits).
int32_t GetArrayElementSize(const champvar& array);
// Byte offset of element n in the storage.
int32_t GetArrayElementOffset(const champvar& array, int32_t n);
uint8_t* GetArrayElementPtr(const champvar& array, int32_t n);

// A row of a two-dimensional array as a value (shallow) and back.
void RowToCV(const ArrayRowRecord& row, champvar& value);
void CVToRow(const champvar& value, ArrayRowRecord& row);
