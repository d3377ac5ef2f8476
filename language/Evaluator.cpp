// The expression evaluator: operands read left to right, operators without precedence, and
// statements (assignments, command and method calls).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dbbinding/VDBLanguageContext.h"
#include "dbbinding/VDBLanguageRoot.h"
#include "language/ArrayElements.h"
#include "language/Interpreter.h"
#include "language/Operators.h"
#include "language/UnicodeText.h"
#include "language/VLegacyLanguage.h"
#include "language/ValueAssign.h"
#include "language/ZqErrors.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/tasks/VTask.h"

namespace {

// An expression is not evaluated with less stack than this.
constexpr qov::sLONG8 kEvalExpressionStackGuard = 32768;

bool EvalIsFlowKeyword(uint8_t kind)
{
    return (kind >= tantque && kind <= endcase) || (kind >= pour && kind <= jusqua) || kind == tokenForEach ||
           kind == tokenEndForEach;
}

bool EvalIsVariableToken(uint8_t kind)
{
    return kind == localvar || kind == variab || kind == globglobvar;
}

uint8_t EvalScopeOf(uint8_t kind)
{
    return kind == localvar ? 0 : (kind == variab ? 1 : 2);
}

void EvalSetUndefined(champvar& value)
{
    value.typ = kCV_Undefined;
    value.flags = 0;
}

bool EvalError(calculLink* link)
{
    return link->GetContext()->GetError() != 0;
}

void EvalTokenName(const champoper& token, qov::VString& name)
{
    TokenStringToVString(token.Bytes() + 2, name);
}

bool EvalIsUnicode(calculLink* link)
{
    VDBLanguageContext* context = link->GetContext();
    return context != nullptr && context->GetRoot() != nullptr && context->GetRoot()->WithUnicode();
}

// A numeric index of an element or a character: false (error 7 raised) when not a number.
bool EvalReadIndex(calculLink* link, int32_t& index)
{
    champvar value;
    calcul_subexpress(value, link, false);
    if (EvalError(link)) {
        DisposeCV(value);
        return false;
    }
    double number = 0;
    const bool ok = CVToReal(value, number, false);
    DisposeCV(value);
    if (!ok) {
        syntax(7, link);
        return false;
    }
    index = int32_t(number);
    return true;
}

// The element indexes in braces after a variable: count of indexes read (0, 1 or 2), -1 on error.
int EvalReadElementIndexes(calculLink* link, int32_t indexes[2])
{
    int count = 0;
    champoper next;
    for (link->peekchamp(next); next.kind == leftbracket && count < 2; link->peekchamp(next)) {
        link->nextchamp();
        if (!EvalReadIndex(link, indexes[count]))
            return -1;
        if (link->fToken->kind != rightbracket) {
            syntax(37, link);
            return -1;
        }
        ++count;
    }
    return count;
}

// Reads a variable (with its element indexes) into the value.
void EvalReadVariable(calculLink* link, const champoper& token, champvar& result)
{
    uint8_t name[256];
    std::memcpy(name, token.Bytes() + 2, size_t(token.At(2)) + 1);
    const uint8_t scope = EvalScopeOf(token.kind);
    int32_t indexes[2] = {-1, -1};
    const int count = EvalReadElementIndexes(link, indexes);
    EvalSetUndefined(result);
    if (count < 0)
        return;
    champvar stored;
    link->GetContext()->GetVariable(scope, name, 0, stored);
    if (count == 0) {
        if (!copycv(stored, result)) {
            EvalSetUndefined(result);
            syntax(-108, link);
        }
        return;
    }
    if (!IsArrayKind(stored.typ)) {
        syntax(52, link);
        return;
    }
    champvar element;
    int16_t r;
    if (count == 2 && stored.typ == kCV_Array2D) {
        champvar row;
        r = GetArrayCVElem(stored, indexes[0], row);
        if (r == 0) {
            r = GetArrayCVElem(row, indexes[1], element);
            DisposeCV(row);
        }
    } else {
        r = GetArrayCVElem(stored, indexes[0], element);
    }
    if (r == 0)
        copy2cv(element, result);
    else
        syntax(r == -7 ? int16_t(53) : int16_t(52), link);
}

// Reads $n.
void EvalReadParameter(calculLink* link, const champoper& token, champvar& result)
{
    int32_t n = token.GetWord(2);
    if (n < 0)
        n = -n;
    EvalSetUndefined(result);
    if (link->fParams == nullptr || n > link->fParamCount) {
        syntax(53, link);
        return;
    }
    copycv(link->fParams[n], result);
}

// A character index "[[i]]" applied to a text value.
void EvalCharacterIndex(calculLink* link, champvar& value)
{
    champoper next;
    link->peekchamp(next);
    if (next.kind != leftstring)
        return;
    link->nextchamp();
    int32_t index = 0;
    if (!EvalReadIndex(link, index))
        return;
    if (value.typ != kCV_ShortString && value.typ != kCV_Text && value.typ != kCV_FixedString &&
        value.typ != kCV_UnicodeText) {
        syntax(8, link);
        return;
    }
    qov::VString text;
    CVToString(value, text);
    if (index < 1 || index > text.GetLength()) {
        syntax(53, link);
        return;
    }
    qov::VString one(text.GetCPointer() + index - 1, 1);
    DisposeCV(value);
    if (EvalIsUnicode(link)) {
        VStringToCV(one, value);
    } else {
        champvar unicode;
        VStringToCV(one, unicode);
        if (!copycv_adjustetype_uninitialized(unicode, value, kCV_Text, 0, 0))
            EvalSetUndefined(value);
        DisposeCV(unicode);
    }
}

// Reads one link of a member chain ("name" or "[index]") from a value; the value is replaced by
// the link's value. Member functions are called when "(" follows a name.
void EvalApplyMembers(calculLink* link, champvar& value)
{
    for (;;) {
        if (EvalError(link))
            return;
        champoper next;
        link->peekchamp(next);
        if (link->fTargetMode && (next.kind == tokenMember || next.kind == tokenLeftSubscript)) {
            link->fStoppedAtMember = 1;
            link->fStopToken = next;
            return;
        }
        if (next.kind == tokenMember) {
            link->nextchamp();
            qov::VString name;
            EvalTokenName(*link->fToken, name);
            champoper paren;
            link->peekchamp(paren);
            if (value.typ == kCV_Collection && value.collection != nullptr && paren.kind == pareng) {
                const VLegacyLanguage* language = VLegacyLanguage::Get();
                const VZqArrayMemberFunction* member =
                    language != nullptr ? language->GetArrayMemberFunction(name) : nullptr;
                if (member == nullptr) {
                    syntax(317, link);
                    return;
                }
                qov::VJSONArray* collection = qov::RetainRefCountable(value.collection);
                DisposeCV(value);
                EvalSetUndefined(value);
                calcul_subanalyse(-1, value, link->GetBlock(), link, member, collection);
                collection->Release();
                continue;
            }
            if (value.typ == kCV_Object && value.object != nullptr) {
                const qov::VJSONValue property = value.object->GetProperty(name);
                DisposeCV(value);
                ZqJSONValueToCV(property, value, EvalIsUnicode(link));
            } else if (value.typ == kCV_Collection && value.collection != nullptr &&
                       name.View() == std::u16string_view(u"length")) {
                const double count = double(value.collection->GetCount());
                DisposeCV(value);
                value.typ = kCV_Real;
                value.flags = 0;
                value.real = count;
            } else if (value.typ == kCV_Object || value.typ == kCV_Null || value.typ == kCV_Undefined) {
                DisposeCV(value);
                EvalSetUndefined(value);
            } else {
                DisposeCV(value);
                EvalSetUndefined(value);
                syntax(-10716, link);
                return;
            }
            continue;
        }
        if (next.kind == tokenLeftSubscript) {
            link->nextchamp();
            champvar index;
            calcul_subexpress(index, link, false);
            if (EvalError(link)) {
                DisposeCV(index);
                return;
            }
            if (value.typ == kCV_Collection && value.collection != nullptr) {
                double number = 0;
                if (!CVToReal(index, number, false)) {
                    DisposeCV(index);
                    syntax(-10709, link);
                    return;
                }
                DisposeCV(index);
                if (number < 0) {
                    syntax(-10712, link);
                    return;
                }
                qov::VJSONValue element;
                if (size_t(number) < value.collection->GetCount())
                    element = value.collection->GetAt(size_t(number));
                DisposeCV(value);
                ZqJSONValueToCV(element, value, EvalIsUnicode(link));
            } else if (value.typ == kCV_Object && value.object != nullptr) {
                qov::VString name;
                CVToString(index, name);
                DisposeCV(index);
                const qov::VJSONValue property = value.object->GetProperty(name);
                DisposeCV(value);
                ZqJSONValueToCV(property, value, EvalIsUnicode(link));
            } else {
                DisposeCV(index);
                syntax(-10716, link);
                return;
            }
            continue;
        }
        return;
    }
}

// Calls a project method whose arguments follow in parentheses; its $0 goes to the result.
void EvalCallProjectMethod(calculLink* link, const champoper& token, champvar& result)
{
    qov::VString name;
    EvalTokenName(token, name);
    std::vector<champvar> params(1);
    EvalSetUndefined(params[0]);
    champoper next;
    link->peekchamp(next);
    if (next.kind == pareng) {
        link->nextchamp();
        do {
            champvar argument;
            calcul_subexpress(argument, link, false);
            if (EvalError(link)) {
                DisposeCV(argument);
                break;
            }
            if (argument.typ == kCV_Null) {
                DisposeCV(argument);
                syntax(84, link);
                break;
            }
            argument.flags = 0;
            params.push_back(argument);
        } while (link->fStoppedOnSemicolon);
    }
    EvalSetUndefined(result);
    if (!EvalError(link)) {
        VDBLanguageContext* context = link->GetContext();
        const int16_t code = context->ExecuteProjectMethod(name, int32_t(params.size()) - 1, params.data());
        if (code != 0)
            context->SetError(code);
        copy2cv(params[0], result);
        EvalSetUndefined(params[0]);
    }
    for (champvar& value : params)
        DisposeCV(value);
}

void EvalStackAlert(calculLink* link)
{
    std::fprintf(stderr, "Zq: the stack is full; the expression is not evaluated.\n");
}

}  // namespace

