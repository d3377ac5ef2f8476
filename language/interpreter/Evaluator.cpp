// The expression evaluator: operands read left to right, operators without precedence, and
// statements (assignments, command and method calls).
#include <cmath>
#include <cstring>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/interpreter/ExecutionForm.h"
#include "language/interpreter/FieldAccess.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/MethodCalls.h"
#include "language/interpreter/Operators.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VZqMemberFunction.h"
#include "language/interpreter/VZqVariables.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/VZqConstant.h"
#include "language/text/LanguageRounding.h"
#include "language/values/ArrayElements.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ArrayValues.h"
#include "language/values/BlobBytes.h"
#include "language/values/IndexedChars.h"
#include "language/values/UnicodeText.h"
#include "language/values/VZqPointer.h"
#include "language/values/ValueAssign.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/carbon/Extended80.h"
#include "platform/carbon/LegacyHandles.h"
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
    return ZqIsFlowKeyword(kind);
}

const champoper kEvalEndToken = {plusrien, 0, {}};

// The stored token at position, which moves past it; the end token past the stream (as get2champ,
// without asking the block for its length at each token).
inline const champoper* EvalTokenAt(const calculLink* link, int16_t& position)
{
    if (position < 0 || position >= link->fStreamLength)
        return &kEvalEndToken;
    const uint8_t* at = reinterpret_cast<const uint8_t*>(*link->fFormula) + kFormulaHeaderSize + position;
    if (link->fForm != nullptr) {
        const int16_t next = link->fForm->NextAt(position);
        if (next > 0) {
            position = next;
            return reinterpret_cast<const champoper*>(at);
        }
    }
    const int16_t size = GetStoredTokenSize(at, link->fStreamLength - position);
    if (size == 0) {
        position = int16_t(position + 2);
        return &kEvalEndToken;
    }
    position = int16_t(position + size);
    return reinterpret_cast<const champoper*>(at);
}

// Copies the stored token at position into the record form (a real constant's value as a double).
inline void EvalReadToken(const calculLink* link, champoper& token, int16_t& position)
{
    const int16_t start = position;
    if (link->fForm != nullptr && position >= 0 && position < link->fStreamLength) {
        const int16_t next = link->fForm->NextAt(position);
        if (next > 0) {
            const champoper& record = link->fForm->RecordAt(position);
            if (record.kind == constante && record.At(2) == 1) {
                std::memcpy(token.Bytes(), record.Bytes(), 4);
                token.SetReal(record.GetReal());
            } else {
                std::memcpy(token.Bytes(), record.Bytes(), size_t(next - position));
            }
            position = next;
            return;
        }
    }
    const champoper* stored = EvalTokenAt(link, position);
    if (stored == &kEvalEndToken) {
        token.kind = plusrien;
        token.flags = 0;
        return;
    }
    if (stored->kind == constante && stored->At(2) == 1) {
        std::memcpy(token.Bytes(), stored->Bytes(), 4);
        qov::extended80 x;
        std::memcpy(&x, stored->Bytes() + 4, sizeof x);
        token.SetReal(x80tod(&x));
    } else {
        std::memcpy(token.Bytes(), stored->Bytes(), size_t(position - start));
    }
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
    return link->GetPendingError() != 0;
}

void EvalTokenName(const champoper& token, qov::VString& name)
{
    TokenStringToVString(token.Bytes() + 2, name);
}

bool EvalReadPlainIndex(calculLink* link, int32_t& index);

// The index an evaluated index expression gives (the value is freed): false (error 7 raised) when
// it is not a number, or when the expression failed.
bool EvalIndexFromValue(calculLink* link, champvar& value, int32_t& index)
{
    if (EvalError(link)) {
        DisposeCV(value);
        return false;
    }
    double number = 0;
    const bool ok = CVToReal(value, number, false);
    DisposeCV(value);
    if (!ok) {
        syntax(kErrNumberExpected, link);
        return false;
    }
    index = int32_t(number);
    return true;
}

// A numeric index of an element or a character: false (error 7 raised) when not a number.
bool EvalReadIndex(calculLink* link, int32_t& index)
{
    if (link->fShape != nullptr && EvalReadPlainIndex(link, index))
        return true;
    champvar value;
    calcul_subexpress(value, link, false);
    return EvalIndexFromValue(link, value, index);
}

// One element index, its "{" read: false (error raised) when it is not a number, not closed by
// "}" or -1.
bool EvalReadElementIndex(calculLink* link, int32_t& index)
{
    if (!EvalReadIndex(link, index))
        return false;
    if (link->fToken->kind != rightbracket) {
        syntax(kErrUnexpectedToken, link);
        return false;
    }
    // -1 stands for "no index" in a reference: as an index it is out of range.
    if (index == -1) {
        syntax(kErrIndexOutOfRange, link);
        return false;
    }
    return true;
}

// The element indexes in braces after a variable: count of indexes read (0, 1 or 2), -1 on error.
int EvalReadElementIndexes(calculLink* link, int32_t indexes[2])
{
    int count = 0;
    for (uint8_t next = link->PeekKind(); next == leftbracket && count < 2; next = link->PeekKind()) {
        link->nextchamp();
        if (!EvalReadElementIndex(link, indexes[count]))
            return -1;
        ++count;
    }
    return count;
}

// A variable as a reference: scope, name, stack frame (0 the current one) and element indexes.
struct EvalVariableRef {
    uint8_t scope = 1;
    uint8_t name[256];  // filled by whoever makes the reference
    uint32_t frame = 0;
    int32_t first = -1;
    int32_t second = -1;
};

void EvalRefFromToken(const champoper& token, EvalVariableRef& ref)
{
    ref.scope = EvalScopeOf(token.kind);
    std::memcpy(ref.name, token.Bytes() + 2, size_t(token.At(2)) + 1);
    ref.frame = 0;
    ref.first = -1;
    ref.second = -1;
}

// The record of the variable a token names, with its table: through the line's kept slots when
// the evaluator runs the current line of a method (at: the position just after the token), else
// by name (a reference that no token of the line names, such as a pointer's, has no position).
// None when the variable does not exist (yet): a miss is not kept.
VZqAttributedValue* EvalFindRecord(calculLink* link, int16_t at, const EvalVariableRef& ref, VZqVariables** table)
{
    ZqLineShape* shape = link->fShape;
    VDBLanguageContext* context = link->GetContext();
    if (shape == nullptr || at < 0 || ref.frame != 0 || ref.scope > 1)
        return context->GetVariableRecord(ref.scope, ref.name, ref.frame, table);
    std::vector<std::array<ZqLineShape::Slot, ZqLineShape::kSlotCount>>& blocks = link->fLink->fSlotBlocks;
    for (int i = 0; i < shape->slotCount; ++i) {
        const ZqLineShape::Slot& slot = blocks[size_t(shape->slotBlock)][size_t(i)];
        if (slot.at == at) {
            if (table != nullptr)
                *table = slot.table;
            return slot.record;
        }
    }
    VZqVariables* found = nullptr;
    VZqAttributedValue* record = context->GetVariableRecord(ref.scope, ref.name, 0, &found);
    if (table != nullptr)
        *table = found;
    if (record != nullptr && shape->slotCount < ZqLineShape::kSlotCount && found->FindIndexed(ref.name) == record) {
        if (shape->slotBlock < 0) {
            shape->slotBlock = int32_t(blocks.size());
            blocks.emplace_back();
        }
        blocks[size_t(shape->slotBlock)][shape->slotCount++] = ZqLineShape::Slot{at, record, found};
    }
    return record;
}

// The record a token of the running line names, when the line keeps it (at: the position just
// after the token); none otherwise.
inline VZqAttributedValue* EvalKeptRecord(const calculLink* link, int16_t at)
{
    const ZqLineShape* shape = link->fShape;
    if (shape == nullptr || shape->slotCount == 0)
        return nullptr;
    const auto& slots = link->fLink->fSlotBlocks[size_t(shape->slotBlock)];
    for (int i = 0; i < shape->slotCount; ++i)
        if (slots[size_t(i)].at == at)
            return slots[size_t(i)].record;
    return nullptr;
}

// An index that is a lone variable holding a real or a long integer, on a line whose variables are
// kept: read from the variable's record, with the evaluator left where the general path leaves it
// (on the closing token). False, with nothing read, for any other index.
bool EvalReadPlainIndex(calculLink* link, int32_t& index)
{
    int16_t at = link->fPosition;
    const champoper* variable = EvalTokenAt(link, at);
    if (!EvalIsVariableToken(variable->kind))
        return false;
    const int16_t afterVariable = at;
    const uint8_t closing = EvalTokenAt(link, at)->kind;
    if (closing != rightbracket && closing != rightstring)
        return false;
    EvalVariableRef ref;
    EvalRefFromToken(*variable, ref);
    const VZqAttributedValue* record = EvalFindRecord(link, afterVariable, ref, nullptr);
    if (record == nullptr)
        return false;
    double number;
    if (record->value.typ == kCV_Real)
        number = record->value.real;
    else if (record->value.typ == kCV_LongInt)
        number = record->value.longint;
    else
        return false;
    link->fStoppedOnSemicolon = 0;
    link->fStoppedOnParen = 0;
    link->fPosition = afterVariable;
    link->nextchamp();
    index = int32_t(number);
    return true;
}

void EvalSetReal(champvar& value, double number)
{
    value.typ = kCV_Real;
    value.flags = 0;
    value.real = number;
}

int16_t EvalReadElementAsStored(const champvar& stored, int32_t first, int32_t second, champvar& result);

// An element of an array or a byte of a BLOB, as an independent value. A row of a two-dimensional
// array without a column gives the row's selected element number. An element of an integer array
// is read as a long integer, as arithmetic takes it.
int16_t EvalReadElement(const champvar& stored, int32_t first, int32_t second, champvar& result)
{
    const int16_t r = EvalReadElementAsStored(stored, first, second, result);
    if (r == 0 && result.typ == kCV_Integer) {
        const int32_t widened = result.integer;
        result.typ = kCV_LongInt;
        result.longint = widened;
    }
    return r;
}

