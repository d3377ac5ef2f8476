// The declaration commands: variables and parameters of one kind, and clearing a variable.
#include "commands/DeclarationCommands.h"

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/VZqVariables.h"
#include "language/syntax/Formula.h"
#include "language/values/LanguageValue.h"
#include "language/values/ValueAssign.h"
#include "language/values/ZqErrorNumbers.h"

namespace {

// Gives a parameter slot the kind: its value converted when it can be, else the empty value.
void DeclarationRetypeParameter(champvar& parameter, uint8_t kind, int16_t length)
{
    int16_t currentLength = 0;
    const uint8_t current = GetCVKind(parameter, &currentLength);
    if (current == kind && (kind != kCV_FixedString || currentLength == length))
        return;
    champvar converted;
    converted.flags = 0;
    if (parameter.typ == kCV_Undefined || !copycv_adjustetype_uninitialized(parameter, converted, kind, length, 0))
        BuildEmptyCV(kind, length, converted);
    effcv(parameter);
    copy2cv(converted, parameter);
    parameter.flags = 0;
}

}  // namespace

void do_forcetyp(runtimezqLink& link)
{
    const bool unicode = ZqIsUnicodeMode(link.GetContext());
    const uint8_t textKind = unicode ? kCV_UnicodeText : kCV_Text;
    uint8_t kind = kCV_LongInt;
    int16_t length = 0;
    int32_t first = 1;
    switch (link.fCommand) {
        case 284: kind = textKind; break;
        case 285: kind = kCV_Real; break;
        case 286: kind = kCV_Picture; break;
        case 293: {
            const int32_t asked = GetLongParam(link, 1);
            if (IsErrorPending(link))
                return;
            first = 2;
            if (unicode) {
                kind = kCV_UnicodeText;
            } else {
                if (asked < 1 || asked > 255) {
                    ReportDataSourceError(link.fBlock, kStatusBadCount, kCV_FixedString, 0);
                    return;
                }
                kind = kCV_FixedString;
                length = int16_t(asked);
            }
            break;
        }
        case 301: kind = kCV_Pointer; break;
        case 305: kind = kCV_Boolean; break;
        case 306: kind = kCV_Time; break;
        case 307: kind = kCV_Date; break;
        case 604: kind = kCV_Blob; break;
        case 1216: kind = kCV_Object; break;
        case 1488: kind = kCV_Collection; break;
        default: kind = kCV_LongInt; break;  // 282, 283, 352
    }
    VDBLanguageContext* context = link.GetContext();
    for (int32_t n = first; n <= link.fCount; ++n) {
        const champoper* token = GetReferenceToken(link, n);
        if (token == nullptr)
            continue;
        switch (token->kind) {
            case localvar: case variab: case globglobvar: {
                const uint8_t scope = token->kind == localvar ? 0 : (token->kind == variab ? 1 : 2);
                VZqVariables* table = context != nullptr ? context->GetVariables(scope) : nullptr;
                const int16_t status = table != nullptr
                                           ? table->DefineVariable(context->GetNamesCollator(), token->Bytes() + 2, kind, length)
                                           : int16_t(-1);
                if (!ReportDataSourceError(link.fBlock, status, kind, 0))
                    return;
                break;
            }
            case parametre: {
                calcblock* block = link.fBlock;
                if (block == nullptr || block->GetParams() == nullptr)
                    break;
                const int32_t number = token->GetWord(2);
                const int32_t count = block->GetParamCount();
                if (number >= 0) {
                    if (number <= count)
                        DeclarationRetypeParameter(block->GetParams()[number], kind, length);
                } else {
                    // A range: every parameter from -number on.
                    for (int32_t p = -number; p <= count; ++p)
                        DeclarationRetypeParameter(block->GetParams()[p], kind, length);
                }
                break;
            }
            default:
                break;
        }
    }
}
ZQ_COMMAND(do_forcetyp, kSafe, 282, 293, 352);

void do_efface(runtimezqLink& link)
{
    champvar* stored = GetReferenceArgumentStorage(link, 1);
    if (stored == nullptr)
        return;  // a variable that does not exist yet is already empty
    ClearCV(*stored);
    TouchReferenceArgument(link, 1);
}
ZQ_COMMAND(do_efface, kSafe);