// ---------------------------------------------------------------------------------------------

calculLink::calculLink(cctLink* link, calcrec formula)
    : fTableNumber(link->fTableNumber), fEventCode(link->fEventCode), fFormula(formula),
      fParamCount(int16_t(link->fParamCount)), fParams(link->fParams), fBlock(link->fBlock), fLink(link)
{
    fBuffer.kind = plusrien;
    fBuffer.flags = 0;
    fStopToken = fBuffer;
}

calculLink::calculLink(calcblock* block, calcrec formula)
    : fTableNumber(block->GetTableNumber()), fEventCode(block->GetEventCode()), fFormula(formula),
      fParamCount(int16_t(block->GetParamCount())), fParams(block->GetParams()), fBlock(block)
{
    fBuffer.kind = plusrien;
    fBuffer.flags = 0;
    fStopToken = fBuffer;
}

VDBLanguageContext* calculLink::GetContext() const
{
    return fLink != nullptr ? fLink->fContext : fBlock->GetLanguageContext();
}

void calculLink::nextchamp()
{
    do {
        getchamp(fFormula, &fBuffer, fPosition);
    } while (EvalIsFlowKeyword(fBuffer.kind));
    fToken = &fBuffer;
    fLastPosition = fPosition;
}

void calculLink::peekchamp(champoper& token)
{
    int16_t position = fPosition;
    do {
        getchamp(fFormula, &token, position);
    } while (EvalIsFlowKeyword(token.kind));
}