int16_t EvalReadElementAsStored(const champvar& stored, int32_t first, int32_t second, champvar& result)
{
    EvalSetUndefined(result);
    if (stored.typ == kCV_Blob)
        return GetByteInBlob(stored, first, result);
    if (stored.typ == kCV_Array2D) {
        if (first < 0 || first > stored.array.count)
            return -7;
        champvar row;
        RowToCV(*reinterpret_cast<const ArrayRowRecord*>(GetArrayElementPtr(stored, first)), row);
        if (second < 0) {
            EvalSetReal(result, GetArrayCurrentIndex(row));
            return 0;
        }
        return GetArrayCVElem(row, second, result);
    }
    if (stored.typ == kCV_BlobArray && second >= 0) {
        champvar blob;
        const int16_t r = GetArrayCVElem(stored, first, blob);
        if (r != 0)
            return r;
        const int16_t b = GetByteInBlob(blob, second, result);
        DisposeCV(blob);
        return b;
    }
    return GetArrayCVElem(stored, first, result);
}

// An element of a one-dimensional real, long integer or integer array, on a line run from its
// execution form: read in place (an integer widened to a long integer). False, with nothing read, for other
// arrays and for an index out of range (the general path reads those, and raises the error).
bool EvalReadNumberElement(const champvar& stored, int32_t n, champvar& result)
{
    if (n < 0 || n > stored.array.count || stored.array.storage == nullptr)
        return false;
    const uint8_t* elements = reinterpret_cast<const uint8_t*>(*stored.array.storage);
    switch (stored.typ) {
        case kCV_LongArray:
            result.typ = kCV_LongInt;
            std::memcpy(&result.longint, elements + size_t(n) * 4, 4);
            break;
        case kCV_RealArray:
            result.typ = kCV_Real;
            std::memcpy(&result.real, elements + size_t(n) * 8, 8);
            break;
        case kCV_IntegerArray: {
            int16_t word;
            std::memcpy(&word, elements + size_t(n) * 2, 2);
            result.typ = kCV_LongInt;
            result.longint = word;
            break;
        }
        default: return false;
    }
    result.flags = 0;
    return true;
}

// The value a variable reference designates: a copy independent of the variable. An array read
// whole gives its selected element number. The same from the variable's record (none: the
// variable does not exist), with the element indexes (-1: none).
void EvalReadRef(calculLink* link, const EvalVariableRef& ref, champvar& result, int16_t at = -1);
void EvalReadRecord(calculLink* link, const VZqAttributedValue* record, int32_t first, int32_t second,
                    champvar& result)
{
    EvalSetUndefined(result);
    const champvar* stored = record != nullptr ? &record->value : nullptr;
    if (stored == nullptr)
        return;
    if (first < 0) {
        if (IsArrayKind(stored->typ)) {
            EvalSetReal(result, GetArrayCurrentIndex(*stored));
        } else if (!copycv(*stored, result)) {
            EvalSetUndefined(result);
            syntax(kErrMemory, link);
        } else {
            result.flags = 0;
        }
        return;
    }
    if (!IsArrayKind(stored->typ) && stored->typ != kCV_Blob) {
        syntax(kErrArrayExpected, link);
        return;
    }
    if (link->fShape != nullptr && EvalReadNumberElement(*stored, first, result))
        return;
    const int16_t r = EvalReadElement(*stored, first, second, result);
    if (r != 0) {
        EvalSetUndefined(result);
        syntax(r == kStatusOutOfRange ? kErrIndexOutOfRange : kErrArrayExpected, link);
    }
}

void EvalReadRef(calculLink* link, const EvalVariableRef& ref, champvar& result, int16_t at)
{
    EvalReadRecord(link, EvalFindRecord(link, at, ref, nullptr), ref.first, ref.second, result);
}

// Whether a dereference, a member, a subscript or a character index follows the operand just read.
bool EvalPostfixFollows(calculLink* link)
{
    const uint8_t next = link->PeekKind();
    return next == pointeur || next == tokenMember || next == tokenLeftSubscript || next == leftstring;
}

// A process or local variable of the running line whose record is kept (at: the position just
// after its token), read whole, that holds a real or a long integer: its payload is the whole
// value (the copy the general path makes, with its flags cleared). False, with nothing read,
// otherwise.
inline bool EvalReadKeptNumber(calculLink* link, uint8_t kind, int16_t at, champvar& result)
{
    const VZqAttributedValue* record = kind != globglobvar ? EvalKeptRecord(link, at) : nullptr;
    if (record == nullptr || (record->value.typ != kCV_Real && record->value.typ != kCV_LongInt))
        return false;
    result.typ = record->value.typ;
    result.flags = 0;
    std::memcpy(&result.real, &record->value.real, 8);
    return true;
}

// Reads a variable (with its element indexes) into the value.
void EvalReadVariable(calculLink* link, const champoper& token, champvar& result)
{
    const int16_t at = link->fPosition;
    if (link->fShape != nullptr && link->PeekKind() != leftbracket && EvalReadKeptNumber(link, token.kind, at, result))
        return;
    EvalVariableRef ref;
    EvalRefFromToken(token, ref);
    int32_t indexes[2] = {-1, -1};
    const int count = EvalReadElementIndexes(link, indexes);
    EvalSetUndefined(result);
    if (count < 0)
        return;
    ref.first = indexes[0];
    ref.second = indexes[1];
    EvalReadRef(link, ref, result, at);
}

// The number of a parameter token: $n, or ${expression}. False (error raised) when the index is
// not a number.
bool EvalParameterNumber(calculLink* link, const champoper& token, int32_t& n, int16_t notNumberError)
{
    n = token.GetWord(2);
    if (n == -1) {
        champoper next;
        link->peekchamp(next);
        if (next.kind != leftbracket) {
            n = 0;
            return true;
        }
        link->nextchamp();
        champvar index;
        calcul_subexpress(index, link, false);
        if (EvalError(link)) {
            DisposeCV(index);
            return false;
        }
        double number = 0;
        const bool ok = CVToReal(index, number, false);
        DisposeCV(index);
        if (!ok || link->fToken->kind != rightbracket) {
            syntax(ok ? int16_t(kErrUnexpectedToken) : notNumberError, link);
            return false;
        }
        n = int32_t(number);
        return true;
    }
    if (n < 0)
        n = -n;
    return true;
}

void EvalReadParameterWhole(const champvar* cell, champvar& result);

// Reads $n: out of the parameters passed, the value is undefined.
void EvalReadParameter(calculLink* link, const champoper& token, champvar& result)
{
    EvalSetUndefined(result);
    int32_t n = 0;
    if (!EvalParameterNumber(link, token, n, 46))
        return;
    const champvar* cell = (link->fParams != nullptr && n >= 0 && n <= link->fParamCount) ? &link->fParams[n] : nullptr;
    if (cell != nullptr && (IsArrayKind(cell->typ) || cell->typ == kCV_Blob)) {
        int32_t indexes[2] = {-1, -1};
        const int count = EvalReadElementIndexes(link, indexes);
        if (count < 0)
            return;
        if (count == 0) {
            EvalReadParameterWhole(cell, result);
            return;
        }
        const int16_t r = EvalReadElement(*cell, indexes[0], indexes[1], result);
        if (r != 0) {
            EvalSetUndefined(result);
            syntax(r == kStatusOutOfRange ? kErrIndexOutOfRange : kErrArrayExpected, link);
        }
        return;
    }
    EvalReadParameterWhole(cell, result);
}

// The value of a parameter's cell (none: out of the parameters passed) read without an index: an
// array gives its selected element number, any other value a copy.
void EvalReadParameterWhole(const champvar* cell, champvar& result)
{
    if (cell == nullptr)
        return;
    if (IsArrayKind(cell->typ)) {
        EvalSetReal(result, GetArrayCurrentIndex(*cell));
        return;
    }
    if (cell->typ == kCV_Blob) {
        if (!copycv(*cell, result))
            EvalSetUndefined(result);
        return;
    }
    if (cell->typ == kCV_Real || cell->typ == kCV_LongInt) {
        // The payload is the whole value.
        result.typ = cell->typ;
        std::memcpy(&result.real, &cell->real, 8);
    } else if (!copycv(*cell, result)) {
        EvalSetUndefined(result);
    }
    result.flags = 0;
}

// --- Pointers

// The pointer object of a pointer value (a legacy record is turned into one); retained, or none.
VZqPointer* EvalRetainPointer(const champvar& value)
{
    if (value.typ == kCV_Pointer)
        return qov::RetainRefCountable(value.pointer);
    if (value.typ == kCV_LegacyPointer && value.pointerRecord != nullptr &&
        GetHandleSize(value.pointerRecord) >= kLegacyPointerRecordSize) {
        pointeurrec record;
        std::memcpy(&record, *value.pointerRecord, sizeof record);
        return VZqPointer::CreateFromLegacy(record);
    }
    return nullptr;
}

bool EvalIsPointerValue(const champvar& value)
{
    return value.typ == kCV_Pointer || value.typ == kCV_LegacyPointer;
}

// In an assignment's target, the last "->" (with the indexes after it) is resolved by the
// statement, not read as a value: true when ":=" follows the "->" at the position.
bool EvalArrowEndsTarget(calculLink* link)
{
    int16_t at = link->fPosition;
    EvalTokenAt(link, at);  // "->"
    int depth = 0;
    for (;;) {
        const uint8_t kind = EvalTokenAt(link, at)->kind;
        if (kind == leftbracket) {
            ++depth;
        } else if (kind == rightbracket) {
            if (--depth < 0)
                return false;
        } else if (depth == 0) {
            return kind == assigne;
        } else if (kind == plusrien) {
            return false;
        }
    }
}

