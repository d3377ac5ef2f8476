// Dates and times: day numbers, reading with the date order and the default century, time reading,
// and the date and time display formats. Each test sets its dialect, time zone and century.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include "language/text/Dates.h"
#include "language/text/LegacyInterface.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/values/VTime.h"

using qov::VString;

namespace {

// Words of string list 149 and a few keys, as the application's localization would answer them.
class DatesTestLocalizer : public IZqStringLocalizer {
public:
    std::map<int32_t, std::string> list149{{1, " hour "}, {2, " minute "}, {3, " second "}, {4, " hours "},
                                           {5, " minutes "}, {6, " seconds "}, {8, " AM"}, {9, " PM"}};
    std::map<std::string, std::string> keys{{"Month3", "March"}, {"MonthAbbreviated3", "Mar"}};
    bool GetListString(int32_t list, int32_t item, VString& out) override
    {
        auto found = list149.find(item);
        if (list != 149 || found == list149.end())
            return false;
        out = found->second.c_str();
        return true;
    }
    bool LocalizeKey(const VString& key, VString& out) override
    {
        auto found = keys.find(key.ToUTF8());
        if (found == keys.end())
            return false;
        out = found->second.c_str();
        return true;
    }
};

class DatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        ResetDefaultCentury();
        SetDialect(2057);  // day-month-year, "/"
        SetZqStringLocalizer(&fLocalizer);
    }
    void TearDown() override
    {
        SetZqStringLocalizer(nullptr);
        qov::VIntlMgr::SetCurrent(nullptr);
        ResetDefaultCentury();
    }
    static void SetDialect(qov::DialectCode dialect)
    {
        qov::VIntlMgr* intl = qov::VIntlMgr::Create(dialect);
        qov::VIntlMgr::SetCurrent(intl);
        intl->Release();
    }
    static datum Date(int y, int m, int d) { return datum{int16_t(d), int16_t(m), int16_t(y)}; }
    static datum Read(const char* text)
    {
        datum d{};
        EvalDate(VString(text), d);
        return d;
    }
    static std::string Format(const datum& d, int16_t format, int32_t seconds = 0)
    {
        VString text;
        FormatZqDate(d, seconds, format, text);
        return text.ToUTF8();
    }
    static std::string Duration(int64_t seconds, int16_t format)
    {
        VString text;
        FormatVDuration(qov::VDuration(seconds * 1000), format, text);
        return text.ToUTF8();
    }
    DatesTestLocalizer fLocalizer;
};

#define EXPECT_DATE(d, y, m, dd) \
    do { \
        const datum got = (d); \
        EXPECT_EQ(got.year, y); \
        EXPECT_EQ(got.month, m); \
        EXPECT_EQ(got.day, dd); \
    } while (0)

TEST_F(DatesTest, DayNumbersFrom1904)
{
    EXPECT_EQ(ConvertDateToDays(Date(1904, 1, 1)), 0);
    EXPECT_EQ(ConvertDateToDays(Date(1903, 12, 31)), -1);
    EXPECT_EQ(ConvertDateToDays(Date(2020, 1, 31)) - ConvertDateToDays(Date(2020, 1, 1)), 30);
    datum d{};
    AddDaysToDate(Date(1904, 1, 1), 1.9, d);
    EXPECT_DATE(d, 1904, 1, 2);
}

TEST_F(DatesTest, ReadsDatesWithOrderAndCentury)
{
    EXPECT_EQ(GetDateOrder(), 1);
    EXPECT_DATE(Read("31/12/99"), 1999, 12, 31);
    EXPECT_DATE(Read("01/01/05"), 2005, 1, 1);
    for (const char* text : {"31.12.2020", "31-12-2020", "31 12 2020", "on 31/12/2020!"}) {
        SCOPED_TRACE(text);
        EXPECT_DATE(Read(text), 2020, 12, 31);
    }
    EXPECT_DATE(Read("31/12"), 0, 0, 0);     // two numbers
    EXPECT_DATE(Read("no digits"), 0, 0, 0);
    EXPECT_DATE(Read("00/00/00"), 0, 0, 0);
    // Read as it stands; only the validity test refuses it.
    const datum odd = Read("32/13/2020");
    EXPECT_DATE(odd, 2020, 13, 32);
    EXPECT_FALSE(datevalide(odd));

    const int32_t pivot = 50;
    SetDefaultCentury(19, &pivot);
    EXPECT_DATE(Read("1/1/49"), 2049, 1, 1);
    EXPECT_DATE(Read("1/1/50"), 1950, 1, 1);
    // The command's rules: negative century 0, pivot modulo 100, non-positive pivot 0.
    const int32_t bigPivot = 175, negativePivot = -5;
    SetDefaultCentury(-3, &bigPivot);
    EXPECT_EQ(GetDefaultCentury(), 0);
    EXPECT_EQ(GetPivotYear(), 75);
    SetDefaultCentury(20);
    EXPECT_EQ(GetPivotYear(), 75);
    SetDefaultCentury(20, &negativePivot);
    EXPECT_EQ(GetPivotYear(), 0);

    SetDialect(1033);  // month-day-year
    EXPECT_EQ(GetDateOrder(), 0);
    ResetDefaultCentury();
    EXPECT_DATE(Read("12/31/99"), 1999, 12, 31);
}

