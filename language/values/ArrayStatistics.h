// Sum, average, extremes, sum of squares, deviation, variance and count of an array's elements.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"

namespace qov {
class VCollator;
class VValueSingle;
}  // namespace qov

enum EStatisticalFunction : int16_t {
    kStatSum = 1,
    kStatAverage = 2,
    kStatMax = 3,
    kStatMin = 4,
    kStatSumSquares = 5,
    kStatStdDeviation = 6,
    kStatVariance = 7,
    kStatCount = 8
};

// 0 or -2. The result is a new value the caller deletes (a real, a long integer, a time for a date,
// a duration for a time), or null when the function does not apply.
int16_t ComputeArrayStatistics(const champvar& array, int16_t function, qov::VCollator* collator,
                               qov::VValueSingle*& outResult);
