// The date record of the language.
#pragma once

#include <cstdint>

// A date: day, month, year (all 0: the null date).
struct datum {
    int16_t day;
    int16_t month;
    int16_t year;
};
