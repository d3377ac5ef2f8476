// Argument and result helpers for optional arguments, legacy strings and handles, binary objects,
// pictures, pointers and JSON values.
#include <algorithm>
#include <cstring>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/ZqErrors.h"
#include "language/text/LegacyCodePage.h"
#include "language/text/LegacyStrings.h"
#include "language/values/UnicodeText.h"
#include "language/values/VZqPointer.h"
#include "language/values/ValueAssign.h"
#include "language/values/ValueJSON.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VPicture.h"

namespace {

bool LinkParamsPresent(const runtimezqLink& link, int32_t n)
{
    return n >= 1 && n <= link.fCount && link.fArgs != nullptr;
}

// The conversion options between values and JSON for the link's context: dates as texts, times in
// milliseconds when the database counts them so.
uint32_t LinkParamsJSONOptions(runtimezqLink& link)
{
    uint32_t options = kCVJSON_DatesAsText;
    VDBLanguageContext* context = link.GetContext();
    if (context != nullptr && context->GetRoot() != nullptr && context->GetRoot()->TimesInMilliseconds())
        options |= kCVJSON_TimesInMs;
    return options;
}

// Writes a value the caller owns into argument n and disposes it.
bool LinkParamsWriteOwned(runtimezqLink& link, int32_t n, champvar& value)
{
    const bool done = SetValueParam(link, n, value);
    DisposeCV(value);
    return done;
}

// Returns a value the caller owns and disposes it.
void LinkParamsReturnOwned(runtimezqLink& link, champvar& value)
{
    ReturnValue(link, value);
    DisposeCV(value);
}

champvar LinkParamsEmpty(uint8_t kind)
{
    champvar value;
    std::memset(&value, 0, sizeof value);
    value.typ = kind;
    return value;
}

}  // namespace

// --- Optional readers

bool GetStringOptParam(runtimezqLink& link, int32_t n, qov::VString& text)
{
    if (n > link.fCount || !IsAlphaKind(GetParamKind(link, n)))
        return false;
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return false;
    const bool done = CVToString(value, text);
    if (!done)
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Text, 0);
    DisposeCV(value);
    return done;
}

bool GetShortOptParam(runtimezqLink& link, int32_t n, int16_t& value)
{
    if (n > link.fCount || !IsNumericalKind(GetParamKind(link, n)))
        return false;
    value = GetShortParam(link, n);
    return true;
}

bool GetRealOptParam(runtimezqLink& link, int32_t n, double& value)
{
    if (n > link.fCount || !IsNumericalKind(GetParamKind(link, n)))
        return false;
    value = GetRealParam(link, n);
    return true;
}

bool GetBoolOptParam(runtimezqLink& link, int32_t n, bool& value)
{
    if (n > link.fCount)
        return false;
    const uint8_t kind = GetParamKind(link, n);
    if (kind == kCV_Boolean || IsNumericalKind(kind))
        value = GetBoolParam(link, n);
    return true;
}

// --- Legacy strings and handles

bool GetMacPStringParam(runtimezqLink& link, int32_t n, uint8_t* buffer, int32_t size)
{
    if (buffer != nullptr && size > 0)
        buffer[0] = 0;
    if (buffer == nullptr || size <= 0)
        return false;
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return false;
    const bool done = CVToMacPString(value, buffer, size, true);
    DisposeCV(value);
    if (!done) {
        buffer[0] = 0;
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Text, 0);
        return false;
    }
    _truncate(buffer, buffer[0]);
    return true;
}

Handle GetTextParam(runtimezqLink& link, int32_t n)
{
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return nullptr;
    Handle handle = nullptr;
    if (!CVToMacTextHandle(value, handle)) {
        handle = nullptr;
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Text, 0);
    }
    DisposeCV(value);
    return handle;
}

bool SetMacPStringParam(runtimezqLink& link, int32_t n, const uint8_t* string)
{
    return SetTextParamFromMacBytes(link, n, string != nullptr ? string + 1 : nullptr,
                                    string != nullptr ? string[0] : 0);
}

bool SetTextParamFromMacBytes(runtimezqLink& link, int32_t n, const void* bytes, int32_t length)
{
    qov::VString text;
    if (bytes != nullptr && length > 0)
        MacStringToVString(static_cast<const uint8_t*>(bytes), length, text);
    return SetStringParam(link, n, text);
}

