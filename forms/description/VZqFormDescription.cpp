// Form descriptions from JSON text.
#include "forms/description/VZqFormDescription.h"

#include <algorithm>

#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/resman/CPseudoResContainer.h"

using namespace qov;

namespace {

VZqFormDescription* Fail(VString* outError, const char* inText)
{
    if (outError != nullptr)
        *outError = VString(inText);
    return nullptr;
}

bool IsFixed(const VJSONObject& inForm, const char* inKey)
{
    VString sizing;
    return inForm.GetPropertyAsString(VString(inKey), sizing) && sizing.EqualToString(VString("fixed"));
}

int32_t GetLong(const VJSONObject& inObject, const char* inKey, int32_t inDefault)
{
    const VJSONValue value = inObject.GetProperty(VString(inKey));
    return value.IsNumber() ? int32_t(value.GetLong()) : inDefault;
}

int16_t GetShort(const VJSONObject& inObject, const char* inKey, int16_t inDefault)
{
    const int32_t value = GetLong(inObject, inKey, inDefault);
    return value < -32768 || value > 32767 ? inDefault : int16_t(value);
}

}  // namespace

VZqFormDescription* VZqFormDescription::FromJSON(const VString& inText, VString* outError)
{
    VJSONValue root;
    if (root.ParseFromString(inText) != VE_OK || !root.IsObject())
        return Fail(outError, "the form is no JSON object");
    const VJSONObject& form = *root.GetObject();
    VRefPtr<VZqFormDescription> description;
    description.Adopt(new VZqFormDescription());
    form.GetPropertyAsString(VString("name"), description->fName);
    description->fFixedWidth = IsFixed(form, "windowSizingX");
    description->fFixedHeight = IsFixed(form, "windowSizingY");
    Header& header = description->fHeader;
    form.GetPropertyAsString(VString("title"), header.fTitle);
    header.fMinHeight = GetShort(form, "windowMinHeight", 0);
    header.fMaxHeight = GetShort(form, "windowMaxHeight", 32767);
    header.fMemorizeGeometry = form.GetProperty(VString("memorizeGeometry")).GetBool();
    header.fTextured = form.GetProperty(VString("textured")).GetBool();
    header.fToolbarButton = form.GetProperty(VString("toolbarButton")).GetBool();
    header.fGeometryStamp = GetLong(form, "geometryStamp", 0);
    header.fFormType = GetShort(form, "formType", 1);
    header.fHeaderMarker = GetShort(form, "headerMarker", 0);
    header.fDetailMarker = GetShort(form, "detailMarker", 0);
    VJSONValue objects = form.GetProperty(VString("objects"));
    if (VJSONArray* list = objects.GetArray()) {
        for (VIndex i = 0; i < VIndex(list->GetCount()); ++i) {
            VJSONObject* entry = (*list)[size_t(i)].GetObject();
            if (entry == nullptr)
                return Fail(outError, "a form object is no JSON object");
            Object object;
            entry->GetPropertyAsString(VString("name"), object.fName);
            if (object.fName.IsEmpty())
                return Fail(outError, "a form object has no name");
            if (description->FindObject(object.fName) != nullptr)
                return Fail(outError, "two form objects have the same name");
            entry->GetPropertyAsString(VString("kind"), object.fKind);
            entry->GetPropertyAsString(VString("variable"), object.fVariable);
            entry->GetPropertyAsString(VString("title"), object.fTitle);
            VString action;
            entry->GetPropertyAsString(VString("action"), action);
            if (action.EqualToString(VString("accept")))
                object.fAction = kAccept;
            else if (action.EqualToString(VString("cancel")))
                object.fAction = kCancel;
            object.fDefault = entry->GetProperty(VString("default")).GetBool();
            VJSONValue rect = entry->GetProperty(VString("rect"));
            if (VJSONArray* edges = rect.GetArray()) {
                if (edges->GetCount() != 4)
                    return Fail(outError, "a form object's rectangle has not four edges");
                int32_t* fields[4] = {&object.fLeft, &object.fTop, &object.fRight, &object.fBottom};
                for (size_t k = 0; k < 4; ++k) {
                    if (!(*edges)[k].IsNumber())
                        return Fail(outError, "a form object's rectangle has not four edges");
                    *fields[k] = int32_t((*edges)[k].GetLong());
                }
            }
            description->fObjects.push_back(object);
        }
    }
    return description.Forget();
}

VZqFormDescription* VZqFormDescription::FromResource(CPseudoResContainer& inContainer, OsType inType,
                                                    sLONG inID, VString* outError)
{
    VBlobWithPtr blob;
    bool swap = false;
    if (inContainer.GetResBlob(inType, inID, true, blob, &swap) != 0 || blob.GetSize() == 0)
        return Fail(outError, "no such form");
    VString text;
    text.FromUTF8(std::string_view(static_cast<const char*>(blob.GetDataPtr()), blob.GetSize()));
    return FromJSON(text, outError);
}

const VZqFormDescription::Object* VZqFormDescription::FindObject(const VString& inName) const
{
    for (const Object& object : fObjects)
        if (object.fName.EqualToString(inName))
            return &object;
    return nullptr;
}

const VZqFormDescription::Object* VZqFormDescription::GetDefaultButton() const
{
    for (const Object& object : fObjects)
        if (object.fDefault)
            return &object;
    for (const Object& object : fObjects)
        if (object.fAction == kAccept)
            return &object;
    return nullptr;
}

void VZqFormDescription::ComputeVirtualSize(int32_t& outWidth, int32_t& outHeight) const
{
    outWidth = 0;
    outHeight = 0;
    for (const Object& object : fObjects) {
        outWidth = std::max(outWidth, object.fRight);
        outHeight = std::max(outHeight, object.fBottom);
    }
}
