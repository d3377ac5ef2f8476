// The date and time commands: parts of dates, date arithmetic, reading dates and times, the current
// date and time, time stamps and the default century.
#include <ctime>

#include "commands/MathStringDateCommands.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/text/Dates.h"
#include "language/text/LanguageDates.h"
#include "language/values/ValueAssign.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VTime.h"

namespace {

// The date is valid when converting it to days and back gives it again.
bool DateTimeRoundTrips(const datum& date)
{
    datum back{0, 0, 0};
    ConvertDaysToDate(ConvertDateToDays(date), back);
    return back.day == date.day && back.month == date.month && back.year == date.year;
}

// The local calendar breakdown of a point in time.
bool DateTimeLocalParts(const qov::VTime& time, std::tm& parts)
{
    const int64_t milliseconds = time.GetMilliseconds();
    std::time_t seconds = std::time_t(milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0));
    return localtime_r(&seconds, &parts) != nullptr;
}

}  // namespace

void do_jma(runtimezqLink& link)
{
    datum date;
    GetDateParam(link, 1, date);
    switch (link.fCommand) {
        case 23: returnLong(link, date.day); break;
        case 24: returnLong(link, date.month); break;
        case 25: returnLong(link, date.year); break;
        case 114: {
            if (date.day == 0 && date.month == 0 && date.year == 0) {
                returnLong(link, 2);
                break;
            }
            qov::VTime noon;
            noon.FromUTCTime(date.year, date.month, date.day, 12);
            returnLong(link, noon.GetWeekDay() + 1);
            break;
        }
        default:
            break;
    }
}
ZQ_COMMAND(do_jma, kSafe);

void do_AddtoDate(runtimezqLink& link)
{
    datum date;
    GetDateParam(link, 1, date);
    const int32_t years = GetLongParam(link, 2);
    const int32_t months = GetLongParam(link, 3);
    int32_t days = GetLongParam(link, 4);

    date.year = int16_t(date.year + years);
    if (months < 0) {
        date.year = int16_t(date.year + months / 12);
        date.month = int16_t(date.month - (-months) % 12);
        if (date.month < 1) {
            date.year = int16_t(date.year - 1);
            date.month = int16_t(date.month + 12);
        }
    } else {
        const int16_t t = int16_t(date.month + months - 1);
        date.year = int16_t(date.year + t / 12);
        date.month = int16_t(t % 12 + 1);
    }
    if (date.month == 0 || date.year == 0) {
        returnDate(link, datum{0, 0, 0});
        return;
    }
    if (date.day != 0) {
        // The last day of a shorter month: 31 January plus one month is the end of February.
        while (!DateTimeRoundTrips(date)) {
            if (date.day <= 1) {
                date.day = 1;
                break;
            }
            date.day = int16_t(date.day - 1);
        }
    } else if (days == 0) {
        returnDate(link, datum{0, 0, 0});
        return;
    } else {
        date.day = 1;
        --days;
    }
    if (days != 0) {
        datum moved{0, 0, 0};
        ConvertDaysToDate(ConvertDateToDays(date) + days, moved);
        date = moved;
    }
    returnDate(link, date);
}
ZQ_COMMAND(do_AddtoDate, kSafe);

void do_evdate(runtimezqLink& link)
{
    datum date{0, 0, 0};
    if (link.fCount >= 1) {
        StCV value;
        if (!GetArgumentValue(link, 1, *value))
            return;
        if (value->typ == kCV_Date) {
            date = value->date;
        } else if (IsAlphaKind(value->typ)) {
            qov::VString text;
            CVToString(*value, text);
            EvalDate(text, date);
            if (!datevalide(date))
                date = datum{0, 0, 0};
        } else if (value->typ != kCV_Undefined) {
            zsyntax(kErrWrongKind, link);
            return;
        }
    }
    returnDate(link, date);
}
ZQ_COMMAND(do_evdate, kSafe);

void do_totime(runtimezqLink& link)
{
    int32_t seconds = 0;
    if (link.fCount >= 1) {
        StCV value;
        if (!GetArgumentValue(link, 1, *value))
            return;
        if (value->typ == kCV_Time) {
            seconds = value->time;
        } else if (IsAlphaKind(value->typ)) {
            qov::VString text;
            CVToString(*value, text);
            EvalTime(text, seconds);
        } else if (IsNumericalKind(value->typ)) {
            CVToLong(*value, seconds, false);
        } else if (value->typ != kCV_Undefined) {
            zsyntax(kErrWrongKind, link);
            return;
        }
    }
    returnTime(link, seconds);
}
ZQ_COMMAND(do_totime, kSafe);

void do2_timestring(runtimezqLink& link)
{
    const int32_t seconds = GetTimeParam(link, 1);
    qov::VString text;
    FormatVDuration(qov::VDuration(int64_t(seconds) * 1000), 1, text);
    returnString(link, text);
}
ZQ_COMMAND(do2_timestring, kSafe);

void do_GetTime(runtimezqLink&, qov::VTime& time)
{
    // Without a server connection the host database is always local: the system's clock.
    time.FromSystemTime();
}

void do_datejour(runtimezqLink& link)
{
    qov::VTime now;
    do_GetTime(link, now);
    std::tm parts{};
    datum date{0, 0, 0};
    if (DateTimeLocalParts(now, parts))
        date = datum{int16_t(parts.tm_mday), int16_t(parts.tm_mon + 1), int16_t(parts.tm_year + 1900)};
    returnDate(link, date);
}
ZQ_COMMAND(do_datejour, kSafe);

void do_heure(runtimezqLink& link)
{
    qov::VTime now;
    do_GetTime(link, now);
    std::tm parts{};
    int32_t seconds = 0;
    if (DateTimeLocalParts(now, parts))
        seconds = parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
    returnTime(link, seconds);
}
ZQ_COMMAND(do_heure, kSafe);

void do_SetCentury(runtimezqLink& link)
{
    const int32_t century = GetLongParam(link, 1);
    if (link.fCount >= 2) {
        const int32_t pivot = GetLongParam(link, 2);
        SetDefaultCentury(century, &pivot);
    } else {
        SetDefaultCentury(century);
    }
}
ZQ_COMMAND(do_SetCentury, kMainOnly);

void do_timestamp(runtimezqLink& link)
{
    qov::VString text;
    qov::VTime::Now().GetJSONString(text);
    returnString(link, text);
}
ZQ_COMMAND(do_timestamp, kSafe);
