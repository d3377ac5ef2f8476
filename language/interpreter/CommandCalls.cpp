// Command calls from the evaluator: arguments read by the command's prototype into the argument
// record, the call, and the release of the arguments.
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

#include "compiler/VMakeSYNT.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/MethodCalls.h"
#include "language/interpreter/Operators.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VZqMemberFunction.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/values/ValueAssign.h"
#include "language/values/ValueJSON.h"
#include "platform/fundo/json/VJSONArray.h"

namespace {

// A formula argument: the formula the command evaluates itself (marker 3).
struct CallFormulaCell {
    uint8_t kind = 0;
    uint8_t marker = 3;
    calcrec formula = nullptr;
};

struct CallArgument {
    enum Form { kValue, kReference, kFormula } form;
    void* cell;
};

// A list of one call (its arguments, their prototype types, the cells handed to the command):
// the usual few items live in the caller's frame, a longer list goes on to the heap.
template <typename T, size_t N>
class CallList {
    static_assert(std::is_trivially_copyable_v<T>, "items are moved as bytes");

public:
    CallList() = default;
    CallList(const CallList&) = delete;
    CallList& operator=(const CallList&) = delete;

    void push_back(const T& item)
    {
        if (fSize == fCapacity)
            _Grow();
        fData[fSize++] = item;
    }
    void clear() { fSize = 0; }
    size_t size() const { return fSize; }
    T* data() { return fData; }
    T* begin() { return fData; }
    T* end() { return fData + fSize; }
    const T* begin() const { return fData; }
    const T* end() const { return fData + fSize; }
    T& operator[](size_t index) { return fData[index]; }

private:
    void _Grow()
    {
        const size_t capacity = fCapacity * 2;
        std::unique_ptr<T[]> grown(new T[capacity]);
        std::memcpy(static_cast<void*>(grown.get()), fData, fSize * sizeof(T));
        fHeap = std::move(grown);
        fData = fHeap.get();
        fCapacity = capacity;
    }

