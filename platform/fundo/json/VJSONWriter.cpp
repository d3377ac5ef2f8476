// JSON text writer.
#include "platform/fundo/json/VJSONWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/json/IJSONObject.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONText.h"

namespace qov {

VJSONWriter::VJSONWriter(uLONG inOptions) : fOptions(inOptions) {}

VJSONWriter::~VJSONWriter() = default;

VError VJSONWriter::StringifyValue(const VJSONValue& inValue, VString& outText)
{
    VString text;
    VError error = _AppendValue(inValue, text);
    if (error != VE_OK)
        text.Clear();
    outText = std::move(text);
    return error;
}

VError VJSONWriter::StringifyObject(const VJSONObject* inObject, VString& outText)
{
    VJSONValue value(const_cast<VJSONObject*>(inObject));
    return StringifyValue(value, outText);
}

VError VJSONWriter::StringifyArray(const VJSONArray* inArray, VString& outText)
{
    VJSONValue value(const_cast<VJSONArray*>(inArray));
    return StringifyValue(value, outText);
}

void VJSONWriter::AppendIndent(VString& ioText) const
{
    if (!IsPretty())
        return;
    ioText.AppendChar('\n');
    for (sLONG i = 0; i < fLevel; ++i)
        ioText.AppendChar('\t');
}

void VJSONWriter::GetJSONString(const VString& inText, VString& outText) const
{
    if (fLevel == 0 && (fOptions & JSON_WithQuotes) == 0) {
        outText = inText;
    } else {
        outText.Clear();
        AppendQuotedString(inText, outText);
    }
}

void VJSONWriter::GetJSONDate(sLONG8 inMilliseconds, VString& outText) const
{
    VString date;
    AppendDate(inMilliseconds, fOptions, date);
    GetJSONString(date, outText);
}

void VJSONWriter::AppendQuotedString(const VString& inText, VString& ioText)
{
    static const char kHex[] = "0123456789abcdef";
    const UniChar* p = inText.GetCPointer();
    const VIndex length = inText.GetLength();
    ioText.EnsureSize(ioText.GetLength() + length + 2);
    ioText.AppendChar('"');
    VIndex runStart = 0;
    for (VIndex i = 0; i < length; ++i) {
        UniChar c = p[i];
        const char* escape = nullptr;
        bool hex = false;
        switch (c) {
            case u'"': escape = "\\\""; break;
            case u'\\': escape = "\\\\"; break;
            case u'\b': escape = "\\b"; break;
            case u'\f': escape = "\\f"; break;
            case u'\n': escape = "\\n"; break;
            case u'\r': escape = "\\r"; break;
            case u'\t': escape = "\\t"; break;
            default:
                if (c < 0x20) {
                    hex = true;
                } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
                    ++i;   // a whole pair stays as it is
                } else if (c >= 0xD800 && c <= 0xDFFF) {
                    // A lone surrogate is escaped, so that the text stays valid once encoded as UTF-8.
                    hex = true;
                }
                break;
        }
        if (escape == nullptr && !hex)
            continue;
        ioText.AppendUniChars(p + runStart, i - runStart);
        runStart = i + 1;
        if (escape != nullptr) {
            ioText.AppendCString(escape);
        } else {
            char buffer[7] = {'\\', 'u', kHex[(c >> 12) & 0xF], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF], kHex[c & 0xF], 0};
            ioText.AppendCString(buffer);
        }
    }
    ioText.AppendUniChars(p + runStart, length - runStart);
    ioText.AppendChar('"');
}

void VJSONWriter::AppendNumber(Real inNumber, VString& ioText)
{
    if (!std::isfinite(inNumber)) {
        ioText.AppendString(VJSONValue::sNullString);
        return;
    }
    if (inNumber == 0) {
        ioText.AppendCString(std::signbit(inNumber) ? "-0" : "0");
        return;
    }
    // 1. The shortest digits that read back as the same double, in scientific form.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), inNumber, std::chars_format::scientific);
    *result.ptr = 0;
    const char* p = buffer;
    bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[32];
    int k = 0;
    for (; *p != 0 && *p != 'e'; ++p) {
        if (*p != '.')
            digits[k++] = *p;
    }
    int exponent = std::atoi(p + 1);
    // 2. Laid out as scripts write numbers: plain digits while the decimal point stays within 21
    //    places, an exponent beyond. n is the position of the decimal point after the first digit.
    int n = exponent + 1;
    char out[64];
    int o = 0;
    if (negative)
        out[o++] = '-';
    if (k <= n && n <= 21) {
        for (int i = 0; i < k; ++i)
            out[o++] = digits[i];
        for (int i = k; i < n; ++i)
            out[o++] = '0';
    } else if (0 < n && n <= 21) {
        for (int i = 0; i < k; ++i) {
            if (i == n)
                out[o++] = '.';
            out[o++] = digits[i];
        }
    } else if (-6 < n && n <= 0) {
        out[o++] = '0';
        out[o++] = '.';
        for (int i = n; i < 0; ++i)
            out[o++] = '0';
        for (int i = 0; i < k; ++i)
            out[o++] = digits[i];
    } else {
        out[o++] = digits[0];
        if (k > 1) {
            out[o++] = '.';
            for (int i = 1; i < k; ++i)
                out[o++] = digits[i];
        }
        out[o++] = 'e';
        out[o++] = n - 1 < 0 ? '-' : '+';
        auto e = std::to_chars(out + o, out + sizeof(out), std::abs(n - 1));
        o = int(e.ptr - out);
    }
    out[o] = 0;
    ioText.AppendCString(out);
}

