// The legacy picture value over a toolbox picture.
#include "app/legacy/VZqPictureContainer.h"

#include <new>
#include <vector>

#include "pelm/PelmStream.h"
#include "platform/fundo/values/VBlob.h"

using namespace qov;

VZqPictureContainer::VZqPictureContainer(const VPicture& inPicture, unsigned char)
    : fSettings(inPicture.GetDrawingSettings()), fPicture(inPicture)
{
}

VZqPictureContainer::VZqPictureContainer(const VPicture* inPicture, unsigned char)
{
    if (inPicture != nullptr) {
        fPicture = *inPicture;
        fSettings = inPicture->GetDrawingSettings();
    }
}

VZqPictureContainer::VZqPictureContainer(const VPictureData* inData, const VPicture* inSettingsFrom)
{
    fPicture.SetData(const_cast<VPictureData*>(inData));
    if (inSettingsFrom != nullptr)
        fSettings = inSettingsFrom->GetDrawingSettings();
}

int16_t VZqPictureContainer::ReadFromStream(pelm::VStream* ioStream)
{
    int32_t length = 0;
    if (int16_t err = ioStream->GetLong(length); err != pelm::kPelmNoErr)
        return err;
    if (length < 0)
        return pelm::kPelmMemFull;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(length));
    } catch (const std::bad_alloc&) {
        return pelm::kPelmMemFull;
    }
    if (int16_t err = ioStream->GetData(bytes.data(), bytes.size()); err != pelm::kPelmNoErr)
        return err;
    VBlobWithPtr blob(bytes.data(), VSize(bytes.size()));
    fPicture.ReadFromBlob(blob);
    return pelm::kPelmNoErr;
}

int16_t VZqPictureContainer::WriteToStream(pelm::VStream* ioStream) const
{
    VBlobWithPtr blob;
    if (fPicture.SaveToBlob(blob) != VE_OK)
        return kErrCannotSave;
    if (int16_t err = ioStream->PutLong(int32_t(blob.GetSize())); err != pelm::kPelmNoErr)
        return err;
    return ioStream->PutData(blob.GetDataPtr(), blob.GetSize());
}

void VZqPictureContainer::FromValue(const pelm::VValue& inValue)
{
    if (inValue.GetValueKind() == pelm::VK_PICTURE_CONTAINER)
        if (const auto* other = dynamic_cast<const VZqPictureContainer*>(&inValue))
            *this = *other;
}

// Pictures are not decoded yet: their extent is unknown, so both answer 0.
double VZqPictureContainer::GetWidth() const
{
    return 0;
}

double VZqPictureContainer::GetHeight() const
{
    return 0;
}

void VZqPictureContainer::SetTransparentColor(uint32_t inRGB)
{
    fSettings.fDrawingMode = pelm::kDrawTransparentColor;
    fSettings.fTransparentColor = ((inRGB & 0xFFFFFF) << 8) | 0xFF;
}

void VZqPictureContainer::SetAlphaBlend(int16_t inAlpha)
{
    fSettings.fDrawingMode = pelm::kDrawAlphaBlend;
    fSettings.fAlpha = inAlpha > kMaxAlpha ? kMaxAlpha : inAlpha;
}

void VZqPictureContainer::SetOrigin(int32_t inX, int32_t inY)
{
    fSettings.fOriginX = inX;
    fSettings.fOriginY = inY;
    fDrawingMatrix.Translate(-inX, -inY);
}

void VZqPictureContainer::GetOrigin(int32_t& outX, int32_t& outY) const
{
    outX = fSettings.fOriginX;
    outY = fSettings.fOriginY;
}
