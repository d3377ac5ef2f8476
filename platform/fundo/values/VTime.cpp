#include "platform/fundo/values/VTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VXMLNumbers.h"

namespace qov {

namespace {

constexpr sLONG8 kTimeMsPerDay = 86400000LL;

// Days since 1970-01-01 of a proleptic Gregorian date, and back (after H. Hinnant's civil calendar
// algorithms: exact for every year, negative ones included).
constexpr sLONG8 TimeDaysFromCivil(sLONG8 y, sLONG8 m, sLONG8 d)
{
    y -= m <= 2;
    sLONG8 era = (y >= 0 ? y : y - 399) / 400;
    sLONG8 yoe = y - era * 400;
    sLONG8 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    sLONG8 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void TimeCivilFromDays(sLONG8 z, sLONG8& y, sLONG8& m, sLONG8& d)
{
    z += 719468;
    sLONG8 era = (z >= 0 ? z : z - 146096) / 146097;
    sLONG8 doe = z - era * 146097;
    sLONG8 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    sLONG8 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    sLONG8 mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

sLONG8 TimeFloorDiv(sLONG8 a, sLONG8 b)
{
    sLONG8 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The instants whose calendar parts fit the 16-bit year of GetUTCTime.
constexpr sLONG8 kTimeFirstMs = TimeDaysFromCivil(-32768, 1, 1) * kTimeMsPerDay;
constexpr sLONG8 kTimeLastMs = TimeDaysFromCivil(32768, 1, 1) * kTimeMsPerDay - 1;

// Millisecond arithmetic that stops at the ends of the 64-bit range instead of wrapping.
sLONG8 TimeSaturatedAdd(sLONG8 a, sLONG8 b)
{
    sLONG8 sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<sLONG8>::max() : std::numeric_limits<sLONG8>::min();
    return sum;
}

sLONG8 TimeSaturatedSub(sLONG8 a, sLONG8 b)
{
    sLONG8 difference;
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<sLONG8>::max() : std::numeric_limits<sLONG8>::min();
    return difference;
}

sLONG8 TimeSaturatedMul(sLONG8 a, sLONG8 b)
{
    sLONG8 product;
    if (__builtin_mul_overflow(a, b, &product))
        return (a < 0) != (b < 0) ? std::numeric_limits<sLONG8>::min() : std::numeric_limits<sLONG8>::max();
    return product;
}

// Durations and times are both a count of milliseconds: they take other values, compare and read
// from streams alike. A null value gives null, a text is parsed, a real rounded, and any other
// kind (the same kind included) gives its 64-bit number.
void TimeCountFromValue(VValueSingle& ioTarget, const VValueSingle& inValue)
{
    if (&inValue == &ioTarget)
        return;
    if (inValue.IsNull()) {
        ioTarget.SetNull(true);
        return;
    }
    switch (inValue.GetValueKind()) {
        case VK_STRING:
            ioTarget.FromString(static_cast<const VString&>(inValue));
            break;
        case VK_REAL:
        case VK_FLOAT:
            ioTarget.FromReal(inValue.GetReal());
            break;
        default:
            ioTarget.FromLong8(inValue.GetLong8());
            break;
    }
}

// As a 32-bit number: counts beyond its range stop at its ends.
sLONG TimeCountToLong(sLONG8 inCount)
{
    return sLONG(std::clamp<sLONG8>(inCount, -sLONG8(MaxLongInt) - 1, MaxLongInt));
}

CompareResult TimeCompareCounts(sLONG8 inA, sLONG8 inB)
{
    return inA < inB ? CR_SMALLER : (inA > inB ? CR_BIGGER : CR_EQUAL);
}

VError TimeReadCount(VValueSingle& ioTarget, VStream* ioStream)
{
    sLONG8 value = ioStream->GetLong8();
    VError err = ioStream->GetError();
    if (err == VE_OK)
        ioTarget.FromLong8(value);
    return err;
}

bool TimeReadDigits(std::string_view text, size_t& pos, size_t count, sLONG8& out)
{
    if (pos + count > text.size())
        return false;
    sLONG8 value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    out = value;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// VDuration

sLONG VDuration::GetLong() const
{
    return TimeCountToLong(fMilliseconds);
}

void VDuration::FromNbSeconds(sLONG8 inSeconds)
{
    FromNbMilliseconds(TimeSaturatedMul(inSeconds, 1000));
}

void VDuration::AddMilliseconds(sLONG8 inMilliseconds)
{
    FromNbMilliseconds(TimeSaturatedAdd(fMilliseconds, inMilliseconds));
}

void VDuration::GetString(VString& outString) const
{
    outString.FromLong8(fMilliseconds);
}

void VDuration::GetXMLString(VString& outString, XMLStringOptions inOptions) const
{
    if ((inOptions & XSO_Duration_ISO) == 0) {
        GetString(outString);
        return;
    }
    // P[n]DT[n]H[n]M[n.nnn]S; zero is "PT0S".
    uLONG8 ms = fMilliseconds < 0 ? uLONG8(0) - uLONG8(fMilliseconds) : uLONG8(fMilliseconds);
    uLONG8 days = ms / 86400000ULL, hours = ms / 3600000ULL % 24, minutes = ms / 60000ULL % 60, seconds = ms / 1000 % 60,
           millis = ms % 1000;
    std::string text = fMilliseconds < 0 ? "-P" : "P";
    if (days)
        text += std::to_string(days) + "D";
    text += "T";
    if (hours)
        text += std::to_string(hours) + "H";
    if (minutes)
        text += std::to_string(minutes) + "M";
    if (seconds || millis || (!days && !hours && !minutes)) {
        text += std::to_string(seconds);
        if (millis) {
            char frac[8];
            std::snprintf(frac, sizeof(frac), ".%03u", unsigned(millis));
            text += frac;
        }
        text += "S";
    }
    if (text.back() == 'T')
        text.pop_back();
    outString.FromUTF8(text);
}

bool VDuration::FromXMLString(const VString& inString)
{
    std::string utf8 = inString.ToUTF8();
    std::string_view text = XMLNumbers::TrimBlanks(utf8);
    sLONG8 plain = 0;
    if (XMLNumbers::ParseInteger(text, plain)) {
        FromNbMilliseconds(plain);
        return true;
    }
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.size() < 2 || text[0] != 'P')
        return false;
    text.remove_prefix(1);
    // Units in order: years and months are taken as 365 and 30 days, as the XML schema leaves them open.
    Real total = 0;
    bool inTime = false, any = false;
    while (!text.empty()) {
        if (text[0] == 'T') {
            if (inTime)
                return false;
            inTime = true;
            text.remove_prefix(1);
            continue;
        }
        size_t i = 0;
        while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
            ++i;
        if (i == 0 || i == text.size())
            return false;
        Real number = 0;
        if (!XMLNumbers::ParseReal(text.substr(0, i), false, number))
            return false;
        char unit = text[i];
        Real factor = 0;
        if (!inTime && unit == 'Y')
            factor = 365.0 * 86400000.0;
        else if (!inTime && unit == 'M')
            factor = 30.0 * 86400000.0;
        else if (!inTime && unit == 'W')
            factor = 7.0 * 86400000.0;
        else if (!inTime && unit == 'D')
            factor = 86400000.0;
        else if (inTime && unit == 'H')
            factor = 3600000.0;
        else if (inTime && unit == 'M')
            factor = 60000.0;
        else if (inTime && unit == 'S')
            factor = 1000.0;
        else
            return false;
        total += number * factor;
        any = true;
        text.remove_prefix(i + 1);
    }
    if (!any)
        return false;
    FromNbMilliseconds(XMLNumbers::RealToLong8(std::llround(negative ? -total : total)));
    return true;
}

void VDuration::FromReal(Real inValue)
{
    FromNbMilliseconds(XMLNumbers::RealToLong8(inValue));
}

void VDuration::FromString(const VString& inString)
{
    if (!FromXMLString(inString))
        FromNbMilliseconds(inString.GetLong8());
}

void VDuration::FromValue(const VValueSingle& inValue)
{
    TimeCountFromValue(*this, inValue);
}

CompareResult VDuration::CompareToSameKind(const VValueSingle& inValue, bool inDiacritical) const
{
    return TimeCompareCounts(fMilliseconds, static_cast<const VDuration&>(inValue).fMilliseconds);
}

VError VDuration::WriteToStream(VStream* ioStream, sLONG inParam) const
{
    return ioStream->PutLong8(fMilliseconds);
}

VError VDuration::ReadFromStream(VStream* ioStream, sLONG inParam)
{
    return TimeReadCount(*this, ioStream);
}

// ---------------------------------------------------------------------------------------------
// VTime

void VTime::FromUTCTime(sWORD inYear, sWORD inMonth, sWORD inDay, sWORD inHour, sWORD inMinute, sWORD inSecond,
                        sWORD inMillisecond)
{
    // Months out of 1..12 carry into the year; days, hours and the rest carry through the count itself.
    sLONG8 month0 = sLONG8(inMonth) - 1;
    sLONG8 year = sLONG8(inYear) + TimeFloorDiv(month0, 12);
    month0 -= TimeFloorDiv(month0, 12) * 12;
    sLONG8 days = TimeDaysFromCivil(year, month0 + 1, 1) + sLONG8(inDay) - 1;
    FromMilliseconds(days * kTimeMsPerDay + sLONG8(inHour) * 3600000LL + sLONG8(inMinute) * 60000LL +
                     sLONG8(inSecond) * 1000LL + sLONG8(inMillisecond));
}

void VTime::GetUTCTime(sWORD& outYear, sWORD& outMonth, sWORD& outDay, sWORD& outHour, sWORD& outMinute,
                       sWORD& outSecond, sWORD& outMillisecond) const
{
    const sLONG8 clamped = std::clamp(fMilliseconds, kTimeFirstMs, kTimeLastMs);
    sLONG8 days = TimeFloorDiv(clamped, kTimeMsPerDay);
    sLONG8 ms = clamped - days * kTimeMsPerDay;
    sLONG8 y, m, d;
    TimeCivilFromDays(days, y, m, d);
    outYear = sWORD(y);
    outMonth = sWORD(m);
    outDay = sWORD(d);
    outHour = sWORD(ms / 3600000);
    outMinute = sWORD(ms / 60000 % 60);
    outSecond = sWORD(ms / 1000 % 60);
    outMillisecond = sWORD(ms % 1000);
}

sWORD VTime::GetYear() const
{
    sWORD y, m, d, h, mi, s, ms;
    GetUTCTime(y, m, d, h, mi, s, ms);
    return y;
}

sWORD VTime::GetMonth() const
{
    sWORD y, m, d, h, mi, s, ms;
    GetUTCTime(y, m, d, h, mi, s, ms);
    return m;
}

sWORD VTime::GetDay() const
{
    sWORD y, m, d, h, mi, s, ms;
    GetUTCTime(y, m, d, h, mi, s, ms);
    return d;
}

sWORD VTime::GetWeekDay() const
{
    // 1970-01-01 was a Thursday (4).
    sLONG8 days = TimeFloorDiv(fMilliseconds, kTimeMsPerDay);
    sLONG8 wd = (days + 4) % 7;
    return sWORD(wd < 0 ? wd + 7 : wd);
}

void VTime::AddDays(sLONG inDays)
{
    FromMilliseconds(TimeSaturatedAdd(fMilliseconds, sLONG8(inDays) * kTimeMsPerDay));
}

void VTime::AddMilliseconds(sLONG8 inMilliseconds)
{
    FromMilliseconds(TimeSaturatedAdd(fMilliseconds, inMilliseconds));
}

void VTime::Substract(const VTime& inOther, VDuration& outDuration) const
{
    outDuration.FromNbMilliseconds(TimeSaturatedSub(fMilliseconds, inOther.fMilliseconds));
}

void VTime::FromSystemTime()
{
    FromMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count());
}

VTime VTime::Now()
{
    VTime now;
    now.FromSystemTime();
    return now;
}

void VTime::GetXMLString(VString& outString, XMLStringOptions inOptions) const
{
    sWORD y, m, d, h, mi, s, ms;
    GetUTCTime(y, m, d, h, mi, s, ms);
    char buffer[64];
    if (inOptions & XSO_Time_DateOnly) {
        std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d", int(y), int(m), int(d));
    } else {
        int n = std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02dT%02d:%02d:%02d", int(y), int(m), int(d), int(h),
                              int(mi), int(s));
        if ((inOptions & XSO_Time_NoMilliseconds) == 0)
            n += std::snprintf(buffer + n, sizeof(buffer) - size_t(n), ".%03d", int(ms));
        if ((inOptions & XSO_Time_NoTimezone) == 0)
            std::snprintf(buffer + n, sizeof(buffer) - size_t(n), "Z");
    }
    outString.FromUTF8(buffer);
}

bool VTime::FromXMLString(const VString& inString)
{
    std::string utf8 = inString.ToUTF8();
    std::string_view text = XMLNumbers::TrimBlanks(utf8);
    size_t pos = 0;
    sLONG8 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0, offset = 0;
    if (!TimeReadDigits(text, pos, 4, year) || pos >= text.size() || text[pos++] != '-' ||
        !TimeReadDigits(text, pos, 2, month) || pos >= text.size() || text[pos++] != '-' ||
        !TimeReadDigits(text, pos, 2, day))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    if (pos < text.size() && text[pos] == 'T') {
        ++pos;
        if (!TimeReadDigits(text, pos, 2, hour) || pos >= text.size() || text[pos++] != ':' ||
            !TimeReadDigits(text, pos, 2, minute))
            return false;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!TimeReadDigits(text, pos, 2, second))
                return false;
            if (pos < text.size() && text[pos] == '.') {
                ++pos;
                // Fraction of a second: any number of digits, kept to the millisecond.
                size_t start = pos;
                sLONG8 scale = 100;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
                    millis += (text[pos] - '0') * scale;
                    scale /= 10;
                    ++pos;
                }
                if (pos == start)
                    return false;
            }
        }
        if (hour > 24 || minute > 59 || second > 60)
            return false;
    }
    if (pos < text.size()) {
        if (text[pos] == 'Z') {
            ++pos;
        } else if (text[pos] == '+' || text[pos] == '-') {
            sLONG8 sign = text[pos++] == '-' ? -1 : 1, oh, om;
            if (!TimeReadDigits(text, pos, 2, oh) || pos >= text.size() || text[pos++] != ':' ||
                !TimeReadDigits(text, pos, 2, om) || oh > 23 || om > 59)
                return false;
            offset = sign * (oh * 60 + om) * 60000;
        } else {
            return false;
        }
    }
    if (pos != text.size())
        return false;
    sLONG8 days = TimeDaysFromCivil(year, month, day);
    FromMilliseconds(days * kTimeMsPerDay + hour * 3600000 + minute * 60000 + second * 1000 + millis - offset);
    return true;
}

sLONG VTime::GetLong() const
{
    return TimeCountToLong(fMilliseconds);
}

void VTime::FromReal(Real inValue)
{
    FromMilliseconds(XMLNumbers::RealToLong8(inValue));
}

void VTime::FromString(const VString& inString)
{
    if (!FromXMLString(inString))
        SetNull(true);
}

void VTime::FromValue(const VValueSingle& inValue)
{
    TimeCountFromValue(*this, inValue);
}

CompareResult VTime::CompareToSameKind(const VValueSingle& inValue, bool inDiacritical) const
{
    return TimeCompareCounts(fMilliseconds, static_cast<const VTime&>(inValue).fMilliseconds);
}

VError VTime::WriteToStream(VStream* ioStream, sLONG inParam) const
{
    return ioStream->PutLong8(fMilliseconds);
}

VError VTime::ReadFromStream(VStream* ioStream, sLONG inParam)
{
    return TimeReadCount(*this, ioStream);
}

}  // namespace qov
