// The statement loop of interpreted methods: control flow, loop frames and the SQL block.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "compiler/VDebugger.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/interpreter/ExecutionForm.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/Operators.h"
#include "language/interpreter/VectorPool.h"
#include "language/interpreter/VZqVariables.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/values/ValueAssign.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/json/VStorageLocker.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/tasks/VTask.h"

namespace {

// The check after each line and condition: an abort of the process, or an edit request.
// A trace is requested: the process stops in its debug window before the current line; an abort
// chosen there aborts the process, so the line does not run.
[[gnu::noinline]] void LoopStopInDebugger(cctLink& link, VDebugContext& debug)
{
    VDBLanguageContext* context = link.fContext;
    qov::VString method;
    context->GetCurrentMethodName(method, false, nullptr);
    if (debug.StopBeforeLine(method, link.fLineNumber) == kDebugCommandAbort)
        context->Abort(false);
}

inline void LoopCheckBetweenLines(cctLink& link, VDBLanguageContext* top)
{
    VDBLanguageContext* context = link.fContext;
    if (top->IsAbortingAsTop()) {
        context->SetError(kErrAborted);
    } else if (link.fBlock->GetEditRequest()) {
        link.fBlock->SetEditRequest(false);
        context->SetError(kErrEditRequested);
    }
}

// The top context of the run's context, found once per run.
inline VDBLanguageContext* LoopTop(cctLink& link)
{
    return link.fTop != nullptr ? link.fTop : link.fContext->GetParentOwner();
}

// Makes a line that the run has not read yet known to it: what earlier runs learnt of the line
// when its tokens are unchanged, else the kind of its first token and its form, kept for the
// next runs.
void LoopKnowLine(cctLink& link, ZqLineShape& shape)
{
    const size_t index = size_t(link.fLineNumber - 1);
    if (link.fKnown != nullptr && link.fKnown->Recall(index, link.fLine, shape))
        return;
    const champoper* token = nullptr;
    int16_t first = 0;
    get2champ(link.fLine, token, first);
    shape.firstKind = token->kind;
    shape.firstKnown = true;
    if (shape.form == nullptr)
        shape.form = ZqFormulaForm::Get(link.fLine);
    if (link.fKnown != nullptr)
        link.fKnown->Learn(index, shape);
}

uint8_t LoopFirstKind(const cctLink& link, int32_t line)
{
    const champoper* token = nullptr;
    int16_t position = 0;
    get2champ((*link.fLines)[size_t(line - 1)], token, position);
    return token->kind;
}

// Walks the lines after the current one; decide answers 1 to stop after that line, 0 to go on.
// Returns the line after the stopping line, or 0 when none stopped.
template <class Decide>
int32_t LoopScan(cctLink& link, Decide decide)
{
    int counter = 0;
    for (int32_t n = link.fLineNumber + 1; n <= link.fLineCount; ++n) {
        if (decide(LoopFirstKind(link, n), counter, n))
            return n + 1;
    }
    return 0;
}

// Evaluates the current line as a condition: 1 true, 0 false, -1 not boolean (result of kind 5
// counted apart in *undefined).
int LoopCondition(cctLink& link, calcrec line, bool* undefined = nullptr)
{
    DisposeCV(link.fResult);
    link.fResult.typ = kCV_Undefined;
    link.fResult.flags = 0;
    calculLink evaluator(&link, line);
    evaluator.Execute(&link.fResult);
    LoopCheckBetweenLines(link, LoopTop(link));
    int answer = -1;
    if (link.fResult.typ == kCV_Boolean)
        answer = link.fResult.boolean ? 1 : 0;
    if (undefined != nullptr)
        *undefined = link.fResult.typ == kCV_Undefined;
    DisposeCV(link.fResult);
    link.fResult.typ = kCV_Undefined;
    return answer;
}

void LoopReleaseFrame(ZqLoopFrame& frame)
{
    qov::ReleaseRefCountable(&frame.object);
    qov::ReleaseRefCountable(&frame.collection);
    if (frame.condition != nullptr)
        DisposeFormula(frame.condition);
    frame.hasIterator = false;
    qov::VStorageLocker* locker = nullptr;
    if (frame.usedCollection != nullptr)
        locker = frame.usedCollection->GetStorageLocker();
    else if (frame.usedObject != nullptr)
        locker = frame.usedObject->GetStorageLocker();
    if (locker != nullptr)
        locker->EndUse();
    qov::ReleaseRefCountable(&frame.usedObject);
    qov::ReleaseRefCountable(&frame.usedCollection);
}

// Reads "(" and the loop variable of a For or For each line; 45 for anything else.
bool LoopReadVariable(cctLink& link, ZqLoopFrame& frame)
{
    calcrec line = link.fLine;
    champoper token;
    getchamp(line, &token, link.fPosition);  // the keyword
    getchamp(line, &token, link.fPosition);
    if (token.kind != pareng) {
        l_syntax(kErrVariableExpected, link.fLineNumber, &link);
        return false;
    }
    getchamp(line, &token, link.fPosition);
    switch (token.kind) {
        case localvar: frame.scope = 0; break;
        case variab: frame.scope = 1; break;
        case globglobvar: frame.scope = 2; break;
        default:
            l_syntax(kErrVariableExpected, link.fLineNumber, &link);
            return false;
    }
    std::memcpy(frame.name, token.Bytes() + 2, size_t(token.At(2)) + 1);
    champoper after;
    int16_t peek = link.fPosition;
    getchamp(line, &after, peek);
    if (after.kind == leftbracket || after.kind == pointeur || after.kind == leftstring) {
        l_syntax(kErrVariableExpected, link.fLineNumber, &link);
        return false;
    }
    return true;
}

bool LoopToDouble(const champvar& value, double& out)
{
    switch (value.typ) {
        case kCV_Real: out = value.real; return true;
        case kCV_LongInt: out = value.longint; return true;
        case kCV_Time: out = value.time; return true;
        case kCV_Long8: out = double(value.long8); return true;
        case kCV_Integer: out = value.integer; return true;
        default: return false;
    }
}

// The next argument of the line: after a ";" (true) or not there.
bool LoopNextArgument(cctLink& link, champvar& value)
{
    value.typ = kCV_Undefined;
    value.flags = 0;
    if (link.fToken.kind != virgule)
        return false;
    getprochaineval(value, &link);
    return true;
}

// Reads the variable, the start (assigned at once), the end and the optional step of a For line
// into its frame; false when an error was raised.
bool LoopSetUpFor(cctLink& link, ZqLoopFrame& frame)
{
    if (!LoopReadVariable(link, frame))
        return false;
    getchamp(link.fLine, &link.fToken, link.fPosition);
    // The start and the end are both required: a loop without them would never end.
    champvar value;
    if (!LoopNextArgument(link, value)) {
        l_syntax(kErrArgumentsMismatch, link.fLineNumber, &link);
        return false;
    }
    if (link.fContext->GetError() != 0) {
        DisposeCV(value);
        return false;
    }
    const int16_t r = link.fContext->SetVariable(frame.scope, frame.name, 0, &value, kSetValueMove | kSetValueConvert);
    if (r != 0) {
        DisposeCV(value);
        l_syntax(r == kStatusNotConvertible ? kErrWrongKind : kErrVariableExpected, link.fLineNumber, &link);
        return false;
    }
    if (!LoopNextArgument(link, value)) {
        l_syntax(kErrArgumentsMismatch, link.fLineNumber, &link);
        return false;
    }
    double number = 0;
    if (LoopToDouble(value, number))
        frame.end = number;
    DisposeCV(value);
    if (LoopNextArgument(link, value) && LoopToDouble(value, number))
        frame.step = number;
    DisposeCV(value);
    return link.fContext->GetError() == 0;
}

void LoopFor(cctLink& link, int32_t& next)
{
    const int32_t endLine = LoopScan(link, [](uint8_t kind, int& counter, int32_t) {
        if (kind == pour)
            ++counter;
        else if (kind == finpour && counter-- == 0)
            return true;
        return false;
    });
    link.fFrames.emplace_back();
    ZqLoopFrame& frame = link.fFrames.back();
    frame.line = int16_t(link.fLineNumber + 1);
    frame.opener = pour;
    if (LoopSetUpFor(link, frame) && endLine != 0) {
        next = endLine - 1;  // the End for line makes the first test
        return;
    }
    if (endLine == 0 && link.fContext->GetError() == 0)
        l_syntax(kErrEndForMissing, link.fLineNumber, &link);
    // A For that cannot start makes no pass: should an on-error method let the run go on, it goes
    // on after the End for.
    LoopReleaseFrame(link.fFrames.back());
    link.fFrames.pop_back();
    if (endLine != 0)
        next = endLine;
}

// Ends the innermost loop: its frame goes, the run goes on after the closing line.
void LoopEndFrame(cctLink& link, int32_t& next)
{
    LoopReleaseFrame(link.fFrames.back());
    link.fFrames.pop_back();
    next = link.fLineNumber + 1;
}

// Adds a For step to an integer counter: false, the counter unchanged, when the sum does not fit
// its kind or the step is no number. The step is rounded to the nearest integer; a step that is
// not 0 moves the counter at least by one in its direction, so that a fractional step cannot hold
// the loop still.
// The rounding is made once per loop and kept in the frame.
template <class Integer>
bool LoopStepInteger(Integer& counter, ZqLoopFrame& frame)
{
    if (frame.integerStepState == ZqLoopFrame::kStepUnknown) {
        constexpr double kLimit = 9.2e18;  // within the 64-bit range
        const double step = frame.step;
        if (std::isnan(step)) {
            frame.integerStepState = ZqLoopFrame::kStepNone;
        } else {
            double rounded = std::round(std::clamp(step, -kLimit, kLimit));
            if (rounded == 0 && step != 0)
                rounded = step > 0 ? 1 : -1;
            frame.integerStep = int64_t(rounded);
            frame.integerStepState = ZqLoopFrame::kStepKnown;
        }
    }
    if (frame.integerStepState != ZqLoopFrame::kStepKnown)
        return false;
    Integer sum;
    if (__builtin_add_overflow(counter, frame.integerStep, &sum))
        return false;
    counter = sum;
    return true;
}

// End for, when its counter was found and already holds a real that the step moves (the step and
// the test of LoopEndFor, made here without a call). False, with nothing done, otherwise.
inline bool LoopStepInPlace(cctLink& link, int32_t& next)
{
    ZqLoopFrame& frame = link.fFrames.back();
    if (frame.record == nullptr || !frame.started || frame.record->value.typ != kCV_Real || !ZqExecutionFormEnabled())
        return false;
    champvar& stored = frame.record->value;
    const double current = stored.real + frame.step;
    if (!(stored.real == current))
        ++frame.record->stamp;
    stored.real = current;
    const bool ended = frame.step >= 0 ? !(current <= frame.end + 1e-6) : !(current >= frame.end - 1e-6);
    if (ended)
        LoopEndFrame(link, next);
    else
        next = frame.line;
    return true;
}

void LoopEndFor(cctLink& link, int32_t& next)
{
    ZqLoopFrame& frame = link.fFrames.back();
    if (frame.record == nullptr || !ZqExecutionFormEnabled())
        frame.record = link.fContext->GetVariableRecord(frame.scope, frame.name, 0, &frame.table);
    VZqVariables* table = frame.table;
    VZqAttributedValue* record = frame.record;
    champvar updated;
    updated.typ = kCV_Undefined;
    updated.flags = 0;
    if (record != nullptr) {
        // A counter that is a plain number is copied by its payload alone.
        const champvar& stored = record->value;
        if (stored.typ == kCV_Real || stored.typ == kCV_LongInt) {
            updated.typ = stored.typ;
            std::memcpy(&updated.real, &stored.real, 8);
        } else {
            copy2cv(stored, updated);
        }
    }
    if (frame.started) {
        bool write = true;
        bool passed = false;
        switch (updated.typ) {
            case kCV_Real: updated.real += frame.step; break;
            case kCV_LongInt: passed = !LoopStepInteger(updated.longint, frame); break;
            case kCV_Time: passed = !LoopStepInteger(updated.time, frame); break;
            case kCV_Long8: passed = !LoopStepInteger(updated.long8, frame); break;
            case kCV_Integer: passed = !LoopStepInteger(updated.integer, frame); break;
            default: write = false; break;
        }
        if (passed) {
            // The next value lies beyond what the counter can hold, so beyond any end it can
            // reach: the loop is over and the counter keeps its last value.
            LoopEndFrame(link, next);
            return;
        }
        if (write && record != nullptr && !StoreSameKindNumber(record, updated))
            table->SetAttributedValue(record, &updated, 0);
    }
    frame.started = 1;
    // A counter that holds no number (the body cleared it or made it a text) can never reach the
    // end: the loop is over.
    double current = 0;
    if (!LoopToDouble(updated, current)) {
        LoopEndFrame(link, next);
        return;
    }
    // Written so that a comparison with a value that is not a number (an end or a step of 0/0) ends
    // the loop rather than never ending it.
    const bool ended = frame.step >= 0 ? !(current <= frame.end + 1e-6) : !(current >= frame.end - 1e-6);
    if (ended)
        LoopEndFrame(link, next);
    else
        next = frame.line;
}

void LoopForEach(cctLink& link, int32_t& next)
{
    link.fFrames.emplace_back();
    ZqLoopFrame& frame = link.fFrames.back();
    frame.line = int16_t(link.fLineNumber + 1);
    frame.opener = tokenForEach;
    if (!LoopReadVariable(link, frame))
        return;
    getchamp(link.fLine, &link.fToken, link.fPosition);
    champvar subject;
    if (!LoopNextArgument(link, subject) || link.fContext->GetError() != 0) {
        DisposeCV(subject);
        if (link.fContext->GetError() == 0)
            l_syntax(kErrNotIterable, link.fLineNumber, &link);
        return;
    }
    if (subject.typ == kCV_Object && subject.object != nullptr) {
        frame.object = qov::RetainRefCountable(subject.object);
        frame.last = frame.object->GetPropertyCount() - 1;
    } else if (subject.typ == kCV_Collection && subject.collection != nullptr) {
        frame.collection = qov::RetainRefCountable(subject.collection);
        frame.last = int32_t(frame.collection->GetCount()) - 1;
    } else {
        DisposeCV(subject);
        l_syntax(kErrNotIterable, link.fLineNumber, &link);
        return;
    }
    DisposeCV(subject);
    champvar index;
    if (LoopNextArgument(link, index)) {
        double number = 0;
        frame.next = LoopToDouble(index, number) ? int32_t(number) : 0;
        DisposeCV(index);
        if (LoopNextArgument(link, index)) {
            double number2 = 0;
            if (LoopToDouble(index, number2) && int32_t(number2) - 1 < frame.last)
                frame.last = int32_t(number2) - 1;  // the end index is not included
        }
        DisposeCV(index);
    }
    if (link.fContext->GetError() != 0)
        return;
    // An Until or While condition after the closing parenthesis.
    if (link.fToken.kind == parend) {
        champoper keyword, paren;
        int16_t at = link.fPosition;
        getchamp(link.fLine, &keyword, at);
        getchamp(link.fLine, &paren, at);
        if ((keyword.kind == jusqua || keyword.kind == tantque) && paren.kind == pareng) {
            VZqFormulaBuilder builder;
            int depth = 0;
            VZqTokenWalk walk(link.fLine, at);
            for (champoper token; walk.Next(token);) {
                if (token.kind == pareng)
                    ++depth;
                if (token.kind == parend && depth-- == 0)
                    break;
                builder.Put(token);
            }
            frame.condition = builder.Create();
            frame.whileFlag = keyword.kind == tantque ? 1 : 0;
        }
    }
    frame.hasIterator = true;
    const int32_t endLine = LoopScan(link, [](uint8_t kind, int& counter, int32_t) {
        if (kind == tokenForEach)
            ++counter;
        else if (kind == tokenEndForEach && counter-- == 0)
            return true;
        return false;
    });
    if (endLine == 0) {
        l_syntax(kErrEndForEachMissing, link.fLineNumber, &link);
        return;
    }
    next = endLine - 1;
}

void LoopEndForEach(cctLink& link, int32_t& next)
{
    ZqLoopFrame& frame = link.fFrames.back();
    bool ended = !frame.hasIterator;
    if (!ended && frame.condition != nullptr && frame.whileFlag == 0 && !frame.firstPass) {
        const int answer = LoopCondition(link, frame.condition);
        if (answer < 0)
            l_syntax(kErrBooleanExpected, link.fLineNumber, &link);
        ended = answer != 0;
    }
    frame.firstPass = false;
    if (!ended && frame.next > frame.last)
        ended = true;
    if (!ended) {
        qov::VJSONValue element;
        if (frame.collection != nullptr)
            element = frame.collection->GetAt(size_t(frame.next));
        else
            element = qov::VJSONValue(frame.object->GetPropertyNameAt(frame.next));
        ++frame.next;
        champvar value;
        ZqJSONValueToCV(element, value, true);
        const int16_t r = link.fContext->SetVariable(frame.scope, frame.name, 0, &value, kSetValueMove | kSetValueConvert);
        if (r != 0) {
            DisposeCV(value);
            if (frame.condition == nullptr || frame.whileFlag == 0) {
                l_syntax(kErrWrongKind, link.fLineNumber, &link);
                ended = true;
            }
        }
        if (!ended && frame.condition != nullptr && frame.whileFlag == 1) {
            const int answer = LoopCondition(link, frame.condition);
            if (answer < 0)
                l_syntax(kErrBooleanExpected, link.fLineNumber, &link);
            ended = answer != 1;
        }
    }
    if (ended)
        LoopEndFrame(link, next);
    else
        next = frame.line;
}

void LoopUse(cctLink& link)
{
    champvar value;
    value.typ = kCV_Undefined;
    value.flags = 0;
    calculLink evaluator(&link, link.fLine);
    evaluator.Execute(&value);
    if (link.fContext->GetError() != 0) {
        DisposeCV(value);
        return;
    }
    ZqLoopFrame frame;
    qov::VStorageLocker* locker = nullptr;
    if (value.typ == kCV_Collection && value.collection != nullptr && value.collection->IsShared()) {
        frame.usedCollection = qov::RetainRefCountable(value.collection);
        locker = value.collection->GetStorageLocker();
    } else if (value.typ == kCV_Object && value.object != nullptr && value.object->IsShared()) {
        frame.usedObject = qov::RetainRefCountable(value.object);
        locker = value.object->GetStorageLocker();
    }
    DisposeCV(value);
    if (locker == nullptr) {
        l_syntax(kErrNotShared, link.fLineNumber, &link);
        return;
    }
    locker->Use();
    frame.line = int16_t(link.fLineNumber + 1);
    frame.opener = tokenUse;
    link.fFrames.push_back(frame);
}

void LoopEndUse(cctLink& link)
{
    if (link.fFrames.empty() ||
        (link.fFrames.back().usedObject == nullptr && link.fFrames.back().usedCollection == nullptr)) {
        l_syntax(kErrEndUseWithoutUse, link.fLineNumber, &link);
        return;
    }
    LoopReleaseFrame(link.fFrames.back());
    link.fFrames.pop_back();
}

uint8_t LoopVariableScope(uint8_t kind)
{
    return kind == localvar ? 0 : (kind == variab ? 1 : 2);
}

// Learns whether the current line is "v := v + x", x a variable or a real constant.
void LoopLearnShape(cctLink& link, ZqLineShape& shape)
{
    shape.shape = ZqLineShape::kGeneral;
    calcrec line = link.fLine;
    int16_t at = 0;
    const champoper* target = nullptr;
    const champoper* token = nullptr;
    const int16_t targetAt = at;
    get2champ(line, target, at);
    if (target->kind != localvar && target->kind != variab && target->kind != globglobvar)
        return;
    get2champ(line, token, at);
    if (token->kind != assigne)
        return;
    get2champ(line, token, at);
    if (!SameVariableToken(*token, *target))
        return;
    get2champ(line, token, at);
    if (token->kind != operation || token->At(2) != kOperPlus)
        return;
    const int16_t operandAt = at;
    const champoper* operand = nullptr;
    get2champ(line, operand, at);
    get2champ(line, token, at);
    if (token->kind != plusrien)
        return;
    if (operand->kind == constante && operand->At(2) == 1) {
        champoper value;
        int16_t position = operandAt;
        getchamp(line, &value, position);
        shape.operandIsConstant = true;
        shape.constant = value.GetReal();
    } else if (operand->kind == localvar || operand->kind == variab || operand->kind == globglobvar) {
        shape.operandScope = LoopVariableScope(operand->kind);
    } else {
        return;
    }
    shape.targetScope = LoopVariableScope(target->kind);
    shape.targetAt = targetAt;
    shape.operandAt = operandAt;
    shape.shape = ZqLineShape::kUpdate;
}

// "v := v + x" on numbers, with the variables' records kept from line to line: the same reading,
// combination and assignment as the evaluator's, without walking the line again. False when the
// line is not such an update or its values are not plain numbers: the evaluator runs it then.
bool LoopFastUpdate(cctLink& link)
{
    if (!ZqExecutionFormEnabled())
        return false;
    ZqLineShape& shape = link.fShapes[size_t(link.fLineNumber - 1)];
    if (shape.shape == ZqLineShape::kUnknown) {
        LoopLearnShape(link, shape);
        if (link.fKnown != nullptr)
            link.fKnown->Learn(size_t(link.fLineNumber - 1), shape);
    }
    if (shape.shape != ZqLineShape::kUpdate)
        return false;
    VDBLanguageContext* context = link.fContext;
    if (shape.target == nullptr) {
        const champoper* token = nullptr;
        int16_t at = shape.targetAt;
        get2champ(link.fLine, token, at);
        shape.target = context->GetVariableRecord(shape.targetScope, token->Bytes() + 2, 0, &shape.targetTable);
        if (shape.target == nullptr)
            return false;
    }
    if (!shape.operandIsConstant && shape.operand == nullptr) {
        const champoper* token = nullptr;
        int16_t at = shape.operandAt;
        get2champ(link.fLine, token, at);
        shape.operand = context->GetVariableRecord(shape.operandScope, token->Bytes() + 2, 0);
        if (shape.operand == nullptr)
            return false;
    }
    champvar& stored = shape.target->value;
    if (stored.typ != kCV_Real && stored.typ != kCV_LongInt)
        return false;
    // Both are numbers: their whole value is the first 8 bytes of the payload.
    champvar left, right, combined;
    if (shape.operandIsConstant) {
        right.typ = kCV_Real;
        right.real = shape.constant;
    } else {
        const champvar& operand = shape.operand->value;
        if (operand.typ != kCV_Real && operand.typ != kCV_LongInt)
            return false;
        right.typ = operand.typ;
        std::memcpy(&right.real, &operand.real, 8);
    }
    right.flags = 0;
    // The sums that the operator table makes of two plain numbers, made here: two long integers
    // wrap around as 32-bit integers, any other pair is added as reals.
    if (stored.typ == kCV_LongInt && right.typ == kCV_LongInt) {
        int32_t sum = int32_t(uint32_t(stored.longint) + uint32_t(right.longint));
        if (stored.longint != sum)
            ++shape.target->stamp;
        stored.longint = sum;
        return true;
    }
    if (stored.typ == kCV_Real) {
        const double sum = stored.real + (right.typ == kCV_Real ? right.real : double(right.longint));
        if (!(stored.real == sum))
            ++shape.target->stamp;
        stored.real = sum;
        return true;
    }
    left.typ = stored.typ;
    left.flags = 0;
    std::memcpy(&left.real, &stored.real, 8);
    combined.typ = kCV_Undefined;
    combined.flags = 0;
    if (do_oper(left, right, kOperPlus, combined, false, context) != 0) {
        // Let the evaluator raise the error where it belongs.
        DisposeCV(combined);
        return false;
    }
    if (StoreSameKindNumber(shape.target, combined))
        return true;
    if (shape.targetTable->SetAttributedValue(shape.target, &combined, kSetValueMove | kSetValueConvert) != 0) {
        DisposeCV(combined);
        return false;
    }
    return true;
}

// The update of a line already learnt, when the variable and the operand hold numbers that the
// fast update adds without the operator table: the same sums, made here without a call. False,
// with nothing done, otherwise.
inline bool LoopUpdateInPlace(ZqLineShape& shape)
{
    if (shape.target == nullptr || (!shape.operandIsConstant && shape.operand == nullptr))
        return false;
    champvar& stored = shape.target->value;
    uint8_t rightKind = kCV_Real;
    double rightReal = shape.constant;
    int32_t rightLong = 0;
    if (!shape.operandIsConstant) {
        const champvar& operand = shape.operand->value;
        rightKind = operand.typ;
        if (rightKind == kCV_Real)
            rightReal = operand.real;
        else if (rightKind == kCV_LongInt)
            rightLong = operand.longint;
        else
            return false;
    }
    if (stored.typ == kCV_LongInt && rightKind == kCV_LongInt) {
        const int32_t sum = int32_t(uint32_t(stored.longint) + uint32_t(rightLong));
        if (stored.longint != sum)
            ++shape.target->stamp;
        stored.longint = sum;
        return true;
    }
    if (stored.typ == kCV_Real) {
        const double sum = stored.real + (rightKind == kCV_Real ? rightReal : double(rightLong));
        if (!(stored.real == sum))
            ++shape.target->stamp;
        stored.real = sum;
        return true;
    }
    return false;
}

void LoopStatement(cctLink& link, calcrec line)
{
    calculLink evaluator(&link, line);
    evaluator.Execute(nullptr);
    LoopCheckBetweenLines(link, LoopTop(link));
}

void LoopRunSQLFormula(cctLink& link)
{
    if (link.fSQL != nullptr && link.fSQL->GetLength() > 0) {
        link.fSQL->PutConstant(qov::VString(""));
        link.fSQL->PutKeyword(parend);
        calcrec formula = link.fSQL->Create();
        link.fSQL->Clear();
        if (formula != nullptr) {
            LoopStatement(link, formula);
            DisposeFormula(formula);
        }
    }
}

// A closing keyword ends only the block its opener started: met without a block, or with another
// block innermost, it stops the method with an error.
bool LoopClosesInnermost(cctLink& link, uint8_t opener, int32_t& next)
{
    if (!link.fFrames.empty() && link.fFrames.back().opener == opener)
        return true;
    next = 0;
    l_syntax(kErrClosingWithoutBlock, link.fLineNumber, &link);
    return false;
}

// Acts on the current line; next is the line to run after it (0 stops the method).
[[gnu::noinline]] void LoopRunLine(cctLink& link, int32_t& next)
{
    next = link.fLineNumber + 1;
    const uint8_t kind = link.fToken.kind;
    switch (kind) {
        case plusrien: case comment: case finsi: case endcase:
            break;
        case tantque: {
            const int answer = LoopCondition(link, link.fLine);
            if (answer == 1) {
                ZqLoopFrame frame;
                frame.line = int16_t(link.fLineNumber);
                frame.opener = tantque;
                link.fFrames.push_back(frame);
                break;
            }
            if (answer < 0 && link.fContext->GetError() == 0)
                l_syntax(kErrBooleanExpected, link.fLineNumber, &link);
            next = LoopScan(link, [](uint8_t k, int& counter, int32_t) {
                if (k == tantque)
                    ++counter;
                else if (k == fintant && counter-- == 0)
                    return true;
                return false;
            });
            if (next == 0)
                l_syntax(kErrBlockNotClosed, link.fLineNumber, &link);
            break;
        }
        case fintant:
            if (!LoopClosesInnermost(link, tantque, next))
                break;
            next = link.fFrames.back().line;
            LoopReleaseFrame(link.fFrames.back());
            link.fFrames.pop_back();
            break;
        case si: {
            bool undefined = false;
            const int answer = LoopCondition(link, link.fLine, &undefined);
            if (answer == 1)
                break;
            if (answer < 0 && !undefined && link.fContext->GetError() == 0)
                l_syntax(kErrBooleanExpected, link.fLineNumber, &link);
            next = LoopScan(link, [](uint8_t k, int& counter, int32_t) {
                if (k == si || k == caseof)
                    ++counter;
                else if (k == sinon && counter == 0)
                    return true;
                else if (k == finsi && counter-- == 0)
                    return true;
                else if (k == endcase && counter > 0)
                    --counter;
                return false;
            });
            if (next == 0)
                l_syntax(kErrBlockNotClosed, link.fLineNumber, &link);
            break;
        }
        case sinon:
        case deuxpoint: {
            const bool isElse = kind == sinon;
            next = LoopScan(link, [isElse](uint8_t k, int& counter, int32_t) {
                if ((isElse && k == si) || k == caseof)
                    ++counter;
                else if ((isElse && k == finsi) || k == endcase) {
                    if (counter-- == 0)
                        return true;
                }
                return false;
            });
            if (next == 0)
                l_syntax(kErrBlockNotClosed, link.fLineNumber, &link);
            break;
        }
        case caseof: {
            next = LoopScan(link, [&link](uint8_t k, int& counter, int32_t n) {
                if (k < si || k > endcase)
                    return false;
                if (k == si || k == caseof)
                    ++counter;
                else if (k == finsi && counter > 0)
                    --counter;
                else if (k == sinon && counter == 0)
                    return true;
                else if (k == endcase && counter-- == 0)
                    return true;
                else if (k == deuxpoint && counter == 0) {
                    // Only a boolean true picks a branch; after an error no branch is true.
                    if (link.fContext->GetError() != 0)
                        return false;
                    const int32_t saved = link.fLineNumber;
                    link.fLineNumber = n;
                    bool undefined = false;
                    const int answer = LoopCondition(link, (*link.fLines)[size_t(n - 1)], &undefined);
                    if (answer < 0 && !undefined && link.fContext->GetError() == 0)
                        l_syntax(kErrBooleanExpected, n, &link);
                    link.fLineNumber = saved;
                    return answer == 1;
                }
                return false;
            });
            if (next == 0 && link.fContext->GetError() == 0)
                l_syntax(kErrBlockNotClosed, link.fLineNumber, &link);
            break;
        }
        case pour:
            LoopFor(link, next);
            break;
        case finpour:
            if (!LoopClosesInnermost(link, pour, next))
                break;
            LoopEndFor(link, next);
            break;
        case repeter: {
            ZqLoopFrame frame;
            frame.line = int16_t(link.fLineNumber);
            frame.opener = repeter;
            link.fFrames.push_back(frame);
            break;
        }
        case jusqua: {
            if (!LoopClosesInnermost(link, repeter, next))
                break;
            const int answer = LoopCondition(link, link.fLine);
            if (answer == 0) {
                next = link.fFrames.back().line + 1;
                break;
            }
            if (answer < 0 && link.fContext->GetError() == 0)
                l_syntax(kErrBooleanExpected, link.fLineNumber, &link);
            LoopReleaseFrame(link.fFrames.back());
            link.fFrames.pop_back();
            break;
        }
        case beginSQL:
            LaunchBeginOrEndSQL(true, &link);
            if (link.fSQL == nullptr)
                link.fSQL = new VZqFormulaBuilder;
            link.fSQL->Clear();
            link.fSQL->PutCommand(947);
            link.fSQL->PutKeyword(pareng);
            link.fFirstSQLLine = true;
            break;
        case codeSQL: {
            if (link.fSQL == nullptr)
                break;
            if (!link.fFirstSQLLine) {
                link.fSQL->PutConstant(qov::VString(u"\r"));
                link.fSQL->PutOperation(0);
            }
            VZqTokenWalk walk(link.fLine);
            for (champoper token; walk.Next(token);) {
                if (token.kind != codeSQL)
                    continue;
                qov::VString text;
                TokenStringToVString(token.Bytes() + 4, text);
                link.fSQL->PutConstant(text);
                link.fSQL->PutOperation(0);
            }
            link.fFirstSQLLine = false;
            break;
        }
        case endSQL:
            LoopRunSQLFormula(link);
            LaunchBeginOrEndSQL(false, &link);
            break;
        case tokenForEach:
            LoopForEach(link, next);
            break;
        case tokenEndForEach:
            if (!LoopClosesInnermost(link, tokenForEach, next))
                break;
            LoopEndForEach(link, next);
            break;
        case tokenUse:
            LoopUse(link);
            break;
        case tokenEndUse:
            LoopEndUse(link);
            break;
        default:
            if (!LoopFastUpdate(link))
                LoopStatement(link, link.fLine);
            break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

calcblock::calcblock(VDBLanguageContext* context, int32_t count, champvar* params)
    : fCount(count), fParams(params), fContext(context),
      fFormContext(context != nullptr ? context->GetCurrentFormContext() : nullptr)
{
}

calcblock* calcblock::GetCurrent()
{
    VDBLanguageContext* context = VDBLanguageContext::GetCurrent();
    return context != nullptr ? context->GetCurrentBlock() : nullptr;
}

cctLink::cctLink(VDBLanguageContext* context, calcblock* block, const std::vector<calcrec>* lines)
    : fContext(context), fLines(lines), fLineCount(lines != nullptr ? int32_t(lines->size()) : 0),
      fTableNumber(block->GetTableNumber()), fEventCode(block->GetEventCode()), fParams(block->GetParams()),
      fParamCount(block->GetParamCount()), fBlock(block)
{
    fResult.typ = kCV_Undefined;
    fResult.flags = 0;
    fToken.kind = plusrien;
    fToken.flags = 0;
}

namespace {

// The line records of the runs under way on this thread.
thread_local ZqVectorPool<ZqLineShape> gLineShapes;

}  // namespace

cctLink::~cctLink()
{
    if (fKnown != nullptr)
        fKnown->Release();
    for (ZqLineShape& shape : fShapes)
        if (shape.form != nullptr)
            shape.form->Release();
    gLineShapes.Give(std::move(fShapes));
    for (ZqLoopFrame& frame : fFrames)
        LoopReleaseFrame(frame);
    DisposeCV(fResult);
    delete fSQL;
}

int16_t cct_interpreted(cctLink& link)
{
    VDBLanguageContext* context = link.fContext;
    context->SetError(0);
    if (link.fLineCount > 0) {
        link.fFrames.clear();
        if (link.fShapes.size() != size_t(link.fLineCount)) {
            if (link.fShapes.empty())
                link.fShapes = gLineShapes.Take(size_t(link.fLineCount));
            link.fShapes.assign(size_t(link.fLineCount), ZqLineShape());
        }
        if (link.fKnown == nullptr && ZqExecutionFormEnabled())
            link.fKnown = ZqMethodLines::Get(link.fLines);
        link.fLineNumber = 1;
        // The run stays on the task that started it: its state is read directly between lines,
        // and the context's task check runs when that task is asked to stop.
        if (link.fTask == nullptr)
            link.fTask = qov::VTask::GetCurrent();
        qov::VTask* const task = link.fTask;
        // The top context holds the pending error and the aborting state; it is found once.
        VDBLanguageContext* const top = context->GetParentOwner();
        link.fTop = top;
        // The floor of the task's stack, unless the run's starter knew it already.
        if (link.fStackFloor == nullptr) {
            const qov::sLONG8 freeStack = qov::VTask::GetCurrentFreeStackSize();
            link.fStackFloor =
                freeStack > 0 ? static_cast<const char*>(__builtin_frame_address(0)) - freeStack : nullptr;
        }
        do {
            if (task == nullptr || task->IsDying())
                context->CheckTaskThingsToDo();
            link.fBlock->SetEditRequest(false);
            link.fLine = (*link.fLines)[size_t(link.fLineNumber - 1)];
            link.fPosition = 0;
            // The line's first token decides what the loop does; only its kind is read here.
            ZqLineShape& shape = link.fShapes[size_t(link.fLineNumber - 1)];
            if (!ZqExecutionFormEnabled()) {
                const champoper* token = nullptr;
                int16_t first = 0;
                get2champ(link.fLine, token, first);
                shape.firstKind = token->kind;
                shape.firstKnown = true;
            } else if (!shape.firstKnown) {
                LoopKnowLine(link, shape);
            }
            link.fToken.kind = shape.firstKind;
            link.fToken.flags = 0;
            int32_t next = link.fLineNumber + 1;
            if (VDebugContext* debug = top->GetDebugContextAsTop(); debug != nullptr && debug->IsTraceRequested())
                LoopStopInDebugger(link, *debug);
            if (top->GetErrorAsTop() == 0) {
                // The lines of a counted loop's body and its End for are taken here, apart from
                // the other statements.
                if (shape.shape == ZqLineShape::kUpdate) {
                    if (!LoopUpdateInPlace(shape) && !LoopFastUpdate(link))
                        LoopStatement(link, link.fLine);
                } else if (shape.firstKind == finpour && !link.fFrames.empty() &&
                           link.fFrames.back().opener == pour) {
                    if (!LoopStepInPlace(link, next))
                        LoopEndFor(link, next);
                } else {
                    LoopRunLine(link, next);
                }
            }
            if (top->GetErrorAsTop() != 0 && context->IsOnErrorCallbackEnabled() && !context->IsAborting()) {
                context->ExecuteOnErrorCallback(context->GetError());
                context->SetError(0);
            }
            LoopCheckBetweenLines(link, top);
            link.fLineNumber = next;
        } while (link.fLineNumber != 0 && link.fLineNumber <= link.fLineCount && top->GetErrorAsTop() == 0);
        for (ZqLoopFrame& frame : link.fFrames)
            LoopReleaseFrame(frame);
        link.fFrames.clear();
    }
    return context->GetError();
}

void testeditproc(cctLink* link)
{
    LoopCheckBetweenLines(*link, link->fContext->GetParentOwner());
}

int16_t l_syntax(int16_t code, int32_t line, cctLink* link)
{
    calcrec formula = (line >= 1 && line <= link->fLineCount) ? (*link->fLines)[size_t(line - 1)] : link->fLine;
    ThrowErrorAndRelease(link->fBlock, new VSyntaxErrorZq(code, link->fTableNumber, formula, -1), false);
    return link->fContext->CheckErrorStack(false);
}

int16_t getprochaineval(champvar& value, cctLink* link)
{
    VZqFormulaBuilder builder;
    int depth = 0;
    for (;;) {
        getchamp(link->fLine, &link->fToken, link->fPosition);
        const uint8_t kind = link->fToken.kind;
        if (kind == plusrien || (depth == 0 && (kind == virgule || kind == parend)))
            break;
        if (kind == pareng)
            ++depth;
        else if (kind == parend)
            --depth;
        builder.Put(link->fToken);
    }
    calcrec formula = builder.Create();
    value.typ = kCV_Undefined;
    value.flags = 0;
    if (formula == nullptr)
        return link->fContext->GetError();
    calculLink evaluator(link, formula);
    const int16_t result = evaluator.Execute(&value);
    DisposeFormula(formula);
    return result;
}

void LaunchBeginOrEndSQL(bool begin, cctLink* link)
{
    VZqFormulaBuilder builder;
    builder.PutCommand(begin ? 948 : 949);
    calcrec formula = builder.Create();
    if (formula == nullptr)
        return;
    LoopStatement(*link, formula);
    DisposeFormula(formula);
}
