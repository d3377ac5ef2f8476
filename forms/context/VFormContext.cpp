// Forms loaded from the database's form resources.
#include "forms/context/VFormContext.h"

#include "forms/context/VFormGeometry.h"
#include "forms/description/VZqFormDescription.h"
#include "dbbinding/contexts/VDBBaseContext.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "resources/resman/CPseudoResContainer.h"
#include "app/tasks/ZqProcessNumbers.h"
#include "platform/fenestra/VWindowMgr.h"

VFormContext::VFormContext(VZqDatabase* database, CPseudoResContainer* forms, VZqLocalizationManager* localizer)
    : fDatabase(database), fForms(forms), fLocalizer(qov::RetainRefCountable(localizer)), fCreatingProcess(processid())
{
}

VFormContext::VFormContext(VZqDatabase* database, VDBLanguageContext* context, VDBZqTableProxy* table)
    : fDatabase(database), fLanguageContext(context), fTable(table),
      fForms(database != nullptr ? database->GetStructureResources() : nullptr),
      fLocalizer(nullptr),
      fCreatingProcess(processid())
{
}

VFormContext::~VFormContext()
{
    qov::ReleaseRefCountable(&fDescription);
    qov::ReleaseRefCountable(&fInitialGeometry);
    qov::ReleaseRefCountable(&fLocalizer);
}

void VFormContext::SetInitialGeometry(VFormGeometry* geometry)
{
    qov::CopyRefCountable(&fInitialGeometry, geometry);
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
    if (fDescription != nullptr && fCurrentPage < 1)
        fCurrentPage = 1;
    return fDescription != nullptr;
}

bool VFormContext::LoadDetachedForm(VZqFormDescription* description)
{
    if (fDescription == nullptr)
        fDescription = qov::RetainRefCountable(description);
    if (fDescription != nullptr && fCurrentPage < 1)
        fCurrentPage = 1;
    return fDescription != nullptr;
}

VDBTableContext* VFormContext::GetTableContext() const
{
    if (fTableContext != nullptr)
        return fTableContext;
    VDBBaseContext* base = fLanguageContext != nullptr ? fLanguageContext->GetBaseContext() : nullptr;
    return base != nullptr && fTable != nullptr ? base->GetTableContext(fTable, true) : nullptr;
}

bool VFormContext::NeedsTimer(uint32_t now) const
{
    if (fTimerPeriod == -1)
        return true;
    if (fTimerPeriod <= 0)
        return false;
    const uint32_t distance = now >= fLastTimerTick ? now - fLastTimerTick : fLastTimerTick - now;
    return distance > uint32_t(fTimerPeriod);
}

bool VFormContext::NeedsTimerAndSetLast()
{
    const uint32_t now = qov::VWindowMgr::GetTicks();
    if (!NeedsTimer(now))
        return false;
    fLastTimerTick = now;
    return true;
}

void VFormContext::ComputeFormVirtualSize(int32_t& outWidth, int32_t& outHeight) const
{
    outWidth = 0;
    outHeight = 0;
    if (fDescription != nullptr)
        fDescription->ComputeVirtualSize(outWidth, outHeight);
}
