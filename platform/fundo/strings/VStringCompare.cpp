// Comparison, search, replacement, splitting and hashing of VString, and its value-kind comparisons.
#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

namespace {

inline VCollator* StringCurrentCollator()
{
    return VIntlMgr::GetCurrent()->GetCollator();
}

}  // namespace

bool VString::EqualToString(const VString& other, bool diacritical) const
{
    if (fBuffer == other.fBuffer && fLength == other.fLength)
        return true;
    return StringCurrentCollator()->EqualString(GetCPointer(), fLength, other.GetCPointer(), other.fLength, diacritical);
}

bool VString::EqualToStringRaw(const VString& other) const
{
    return fLength == other.fLength &&
           (fBuffer == other.fBuffer || std::memcmp(GetCPointer(), other.GetCPointer(), size_t(fLength) * sizeof(UniChar)) == 0);
}

bool VString::EqualToUSASCIICString(const char* ascii) const
{
    if (ascii == nullptr)
        return fLength == 0;
    const UniChar* p = GetCPointer();
    VIndex i = 0;
    for (; i < fLength; ++i)
        if (ascii[i] == 0 || p[i] != UniChar(uBYTE(ascii[i])))
            return false;
    return ascii[i] == 0;
}

CompareResult VString::CompareToString(const VString& other, bool diacritical) const
{
    return StringCurrentCollator()->CompareString(GetCPointer(), fLength, other.GetCPointer(), other.fLength, diacritical);
}

CompareResult VString::CompareToStringRaw(const VString& other) const
{
    int r = View().compare(other.View());
    return r < 0 ? CR_SMALLER : (r > 0 ? CR_BIGGER : CR_EQUAL);
}

bool VString::BeginsWith(const VString& prefix, bool diacritical) const
{
    return StringCurrentCollator()->BeginsWithString(GetCPointer(), fLength, prefix.GetCPointer(), prefix.fLength, diacritical);
}

bool VString::EndsWith(const VString& suffix, bool diacritical) const
{
    return StringCurrentCollator()->EndsWithString(GetCPointer(), fLength, suffix.GetCPointer(), suffix.fLength, diacritical);
}

bool VString::EqualToString_Like(const VString& pattern, bool diacritical) const
{
    return StringCurrentCollator()->EqualString_Like(GetCPointer(), fLength, pattern.GetCPointer(), pattern.fLength, diacritical);
}

CompareResult VString::CompareToString_Like(const VString& pattern, bool diacritical) const
{
    return StringCurrentCollator()->CompareString_Like(GetCPointer(), fLength, pattern.GetCPointer(), pattern.fLength, diacritical);
}

VIndex VString::Find(const VString& text, VIndex start, bool diacritical, VIndex* outMatchedLength) const
{
    return StringCurrentCollator()->FindString(GetCPointer(), fLength, start, text.GetCPointer(), text.fLength, diacritical,
                                               outMatchedLength);
}

