// The number format language: placeholders are filled from the number text digit by digit (the
// fraction from the point rightwards, the integer from the point leftwards), then unfilled
// placeholders are resolved by kind: "#" removed, "*" kept as "*", "^" shown as a no-break space,
// "0" shown as 0.
#include "language/values/NumberFormat.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

#include "language/text/Dates.h"
#include "language/text/NumberText.h"
#include "language/values/LanguageValue.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VValueSingle.h"

using qov::UniChar;
using qov::VString;
using qov::VIndex;

namespace {

std::atomic<IZqFormatSource*> sNumberFormatSource{nullptr};

constexpr UniChar kNumberFormatHardSpace = 0x00A0;

bool NumberFormatIsPlaceholder(UniChar c)
{
    return c == '#' || c == '0' || c == '*' || c == '^';
}

bool NumberFormatIsDigit(UniChar c)
{
    return c >= '0' && c <= '9';
}

// A ":list,item" reference; false for any other text.
bool NumberFormatParseReference(const std::u16string& text, int32_t& list, int32_t& item)
{
    if (text.size() < 4 || text[0] != ':')
        return false;
    const size_t comma = text.find(u',');
    if (comma == std::u16string::npos || comma == 1 || comma + 1 >= text.size())
        return false;
    int64_t values[2] = {0, 0};
    const size_t starts[2] = {1, comma + 1};
    const size_t ends[2] = {comma, text.size()};
    for (int k = 0; k < 2; ++k) {
        for (size_t i = starts[k]; i < ends[k]; ++i) {
            if (!NumberFormatIsDigit(text[i]) || values[k] > 100000000)
                return false;
            values[k] = values[k] * 10 + (text[i] - '0');
        }
    }
    list = int32_t(values[0]);
    item = int32_t(values[1]);
    return true;
}

// "," and "." written after a numeric character become the system's separators; a "." copies the
// rest of its section unchanged.
std::u16string NumberFormatLocalizeSeparators(const std::u16string& format)
{
    const UniChar thousands = GetSystemThousandsSeparator();
    const UniChar decimal = GetSystemDecimalSeparator();
    std::u16string out;
    bool numeric = true;
    size_t i = 0;
    while (i < format.size()) {
        UniChar c = format[i];
        if (numeric && c == ',') {
            out.push_back(thousands);
        } else if (numeric && c == '.') {
            out.push_back(decimal);
            ++i;
            while (i < format.size()) {
                c = format[i];
                out.push_back(c);
                if (c == ';')
                    break;
                ++i;
            }
            if (i >= format.size())
                break;
        } else {
            out.push_back(c);
        }
        numeric = c == ' ' || c == ';' || c == '0' || c == '#' || c == '^' || c == '*';
        ++i;
    }
    return out;
}

void NumberFormatPrepare(IZqFormatSource* source, std::u16string& format, uint8_t kind, bool withContext)
{
    if (source == nullptr || format.empty() || format[0] < 32)
        return;
    if (format.size() >= 2 && format[0] == '|') {
        VString stored;
        if (source->HasStoredFormats() && source->GetStoredFormat(VString(format.data() + 1, VIndex(format.size() - 1)), stored))
            format = stored.ToU16String();
        else
            format.clear();
    }
    int32_t list = 0, item = 0;
    if (withContext && NumberFormatParseReference(format, list, item)) {
        VString localized;
        if (source->GetLocalizedString(list, item, localized))
            format = localized.ToU16String();
    }
    if (kind != kCV_Undefined && !IsNumericalKind(kind))
        return;
    if (source->GetPeriodAndCommasInNumerics())
        format = NumberFormatLocalizeSeparators(format);
}

// The "&" forms: hexadecimal, XML text of a real, durations and scientific notation.
void NumberFormatSpecial(const std::u16string& format, double x, VString& result)
{
    result.Clear();
    if (format.size() <= 1)
        return;
    const std::u16string rest = format.substr(1);
    if (rest == u"xml") {
        qov::VReal::RealToXMLString(x, result);
        return;
    }
    const auto integral = [](double v) -> uint32_t {
        if (!(v >= -2147483648.0 && v <= 4294967295.0))
            return 0;
        const int64_t n = int64_t(v);
        return uint32_t(n);
    };
    const auto leadingNumber = [](const std::u16string& text) -> int64_t {
        int64_t n = 0;
        for (UniChar c : text) {
            if (!NumberFormatIsDigit(c))
                break;
            if (n < 100000)
                n = n * 10 + (c - '0');
        }
        return n;
    };
    const UniChar first = rest[0];
    if (first == 'x' || first == 'X') {
        result.FromHexLong(integral(x), true);
    } else if (first == '$') {
        int64_t width = leadingNumber(rest.substr(1));
        if (width > 32)
            width = 32;
        VString digits;
        digits.FromHexLong(integral(x), false, false);
        result = "$";
        for (int64_t i = digits.GetLength(); i < width; ++i)
            result.AppendUniChar('0');
        result.AppendString(digits);
    } else if (first == '/') {
        int16_t timeFormat = 0;
        if (rest.size() > 1 && NumberFormatIsDigit(rest[1]))
            timeFormat = int16_t(rest[1] - '0');
        const double ms = x * 1000.0;
        const int64_t clamped = ms > 9.2e18 ? INT64_MAX : ms < -9.2e18 ? INT64_MIN : int64_t(ms);
        FormatVDuration(qov::VDuration(clamped), timeFormat, result);
    } else {
        int64_t n = leadingNumber(rest);
        if (n < 1)
            n = 3;
        if (n > 18)
            n = 18;
        // Always the C library's "." whatever the machine's locale.
        char buffer[64];
        locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        locale_t previous = cLocale != locale_t(0) ? uselocale(cLocale) : locale_t(0);
        std::snprintf(buffer, sizeof buffer, "%.*e", int(n - 1), x);
        if (cLocale != locale_t(0)) {
            uselocale(previous);
            freelocale(cLocale);
        }
        result = buffer;
    }
}

// Removes positions first to last (inclusive) of the text and of its flags.
void NumberFormatErase(std::u16string& text, std::vector<bool>& filled, size_t first, size_t last)
{
    text.erase(first, last - first + 1);
    filled.erase(filled.begin() + std::ptrdiff_t(first), filled.begin() + std::ptrdiff_t(last + 1));
}

void NumberFormatApply(std::u16string number, std::u16string format, VString& result)
{
    // Sections: positive;negative;zero.
    bool sections = false;
    const size_t p = format.find(u';');
    if (p != std::u16string::npos) {
        sections = true;
        const size_t q = format.find(u';', p + 1);
        if (q != std::u16string::npos) {
            if (number == u"0") {
                result.FromU16String(std::u16string_view(format).substr(q + 1));
                return;
            }
            format.resize(q);
        }
        const size_t minus = number.find(u'-');
        if (minus != std::u16string::npos) {
            number.erase(minus, 1);
            format = format.substr(p + 1);
        } else {
            format.resize(p);
        }
    }

    const UniChar point = GetSystemDecimalSeparator();
    std::u16string integer = number, fraction;
    const size_t sep = number.find(point);
    if (sep != std::u16string::npos) {
        integer = number.substr(0, sep);
        fraction = number.substr(sep + 1);
    }

    std::u16string text = format;
    std::vector<bool> filled(text.size(), false);
    const size_t d = text.find(point);  // npos: no decimal point
    const size_t integerEnd = d == std::u16string::npos ? text.size() : d;

    // Fraction digits, left to right after the point; cut, never rounded.
    bool fractionAllZeros = true;
    if (d != std::u16string::npos) {
        std::vector<std::pair<size_t, UniChar>> zeros;
        size_t next = 0;
        for (size_t i = d + 1; i < text.size() && next < fraction.size(); ++i) {
            if (!NumberFormatIsPlaceholder(text[i]))
                continue;
            const UniChar digit = fraction[next++];
            if (digit == '0' || !NumberFormatIsDigit(digit))
                zeros.emplace_back(i, text[i]);
            else
                fractionAllZeros = false;
            text[i] = digit;
            filled[i] = true;
        }
        if (fractionAllZeros) {
            for (const auto& [pos, placeholder] : zeros) {
                text[pos] = placeholder;
                filled[pos] = false;
            }
        }
    }

    // Integer characters, right to left from the point. A lone final 0 is held back so that the
    // number 0 leaves its last placeholder to the format.
    size_t remaining = integer.size();
    size_t placed = 0;
    bool allZeros = true;
    size_t pendingZero = std::u16string::npos;
    for (size_t i = integerEnd; i-- > 0 && remaining > 0;) {
        if (!NumberFormatIsPlaceholder(text[i]))
            continue;
        const UniChar c = integer[--remaining];
        ++placed;
        if (c == '0' && allZeros && pendingZero == std::u16string::npos) {
            pendingZero = i;
            continue;
        }
        if (c != '0')
            allZeros = false;
        text[i] = c;
        filled[i] = true;
    }
    if (pendingZero != std::u16string::npos && !allZeros) {
        text[pendingZero] = '0';
        filled[pendingZero] = true;
    }
    const bool overflow = placed > 0 && remaining > 0;

    const auto findRange = [&](UniChar placeholder, size_t from, size_t to, size_t& first, size_t& last) {
        first = last = std::u16string::npos;
        for (size_t i = from; i < to; ++i) {
            if (!filled[i] && text[i] == placeholder) {
                if (first == std::u16string::npos)
                    first = i;
                last = i;
            }
        }
        return first != std::u16string::npos;
    };

    // Unfilled fraction placeholders.
    if (d != std::u16string::npos) {
        size_t first, last;
        if (findRange('*', d + 1, text.size(), first, last)) {
            for (size_t i = first; i <= last; ++i)
                text[i] = '*';
        }
        if (findRange('^', d + 1, text.size(), first, last)) {
            if (fractionAllZeros)
                first = d + 1;
            for (size_t i = first; i <= last; ++i)
                text[i] = kNumberFormatHardSpace;
        }
        if (findRange('#', d + 1, text.size(), first, last)) {
            const bool withPoint = fractionAllZeros && first == d + 1;
            NumberFormatErase(text, filled, withPoint ? d : first, last);
        }
    }

    // Unfilled integer placeholders; the sign moves next to the first digit.
    size_t integerLimit = text.find(point);
    if (d == std::u16string::npos || integerLimit == std::u16string::npos || integerLimit > integerEnd)
        integerLimit = d == std::u16string::npos ? text.size() : std::min(integerEnd, text.size());
    const auto scanToDigit = [&](size_t from, bool& minus) {
        minus = false;
        size_t i = from;
        while (i < text.size() && !NumberFormatIsDigit(text[i])) {
            if (text[i] == '-' && !sections)
                minus = true;
            ++i;
        }
        return i;
    };
    for (UniChar placeholder : {UniChar('*'), UniChar('^')}) {
        size_t first, last;
        if (!findRange(placeholder, 0, integerLimit, first, last))
            continue;
        bool minus = false;
        const size_t digit = scanToDigit(last + 1, minus);
        const UniChar fill = placeholder == '*' ? UniChar('*') : kNumberFormatHardSpace;
        for (size_t i = first; i < digit; ++i)
            text[i] = fill;
        if (minus && digit > first)
            text[digit - 1] = '-';
    }
    {
        size_t first, last;
        if (findRange('#', 0, integerLimit, first, last)) {
            bool minus = false;
            const size_t digit = scanToDigit(last + 1, minus);
            if (digit > first)
                NumberFormatErase(text, filled, first, digit - 1);
            if (minus) {
                text.insert(text.begin() + std::ptrdiff_t(first), u'-');
                filled.insert(filled.begin() + std::ptrdiff_t(first), true);
            }
        } else if (!sections && !text.empty() && text[0] == '-') {
            size_t i = 1;
            while (i < text.size() && !NumberFormatIsDigit(text[i]))
                ++i;
            text.erase(1, i - 1);
        }
    }

    if (overflow)
        text.assign(text.size(), u'<');
    result.FromU16String(text);
}

}  // namespace

