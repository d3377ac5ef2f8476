// The JSON object that wraps a picture, so pictures can stand inside objects and collections.
#pragma once

#include "platform/fundo/json/IJSONObject.h"
#include "platform/pictor/VPicture.h"

namespace qov {

// The wrapper keeps its own picture (sharing the data of the picture it was made from). It has no
// properties; its JSON text is that of an empty object.
class VJSONPicture : public VObject, public IJSONObject {
public:
    explicit VJSONPicture(const VPicture& picture) : fPicture(picture) {}

    const VPicture& GetPicture() const { return fPicture; }

    // A new JSON object (one reference, the caller's) wrapping a copy of the picture.
    static VJSONObject* CreateJSONObject(const VPicture& picture);
    // The picture behind a JSON object made by CreateJSONObject, else null.
    static const VPicture* CastJSONObject(const VJSONObject* object);

    sLONG IJSON_SetProperty(VJSONObject* object, const VString& name, const VJSONValue& value) override;
    sLONG IJSON_Clone(const VJSONObject* object, VJSONCloner& cloner, VJSONValue& outValue,
                      VError& outError) const override;

protected:
    ~VJSONPicture() override = default;

private:
    VPicture fPicture;
};

}  // namespace qov