    T fInline[N];
    T* fData = fInline;
    size_t fSize = 0;
    size_t fCapacity = N;
    std::unique_ptr<T[]> fHeap;
};

constexpr size_t kCallReserved = 6;
using CallArguments = CallList<CallArgument, kCallReserved>;
using CallTypes = CallList<uint8_t, kCallReserved>;
using CallCells = CallList<void*, kCallReserved>;

// The copies of a call's reference tokens, handed to the command and dropped with the call: the
// first two in the caller's frame, more on the heap (a copy never moves once made).
class CallTokens {
public:
    CallTokens() = default;
    CallTokens(const CallTokens&) = delete;
    CallTokens& operator=(const CallTokens&) = delete;
    champoper* NewToken(const champoper& token)
    {
        champoper* copy = nullptr;
        if (fUsed < kInline) {
            copy = &fInline[fUsed++];
        } else {
            fMore.push_back(std::make_unique<champoper>());
            copy = fMore.back().get();
        }
        // The token's own bytes: nothing reads a token past its size.
        const int16_t size = GetTokenSize(token);
        std::memcpy(copy->Bytes(), token.Bytes(), size > 0 ? size_t(size) : sizeof(champoper));
        return copy;
    }

private:
    static constexpr size_t kInline = 2;
    champoper fInline[kInline];
    size_t fUsed = 0;
    std::vector<std::unique_ptr<champoper>> fMore;
};

bool CallAcceptValue(uint8_t type, champvar& value, bool unicode, bool member)
{
    const uint8_t kind = value.typ;
    switch (type) {
        case 1:
            if (kind == kCV_Real || kind == kCV_LongInt)
                return true;
            if (kind == kCV_Long8 || kind == kCV_Time || kind == kCV_Integer) {
                double number = 0;
                CVToReal(value, number, false);
                value.typ = kCV_Real;
                value.real = number;
                return true;
            }
            return false;
        case 2:
            if (kind == kCV_Real)
                return true;
            if (kind == kCV_LongInt || kind == kCV_Time || kind == kCV_Long8 || kind == kCV_Integer) {
                double number = 0;
                CVToReal(value, number, false);
                value.typ = kCV_Real;
                value.real = number;
                return true;
            }
            return false;
        case 3: case 4: {
            if (!IsAlphaKind(kind))
                return false;
            const uint8_t wanted = unicode ? kCV_UnicodeText : kCV_Text;
            if (kind == wanted || (!unicode && type == 3 && kind == kCV_FixedString))
                return true;
            champvar converted;
            if (!copycv_adjustetype_uninitialized(value, converted, wanted, 0, 0))
                return false;
            DisposeCV(value);
            copy2cv(converted, value);
            return true;
        }
        case 5: return kind == kCV_Date;
        case 6: return kind == kCV_Boolean;
        case 7: return kind == kCV_Time;
        case 8: return kind == kCV_Object || (member && kind == kCV_Null);
        case 9: return kind == kCV_Pointer || kind == kCV_LegacyPointer;
        case 10: return true;
        case 11: return kind != kCV_Undefined;
        case 12: return kind == kCV_Collection;
        case 13: return kind == kCV_Picture;
        default: return false;
    }
}

bool CallOperatorFits(uint8_t type, uint8_t op)
{
    switch (type) {
        case 23: return op == kOperMultiply;
        case 24: return op == kOperGreater;
        case 25: return op == kOperLess;
        case 26: return op == kOperGreaterOrEqual;
        case 27: return op == kOperLessOrEqual;
        case 28: return op == kOperNotEqual;
        case 29: return op == kOperAnd;
        case 30: return op == kOperOr;
        case 31: return op == kOperEqual;
        case 32: return op == kOperPlusMinus;
        case 33: return op == kOperLess || op == kOperGreater;
        case 35: return op == kOperModulo;
        default: return false;
    }
}

// The JSON conversion options of the context: dates as text in UTC (every context's start
// setting), times in milliseconds when the database says so.
uint32_t CallDefaultJSONOptions(VDBLanguageContext* context)
{
    uint32_t options = kCVJSON_DatesAsText;
    if (context->GetRoot() != nullptr && context->GetRoot()->TimesInMilliseconds())
        options |= kCVJSON_TimesInMs;
    return options;
}

bool CallIsSeparator(uint8_t kind)
{
    return kind == virgule || kind == parend;
}

// An expression read its closing ";" or ")"; the argument reader reads it again itself.
void CallStepBackOntoSeparator(calculLink* link)
{
    if (link->fStoppedOnSemicolon || link->fStoppedOnParen)
        link->fPosition = int16_t(link->fPosition - 2);
}

class CallReader {
public:
    CallReader(calculLink* link, const VZqPrototype& prototype, bool member, int32_t command, CallTokens& tokens)
        : fLink(link), fPrototype(prototype), fMember(member), fCommand(command), fTokens(tokens),
          fContext(link->GetContext()),
          fUnicode(ZqIsUnicodeMode(fContext))
    {
    }

    // Tries entry e (then its alternatives) for the argument at the current position.
    int TryEntry(int e, int depth, CallArguments& args, CallTypes& types, bool firstVisited)
    {
        if (e < 0 || e >= int(fPrototype.entries.size()) || depth > 64)
            return -1;
        const VZqPrototypeEntry& entry = fPrototype.entries[size_t(e)];
        const int16_t start = fLink->fPosition;
        if (_TryOne(entry, args, types))
            return e;
        fLink->fPosition = start;
        if (fContext->GetError() != 0)
            return -1;
        int found = -1;
        if (entry.alternative >= 0)
            found = TryEntry(entry.alternative, depth + 1, args, types, false);
        if (found < 0 && entry.optional && entry.next >= 0)
            found = TryEntry(entry.next, depth + 1, args, types, false);
        // An omitted last argument of a repeated group lets the group start again.
        if (found < 0 && entry.optional && entry.groupPosition == 2 && entry.groupLink != 0 &&
            entry.groupLink != 0xAAAA)
            found = TryEntry(int(entry.groupLink) - 1, depth + 1, args, types, false);
        if (found < 0 && (entry.groupPosition == 1 || entry.groupPosition == 3) && entry.groupLink != 0 &&
            entry.groupLink != 0xAAAA)
            found = TryEntry(int(entry.groupLink) - 1, depth + 1, args, types, false);
        return found;
    }

