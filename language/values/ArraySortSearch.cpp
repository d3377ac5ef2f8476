// Searching a value in an array: one handler per element kind with an equality and, for the
// ordered kinds, a "comes before" test, used sequentially or by binary search over sorted arrays.
#include <cmath>
#include <cstring>
#include <functional>

#include "language/text/LanguageDates.h"
#include "language/text/LegacyCodePage.h"
#include "language/values/ArraySort.h"
#include "language/values/UnicodeText.h"
#include "language/values/ValueAssign.h"
#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/strings/VString.h"

namespace {

// The searched value converted to an element kind; emptied when it goes.
struct StArraySearchValue {
    champvar v;
    bool ok = false;
    StArraySearchValue(const champvar& source, uint8_t kind, int16_t length)
    {
        v.typ = kCV_Undefined;
        v.flags = 0;
        ok = copycv_adjustetype_uninitialized(source, v, kind, length, 0);
        if (!ok) {
            v.typ = kCV_Undefined;
            v.flags = 0;
        }
    }
    ~StArraySearchValue() { effcv(v); }
    StArraySearchValue(const StArraySearchValue&) = delete;
    StArraySearchValue& operator=(const StArraySearchValue&) = delete;
};

template <class T>
T ArraySearchElement(const champvar& array, int32_t n)
{
    T value;
    std::memcpy(&value, GetArrayElementPtr(array, n), sizeof(T));
    return value;
}

bool ArraySearchBit(const champvar& array, int32_t n)
{
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(*array.array.storage);
    return (bits[n / 8] >> (n % 8)) & 1;
}

// The element equal to the key, and the element coming before the key in the array's order.
struct ArraySearchHandler {
    std::function<bool(int32_t)> equal;
    std::function<bool(int32_t)> beforeKey;  // element < key (ascending order)
    std::function<bool(int32_t)> afterKey;   // key < element
    bool binary = false;
};

bool ArraySearchSequential(const ArraySearchHandler& handler, int32_t start, int32_t n, int32_t& index, int32_t* count)
{
    for (int32_t i = start; i <= n; ++i) {
        if (handler.equal(i)) {
            index = i;
            if (count != nullptr) {
                int32_t matches = 0;
                for (int32_t j = i; j <= n; ++j)
                    matches += handler.equal(j) ? 1 : 0;
                *count = matches;
            }
            return true;
        }
    }
    index = -1;
    if (count != nullptr)
        *count = 0;
    return false;
}

bool ArraySearchBinary(const ArraySearchHandler& handler, int32_t start, int32_t n, bool ascending, int32_t& index,
                       int32_t* count)
{
    // "Comes before the key" in the array's direction.
    const auto before = [&](int32_t i) { return ascending ? handler.beforeKey(i) : handler.afterKey(i); };
    const auto after = [&](int32_t i) { return ascending ? handler.afterKey(i) : handler.beforeKey(i); };
    int32_t low = start, high = n + 1;
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        if (before(mid))
            low = mid + 1;
        else
            high = mid;
    }
    index = low;
    if (count == nullptr)
        return low <= n && handler.equal(low);
    int32_t upper = low, top = n + 1;
    while (upper < top) {
        const int32_t mid = upper + (top - upper) / 2;
        if (!after(mid))
            upper = mid + 1;
        else
            top = mid;
    }
    *count = upper - low;
    return *count > 0;
}

qov::VCollator* ArraySearchCollator(qov::VCollator* collator)
{
    if (collator != nullptr)
        return collator;
    qov::VIntlMgr* intl = qov::VIntlMgr::GetCurrent();
    return intl != nullptr ? intl->GetCollator() : nullptr;
}

// The searched kind of each element kind; kCV_Null for kinds that cannot be searched.
uint8_t ArraySearchValueKind(uint8_t arrayKind)
{
    switch (arrayKind) {
        case kCV_RealArray: return kCV_Real;
        case kCV_IntegerArray:
        case kCV_LongArray: return kCV_LongInt;
        case kCV_DateArray: return kCV_Date;
        case kCV_TextArray: return kCV_Text;
        case kCV_StringArray: return kCV_FixedString;
        case kCV_BooleanArray: return kCV_Boolean;
        case kCV_TimeArray: return kCV_Time;
        case kCV_UnicodeTextArray: return kCV_UnicodeText;
        default: return kCV_Null;
    }
}

bool ArraySearchLegacyMatch(const uint8_t* element, int32_t elementLength, const uint8_t* key, int32_t keyLength)
{
    if (element == nullptr || elementLength == 0)
        return keyLength == 0;
    return CompareStringZq(element, key, elementLength, keyLength, true) == 0;
}

}  // namespace