// The variable a variable pointer designates; the indexes it lacks are read from braces after
// the "->". False (error raised) on a failure.
bool EvalRefFromPointer(calculLink* link, const VZqPointer& pointer, EvalVariableRef& ref)
{
    if (!pointer.ResolveVariablePointer(link->GetContext(), ref.scope, ref.name, ref.first, ref.second, ref.frame)) {
        syntax(kErrPointerUnresolved, link);
        return false;
    }
    if (ref.first < 0) {
        int32_t indexes[2] = {-1, -1};
        if (EvalReadElementIndexes(link, indexes) < 0)
            return false;
        ref.first = indexes[0];
        ref.second = indexes[1];
    } else if (ref.second < 0) {
        const champvar* stored = link->GetContext()->GetVariableValue(ref.scope, ref.name, ref.frame);
        champoper next;
        link->peekchamp(next);
        if (stored != nullptr && (stored->typ == kCV_Array2D || stored->typ == kCV_BlobArray) &&
            next.kind == leftbracket) {
            link->nextchamp();
            if (!EvalReadIndex(link, ref.second))
                return false;
            if (link->fToken->kind != rightbracket) {
                syntax(kErrUnexpectedToken, link);
                return false;
            }
            if (ref.second == -1) {
                syntax(kErrIndexOutOfRange, link);
                return false;
            }
        }
    }
    return true;
}

// "->" after a pointer value: the value becomes what the pointer designates.
void EvalDereference(calculLink* link, champvar& value)
{
    for (;;) {
        if (EvalError(link) || !EvalIsPointerValue(value))
            return;
        if (link->PeekKind() != pointeur)
            return;
        if (link->fPointerTarget && EvalArrowEndsTarget(link))
            return;
        link->nextchamp();
        VZqPointer* pointer = EvalRetainPointer(value);
        DisposeCV(value);
        EvalSetUndefined(value);
        if (pointer == nullptr) {
            syntax(kErrPointerUnresolved, link);
            return;
        }
        if (pointer->IsVariablePointer()) {
            EvalVariableRef ref;
            if (EvalRefFromPointer(link, *pointer, ref))
                EvalReadRef(link, ref, value);
        } else {
            int16_t table = 0;
            int16_t field = 0;
            if (pointer->ResolveFieldPointer(table, field))
                movecrit(table, field, value, link->GetContext(), false);
        }
        pointer->Release();
    }
}

// "->" where an operand is expected: a pointer to the variable, element, field or table after it.
void EvalMakePointer(calculLink* link, champvar& result)
{
    EvalSetUndefined(result);
    champoper next;
    link->peekchamp(next);
    VZqPointer* pointer = nullptr;
    if (EvalIsVariableToken(next.kind)) {
        link->nextchamp();
        EvalVariableRef ref;
        EvalRefFromToken(next, ref);
        int32_t indexes[2] = {-1, -1};
        const int count = EvalReadElementIndexes(link, indexes);
        if (count < 0)
            return;
        if (count > 0) {
            const champvar* stored = link->GetContext()->GetVariableValue(ref.scope, ref.name, 0);
            if (stored == nullptr || (!IsArrayKind(stored->typ) && stored->typ != kCV_Blob)) {
                syntax(kErrArrayExpected, link);
                return;
            }
        }
        champoper after;
        link->peekchamp(after);
        if (after.kind == tokenMember || after.kind == tokenLeftSubscript) {
            syntax(kErrMemberOfNonObject, link);
            return;
        }
        pointer = VZqPointer::CreateVariablePointer(ref.scope, ref.name, indexes[0], indexes[1], link->GetContext());
    } else if (next.kind == xcritere) {
        link->nextchamp();
        champoper field = next;
        // A field of the evaluator's own table is written with table 0.
        if (field.GetWord(4) == 0)
            field.SetWord(4, link->fTableNumber);
        pointer = VZqPointer::CreateFromToken(field, link->GetContext());
    } else {
        syntax(kErrPointerTargetExpected, link);
        return;
    }
    result.typ = kCV_Pointer;
    result.flags = 0;
    result.pointer = pointer;
}

// A character index "[[i]]" applied to a text value.
void EvalCharacterIndex(calculLink* link, champvar& value)
{
    if (link->PeekKind() != leftstring)
        return;
    link->nextchamp();
    int32_t index = 0;
    if (!EvalReadIndex(link, index))
        return;
    if (value.typ != kCV_ShortString && value.typ != kCV_Text && value.typ != kCV_FixedString &&
        value.typ != kCV_UnicodeText) {
        syntax(kErrTextExpected, link);
        return;
    }
    qov::VString text;
    CVToString(value, text);
    if (index < 1 || index > text.GetLength()) {
        syntax(kErrIndexOutOfRange, link);
        return;
    }
    qov::VString one(text.GetCPointer() + index - 1, 1);
    DisposeCV(value);
    if (ZqIsUnicodeMode(link->GetContext())) {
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
                    syntax(kErrUnknownMemberFunction, link);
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
                if (paren.kind == pareng) {
                    // A property holding a native function is called on the object.
                    const qov::VJSONObject* held = property.GetType() == qov::JSON_object ? property.GetObject() : nullptr;
                    const VZqMemberFunction* function =
                        held != nullptr ? dynamic_cast<const VZqMemberFunction*>(held->GetImpl()) : nullptr;
                    if (function == nullptr) {
                        DisposeCV(value);
                        EvalSetUndefined(value);
                        syntax(kErrCollectionNotSetForCall, link);
                        return;
                    }
                    qov::VJSONObject* object = qov::RetainRefCountable(value.object);
                    DisposeCV(value);
                    EvalSetUndefined(value);
                    calcul_subanalyse_member(value, link, *function, object, nullptr);
                    object->Release();
                    continue;
                }
                DisposeCV(value);
                ZqJSONValueToCV(property, value, ZqIsUnicodeMode(link->GetContext()));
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
                syntax(kErrNotObjectOrCollection, link);
                return;
            }
            continue;
        }
        if (next.kind == tokenLeftSubscript) {
            link->nextchamp();
            StCV index;
            calcul_subexpress(*index, link, false);
            if (EvalError(link)) {
                return;
            }
            if (value.typ == kCV_Collection && value.collection != nullptr) {
                double number = 0;
                if (!CVToReal(*index, number, false)) {
                    syntax(kErrCollectionKeyAssigned, link);
                    return;
                }
                if (number < 0) {
                    syntax(kErrBadCollectionIndex, link);
                    return;
                }
                qov::VJSONValue element;
                if (size_t(number) < value.collection->GetCount())
                    element = value.collection->GetAt(size_t(number));
                DisposeCV(value);
                ZqJSONValueToCV(element, value, ZqIsUnicodeMode(link->GetContext()));
            } else if (value.typ == kCV_Object && value.object != nullptr) {
                qov::VString name;
                CVToString(*index, name);
                const qov::VJSONValue property = value.object->GetProperty(name);
                DisposeCV(value);
                ZqJSONValueToCV(property, value, ZqIsUnicodeMode(link->GetContext()));
            } else {
                syntax(kErrNotObjectOrCollection, link);
                return;
            }
            continue;
        }
        return;
    }
}

// What the line's execution form keeps of a field token's table and field; none without a form.
inline ZqFieldResolution* EvalFieldResolutionOf(calculLink* link, const champoper& token)
{
    return link->fForm != nullptr ? link->fForm->FieldResolutionOf(token) : nullptr;
}

// Calls a project method whose arguments follow in parentheses; its $0 goes to the result.
void EvalCallProjectMethod(calculLink* link, const champoper& token, champvar& result)
{
    // The name is made once per line when the token is read from the line's execution form.
    const qov::VString* kept = link->fForm != nullptr ? link->fForm->NameOf(token) : nullptr;
    qov::VString name;
    if (kept == nullptr) {
        EvalTokenName(token, name);
        kept = &name;
    }
    const int16_t code = CallProjectMethod(*kept, result, link);
    if (code != 0)
        link->GetContext()->SetError(code);
}

