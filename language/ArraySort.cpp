// Multi-key sorting of parallel arrays: a stable merge sort over 32-bit element positions, so that
// element data moves only once, when the permutation is applied to each array at the end.
#include "language/ArraySort.h"

#include <cstring>
#include <memory>
#include <new>

#include "language/LanguageDates.h"
#include "language/LegacyCodePage.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/tasks/VTaskMgr.h"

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
            ArraySortByPairs<double>(array, n, ascending, permutation, ArraySortRaw<double>);
            return true;
        case kCV_IntegerArray:
            ArraySortByPairs<int16_t>(array, n, ascending, permutation, ArraySortRaw<int16_t>);
            return true;
        case kCV_LongArray:
        case kCV_TimeArray:
            ArraySortByPairs<int32_t>(array, n, ascending, permutation, ArraySortRaw<int32_t>);
            return true;
        case kCV_Long8Array:
            ArraySortByPairs<int64_t>(array, n, ascending, permutation, ArraySortRaw<int64_t>);
            return true;
        case kCV_DateArray:
            ArraySortByPairs<int64_t>(array, n, ascending, permutation, [](const uint8_t* first, int32_t i) {
                const datum d = ArraySortRaw<datum>(first, i);
                return int64_t(d.year) * 10000 + int64_t(d.month) * 100 + d.day;
            });
            return true;
        default:
            return false;
    }
}

// Elements of a fixed small size moved as words.
template <class W>
void ArraySortPermuteTyped(uint8_t* first, const std::vector<int32_t>& permutation, int32_t n)
{
    std::unique_ptr<W[]> copy(new W[size_t(n)]);
    std::memcpy(copy.get(), first, sizeof(W) * size_t(n));
    for (int32_t i = 1; i <= n; ++i) {
        const W element = copy[size_t(permutation[size_t(i)] - 1)];
        std::memcpy(first + sizeof(W) * size_t(i - 1), &element, sizeof(W));
    }
}

// Applies the permutation to elements 1 to n of one array.
int16_t ArraySortPermute(champvar& array, const std::vector<int32_t>& permutation, int32_t n)
{
    if (array.array.storage == nullptr || n <= 1)
        return 0;
    try {
        if (array.typ == kCV_BooleanArray) {
            std::vector<uint8_t> copy(size_t(n) + 1);
            for (int32_t i = 1; i <= n; ++i)
                copy[size_t(i)] = ArraySortBit(array, i) ? 1 : 0;
            uint8_t* bits = reinterpret_cast<uint8_t*>(*array.array.storage);
            for (int32_t i = 1; i <= n; ++i) {
                if (copy[size_t(permutation[size_t(i)])])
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
        switch (size) {
            case 2: ArraySortPermuteTyped<uint16_t>(first, permutation, n); break;
            case 4: ArraySortPermuteTyped<uint32_t>(first, permutation, n); break;
            case 8: ArraySortPermuteTyped<uint64_t>(first, permutation, n); break;
            default: {
                std::unique_ptr<uint8_t[]> copy(new uint8_t[size_t(size) * size_t(n)]);
                std::memcpy(copy.get(), first, size_t(size) * size_t(n));
                for (int32_t i = 1; i <= n; ++i)
                    std::memcpy(first + size_t(size) * size_t(i - 1),
                                copy.get() + size_t(size) * size_t(permutation[size_t(i)] - 1), size_t(size));
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    return 0;
}

}  // namespace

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
        const int r = ArraySortCompare(fLink.arrays[key.arrayNumber], a, b, fLink.collator);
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
    for (int32_t i = 0; i < fLink.arrayCount; ++i) {
        champvar& array = fLink.arrays[i];
        if (!IsArrayKind(array.typ) || GetArraySize(array) < n)
            continue;  // shorter arrays are left unchanged
        const int16_t error = ArraySortPermute(array, fPermutation, n);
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
    // Positions 1 to n are sorted with 0-based ranges over the permutation entries 1 to n.
    if (!Init())
        return memFullErr;
    if (fLink.sortedCount > 1) {
        const sortarraysKey& key = fLink.keys[0];
        bool done = false;
        if (fLink.keyCount == 1) {
            try {
                done = ArraySortSingleNumericKey(fLink.arrays[first], fLink.sortedCount, key.ascending != 0, fPermutation);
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
            MergeSortIter(1, fLink.sortedCount);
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