    // The entry after an argument read at entry e.
    int NextEntry(int e) const
    {
        const VZqPrototypeEntry& entry = fPrototype.entries[size_t(e)];
        if ((entry.groupPosition == 2 || entry.groupPosition == 3) && entry.groupLink != 0 && entry.groupLink != 0xAAAA)
            return int(entry.groupLink) - 1;
        return entry.next;
    }

    bool fLastUndefined = false;

private:
    bool _TryOne(const VZqPrototypeEntry& entry, CallArguments& args, CallTypes& types)
    {
        const uint8_t type = entry.type;
        fLastUndefined = false;
        if (type >= 1 && type <= 13) {
            champvar* cell = fContext->AllocateChampvar();
            calcul_subexpress(*cell, fLink, false);
            CallStepBackOntoSeparator(fLink);
            if (fContext->GetError() != 0) {
                DisposeCV(*cell);
                fContext->FreeChampvar(cell);
                return false;
            }
            if (!CallAcceptValue(type, *cell, fUnicode, fMember)) {
                fLastUndefined = cell->typ == kCV_Undefined;
                DisposeCV(*cell);
                fContext->FreeChampvar(cell);
                return false;
            }
            cell->flags = 0;
            args.push_back({CallArgument::kValue, cell});
            types.push_back(type);
            return true;
        }
        if (type >= 14 && type <= 22) {
            champoper spare;
            const champoper* peeked = &fLink->PeekToken(spare);
            bool fits = false;
            switch (peeked->kind) {
                case localvar: case variab: case globglobvar:
                    fits = type == 14 || type == 16 || type == 21 || type == 22;
                    break;
                case xcritere: {
                    const int16_t field = peeked->GetWord(2);
                    const int16_t table = peeked->GetWord(4);
                    fits = (type == 15 && field != 0) || type == 16 || type == 21 || type == 20 ||
                           (type == 17 && table != 0) || (type == 18 && table != 0 && field == 0);
                    break;
                }
                case parametre:
                    fits = type == 19 || type == 21 || type == 22;
                    break;
                default:
                    break;
            }
            if (!fits)
                return false;
            if (peeked->kind == parametre) {
                // $n or ${expression}: the token read carries the parameter's number.
                if (!ParseParameter(fCommand, fLink, spare))
                    return false;
                peeked = &spare;
            } else {
                fLink->nextchamp();
            }
            if (!CallIsSeparator(fLink->PeekKind()))
                return false;
            champoper* cell = fTokens.NewToken(*peeked);
            cell->At(1) = kArgMarkerReference;
            args.push_back({CallArgument::kReference, cell});
            types.push_back(type);
            return true;
        }
        if ((type >= 23 && type <= 33) || type == 35) {
            champoper spare;
            const champoper& token = fLink->PeekToken(spare);
            if (token.kind != operation || !CallOperatorFits(type, token.At(2)))
                return false;
            fLink->nextchamp();
            if (!CallIsSeparator(fLink->PeekKind()))
                return false;
            champoper* cell = fTokens.NewToken(token);
            cell->At(1) = kArgMarkerReference;
            args.push_back({CallArgument::kReference, cell});
            types.push_back(type);
            return true;
        }
        if (type == 34) {
            VZqFormulaBuilderLite builder;
            int depth = 0;
            for (;;) {
                champoper token;
                peek(token);
                if (token.kind == plusrien) {
                    syntax(kErrUnreadable, fLink);
                    return false;
                }
                if (depth == 0 && CallIsSeparator(token.kind))
                    break;
                fLink->nextchamp();
                if (token.kind == pareng)
                    ++depth;
                else if (token.kind == parend)
                    --depth;
                builder.tokens.push_back(token);
            }
            CallFormulaCell* cell = new CallFormulaCell;
            cell->formula = builder.Create();
            args.push_back({CallArgument::kFormula, cell});
            types.push_back(type);
            return true;
        }
        return false;
    }

    struct VZqFormulaBuilderLite {
        std::vector<champoper> tokens;
        calcrec Create() const;
    };

    void peek(champoper& token) { fLink->peekchamp(token); }

    calculLink* fLink;
    const VZqPrototype& fPrototype;
    bool fMember;
    int32_t fCommand;
    CallTokens& fTokens;
    VDBLanguageContext* fContext;
    bool fUnicode;
};

}  // namespace