void SetZqFormatSource(IZqFormatSource* source)
{
    sNumberFormatSource.store(source);
}

IZqFormatSource* GetZqFormatSource()
{
    return sNumberFormatSource.load();
}

UniChar GetSystemThousandsSeparator()
{
    qov::VIntlMgr* intl = qov::VIntlMgr::GetCurrent();
    const qov::DialectCode dialect = intl != nullptr ? intl->GetDialectCode() : qov::DialectCode(1033);
    const std::string tag = qov::VIntlMgr::GetBCP47LanguageCode(dialect).ToUTF8();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(tag.empty() ? "en-US" : tag, status);
    icu::DecimalFormatSymbols symbols(locale, status);
    if (U_FAILURE(status))
        return ',';
    const icu::UnicodeString grouping = symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
    return grouping.length() > 0 ? UniChar(grouping.charAt(0)) : UniChar(',');
}

void transformat(IZqFormatSource* source, VString& format, uint8_t kind, bool withContext)
{
    std::u16string text = format.ToU16String();
    NumberFormatPrepare(source, text, kind, withContext);
    format.FromU16String(text);
}

void findstyle(const VString& name, VString& format)
{
    format.Clear();
    IZqFormatSource* source = GetZqFormatSource();
    if (source == nullptr || !source->HasStoredFormats())
        return;
    format.FromString(name);
    transformat(source, format, kCV_Undefined, true);
}