void VJSONWriter::AppendDate(sLONG8 inMilliseconds, uLONG inOptions, VString& ioText)
{
    JSONAppendDate(inMilliseconds, (inOptions & JSON_DatesInLocalTime) != 0, (inOptions & JSON_DatesAsDateOnly) != 0,
                   ioText);
}

VError VJSONWriter::_Enter(const void* inContainer)
{
    return JSONEnterContainer(fOpen, inContainer);
}

void VJSONWriter::_Leave()
{
    fOpen.pop_back();
}

VError VJSONWriter::_AppendValue(const VJSONValue& inValue, VString& ioText)
{
    switch (inValue.GetType()) {
        case JSON_undefined:
            ioText.AppendString(fLevel == 0 ? VJSONValue::sUndefinedString : VJSONValue::sNullString);
            return VE_OK;
        case JSON_null: ioText.AppendString(VJSONValue::sNullString); return VE_OK;
        case JSON_true: ioText.AppendString(VJSONValue::sTrueString); return VE_OK;
        case JSON_false: ioText.AppendString(VJSONValue::sFalseString); return VE_OK;
        case JSON_number: AppendNumber(inValue.GetNumber(), ioText); return VE_OK;
        case JSON_string:
            if (fLevel == 0 && (fOptions & JSON_WithQuotes) == 0)
                ioText.AppendString(inValue.GetStringRef());
            else
                AppendQuotedString(inValue.GetStringRef(), ioText);
            return VE_OK;
        case JSON_date: {
            VString date;
            GetJSONDate(inValue.GetDate(), date);
            ioText.AppendString(date);
            return VE_OK;
        }
        case JSON_object:
            if (inValue.GetObject() == nullptr) {
                ioText.AppendString(VJSONValue::sNullString);
                return VE_OK;
            }
            return _AppendObject(inValue.GetObject(), ioText);
        case JSON_array:
            if (inValue.GetArray() == nullptr) {
                ioText.AppendString(VJSONValue::sNullString);
                return VE_OK;
            }
            return _AppendArray(inValue.GetArray(), ioText);
    }
    return VE_OK;
}

VError VJSONWriter::_AppendObject(const VJSONObject* inObject, VString& ioText)
{
    VError error = _Enter(inObject);
    if (error != VE_OK)
        return error;
    bool done = false;
    if (IJSONObject* impl = inObject->GetImpl()) {
        VString text;
        VError implError = VE_OK;
        sLONG result = impl->IJSON_Stringify(inObject, *this, text, implError);
        if (result == kJSONObject_Done) {
            ioText.AppendString(text);
            done = true;
        } else if (result == kJSONObject_Failed) {
            error = implError != VE_OK ? implError : vThrowError(VE_JSON_CUSTOM_OBJECT_FAILED);
        }
    }
    if (!done && error == VE_OK) {
        // An object on an implementation may serve other properties than its own.
        std::vector<VString> names;
        if (inObject->GetImpl() != nullptr)
            inObject->GetPropertyNames(names);
        const bool own = inObject->GetImpl() == nullptr;
        const size_t count = own ? size_t(inObject->GetPropertyCount()) : names.size();
        ioText.AppendChar('{');
        IncrementLevel();
        bool first = true;
        for (size_t i = 0; i < count && error == VE_OK; ++i) {
            VJSONValue fetched;
            if (!own)
                fetched = inObject->GetProperty(names[i]);
            const VJSONValue& value = own ? inObject->GetPropertyValueAt(VIndex(i)) : fetched;
            if (value.IsUndefined())
                continue;
            if (!first)
                ioText.AppendChar(',');
            first = false;
            AppendIndent(ioText);
            AppendQuotedString(own ? inObject->GetPropertyNameAt(VIndex(i)) : names[i], ioText);
            ioText.AppendCString(IsPretty() ? ": " : ":");
            error = _AppendValue(value, ioText);
        }
        DecrementLevel();
        if (!first)
            AppendIndent(ioText);
        ioText.AppendChar('}');
    }
    _Leave();
    return error;
}

VError VJSONWriter::_AppendArray(const VJSONArray* inArray, VString& ioText)
{
    VError error = _Enter(inArray);
    if (error != VE_OK)
        return error;
    const size_t count = inArray->GetCount();
    ioText.AppendChar('[');
    IncrementLevel();
    for (size_t i = 0; i < count && error == VE_OK; ++i) {
        if (i > 0)
            ioText.AppendChar(',');
        AppendIndent(ioText);
        error = _AppendValue(inArray->GetAt(i), ioText);
    }
    DecrementLevel();
    if (count > 0)
        AppendIndent(ioText);
    ioText.AppendChar(']');
    _Leave();
    return error;
}

}  // namespace qov
