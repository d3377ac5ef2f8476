// Legacy text records (ccrecord) and length-prefixed strings (the pstr, p2c and c2p family).
#pragma once

#include <cstdint>

#include "platform/carbon/Forward.h"

// Bound of a legacy text, in bytes.
constexpr int32_t kMaxLegacyTextLength = 32000;

// The text of a kind-2 value and of a text array element. A text of 0 bytes has no handle and
// length 0; length is min(size, 32,000), or -1 when the handle holds more (its size is then the
// length). The record owns its handle.
struct ccrecord {
    int16_t length;
    Handle handle;

    // The number of bytes held (the handle's size when the length field is -1).
    int32_t GetLength() const;
    const uint8_t* GetBytes() const { return handle ? reinterpret_cast<const uint8_t*>(*handle) : nullptr; }

    // The bytes become a copy of source's, reusing this record's handle. False on memory shortage.
    bool Assign(const ccrecord& source);
    bool Assign(const void* bytes, int32_t length);
    // The bytes become a followed by b, within the 32,000-byte bound.
    bool Concat(const void* a, const void* b, int32_t lengthA, int32_t lengthB);
};

// The record takes the handle (none gives the empty text).
bool ccrecord_FromHandle(Handle handle, ccrecord& record);
// target := a copy of source in a new handle (target is overwritten, not freed).
bool ccrecord_From_ccrecord(const ccrecord& source, ccrecord& target);
// target := a followed by b in a new handle (target is overwritten, not freed).
bool ccrecord_FromConcat(const void* a, const void* b, int32_t lengthA, int32_t lengthB, ccrecord& target);
// Sizes the record's handle for length bytes; below 1 frees it.
bool ccrecord_Allocate(ccrecord& record, int32_t length);
// Frees the handle and leaves the empty text.
void ccrecord_Dispose(ccrecord& record);

// Length-prefixed strings: a length byte then that many bytes; positions are 1-based.
using StringPtr = uint8_t*;
using ConstStringPtr = const uint8_t*;

int16_t pstrdelete(StringPtr string, int16_t start, int16_t count);
int16_t pstrcmp(ConstStringPtr a, ConstStringPtr b);
void pstrconcat(StringPtr target, ConstStringPtr a, ConstStringPtr b);
int16_t pstrpos(ConstStringPtr pattern, ConstStringPtr string);

void p2cCopy(StringPtr target, int16_t size, ConstStringPtr source, int16_t start, int16_t count);
// Pieces end with -1; a piece is a length-prefixed string (a pointer) or, when its value is 255 or
// less, one byte of that value. Each piece is widened to a pointer-sized number before the list is
// walked, so integers and pointers mix safely.
void p2cConcatList(StringPtr target, int16_t size, const intptr_t* pieces);

inline intptr_t P2CPiece(int value) { return value; }
inline intptr_t P2CPiece(const uint8_t* string) { return reinterpret_cast<intptr_t>(string); }
inline intptr_t P2CPiece(uint8_t* string) { return reinterpret_cast<intptr_t>(string); }

template <class... Pieces>
void p2cConcat(StringPtr target, int16_t size, Pieces... pieces)
{
    const intptr_t list[] = {P2CPiece(pieces)...};
    p2cConcatList(target, size, list);
}

// In place: length-prefixed string -> C string, and back (at most 255 bytes; returns the length).
char* p2cStr(StringPtr buffer);
int16_t c2pStr(char* buffer);
void c2pStrCopy(const char* source, StringPtr target);
