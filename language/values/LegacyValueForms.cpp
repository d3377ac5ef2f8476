// The older forms of values.
#include "language/values/LegacyValueForms.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "language/values/ValueAssign.h"
#include "language/values/VZqPointer.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/strings/VStringBuffer.h"
#include "platform/pictor/VPicture.h"

namespace {

// Blocks of any count are converted whole: a real array of more than 32,767 numbers reaches a
// plug-in intact.
template <class From, class To, class Convert>
int16_t ConvertNumberBlock(Handle& block, Convert convert)
{
    if (block == nullptr)
        return 0;
    const int32_t count = GetHandleSize(block) / int32_t(sizeof(From));
    if (count > INT32_MAX / int32_t(sizeof(To)))
        return kErrMemory;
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

// The kind of row 0 of a two-dimensional array; 0 for any other value or an array without rows.
uint8_t FirstRowKind(const champvar& value)
{
    if (value.typ != kCV_Array2D || value.array.storage == nullptr ||
        GetHandleSize(value.array.storage) < int32_t(sizeof(ArrayRowRecord)))
        return 0;
    return reinterpret_cast<const ArrayRowRecord*>(*value.array.storage)[0].kind;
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
    return value.typ == kCV_Pointer || value.typ == kCV_PointerArray || FirstRowKind(value) == kCV_PointerArray;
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
        const uint8_t rowKind = FirstRowKind(value);
        if (rowKind == 0 || UnicodePolicyKind(unicodeMode, rowKind) == rowKind)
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
        const uint8_t rowKind = FirstRowKind(value);
        return rowKind != 0 && UnicodePolicyKind(unicodeMode, rowKind) != rowKind;
    }
    return UnicodePolicyKind(unicodeMode, value.typ) != value.typ;
}

// --- Pictures

Handle GetPictureLegacyBlock(const qov::VPicture* picture)
{
    if (picture == nullptr || picture->IsNull())
        return nullptr;
    const auto* bytes = dynamic_cast<const qov::VPictureData_Bytes*>(picture->GetData());
    if (bytes != nullptr && picture->GetTransform().IsIdentity() && picture->GetKeywords().IsEmpty()) {
        Handle block = nouvhandle(int32_t(bytes->GetBytes().size()), 0);
        if (block != nullptr && !bytes->GetBytes().empty())
            std::memcpy(*block, bytes->GetBytes().data(), bytes->GetBytes().size());
        return block;
    }
    // An arrangement, a transformed picture or one with keywords keeps all it holds in the
    // picture's stored form.
    std::vector<uint8_t> stored;
    picture->SaveStoredForm(stored);
    Handle block = nouvhandle(int32_t(stored.size()), 0);
    if (block != nullptr && !stored.empty())
        std::memcpy(*block, stored.data(), stored.size());
    return block;
}

qov::VPicture* PictureFromLegacyBlock(Handle block, int32_t size)
{
    if (block == nullptr || *block == nullptr)
        return new qov::VPicture();
    const int32_t available = GetHandleSize(block);
    const int32_t length = size > 0 && size < available ? size : available;
    if (qov::VPicture::IsVPictureData(*block, qov::VSize(length))) {
        if (qov::VPicture* picture = qov::VPicture::LoadStoredForm(*block, qov::VSize(length)))
            return picture;
    }
    return qov::VPicture::FromMacHandle(*block, qov::VSize(length));
}

int16_t ConvertVPictureArrayToPicHandleArray(champvar& source, champvar& destination, bool dispose)
{
    const int32_t count = source.array.count;
    Handle blocks = nouvhandle((count + 1) * int32_t(sizeof(Handle)), 0);
    if (blocks == nullptr) {
        destination.typ = kCV_Undefined;
        return kStatusMemory;
    }
    qov::VPicture** pictures =
        source.array.storage != nullptr ? reinterpret_cast<qov::VPicture**>(*source.array.storage) : nullptr;
    for (int32_t i = 0; i <= count && pictures != nullptr; ++i)
        reinterpret_cast<Handle*>(*blocks)[i] = GetPictureLegacyBlock(pictures[i]);
    const ArrayHeader header = source.array;
    if (dispose && pictures != nullptr) {
        for (int32_t i = 0; i <= count; ++i) {
            delete pictures[i];
            pictures[i] = nullptr;
        }
        effhandle(&source.array.storage);
    }
    destination.typ = kCV_PictureArray;
    destination.flags = source.flags;
    destination.array.count = header.count;
    destination.array.selected = header.selected;
    destination.array.storage = blocks;
    return 0;
}

int16_t ConvertPicHandleArrayToVPictureArray(champvar& source, champvar& destination, bool dispose, int32_t /*option*/)
{
    const int32_t count = source.array.count;
    Handle pictures = nouvhandle((count + 1) * int32_t(sizeof(qov::VPicture*)), 0);
    if (pictures == nullptr) {
        destination.typ = kCV_Undefined;
        return kStatusMemory;
    }
    Handle* blocks = source.array.storage != nullptr ? reinterpret_cast<Handle*>(*source.array.storage) : nullptr;
    const int32_t stored = blocks != nullptr ? GetHandleSize(source.array.storage) / int32_t(sizeof(Handle)) : 0;
    for (int32_t i = 0; i <= count; ++i) {
        Handle block = i < stored ? blocks[i] : nullptr;
        reinterpret_cast<qov::VPicture**>(*pictures)[i] = block != nullptr ? PictureFromLegacyBlock(block, -1) : nullptr;
    }
    const ArrayHeader header = source.array;
    if (dispose) {
        for (int32_t i = 0; i < stored; ++i)
            effhandle(&blocks[i]);
        effhandle(&source.array.storage);
        source.array.count = 0;
    }
    destination.typ = kCV_PictureArray;
    destination.flags = source.flags;
    destination.array.count = header.count;
    destination.array.selected = header.selected;
    destination.array.storage = pictures;
    return 0;
}

namespace {

// One picture array replaced by its other form (to legacy blocks or back to picture objects).
int16_t ConvertPictureArrayInPlace(champvar& array, bool dispose, bool toLegacy)
{
    champvar result;
    std::memset(&result, 0, sizeof result);
    const int16_t error = toLegacy ? ConvertVPictureArrayToPicHandleArray(array, result, dispose)
                                   : ConvertPicHandleArrayToVPictureArray(array, result, dispose, 0);
    if (error == 0)
        array = result;
    return error;
}

int16_t ConvertPictureArrayOrRows(champvar& value, bool dispose, bool& converted, bool toLegacy)
{
    if (value.typ == kCV_PictureArray)
        return ConvertPictureArrayInPlace(value, dispose, toLegacy);
    // A block of rows that cannot be duplicated leaves the array as it is.
    ConvertArray2DRows(value, kCV_PictureArray, dispose, converted, [toLegacy](champvar& row, bool disposeRow, bool&) {
        return ConvertPictureArrayInPlace(row, disposeRow, toLegacy);
    });
    return 0;
}

}  // namespace

int16_t ConvertVPictureToPicHandle(champvar& value, bool dispose, bool& converted)
{
    converted = false;
    switch (value.typ) {
        case kCV_Picture: {
            qov::VPicture* picture = value.picture;
            Handle block = GetPictureLegacyBlock(picture);
            if (dispose)
                delete picture;
            value.legacyPicture.block = block;
            value.legacyPicture.size = block != nullptr ? GetHandleSize(block) : 0;
            converted = true;
            return 0;
        }
        case kCV_PictureArray: case kCV_Array2D:
            return ConvertPictureArrayOrRows(value, dispose, converted, true);
        default:
            return 0;
    }
}

int16_t ConvertPicHandleToVPicture(champvar& value, int32_t /*option1*/, bool dispose, int32_t /*option2*/, bool& converted)
{
    converted = false;
    switch (value.typ) {
        case kCV_Picture: {
            Handle block = value.legacyPicture.block;
            qov::VPicture* picture = PictureFromLegacyBlock(block, value.legacyPicture.size);
            if (dispose)
                effhandle(&block);
            value.picture = picture;
            converted = true;
            return 0;
        }
        case kCV_PictureArray: case kCV_Array2D:
            return ConvertPictureArrayOrRows(value, dispose, converted, false);
        default:
            return 0;
    }
}

bool TestConvertVPictureToPicHandle(const champvar& value)
{
    return value.typ == kCV_Picture || value.typ == kCV_PictureArray || FirstRowKind(value) == kCV_PictureArray;
}

// --- Texts handed to plug-ins

bool PrepareCVForExport(champvar& value)
{
    switch (value.typ) {
        case kCV_UnicodeText:
            return value.unicode.PrepareForExport();
        case kCV_UnicodeTextArray: {
            if (value.array.storage == nullptr)
                return true;
            const int32_t stored = GetHandleSize(value.array.storage) / int32_t(sizeof(ZqUnicodeText));
            const int32_t last = std::min(value.array.count, stored - 1);
            for (int32_t i = last; i >= 0; --i) {
                if (!reinterpret_cast<ZqUnicodeText*>(*value.array.storage)[i].PrepareForExport())
                    return false;
            }
            return true;
        }
        case kCV_Array2D: {
            if (FirstRowKind(value) != kCV_UnicodeTextArray)
                return true;
            const int32_t rows = GetHandleSize(value.array.storage) / int32_t(sizeof(ArrayRowRecord));
            for (int32_t r = 0; r < rows; ++r) {
                champvar row = RowValue(reinterpret_cast<ArrayRowRecord*>(*value.array.storage)[r]);
                if (!PrepareCVForExport(row))
                    return false;
            }
            return true;
        }
        default:
            return true;
    }
}

void CheckInlineStringAfterPluginCall(ZqUnicodeText& text)
{
    if (text.fLength > text.fCapacity)
        text.fLength = text.fCapacity;
    if (text.fLength < 0)
        text.fLength = 0;
    if (text.fBuffer == nullptr) {
        text.fLength = 0;
        return;
    }
    if (text.fLength > text.fBuffer->GetCapacity())
        text.fLength = text.fBuffer->GetCapacity();
    qov::UniChar* characters = text.fBuffer->GetData();
    if (characters[text.fLength] != 0)
        characters[text.fLength] = 0;
}
