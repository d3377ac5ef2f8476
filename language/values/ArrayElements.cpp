// Array elements as language values.
#include "language/values/ArrayElements.h"

#include <algorithm>
#include <cstring>

#include "language/values/ArrayStorage.h"
#include "language/values/UnicodeText.h"
#include "language/values/VZqPointer.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/pictor/VPicture.h"

namespace {

inline bool ElementsGetBit(const champvar& array, int32_t n)
{
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(*array.array.storage);
    return (bits[n / 8] >> (n % 8)) & 1;
}

}  // namespace

uint8_t GetArrayElementKind(const champvar& array, int16_t* length)
{
    if (length)
        *length = 0;
    switch (array.typ) {
        case kCV_RealArray: return kCV_Real;
        case kCV_IntegerArray: return kCV_Integer;
        case kCV_LongArray: return kCV_LongInt;
        case kCV_DateArray: return kCV_Date;
        case kCV_TextArray: return kCV_Text;
        case kCV_PictureArray: return kCV_Picture;
        case kCV_LegacyPointerArray: return kCV_LegacyPointer;
        case kCV_StringArray:
            if (length)
                *length = int16_t(GetArrayElementSize(array) - 1);
            return kCV_FixedString;
        case kCV_BooleanArray: return kCV_Boolean;
        case kCV_Long8Array: return kCV_Long8;
        case kCV_BlobArray: return kCV_Blob;
        case kCV_TimeArray: return kCV_Time;
        case kCV_UnicodeTextArray: return kCV_UnicodeText;
        case kCV_ObjectArray: return kCV_Object;
        case kCV_PointerArray: return kCV_Pointer;
        default: return kCV_Undefined;
    }
}

int16_t GetArrayCVElem(const champvar& array, int32_t n, champvar& value)
{
    value.typ = kCV_Undefined;
    value.flags = 0;
    int16_t length = 0;
    const uint8_t kind = GetArrayElementKind(array, &length);
    if (kind == kCV_Undefined)
        return -2;
    if (n < 0 || n > array.array.count || array.array.storage == nullptr)
        return -7;
    if (kind == kCV_Boolean) {
        value.typ = kCV_Boolean;
        value.boolean = ElementsGetBit(array, n) ? 1 : 0;
        return 0;
    }
    // A shallow view of the element, then a full copy of it.
    const uint8_t* element = GetArrayElementPtr(array, n);
    champvar view;
    view.typ = kind;
    view.flags = 0;
    switch (kind) {
        case kCV_Real: std::memcpy(&view.real, element, 8); break;
        case kCV_Integer: std::memcpy(&view.integer, element, 2); break;
        case kCV_LongInt: std::memcpy(&view.longint, element, 4); break;
        case kCV_Time: std::memcpy(&view.time, element, 4); break;
        case kCV_Long8: std::memcpy(&view.long8, element, 8); break;
        case kCV_Date: std::memcpy(&view.date, element, sizeof(datum)); break;
        case kCV_Text: view.text = *reinterpret_cast<const ccrecord*>(element); break;
        case kCV_Picture: view.picture = *reinterpret_cast<qov::VPicture* const*>(element); break;
        case kCV_Blob: view.blob = *reinterpret_cast<const BlobRecord*>(element); break;
        case kCV_UnicodeText: view.unicode = *reinterpret_cast<const ZqUnicodeText*>(element); break;
        case kCV_Object: view.object = *reinterpret_cast<qov::VJSONObject* const*>(element); break;
        case kCV_Pointer: view.pointer = *reinterpret_cast<VZqPointer* const*>(element); break;
        case kCV_FixedString:
            view.fixed.maxLength = length;
            std::memcpy(view.fixed.str, element, size_t(std::min<int>(element[0], length)) + 1);
            view.fixed.str[0] = uint8_t(std::min<int>(element[0], length));
            break;
        case kCV_LegacyPointer: {
            // Records are held inline; a value holds its record by handle.
            bool empty = true;
            for (int i = 0; i < kLegacyPointerRecordSize; ++i)
                empty = empty && element[i] == 0;
            value.typ = kCV_LegacyPointer;
            value.pointerRecord = nullptr;
            if (!empty) {
                value.pointerRecord = nouvhandle(kLegacyPointerRecordSize);
                if (value.pointerRecord == nullptr) {
                    value.typ = kCV_Undefined;
                    return -3;
                }
                std::memcpy(*value.pointerRecord, element, kLegacyPointerRecordSize);
            }
            return 0;
        }
        default: return -2;
    }
    if (!copycv(view, value)) {
        effcv(value);
        return -3;
    }
    return 0;
}

int16_t SetArrayCVElem(champvar& array, int32_t n, const champvar& value)
{
    int16_t length = 0;
    const uint8_t kind = GetArrayElementKind(array, &length);
    if (kind == kCV_Undefined)
        return -2;
    if (n < 0 || n > array.array.count || array.array.storage == nullptr)
        return -7;
    champvar converted;
    if (!copycv_adjustetype_uninitialized(value, converted, kind, length, kAdjustBooleanNumbers))
        return -2;
    if (kind == kCV_Boolean) {
        uint8_t* bits = reinterpret_cast<uint8_t*>(*array.array.storage);
        if (converted.boolean)
            bits[n / 8] = uint8_t(bits[n / 8] | (1 << (n % 8)));
        else
            bits[n / 8] = uint8_t(bits[n / 8] & ~(1 << (n % 8)));
        return 0;
    }
    // The element gives up what it owned and takes the converted value's storage.
    DisposeArrayElements(array, n, n);
    uint8_t* element = GetArrayElementPtr(array, n);
    switch (kind) {
        case kCV_Real: std::memcpy(element, &converted.real, 8); break;
        case kCV_Integer: std::memcpy(element, &converted.integer, 2); break;
        case kCV_LongInt: std::memcpy(element, &converted.longint, 4); break;
        case kCV_Time: std::memcpy(element, &converted.time, 4); break;
        case kCV_Long8: std::memcpy(element, &converted.long8, 8); break;
        case kCV_Date: std::memcpy(element, &converted.date, sizeof(datum)); break;
        case kCV_Text: *reinterpret_cast<ccrecord*>(element) = converted.text; break;
        case kCV_Picture: *reinterpret_cast<qov::VPicture**>(element) = converted.picture; break;
        case kCV_Blob: *reinterpret_cast<BlobRecord*>(element) = converted.blob; break;
        case kCV_UnicodeText: *reinterpret_cast<ZqUnicodeText*>(element) = converted.unicode; break;
        case kCV_Object: *reinterpret_cast<qov::VJSONObject**>(element) = converted.object; break;
        case kCV_Pointer: *reinterpret_cast<VZqPointer**>(element) = converted.pointer; break;
        case kCV_FixedString:
            std::memcpy(element, converted.fixed.str, size_t(converted.fixed.str[0]) + 1);
            break;
        case kCV_LegacyPointer:
            if (converted.pointerRecord != nullptr)
                std::memcpy(element, *converted.pointerRecord, kLegacyPointerRecordSize);
            else
                std::memset(element, 0, kLegacyPointerRecordSize);
            effhandle(&converted.pointerRecord);
            break;
        default:
            effcv(converted);
            return -2;
    }
    return 0;
}
