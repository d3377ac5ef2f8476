// Date arithmetic of the language: day numbers from 1 January 1904 and date comparisons.
#pragma once

#include "language/text/DateRecord.h"

// Whole days from 1 January 1904 (day 0) to the date, negative before.
double ConvertDateToDays(const datum& date);
// The date of a day number (truncated toward zero); before year 1 gives the null date.
void ConvertDaysToDate(double days, datum& date);
// The date days later (truncated toward zero after adding the day number); the null date stays null.
void AddDaysToDate(const datum& date, double days, datum& result);

bool egald(const datum& a, const datum& b);
bool infd(const datum& a, const datum& b);        // a <= b
bool supd(const datum& a, const datum& b);        // a >= b
bool infstrictd(const datum& a, const datum& b);  // a < b
bool supstrictd(const datum& a, const datum& b);  // a > b
