// The text commands: conversion to and from numbers, substrings, searching, case, character codes,
// editing, splitting, keywords and new identifiers.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/MathStringDateCommands.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/Operators.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/ZqErrors.h"
#include "language/text/Dates.h"
#include "language/text/LegacyCodePage.h"
#include "language/text/LegacyInterface.h"
#include "language/text/NumberText.h"
#include "language/values/ArrayElements.h"
#include "language/values/IndexedChars.h"
#include "language/values/NumberFormat.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VUUID.h"
#include "platform/pictor/VPicture.h"

namespace {

// Legacy texts hold at most 32,000 bytes; an insertion stops one byte short of that.
constexpr int32_t kStringMaxInsertedLength = 31999;

const qov::VIntlMgr* StringIntl()
{
    return qov::VIntlMgr::GetCurrent();
}

const qov::VCollator* StringCollator()
{
    const qov::VIntlMgr* intl = StringIntl();
    return intl != nullptr ? intl->GetCollator() : nullptr;
}

bool StringIsStar(runtimezqLink& link, int32_t n)
{
    return IsOperatorArgument(link, n, kOperMultiply);
}

// A text result in the database's mode: a Unicode text, or a new legacy text handle.
void StringReturnText(runtimezqLink& link, const qov::VString& text)
{
    if (ZqIsUnicodeMode(link.GetContext())) {
        returnString(link, text);
        return;
    }
    Handle handle = nullptr;
    if (VStringToZqTextHandle(text, handle) != 0) {
        procerr(link.fBlock, 110, kErrMemory);
        return;
    }
    returnMacTextHandle(link, handle, true);
}

qov::VString StringParam(runtimezqLink& link, int32_t n)
{
    qov::VString text;
    GetStringParam(link, n, text);
    return text;
}

// --- Number to text

void StringOfReal(runtimezqLink& link, double x)
{
    qov::VString text;
    if (link.fCount < 2) {
        strreel(nullptr, x, text, false);
        StringReturnText(link, text);
        return;
    }
    qov::VString format = StringParam(link, 2);
    transformat(GetZqFormatSource(), format, kCV_Undefined);
    if (format.EqualToStringRaw(qov::VString("&xml"))) {
        qov::VReal::RealToXMLString(x, text);
    } else {
        strreel(nullptr, x, text, false);
        TransUsing(GetZqFormatSource(), text, format, &x);
    }
    StringReturnText(link, text);
}

}  // namespace

void do_chaine(runtimezqLink& link)
{
    champvar value;
    if (!GetArgumentValue(link, 1, value))
        return;
    qov::VString text;
    switch (value.typ) {
        case kCV_ShortString: case kCV_Text: case kCV_FixedString: case kCV_UnicodeText:
            ReturnValue(link, value);
            break;
        case kCV_Real:
            StringOfReal(link, value.real);
            break;
        case kCV_Integer: case kCV_LongInt: case kCV_Long8: {
            int64_t number = 0;
            CVToLong8(value, number, false);
            text.FromCString(std::to_string(number).c_str());
            if (link.fCount >= 2) {
                qov::VString format = StringParam(link, 2);
                transformat(GetZqFormatSource(), format, kCV_Undefined);
                TransUsing(GetZqFormatSource(), text, format, nullptr);
            }
            StringReturnText(link, text);
            break;
        }
        case kCV_Date: {
            const int16_t format = link.fCount >= 2 ? GetShortParam(link, 2) : int16_t(1);
            const int32_t seconds = link.fCount >= 3 ? GetTimeParam(link, 3) : 0;
            FormatZqDate(value.date, seconds, format, text);
            StringReturnText(link, text);
            break;
        }
        case kCV_Time: {
            const int16_t format = link.fCount >= 2 ? GetShortParam(link, 2) : int16_t(1);
            FormatVDuration(qov::VDuration(int64_t(value.time) * 1000), format, text);
            StringReturnText(link, text);
            break;
        }
        case kCV_Boolean:
            gs(text, 50, value.boolean ? 7 : 8);
            if (text.IsEmpty())  // no localization installed
                text = value.boolean ? "True" : "False";
            StringReturnText(link, text);
            break;
        case kCV_Undefined:
            StringReturnText(link, text);
            break;
        case kCV_Null:
            StringReturnText(link, qov::VString("null"));
            break;
        default:
            zsyntax(kErrWrongKind, link);
            break;
    }
    DisposeCV(value);
}
ZQ_COMMAND(do_chaine, kSafe);

