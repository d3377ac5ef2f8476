// The older forms of values.
#include "language/values/LegacyValueForms.h"

#include <cstring>

#include "language/values/ValueAssign.h"
#include "language/values/VZqPointer.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/carbon/LegacyHandles.h"

namespace {

constexpr int32_t kMaxNumbers = 32767;

template <class From, class To, class Convert>
int16_t ConvertNumberBlock(Handle& block, Convert convert)
{
    if (block == nullptr)
        return 0;
    int32_t count = GetHandleSize(block) / int32_t(sizeof(From));
    if (count > kMaxNumbers)
        count = kMaxNumbers;
    Handle converted = nouvhandle(count * int32_t(sizeof(To)), 0);
    if (converted == nullptr)
        return kErrMemory;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(*block);
    uint8_t* destination = reinterpret_cast<uint8_t*>(*converted);
    for (int32_t i = 0; i < count; ++i) {
        From from;
        std::memcpy(&from, source + i * int32_t(sizeof(From)), sizeof from);
        To to;
        convert(from, to);
        std::memcpy(destination + i * int32_t(sizeof(To)), &to, sizeof to);
    }
    block = converted;
    return 0;
}

template <class Convert>
int16_t ConvertRows(Handle& rows, Convert convertBlock)
{
    if (rows == nullptr)
        return 0;
    const int32_t count = GetHandleSize(rows) / int32_t(sizeof(ArrayRowRecord));
    if (count == 0 || reinterpret_cast<ArrayRowRecord*>(*rows)[0].kind != kCV_RealArray)
        return 0;
    Handle copy = nullptr;
    if (handletohandle(rows, copy) != 0)
        return kErrMemory;
    ArrayRowRecord* records = reinterpret_cast<ArrayRowRecord*>(*copy);
    for (int32_t i = 0; i < count; ++i) {
        Handle block = records[i].array.storage;
        if (const int16_t error = convertBlock(block); error != 0) {
            for (int32_t j = 0; j < i; ++j)
                effhandle(&records[j].array.storage);
            effhandle(&copy);
            return error;
        }
        records[i].array.storage = block;
    }
    rows = copy;
    return 0;
}

champvar RowValue(const ArrayRowRecord& row)
{
    champvar value;
    std::memset(&value, 0, sizeof value);
    value.typ = row.kind;
    value.flags = row.flags;
    value.array = row.array;
    return value;
}

// Converts each row of a two-dimensional array whose rows are of the given kind, from the last to
// row 0, in a duplicate of the block of rows.
template <class Convert>
int16_t ConvertArray2DRows(champvar& value, uint8_t rowKind, bool dispose, bool& converted, Convert convertRow)
{
    Handle rows = value.array.storage;
    if (rows == nullptr)
        return 0;
    const int32_t count = GetHandleSize(rows) / int32_t(sizeof(ArrayRowRecord));
    if (count == 0 || reinterpret_cast<ArrayRowRecord*>(*rows)[0].kind != rowKind)
        return 0;
    Handle copy = nullptr;
    if (handletohandle(rows, copy) != 0)
        return kStatusMemory;
    ArrayRowRecord* records = reinterpret_cast<ArrayRowRecord*>(*copy);
    for (int32_t i = count - 1; i >= 0; --i) {
        champvar row = RowValue(records[i]);
        bool rowConverted = false;
        if (const int16_t error = convertRow(row, dispose, rowConverted); error != 0) {
            effhandle(&copy);
            return error;
        }
        records[i].kind = row.typ;
        records[i].flags = row.flags;
        records[i].array = row.array;
    }
    if (dispose)
        effhandle(&value.array.storage);
    value.array.storage = copy;
    converted = true;
    return 0;
}

}  // namespace

void Convert10To8(const qov::extended80& source, double& destination)
{
    destination = x80tod(&source);
}

void Convert8To10(double source, qov::extended80& destination)
{
    dtox80(&source, &destination);
}

