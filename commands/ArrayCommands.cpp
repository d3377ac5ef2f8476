// The array commands: size, declaration, copy, insertion and deletion, append, and searches.
#include "commands/ArrayCommands.h"

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/Operators.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/ZqErrors.h"
#include "language/values/ArrayElements.h"
#include "language/values/ArraySort.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ArrayValues.h"
#include "language/values/LanguageValue.h"
#include "language/values/ValueAssign.h"

namespace {

// Message of the array commands' data-source errors.
constexpr int16_t kArrayCommandsMessage = 62;

// The stored array of argument n, or none after error 52.
champvar* ArrayCommandsArgument(runtimezqLink& link, int32_t n)
{
    champvar* stored = GetReferenceArgumentStorage(link, n);
    if (stored == nullptr || !IsArrayKind(stored->typ)) {
        zsyntax(kErrArrayExpected, link);
        return nullptr;
    }
    return stored;
}

// The element size a fixed-string array of that length stores (the length and the characters,
// rounded up to an even size).
int32_t ArrayCommandsFixedElementSize(int16_t length)
{
    return ((int32_t(length) + 2) / 2) * 2;
}

// Resizes every row of a two-dimensional array to columns elements.
int16_t ArrayCommandsResizeRows(champvar& array, int32_t columns)
{
    for (int32_t i = 0; i <= array.array.count; ++i) {
        ArrayRowRecord& record = *reinterpret_cast<ArrayRowRecord*>(GetArrayElementPtr(array, i));
        champvar row;
        RowToCV(record, row);
        const int16_t status = ResizeArrayCV(row, kCV_Undefined, 0, columns, false);
        CVToRow(row, record);
        if (status != 0)
            return status;
    }
    return 0;
}

}  // namespace

void do_arraysize(runtimezqLink& link)
{
    champvar* array = ArrayCommandsArgument(link, 1);
    if (array != nullptr)
        returnLong(link, GetArraySize(*array));
}
ZQ_COMMAND(do_arraysize, kSafe);

void do_genarray(runtimezqLink& link)
{
    const bool unicode = ZqIsUnicodeMode(link.GetContext());
    int32_t arrayArgument = 1;
    int16_t length = 0;
    uint8_t kind = kCV_LongArray;
    switch (link.fCommand) {
        case 218: {
            const int32_t asked = GetLongParam(link, 1);
            if (IsErrorPending(link))
                return;
            arrayArgument = 2;
            if (unicode) {
                kind = kCV_UnicodeTextArray;
            } else {
                if (asked < 1 || asked > 255) {
                    ReportDataSourceError(link.fBlock, kStatusBadCount, kCV_StringArray, kArrayCommandsMessage);
                    return;
                }
                kind = kCV_StringArray;
                length = int16_t(asked);
            }
            break;
        }
        case 219: kind = kCV_RealArray; break;
        case 220: kind = kCV_IntegerArray; break;
        case 222: kind = unicode ? kCV_UnicodeTextArray : kCV_TextArray; break;
        case 223: kind = kCV_BooleanArray; break;
        case 224: kind = kCV_DateArray; break;
        case 279: kind = kCV_PictureArray; break;
        case 280: kind = kCV_PointerArray; break;
        case 1221: kind = kCV_ObjectArray; break;
        case 1222: kind = kCV_BlobArray; break;
        case 1223: kind = kCV_TimeArray; break;
        default: kind = kCV_LongArray; break;  // 221
    }
    const int32_t rows = GetLongParam(link, arrayArgument + 1);
    const bool twoLevels = link.fCount >= arrayArgument + 2;
    const int32_t columns = twoLevels ? GetLongParam(link, arrayArgument + 2) : 0;
    if (IsErrorPending(link))
        return;
    if (rows < 0 || columns < 0) {
        ReportDataSourceError(link.fBlock, kStatusBadCount, kind, kArrayCommandsMessage);
        return;
    }
    if (!IsReferenceArgument(link, arrayArgument)) {
        zsyntax(kErrVariableExpected, link);
        return;
    }

    // An array of the same form keeps its elements and is only resized; any other value is
    // replaced by a new array.
    champvar* stored = GetReferenceArgumentStorage(link, arrayArgument);
    if (stored != nullptr) {
        bool sameForm = false;
        if (!twoLevels && stored->typ == kind) {
            sameForm = kind != kCV_StringArray || GetArrayElementSize(*stored) == ArrayCommandsFixedElementSize(length);
        } else if (twoLevels && stored->typ == kCV_Array2D && stored->array.storage != nullptr) {
            const ArrayRowRecord& row0 = *reinterpret_cast<const ArrayRowRecord*>(*stored->array.storage);
            champvar row;
            RowToCV(row0, row);
            sameForm = row.typ == kind && (kind != kCV_StringArray || GetArrayElementSize(row) == ArrayCommandsFixedElementSize(length));
        }
        if (sameForm) {
            int16_t status = ResizeArrayCV(*stored, kCV_Undefined, 0, rows, false);
            if (status == 0 && twoLevels)
                status = ArrayCommandsResizeRows(*stored, columns);
            TouchReferenceArgument(link, arrayArgument);
            ReportDataSourceError(link.fBlock, status, kind, kArrayCommandsMessage);
            return;
        }
    }
    champvar fresh;
    fresh.flags = 0;
    const int16_t status = twoLevels ? New2DArray(fresh, kind, length, rows, columns) : NewArray(fresh, kind, length, rows);
    if (!ReportDataSourceError(link.fBlock, status, kind, kArrayCommandsMessage))
        return;
    ReplaceReferenceArgument(link, arrayArgument, fresh);
}
ZQ_COMMAND(do_genarray, kSafe, 218);

