// Sorting sets of parallel arrays on one or more key arrays, and searching values in arrays.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "language/values/LanguageValue.h"

namespace qov {
class VCollator;
class VString;
}  // namespace qov

// One sort key: the number of an array of the set and its direction.
struct sortarraysKey {
    int32_t arrayNumber;
    uint8_t ascending;  // 1 ascending, 0 descending
};

// A sort request. Every key array must hold at least as many elements as the first key's array;
// arrays of the set with fewer elements are left as they are.
struct sortarraysLink {
    qov::VCollator* collator = nullptr;  // compares Unicode texts
    int32_t arrayCount = 0;
    champvar* arrays = nullptr;          // arrayCount array values, permuted in place
    int32_t sortedCount = 0;             // set by the sort: the first key's element count
    int32_t keyCount = 0;
    const sortarraysKey* keys = nullptr;
};

// A stable merge sort of element positions 1 to n on the keys, then each array moved once.
struct ArraySortTextKeys;

class QSortMultiArray {
public:
    explicit QSortMultiArray(sortarraysLink& link);
    virtual ~QSortMultiArray();

    // 0 or the memory error.
    int16_t Sort();

private:
    bool Init();
    void MergeSortIter(int32_t first, int32_t last);
    void MergeArrays(int32_t first, int32_t middle, int32_t last);
    // Negative when element a comes before b, positive after, 0 when in order either way.
    int CompareElements(int32_t a, int32_t b) const;
    int16_t Reorder();

    sortarraysLink& fLink;
    std::vector<int32_t> fPermutation;
    std::vector<int32_t> fScratch;
    // By key: the collation keys of a Unicode text key array, made before the comparisons.
    std::vector<std::unique_ptr<ArraySortTextKeys>> fTextKeys;
};

int16_t QuickSortArrayCV(sortarraysLink& link);
// One array on its own values; nothing for a value that is not an array.
void SortOneArrayCV(champvar& array, bool ascending, qov::VCollator* collator);
// The first array sorted and the second permuted alike; nothing unless both are arrays.
void SortTwoArrayCV(champvar& array, champvar& second, bool ascending, qov::VCollator* collator);

// Searches a value from start: 0, -7 (negative start), -2 (value not convertible or array kind not
// searchable). The index is -1 when not found unless outFound is asked for (then the handler's
// index: for a binary search, where the value would be inserted). The collator compares Unicode
// texts (null: the current task's).
int16_t FindCVInArray(const champvar& array, const champvar& value, int32_t start, int32_t* outIndex,
                      int32_t* outCount, qov::VCollator* collator, bool sorted, bool ascending, bool* outFound);
// Exact searches of a number in real, integer and long integer arrays; the index or -1.
int32_t FindLongInArray(const champvar& array, int32_t value, int32_t start);
int32_t FindRealInArray(const champvar& array, double value, int32_t start);
int32_t FindShortInArray(const champvar& array, int16_t value, int32_t start);
// A text in a text, fixed-string or Unicode text array (wildcard "@" allowed); the index or -1.
int32_t FindStringInArray(const champvar& array, const qov::VString& value, int32_t start, qov::VCollator* collator);
