// The inline Unicode text stored inside language values: length, shared buffer, capacity and serial tag.
#pragma once

#include <atomic>

#include "platform/fundo/base/Types.h"

namespace qov {

class VString;
class VStringBuffer;

// The process-wide counter from which every inline string draws its serial tag.
extern std::atomic<uLONG> __VInlineString_tag;

// A plain record (no constructor, no destructor, bitwise movable) so that it can sit in the
// language value's payload. It holds one reference to a VStringBuffer, shared with VString and
// other inline strings; whoever owns the record calls ReleaseBuffer() exactly once.
//
// The tag names the text instance: it is drawn afresh whenever the string is initialised, emptied,
// set from another text or read back from a buffer, so two values hold the same instance exactly
// when their tags are equal. Editing in place (Append…) keeps the tag.
struct VInlineString {
    sLONG fLength;           // UTF-16 units
    VStringBuffer* fBuffer;  // one reference, null for the empty text
    sLONG fCapacity;         // units the buffer can hold
    uLONG fTag;

    static uLONG NewTag() { return __VInlineString_tag.fetch_add(1, std::memory_order_relaxed) + 1; }

    // Makes an empty string with a fresh tag. Does not release: use on uninitialised memory.
    void Init();
    // Init() then shares the text's buffer.
    void InitWithString(const VString& text);
    // Init() then shares the other inline string's buffer (one more reference).
    void InitWithInlineString(const VInlineString& other);
    // Replaces the text (releasing the former buffer); fresh tag.
    void FromString(const VString& text);
    void FromUniChars(const UniChar* text, VIndex length);
    // Drops the buffer reference and becomes empty, with a fresh tag.
    void ReleaseBuffer();
    void Clear() { ReleaseBuffer(); }

    // The text as a VString sharing the same buffer (no copy).
    void GetString(VString& outText) const;
    const UniChar* GetCPointer() const;
    VIndex GetLength() const { return fLength; }
    bool IsEmpty() const { return fLength == 0; }
    uLONG GetTag() const { return fTag; }

    // Appends in place when the buffer is ours alone and has room, so that repeated appends stay
    // linear; otherwise copies into a larger buffer. False on memory shortage.
    bool AppendUniChars(const UniChar* text, VIndex length);
    bool AppendString(const VString& text);

    // Makes the buffer ours alone and exactly as long as the text (for code outside the program
    // that reads the buffer as a plain array). Keeps the tag. False on memory shortage.
    bool PrepareForExport();
};

}  // namespace qov