bool SetTextParamFromHandle(runtimezqLink& link, int32_t n, Handle handle)
{
    const int32_t size = handle != nullptr && *handle != nullptr ? GetHandleSize(handle) : 0;
    return SetTextParamFromMacBytes(link, n, size > 0 ? static_cast<const void*>(*handle) : nullptr, size);
}

// --- Binary objects

Handle GetBlobParam(runtimezqLink& link, int32_t n)
{
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return nullptr;
    Handle copy = nullptr;
    if (value.typ == kCV_Blob) {
        if (value.blob.data != nullptr && value.blob.size > 0) {
            copy = nouvhandle(int32_t(value.blob.size));
            if (copy == nullptr)
                procerr7(link.fBlock, 110, kErrMemory);
            else
                std::memcpy(*copy, *value.blob.data, value.blob.size);
        }
    } else if (value.typ != kCV_Undefined) {
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Blob, 0);
    }
    DisposeCV(value);
    return copy;
}

bool GetBlobParam(runtimezqLink& link, int32_t n, qov::VMemoryBuffer& buffer)
{
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return false;
    bool done = false;
    if (value.typ == kCV_Blob) {
        const bool empty = value.blob.data == nullptr || value.blob.size == 0;
        done = empty ? (buffer.Clear(), true) : buffer.SetData(*value.blob.data, value.blob.size);
        if (!done)
            ReportDataSourceError(link.fBlock, kStatusMemory, kCV_Blob, 0);
    } else if (value.typ == kCV_Undefined) {
        buffer.Clear();
        done = true;
    } else {
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Blob, 0);
    }
    DisposeCV(value);
    return done;
}

bool SetBlobParam(runtimezqLink& link, int32_t n, Handle handle)
{
    const int32_t size = handle != nullptr && *handle != nullptr ? GetHandleSize(handle) : 0;
    return SetBlobParam(link, n, size > 0 ? static_cast<const void*>(*handle) : nullptr, size);
}

// --- Pictures

bool GetVPictureParam(runtimezqLink& link, int32_t n, qov::VPicture& picture)
{
    picture.Clear();
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return false;
    bool done = true;
    if (value.typ == kCV_Picture || value.typ == kCV_Graph) {
        if (value.picture != nullptr)
            picture.FromVPicture_Retain(*value.picture);
    } else if (value.typ != kCV_Undefined) {
        done = ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Picture, 0);
    }
    DisposeCV(value);
    return done;
}

bool SetVPictureParam(runtimezqLink& link, int32_t n, const qov::VPicture& picture)
{
    champvar value = LinkParamsEmpty(kCV_Picture);
    value.picture = qov::VPicture::FromVPicture_Retain(picture, false, false);
    if (value.picture == nullptr)
        return ReportDataSourceError(link.fBlock, kStatusMemory, kCV_Picture, 0);
    return LinkParamsWriteOwned(link, n, value);
}

// --- Pointers

void GetPointerParam(runtimezqLink& link, int32_t n, qov::VRefPtr<VZqPointer>& pointer)
{
    pointer = nullptr;
    if (!LinkParamsPresent(link, n))
        return;
    pointer = qov::VRefPtr<VZqPointer>::AdoptRef(RetainPointerParam(link, n));
}

bool SetPointerParam(runtimezqLink& link, int32_t n, VZqPointer* pointer)
{
    champvar value = LinkParamsEmpty(kCV_Pointer);
    value.pointer = pointer;  // SetValueParam takes its own reference
    return SetValueParam(link, n, value);
}

// --- Values and JSON

bool GetParamCV(runtimezqLink& link, int32_t n, champvar& value)
{
    value = LinkParamsEmpty(kCV_Undefined);
    return GetArgumentValue(link, n, value);
}

void GetParamJSONValue(runtimezqLink& link, int32_t n, qov::VJSONValue& json)
{
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return;
    const int16_t status = CVToVJSONValue(value, json, LinkParamsJSONOptions(link));
    DisposeCV(value);
    ReportDataSourceError(link.fBlock, status, kCV_Variant, 0);
}

qov::VJSONObject* RetainJSONObjectParam(runtimezqLink& link, int32_t n, bool silent)
{
    champvar value;
    if (!GetArgumentValue(link, n, value)) {
        if (!silent)
            ThrowErrorZq(link.fBlock, kErrWrongKind);
        return nullptr;
    }
    qov::VJSONObject* object = nullptr;
    if (value.typ == kCV_Object)
        object = qov::RetainRefCountable(value.object);
    else if (!silent)
        ThrowErrorZq(link.fBlock, kErrWrongKind);
    DisposeCV(value);
    return object;
}

