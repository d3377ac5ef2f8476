// Legacy strings and blobs.
#include "pelm/PelmValues.h"

#include <cstring>

#include "platform/fundo/intl/VTextConverters.h"
#include "platform/fundo/strings/VString.h"

namespace pelm {

void VString::Clear()
{
    fBytes.clear();
    fUnicode.clear();
}

void VString::FromUniBlock(const char16_t* inText, size_t inLength)
{
    fCharSet = kCharSetUnicode;
    fBytes.clear();
    fUnicode.assign(inText ? inText : u"", inText ? inLength : 0);
}

void VString::FromCString(const char* inText)
{
    FromBytes(inText ? std::string(inText) : std::string());
}

void VString::FromBytes(const std::string& inBytes, int16_t inCharSet)
{
    fUnicode.clear();
    fBytes.clear();
    if (inCharSet == kCharSetUnicode) {
        fCharSet = kCharSetUnicode;
        fUnicode.assign(reinterpret_cast<const char16_t*>(inBytes.data()), inBytes.size() / 2);
    } else {
        fCharSet = inCharSet;
        fBytes = inBytes;
    }
}

std::u16string VString::ToUnicode() const
{
    if (fCharSet == kCharSetUnicode)
        return fUnicode;
    qov::VString text;
    qov::VTextConverters::Get().ConvertToVString(fBytes.data(), qov::VSize(fBytes.size()), qov::VTC_MacOSAnsi, text);
    return text.ToU16String();
}

void VString::ToPString(unsigned char* outText) const
{
    std::string bytes = fBytes;
    if (fCharSet == kCharSetUnicode) {
        qov::VString text;
        text.FromBlock(fUnicode.data(), qov::VSize(fUnicode.size() * 2), qov::VTC_UTF_16);
        qov::VTextConverters::Get().ConvertFromVString(text, qov::VTC_MacOSAnsi, bytes);
    }
    size_t length = std::min<size_t>(bytes.size(), 255);
    outText[0] = static_cast<unsigned char>(length);
    std::memcpy(outText + 1, bytes.data(), length);
}

void VString::FromWord(int16_t inValue)
{
    FromBytes(std::to_string(inValue));
}

int16_t VString::GetWord() const
{
    std::u16string text = ToUnicode();
    qov::VString value;
    value.FromBlock(text.data(), qov::VSize(text.size() * 2), qov::VTC_UTF_16);
    return value.GetWord();
}

int32_t VString::CompareTo(const VValue& inValue) const
{
    if (inValue.GetValueKind() != VK_STRING)
        return -1000;
    std::u16string a = ToUnicode(), b = static_cast<const VString&>(inValue).ToUnicode();
    return a < b ? -1 : (b < a ? 1 : 0);
}

VText::VText(const VString& inSource)
{
    fCharSet = kCharSetUnicode;
    fUnicode = inSource.ToUnicode();
}

VBlob::VBlob(const void* inData, size_t inSize)
{
    SetBytes(inData, inSize);
}

void VBlob::SetBytes(const void* inData, size_t inSize)
{
    const auto* bytes = static_cast<const uint8_t*>(inData);
    fBytes.assign(bytes, bytes + (inData ? inSize : 0));
}

}  // namespace pelm
