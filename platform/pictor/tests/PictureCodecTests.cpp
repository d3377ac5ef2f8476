// PNG and JPEG bytes written by their libraries decode to the pictures they hold; other bytes,
// truncated or damaged ones do not decode.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>

#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/tests/PictureCodecTestSupport.h"

using namespace qov;

namespace {

VPictureData_Bitmap* Decode(std::vector<uint8_t> inBytes)
{
    VPictureDataProvider source(std::move(inBytes));
    VRefPtr<VPictureCodec> codec(VPictureCodecFactory::Get().RetainDecoder(source), VRefPtr<VPictureCodec>::AdoptTag{});
    return codec ? codec->CreatePictDataFromDataProvider(source) : nullptr;
}

TEST(PictureCodecTest, APNGDecodesToItsPixels)
{
    const std::vector<uint8_t> pixels = pictest::GradientPixels(17, 5);
    const std::vector<uint8_t> png = pictest::EncodePNG(17, 5, pixels);
    ASSERT_FALSE(png.empty());
    VRefPtr<VPictureData_Bitmap> data(Decode(png), VRefPtr<VPictureData_Bitmap>::AdoptTag{});
    ASSERT_TRUE(data);
    EXPECT_EQ("image/png", data->GetMimeType().ToUTF8());
    EXPECT_EQ(17u, data->GetWidth());
    EXPECT_EQ(5u, data->GetHeight());
    EXPECT_EQ(pixels, data->GetPixels());
    EXPECT_EQ(0x00004080u, data->GetPixel(0, 0));
    EXPECT_EQ(0xFFFF40FFu, data->GetPixel(16, 4));
    EXPECT_EQ(png, data->GetBytes());   // the encoded bytes stay, for saving
}

TEST(PictureCodecTest, AJPEGDecodesToItsColour)
{
    VRefPtr<VPictureData_Bitmap> data(Decode(pictest::EncodeJPEG(24, 9, 200, 40, 90)),
                                      VRefPtr<VPictureData_Bitmap>::AdoptTag{});
    ASSERT_TRUE(data);
    EXPECT_EQ("image/jpeg", data->GetMimeType().ToUTF8());
    EXPECT_EQ(24u, data->GetWidth());
    EXPECT_EQ(9u, data->GetHeight());
    for (uLONG at : {data->GetPixel(0, 0), data->GetPixel(23, 8), data->GetPixel(11, 4)}) {
        EXPECT_NEAR(200, int(at >> 24), 4);
        EXPECT_NEAR(40, int((at >> 16) & 0xFF), 4);
        EXPECT_NEAR(90, int((at >> 8) & 0xFF), 4);
        EXPECT_EQ(0xFFu, at & 0xFF);
    }
}

TEST(PictureCodecTest, BytesThatAreNoWholePictureAreRefused)
{
    const std::vector<uint8_t> png = pictest::EncodePNG(8, 8, pictest::GradientPixels(8, 8));
    const std::vector<uint8_t> jpeg = pictest::EncodeJPEG(16, 16, 1, 2, 3);
    std::vector<uint8_t> damagedPNG = png;
    damagedPNG[png.size() / 2] ^= 0x5A;   // the data's check sum no longer matches
    // A header claiming 100,000 × 100,000 pixels, with its check sum made right.
    std::vector<uint8_t> hugePNG = png;
    for (size_t at : {16, 20}) {
        hugePNG[at] = 0x00;
        hugePNG[at + 1] = 0x01;
        hugePNG[at + 2] = 0x86;
        hugePNG[at + 3] = 0xA0;
    }
    const uLong crc = crc32(crc32(0, nullptr, 0), hugePNG.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        hugePNG[29 + i] = uint8_t(crc >> (24 - 8 * i));
    struct Case {
        const char* fWhat;
        std::vector<uint8_t> fBytes;
        bool fHasDecoder;
    };
    const std::vector<Case> cases = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, false},
        {"empty", {}, false},
        {"PNG signature only", std::vector<uint8_t>(png.begin(), png.begin() + 8), true},
        {"PNG cut in half", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), true},
        {"PNG with damaged data", damagedPNG, true},
        {"PNG with a huge width", hugePNG, true},
        {"JPEG cut in half", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), true},
        {"JPEG start only", {0xFF, 0xD8, 0xFF}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        VPictureDataProvider source{std::vector<uint8_t>(c.fBytes)};
        VRefPtr<VPictureCodec> codec(VPictureCodecFactory::Get().RetainDecoder(source),
                                     VRefPtr<VPictureCodec>::AdoptTag{});
        EXPECT_EQ(c.fHasDecoder, bool(codec));
        if (codec) {
            EXPECT_EQ(nullptr, codec->CreatePictDataFromDataProvider(source));
        }
    }
}

}  // namespace
