// Picture codecs: the bytes of an encoded picture, the decoders that read them, and the factory
// that finds the decoder for given bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VPicture.h"

namespace qov {

// The encoded bytes a decoder reads, shared by reference.
class VPictureDataProvider : public VObject, public IRefCountable {
public:
    // Takes the bytes over.
    explicit VPictureDataProvider(std::vector<uint8_t>&& bytes) : fBytes(std::move(bytes)) {}
    const uint8_t* GetData() const { return fBytes.data(); }
    VSize GetDataSize() const { return VSize(fBytes.size()); }

private:
    std::vector<uint8_t> fBytes;
};

// A decoded picture: its encoded bytes (kept, so that the picture saves as it came) and its
// pixels, 8-bit RGBA (not premultiplied), rows top to bottom without padding.
class VPictureData_Bitmap : public VPictureData_Bytes {
public:
    VPictureData_Bitmap(const VPictureDataProvider& source, const VString& mimeType, uLONG width, uLONG height,
                        std::vector<uint8_t>&& pixels);
    const VString& GetMimeType() const { return fMimeType; }
    uLONG GetWidth() const { return fWidth; }
    uLONG GetHeight() const { return fHeight; }
    const std::vector<uint8_t>& GetPixels() const { return fPixels; }
    // The pixel at (x, y) as 0xRRGGBBAA; 0 outside the picture.
    uLONG GetPixel(uLONG x, uLONG y) const;

private:
    VString fMimeType;
    uLONG fWidth;
    uLONG fHeight;
    std::vector<uint8_t> fPixels;
};

// One picture format.
class VPictureCodec : public VObject, public IRefCountable {
public:
    virtual const VString& GetMimeType() const = 0;
    // Whether the bytes begin as this format does.
    virtual bool ValidateData(const VPictureDataProvider& source) const = 0;
    // The decoded picture (a new reference); null when the bytes are not a whole, valid picture
    // of the format or it is larger than kMaxPixels.
    virtual VPictureData_Bitmap* CreatePictDataFromDataProvider(const VPictureDataProvider& source) const = 0;

    // Pictures beyond this many pixels are refused rather than allocated.
    static constexpr uint64_t kMaxPixels = uint64_t(1) << 28;
};

// The codecs the program knows (PNG and JPEG), made on first use.
class VPictureCodecFactory {
public:
    static VPictureCodecFactory& Get();
    // The decoder for the bytes (a new reference), null when no codec reads them.
    VPictureCodec* RetainDecoder(const VPictureDataProvider& source) const;

private:
    VPictureCodecFactory();
    std::vector<VRefPtr<VPictureCodec>> fCodecs;
};

}  // namespace qov
