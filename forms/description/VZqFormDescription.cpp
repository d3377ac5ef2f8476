// Form descriptions from JSON text.
#include "forms/description/VZqFormDescription.h"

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
            VString action;
            entry->GetPropertyAsString(VString("action"), action);
            if (action.EqualToString(VString("accept")))
                object.fAction = kAccept;
            else if (action.EqualToString(VString("cancel")))
                object.fAction = kCancel;
            object.fDefault = entry->GetProperty(VString("default")).GetBool();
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
