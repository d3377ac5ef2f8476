// The array sort commands: one key with parallel arrays, and several keys.
#include "commands/ArraySortCommands.h"

#include <cstring>
#include <vector>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/Operators.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/Formula.h"
#include "language/values/ArrayElements.h"
#include "language/values/ArraySort.h"
#include "language/values/ArrayValues.h"
#include "language/values/LanguageValue.h"
#include "language/values/VZqPointer.h"
#include "platform/fundo/strings/VString.h"

namespace {

// The arrays of one sort: each stored array once, worked on through shallow copies that go back
// into their variables when the sort is done (the sort may move their storage).
class SortArraysSet {
public:
    // The index of the array in the set, adding it when new; -1 when the set is full.
    int32_t Add(champvar* stored)
    {
        for (size_t i = 0; i < fStored.size(); ++i)
            if (fStored[i] == stored)
                return int32_t(i);
        if (fStored.size() >= size_t(kSortArraysMaxArrays))
            return -1;
        fStored.push_back(stored);
        champvar shallow;
        copy2cv(*stored, shallow);
        fArrays.push_back(shallow);
        return int32_t(fStored.size() - 1);
    }
    void AddKey(int32_t index, bool ascending) { fKeys.push_back(sortarraysKey{index, uint8_t(ascending ? 1 : 0)}); }
    size_t KeyCount() const { return fKeys.size(); }
    sortarraysKey& LastKey() { return fKeys.back(); }
    const champvar& Array(int32_t index) const { return fArrays[size_t(index)]; }

    int16_t Sort()
    {
        sortarraysLink request;
        request.collator = nullptr;  // the process's collator
        request.arrayCount = int32_t(fArrays.size());
        request.arrays = fArrays.data();
        request.keyCount = int32_t(fKeys.size());
        request.keys = fKeys.data();
        const int16_t status = QuickSortArrayCV(request);
        for (size_t i = 0; i < fStored.size(); ++i) {
            const uint8_t flags = fStored[i]->flags;
            copy2cv(fArrays[i], *fStored[i]);
            fStored[i]->flags = flags;
        }
        return status;
    }

private:
    std::vector<champvar*> fStored;
    std::vector<champvar> fArrays;
    std::vector<sortarraysKey> fKeys;
};

void SortArraysTooMany(runtimezqLink& link)
{
    qov::VString action("An array sort takes at most ");
    action.AppendLong(kSortArraysMaxArrays);
    action.AppendCString(" arrays");
    ThrowErrorZq(link.fBlock, kErrArgumentsMismatch, action);
}

bool SortArraysIsOneLevel(const champvar* array)
{
    return array != nullptr && IsArrayKind(array->typ) && array->typ != kCV_Array2D;
}

// A variable a pointer designates as a whole, for the pointer form of the multi-level sort.
struct SortArraysPointedVariable {
    uint8_t scope = 1;
    uint8_t name[256] = {0};
    uint32_t frame = 0;
    champvar* stored = nullptr;
};

bool SortArraysResolve(VDBLanguageContext* context, const champvar& element, SortArraysPointedVariable& target)
{
    VZqPointer* pointer = nullptr;
    if (element.typ == kCV_Pointer) {
        pointer = qov::RetainRefCountable(element.pointer);
    } else if (element.typ == kCV_LegacyPointer && element.pointerRecord != nullptr && *element.pointerRecord != nullptr) {
        pointeurrec record;
        std::memcpy(&record, *element.pointerRecord, sizeof record);
        if (!IsPointerNull(record))
            pointer = VZqPointer::CreateFromLegacy(record);
    }
    bool ok = false;
    if (pointer != nullptr && pointer->IsVariablePointer() && context != nullptr) {
        int32_t first = -1, second = -1;
        if (pointer->ResolveVariablePointer(context, target.scope, target.name, first, second, target.frame) &&
            first == -1 && second == -1) {
            target.stored = context->GetVariableValue(target.scope, target.name, target.scope == 0 ? target.frame : 0);
            ok = target.stored != nullptr;
        }
    }
    qov::ReleaseRefCountable(&pointer);
    return ok;
}

void SortArraysReportFailure(runtimezqLink& link, int16_t status)
{
    if (status != 0)
        procerr7(link.fBlock, 68, status);
}

// Pointer form: a pointer array and the criteria, 1 ascending, -1 descending, 0 carried along.
void SortArraysByPointers(runtimezqLink& link, const champvar& pointers)
{
    champvar* criteria = GetReferenceArgumentStorage(link, 2);
    if (criteria == nullptr || !IsArrayKind(criteria->typ)) {
        zsyntax(kErrArrayExpected, link);
        return;
    }
    if (criteria->typ != kCV_LongArray) {
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_LongArray, 0);
        return;
    }
    const int32_t count = GetArraySize(pointers);
    if (GetArraySize(*criteria) != count) {
        zsyntax(kErrArraySizesDiffer, link);
        return;
    }
    VDBLanguageContext* context = link.GetContext();
    SortArraysSet set;
    std::vector<SortArraysPointedVariable> variables;
    int32_t keyLength = -1;
    for (int32_t i = 1; i <= count; ++i) {
        const int32_t criterion = GetLongFromArray(*criteria, i);
        if (criterion != 1 && criterion != -1 && criterion != 0) {
            zsyntax(kErrBadSortCriterion, link);
            return;
        }
        champvar element;
        if (GetArrayCVElem(pointers, i, element) != 0) {
            zsyntax(kErrOneLevelArrayExpected, link);
            return;
        }
        SortArraysPointedVariable target;
        const bool resolved = SortArraysResolve(context, element, target);
        DisposeCV(element);
        if (!resolved || !SortArraysIsOneLevel(target.stored)) {
            zsyntax(kErrOneLevelArrayExpected, link);
            return;
        }
        const int32_t index = set.Add(target.stored);
        if (index < 0) {
            SortArraysTooMany(link);
            return;
        }
        variables.push_back(target);
        if (criterion == 0)
            continue;
        // Arrays carried along may be shorter (left as they are) or longer (their first elements
        // follow); a key array must have every element the first key has, or it would be compared
        // past its end.
        const int32_t size = GetArraySize(*target.stored);
        if (keyLength < 0) {
            keyLength = size;
        } else if (size < keyLength) {
            zsyntax(kErrArraySizesDiffer, link);
            return;
        }
        set.AddKey(index, criterion == 1);
    }
    if (set.KeyCount() == 0)
        return;
    SortArraysReportFailure(link, set.Sort());
    for (const SortArraysPointedVariable& variable : variables)
        context->SetVariable(variable.scope, variable.name, variable.scope == 0 ? variable.frame : 0, nullptr, 0x01);
}

}  // namespace

