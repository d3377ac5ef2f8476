// The stored form of pictures: writing and reading (the layout is documented in VPicture.h).
#include <cstring>

#include "platform/pictor/VPicture.h"

namespace qov {

namespace {

constexpr char kSignature[4] = {'Z', 'P', 'I', 'C'};
constexpr int kMaxDepth = 32;

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutDouble(std::vector<uint8_t>& out, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(bits >> (8 * i)));
}

void Save(const VPicture& picture, std::vector<uint8_t>& out)
{
    out.insert(out.end(), kSignature, kSignature + 4);
    out.push_back(1);
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    const VPictureData* data = picture.GetData();
    if (const auto* bytes = dynamic_cast<const VPictureData_Bytes*>(data)) {
        out.push_back(1);
        PutU32(out, uint32_t(bytes->GetBytes().size()));
        out.insert(out.end(), bytes->GetBytes().begin(), bytes->GetBytes().end());
    } else if (const auto* meta = dynamic_cast<const VPictureData_Meta*>(data)) {
        out.push_back(2);
        PutU32(out, uint32_t(meta->GetArrangement()));
        Save(meta->GetFirst(), out);
        Save(meta->GetSecond(), out);
    } else {
        out.push_back(0);
    }
    const VAffineTransform& t = picture.GetTransform();
    for (double d : {t.GetScaleX(), t.GetShearY(), t.GetShearX(), t.GetScaleY(), t.GetTranslateX(), t.GetTranslateY()})
        PutDouble(out, d);
    const std::string keywords = picture.GetKeywords().ToUTF8();
    PutU32(out, uint32_t(keywords.size()));
    out.insert(out.end(), keywords.begin(), keywords.end());
}

class Reader {
public:
    Reader(const uint8_t* data, VSize size) : fData(data), fSize(size) {}
    bool AtEnd() const { return fPos == fSize; }

    bool Get(void* out, VSize n)
    {
        if (n > fSize - fPos)
            return false;
        std::memcpy(out, fData + fPos, n);
        fPos += n;
        return true;
    }
    bool GetU32(uint32_t& v)
    {
        uint8_t b[4];
        if (!Get(b, 4))
            return false;
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool GetDouble(double& d)
    {
        uint8_t b[8];
        if (!Get(b, 8))
            return false;
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | b[i];
        std::memcpy(&d, &bits, 8);
        return true;
    }

    // One whole stored form into the picture.
    bool Read(VPicture& picture, int depth)
    {
        uint8_t header[8];
        if (depth > kMaxDepth || !Get(header, 8) || std::memcmp(header, kSignature, 4) != 0 || header[4] != 1 ||
            header[5] != 0 || header[6] != 0 || header[7] != 0)
            return false;
        uint8_t kind = 0;
        if (!Get(&kind, 1))
            return false;
        if (kind == 1) {
            uint32_t n = 0;
            if (!GetU32(n) || n > fSize - fPos)
                return false;
            auto* data = new VPictureData_Bytes(fData + fPos, n);
            fPos += n;
            picture.SetData(data);
            data->Release();
        } else if (kind == 2) {
            uint32_t arrangement = 0;
            VPicture first, second;
            if (!GetU32(arrangement) || !Read(first, depth + 1) || !Read(second, depth + 1))
                return false;
            auto* data = new VPictureData_Meta(first, second, sLONG(arrangement));
            picture.SetData(data);
            data->Release();
        } else if (kind != 0) {
            return false;
        }
        double m[6];
        for (double& d : m)
            if (!GetDouble(d))
                return false;
        picture.SetTransform(VAffineTransform(m[0], m[1], m[2], m[3], m[4], m[5]));
        uint32_t n = 0;
        if (!GetU32(n) || n > fSize - fPos)
            return false;
        VString keywords;
        keywords.FromUTF8(std::string_view(reinterpret_cast<const char*>(fData + fPos), n));
        fPos += n;
        picture.SetKeywords(keywords);
        return true;
    }

private:
    const uint8_t* fData;
    VSize fSize;
    VSize fPos = 0;
};

}  // namespace

void VPicture::SaveStoredForm(std::vector<uint8_t>& outBytes) const
{
    outBytes.clear();
    Save(*this, outBytes);
}

bool VPicture::IsVPictureData(const void* bytes, VSize size)
{
    return bytes != nullptr && size >= 8 && std::memcmp(bytes, kSignature, 4) == 0;
}

VPicture* VPicture::LoadStoredForm(const void* bytes, VSize size)
{
    if (!IsVPictureData(bytes, size))
        return nullptr;
    auto* picture = new VPicture();
    Reader reader(static_cast<const uint8_t*>(bytes), size);
    if (!reader.Read(*picture, 0) || !reader.AtEnd()) {
        delete picture;
        return nullptr;
    }
    return picture;
}

}  // namespace qov