void calculLink::GetConstanteValue(const champoper& token, champvar& value)
{
    EvalSetUndefined(value);
    switch (token.At(2)) {
        case 0: {
            qov::VString text;
            TokenStringToVString(token.Bytes() + 4, text);
            if (EvalIsUnicode(this)) {
                VStringToCV(text, value);
            } else {
                value.typ = kCV_FixedString;
                value.fixed.maxLength = 255;
                champvar unicode;
                VStringToCV(text, unicode);
                uint8_t bytes[256] = {0};
                CVToMacPString(unicode, bytes, 256, true);
                DisposeCV(unicode);
                std::memcpy(value.fixed.str, bytes, size_t(bytes[0]) + 1);
            }
            break;
        }
        case 1:
            value.typ = kCV_Real;
            value.real = token.GetReal();
            break;
        case 4:
            value.typ = kCV_Date;
            value.date.day = token.GetWord(4);
            value.date.month = token.GetWord(6);
            value.date.year = token.GetWord(8);
            break;
        case 9:
            value.typ = kCV_LongInt;
            value.longint = token.GetLong(4);
            break;
        case 11:
            value.typ = kCV_Time;
            value.time = token.GetLong(4);
            break;
        case 25: {
            value.typ = kCV_Long8;
            std::memcpy(&value.long8, token.Bytes() + 4, 8);
            break;
        }
        default:
            break;
    }
}

