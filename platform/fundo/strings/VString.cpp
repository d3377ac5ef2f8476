#include "platform/fundo/strings/VString.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/intl/VTextConverters.h"
#include "platform/fundo/strings/VStringBuffer.h"

namespace qov {

namespace {

const UniChar kVStringEmptyText[1] = {0};

size_t VStringUniLength(const UniChar* text)
{
    size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            ++n;
    return n;
}

// Growth policy for appends: at least 1.5 times the old capacity, so that n appends copy O(n) units.
VIndex VStringGrownCapacity(VIndex current, VIndex needed)
{
    sLONG8 grown = sLONG8(current) + sLONG8(current) / 2;
    if (grown < needed)
        grown = needed;
    if (grown < 16)
        grown = 16;
    if (grown > MaxLongInt - 1)
        grown = MaxLongInt - 1;
    return VIndex(grown);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

VString::VString() = default;

VString::VString(const VString& other) : VValueSingle(other), fBuffer(other.fBuffer), fLength(other.fLength)
{
    if (fBuffer != nullptr)
        fBuffer->Retain();
}

VString::VString(VString&& other) noexcept : VValueSingle(other), fBuffer(other.fBuffer), fLength(other.fLength)
{
    other.fBuffer = nullptr;
    other.fLength = 0;
}

VString::VString(const char* utf8)
{
    FromCString(utf8);
}

VString::VString(const char* text, CharSet charSet)
{
    FromCString(text, charSet);
}

VString::VString(const UniChar* text)
{
    FromUniCString(text);
}

VString::VString(const UniChar* text, VIndex length)
{
    FromUniChars(text, length);
}

VString::VString(const void* bytes, VSize byteCount, CharSet charSet)
{
    FromBlock(bytes, byteCount, charSet);
}

VString::VString(std::u16string_view text)
{
    FromU16String(text);
}

VString::VString(const std::string& utf8)
{
    FromUTF8(utf8);
}

VString::~VString()
{
    _Release();
}

VString& VString::operator=(const VString& other)
{
    FromString(other);
    return *this;
}

VString& VString::operator=(VString&& other) noexcept
{
    if (this != &other) {
        _Release();
        fBuffer = other.fBuffer;
        fLength = other.fLength;
        _SetNullFlag(other.IsNull());
        other.fBuffer = nullptr;
        other.fLength = 0;
    }
    return *this;
}

VString& VString::operator=(const char* utf8)
{
    FromCString(utf8);
    return *this;
}

VString& VString::operator=(const UniChar* text)
{
    FromUniCString(text);
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Buffer management

void VString::_Release()
{
    if (fBuffer != nullptr) {
        fBuffer->Release();
        fBuffer = nullptr;
    }
    fLength = 0;
}

void VString::AdoptBuffer(VStringBuffer* buffer, VIndex length)
{
    if (buffer != fBuffer) {
        _Release();
        fBuffer = buffer;
    } else if (buffer != nullptr) {
        buffer->Release();  // we already held one reference
    }
    fLength = buffer != nullptr ? length : 0;
    _SetNullFlag(false);
}

bool VString::_Grow(VIndex minCapacity)
{
    VIndex capacity = VStringGrownCapacity(fBuffer ? fBuffer->GetCapacity() : 0, minCapacity);
    VStringBuffer* grown = fBuffer ? fBuffer->Duplicate(fLength, capacity) : VStringBuffer::Create(capacity);
    if (grown == nullptr)
        return false;
    if (fBuffer != nullptr)
        fBuffer->Release();
    fBuffer = grown;
    return true;
}

// Makes the buffer ours alone and able to hold minCapacity units.
bool VString::_MakePrivate(VIndex minCapacity)
{
    if (minCapacity < 0)
        return false;
    if (fBuffer == nullptr) {
        if (minCapacity == 0)
            return true;
        fBuffer = VStringBuffer::Create(minCapacity);
        return fBuffer != nullptr;
    }
    if (fBuffer->IsShared()) {
        VStringBuffer* copy = fBuffer->Duplicate(fLength, std::max(minCapacity, fLength));
        if (copy == nullptr)
            return false;
        fBuffer->Release();
        fBuffer = copy;
        return true;
    }
    if (fBuffer->GetCapacity() < minCapacity)
        return _Grow(minCapacity);
    return true;
}

void VString::_SetLength(VIndex length)
{
    fLength = length;
    if (fBuffer != nullptr)
        fBuffer->GetData()[length] = 0;
    _SetNullFlag(false);
}

void VString::Clear()
{
    if (fBuffer != nullptr && !fBuffer->IsShared()) {
        _SetLength(0);  // keep the private buffer for the text that usually follows
    } else {
        _Release();
    }
    _SetNullFlag(false);
}

VIndex VString::GetCapacity() const
{
    return fBuffer ? fBuffer->GetCapacity() : 0;
}

bool VString::EnsureSize(VIndex units)
{
    return _MakePrivate(std::max(units, fLength));
}

const UniChar* VString::GetCPointer() const
{
    return fBuffer ? fBuffer->GetData() : kVStringEmptyText;
}

UniChar* VString::GetCPointerForWrite(VIndex minLength)
{
    if (!_MakePrivate(std::max({minLength, fLength, VIndex(1)})))
        return nullptr;
    return fBuffer->GetData();
}

bool VString::Validate(VIndex newLength)
{
    if (newLength < 0 || newLength > GetCapacity())
        return false;
    if (newLength == 0 && fBuffer == nullptr) {
        _SetNullFlag(false);
        return true;
    }
    _SetLength(newLength);
    return true;
}

UniChar VString::GetUniChar(VIndex pos) const
{
    return (pos >= 1 && pos <= fLength) ? fBuffer->GetData()[pos - 1] : 0;
}

void VString::SetUniChar(VIndex pos, UniChar c)
{
    if (pos >= 1 && pos <= fLength && _MakePrivate(fLength))
        fBuffer->GetData()[pos - 1] = c;
}

bool VString::IsASCII() const
{
    const UniChar* p = GetCPointer();
    for (VIndex i = 0; i < fLength; ++i)
        if (p[i] >= 0x80)
            return false;
    return true;
}

void VString::SetNull(bool isNull)
{
    if (isNull)
        _Release();
    _SetNullFlag(isNull);
}

// ---------------------------------------------------------------------------------------------
// Setting the whole text

void VString::FromString(const VString& other)
{
    if (this == &other)
        return;
    if (other.fBuffer != nullptr)
        other.fBuffer->Retain();
    _Release();
    fBuffer = other.fBuffer;
    fLength = other.fLength;
    _SetNullFlag(other.IsNull());
}

void VString::FromUniChars(const UniChar* text, VIndex length)
{
    if (text == nullptr || length <= 0) {
        Clear();
        return;
    }
    // The source may point into our own buffer; keep it alive until copied.
    VStringBuffer* old = nullptr;
    if (fBuffer != nullptr && !fBuffer->IsShared() && fBuffer->GetCapacity() >= length) {
        std::memmove(fBuffer->GetData(), text, size_t(length) * sizeof(UniChar));
    } else {
        VStringBuffer* fresh = VStringBuffer::Create(length);
        if (fresh == nullptr) {
            vThrowError(VE_MEMORY_FULL);
            return;
        }
        std::memcpy(fresh->GetData(), text, size_t(length) * sizeof(UniChar));
        old = fBuffer;
        fBuffer = fresh;
    }
    _SetLength(length);
    if (old != nullptr)
        old->Release();
}

void VString::FromUniCString(const UniChar* text)
{
    FromUniChars(text, VIndex(VStringUniLength(text)));
}

void VString::FromUniChar(UniChar c)
{
    FromUniChars(&c, 1);
}

void VString::FromU16String(std::u16string_view text)
{
    FromUniChars(text.data(), VIndex(text.size()));
}

void VString::FromUTF8(std::string_view utf8)
{
    Clear();
    AppendBlock(utf8.data(), utf8.size(), VTC_UTF_8);
}

void VString::FromCString(const char* utf8)
{
    FromUTF8(utf8 ? std::string_view(utf8) : std::string_view());
}

void VString::FromCString(const char* text, CharSet charSet)
{
    if (text == nullptr) {
        Clear();
        return;
    }
    if (!FromBlock(text, std::strlen(text), charSet))
        Clear();
}

bool VString::FromBlock(const void* bytes, VSize byteCount, CharSet charSet)
{
    VString decoded;
    if (!decoded.AppendBlock(bytes, byteCount, charSet))
        return false;
    FromString(decoded);
    return true;
}

void VString::FromBoolean(bool value)
{
    FromCString(value ? "true" : "false");
}

void VString::FromByte(uBYTE value)
{
    FromLong(value);
}

void VString::FromWord(sWORD value)
{
    FromLong(value);
}

void VString::FromLong(sLONG value)
{
    Clear();
    AppendLong8(value);
}

void VString::FromLong8(sLONG8 value)
{
    Clear();
    AppendLong8(value);
}

void VString::FromULong8(uLONG8 value)
{
    Clear();
    AppendULong8(value);
}

void VString::FromReal(Real value)
{
    Clear();
    AppendReal(value);
}

void VString::FromHexLong(sLONG8 value, bool withPrefix, bool padded)
{
    static const char kDigits[] = "0123456789ABCDEF";
    uLONG8 bits = uLONG8(value);
    int digits = 1;
    if (padded) {
        digits = (bits >> 32) != 0 ? 16 : 8;
    } else {
        for (uLONG8 rest = bits >> 4; rest != 0; rest >>= 4)
            ++digits;
    }
    char text[2 + 16 + 1];
    int n = 0;
    if (withPrefix) {
        text[n++] = '0';
        text[n++] = 'x';
    }
    for (int i = digits - 1; i >= 0; --i)
        text[n++] = kDigits[(bits >> (i * 4)) & 0xF];
    text[n] = 0;
    FromCString(text);
}

// ---------------------------------------------------------------------------------------------
// Reading back

std::string VString::ToUTF8() const
{
    std::string out;
    const UniChar* p = GetCPointer();
    out.reserve(size_t(fLength));
    VIndex i = 0;
    for (; i < fLength && p[i] < 0x80; ++i)
        out.push_back(char(p[i]));
    if (i == fLength)
        return out;
    int32_t needed = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(nullptr, 0, &needed, p + i, fLength - i, 0xFFFD, nullptr, &status);
    size_t head = out.size();
    out.resize(head + size_t(needed));
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data() + head, needed, &needed, p + i, fLength - i, 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        out.resize(head);
    return out;
}

std::u16string VString::ToU16String() const
{
    return std::u16string(GetCPointer(), size_t(fLength));
}

VSize VString::ToBlock(void* dest, VSize maxBytes, CharSet charSet, bool withTerminator) const
{
    std::string bytes;
    if (!VTextConverters::Get().ConvertFromVString(*this, charSet, bytes))
        return 0;
    size_t terminator = withTerminator ? VTextConverters::GetCharSetUnitSize(charSet) : 0;
    size_t n = std::min(bytes.size(), maxBytes > terminator ? maxBytes - terminator : 0);
    if (n > 0)
        std::memcpy(dest, bytes.data(), n);
    if (withTerminator && maxBytes >= n + terminator) {
        std::memset(static_cast<char*>(dest) + n, 0, terminator);
        n += terminator;
    }
    return n;
}

bool VString::ToCString(char* dest, VSize size, CharSet charSet) const
{
    if (dest == nullptr || size == 0)
        return false;
    std::string bytes;
    if (!VTextConverters::Get().ConvertFromVString(*this, charSet, bytes)) {
        dest[0] = 0;
        return false;
    }
    size_t n = std::min(bytes.size(), size - 1);
    // Never cut a UTF-8 sequence in half.
    if (charSet == VTC_UTF_8 && n < bytes.size())
        while (n > 0 && (uBYTE(bytes[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(dest, bytes.data(), n);
    dest[n] = 0;
    return n == bytes.size();
}

namespace {

// The integer at the start of the text, after blanks, tabs and an optional sign; what follows
// the digits is ignored. The value saturates at [minValue, maxValue].
sLONG8 VStringParseInteger(const UniChar* p, VIndex length, sLONG8 minValue, sLONG8 maxValue)
{
    VIndex i = 0;
    while (i < length && (p[i] == ' ' || p[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < length && (p[i] == '-' || p[i] == '+'))
        negative = p[i++] == '-';
    // Accumulate the magnitude, stopping at 2^63 so that both limits stay representable.
    constexpr uLONG8 kMagnitudeLimit = uLONG8(1) << 63;
    uLONG8 magnitude = 0;
    for (; i < length && p[i] >= '0' && p[i] <= '9'; ++i) {
        if (magnitude <= kMagnitudeLimit)
            magnitude = magnitude * 10 + uLONG8(p[i] - '0');
        if (magnitude > kMagnitudeLimit)
            magnitude = kMagnitudeLimit + 1;
    }
    sLONG8 value;
    if (negative)
        value = magnitude >= kMagnitudeLimit ? (-MaxLongInt8 - 1) : -sLONG8(magnitude);
    else
        value = magnitude > uLONG8(MaxLongInt8) ? MaxLongInt8 : sLONG8(magnitude);
    return std::clamp(value, minValue, maxValue);
}

}  // namespace

sLONG VString::GetLong() const
{
    return sLONG(VStringParseInteger(GetCPointer(), fLength, -2147483647LL - 1, MaxLongInt));
}

sLONG8 VString::GetLong8() const
{
    return VStringParseInteger(GetCPointer(), fLength, -MaxLongInt8 - 1, MaxLongInt8);
}

uBYTE VString::GetByte() const
{
    return uBYTE(VStringParseInteger(GetCPointer(), fLength, 0, 255));
}

sWORD VString::GetWord() const
{
    return sWORD(VStringParseInteger(GetCPointer(), fLength, -32768, 32767));
}

Real VString::GetReal() const
{
    // The number is read in the neutral form ("." as separator, optional exponent).
    std::string text;
    const UniChar* p = GetCPointer();
    VIndex i = 0;
    while (i < fLength && (p[i] == ' ' || p[i] == '\t'))
        ++i;
    for (; i < fLength && p[i] < 0x80 && p[i] != ' ' && p[i] != '\t'; ++i)
        text.push_back(char(p[i]));
    const char* begin = text.c_str();
    if (*begin == '+')
        ++begin;
    double value = 0;
    auto result = std::from_chars(begin, text.c_str() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return (*begin == '-') ? -HUGE_VAL : HUGE_VAL;
    return result.ec == std::errc() ? value : 0.0;
}

bool VString::GetBoolean() const
{
    return EqualToUSASCIICString("1") || EqualToUSASCIICString("true") || EqualToUSASCIICString("TRUE") ||
           EqualToUSASCIICString("True");
}

sLONG8 VString::GetHexLong8() const
{
    const UniChar* p = GetCPointer();
    VIndex i = 0;
    while (i < fLength && (p[i] == ' ' || p[i] == '\t'))
        ++i;
    if (i + 1 < fLength && p[i] == '0' && (p[i + 1] == 'x' || p[i + 1] == 'X'))
        i += 2;
    else if (i < fLength && p[i] == '$')
        ++i;
    uLONG8 value = 0;
    for (; i < fLength; ++i) {
        UniChar c = p[i];
        uLONG8 digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = (value << 4) | digit;
    }
    return sLONG8(value);
}

sLONG VString::GetHexLong() const
{
    return sLONG(uLONG(GetHexLong8()));
}

// ---------------------------------------------------------------------------------------------
// Appending

VString& VString::AppendUniChars(const UniChar* text, VIndex length)
{
    if (text == nullptr || length <= 0) {
        _SetNullFlag(false);
        return *this;
    }
    if (sLONG8(fLength) + length > MaxLongInt - 1) {
        vThrowError(VE_MEMORY_FULL);
        return *this;
    }
    VIndex newLength = fLength + length;
    // `text` may point into our own buffer, which growing would free: copy through the new block.
    if (fBuffer != nullptr && !fBuffer->IsShared() && fBuffer->GetCapacity() >= newLength) {
        std::memmove(fBuffer->GetData() + fLength, text, size_t(length) * sizeof(UniChar));
    } else {
        VIndex capacity = VStringGrownCapacity(fBuffer ? fBuffer->GetCapacity() : 0, newLength);
        if (fBuffer == nullptr || fBuffer->IsShared())
            capacity = (fBuffer == nullptr) ? newLength : capacity;  // a first fill is exact
        VStringBuffer* grown = fBuffer ? fBuffer->Duplicate(fLength, capacity) : VStringBuffer::Create(capacity);
        if (grown == nullptr) {
            vThrowError(VE_MEMORY_FULL);
            return *this;
        }
        std::memcpy(grown->GetData() + fLength, text, size_t(length) * sizeof(UniChar));
        if (fBuffer != nullptr)
            fBuffer->Release();
        fBuffer = grown;
    }
    _SetLength(newLength);
    return *this;
}

VString& VString::AppendString(const VString& other)
{
    if (fLength == 0 && other.fLength > 0 && (fBuffer == nullptr || fBuffer->IsShared())) {
        FromString(other);  // nothing to keep: share the other's buffer
        _SetNullFlag(false);
        return *this;
    }
    if (other.fLength == 0) {
        _SetNullFlag(false);
        return *this;
    }
    // Appending a string to itself: the source must survive a reallocation.
    VString keep(other);
    return AppendUniChars(keep.GetCPointer(), keep.fLength);
}

VString& VString::AppendCString(const char* utf8)
{
    if (utf8 != nullptr)
        AppendBlock(utf8, std::strlen(utf8), VTC_UTF_8);
    return *this;
}

VString& VString::AppendUniCString(const UniChar* text)
{
    return AppendUniChars(text, VIndex(VStringUniLength(text)));
}

VString& VString::AppendUniChar(UniChar c)
{
    if (fBuffer != nullptr && !fBuffer->IsShared() && fBuffer->GetCapacity() > fLength) {
        fBuffer->GetData()[fLength] = c;
        _SetLength(fLength + 1);
        return *this;
    }
    return AppendUniChars(&c, 1);
}

VString& VString::AppendChar(char c)
{
    return AppendUniChar(UniChar(uBYTE(c)));
}

namespace {

// Appends the text of a number (ASCII, at most 40 characters), widened.
VString& StringAppendNumberText(VString& ioString, const char* inBegin, const char* inEnd)
{
    UniChar units[40];
    VIndex n = 0;
    for (const char* p = inBegin; p < inEnd && n < VIndex(std::size(units)); ++p)
        units[n++] = UniChar(*p);
    return ioString.AppendUniChars(units, n);
}

}  // namespace

VString& VString::AppendLong(sLONG value)
{
    return AppendLong8(value);
}

VString& VString::AppendLong8(sLONG8 value)
{
    char text[24];
    auto result = std::to_chars(text, text + sizeof(text), value);
    return StringAppendNumberText(*this, text, result.ptr);
}

VString& VString::AppendULong8(uLONG8 value)
{
    char text[24];
    auto result = std::to_chars(text, text + sizeof(text), value);
    return StringAppendNumberText(*this, text, result.ptr);
}

VString& VString::AppendReal(Real value)
{
    // The shortest text that reads back as the same number, "." as separator.
    char text[40];
    const char* end;
    if (std::isnan(value)) {
        end = std::strcpy(text, "NaN") + 3;
    } else if (std::isinf(value)) {
        end = std::strcpy(text, value < 0 ? "-INF" : "INF") + (value < 0 ? 4 : 3);
    } else {
        if (value == 0)
            value = 0;  // no "-0"
        end = std::to_chars(text, text + sizeof(text), value).ptr;
    }
    return StringAppendNumberText(*this, text, end);
}

bool VString::AppendBlock(const void* bytes, VSize byteCount, CharSet charSet)
{
    _SetNullFlag(false);
    if (byteCount == 0)
        return VTextConverters::IsKnownCharSet(charSet);
    if (bytes == nullptr)
        return false;
    if (charSet == VTC_UTF_8 || charSet == VTC_US_ASCII) {
        // Plain ASCII is widened directly; anything else goes through ICU, with U+FFFD for bad bytes.
        const uBYTE* p = static_cast<const uBYTE*>(bytes);
        size_t ascii = 0;
        while (ascii < byteCount && p[ascii] < 0x80)
            ++ascii;
        if (ascii == byteCount || charSet == VTC_UTF_8) {
            VIndex start = fLength;
            if (!EnsureSize(VIndex(start + byteCount)))
                return false;
            UniChar* out = fBuffer->GetData() + start;
            for (size_t i = 0; i < ascii; ++i)
                out[i] = p[i];
            int32_t produced = int32_t(ascii);
            if (ascii < byteCount) {
                UErrorCode status = U_ZERO_ERROR;
                int32_t more = 0;
                u_strFromUTF8WithSub(out + ascii, int32_t(byteCount - ascii) + 1, &more, reinterpret_cast<const char*>(p + ascii),
                                     int32_t(byteCount - ascii), 0xFFFD, nullptr, &status);
                if (U_FAILURE(status)) {
                    _SetLength(start);
                    return false;
                }
                produced += more;
            }
            _SetLength(start + produced);
            return true;
        }
    }
    if (charSet == VTC_UTF_16 && byteCount % 2 == 0) {
        AppendUniChars(static_cast<const UniChar*>(bytes), VIndex(byteCount / 2));
        return true;
    }
    VString decoded;
    if (!VTextConverters::Get().ConvertToVString(bytes, byteCount, charSet, decoded))
        return false;
    AppendString(decoded);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Editing

void VString::Replace(const VString& text, VIndex pos, VIndex count)
{
    if (pos < 1)
        pos = 1;
    if (pos > fLength + 1)
        pos = fLength + 1;
    if (count < 0)
        count = 0;
    if (count > fLength - pos + 1)
        count = fLength - pos + 1;
    VString keep(text);  // may be ourselves
    VIndex newLength = fLength - count + keep.fLength;
    if (newLength == 0) {
        Clear();
        return;
    }
    if (!_MakePrivate(newLength)) {
        vThrowError(VE_MEMORY_FULL);
        return;
    }
    UniChar* data = fBuffer->GetData();
    std::memmove(data + pos - 1 + keep.fLength, data + pos - 1 + count, size_t(fLength - (pos - 1) - count) * sizeof(UniChar));
    std::memcpy(data + pos - 1, keep.GetCPointer(), size_t(keep.fLength) * sizeof(UniChar));
    _SetLength(newLength);
}

void VString::Insert(const VString& text, VIndex pos)
{
    Replace(text, pos, 0);
}

void VString::Insert(UniChar c, VIndex pos)
{
    Replace(VString(&c, 1), pos, 0);
}

void VString::Remove(VIndex pos, VIndex count)
{
    if (pos < 1 || pos > fLength || count <= 0)
        return;
    Replace(VString(), pos, count);
}

void VString::Truncate(VIndex length)
{
    if (length < 0)
        length = 0;
    if (length >= fLength)
        return;
    if (length == 0) {
        Clear();
        return;
    }
    if (_MakePrivate(fLength))
        _SetLength(length);
}

void VString::SubString(VIndex pos, VIndex count)
{
    if (pos < 1) {
        count += pos - 1;
        pos = 1;
    }
    if (pos > fLength || count <= 0) {
        Clear();
        return;
    }
    if (count > fLength - pos + 1)
        count = fLength - pos + 1;
    if (pos == 1) {
        Truncate(count);
        return;
    }
    if (!_MakePrivate(fLength))
        return;
    UniChar* data = fBuffer->GetData();
    std::memmove(data, data + pos - 1, size_t(count) * sizeof(UniChar));
    _SetLength(count);
}

void VString::GetSubString(VIndex pos, VIndex count, VString& out) const
{
    if (pos < 1) {
        count += pos - 1;
        pos = 1;
    }
    if (pos > fLength || count <= 0) {
        out.Clear();
        return;
    }
    if (count > fLength - pos + 1)
        count = fLength - pos + 1;
    if (pos == 1 && count == fLength) {
        out.FromString(*this);
        return;
    }
    out.FromUniChars(GetCPointer() + pos - 1, count);
}

VString VString::GetSubString(VIndex pos, VIndex count) const
{
    VString out;
    GetSubString(pos, count, out);
    return out;
}

namespace {

// Case mapping through ICU's full mappings (ß becomes SS), optionally dropping accents first.
void VStringMapCase(VString& text, bool upper, bool stripDiacritics)
{
    if (text.IsEmpty())
        return;
    VString source(text);
    if (stripDiacritics)
        source = VIntlMgr::StripDiacritics(source);
    std::u16string out(size_t(source.GetLength()) + 16, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t n;
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        n = upper ? u_strToUpper(out.data(), int32_t(out.size()), source.GetCPointer(), source.GetLength(), "", &status)
                  : u_strToLower(out.data(), int32_t(out.size()), source.GetCPointer(), source.GetLength(), "", &status);
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
        out.resize(size_t(n));
    }
    if (U_SUCCESS(status))
        text.FromUniChars(out.data(), n);
}

void VStringNormalize(VString& text, bool compose)
{
    if (text.IsEmpty() || text.IsASCII())
        return;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = compose ? unorm2_getNFCInstance(&status) : unorm2_getNFDInstance(&status);
    if (U_FAILURE(status))
        return;
    if (unorm2_isNormalized(normalizer, text.GetCPointer(), text.GetLength(), &status) && U_SUCCESS(status))
        return;
    status = U_ZERO_ERROR;
    int32_t n = unorm2_normalize(normalizer, text.GetCPointer(), text.GetLength(), nullptr, 0, &status);
    std::u16string out(size_t(n), u'\0');
    status = U_ZERO_ERROR;
    unorm2_normalize(normalizer, text.GetCPointer(), text.GetLength(), out.data(), n, &status);
    if (U_SUCCESS(status))
        text.FromUniChars(out.data(), n);
}

}  // namespace

void VString::ToUpperCase(bool stripDiacritics)
{
    VStringMapCase(*this, true, stripDiacritics);
}

void VString::ToLowerCase(bool stripDiacritics)
{
    VStringMapCase(*this, false, stripDiacritics);
}

void VString::Compose()
{
    VStringNormalize(*this, true);
}

void VString::Decompose()
{
    VStringNormalize(*this, false);
}

void VString::ConvertCarriageReturns(ECarriageReturnMode mode)
{
    if (mode == eCRM_NONE || IsEmpty())
        return;
    const UniChar* p = GetCPointer();
    bool any = false;
    for (VIndex i = 0; i < fLength && !any; ++i)
        any = p[i] == 13 || p[i] == 10;
    if (!any)
        return;
    VString out;
    out.EnsureSize(fLength + fLength / 8 + 4);
    for (VIndex i = 0; i < fLength; ++i) {
        UniChar c = p[i];
        if (c != 13 && c != 10) {
            out.AppendUniChar(c);
            continue;
        }
        if (c == 13 && i + 1 < fLength && p[i + 1] == 10)
            ++i;  // CR LF is one line end
        switch (mode) {
            case eCRM_CR: out.AppendUniChar(13); break;
            case eCRM_CRLF: out.AppendUniChar(13); out.AppendUniChar(10); break;
            default: out.AppendUniChar(10); break;  // native and LF
        }
    }
    FromString(out);
}

void VString::RemoveWhiteSpaces(bool leading, bool trailing, VIndex* outLeading, VIndex* outTrailing, VIntlMgr* intlMgr,
                                bool nonBreakingIsSpace)
{
    auto isSpace = [&](UniChar c) {
        if (c == 0xA0)
            return nonBreakingIsSpace;
        return intlMgr ? intlMgr->IsSpace(c, true) : VIntlMgr::IsWhiteSpaceChar(c);
    };
    const UniChar* p = GetCPointer();
    VIndex first = 0;
    VIndex last = fLength;
    if (leading)
        while (first < last && isSpace(p[first]))
            ++first;
    if (trailing)
        while (last > first && isSpace(p[last - 1]))
            --last;
    if (outLeading != nullptr)
        *outLeading = first;
    if (outTrailing != nullptr)
        *outTrailing = fLength - last;
    if (first > 0 || last < fLength)
        SubString(first + 1, last - first);
}

void VString::TrimeSpaces()
{
    const UniChar* p = GetCPointer();
    VIndex first = 0;
    VIndex last = fLength;
    while (first < last && p[first] == ' ')
        ++first;
    while (last > first && p[last - 1] == ' ')
        --last;
    if (first > 0 || last < fLength)
        SubString(first + 1, last - first);
}

VString operator+(const VString& a, const VString& b)
{
    VString result(a);
    result.AppendString(b);
    return result;
}

}  // namespace qov
