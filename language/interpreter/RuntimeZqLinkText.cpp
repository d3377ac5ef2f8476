// Argument and result helpers for dates, times, legacy texts, collections, binary objects, the OK
// variable and character sets.
#include <cstring>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/ZqErrors.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/intl/VTextConverters.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/strings/VString.h"

void GetDateParam(runtimezqLink& link, int32_t n, datum& date)
{
    date = datum{0, 0, 0};
    if (n < 1 || n > link.fCount)
        return;
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return;
    if (value.typ == kCV_Date)
        date = value.date;
    else if (value.typ != kCV_Undefined)
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Date, 0);
    DisposeCV(value);
}

int32_t GetTimeParam(runtimezqLink& link, int32_t n)
{
    if (n < 1 || n > link.fCount)
        return 0;
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return 0;
    int32_t seconds = 0;
    if (value.typ == kCV_Time)
        seconds = value.time;
    else if (value.typ != kCV_Undefined && !CVToLong(value, seconds, false))
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Time, 0);
    DisposeCV(value);
    return seconds;
}

bool SetDateParam(runtimezqLink& link, int32_t n, const datum& date)
{
    champvar value;
    value.typ = kCV_Date;
    value.flags = 0;
    value.date = date;
    return SetValueParam(link, n, value);
}

bool SetBlobParam(runtimezqLink& link, int32_t n, const void* bytes, int32_t length)
{
    champvar value;
    value.typ = kCV_Blob;
    value.flags = 0;
    value.blob.size = 0;
    value.blob.data = nullptr;
    if (bytes != nullptr && length > 0) {
        value.blob.data = nouvhandle(length);
        if (value.blob.data == nullptr)
            return ReportDataSourceError(link.fBlock, kStatusMemory, kCV_Blob, 0);
        std::memcpy(*value.blob.data, bytes, size_t(length));
        value.blob.size = uint32_t(length);
    }
    const bool done = SetValueParam(link, n, value);
    DisposeCV(value);
    return done;
}

void returnDate(runtimezqLink& link, const datum& date)
{
    champvar value;
    value.typ = kCV_Date;
    value.flags = 0;
    value.date = date;
    ReturnValue(link, value);
}

void returnTime(runtimezqLink& link, int32_t seconds)
{
    champvar value;
    value.typ = kCV_Time;
    value.flags = 0;
    value.time = seconds;
    ReturnValue(link, value);
}

void returnMacTextHandle(runtimezqLink& link, Handle handle, bool adopt)
{
    Handle owned = handle;
    if (!adopt && handle != nullptr && handletohandle(handle, owned) != 0) {
        procerr(link.fBlock, 110, kErrMemory);
        return;
    }
    champvar value;
    value.typ = kCV_Text;
    value.flags = 0;
    value.text.length = 0;
    value.text.handle = nullptr;
    if (!ccrecord_FromHandle(owned, value.text)) {
        effhandle(owned);
        procerr(link.fBlock, 110, kErrMemory);
        return;
    }
    ReturnValue(link, value);
    DisposeCV(value);
}

void returnJSONArray(runtimezqLink& link, qov::VJSONArray* array)
{
    champvar value;
    value.typ = kCV_Collection;
    value.flags = 0;
    value.collection = array;  // ReturnValue takes its own reference
    ReturnValue(link, value);
}

bool SetOKVariable(runtimezqLink& link, bool ok)
{
    VDBLanguageContext* context = link.GetContext();
    if (context == nullptr)
        return false;
    static const uint8_t kOKName[] = {2, 'O', 'K'};
    champvar value;
    value.typ = kCV_LongInt;
    value.flags = 0;
    value.longint = ok ? 1 : 0;
    const int16_t status = context->SetVariable(1, kOKName, 0, &value, kSetValueMove | kSetValueConvert);
    return ReportDataSourceError(link.fBlock, status, kCV_LongInt, 0);
}

int32_t GetCharsetParameter(runtimezqLink& link, int32_t n)
{
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return qov::VTC_UNKNOWN;
    qov::VTextConverters& converters = qov::VTextConverters::Get();
    int32_t charSet = qov::VTC_UNKNOWN;
    if (IsAlphaKind(value.typ)) {
        qov::VString name;
        CVToString(value, name);
        charSet = converters.GetCharSetFromName(name);
    } else if (IsNumericalKind(value.typ)) {
        int32_t number = 0;
        CVToLong(value, number, false);
        charSet = converters.GetCharSetFromMIBEnum(number);
        if (charSet == qov::VTC_UNKNOWN) {
            // Not a MIB number: the toolbox's own number of a set, when it knows that set.
            const int32_t mib = converters.GetMIBEnumFromCharSet(qov::CharSet(number));
            if (mib != 0)
                charSet = converters.GetCharSetFromMIBEnum(mib);
            else if (qov::VTextConverters::IsKnownCharSet(qov::CharSet(number)))
                charSet = number;
        }
    }
    DisposeCV(value);
    return charSet;
}

int32_t GetBOMSizeIfUnicodeAndAdjustCharSet(int32_t& charSet, const void* bytes, int32_t length)
{
    const bool unicodeSet = (charSet >= qov::VTC_UTF_16 && charSet <= qov::VTC_UTF_32) || charSet == qov::VTC_UTF_8;
    if (!unicodeSet || bytes == nullptr || length <= 0)
        return 0;
    qov::CharSet found = qov::VTC_UNKNOWN;
    const qov::VSize size = qov::VTextConverters::DetectBOM(bytes, qov::VSize(length), &found);
    if (size > 0 && found != qov::VTC_UNKNOWN)
        charSet = found;
    return int32_t(size);
}