TEST_F(DatesTest, ReadsIsoForms)
{
    datum d{};
    int32_t seconds = 0;
    ASSERT_TRUE(EvalTimeDateT(VString("2020-12-31T10:20:30"), d, seconds));
    EXPECT_DATE(d, 2020, 12, 31);
    EXPECT_EQ(seconds, 10 * 3600 + 20 * 60 + 30);
    EXPECT_FALSE(EvalTimeDateT(VString("2020-12-3xT10:20:30"), d, seconds));
    ASSERT_TRUE(EvalTimeDateT(VString("2020-12-31T23:30:00-02:00"), d, seconds));  // local time is UTC here
    EXPECT_DATE(d, 2021, 1, 1);
    EXPECT_EQ(seconds, 3600 + 30 * 60);
    EXPECT_DATE(Read("2020-12-31T10:20:30"), 2020, 12, 31);
    ASSERT_TRUE(EvalTime(VString("2020-12-31T10:20:30"), seconds));
    EXPECT_EQ(seconds, 37230);
}

TEST_F(DatesTest, ReadsTimes)
{
    struct Case {
        const char* text;
        int32_t seconds;
        bool ok;
    };
    const Case cases[] = {
        {"12:30 AM", 1800, true},   {"3:05:07 pm", 54307, true}, {"100:00:00", 360000, true},
        {"10:75", 40500, false},    {"12:30", 45000, true},      {"", 0, true},
        {"pm", 43200, true},        {"999999:00:00", 0, false},  {"8:15:59 trailing 7", 29759, true},
    };
    for (const Case& c : cases) {
        int32_t seconds = -1;
        EXPECT_EQ(EvalTime(VString(c.text), seconds), c.ok) << c.text;
        EXPECT_EQ(seconds, c.seconds) << c.text;
    }
    fLocalizer.list149[10] = "nachm.";
    int32_t seconds = 0;
    EXPECT_TRUE(EvalTime(VString("3:00 nachm."), seconds));
    EXPECT_EQ(seconds, 15 * 3600);
}

TEST_F(DatesTest, FormatsDates)
{
    const datum d = Date(1999, 3, 5);
    EXPECT_EQ(Format(d, 0), "05/03/99");
    EXPECT_EQ(Format(Date(2049, 3, 5), 0), "05/03/2049");  // outside 1930 to 2029: all digits
    EXPECT_EQ(Format(d, 7), "05/03/1999");
    EXPECT_EQ(Format(d, 5), "March 5,1999");
    EXPECT_EQ(Format(d, 6), "Mar 5,1999");
    EXPECT_EQ(Format(d, 8), "1999-03-05T00:00:00");
    EXPECT_EQ(Format(d, 9), "1999-03-05T00:00:00Z");
    EXPECT_EQ(Format(d, 10), "Fri, 05 Mar 1999 00:00:00 GMT");
    EXPECT_EQ(Format(d, 8, 3661), "1999-03-05T01:01:01");
    EXPECT_EQ(Format(d, 11), "");
    EXPECT_EQ(Format(d, 3), "5 March 1999");  // the system's long form for en-GB
    fLocalizer.keys["DateFormatLong"] = "d 'de' MMMM 'de' y";
    EXPECT_EQ(Format(d, 5), "5 de March de 1999");

    const datum null{0, 0, 0};
    EXPECT_EQ(Format(null, 0), "00/00/00");
    EXPECT_EQ(Format(null, 7), "00/00/0000");
    EXPECT_EQ(Format(null, 9), "0000-00-00T00:00:00Z");
    EXPECT_EQ(Format(null, 10), "Sun, 00 0000 00:00:00 GMT");
    EXPECT_EQ(Format(null, 100), "");
    EXPECT_EQ(Format(d, 107), "05/03/1999");

    SetDialect(1041);  // Japanese: year-month-day
    EXPECT_EQ(GetDateOrder(), 2);
    EXPECT_EQ(Format(null, 7), "0000/00/00");
}