void do_sortarrays(runtimezqLink& link)
{
    champvar* first = GetReferenceArgumentStorage(link, 1);
    if (first == nullptr || !IsArrayKind(first->typ)) {
        zsyntax(kErrArrayExpected, link);
        return;
    }
    SortArraysSet set;
    set.AddKey(set.Add(first), true);
    for (int32_t n = 2; n <= link.fCount && !IsErrorPending(link); ++n) {
        if (IsOperatorArgument(link, n, kOperGreater)) {
            set.LastKey().ascending = 1;
            continue;
        }
        if (IsOperatorArgument(link, n, kOperLess)) {
            set.LastKey().ascending = 0;
            continue;
        }
        champvar* array = GetReferenceArgumentStorage(link, n);
        if (array == nullptr || !IsArrayKind(array->typ)) {
            zsyntax(kErrArrayExpected, link);
            break;
        }
        if (set.Add(array) < 0) {
            SortArraysTooMany(link);
            break;
        }
    }
    if (IsErrorPending(link))
        return;
    SortArraysReportFailure(link, set.Sort());
    for (int32_t n = 1; n <= link.fCount; ++n)
        if (!IsOperatorArgument(link, n, kOperGreater) && !IsOperatorArgument(link, n, kOperLess))
            TouchReferenceArgument(link, n);
}
ZQ_COMMAND(do_sortarrays, kSafe);

void do_multisortarrays(runtimezqLink& link)
{
    if (link.fCount < 1) {
        zsyntax(kErrArrayExpected, link);
        return;
    }
    champvar* first = GetReferenceArgumentStorage(link, 1);
    if (first != nullptr && (first->typ == kCV_PointerArray || first->typ == kCV_LegacyPointerArray)) {
        SortArraysByPointers(link, *first);
        return;
    }
    SortArraysSet set;
    int32_t firstCount = -1;
    int32_t last = -1;  // the set index of the array an operator follows
    for (int32_t n = 1; n <= link.fCount; ++n) {
        const champoper* token = GetReferenceToken(link, n);
        if (token != nullptr && token->kind == operation) {
            const uint8_t op = token->At(2);
            if (last < 0 || (op != kOperGreater && op != kOperLess)) {
                zsyntax(kErrBadSortCriterion, link);
                return;
            }
            set.AddKey(last, op == kOperGreater);
            last = -1;
            continue;
        }
        champvar* array = GetReferenceArgumentStorage(link, n);
        if (!SortArraysIsOneLevel(array)) {
            zsyntax(kErrOneLevelArrayExpected, link);
            return;
        }
        const int32_t count = GetArraySize(*array);
        if (firstCount < 0) {
            firstCount = count;
        } else if (count != firstCount) {
            zsyntax(kErrArraySizesDiffer, link);
            return;
        }
        last = set.Add(array);
        if (last < 0) {
            SortArraysTooMany(link);
            return;
        }
    }
    if (set.KeyCount() == 0) {
        zsyntax(kErrBadSortCriterion, link);
        return;
    }
    SortArraysReportFailure(link, set.Sort());
    for (int32_t n = 1; n <= link.fCount; ++n)
        if (GetReferenceToken(link, n) == nullptr || GetReferenceToken(link, n)->kind != operation)
            TouchReferenceArgument(link, n);
}
ZQ_COMMAND(do_multisortarrays, kSafe);
