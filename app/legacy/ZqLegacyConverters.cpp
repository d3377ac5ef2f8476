// Strings, values, arrays and errors between the two toolboxes.
#include "app/legacy/ZqLegacyConverters.h"

#include "app/legacy/VZqPictureContainer.h"
#include "language/values/CVToVValueKinds.h"
#include "pelm/PelmArrays.h"
#include "pelm/PelmValues.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VArrayValue.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VValueSingle.h"

using namespace qov;

void VStringToVString(const pelm::VString& inSource, VString& outTarget)
{
    std::u16string text =
        inSource.GetCharSet() == pelm::kCharSetUnicode ? inSource.GetUnicode() : pelm::VText(inSource).GetUnicode();
    outTarget.FromBlock(text.data(), VSize(text.size() * sizeof(char16_t)), VTC_UTF_16);
}

void VStringToVString(const VString& inSource, pelm::VString& outTarget)
{
    if (inSource.IsEmpty()) {
        outTarget.Clear();
        return;
    }
    std::u16string text = inSource.ToU16String();
    outTarget.FromUniBlock(text.data(), text.size());
}

VValueSingle* VValueToVValue(const pelm::VValue& inValue)
{
    switch (inValue.GetValueKind()) {
        case pelm::VK_EMPTY:
            return new VEmpty;
        case pelm::VK_BOOLEAN:
            return new VBoolean(static_cast<const pelm::VBoolean&>(inValue).Get());
        case pelm::VK_WORD:
            return new VWord(static_cast<const pelm::VWord&>(inValue).Get());
        case pelm::VK_LONG:
            return new VLong(static_cast<const pelm::VLong&>(inValue).Get());
        case pelm::VK_REAL:
            return new VReal(static_cast<const pelm::VReal&>(inValue).Get());
        case pelm::VK_HOUR:
            return new VDuration(sLONG8(static_cast<const pelm::VHour&>(inValue).Get()) * 1000);
        case pelm::VK_DATE: {
            const pelm::DateBlock& date = static_cast<const pelm::VDate&>(inValue).GetDate();
            auto* time = new VTime;
            time->FromUTCTime(date.year, date.month, date.day);
            return time;
        }
        case pelm::VK_STRING: {
            auto* text = new VString;
            VStringToVString(static_cast<const pelm::VString&>(inValue), *text);
            return text;
        }
        case pelm::VK_BLOB: {
            const std::vector<uint8_t>& bytes = static_cast<const pelm::VBlob&>(inValue).GetBytes();
            return new VBlobWithPtr(bytes.data(), VSize(bytes.size()));
        }
        case pelm::VK_LONG8:
            return new VLong8(static_cast<const pelm::VLong8&>(inValue).Get());
        default:
            return nullptr;
    }
}

pelm::VValue* VValueToVValue(const VValueSingle& inValue, bool inForPrinting)
{
    switch (inValue.GetValueKind()) {
        case VK_EMPTY:
            return new pelm::VEmpty;
        case VK_BOOLEAN:
            return new pelm::VBoolean(inValue.GetBoolean());
        case VK_WORD:
            return new pelm::VWord(inValue.GetWord());
        case VK_LONG:
            return new pelm::VLong(inValue.GetLong());
        case VK_LONG8:
            return new pelm::VLong8(inValue.GetLong8());
        case VK_REAL:
        case VK_FLOAT:
            return new pelm::VReal(inValue.GetReal());
        case VK_TIME: {
            const auto& time = static_cast<const VTime&>(inValue);
            if (time.IsNull())
                return new pelm::VDate(0, 0, 0);
            return new pelm::VDate(time.GetDay(), time.GetMonth(), time.GetYear());
        }
        case VK_DURATION:
            // Integer division truncates toward zero: -1,500 ms is -1 s.
            return new pelm::VHour(int32_t(static_cast<const VDuration&>(inValue).ConvertToMilliseconds() / 1000));
        case VK_STRING: {
            auto* text = new pelm::VText;
            VStringToVString(static_cast<const VString&>(inValue), *text);
            return text;
        }
        case VK_IMAGE: {
            const auto* picture = dynamic_cast<const VZqPictureValue*>(&inValue);
            if (picture == nullptr || picture->GetPicture().IsNull())
                return nullptr;
            return new VZqPictureContainer(picture->GetPicture(), inForPrinting);
        }
        default:
            return nullptr;
    }
}

namespace {

// Appends the source's elements one by one; the count is read again after each, so that a
// source that changes under the copy is never read past its end.
template <class Source, class Target, class Append>
void CopyArray(const Source& inSource, Target& ioTarget, bool inAppend, Append inAppendOne)
{
    if (!inAppend)
        ioTarget.Clear();
    for (sLONG i = 1; i <= sLONG(inSource.GetCount()); ++i)
        inAppendOne(i);
}

}  // namespace

void VArrayToVArray(const pelm::VArrayString& inSource, VArrayString& ioTarget, bool inAppend)
{
    CopyArray(inSource, ioTarget, inAppend, [&](sLONG i) {
        VString text;
        VStringToVString(*inSource.GetNth(i), text);
        ioTarget.AppendString(text);
    });
}

void VArrayToVArray(const VArrayString& inSource, pelm::VArrayString& ioTarget, bool inAppend)
{
    CopyArray(inSource, ioTarget, inAppend, [&](sLONG i) {
        VString text;
        inSource.GetString(text, i);
        pelm::VString legacy;
        VStringToVString(text, legacy);
        ioTarget.Append(legacy);
    });
}

void VArrayToVArray(const pelm::VArrayLong& inSource, VArrayLong& ioTarget, bool inAppend)
{
    CopyArray(inSource, ioTarget, inAppend, [&](sLONG i) { ioTarget.AppendLong(*inSource.GetNth(i)); });
}

void VArrayToVArray(const VArrayLong& inSource, pelm::VArrayLong& ioTarget, bool inAppend)
{
    CopyArray(inSource, ioTarget, inAppend, [&](sLONG i) { ioTarget.Append(inSource.GetLong(i)); });
}

void VArrayToVArray(const pelm::VArrayWord& inSource, VArrayWord& ioTarget, bool inAppend)
{
    CopyArray(inSource, ioTarget, inAppend, [&](sLONG i) { ioTarget.AppendWord(*inSource.GetNth(i)); });
}

void VArrayToVArray(const VArrayWord& inSource, pelm::VArrayWord& ioTarget, bool inAppend)
{
    CopyArray(inSource, ioTarget, inAppend, [&](sLONG i) { ioTarget.Append(inSource.GetWord(i)); });
}

int64_t VErrorToVError(VError inError)
{
    if (inError == VE_OK)
        return 0;
    if (COMPONENT_FROM_VERROR(inError) != kCOMPONENT_TOOLBOX)
        return -1;
    switch (ERRCODE_FROM_VERROR(inError)) {
        case 200: return 200;
        case 201: return 201;
        case 202: return 202;
        case 203: return 214;
        case 204: return 213;
        case 205: return 208;
        case 206: return 218;
        default: return -1;
    }
}