calcrec CallReader::VZqFormulaBuilderLite::Create() const
{
    VZqFormulaBuilder builder;
    for (const champoper& token : tokens)
        builder.Put(token);
    return builder.Create();
}

namespace {

void CallFreeArguments(VDBLanguageContext* context, CallArguments& args)
{
    for (CallArgument& argument : args) {
        switch (argument.form) {
            case CallArgument::kValue: {
                champvar* cell = static_cast<champvar*>(argument.cell);
                DisposeCV(*cell);
                context->FreeChampvar(cell);
                break;
            }
            case CallArgument::kReference:
                break;  // a token of the call's copies
            case CallArgument::kFormula: {
                CallFormulaCell* cell = static_cast<CallFormulaCell*>(argument.cell);
                DisposeFormula(cell->formula);
                delete cell;
                break;
            }
        }
    }
    args.clear();
}

}  // namespace

void errsyntax(calculLink* link, const std::vector<uint8_t>& types)
{
    ThrowErrorAndRelease(link->GetBlock(), new VSyntaxErrorZq(59, link->fFormula, link->fLastPosition, types), false);
    link->GetContext()->CheckErrorStack(false);
}

namespace {

// Reads the arguments of a call by its prototype from the evaluator's position. The position of
// the command token is kept for the record.
void CallReadArguments(calculLink* link, const VZqPrototype* prototype, bool member, int32_t command,
                       CallArguments& args, CallTokens& tokens)
{
    VDBLanguageContext* context = link->GetContext();
    CallTypes types;
    const bool defined = prototype != nullptr;
    const bool withParentheses = link->PeekKind() == pareng;
    if (!defined || prototype->IsEmpty() || (prototype->entries.size() == 1 && prototype->entries[0].type == 0)) {
        if (withParentheses) {
            link->nextchamp();
            link->nextchamp();
            if (link->fToken->kind != parend)
                syntax(defined ? kErrTooManyArguments : kErrCommandNotImplemented, link);
        }
        return;
    }
    if (!withParentheses) {
        if (prototype->entries[0].type != 0)
            syntax(kErrSyntax, link);
        return;
    }
    link->nextchamp();  // "("
    CallReader reader(link, *prototype, member, command, tokens);
    int entry = 0;
    bool firstVisited = true;
    for (;;) {
        // An entry of type 0 stands for the end of the arguments.
        int e = entry;
        while (e >= 0 && prototype->entries[size_t(e)].type == 0)
            e = prototype->entries[size_t(e)].alternative >= 0 ? prototype->entries[size_t(e)].alternative
                                                               : prototype->entries[size_t(e)].next;
        if (e < 0) {
            syntax(kErrTooManyArguments, link);
            break;
        }
        const int16_t start = link->fPosition;
        const int used = reader.TryEntry(e, 0, args, types, firstVisited);
        if (context->GetError() != 0)
            break;
        if (used < 0) {
            link->fPosition = start;
            // An undefined value that fits no entry passes as undefined after the first entry.
            champvar probe;
            calcul_subexpress(probe, link, false);
            const bool undefined = probe.typ == kCV_Undefined;
            DisposeCV(probe);
            if (undefined && !firstVisited && context->GetError() == 0) {
                champvar* cell = context->AllocateChampvar();
                args.push_back({CallArgument::kValue, cell});
                types.push_back(0);
                CallStepBackOntoSeparator(link);
                entry = e;
            } else {
                if (context->GetError() == 0)
                    errsyntax(link, std::vector<uint8_t>(types.begin(), types.end()));
                break;
            }
        } else {
            entry = reader.NextEntry(used);
        }
        firstVisited = false;
        link->nextchamp();
        if (link->fToken->kind == parend)
            break;
        if (link->fToken->kind != virgule) {
            syntax(entry >= 0 ? kErrSeparatorExpected : kErrTooManyArguments, link);
            break;
        }
        if (entry < 0) {
            syntax(kErrTooManyArguments, link);
            break;
        }
    }
}

void CallFillRecord(runtimezqLink& record, champvar& result, calcblock* block, CallCells& cells,
                    int32_t command, int16_t position)
{
    record.fResult = &result;
    record.fBlock = block;
    record.fArgs = cells.data();
    record.fCount = int32_t(cells.size());
    record.fCommand = command;
    record.fPosition = position;
}

// The prototype a member function was compiled to.
VZqPrototype CallPrototypeOfMemberFunction(const VZqMemberFunction& function)
{
    return VZqPrototype::FromSYNT(function.GetCommandPrototype(), function.GetCommandPrototypeSize());
}

}  // namespace

