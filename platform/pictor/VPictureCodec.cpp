// The picture codec factory and the decoded picture data.
#include "platform/pictor/VPictureCodec.h"

namespace qov {

VPictureCodec* NewPictureCodec_PNG();
VPictureCodec* NewPictureCodec_JPEG();

VPictureData_Bitmap::VPictureData_Bitmap(const VPictureDataProvider& source, const VString& mimeType, uLONG width,
                                         uLONG height, std::vector<uint8_t>&& pixels)
    : VPictureData_Bytes(source.GetData(), source.GetDataSize()), fMimeType(mimeType), fWidth(width),
      fHeight(height), fPixels(std::move(pixels))
{
}

uLONG VPictureData_Bitmap::GetPixel(uLONG x, uLONG y) const
{
    if (x >= fWidth || y >= fHeight)
        return 0;
    const uint8_t* p = fPixels.data() + (size_t(y) * fWidth + x) * 4;
    return (uLONG(p[0]) << 24) | (uLONG(p[1]) << 16) | (uLONG(p[2]) << 8) | p[3];
}

VPictureCodecFactory::VPictureCodecFactory()
{
    fCodecs.emplace_back(NewPictureCodec_PNG(), VRefPtr<VPictureCodec>::AdoptTag{});
    fCodecs.emplace_back(NewPictureCodec_JPEG(), VRefPtr<VPictureCodec>::AdoptTag{});
}

VPictureCodecFactory& VPictureCodecFactory::Get()
{
    static VPictureCodecFactory* sFactory = new VPictureCodecFactory;
    return *sFactory;
}

VPictureCodec* VPictureCodecFactory::RetainDecoder(const VPictureDataProvider& source) const
{
    for (const VRefPtr<VPictureCodec>& codec : fCodecs)
        if (codec->ValidateData(source))
            return RetainRefCountable(codec.Get());
    return nullptr;
}

}  // namespace qov
