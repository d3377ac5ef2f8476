// Values: conversions on copy, comparisons, text forms and stream forms of every kind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VArrayValue.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VUUID.h"
#include "platform/fundo/values/VValueSingle.h"

using namespace qov;

namespace {

std::unique_ptr<VValueSingle> ValuesRoundTrip(const VValueSingle& inValue, bool inSwap)
{
    VPtrStream stream;
    stream.SetNeedSwap(inSwap);
    stream.OpenWriting();
    EXPECT_EQ(inValue.WriteToStream(&stream), VE_OK);
    stream.CloseWriting();
    std::unique_ptr<VValueSingle> back(VValueSingle::NewValueFromValueKind(inValue.GetValueKind()));
    stream.OpenReading();
    EXPECT_EQ(back->ReadFromStream(&stream), VE_OK);
    EXPECT_EQ(stream.GetAvailableSize(), 0);   // nothing left over, nothing missing
    stream.CloseReading();
    return back;
}

VString ValuesText(const VValueSingle& inValue)
{
    VString text;
    inValue.GetString(text);
    return text;
}

}  // namespace

TEST(ValuesStream, EveryKindRoundTripsInBothByteOrders)
{
    VTime time;
    time.FromUTCTime(2024, 2, 29, 23, 59, 58, 999);
    const uBYTE blobBytes[] = {0, 1, 0x7F, 0x80, 0xFF};
    std::unique_ptr<VValueSingle> values[] = {
        std::make_unique<VBoolean>(true),
        std::make_unique<VByte>(uBYTE(0xAB)),
        std::make_unique<VWord>(sWORD(-12345)),
        std::make_unique<VLong>(-2000000001),
        std::make_unique<VLong8>(-(sLONG8(1) << 62) - 7),
        std::make_unique<VReal>(-1.0 / 3.0),
        std::make_unique<VFloat>(1.25f),
        std::make_unique<VTime>(time),
        std::make_unique<VDuration>(-90061001),
        std::make_unique<VString>(u"Zq \u00E9\u20AC \U0001F600"),
        std::make_unique<VBlobWithPtr>(blobBytes, sizeof(blobBytes)),
        std::make_unique<VUUID>("19D215C0388445afA17314F5CCD73C49"),
    };
    for (bool swap : {false, true}) {
        for (const auto& value : values) {
            SCOPED_TRACE(testing::Message() << "kind " << value->GetValueKind() << " swap " << swap);
            std::unique_ptr<VValueSingle> back = ValuesRoundTrip(*value, swap);
            EXPECT_EQ(back->GetValueKind(), value->GetValueKind());
            EXPECT_TRUE(back->EqualToSameKind(*value, true));
            EXPECT_FALSE(back->IsNull());
        }
    }
}