void calcul_subanalyse(int16_t command, champvar& result, calcblock* block, calculLink* link,
                       const VZqArrayMemberFunction* member, qov::VJSONArray* collection)
{
    VDBLanguageContext* context = link->GetContext();
    const int16_t commandPosition = link->fPosition;
    if (command == 1129 && !context->GetAssertionsEnabled()) {
        // Assertions are off: the rest of the line is not evaluated.
        link->fPosition = GetFormulaStreamLength(link->fFormula);
        return;
    }
    const VLegacyLanguage* language = VLegacyLanguage::Get();
    const VZqPrototype* prototype = member != nullptr ? &member->fPrototype
                                    : (language != nullptr ? language->GetCommandPrototype(command) : nullptr);
    CallTokens tokens;
    CallArguments args;
    CallReadArguments(link, prototype, member != nullptr, member != nullptr ? -1 : command, args, tokens);
    if (context->GetError() == 0) {
        CallCells cells;
        for (CallArgument& argument : args)
            cells.push_back(argument.cell);
        runtimezqLink record;
        CallFillRecord(record, result, block, cells, member != nullptr ? -1 : command, commandPosition);
        if (member != nullptr) {
            if (member->fProc != nullptr)
                member->fProc(collection, record);
            context->SetError(context->CheckErrorStack(false));
        } else {
            const int16_t code = context->ExecuteCommand(record);
            context->SetError(code);
        }
    }
    CallFreeArguments(context, args);
}

void calcul_subanalyse_member(champvar& result, calculLink* link, const VZqMemberFunction& function,
                              qov::VJSONObject* object, qov::VJSONArray* collection)
{
    VDBLanguageContext* context = link->GetContext();
    const int16_t commandPosition = link->fPosition;
    const VZqPrototype prototype = CallPrototypeOfMemberFunction(function);
    CallTokens tokens;
    CallArguments args;
    CallReadArguments(link, &prototype, true, -1, args, tokens);
    if (context->GetError() == 0) {
        if (function.GetCollectionRoutine() != nullptr && collection != nullptr) {
            CallCells cells;
            for (CallArgument& argument : args)
                cells.push_back(argument.cell);
            runtimezqLink record;
            CallFillRecord(record, result, link->GetBlock(), cells, -1, commandPosition);
            function.GetCollectionRoutine()(collection, record);
            context->SetError(context->CheckErrorStack(false));
        } else if (function.GetObjectCallback() != nullptr) {
            // The callback works on JSON values: value arguments are converted, references read.
            const uint32_t options = CallDefaultJSONOptions(context);
            std::vector<qov::VJSONValue> values;
            runtimezqLink reader;
            CallCells cells;
            for (CallArgument& argument : args)
                cells.push_back(argument.cell);
            CallFillRecord(reader, result, link->GetBlock(), cells, -1, commandPosition);
            for (size_t i = 0; i < args.size() && context->GetError() == 0; ++i) {
                qov::VJSONValue json;
                champvar value;
                value.typ = kCV_Undefined;
                value.flags = 0;
                if (args[i].form != CallArgument::kFormula && GetArgumentValue(reader, int32_t(i + 1), value))
                    CVToVJSONValue(value, json, options);
                DisposeCV(value);
                values.push_back(json);
            }
            if (context->GetError() == 0) {
                const qov::VJSONValue answer = function.GetObjectCallback()(object, values, nullptr, nullptr);
                DisposeCV(result);
                if (VJSONValueToCV_uninitialized(answer, result, options) != 0) {
                    result.typ = kCV_Undefined;
                    result.flags = 0;
                }
                context->SetError(context->CheckErrorStack(false));
            }
        } else {
            syntax(kErrCollectionNotSetForCall, link);
        }
    }
    CallFreeArguments(context, args);
}
