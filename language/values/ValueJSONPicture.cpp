// The JSON object that wraps a picture.
#include "language/values/ValueJSONPicture.h"

#include "platform/fundo/json/VJSONObject.h"

namespace qov {

VJSONObject* VJSONPicture::CreateJSONObject(const VPicture& picture)
{
    VJSONPicture* wrapper = new VJSONPicture(picture);
    VJSONObject* object = new VJSONObject(wrapper);
    wrapper->Release();  // the object holds the only reference
    return object;
}

const VPicture* VJSONPicture::CastJSONObject(const VJSONObject* object)
{
    const auto* wrapper = object ? dynamic_cast<const VJSONPicture*>(object->GetImpl()) : nullptr;
    return wrapper ? &wrapper->fPicture : nullptr;
}

sLONG VJSONPicture::IJSON_SetProperty(VJSONObject*, const VString&, const VJSONValue&)
{
    // A picture has no properties to set; the object refuses rather than hiding data in it.
    return kJSONObject_Done;
}

sLONG VJSONPicture::IJSON_Clone(const VJSONObject*, VJSONCloner&, VJSONValue& outValue, VError& outError) const
{
    outError = qov::VE_OK;
    VJSONObject* copy = CreateJSONObject(fPicture);
    outValue.SetObject(copy);
    copy->Release();
    return kJSONObject_Done;
}

}  // namespace qov
