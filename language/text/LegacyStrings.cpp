// Legacy text records and length-prefixed strings.
#include "language/text/LegacyStrings.h"

#include <algorithm>
#include <string>
#include <cstring>

#include "language/text/LegacyCodePage.h"
#include "platform/carbon/LegacyHandles.h"

namespace {

inline int16_t LegacyTextLengthField(int32_t size)
{
    return size > kMaxLegacyTextLength ? int16_t(-1) : int16_t(size);
}

// The 32,000-byte bound of a concatenation: b is cut first, a only when it alone is too long.
void LegacyTextCutConcat(int32_t& lengthA, int32_t& lengthB)
{
    lengthA = std::max<int32_t>(lengthA, 0);
    lengthB = std::max<int32_t>(lengthB, 0);
    if (int64_t(lengthA) + lengthB > kMaxLegacyTextLength) {
        if (lengthA >= kMaxLegacyTextLength) {
            lengthA = kMaxLegacyTextLength;
            lengthB = 0;
        } else {
            lengthB = kMaxLegacyTextLength - lengthA;
        }
    }
}

}  // namespace

int32_t ccrecord::GetLength() const
{
    if (handle == nullptr)
        return 0;
    return length < 0 ? GetHandleSize(handle) : length;
}

bool ccrecord_FromHandle(Handle handle, ccrecord& record)
{
    record.handle = handle;
    record.length = 0;
    if (handle == nullptr)
        return true;
    int32_t size = GetHandleSize(handle);
    if (size > kMaxLegacyTextLength) {
        if (scriptmanager) {
            // Cut through Unicode so that no two-byte character is split; the record keeps -1 and
            // the handle's size stands for the length.
            qov::VString text;
            MacStringToVString(reinterpret_cast<const uint8_t*>(*handle), size, text);
            VStringToExistingZqTextHandle(text, handle);
        } else {
            sethsize(handle, kMaxLegacyTextLength);
            size = kMaxLegacyTextLength;
        }
    }
    if (GetHandleSize(handle) == 0) {
        effhandle(&record.handle);
        return true;
    }
    record.length = LegacyTextLengthField(size);
    return true;
}

bool ccrecord_From_ccrecord(const ccrecord& source, ccrecord& target)
{
    target.handle = nullptr;
    target.length = 0;
    if (source.handle == nullptr)
        return true;
    Handle copy = nullptr;
    if (handletohandle(source.handle, copy) != 0 || copy == nullptr)
        return false;
    target.handle = copy;
    target.length = LegacyTextLengthField(source.GetLength());
    return true;
}

bool ccrecord_FromConcat(const void* a, const void* b, int32_t lengthA, int32_t lengthB, ccrecord& target)
{
    target.handle = nullptr;
    target.length = 0;
    LegacyTextCutConcat(lengthA, lengthB);
    const int32_t total = lengthA + lengthB;
    if (total == 0)
        return true;
    Handle handle = nouvhandle(total);
    if (handle == nullptr)
        return false;
    if (lengthA > 0)
        std::memcpy(*handle, a, size_t(lengthA));
    if (lengthB > 0)
        std::memcpy(*handle + lengthA, b, size_t(lengthB));
    return ccrecord_FromHandle(handle, target);
}

bool ccrecord_Allocate(ccrecord& record, int32_t length)
{
    if (length < 1) {
        ccrecord_Dispose(record);
        return true;
    }
    if (record.handle == nullptr) {
        Handle handle = nouvhandle(length);
        if (handle == nullptr)
            return false;
        record.handle = handle;
    } else if (sethsize(record.handle, length) != 0) {
        return false;
    }
    record.length = LegacyTextLengthField(length);
    return true;
}

void ccrecord_Dispose(ccrecord& record)
{
    effhandle(&record.handle);
    record.length = 0;
}

bool ccrecord::Assign(const ccrecord& source)
{
    if (source.handle == nullptr) {
        ccrecord_Dispose(*this);
        return true;
    }
    if (source.handle == handle)
        return true;
    const int32_t size = source.GetLength();
    if (!ccrecord_Allocate(*this, size))
        return false;
    if (size > 0)
        std::memcpy(*handle, *source.handle, size_t(size));
    return true;
}

bool ccrecord::Assign(const void* bytes, int32_t size)
{
    if (!ccrecord_Allocate(*this, size))
        return false;
    if (size > 0)
        std::memmove(*handle, bytes, size_t(size));
    return true;
}

