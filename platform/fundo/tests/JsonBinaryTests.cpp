// The binary form of JSON values: the pinned bytes of version 1, round trips, hostile bytes.
//
// The golden file data/json/binary_v1.bin pins the form. It never changes for version 1; should
// the fixture be extended on purpose, regenerate it with
//   ZQ_REGENERATE_GOLDEN=1 ctest --test-dir build -R JsonBinaryGolden
// and review the diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONBinary.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/json/VJSONObject.h"

using namespace qov;

namespace {

using JsonBytes = std::vector<uBYTE>;

std::filesystem::path JsonBinaryDataFolder()
{
    if (const char* resources = std::getenv("RESOURCES_PATH"))
        return std::filesystem::path(resources) / "json";
    return std::filesystem::path(__FILE__).parent_path() / "data" / "json";
}

JsonBytes JsonBinaryWrite(const VJSONValue& value)
{
    VJSONBinaryWriter writer;
    EXPECT_EQ(writer.StreamValue(value), VE_OK);
    const uBYTE* p = static_cast<const uBYTE*>(writer.GetData());
    return JsonBytes(p, p + writer.GetSize());
}

VError JsonBinaryRead(const JsonBytes& bytes, VJSONValue& value)
{
    VJSONBinaryImporter importer(bytes.data(), bytes.size());
    return importer.GetValue(value);
}

// Every type, nesting, texts beyond ASCII (a pair and a lone surrogate) and an undefined property.
VJSONValue JsonBinaryFixture()
{
    VJSONValue value;
    EXPECT_EQ(value.ParseFromString("{\"null\":null,\"false\":false,\"true\":true,"
                                    "\"text\":\"\\u00e9\\u20ac\\ud83d\\ude00 \\\"q\\\"\","
                                    "\"number\":-1.5,\"int\":42,\"tiny\":5e-324,"
                                    "\"object\":{\"nested\":[1,\"two\",{}]},\"array\":[],\"\":\"empty name\"}"),
              VE_OK);
    const UniChar lone[] = {u'a', 0xD800};
    value.SetProperty("lone", VJSONValue(VString(lone, 2)));
    value.SetProperty("undefined", VJSONValue());
    value.SetProperty("date", VJSONValue::MakeDate(1709288430123LL));
    value.SetProperty("before1970", VJSONValue::MakeDate(-86400001LL));
    return value;
}

}  // namespace

