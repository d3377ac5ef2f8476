// Token strings (a length byte then UTF-8 bytes) and length-prefixed strings between the legacy
// code page and UTF-8.
#include "language/text/TokenStrings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "language/text/LegacyCodePage.h"
#include "platform/fundo/strings/VString.h"

namespace {

void TokenStringsUTF8Cut(const std::string& utf8, uint8_t* destination, int32_t size)
{
    // Cut at a character boundary within min(size - 1, 255) bytes.
    size_t room = size_t(std::max<int32_t>(0, std::min<int32_t>(size - 1, 255)));
    size_t length = std::min(room, utf8.size());
    while (length > 0 && length < utf8.size() && (uint8_t(utf8[length]) & 0xC0) == 0x80)
        --length;
    destination[0] = uint8_t(length);
    std::memcpy(destination + 1, utf8.data(), length);
}

int32_t TokenStringsCommonPrefix(const uint8_t* a, int32_t lengthA, const uint8_t* b, int32_t lengthB)
{
    int32_t n = 0;
    while (n < lengthA && n < lengthB && a[n] == b[n])
        ++n;
    return n;
}

}  // namespace

void VStringToTokenString(const qov::VString& text, uint8_t* buffer, int32_t size)
{
    if (size <= 0)
        return;
    TokenStringsUTF8Cut(text.ToUTF8(), buffer, size);
}

void TokenStringToVString(const uint8_t* tokenString, qov::VString& text)
{
    text.FromUTF8(std::string_view(reinterpret_cast<const char*>(tokenString + 1), tokenString[0]));
}

bool MacPStringToUTF8(const uint8_t* source, uint8_t* destination, int32_t size, int32_t* leftover)
{
    std::vector<uint8_t> original(source, source + source[0] + 1);  // source may be destination
    qov::VString text;
    if (!MacStringToVString(original.data() + 1, original[0], text))
        return false;
    TokenStringsUTF8Cut(text.ToUTF8(), destination, size);
    if (leftover != nullptr) {
        uint8_t back[256];
        MacPStringFromUTF8(destination, back, sizeof back, nullptr);
        *leftover = original[0] - TokenStringsCommonPrefix(back + 1, back[0], original.data() + 1, original[0]);
    }
    return true;
}

bool MacPStringFromUTF8(const uint8_t* source, uint8_t* destination, int32_t size, int32_t* leftover)
{
    std::vector<uint8_t> original(source, source + source[0] + 1);
    qov::VString text;
    text.FromUTF8(std::string_view(reinterpret_cast<const char*>(original.data() + 1), original[0]));
    if (size <= 0)
        return false;
    UniCharsToMacPString(text.GetCPointer(), text.GetLength(), destination, size);
    if (leftover != nullptr) {
        uint8_t back[256];
        MacPStringToUTF8(destination, back, sizeof back, nullptr);
        *leftover = original[0] - TokenStringsCommonPrefix(back + 1, back[0], original.data() + 1, original[0]);
    }
    return true;
}
