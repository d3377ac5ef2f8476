// Numbers as text: reading reals whatever surrounds them, writing reals and long integers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
