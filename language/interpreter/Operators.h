// The binary operators of the language, applied to two values of any kinds.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"
#include "language/values/ZqErrorNumbers.h"

class VDBLanguageContext;

// Operator codes, as in operator tokens.
enum : uint8_t {
    kOperPlus = 0,
    kOperMinus = 1,
    kOperDivide = 2,
    kOperMultiply = 3,
    kOperLess = 4,
    kOperGreater = 5,
    kOperEqual = 6,
    kOperNotEqual = 7,
    kOperAnd = 8,
    kOperOr = 9,
    kOperPower = 10,
    kOperLessOrEqual = 11,
    kOperGreaterOrEqual = 12,
    kOperPlusMinus = 13,
    kOperScaleHorizontal = 14,
    kOperScaleVertical = 15,
    kOperIntegerDivide = 16,
    kOperModulo = 17,
    kOperXor = 18,
    kOperTilde = 19,
    kOperShiftRight = 20,
    kOperShiftLeft = 21,
    kOperBitSet = 22,
    kOperBitClear = 23,
    kOperBitTest = 24,
};

// Applies operator to left and right into result (which must be empty on entry: the caller frees
// it with effcv afterwards; an error leaves it undefined or partly set). With negateRight the
// right value is negated in place first. context gives the comparison tolerance and the Unicode
// mode of its root; none means the defaults (1e-6, legacy strings). Returns 0 or the language
// error (kErrOperator..., kErrMemory).
int16_t do_oper(champvar& left, champvar& right, uint8_t op, champvar& result, bool negateRight,
                VDBLanguageContext* context);

// Two long integers under an operator that the evaluator meets most (arithmetic with 32-bit
// wrap-around, "/" as a real, integer division and "%" giving 0 for a divisor of 0, comparisons,
// bitwise and, or, xor): what the operator table gives, into result. False, result untouched, for any other
// operator.
inline bool do_oper_longs(int32_t l, int32_t r, uint8_t op, champvar& result)
{
    const uint32_t ul = uint32_t(l), ur = uint32_t(r);
    uint32_t whole;
    bool answer;
    switch (op) {
        case kOperPlus: whole = ul + ur; break;
        case kOperMinus: whole = ul - ur; break;
        case kOperMultiply: whole = ul * ur; break;
        case kOperAnd: whole = ul & ur; break;
        case kOperOr: whole = ul | ur; break;
        case kOperXor: whole = ul ^ ur; break;
        case kOperIntegerDivide: whole = r == 0 ? 0 : uint32_t(int64_t(l) / r); break;
        case kOperModulo: whole = r == 0 ? 0 : uint32_t(int64_t(l) % r); break;
        case kOperDivide:
            result.typ = kCV_Real;
            result.real = double(l) / double(r);
            return true;
        case kOperLess: answer = l < r; goto comparison;
        case kOperGreater: answer = l > r; goto comparison;
        case kOperEqual: answer = l == r; goto comparison;
        case kOperNotEqual: answer = l != r; goto comparison;
        case kOperLessOrEqual: answer = l <= r; goto comparison;
        case kOperGreaterOrEqual: answer = l >= r; goto comparison;
        default: return false;
    }
    result.typ = kCV_LongInt;
    result.longint = int32_t(whole);
    return true;
comparison:
    result.typ = kCV_Boolean;
    result.boolean = answer ? 1 : 0;
    return true;
}

// The remainder of two reals as "%" gives it: both rounded to long integers first; 0 for a
// divisor of 0 or -1.
double OperRealModulo(double l, double r);

// target := target + right, done in place when target is a Unicode text whose buffer no one else
// shares (so that a loop of appends stays linear). The result is what do_oper would give and
// the assignment would store; false when the case is not one it takes (the caller then goes
// through do_oper and the assignment).
bool do_oper_append_in_place(champvar& target, const champvar& right, VDBLanguageContext* context);
