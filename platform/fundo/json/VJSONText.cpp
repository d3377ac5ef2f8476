// Text helpers shared by the JSON reader and writers.
#include "platform/fundo/json/VJSONText.h"

#include <algorithm>
#include <ctime>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VTime.h"

namespace qov {

void JSONAppendUTF8(std::u16string_view inText, std::string& ioUTF8)
{
    ioUTF8.reserve(ioUTF8.size() + inText.size());
    const size_t count = inText.size();
    for (size_t i = 0; i < count; ++i) {
        uLONG c = inText[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && inText[i + 1] >= 0xDC00 && inText[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uLONG(inText[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            ioUTF8.push_back(char(c));
        } else if (c < 0x800) {
            ioUTF8.push_back(char(0xC0 | (c >> 6)));
            ioUTF8.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            ioUTF8.push_back(char(0xE0 | (c >> 12)));
            ioUTF8.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            ioUTF8.push_back(char(0x80 | (c & 0x3F)));
        } else {
            ioUTF8.push_back(char(0xF0 | (c >> 18)));
            ioUTF8.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            ioUTF8.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            ioUTF8.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}

void JSONUTF8ToString(std::string_view inUTF8, VString& outText)
{
    std::u16string units;
    units.reserve(inUTF8.size());
    const size_t count = inUTF8.size();
    size_t i = 0;
    while (i < count) {
        uLONG c = uBYTE(inUTF8[i]);
        int extra = 0;
        uLONG min = 0;
        if (c < 0x80) {
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, c &= 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, c &= 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, c &= 0x07, min = 0x10000;
        } else {
            units.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        bool ok = i + size_t(extra) < count;
        for (int k = 1; ok && k <= extra; ++k) {
            uBYTE b = uBYTE(inUTF8[i + k]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (b & 0x3F);
        }
        if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            units.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += size_t(extra) + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            units.push_back(char16_t(0xD800 + (c >> 10)));
            units.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(char16_t(c));
        }
    }
    outText.FromU16String(units);
}

namespace {

void JSONTextAppendDigits(VString& ioText, sLONG inValue, int inWidth)
{
    char digits[16];
    int n = 0;
    bool negative = inValue < 0;
    uLONG v = negative ? uLONG(-sLONG8(inValue)) : uLONG(inValue);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 15);
    if (negative)
        ioText.AppendChar('-');
    for (int i = n; i < inWidth; ++i)
        ioText.AppendChar('0');
    while (n > 0)
        ioText.AppendChar(digits[--n]);
}

// Offset of local time from UTC at a point in time, in seconds.
sLONG JSONTextLocalOffset(sLONG8 inMilliseconds)
{
    sLONG8 seconds = inMilliseconds / 1000;
    if (inMilliseconds < 0 && inMilliseconds % 1000 != 0)
        --seconds;
    time_t t = time_t(seconds);
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr)
        return 0;
    return sLONG(local.tm_gmtoff);
}

bool JSONTextDigits(std::u16string_view inText, size_t inPos, size_t inCount, sLONG& outValue)
{
    if (inPos + inCount > inText.size())
        return false;
    sLONG v = 0;
    for (size_t i = inPos; i < inPos + inCount; ++i) {
        char16_t c = inText[i];
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    outValue = v;
    return true;
}

}  // namespace

void JSONAppendDate(sLONG8 inMilliseconds, bool inLocalTime, bool inDateOnly, VString& ioText)
{
    // The text forms hold the years 1 to 9999; a date outside (only damaged data makes one) is
    // written as the nearest end of that range.
    constexpr sLONG8 kFirst = -62135596800000LL;    // 0001-01-01T00:00:00.000Z
    constexpr sLONG8 kLast = 253402214399999LL;     // 9999-12-30T23:59:59.999Z, a day of margin for the offset
    inMilliseconds = inMilliseconds < kFirst + 86400000LL ? kFirst + 86400000LL : (inMilliseconds > kLast ? kLast : inMilliseconds);
    sLONG offset = inLocalTime ? JSONTextLocalOffset(inMilliseconds) : 0;
    VTime shifted(inMilliseconds + sLONG8(offset) * 1000);
    sWORD year, month, day, hour, minute, second, millisecond;
    shifted.GetUTCTime(year, month, day, hour, minute, second, millisecond);
    JSONTextAppendDigits(ioText, year, 4);
    ioText.AppendChar('-');
    JSONTextAppendDigits(ioText, month, 2);
    ioText.AppendChar('-');
    JSONTextAppendDigits(ioText, day, 2);
    if (inDateOnly)
        return;
    ioText.AppendChar('T');
    JSONTextAppendDigits(ioText, hour, 2);
    ioText.AppendChar(':');
    JSONTextAppendDigits(ioText, minute, 2);
    ioText.AppendChar(':');
    JSONTextAppendDigits(ioText, second, 2);
    ioText.AppendChar('.');
    JSONTextAppendDigits(ioText, millisecond, 3);
    if (!inLocalTime) {
        ioText.AppendChar('Z');
    } else {
        ioText.AppendChar(offset < 0 ? '-' : '+');
        sLONG minutes = (offset < 0 ? -offset : offset) / 60;
        JSONTextAppendDigits(ioText, minutes / 60, 2);
        ioText.AppendChar(':');
        JSONTextAppendDigits(ioText, minutes % 60, 2);
    }
}

bool JSONParseDate(std::u16string_view inText, sLONG8& outMilliseconds)
{
    // 1. The calendar date, which every form starts with.
    sLONG year, month, day;
    if (!JSONTextDigits(inText, 0, 4, year) || inText.size() < 10 || inText[4] != u'-' ||
        !JSONTextDigits(inText, 5, 2, month) || inText[7] != u'-' || !JSONTextDigits(inText, 8, 2, day))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1)
        return false;
    sLONG hour = 0, minute = 0, second = 0, millisecond = 0, offset = 0;
    size_t pos = 10;
    if (pos < inText.size()) {
        // 2. A time needs its zone: a date-time without one could mean any instant.
        if (inText[pos] != u'T' || !JSONTextDigits(inText, pos + 1, 2, hour) || pos + 3 >= inText.size() ||
            inText[pos + 3] != u':' || !JSONTextDigits(inText, pos + 4, 2, minute) || pos + 6 >= inText.size() ||
            inText[pos + 6] != u':' || !JSONTextDigits(inText, pos + 7, 2, second))
            return false;
        pos += 9;
        if (pos < inText.size() && inText[pos] == u'.') {
            size_t start = ++pos;
            sLONG scale = 100;
            while (pos < inText.size() && inText[pos] >= u'0' && inText[pos] <= u'9') {
                millisecond += (inText[pos] - u'0') * scale;
                scale /= 10;
                ++pos;
            }
            if (pos == start)
                return false;
        }
        if (pos >= inText.size())
            return false;
        if (inText[pos] == u'Z') {
            ++pos;
        } else if (inText[pos] == u'+' || inText[pos] == u'-') {
            sLONG oh, om;
            if (!JSONTextDigits(inText, pos + 1, 2, oh) || pos + 3 >= inText.size() || inText[pos + 3] != u':' ||
                !JSONTextDigits(inText, pos + 4, 2, om) || oh > 23 || om > 59)
                return false;
            offset = (oh * 60 + om) * 60 * (inText[pos] == u'-' ? -1 : 1);
            pos += 6;
        } else {
            return false;
        }
        if (pos != inText.size() || hour > 23 || minute > 59 || second > 59)
            return false;
    }
    // 3. The parts must name a real day: 2023-02-30 is no date.
    VTime time;
    time.FromUTCTime(sWORD(year), sWORD(month), sWORD(day), sWORD(hour), sWORD(minute), sWORD(second), sWORD(millisecond));
    if (time.GetDay() != day || time.GetMonth() != month)
        return false;
    outMilliseconds = time.GetMilliseconds() - sLONG8(offset) * 1000;
    return true;
}

VError JSONEnterContainer(std::vector<const void*>& ioOpen, const void* inContainer)
{
    if (ioOpen.size() >= size_t(kJSONMaxDepth))
        return vThrowError(VE_JSON_TOO_DEEP);
    if (std::find(ioOpen.begin(), ioOpen.end(), inContainer) != ioOpen.end())
        return vThrowError(VE_JSON_CYCLE);
    ioOpen.push_back(inContainer);
    return VE_OK;
}

}  // namespace qov
