// JPEG pictures, decoded by libjpeg-turbo.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "platform/pictor/VPictureCodec.h"

namespace qov {

namespace {

// The library reports a fatal error by calling error_exit, which must not return: it jumps back
// to the decoding, which gives up. Warnings (a truncated file, a corrupt segment) end the decoding
// too: a picture with made-up parts is not the stored one.
struct JPEGErrors {
    jpeg_error_mgr fManager;
    std::jmp_buf fJump;
};

void JPEGFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JPEGErrors*>(info->err)->fJump, 1);
}

void JPEGWarning(j_common_ptr info, int level)
{
    if (level < 0)
        std::longjmp(reinterpret_cast<JPEGErrors*>(info->err)->fJump, 1);
}

void JPEGNoOutput(j_common_ptr) {}

// Plain data only between the jump point and the library's calls: nothing with a destructor is
// skipped by the jump.
bool DecodeJPEG(const uint8_t* inData, unsigned long inSize, std::vector<uint8_t>& outPixels, uLONG& outWidth,
                uLONG& outHeight)
{
    jpeg_decompress_struct info;
    JPEGErrors errors;
    info.err = jpeg_std_error(&errors.fManager);
    errors.fManager.error_exit = JPEGFail;
    errors.fManager.emit_message = JPEGWarning;
    errors.fManager.output_message = JPEGNoOutput;
    if (setjmp(errors.fJump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, inData, inSize);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        uint64_t(info.image_width) * info.image_height > VPictureCodec::kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    outWidth = info.output_width;
    outHeight = info.output_height;
    outPixels.resize(size_t(outWidth) * outHeight * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = outPixels.data() + size_t(info.output_scanline) * outWidth * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

class VPictureCodec_JPEG : public VPictureCodec {
public:
    const VString& GetMimeType() const override
    {
        static const VString sType("image/jpeg");
        return sType;
    }

    bool ValidateData(const VPictureDataProvider& source) const override
    {
        const uint8_t* p = source.GetData();
        return source.GetDataSize() >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF;
    }

    VPictureData_Bitmap* CreatePictDataFromDataProvider(const VPictureDataProvider& source) const override
    {
        if (!ValidateData(source))
            return nullptr;
        std::vector<uint8_t> pixels;
        uLONG width = 0, height = 0;
        if (!DecodeJPEG(source.GetData(), static_cast<unsigned long>(source.GetDataSize()), pixels, width, height))
            return nullptr;
        return new VPictureData_Bitmap(source, GetMimeType(), width, height, std::move(pixels));
    }
};

}  // namespace

VPictureCodec* NewPictureCodec_JPEG() { return new VPictureCodec_JPEG; }

}  // namespace qov
