// Statistics over elements 1 to n of an array, in double precision for the numeric kinds.
#include "language/values/ArrayStatistics.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "language/text/LanguageDates.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VValueSingle.h"

namespace {

template <class T>
T ArrayStatisticsElement(const champvar& array, int32_t n)
{
    T value;
    std::memcpy(&value, GetArrayElementPtr(array, n), sizeof(T));
    return value;
}

template <class T>
double ArrayStatisticsCompute(const champvar& array, int32_t n, int16_t function)
{
    if (function < kStatSum || function > kStatCount)
        return 0;
    if (function == kStatCount)
        return double(n);
    double sum = 0, squares = 0, max = 0, min = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const double x = double(ArrayStatisticsElement<T>(array, i));
        sum += x;
        squares += x * x;
        if (i == 1 || x > max)
            max = x;
        if (i == 1 || x < min)
            min = x;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double variance = n < 2 ? nan : (double(n) * squares - sum * sum) / (double(n - 1) * double(n));
    switch (function) {
        case kStatSum: return sum;
        case kStatAverage: return sum / double(n);
        case kStatMax: return max;
        case kStatMin: return min;
        case kStatSumSquares: return squares;
        case kStatStdDeviation: return std::sqrt(variance);
        case kStatVariance: return variance;
        default: return 0;
    }
}

bool ArrayStatisticsBit(const champvar& array, int32_t n)
{
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(*array.array.storage);
    return (bits[n / 8] >> (n % 8)) & 1;
}

}  // namespace

int16_t ComputeArrayStatistics(const champvar& array, int16_t function, qov::VCollator* collator,
                               qov::VValueSingle*& outResult)
{
    outResult = nullptr;
    if (!IsArrayKind(array.typ))
        return -2;
    const int32_t n = array.array.storage != nullptr ? GetArraySize(array) : 0;
    switch (array.typ) {
        case kCV_RealArray:
            outResult = new qov::VReal(ArrayStatisticsCompute<double>(array, n, function));
            return 0;
        case kCV_IntegerArray:
            outResult = new qov::VReal(ArrayStatisticsCompute<int16_t>(array, n, function));
            return 0;
        case kCV_LongArray:
            outResult = new qov::VReal(ArrayStatisticsCompute<int32_t>(array, n, function));
            return 0;
        case kCV_TimeArray: {
            const double x = ArrayStatisticsCompute<int32_t>(array, n, function);
            if (function == kStatSumSquares || function == kStatVariance || function == kStatCount) {
                outResult = new qov::VReal(x);
            } else {
                const double ms = x * 1000.0;
                outResult = new qov::VDuration(std::isfinite(ms) && std::fabs(ms) < 9.2e18 ? int64_t(ms) : 0);
            }
            return 0;
        }
        case kCV_DateArray: {
            if (function == kStatCount) {
                outResult = new qov::VReal(double(n));
                return 0;
            }
            if (function != kStatMax && function != kStatMin)
                return -2;
            datum best{0, 0, 0};
            for (int32_t i = 1; i <= n; ++i) {
                const datum d = ArrayStatisticsElement<datum>(array, i);
                if (i == 1 || (function == kStatMax ? !supd(best, d) : !infd(best, d)))
                    best = d;
            }
            auto* time = new qov::VTime();
            if (best.month != 0 && best.day != 0)
                time->FromUTCTime(best.year, best.month, best.day);
            else
                time->SetNull(true);  // the zero date
            outResult = time;
            return 0;
        }
        case kCV_TextArray:
        case kCV_StringArray:
        case kCV_UnicodeTextArray:
            if (function == kStatCount)
                outResult = new qov::VReal(double(n));
            return 0;
        case kCV_BooleanArray: {
            int32_t trues = 0;
            for (int32_t i = 1; i <= n; ++i)
                trues += ArrayStatisticsBit(array, i) ? 1 : 0;
            switch (function) {
                case kStatSum: outResult = new qov::VReal(double(trues)); return 0;
                case kStatMax: outResult = new qov::VReal(trues > 0 ? 1.0 : 0.0); return 0;
                case kStatMin: outResult = new qov::VReal(n > 0 && trues == n ? 1.0 : 0.0); return 0;
                case kStatCount: outResult = new qov::VReal(double(n)); return 0;
                default: outResult = new qov::VReal(0.0); return -2;
            }
        }
        default:
            if (function == kStatCount) {
                outResult = new qov::VLong(n);
                return 0;
            }
            return -2;
    }
}
