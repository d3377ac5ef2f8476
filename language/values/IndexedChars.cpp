// Characters of text values by position.
#include "language/values/IndexedChars.h"

#include <cstring>

#include "language/text/LegacyCodePage.h"
#include "language/values/UnicodeText.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/strings/VString.h"

namespace {

bool IndexedIsLegacyText(uint8_t kind)
{
    return kind == kCV_ShortString || kind == kCV_Text || kind == kCV_FixedString;
}

// The bytes of a legacy text value (kinds 0, 2, 24), writable.
uint8_t* IndexedLegacyBytes(champvar& text, int32_t& length)
{
    return const_cast<uint8_t*>(GetLegacyStringBytes(text, length));
}

// A Unicode text (kind 33) as legacy bytes.
bool IndexedUnicodeToLegacy(const champvar& text, Handle& handle)
{
    handle = nullptr;
    return VStringToZqTextHandle(text.unicode, handle) == 0;
}

void IndexedOneByteString(champvar& result, uint8_t byte)
{
    result.typ = kCV_ShortString;
    result.str[0] = 1;
    result.str[1] = byte;
}

void IndexedOneUnicodeChar(champvar& result, qov::UniChar c)
{
    qov::VString string;
    string.FromUniChar(c);
    VStringToCV(string, result);
}

// A legacy text value rewritten from a toolbox string, in its own kind.
bool IndexedStoreLegacy(champvar& text, const qov::VString& string)
{
    switch (text.typ) {
        case kCV_ShortString: return VStringToMacPString(string, text.str, 256) == 0;
        case kCV_FixedString: {
            uint8_t buffer[256];
            if (VStringToMacPString(string, buffer, sizeof buffer) != 0)
                return false;
            if (buffer[0] > text.fixed.maxLength)
                _truncate(buffer, text.fixed.maxLength);
            std::memcpy(text.fixed.str, buffer, size_t(buffer[0]) + 1);
            return true;
        }
        case kCV_Text: {
            Handle handle = nullptr;
            if (VStringToZqTextHandle(string, handle) != 0)
                return false;
            ccrecord fresh{0, nullptr};
            if (!ccrecord_FromHandle(handle, fresh))
                return false;
            ccrecord_Dispose(text.text);
            text.text = fresh;
            return true;
        }
        default: return false;
    }
}

}  // namespace

int16_t GetCVCharLength(const champvar& text, int32_t& outLength, bool unicode)
{
    outLength = 0;
    if (text.typ == kCV_UnicodeText) {
        if (unicode) {
            outLength = text.unicode.GetLength();
            return 0;
        }
        Handle handle = nullptr;
        if (const int16_t err = VStringToZqTextHandle(text.unicode, handle); err != 0)
            return err;
        outLength = handle ? GetHandleSize(handle) : 0;
        effhandle(&handle);
        return 0;
    }
    if (!IndexedIsLegacyText(text.typ))
        return -2;
    int32_t length = 0;
    const uint8_t* bytes = GetLegacyStringBytes(text, length);
    if (!unicode) {
        outLength = length;
        return 0;
    }
    qov::VString string;
    if (length > 0 && !MacStringToVString(bytes, length, string))
        return -3;
    outLength = string.GetLength();
    return 0;
}

int16_t GetCVIndexedChar(const champvar& text, int32_t n, champvar& result, bool unicode)
{
    result.typ = kCV_Undefined;
    result.flags = 0;
    if (text.typ == kCV_UnicodeText) {
        if (unicode) {
            if (n < 1 || n > int32_t(text.unicode.GetLength()))
                return -7;
            IndexedOneUnicodeChar(result, UnicodeText_GetChars(text.unicode)[n - 1]);
            return 0;
        }
        Handle handle = nullptr;
        if (!IndexedUnicodeToLegacy(text, handle))
            return -3;
        const int32_t size = handle ? GetHandleSize(handle) : 0;
        int16_t err = -7;
        if (n >= 1 && n <= size) {
            IndexedOneByteString(result, reinterpret_cast<const uint8_t*>(*handle)[n - 1]);
            err = 0;
        }
        effhandle(&handle);
        return err;
    }
    if (!IndexedIsLegacyText(text.typ))
        return -2;
    int32_t length = 0;
    const uint8_t* bytes = GetLegacyStringBytes(text, length);
    if (unicode) {
        qov::VString string;
        if (length > 0 && !MacStringToVString(bytes, length, string))
            return -3;
        if (n < 1 || n > string.GetLength())
            return -7;
        IndexedOneUnicodeChar(result, string.GetCPointer()[n - 1]);
        return 0;
    }
    result.typ = kCV_ShortString;
    result.str[0] = 0;
    // A byte 0 counts as no character.
    if (n < 1 || n > length || bytes[n - 1] == 0)
        return -7;
    IndexedOneByteString(result, bytes[n - 1]);
    return 0;
}

int16_t SetCVIndexedChar(champvar& text, int32_t n, const champvar& character, bool unicode)
{
    if (text.typ != kCV_UnicodeText && !IndexedIsLegacyText(text.typ))
        return -2;
    if (!unicode) {
        // The new character is the first byte of the value as a short legacy string.
        uint8_t replacement[16];
        replacement[0] = 0;
        CVToMacPString(character, replacement, sizeof replacement, true);
        if (replacement[0] == 0)
            return -8;
        if (text.typ != kCV_UnicodeText) {
            int32_t length = 0;
            uint8_t* bytes = IndexedLegacyBytes(text, length);
            if (n < 1 || n > length)
                return -7;
            bytes[n - 1] = replacement[1];
            return 0;
        }
        Handle handle = nullptr;
        if (!IndexedUnicodeToLegacy(text, handle))
            return -3;
        const int32_t size = handle ? GetHandleSize(handle) : 0;
        if (n < 1 || n > size) {
            effhandle(&handle);
            return -7;
        }
        reinterpret_cast<uint8_t*>(*handle)[n - 1] = replacement[1];
        qov::VString string;
        const bool ok = MacStringToVString(reinterpret_cast<const uint8_t*>(*handle), size, string);
        effhandle(&handle);
        if (!ok)
            return -3;
        UnicodeText_AssignString(text.unicode, string);
        return 0;
    }

    qov::VString string;
    if (text.typ == kCV_UnicodeText) {
        UnicodeText_ToString(text.unicode, string);
    } else {
        int32_t length = 0;
        const uint8_t* bytes = GetLegacyStringBytes(text, length);
        if (length > 0 && !MacStringToVString(bytes, length, string))
            return -3;
    }
    if (n < 1 || n > string.GetLength())
        return -7;
    qov::VString newValue;
    if (character.typ == kCV_UnicodeText)
        UnicodeText_ToString(character.unicode, newValue);
    else if (!CVToString(character, newValue))
        return -8;
    if (newValue.IsEmpty() || newValue.GetCPointer()[0] == 0)
        return -8;
    qov::VString changed(string);
    changed.SetUniChar(n, newValue.GetCPointer()[0]);
    if (text.typ == kCV_UnicodeText) {
        UnicodeText_AssignString(text.unicode, changed);
        return 0;
    }
    return IndexedStoreLegacy(text, changed) ? 0 : -3;
}
