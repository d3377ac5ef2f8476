// The operators: one binary operator over every pair of value kinds.
//
// do_oper works in five steps:
//   1. the result becomes undefined, the case "not handled", the error 0;
//   2. the right operand is negated in place when asked;
//   3. an undefined left operand with "*" loads the right operand (the evaluator starts every
//      expression with an undefined accumulator and a pending "*");
//   4. the bit operators read reals as long integers rounded to nearest;
//   5. dispatch on the left kind, then on the right kind; a case nobody takes is error 15.
// Converted operands live in temporaries of do_oper's own frame, freed before it returns.
#include "language/interpreter/Operators.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/text/LanguageDates.h"
#include "language/text/LanguageRounding.h"
#include "language/text/LegacyCodePage.h"
#include "language/text/WordSearch.h"
#include "language/values/CVToVValue.h"
#include "language/values/LegacyCompare.h"
#include "language/values/UnicodeText.h"
#include "language/values/VZqPointer.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VPicture.h"

namespace {

struct do_operLink {
    bool notHandled;
    champvar* saved;
    int16_t error;
    champvar* left;
    champvar* right;
    uint8_t op;
    champvar* result;
    VDBLanguageContext* context;
};

inline double OperEpsilon(const do_operLink& link)
{
    if (link.context && link.context->GetRoot())
        return link.context->GetRoot()->GetEpsilon();
    return 1e-6;
}

inline bool OperIsNumber(uint8_t kind)
{
    return kind == kCV_Real || kind == kCV_LongInt || kind == kCV_Long8;
}

inline bool OperIsString(uint8_t kind)
{
    return kind == kCV_Text || kind == kCV_FixedString || kind == kCV_UnicodeText;
}

inline bool OperIsBitOperator(uint8_t op)
{
    return op == kOperAnd || op == kOperOr || op == kOperXor || (op >= kOperShiftRight && op <= kOperBitTest);
}

inline void OperSetBoolean(do_operLink& link, bool value)
{
    link.result->typ = kCV_Boolean;
    link.result->boolean = value ? 1 : 0;
}

inline void OperSetReal(do_operLink& link, double value)
{
    link.result->typ = kCV_Real;
    link.result->real = value;
}

inline double OperAsReal(const champvar& value)
{
    switch (value.typ) {
        case kCV_Real: return value.real;
        case kCV_LongInt: return value.longint;
        case kCV_Long8: return double(value.long8);
        case kCV_Time: return value.time;
        default: return 0;
    }
}

// Replaces an operand of kind 9 or 25 by a real temporary.
void OperToReal(champvar*& operand, champvar& temporary)
{
    temporary.typ = kCV_Real;
    temporary.flags = 0;
    temporary.real = OperAsReal(*operand);
    operand = &temporary;
}

// "=" and "#" of a comparison result that is "equal" or not; other operators stay not handled.
void OperEqualityOnly(do_operLink& link, bool equal)
{
    if (link.op == kOperEqual) {
        OperSetBoolean(link, equal);
        link.notHandled = false;
    } else if (link.op == kOperNotEqual) {
        OperSetBoolean(link, !equal);
        link.notHandled = false;
    }
}

// Two pointers, "=" and "#": whether they designate the same thing. Legacy pointer records are
// read as pointers; a right side that is no pointer leaves the case not handled.
void OperPointers(do_operLink& link)
{
    if (link.left->typ == kCV_Pointer && link.right->typ == kCV_Pointer) {
        OperEqualityOnly(link, VZqPointer::Equal(link.context, link.left->pointer, link.right->pointer));
        return;
    }
    VZqPointer* left = nullptr;
    VZqPointer* right = nullptr;
    if (CVToPointer(*link.left, left) && CVToPointer(*link.right, right))
        OperEqualityOnly(link, VZqPointer::Equal(link.context, left, right));
    qov::ReleaseRefCountable(&left);
    qov::ReleaseRefCountable(&right);
}

// A left string, number, date, time, boolean or blob against null: never equal.
void OperNullComparison(do_operLink& link)
{
    OperEqualityOnly(link, false);
}

// ---------------------------------------------------------------------------------------------
// Numbers

void OperLongTable(do_operLink& link)
{
    link.notHandled = false;
    const int32_t l = link.left->longint;
    const int32_t r = link.right->longint;
    if (do_oper_longs(l, r, link.op, *link.result))
        return;
    const uint32_t ul = uint32_t(l), ur = uint32_t(r);
    champvar& result = *link.result;
    auto setLong = [&](uint32_t v) {
        result.typ = kCV_LongInt;
        result.longint = int32_t(v);
    };
    switch (link.op) {
        case kOperPower: OperSetReal(link, XpwrY(l, r)); break;
        // A count or bit number above 31 (compared as signed) gives 0, leaves left, or false; one
        // of 31 or less, negative ones included, is used modulo 32.
        case kOperShiftRight: setLong(r > 31 ? 0 : ul >> (ur & 31)); break;
        case kOperShiftLeft: setLong(r > 31 ? 0 : ul << (ur & 31)); break;
        case kOperBitSet: setLong(r > 31 ? ul : ul | (1u << (ur & 31))); break;
        case kOperBitClear: setLong(r > 31 ? ul : ul & ~(1u << (ur & 31))); break;
        case kOperBitTest: OperSetBoolean(link, r > 31 ? false : ((ul >> (ur & 31)) & 1) != 0); break;
        default: link.error = kErrOperatorOnNumbers; break;
    }
}

void OperLong8Table(do_operLink& link, int64_t l, int64_t r)
{
    link.notHandled = false;
    const uint64_t ul = uint64_t(l), ur = uint64_t(r);
    champvar& result = *link.result;
    auto setLong8 = [&](uint64_t v) {
        result.typ = kCV_Long8;
        result.long8 = int64_t(v);
    };
    const bool overflowingDivision = l == std::numeric_limits<int64_t>::min() && r == -1;
    switch (link.op) {
        case kOperPlus: setLong8(ul + ur); break;
        case kOperMinus: setLong8(ul - ur); break;
        case kOperMultiply: setLong8(ul * ur); break;
        case kOperDivide: OperSetReal(link, double(l) / double(r)); break;
        case kOperLess: OperSetBoolean(link, l < r); break;
        case kOperGreater: OperSetBoolean(link, l > r); break;
        case kOperEqual: OperSetBoolean(link, l == r); break;
        case kOperNotEqual: OperSetBoolean(link, l != r); break;
        case kOperLessOrEqual: OperSetBoolean(link, l <= r); break;
        case kOperGreaterOrEqual: OperSetBoolean(link, l >= r); break;
        case kOperPower: OperSetReal(link, XpwrY(double(l), double(r))); break;
        case kOperIntegerDivide: setLong8(r == 0 ? 0 : overflowingDivision ? ul : uint64_t(l / r)); break;
        case kOperModulo: setLong8(r == 0 || overflowingDivision ? 0 : uint64_t(l % r)); break;
        default: link.error = kErrOperatorOnNumbers; break;
    }
}


void OperRealTable(do_operLink& link, double l, double r)
{
    link.notHandled = false;
    const double epsilon = OperEpsilon(link);
    const bool equal = std::fabs(l - r) <= epsilon;  // false for NaN
    switch (link.op) {
        case kOperPlus: OperSetReal(link, l + r); break;
        case kOperMinus: OperSetReal(link, l - r); break;
        case kOperMultiply: OperSetReal(link, l * r); break;
        case kOperDivide: OperSetReal(link, l / r); break;
        case kOperLess: OperSetBoolean(link, r - l > epsilon); break;
        case kOperGreater: OperSetBoolean(link, l - r > epsilon); break;
        case kOperEqual: OperSetBoolean(link, equal); break;
        case kOperNotEqual: OperSetBoolean(link, !equal); break;
        case kOperLessOrEqual: OperSetBoolean(link, equal || r - l > epsilon); break;
        case kOperGreaterOrEqual: OperSetBoolean(link, equal || l - r > epsilon); break;
        case kOperPower: OperSetReal(link, XpwrY(l, r)); break;
        case kOperIntegerDivide: OperSetReal(link, std::floor(l / r)); break;
        case kOperModulo: OperSetReal(link, OperRealModulo(l, r)); break;
        default: link.error = kErrOperatorOnNumbers; break;
    }
}

// ---------------------------------------------------------------------------------------------
// Strings

void do_oper_mulquelq(champvar& result, int32_t n, const uint8_t* bytes, int32_t length)
{
    result.typ = kCV_Text;
    result.text.handle = nullptr;
    result.text.length = 0;
    if (n > 0 && length > 0 && int64_t(length) * n > kMaxLegacyTextLength)
        n = kMaxLegacyTextLength / length;
    if (length <= 0 || n <= 0)
        return;
    Handle handle = nouvhandle(length * n);
    if (handle == nullptr)
        return;
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(*handle + int64_t(i) * length, bytes, size_t(length));
    ccrecord_FromHandle(handle, result.text);
}

void do_oper_mulunicode(champvar& result, int32_t n, const qov::UniChar* units, int32_t length)
{
    result.typ = kCV_UnicodeText;
    UnicodeText_Init(result.unicode);
    if (n > 0 && length > 0 && int64_t(length) * n >= (int64_t(1) << 31))
        n = qov::MaxLongInt / length;
    if (length <= 0 || n <= 0)
        return;
    // A copy of the source first: the units may live in a buffer the result replaces.
    const std::u16string piece(units, size_t(length));
    qov::UniChar* out = nullptr;
    ZqUnicodeText text;
    if (!UnicodeText_InitWithLength(text, length * n, &out))
        return;
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(out + int64_t(i) * length, piece.data(), size_t(length) * sizeof(qov::UniChar));
    text.fTag = result.unicode.fTag;
    result.unicode = text;
}

void oper_quelqreel(do_operLink& link)
{
    if (link.op != kOperMultiply)
        return;  // not handled
    link.notHandled = false;
    champvar* text = link.left;
    champvar* number = link.right;
    if (OperIsNumber(text->typ))
        std::swap(text, number);
    const int32_t n = Num2Longint(OperAsReal(*number));
    if (text->typ == kCV_UnicodeText) {
        do_oper_mulunicode(*link.result, n, UnicodeText_GetChars(text->unicode), text->unicode.fLength);
        return;
    }
    if (ZqIsUnicodeMode(link.context)) {
        qov::VString string;
        CVToString(*text, string);
        do_oper_mulunicode(*link.result, n, string.GetCPointer(), string.GetLength());
        return;
    }
    int32_t length = 0;
    const uint8_t* bytes = GetLegacyStringBytes(*text, length);
    do_oper_mulquelq(*link.result, n, bytes, length);
}

void OperCompareResult(do_operLink& link, int16_t compared)
{
    // compared: 0 equal, 1 left after, 2 left before.
    switch (link.op) {
        case kOperLess: OperSetBoolean(link, compared == 2); break;
        case kOperGreater: OperSetBoolean(link, compared == 1); break;
        case kOperEqual: OperSetBoolean(link, compared == 0); break;
        case kOperNotEqual: OperSetBoolean(link, compared != 0); break;
        case kOperLessOrEqual: OperSetBoolean(link, compared == 0 || compared == 2); break;
        case kOperGreaterOrEqual: OperSetBoolean(link, compared == 0 || compared == 1); break;
        default: link.error = kErrOperatorOnTexts; break;
    }
}

void oper_quelq(do_operLink& link)
{
    link.notHandled = false;
    if (link.op == kOperPlus) {
        int32_t lengthA = 0, lengthB = 0;
        const uint8_t* a = GetLegacyStringBytes(*link.left, lengthA);
        const uint8_t* b = GetLegacyStringBytes(*link.right, lengthB);
        link.result->typ = kCV_Text;
        if (!ccrecord_FromConcat(a, b, lengthA, lengthB, link.result->text)) {
            link.result->text.handle = nullptr;  // an empty text on memory shortage
            link.result->text.length = 0;
        }
        return;
    }
    OperCompareResult(link, relquelq(*link.left, *link.right));
}

void OperUnicodeStrings(do_operLink& link)
{
    link.notHandled = false;
    qov::VString left, right;
    CVToString(*link.left, left);
    CVToString(*link.right, right);
    switch (link.op) {
        case kOperPlus: {
            // Built once at its final size.
            qov::UniChar* out = nullptr;
            link.result->typ = kCV_UnicodeText;
            const int64_t total = int64_t(left.GetLength()) + right.GetLength();
            if (total >= qov::MaxLongInt || !UnicodeText_InitWithLength(link.result->unicode, int32_t(total), &out)) {
                UnicodeText_Init(link.result->unicode);
                return;
            }
            if (out != nullptr) {
                std::memcpy(out, left.GetCPointer(), size_t(left.GetLength()) * sizeof(qov::UniChar));
                std::memcpy(out + left.GetLength(), right.GetCPointer(), size_t(right.GetLength()) * sizeof(qov::UniChar));
            }
            return;
        }
        case kOperLess: case kOperGreater: case kOperLessOrEqual: case kOperGreaterOrEqual: {
            const qov::CompareResult c = left.CompareToString_Like(right, false);
            OperCompareResult(link, c == qov::CR_SMALLER ? 2 : c == qov::CR_BIGGER ? 1 : 0);
            return;
        }
        case kOperEqual: OperSetBoolean(link, left.EqualToString_Like(right, false)); return;
        case kOperNotEqual: OperSetBoolean(link, !left.EqualToString_Like(right, false)); return;
        case kOperModulo: OperSetBoolean(link, FindWord(left, right)); return;
        default: link.error = kErrOperatorOnTexts; return;
    }
}

void OperStrings(do_operLink& link)
{
    if (ZqIsUnicodeMode(link.context) || link.op == kOperModulo) {
        OperUnicodeStrings(link);
        return;
    }
    if (link.left->typ == kCV_FixedString && link.right->typ == kCV_FixedString) {
        link.notHandled = false;
        int32_t lengthA = 0, lengthB = 0;
        const uint8_t* a = GetLegacyStringBytes(*link.left, lengthA);
        const uint8_t* b = GetLegacyStringBytes(*link.right, lengthB);
        if (link.op == kOperPlus) {
            champvar& result = *link.result;
            if (lengthA + lengthB < 256) {
                result.typ = kCV_FixedString;
                result.fixed.maxLength = int16_t(lengthA + lengthB);
                uint8_t pa[256], pb[256];
                pa[0] = uint8_t(lengthA);
                std::memcpy(pa + 1, a, size_t(lengthA));
                pb[0] = uint8_t(lengthB);
                std::memcpy(pb + 1, b, size_t(lengthB));
                p2cConcat(result.fixed.str, 256, pa, pb, -1);
            } else {
                result.typ = kCV_Text;
                if (!ccrecord_FromConcat(a, b, lengthA, lengthB, result.text)) {
                    result.text.handle = nullptr;
                    result.text.length = 0;
                }
            }
            return;
        }
        OperCompareResult(link, CompareStringZq(a, b, lengthA, lengthB, true));
        return;
    }
    if (link.left->typ != kCV_UnicodeText && link.right->typ != kCV_UnicodeText) {
        oper_quelq(link);
        return;
    }
    // Unicode texts meet legacy strings as legacy texts (at most 32,000 bytes).
    champvar temporaries[2];
    champvar* operands[2] = {link.left, link.right};
    for (int i = 0; i < 2; ++i) {
        temporaries[i].typ = kCV_Undefined;
        if (operands[i]->typ != kCV_UnicodeText)
            continue;
        qov::VString text;
        UnicodeText_ToString(operands[i]->unicode, text);
        Handle handle = nullptr;
        temporaries[i].typ = kCV_Text;
        temporaries[i].text = ccrecord{0, nullptr};
        if (VStringToZqTextHandle(text, handle) == 0)
            ccrecord_FromHandle(handle, temporaries[i].text);
        operands[i] = &temporaries[i];
    }
    champvar* savedLeft = link.left;
    champvar* savedRight = link.right;
    link.left = operands[0];
    link.right = operands[1];
    oper_quelq(link);
    link.left = savedLeft;
    link.right = savedRight;
    effcv(temporaries[0]);
    effcv(temporaries[1]);
}

// ---------------------------------------------------------------------------------------------
// Dates and times

void OperDateTable(do_operLink& link)
{
    link.notHandled = false;
    const datum& l = link.left->date;
    const datum& r = link.right->date;
    switch (link.op) {
        case kOperMinus: OperSetReal(link, ConvertDateToDays(l) - ConvertDateToDays(r)); break;
        case kOperEqual: OperSetBoolean(link, egald(l, r)); break;
        case kOperNotEqual: OperSetBoolean(link, !egald(l, r)); break;
        case kOperLess: OperSetBoolean(link, infd(l, r) && !egald(l, r)); break;
        case kOperGreater: OperSetBoolean(link, supd(l, r) && !egald(l, r)); break;
        case kOperLessOrEqual: OperSetBoolean(link, infd(l, r)); break;
        case kOperGreaterOrEqual: OperSetBoolean(link, supd(l, r)); break;
        default: link.error = kErrOperatorOnDates; break;
    }
}

void oper_datereel(do_operLink& link)
{
    if (link.op != kOperPlus && link.op != kOperMinus) {
        link.notHandled = false;
        link.error = kErrOperatorNotHandled;
        return;
    }
    link.notHandled = false;
    champvar* date = link.left;
    champvar* number = link.right;
    // number + date and number - date both act on the date.
    if (date->typ != kCV_Date)
        std::swap(date, number);
    const double x = OperAsReal(*number);
    datum result;
    AddDaysToDate(date->date, link.op == kOperPlus ? x : -x, result);
    link.result->typ = kCV_Date;
    link.result->date = result;
}

void OperTimeTable(do_operLink& link)
{
    link.notHandled = false;
    const int32_t l = link.left->time;
    const int32_t r = link.right->time;
    champvar& result = *link.result;
    auto setTime = [&](uint32_t v) {
        result.typ = kCV_Time;
        result.time = int32_t(v);
    };
    switch (link.op) {
        case kOperPlus: setTime(uint32_t(l) + uint32_t(r)); break;
        case kOperMinus: setTime(uint32_t(l) - uint32_t(r)); break;
        case kOperDivide: OperSetReal(link, double(l) / double(r)); break;
        case kOperMultiply: OperSetReal(link, double(int32_t(uint32_t(l) * uint32_t(r)))); break;
        case kOperLess: OperSetBoolean(link, l < r); break;
        case kOperGreater: OperSetBoolean(link, l > r); break;
        case kOperEqual: OperSetBoolean(link, l == r); break;
        case kOperNotEqual: OperSetBoolean(link, l != r); break;
        case kOperLessOrEqual: OperSetBoolean(link, l <= r); break;
        case kOperGreaterOrEqual: OperSetBoolean(link, l >= r); break;
        case kOperPower: OperSetReal(link, XpwrY(l, r)); break;
        case kOperIntegerDivide: setTime(r == 0 ? 0 : uint32_t(int64_t(l) / r)); break;
        case kOperModulo: setTime(r == 0 ? 0 : uint32_t(int64_t(l) % r)); break;
        default: link.error = kErrOperatorOnNumbers; break;
    }
}

void oper_timereel(do_operLink& link)
{
    link.notHandled = false;
    const double a = OperAsReal(*link.left);
    const double b = OperAsReal(*link.right);
    const double epsilon = OperEpsilon(link);
    switch (link.op) {
        case kOperPlus: OperSetReal(link, a + b); break;
        case kOperMinus: OperSetReal(link, a - b); break;
        case kOperMultiply: OperSetReal(link, a * b); break;
        case kOperDivide: OperSetReal(link, a / b); break;
        case kOperLess: OperSetBoolean(link, a < b); break;
        case kOperGreater: OperSetBoolean(link, a > b); break;
        case kOperLessOrEqual: OperSetBoolean(link, a <= b); break;
        case kOperGreaterOrEqual: OperSetBoolean(link, a >= b); break;
        case kOperEqual: OperSetBoolean(link, std::fabs(a - b) <= epsilon); break;
        case kOperNotEqual: OperSetBoolean(link, !(std::fabs(a - b) <= epsilon)); break;
        case kOperPower: OperSetReal(link, XpwrY(a, b)); break;
        case kOperIntegerDivide: OperSetReal(link, std::floor(a / b)); break;
        case kOperModulo: OperSetReal(link, OperRealModulo(a, b)); break;
        default: link.error = kErrOperatorOnNumbers; break;
    }
}

// ---------------------------------------------------------------------------------------------
// Pictures

inline bool OperPictureIsEmpty(const champvar& value)
{
    return value.picture == nullptr || value.picture->IsNull();
}

void oper_graphreel(do_operLink& link)
{
    const uint8_t op = link.op;
    if (op != kOperPlus && op != kOperMinus && op != kOperDivide && op != kOperMultiply &&
        op != kOperScaleHorizontal && op != kOperScaleVertical)
        return;  // not handled
    link.notHandled = false;
    champvar* picture = link.left;
    champvar* number = link.right;
    if (picture->typ != kCV_Picture)
        std::swap(picture, number);
    link.result->typ = kCV_Picture;
    link.result->picture = nullptr;
    if (picture->picture == nullptr)
        return;
    const float n = float(OperAsReal(*number));
    if (op == kOperMultiply && n == 0) {
        link.result->picture = new qov::VPicture();
        return;
    }
    qov::VAffineTransform built;
    switch (op) {
        case kOperMultiply: built.Scale(n, n, 0); break;
        case kOperScaleHorizontal: built.Scale(n, 1, 0); break;
        case kOperScaleVertical: built.Scale(1, n, 0); break;
        case kOperPlus: built.Translate(n, 0, 0); break;
        case kOperMinus: built.Translate(-n, 0, 0); break;
        default: built.Translate(0, n, 0); break;
    }
    qov::VPicture* result = qov::VPicture::FromVPicture_Retain(*picture->picture, false, false);
    built.Multiply(picture->picture->GetTransform(), 1);  // the built transformation on the left
    result->SetTransform(built);
    link.result->picture = result;
}

void OperPictures(do_operLink& link)
{
    link.notHandled = false;
    const qov::VPicture* a = link.left->picture;
    const qov::VPicture* b = link.right->picture;
    champvar& result = *link.result;
    switch (link.op) {
        case kOperPlus:
        case kOperDivide:
        case kOperAnd: {
            result.typ = kCV_Picture;
            result.picture = nullptr;
            if (a != nullptr && b != nullptr) {
                const qov::sLONG arrangement = link.op == kOperPlus ? 0 : link.op == kOperDivide ? 1 : 2;
                auto* meta = new qov::VPictureData_Meta(*a, *b, arrangement);
                result.picture = new qov::VPicture();
                result.picture->SetData(meta);
                meta->Release();
            } else if (a != nullptr || b != nullptr) {
                result.picture = qov::VPicture::FromVPicture_Retain(a ? *a : *b, false, false);
            }
            return;
        }
        case kOperOr: {
            // The difference of two pictures needs their display data; without it, no picture.
            result.typ = kCV_Picture;
            result.picture = nullptr;
            if (a != nullptr && b != nullptr) {
                qov::VPictureData* left = a->RetainPictDataForDisplay();
                qov::VPictureData* right = b->RetainPictDataForDisplay();
                qov::ReleaseRefCountable(&left);
                qov::ReleaseRefCountable(&right);
            }
            return;
        }
        default:
            link.error = kErrOperatorOnPictures;
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// Dispatch

void OperNumberLeft(do_operLink& link, champvar& temporaryLeft, champvar& temporaryRight)
{
    const uint8_t rightKind = link.right->typ;
    if (link.left->typ == kCV_LongInt) {
        if (rightKind == kCV_LongInt) {
            OperLongTable(link);
            return;
        }
        if (rightKind == kCV_Long8) {
            OperLong8Table(link, link.left->longint, link.right->long8);
            return;
        }
        OperToReal(link.left, temporaryLeft);
    } else if (link.left->typ == kCV_Long8) {
        if (rightKind == kCV_LongInt || rightKind == kCV_Long8) {
            OperLong8Table(link, link.left->long8, rightKind == kCV_LongInt ? link.right->longint : link.right->long8);
            return;
        }
        OperToReal(link.left, temporaryLeft);
    }
    // Left real.
    switch (rightKind) {
        case kCV_Null: OperNullComparison(link); break;
        case kCV_Real: OperRealTable(link, link.left->real, link.right->real); break;
        case kCV_LongInt:
        case kCV_Long8: OperRealTable(link, link.left->real, OperAsReal(*link.right)); break;
        case kCV_Text: case kCV_FixedString: case kCV_UnicodeText: oper_quelqreel(link); break;
        case kCV_Date: oper_datereel(link); break;
        case kCV_Picture: oper_graphreel(link); break;
        case kCV_Time: oper_timereel(link); break;
        default: break;
    }
    (void)temporaryRight;
}

void OperDispatch(do_operLink& link, champvar& temporaryLeft, champvar& temporaryRight)
{
    const uint8_t leftKind = link.left->typ;
    const uint8_t rightKind = link.right->typ;
    switch (leftKind) {
        case kCV_Real: case kCV_LongInt: case kCV_Long8:
            OperNumberLeft(link, temporaryLeft, temporaryRight);
            return;
        case kCV_Text: case kCV_FixedString: case kCV_UnicodeText:
            if (rightKind == kCV_Null)
                OperNullComparison(link);
            else if (rightKind == kCV_Real)
                oper_quelqreel(link);
            else if (rightKind == kCV_LongInt || rightKind == kCV_Long8) {
                OperToReal(link.right, temporaryRight);
                oper_quelqreel(link);
            } else if (OperIsString(rightKind))
                OperStrings(link);
            return;
        case kCV_Date:
            if (rightKind == kCV_Null)
                OperNullComparison(link);
            else if (rightKind == kCV_Real)
                oper_datereel(link);
            else if (rightKind == kCV_LongInt || rightKind == kCV_Long8) {
                OperToReal(link.right, temporaryRight);
                oper_datereel(link);
            } else if (rightKind == kCV_Date)
                OperDateTable(link);
            return;
        case kCV_Time:
            if (rightKind == kCV_Null)
                OperNullComparison(link);
            else if (rightKind == kCV_Real)
                oper_timereel(link);
            else if (rightKind == kCV_LongInt || rightKind == kCV_Long8) {
                OperToReal(link.right, temporaryRight);
                oper_timereel(link);
            } else if (rightKind == kCV_Time)
                OperTimeTable(link);
            return;
        case kCV_Boolean:
            if (rightKind == kCV_Null) {
                OperNullComparison(link);
            } else if (rightKind == kCV_Boolean) {
                link.notHandled = false;
                const uint8_t l = link.left->boolean, r = link.right->boolean;
                switch (link.op) {
                    case kOperEqual: OperSetBoolean(link, l == r); break;
                    case kOperNotEqual: OperSetBoolean(link, l != r); break;
                    case kOperAnd: OperSetBoolean(link, l != 0 && r != 0); break;
                    case kOperOr: OperSetBoolean(link, l != 0 || r != 0); break;
                    default: link.error = kErrOperatorOnBooleans; break;
                }
            }
            return;
        case kCV_Picture:
            if (rightKind == kCV_Null) {
                OperEqualityOnly(link, OperPictureIsEmpty(*link.left));
            } else if (OperIsNumber(rightKind)) {
                if (rightKind != kCV_Real)
                    OperToReal(link.right, temporaryRight);
                oper_graphreel(link);
                if (link.notHandled) {
                    link.notHandled = false;
                    link.error = kErrOperatorNotHandled;
                }
            } else if (OperIsString(rightKind)) {
                link.notHandled = false;
                if (link.op != kOperModulo) {
                    link.error = kErrOperatorOnNumbers;
                } else {
                    qov::VString keyword;
                    CVToString(*link.right, keyword);
                    const bool found =
                        link.left->picture != nullptr && FindWord(link.left->picture->GetKeywords(), keyword);
                    OperSetBoolean(link, found);
                }
            } else if (rightKind == kCV_Picture) {
                OperPictures(link);
            }
            return;
        case kCV_LegacyPointer:
        case kCV_Pointer:
            if (rightKind == kCV_Null) {
                const bool none = leftKind == kCV_Pointer ? link.left->pointer == nullptr
                                                          : link.left->pointerRecord == nullptr;
                OperEqualityOnly(link, none);
            } else if (link.op == kOperEqual || link.op == kOperNotEqual) {
                OperPointers(link);
            }
            return;
        case kCV_Blob:
            if (rightKind == kCV_Null)
                OperNullComparison(link);
            return;
        case kCV_Object:
        case kCV_Collection:
            if (rightKind == kCV_Null)
                OperEqualityOnly(link, leftKind == kCV_Object ? link.left->object == nullptr
                                                              : link.left->collection == nullptr);
            return;
        case kCV_Null: {
            bool equal = false;
            switch (rightKind) {
                case kCV_Null: case kCV_Undefined: equal = true; break;
                case kCV_Picture: equal = link.right->picture == nullptr; break;
                case kCV_Object: equal = link.right->object == nullptr; break;
                case kCV_Pointer: equal = link.right->pointer == nullptr; break;
                case kCV_Collection: equal = link.right->collection == nullptr; break;
                default: equal = false; break;
            }
            OperEqualityOnly(link, equal);
            return;
        }
        case kCV_Undefined:
            if (rightKind == kCV_Null)
                OperEqualityOnly(link, true);
            return;
        default:
            return;
    }
}

void OperNegate(champvar& value)
{
    switch (value.typ) {
        case kCV_Long8: value.long8 = int64_t(0 - uint64_t(value.long8)); break;
        case kCV_LongInt: value.longint = int32_t(0 - uint32_t(value.longint)); break;
        case kCV_Real: value.real = -value.real; break;
        default: break;
    }
}

}  // namespace

int16_t do_oper(champvar& left, champvar& right, uint8_t op, champvar& result, bool negateRight,
                VDBLanguageContext* context)
{
    result.typ = kCV_Undefined;
    do_operLink link{true, nullptr, 0, &left, &right, op, &result, context};

    if (negateRight)
        OperNegate(right);

    if (left.typ == kCV_Undefined && op == kOperMultiply)
        return copycv(right, result) ? int16_t(0) : int16_t(kErrMemory);

    champvar temporaryLeft, temporaryRight;
    temporaryLeft.typ = kCV_Undefined;
    temporaryRight.typ = kCV_Undefined;
    if (OperIsBitOperator(op)) {
        champvar* sides[2] = {link.left, link.right};
        champvar* temporaries[2] = {&temporaryLeft, &temporaryRight};
        for (int i = 0; i < 2; ++i) {
            if (sides[i]->typ == kCV_Real) {
                temporaries[i]->typ = kCV_LongInt;
                temporaries[i]->flags = 0;
                temporaries[i]->longint = Num2Longint(sides[i]->real);
                sides[i] = temporaries[i];
            }
        }
        link.left = sides[0];
        link.right = sides[1];
    }

    OperDispatch(link, temporaryLeft, temporaryRight);
    // The temporaries hold numbers only: nothing to free.
    if (link.notHandled)
        return kErrOperatorNotHandled;
    return link.error;
}

bool do_oper_append_in_place(champvar& target, const champvar& right, VDBLanguageContext* context)
{
    // Only Unicode mode concatenates Unicode texts as Unicode texts; in legacy mode "+" goes
    // through 32,000-byte legacy texts and the general path must keep that result.
    const bool unicodeMode = ZqIsUnicodeMode(context);
    if (!unicodeMode || target.typ != kCV_UnicodeText || !OperIsString(right.typ))
        return false;
    if (right.typ == kCV_UnicodeText)
        return UnicodeText_Append(target.unicode, UnicodeText_GetChars(right.unicode), right.unicode.fLength);
    qov::VString text;
    if (!CVToString(right, text))
        return false;
    return UnicodeText_Append(target.unicode, text.GetCPointer(), text.GetLength());
}

double OperRealModulo(double l, double r)
{
    const int32_t d = Num2LongintQuick(r);
    if (d == 0 || d == -1)
        return 0.0;
    return double(Num2LongintQuick(l) % d);
}
