// The zip component: found by type, gzip and zlib forms, interoperation with gzip(1), damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/components/zip/CZipComponent.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundoipc/launcher/VProcessLauncher.h"

using namespace qov;

namespace {

class ZipComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fZip.Adopt(VComponentManager::RetainComponentOfType<CZipComponent>(kCOMPONENT_GROUP_LIBRARIES));
        ASSERT_TRUE(fZip);
    }

    std::string Compress(const std::string& inData, sLONG inLevel)
    {
        VPtrStream stream;
        EXPECT_EQ(VE_OK, fZip->CompressMemoryBlock(inData.data(), inData.size(), inLevel, &stream));
        EXPECT_FALSE(stream.IsWriting());   // opened and closed by the component
        return std::string(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
    }

    VError Expand(const std::string& inData, std::string& outData)
    {
        VPtrStream stream;
        VError error = fZip->ExpandMemoryBlock(inData.data(), inData.size(), &stream);
        outData.assign(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
        return error;
    }

    VRefPtr<CZipComponent> fZip;
};

// Text with long repeats and a stretch that does not compress, about 1 MB.
std::string ZipTestSample()
{
    std::string text;
    for (int i = 0; text.size() < 700000; ++i)
        text += "record " + std::to_string(i % 977) + ";";
    unsigned state = 12345;
    for (int i = 0; i < 300000; ++i) {
        state = state * 1103515245u + 12345u;
        text.push_back(char(state >> 16));
    }
    return text;
}

uLONG ZipTestLittleEndian32(const std::string& inData, size_t inOffset)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(inData.data() + inOffset);
    return uLONG(bytes[0]) | (uLONG(bytes[1]) << 8) | (uLONG(bytes[2]) << 16) | (uLONG(bytes[3]) << 24);
}

}  // namespace

TEST_F(ZipComponentTest, GZipRoundTripWithTheTwoVariants)
{
    const std::string sample = ZipTestSample();
    struct Variant {
        sLONG level;
        unsigned char extraFlags;
    };
    for (Variant v : {Variant{eZipCompressionLevel_GZipBestCompression, 2}, Variant{eZipCompressionLevel_GZipBestSpeed, 4}}) {
        std::string packed = Compress(sample, v.level);
        ASSERT_GT(packed.size(), 18u);
        EXPECT_LT(packed.size(), sample.size());
        EXPECT_EQ("\x1F\x8B\x08", packed.substr(0, 3));
        EXPECT_EQ(v.extraFlags, static_cast<unsigned char>(packed[8])) << v.level;
        EXPECT_EQ(uLONG(sample.size()), ZipTestLittleEndian32(packed, packed.size() - 4));   // ISIZE
        std::string expanded;
        ASSERT_EQ(VE_OK, Expand(packed, expanded));
        EXPECT_TRUE(expanded == sample);
    }

    // Nothing in, a valid empty member out.
    std::string empty;
    ASSERT_EQ(VE_OK, Expand(Compress("", eZipCompressionLevel_GZipBestSpeed), empty));
    EXPECT_EQ("", empty);
}

TEST_F(ZipComponentTest, ZlibFormForHttpDeflate)
{
    const std::string sample = ZipTestSample();
    for (sLONG level : {sLONG(eZipCompressionLevel_Default), sLONG(0), sLONG(6), sLONG(9)}) {
        std::string packed = Compress(sample, level);
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(0x78, static_cast<unsigned char>(packed[0])) << level;
        std::string expanded;
        ASSERT_EQ(VE_OK, Expand(packed, expanded)) << level;
        EXPECT_TRUE(expanded == sample) << level;
    }
}