int16_t ConvertArray10To8(Handle& block)
{
    return ConvertNumberBlock<qov::extended80, double>(
        block, [](const qov::extended80& from, double& to) { Convert10To8(from, to); });
}

int16_t ConvertArray8To10(Handle& block)
{
    return ConvertNumberBlock<double, qov::extended80>(
        block, [](double from, qov::extended80& to) { Convert8To10(from, to); });
}

int16_t ConvertArray2D10To8(Handle& rows)
{
    return ConvertRows(rows, [](Handle& block) { return ConvertArray10To8(block); });
}

int16_t ConvertArray2D8To10(Handle& rows)
{
    return ConvertRows(rows, [](Handle& block) { return ConvertArray8To10(block); });
}

int16_t ConvertVZqPointerToPointeurrec(champvar& value, bool dispose, bool& converted)
{
    converted = false;
    switch (value.typ) {
        case kCV_Pointer: {
            Handle record = nullptr;
            if (value.pointer != nullptr) {
                record = nouvhandle(kLegacyPointerRecordSize, 0);
                if (record == nullptr)
                    return kStatusMemory;
                pointeurrec legacy;
                value.pointer->GetLegacyPointer(legacy);
                std::memcpy(*record, &legacy, sizeof legacy);
            }
            if (dispose)
                qov::ReleaseRefCountable(&value.pointer);
            value.typ = kCV_LegacyPointer;
            value.pointerRecord = record;
            converted = true;
            return 0;
        }
        case kCV_PointerArray: {
            const int32_t count = value.array.count;
            Handle records = nouvhandle((count + 1) * kLegacyPointerRecordSize, 0);
            if (records == nullptr)
                return kStatusMemory;
            VZqPointer** pointers =
                value.array.storage != nullptr ? reinterpret_cast<VZqPointer**>(*value.array.storage) : nullptr;
            for (int32_t i = 1; i <= count && pointers != nullptr; ++i) {
                pointeurrec legacy;
                if (pointers[i] != nullptr)
                    pointers[i]->GetLegacyPointer(legacy);
                else
                    GetNullPointer(legacy);
                std::memcpy(*records + i * kLegacyPointerRecordSize, &legacy, sizeof legacy);
            }
            pointeurrec none;
            GetNullPointer(none);
            std::memcpy(*records, &none, sizeof none);
            if (dispose && pointers != nullptr) {
                for (int32_t i = 0; i <= count; ++i)
                    qov::ReleaseRefCountable(&pointers[i]);
                effhandle(&value.array.storage);
            }
            value.typ = kCV_LegacyPointerArray;
            value.array.storage = records;
            return 0;
        }
        case kCV_Array2D:
            return ConvertArray2DRows(value, kCV_PointerArray, dispose, converted, ConvertVZqPointerToPointeurrec);
        default:
            return 0;
    }
}

int16_t ConvertPointeurrecToVZqPointer(champvar& value, bool dispose, bool& converted)
{
    converted = false;
    switch (value.typ) {
        case kCV_LegacyPointer: {
            VZqPointer* pointer = nullptr;
            if (value.pointerRecord != nullptr && GetHandleSize(value.pointerRecord) >= kLegacyPointerRecordSize) {
                pointeurrec legacy;
                std::memcpy(&legacy, *value.pointerRecord, sizeof legacy);
                pointer = VZqPointer::CreateFromLegacy(legacy);
            }
            if (dispose)
                effhandle(&value.pointerRecord);
            value.typ = kCV_Pointer;
            value.pointer = pointer;
            converted = true;
            return 0;
        }
        case kCV_LegacyPointerArray: {
            const int32_t count = value.array.count;
            Handle pointers = nouvhandle((count + 1) * int32_t(sizeof(VZqPointer*)), 0);
            if (pointers == nullptr)
                return kStatusMemory;
            const int32_t stored = value.array.storage != nullptr
                                       ? GetHandleSize(value.array.storage) / kLegacyPointerRecordSize
                                       : 0;
            for (int32_t i = 1; i <= count && i < stored; ++i) {
                pointeurrec legacy;
                std::memcpy(&legacy, *value.array.storage + i * kLegacyPointerRecordSize, sizeof legacy);
                reinterpret_cast<VZqPointer**>(*pointers)[i] = VZqPointer::CreateFromLegacy(legacy);
            }
            if (dispose)
                effhandle(&value.array.storage);
            value.typ = kCV_PointerArray;
            value.array.storage = pointers;
            return 0;
        }
        case kCV_Array2D:
            return ConvertArray2DRows(value, kCV_LegacyPointerArray, dispose, converted,
                                      ConvertPointeurrecToVZqPointer);
        default:
            return 0;
    }
}

