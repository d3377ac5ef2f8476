// The minimal picture model.
#include "platform/pictor/VPicture.h"

#include "platform/fundo/values/VBlob.h"

#include <cstring>

namespace qov {

VAffineTransform VAffineTransform::_Product(const VAffineTransform& l, const VAffineTransform& r)
{
    return VAffineTransform(l.fA * r.fA + l.fB * r.fC, l.fA * r.fB + l.fB * r.fD, l.fC * r.fA + l.fD * r.fC,
                            l.fC * r.fB + l.fD * r.fD, l.fTX * r.fA + l.fTY * r.fC + r.fTX,
                            l.fTX * r.fB + l.fTY * r.fD + r.fTY);
}

VPictureData_Bytes::VPictureData_Bytes(const void* bytes, VSize size)
    : fBytes(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size)
{
}

bool VPictureData_Bytes::IsEqual(const VPictureData& other) const
{
    const auto* bytes = dynamic_cast<const VPictureData_Bytes*>(&other);
    return bytes != nullptr && bytes->fBytes == fBytes;
}

VPictureData_Meta::VPictureData_Meta(const VPicture& first, const VPicture& second, sLONG arrangement)
    : fFirst(new VPicture(first)), fSecond(new VPicture(second)), fArrangement(arrangement)
{
}

VPictureData_Meta::~VPictureData_Meta()
{
    delete fFirst;
    delete fSecond;
}

bool VPictureData_Meta::IsEqual(const VPictureData& other) const
{
    const auto* meta = dynamic_cast<const VPictureData_Meta*>(&other);
    return meta != nullptr && meta->fArrangement == fArrangement && meta->fFirst->IsEqual(*fFirst) &&
           meta->fSecond->IsEqual(*fSecond);
}

VPicture::VPicture() = default;

VPicture::VPicture(const VPicture& other)
    : VObject(other), fData(RetainRefCountable(other.fData)), fTransform(other.fTransform), fKeywords(other.fKeywords),
      fSettings(other.fSettings)
{
}

VPicture& VPicture::operator=(const VPicture& other)
{
    if (this != &other)
        FromVPicture_Retain(other);
    return *this;
}

VPicture::~VPicture()
{
    ReleaseRefCountable(&fData);
}

VPicture* VPicture::FromVPicture_Retain(const VPicture& source, bool, bool)
{
    return new VPicture(source);
}

VPicture* VPicture::EncapsulateBlob(const void* bytes, VSize size)
{
    auto* picture = new VPicture();
    if (bytes != nullptr && size > 0) {
        auto* data = new VPictureData_Bytes(bytes, size);
        picture->SetData(data);
        data->Release();
    }
    return picture;
}

void VPicture::FromVPicture_Retain(const VPicture& source)
{
    CopyRefCountable(&fData, source.fData);
    fTransform = source.fTransform;
    fKeywords = source.fKeywords;
    fSettings = source.fSettings;
}

void VPicture::SetData(VPictureData* data)
{
    CopyRefCountable(&fData, data);
}

void VPicture::Clear()
{
    ReleaseRefCountable(&fData);
    fTransform = VAffineTransform();
    fKeywords.Clear();
    fSettings = VPictureDrawSettings();
}

bool VPicture::IsEqual(const VPicture& other) const
{
    if (fData == nullptr || other.fData == nullptr)
        return fData == other.fData;
    return (fData == other.fData || fData->IsEqual(*other.fData)) && fTransform == other.fTransform;
}

VSize VPicture::GetDataSize() const
{
    const auto* bytes = dynamic_cast<const VPictureData_Bytes*>(fData);
    return bytes ? VSize(bytes->GetBytes().size()) : 0;
}

VError VPicture::SaveToBlob(VBlob& outBlob) const
{
    if (fData == nullptr)
        return outBlob.SetData(nullptr, 0);
    const auto* bytes = dynamic_cast<const VPictureData_Bytes*>(fData);
    if (bytes == nullptr)
        return VE_UNIMPLEMENTED;
    return outBlob.SetData(bytes->GetBytes().data(), VSize(bytes->GetBytes().size()));
}

VError VPicture::ReadFromBlob(const VBlob& inBlob)
{
    std::vector<uint8_t> bytes(inBlob.GetSize());
    VError err = inBlob.GetData(bytes.data(), VSize(bytes.size()));
    if (err != VE_OK)
        return err;
    ReleaseRefCountable(&fData);
    if (!bytes.empty()) {
        auto* data = new VPictureData_Bytes(bytes.data(), VSize(bytes.size()));
        SetData(data);
        data->Release();
    }
    return VE_OK;
}

}  // namespace qov
