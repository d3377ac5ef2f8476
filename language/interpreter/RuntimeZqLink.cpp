// The argument record of command calls: reading arguments, writing output arguments and results.
#include "language/interpreter/RuntimeZqLink.h"

#include <cstring>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/interpreter/FieldAccess.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/Formula.h"
#include "language/values/ValueAssign.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/strings/VString.h"

namespace {

const uint8_t* ArgsCell(const runtimezqLink& link, int32_t n)
{
    if (n < 1 || n > link.fCount || link.fArgs == nullptr)
        return nullptr;
    return static_cast<const uint8_t*>(link.fArgs[n - 1]);
}

// The variable or parameter a reference cell names, for reading and writing.
struct ArgsTarget {
    uint8_t scope = 0;
    const uint8_t* name = nullptr;
    champvar* parameter = nullptr;
};

bool ArgsResolveReference(runtimezqLink& link, const champoper& token, ArgsTarget& target)
{
    switch (token.kind) {
        case localvar: case variab: case globglobvar:
            target.scope = token.kind == localvar ? 0 : (token.kind == variab ? 1 : 2);
            target.name = token.Bytes() + 2;
            return true;
        case parametre: {
            int32_t n = token.GetWord(2);
            if (n < 0)
                n = -n;
            if (link.fBlock == nullptr || link.fBlock->GetParams() == nullptr || n > link.fBlock->GetParamCount())
                return false;
            target.parameter = &link.fBlock->GetParams()[n];
            return true;
        }
        default:
            return false;
    }
}

// Writes a value (taken over) into argument n; raises 45 when the argument cannot be written.
bool ArgsWrite(runtimezqLink& link, int32_t n, champvar& value, uint8_t reportKind)
{
    const uint8_t* cell = ArgsCell(link, n);
    if (cell != nullptr && cell[1] == kArgMarkerReference) {
        const champoper& token = *reinterpret_cast<const champoper*>(cell);
        ArgsTarget target;
        if (ArgsResolveReference(link, token, target)) {
            if (target.parameter != nullptr) {
                const int16_t status = DataSourceSetValue(*target.parameter, value, true, kSetValueMove | kSetValueConvert);
                if (status != 0)
                    DisposeCV(value);
                return ReportDataSourceError(link.fBlock, status, reportKind, 0);
            }
            const int16_t status = link.GetContext()->SetVariable(target.scope, target.name, 0, &value,
                                                                  kSetValueMove | kSetValueConvert);
            if (status != 0)
                DisposeCV(value);
            return ReportDataSourceError(link.fBlock, status, reportKind, 0);
        }
    } else if (cell != nullptr && cell[1] == kArgMarkerWritable) {
        champvar& target = *reinterpret_cast<champvar*>(link.fArgs[n - 1]);
        target.flags = 0;
        const int16_t status = DataSourceSetValue(target, value, true, kSetValueMove | kSetValueConvert);
        if (status != 0)
            DisposeCV(value);
        return ReportDataSourceError(link.fBlock, status, reportKind, 0);
    }
    DisposeCV(value);
    zsyntax(kErrVariableExpected, link);
    return false;
}

void ArgsReturn(runtimezqLink& link, champvar& value)
{
    if (link.fResult == nullptr) {
        DisposeCV(value);
        return;
    }
    champvar& result = *link.fResult;
    const bool mayChangeKind = result.typ == kCV_Undefined || result.typ == kCV_Variant;
    const int16_t status = DataSourceSetValue(result, value, mayChangeKind, kSetValueMove | kSetValueConvert);
    if (status != 0)
        DisposeCV(value);
    ReportDataSourceError(link.fBlock, status, value.typ, 0);
}

}  // namespace

VDBLanguageContext* runtimezqLink::GetContext() const
{
    return fBlock != nullptr ? fBlock->GetLanguageContext() : nullptr;
}

void zsyntax(int16_t number, runtimezqLink& link)
{
    SyntaxError(link.fBlock, number, 0);
}

bool ReportDataSourceError(calcblock* block, int16_t status, uint8_t kind, int16_t messageIndex)
{
    const int16_t index = messageIndex == 0 ? int16_t(110) : messageIndex;
    switch (status) {
        case kStatusOK:
            return true;
        case kStatusPastEnd: ThrowErrorZq(block, kErrUnreadable); break;
        case kStatusNotConvertible: {
            int16_t number;
            switch (kind) {
                case 0: case 2: case 24: case 33: number = kErrTextExpected; break;
                case 1: case 8: case 9: number = kErrNumberExpected; break;
                case 3: case 10: number = kErrPictureExpected; break;
                case 4: number = kErrDateExpected; break;
                case 6: number = kErrBooleanExpected; break;
                case 14: case 15: case 16: number = kErrNumberArrayExpected; break;
                case 20: case 41: number = kErrPointerArrayExpected; break;
                default: number = IsArrayKind(kind) ? kErrArrayExpected : kErrWrongKind; break;
            }
            ThrowErrorZq(block, number);
            break;
        }
        case kStatusMemory: procerr7(block, index, kErrMemory); break;
        case kStatusBadCount: ThrowErrorZq(block, kErrArgumentsMismatch); break;
        case kStatusNotAssignable: ThrowErrorZq(block, kErrVariableExpected); break;
        case kStatusOutOfRange: ThrowErrorZq(block, kErrIndexOutOfRange); break;
        default:
            if (qov::VErrorTaskContext::GetCurrent().GetLastError() == qov::VE_OK)
                procerr7(block, index, kErrBadParameter);
            break;
    }
    return false;
}

