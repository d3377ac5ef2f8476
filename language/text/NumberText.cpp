// Numbers and booleans as text.
#include "language/text/NumberText.h"

#include <langinfo.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "language/text/IZqLanguageVocabulary.h"
#include "language/text/TokenStrings.h"

namespace {

bool NumberTextIsDigit(qov::UniChar c) { return c >= '0' && c <= '9'; }

// The point of the locale in force on the calling thread (its own, else the process's), read at
// each call so that a locale taken meanwhile counts; asked for alone, without localeconv's copy of
// every numeric and monetary setting.
char NumberTextCDecimalPoint()
{
    const char* point = nl_langinfo(RADIXCHAR);
    return (point != nullptr && point[0] != 0) ? point[0] : '.';
}

void NumberTextPStringToVString(const uint8_t* string, qov::VString& text)
{
    text.Clear();
    if (string == nullptr || string[0] == 0)
        return;
    uint8_t utf8[256 * 3 + 1];
    if (MacPStringToUTF8(string, utf8, 256, nullptr))
        TokenStringToVString(utf8, text);
}

void NumberTextToPString(const std::string& ascii, uint8_t* string, size_t max)
{
    const size_t n = ascii.size() < max ? ascii.size() : max;
    string[0] = uint8_t(n);
    std::memcpy(string + 1, ascii.data(), n);
}

}  // namespace

qov::UniChar GetSystemDecimalSeparator()
{
    // The C library's point stands for the system's until the international settings carry one.
    return qov::UniChar(NumberTextCDecimalPoint());
}

// 1. skip to the sign, a digit or a separator before a digit; 2. integer digits; 3. fraction;
// 4. exponent; 5. exact integer arithmetic when it fits 15 digits, else strtod on the C copy.
double EvalReal(const qov::VString& text, qov::UniChar separator)
{
    if (separator == 0)
        separator = GetSystemDecimalSeparator();
    const std::u16string_view s = text.View();
    const size_t n = s.size();
    auto at = [&](size_t i) -> qov::UniChar { return i < n ? s[i] : qov::UniChar(0); };
    std::string copy;
    auto put = [&](char c) {
        if (copy.size() < 199)
            copy.push_back(c);
    };
    size_t i = 0;
    bool negative = false;
    if (!NumberTextIsDigit(at(0)) && at(0) != 0) {
        while (i < n) {
            const qov::UniChar c = s[i];
            if (c == '+') { ++i; break; }
            if (c == '-' || c == 0x2212) { ++i; negative = true; put('-'); break; }
            if (c == separator && NumberTextIsDigit(at(i + 1))) break;
            if (NumberTextIsDigit(c)) break;
            ++i;
        }
    }
    int64_t mantissa = 0;
    int digits = 0;
    bool tooLong = false;
    int scale = 0;
    int exponent = 0;
    enum { kInt, kFrac, kExp, kDone } state = kInt;
    auto startsExponent = [&](size_t k) {
        const qov::UniChar c = at(k), d = at(k + 1);
        return (c == 'E' || c == 'e') && (NumberTextIsDigit(d) || d == '+' || d == '-' || d == 0x2212);
    };
    while (i < n && state == kInt) {
        const qov::UniChar c = s[i];
        if (NumberTextIsDigit(c)) {
            put(char(c));
            if (digits < 15) { mantissa = mantissa * 10 + (c - '0'); ++digits; }
            else tooLong = true;
            ++i;
        } else if (c == separator && NumberTextIsDigit(at(i + 1))) {
            put(NumberTextCDecimalPoint());
            ++i;
            state = kFrac;
        } else if (startsExponent(i)) {
            state = kExp;
        } else if (c == '-' || c == 0x2212) {
            state = kDone;
        } else {
            ++i;
        }
    }
    int64_t trialMantissa = mantissa;
    int trialDigits = digits, trialScale = scale;
    while (i < n && state == kFrac) {
        const qov::UniChar c = s[i];
        if (NumberTextIsDigit(c)) {
            put(char(c));
            if (trialDigits < 15) {
                trialMantissa = trialMantissa * 10 + (c - '0');
                ++trialDigits;
                --trialScale;
                if (c != '0') { mantissa = trialMantissa; digits = trialDigits; scale = trialScale; }
            } else if (c != '0') {
                // A significant digit past what the mantissa holds: leading zeros of the fraction
                // used up the digits, so only strtod still sees its value (0.000…01 is not 0).
                tooLong = true;
            }
            ++i;
        } else if (startsExponent(i)) {
            state = kExp;
        } else {
            ++i;
        }
    }
    if (state == kExp) {
        put('E');
        ++i;
        bool negExp = false;
        if (at(i) == '-' || at(i) == 0x2212) { negExp = true; put('-'); ++i; }
        else if (at(i) == '+') ++i;
        for (; i < n; ++i) {
            if (NumberTextIsDigit(s[i])) {
                put(char(s[i]));
                if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
            }
        }
        if (negExp) exponent = -exponent;
    }
    const int total = exponent + scale;
    if (!tooLong && total >= 0 && digits + total <= 15) {
        int64_t v = mantissa;
        for (int k = 0; k < total; ++k) v *= 10;
        return double(negative ? -v : v);
    }
    errno = 0;
    return std::strtod(copy.c_str(), nullptr);
}

