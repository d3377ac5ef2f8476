// The legacy picture value: the base through which legacy views draw, stream and measure a picture
// of the current toolbox.
#pragma once

#include "pelm/PelmValues.h"
#include "platform/carbon/Forward.h"

namespace pelm {

// Drawing modes of a picture container.
constexpr int16_t kDrawOpaque = 0;
constexpr int16_t kDrawTransparentColor = 1;
constexpr int16_t kDrawAlphaBlend = 2;

class VPictureContainer : public VValueSingle {
public:
    bool CanBeEvaluated() const override { return false; }
    int32_t GetValueKind() const override { return VK_PICTURE_CONTAINER; }
    // Pictures never compare.
    int32_t CompareTo(const VValue&) const override { return -1000; }

    virtual bool IsVector() const = 0;
    virtual bool IsRaster() const = 0;
    virtual double GetWidth() const = 0;
    virtual double GetHeight() const = 0;
    virtual void SetTransparentColor(uint32_t inRGB) = 0;
    virtual void SetScaleMode(int16_t inMode) = 0;
    virtual void SetAlphaBlend(int16_t inAlpha) = 0;
    virtual void SetOpaque() = 0;
    virtual int16_t GetDrawingMode() const = 0;
    virtual int16_t GetAlpha() const = 0;
    virtual uint32_t GetTransparentColor() const = 0;
    virtual void SetFrameNumber(int32_t inFrame) = 0;
    virtual int32_t GetFrameNumber() const = 0;
    virtual int16_t GetScaleMode() const = 0;
    virtual void SetOrigin(int32_t inX, int32_t inY) = 0;
    virtual void GetOrigin(int32_t& outX, int32_t& outY) const = 0;
    virtual int16_t GetInterpolationMode() const = 0;
    virtual void SetInterpolationMode(int16_t inMode) = 0;
    virtual void SetDevicePrinter(bool inPrinter) = 0;
    // Legacy picture handles and drawing contexts do not exist here: none.
    virtual Handle GetPicHandle() const = 0;
    virtual Handle CreatePicHandle() const = 0;
    virtual int32_t GetSize() const = 0;
};

}  // namespace pelm
