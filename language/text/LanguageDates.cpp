// Date arithmetic on the proleptic Gregorian calendar, in UTC days.
#include "language/text/LanguageDates.h"

#include <cmath>

namespace {

// Days from 1 January 1970 of a civil date, and back (the classic era-based algorithm, exact for
// every 16-bit year).
int64_t DatesDaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void DatesCivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y = yoe + era * 400 + (m <= 2);
}

const int64_t kDatesDay0 = DatesDaysFromCivil(1904, 1, 1);

inline int64_t DatesOrderKey(const datum& d)
{
    return int64_t(d.year) * 10000 + int64_t(d.month) * 100 + d.day;
}

inline bool DatesIsNull(const datum& d)
{
    return d.day == 0 && d.month == 0 && d.year == 0;
}

}  // namespace

double ConvertDateToDays(const datum& date)
{
    // Month and day outside their range carry over, as the calendar's UTC time would.
    int64_t year = date.year;
    int64_t month = date.month - 1;
    year += month >= 0 ? month / 12 : (month - 11) / 12;
    month = ((month % 12) + 12) % 12;
    const int64_t days = DatesDaysFromCivil(year, month + 1, 1) + (int64_t(date.day) - 1);
    return double(days - kDatesDay0);
}

void ConvertDaysToDate(double days, datum& date)
{
    date = datum{0, 0, 0};
    if (!std::isfinite(days))
        return;
    const double truncated = std::trunc(days);
    if (std::fabs(truncated) > 1e9)
        return;
    int64_t y, m, d;
    DatesCivilFromDays(kDatesDay0 + int64_t(truncated), y, m, d);
    if (y < 1 || y > 32767)
        return;
    date = datum{int16_t(d), int16_t(m), int16_t(y)};
}

void AddDaysToDate(const datum& date, double days, datum& result)
{
    if (DatesIsNull(date)) {
        result = date;
        return;
    }
    ConvertDaysToDate(ConvertDateToDays(date) + days, result);
}

bool egald(const datum& a, const datum& b)
{
    return a.day == b.day && a.month == b.month && a.year == b.year;
}

bool infd(const datum& a, const datum& b)
{
    return DatesOrderKey(a) <= DatesOrderKey(b);
}

bool supd(const datum& a, const datum& b)
{
    return DatesOrderKey(a) >= DatesOrderKey(b);
}

bool infstrictd(const datum& a, const datum& b)
{
    return DatesOrderKey(a) < DatesOrderKey(b);
}

bool supstrictd(const datum& a, const datum& b)
{
    return DatesOrderKey(a) > DatesOrderKey(b);
}
