// The legacy picture value over a toolbox picture: its drawing settings, and its stream form.
#pragma once

/*
** STREAM FORM OF A PICTURE CONTAINER (legacy stream)
**
**   offset  size  content
**   0       4     length L, signed 32-bit, written by the legacy stream's long writer (the
**                 processor's byte order: little-endian on every machine we build for)
**   4       L     the picture's blob form: its encoded bytes as given (PNG, JPEG ...); L = 0 for
**                 the null picture
**
** The drawing settings are not part of the stream: a container read from a stream draws with the
** defaults. There is no version field; the layout never changes.
*/

#include "pelm/VPictureContainer.h"
#include "platform/pictor/VPicture.h"

namespace qov {
class VPictureData;
}

class VZqPictureContainer : public pelm::VPictureContainer {
public:
    // Legacy error codes of the stream form.
    static constexpr int16_t kErrCannotSave = 601;

    static constexpr int16_t kMaxAlpha = 100;

    VZqPictureContainer(const VZqPictureContainer& inOther) = default;
    // Shares the picture; the drawing settings start from the picture's own. The second argument
    // is not used.
    VZqPictureContainer(const qov::VPicture& inPicture, unsigned char inUnused);
    VZqPictureContainer(const qov::VPicture* inPicture, unsigned char inUnused);
    // A picture made from the data, with the settings of the given picture when there is one.
    VZqPictureContainer(const qov::VPictureData* inData, const qov::VPicture* inSettingsFrom);

    int16_t ReadFromStream(pelm::VStream* ioStream) override;
    int16_t WriteToStream(pelm::VStream* ioStream) const override;
    pelm::VValue* Clone() const override { return new VZqPictureContainer(*this); }
    // Only another picture container: shares its picture and copies its settings.
    void FromValue(const pelm::VValue& inValue) override;

    bool IsVector() const override { return false; }
    bool IsRaster() const override { return false; }
    // The picture's extent; 0 until pictures are decoded.
    double GetWidth() const override;
    double GetHeight() const override;
    void SetTransparentColor(uint32_t inRGB) override;
    void SetScaleMode(int16_t inMode) override { fScaleMode = inMode; }
    void SetAlphaBlend(int16_t inAlpha) override;
    void SetOpaque() override { fSettings.fDrawingMode = pelm::kDrawOpaque; }
    int16_t GetDrawingMode() const override { return fSettings.fDrawingMode; }
    int16_t GetAlpha() const override { return fSettings.fAlpha; }
    uint32_t GetTransparentColor() const override { return fSettings.fTransparentColor; }
    void SetFrameNumber(int32_t inFrame) override { fSettings.fFrameNumber = inFrame; }
    int32_t GetFrameNumber() const override { return fSettings.fFrameNumber; }
    int16_t GetScaleMode() const override { return fScaleMode; }
    void SetOrigin(int32_t inX, int32_t inY) override;
    void GetOrigin(int32_t& outX, int32_t& outY) const override;
    int16_t GetInterpolationMode() const override { return fSettings.fInterpolationMode; }
    void SetInterpolationMode(int16_t inMode) override { fSettings.fInterpolationMode = inMode; }
    void SetDevicePrinter(bool inPrinter) override { fDevicePrinter = inPrinter; }
    bool IsDevicePrinter() const { return fDevicePrinter; }
    Handle GetPicHandle() const override { return nullptr; }
    Handle CreatePicHandle() const override { return nullptr; }
    int32_t GetSize() const override { return int32_t(fPicture.GetDataSize()); }
    void SetPictureMatrix(const qov::VAffineTransform& inMatrix) { fSettings.fPictureMatrix = inMatrix; }
    void SetDrawingMatrix(const qov::VAffineTransform& inMatrix) { fDrawingMatrix = inMatrix; }
    const qov::VAffineTransform& GetDrawingMatrix() const { return fDrawingMatrix; }

    const qov::VPicture& GetPicture() const { return fPicture; }
    const qov::VPictureDrawSettings& GetDrawSettings() const { return fSettings; }

private:
    qov::VPictureDrawSettings fSettings;
    int16_t fScaleMode = 0;
    qov::VAffineTransform fDrawingMatrix;
    bool fDevicePrinter = false;
    qov::VPicture fPicture;   // shares its data with its source
};
