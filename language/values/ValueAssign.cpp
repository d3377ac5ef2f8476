// Assignment with conversion, and the scalar and string readers.
#include "language/values/ValueAssign.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "language/text/LanguageDates.h"
#include "language/text/LanguageRounding.h"
#include "language/text/LegacyCodePage.h"
#include "language/values/ArrayElements.h"
#include "language/values/ArrayStorage.h"
#include "language/values/UnicodeText.h"
#include "language/values/VZqPointer.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VTime.h"
#include "platform/pictor/VPicture.h"

namespace {

inline bool AssignIsTextArray(uint8_t kind)
{
    return kind == kCV_TextArray || kind == kCV_StringArray || kind == kCV_UnicodeTextArray;
}

inline bool AssignIsPointerArray(uint8_t kind)
{
    return kind == kCV_LegacyPointerArray || kind == kCV_PointerArray;
}

// Saturating double -> 64-bit integer, truncated toward zero (NaN gives 0).
int64_t AssignRealToLong8(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (x <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return int64_t(x);
}

// At most room bytes of a legacy string into a length-prefixed buffer, never splitting a two-byte
// character when the system script needs care.
void AssignCutLegacyBytes(const uint8_t* bytes, int32_t length, uint8_t* out, int32_t room)
{
    room = std::min<int32_t>(room, 255);
    if (length <= room || !scriptmanager) {
        const int32_t n = std::min(length, room);
        std::memmove(out + 1, bytes, size_t(std::max(n, 0)));
        out[0] = uint8_t(std::max(n, 0));
        return;
    }
    qov::VString text;
    MacStringToVString(bytes, std::min(length, room + 2), text);
    UniCharsToMacPString(text.GetCPointer(), text.GetLength(), out, room + 1);
}

bool AssignNumberFromSource(const champvar& source, bool allow, double& real, int64_t& integer, bool& isReal)
{
    isReal = false;
    switch (source.typ) {
        case kCV_Real: real = source.real; isReal = true; return true;
        case kCV_Boolean:
            if (!allow)
                return false;
            integer = source.boolean ? 1 : 0;
            return true;
        case kCV_Integer: integer = source.integer; return true;
        case kCV_LongInt: integer = source.longint; return true;
        case kCV_Time: integer = source.time; return true;
        case kCV_Long8: integer = source.long8; return true;
        default: return false;
    }
}

// The number rows shared by initialised and uninitialised targets. Returns false when the source
// does not apply.
bool AssignNumber(const champvar& source, champvar& target, uint8_t kind, bool allow)
{
    double real = 0;
    int64_t integer = 0;
    bool isReal = false;
    if (kind == kCV_Time && source.typ == kCV_Boolean)
        return false;  // times never take booleans
    if (kind == kCV_Boolean && source.typ == kCV_Boolean) {
        // A boolean is a boolean whatever the permission between booleans and numbers.
        target.boolean = source.boolean ? 1 : 0;
        return true;
    }
    if (!AssignNumberFromSource(source, allow, real, integer, isReal))
        return false;
    switch (kind) {
        case kCV_Real:
            target.real = isReal ? real : (source.typ == kCV_Long8 ? double(source.long8) : double(integer));
            return true;
        case kCV_Integer:
            target.integer = isReal ? Num2Integer(real) : int16_t(uint16_t(uint64_t(integer) & 0xFFFF));
            return true;
        case kCV_LongInt:
        case kCV_Time: {
            const int32_t v = isReal ? Num2Longint(real) : int32_t(uint32_t(uint64_t(integer) & 0xFFFFFFFFu));
            if (kind == kCV_LongInt)
                target.longint = v;
            else
                target.time = v;
            return true;
        }
        case kCV_Long8:
            target.long8 = isReal ? AssignRealToLong8(real) : integer;
            return true;
        case kCV_Boolean:
            if (!allow)
                return false;
            target.boolean = isReal ? (Num2Longint(real) != 0) : (integer != 0);
            return true;
        default:
            return false;
    }
}

// The pointer from a legacy pointer record: none for no record and for a null record.
bool AssignPointerFromLegacy(Handle record, VZqPointer*& pointer)
{
    pointer = nullptr;
    if (record == nullptr)
        return true;
    if (GetHandleSize(record) < kLegacyPointerRecordSize)
        return false;
    pointeurrec legacy;
    std::memcpy(&legacy, *record, sizeof legacy);
    pointer = VZqPointer::CreateFromLegacy(legacy);
    return true;
}

// A legacy pointer record from a pointer: none for no pointer. The record keeps what it can hold
// (a variable name longer than 31 bytes gives the null record).
bool AssignLegacyFromPointer(const VZqPointer* pointer, Handle& record)
{
    if (pointer == nullptr) {
        effhandle(&record);
        return true;
    }
    pointeurrec legacy;
    pointer->GetLegacyPointer(legacy);
    if (record == nullptr || GetHandleSize(record) != kLegacyPointerRecordSize) {
        effhandle(&record);
        record = nouvhandle(kLegacyPointerRecordSize);
        if (record == nullptr)
            return false;
    }
    std::memcpy(*record, &legacy, sizeof legacy);
    return true;
}

}  // namespace

const uint8_t* GetLegacyStringBytes(const champvar& value, int32_t& length)
{
    switch (value.typ) {
        case kCV_ShortString:
            length = value.str[0];
            return value.str + 1;
        case kCV_FixedString:
            length = std::min<int32_t>(value.fixed.str[0], std::max<int16_t>(value.fixed.maxLength, 0));
            return value.fixed.str + 1;
        case kCV_Text:
            length = value.text.GetLength();
            return value.text.GetBytes();
        default:
            length = 0;
            return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Scalar readers

int32_t cv2long(const champvar& value)
{
    switch (value.typ) {
        case kCV_Real: return Num2Longint(value.real);
        case kCV_LongInt: return value.longint;
        case kCV_Long8: return int32_t(uint32_t(uint64_t(value.long8)));
        default: return 0;
    }
}

bool CVToLong(const champvar& value, int32_t& result, bool allowBoolean, bool* overflow)
{
    bool over = false;
    bool ok = true;
    switch (value.typ) {
        case kCV_Real:
            result = Num2Longint(value.real);
            over = double(result) != Rint(value.real);
            break;
        case kCV_Boolean:
            ok = allowBoolean;
            result = ok ? (value.boolean ? 1 : 0) : 0;
            break;
        case kCV_Integer: result = value.integer; break;
        case kCV_LongInt: result = value.longint; break;
        case kCV_Time: result = value.time; break;
        case kCV_Long8:
            result = int32_t(uint32_t(uint64_t(value.long8)));
            over = int64_t(result) != value.long8;
            break;
        default:
            result = 0;
            ok = false;
            break;
    }
    if (overflow != nullptr)
        *overflow = over;
    return ok;
}

bool CVToWord(const champvar& value, int16_t& result, bool allowBoolean)
{
    result = 0;
    switch (value.typ) {
        case kCV_Real: result = Num2Integer(value.real); return true;
        case kCV_Boolean:
            if (!allowBoolean)
                return false;
            result = value.boolean ? 1 : 0;
            return true;
        case kCV_Integer: result = value.integer; return true;
        case kCV_LongInt: result = int16_t(uint16_t(uint32_t(value.longint))); return true;
        case kCV_Long8: result = int16_t(uint16_t(uint64_t(value.long8))); return true;
        default: return false;
    }
}

bool CVToReal(const champvar& value, double& result, bool allowBoolean)
{
    result = 0;
    switch (value.typ) {
        case kCV_Real: result = value.real; return true;
        case kCV_Boolean:
            if (!allowBoolean)
                return false;
            result = value.boolean ? 1.0 : 0.0;
            return true;
        case kCV_Integer: result = value.integer; return true;
        case kCV_LongInt: result = value.longint; return true;
        case kCV_Time: result = value.time; return true;
        case kCV_Long8: result = double(value.long8); return true;
        case kCV_Date: result = ConvertDateToDays(value.date); return true;
        default: return false;
    }
}

bool CVToLong8(const champvar& value, int64_t& result, bool allowBoolean)
{
    result = 0;
    switch (value.typ) {
        case kCV_Real: result = AssignRealToLong8(value.real); return true;
        case kCV_Boolean:
            if (!allowBoolean)
                return false;
            result = value.boolean ? 1 : 0;
            return true;
        case kCV_Integer: result = value.integer; return true;
        case kCV_LongInt: result = value.longint; return true;
        case kCV_Long8: result = value.long8; return true;
        default: return false;
    }
}

bool CVToBool(const champvar& value, bool& result, bool allowNumbers)
{
    result = false;
    if (value.typ == kCV_Boolean) {
        result = value.boolean != 0;
        return true;
    }
    if (!allowNumbers)
        return false;
    switch (value.typ) {
        case kCV_Real: result = Num2Longint(value.real) != 0; return true;
        case kCV_Integer: result = value.integer != 0; return true;
        case kCV_LongInt: result = value.longint != 0; return true;
        case kCV_Long8: result = uint32_t(uint64_t(value.long8)) != 0; return true;
        default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// String readers

bool CVToMacPString(const champvar& value, uint8_t* buffer, int32_t size, bool truncate)
{
    if (size <= 0)
        return false;
    if (value.typ == kCV_UnicodeText) {
        return UniCharsToMacPString(UnicodeText_GetChars(value.unicode), value.unicode.fLength, buffer, size) ||
               truncate;
    }
    int32_t length = 0;
    const uint8_t* bytes = GetLegacyStringBytes(value, length);
    if (value.typ != kCV_ShortString && value.typ != kCV_FixedString && value.typ != kCV_Text) {
        buffer[0] = 0;
        return false;
    }
    if (length < size && length <= 255) {
        if (length > 0)
            std::memmove(buffer + 1, bytes, size_t(length));
        buffer[0] = uint8_t(length);
        return true;
    }
    if (!truncate)
        return false;
    AssignCutLegacyBytes(bytes, length, buffer, size - 1);
    return true;
}

bool CVToMacTextHandle(const champvar& value, Handle& handle)
{
    handle = nullptr;
    switch (value.typ) {
        case kCV_ShortString:
        case kCV_FixedString:
        case kCV_Text: {
            int32_t length = 0;
            const uint8_t* bytes = GetLegacyStringBytes(value, length);
            handle = nouvhandle(length);
            if (handle == nullptr)
                return false;
            if (length > 0)
                std::memcpy(*handle, bytes, size_t(length));
            return true;
        }
        case kCV_UnicodeText: {
            if (value.unicode.fBuffer == nullptr || value.unicode.fLength == 0) {
                handle = nouvhandle(0);
                return handle != nullptr;
            }
            qov::VString text;
            UnicodeText_ToString(value.unicode, text);
            if (VStringToZqTextHandle(text, handle) != 0)
                return false;
            if (handle == nullptr)
                handle = nouvhandle(0);
            return handle != nullptr;
        }
        default:
            return false;
    }
}

bool CVToString(const champvar& value, qov::VString& string)
{
    switch (value.typ) {
        case kCV_ShortString:
        case kCV_FixedString:
        case kCV_Text: {
            int32_t length = 0;
            const uint8_t* bytes = GetLegacyStringBytes(value, length);
            if (length == 0) {
                string.Clear();
                return true;
            }
            return MacStringToVString(bytes, length, string);
        }
        case kCV_UnicodeText:
            UnicodeText_ToString(value.unicode, string);
            return true;
        default:
            string.Clear();
            return false;
    }
}

int16_t VStringToCV(const qov::VString& string, champvar& value)
{
    value.typ = kCV_UnicodeText;
    UnicodeText_InitFromString(value.unicode, string);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Assignment

bool transhandle(const uint8_t* string, champvar& target)
{
    if (target.typ == kCV_FixedString) {
        const int32_t maxLength = std::max<int16_t>(target.fixed.maxLength, 0);
        AssignCutLegacyBytes(string + 1, string[0], target.fixed.str, maxLength);
        return true;
    }
    target.typ = kCV_Text;
    return ccrecord_FromConcat(string + 1, nullptr, string[0], 0, target.text);
}

int16_t _CopyAndAdjustTypeArrayElements(const champvar& source, champvar& target)
{
    if (target.array.count > 0) {
        if (int16_t err = DeleteArrayElems(target, 1, target.array.count); err != 0)
            return err;
    }
    target.array.selected = source.array.selected;
    if (int16_t err = InsertArrayElems(target, 1, source.array.count); err != 0)
        return err;
    for (int32_t i = 1; i <= source.array.count; ++i) {
        champvar element;
        if (int16_t err = GetArrayCVElem(source, i, element); err != 0)
            return err;
        const int16_t err = SetArrayCVElem(target, i, element);
        effcv(element);
        if (err != 0)
            return err;
    }
    return 0;
}

bool copycv_adjustetype(const champvar& source, champvar& target, bool allow, bool truncate)
{
    bool handled = false;
    bool result = false;
    switch (target.typ) {
        case kCV_ShortString:
            if (IsAlphaKind(source.typ)) {
                uint8_t buffer[256];
                if (CVToMacPString(source, buffer, sizeof buffer, truncate)) {
                    std::memcpy(target.str, buffer, size_t(buffer[0]) + 1);
                    handled = result = true;
                }
            }
            break;
        case kCV_FixedString:
            if (IsAlphaKind(source.typ)) {
                uint8_t buffer[256];
                const int32_t size = std::min<int32_t>(std::max<int16_t>(target.fixed.maxLength, 0), 255) + 1;
                if (CVToMacPString(source, buffer, size, truncate)) {
                    std::memcpy(target.fixed.str, buffer, size_t(buffer[0]) + 1);
                    handled = result = true;
                }
            }
            break;
        case kCV_Real: case kCV_Boolean: case kCV_Integer: case kCV_LongInt: case kCV_Time: case kCV_Long8:
            if (AssignNumber(source, target, target.typ, allow))
                handled = result = true;
            break;
        case kCV_Text:
            if (source.typ == kCV_Text) {
                handled = true;
                result = copycv(source, target);
            } else if (source.typ == kCV_ShortString || source.typ == kCV_FixedString) {
                ccrecord_Dispose(target.text);
                uint8_t string[256];
                int32_t length = 0;
                const uint8_t* bytes = GetLegacyStringBytes(source, length);
                string[0] = uint8_t(length);
                std::memcpy(string + 1, bytes, size_t(length));
                handled = true;
                result = transhandle(string, target);
            } else if (source.typ == kCV_UnicodeText) {
                // The target is the empty text first; a failed conversion leaves it so and is
                // reported.
                ccrecord_Dispose(target.text);
                handled = result = true;
                if (source.unicode.fBuffer != nullptr && source.unicode.fLength > 0) {
                    qov::VString text;
                    UnicodeText_ToString(source.unicode, text);
                    Handle handle = nullptr;
                    result = VStringToZqTextHandle(text, handle) == 0 && ccrecord_FromHandle(handle, target.text);
                }
            }
            break;
        case kCV_Picture:
            if (source.typ == kCV_Picture || source.typ == kCV_Graph) {
                handled = true;
                result = copycv(source, target);
            } else if (source.typ == kCV_Null) {
                delete target.picture;
                target.picture = nullptr;
                handled = result = true;
            }
            break;
        case kCV_TextArray: case kCV_StringArray: case kCV_UnicodeTextArray:
            // A failed copy or conversion is reported, whatever its cause.
            if (source.typ == target.typ) {
                handled = true;
                result = copycv(source, target);
            } else if (AssignIsTextArray(source.typ)) {
                handled = true;
                result = _CopyAndAdjustTypeArrayElements(source, target) == 0;
            }
            break;
        case kCV_LegacyPointerArray: case kCV_PointerArray:
            if (source.typ == target.typ) {
                handled = true;
                result = copycv(source, target);
            } else if (AssignIsPointerArray(source.typ)) {
                handled = true;
                result = _CopyAndAdjustTypeArrayElements(source, target) == 0;
            }
            break;
        case kCV_LegacyPointer:
            if (source.typ == kCV_Null) {
                effhandle(&target.pointerRecord);
                handled = result = true;
            } else if (source.typ == kCV_Pointer) {
                handled = true;
                result = AssignLegacyFromPointer(source.pointer, target.pointerRecord);
            } else if (source.typ == kCV_LegacyPointer) {
                handled = true;
                result = copycv(source, target);
            }
            break;
        case kCV_UnicodeText:
            if (source.typ == kCV_UnicodeText) {
                UnicodeText_Assign(target.unicode, source.unicode);
                handled = result = true;
            } else {
                qov::VString text;
                if (CVToString(source, text)) {
                    UnicodeText_AssignString(target.unicode, text);
                    handled = result = true;
                }
            }
            break;
        case kCV_Object: case kCV_Collection:
            if (source.typ == target.typ) {
                handled = true;
                result = copycv(source, target);
            } else if (source.typ == kCV_Null) {
                if (target.typ == kCV_Object)
                    qov::ReleaseRefCountable(&target.object);
                else
                    qov::ReleaseRefCountable(&target.collection);
                handled = result = true;
            }
            break;
        case kCV_Pointer:
            if (source.typ == kCV_Null) {
                qov::ReleaseRefCountable(&target.pointer);
                handled = result = true;
            } else if (source.typ == kCV_LegacyPointer) {
                handled = true;
                VZqPointer* pointer = nullptr;
                result = AssignPointerFromLegacy(source.pointerRecord, pointer);
                if (result) {
                    qov::ReleaseRefCountable(&target.pointer);
                    target.pointer = pointer;
                }
            } else if (source.typ == kCV_Pointer) {
                qov::CopyRefCountable(&target.pointer, source.pointer);
                handled = result = true;
            }
            break;
        default:
            if (source.typ == target.typ || target.typ == kCV_Variant || target.typ == kCV_Undefined) {
                handled = true;
                result = copycv(source, target);
            }
            break;
    }
    if (handled && result)
        return true;
    if (!handled && source.typ == kCV_Undefined && !IsArrayKind(target.typ)) {
        ClearCV(target);
        return true;
    }
    return false;
}

bool copycv_adjustetype_uninitialized(const champvar& source, champvar& target, uint8_t kind, int16_t length,
                                      uint32_t flags)
{
    const bool allow = (flags & kAdjustBooleanNumbers) != 0;
    target.typ = kind;
    target.flags = 0;
    bool built = false;
    switch (kind) {
        case kCV_ShortString:
            if (source.typ == kCV_Text || source.typ == kCV_ShortString || source.typ == kCV_FixedString) {
                int32_t n = 0;
                const uint8_t* bytes = GetLegacyStringBytes(source, n);
                AssignCutLegacyBytes(bytes, n, target.str, 255);
                built = true;
            } else if (source.typ == kCV_UnicodeText) {
                UniCharsToMacPString(UnicodeText_GetChars(source.unicode), source.unicode.fLength, target.str, 256);
                if (target.str[0] == 255)
                    _truncate(target.str, 255);
                built = true;
            }
            break;
        case kCV_Real: case kCV_Boolean: case kCV_Integer: case kCV_LongInt: case kCV_Time: case kCV_Long8:
            built = AssignNumber(source, target, kind, allow);
            break;
        case kCV_Text:
            if (source.typ == kCV_Text) {
                built = ccrecord_From_ccrecord(source.text, target.text);
            } else if (source.typ == kCV_ShortString || source.typ == kCV_FixedString) {
                int32_t n = 0;
                const uint8_t* bytes = GetLegacyStringBytes(source, n);
                built = ccrecord_FromConcat(bytes, nullptr, n, 0, target.text);
            } else if (source.typ == kCV_UnicodeText) {
                qov::VString text;
                UnicodeText_ToString(source.unicode, text);
                Handle handle = nullptr;
                built = VStringToZqTextHandle(text, handle) == 0 && ccrecord_FromHandle(handle, target.text);
            }
            if (!built) {
                target.text.handle = nullptr;
                target.text.length = 0;
            }
            break;
        case kCV_Date:
            if (source.typ == kCV_Date) {
                target.date = source.date;
                built = true;
            } else if (source.typ == kCV_UnicodeText && (flags & (kAdjustJSONDateLocal | kAdjustJSONDateUTC))) {
                qov::VString text;
                UnicodeText_ToString(source.unicode, text);
                qov::VTime time;
                if (time.FromJSONString(text)) {
                    if (flags & kAdjustJSONDateLocal) {
                        const std::time_t seconds = std::time_t(time.GetMilliseconds() / 1000);
                        std::tm local{};
                        localtime_r(&seconds, &local);
                        target.date = datum{int16_t(local.tm_mday), int16_t(local.tm_mon + 1), int16_t(local.tm_year + 1900)};
                    } else {
                        target.date = datum{time.GetDay(), time.GetMonth(), time.GetYear()};
                    }
                    built = true;
                }
            }
            break;
        case kCV_Picture:
            if (source.typ == kCV_Picture || source.typ == kCV_Graph) {
                target.picture = source.picture ? qov::VPicture::FromVPicture_Retain(*source.picture, false, false) : nullptr;
                built = true;
            } else if (source.typ == kCV_Blob && (flags & kAdjustBlobToPicture)) {
                target.picture = nullptr;
                if (source.blob.data != nullptr && source.blob.size > 0)
                    target.picture = qov::VPicture::EncapsulateBlob(*source.blob.data, source.blob.size);
                built = true;
            }
            break;
        case kCV_TextArray: case kCV_StringArray: case kCV_UnicodeTextArray:
        case kCV_LegacyPointerArray: case kCV_PointerArray: {
            const bool sameFamily = AssignIsTextArray(kind) ? AssignIsTextArray(source.typ) : AssignIsPointerArray(source.typ);
            if (source.typ == kind) {
                target.typ = kCV_Undefined;
                built = copycv(source, target);
                if (!built)
                    effcv(target);
            } else if (sameFamily) {
                if (NewArray(target, kind, length, 0) == 0) {
                    built = _CopyAndAdjustTypeArrayElements(source, target) == 0;
                    if (!built)
                        effcv(target);
                }
            }
            break;
        }
        case kCV_LegacyPointer:
            target.pointerRecord = nullptr;
            built = copycv_adjustetype(source, target, false, true);
            if (!built)
                effhandle(&target.pointerRecord);
            break;
        case kCV_FixedString: {
            const int16_t maxLength = int16_t(std::min<int>(std::max<int>(length, 0), 255));
            target.fixed.maxLength = maxLength;
            if (source.typ == kCV_Text || source.typ == kCV_ShortString || source.typ == kCV_FixedString) {
                int32_t n = 0;
                const uint8_t* bytes = GetLegacyStringBytes(source, n);
                AssignCutLegacyBytes(bytes, n, target.fixed.str, maxLength);
                built = true;
            } else if (source.typ == kCV_UnicodeText) {
                UniCharsToMacPString(UnicodeText_GetChars(source.unicode), source.unicode.fLength, target.fixed.str,
                                     maxLength + 1);
                if (target.fixed.str[0] == maxLength)
                    _truncate(target.fixed.str, maxLength);
                built = true;
            }
            break;
        }
        case kCV_UnicodeText:
            if (source.typ == kCV_UnicodeText) {
                UnicodeText_InitShared(target.unicode, source.unicode);
                built = true;
            } else if (source.typ == kCV_ShortString || source.typ == kCV_Text || source.typ == kCV_FixedString) {
                qov::VString text;
                if (CVToString(source, text)) {
                    UnicodeText_InitFromString(target.unicode, text);
                    built = true;
                }
            }
            break;
        case kCV_Object:
            if (source.typ == kCV_Object) {
                target.object = qov::RetainRefCountable(source.object);
                built = true;
            }
            break;
        case kCV_Collection:
            if (source.typ == kCV_Collection) {
                target.collection = qov::RetainRefCountable(source.collection);
                built = true;
            }
            break;
        case kCV_Pointer:
            if (source.typ == kCV_LegacyPointer) {
                built = AssignPointerFromLegacy(source.pointerRecord, target.pointer);
            } else if (source.typ == kCV_Pointer) {
                target.pointer = qov::RetainRefCountable(source.pointer);
                built = true;
            }
            break;
        case kCV_Null:
            built = source.typ == kCV_Null;
            break;
        default:
            if (source.typ == kind) {
                target.typ = kCV_Undefined;
                built = copycv(source, target);
                if (!built)
                    effcv(target);
            }
            break;
    }
    if (!built)
        target.typ = kCV_Undefined;
    if (target.typ != kCV_Undefined)
        return true;
    if (source.typ == kCV_Undefined && !IsArrayKind(kind)) {
        BuildEmptyCV(kind, length, target);
        return target.typ != kCV_Undefined;
    }
    return false;
}

int16_t DataSourceSetValue(champvar& target, champvar& source, bool mayChangeKind, uint32_t options)
{
    const bool move = (options & kSetValueMove) != 0;
    int16_t result = -2;
    bool taken = false;
    if (SameCVKind(source, target)) {
        if (!move) {
            result = copycv_update(source, target) ? 0 : -3;
        } else {
            if (!EqualCVReferences(source, target))
                effcv(target);
            else if (source.typ == kCV_Object || source.typ == kCV_Collection || source.typ == kCV_Pointer)
                DisposeCV(source);  // two counted references to one object: the target keeps its own
            const uint8_t flags = target.flags;
            copy2cv(source, target);
            target.flags = flags;
            taken = true;
            result = 0;
        }
    } else {
        bool tryKindChange = true;
        if (options & kSetValueConvert) {
            if (copycv_adjustetype(source, target, (options & kSetValueBooleanNumbers) != 0, !mayChangeKind)) {
                result = 0;
                tryKindChange = false;
            }
        }
        if (tryKindChange) {
            if (!mayChangeKind) {
                result = -2;
            } else if (move) {
                effcv(target);
                const uint8_t flags = target.flags;
                copy2cv(source, target);
                target.flags = flags;
                taken = true;
                result = 0;
            } else {
                result = copycv(source, target) ? 0 : -3;
            }
        }
    }
    if (move && !taken)
        effcv(source);  // a moved source is always consumed
    else if (move && taken)
        source.typ = kCV_Undefined;  // its storage now belongs to the target
    return result;
}
