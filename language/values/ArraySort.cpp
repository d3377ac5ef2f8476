// Multi-key sorting of parallel arrays: a stable merge sort over 32-bit element positions, so that
// element data moves only once, when the permutation is applied to each array at the end.
#include "language/values/ArraySort.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "language/text/LanguageDates.h"
#include "language/text/LegacyCodePage.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/tasks/VTaskMgr.h"

// The collation keys of elements 1 to n of a Unicode text array, each made once: two compared as
// bytes order as comparing their texts does (the same collator, diacritics significant), so that a
// sort compares bytes instead of asking the collator at every comparison.
struct ArraySortTextKeys {
    static constexpr int32_t kStep = 32768;   // elements between yields

    std::string fBytes;
    std::vector<size_t> fStarts;   // element i's key: [fStarts[i], fStarts[i + 1])

    std::string_view At(int32_t i) const
    {
        return std::string_view(fBytes.data() + fStarts[size_t(i)], fStarts[size_t(i) + 1] - fStarts[size_t(i)]);
    }
    // False, with nothing made, for another kind of array, one shorter than n, or no collator.
    bool Make(const champvar& array, int32_t n, qov::VCollator* collator);
};

namespace {

template <class T>
int ArraySortCompareValues(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

template <class T>
T ArraySortElement(const champvar& array, int32_t n)
{
    T value;
    std::memcpy(&value, GetArrayElementPtr(array, n), sizeof(T));
    return value;
}

bool ArraySortBit(const champvar& array, int32_t n)
{
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(*array.array.storage);
    return (bits[n / 8] >> (n % 8)) & 1;
}

int ArraySortLegacyCompare(const uint8_t* a, int32_t lengthA, const uint8_t* b, int32_t lengthB)
{
    const int16_t r = CompareStringZq(a, b, lengthA, lengthB, false);
    return r == 0 ? 0 : (r == 1 ? 1 : -1);
}

qov::VCollator* ArraySortCollator(qov::VCollator* collator)
{
    if (collator != nullptr)
        return collator;
    qov::VIntlMgr* intl = qov::VIntlMgr::GetCurrent();
    return intl != nullptr ? intl->GetCollator() : nullptr;
}

// Ascending order of elements a and b of a key array; 0 for a kind without an order.
int ArraySortCompare(const champvar& array, int32_t a, int32_t b, qov::VCollator* collator)
{
    switch (array.typ) {
        case kCV_RealArray: {
            const double x = ArraySortElement<double>(array, a), y = ArraySortElement<double>(array, b);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case kCV_IntegerArray:
            return ArraySortCompareValues(ArraySortElement<int16_t>(array, a), ArraySortElement<int16_t>(array, b));
        case kCV_LongArray:
        case kCV_TimeArray:
            return ArraySortCompareValues(ArraySortElement<int32_t>(array, a), ArraySortElement<int32_t>(array, b));
        case kCV_Long8Array:
            return ArraySortCompareValues(ArraySortElement<int64_t>(array, a), ArraySortElement<int64_t>(array, b));
        case kCV_DateArray: {
            const datum x = ArraySortElement<datum>(array, a), y = ArraySortElement<datum>(array, b);
            return infstrictd(x, y) ? -1 : (supstrictd(x, y) ? 1 : 0);
        }
        case kCV_TextArray: {
            const ccrecord x = ArraySortElement<ccrecord>(array, a), y = ArraySortElement<ccrecord>(array, b);
            if (x.handle == nullptr || y.handle == nullptr)
                return x.handle == y.handle ? 0 : (x.handle == nullptr ? -1 : 1);
            return ArraySortLegacyCompare(x.GetBytes(), x.GetLength(), y.GetBytes(), y.GetLength());
        }
        case kCV_StringArray: {
            const uint8_t* x = GetArrayElementPtr(array, a);
            const uint8_t* y = GetArrayElementPtr(array, b);
            if (x[0] == 0 || y[0] == 0)
                return x[0] == y[0] ? 0 : (x[0] == 0 ? -1 : 1);
            return ArraySortLegacyCompare(x + 1, x[0], y + 1, y[0]);
        }
        case kCV_BooleanArray:
            return ArraySortCompareValues(int(ArraySortBit(array, a)), int(ArraySortBit(array, b)));
        case kCV_UnicodeTextArray: {
            qov::VCollator* c = ArraySortCollator(collator);
            if (c == nullptr)
                return 0;
            const ZqUnicodeText* x = reinterpret_cast<const ZqUnicodeText*>(GetArrayElementPtr(array, a));
            const ZqUnicodeText* y = reinterpret_cast<const ZqUnicodeText*>(GetArrayElementPtr(array, b));
            return int(c->CompareString(x->GetCPointer(), x->GetLength(), y->GetCPointer(), y->GetLength(), true));
        }
        default:
            return 0;
    }
}

// One numeric key: the sort runs on (key, position) pairs so that comparisons read contiguous
// memory and inline; the order is the same as the general path's (stable, equal keys keep order).
template <class K>
struct ArraySortPair {
    K key;
    int32_t position;
};

template <class K, bool Ascending>
struct ArraySortPairSorter {
    ArraySortPair<K>* items;
    ArraySortPair<K>* scratch;

    static bool After(const ArraySortPair<K>& a, const ArraySortPair<K>& b)
    {
        return Ascending ? b.key < a.key : a.key < b.key;
    }

    void Run(int32_t first, int32_t last)
    {
        if (last - first < 16) {
            for (int32_t i = first + 1; i <= last; ++i) {
                const ArraySortPair<K> item = items[size_t(i)];
                int32_t j = i - 1;
                while (j >= first && After(items[size_t(j)], item)) {
                    items[size_t(j + 1)] = items[size_t(j)];
                    --j;
                }
                items[size_t(j + 1)] = item;
            }
            return;
        }
        const int32_t middle = first + (last - first) / 2;
        Run(first, middle);
        Run(middle + 1, last);
        if (After(items[size_t(middle)], items[size_t(middle + 1)])) {
            int32_t left = first, right = middle + 1, out = first;
            while (left <= middle && right <= last) {
                if (!After(items[size_t(left)], items[size_t(right)]))
                    scratch[size_t(out++)] = items[size_t(left++)];
                else
                    scratch[size_t(out++)] = items[size_t(right++)];
            }
            while (left <= middle)
                scratch[size_t(out++)] = items[size_t(left++)];
            // What is left of the right run is already in place.
            std::memcpy(&items[size_t(first)], &scratch[size_t(first)], sizeof(ArraySortPair<K>) * size_t(out - first));
        }
        if (last - first > 1000)
            qov::VTaskMgr::Yield();
    }
};

template <class K, class Read>
void ArraySortByPairs(const champvar& array, int32_t n, bool ascending, std::vector<int32_t>& permutation, Read read)
{
    std::unique_ptr<ArraySortPair<K>[]> items(new ArraySortPair<K>[size_t(n) + 1]);
    std::unique_ptr<ArraySortPair<K>[]> scratch(new ArraySortPair<K>[size_t(n) + 1]);
    const uint8_t* first = GetArrayElementPtr(array, 1);
    for (int32_t i = 1; i <= n; ++i)
        items[size_t(i)] = ArraySortPair<K>{read(first, i - 1), i};
    if (ascending) {
        ArraySortPairSorter<K, true> sorter{items.get(), scratch.get()};
        sorter.Run(1, n);
    } else {
        ArraySortPairSorter<K, false> sorter{items.get(), scratch.get()};
        sorter.Run(1, n);
    }
    for (int32_t i = 1; i <= n; ++i)
        permutation[size_t(i)] = items[size_t(i)].position;
}

// Numeric keys of one array sort by radix: each key is first mapped to an unsigned number with the
// same order (the complement of it for a descending sort), then sorted a byte at a time from the
// lowest. Every pass is stable, so equal keys keep their positions' order: the result is exactly
// the merge sort's, in linear time. Bytes that are the same in every key cost no pass.
//
// Keys of up to 32 bits are read from the array at each pass; wider keys travel beside their
// positions.
struct ArraySortWideItem {
    uint64_t key;
    int32_t position;
};

struct ArraySortWideKey {
    uint64_t operator()(const ArraySortWideItem& item) const { return item.key; }
};
struct ArraySortSelfKey {
    template <class U>
    U operator()(U item) const { return item; }
};

// Sorts items[0 .. n-1] on the low keyBytes bytes of their keys, eleven bits a pass (three passes
// for 32-bit keys, fewer where the high digits are all alike); the result lies in items or in
// scratch, whichever is returned.
template <class Item, class KeyOf>
Item* ArraySortRadixPasses(Item* items, Item* scratch, size_t n, int keyBytes, KeyOf keyOf)
{
    constexpr int kDigitBits = 11;
    constexpr size_t kBuckets = size_t(1) << kDigitBits;
    const int digits = (keyBytes * 8 + kDigitBits - 1) / kDigitBits;
    std::vector<size_t> counts(size_t(digits) * kBuckets, 0);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t key = keyOf(items[i]);
        for (int d = 0; d < digits; ++d)
            ++counts[size_t(d) * kBuckets + size_t((key >> (kDigitBits * d)) & (kBuckets - 1))];
    }
    Item* from = items;
    Item* to = scratch;
    for (int d = 0; d < digits; ++d) {
        size_t* count = &counts[size_t(d) * kBuckets];
        bool constant = false;
        for (size_t v = 0; v < kBuckets; ++v)
            if (count[v] != 0) {
                constant = count[v] == n;
                break;
            }
        if (constant)
            continue;
        size_t offset = 0;
        for (size_t v = 0; v < kBuckets; ++v) {
            const size_t c = count[v];
            count[v] = offset;
            offset += c;
        }
        const int shift = kDigitBits * d;
        for (size_t i = 0; i < n; ++i)
            to[count[(uint64_t(keyOf(from[i])) >> shift) & (kBuckets - 1)]++] = from[i];
        std::swap(from, to);
        if (n > 1000)
            qov::VTaskMgr::Yield();
    }
    return from;
}

// Order-preserving unsigned forms of the signed and real keys.
inline uint16_t ArraySortUnsigned(int16_t v) { return uint16_t(uint16_t(v) ^ 0x8000u); }
inline uint32_t ArraySortUnsigned(int32_t v) { return uint32_t(v) ^ 0x80000000u; }
inline uint64_t ArraySortUnsigned(int64_t v) { return uint64_t(v) ^ 0x8000000000000000ull; }
inline uint64_t ArraySortUnsigned(double v)
{
    // -0 and +0 compare equal and must stay in their order: both take the key of +0.
    if (v == 0)
        v = 0;
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return (bits & 0x8000000000000000ull) != 0 ? ~bits : (bits | 0x8000000000000000ull);
}

// Keys of up to 32 bits (keyBytes 2 or 4): the positions themselves are sorted, each pass reading
// its key from the array, so the only new memory is one block of positions.
template <class Read>
void ArraySortRadixNarrow(const champvar& array, int32_t n, bool ascending, int keyBytes,
                          std::vector<int32_t>& permutation, Read read)
{
    const uint32_t mask = keyBytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    const uint8_t* first = GetArrayElementPtr(array, 1);
    auto keyOf = [first, ascending, mask, read](int32_t position) {
        const uint32_t key = read(first, position - 1);
        return ascending ? key : (~key & mask);
    };
    int32_t* positions = permutation.data() + 1;  // 1 to n, in their order
    std::unique_ptr<int32_t[]> scratch(new int32_t[size_t(n)]);
    const int32_t* sorted = ArraySortRadixPasses(positions, scratch.get(), size_t(n), keyBytes, keyOf);
    if (sorted != positions)
        std::memcpy(positions, sorted, sizeof(int32_t) * size_t(n));
}

// 64-bit keys; false (nothing done) when a key has no order (a real that is not a number), where
// only the comparison sort gives the expected result.
template <class Read>
bool ArraySortRadixWide(const champvar& array, int32_t n, bool ascending, std::vector<int32_t>& permutation, Read read)
{
    std::unique_ptr<ArraySortWideItem[]> items(new ArraySortWideItem[size_t(n)]);
    const uint8_t* first = GetArrayElementPtr(array, 1);
    for (int32_t i = 0; i < n; ++i) {
        uint64_t key;
        if (!read(first, i, key))
            return false;
        items[size_t(i)] = ArraySortWideItem{ascending ? key : ~key, i + 1};
    }
    std::unique_ptr<ArraySortWideItem[]> scratch(new ArraySortWideItem[size_t(n)]);
    const ArraySortWideItem* sorted = ArraySortRadixPasses(items.get(), scratch.get(), size_t(n), 8, ArraySortWideKey());
    for (int32_t i = 0; i < n; ++i)
        permutation[size_t(i) + 1] = sorted[size_t(i)].position;
    return true;
}

// Element i (from 0) of contiguous storage.
template <class T>
T ArraySortRaw(const uint8_t* first, int32_t i)
{
    T value;
    std::memcpy(&value, first + sizeof(T) * size_t(i), sizeof(T));
    return value;
}

// The single-key fast path for the numeric and date kinds; false for other kinds.
bool ArraySortSingleNumericKey(const champvar& array, int32_t n, bool ascending, std::vector<int32_t>& permutation)
{
    switch (array.typ) {
        case kCV_RealArray:
            if (!ArraySortRadixWide(array, n, ascending, permutation, [](const uint8_t* first, int32_t i, uint64_t& key) {
                    const double v = ArraySortRaw<double>(first, i);
                    key = ArraySortUnsigned(v);
                    return v == v;
                }))
                ArraySortByPairs<double>(array, n, ascending, permutation, ArraySortRaw<double>);
            return true;
        case kCV_IntegerArray:
            ArraySortRadixNarrow(array, n, ascending, 2, permutation, [](const uint8_t* first, int32_t i) {
                return uint32_t(ArraySortUnsigned(ArraySortRaw<int16_t>(first, i)));
            });
            return true;
        case kCV_LongArray:
        case kCV_TimeArray:
            ArraySortRadixNarrow(array, n, ascending, 4, permutation, [](const uint8_t* first, int32_t i) {
                return ArraySortUnsigned(ArraySortRaw<int32_t>(first, i));
            });
            return true;
        case kCV_Long8Array:
            ArraySortRadixWide(array, n, ascending, permutation, [](const uint8_t* first, int32_t i, uint64_t& key) {
                key = ArraySortUnsigned(ArraySortRaw<int64_t>(first, i));
                return true;
            });
            return true;
        case kCV_DateArray:
            // The date order: year, then month, then day.
            ArraySortRadixWide(array, n, ascending, permutation, [](const uint8_t* first, int32_t i, uint64_t& key) {
                const datum d = ArraySortRaw<datum>(first, i);
                key = ArraySortUnsigned(int64_t(d.year) * 10000 + int64_t(d.month) * 100 + d.day);
                return true;
            });
            return true;
        default:
            return false;
    }
}

// One key on a Unicode text array: the positions ordered by the elements' collation keys (see
// ArraySortTextKeys); equal texts keep their order. Sorted in blocks, then merged, the sort yields
// between steps as the other sorts do. False, with nothing done, when there are no keys to make.
bool ArraySortSingleTextKey(const champvar& array, int32_t n, bool ascending, qov::VCollator* collator,
                            std::vector<int32_t>& permutation)
{
    ArraySortTextKeys keys;
    if (!keys.Make(array, n, collator))
        return false;
    const auto before = [&](int32_t a, int32_t b) { return ascending ? keys.At(a) < keys.At(b) : keys.At(b) < keys.At(a); };
    const auto positions = permutation.begin() + 1;
    const int64_t count = n;
    for (int64_t from = 0; from < count; from += ArraySortTextKeys::kStep) {
        std::stable_sort(positions + from, positions + std::min(count, from + ArraySortTextKeys::kStep), before);
        qov::VTaskMgr::Yield();
    }
    for (int64_t width = ArraySortTextKeys::kStep; width < count; width *= 2) {
        for (int64_t from = 0; from + width < count; from += 2 * width) {
            std::inplace_merge(positions + from, positions + from + width, positions + std::min(count, from + 2 * width),
                               before);
            qov::VTaskMgr::Yield();
        }
    }
    return true;
}

// One integer array sorted on its own values: equal elements are indistinguishable, so a stable
// order of the values is the order the permutation would give, and the values can move
// themselves. The values are copied out as order-preserving unsigned keys (the same step turns a
// key back into its value), sorted by radix, and written back in one go: the sort yields between
// passes, and other processes must never see the array half done.
template <class T, class U>
void ArraySortValues(uint8_t* first, int32_t n, bool ascending)
{
    static_assert(sizeof(T) == sizeof(U), "keys have the width of the values");
    const U sign = U(U(1) << (sizeof(U) * 8 - 1));
    const U flip = ascending ? sign : U(~sign);
    std::unique_ptr<U[]> keys(new U[size_t(n)]);
    std::unique_ptr<U[]> scratch(new U[size_t(n)]);
    std::memcpy(keys.get(), first, sizeof(U) * size_t(n));
    for (int32_t i = 0; i < n; ++i)
        keys[size_t(i)] = U(keys[size_t(i)] ^ flip);
    U* sorted = ArraySortRadixPasses(keys.get(), scratch.get(), size_t(n), int(sizeof(U)), ArraySortSelfKey());
    for (int32_t i = 0; i < n; ++i)
        sorted[size_t(i)] = U(sorted[size_t(i)] ^ flip);
    std::memcpy(first, sorted, sizeof(U) * size_t(n));
}

// True when the array was sorted this way: integer kinds only (reals keep -0 and +0, which compare
// equal, in their places, so they go through the positions).
bool ArraySortSingleArrayByValue(champvar& array, int32_t n, bool ascending)
{
    uint8_t* first = GetArrayElementPtr(array, 1);
    switch (array.typ) {
        case kCV_IntegerArray: ArraySortValues<int16_t, uint16_t>(first, n, ascending); return true;
        case kCV_LongArray:
        case kCV_TimeArray: ArraySortValues<int32_t, uint32_t>(first, n, ascending); return true;
        case kCV_Long8Array: ArraySortValues<int64_t, uint64_t>(first, n, ascending); return true;
        default: return false;
    }
}

// Elements of a fixed small size moved as words.
template <size_t W>
void ArraySortGather(uint8_t* first, const uint8_t* copy, const std::vector<int32_t>& permutation, int32_t n)
{
    for (int32_t i = 1; i <= n; ++i)
        std::memcpy(first + W * size_t(i - 1), copy + W * size_t(permutation[size_t(i)] - 1), W);
}

// Applies the permutation to elements 1 to n of one array. The copy of the elements goes to a
// buffer that the arrays of one sort share.
int16_t ArraySortPermute(champvar& array, const std::vector<int32_t>& permutation, int32_t n,
                         std::vector<uint8_t>& buffer)
{
    if (array.array.storage == nullptr || n <= 1)
        return 0;
    try {
        if (array.typ == kCV_BooleanArray) {
            buffer.resize(size_t(n) + 1);
            for (int32_t i = 1; i <= n; ++i)
                buffer[size_t(i)] = ArraySortBit(array, i) ? 1 : 0;
            uint8_t* bits = reinterpret_cast<uint8_t*>(*array.array.storage);
            for (int32_t i = 1; i <= n; ++i) {
                if (buffer[size_t(permutation[size_t(i)])])
                    bits[i / 8] = uint8_t(bits[i / 8] | (1 << (i % 8)));
                else
                    bits[i / 8] = uint8_t(bits[i / 8] & ~(1 << (i % 8)));
            }
            return 0;
        }
        const int32_t size = GetArrayElementSize(array);
        if (size <= 0)
            return 0;
        uint8_t* first = GetArrayElementPtr(array, 1);
        buffer.resize(size_t(size) * size_t(n));
        std::memcpy(buffer.data(), first, size_t(size) * size_t(n));
        switch (size) {
            case 2: ArraySortGather<2>(first, buffer.data(), permutation, n); break;
            case 4: ArraySortGather<4>(first, buffer.data(), permutation, n); break;
            case 8: ArraySortGather<8>(first, buffer.data(), permutation, n); break;
            default:
                for (int32_t i = 1; i <= n; ++i)
                    std::memcpy(first + size_t(size) * size_t(i - 1),
                                buffer.data() + size_t(size) * size_t(permutation[size_t(i)] - 1), size_t(size));
                break;
        }
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    return 0;
}

}  // namespace

bool ArraySortTextKeys::Make(const champvar& array, int32_t n, qov::VCollator* collator)
{
    qov::VCollator* c = array.typ == kCV_UnicodeTextArray && GetArraySize(array) >= n ? ArraySortCollator(collator) : nullptr;
    if (c == nullptr)
        return false;
    std::string key;
    fBytes.clear();
    fStarts.assign(size_t(n) + 2, 0);
    for (int32_t i = 1; i <= n; ++i) {
        const ZqUnicodeText* text = reinterpret_cast<const ZqUnicodeText*>(GetArrayElementPtr(array, i));
        c->GetSortKey(text->GetCPointer(), text->GetLength(), true, key);
        fStarts[size_t(i)] = fBytes.size();
        fBytes += key;
        if (i % kStep == 0)
            qov::VTaskMgr::Yield();
    }
    fStarts[size_t(n) + 1] = fBytes.size();
    return true;
}

QSortMultiArray::QSortMultiArray(sortarraysLink& link) : fLink(link) {}

QSortMultiArray::~QSortMultiArray() = default;

bool QSortMultiArray::Init()
{
    const int32_t n = fLink.sortedCount;
    try {
        fPermutation.resize(size_t(n) + 1);
    } catch (const std::bad_alloc&) {
        fPermutation.clear();
        fScratch.clear();
        return false;
    }
    for (int32_t i = 0; i <= n; ++i)
        fPermutation[size_t(i)] = i;
    return true;
}

int QSortMultiArray::CompareElements(int32_t a, int32_t b) const
{
    if (a == b)
        return 0;
    for (int32_t k = 0; k < fLink.keyCount; ++k) {
        const sortarraysKey& key = fLink.keys[k];
        if (key.arrayNumber < 0 || key.arrayNumber >= fLink.arrayCount)
            continue;
        const ArraySortTextKeys* keys = size_t(k) < fTextKeys.size() ? fTextKeys[size_t(k)].get() : nullptr;
        const int r = keys != nullptr ? keys->At(a).compare(keys->At(b))
                                      : ArraySortCompare(fLink.arrays[key.arrayNumber], a, b, fLink.collator);
        if (r != 0)
            return key.ascending ? r : -r;
    }
    return 0;
}

void QSortMultiArray::MergeArrays(int32_t first, int32_t middle, int32_t last)
{
    int32_t left = first, right = middle + 1, out = first;
    while (left <= middle && right <= last) {
        // Equal elements take the left run first: the sort is stable.
        if (CompareElements(fPermutation[size_t(left)], fPermutation[size_t(right)]) <= 0)
            fScratch[size_t(out++)] = fPermutation[size_t(left++)];
        else
            fScratch[size_t(out++)] = fPermutation[size_t(right++)];
    }
    while (left <= middle)
        fScratch[size_t(out++)] = fPermutation[size_t(left++)];
    while (right <= last)
        fScratch[size_t(out++)] = fPermutation[size_t(right++)];
    std::memcpy(&fPermutation[size_t(first)], &fScratch[size_t(first)], sizeof(int32_t) * size_t(last - first + 1));
}

void QSortMultiArray::MergeSortIter(int32_t first, int32_t last)
{
    if (first >= last)
        return;
    const int32_t middle = first + (last - first) / 2;
    MergeSortIter(first, middle);
    MergeSortIter(middle + 1, last);
    // Already in order: nothing to merge.
    if (CompareElements(fPermutation[size_t(middle)], fPermutation[size_t(middle + 1)]) > 0)
        MergeArrays(first, middle, last);
    if (last - first > 1000)
        qov::VTaskMgr::Yield();
}

int16_t QSortMultiArray::Reorder()
{
    const int32_t n = fLink.sortedCount;
    std::vector<uint8_t> buffer;
    for (int32_t i = 0; i < fLink.arrayCount; ++i) {
        champvar& array = fLink.arrays[i];
        if (!IsArrayKind(array.typ) || GetArraySize(array) < n)
            continue;  // shorter arrays are left unchanged
        const int16_t error = ArraySortPermute(array, fPermutation, n, buffer);
        if (error != 0)
            return error;
    }
    return 0;
}

int16_t QSortMultiArray::Sort()
{
    fLink.sortedCount = 0;
    if (fLink.keyCount <= 0 || fLink.keys == nullptr || fLink.arrays == nullptr)
        return 0;
    const int32_t first = fLink.keys[0].arrayNumber;
    if (first < 0 || first >= fLink.arrayCount || !IsArrayKind(fLink.arrays[first].typ))
        return 0;
    fLink.sortedCount = GetArraySize(fLink.arrays[first]);
    if (fLink.keyCount == 1 && fLink.arrayCount == 1 && fLink.sortedCount > 1) {
        try {
            if (ArraySortSingleArrayByValue(fLink.arrays[first], fLink.sortedCount, fLink.keys[0].ascending != 0))
                return 0;
        } catch (const std::bad_alloc&) {
            // the position sort below reports the memory error if it fails too
        }
    }
    // Positions 1 to n are sorted with 0-based ranges over the permutation entries 1 to n.
    if (!Init())
        return memFullErr;
    if (fLink.sortedCount > 1) {
        const sortarraysKey& key = fLink.keys[0];
        bool done = false;
        if (fLink.keyCount == 1) {
            try {
                done = ArraySortSingleNumericKey(fLink.arrays[first], fLink.sortedCount, key.ascending != 0, fPermutation) ||
                       ArraySortSingleTextKey(fLink.arrays[first], fLink.sortedCount, key.ascending != 0, fLink.collator,
                                              fPermutation);
            } catch (const std::bad_alloc&) {
                done = false;  // the general path needs no more memory
            }
        }
        if (!done) {
            try {
                fScratch.resize(size_t(fLink.sortedCount) + 1);
            } catch (const std::bad_alloc&) {
                fPermutation.clear();
                return memFullErr;
            }
            // Text keys compare by their collation keys, made once each.
            try {
                fTextKeys.resize(size_t(fLink.keyCount));
                for (int32_t k = 0; k < fLink.keyCount; ++k) {
                    const int32_t number = fLink.keys[k].arrayNumber;
                    if (number < 0 || number >= fLink.arrayCount || fLink.arrays[number].typ != kCV_UnicodeTextArray)
                        continue;
                    auto keys = std::make_unique<ArraySortTextKeys>();
                    if (keys->Make(fLink.arrays[number], fLink.sortedCount, fLink.collator))
                        fTextKeys[size_t(k)] = std::move(keys);
                }
            } catch (const std::bad_alloc&) {
                fTextKeys.clear();  // the comparisons ask the collator instead
            }
            MergeSortIter(1, fLink.sortedCount);
            fTextKeys.clear();
            fScratch.clear();
            fScratch.shrink_to_fit();
        }
    }
    const int16_t error = Reorder();
    fPermutation.clear();
    fPermutation.shrink_to_fit();
    return error;
}

int16_t QuickSortArrayCV(sortarraysLink& link)
{
    QSortMultiArray sorter(link);
    return sorter.Sort();
}

void SortOneArrayCV(champvar& array, bool ascending, qov::VCollator* collator)
{
    if (!IsArrayKind(array.typ))
        return;
    const sortarraysKey key{0, uint8_t(ascending ? 1 : 0)};
    sortarraysLink link;
    link.collator = collator;
    link.arrayCount = 1;
    link.arrays = &array;
    link.keyCount = 1;
    link.keys = &key;
    QuickSortArrayCV(link);
}

void SortTwoArrayCV(champvar& array, champvar& second, bool ascending, qov::VCollator* collator)
{
    if (!IsArrayKind(array.typ) || !IsArrayKind(second.typ))
        return;
    // The request holds its arrays one after the other: work on shallow copies and hand back.
    champvar pair[2];
    copy2cv(array, pair[0]);
    copy2cv(second, pair[1]);
    const sortarraysKey key{0, uint8_t(ascending ? 1 : 0)};
    sortarraysLink link;
    link.collator = collator;
    link.arrayCount = 2;
    link.arrays = pair;
    link.keyCount = 1;
    link.keys = &key;
    QuickSortArrayCV(link);
    copy2cv(pair[0], array);
    copy2cv(pair[1], second);
}