qov::VJSONArray* RetainJSONArrayParam(runtimezqLink& link, int32_t n, bool silent)
{
    champvar value;
    if (!GetArgumentValue(link, n, value)) {
        if (!silent)
            ThrowErrorZq(link.fBlock, kErrWrongKind);
        return nullptr;
    }
    qov::VJSONArray* array = nullptr;
    if (value.typ == kCV_Collection)
        array = qov::RetainRefCountable(value.collection);
    else if (!silent)
        ThrowErrorZq(link.fBlock, kErrWrongKind);
    DisposeCV(value);
    return array;
}

qov::ECarriageReturnMode GetCarriageReturnModeParameter(runtimezqLink& link, int32_t n)
{
    switch (GetLongParam(link, n)) {
        case 1: return qov::eCRM_CR;
        case 2: return qov::eCRM_NATIVE;
        case 3: return qov::eCRM_CR;
        case 4: return qov::eCRM_CRLF;
        default: return qov::eCRM_NONE;
    }
}

// --- Writers

bool SetBoolParam(runtimezqLink& link, int32_t n, bool flag)
{
    champvar value = LinkParamsEmpty(kCV_Boolean);
    value.boolean = flag ? 1 : 0;
    return SetValueParam(link, n, value);
}

bool SetTimeParam(runtimezqLink& link, int32_t n, int32_t seconds)
{
    champvar value = LinkParamsEmpty(kCV_Time);
    value.time = seconds;
    return SetValueParam(link, n, value);
}

// --- Results

void returnString(runtimezqLink& link, const qov::UniChar* units, int32_t length)
{
    qov::VString text;
    if (units != nullptr && length > 0)
        text.FromUniChars(units, length);
    returnString(link, text);
}

void returnMacPString(runtimezqLink& link, const uint8_t* string)
{
    static const uint8_t kEmpty[1] = {0};
    if (string == nullptr)
        string = kEmpty;
    if (link.fResult == nullptr)
        return;
    champvar& result = *link.fResult;
    if (result.typ == kCV_Undefined) {
        if (ZqIsUnicodeMode(link.GetContext())) {
            qov::VString text;
            MacStringToVString(string + 1, string[0], text);
            returnString(link, text);
            return;
        }
        champvar value = LinkParamsEmpty(kCV_FixedString);
        value.fixed.maxLength = 255;
        std::memcpy(value.fixed.str, string, size_t(string[0]) + 1);
        LinkParamsReturnOwned(link, value);
        return;
    }
    if (result.typ == kCV_FixedString) {
        const int32_t maxLength = std::clamp<int32_t>(result.fixed.maxLength, 1, 255);
        std::memcpy(result.fixed.str, string, size_t(string[0]) + 1);
        if (result.fixed.str[0] >= maxLength)
            _truncate(result.fixed.str, maxLength);
        return;
    }
    // Other kinds take the text converted.
    qov::VString text;
    MacStringToVString(string + 1, string[0], text);
    returnString(link, text);
}

void returnTablePointer(runtimezqLink& link, int16_t table)
{
    VZqPointer* pointer = VZqPointer::CreateTablePointer(table);
    returnPointer(link, pointer);
    qov::ReleaseRefCountable(&pointer);
}

void returnFieldPointer(runtimezqLink& link, int16_t table, int16_t field)
{
    VZqPointer* pointer = VZqPointer::CreateFieldPointer(table, field);
    returnPointer(link, pointer);
    qov::ReleaseRefCountable(&pointer);
}

void returnJSONValue(runtimezqLink& link, const qov::VJSONValue& json, uint8_t kind)
{
    if (IsAlphaKind(kind))
        kind = kCV_UnicodeText;
    else if (kind == kCV_LegacyPointer)
        kind = kCV_Pointer;
    champvar value;
    int16_t status;
    if (kind == kCV_Undefined || kind == kCV_Variant) {
        status = VJSONValueToCV_uninitialized(json, value, LinkParamsJSONOptions(link));
    } else {
        status = BuildEmptyCV(kind, 0, value);
        if (status == 0) {
            bool owns = false;
            status = VJSONValueToCV(json, value, LinkParamsJSONOptions(link), owns);
        }
    }
    if (!ReportDataSourceError(link.fBlock, status, kind, 0)) {
        DisposeCV(value);
        return;
    }
    LinkParamsReturnOwned(link, value);
}

void returnWindowRef(runtimezqLink& link, int32_t windowNumber)
{
    returnLong(link, windowNumber);
}