bool ccrecord::Concat(const void* a, const void* b, int32_t lengthA, int32_t lengthB)
{
    LegacyTextCutConcat(lengthA, lengthB);
    // a or b may live in this record's own handle: build the bytes aside first.
    std::string joined;
    joined.reserve(size_t(lengthA + lengthB));
    joined.append(static_cast<const char*>(a), size_t(lengthA));
    joined.append(static_cast<const char*>(b), size_t(lengthB));
    return Assign(joined.data(), int32_t(joined.size()));
}

int16_t pstrdelete(StringPtr string, int16_t start, int16_t count)
{
    const int length = string[0];
    if (start < 1 || start > length || count <= 0)
        return int16_t(length);
    const int removed = std::min<int>(count, length - start + 1);
    std::memmove(string + start, string + start + removed, size_t(length - (start - 1) - removed));
    string[0] = uint8_t(length - removed);
    return string[0];
}

int16_t pstrcmp(ConstStringPtr a, ConstStringPtr b)
{
    const int common = std::min(a[0], b[0]);
    for (int i = 1; i <= common; ++i) {
        if (a[i] != b[i])
            return int16_t(int(a[i]) - int(b[i]));
    }
    return int16_t(int(a[0]) - int(b[0]));
}

void pstrconcat(StringPtr target, ConstStringPtr a, ConstStringPtr b)
{
    uint8_t result[256];
    int lengthA = a[0];
    const int lengthB = b[0];
    if (target == b && lengthA + lengthB > 255)
        lengthA = 255 - lengthB;  // all of b must survive when it is the target
    int total = std::min(255, lengthA + lengthB);
    std::memcpy(result + 1, a + 1, size_t(lengthA));
    std::memcpy(result + 1 + lengthA, b + 1, size_t(total - lengthA));
    result[0] = uint8_t(total);
    std::memcpy(target, result, size_t(total + 1));
}

int16_t pstrpos(ConstStringPtr pattern, ConstStringPtr string)
{
    const int patternLength = pattern[0];
    const int length = string[0];
    if (patternLength == 0)
        return 1;
    for (int i = 1; i + patternLength - 1 <= length; ++i) {
        if (std::memcmp(string + i, pattern + 1, size_t(patternLength)) == 0)
            return int16_t(i);
    }
    return 0;
}

void p2cCopy(StringPtr target, int16_t size, ConstStringPtr source, int16_t start, int16_t count)
{
    if (size <= 0)
        return;
    const int length = source[0];
    int n = 0;
    if (start >= 1 && start <= length)
        n = std::max(0, std::min<int>({count, length - start + 1, size - 1}));
    if (n > 0)
        std::memmove(target + 1, source + start, size_t(n));
    target[0] = uint8_t(n);
}

void p2cConcatList(StringPtr target, int16_t size, const intptr_t* pieces)
{
    if (size <= 0)
        return;
    uint8_t scratch[256];
    bool targetIsPiece = false;
    for (const intptr_t* piece = pieces; *piece != -1; ++piece) {
        if (*piece > 255 && reinterpret_cast<StringPtr>(*piece) == target)
            targetIsPiece = true;
    }

    StringPtr out = targetIsPiece ? scratch : target;
    const int capacity = std::min<int>(size, 256) - 1;
    int length = 0;
    for (const intptr_t* cursor = pieces; *cursor != -1; ++cursor) {
        const intptr_t piece = *cursor;
        if (piece >= 0 && piece <= 255) {
            if (length < capacity)
                out[1 + length++] = uint8_t(piece);
        } else {
            ConstStringPtr string = reinterpret_cast<ConstStringPtr>(piece);
            const int n = std::min<int>(string[0], capacity - length);
            if (n > 0) {
                std::memmove(out + 1 + length, string + 1, size_t(n));
                length += n;
            }
        }
    }
    out[0] = uint8_t(length);
    if (targetIsPiece)
        p2cCopy(target, size, scratch, 1, int16_t(length));
}

char* p2cStr(StringPtr buffer)
{
    const int length = buffer[0];
    std::memmove(buffer, buffer + 1, size_t(length));
    buffer[length] = 0;
    return reinterpret_cast<char*>(buffer);
}

int16_t c2pStr(char* buffer)
{
    const size_t length = std::min<size_t>(std::strlen(buffer), 255);
    std::memmove(buffer + 1, buffer, length);
    buffer[0] = char(uint8_t(length));
    return int16_t(length);
}

void c2pStrCopy(const char* source, StringPtr target)
{
    const size_t length = std::min<size_t>(std::strlen(source), 255);
    std::memmove(target + 1, source, length);
    target[0] = uint8_t(length);
}
