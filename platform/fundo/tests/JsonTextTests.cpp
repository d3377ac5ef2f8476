// JSON text: parsing, writing, exact numbers, escapes, dates, errors with positions, hostile input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/json/VJSONImporter.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONWriter.h"

using namespace qov;

namespace {

std::string JsonTextStringify(const VJSONValue& value, uLONG options = JSON_WithQuotes)
{
    VString text;
    EXPECT_EQ(value.Stringify(text, options), VE_OK);
    return text.ToUTF8();
}

std::string JsonTextRoundTrip(const std::string& json, uLONG writerOptions = JSON_WithQuotes)
{
    VJSONValue value;
    VError error = VJSONImporter::ParseString(VString(json.c_str()), value);
    EXPECT_EQ(error, VE_OK) << json;
    return JsonTextStringify(value, writerOptions);
}

std::string JsonTextParameter(const VErrorContext* context, const char* name)
{
    if (context->GetLast() == nullptr)
        return "";
    VString value;
    context->GetLast()->GetParameter(name, value);
    return value.ToUTF8();
}

// Sets the time zone for the scope, so that local-time forms do not depend on the machine.
class JsonTextTimeZone {
public:
    explicit JsonTextTimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        fHad = old != nullptr;
        if (fHad)
            fOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~JsonTextTimeZone()
    {
        if (fHad)
            setenv("TZ", fOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool fHad;
    std::string fOld;
};

}  // namespace

TEST(JsonText, CompactRoundTripsKeepOrderAndForms)
{
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"{\"z\":1,\"a\":2,\"m\":3}", "{\"z\":1,\"a\":2,\"m\":3}"},
        {" { \"a\" : [ 1 , true , false , null , \"x\" , { } , [ ] ] } ", "{\"a\":[1,true,false,null,\"x\",{},[]]}"},
        {"{\"a\":1,\"a\":2,\"b\":3}", "{\"a\":2,\"b\":3}"},   // the first place, the last value
        {"\"\\u00e9\\u20ac\\ud83d\\ude00\"", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
        {"\"q\\\"b\\\\s\\/n\\n\\t\\r\\b\\f\\u0001\\u001f\"", "\"q\\\"b\\\\s/n\\n\\t\\r\\b\\f\\u0001\\u001f\""},
        {"\"\xE2\x80\xA8\"", "\"\xE2\x80\xA8\""},
        {"[]", "[]"},
        {"{}", "{}"},
        {"-0.0", "-0"},
        {"-0", "0"},   // an integer has no sign of zero
        {"\xEF\xBB\xBF[1]", "[1]"},   // a byte-order mark before the text
    };
    for (const auto& row : rows)
        EXPECT_EQ(JsonTextRoundTrip(row.in), row.out) << row.in;
}

TEST(JsonText, NumbersReadBackAsTheSameDouble)
{
    const struct {
        Real number;
        const char* text;
    } rows[] = {
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {100, "100"},
        {1e21, "1e+21"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e-7, "1e-7"},
        {0.000001, "0.000001"},
        {-1.5e-300, "-1.5e-300"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {9007199254740993.0, "9007199254740992"},
        {std::ldexp(1.0, 60), "1152921504606847000"},
        {-42, "-42"},
    };
    for (const auto& row : rows) {
        VString text;
        VJSONWriter::AppendNumber(row.number, text);
        EXPECT_EQ(text.ToUTF8(), row.text);
        VJSONValue back;
        ASSERT_EQ(back.ParseFromString(text), VE_OK) << row.text;
        Real parsed = back.GetNumber();
        EXPECT_EQ(std::memcmp(&parsed, &row.number, sizeof(Real)), 0) << row.text;
    }
    // Integers beyond 64 bits and exponents read as the nearest double.
    VJSONValue big;
    ASSERT_EQ(big.ParseFromString("123456789012345678901234567890"), VE_OK);
    EXPECT_EQ(big.GetNumber(), 1.2345678901234568e29);
    ASSERT_EQ(big.ParseFromString("18446744073709551615"), VE_OK);
    EXPECT_EQ(big.GetNumber(), 18446744073709551616.0);
    // Numbers JSON cannot hold are written as null.
    EXPECT_EQ(JsonTextStringify(VJSONValue(HUGE_VAL)), "null");
}

TEST(JsonText, LoneSurrogatesAreEscapedOnWrite)
{
    const UniChar lone[] = {u'a', 0xD800, u'b', 0xDC01, 0xD83D, 0xDE00, 0xDBFF};
    VJSONValue value{VString(lone, 7)};
    EXPECT_EQ(JsonTextStringify(value), "\"a\\ud800b\\udc01\xF0\x9F\x98\x80\\udbff\"");
    // The escapes read back as the same units.
    VJSONValue back;
    ASSERT_EQ(back.ParseFromString(VString("\"\\ud83d\\ude00\"")), VE_OK);
    ASSERT_EQ(back.GetStringRef().GetLength(), 2);
    EXPECT_EQ(back.GetStringRef().GetUniChar(1), 0xD83D);
}

TEST(JsonText, PrettyFormUsesTabsAndLineBreaks)
{
    EXPECT_EQ(JsonTextRoundTrip("{\"a\":[1,{\"b\":null},[]],\"c\":{}}", JSON_WithQuotes | JSON_PrettyFormatting),
              "{\n\t\"a\": [\n\t\t1,\n\t\t{\n\t\t\t\"b\": null\n\t\t},\n\t\t[]\n\t],\n\t\"c\": {}\n}");
}

TEST(JsonText, UndefinedAndBareTexts)
{
    auto object = VRefPtr<VJSONObject>::AdoptRef(new VJSONObject());
    object->SetProperty("gone", VJSONValue());
    object->SetProperty("kept", VJSONValue(1.0));
    auto array = VRefPtr<VJSONArray>::AdoptRef(new VJSONArray());
    array->Push(VJSONValue());
    array->Push(VJSONValue("s"));
    object->SetProperty("list", VJSONValue(array.Get()));
    EXPECT_EQ(JsonTextStringify(VJSONValue(object.Get())), "{\"kept\":1,\"list\":[null,\"s\"]}");
    EXPECT_EQ(JsonTextStringify(VJSONValue()), "undefined");
    // Without quoting, only a text that is the whole value stays bare.
    EXPECT_EQ(JsonTextStringify(VJSONValue("a\"b"), JSON_Default), "a\"b");
    EXPECT_EQ(JsonTextStringify(VJSONValue(array.Get()), JSON_Default), "[null,\"s\"]");
}

TEST(JsonText, DatesWriteInTheirFormsAndReadBackWhenAsked)
{
    const sLONG8 ms = 1709288430123LL;   // 2024-03-01T10:20:30.123Z
    VJSONValue date = VJSONValue::MakeDate(ms);
    EXPECT_EQ(JsonTextStringify(date), "\"2024-03-01T10:20:30.123Z\"");
    EXPECT_EQ(JsonTextStringify(date, JSON_WithQuotes | JSON_DatesAsDateOnly), "\"2024-03-01\"");
    {
        JsonTextTimeZone zone("UTC-1");   // POSIX sign: one hour east of UTC
        EXPECT_EQ(JsonTextStringify(date, JSON_WithQuotes | JSON_DatesInLocalTime), "\"2024-03-01T11:20:30.123+01:00\"");
        VJSONValue late = VJSONValue::MakeDate(1709334000000LL);   // 23:00 UTC, next day in local time
        EXPECT_EQ(JsonTextStringify(late, JSON_WithQuotes | JSON_DatesInLocalTime | JSON_DatesAsDateOnly),
                  "\"2024-03-02\"");
    }
    const struct {
        const char* text;
        bool isDate;
        sLONG8 ms;
    } rows[] = {
        {"\"2024-03-01T10:20:30.123Z\"", true, ms},
        {"\"2024-03-01T11:20:30.123+01:00\"", true, ms},
        {"\"2024-03-01\"", true, 1709251200000LL},
        {"\"2024-03-01T10:20:30\"", false, 0},    // no zone: which instant is unknown
        {"\"2023-02-30\"", false, 0},             // no such day
        {"\"2024-3-1\"", false, 0},
        {"\"2024-03-01T25:00:00Z\"", false, 0},
        {"\"2024-03-01Tgarbage\"", false, 0},
    };
    for (const auto& row : rows) {
        VJSONValue value;
        ASSERT_EQ(value.ParseFromString(VString(row.text), JSON_ParseDateStrings), VE_OK) << row.text;
        EXPECT_EQ(value.IsDate(), row.isDate) << row.text;
        if (row.isDate) {
            EXPECT_EQ(value.GetDate(), row.ms) << row.text;
        }
        VJSONValue plain;
        ASSERT_EQ(plain.ParseFromString(VString(row.text)), VE_OK);
        EXPECT_TRUE(plain.IsString()) << row.text;   // without the option texts stay texts
    }
}

TEST(JsonText, ParseErrorsTellWhere)
{
    const struct {
        const char* text;
        const char* line;
        const char* column;
    } rows[] = {
        {"{\n  \"a\": tru\n}", "2", "11"},
        {"[1,2,]", "1", "6"},
        {"", "1", "1"},
        {"{\"a\":1} x", "1", "9"},
        {"\"\xC3\xA9\xC3\xA9\" x", "1", "6"},   // columns count characters, not bytes
        {"[\"unterminated", "1", "15"},
        {"1e999", "1", "5"},
        {"{\"a\" 1}", "1", "6"},
        {"// no comments\n1", "1", "1"},
        {"\"tab\tinside\"", "1", "5"},
    };
    for (const auto& row : rows) {
        StErrorContextInstaller errors(false);
        VJSONValue value(1.0);
        EXPECT_EQ(value.ParseFromString(VString(row.text)), VE_JSON_PARSE_ERROR) << row.text;
        EXPECT_TRUE(value.IsUndefined());
        EXPECT_EQ(errors.GetContext()->GetErrorCount(), 1);
        EXPECT_EQ(JsonTextParameter(errors.GetContext(), "line"), row.line) << row.text;
        EXPECT_EQ(JsonTextParameter(errors.GetContext(), "column"), row.column) << row.text;
        EXPECT_FALSE(JsonTextParameter(errors.GetContext(), "message").empty());
        // The toolbox's English text names the place.
        VString description;
        errors.GetContext()->GetLast()->GetErrorDescription(description);
        EXPECT_EQ(description.ToUTF8().rfind(std::string("The JSON text is not valid at line ") + row.line + ", column " +
                                                 row.column + ": ",
                                             0),
                  0u)
            << description.ToUTF8();
    }
    VJSONValue value;
    EXPECT_EQ(value.ParseFromString(VString("/* c */ [1, // c\n 2]"), JSON_AllowComments), VE_OK);
    EXPECT_EQ(JsonTextStringify(value), "[1,2]");
}

TEST(JsonText, HostileInputFailsCleanly)
{
    // Nesting: the limit itself is accepted, one more level refused, a flood refused at once.
    for (int depth : {kJSONMaxDepth, kJSONMaxDepth + 1, 1000000}) {
        std::string text(size_t(depth), '[');
        text += std::string(size_t(depth), ']');
        StErrorContextInstaller errors(false);
        VJSONValue value;
        VError error = VJSONImporter::ParseUTF8(text.data(), text.size(), value);
        if (depth <= kJSONMaxDepth) {
            EXPECT_EQ(error, VE_OK);
            VString written;
            EXPECT_EQ(value.Stringify(written), VE_OK);
            EXPECT_EQ(written.ToUTF8(), text);
        } else {
            EXPECT_EQ(error, VE_JSON_TOO_DEEP) << depth;
            EXPECT_TRUE(value.IsUndefined());
        }
    }
    // Bytes that are not UTF-8, and a NUL inside the text.
    const std::string bad[] = {std::string("\"\xFF\""), std::string("\"\xC3\""), std::string("\"\xED\xA0\x80\""),
                               std::string("[1]\0", 4), std::string("\"a\0b\"", 5)};
    for (const std::string& text : bad) {
        StErrorContextInstaller errors(false);
        VJSONValue value;
        EXPECT_EQ(VJSONImporter::ParseUTF8(text.data(), text.size(), value), VE_JSON_PARSE_ERROR);
    }
}

TEST(JsonText, CyclesAreRefusedNotWrittenForever)
{
    auto object = VRefPtr<VJSONObject>::AdoptRef(new VJSONObject());
    auto array = VRefPtr<VJSONArray>::AdoptRef(new VJSONArray());
    array->Push(VJSONValue(object.Get()));
    object->SetProperty("self", VJSONValue(array.Get()));
    {
        StErrorContextInstaller errors(false);
        VString text("old");
        EXPECT_EQ(VJSONValue(object.Get()).Stringify(text), VE_JSON_CYCLE);
        EXPECT_TRUE(text.IsEmpty());
        EXPECT_TRUE(VJSONValue(array.Get()).GetString().IsEmpty());
    }
    // The same object twice, side by side, is no cycle.
    auto twice = VRefPtr<VJSONArray>::AdoptRef(new VJSONArray());
    auto leaf = VRefPtr<VJSONObject>::AdoptRef(new VJSONObject());
    twice->Push(VJSONValue(leaf.Get()));
    twice->Push(VJSONValue(leaf.Get()));
    EXPECT_EQ(JsonTextStringify(VJSONValue(twice.Get())), "[{},{}]");
    object->RemoveProperty("self");   // break the cycle so that both are freed
}

TEST(JsonText, PathsAndLinesTellWhereValuesStand)
{
    const char* text = "{\n\"a\": 1,\n\"b/~\": [\n  true,\n  {\"c\": 2}\n]\n}";
    VJSONValue value;
    ASSERT_EQ(value.ParseFromString(VString(text), JSON_WithPathsAndLines), VE_OK);
    VJSONValue lines = value.GetProperty(VJSONImporter::sNameOfThePropertyWithPathsAndLines);
    ASSERT_TRUE(lines.IsObject());
    const struct {
        const char* path;
        Real line;
    } rows[] = {{"", 1}, {"/a", 2}, {"/b~1~0", 3}, {"/b~1~0/0", 4}, {"/b~1~0/1", 5}, {"/b~1~0/1/c", 5}};
    for (const auto& row : rows)
        EXPECT_EQ(lines.GetProperty(VString(row.path)).GetNumber(), row.line) << row.path;
    EXPECT_EQ(lines.GetObject()->GetPropertyCount(), 6);
    // Without the option the object is as written.
    ASSERT_EQ(value.ParseFromString(VString(text)), VE_OK);
    EXPECT_FALSE(value.GetObject()->HasProperty(VJSONImporter::sNameOfThePropertyWithPathsAndLines));
}

TEST(JsonText, ParsesFiles)
{
    char folder[] = "/tmp/zq-json-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string path = std::string(folder) + "/form.json";
    {
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBF{\"name\": \"caf\xC3\xA9\"}";
    }
    auto file = VRefPtr<VFile>::AdoptRef(new VFile(VString(path.c_str()), FPS_POSIX));
    VJSONValue value;
    EXPECT_EQ(VJSONImporter::ParseFile(*file, value), VE_OK);
    EXPECT_EQ(value.GetProperty("name").GetStringRef().ToUTF8(), "caf\xC3\xA9");
    std::remove(path.c_str());
    {
        StErrorContextInstaller errors(false);
        EXPECT_NE(VJSONImporter::ParseFile(*file, value), VE_OK);
        EXPECT_TRUE(value.IsUndefined());
    }
    rmdir(folder);
}
