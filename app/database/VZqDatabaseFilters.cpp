// The open database's named entry filters.
#include "app/database/VZqDatabase_application.h"
#include "forms/filters/VFilterManager.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "resources/resman/VResListeners.h"

using namespace qov;

namespace {

// A change of the stored list (added, changed, removed, renamed) is read again by the
// application's database.
void FilterListChanged(OsType inType, sLONG inID, sWORD inAction)
{
    if (inType != VFilterManager_resource::kResourceType || inID != VFilterManager_resource::kResourceID ||
        inAction < 1 || inAction > 4)
        return;
    if (auto* database = dynamic_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase()))
        database->ReloadFilterManager();
}

}  // namespace

bool VZqDatabase_application::_Init_Filters()
{
    VFilterManager* filters = VFilterManager_resource::Create(this);
    if (filters == nullptr)
        return false;
    {
        std::lock_guard lock(fFiltersLock);
        std::swap(fFilters, filters);
    }
    ReleaseRefCountable(&filters);
    return true;
}

void VZqDatabase_application::_ListenToFilterChanges()
{
    if (fListensToFilters)
        return;
    AddListener(VFilterManager_resource::kResourceType, FilterListChanged);
    fListensToFilters = true;
}

VFilterManager* VZqDatabase_application::GetFilterManager() const
{
    std::lock_guard lock(fFiltersLock);
    if (fFilters != nullptr)
        fFilters->Retain();
    return fFilters;
}

void VZqDatabase_application::ReloadFilterManager()
{
    VFilterManager* filters = VFilterManager_resource::Create(this);
    if (filters == nullptr)
        return;
    {
        std::lock_guard lock(fFiltersLock);
        std::swap(fFilters, filters);
    }
    ReleaseRefCountable(&filters);
}

void VZqDatabase_application::_ReleaseFilters()
{
    if (fListensToFilters) {
        DelListener(VFilterManager_resource::kResourceType, FilterListChanged);
        fListensToFilters = false;
    }
    std::lock_guard lock(fFiltersLock);
    ReleaseRefCountable(&fFilters);
}

bool VZqDatabase_application::HasStoredFormats()
{
    std::lock_guard lock(fFiltersLock);
    return fFilters != nullptr && fFilters->CountFilters() > 0;
}

bool VZqDatabase_application::GetStoredFormat(const VString& name, VString& outFormat)
{
    VRefPtr<VFilterManager> filters(GetFilterManager(), VRefPtr<VFilterManager>::AdoptTag{});
    return filters && filters->GetFilterValue(name, outFormat);
}

bool VZqDatabase_application::GetLocalizedString(int32_t list, int32_t item, VString& outString)
{
    return fLocalizationManager != nullptr && fLocalizationManager->LocalizeStrSharpCode(list, item, outString);
}