void evalreel(const uint8_t* string, double& result, bool point)
{
    qov::VString text;
    NumberTextPStringToVString(string, text);
    result = EvalReal(text, point ? qov::UniChar('.') : qov::UniChar(0));
}

void strreel(VZqDatabase*, double x, qov::VString& text, bool point)
{
    text.Clear();
    if (std::isnan(x))
        return;
    if (std::isinf(x)) {
        text = x > 0 ? "INF" : "-INF";
        return;
    }
    if (x >= -2147483648.0 && x <= 2147483647.0 && x == double(int32_t(x))) {
        text.FromLong(int32_t(x));
        return;
    }
    const double ax = std::fabs(x);
    std::string out;
    if (ax >= 1.0 || ax < 1e-16) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*g", 13, x);
        out = buffer;
        const char cpoint = NumberTextCDecimalPoint();
        for (char& c : out)
            if (c == cpoint) c = '.';
    } else {
        const int g = int(std::fabs(std::log10(ax)));
        const int64_t m = int64_t(std::floor(ax * std::pow(10.0, g + 13) + 0.5));
        const std::string md = std::to_string(m);
        const int t = int(md.size());
        if (t > g + 13) {
            out = x < 0 ? "-1" : "1";
        } else {
            std::string digitsText = md;
            while (!digitsText.empty() && digitsText.back() == '0') digitsText.pop_back();
            out = x < 0 ? "-0." : "0.";
            out.append(size_t(g + 13 - t), '0');
            out += digitsText;
        }
    }
    text.FromCString(out.c_str());
    // Read only here: whole numbers, the most written, are done above without it.
    const qov::UniChar separator = point ? qov::UniChar('.') : GetSystemDecimalSeparator();
    for (qov::VIndex k = 0; k < text.GetLength(); ++k) {
        if (text[k] == '.') {
            text.SetUniChar(k + 1, separator);
            break;
        }
    }
}

void strreel2(double x, uint8_t* string, bool point)
{
    qov::VString text;
    strreel(nullptr, x, text, point);
    uint8_t utf8[82];
    VStringToTokenString(text, utf8, sizeof utf8);
    if (!MacPStringFromUTF8(utf8, string, 81, nullptr))
        string[0] = 0;
}

void strint(int32_t n, uint8_t* string)
{
    NumberTextToPString(std::to_string(int64_t(n)), string, 255);
}

void strlong8(int64_t n, uint8_t* string)
{
    strint(int32_t(uint32_t(uint64_t(n))), string);
}

int32_t evalint(const uint8_t* string)
{
    if (string == nullptr || string[0] == 0)
        return 0;
    qov::VString text;
    NumberTextPStringToVString(string, text);
    uint32_t value = 0;
    bool negative = false;
    for (qov::UniChar c : text.View()) {
        if (NumberTextIsDigit(c)) value = value * 10u + uint32_t(c - '0');
        else if (c == '-') negative = !negative;
    }
    return negative ? int32_t(0u - value) : int32_t(value);
}

void evalllong(const uint8_t* string, int64_t& result)
{
    result = evalint(string);
}

namespace {
const char kNumberTextHex[] = "0123456789ABCDEF";
void NumberTextHex(uint32_t value, int digits, char* buffer)
{
    for (int k = digits - 1; k >= 0; --k) {
        buffer[k] = kNumberTextHex[value & 15];
        value >>= 4;
    }
    buffer[digits] = 0;
}
}  // namespace

void CharToHex(uint8_t byte, char* buffer) { NumberTextHex(byte, 2, buffer); }
void ShortToHex(uint16_t value, char* buffer) { NumberTextHex(value, 4, buffer); }
void LongToHex(uint32_t value, char* buffer) { NumberTextHex(value, 8, buffer); }

void strbool(int flag, uint8_t* string)
{
    qov::VString name;
    if (IZqLanguageVocabulary* vocabulary = GetZqLanguageVocabulary())
        vocabulary->GetCommandName(flag != 0 ? 214 : 215, name);
    uint8_t utf8[82];
    VStringToTokenString(name, utf8, sizeof utf8);
    if (!MacPStringFromUTF8(utf8, string, 81, nullptr))
        string[0] = 0;
}

bool EvalBool(const qov::VString& text)
{
    qov::VString trueWord;
    IZqLanguageVocabulary* vocabulary = GetZqLanguageVocabulary();
    if (vocabulary == nullptr || !vocabulary->GetCommandName(214, trueWord))
        return false;
    return text.EqualToString(trueWord, false);
}

void evalbool(const uint8_t* string, uint8_t& result)
{
    qov::VString text;
    NumberTextPStringToVString(string, text);
    result = EvalBool(text) ? 1 : 0;
}

bool bonreel(double x) { return std::isfinite(x); }
bool isundefreal(double x) { return std::isnan(x); }
double maxr(double a, double b)
{
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a > b ? a : b;
}
double minr(double a, double b)
{
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a < b ? a : b;
}
