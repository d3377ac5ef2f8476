// The language's JSON writer: JSON text of language values.
#include "language/values/VJSONWriterZq.h"

#include <cstring>
#include <ctime>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/text/LegacyCodePage.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ArrayValues.h"
#include "language/values/UnicodeText.h"
#include "language/values/VZqPointer.h"
#include "language/values/ValueAssign.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/values/VTime.h"

namespace {

constexpr qov::VError kWriterNoJSONForKind = qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, 3);
constexpr qov::VError kWriterCannotReadText = qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, 100);
constexpr qov::VError kWriterJoinFailed = qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, 107);

}  // namespace

VJSONWriterZq::VJSONWriterZq(VDBLanguageContext* context, qov::uLONG options, bool datesInLocalTime)
    : qov::VJSONWriter(options), fContext(context), fDatesInLocalTime(datesInLocalTime)
{
}

void VJSONWriterZq::_AppendDate(const datum& date, qov::VString& outText) const
{
    qov::VTime time;
    if (fDatesInLocalTime) {
        std::tm parts{};
        parts.tm_year = date.year - 1900;
        parts.tm_mon = date.month - 1;
        parts.tm_mday = date.day;
        parts.tm_isdst = -1;
        time.FromMilliseconds(int64_t(std::mktime(&parts)) * 1000);
    } else {
        time.FromUTCTime(date.year, date.month, date.day);
    }
    qov::VString text;
    time.GetJSONString(text);
    GetJSONString(text, outText);
}

void VJSONWriterZq::_AppendTime(int32_t seconds, qov::VString& outText) const
{
    const bool milliseconds = fContext != nullptr && fContext->GetRoot() != nullptr &&
                              fContext->GetRoot()->TimesInMilliseconds();
    outText.Clear();
    outText.AppendLong8(milliseconds ? int64_t(seconds) * 1000 : int64_t(seconds));
}

qov::VError VJSONWriterZq::_StringifyElement(const champvar& array, int32_t n, qov::VString& outText)
{
    champvar element;
    bool mustFree = false;
    if (GetArrayCVElem(array, n, -1, element, mustFree, false) != 0)
        return qov::vThrowError(kWriterNoJSONForKind);
    qov::VError err = qov::VE_OK;
    if (element.typ == kCV_Object && element.object == nullptr) {
        outText = qov::VJSONValue::sUndefinedString;
    } else if (element.typ == kCV_Text || element.typ == kCV_FixedString || element.typ == kCV_UnicodeText) {
        // Texts inside an array are always quoted, whatever the writer's options.
        qov::VString string;
        bool ok = true;
        if (element.typ == kCV_UnicodeText) {
            UnicodeText_ToString(element.unicode, string);
        } else {
            int32_t length = 0;
            const uint8_t* bytes = GetLegacyStringBytes(element, length);
            ok = length == 0 || MacStringToVString(bytes, length, string);
        }
        if (ok)
            AppendQuotedString(string, outText);
        else
            err = qov::vThrowError(kWriterCannotReadText);
    } else
        err = StringifyCV(element, outText);
    if (mustFree)
        DisposeCV(element);
    return err;
}

qov::VError VJSONWriterZq::StringifyCV(const champvar& value, qov::VString& outText)
{
    outText.Clear();
    switch (value.typ) {
        case kCV_ShortString:
        case kCV_Text:
        case kCV_FixedString:
        case kCV_UnicodeText: {
            qov::VString string;
            bool ok = true;
            if (value.typ == kCV_UnicodeText) {
                UnicodeText_ToString(value.unicode, string);
            } else {
                int32_t length = 0;
                const uint8_t* bytes = GetLegacyStringBytes(value, length);
                ok = length == 0 || MacStringToVString(bytes, length, string);
            }
            if (!ok)
                return qov::vThrowError(kWriterCannotReadText);
            GetJSONString(string, outText);
            return qov::VE_OK;
        }
        case kCV_Real: AppendNumber(value.real, outText); return qov::VE_OK;
        case kCV_Date: _AppendDate(value.date, outText); return qov::VE_OK;
        case kCV_Boolean:
            outText = value.boolean ? qov::VJSONValue::sTrueString : qov::VJSONValue::sFalseString;
            return qov::VE_OK;
        case kCV_Integer: outText.AppendLong(value.integer); return qov::VE_OK;
        case kCV_LongInt: outText.AppendLong(value.longint); return qov::VE_OK;
        case kCV_Long8: outText.AppendLong8(value.long8); return qov::VE_OK;
        case kCV_Time: _AppendTime(value.time, outText); return qov::VE_OK;
        case kCV_LegacyPointer: {
            pointeurrec record;
            if (value.pointerRecord != nullptr)
                std::memcpy(&record, *value.pointerRecord, sizeof record);
            else
                GetNullPointer(record);
            qov::VJSONObject* object = VZqPointer::CreateJSONObject(record);
            const qov::VError err = StringifyObject(object, outText);
            qov::ReleaseRefCountable(&object);
            return err;
        }
        case kCV_Object:
            if (value.object == nullptr) {
                outText = qov::VJSONValue::sUndefinedString;
                return qov::VE_OK;
            }
            return StringifyObject(value.object, outText);
        case kCV_Pointer: {
            qov::VJSONObject* object = value.pointer ? value.pointer->CreateJSONObject() : nullptr;
            const qov::VError err = StringifyObject(object, outText);
            qov::ReleaseRefCountable(&object);
            return err;
        }
        case kCV_Collection:
            if (value.collection == nullptr) {
                outText = qov::VJSONValue::sUndefinedString;
                return qov::VE_OK;
            }
            return StringifyArray(value.collection, outText);
        case kCV_Null: outText = qov::VJSONValue::sNullString; return qov::VE_OK;
        case kCV_RealArray: case kCV_IntegerArray: case kCV_LongArray: case kCV_DateArray: case kCV_TextArray:
        case kCV_LegacyPointerArray: case kCV_StringArray: case kCV_BooleanArray: case kCV_TimeArray:
        case kCV_UnicodeTextArray: case kCV_ObjectArray: case kCV_PointerArray: {
            const int32_t count = value.array.count;
            if (count <= 0) {
                outText = "[]";
                return qov::VE_OK;
            }
            outText.AppendChar('[');
            IncrementLevel();
            qov::VError err = qov::VE_OK;
            for (int32_t i = 1; i <= count && err == qov::VE_OK; ++i) {
                qov::VString element;
                err = _StringifyElement(value, i, element);
                if (err != qov::VE_OK)
                    break;
                if (i > 1)
                    outText.AppendChar(',');
                AppendIndent(outText);
                outText.AppendString(element);
            }
            DecrementLevel();
            if (err != qov::VE_OK) {
                outText.Clear();
                return err;
            }
            AppendIndent(outText);
            outText.AppendChar(']');
            if (outText.IsEmpty())
                return qov::vThrowError(kWriterJoinFailed);
            return qov::VE_OK;
        }
        default: return qov::vThrowError(kWriterNoJSONForKind);
    }
}