void TransUsing(IZqFormatSource* source, VString& numberText, const VString& formatText, const double* value)
{
    std::u16string format = formatText.ToU16String();
    if (format.size() == 1 && format[0] < 32)
        format.clear();
    if (!format.empty() && format[0] == '|') {
        if (source != nullptr && source->HasStoredFormats())
            NumberFormatPrepare(source, format, kCV_Undefined, true);
        else
            format.clear();
    }
    if (!format.empty() && format[0] == '&') {
        const double x = value != nullptr ? *value : EvalReal(numberText, 0);
        NumberFormatSpecial(format, x, numberText);
        return;
    }
    if (numberText.IsEmpty())
        return;
    std::u16string number = numberText.ToU16String();
    const size_t e = number.find(u'e');
    if (e != std::u16string::npos) {
        if (e + 1 < number.size() && number[e + 1] == '-' && !format.empty())
            number = u"0";
        else
            format.clear();
    }
    if (format.empty()) {
        numberText.FromU16String(number);
        return;
    }
    NumberFormatApply(number, format, numberText);
}

void TransUsing(VString& numberText, const VString& format, const double* value)
{
    TransUsing(GetZqFormatSource(), numberText, format, value);
}

void TextTransUsing(VString& text, const VString& formatText)
{
    if (text.IsEmpty() || formatText.IsEmpty())
        return;
    const std::u16string source = text.ToU16String();
    std::u16string result = formatText.ToU16String();
    std::vector<bool> filled(result.size(), false);
    size_t remaining = source.size();
    for (size_t i = result.size(); i-- > 0 && remaining > 0;) {
        if (!NumberFormatIsPlaceholder(result[i]))
            continue;
        result[i] = source[--remaining];
        filled[i] = true;
    }
    size_t first = std::u16string::npos, last = 0;
    for (size_t i = 0; i < result.size(); ++i) {
        if (!filled[i] && result[i] == '#') {
            if (first == std::u16string::npos)
                first = i;
            last = i;
        }
    }
    if (first != std::u16string::npos)
        result.erase(first, last - first + 1);
    text.FromU16String(result);
}

bool updateFormat(LegacyFormatRecord& record, uint8_t valueType)
{
    uint8_t* b = record.bytes;
    if (b[0] == 1) {
        if (b[1] >= 32)
            return false;
        uint8_t format, type;
        if (b[1] >= 16) {
            format = uint8_t(b[1] - 16);
            type = 3;
        } else if (b[1] < 9) {
            format = b[1];
            type = 4;
        } else {
            format = b[1] == 14 ? 8 : uint8_t(b[1] - 8);
            type = 11;
        }
        b[0] = 4;
        b[1] = 0;
        b[2] = 0;
        b[3] = format;
        b[4] = type;
    } else if (b[0] != 4) {
        return false;
    }
    if (b[1] != 0)
        return false;
    if ((valueType == 3 || valueType == 4 || valueType == 11) && valueType != b[4]) {
        b[4] = valueType;
        if (valueType == 11 && b[3] == 6)
            b[3] = 8;
    }
    return true;
}

int16_t GetNumFormatsResID()
{
    IZqFormatSource* source = GetZqFormatSource();
    return source != nullptr && source->GetPeriodAndCommasInNumerics() ? 82 : 74;
}