void syntax(int16_t code, calculLink* link)
{
    ThrowErrorAndRelease(link->GetBlock(),
                         new VSyntaxErrorZq(code, link->fTableNumber, link->fFormula, link->fLastPosition), false);
    link->GetContext()->CheckErrorStack(false);
}

void syntax(int16_t code, calcblock* block)
{
    ThrowErrorAndRelease(block, new VSyntaxErrorZq(code, block->GetTableNumber(), block->GetCurrentFormula(), -1),
                         false);
    if (block->GetLanguageContext() != nullptr)
        block->GetLanguageContext()->CheckErrorStack(false);
}

int16_t adjustetype(champvar& target, champvar& value, calculLink* link)
{
    int16_t code = 0;
    if (target.typ == value.typ) {
        DisposeCV(target);
        copy2cv(value, target);
        return 0;
    }
    if (!copycv_adjustetype(value, target, false, true)) {
        syntax(54, link);
        code = 54;
    }
    DisposeCV(value);
    return code;
}

int16_t calcul_subexpress(champvar& result, calculLink* link, bool stopAtAssignment, bool* operandRead)
{
    EvalSetUndefined(result);
    if (operandRead != nullptr)
        *operandRead = false;
    link->fStoppedOnSemicolon = 0;
    link->fStoppedOnParen = 0;
    if (qov::VTask::GetCurrentFreeStackSize() < kEvalExpressionStackGuard) {
        EvalStackAlert(link);
        link->fStoppedOnParen = 1;
        return link->GetContext()->GetError();
    }
    VDBLanguageContext* context = link->GetContext();
    uint8_t pending = kOperMultiply;
    bool expectOperand = true;
    bool negate = false;
    bool first = true;
    for (;;) {
        if (context->GetError() != 0)
            break;
        const int16_t before = link->fPosition;
        link->nextchamp();
        const champoper token = *link->fToken;
        const uint8_t kind = token.kind;
        if (kind == parend || kind == virgule || kind == plusrien || kind == rightbracket || kind == rightstring ||
            kind == tokenRightSubscript) {
            link->fStoppedOnSemicolon = kind == virgule;
            link->fStoppedOnParen = kind == parend;
            break;
        }
        if (stopAtAssignment && (kind == assigne || kind == pointeur)) {
            link->fPosition = before;
            break;
        }
        if (link->fTargetMode && kind == assigne) {
            link->fStoppedAtAssignment = 1;
            break;
        }
        if (kind == operation) {
            const uint8_t op = token.At(2);
            if (expectOperand) {
                if (op == kOperMinus)
                    negate = !negate;
                else if (op != kOperMultiply) {
                    syntax(50, link);
                    break;
                }
            } else {
                pending = op;
                expectOperand = true;
            }
            first = false;
            continue;
        }
        champvar operand;
        EvalSetUndefined(operand);
        bool haveOperand = true;
        switch (kind) {
            case fonction:
                calcul_subanalyse(token.GetWord(2), operand, link->GetBlock(), link, nullptr, nullptr);
                EvalApplyMembers(link, operand);
                EvalCharacterIndex(link, operand);
                break;
            case constante:
                link->GetConstanteValue(token, operand);
                EvalCharacterIndex(link, operand);
                break;
            case xcritere:
                // Fields are read from the current record of a table context; without one the
                // operand has no value.
                EvalApplyMembers(link, operand);
                EvalCharacterIndex(link, operand);
                break;
            case pareng:
                calcul_subexpress(operand, link, false);
                EvalApplyMembers(link, operand);
                EvalCharacterIndex(link, operand);
                break;
            case xproc:
                EvalCallProjectMethod(link, token, operand);
                EvalApplyMembers(link, operand);
                EvalCharacterIndex(link, operand);
                break;
            case parametre:
                EvalReadParameter(link, token, operand);
                EvalApplyMembers(link, operand);
                EvalCharacterIndex(link, operand);
                break;
            case localvar: case variab: case globglobvar:
                EvalReadVariable(link, token, operand);
                EvalApplyMembers(link, operand);
                EvalCharacterIndex(link, operand);
                break;
            case leftstring:
                if (!expectOperand) {
                    // A character index on what was accumulated.
                    link->fPosition = before;
                    EvalCharacterIndex(link, result);
                    haveOperand = false;
                    break;
                }
                syntax(8, link);
                haveOperand = false;
                break;
            case xconstant:
                // Named constants come from the constants registry.
                EvalCharacterIndex(link, operand);
                break;
            case tokenMember:
            case tokenLeftSubscript:
                if (!expectOperand) {
                    link->fPosition = before;
                    EvalApplyMembers(link, result);
                }
                haveOperand = false;
                break;
            case assigne:
                if (!first)
                    syntax(49, link);
                haveOperand = false;
                break;
            case spec1: case errchar:
                syntax(48, link);
                haveOperand = false;
                break;
            case externzq:
                syntax(21, link);
                haveOperand = false;
                break;
            default:
                haveOperand = false;
                break;
        }
        first = false;
        if (!haveOperand)
            continue;
        if (operandRead != nullptr)
            *operandRead = true;
        if (context->GetError() != 0 || link->fStoppedAtMember) {
            if (link->fStoppedAtMember) {
                DisposeCV(result);
                copy2cv(operand, result);
            } else {
                DisposeCV(operand);
            }
            break;
        }
        champvar combined;
        EvalSetUndefined(combined);
        const int16_t code = do_oper(result, operand, pending, combined, negate, context);
        DisposeCV(result);
        DisposeCV(operand);
        if (code != 0) {
            DisposeCV(combined);
            EvalSetUndefined(result);
            syntax(code, link);
            break;
        }
        copy2cv(combined, result);
        pending = kOperMultiply;
        negate = false;
        expectOperand = false;
    }
    return context->GetError();
}

