// The named entry filters of a database.
#include "forms/filters/VFilterManager.h"

#include "dbbinding/interface/VZqDatabase.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/ResTypes.h"

using namespace qov;

namespace {
const VValueBag::StKey kFiltersKey("filters");
const VValueBag::StKey kNameKey("name");
const VValueBag::StKey kValueKey("value");
}  // namespace

VFilter* VFilter::CreateFromBag(const VValueBag& inBag)
{
    VString name, value;
    inBag.GetString(kNameKey, name);
    inBag.GetString(kValueKey, value);
    return new VFilter(name, value);
}

void VFilter::SaveToBag(VValueBag& ioBag) const
{
    ioBag.SetString(kNameKey, fName);
    ioBag.SetString(kValueKey, fValue);
}

VFilterManager::~VFilterManager()
{
    for (auto& [index, filter] : fFilters)
        filter->Release();
}

int32_t VFilterManager::FindIndex(const VString& inName) const
{
    for (const auto& [index, filter] : fFilters)
        if (filter->GetName().EqualToString(inName, false))
            return index;
    return 0;
}

VFilter* VFilterManager::FindByName(const VString& inName) const
{
    return FindByIndex(FindIndex(inName));
}

VFilter* VFilterManager::FindByIndex(int32_t inIndex) const
{
    const auto found = fFilters.find(inIndex);
    return found != fFilters.end() ? found->second : nullptr;
}

bool VFilterManager::FindName(int32_t inIndex, VString& outName) const
{
    outName.Clear();
    const VFilter* filter = FindByIndex(inIndex);
    if (filter == nullptr)
        return false;
    outName = filter->GetName();
    return true;
}

bool VFilterManager::GetFilterValue(const VString& inName, VString& outValue) const
{
    const VFilter* filter = FindByName(inName);
    if (filter == nullptr)
        return false;
    outValue = filter->GetValue();
    return true;
}

VFilterManager_resource* VFilterManager_resource::Create(VZqDatabase* inDatabase)
{
    if (inDatabase == nullptr)
        return nullptr;
    auto* manager = new VFilterManager_resource(inDatabase);
    // A list that cannot be read opens empty: the filters are an aid, not a reason to refuse the
    // database.
    manager->InitFromPseudoResource();
    return manager;
}

void VFilterManager_resource::_Clear()
{
    for (auto& [index, filter] : fFilters)
        filter->Release();
    fFilters.clear();
}

bool VFilterManager_resource::InitFromPseudoResource()
{
    if (fDatabase == nullptr)
        return false;
    CPseudoResContainer* container = fDatabase->GetStructureResources();
    if (container == nullptr)
        return true;
    VBlobWithPtr blob;
    if (container->GetResBlob(kResourceType, kResourceID, true, blob, nullptr) != kResOK || blob.IsEmpty())
        return true;
    VConstPtrStream stream(blob.GetDataPtr(), blob.GetSize());
    if (stream.OpenReading() != VE_OK)
        return false;
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    const VError err = bag->ReadFromStream(&stream);
    stream.CloseReading();
    if (err != VE_OK)
        return false;
    LoadFromBag(*bag);
    return true;
}

bool VFilterManager_resource::SaveToPseudoResource() const
{
    if (fDatabase == nullptr)
        return false;
    CPseudoResContainer* container = fDatabase->GetStructureResources();
    if (container == nullptr)
        return false;
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    SaveToBag(*bag);
    VPtrStream stream;
    if (stream.OpenWriting() != VE_OK)
        return false;
    const VError err = bag->WriteToStream(&stream);
    stream.CloseWriting();
    if (err != VE_OK)
        return false;
    return container->AddResData(stream.GetDataPtr(), sLONG(stream.GetDataSize()), kResourceType, kResourceID,
                                 nullptr, nullptr, true) == kResOK;
}

void VFilterManager_resource::LoadFromBag(const VValueBag& inBag)
{
    _Clear();
    const VIndex count = inBag.GetElementsCount(kFiltersKey);
    for (VIndex n = 1; n <= count; ++n)
        if (const VValueBag* element = inBag.GetNthElement(kFiltersKey, n))
            fFilters[int32_t(fFilters.size()) + 1] = VFilter::CreateFromBag(*element);
}

void VFilterManager_resource::SaveToBag(VValueBag& ioBag) const
{
    for (const auto& [index, filter] : fFilters) {
        VRefPtr<VValueBag> element(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        filter->SaveToBag(*element);
        ioBag.AddElement(kFiltersKey, element.Get());
    }
}

int32_t VFilterManager_resource::AddFilter(VFilter* inFilter)
{
    const int32_t index = fFilters.empty() ? 1 : fFilters.rbegin()->first + 1;
    inFilter->Retain();
    fFilters[index] = inFilter;
    return index;
}

int32_t VFilterManager_resource::AddFilter(const VString& inName, const VString& inValue)
{
    VRefPtr<VFilter> filter(new VFilter(inName, inValue), VRefPtr<VFilter>::AdoptTag{});
    return AddFilter(filter.Get());
}
