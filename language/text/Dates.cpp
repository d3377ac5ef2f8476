// Dates and times read from text and written in the language's display formats. Calendar parts come
// from the toolbox time; the system date and time forms and the date order come from ICU for the
// current task's dialect; local time follows the process's time zone (TZ).
#include "language/text/Dates.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "language/text/LegacyCodePage.h"
#include "language/text/LegacyInterface.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/values/VTime.h"

using qov::UniChar;
using qov::VString;
using qov::VIndex;

namespace {

std::atomic<int16_t> sDatesDefaultCentury{0};
std::atomic<int16_t> sDatesPivotYear{0};

struct DatesLocaleInfo {
    int16_t order = 0;
    UniChar separator = '/';
};

std::mutex sDatesLocaleMutex;
std::map<qov::DialectCode, DatesLocaleInfo> sDatesLocaleCache;

icu::Locale DatesCurrentLocale()
{
    qov::VIntlMgr* intl = qov::VIntlMgr::GetCurrent();
    const qov::DialectCode dialect = intl != nullptr ? intl->GetDialectCode() : qov::DialectCode(1033);
    const std::string tag = qov::VIntlMgr::GetBCP47LanguageCode(dialect).ToUTF8();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(tag.empty() ? "en-US" : tag, status);
    if (U_FAILURE(status))
        return icu::Locale::getUS();
    return locale;
}

// The order of the day, month and year fields and the first separator of the locale's short date
// pattern.
DatesLocaleInfo DatesReadLocaleInfo(const icu::Locale& locale)
{
    DatesLocaleInfo info;
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (simple == nullptr)
        return info;
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    std::string fields;
    bool quoted = false;
    bool separatorFound = false;
    for (int32_t i = 0; i < pattern.length(); ++i) {
        const UniChar c = pattern.charAt(i);
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        const char field = c == 'y' || c == 'Y' || c == 'u' ? 'y' : c == 'M' || c == 'L' ? 'M' : c == 'd' ? 'd' : 0;
        if (field != 0) {
            if (fields.find(field) == std::string::npos)
                fields.push_back(field);
        } else if (!separatorFound && !fields.empty() && c != ' ' && !u_isalpha(c)) {
            info.separator = c;
            separatorFound = true;
        }
    }
    static const char* const kOrders[6] = {"Mdy", "dMy", "yMd", "Myd", "dyM", "ydM"};
    for (int16_t i = 0; i < 6; ++i) {
        if (fields == kOrders[i])
            info.order = i;
    }
    return info;
}

DatesLocaleInfo DatesGetLocaleInfo()
{
    qov::VIntlMgr* intl = qov::VIntlMgr::GetCurrent();
    const qov::DialectCode dialect = intl != nullptr ? intl->GetDialectCode() : qov::DialectCode(1033);
    {
        std::lock_guard<std::mutex> lock(sDatesLocaleMutex);
        auto found = sDatesLocaleCache.find(dialect);
        if (found != sDatesLocaleCache.end())
            return found->second;
    }
    const DatesLocaleInfo info = DatesReadLocaleInfo(DatesCurrentLocale());
    std::lock_guard<std::mutex> lock(sDatesLocaleMutex);
    sDatesLocaleCache[dialect] = info;
    return info;
}

int DatesDigitValue(UniChar c)
{
    return u_isdigit(c) ? u_charDigitValue(c) : -1;
}

// Reads up to max numbers separated by runs of non-digits, starting at the first digit. Numbers are
// capped so that an absurd run of digits cannot overflow.
int DatesReadNumbers(const VString& text, int64_t* numbers, int max)
{
    const UniChar* p = text.GetCPointer();
    const VIndex length = text.GetLength();
    VIndex i = 0;
    while (i < length && DatesDigitValue(p[i]) < 0)
        ++i;
    int count = 0;
    while (i < length && count < max) {
        int64_t value = 0;
        while (i < length && DatesDigitValue(p[i]) >= 0) {
            if (value < 100000000000LL)
                value = value * 10 + DatesDigitValue(p[i]);
            ++i;
        }
        numbers[count++] = value;
        while (i < length && DatesDigitValue(p[i]) < 0)
            ++i;
    }
    return count;
}

bool DatesIsNullDate(const datum& d)
{
    return d.day == 0 && d.month == 0 && d.year == 0;
}

bool DatesContainsChar(const VString& text, UniChar a, UniChar b)
{
    for (UniChar c : text.View()) {
        if (c == a || c == b)
            return true;
    }
    return false;
}

// Calendar parts of a point in time, local or UTC; the offset from UTC in milliseconds.
struct DatesParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, weekDay = 0;
    int64_t offsetMs = 0;
};

