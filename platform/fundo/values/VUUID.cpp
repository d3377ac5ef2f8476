#include "platform/fundo/values/VUUID.h"

#include <uuid/uuid.h>

#include <cstring>
#include <string>

#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

namespace {

int UUIDHexValue(UniChar c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool UUIDIsBlank(UniChar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

VUUID::VUUID(bool inGenerate)
{
    if (inGenerate)
        Regenerate();
}

VUUID::VUUID(const uBYTE (&inBytes)[kSize])
{
    std::memcpy(fBytes, inBytes, kSize);
}

VUUID::VUUID(const char* inHexDigits)
{
    FromString(VString(inHexDigits));
}

void VUUID::Regenerate()
{
    uuid_t id;
    uuid_generate_random(id);
    std::memcpy(fBytes, id, kSize);
    _SetNullFlag(false);
}

void VUUID::FromBytes(const uBYTE* inBytes)
{
    std::memcpy(fBytes, inBytes, kSize);
    _SetNullFlag(false);
}

bool VUUID::IsNullUUID() const
{
    for (uBYTE b : fBytes)
        if (b != 0)
            return false;
    return true;
}

void VUUID::DoClear()
{
    std::memset(fBytes, 0, kSize);
}

void VUUID::GetString(VString& outString) const
{
    static const char kDigits[] = "0123456789ABCDEF";
    char text[kSize * 2 + 1];
    for (size_t i = 0; i < kSize; ++i) {
        text[2 * i] = kDigits[fBytes[i] >> 4];
        text[2 * i + 1] = kDigits[fBytes[i] & 0x0F];
    }
    text[kSize * 2] = 0;
    outString.FromCString(text);
}

bool VUUID::ParseText(const UniChar* inText, sLONG inLength, uBYTE (&outBytes)[kSize])
{
    // 1. Set surrounding blanks aside.
    sLONG begin = 0, end = inLength;
    while (begin < end && UUIDIsBlank(inText[begin]))
        ++begin;
    while (end > begin && UUIDIsBlank(inText[end - 1]))
        --end;
    // 2. Braces only around the grouped form, and only as a pair.
    bool braced = end - begin >= 2 && inText[begin] == '{';
    if (braced) {
        if (inText[end - 1] != '}')
            return false;
        ++begin;
        --end;
    }
    sLONG length = end - begin;
    // 3. Either 32 digits, or 36 characters grouped 8-4-4-4-12.
    bool grouped = length == 36;
    if (!(grouped || (length == 32 && !braced)))
        return false;
    uBYTE bytes[kSize];
    sLONG digit = 0;
    for (sLONG i = 0; i < length; ++i) {
        UniChar c = inText[begin + i];
        if (grouped && (i == 8 || i == 13 || i == 18 || i == 23)) {
            if (c != '-')
                return false;
            continue;
        }
        int v = UUIDHexValue(c);
        if (v < 0)
            return false;
        if (digit % 2 == 0)
            bytes[digit / 2] = uBYTE(v << 4);
        else
            bytes[digit / 2] |= uBYTE(v);
        ++digit;
    }
    if (digit != 32)
        return false;
    std::memcpy(outBytes, bytes, kSize);
    return true;
}

bool VUUID::FromXMLString(const VString& inString)
{
    uBYTE bytes[kSize];
    if (!ParseText(inString.GetCPointer(), inString.GetLength(), bytes))
        return false;
    FromBytes(bytes);
    return true;
}

void VUUID::FromString(const VString& inString)
{
    if (!FromXMLString(inString)) {
        DoClear();
        _SetNullFlag(false);
    }
}

void VUUID::FromValue(const VValueSingle& inValue)
{
    if (&inValue == this)
        return;
    if (inValue.IsNull()) {
        SetNull(true);
        return;
    }
    if (inValue.GetValueKind() == VK_UUID) {
        FromBytes(static_cast<const VUUID&>(inValue).fBytes);
        return;
    }
    VString text;
    inValue.GetString(text);
    FromString(text);
}

CompareResult VUUID::CompareToSameKind(const VValueSingle& inValue, bool inDiacritical) const
{
    int c = std::memcmp(fBytes, static_cast<const VUUID&>(inValue).fBytes, kSize);
    return c < 0 ? CR_SMALLER : (c > 0 ? CR_BIGGER : CR_EQUAL);
}

VError VUUID::WriteToStream(VStream* ioStream, sLONG inParam) const
{
    return ioStream->PutData(fBytes, kSize);
}

VError VUUID::ReadFromStream(VStream* ioStream, sLONG inParam)
{
    uBYTE bytes[kSize];
    VError err = ioStream->GetData(bytes, kSize);
    if (err == VE_OK)
        FromBytes(bytes);
    return err;
}

}  // namespace qov