TEST(JsonBinaryGolden, VersionOneBytesArePinned)
{
    JsonBytes bytes = JsonBinaryWrite(JsonBinaryFixture());
    const std::filesystem::path golden = JsonBinaryDataFolder() / "binary_v1.bin";
    if (std::getenv("ZQ_REGENERATE_GOLDEN")) {
        std::ofstream out(std::filesystem::path(__FILE__).parent_path() / "data" / "json" / "binary_v1.bin",
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return;
    }
    std::ifstream in(golden, std::ios::binary);
    JsonBytes expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(expected.empty()) << "missing golden file " << golden;
    EXPECT_EQ(bytes, expected);
    // The stated layout: signature, version 1 little-endian, flags, then an object of 14 properties.
    ASSERT_GE(expected.size(), 13u);
    EXPECT_EQ(std::string(expected.begin(), expected.begin() + 4), "JSNB");
    EXPECT_EQ(JsonBytes(expected.begin() + 4, expected.begin() + 13), (JsonBytes{1, 0, 0, 0, 5, 14, 0, 0, 0}));

    VJSONValue read;
    ASSERT_EQ(JsonBinaryRead(expected, read), VE_OK);
    EXPECT_TRUE(read.DeepEqualTo(JsonBinaryFixture()));
    EXPECT_TRUE(read.GetObject()->HasProperty("undefined"));
    EXPECT_EQ(read.GetObject()->GetPropertyNameAt(0).ToUTF8(), "null");   // order kept
}

TEST(JsonBinary, RoundTripsKeepEveryBit)
{
    const char* texts[] = {"null", "true", "\"\"", "0", "-0.0", "1e+308", "[[[]]]", "{\"a\":{\"b\":{}}}", "[null,1,\"x\"]"};
    for (const char* text : texts) {
        VJSONValue value, read;
        ASSERT_EQ(value.ParseFromString(VString(text)), VE_OK);
        ASSERT_EQ(JsonBinaryRead(JsonBinaryWrite(value), read), VE_OK) << text;
        VString back;
        read.Stringify(back);
        EXPECT_EQ(back.ToUTF8(), text[0] == '-' ? "-0" : text);
    }
    // A value that is no object or array, and an object value without an object.
    VJSONValue read;
    ASSERT_EQ(JsonBinaryRead(JsonBinaryWrite(VJSONValue()), read), VE_OK);
    EXPECT_TRUE(read.IsUndefined());
    ASSERT_EQ(JsonBinaryRead(JsonBinaryWrite(VJSONValue(JSON_object)), read), VE_OK);
    EXPECT_TRUE(read.IsNull());
}

TEST(JsonBinary, DamagedBytesFailWithoutCrashing)
{
    const JsonBytes good = JsonBinaryWrite(JsonBinaryFixture());
    StErrorContextInstaller errors(false);
    VJSONValue value;
    // Every truncation fails.
    for (size_t size = 0; size < good.size(); ++size) {
        JsonBytes cut(good.begin(), good.begin() + std::ptrdiff_t(size));
        EXPECT_NE(JsonBinaryRead(cut, value), VE_OK) << size;
        EXPECT_TRUE(value.IsUndefined());
    }
    // Flipped bytes either read as something or fail; they never read past the end.
    uLONG seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        JsonBytes damaged = good;
        seed = seed * 1103515245u + 12345u;
        damaged[8 + (seed >> 8) % (damaged.size() - 8)] ^= uBYTE(1u << ((seed >> 4) % 8));
        JsonBinaryRead(damaged, value);
    }
    errors.Flush();
    const JsonBytes header = {'J', 'S', 'N', 'B', 1, 0, 0, 0};
    auto with = [&](JsonBytes tail) {
        JsonBytes bytes = header;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    const JsonBytes hostile[] = {
        with({5, 0xFF, 0xFF, 0xFF, 0xFF}),                                  // object of 4 billion properties
        with({6, 0xFF, 0xFF, 0xFF, 0xFF, 0}),                               // array of 4 billion elements
        with({3, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}),                          // text longer than the bytes
        with({9, 'J', 'p', 't', ' ', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
        with({42}),                                                         // unknown type
        with({0, 0}),                                                       // bytes after the value
        {'J', 'S', 'N', 'B', 2, 0, 0, 0, 0},                                // unknown version
        {'J', 'S', 'N', 'B', 1, 0, 1, 0, 0},                                // unknown flags
        {'B', 'N', 'S', 'J', 0, 1, 0, 0, 0},
    };
    for (const JsonBytes& bytes : hostile)
        EXPECT_EQ(JsonBinaryRead(bytes, value), VE_JSON_BINARY_BAD_DATA);
    // Nesting beyond the limit, on reading and on writing.
    JsonBytes deep = header;
    for (int i = 0; i <= kJSONMaxDepth; ++i)
        deep.insert(deep.end(), {6, 1, 0, 0, 0});
    deep.push_back(0);
    EXPECT_EQ(JsonBinaryRead(deep, value), VE_JSON_TOO_DEEP);
    auto cyclic = VRefPtr<VJSONArray>::AdoptRef(new VJSONArray());
    cyclic->Push(VJSONValue(cyclic.Get()));
    VJSONBinaryWriter writer;
    EXPECT_EQ(writer.StreamValue(VJSONValue(cyclic.Get())), VE_JSON_TOO_DEEP);
    EXPECT_EQ(writer.GetSize(), 0u);
    cyclic->Clear();
}
