// Integer-only conversion between IEEE double and the 80-bit extended layout.
#include "platform/carbon/Extended80.h"

#include <cstring>

namespace {

constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;

inline uint64_t ExtendedSignificand(const qov::extended80& x)
{
    return (uint64_t(x.man[0]) << 48) | (uint64_t(x.man[1]) << 32) | (uint64_t(x.man[2]) << 16) | uint64_t(x.man[3]);
}

inline void SetExtendedSignificand(qov::extended80& x, uint64_t significand)
{
    x.man[0] = uint16_t(significand >> 48);
    x.man[1] = uint16_t(significand >> 32);
    x.man[2] = uint16_t(significand >> 16);
    x.man[3] = uint16_t(significand);
}

inline double DoubleFromBits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace

void dtox80(const double* source, qov::extended80* destination)
{
    uint64_t bits;
    std::memcpy(&bits, source, sizeof bits);
    const uint16_t sign = (bits >> 63) ? 0x8000 : 0;
    const int exponent = int((bits >> 52) & 0x7FF);
    uint64_t fraction = bits & 0x000FFFFFFFFFFFFFull;

    qov::extended80 x{};
    if (exponent == 0x7FF) {
        // Infinity keeps a bare integer bit; a NaN keeps its payload (quiet bit included).
        x.exp = uint16_t(sign | 0x7FFF);
        SetExtendedSignificand(x, 0x8000000000000000ull | (fraction << 11));
    } else if (exponent == 0) {
        if (fraction == 0) {
            x.exp = sign;  // signed zero
        } else {
            // Subnormal double: normalise, the extended range has room for it.
            int shift = 0;
            while ((fraction & 0x0010000000000000ull) == 0) {
                fraction <<= 1;
                ++shift;
            }
            const int unbiased = 1 - kDoubleBias - shift;
            x.exp = uint16_t(sign | uint16_t(unbiased + kExtendedBias));
            SetExtendedSignificand(x, fraction << 11);
        }
    } else {
        const int unbiased = exponent - kDoubleBias;
        x.exp = uint16_t(sign | uint16_t(unbiased + kExtendedBias));
        SetExtendedSignificand(x, 0x8000000000000000ull | (fraction << 11));
    }
    std::memcpy(destination, &x, sizeof x);
}

double x80tod(const qov::extended80* source)
{
    qov::extended80 x;
    std::memcpy(&x, source, sizeof x);
    const uint64_t sign = (x.exp & 0x8000) ? (1ull << 63) : 0;
    const int exponent = x.exp & 0x7FFF;
    uint64_t significand = ExtendedSignificand(x);

    if (exponent == 0x7FFF) {
        const uint64_t fraction = (significand & 0x7FFFFFFFFFFFFFFFull) >> 11;
        if ((significand & 0x7FFFFFFFFFFFFFFFull) == 0)
            return DoubleFromBits(sign | 0x7FF0000000000000ull);  // infinity
        // NaN: keep the top of the payload, make sure it stays a NaN.
        return DoubleFromBits(sign | 0x7FF0000000000000ull | (fraction ? fraction : 0x0008000000000000ull));
    }
    if (significand == 0)
        return DoubleFromBits(sign);

    // Normalise (unnormal and pseudo-denormal encodings included).
    int unbiased = (exponent == 0 ? 1 : exponent) - kExtendedBias;
    while ((significand & 0x8000000000000000ull) == 0) {
        significand <<= 1;
        --unbiased;
    }

    // The value is significand * 2^(unbiased - 63). A double keeps 53 bits for normal numbers,
    // fewer for subnormals: drop the rest with round-to-nearest-even.
    int dropBits = 11;
    const int minNormal = 1 - kDoubleBias;
    if (unbiased < minNormal)
        dropBits += minNormal - unbiased;
    if (dropBits > 64)
        return DoubleFromBits(sign);  // far below the smallest subnormal

    uint64_t kept;
    bool roundUp;
    if (dropBits == 64) {
        kept = 0;
        const uint64_t half = 0x8000000000000000ull;
        roundUp = significand > half;  // a tie with an even (zero) kept part rounds down
    } else {
        kept = significand >> dropBits;
        const uint64_t rest = significand & ((1ull << dropBits) - 1);
        const uint64_t half = 1ull << (dropBits - 1);
        roundUp = rest > half || (rest == half && (kept & 1));
    }
    if (roundUp)
        ++kept;

    if (unbiased >= minNormal) {
        if (kept == (1ull << 53)) {  // rounding carried into a new bit
            kept >>= 1;
            ++unbiased;
        }
        if (unbiased > kDoubleBias)
            return DoubleFromBits(sign | 0x7FF0000000000000ull);
        const uint64_t biased = uint64_t(unbiased + kDoubleBias);
        return DoubleFromBits(sign | (biased << 52) | (kept & 0x000FFFFFFFFFFFFFull));
    }
    // Subnormal result; a carry into bit 52 lands exactly on the smallest normal encoding.
    return DoubleFromBits(sign | kept);
}