void do_copyarray(runtimezqLink& link)
{
    champvar* source = ArrayCommandsArgument(link, 1);
    if (source == nullptr)
        return;
    StCV copy;
    if (!copycv(*source, *copy)) {
        procerr7(link.fBlock, 68, kErrMemory);
        return;
    }
    champvar taken = copy.Release();
    ReplaceReferenceArgument(link, 2, taken);
}
ZQ_COMMAND(do_copyarray, kSafe);

void do_insdelrows(runtimezqLink& link)
{
    champvar* array = ArrayCommandsArgument(link, 1);
    if (array == nullptr)
        return;
    const int32_t position = GetLongParam(link, 2);
    int32_t count = 1;
    GetLongOptParam(link, 3, count);
    if (IsErrorPending(link))
        return;
    const int16_t status = link.fCommand == 227 ? InsertArrayElems(*array, position, count)
                                                : DeleteArrayElems(*array, position, count);
    TouchReferenceArgument(link, 1);
    ReportDataSourceError(link.fBlock, status, array->typ, kArrayCommandsMessage);
}
ZQ_COMMAND(do_insdelrows, kSafe);

void do_AppendToArray(runtimezqLink& link)
{
    StCV value;
    if (!GetArgumentValue(link, 2, *value))
        return;
    champvar* stored = GetReferenceArgumentStorage(link, 1);
    if (stored != nullptr && stored->typ != kCV_Undefined) {
        if (!IsArrayKind(stored->typ)) {
            zsyntax(kErrArrayExpected, link);
            return;
        }
        const int16_t status = AddCVToArray(*stored, *value);
        TouchReferenceArgument(link, 1);
        ReportDataSourceError(link.fBlock, status, stored->typ, kArrayCommandsMessage);
        return;
    }
    if (!IsReferenceArgument(link, 1)) {
        zsyntax(kErrVariableExpected, link);
        return;
    }
    int16_t length = 0;
    const uint8_t valueKind = GetCVKind(*value, &length);
    const uint8_t arrayKind = GuessBestArrayKind(valueKind, valueKind == kCV_FixedString ? length : int16_t(0));
    if (arrayKind == kCV_Undefined) {
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, valueKind, kArrayCommandsMessage);
        return;
    }
    StCV array;
    int16_t status = NewArray(*array, arrayKind, arrayKind == kCV_StringArray ? length : int16_t(0), 0);
    if (status == 0)
        status = AddCVToArray(*array, *value);
    if (!ReportDataSourceError(link.fBlock, status, arrayKind, kArrayCommandsMessage))
        return;
    champvar taken = array.Release();
    ReplaceReferenceArgument(link, 1, taken);
}
ZQ_COMMAND(do_AppendToArray, kSafe);