void do_num(runtimezqLink& link)
{
    champvar value;
    if (!GetArgumentValue(link, 1, value))
        return;
    double result = 0;
    if (IsAlphaKind(value.typ)) {
        qov::VString text;
        CVToString(value, text);
        qov::UniChar separator = 0;
        if (link.fCount >= 2 && IsAlphaKind(GetParamKind(link, 2))) {
            const qov::VString given = StringParam(link, 2);
            if (!given.IsEmpty())
                separator = given.GetCPointer()[0];
        }
        result = EvalReal(text, separator);
    } else if (value.typ == kCV_Boolean) {
        result = value.boolean ? 1 : 0;
    } else if (value.typ == kCV_Undefined) {
        result = 0;
    } else if (!IsNumericalKind(value.typ) || !CVToReal(value, result, false)) {
        result = 0;
        zsyntax(kErrWrongKind, link);
    }
    DisposeCV(value);
    returnReal(link, result);
}
ZQ_COMMAND(do_num, kSafe);

void do_sous_chaine(runtimezqLink& link)
{
    const qov::VString text = StringParam(link, 1);
    const int32_t length = text.GetLength();
    int32_t start = GetLongParam(link, 2);
    int32_t count = link.fCount >= 3 ? GetLongParam(link, 3) : length;
    if (start < 1)
        start = 1;
    if (count > length - start + 1)
        count = length - start + 1;
    qov::VString result;
    if (length >= start && count > 0)
        text.GetSubString(start, count, result);
    StringReturnText(link, result);
}
ZQ_COMMAND(do_sous_chaine, kSafe);

void do_majminus(runtimezqLink& link)
{
    qov::VString text = StringParam(link, 1);
    const bool keepAccents = link.fCount >= 2 && StringIsStar(link, 2);
    const qov::VIntlMgr* intl = StringIntl();
    if (intl != nullptr)
        intl->ToUpperLowerCase(text, link.fCommand == 13, !keepAccents);
    StringReturnText(link, text);
}
ZQ_COMMAND(do_majminus, kSafe);

void do_position(runtimezqLink& link)
{
    bool star = false;
    int32_t start = 1;
    int32_t lengthArgument = 0;
    if (link.fCount >= 3) {
        if (StringIsStar(link, 3)) {
            star = true;
        } else {
            start = GetLongParam(link, 3);
            if (link.fCount >= 4) {
                if (StringIsStar(link, 4)) {
                    star = true;
                } else {
                    lengthArgument = 4;
                    star = link.fCount >= 5 && StringIsStar(link, 5);
                }
            }
        }
    }
    const qov::VString find = StringParam(link, 1);
    const qov::VString text = StringParam(link, 2);
    if (find.IsEmpty() || text.IsEmpty()) {
        returnLong(link, 0);
        return;
    }
    if (start < 1)
        start = 1;
    qov::VIndex position = 0;
    qov::VIndex found = 0;
    if (text.GetLength() >= start) {
        if (star) {
            position = find.GetLength() == 1 ? text.FindUniChar(find.GetCPointer()[0], start)
                                             : text.FindRawString(find, start);
            found = position > 0 ? find.GetLength() : 0;
        } else if (const qov::VCollator* collator = StringCollator()) {
            position = collator->FindString(text.GetCPointer(), text.GetLength(), start, find.GetCPointer(),
                                            find.GetLength(), false, &found);
            if (position == 0)
                found = 0;
        }
    }
    if (lengthArgument != 0)
        SetLongParam(link, lengthArgument, found);
    returnLong(link, position);
}
ZQ_COMMAND(do_position, kSafe);

void do_longueur(runtimezqLink& link)
{
    champvar value;
    if (!GetArgumentValue(link, 1, value))
        return;
    int32_t length = 0;
    const int16_t status = GetCVCharLength(value, length, ZqIsUnicodeMode(link.GetContext()));
    DisposeCV(value);
    if (ReportDataSourceError(link.fBlock, status, kCV_UnicodeText, 0))
        returnLong(link, length);
}
ZQ_COMMAND(do_longueur, kSafe);