TEST(ValuesStream, ShortReadFailsAndKeepsTheValue)
{
    const uBYTE twoBytes[] = {1, 2};
    VConstPtrStream stream(twoBytes, sizeof(twoBytes));
    stream.OpenReading();
    VLong value(7);
    EXPECT_NE(value.ReadFromStream(&stream), VE_OK);
    EXPECT_EQ(value.GetLong(), 7);
    stream.CloseReading();

    // A blob whose size claims more than the stream holds is refused before allocating.
    const uBYTE hugeBlob[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
    VConstPtrStream blobStream(hugeBlob, sizeof(hugeBlob));
    blobStream.SetLittleEndian();
    blobStream.OpenReading();
    VBlobWithPtr blob;
    EXPECT_NE(blob.ReadFromStream(&blobStream), VE_OK);
    EXPECT_EQ(blob.GetSize(), 0u);
    blobStream.CloseReading();
}

TEST(ValuesConversion, CopyConvertsToTheTargetKind)
{
    struct Case {
        const char* what;
        std::unique_ptr<VValueSingle> source;
        std::unique_ptr<VValueSingle> target;
        const char* expectedText;
    };
    Case cases[] = {
        {"text to long", std::make_unique<VString>("586"), std::make_unique<VLong>(), "586"},
        {"text with blanks to long", std::make_unique<VString>(" -42 "), std::make_unique<VLong>(), "-42"},
        {"real truncates to long", std::make_unique<VReal>(-2.75), std::make_unique<VLong>(), "-2"},
        {"real saturates to word", std::make_unique<VReal>(1e9), std::make_unique<VWord>(), "32767"},
        {"long8 to real", std::make_unique<VLong8>(sLONG8(1) << 40), std::make_unique<VReal>(), "1099511627776"},
        {"long to text", std::make_unique<VLong>(-42), std::make_unique<VString>(), "-42"},
        {"real to text, shortest exact", std::make_unique<VReal>(0.1), std::make_unique<VString>(), "0.1"},
        {"boolean to text", std::make_unique<VBoolean>(true), std::make_unique<VString>(), "true"},
        {"text to boolean", std::make_unique<VString>("TRUE"), std::make_unique<VBoolean>(), "true"},
        {"number text to boolean", std::make_unique<VString>("2"), std::make_unique<VBoolean>(), "true"},
        {"long to boolean", std::make_unique<VLong>(0), std::make_unique<VBoolean>(), "false"},
        {"xml text to time", std::make_unique<VString>("2024-03-01T10:20:30.5+01:00"), std::make_unique<VTime>(),
         "2024-03-01T09:20:30.500Z"},
        {"iso text to duration", std::make_unique<VString>("PT1M1.5S"), std::make_unique<VDuration>(), "61500"},
        {"text to uuid", std::make_unique<VString>("{19d215c0-3884-45af-a173-14f5ccd73c49}"), std::make_unique<VUUID>(),
         "19D215C0388445AFA17314F5CCD73C49"},
        {"uuid to text", std::make_unique<VUUID>("19D215C0388445afA17314F5CCD73C49"), std::make_unique<VString>(),
         "19D215C0388445AFA17314F5CCD73C49"},
        {"text to blob", std::make_unique<VString>(u"\u00E9t\u00E9"), std::make_unique<VBlobWithPtr>(),
         "\xC3\xA9t\xC3\xA9"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.source->GetValue(*c.target);
        EXPECT_FALSE(c.target->IsNull());
        EXPECT_TRUE(ValuesText(*c.target).EqualToStringRaw(VString(c.expectedText))) << ValuesText(*c.target).ToUTF8();
    }
}

TEST(ValuesConversion, NullTravelsWithTheCopyAndClearsTheContent)
{
    VLong source(5);
    source.SetNull(true);
    EXPECT_EQ(source.GetLong(), 0);

    VString target("was here");
    target.FromValue(source);
    EXPECT_TRUE(target.IsNull());
    EXPECT_TRUE(target.IsEmpty());

    VReal real(1.5);
    real.FromValue(VEmpty());
    EXPECT_TRUE(real.IsNull());
    real.FromLong(3);   // setting a value clears the flag
    EXPECT_FALSE(real.IsNull());
    EXPECT_EQ(real.GetReal(), 3.0);
}

TEST(ValuesCompare, OrdersAcrossKindsAndNulls)
{
    VLong one(1), two(2), nullLong;
    nullLong.SetNull(true);
    VReal onePointFive(1.5), nan(std::numeric_limits<double>::quiet_NaN());
    VLong8 big(sLONG8(1) << 53), bigPlusOne((sLONG8(1) << 53) + 1);
    VString text10("10"), text9("9");

    EXPECT_EQ(one.CompareTo(two), CR_SMALLER);
    EXPECT_EQ(two.CompareTo(onePointFive), CR_BIGGER);
    EXPECT_EQ(one.CompareTo(onePointFive), CR_SMALLER);
    // Integers of different kinds compare exactly, not through reals that would merge them.
    EXPECT_EQ(VLong(1).CompareTo(big), CR_SMALLER);
    EXPECT_EQ(bigPlusOne.CompareTo(VLong8(sLONG8(1) << 53)), CR_BIGGER);
    EXPECT_EQ(big.CompareTo(VLong8((sLONG8(1) << 53) + 1)), CR_SMALLER);
    // Null sorts first; two nulls are equal.
    EXPECT_EQ(nullLong.CompareTo(one), CR_SMALLER);
    EXPECT_EQ(one.CompareTo(nullLong), CR_BIGGER);
    EXPECT_EQ(nullLong.CompareTo(VEmpty()), CR_EQUAL);
    // NaN keeps the order total.
    EXPECT_EQ(nan.CompareTo(onePointFive), CR_SMALLER);
    EXPECT_EQ(nan.CompareTo(VReal(std::numeric_limits<double>::quiet_NaN())), CR_EQUAL);
    // Against a text, values compare as texts.
    EXPECT_EQ(VLong(10).CompareTo(text9), text10.CompareToString(text9));
    // Kinds that cannot meet say so.
    EXPECT_EQ(VUUID(true).CompareTo(one), CR_UNRELEVANT);
}

TEST(ValuesReal, XMLTextIsShortestAndReadsBack)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {{100, "100"}, {0.1, "0.1"}, {-1.654, "-1.654"}, {1e300, "1e+300"},
                 {std::numeric_limits<double>::infinity(), "INF"}, {-std::numeric_limits<double>::infinity(), "-INF"}};
    for (const Case& c : cases) {
        VString text;
        VReal::RealToXMLString(c.value, text);
        EXPECT_TRUE(text.EqualToStringRaw(VString(c.text))) << text.ToUTF8();
        Real back = 0;
        ASSERT_TRUE(VReal::XMLStringToReal(text, back));
        EXPECT_EQ(back, c.value);
    }
    VString nanText;
    VReal::RealToXMLString(std::numeric_limits<double>::quiet_NaN(), nanText);
    EXPECT_TRUE(nanText.EqualToStringRaw(VString("NaN")));

    Real ignored;
    for (const char* bad : {"1e1000", "1,5", "1.5 ", "0x10", "inf", "nan", "", "-", "."})
        EXPECT_FALSE(VReal::XMLStringToReal(VString(bad), ignored)) << bad;
    // A value too small to represent reads as zero rather than failing.
    ASSERT_TRUE(VReal::XMLStringToReal(VString("1e-400"), ignored));
    EXPECT_EQ(ignored, 0.0);
}

TEST(ValuesTime, CalendarPartsRoundTrip)
{
    struct Case {
        sWORD y, m, d, h, mi, s, ms;
        sWORD weekDay;
    } cases[] = {
        {1970, 1, 1, 0, 0, 0, 0, 4},       {2000, 2, 29, 12, 0, 0, 1, 2}, {1900, 3, 1, 23, 59, 59, 999, 4},
        {1, 1, 1, 0, 0, 0, 0, 1},          {9999, 12, 31, 1, 2, 3, 4, 5}, {1969, 12, 31, 23, 59, 59, 999, 3},
    };
    for (const Case& c : cases) {
        VTime t;
        t.FromUTCTime(c.y, c.m, c.d, c.h, c.mi, c.s, c.ms);
        sWORD y, m, d, h, mi, s, ms;
        t.GetUTCTime(y, m, d, h, mi, s, ms);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(mi, c.mi);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(ms, c.ms);
        EXPECT_EQ(t.GetWeekDay(), c.weekDay) << c.y << "-" << c.m << "-" << c.d;
    }
    VTime epochMinusOne;
    epochMinusOne.FromUTCTime(1969, 12, 31, 23, 59, 59, 999);
    EXPECT_EQ(epochMinusOne.GetMilliseconds(), -1);

    // Month 13 is next January; day 0 the last day of the month before.
    VTime rolled;
    rolled.FromUTCTime(2023, 13, 0);
    EXPECT_EQ(rolled.GetYear(), 2023);
    EXPECT_EQ(rolled.GetMonth(), 12);
    EXPECT_EQ(rolled.GetDay(), 31);
}

TEST(ValuesTime, ExtremeCountsStayDefined)
{
    // Run under the sanitizer build too: none of these may overflow.
    constexpr sLONG8 kMax = std::numeric_limits<sLONG8>::max();
    constexpr sLONG8 kMin = std::numeric_limits<sLONG8>::min();
    struct Case {
        sLONG8 ms;
        sWORD y, m, d, h, mi, s, milli;
    } cases[] = {
        {kMax, 32767, 12, 31, 23, 59, 59, 999},   // past the 16-bit year: the last instant that fits
        {kMin, -32768, 1, 1, 0, 0, 0, 0},
        {kMax - 1, 32767, 12, 31, 23, 59, 59, 999},
        {kMin + 1, -32768, 1, 1, 0, 0, 0, 0},
        {-86400000, 1969, 12, 31, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        VTime t(c.ms);
        sWORD y, m, d, h, mi, s, milli;
        t.GetUTCTime(y, m, d, h, mi, s, milli);
        EXPECT_EQ((std::vector<int>{y, m, d, h, mi, s, milli}), (std::vector<int>{c.y, c.m, c.d, c.h, c.mi, c.s, c.milli}));
        VString text;
        t.GetXMLString(text);   // formats whatever the parts are
        EXPECT_FALSE(text.IsEmpty());
    }
    // The 16-bit parts themselves cannot overflow the count, whatever their roll-over.
    VTime far;
    far.FromUTCTime(32767, 32767, 32767, 32767, 32767, 32767, 32767);
    EXPECT_GT(far.GetMilliseconds(), 0);
    far.FromUTCTime(-32768, -32768, -32768, -32768, -32768, -32768, -32768);
    EXPECT_LT(far.GetMilliseconds(), 0);

    // Arithmetic stops at the ends of the range.
    VTime t(kMax - 5);
    t.AddMilliseconds(10);
    EXPECT_EQ(t.GetMilliseconds(), kMax);
    t.AddDays(-2147483647 - 1);
    EXPECT_EQ(t.GetMilliseconds(), kMax - 86400000LL * 2147483648LL);
    VTime low(kMin + 5);
    low.AddDays(-1);
    EXPECT_EQ(low.GetMilliseconds(), kMin);
    VDuration difference;
    VTime(kMax).Substract(VTime(-1), difference);
    EXPECT_EQ(difference.ConvertToMilliseconds(), kMax);
    VTime(kMin).Substract(VTime(1), difference);
    EXPECT_EQ(difference.ConvertToMilliseconds(), kMin);
    difference.FromNbSeconds(kMax / 10);
    EXPECT_EQ(difference.ConvertToMilliseconds(), kMax);
    difference.FromNbSeconds(kMin / 10);
    EXPECT_EQ(difference.ConvertToMilliseconds(), kMin);
    difference.AddMilliseconds(-1);
    EXPECT_EQ(difference.ConvertToMilliseconds(), kMin);
}

TEST(ValuesTime, XMLAndJSONForms)
{
    VTime t;
    t.FromUTCTime(2024, 3, 1, 10, 20, 30, 45);
    VString text;
    t.GetXMLString(text);
    EXPECT_TRUE(text.EqualToStringRaw(VString("2024-03-01T10:20:30.045Z")));
    t.GetJSONString(text);
    EXPECT_TRUE(text.EqualToStringRaw(VString("2024-03-01T10:20:30.045Z")));
    t.GetXMLString(text, XMLStringOptions(XSO_Time_NoMilliseconds | XSO_Time_NoTimezone));
    EXPECT_TRUE(text.EqualToStringRaw(VString("2024-03-01T10:20:30")));
    t.GetXMLString(text, XSO_Time_DateOnly);
    EXPECT_TRUE(text.EqualToStringRaw(VString("2024-03-01")));

    struct Case {
        const char* text;
        sLONG8 expected;   // milliseconds since the epoch
    } good[] = {
        {"1970-01-01", 0},
        {"1970-01-01T00:00:01Z", 1000},
        {"1970-01-01T00:00:00.1234Z", 123},
        {"1970-01-01T01:00:00+01:00", 0},
        {"1969-12-31T23:00:00-01:00", 0},
        {"  1970-01-01T00:01  ", 60000},
    };
    for (const Case& c : good) {
        VTime parsed;
        ASSERT_TRUE(parsed.FromXMLString(VString(c.text))) << c.text;
        EXPECT_EQ(parsed.GetMilliseconds(), c.expected) << c.text;
    }
    for (const char* bad : {"", "2024", "2024-13-01", "2024-01-01T", "2024-01-01T10", "2024-01-01X", "2024/01/01",
                            "2024-01-01T10:00:00+1", "2024-01-01T10:00:00.Z"}) {
        VTime parsed(77);
        EXPECT_FALSE(parsed.FromXMLString(VString(bad))) << bad;
        EXPECT_EQ(parsed.GetMilliseconds(), 77);
    }
}

TEST(ValuesDuration, ISOForm)
{
    struct Case {
        sLONG8 ms;
        const char* iso;
    } cases[] = {{0, "PT0S"}, {61500, "PT1M1.500S"}, {90061001, "P1DT1H1M1.001S"}, {-3600000, "-PT1H"}, {86400000, "P1D"}};
    for (const Case& c : cases) {
        VDuration d(c.ms);
        VString text;
        d.GetXMLString(text, XSO_Duration_ISO);
        EXPECT_TRUE(text.EqualToStringRaw(VString(c.iso))) << text.ToUTF8();
        VDuration back;
        ASSERT_TRUE(back.FromXMLString(text));
        EXPECT_EQ(back.ConvertToMilliseconds(), c.ms);
    }
    VDuration d(1500);
    EXPECT_EQ(d.ConvertToSeconds(), 1);
    EXPECT_EQ(VDuration(-1500).ConvertToSeconds(), -1);
    VDuration bad(5);
    EXPECT_FALSE(bad.FromXMLString(VString("P")));
    EXPECT_FALSE(bad.FromXMLString(VString("PT1X")));
    EXPECT_EQ(bad.ConvertToMilliseconds(), 5);
}

TEST(ValuesUUID, TextForms)
{
    VUUID id("19D215C0-3884-45af-A173-14F5CCD73C49");
    VString text;
    id.GetString(text);
    EXPECT_TRUE(text.EqualToStringRaw(VString("19D215C0388445AFA17314F5CCD73C49")));
    EXPECT_EQ(id.GetBytes()[0], 0x19);
    EXPECT_EQ(id.GetBytes()[15], 0x49);

    // Unreadable text gives the null identifier, which is not the null flag.
    VUUID bad("19D215C0388445AFA17314F5CCD73C4");
    EXPECT_TRUE(bad.IsNullUUID());
    EXPECT_FALSE(bad.IsNull());

    VUUID a(true), b(true);
    EXPECT_FALSE(a.IsNullUUID());
    EXPECT_FALSE(a.EqualToSameKind(b));
    EXPECT_EQ((a.GetBytes()[6] & 0xF0), 0x40);   // random identifiers are version 4
}

TEST(ValuesBlob, DataAccessAndXMLForm)
{
    VBlobWithPtr blob;
    const char hello[] = "hello";
    EXPECT_EQ(blob.PutData(hello, 5, 2), VE_OK);   // the gap before is zero-filled
    EXPECT_EQ(blob.GetSize(), 7u);
    char out[8] = {};
    EXPECT_EQ(blob.GetData(out, 7), VE_OK);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(std::string(out + 2, 5), "hello");
    EXPECT_NE(blob.GetData(out, 8), VE_OK);        // past the end
    VSize copied = 0;
    EXPECT_EQ(blob.GetData(out, 8, 4, &copied), VE_OK);
    EXPECT_EQ(copied, 3u);

    VString xml;
    blob.GetXMLString(xml);
    EXPECT_TRUE(xml.EqualToStringRaw(VString("AABoZWxsbw==")));
    VBlobWithPtr back;
    ASSERT_TRUE(back.FromXMLString(xml));
    EXPECT_TRUE(back.EqualToSameKind(blob));
    EXPECT_FALSE(back.FromXMLString(VString("AA=B")));
    EXPECT_FALSE(back.FromXMLString(VString("A*")));
    EXPECT_FALSE(back.FromXMLString(VString("AABoZ")));   // a lone digit left over is no byte
    ASSERT_TRUE(back.FromXMLString(VString(" AABo\nZWxsbw ")));   // blanks, and the padding left out
    EXPECT_TRUE(back.EqualToSameKind(blob));
}

TEST(ValuesArray, ElementsPositionsAndConversion)
{
    VArrayLong longs{5, 7, 9};
    EXPECT_EQ(longs.GetCount(), 3);
    EXPECT_EQ(longs.GetLong(2), 7);
    EXPECT_EQ(longs.GetLong(4), 0);   // out of range reads neutral
    EXPECT_EQ(longs.AppendLong(7), 4);
    EXPECT_EQ(longs.Find(7), 2);
    EXPECT_EQ(longs.Find(7, 3), 4);
    EXPECT_EQ(longs.Find(8), 0);
    longs.Delete(2, 2);
    EXPECT_EQ(longs.GetElements(), (std::vector<sLONG>{5, 7}));
    longs.Delete(2, 100);   // clipped
    longs.Insert(1, 3);
    longs.Set(4, 11);       // grows with zeros
    EXPECT_EQ(longs.GetElements(), (std::vector<sLONG>{3, 5, 0, 11}));

    // Copying between array kinds converts each element.
    VArrayString texts;
    texts.FromValue(longs);
    ASSERT_EQ(texts.GetCount(), 4);
    EXPECT_TRUE(texts.GetVString(4).EqualToStringRaw(VString("11")));
    VArrayReal reals;
    reals.FromValue(VArrayString{VString("1.5"), VString("x")});
    EXPECT_EQ(reals.GetElements(), (std::vector<Real>{1.5, 0}));
    EXPECT_EQ(texts.Find(VString("3")), 1);

    EXPECT_EQ(VArrayWord({1, 2}).CompareTo(VArrayWord({1, 3})), CR_SMALLER);
    EXPECT_EQ(VArrayWord({1, 2}).CompareTo(VArrayWord({1})), CR_BIGGER);
}

TEST(ValuesArray, StreamRoundTripAndDamagedCount)
{
    VArrayString texts{VString("a"), VString(u"\u00E9t\u00E9"), VString()};
    VPtrStream stream;
    stream.OpenWriting();
    ASSERT_EQ(texts.WriteToStream(&stream), VE_OK);
    stream.CloseWriting();
    VArrayString back;
    stream.OpenReading();
    ASSERT_EQ(back.ReadFromStream(&stream), VE_OK);
    stream.CloseReading();
    EXPECT_TRUE(back.EqualToSameKind(texts, true));

    const uBYTE damaged[] = {0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0};
    VConstPtrStream bad(damaged, sizeof(damaged));
    bad.SetLittleEndian();
    bad.OpenReading();
    VArrayLong longs{1};
    EXPECT_NE(longs.ReadFromStream(&bad), VE_OK);
    EXPECT_EQ(longs.GetCount(), 1);   // unchanged on failure
    bad.CloseReading();
}
