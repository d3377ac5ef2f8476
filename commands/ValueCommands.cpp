// The value commands: parameter count, kinds of values, choosing among values, boolean and null.
#include "commands/ValueCommands.h"

#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/syntax/Formula.h"
#include "language/values/LanguageValue.h"
#include "language/values/ValueAssign.h"
#include "language/values/ZqErrorNumbers.h"

namespace {

// Kinds as methods see them: pictures, texts and pointers keep the numbers of their older forms.
uint8_t ValueCommandsVisibleKind(uint8_t kind)
{
    switch (kind) {
        case kCV_Picture: return kCV_Graph;
        case kCV_UnicodeText: return kCV_Text;
        case kCV_UnicodeTextArray: return kCV_TextArray;
        case kCV_Pointer: return kCV_LegacyPointer;
        case kCV_PointerArray: return kCV_LegacyPointerArray;
        default: return kind;
    }
}

}  // namespace

void do_countparams(runtimezqLink& link)
{
    const int32_t count = link.fBlock != nullptr ? link.fBlock->GetParamCount() : 0;
    returnLong(link, count < 0 ? 0 : count);
}
ZQ_COMMAND(do_countparams, kSafe);

void do_indefini(runtimezqLink& link)
{
    returnBool(link, GetParamKind(link, 1) == kCV_Undefined);
}
ZQ_COMMAND(do_indefini, kSafe);

void do_type(runtimezqLink& link)
{
    // A field has the kind its table gives it; fields are not reachable until the engine binding
    // offers table proxies, so a field reads as its (still undefined) value.
    returnLong(link, ValueCommandsVisibleKind(GetParamKind(link, 1)));
}
ZQ_COMMAND(do_type, kSafe);

void do_ValueType(runtimezqLink& link)
{
    returnLong(link, ValueCommandsVisibleKind(GetParamKind(link, 1)));
}
ZQ_COMMAND(do_ValueType, kSafe);

void do_Select(runtimezqLink& link)
{
    StCV selector;
    if (!GetArgumentValue(link, 1, *selector))
        return;
    int32_t chosen = 0;  // the argument number picked
    if (selector->typ == kCV_Boolean) {
        chosen = selector->boolean != 0 ? 2 : 3;
    } else {
        int32_t n = 0;
        if (!CVToLong(*selector, n, false)) {
            ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_LongInt, 0);
            return;
        }
        chosen = n < 0 ? -1 : (n > link.fCount ? -1 : n + 2);
    }
    if (chosen >= 2 && chosen <= link.fCount) {
        if (IsReferenceArgument(link, chosen))
            return;  // a bare token sets no result
        StCV value;
        if (!GetArgumentValue(link, chosen, *value))
            return;
        ReturnValue(link, *value);
        return;
    }
    // Out of range: the empty value of the first choice's kind.
    if (link.fCount < 2 || IsReferenceArgument(link, 2))
        return;
    StCV first;
    if (!GetArgumentValue(link, 2, *first))
        return;
    int16_t length = 0;
    const uint8_t kind = GetCVKind(*first, &length);
    StCV empty;
    if (BuildEmptyCV(kind, length, *empty) != 0)
        return;
    ReturnValue(link, *empty);
}
ZQ_COMMAND(do_Select, kSafe);

void do_TrueFalse(runtimezqLink& link)
{
    returnBool(link, link.fCommand == 214);
}
ZQ_COMMAND(do_TrueFalse, kSafe);

void do_Null(runtimezqLink& link)
{
    champvar value;
    value.typ = kCV_Null;
    value.flags = 0;
    ReturnValue(link, value);
}
ZQ_COMMAND(do_Null, kSafe);

void do_Bool(runtimezqLink& link)
{
    champvar value;
    if (!GetArgumentValue(link, 1, value)) {
        returnBool(link, false);
        return;
    }
    bool result = false;
    switch (value.typ) {
        case kCV_Real: result = value.real != 0; break;
        case kCV_Integer: result = value.integer != 0; break;
        case kCV_LongInt: result = value.longint != 0; break;
        case kCV_Long8: result = value.long8 != 0; break;
        case kCV_Boolean: result = value.boolean != 0; break;
        default: break;
    }
    DisposeCV(value);
    returnBool(link, result);
}
ZQ_COMMAND(do_Bool, kSafe);