int16_t FindCVInArray(const champvar& array, const champvar& value, int32_t start, int32_t* outIndex,
                      int32_t* outCount, qov::VCollator* collator, bool sorted, bool ascending, bool* outFound)
{
    if (outCount != nullptr)
        *outCount = 0;
    if (outIndex != nullptr)
        *outIndex = -1;
    if (outFound != nullptr)
        *outFound = false;
    if (start < 0)
        return -7;
    const uint8_t kind = ArraySearchValueKind(array.typ);
    if (kind == kCV_Null)
        return -2;
    StArraySearchValue key(value, kind, kind == kCV_FixedString ? 255 : 0);
    if (!key.ok)
        return -2;
    const int32_t n = array.array.storage != nullptr ? GetArraySize(array) : 0;
    if (start > n + 1)
        start = n + 1;

    int32_t index = -1;
    int32_t count = 0;
    bool found = false;
    if (array.typ == kCV_TextArray || array.typ == kCV_StringArray) {
        // Legacy texts are always searched sequentially, with the "@" wildcard.
        int32_t keyLength = 0;
        const uint8_t* keyBytes = GetLegacyStringBytes(key.v, keyLength);
        for (int32_t i = start; i <= n; ++i) {
            bool match;
            if (array.typ == kCV_TextArray) {
                const ccrecord element = ArraySearchElement<ccrecord>(array, i);
                match = ArraySearchLegacyMatch(element.GetBytes(), element.handle ? element.GetLength() : 0, keyBytes, keyLength);
            } else {
                const uint8_t* element = GetArrayElementPtr(array, i);
                match = ArraySearchLegacyMatch(element + 1, element[0], keyBytes, keyLength);
            }
            if (!match)
                continue;
            if (!found) {
                found = true;
                index = i;
                if (outCount == nullptr)
                    break;
            }
            ++count;
        }
    } else {
        ArraySearchHandler handler;
        const champvar& k = key.v;
        switch (array.typ) {
            case kCV_RealArray: {
                const double x = k.real;
                handler.equal = [&array, x](int32_t i) { return std::fabs(ArraySearchElement<double>(array, i) - x) <= 1e-6; };
                handler.beforeKey = [&array, x](int32_t i) { return ArraySearchElement<double>(array, i) < x - 1e-6; };
                handler.afterKey = [&array, x](int32_t i) { return ArraySearchElement<double>(array, i) > x + 1e-6; };
                handler.binary = true;
                break;
            }
            case kCV_IntegerArray: {
                const int16_t x = int16_t(k.longint);
                handler.equal = [&array, x](int32_t i) { return ArraySearchElement<int16_t>(array, i) == x; };
                handler.beforeKey = [&array, x](int32_t i) { return ArraySearchElement<int16_t>(array, i) < x; };
                handler.afterKey = [&array, x](int32_t i) { return ArraySearchElement<int16_t>(array, i) > x; };
                handler.binary = true;
                break;
            }
            case kCV_LongArray:
            case kCV_TimeArray: {
                const int32_t x = array.typ == kCV_TimeArray ? k.time : k.longint;
                handler.equal = [&array, x](int32_t i) { return ArraySearchElement<int32_t>(array, i) == x; };
                handler.beforeKey = [&array, x](int32_t i) { return ArraySearchElement<int32_t>(array, i) < x; };
                handler.afterKey = [&array, x](int32_t i) { return ArraySearchElement<int32_t>(array, i) > x; };
                handler.binary = true;
                break;
            }
            case kCV_DateArray: {
                const datum x = k.date;
                handler.equal = [&array, x](int32_t i) { return egald(ArraySearchElement<datum>(array, i), x); };
                handler.beforeKey = [&array, x](int32_t i) { return !supd(ArraySearchElement<datum>(array, i), x); };
                handler.afterKey = [&array, x](int32_t i) { return !supd(x, ArraySearchElement<datum>(array, i)); };
                handler.binary = true;
                break;
            }
            case kCV_BooleanArray: {
                const bool x = k.boolean != 0;
                handler.equal = [&array, x](int32_t i) { return ArraySearchBit(array, i) == x; };
                break;
            }
            case kCV_UnicodeTextArray: {
                qov::VCollator* c = ArraySearchCollator(collator);
                if (c == nullptr)
                    return -2;
                qov::VString searched;
                UnicodeText_ToString(k.unicode, searched);
                const auto element = [&array](int32_t i) {
                    return reinterpret_cast<const ZqUnicodeText*>(GetArrayElementPtr(array, i));
                };
                handler.equal = [=](int32_t i) {
                    const ZqUnicodeText* e = element(i);
                    return c->EqualString_Like(e->GetCPointer(), e->GetLength(), searched.GetCPointer(), searched.GetLength(), false);
                };
                // The searched text is always the first operand of the like comparison.
                handler.beforeKey = [=](int32_t i) {
                    const ZqUnicodeText* e = element(i);
                    return c->CompareString_Like(searched.GetCPointer(), searched.GetLength(), e->GetCPointer(), e->GetLength(), false) == qov::CR_BIGGER;
                };
                handler.afterKey = [=](int32_t i) {
                    const ZqUnicodeText* e = element(i);
                    return c->CompareString_Like(searched.GetCPointer(), searched.GetLength(), e->GetCPointer(), e->GetLength(), false) == qov::CR_SMALLER;
                };
                handler.binary = searched.FindUniChar('@') == 0;
                break;
            }
            default:
                return -2;
        }
        if (sorted && handler.binary)
            found = ArraySearchBinary(handler, start, n, ascending, index, outCount != nullptr ? &count : nullptr);
        else
            found = ArraySearchSequential(handler, start, n, index, outCount != nullptr ? &count : nullptr);
    }
    if (outCount != nullptr)
        *outCount = count;
    if (outFound != nullptr) {
        *outFound = found;
        if (outIndex != nullptr)
            *outIndex = index;
    } else if (outIndex != nullptr) {
        *outIndex = found ? index : -1;
    }
    return 0;
}