void do_findinarray(runtimezqLink& link)
{
    const bool counting = link.fCommand == 907;
    champvar* array = ArrayCommandsArgument(link, 1);
    if (array == nullptr)
        return;
    StCV value;
    if (!GetArgumentValue(link, 2, *value))
        return;
    int32_t start = 1;
    GetLongOptParam(link, 3, start);
    int32_t index = -1, count = 0;
    int16_t status = 0;
    if (start >= 0)
        status = FindCVInArray(*array, *value, start, &index, counting ? &count : nullptr, nullptr, false, true, nullptr);
    // A value the elements cannot be compared with raises the kind error of the elements.
    if (!ReportDataSourceError(link.fBlock, status, GetArrayElementKind(*array), 0))
        return;
    returnLong(link, counting ? count : index);
}
ZQ_COMMAND(do_findinarray, kSafe);

void do_FindInSortedArray(runtimezqLink& link)
{
    // The array is read as the reference it is (variable or parameter) or as the expression value.
    StCV expression;
    const champvar* array = nullptr;
    if (IsReferenceArgument(link, 1)) {
        array = GetReferenceArgumentStorage(link, 1);
    } else if (GetArgumentValue(link, 1, *expression)) {
        array = &*expression;
    }
    if (array == nullptr || !IsArrayKind(array->typ) || array->typ == kCV_Array2D) {
        zsyntax(kErrArrayExpected, link);
        return;
    }
    StCV value;
    if (!GetArgumentValue(link, 2, *value))
        return;
    const bool ascending = IsOperatorArgument(link, 3, kOperGreater);
    const bool sorted = ascending || IsOperatorArgument(link, 3, kOperLess);
    int32_t index = -1, count = 0;
    bool found = false;
    const int16_t status = FindCVInArray(*array, *value, 1, &index, &count, nullptr, sorted, ascending, &found);
    const uint8_t elementKind = GetArrayElementKind(*array);
    if (!ReportDataSourceError(link.fBlock, status, elementKind, 0))
        return;
    if (!found && !sorted)
        index = -1;
    const int32_t last = found ? index + count - 1 : index;
    if (link.fCount >= 4 && !SetLongParam(link, 4, index))
        return;
    if (link.fCount >= 5)
        SetLongParam(link, 5, last);
    returnBool(link, found);
}
ZQ_COMMAND(do_FindInSortedArray, kSafe);

// Sum, Average, Maximum and Minimum (commands 1 to 4) of a number array.
void do_sommoy(runtimezqLink& link)
{
    StCV array;
    if (!GetArgumentValue(link, 1, *array))
        return;
    const bool numbers = array->typ == kCV_RealArray || array->typ == kCV_IntegerArray ||
                         array->typ == kCV_LongArray || array->typ == kCV_Long8Array;
    if (!numbers) {
        // Fields are summed over a selection once the engine binding lands.
        ReportDataSourceError(link.fBlock, kStatusNotConvertible, kCV_RealArray, 0);
        return;
    }
    const int32_t count = GetArraySize(*array);
    double sum = 0, minimum = 0, maximum = 0;
    for (int32_t i = 1; i <= count; ++i) {
        StCV element;
        if (GetArrayCVElem(*array, i, *element) != 0)
            continue;
        double number = 0;
        CVToReal(*element, number, false);
        sum += number;
        minimum = i == 1 ? number : std::min(minimum, number);
        maximum = i == 1 ? number : std::max(maximum, number);
    }
    switch (link.fCommand) {
        case 1: returnReal(link, sum); break;
        case 2: returnReal(link, count > 0 ? sum / count : 0); break;
        case 3: returnReal(link, maximum); break;
        case 4: returnReal(link, minimum); break;
        default: break;
    }
}
ZQ_COMMAND(do_sommoy, kSafe);
