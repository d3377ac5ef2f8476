// The argument record of command calls: reference arguments changed in place, pointers, objects and
// optional arguments.
#include <cstring>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/Formula.h"
#include "language/values/VZqPointer.h"
#include "language/values/ValueAssign.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/strings/VString.h"

namespace {

const uint8_t* LinkCoreCell(const runtimezqLink& link, int32_t n)
{
    if (n < 1 || n > link.fCount || link.fArgs == nullptr)
        return nullptr;
    return static_cast<const uint8_t*>(link.fArgs[n - 1]);
}

// A variable (scope and token-string name) or a parameter slot named by a reference token.
struct LinkCoreTarget {
    bool variable = false;
    uint8_t scope = 0;
    const uint8_t* name = nullptr;
    champvar* parameter = nullptr;
};

bool LinkCoreResolve(runtimezqLink& link, int32_t n, LinkCoreTarget& target)
{
    const champoper* token = GetReferenceToken(link, n);
    if (token == nullptr)
        return false;
    switch (token->kind) {
        case localvar: case variab: case globglobvar:
            if (link.GetContext() == nullptr)
                return false;
            target.variable = true;
            target.scope = token->kind == localvar ? 0 : (token->kind == variab ? 1 : 2);
            target.name = token->Bytes() + 2;
            return true;
        case parametre: {
            int32_t number = token->GetWord(2);
            if (number < 0)
                number = -number;
            if (link.fBlock == nullptr || link.fBlock->GetParams() == nullptr || number > link.fBlock->GetParamCount())
                return false;
            target.parameter = &link.fBlock->GetParams()[number];
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

const champoper* GetReferenceToken(const runtimezqLink& link, int32_t n)
{
    const uint8_t* cell = LinkCoreCell(link, n);
    if (cell == nullptr || cell[1] != kArgMarkerReference)
        return nullptr;
    return reinterpret_cast<const champoper*>(cell);
}

champvar* GetReferenceArgumentStorage(runtimezqLink& link, int32_t n)
{
    LinkCoreTarget target;
    if (!LinkCoreResolve(link, n, target))
        return nullptr;
    if (target.parameter != nullptr)
        return target.parameter;
    return link.GetContext()->GetVariableValue(target.scope, target.name, 0);
}

void TouchReferenceArgument(runtimezqLink& link, int32_t n)
{
    LinkCoreTarget target;
    if (LinkCoreResolve(link, n, target) && target.variable)
        link.GetContext()->SetVariable(target.scope, target.name, 0, nullptr, 0x01);
}

bool ReplaceReferenceArgument(runtimezqLink& link, int32_t n, champvar& value)
{
    LinkCoreTarget target;
    if (!LinkCoreResolve(link, n, target)) {
        DisposeCV(value);
        zsyntax(kErrVariableExpected, link);
        return false;
    }
    if (target.parameter != nullptr) {
        effcv(*target.parameter);
        copy2cv(value, *target.parameter);
        target.parameter->flags = 0;
        value.typ = kCV_Undefined;
        return true;
    }
    // The table takes the new value as it is and leaves the old one to the caller.
    VDBLanguageContext* context = link.GetContext();
    champvar old;
    old.typ = kCV_Undefined;
    old.flags = 0;
    if (const champvar* stored = context->GetVariableValue(target.scope, target.name, 0))
        copy2cv(*stored, old);
    const int16_t status = context->ReplaceVariable(target.scope, target.name, 0, &value);
    if (status != 0) {
        DisposeCV(value);
        return ReportDataSourceError(link.fBlock, status, kCV_Undefined, 0);
    }
    DisposeCV(old);
    value.typ = kCV_Undefined;
    return true;
}

uint8_t GetParamKind(runtimezqLink& link, int32_t n)
{
    const uint8_t* cell = LinkCoreCell(link, n);
    if (cell == nullptr)
        return kCV_Undefined;
    if (cell[1] != kArgMarkerReference)
        return cell[0];
    const champvar* stored = GetReferenceArgumentStorage(link, n);
    return stored != nullptr ? stored->typ : uint8_t(kCV_Undefined);
}

bool IsErrorPending(runtimezqLink& link)
{
    VDBLanguageContext* context = link.GetContext();
    if (context != nullptr && context->GetError() != 0)
        return true;
    return qov::VErrorTaskContext::GetCurrent().GetLastError() != qov::VE_OK;
}

VZqPointer* RetainPointerParam(runtimezqLink& link, int32_t n)
{
    champvar value;
    if (!GetArgumentValue(link, n, value))
        return nullptr;
    VZqPointer* pointer = nullptr;
    switch (value.typ) {
        case kCV_Pointer:
            pointer = qov::RetainRefCountable(value.pointer);
            break;
        case kCV_LegacyPointer:
            if (value.pointerRecord != nullptr && *value.pointerRecord != nullptr) {
                pointeurrec record;
                std::memcpy(&record, *value.pointerRecord, sizeof record);
                if (!IsPointerNull(record))
                    pointer = VZqPointer::CreateFromLegacy(record);
            }
            break;
        case kCV_Undefined:
            break;
        default:
            ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_LegacyPointer, 0);
            break;
    }
    DisposeCV(value);
    return pointer;
}

bool GetLongOptParam(runtimezqLink& link, int32_t n, int32_t& result)
{
    champvar value;
    if (LinkCoreCell(link, n) == nullptr || !GetArgumentValue(link, n, value))
        return false;
    int32_t number = 0;
    const bool ok = CVToLong(value, number, false);
    DisposeCV(value);
    if (ok)
        result = number;
    return ok;
}

void returnPointer(runtimezqLink& link, VZqPointer* pointer)
{
    champvar value;
    value.typ = kCV_Pointer;
    value.flags = 0;
    value.pointer = pointer;  // ReturnValue takes its own reference
    ReturnValue(link, value);
}

void returnJSONObject(runtimezqLink& link, qov::VJSONObject* object)
{
    champvar value;
    value.typ = kCV_Object;
    value.flags = 0;
    value.object = object;
    ReturnValue(link, value);
}