DatesParts DatesBreakTime(const qov::VTime& time, bool local)
{
    DatesParts parts;
    const int64_t ms = time.GetMilliseconds();
    if (local) {
        const time_t seconds = time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
        struct tm tm {};
        if (localtime_r(&seconds, &tm) != nullptr) {
            parts.year = tm.tm_year + 1900;
            parts.month = tm.tm_mon + 1;
            parts.day = tm.tm_mday;
            parts.hour = tm.tm_hour;
            parts.minute = tm.tm_min;
            parts.second = tm.tm_sec;
            parts.weekDay = tm.tm_wday;
            parts.offsetMs = int64_t(tm.tm_gmtoff) * 1000;
            return parts;
        }
    }
    qov::sWORD y, mo, d, h, mi, s, mil;
    time.GetUTCTime(y, mo, d, h, mi, s, mil);
    parts.year = y;
    parts.month = mo;
    parts.day = d;
    parts.hour = h;
    parts.minute = mi;
    parts.second = s;
    parts.weekDay = time.GetWeekDay();
    return parts;
}

// The local time of a calendar date at a time of day (mktime normalises out-of-range parts).
qov::VTime DatesLocalTime(int year, int month, int day, int64_t seconds)
{
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_isdst = -1;
    const time_t midnight = mktime(&tm);
    return qov::VTime((int64_t(midnight) + seconds) * 1000);
}

void DatesAppendPadded(VString& text, int64_t value, int width)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, (long long) value);
    text.AppendCString(buffer);
}

// Day, month and year joined in the date order; an order above 5 gives the empty text.
void DatesJoinNumeric(const VString& day, const VString& month, const VString& year, VString& text)
{
    const DatesLocaleInfo info = DatesGetLocaleInfo();
    const VString* parts[3] = {nullptr, nullptr, nullptr};
    switch (info.order) {
        case 0: parts[0] = &month; parts[1] = &day; parts[2] = &year; break;
        case 1: parts[0] = &day; parts[1] = &month; parts[2] = &year; break;
        case 2: parts[0] = &year; parts[1] = &month; parts[2] = &day; break;
        case 3: parts[0] = &month; parts[1] = &year; parts[2] = &day; break;
        case 4: parts[0] = &day; parts[1] = &year; parts[2] = &month; break;
        case 5: parts[0] = &year; parts[1] = &day; parts[2] = &month; break;
        default: text.Clear(); return;
    }
    text.Clear();
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            text.AppendUniChar(info.separator);
        text.AppendString(*parts[i]);
    }
}

void DatesCenturyBase(int& base, int& pivot)
{
    const int16_t century = GetDefaultCentury();
    if (century == 0) {
        base = 1900;
        pivot = 30;
    } else {
        base = century * 100;
        pivot = GetPivotYear();
    }
}

void DatesFormatNumeric(const DatesParts& parts, bool fullYear, VString& text)
{
    VString day, month, year;
    DatesAppendPadded(day, parts.day, 2);
    DatesAppendPadded(month, parts.month, 2);
    int base, pivot;
    DatesCenturyBase(base, pivot);
    if (!fullYear && parts.year >= base + pivot && parts.year < base + pivot + 100)
        DatesAppendPadded(year, parts.year % 100, 2);
    else
        year.AppendLong(parts.year);
    DatesJoinNumeric(day, month, year, text);
}

std::unique_ptr<icu::TimeZone> DatesZone(const DatesParts& parts, bool local)
{
    if (!local)
        return std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone());
    return std::make_unique<icu::SimpleTimeZone>(int32_t(parts.offsetMs), icu::UnicodeString(u"Local"));
}

void DatesFormatWithICU(icu::DateFormat* format, const qov::VTime& time, const DatesParts& parts, bool local, VString& text)
{
    text.Clear();
    if (format == nullptr)
        return;
    format->adoptTimeZone(DatesZone(parts, local).release());
    icu::UnicodeString out;
    format->format(UDate(time.GetMilliseconds()), out);
    text.FromUniChars(reinterpret_cast<const UniChar*>(out.getBuffer()), out.length());
}