void do_carac(runtimezqLink& link)
{
    const int32_t code = GetLongParam(link, 1);
    if (ZqIsUnicodeMode(link.GetContext())) {
        qov::VString text;
        if (code >= 0 && code <= 65533)
            text.FromUniChar(qov::UniChar(code));
        returnString(link, text);
        return;
    }
    // Single-byte legacy code page: one byte for codes below 256.
    Handle handle = nullptr;
    if (code >= 0 && code < 256) {
        handle = nouvhandle(1);
        if (handle == nullptr) {
            procerr(link.fBlock, 110, kErrMemory);
            return;
        }
        **handle = char(code);
    }
    returnMacTextHandle(link, handle, true);
}
ZQ_COMMAND(do_carac, kSafe);

void do_ascii(runtimezqLink& link)
{
    champvar value;
    if (!GetArgumentValue(link, 1, value))
        return;
    int32_t code = 0;
    if (value.typ == kCV_UnicodeText || ZqIsUnicodeMode(link.GetContext())) {
        qov::VString text;
        CVToString(value, text);
        code = text.IsEmpty() ? 0 : int32_t(text.GetCPointer()[0]);
    } else {
        int32_t length = 0;
        const uint8_t* bytes = GetLegacyStringBytes(value, length);
        if (bytes != nullptr && length > 0)
            code = int32_t(firstAsciiDoubleByteValue(bytes, std::min<int32_t>(length, 16)));
    }
    DisposeCV(value);
    returnLong(link, code);
}
ZQ_COMMAND(do_ascii, kSafe);

void do_insertstring(runtimezqLink& link)
{
    qov::VString source = StringParam(link, 1);
    const qov::VString inserted = StringParam(link, 2);
    int32_t position = GetLongParam(link, 3);
    if (!inserted.IsEmpty() && !inserted.IsNull()) {
        const bool fits = ZqIsUnicodeMode(link.GetContext()) ||
                          source.GetLength() + inserted.GetLength() <= kStringMaxInsertedLength;
        if (fits) {
            if (position > source.GetLength())
                source += inserted;
            else
                source.Insert(inserted, position < 1 ? 1 : position);
        }
    }
    StringReturnText(link, source);
}
ZQ_COMMAND(do_insertstring, kSafe);

void do_deletestring(runtimezqLink& link)
{
    qov::VString source = StringParam(link, 1);
    int32_t start = GetLongParam(link, 2);
    int32_t count = GetLongParam(link, 3);
    const int32_t length = source.GetLength();
    if (start < 1)
        start = 1;
    else if (start > length)
        start = length + 1;
    if (length >= start) {
        if (count < 0)
            count = 0;
        count = std::min(count, length - start + 1);
        if (count > 0)
            source.Remove(start, count);
    }
    StringReturnText(link, source);
}
ZQ_COMMAND(do_deletestring, kSafe);

void do_replacestring(runtimezqLink& link)
{
    qov::VString source = StringParam(link, 1);
    const qov::VString find = StringParam(link, 2);
    const qov::VString replacement = StringParam(link, 3);
    bool star = false;
    int32_t count = qov::MaxLongInt;
    if (link.fCount >= 4) {
        if (StringIsStar(link, 4)) {
            star = true;
        } else {
            count = GetLongParam(link, 4);
            star = link.fCount >= 5 && StringIsStar(link, 5);
        }
    }
    if (!find.IsEmpty() && find.GetLength() <= source.GetLength() && count > 0) {
        if (star)
            source.ExchangeRawString(find, replacement, 1, count);
        else
            source.Exchange(find, replacement, 1, count, false, const_cast<qov::VCollator*>(StringCollator()));
    }
    StringReturnText(link, source);
}
ZQ_COMMAND(do_replacestring, kSafe);

void do_changechar(runtimezqLink& link)
{
    qov::VString source = StringParam(link, 1);
    const qov::VString characters = StringParam(link, 2);
    const int32_t position = GetLongParam(link, 3);
    if (position > 0 && position <= source.GetLength() && !characters.IsEmpty()) {
        const int32_t count = std::min(characters.GetLength(), source.GetLength() - position + 1);
        source.Replace(characters.GetSubString(1, count), position, count);
    }
    StringReturnText(link, source);
}
ZQ_COMMAND(do_changechar, kSafe);

void do_convertcase(runtimezqLink& link)
{
    if (ZqIsUnicodeMode(link.GetContext()))
        returnString(link, StringParam(link, 1));
    else
        returnMacTextHandle(link, nullptr, true);
}
ZQ_COMMAND(do_convertcase, kMainOnly);

