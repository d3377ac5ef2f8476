// Toolbox values for pictures and JSON objects, the two kinds the value classes lack.
#pragma once

#include "platform/fundo/values/VValueSingle.h"
#include "platform/pictor/VPicture.h"

namespace qov {
class VJSONObject;
class VJSONValue;
}  // namespace qov

// A picture as a toolbox value (kind VK_IMAGE). Its stream form is the picture's encoded bytes:
// a 32-bit size then the bytes.
class VZqPictureValue : public qov::VValueSingle {
public:
    VZqPictureValue() = default;
    explicit VZqPictureValue(const qov::VPicture& picture) : fPicture(picture) {}

    qov::ValueKind GetValueKind() const override { return qov::VK_IMAGE; }
    VZqPictureValue* Clone() const override { return new VZqPictureValue(*this); }
    const qov::VPicture& GetPicture() const { return fPicture; }
    void SetPicture(const qov::VPicture& picture);

    qov::VError ReadFromStream(qov::VStream* ioStream, qov::sLONG inParam = 0) override;
    qov::VError WriteToStream(qov::VStream* ioStream, qov::sLONG inParam = 0) const override;

protected:
    void DoClear() override { fPicture.Clear(); }

private:
    qov::VPicture fPicture;
};

// A JSON object as a toolbox value (kind VK_OBJECT). Its stream form is the object's JSON text.
class VZqObjectValue : public qov::VValueSingle {
public:
    VZqObjectValue() = default;
    VZqObjectValue(const VZqObjectValue& other);
    VZqObjectValue& operator=(const VZqObjectValue& other);
    ~VZqObjectValue() override;

    qov::ValueKind GetValueKind() const override { return qov::VK_OBJECT; }
    VZqObjectValue* Clone() const override { return new VZqObjectValue(*this); }

    // The object of a JSON value (none when it is no object); false when it cannot be held.
    bool FromJSONValue(const qov::VJSONValue& value);
    // The object (retained by the value) as a JSON value.
    void GetJSONValue(qov::VJSONValue& outValue) const;
    qov::VJSONObject* GetObject() const { return fObject; }

    void GetString(qov::VString& outString) const override;
    qov::VError ReadFromStream(qov::VStream* ioStream, qov::sLONG inParam = 0) override;
    qov::VError WriteToStream(qov::VStream* ioStream, qov::sLONG inParam = 0) const override;

protected:
    void DoClear() override;

private:
    qov::VJSONObject* fObject = nullptr;
};
