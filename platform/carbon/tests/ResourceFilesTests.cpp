// Classic resource files in the data fork: what is written is read back, and a damaged map is
// refused without reading past it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/carbon/LegacyHandles.h"
#include "platform/carbon/ResourceFiles.h"

namespace {

class ResourceFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zq-rsrc-XXXXXX").string();
        fFolder = mkdtemp(pattern.data());
        fPath = fFolder + "/file.rsrc";
    }
    void TearDown() override { std::filesystem::remove_all(fFolder); }

    std::vector<char> Bytes() const
    {
        std::ifstream in(fPath, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void SetBytes(const std::vector<char>& bytes) const
    {
        std::ofstream(fPath, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    }
    // A file with two types, one named resource.
    void WriteSample() const
    {
        ASSERT_EQ(CreateResFileAtPath(fPath), 0);
        const ResFileRefNum file = OpenResFileAtPath(fPath, fsRdWrPerm);
        ASSERT_NE(file, -1);
        const unsigned char name[] = "\x05hello";
        AddResource(nouvhandle(4, 'a'), 'TEXT', 128, name);
        AddResource(nouvhandle(2, 'b'), 'TEXT', -3, nullptr);
        AddResource(nouvhandle(0), 'EMPT', 1, nullptr);
        CloseResFile(file);
        ASSERT_EQ(ResError(), 0);
    }

    std::string fFolder, fPath;
};

TEST_F(ResourceFiles, WrittenResourcesReadBack)
{
    WriteSample();
    const ResFileRefNum file = OpenResFileAtPath(fPath, fsRdPerm);
    ASSERT_NE(file, -1);
    EXPECT_EQ(CurResFile(), file);
    EXPECT_EQ(Count1Types(), 2);
    EXPECT_EQ(Count1Resources('TEXT'), 2);
    ResType type = 0;
    Get1IndType(&type, 2);
    EXPECT_EQ(type, ResType('EMPT'));
    Handle h = Get1Resource('TEXT', 128);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "aaaa");
    EXPECT_EQ(Get1Resource('TEXT', 128), h);   // once loaded, the same handle
    int16_t id = 0;
    unsigned char name[256] = {};
    GetResInfo(h, &id, &type, name);
    EXPECT_EQ(id, 128);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "hello");
    Handle negative = Get1IndResource('TEXT', 2);
    ASSERT_NE(negative, nullptr);
    EXPECT_EQ(std::string(*negative, 2), "bb");
    EXPECT_EQ(GetHandleSize(Get1Resource('EMPT', 1)), 0);
    EXPECT_EQ(Get1Resource('TEXT', 5), nullptr);
    EXPECT_EQ(ResError(), resNotFound);
    Handle refused = nouvhandle(1);
    AddResource(refused, 'NOPE', 1, nullptr);   // opened read-only: the handle stays the caller's
    EXPECT_EQ(ResError(), wrPermErr);
    effhandle(refused);
    CloseResFile(file);
    EXPECT_EQ(FindOpenResFile(fPath), -1);
}

TEST_F(ResourceFiles, CreatingNeverOverwritesData)
{
    SetBytes({'d', 'a', 't', 'a'});
    EXPECT_EQ(CreateResFileAtPath(fPath), mapReadErr);
    EXPECT_EQ(Bytes(), (std::vector<char>{'d', 'a', 't', 'a'}));
    std::filesystem::remove(fPath);
    WriteSample();
    const std::vector<char> sample = Bytes();
    EXPECT_EQ(CreateResFileAtPath(fPath), 0);
    EXPECT_EQ(Bytes(), sample);
}

// Each damage points somewhere outside the file or its map; the file must be refused.
TEST_F(ResourceFiles, DamagedMapsAreRefused)
{
    WriteSample();
    const std::vector<char> good = Bytes();
    auto be32 = [&](size_t at) { return uint32_t(uint8_t(good[at])) << 24 | uint32_t(uint8_t(good[at + 1])) << 16 | uint32_t(uint8_t(good[at + 2])) << 8 | uint8_t(good[at + 3]); };
    auto be16 = [&](size_t at) { return uint32_t(uint8_t(good[at])) << 8 | uint8_t(good[at + 1]); };
    const size_t map = be32(4);
    const size_t typeList = map + be16(map + 24);
    const size_t firstRefList = typeList + be16(typeList + 2 + 6);
    auto put = [](std::vector<char>& bytes, size_t at, uint32_t value, int width) {
        for (int i = width - 1; i >= 0; --i, value >>= 8)
            bytes[at + size_t(i)] = char(value & 0xFF);
    };
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
        int width;
    } damages[] = {
        {"map offset past the end", 4, 0x7FFFFF00, 4},
        {"map length past the end", 12, 0x00FFFFFF, 4},
        {"data length past the end", 8, 0x00FFFFFF, 4},
        {"type list offset past the map", map + 24, 0xFFF0, 2},
        {"type count past the map", typeList, 0x0FFF, 2},
        {"resource count past the map", typeList + 2 + 4, 0x0FFF, 2},
        {"reference list past the map", typeList + 2 + 6, 0xFFF0, 2},
        {"data offset past the data", firstRefList + 5, 0xFFFFF0, 3},
        {"name offset past the map", firstRefList + 2, 0x7FF0, 2},
    };
    for (const Damage& d : damages) {
        std::vector<char> bytes = good;
        put(bytes, d.at, d.value, d.width);
        SetBytes(bytes);
        EXPECT_EQ(OpenResFileAtPath(fPath, fsRdPerm), -1) << d.what;
        EXPECT_EQ(ResError(), mapReadErr) << d.what;
    }
    SetBytes(std::vector<char>(good.begin(), good.begin() + 10));
    EXPECT_EQ(OpenResFileAtPath(fPath, fsRdPerm), -1);
    EXPECT_EQ(OpenResFileAtPath(fFolder + "/missing.rsrc", fsRdPerm), -1);
    EXPECT_EQ(ResError(), fnfErr);
}

}  // namespace

// Random damage to a sound file, byte by byte and in runs, from a fixed seed: whatever the map
// says, opening and walking it never reads outside the file.
TEST_F(ResourceFiles, RandomlyDamagedFilesAreReadOrRefusedSafely)
{
    WriteSample();
    const std::vector<char> sample = Bytes();
    std::mt19937 random(20261217);
    int opened = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<char> bytes = sample;
        const int changes = 1 + int(random() % 8);
        for (int n = 0; n < changes; ++n) {
            const size_t at = random() % bytes.size();
            const size_t run = random() % 4 == 0 ? 1 + random() % 16 : 1;
            for (size_t k = at; k < std::min(bytes.size(), at + run); ++k)
                bytes[k] = char(random());
        }
        if (random() % 8 == 0)
            bytes.resize(random() % bytes.size());
        SetBytes(bytes);
        const ResFileRefNum file = OpenResFileAtPath(fPath, fsRdPerm);
        if (file == -1)
            continue;
        ++opened;
        for (int16_t t = 1; t <= Count1Types(); ++t) {
            ResType type = 0;
            Get1IndType(&type, t);
            for (int16_t r = 1; r <= Count1Resources(type); ++r) {
                if (Handle h = Get1IndResource(type, r)) {
                    int16_t id = 0;
                    unsigned char name[256] = {};
                    GetResInfo(h, &id, &type, name);
                    ASSERT_GE(GetHandleSize(h), 0);
                }
            }
        }
        CloseResFile(file);
    }
    // Much of the damage leaves a map that still opens, so the walk above is exercised.
    EXPECT_GT(opened, 300);
}