namespace {

template <class Match>
int32_t ArraySearchSimple(const champvar& array, int32_t start, Match match)
{
    if (array.array.storage == nullptr)
        return -1;
    const int32_t n = GetArraySize(array);
    for (int32_t i = start > 1 ? start : 1; i <= n; ++i) {
        if (match(i))
            return i;
    }
    return -1;
}

// The number as each numeric element type; false when it cannot be one.
int32_t ArraySearchNumber(const champvar& array, double real, int64_t integral, bool integralOk, int32_t start)
{
    switch (array.typ) {
        case kCV_RealArray:
            return ArraySearchSimple(array, start, [&](int32_t i) { return ArraySearchElement<double>(array, i) == real; });
        case kCV_IntegerArray: {
            if (!integralOk)
                return -1;
            const int16_t x = int16_t(integral);
            return ArraySearchSimple(array, start, [&](int32_t i) { return ArraySearchElement<int16_t>(array, i) == x; });
        }
        case kCV_LongArray: {
            if (!integralOk)
                return -1;
            const int32_t x = int32_t(integral);
            return ArraySearchSimple(array, start, [&](int32_t i) { return ArraySearchElement<int32_t>(array, i) == x; });
        }
        default:
            return -1;
    }
}

}  // namespace

int32_t FindLongInArray(const champvar& array, int32_t value, int32_t start)
{
    return ArraySearchNumber(array, double(value), value, true, start);
}

int32_t FindRealInArray(const champvar& array, double value, int32_t start)
{
    const bool ok = std::isfinite(value) && std::fabs(value) < 9.2e18;
    return ArraySearchNumber(array, value, ok ? int64_t(std::trunc(value)) : 0, ok, start);
}

int32_t FindShortInArray(const champvar& array, int16_t value, int32_t start)
{
    return ArraySearchNumber(array, double(value), value, true, start);
}

int32_t FindStringInArray(const champvar& array, const qov::VString& value, int32_t start, qov::VCollator* collator)
{
    champvar text;
    VStringToCV(value, text);
    int32_t result = -1;
    if (array.typ == kCV_UnicodeTextArray) {
        int32_t index = -1;
        if (FindCVInArray(array, text, start > 1 ? start : 1, &index, nullptr, collator, false, true, nullptr) == 0)
            result = index;
    } else if (array.typ == kCV_TextArray || array.typ == kCV_StringArray) {
        uint8_t key[256];
        if (CVToMacPString(text, key, 256, true)) {
            result = ArraySearchSimple(array, start, [&](int32_t i) {
                if (array.typ == kCV_TextArray) {
                    const ccrecord e = ArraySearchElement<ccrecord>(array, i);
                    return ArraySearchLegacyMatch(e.GetBytes(), e.handle ? e.GetLength() : 0, key + 1, key[0]);
                }
                const uint8_t* e = GetArrayElementPtr(array, i);
                return ArraySearchLegacyMatch(e + 1, e[0], key + 1, key[0]);
            });
        }
    }
    effcv(text);
    return result;
}
