// The 80-bit extended real of stored formulas and value streams, exactly converted to and from double.
//
// Layout (10 bytes): exp, then man[0..3].
//   exp     16 bits: sign in bit 15, biased exponent (bias 16383) in bits 0-14
//   man[0]  bits 63-48 of the significand (bit 63 is the explicit integer bit)
//   man[1]  bits 47-32
//   man[2]  bits 31-16
//   man[3]  bits 15-0
// Every word is in the machine's byte order and is never swapped. The conversion is done with
// integer arithmetic, so it gives the same bytes on every machine and never goes through the
// x86 'long double'.
#pragma once

#include <cstdint>

namespace qov {

struct extended80 {
    uint16_t exp;
    uint16_t man[4];
};

static_assert(sizeof(extended80) == 10, "the extended real is stored as 10 bytes");

}  // namespace qov

// double -> extended: exact (every double is representable).
void dtox80(const double* source, qov::extended80* destination);
// extended -> double: rounded to nearest, ties to even; out of range gives an infinity, tiny
// values become subnormals or zero.
double x80tod(const qov::extended80* source);
