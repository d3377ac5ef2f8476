// Reading and writing the language's dates and times: default century, date order, display formats.
#pragma once

#include <cstdint>

#include "language/text/LanguageDates.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VTime;
class VDuration;
}  // namespace qov

// The process-wide default century (0: none) and pivot year (0 to 99).
int16_t GetDefaultCentury();
int16_t GetPivotYear();
// What the default century command does: a negative century counts as 0; a given pivot is taken
// modulo 100 and a non-positive one counts as 0; without a pivot it stays unchanged.
void SetDefaultCentury(int32_t century, const int32_t* pivot = nullptr);
// Both back to 0 (when the application's database closes).
void ResetDefaultCentury();

// The current task's date order (0 month-day-year, 1 day-month-year, 2 year-month-day,
// 3 month-year-day, 4 day-year-month, 5 year-day-month), from its dialect.
int16_t GetDateOrder();

// The null date is valid; otherwise month 1-12, day within the month, year 0 to 22000.
bool datevalide(const datum& date);
// Day, month and year all non-zero.
bool bonnedate(const datum& date);

// The ISO forms "YYYY-MM-DDTHH:MM:SS" and RFC 3339 date-times (read as local time); false when the
// text is neither.
bool EvalTimeDateT(const qov::VString& text, datum& date, int32_t& seconds);
// A date from text in the current date order; unreadable text gives the null date.
void EvalDate(const qov::VString& text, datum& date);
// A time in seconds from text; true when minutes and seconds were below 60 and the total fits.
bool EvalTime(const qov::VString& text, int32_t& seconds);

// A date (and a time of that day when seconds is not 0) in a date display format.
void FormatZqDate(const datum& date, int32_t seconds, int16_t format, qov::VString& text);
// A toolbox time in a date display format, read as local time or as UTC.
void FormatVTime(const qov::VTime& time, int16_t format, qov::VString& text, bool local);
// A duration in a time display format.
void FormatVDuration(const qov::VDuration& duration, int16_t format, qov::VString& text);

// The names of the display formats ("blankIfNull" after a space for 100 or more); empty for a
// format without a name. The lookups give -1 for an unknown name.
void GetDateFormatName(int16_t format, qov::VString& name);
void GetTimeFormatName(int16_t format, qov::VString& name);
int16_t FindDateFormatByName(const qov::VString& name);
int16_t FindTimeFormatByName(const qov::VString& name);

// Length-prefixed forms of the above, in the legacy code page: the reads take a string of at most
// 255 bytes; the writes give at most 80 bytes.
void evaldate(const uint8_t* string, datum& date);
bool evaltime(const uint8_t* string, int32_t& seconds);
void mystrdate(const datum& date, uint8_t* string, int16_t format);
void strtime(int32_t seconds, uint8_t* string, int16_t format);
