#include "platform/fundo/bags/VValueStreamCodec.h"

#include <vector>

#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VUUID.h"
#include "platform/fundo/values/VValueSingle.h"

namespace qov {
namespace ValueStreamCodec {

namespace {
constexpr uBYTE kValueStreamFlagNull = 0x01;
}

VError WriteValue(VStream* ioStream, const VValueSingle& inValue)
{
    ValueKind kind = inValue.GetValueKind();
    if (kind == VK_SUBTABLE_KEY)
        kind = VK_LONG;
    ioStream->PutWord(sWORD(kind));
    ioStream->PutByte(inValue.IsNull() ? kValueStreamFlagNull : 0);
    switch (kind) {
        case VK_EMPTY:
            break;
        case VK_BOOLEAN:
            ioStream->PutByte(inValue.GetBoolean() ? 1 : 0);
            break;
        case VK_BYTE:
            ioStream->PutByte(inValue.GetByte());
            break;
        case VK_WORD:
            ioStream->PutWord(inValue.GetWord());
            break;
        case VK_LONG:
            ioStream->PutLong(inValue.GetLong());
            break;
        case VK_LONG8:
        case VK_TIME:
        case VK_DURATION:
            ioStream->PutLong8(inValue.GetLong8());
            break;
        case VK_REAL:
            ioStream->PutReal(inValue.GetReal());
            break;
        case VK_FLOAT:
            ioStream->PutSmallReal(inValue.GetFloat());
            break;
        case VK_STRING: {
            const VString& text = static_cast<const VString&>(inValue);
            ioStream->PutLong(text.GetLength());
            ioStream->PutWords(reinterpret_cast<const sWORD*>(text.GetCPointer()), text.GetLength());
            break;
        }
        case VK_BLOB: {
            const VBlob& blob = static_cast<const VBlob&>(inValue);
            VSize size = blob.GetSize();
            if (size > 0x7FFFFFFF)
                return ioStream->SetError(VE_VALUE_KIND_MISMATCH);
            std::vector<uBYTE> bytes(size);
            if (size > 0 && blob.GetData(bytes.data(), size) != VE_OK)
                return ioStream->SetError(VE_VALUE_STREAM_BAD_DATA);
            ioStream->PutLong(sLONG(size));
            ioStream->PutData(bytes.data(), size);
            break;
        }
        case VK_UUID:
            ioStream->PutData(static_cast<const VUUID&>(inValue).GetBytes(), VUUID::kSize);
            break;
        default:
            return ioStream->SetError(VE_VALUE_KIND_MISMATCH);
    }
    return ioStream->GetError();
}

VError ReadValue(VStream* ioStream, std::unique_ptr<VValueSingle>& outValue)
{
    outValue.reset();
    ValueKind kind = ValueKind(uWORD(ioStream->GetWord()));
    uBYTE flags = ioStream->GetByte();
    if (ioStream->GetError() != VE_OK)
        return ioStream->GetError();
    if ((flags & ~kValueStreamFlagNull) != 0)
        return ioStream->SetError(VE_VALUE_STREAM_BAD_DATA);

    std::unique_ptr<VValueSingle> value;
    switch (kind) {
        case VK_EMPTY:
            value.reset(new VEmpty());
            break;
        case VK_BOOLEAN: {
            uBYTE b = ioStream->GetByte();
            if (b > 1)
                return ioStream->SetError(VE_VALUE_STREAM_BAD_DATA);
            value.reset(new VBoolean(b != 0));
            break;
        }
        case VK_BYTE:
            value.reset(new VByte(ioStream->GetByte()));
            break;
        case VK_WORD:
            value.reset(new VWord(ioStream->GetWord()));
            break;
        case VK_LONG:
            value.reset(new VLong(ioStream->GetLong()));
            break;
        case VK_LONG8:
            value.reset(new VLong8(ioStream->GetLong8()));
            break;
        case VK_TIME:
            value.reset(new VTime(ioStream->GetLong8()));
            break;
        case VK_DURATION:
            value.reset(new VDuration(ioStream->GetLong8()));
            break;
        case VK_REAL:
            value.reset(new VReal(ioStream->GetReal()));
            break;
        case VK_FLOAT:
            value.reset(new VFloat(ioStream->GetSmallReal()));
            break;
        case VK_STRING: {
            uLONG length = uLONG(ioStream->GetLong());
            if (ioStream->GetError() != VE_OK)
                return ioStream->GetError();
            if (sLONG8(length) * 2 > ioStream->GetAvailableSize() || length > uLONG(MaxLongInt / 2))
                return ioStream->SetError(VE_VALUE_STREAM_BAD_DATA);
            std::unique_ptr<VString> text(new VString());
            if (length > 0) {
                UniChar* units = text->GetCPointerForWrite(VIndex(length));
                if (units == nullptr)
                    return ioStream->SetError(VE_NOT_ENOUGH_MEMORY);
                VIndex count = VIndex(length);
                if (ioStream->GetWords(reinterpret_cast<sWORD*>(units), &count) != VE_OK || count != VIndex(length))
                    return ioStream->GetError() != VE_OK ? ioStream->GetError() : ioStream->SetError(VE_VALUE_STREAM_BAD_DATA);
                text->Validate(VIndex(length));
            }
            value = std::move(text);
            break;
        }
        case VK_BLOB: {
            uLONG size = uLONG(ioStream->GetLong());
            if (ioStream->GetError() != VE_OK)
                return ioStream->GetError();
            if (sLONG8(size) > ioStream->GetAvailableSize())
                return ioStream->SetError(VE_VALUE_STREAM_BAD_DATA);
            std::vector<uBYTE> bytes(size);
            if (size > 0 && ioStream->GetData(bytes.data(), size) != VE_OK)
                return ioStream->GetError();
            value.reset(new VBlobWithPtr(bytes.data(), size));
            break;
        }
        case VK_UUID: {
            uBYTE bytes[VUUID::kSize];
            if (ioStream->GetData(bytes, VUUID::kSize) != VE_OK)
                return ioStream->GetError();
            value.reset(new VUUID(bytes));
            break;
        }
        default:
            return ioStream->SetError(VE_VALUE_STREAM_BAD_DATA);
    }
    if (ioStream->GetError() != VE_OK)
        return ioStream->GetError();
    if (flags & kValueStreamFlagNull)
        value->SetNull(true);
    outValue = std::move(value);
    return VE_OK;
}

VError ReadHead(VStream* ioStream, uLONG inMagic, VError inBadData, uWORD& outVersion, uWORD& outFlags)
{
    outVersion = outFlags = 0;
    uLONG magic = uLONG(ioStream->GetLong());
    if (ioStream->GetError() != VE_OK)
        return ioStream->GetError();
    if (magic != inMagic) {
        if (Swap32(magic) != inMagic)
            return ioStream->SetError(inBadData);
        ioStream->SetNeedSwap(!ioStream->NeedSwap());   // written big-endian
    }
    outVersion = uWORD(ioStream->GetWord());
    outFlags = uWORD(ioStream->GetWord());
    return ioStream->GetError();
}

}  // namespace ValueStreamCodec
}  // namespace qov
