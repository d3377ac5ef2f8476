// Placeholder filling ("{name}" from a value bag) and the stream form of VString.
#include <unicode/uchar.h>

#include <algorithm>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/strings/VStringBuffer.h"
#include "platform/fundo/values/VValueSingle.h"

namespace qov {

namespace {

// Characters a placeholder name may hold: letters, digits, "_", "-" and ".". Anything else
// (blanks, ":", braces) means the braces are plain text.
bool FormatIsNameChar(UniChar c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    return u_isalnum(c) != 0;
}

}  // namespace

// Placeholders:
// 1. "{{" is copied as it is and scanning goes on after it, so "{{name}}" keeps both pairs.
// 2. "{" followed by a name and "}" is replaced by the bag's text for the name: the empty text when
//    the bag lacks it (or the placeholder itself when emptyIfMissing is false).
// 3. Any other "{" is copied and scanning goes on right after it, so a stray brace never hides a
//    placeholder that follows.
// The result is built aside: inserted values are never scanned.
void VString::Format(const VValueBag* values, bool emptyIfMissing)
{
    const UniChar* p = GetCPointer();
    VIndex n = fLength;
    VIndex i = 0;
    while (i < n && p[i] != '{')
        ++i;
    if (i == n)
        return;
    VString out;
    out.EnsureSize(n + 16);
    out.AppendUniChars(p, i);
    while (i < n) {
        UniChar c = p[i];
        if (c != '{') {
            out.AppendUniChar(c);
            ++i;
            continue;
        }
        if (i + 1 < n && p[i + 1] == '{') {
            out.AppendUniChars(p + i, 2);
            i += 2;
            continue;
        }
        VIndex end = i + 1;
        while (end < n && FormatIsNameChar(p[end]))
            ++end;
        if (end == i + 1 || end >= n || p[end] != '}') {
            out.AppendUniChar(c);
            ++i;
            continue;
        }
        VString name(p + i + 1, end - i - 1);
        VString value;
        bool found = values != nullptr && values->GetString(StPackedDictionaryKey(name), value);
        if (found || emptyIfMissing)
            out.AppendString(value);
        else
            out.AppendUniChars(p + i, end - i + 1);
        i = end + 1;
    }
    FromString(out);
}

// Stream form, in the stream's byte order:
//   sLONG  n       number of UTF-16 units (0 for the empty string)
//   n x 16-bit     the units, no terminator
// The null flag is not part of the form (the value kind's own form carries it where needed); a
// string read back is not null. `param` is not used.
VError VString::WriteToStream(VStream* stream, sLONG param) const
{
    VError err = stream->PutLong(fLength);
    if (err == VE_OK && fLength > 0)
        err = stream->PutWords(reinterpret_cast<const sWORD*>(GetCPointer()), fLength);
    return err;
}

VError VString::ReadFromStream(VStream* stream, sLONG param)
{
    sLONG length = 0;
    VError err = stream->GetLong(length);
    if (err != VE_OK)
        return err;
    if (length < 0)
        return stream->SetError(VE_STREAM_BAD_DATA);
    Clear();
    // Read in bounded chunks: a damaged length then ends in a short read, not in a huge allocation.
    constexpr VIndex kChunk = 64 * 1024;
    VIndex done = 0;
    while (done < length) {
        VIndex chunk = std::min(kChunk, length - done);
        UniChar* data = GetCPointerForWrite(done + chunk);
        if (data == nullptr)
            return stream->SetError(VE_MEMORY_FULL);
        VIndex count = chunk;
        err = stream->GetWords(reinterpret_cast<sWORD*>(data + done), &count);
        if (err != VE_OK) {
            Clear();
            return err;
        }
        done += chunk;
        Validate(done);
    }
    return VE_OK;
}

}  // namespace qov
