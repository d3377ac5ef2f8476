// Numbers as text: reading reals whatever surrounds them, writing reals and long integers.
#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

#include "language/text/NumberText.h"

TEST(LexNumberTextTests, EvalReal)
{
    struct Case {
        const char* text;
        char separator;
        double value;
    } cases[] = {
        {"$ 12.5", '.', 12.5},  {"1,234.5", '.', 1234.5}, {"12-5", '.', 12},     {"1.2-5", '.', 1.25},
        {"0.1", '.', 0.1},      {"1e3", '.', 1000},       {"-3.5", '.', -3.5},   {"3.5", ',', 35},
        {"3,5", ',', 3.5},      {"abc", '.', 0},          {"2.5e-3", '.', 0.0025}, {"1234567890123456789", '.', 1234567890123456789.0},
        {"x.5", '.', 0.5},      {"\xE2\x88\x92" "4", '.', -4},
        // Significant digits after more than 15 digits of leading zeros or other digits.
        {"0.00000000000000000001", '.', 1e-20}, {"-0.000000000000000000025", '.', -2.5e-20},
        {"0.00000000000012345", '.', 1.2345e-13}, {"1.0000000000000000000", '.', 1},
        {"0.1234567890123456789", '.', 0.1234567890123456789}, {"0.00000000000000000000", '.', 0},
        {"123456789012345.6", '.', 123456789012345.6},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(EvalReal(qov::VString(c.text), qov::UniChar(c.separator)), c.value) << c.text;
}

TEST(LexNumberTextTests, StrReel)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3"}, {-2147483648.0, "-2147483648"}, {1.0 / 3, "0.3333333333333"}, {0.999999999999999, "1"},
        {2.5e20, "2.5e+20"}, {0.5, "0.5"}, {-0.25, "-0.25"}, {1.5, "1.5"}, {0.001, "0.001"},
        {std::numeric_limits<double>::infinity(), "INF"}, {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::nan(""), ""},
    };
    for (const Case& c : cases) {
        qov::VString text;
        strreel(nullptr, c.value, text, true);
        EXPECT_EQ(text.ToUTF8(), c.text) << c.value;
    }
}

TEST(LexNumberTextTests, IntegersAndHex)
{
    uint8_t string[256];
    strint(-2147483647 - 1, string);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(string + 1), string[0]), "-2147483648");
    const uint8_t a[] = {3, '1', '-', '2'};
    EXPECT_EQ(evalint(a), -12);
    const uint8_t b[] = {3, '-', '-', '5'};
    EXPECT_EQ(evalint(b), 5);
    char hex[9];
    LongToHex(0xBEEF01u, hex);
    EXPECT_STREQ(hex, "00BEEF01");
    ShortToHex(0xA, hex);
    EXPECT_STREQ(hex, "000A");
    EXPECT_DOUBLE_EQ(maxr(std::nan(""), 2), 2);
    EXPECT_DOUBLE_EQ(minr(1, std::nan("")), 1);
}

namespace {

// A locale (numbers only) whose decimal separator is a comma: an installed German one, else one
// built from the system's locale sources into folder; none when neither can be had.
locale_t CommaLocale(const std::filesystem::path& folder)
{
    if (locale_t installed = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t(0)))
        return installed;
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && !std::filesystem::exists(folder / "de_DE.UTF-8"))
        return locale_t(0);
    setenv("LOCPATH", folder.c_str(), 1);
    return newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", locale_t(0));
}

std::string WrittenReal(double x, bool point)
{
    qov::VString text;
    strreel(nullptr, x, text, point);
    return text.ToUTF8();
}

}  // namespace

// The system's separator is the one of the locale in force at each call: a thread taking another
// locale, or the process changing its own, between two numbers written changes the second; the
// point asked for stays a point.
TEST(LexNumberTextTests, TheSeparatorFollowsTheLocaleFromOneCallToTheNext)
{
    char pattern[] = "/tmp/zq-locale-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder(pattern);
    const locale_t comma = CommaLocale(folder);
    if (comma == locale_t(0)) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "no locale with a decimal comma can be had";
    }
    struct Case {
        double value;
        const char* point;
        const char* comma;
    } cases[] = {
        {1.5, "1.5", "1,5"}, {-0.25, "-0.25", "-0,25"}, {1234567.25, "1234567.25", "1234567,25"},
        {2.5e20, "2.5e+20", "2,5e+20"}, {3.0, "3", "3"},
    };
    const std::string previousProcess = std::setlocale(LC_NUMERIC, nullptr);
    const struct {
        const char* how;
        std::function<void()> take;
        std::function<void()> leave;
    } changes[] = {
        {"the thread's", [&] { uselocale(comma); }, [] { uselocale(LC_GLOBAL_LOCALE); }},
        {"the process's", [] { ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr); },
         [&] { std::setlocale(LC_NUMERIC, previousProcess.c_str()); }},
    };
    for (const auto& change : changes) {
        for (const Case& c : cases) {
            EXPECT_EQ(WrittenReal(c.value, false), c.point) << change.how << " " << c.value;
            change.take();
            EXPECT_EQ(WrittenReal(c.value, false), c.comma) << change.how << " " << c.value;
            EXPECT_EQ(WrittenReal(c.value, true), c.point) << change.how << " " << c.value;
            EXPECT_EQ(GetSystemDecimalSeparator(), qov::UniChar(',')) << change.how;
            change.leave();
            EXPECT_EQ(WrittenReal(c.value, false), c.point) << change.how << " " << c.value;
            EXPECT_EQ(GetSystemDecimalSeparator(), qov::UniChar('.')) << change.how;
        }
    }
    freelocale(comma);
    std::filesystem::remove_all(folder);
}