bool IsReferenceArgument(const runtimezqLink& link, int32_t n)
{
    const uint8_t* cell = ArgsCell(link, n);
    return cell != nullptr && cell[1] == kArgMarkerReference;
}

bool IsOperatorArgument(const runtimezqLink& link, int32_t n, uint8_t op)
{
    const uint8_t* cell = ArgsCell(link, n);
    return cell != nullptr && cell[1] == kArgMarkerReference && cell[0] == operation && cell[2] == op;
}

bool GetArgumentValue(runtimezqLink& link, int32_t n, champvar& value)
{
    value.typ = kCV_Undefined;
    value.flags = 0;
    const uint8_t* cell = ArgsCell(link, n);
    if (cell == nullptr)
        return false;
    if (cell[1] != kArgMarkerReference) {
        if (!copycv(*reinterpret_cast<const champvar*>(cell), value)) {
            ReportDataSourceError(link.fBlock, kStatusMemory, kCV_Undefined, 0);
            return false;
        }
        value.flags = 0;
        return true;
    }
    const champoper& token = *reinterpret_cast<const champoper*>(cell);
    ArgsTarget target;
    if (!ArgsResolveReference(link, token, target)) {
        if (token.kind != xcritere)
            return false;
        // A field reads the current record of its table; undefined while no base context holds one.
        int16_t table = 0;
        int16_t field = 0;
        const int16_t current = link.fBlock != nullptr ? link.fBlock->GetTableNumber() : int16_t(0);
        if (!GetFieldFromCy(current, token, table, field))
            return false;
        movecrit(table, field, value, link.GetContext(), false);
        return true;
    }
    champvar stored;
    if (target.parameter != nullptr)
        copy2cv(*target.parameter, stored);
    else
        link.GetContext()->GetVariable(target.scope, target.name, 0, stored);
    if (!copycv(stored, value)) {
        ReportDataSourceError(link.fBlock, kStatusMemory, kCV_Undefined, 0);
        return false;
    }
    value.flags = 0;
    return true;
}

int32_t GetLongParam(runtimezqLink& link, int32_t n)
{
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return 0;
    int32_t result = 0;
    if (!CVToLong(value, result, false)) {
        DisposeCV(value);
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_LongInt, 0);
        return 0;
    }
    DisposeCV(value);
    return result;
}

int16_t GetShortParam(runtimezqLink& link, int32_t n)
{
    const int32_t value = GetLongParam(link, n);
    if (value < -32768 || value > 32767) {
        ThrowErrorZq(link.fBlock, kErrIndexOutOfRange);
        return 0;
    }
    return int16_t(value);
}

double GetRealParam(runtimezqLink& link, int32_t n)
{
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return 0;
    double result = 0;
    if (!CVToReal(value, result, false)) {
        DisposeCV(value);
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Real, 0);
        return 0;
    }
    DisposeCV(value);
    return result;
}

bool GetBoolParam(runtimezqLink& link, int32_t n)
{
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return false;
    bool result = false;
    if (!CVToBool(value, result, true)) {
        DisposeCV(value);
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Boolean, 0);
        return false;
    }
    DisposeCV(value);
    return result;
}

void GetStringParam(runtimezqLink& link, int32_t n, qov::VString& text)
{
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return;
    if (!CVToString(value, text))
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_Text, 0);
    DisposeCV(value);
}

bool SetLongParam(runtimezqLink& link, int32_t n, int32_t number)
{
    champvar value;
    value.typ = kCV_LongInt;
    value.flags = 0;
    value.longint = number;
    return ArgsWrite(link, n, value, kCV_LongInt);
}

bool SetRealParam(runtimezqLink& link, int32_t n, double number)
{
    champvar value;
    value.typ = kCV_Real;
    value.flags = 0;
    value.real = number;
    return ArgsWrite(link, n, value, kCV_Real);
}

bool SetStringParam(runtimezqLink& link, int32_t n, const qov::VString& text)
{
    champvar value;
    VStringToCV(text, value);
    return ArgsWrite(link, n, value, kCV_Text);
}

bool SetValueParam(runtimezqLink& link, int32_t n, const champvar& source)
{
    champvar value;
    value.typ = kCV_Undefined;
    value.flags = 0;
    if (!copycv(source, value))
        return ReportDataSourceError(link.fBlock, kStatusMemory, source.typ, 0);
    return ArgsWrite(link, n, value, source.typ);
}

void returnLong(runtimezqLink& link, int32_t number)
{
    champvar value;
    value.typ = kCV_LongInt;
    value.flags = 0;
    value.longint = number;
    ArgsReturn(link, value);
}

void returnReal(runtimezqLink& link, double number)
{
    champvar value;
    value.typ = kCV_Real;
    value.flags = 0;
    value.real = number;
    ArgsReturn(link, value);
}

void returnBool(runtimezqLink& link, bool flag)
{
    champvar value;
    value.typ = kCV_Boolean;
    value.flags = 0;
    value.boolean = flag ? 1 : 0;
    ArgsReturn(link, value);
}

void returnString(runtimezqLink& link, const qov::VString& text)
{
    champvar value;
    VStringToCV(text, value);
    ArgsReturn(link, value);
}

void ReturnValue(runtimezqLink& link, const champvar& source)
{
    champvar value;
    value.typ = kCV_Undefined;
    value.flags = 0;
    if (!copycv(source, value)) {
        ReportDataSourceError(link.fBlock, kStatusMemory, source.typ, 0);
        return;
    }
    ArgsReturn(link, value);
}

int16_t runtimezq(runtimezqLink& link)
{
    VDBLanguageContext* context = link.GetContext();
    return context != nullptr ? context->ExecuteCommand(link) : int16_t(0);
}