// ---------------------------------------------------------------------------------------------
// Statements

namespace {

// Stores a value into the last link of a member chain.
void EvalStoreMember(calculLink* link, champvar& container, const champoper& last, champvar* index, champvar& value)
{
    qov::VJSONValue json;
    const bool isUndefined = value.typ == kCV_Undefined;
    if (!isUndefined && !ZqCVToJSONValue(value, json)) {
        syntax(-10707, link);
        return;
    }
    if (container.typ == kCV_Collection && container.collection != nullptr) {
        if (last.kind == tokenMember) {
            qov::VString name;
            EvalTokenName(last, name);
            syntax(name.View() == std::u16string_view(u"length") ? int16_t(-10711) : int16_t(-10709), link);
            return;
        }
        double number = 0;
        if (!CVToReal(*index, number, false)) {
            syntax(-10709, link);
            return;
        }
        if (number < 0) {
            syntax(-10712, link);
            return;
        }
        const size_t at = size_t(number);
        if (at >= container.collection->GetCount())
            container.collection->Resize(at + 1);
        container.collection->SetAt(at, isUndefined ? qov::VJSONValue::MakeNull() : json);
        return;
    }
    if (container.typ == kCV_Object && container.object != nullptr) {
        qov::VString name;
        if (last.kind == tokenMember) {
            EvalTokenName(last, name);
        } else if (index != nullptr && IsAlphaKind(index->typ)) {
            CVToString(*index, name);
        } else {
            syntax(-10706, link);
            return;
        }
        if (isUndefined)
            container.object->RemoveProperty(name);
        else
            container.object->SetProperty(name, json);
        return;
    }
    syntax(container.typ == kCV_Collection ? int16_t(-10708)
                                           : (container.typ == kCV_Object ? int16_t(-10701) : int16_t(-10716)),
           link);
}

// "$o.a.b := v", "$c[n] := v".
void EvalMemberStatement(calculLink* link)
{
    champvar container;
    link->fTargetMode = 1;
    calcul_subexpress(container, link, false);
    link->fTargetMode = 0;
    if (EvalError(link)) {
        DisposeCV(container);
        return;
    }
    if (!link->fStoppedAtMember) {
        DisposeCV(container);
        syntax(37, link);
        return;
    }
    link->fStoppedAtMember = 0;
    if (container.typ != kCV_Object && container.typ != kCV_Collection) {
        DisposeCV(container);
        syntax(-10716, link);
        return;
    }
    for (;;) {
        link->nextchamp();
        const champoper linkToken = *link->fToken;
        champvar index;
        EvalSetUndefined(index);
        if (linkToken.kind == tokenLeftSubscript) {
            calcul_subexpress(index, link, false);
            if (EvalError(link)) {
                DisposeCV(index);
                break;
            }
        } else if (linkToken.kind != tokenMember) {
            syntax(37, link);
            break;
        }
        champoper next;
        link->peekchamp(next);
        if (next.kind == leftbracket) {
            DisposeCV(index);
            syntax(-10726, link);
            break;
        }
        if (next.kind == assigne) {
            link->nextchamp();
            champvar value;
            calcul_subexpress(value, link, false);
            if (!EvalError(link))
                EvalStoreMember(link, container, linkToken, &index, value);
            DisposeCV(value);
            DisposeCV(index);
            break;
        }
        // An inner link: read it and go on from its value.
        const int16_t resume = link->fPosition;
        champvar inner;
        EvalSetUndefined(inner);
        if (container.typ == kCV_Collection && container.collection != nullptr) {
            if (linkToken.kind == tokenMember) {
                syntax(-10709, link);
            } else {
                double number = 0;
                CVToReal(index, number, false);
                if (number < 0)
                    syntax(-10712, link);
                else if (size_t(number) >= container.collection->GetCount())
                    syntax(-10713, link);
                else
                    ZqJSONValueToCV(container.collection->GetAt(size_t(number)), inner, EvalIsUnicode(link));
            }
        } else if (container.typ == kCV_Object && container.object != nullptr) {
            qov::VString name;
            if (linkToken.kind == tokenMember)
                EvalTokenName(linkToken, name);
            else
                CVToString(index, name);
            ZqJSONValueToCV(container.object->GetProperty(name), inner, EvalIsUnicode(link));
        }
        (void)resume;
        DisposeCV(index);
        DisposeCV(container);
        copy2cv(inner, container);
        if (EvalError(link))
            break;
        if (container.typ != kCV_Object && container.typ != kCV_Collection) {
            syntax(-10716, link);
            break;
        }
        if (container.typ == kCV_Object && container.object == nullptr) {
            syntax(-10701, link);
            break;
        }
    }
    DisposeCV(container);
}

// $t := $t + x with a single operand x: appended in place when the text's buffer is not shared.
bool EvalTryAppendInPlace(calculLink* link, const champoper& target)
{
    const int16_t start = link->fPosition;
    champoper same, plus, operand, end;
    int16_t at = start;
    getchamp(link->fFormula, &same, at);
    if (same.kind != target.kind || std::memcmp(same.Bytes() + 2, target.Bytes() + 2, size_t(target.At(2)) + 1) != 0)
        return false;
    getchamp(link->fFormula, &plus, at);
    if (plus.kind != operation || plus.At(2) != kOperPlus)
        return false;
    const int16_t operandAt = at;
    getchamp(link->fFormula, &operand, at);
    getchamp(link->fFormula, &end, at);
    if (end.kind != plusrien || (operand.kind != constante && !EvalIsVariableToken(operand.kind)))
        return false;
    VDBLanguageContext* context = link->GetContext();
    const uint8_t* name = target.Bytes() + 2;
    const uint8_t scope = EvalScopeOf(target.kind);
    champvar* stored = context->GetVariableValue(scope, name, 0);
    if (stored == nullptr || stored->typ != kCV_UnicodeText)
        return false;
    link->fPosition = operandAt;
    champvar right;
    calcul_subexpress(right, link, false);
    if (EvalError(link)) {
        DisposeCV(right);
        return true;
    }
    const bool done = do_oper_append_in_place(*stored, right, context);
    if (done) {
        DisposeCV(right);
        context->ReplaceVariable(scope, name, 0, nullptr);  // the stamp tells the text changed
        return true;
    }
    // Not a case it takes: combine as usual.
    champvar left, combined;
    copycv(*stored, left);
    EvalSetUndefined(combined);
    const int16_t code = do_oper(left, right, kOperPlus, combined, false, context);
    DisposeCV(left);
    DisposeCV(right);
    if (code != 0) {
        DisposeCV(combined);
        syntax(code, link);
        return true;
    }
    const int16_t r = context->SetVariable(scope, name, 0, &combined, kSetValueMove | kSetValueConvert);
    if (r != 0) {
        DisposeCV(combined);
        syntax(54, link);
    }
    return true;
}

void EvalAssignVariable(calculLink* link, const champoper& target)
{
    VDBLanguageContext* context = link->GetContext();
    uint8_t name[256];
    std::memcpy(name, target.Bytes() + 2, size_t(target.At(2)) + 1);
    const uint8_t scope = EvalScopeOf(target.kind);
    int32_t indexes[2] = {-1, -1};
    const int count = EvalReadElementIndexes(link, indexes);
    if (count < 0)
        return;
    link->nextchamp();
    if (link->fToken->kind != assigne) {
        syntax(37, link);
        return;
    }
    if (count == 0 && EvalTryAppendInPlace(link, target))
        return;
    champvar value;
    calcul_subexpress(value, link, false);
    if (EvalError(link)) {
        DisposeCV(value);
        return;
    }
    if (count == 0) {
        const int16_t r = context->SetVariable(scope, name, 0, &value, kSetValueMove | kSetValueConvert);
        if (r != 0) {
            DisposeCV(value);
            syntax(r == -3 ? int16_t(-108) : int16_t(54), link);
        }
        return;
    }
    champvar* stored = context->GetVariableValue(scope, name, 0);
    if (stored == nullptr || !IsArrayKind(stored->typ)) {
        DisposeCV(value);
        syntax(52, link);
        return;
    }
    int16_t r;
    if (count == 2 && stored->typ == kCV_Array2D) {
        if (indexes[0] < 0 || indexes[0] > stored->array.count) {
            r = -7;
        } else {
            ArrayRowRecord* rows = reinterpret_cast<ArrayRowRecord*>(GetArrayElementPtr(*stored, indexes[0]));
            champvar row;
            RowToCV(*rows, row);
            r = SetArrayCVElem(row, indexes[1], value);
            CVToRow(row, *rows);
        }
    } else {
        r = SetArrayCVElem(*stored, indexes[0], value);
    }
    DisposeCV(value);
    if (r != 0) {
        syntax(r == -7 ? int16_t(53) : int16_t(54), link);
        return;
    }
    context->ReplaceVariable(scope, name, 0, nullptr);
}

void EvalAssignParameter(calculLink* link, const champoper& target)
{
    int32_t n = target.GetWord(2);
    if (n < 0)
        n = -n;
    link->nextchamp();
    if (link->fToken->kind != assigne) {
        syntax(37, link);
        return;
    }
    champvar value;
    calcul_subexpress(value, link, false);
    if (EvalError(link)) {
        DisposeCV(value);
        return;
    }
    if (link->fParams == nullptr || n > link->fParamCount) {
        DisposeCV(value);
        syntax(53, link);
        return;
    }
    champvar& cell = link->fParams[n];
    if ((cell.flags & 0x40) != 0 && cell.typ != value.typ) {
        adjustetype(cell, value, link);
        return;
    }
    DisposeCV(cell);
    copy2cv(value, cell);
}

}  // namespace