VIndex VString::FindRawString(const VString& text, VIndex start) const
{
    if (start < 1)
        start = 1;
    if (start > fLength + 1)
        return 0;
    if (text.IsEmpty())
        return start;
    std::u16string_view hay = View().substr(size_t(start - 1));
    std::u16string_view needle = text.View();
    auto found = needle.size() == 1 ? std::find(hay.begin(), hay.end(), needle[0])
                                    : std::search(hay.begin(), hay.end(),
                                                  std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
    return found == hay.end() ? 0 : start + VIndex(found - hay.begin());
}

VIndex VString::FindUniChar(UniChar c, VIndex start, bool backwards) const
{
    const UniChar* p = GetCPointer();
    if (backwards) {
        if (start > fLength || start < 1)
            start = fLength;
        for (VIndex i = start; i >= 1; --i)
            if (p[i - 1] == c)
                return i;
        return 0;
    }
    if (start < 1)
        start = 1;
    for (VIndex i = start; i <= fLength; ++i)
        if (p[i - 1] == c)
            return i;
    return 0;
}

VIndex VString::Exchange(const VString& find, const VString& replacement, VIndex start, VIndex maxCount, bool diacritical,
                         VCollator* collator)
{
    if (find.IsEmpty() || maxCount <= 0)
        return 0;
    VCollator* coll = collator ? collator : StringCurrentCollator();
    VString with(replacement);  // may be ourselves or find
    VString what(find);
    VIndex count = 0;
    VIndex pos = std::max<VIndex>(start, 1);
    while (count < maxCount && pos <= fLength) {
        VIndex matched = 0;
        VIndex at = coll->FindString(GetCPointer(), fLength, pos, what.GetCPointer(), what.fLength, diacritical, &matched);
        if (at == 0 || matched == 0)
            break;
        Replace(with, at, matched);
        pos = at + with.fLength;
        ++count;
    }
    return count;
}

VIndex VString::ExchangeRawString(const VString& find, const VString& replacement, VIndex start, VIndex maxCount)
{
    if (find.IsEmpty() || maxCount <= 0)
        return 0;
    VString with(replacement);
    VString what(find);
    VIndex count = 0;
    VIndex pos = std::max<VIndex>(start, 1);
    while (count < maxCount && pos <= fLength) {
        VIndex at = FindRawString(what, pos);
        if (at == 0)
            break;
        Replace(with, at, what.fLength);
        pos = at + with.fLength;
        ++count;
    }
    return count;
}

bool VString::GetSubStrings(const VString& divider, std::vector<VString>& parts, bool keepEmpty, bool trimSpaces, bool exact) const
{
    parts.clear();
    auto add = [&](VIndex from, VIndex count) {
        VString part;
        GetSubString(from, count, part);
        if (trimSpaces)
            part.RemoveWhiteSpaces(true, true);
        if (keepEmpty || !part.IsEmpty())
            parts.push_back(std::move(part));
    };
    if (divider.IsEmpty()) {
        add(1, fLength);
        return !parts.empty();
    }
    VCollator* coll = exact ? nullptr : StringCurrentCollator();
    VIndex pos = 1;
    for (;;) {
        VIndex matched = divider.fLength;
        VIndex at = exact ? FindRawString(divider, pos)
                          : coll->FindString(GetCPointer(), fLength, pos, divider.GetCPointer(), divider.fLength, false, &matched);
        if (at == 0 || matched == 0) {
            add(pos, fLength - pos + 1);
            break;
        }
        add(pos, at - pos);
        pos = at + matched;
    }
    return !parts.empty();
}

bool VString::GetSubStrings(UniChar divider, std::vector<VString>& parts, bool keepEmpty, bool trimSpaces) const
{
    return GetSubStrings(VString(&divider, 1), parts, keepEmpty, trimSpaces, true);
}

uLONG VString::GetHashValue() const
{
    return StringCurrentCollator()->GetHashValue(GetCPointer(), fLength);
}

uLONG VString::GetHashValueRaw() const
{
    uLONG hash = 2166136261u;
    const UniChar* p = GetCPointer();
    for (VIndex i = 0; i < fLength; ++i) {
        hash ^= p[i];
        hash *= 16777619u;
    }
    return hash;
}

// ---------------------------------------------------------------------------------------------
// The string as a value

void VString::FromValue(const VValueSingle& value)
{
    if (&value == this)
        return;
    if (value.IsNull()) {
        SetNull(true);
        return;
    }
    value.GetString(*this);
    _SetNullFlag(false);
}

CompareResult VString::CompareToSameKind(const VValueSingle& value, bool diacritical) const
{
    const VString& other = static_cast<const VString&>(value);
    if (IsNull() || other.IsNull())
        return IsNull() == other.IsNull() ? CR_EQUAL : (IsNull() ? CR_SMALLER : CR_BIGGER);
    return CompareToString(other, diacritical);
}

bool VString::EqualToSameKind(const VValueSingle& value, bool diacritical) const
{
    const VString& other = static_cast<const VString&>(value);
    if (IsNull() || other.IsNull())
        return IsNull() == other.IsNull();
    return EqualToString(other, diacritical);
}

}  // namespace qov