// A localized date pattern: runs of M (three or more: the month name from the keys), d, y; text in
// quotes and every other character copied.
void DatesFormatPattern(const VString& pattern, const char* monthKey, const DatesParts& parts, VString& text)
{
    text.Clear();
    const std::u16string_view p = pattern.View();
    size_t i = 0;
    while (i < p.size()) {
        const UniChar c = p[i];
        if (c == '\'') {
            size_t j = i + 1;
            while (j < p.size() && p[j] != '\'')
                text.AppendUniChar(p[j++]);
            if (j == i + 1 && j < p.size())
                text.AppendUniChar('\'');
            i = j + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < p.size() && p[i + run] == c)
            ++run;
        if (c == 'M') {
            if (run >= 3) {
                VString key(monthKey), name;
                key.AppendLong(parts.month);
                gs(key, name);
                text.AppendString(name);
            } else {
                DatesAppendPadded(text, parts.month, int(run));
            }
        } else if (c == 'd') {
            DatesAppendPadded(text, parts.day, int(run));
        } else if (c == 'y') {
            if (run == 2)
                DatesAppendPadded(text, parts.year % 100, 2);
            else
                DatesAppendPadded(text, parts.year, int(run));
        } else {
            for (size_t k = 0; k < run; ++k)
                text.AppendUniChar(c);
        }
        i += run;
    }
}

void DatesFormatNullDate(int16_t format, VString& text)
{
    text.Clear();
    if (format <= 6) {
        DatesJoinNumeric(VString("00"), VString("00"), VString("00"), text);
    } else if (format == 7 || format == 15) {
        DatesJoinNumeric(VString("00"), VString("00"), VString("0000"), text);
    } else if (format == 8) {
        text = "0000-00-00T00:00:00";
    } else if (format == 9) {
        text = "0000-00-00T00:00:00Z";
    } else if (format == 10) {
        text = "Sun, 00 0000 00:00:00 GMT";
    }
}

int32_t DatesWordItem(int64_t count, int32_t singular)
{
    return count <= 1 ? singular : singular + 3;
}

void DatesAppendWord(VString& text, int32_t item)
{
    VString word;
    gs(word, 149, item);
    text.AppendString(word);
}

const char* const kDatesDateNames[] = {"", "systemShort", "systemMedium", "systemLong", "shortCentury", "long",
                                       "abbreviated", "short", "iso8601"};
const char* const kDatesTimeNames[] = {"", "hh_mm_ss", "hh_mm", "HH_MM_SS", "HH_MM", "hh_mm_am", "mm_ss", "MM_SS",
                                       "iso8601", "systemShort", "systemMedium", "systemLong"};

void DatesFormatName(const char* const* names, int16_t count, int16_t format, VString& name)
{
    name.Clear();
    const bool blank = format >= 100;
    const int16_t base = blank ? int16_t(format - 100) : format;
    if (base < 0 || base >= count || names[base][0] == 0)
        return;
    name = names[base];
    if (blank)
        name.AppendCString(" blankIfNull");
}

int16_t DatesFindName(const char* const* names, int16_t count, const VString& name)
{
    VString base(name);
    int16_t offset = 0;
    const VString suffix(" blankIfNull");
    if (base.GetLength() > suffix.GetLength() && base.View().ends_with(suffix.View())) {
        base.Truncate(base.GetLength() - suffix.GetLength());
        offset = 100;
    }
    for (int16_t i = 1; i < count; ++i) {
        if (base.EqualToStringRaw(VString(names[i])))
            return int16_t(i + offset);
    }
    return -1;
}

}  // namespace

int16_t GetDefaultCentury()
{
    return sDatesDefaultCentury.load();
}

int16_t GetPivotYear()
{
    return sDatesPivotYear.load();
}

void SetDefaultCentury(int32_t century, const int32_t* pivot)
{
    sDatesDefaultCentury.store(int16_t(century < 0 ? 0 : (century > 32767 ? 32767 : century)));
    if (pivot != nullptr) {
        const int32_t p = *pivot % 100;
        sDatesPivotYear.store(int16_t(p <= 0 ? 0 : p));
    }
}