int16_t calculLink::Execute(champvar* value)
{
    VDBLanguageContext* context = GetContext();
    if (context->GetError() != 0 || fFormula == nullptr) {
        if (value != nullptr)
            EvalSetUndefined(*value);
        return context->GetError();
    }
    const calcrec previous = fBlock->GetCurrentFormula();
    fBlock->SetCurrentFormula(fFormula);
    fPosition = 0;
    if (value != nullptr) {
        champvar result;
        calcul_subexpress(result, this, false);
        copy2cv(result, *value);
        fBlock->SetCurrentFormula(previous);
        return context->GetError();
    }
    // A member or "[" at depth 0 before ":=" makes a member-target statement.
    bool memberTarget = false;
    {
        int depth = 0;
        int16_t at = 0;
        champoper token;
        for (getchamp(fFormula, &token, at); token.kind != plusrien && token.kind != assigne;
             getchamp(fFormula, &token, at)) {
            if (token.kind == pareng || token.kind == leftbracket || token.kind == leftstring)
                ++depth;
            else if (token.kind == parend || token.kind == rightbracket || token.kind == rightstring)
                --depth;
            else if (depth == 0 && (token.kind == tokenMember || token.kind == tokenLeftSubscript)) {
                memberTarget = true;
                break;
            }
        }
    }
    if (memberTarget) {
        EvalMemberStatement(this);
    } else {
        nextchamp();
        const champoper first = *fToken;
        switch (first.kind) {
            case localvar: case variab: case globglobvar:
                EvalAssignVariable(this, first);
                break;
            case parametre:
                EvalAssignParameter(this, first);
                break;
            case fonction: {
                champvar scratch;
                EvalSetUndefined(scratch);
                calcul_subanalyse(first.GetWord(2), scratch, fBlock, this, nullptr, nullptr);
                DisposeCV(scratch);
                champoper next;
                peekchamp(next);
                if (!EvalError(this) && next.kind != plusrien && next.kind != comment)
                    syntax(37, this);
                break;
            }
            case xproc: {
                champvar scratch;
                EvalCallProjectMethod(this, first, scratch);
                DisposeCV(scratch);
                break;
            }
            case externzq:
                syntax(21, this);
                break;
            case plusrien: case comment: case tokenUse: case tokenEndUse:
                break;
            case xcritere:
                // Fields are written through a table context's current record.
                syntax(37, this);
                break;
            default:
                if (first.kind == spec1 || first.kind == errchar || first.kind >= 52)
                    syntax(48, this);
                else if (first.kind == pareng || first.kind == constante || first.kind == operation)
                    syntax(37, this);
                break;
        }
    }
    fBlock->SetCurrentFormula(previous);
    return context->GetError();
}