// The stack is full: the expression is not evaluated, and the statement must not go on with an
// empty value as if it had been. The error is the one a method call refuses a full stack with, so
// that an on-error method takes both alike.
void EvalStackAlert(calculLink* link)
{
    syntax(kErrStackFull, link);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

namespace {

// The execution form of the running method's current line, kept by the call link for the run once
// taken; none for other formulas or with the execution form off. The call link holds it until the
// run ends, which outlasts every evaluator of the line: the evaluator only borrows it.
ZqFormulaForm* EvalLineForm(cctLink* link, calcrec formula)
{
    if (!ZqExecutionFormEnabled() || formula == nullptr || formula != link->fLine || link->fLineNumber < 1 ||
        size_t(link->fLineNumber) > link->fShapes.size() || (*link->fLines)[size_t(link->fLineNumber - 1)] != formula)
        return nullptr;
    ZqFormulaForm*& kept = link->fShapes[size_t(link->fLineNumber - 1)].form;
    if (kept == nullptr)
        kept = ZqFormulaForm::Get(formula);
    return kept;
}

}  // namespace

calculLink::calculLink(cctLink* link, calcrec formula)
    : fTableNumber(link->fTableNumber), fEventCode(link->fEventCode), fFormula(formula),
      fParamCount(int16_t(link->fParamCount)), fParams(link->fParams), fBlock(link->fBlock), fLink(link)
{
    fForm = EvalLineForm(link, formula);
    fStreamLength = fForm != nullptr ? fForm->GetLength() : GetFormulaStreamLength(formula);
    fBuffer.kind = plusrien;
    fBuffer.flags = 0;
    fStopToken.kind = plusrien;
    fStopToken.flags = 0;
}

calculLink::calculLink(calcblock* block, calcrec formula)
    : fTableNumber(block->GetTableNumber()), fEventCode(block->GetEventCode()), fFormula(formula),
      fParamCount(int16_t(block->GetParamCount())), fParams(block->GetParams()), fBlock(block)
{
    fStreamLength = GetFormulaStreamLength(formula);
    fBuffer.kind = plusrien;
    fBuffer.flags = 0;
    fStopToken.kind = plusrien;
    fStopToken.flags = 0;
}

calculLink::~calculLink() = default;

namespace {

// The next token read from the stored stream into the evaluator's buffer.
[[gnu::noinline]] void EvalNextFromStream(calculLink* link)
{
    do {
        EvalReadToken(link, link->fBuffer, link->fPosition);
    } while (EvalIsFlowKeyword(link->fBuffer.kind));
    link->fToken = &link->fBuffer;
    link->fLastPosition = link->fPosition;
}

// The kind of the token at position, flow keywords passed over, read from the stored stream.
[[gnu::noinline]] uint8_t EvalPeekFromStream(const calculLink* link, int16_t position)
{
    const champoper* token = nullptr;
    do {
        token = EvalTokenAt(link, position);
    } while (EvalIsFlowKeyword(token->kind));
    return token->kind;
}

}  // namespace

void calculLink::nextchamp()
{
    if (fForm != nullptr) {
        // The tokens read once: the record is the token, nothing is copied.
        while (fPosition >= 0 && fPosition < fStreamLength) {
            const int16_t next = fForm->NextAt(fPosition);
            if (next <= 0)
                break;
            const champoper& record = fForm->RecordAt(fPosition);
            fPosition = next;
            if (!EvalIsFlowKeyword(record.kind)) {
                fToken = &record;
                fLastPosition = fPosition;
                return;
            }
        }
        if (fPosition < 0 || fPosition >= fStreamLength) {
            // Past the last token: the end token, as the stream reader gives it.
            fBuffer.kind = plusrien;
            fBuffer.flags = 0;
            fToken = &fBuffer;
            fLastPosition = fPosition;
            return;
        }
    }
    EvalNextFromStream(this);
}

namespace {

// The first token at or after position that is not a flow keyword, from the line's tokens read
// once: the end token past the last, none where they hold no token (the stream is read then).
const champoper* EvalFormTokenAhead(const calculLink* link, int16_t position)
{
    while (position >= 0 && position < link->fStreamLength) {
        const int16_t next = link->fForm->NextAt(position);
        if (next <= 0)
            return nullptr;
        const champoper& record = link->fForm->RecordAt(position);
        if (!EvalIsFlowKeyword(record.kind))
            return &record;
        position = next;
    }
    return &kEvalEndToken;
}

}  // namespace

uint8_t calculLink::PeekKind()
{
    // Asked several times at one place (indexes, character index, ":="): read the stream once.
    if (fPeekPosition == fPosition)
        return fPeekKind;
    fPeekPosition = fPosition;
    if (fForm != nullptr) {
        if (const champoper* token = EvalFormTokenAhead(this, fPosition)) {
            fPeekKind = token->kind;
            return fPeekKind;
        }
    }
    fPeekKind = EvalPeekFromStream(this, fPosition);
    return fPeekKind;
}

const champoper& calculLink::PeekToken(champoper& spare)
{
    if (fForm != nullptr) {
        if (const champoper* token = EvalFormTokenAhead(this, fPosition))
            return *token;
    }
    peekchamp(spare);
    return spare;
}

void calculLink::peekchamp(champoper& token)
{
    int16_t position = fPosition;
    do {
        EvalReadToken(this, token, position);
    } while (EvalIsFlowKeyword(token.kind));
}

void calculLink::GetConstanteValue(const champoper& token, champvar& value)
{
    EvalSetUndefined(value);
    switch (token.At(2)) {
        case 0: {
            qov::VString text;
            TokenStringToVString(token.Bytes() + 4, text);
            if (ZqIsUnicodeMode(GetContext())) {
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
        default:
            if (!ZqConstantNumber(token, value))
                EvalSetUndefined(value);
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
        syntax(kErrWrongKind, link);
        code = 54;
    }
    DisposeCV(value);
    return code;
}

namespace {

// "$v + a + b ..." on a text variable: the pieces after "$v +" are gathered in the accumulator and
// the variable's text (head, one shared reference) is only copied if the chain stops being a plain
// concatenation of texts. The caller then appends the accumulator to the variable in place.
struct EvalTextTail {
    const ZqUnicodeText* head = nullptr;
    bool active = false;
};

// result (the gathered pieces) becomes head + pieces: the value the general path holds there.
// False on memory shortage (result and tail unchanged).
bool EvalMaterializeTail(champvar& result, EvalTextTail& tail)
{
    ZqUnicodeText whole;
    UnicodeText_InitShared(whole, *tail.head);
    if (!UnicodeText_Append(whole, UnicodeText_GetChars(result.unicode), result.unicode.fLength)) {
        UnicodeText_Dispose(whole);
        return false;
    }
    tail.active = false;
    DisposeCV(result);
    result.typ = kCV_UnicodeText;
    result.flags = 0;
    result.unicode = whole;
    return true;
}

int16_t EvalExpressionLoop(champvar& result, calculLink* link, bool stopAtAssignment, bool* operandRead,
                           EvalTextTail* tail, bool afterOperand = false);

// What may follow an operand: "->", members, then a character index. A variable or parameter
// may also dereference what its members give.
void EvalOperandPostfix(calculLink* link, champvar& operand, bool dereferenceMembers)
{
    EvalDereference(link, operand);
    EvalApplyMembers(link, operand);
    if (dereferenceMembers)
        EvalDereference(link, operand);
    EvalCharacterIndex(link, operand);
}

}  // namespace

static int16_t EvalCompiledExpression(champvar& result, calculLink* link, const ZqCompiledExpression& expression,
                                      bool stopAtAssignment, bool* operandRead);

int16_t calcul_subexpress(champvar& result, calculLink* link, bool stopAtAssignment, bool* operandRead)
{
    EvalSetUndefined(result);
    // A method's running line: its expressions are compiled once, and run from that form.
    if (link->fForm != nullptr && link->fShape != nullptr && link->fTargetMode == 0) {
        const ZqCompiledExpression* compiled = link->fForm->ExpressionAt(link->fPosition);
        if (compiled != nullptr)
            return EvalCompiledExpression(result, link, *compiled, stopAtAssignment, operandRead);
    }
    return EvalExpressionLoop(result, link, stopAtAssignment, operandRead, nullptr);
}

namespace {

// "+", "-", "*", "/", "%" and the comparisons of two numbers of which one at least is a real and
// neither a 64-bit integer: the operator table computes them as reals, and so does this, into the
// accumulated value; comparisons take the precision of the context's root, as the table does.
// False, with nothing done, for any other case.
inline bool EvalCombineNumbers(champvar& result, const champvar& operand, uint8_t op, bool negate,
                               const EvalTextTail* tail, VDBLanguageContext* context)
{
    if (negate || (tail != nullptr && tail->active))
        return false;
    const uint8_t left = result.typ;
    const uint8_t right = operand.typ;
    if ((left != kCV_Real && left != kCV_LongInt) || (right != kCV_Real && right != kCV_LongInt) ||
        (left == kCV_LongInt && right == kCV_LongInt))
        return false;
    const double l = left == kCV_Real ? result.real : double(result.longint);
    const double r = right == kCV_Real ? operand.real : double(operand.longint);
    double value;
    switch (op) {
        case kOperPlus: value = l + r; break;
        case kOperMinus: value = l - r; break;
        case kOperMultiply: value = l * r; break;
        case kOperDivide: value = l / r; break;
        case kOperModulo: value = OperRealModulo(l, r); break;
        case kOperLess: case kOperGreater: case kOperEqual: case kOperNotEqual: case kOperLessOrEqual:
        case kOperGreaterOrEqual: {
            const double epsilon =
                context != nullptr && context->GetRoot() != nullptr ? context->GetRoot()->GetEpsilon() : 1e-6;
            const bool equal = std::fabs(l - r) <= epsilon;  // false for NaN
            bool answer = false;
            switch (op) {
                case kOperLess: answer = r - l > epsilon; break;
                case kOperGreater: answer = l - r > epsilon; break;
                case kOperEqual: answer = equal; break;
                case kOperNotEqual: answer = !equal; break;
                case kOperLessOrEqual: answer = equal || r - l > epsilon; break;
                default: answer = equal || l - r > epsilon; break;
            }
            result.typ = kCV_Boolean;
            result.flags = 0;
            result.boolean = answer ? 1 : 0;
            return true;
        }
        default: return false;
    }
    result.typ = kCV_Real;
    result.flags = 0;
    result.real = value;
    return true;
}

// Combines an operand (which it frees) with what was accumulated, under the pending operator, the
// operand negated first when asked: the operator table's answer, numbers computed in place when the
// execution form is on. False when the operator table refuses the pair: its error raised, the
// result undefined.
bool EvalCombineByTable(champvar& result, champvar& operand, uint8_t op, bool negate, calculLink* link,
                        VDBLanguageContext* context);

[[gnu::always_inline]] inline bool EvalCombine(champvar& result, champvar& operand, uint8_t op, bool negate,
                                              const EvalTextTail* tail, calculLink* link,
                                              VDBLanguageContext* context)
{
    if (ZqExecutionFormEnabled()) {
        if (negate && (operand.typ == kCV_Real || operand.typ == kCV_LongInt)) {
            // Negated first, as the operator table does.
            if (operand.typ == kCV_Real)
                operand.real = -operand.real;
            else
                operand.longint = int32_t(0 - uint32_t(operand.longint));
            negate = false;
        }
        if (!negate && op == kOperMultiply && result.typ == kCV_Undefined) {
            // The first operand: the operator table would copy it into the result and free it.
            copy2cv(operand, result);
            return true;
        }
        if (EvalCombineNumbers(result, operand, op, negate, tail, context))
            return true;
        if (!negate && result.typ == kCV_LongInt && operand.typ == kCV_LongInt &&
            do_oper_longs(result.longint, operand.longint, op, result)) {
            result.flags = 0;
            return true;
        }
    }
    return EvalCombineByTable(result, operand, op, negate, link, context);
}

// The operator table's part of EvalCombine (kept out of line: its frame is large).
[[gnu::noinline]] bool EvalCombineByTable(champvar& result, champvar& operand, uint8_t op, bool negate,
                                          calculLink* link, VDBLanguageContext* context)
{
    champvar combined;
    EvalSetUndefined(combined);
    const int16_t code = do_oper(result, operand, op, combined, negate, context);
    DisposeCV(result);
    DisposeCV(operand);
    if (code != 0) {
        DisposeCV(combined);
        EvalSetUndefined(result);
        syntax(code, link);
        return false;
    }
    copy2cv(combined, result);
    return true;
}

// Whether the stack has less room left than an expression needs: measured against the run's
// floor when the evaluator runs a method's line, else asked of the task.
inline bool EvalStackIsLow(const calculLink* link)
{
    const cctLink* run = link->fLink;
    if (run != nullptr && run->fStackFloor != nullptr)
        return static_cast<const char*>(__builtin_frame_address(0)) - run->fStackFloor < kEvalExpressionStackGuard;
    return qov::VTask::GetCurrentFreeStackSize() < kEvalExpressionStackGuard;
}

// The top context, which holds the pending error: found once per run for a method's lines (it stays
// the same while a method of the process runs).
inline VDBLanguageContext* EvalTop(calculLink* link)
{
    return link->fLink != nullptr && link->fLink->fTop != nullptr ? link->fLink->fTop
                                                                  : link->GetContext()->GetParentOwner();
}

// What every expression does first: no operand read yet, no stop token, and the stack checked.
// The top context, which holds the pending error (it stays the same while a method of the process
// runs); none when the stack is too low, the stack alert raised.
inline VDBLanguageContext* EvalExpressionStart(calculLink* link, bool* operandRead)
{
    if (operandRead != nullptr)
        *operandRead = false;
    link->fStoppedOnSemicolon = 0;
    link->fStoppedOnParen = 0;
    if (EvalStackIsLow(link)) {
        EvalStackAlert(link);
        link->fStoppedOnParen = 1;
        return nullptr;
    }
    return EvalTop(link);
}

int16_t EvalExpressionLoop(champvar& result, calculLink* link, bool stopAtAssignment, bool* operandRead,
                           EvalTextTail* tail, bool afterOperand)
{
    // After an operand, the loop resumes an expression that its compiled form began.
    VDBLanguageContext* const top = afterOperand ? EvalTop(link) : EvalExpressionStart(link, operandRead);
    if (top == nullptr)
        return link->GetContext()->GetError();
    VDBLanguageContext* context = link->GetContext();
    // With a text tail, the loop resumes right after "$v +".
    const bool resumed = tail != nullptr;
    uint8_t pending = resumed ? kOperPlus : kOperMultiply;
    bool expectOperand = !afterOperand;
    bool negate = false;
    bool first = !resumed && !afterOperand;
    for (;;) {
        if (top->GetErrorAsTop() != 0)
            break;
        const int16_t before = link->fPosition;
        link->nextchamp();
        // The token stays in the evaluator's buffer: each operand reads what it needs of it before
        // reading further tokens.
        const champoper& token = *link->fToken;
        const uint8_t kind = token.kind;
        if (tail != nullptr && tail->active &&
            (kind == leftstring || kind == tokenMember || kind == tokenLeftSubscript)) {
            // These may work on what was accumulated: it must be the whole text.
            if (!EvalMaterializeTail(result, *tail)) {
                syntax(kErrMemory, link);
                break;
            }
        }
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
            if (!ZqReadOperator(token.At(2), pending, negate, expectOperand)) {
                syntax(kErrOperatorExpected, link);
                break;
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
                if (EvalPostfixFollows(link))
                    EvalOperandPostfix(link, operand, false);
                break;
            case constante:
                link->GetConstanteValue(token, operand);
                EvalCharacterIndex(link, operand);
                break;
            case xcritere: {
                int16_t table = 0;
                int16_t field = 0;
                if (GetFieldFromCy(link->fTableNumber, token, table, field, EvalFieldResolutionOf(link, token)))
                    movecrit(table, field, operand, context, false);
                EvalApplyMembers(link, operand);
                EvalCharacterIndex(link, operand);
                break;
            }
            case pareng:
                calcul_subexpress(operand, link, false);
                if (link->fStoppedOnSemicolon && top->GetErrorAsTop() == 0) {
                    // Parentheses group one expression: ";" separates arguments only.
                    syntax(kErrUnreadable, link);
                    haveOperand = false;
                    DisposeCV(operand);
                    break;
                }
                if (EvalPostfixFollows(link))
                    EvalOperandPostfix(link, operand, false);
                break;
            case xproc:
                EvalCallProjectMethod(link, token, operand);
                if (EvalPostfixFollows(link))
                    EvalOperandPostfix(link, operand, false);
                break;
            case parametre:
                EvalReadParameter(link, token, operand);
                if (EvalPostfixFollows(link)) {
                    EvalOperandPostfix(link, operand, true);
                }
                break;
            case localvar: case variab: case globglobvar:
                EvalReadVariable(link, token, operand);
                if (EvalPostfixFollows(link)) {
                    EvalOperandPostfix(link, operand, true);
                }
                break;
            case pointeur:
                EvalMakePointer(link, operand);
                break;
            case leftstring:
                if (!expectOperand) {
                    // A character index on what was accumulated.
                    link->fPosition = before;
                    EvalCharacterIndex(link, result);
                    haveOperand = false;
                    break;
                }
                syntax(kErrTextExpected, link);
                haveOperand = false;
                break;
            case xconstant:
                VZqConstantsManager::Get()->GetValue(token.Bytes() + 2, operand);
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
                    syntax(kErrAssignmentInExpression, link);
                haveOperand = false;
                break;
            case spec1: case errchar:
                syntax(kErrUnreadable, link);
                haveOperand = false;
                break;
            case externzq:
                do_extfonc(link, token, &operand);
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
        if (top->GetErrorAsTop() != 0 || link->fStoppedAtMember) {
            if (link->fStoppedAtMember) {
                if (tail != nullptr)
                    tail->active = false;
                DisposeCV(result);
                copy2cv(operand, result);
            } else {
                DisposeCV(operand);
            }
            break;
        }
        if (tail != nullptr && tail->active) {
            if (pending == kOperPlus && !negate && result.typ == kCV_UnicodeText &&
                do_oper_append_in_place(result, operand, context)) {
                DisposeCV(operand);
                pending = kOperMultiply;
                expectOperand = false;
                continue;
            }
            if (!EvalMaterializeTail(result, *tail)) {
                DisposeCV(operand);
                syntax(kErrMemory, link);
                break;
            }
        }
        if (!EvalCombine(result, operand, pending, negate, tail, link, context))
            break;
        pending = kOperMultiply;
        negate = false;
        expectOperand = false;
    }
    return top->GetErrorAsTop();
}

// The evaluator left after the token that ends a compiled expression, as the loop leaves it.
void EvalCompiledFinish(calculLink* link, const ZqCompiledExpression& expression)
{
    link->fPosition = expression.end;
    link->fLastPosition = expression.end;
    if (expression.stopAt < 0) {
        link->fBuffer.kind = plusrien;
        link->fBuffer.flags = 0;
        link->fToken = &link->fBuffer;
    } else {
        link->fToken = &link->fForm->RecordAt(expression.stopAt);
    }
    link->fStoppedOnSemicolon = expression.stopKind == virgule;
    link->fStoppedOnParen = expression.stopKind == parend;
}

// An element index from its compiled expression (which ends on "}"), as the loop reads one after
// "{": false (error raised) when it is not a number or is -1.
bool EvalCompiledIndex(calculLink* link, const ZqCompiledExpression& expression, int32_t& index)
{
    const ZqCompiledOperand* lone = expression.operands.size() == 1 ? &expression.operands[0] : nullptr;
    const VZqAttributedValue* record =
        lone != nullptr && lone->kind == ZqCompiledOperand::kVariable && !lone->negate ? EvalKeptRecord(link, lone->start)
                                                                                       : nullptr;
    if (record != nullptr && record->value.typ == kCV_LongInt) {
        // A lone variable holding a number: its value, without a copy.
        index = record->value.longint;
        EvalCompiledFinish(link, expression);
    } else if (record != nullptr && record->value.typ == kCV_Real) {
        index = int32_t(record->value.real);
        EvalCompiledFinish(link, expression);
    } else {
        champvar value;
        EvalSetUndefined(value);
        link->fPosition = expression.start;
        link->fLastPosition = expression.start;
        EvalCompiledExpression(value, link, expression, false, nullptr);
        if (!EvalIndexFromValue(link, value, index))
            return false;
    }
    // -1 stands for "no index" in a reference: as an index it is out of range.
    if (index == -1) {
        syntax(kErrIndexOutOfRange, link);
        return false;
    }
    return true;
}

// Reads one operand of a compiled expression as the loop reads it from its tokens, the evaluator
// left after the operand's last token.
void EvalCompiledOperand(calculLink* link, const ZqCompiledOperand& term, champvar& operand)
{
    EvalSetUndefined(operand);
    link->fPosition = term.start;
    link->fLastPosition = term.start;
    switch (term.kind) {
        case ZqCompiledOperand::kNumber:
            operand.typ = term.number.typ;
            std::memcpy(&operand.real, &term.number.real, 8);
            return;
        case ZqCompiledOperand::kText:
            if (ZqIsUnicodeMode(link->GetContext())) {
                // The text made once, shared as a copy of it would be.
                operand.typ = kCV_UnicodeText;
                UnicodeText_InitShared(operand.unicode, term.number.unicode);
            } else {
                link->GetConstanteValue(*term.token, operand);
            }
            return;
        case ZqCompiledOperand::kNamedConstant:
            VZqConstantsManager::Get()->GetValue(term.token->Bytes() + 2, operand);
            return;
        case ZqCompiledOperand::kVariable:
        case ZqCompiledOperand::kElement: {
            int32_t index = -1;
            if (term.kind == ZqCompiledOperand::kElement && !EvalCompiledIndex(link, *term.inner, index))
                return;
            const VZqAttributedValue* record = EvalKeptRecord(link, term.start);
            if (record == nullptr) {
                EvalVariableRef ref;
                EvalRefFromToken(*term.token, ref);
                record = EvalFindRecord(link, term.start, ref, nullptr);
            } else if (index < 0 && (record->value.typ == kCV_Real || record->value.typ == kCV_LongInt)) {
                operand.typ = record->value.typ;
                std::memcpy(&operand.real, &record->value.real, 8);
                return;
            }
            EvalReadRecord(link, record, index, -1, operand);
            return;
        }
        case ZqCompiledOperand::kParameter: {
            const int32_t n = term.parameter;
            EvalReadParameterWhole(link->fParams != nullptr && n <= link->fParamCount ? &link->fParams[n] : nullptr,
                                   operand);
            return;
        }
        case ZqCompiledOperand::kGroup:
            EvalCompiledExpression(operand, link, *term.inner, false, nullptr);
            return;
        case ZqCompiledOperand::kCall:
            link->fToken = term.token;
            if (term.token->kind == fonction)
                calcul_subanalyse(term.token->GetWord(2), operand, link->GetBlock(), link, nullptr, nullptr);
            else
                EvalCallProjectMethod(link, *term.token, operand);
            if (EvalPostfixFollows(link))
                EvalOperandPostfix(link, operand, false);
            return;
        default:
            return;
    }
}

}  // namespace

// The loop above, run from an expression's compiled form: the same operands read in the same
// order, combined by the same rules, with the same errors, and the evaluator left as the loop
// leaves it (after the token that ends the expression, that token current, or after the operand
// whose reading or combining failed).
static int16_t EvalCompiledExpression(champvar& result, calculLink* link, const ZqCompiledExpression& expression,
                                      bool stopAtAssignment, bool* operandRead)
{
    VDBLanguageContext* const top = EvalExpressionStart(link, operandRead);
    if (top == nullptr)
        return link->GetContext()->GetError();
    VDBLanguageContext* context = link->GetContext();
    if (top->GetErrorAsTop() != 0)
        return top->GetErrorAsTop();
    for (const ZqCompiledOperand& term : expression.operands) {
        champvar operand;
        EvalCompiledOperand(link, term, operand);
        if (operandRead != nullptr)
            *operandRead = true;
        if (top->GetErrorAsTop() != 0) {
            DisposeCV(operand);
            return top->GetErrorAsTop();
        }
        // A call leaves the evaluator where its arguments end; any other operand is read here.
        const bool elsewhere = term.kind == ZqCompiledOperand::kCall && link->fPosition != term.end;
        if (term.kind != ZqCompiledOperand::kCall) {
            link->fPosition = term.end;
            link->fLastPosition = term.end;
        }
        if (!EvalCombine(result, operand, term.oper, term.negate, nullptr, link, context))
            return top->GetErrorAsTop();
        if (elsewhere)
            return EvalExpressionLoop(result, link, stopAtAssignment, operandRead, nullptr, true);
    }
    EvalCompiledFinish(link, expression);
    return top->GetErrorAsTop();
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
        syntax(kErrUnusableObjectKey, link);
        return;
    }
    if (container.typ == kCV_Collection && container.collection != nullptr) {
        if (last.kind == tokenMember) {
            qov::VString name;
            EvalTokenName(last, name);
            syntax(name.View() == std::u16string_view(u"length") ? kErrCollectionLengthAssigned : kErrCollectionKeyAssigned, link);
            return;
        }
        double number = 0;
        if (!CVToReal(*index, number, false)) {
            syntax(kErrCollectionKeyAssigned, link);
            return;
        }
        if (number < 0) {
            syntax(kErrBadCollectionIndex, link);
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
            syntax(kErrObjectByPosition, link);
            return;
        }
        if (isUndefined)
            container.object->RemoveProperty(name);
        else
            container.object->SetProperty(name, json);
        return;
    }
    syntax(container.typ == kCV_Collection ? kErrCollectionNotSet
                                           : (container.typ == kCV_Object ? kErrObjectNotSet : kErrNotObjectOrCollection),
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
        syntax(kErrUnexpectedToken, link);
        return;
    }
    link->fStoppedAtMember = 0;
    if (container.typ != kCV_Object && container.typ != kCV_Collection) {
        DisposeCV(container);
        syntax(kErrNotObjectOrCollection, link);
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
            syntax(kErrUnexpectedToken, link);
            break;
        }
        champoper next;
        link->peekchamp(next);
        if (next.kind == leftbracket) {
            DisposeCV(index);
            syntax(kErrMemberCallOnIndex, link);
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
                syntax(kErrCollectionKeyAssigned, link);
            } else {
                double number = 0;
                CVToReal(index, number, false);
                if (number < 0)
                    syntax(kErrBadCollectionIndex, link);
                else if (size_t(number) >= container.collection->GetCount())
                    syntax(kErrCollectionIndexPastEnd, link);
                else
                    ZqJSONValueToCV(container.collection->GetAt(size_t(number)), inner, ZqIsUnicodeMode(link->GetContext()));
            }
        } else if (container.typ == kCV_Object && container.object != nullptr) {
            qov::VString name;
            if (linkToken.kind == tokenMember)
                EvalTokenName(linkToken, name);
            else
                CVToString(index, name);
            ZqJSONValueToCV(container.object->GetProperty(name), inner, ZqIsUnicodeMode(link->GetContext()));
        }
        (void)resume;
        DisposeCV(index);
        DisposeCV(container);
        copy2cv(inner, container);
        if (EvalError(link))
            break;
        if (container.typ != kCV_Object && container.typ != kCV_Collection) {
            syntax(kErrNotObjectOrCollection, link);
            break;
        }
        if (container.typ == kCV_Object && container.object == nullptr) {
            syntax(kErrObjectNotSet, link);
            break;
        }
    }
    DisposeCV(container);
}

// "$v := $v + a + b ..." on a Unicode text: the pieces are evaluated left to right exactly as the
// general path does, gathered apart, then appended to the variable in place, so a loop of appends
// stays linear. Should anything on the way change the variable, or the chain stop being a plain
// concatenation, the whole value is built and stored as the general path would.
void EvalStoreRef(calculLink* link, const EvalVariableRef& ref, champvar& value, int32_t charIndex, int16_t at = -1);

void EvalAppendTextInPlace(calculLink* link, const champoper& target, int16_t afterPlus)
{
    VDBLanguageContext* context = link->GetContext();
    EvalVariableRef ref;
    EvalRefFromToken(target, ref);
    VZqAttributedValue* record = context->GetVariableRecord(ref.scope, ref.name, ref.frame);
    const uint32_t stamp = record->stamp;
    // One reference of our own: the value the general path would have read first.
    ZqUnicodeText head;
    UnicodeText_InitShared(head, record->value.unicode);
    const ZqUnicodeText seen = record->value.unicode;
    champvar value;
    value.typ = kCV_UnicodeText;
    value.flags = 0;
    UnicodeText_Init(value.unicode);
    EvalTextTail tail;
    tail.head = &head;
    tail.active = true;
    link->fPosition = afterPlus;
    EvalExpressionLoop(value, link, false, nullptr, &tail);
    if (EvalError(link)) {
        DisposeCV(value);
        UnicodeText_Dispose(head);
        return;
    }
    if (tail.active) {
        // Code run by the pieces may have stored into the variable or dropped it.
        record = context->GetVariableRecord(ref.scope, ref.name, ref.frame);
        if (record != nullptr && record->stamp == stamp && record->value.typ == kCV_UnicodeText &&
            record->value.unicode.fBuffer == seen.fBuffer && record->value.unicode.fLength == seen.fLength &&
            record->value.unicode.fTag == seen.fTag) {
            UnicodeText_Dispose(head);
            const int32_t count = value.unicode.fLength;
            const bool appended =
                UnicodeText_Append(record->value.unicode, UnicodeText_GetChars(value.unicode), count);
            DisposeCV(value);
            // The general path stores a new text, which always counts as a change, even when empty.
            if (!appended)
                syntax(kErrMemory, link);
            else
                context->ReplaceVariable(ref.scope, ref.name, ref.frame, nullptr);
            return;
        }
        if (!EvalMaterializeTail(value, tail)) {
            DisposeCV(value);
            UnicodeText_Dispose(head);
            syntax(kErrMemory, link);
            return;
        }
    }
    UnicodeText_Dispose(head);
    EvalStoreRef(link, ref, value, 0);
}

// "$v := $v + x": the variable is found once. A Unicode text is appended to in place, whatever
// follows the "+"; a number with a single operand x (a variable or a constant) is combined and
// stored as the general path would, without reading the target twice.
bool EvalTryUpdateInPlace(calculLink* link, const champoper& target, int16_t targetAt)
{
    int16_t at = link->fPosition;
    const champoper* same = EvalTokenAt(link, at);
    if (!SameVariableToken(*same, target))
        return false;
    const champoper* plus = EvalTokenAt(link, at);
    if (plus->kind != operation || plus->At(2) != kOperPlus)
        return false;
    const int16_t operandAt = at;
    VDBLanguageContext* context = link->GetContext();
    EvalVariableRef ref;
    EvalRefFromToken(target, ref);
    VZqVariables* table = nullptr;
    VZqAttributedValue* record = EvalFindRecord(link, targetAt, ref, &table);
    if (record == nullptr)
        return false;
    const uint8_t kind = record->value.typ;
    if (kind == kCV_UnicodeText && ZqIsUnicodeMode(link->GetContext())) {
        EvalAppendTextInPlace(link, target, operandAt);
        return true;
    }
    if (kind != kCV_Real && kind != kCV_LongInt)
        return false;
    const uint8_t operandKind = EvalTokenAt(link, at)->kind;
    if (EvalTokenAt(link, at)->kind != plusrien || (operandKind != constante && !EvalIsVariableToken(operandKind)))
        return false;
    // The operand is read as the evaluator reads it; nothing follows it.
    link->fPosition = operandAt;
    link->nextchamp();
    champvar right;
    if (operandKind == constante)
        link->GetConstanteValue(*link->fToken, right);
    else
        EvalReadVariable(link, *link->fToken, right);
    if (EvalError(link)) {
        DisposeCV(right);
        return true;
    }
    // Reading a variable or a constant runs no code: the record is still the variable's.
    champvar combined;
    copy2cv(record->value, combined);  // a number: the shallow copy is whole
    combined.flags = 0;
    if (!EvalCombine(combined, right, kOperPlus, false, nullptr, link, context))
        return true;
    const int16_t r = table->SetAttributedValue(record, &combined, kSetValueMove | kSetValueConvert);
    if (r != 0) {
        DisposeCV(combined);
        syntax(r == kStatusMemory ? kErrMemory : kErrWrongKind, link);
    }
    return true;
}

bool EvalIsTextKind(uint8_t kind)
{
    return kind == kCV_ShortString || kind == kCV_Text || kind == kCV_FixedString || kind == kCV_UnicodeText;
}

// An optional character index "[[i]]" of an assignment's target: 0 when none, -1 on error.
int32_t EvalReadTargetCharIndex(calculLink* link)
{
    if (link->PeekKind() != leftstring)
        return 0;
    link->nextchamp();
    int32_t index = 0;
    if (!EvalReadIndex(link, index))
        return -1;
    if (link->fToken->kind != rightstring) {
        syntax(kErrUnexpectedToken, link);
        return -1;
    }
    return index < 1 ? int32_t(-2) : index;
}

// Replaces character index of the text by the value's first character: false (error raised) when
// the target is no text or the index is out of range.
bool EvalSetChar(calculLink* link, champvar& text, int32_t index, const champvar& value)
{
    if (!EvalIsTextKind(text.typ)) {
        syntax(kErrTextExpected, link);
        return false;
    }
    const int16_t r = index < 1 ? int16_t(kStatusOutOfRange) : SetCVIndexedChar(text, index, value, ZqIsUnicodeMode(link->GetContext()));
    if (r != 0) {
        syntax(r == kStatusOutOfRange ? kErrIndexOutOfRange : kErrTextExpected, link);
        return false;
    }
    return true;
}

// A real or long integer stored into an element in range of a one-dimensional real or long integer
// array, on a line run from its execution form: converted as any element store converts it, and
// written in place. False, with the value untouched, for anything else.
bool EvalStoreNumberElement(champvar& stored, int32_t n, int32_t column, const champvar& value)
{
    if (column >= 0 || (value.typ != kCV_Real && value.typ != kCV_LongInt) ||
        (stored.typ != kCV_LongArray && stored.typ != kCV_RealArray) || n < 0 || n > stored.array.count ||
        stored.array.storage == nullptr)
        return false;
    uint8_t* elements = reinterpret_cast<uint8_t*>(*stored.array.storage);
    const uint8_t kind = stored.typ == kCV_LongArray ? uint8_t(kCV_LongInt) : uint8_t(kCV_Real);
    champvar converted;
    if (value.typ == kind)
        std::memcpy(&converted.real, &value.real, 8);  // the payload is the whole value
    else if (kind == kCV_LongInt)
        converted.longint = Num2LongintQuick(value.real);  // a real rounded, as assignments convert it
    else if (!copycv_adjustetype_uninitialized(value, converted, kind, 0, kAdjustBooleanNumbers))
        return false;
    if (kind == kCV_LongInt)
        std::memcpy(elements + size_t(n) * 4, &converted.longint, 4);
    else
        std::memcpy(elements + size_t(n) * 8, &converted.real, 8);
    return true;
}

// Stores the value into the variable or element the reference designates, with the rules of the
// variable's kind; the value is consumed.
void EvalStoreRef(calculLink* link, const EvalVariableRef& ref, champvar& value, int32_t charIndex, int16_t at)
{
    VDBLanguageContext* context = link->GetContext();
    VZqVariables* table = nullptr;
    VZqAttributedValue* record = EvalFindRecord(link, at, ref, &table);
    // A changed element or selection counts as a change of the variable found above.
    const auto touch = [&] {
        if (link->fShape != nullptr && record != nullptr)
            ++record->stamp;
        else
            context->ReplaceVariable(ref.scope, ref.name, ref.frame, nullptr);
    };
    champvar* stored = record != nullptr ? &record->value : nullptr;
    if (ref.first >= 0) {
        if (stored == nullptr || (!IsArrayKind(stored->typ) && stored->typ != kCV_Blob)) {
            DisposeCV(value);
            syntax(kErrArrayExpected, link);
            return;
        }
        int16_t r = 0;
        if (charIndex == 0 && link->fShape != nullptr && EvalStoreNumberElement(*stored, ref.first, ref.second, value)) {
            touch();
            return;
        }
        if (charIndex > 0) {
            // The element is read, its character replaced, and stored back.
            champvar element;
            r = EvalReadElement(*stored, ref.first, ref.second, element);
            if (r == 0) {
                if (!EvalSetChar(link, element, charIndex, value)) {
                    DisposeCV(element);
                    DisposeCV(value);
                    return;
                }
                r = SetArrayCVElem(*stored, ref.first, ref.second, element, kArraySetConvert | kArraySetTakeOver);
            }
        } else if (stored->typ == kCV_Blob) {
            r = SetByteInBlob(*stored, ref.first, value);
        } else if (stored->typ == kCV_BlobArray && ref.second >= 0) {
            champvar blob;
            bool mustFree = false;
            r = GetArrayCVElem(*stored, ref.first, -1, blob, mustFree, false);
            if (r == 0) {
                // The view shares the element's storage: write the byte, then store the record back.
                r = SetByteInBlob(blob, ref.second, value);
                if (r == 0)
                    std::memcpy(GetArrayElementPtr(*stored, ref.first), &blob.blob, sizeof(BlobRecord));
            }
        } else {
            r = SetArrayCVElem(*stored, ref.first, ref.second, value, kArraySetConvert);
        }
        DisposeCV(value);
        if (r != 0) {
            syntax(r == kStatusOutOfRange ? kErrIndexOutOfRange : kErrWrongKind, link);
            return;
        }
        touch();
        return;
    }
    if (value.typ == kCV_Null &&
        (stored == nullptr || (stored->typ != kCV_Object && stored->typ != kCV_Pointer &&
                               stored->typ != kCV_Collection && stored->typ != kCV_Picture))) {
        syntax(kErrNullNotAccepted, link);
        return;
    }
    if (stored != nullptr && IsArrayKind(stored->typ)) {
        // An array takes a number as its selected element. The selection has 16 bits: a number
        // outside them is refused rather than cut.
        const int16_t r = SetArrayCurrentIndexFromNumber(*stored, value);
        DisposeCV(value);
        if (r != 0) {
            syntax(r == kStatusOutOfRange ? kErrIndexOutOfRange : kErrWrongKind, link);
            return;
        }
        touch();
        return;
    }
    if (charIndex > 0) {
        champvar text;
        EvalSetUndefined(text);
        if (stored == nullptr || !copycv(*stored, text)) {
            DisposeCV(value);
            syntax(stored == nullptr ? kErrTextExpected : kErrMemory, link);
            return;
        }
        const bool ok = EvalSetChar(link, text, charIndex, value);
        DisposeCV(value);
        if (!ok) {
            DisposeCV(text);
            return;
        }
        copy2cv(text, value);
    }
    if (value.typ == kCV_Long8 && (stored == nullptr || stored->typ == kCV_Undefined)) {
        // A new variable does not take the 64-bit kind: it becomes a real.
        const double number = double(value.long8);
        EvalSetReal(value, number);
    }
    const int16_t r = record != nullptr ? table->SetAttributedValue(record, &value, kSetValueMove | kSetValueConvert)
                                        : context->SetVariable(ref.scope, ref.name, ref.frame, &value,
                                                               kSetValueMove | kSetValueConvert);
    if (r != 0) {
        DisposeCV(value);
        syntax(r == kStatusMemory ? kErrMemory : kErrWrongKind, link);
    }
}

// Reads ":=" and the right side: false (value undefined, error raised) on a failure.
bool EvalReadAssignedValue(calculLink* link, champvar& value)
{
    EvalSetUndefined(value);
    link->nextchamp();
    if (link->fToken->kind != assigne) {
        syntax(kErrUnexpectedToken, link);
        return false;
    }
    calcul_subexpress(value, link, false);
    if (!EvalError(link) && link->fStoppedOnSemicolon)
        syntax(kErrUnreadable, link);  // "$v:=1;2": a list is no value
    if (EvalError(link)) {
        DisposeCV(value);
        EvalSetUndefined(value);
        return false;
    }
    return true;
}

// Writes a field of the current record of its table.
void EvalStoreField(calculLink* link, int16_t table, int16_t field, champvar& value, int32_t charIndex)
{
    if (field == 0) {
        DisposeCV(value);
        return;
    }
    const int16_t r = SetFieldOfCurrentRecord(table, field, value, charIndex, ZqIsUnicodeMode(link->GetContext()), link->GetContext());
    DisposeCV(value);
    if (r == kStatusOutOfRange)
        syntax(kErrIndexOutOfRange, link);
    else if (r == kStatusNotConvertible)
        syntax(kErrFieldRefused, link);
    else if (r != 0) {
        procerr7(link->GetBlock(), 54, kErrGeneric);
        link->GetContext()->CheckErrorStack(false);
    }
}

// "$v := expression" or "$v{i} := expression" from its compiled form, as the statement reads it
// from its tokens below.
void EvalCompiledAssignment(calculLink* link, const champoper& target, int16_t at,
                            const ZqCompiledAssignment& assignment)
{
    int32_t index = -1;
    if (assignment.index != nullptr && !EvalCompiledIndex(link, *assignment.index, index))
        return;
    const ZqCompiledExpression& value = *assignment.value;
    link->fPosition = value.start;
    link->fLastPosition = value.start;
    if (assignment.mayUpdateInPlace) {
        // Past a lone operand only a text is updated in place.
        const VZqAttributedValue* kept = assignment.numberUpdate ? nullptr : EvalKeptRecord(link, at);
        if ((kept == nullptr || kept->value.typ == kCV_UnicodeText) && EvalTryUpdateInPlace(link, target, at))
            return;
    }
    champvar result;
    EvalSetUndefined(result);
    link->fPosition = value.start;
    EvalCompiledExpression(result, link, value, false, nullptr);
    if (EvalError(link)) {
        DisposeCV(result);
        return;
    }
    EvalVariableRef ref;
    EvalRefFromToken(target, ref);
    ref.first = index;
    EvalStoreRef(link, ref, result, 0, at);
}

void EvalAssignVariable(calculLink* link, const champoper& target)
{
    const int16_t at = link->fPosition;
    if (link->fShape != nullptr && link->fForm != nullptr) {
        const ZqCompiledAssignment* assignment = link->fForm->AssignmentAt(at);
        if (assignment != nullptr) {
            EvalCompiledAssignment(link, target, at, *assignment);
            return;
        }
    }
    EvalVariableRef ref;
    EvalRefFromToken(target, ref);
    int32_t indexes[2] = {-1, -1};
    const int count = EvalReadElementIndexes(link, indexes);
    if (count < 0)
        return;
    ref.first = indexes[0];
    ref.second = indexes[1];
    const int32_t charIndex = EvalReadTargetCharIndex(link);
    if (charIndex < 0) {
        if (charIndex == -2)
            syntax(kErrIndexOutOfRange, link);
        return;
    }
    if (count == 0 && charIndex == 0) {
        if (link->PeekKind() == assigne) {
            const int16_t beforeAssign = link->fPosition;
            link->nextchamp();
            if (EvalTryUpdateInPlace(link, target, at))
                return;
            link->fPosition = beforeAssign;
        }
    }
    champvar value;
    if (!EvalReadAssignedValue(link, value))
        return;
    EvalStoreRef(link, ref, value, charIndex, at);
}

void EvalAssignField(calculLink* link, const champoper& target)
{
    const int32_t charIndex = EvalReadTargetCharIndex(link);
    if (charIndex < 0) {
        if (charIndex == -2)
            syntax(kErrIndexOutOfRange, link);
        return;
    }
    champvar value;
    if (!EvalReadAssignedValue(link, value))
        return;
    int16_t table = 0;
    int16_t field = 0;
    if (!GetFieldFromCy(link->fTableNumber, target, table, field, EvalFieldResolutionOf(link, target))) {
        DisposeCV(value);
        procerr7(link->GetBlock(), 54, kErrGeneric);
        link->GetContext()->CheckErrorStack(false);
        return;
    }
    EvalStoreField(link, table, field, value, charIndex);
}

void EvalAssignParameter(calculLink* link, const champoper& target)
{
    int32_t n = 0;
    if (!EvalParameterNumber(link, target, n, 7))
        return;
    champvar* cell = (link->fParams != nullptr && n >= 0 && n <= link->fParamCount) ? &link->fParams[n] : nullptr;
    int32_t indexes[2] = {-1, -1};
    if (cell != nullptr && (IsArrayKind(cell->typ) || cell->typ == kCV_Blob)) {
        if (EvalReadElementIndexes(link, indexes) < 0)
            return;
    }
    const int32_t charIndex = EvalReadTargetCharIndex(link);
    if (charIndex < 0) {
        if (charIndex == -2)
            syntax(kErrIndexOutOfRange, link);
        return;
    }
    champvar value;
    if (!EvalReadAssignedValue(link, value))
        return;
    if (cell == nullptr) {
        // Out of the parameters passed: nothing changes.
        DisposeCV(value);
        return;
    }
    if (indexes[0] >= 0) {
        int16_t r;
        if (cell->typ == kCV_Blob)
            r = SetByteInBlob(*cell, indexes[0], value);
        else
            r = SetArrayCVElem(*cell, indexes[0], indexes[1], value, kArraySetConvert);
        DisposeCV(value);
        if (r != 0)
            syntax(r == kStatusOutOfRange ? kErrIndexOutOfRange : kErrWrongKind, link);
        return;
    }
    if (value.typ == kCV_Null) {
        DisposeCV(value);
        syntax(kErrNullArgument, link);
        return;
    }
    if (value.typ == kCV_Undefined)
        return;
    if (charIndex > 0) {
        EvalSetChar(link, *cell, charIndex, value);
        DisposeCV(value);
        return;
    }
    if (cell->flags != 0 && cell->typ != value.typ) {
        adjustetype(*cell, value, link);
        return;
    }
    if (cell->typ == kCV_FixedString && value.typ == kCV_FixedString &&
        cell->fixed.maxLength != value.fixed.maxLength) {
        adjustetype(*cell, value, link);
        return;
    }
    const uint8_t flags = cell->flags;
    DisposeCV(*cell);
    copy2cv(value, *cell);
    cell->flags = flags;
}

// "target-> := value": the target is read as a value, which must be a pointer; what it designates
// is assigned.
void EvalPointerStatement(calculLink* link)
{
    StCV base;
    link->fPointerTarget = 1;
    calcul_subexpress(*base, link, true);
    link->fPointerTarget = 0;
    if (EvalError(link)) {
        return;
    }
    link->nextchamp();
    if (link->fToken->kind != pointeur) {
        syntax(kErrUnexpectedToken, link);
        return;
    }
    if (!EvalIsPointerValue(*base)) {
        syntax(kErrPointerTargetExpected, link);
        return;
    }
    VZqPointer* pointer = EvalRetainPointer(*base);
    if (pointer == nullptr) {
        syntax(kErrPointerUnresolved, link);
        return;
    }
    if (pointer->IsVariablePointer()) {
        EvalVariableRef ref;
        if (EvalRefFromPointer(link, *pointer, ref)) {
            const int32_t charIndex = EvalReadTargetCharIndex(link);
            champvar value;
            if (charIndex == -2)
                syntax(kErrIndexOutOfRange, link);
            else if (charIndex >= 0 && EvalReadAssignedValue(link, value))
                EvalStoreRef(link, ref, value, charIndex);
        }
    } else {
        int16_t table = 0;
        int16_t field = 0;
        const bool resolved = pointer->ResolveFieldPointer(table, field);
        const int32_t charIndex = EvalReadTargetCharIndex(link);
        champvar value;
        if (charIndex == -2) {
            syntax(kErrIndexOutOfRange, link);
        } else if (charIndex >= 0 && EvalReadAssignedValue(link, value)) {
            if (resolved) {
                EvalStoreField(link, table, field, value, charIndex);
            } else {
                DisposeCV(value);
                procerr7(link->GetBlock(), 54, kErrGeneric);
                link->GetContext()->CheckErrorStack(false);
            }
        }
    }
    pointer->Release();
}

}  // namespace