void ResetDefaultCentury()
{
    sDatesDefaultCentury.store(0);
    sDatesPivotYear.store(0);
}

int16_t GetDateOrder()
{
    return DatesGetLocaleInfo().order;
}

bool datevalide(const datum& date)
{
    if (DatesIsNullDate(date))
        return true;
    if (date.month < 1 || date.month > 12 || date.year < 0 || date.year > 22000)
        return false;
    static const int16_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int16_t last = kDays[date.month - 1];
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    if (date.month == 2 && leap)
        last = 29;
    return date.day >= 1 && date.day <= last;
}

bool bonnedate(const datum& date)
{
    return date.day != 0 && date.month != 0 && date.year != 0;
}

bool EvalTimeDateT(const VString& text, datum& date, int32_t& seconds)
{
    const VIndex length = text.GetLength();
    if (length <= 18)
        return false;
    const UniChar* p = text.GetCPointer();
    if (p[10] != 'T' || p[4] != '-' || p[7] != '-' || p[13] != ':' || p[16] != ':')
        return false;
    if (length == 19) {
        int values[6] = {0, 0, 0, 0, 0, 0};
        const int starts[6] = {0, 5, 8, 11, 14, 17};
        const int widths[6] = {4, 2, 2, 2, 2, 2};
        for (int f = 0; f < 6; ++f) {
            for (int k = 0; k < widths[f]; ++k) {
                const UniChar c = p[starts[f] + k];
                if (c < '0' || c > '9')
                    return false;
                values[f] = values[f] * 10 + (c - '0');
            }
        }
        date = datum{int16_t(values[2]), int16_t(values[1]), int16_t(values[0])};
        seconds = values[3] * 3600 + values[4] * 60 + values[5];
        return true;
    }
    qov::VTime time;
    if (!time.FromXMLString(text))
        return false;
    const DatesParts parts = DatesBreakTime(time, true);
    date = datum{int16_t(parts.day), int16_t(parts.month), int16_t(parts.year)};
    seconds = parts.hour * 3600 + parts.minute * 60 + parts.second;
    return true;
}

void EvalDate(const VString& text, datum& date)
{
    int32_t seconds = 0;
    if (EvalTimeDateT(text, date, seconds))
        return;
    date = datum{0, 0, 0};
    int64_t n[3];
    if (DatesReadNumbers(text, n, 3) < 3)
        return;
    int64_t day, month, year;
    switch (GetDateOrder()) {
        case 1: day = n[0]; month = n[1]; year = n[2]; break;
        case 2: year = n[0]; month = n[1]; day = n[2]; break;
        case 3: month = n[0]; year = n[1]; day = n[2]; break;
        case 4: day = n[0]; year = n[1]; month = n[2]; break;
        case 5: year = n[0]; day = n[1]; month = n[2]; break;
        default: month = n[0]; day = n[1]; year = n[2]; break;
    }
    if (year < 100) {
        if (day == 0 && month == 0 && year == 0)
            return;
        int base, pivot;
        DatesCenturyBase(base, pivot);
        year = year < pivot ? base + 100 + year : base + year;
    }
    // Parts beyond 16 bits cannot be held: such a text is unreadable.
    if (day <= 0 || month <= 0 || year < 0 || day > 32767 || month > 32767 || year > 32767)
        return;
    date = datum{int16_t(day), int16_t(month), int16_t(year)};
}

bool EvalTime(const VString& text, int32_t& seconds)
{
    datum date{};
    if (EvalTimeDateT(text, date, seconds))
        return true;
    VString marker;
    gs(marker, 149, 10);
    bool afternoon = !marker.IsEmpty() && text.Find(marker) > 0;
    if (!afternoon)
        afternoon = DatesContainsChar(text, 'p', 'P');
    const int64_t twelve = DatesContainsChar(text, 'a', 'A') ? 0 : 12;
    int64_t n[3] = {0, 0, 0};
    const int count = DatesReadNumbers(text, n, 3);
    int64_t hours = n[0];
    if (count == 0)
        hours = afternoon ? 12 : 0;
    else if (hours == 12)
        hours = twelve;
    else if (hours < 12 && afternoon)
        hours += 12;
    const int64_t total = hours * 3600 + n[1] * 60 + n[2];
    const bool fits = total <= INT32_MAX;
    seconds = fits ? int32_t(total) : 0;
    return fits && n[1] < 60 && n[2] < 60;
}

