// Tests of legacy handles and the 80-bit extended real.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/carbon/Extended80.h"
#include "platform/carbon/LegacyHandles.h"

TEST(LegacyHandles, AllocateResizeCopyFree)
{
    Handle h = nouvhandle(10, 0xAB);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(erreure, 0);
    EXPECT_EQ(GetHandleSize(h), 10);
    EXPECT_EQ(uint8_t((*h)[9]), 0xAB);

    EXPECT_EQ(sethsize(h, 20, 0x11), 0);
    EXPECT_EQ(GetHandleSize(h), 20);
    EXPECT_EQ(uint8_t((*h)[9]), 0xAB);   // kept
    EXPECT_EQ(uint8_t((*h)[10]), 0x11);  // filled

    Handle copy = nullptr;
    EXPECT_EQ(handletohandle(h, copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, h);
    EXPECT_EQ(GetHandleSize(copy), 20);
    EXPECT_EQ(std::memcmp(*copy, *h, 20), 0);

    EXPECT_EQ(set2hsize(copy, 5), 0);
    EXPECT_EQ(GetHandleSize(copy), 5);

    effhandle(&copy);
    EXPECT_EQ(copy, nullptr);
    effhandle(h);
    EXPECT_EQ(effhandle(Handle(nullptr)), 0);  // none is allowed
}

TEST(LegacyHandles, NoneAndNegativeSizes)
{
    EXPECT_EQ(nouvhandle(-1), nullptr);
    EXPECT_EQ(erreure, memFullErr);

    Handle h = nouvhandle(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 0);
    effhandle(&h);

    Handle dest = reinterpret_cast<Handle>(1);
    EXPECT_NE(handletohandle(nullptr, dest), 0);
    EXPECT_EQ(dest, nullptr);
    EXPECT_TRUE(handle3handle(nullptr, dest));
    EXPECT_EQ(dest, nullptr);
    EXPECT_NE(sethsize(nullptr, 4), 0);
}

namespace {

qov::extended80 ToX80(double d)
{
    qov::extended80 x;
    dtox80(&d, &x);
    return x;
}

}  // namespace

TEST(Extended80, KnownEncodings)
{
    struct Case {
        double value;
        uint16_t exp;
        uint16_t man0;
    } cases[] = {
        {1.0, 0x3FFF, 0x8000},
        {-2.0, 0xC000, 0x8000},
        {0.5, 0x3FFE, 0x8000},
        {3.0, 0x4000, 0xC000},
        {0.0, 0x0000, 0x0000},
        {-0.0, 0x8000, 0x0000},
        {std::numeric_limits<double>::infinity(), 0x7FFF, 0x8000},
    };
    for (const Case& c : cases) {
        qov::extended80 x = ToX80(c.value);
        EXPECT_EQ(x.exp, c.exp) << c.value;
        EXPECT_EQ(x.man[0], c.man0) << c.value;
        EXPECT_EQ(x.man[1], 0);
        EXPECT_EQ(x.man[3], 0);
    }
    // 0.1: significand 0xCCCCCCCCCCCCD000 (the double's 53 bits, then zeros).
    qov::extended80 tenth = ToX80(0.1);
    EXPECT_EQ(tenth.exp, 0x3FFB);
    EXPECT_EQ(tenth.man[0], 0xCCCC);
    EXPECT_EQ(tenth.man[1], 0xCCCC);
    EXPECT_EQ(tenth.man[2], 0xCCCC);
    EXPECT_EQ(tenth.man[3], 0xD000);
}

TEST(Extended80, RoundTripsEveryClassOfDouble)
{
    const double values[] = {1.0, -1.0, 0.1, 1e300, -1e-300, 123456789.123, std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                             4.9e-320, -std::numeric_limits<double>::infinity()};
    for (double v : values) {
        qov::extended80 x = ToX80(v);
        EXPECT_EQ(x80tod(&x), v) << v;
    }
    double nan = std::nan("");
    qov::extended80 x = ToX80(nan);
    EXPECT_TRUE(std::isnan(x80tod(&x)));
}

TEST(Extended80, RoundsWhatDoesNotFit)
{
    // 1 + 2^-53 is a tie: rounds to even (1.0); 1 + 2^-53 + 2^-63 rounds up.
    qov::extended80 x{0x3FFF, {0x8000, 0, 0, 0x0400}};
    EXPECT_EQ(x80tod(&x), 1.0);
    x.man[3] = 0x0401;
    EXPECT_EQ(x80tod(&x), 1.0 + std::ldexp(1.0, -52));
    // All ones rounds up into the next power of two.
    qov::extended80 ones{0x3FFF, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
    EXPECT_EQ(x80tod(&ones), 2.0);
    // Beyond the double range: infinity; far below it: zero.
    qov::extended80 huge{0x7FFE, {0x8000, 0, 0, 0}};
    EXPECT_TRUE(std::isinf(x80tod(&huge)));
    qov::extended80 tiny{0x0001, {0x8000, 0, 0, 0}};
    EXPECT_EQ(x80tod(&tiny), 0.0);
}