TEST_F(DatesTest, FormatsDurations)
{
    EXPECT_EQ(Duration(3661, 0), "01:01:01");
    EXPECT_EQ(Duration(-3661, 0), "-01:01:01");
    EXPECT_EQ(Duration(90000, 1), "25:00:00");
    EXPECT_EQ(Duration(3661, 2), "01:01");
    EXPECT_EQ(Duration(3661, 3), "1 hour 1 minute 1 second ");
    EXPECT_EQ(Duration(7200 + 120 + 2, 3), "2 hours 2 minutes 2 seconds ");
    EXPECT_EQ(Duration(7200, 4), "2 hours 0 minute ");
    EXPECT_EQ(Duration(15 * 60, 5), "12:15 AM");
    EXPECT_EQ(Duration(13 * 3600 + 5 * 60, 5), "1:05 PM");
    EXPECT_EQ(Duration(3725, 6), "62:05");
    EXPECT_EQ(Duration(3725, 7), "62 minutes 5 seconds ");
    EXPECT_EQ(Duration(90000 + 61, 8), "0000-00-00T01:01:01");
    EXPECT_EQ(Duration(3725, 12), "1:02:05");
    EXPECT_EQ(Duration(125, 12), "2:05");
    EXPECT_EQ(Duration(7, 12), "7");
    EXPECT_EQ(Duration(0, 9), "00:00:00");
    EXPECT_EQ(Duration(0, 101), "");
    EXPECT_EQ(Duration(5, 101), "00:00:05");
}

// The length-prefixed forms read and write through the legacy code page, within 80 bytes.
TEST_F(DatesTest, LengthPrefixedForms)
{
    auto pstring = [](const char* text) {
        std::string s(1, char(std::strlen(text)));
        return s + text;
    };
    datum d{};
    evaldate(reinterpret_cast<const uint8_t*>(pstring("31/12/99").c_str()), d);
    EXPECT_EQ(d.year, 1999);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 31);
    int32_t seconds = 0;
    EXPECT_TRUE(evaltime(reinterpret_cast<const uint8_t*>(pstring("3:05:07 pm").c_str()), seconds));
    EXPECT_EQ(seconds, 54307);
    EXPECT_FALSE(evaltime(reinterpret_cast<const uint8_t*>(pstring("10:75").c_str()), seconds));

    uint8_t out[256];
    std::memset(out, 0xEE, sizeof out);
    mystrdate(Date(1999, 3, 5), out, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "05/03/1999");
    strtime(3725, out, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "01:02:05");
    // A long form is cut to 80 bytes and writes nothing past them.
    fLocalizer.list149[6] = " " + std::string(100, 's');
    strtime(3725, out, 3);
    EXPECT_EQ(out[0], 80);
    EXPECT_EQ(out[81], 0xEE);

    // String list items in the legacy code page.
    gs(out, 149, 9);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), " PM");
    gs(out, 149, 99);
    EXPECT_EQ(out[0], 0);
}

TEST_F(DatesTest, FormatNames)
{
    VString name;
    GetDateFormatName(4, name);
    EXPECT_EQ(name.ToUTF8(), "shortCentury");
    GetDateFormatName(108, name);
    EXPECT_EQ(name.ToUTF8(), "iso8601 blankIfNull");
    GetTimeFormatName(5, name);
    EXPECT_EQ(name.ToUTF8(), "hh_mm_am");
    GetTimeFormatName(12, name);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(FindDateFormatByName(VString("abbreviated")), 6);
    EXPECT_EQ(FindTimeFormatByName(VString("MM_SS blankIfNull")), 107);
    EXPECT_EQ(FindTimeFormatByName(VString("nope")), -1);
}

TEST_F(DatesTest, Validity)
{
    EXPECT_TRUE(datevalide(Date(0, 0, 0)));
    EXPECT_TRUE(datevalide(Date(2000, 2, 29)));
    EXPECT_FALSE(datevalide(Date(1900, 2, 29)));
    EXPECT_FALSE(datevalide(Date(22001, 1, 1)));
    EXPECT_FALSE(bonnedate(Date(2000, 0, 1)));
    EXPECT_TRUE(bonnedate(Date(2000, 1, 1)));
}

}  // namespace