namespace {

// How a statement reads: a member or "[" at depth 0 before ":=" or the end makes it a
// member-target statement; a "->" at depth 0 after the first token, before ":=", a pointer-target
// one; otherwise a plain statement.
uint8_t EvalStatementForm(calculLink* link)
{
    bool pointer = false;
    int depth = 0;
    int16_t at = 0;
    const champoper* token = EvalTokenAt(link, at);
    for (; token->kind != plusrien && token->kind != assigne; token = EvalTokenAt(link, at)) {
        const uint8_t kind = token->kind;
        if (kind == pareng || kind == leftbracket || kind == leftstring)
            ++depth;
        else if (kind == parend || kind == rightbracket || kind == rightstring)
            --depth;
        else if (depth == 0 && (kind == tokenMember || kind == tokenLeftSubscript))
            return ZqLineShape::kStatementMember;
        else if (depth == 0 && kind == pointeur && at > 2)
            pointer = true;
    }
    return pointer && token->kind == assigne ? ZqLineShape::kStatementPointer : ZqLineShape::kStatementPlain;
}

}  // namespace

int16_t calculLink::Execute(champvar* value)
{
    if (GetPendingError() != 0 || fFormula == nullptr) {
        if (value != nullptr)
            EvalSetUndefined(*value);
        return GetPendingError();
    }
    const calcrec previous = fBlock->GetCurrentFormula();
    fBlock->SetCurrentFormula(fFormula);
    fPosition = 0;
    // A method line's statement form and variables are found once per run and kept with the line.
    ZqLineShape* shape = nullptr;
    if (fLink != nullptr && ZqExecutionFormEnabled() && fLink->fLineNumber >= 1 &&
        fLink->fLineNumber <= fLink->fLineCount && size_t(fLink->fLineNumber) <= fLink->fShapes.size() &&
        (*fLink->fLines)[size_t(fLink->fLineNumber - 1)] == fFormula)
        shape = &fLink->fShapes[size_t(fLink->fLineNumber - 1)];
    fShape = shape;
    if (value != nullptr) {
        champvar result;
        calcul_subexpress(result, this, false);
        copy2cv(result, *value);
        fBlock->SetCurrentFormula(previous);
        return GetPendingError();
    }
    uint8_t form = shape != nullptr ? shape->statement : uint8_t(ZqLineShape::kStatementUnknown);
    if (form == ZqLineShape::kStatementUnknown) {
        form = EvalStatementForm(this);
        if (shape != nullptr) {
            shape->statement = form;
            if (fLink->fKnown != nullptr)
                fLink->fKnown->Learn(size_t(fLink->fLineNumber - 1), *shape);
        }
    }
    if (form == ZqLineShape::kStatementMember) {
        EvalMemberStatement(this);
    } else if (form == ZqLineShape::kStatementPointer) {
        EvalPointerStatement(this);
    } else {
        nextchamp();
        // A token read from the execution form stays where it is; one read into the buffer is
        // copied, its own bytes only (a full record copy costs more than the rest of a short
        // statement's dispatch).
        champoper copied;
        const champoper* firstToken = fToken;
        if (firstToken == &fBuffer) {
            const int16_t firstSize = GetTokenSize(*fToken);
            std::memcpy(copied.Bytes(), fToken->Bytes(), firstSize > 0 ? size_t(firstSize) : sizeof copied);
            firstToken = &copied;
        }
        const champoper& first = *firstToken;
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
                const uint8_t next = PeekKind();
                if (!EvalError(this) && next != plusrien && next != comment)
                    syntax(kErrUnexpectedToken, this);
                break;
            }
            case xproc: {
                champvar scratch;
                EvalCallProjectMethod(this, first, scratch);
                DisposeCV(scratch);
                break;
            }
            case externzq:
                do_extfonc(this, first, nullptr);
                break;
            case plusrien: case comment: case tokenUse: case tokenEndUse:
                break;
            case xcritere:
                EvalAssignField(this, first);
                break;
            default:
                if (first.kind == spec1 || first.kind == errchar || first.kind >= 52)
                    syntax(kErrUnreadable, this);
                else if (first.kind == pareng || first.kind == constante || first.kind == operation)
                    syntax(kErrUnexpectedToken, this);
                break;
        }
    }
    fBlock->SetCurrentFormula(previous);
    return GetPendingError();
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