void FormatZqDate(const datum& date, int32_t seconds, int16_t format, VString& text)
{
    const bool blank = format >= 100;
    const int16_t base = blank ? int16_t(format - 100) : format;
    if (date.month == 0 || date.day == 0) {
        if (blank)
            text.Clear();
        else
            DatesFormatNullDate(base, text);
        return;
    }
    if (seconds >= 1 && seconds <= 86399) {
        FormatVTime(DatesLocalTime(date.year, date.month, date.day, seconds), base, text, true);
    } else if (seconds != 0) {
        FormatVTime(DatesLocalTime(date.year, date.month, date.day, seconds), base, text, true);
    } else if (base == 8 || base == 9 || base == 10) {
        FormatVTime(DatesLocalTime(date.year, date.month, date.day, 0), base, text, true);
    } else {
        qov::VTime midnight;
        midnight.FromUTCTime(date.year, date.month, date.day);
        FormatVTime(midnight, base, text, false);
    }
}

void FormatVTime(const qov::VTime& time, int16_t format, VString& text, bool local)
{
    const int16_t base = format >= 100 ? int16_t(format - 100) : format;
    text.Clear();
    const DatesParts parts = DatesBreakTime(time, local);
    switch (base) {
        case 0:
        case 4:
            DatesFormatNumeric(parts, false, text);
            break;
        case 7:
        case 15:
            DatesFormatNumeric(parts, true, text);
            break;
        case 1:
        case 2:
        case 3: {
            const icu::DateFormat::EStyle style =
                base == 1 ? icu::DateFormat::kShort : base == 2 ? icu::DateFormat::kMedium : icu::DateFormat::kLong;
            std::unique_ptr<icu::DateFormat> df(icu::DateFormat::createDateInstance(style, DatesCurrentLocale()));
            DatesFormatWithICU(df.get(), time, parts, local, text);
            break;
        }
        case 5:
        case 6: {
            VString pattern;
            const VString fallback(base == 5 ? "MMMM d,y" : "MMM d,y");
            gs(VString(base == 5 ? "DateFormatLong" : "DateFormatAbbreviated"), pattern, &fallback);
            if (pattern.IsEmpty())
                pattern = fallback;
            DatesFormatPattern(pattern, base == 5 ? "Month" : "MonthAbbreviated", parts, text);
            break;
        }
        case 8:
        case 9: {
            const DatesParts p = base == 9 ? DatesBreakTime(time, false) : parts;
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%s", p.year, p.month, p.day, p.hour,
                          p.minute, p.second, base == 9 ? "Z" : "");
            text = buffer;
            break;
        }
        case 10: {
            static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
            static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
            const DatesParts p = DatesBreakTime(time, false);
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[p.weekDay % 7], p.day,
                          kMonths[(p.month + 11) % 12], p.year, p.hour, p.minute, p.second);
            text = buffer;
            break;
        }
        default:
            break;
    }
}

