// Routines of the Unicode text held by values: sharing, tags, strings and in-place appending.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"
#include "platform/fundo/base/Types.h"

namespace qov {
class VString;
}

// A new serial tag from the process-wide counter (distinct across threads).
uint32_t NewUnicodeTextTag();

// Empty text with a fresh tag (the record is overwritten, not released).
void UnicodeText_Init(ZqUnicodeText& text);
// Releases the buffer reference; the record must be re-initialised before reuse.
void UnicodeText_Dispose(ZqUnicodeText& text);
// Releases and leaves an empty text with a fresh tag.
void UnicodeText_Clear(ZqUnicodeText& text);
// target (initialised) takes source's content, sharing its buffer; target keeps its tag.
void UnicodeText_Assign(ZqUnicodeText& target, const ZqUnicodeText& source);
// target (uninitialised) := a new text sharing source's buffer, with a fresh tag.
void UnicodeText_InitShared(ZqUnicodeText& target, const ZqUnicodeText& source);
// target (uninitialised) := a new text sharing the string's buffer, with a fresh tag.
void UnicodeText_InitFromString(ZqUnicodeText& target, const qov::VString& string);
// target (initialised) takes the string's content (shared buffer); keeps its tag.
void UnicodeText_AssignString(ZqUnicodeText& target, const qov::VString& string);
// The text as a toolbox string sharing the buffer.
void UnicodeText_ToString(const ZqUnicodeText& text, qov::VString& string);

const qov::UniChar* UnicodeText_GetChars(const ZqUnicodeText& text);

// Appends units in place when the buffer is not shared and has room, else into a new buffer whose
// capacity grows geometrically, so a loop of appends stays linear. False on memory shortage (the
// text is then unchanged).
bool UnicodeText_Append(ZqUnicodeText& text, const qov::UniChar* units, int32_t count);
// A text of count units filled by the caller; the units pointer is written to *outUnits.
bool UnicodeText_InitWithLength(ZqUnicodeText& text, int32_t count, qov::UniChar** outUnits);
