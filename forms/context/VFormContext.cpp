// Forms loaded from the database's form resources.
#include "forms/context/VFormContext.h"

#include "forms/description/VZqFormDescription.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "resources/resman/CPseudoResContainer.h"

VFormContext::VFormContext(VZqDatabase* database, CPseudoResContainer* forms, VZqLocalizationManager* localizer)
    : fDatabase(database), fForms(forms), fLocalizer(qov::RetainRefCountable(localizer))
{
}

VFormContext::~VFormContext()
{
    qov::ReleaseRefCountable(&fDescription);
    qov::ReleaseRefCountable(&fLocalizer);
}

qov::VString VFormContext::LocalizeText(const qov::VString& text) const
{
    qov::VString localized;
    if (fLocalizer != nullptr && fLocalizer->LocalizeString(text, nullptr, VDBLanguageContext::GetCurrent(), localized))
        return localized;
    return text;
}

bool VFormContext::LoadForm(const VCurrentForm& form)
{
    qov::ReleaseRefCountable(&fDescription);
    fForm = form;
    if (fForms == nullptr || form.fName.IsEmpty())
        return false;
    // By the database's form list when it has one, else by the resource's name.
    qov::sLONG id = 0;
    VZqDatabase::FormInfo info;
    if (fDatabase != nullptr && fDatabase->GetFormInfo(form.fTable, 0, form.fName, info))
        id = info.formId;
    if (id == 0)
        id = fForms->GetResID(kFormResourceType, form.fName);
    if (id == 0 || !fForms->FindID(kFormResourceType, id))
        return false;
    fDescription = VZqFormDescription::FromResource(*fForms, kFormResourceType, id);
    return fDescription != nullptr;
}

void VFormContext::ComputeFormVirtualSize(int32_t& outWidth, int32_t& outHeight) const
{
    outWidth = 0;
    outHeight = 0;
    if (fDescription != nullptr)
        fDescription->ComputeVirtualSize(outWidth, outHeight);
}