void FormatVDuration(const qov::VDuration& duration, int16_t format, VString& text)
{
    const bool blank = format >= 100;
    const int16_t base = blank ? int16_t(format - 100) : format;
    const int64_t ms = duration.ConvertToMilliseconds();
    text.Clear();
    if (blank && ms == 0)
        return;
    if (base >= 9 && base <= 11) {
        if (ms == 0) {
            text = "00:00:00";
            return;
        }
        const qov::VTime now = qov::VTime::Now();
        const DatesParts today = DatesBreakTime(now, true);
        qov::VTime time = DatesLocalTime(today.year, today.month, today.day, 0);
        time.AddMilliseconds(ms);
        const icu::DateFormat::EStyle style =
            base == 9 ? icu::DateFormat::kShort : base == 10 ? icu::DateFormat::kMedium : icu::DateFormat::kLong;
        std::unique_ptr<icu::DateFormat> df(icu::DateFormat::createTimeInstance(style, DatesCurrentLocale()));
        DatesFormatWithICU(df.get(), time, DatesBreakTime(time, true), true, text);
        return;
    }
    const bool negative = ms < 0;
    const int64_t totalSeconds = (negative ? -(ms / 1000) : ms / 1000);
    const int64_t hours = totalSeconds / 3600;
    const int64_t minutes = (totalSeconds % 3600) / 60;
    const int64_t seconds = totalSeconds % 60;
    if (negative)
        text.AppendUniChar('-');
    char buffer[96];
    switch (base) {
        case 2:
            std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", (long long) hours, (long long) minutes);
            text.AppendCString(buffer);
            break;
        case 3:
        case 4:
            text.AppendLong8(hours);
            DatesAppendWord(text, DatesWordItem(hours, 1));
            text.AppendLong8(minutes);
            DatesAppendWord(text, DatesWordItem(minutes, 2));
            if (base == 3) {
                text.AppendLong8(seconds);
                DatesAppendWord(text, DatesWordItem(seconds, 3));
            }
            break;
        case 5: {
            const int64_t h = hours % 24;
            const int64_t h12 = (h == 0 || h == 12) ? 12 : h % 12;
            std::snprintf(buffer, sizeof buffer, "%lld:%02lld", (long long) h12, (long long) minutes);
            text.AppendCString(buffer);
            DatesAppendWord(text, h > 11 ? 9 : 8);
            break;
        }
        case 6:
            std::snprintf(buffer, sizeof buffer, "%lld:%02lld", (long long) (hours * 60 + minutes), (long long) seconds);
            text.AppendCString(buffer);
            break;
        case 7:
            text.AppendLong8(hours * 60 + minutes);
            DatesAppendWord(text, DatesWordItem(hours * 60 + minutes, 2));
            text.AppendLong8(seconds);
            DatesAppendWord(text, DatesWordItem(seconds, 3));
            break;
        case 8:
            std::snprintf(buffer, sizeof buffer, "0000-00-00T%02lld:%02lld:%02lld", (long long) (hours % 24),
                          (long long) minutes, (long long) seconds);
            text.AppendCString(buffer);
            break;
        case 12:
            if (hours != 0)
                std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", (long long) hours, (long long) minutes,
                              (long long) seconds);
            else if (minutes != 0)
                std::snprintf(buffer, sizeof buffer, "%lld:%02lld", (long long) minutes, (long long) seconds);
            else
                std::snprintf(buffer, sizeof buffer, "%lld", (long long) seconds);
            text.AppendCString(buffer);
            break;
        default:
            std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", (long long) hours, (long long) minutes,
                          (long long) seconds);
            text.AppendCString(buffer);
            break;
    }
}

void GetDateFormatName(int16_t format, VString& name)
{
    DatesFormatName(kDatesDateNames, int16_t(std::size(kDatesDateNames)), format, name);
}

void GetTimeFormatName(int16_t format, VString& name)
{
    DatesFormatName(kDatesTimeNames, int16_t(std::size(kDatesTimeNames)), format, name);
}

int16_t FindDateFormatByName(const VString& name)
{
    return DatesFindName(kDatesDateNames, int16_t(std::size(kDatesDateNames)), name);
}

int16_t FindTimeFormatByName(const VString& name)
{
    return DatesFindName(kDatesTimeNames, int16_t(std::size(kDatesTimeNames)), name);
}

// ---------------------------------------------------------------------------------------------
// Length-prefixed forms

namespace {
constexpr int32_t kDatesPStringSize = 81;  // a length byte and at most 80 bytes

VString DatesFromPString(const uint8_t* string)
{
    VString text;
    if (string != nullptr && !MacStringToVString(string + 1, string[0], text))
        text.Clear();
    return text;
}
}  // namespace

void evaldate(const uint8_t* string, datum& date)
{
    EvalDate(DatesFromPString(string), date);
}

bool evaltime(const uint8_t* string, int32_t& seconds)
{
    return EvalTime(DatesFromPString(string), seconds);
}

void mystrdate(const datum& date, uint8_t* string, int16_t format)
{
    VString text;
    FormatZqDate(date, 0, format, text);
    VStringToMacPString(text, string, kDatesPStringSize);
}

void strtime(int32_t seconds, uint8_t* string, int16_t format)
{
    VString text;
    FormatVDuration(qov::VDuration(int64_t(seconds) * 1000), format, text);
    VStringToMacPString(text, string, kDatesPStringSize);
}
