// PNG pictures, decoded by libpng.
#include <png.h>

#include <cstring>

#include "platform/pictor/VPictureCodec.h"

namespace qov {

namespace {

class VPictureCodec_PNG : public VPictureCodec {
public:
    const VString& GetMimeType() const override
    {
        static const VString sType("image/png");
        return sType;
    }

    bool ValidateData(const VPictureDataProvider& source) const override
    {
        return source.GetDataSize() >= 8 && png_sig_cmp(source.GetData(), 0, 8) == 0;
    }

    VPictureData_Bitmap* CreatePictDataFromDataProvider(const VPictureDataProvider& source) const override
    {
        if (!ValidateData(source))
            return nullptr;
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, source.GetData(), size_t(source.GetDataSize())))
            return nullptr;
        image.format = PNG_FORMAT_RGBA;
        if (uint64_t(image.width) * image.height > kMaxPixels) {
            png_image_free(&image);
            return nullptr;
        }
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
            png_image_free(&image);
            return nullptr;
        }
        return new VPictureData_Bitmap(source, GetMimeType(), image.width, image.height, std::move(pixels));
    }
};

}  // namespace

VPictureCodec* NewPictureCodec_PNG() { return new VPictureCodec_PNG; }

}  // namespace qov