TEST_F(ZipComponentTest, SpeaksTheSameGZipAsGzipTool)
{
    const std::string sample = ZipTestSample();
    // Ours, read by gzip(1).
    VProcessLauncher reader;
    ASSERT_EQ(VE_OK, reader.CreateArgumentsFromFullCommandLine(VString("gzip -dc")));
    ASSERT_EQ(VE_OK, reader.Start());
    std::string packed = Compress(sample, eZipCompressionLevel_GZipBestCompression);
    ASSERT_EQ(VE_OK, reader.WriteToChild(packed.data(), packed.size()));
    reader.CloseStandardInput();
    std::string fromTool;
    char buffer[8192];
    for (sLONG got; (got = reader.ReadFromChild(buffer, sizeof(buffer))) >= 0;)
        fromTool.append(buffer, size_t(got));
    EXPECT_EQ(VE_OK, reader.Shutdown());
    EXPECT_EQ(0, reader.GetExitStatus());
    EXPECT_TRUE(fromTool == sample);

    // gzip(1)'s, two members in a row, read by us.
    VMemoryBuffer toolOutput;
    sLONG status = -1;
    ASSERT_EQ(VE_OK, VProcessLauncher::ExecuteCommandLine(
                         VString("/bin/sh -c 'printf first | gzip -c; printf \" second\" | gzip -9 -c'"), &status, &toolOutput));
    ASSERT_EQ(0, status);
    std::string expanded;
    ASSERT_EQ(VE_OK, Expand(std::string(static_cast<const char*>(toolOutput.GetDataPtr()), toolOutput.GetDataSize()), expanded));
    EXPECT_EQ("first second", expanded);
}

TEST_F(ZipComponentTest, RefusesBadInputAndLevels)
{
    const std::string packed = Compress(ZipTestSample().substr(0, 50000), eZipCompressionLevel_GZipBestCompression);
    std::string flippedCrc = packed;
    flippedCrc[flippedCrc.size() - 6] ^= 0x01;
    std::string flippedData = packed;
    flippedData[packed.size() / 2] ^= 0x40;
    struct Case {
        const char* name;
        std::string data;
        VError error;
    };
    const Case cases[] = {
        {"empty", "", VE_ZIP_BAD_DATA},
        {"plain text", "hello, this is not compressed", VE_ZIP_BAD_DATA},
        {"header only", packed.substr(0, 10), VE_ZIP_DAMAGED_DATA},
        {"cut short", packed.substr(0, packed.size() - 5), VE_ZIP_DAMAGED_DATA},
        {"bad crc", flippedCrc, VE_ZIP_DAMAGED_DATA},
        {"bad data", flippedData, VE_ZIP_DAMAGED_DATA},
        {"trailing bytes", packed + "junk", VE_ZIP_DAMAGED_DATA},
    };
    for (const Case& c : cases) {
        StErrorContextInstaller errors(false);
        std::string expanded;
        EXPECT_EQ(c.error, Expand(c.data, expanded)) << c.name;
        EXPECT_EQ(c.error, errors.GetLastError()) << c.name;
    }

    StErrorContextInstaller errors(false);
    for (sLONG level : {-2, 10, 14, 26, 100}) {
        VPtrStream stream;
        EXPECT_EQ(VE_ZIP_UNKNOWN_METHOD, fZip->CompressMemoryBlock("x", 1, level, &stream)) << level;
    }
    // A stream open for reading cannot take the output.
    VConstPtrStream source("abc", 3);
    ASSERT_EQ(VE_OK, source.OpenReading());
    EXPECT_NE(VE_OK, fZip->CompressMemoryBlock("x", 1, eZipCompressionLevel_GZipBestSpeed, &source));
    source.CloseReading();
}

TEST_F(ZipComponentTest, AppendsToAStreamAlreadyOpen)
{
    VPtrStream stream;
    ASSERT_EQ(VE_OK, stream.OpenWriting());
    ASSERT_EQ(VE_OK, stream.PutData("HEAD", 4));
    ASSERT_EQ(VE_OK, fZip->CompressMemoryBlock("payload", 7, eZipCompressionLevel_GZipBestSpeed, &stream));
    EXPECT_TRUE(stream.IsWriting());   // left as it was found
    ASSERT_EQ(VE_OK, stream.CloseWriting());
    std::string all(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
    ASSERT_EQ("HEAD", all.substr(0, 4));
    std::string expanded;
    ASSERT_EQ(VE_OK, Expand(all.substr(4), expanded));
    EXPECT_EQ("payload", expanded);
}