void do_SplitString(runtimezqLink& link)
{
    const qov::VString text = StringParam(link, 1);
    const qov::VString separator = StringParam(link, 2);
    const int32_t options = link.fCount >= 3 ? GetLongParam(link, 3) : 0;
    std::vector<qov::VString> parts;
    if (separator.IsEmpty() || separator.IsNull()) {
        for (qov::UniChar c : text.View())
            parts.emplace_back(&c, 1);
    } else {
        text.GetSubStrings(separator, parts, (options & 1) == 0, (options & 2) != 0, (options & 8) != 0);
    }
    qov::VJSONArray* array = new qov::VJSONArray(false);
    for (const qov::VString& part : parts)
        array->Push(qov::VJSONValue(part));
    returnJSONArray(link, array);
    array->Release();
}
ZQ_COMMAND(do_SplitString, kSafe);

namespace {

// Fills the text array of argument 2 with the words of the text; with the star a word already in
// the array (by the language's comparison) is not added again.
void StringGetKeywords(runtimezqLink& link, const qov::VString& text)
{
    const bool unique = link.fCount >= 3 && StringIsStar(link, 3);
    const uint8_t currentKind = GetParamKind(link, 2);
    const uint8_t kind = ZqIsUnicodeMode(link.GetContext()) ? kCV_UnicodeTextArray : kCV_TextArray;
    if (currentKind != kCV_Undefined && currentKind != kCV_UnicodeTextArray && currentKind != kCV_TextArray) {
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kind, 0);
        return;
    }
    std::vector<std::pair<qov::VIndex, qov::VIndex>> bounds;
    if (const qov::VIntlMgr* intl = StringIntl())
        intl->GetWordBoundariesWithOptions(text, bounds, intl->GetOptions());
    std::vector<qov::VString> words;
    const qov::VCollator* collator = StringCollator();
    std::unordered_multimap<uint32_t, size_t> seen;
    for (const auto& [start, length] : bounds) {
        qov::VString word = text.GetSubString(start, length);
        if (unique) {
            const uint32_t hash = collator != nullptr ? collator->GetHashValue(word.GetCPointer(), word.GetLength())
                                                      : word.GetHashValueRaw();
            bool known = false;
            auto range = seen.equal_range(hash);
            for (auto it = range.first; it != range.second && !known; ++it)
                known = collator != nullptr ? collator->EqualString(words[it->second], word, false)
                                            : words[it->second].EqualToStringRaw(word);
            if (known)
                continue;
            seen.emplace(hash, words.size());
        }
        words.push_back(std::move(word));
    }
    champvar array;
    const int16_t status = NewArray(array, kind, 0, int32_t(words.size()));
    if (!ReportDataSourceError(link.fBlock, status, kind, 62))
        return;
    for (size_t i = 0; i < words.size(); ++i) {
        champvar element;
        if (kind == kCV_UnicodeTextArray) {
            VStringToCV(words[i], element);
        } else {
            element.typ = kCV_Text;
            element.flags = 0;
            element.text.length = 0;
            element.text.handle = nullptr;
            Handle handle = nullptr;
            VStringToZqTextHandle(words[i], handle);
            ccrecord_FromHandle(handle, element.text);
        }
        SetArrayCVElem(array, int32_t(i) + 1, element);
        DisposeCV(element);
    }
    SetValueParam(link, 2, array);
    DisposeCV(array);
}

}  // namespace

void do_GetTextKeywords(runtimezqLink& link)
{
    StringGetKeywords(link, StringParam(link, 1));
}
ZQ_COMMAND(do_GetTextKeywords, kSafe);

void do_GetPictureKeywords(runtimezqLink& link)
{
    StCV value;
    if (!GetArgumentValue(link, 1, *value))
        return;
    qov::VString keywords;
    if (value->typ == kCV_Picture) {
        if (value->picture != nullptr)
            keywords = value->picture->GetKeywords();
    } else if (value->typ != kCV_Undefined) {
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Picture, 0);
        return;
    }
    StringGetKeywords(link, keywords);
}
ZQ_COMMAND(do_GetPictureKeywords, kSafe);

void do_NewUUID(runtimezqLink& link)
{
    qov::VString text;
    qov::VUUID(true).GetString(text);
    StringReturnText(link, text);
}
ZQ_COMMAND(do_NewUUID, kSafe);