bool TestConvertVZqPointerToPointeurrec(const champvar& value)
{
    if (value.typ == kCV_Pointer || value.typ == kCV_PointerArray)
        return true;
    if (value.typ != kCV_Array2D || value.array.storage == nullptr ||
        GetHandleSize(value.array.storage) < int32_t(sizeof(ArrayRowRecord)))
        return false;
    return reinterpret_cast<const ArrayRowRecord*>(*value.array.storage)[0].kind == kCV_PointerArray;
}

namespace {

// The kind a value takes under the policy; the value's own kind when it stays.
uint8_t UnicodePolicyKind(bool unicodeMode, uint8_t kind)
{
    if (unicodeMode) {
        if (kind == kCV_ShortString || kind == kCV_Text || kind == kCV_FixedString)
            return kCV_UnicodeText;
        if (kind == kCV_TextArray || kind == kCV_StringArray)
            return kCV_UnicodeTextArray;
    } else {
        if (kind == kCV_UnicodeText)
            return kCV_Text;
        if (kind == kCV_UnicodeTextArray)
            return kCV_TextArray;
    }
    return kind;
}

}  // namespace

int16_t ConformToUnicodePolicy(bool unicodeMode, champvar& value, bool dispose, bool& converted)
{
    converted = false;
    if (value.typ == kCV_Array2D) {
        if (value.array.storage == nullptr || GetHandleSize(value.array.storage) < int32_t(sizeof(ArrayRowRecord)))
            return 0;
        const uint8_t rowKind = reinterpret_cast<const ArrayRowRecord*>(*value.array.storage)[0].kind;
        if (UnicodePolicyKind(unicodeMode, rowKind) == rowKind)
            return 0;
        // A block of rows that cannot be duplicated leaves the array as it is.
        ConvertArray2DRows(value, rowKind, dispose, converted, [unicodeMode](champvar& row, bool disposeRow,
                                                                            bool& rowConverted) {
            return ConformToUnicodePolicy(unicodeMode, row, disposeRow, rowConverted);
        });
        return 0;
    }
    const uint8_t kind = UnicodePolicyKind(unicodeMode, value.typ);
    if (kind == value.typ)
        return 0;
    champvar result;
    std::memset(&result, 0, sizeof result);
    if (!copycv_adjustetype_uninitialized(value, result, kind, 0, 0))
        return kErrMemory;
    if (dispose)
        DisposeCV(value);
    value = result;
    converted = true;
    return 0;
}

bool TestConformToUnicodePolicy(bool unicodeMode, const champvar& value)
{
    if (value.typ == kCV_Array2D) {
        if (value.array.storage == nullptr || GetHandleSize(value.array.storage) < int32_t(sizeof(ArrayRowRecord)))
            return false;
        const uint8_t rowKind = reinterpret_cast<const ArrayRowRecord*>(*value.array.storage)[0].kind;
        return UnicodePolicyKind(unicodeMode, rowKind) != rowKind;
    }
    return UnicodePolicyKind(unicodeMode, value.typ) != value.typ;
}