// ---------------------------------------------------------------------------------------------
// Language values and JSON values

bool ZqCVToJSONValue(const champvar& value, qov::VJSONValue& json)
{
    switch (value.typ) {
        case kCV_Undefined: json.SetUndefined(); return true;
        case kCV_Null: json.SetNull(); return true;
        case kCV_Boolean: json.SetBool(value.boolean != 0); return true;
        case kCV_Object: json.SetObject(value.object); if (value.object == nullptr) json.SetNull(); return true;
        case kCV_Collection: json.SetArray(value.collection); if (value.collection == nullptr) json.SetNull(); return true;
        default: break;
    }
    if (IsNumericalKind(value.typ)) {
        double number = 0;
        if (!CVToReal(value, number, false))
            return false;
        json.SetNumber(number);
        return true;
    }
    if (IsAlphaKind(value.typ)) {
        qov::VString text;
        if (!CVToString(value, text))
            return false;
        json.SetString(text);
        return true;
    }
    return false;
}

void ZqJSONValueToCV(const qov::VJSONValue& json, champvar& value, bool unicode)
{
    value.flags = 0;
    switch (json.GetType()) {
        case qov::JSON_null:
            value.typ = kCV_Null;
            return;
        case qov::JSON_true: case qov::JSON_false:
            value.typ = kCV_Boolean;
            value.boolean = json.IsTrue() ? 1 : 0;
            return;
        case qov::JSON_number:
            value.typ = kCV_Real;
            value.real = json.GetNumber();
            return;
        case qov::JSON_string: {
            champvar text;
            VStringToCV(json.GetStringRef(), text);
            if (unicode || !copycv_adjustetype_uninitialized(text, value, kCV_Text, 0, 0))
                copy2cv(text, value);
            else
                DisposeCV(text);
            return;
        }
        case qov::JSON_object:
            value.typ = kCV_Object;
            value.object = qov::RetainRefCountable(json.GetObject());
            return;
        case qov::JSON_array:
            value.typ = kCV_Collection;
            value.collection = qov::RetainRefCountable(json.GetArray());
            return;
        default:
            value.typ = kCV_Undefined;
            return;
    }
}
