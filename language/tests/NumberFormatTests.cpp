// Number and text display formats, stored and localized format references, legacy coded formats.
#include <gtest/gtest.h>

#include <map>

#include "language/values/NumberFormat.h"
#include "platform/fundo/intl/VIntlMgr.h"

using qov::VString;

namespace {

class NumberFormatTestSource : public IZqFormatSource {
public:
    bool periodAndCommas = false;
    std::map<std::string, std::string> stored{{"Money", "###,##0.00"}};
    bool GetPeriodAndCommasInNumerics() override { return periodAndCommas; }
    bool HasStoredFormats() override { return true; }
    bool GetStoredFormat(const VString& name, VString& out) override
    {
        auto found = stored.find(name.ToUTF8());
        if (found == stored.end())
            return false;
        out = found->second.c_str();
        return true;
    }
    bool GetLocalizedString(int32_t list, int32_t item, VString& out) override
    {
        if (list != 9000 || item != 2)
            return false;
        out = "#0.0";
        return true;
    }
};

class NumberFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qov::VIntlMgr* intl = qov::VIntlMgr::Create(1031);  // German: "." groups thousands
        qov::VIntlMgr::SetCurrent(intl);
        intl->Release();
    }
    void TearDown() override
    {
        SetZqFormatSource(nullptr);
        qov::VIntlMgr::SetCurrent(nullptr);
    }
    static std::string Apply(const char* number, const char* format, IZqFormatSource* source = nullptr)
    {
        VString text(number);
        TransUsing(source, text, VString(format));
        return text.ToUTF8();
    }
};

TEST_F(NumberFormatTest, Placeholders)
{
    struct Case {
        const char* number;
        const char* format;
        const char* result;
    };
    const Case cases[] = {
        {"1234.5", "###,##0.00", "1,234.50"},
        {"0", "###", ""},
        {"0", "##0", "0"},
        {"10", "##0", "10"},
        {"0", "###;###;Zero", "Zero"},
        {"-5", "###", "-5"},
        {"-5", "###;(###)", "(5)"},
        {"-1234", "#,###", "<<<<<"},
        {"123456", "###", "<<<"},
        {"5", "#.##", "5"},
        {"5", "0.00", "5.00"},
        {"5.0", "#.##", "5"},
        {"2.756", "#.##", "2.75"},
        {"12", "***,**0", "*****12"},
        {"12", "^^^0", "\xC2\xA0\xC2\xA0" "12"},
        {"-12", "***0", "*-12"},
        {"1.5", "0.**", "1.5*"},
        {"12", "", "12"},
        {"1.5e+20", "###", "1.5e+20"},
        {"1.5e-20", "#0.00", "0.00"},
        {"", "###", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Apply(c.number, c.format), c.result) << c.number << " with " << c.format;
}

TEST_F(NumberFormatTest, SpecialForms)
{
    struct Case {
        const char* number;
        const char* format;
        const char* result;
    };
    const Case cases[] = {
        {"255", "&$4", "$00FF"},     // upper-case hexadecimal digits
        {"255", "&x", "0x000000FF"},
        {"1234.5", "&3", "1.23e+03"},
        {"1234.5", "&0", "1.23e+03"},  // below 1 counts as 3
        {"3661", "&/2", "01:01"},
        {"3661", "&/", "01:01:01"},
        {"12", "&", ""},
        {"-1", "&$2", "$FFFFFFFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Apply(c.number, c.format), c.result) << c.number << " with " << c.format;
    VString text("ignored");
    const double value = 0.5;
    TransUsing(nullptr, text, VString("&xml"), &value);
    EXPECT_EQ(text.ToUTF8(), "0.5");
}

TEST_F(NumberFormatTest, StoredAndLocalizedFormats)
{
    NumberFormatTestSource source;
    EXPECT_EQ(Apply("1234.5", "|Money", &source), "1,234.50");
    EXPECT_EQ(Apply("1234.5", "|Missing", &source), "1234.5");  // unknown name: the plain number
    EXPECT_EQ(Apply("1234.5", "|Money", nullptr), "1234.5");    // no database
    VString format(":9000,2");
    transformat(&source, format, 1);
    EXPECT_EQ(format.ToUTF8(), "#0.0");

    // The database's own separators: after a numeric character only.
    source.periodAndCommas = true;
    format = "#,##0.00";
    transformat(&source, format, 1);
    EXPECT_EQ(format.ToUTF8(), "#.##0.00");  // the decimal point of this build's number texts stays "."
    format = "x,5";
    transformat(&source, format, 1);
    EXPECT_EQ(format.ToUTF8(), "x,5");
    format = "#,##0";
    transformat(&source, format, 2);  // a text kind is not rewritten
    EXPECT_EQ(format.ToUTF8(), "#,##0");

    SetZqFormatSource(&source);
    EXPECT_EQ(GetNumFormatsResID(), 82);
    VString style;
    findstyle(VString("|Money"), style);
    EXPECT_EQ(style.ToUTF8(), "###.##0.00");
    SetZqFormatSource(nullptr);
    EXPECT_EQ(GetNumFormatsResID(), 74);
    findstyle(VString("|Money"), style);
    EXPECT_TRUE(style.IsEmpty());
}

TEST_F(NumberFormatTest, TextFormats)
{
    struct Case {
        const char* text;
        const char* format;
        const char* result;
    };
    const Case cases[] = {
        {"45", "###-##", "-45"},
        {"1234567", "###-##", "345-67"},
        {"12", "00-00", "00-12"},
        {"ab#", "##-##", "a-b#"},
        {"", "###", ""},
        {"abc", "", "abc"},
    };
    for (const Case& c : cases) {
        VString text(c.text);
        TextTransUsing(text, VString(c.format));
        EXPECT_EQ(text.ToUTF8(), c.result) << c.text << " with " << c.format;
    }
}

TEST_F(NumberFormatTest, LegacyCodedFormats)
{
    struct Case {
        LegacyFormatRecord in;
        uint8_t type;
        bool ok;
        LegacyFormatRecord out;
    };
    const Case cases[] = {
        {{{1, 18, 0, 0, 0}}, 0, true, {{4, 0, 0, 2, 3}}},    // picture format 2
        {{{1, 5, 0, 0, 0}}, 0, true, {{4, 0, 0, 5, 4}}},     // date format 5
        {{{1, 10, 0, 0, 0}}, 0, true, {{4, 0, 0, 2, 11}}},   // time format 2
        {{{1, 14, 0, 0, 0}}, 0, true, {{4, 0, 0, 8, 11}}},   // time format 6 became 8
        {{{4, 0, 0, 6, 4}}, 11, true, {{4, 0, 0, 8, 11}}},   // adapted to a time
        {{{4, 0, 0, 6, 4}}, 9, true, {{4, 0, 0, 6, 4}}},
        {{{1, 40, 0, 0, 0}}, 0, false, {{1, 40, 0, 0, 0}}},  // a text format
        {{{4, 40, 0, 0, 0}}, 0, false, {{4, 40, 0, 0, 0}}},
        {{{2, 0, 0, 0, 0}}, 0, false, {{2, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        LegacyFormatRecord record = c.in;
        EXPECT_EQ(updateFormat(record, c.type), c.ok);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(record.bytes[i], c.out.bytes[i]) << "byte " << i << " of form " << int(c.in.bytes[0]) << "/"
                                                       << int(c.in.bytes[1]);
    }
}

}  // namespace
