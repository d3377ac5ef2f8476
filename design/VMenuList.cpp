#include "design/VMenuList.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "app/database/VZqDatabase_application.h"
#include "app/database/VZqUserLocks.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/ResTypes.h"
#include "trees/VTreeMenu.h"

using namespace qov;

namespace {

constexpr int32_t kFirstMenuId = 32000;
std::atomic<int32_t> sNextRef{0};

// The tree stored in the resource, null when there is none or it is not a stored tree.
VTreeMenu* ReadTree(CPseudoResContainer& inContainer, OsType inType, sLONG inID)
{
    VBlobWithPtr blob;
    if (inContainer.GetResBlob(inType, inID, true, blob, nullptr) != kResOK || blob.IsEmpty())
        return nullptr;
    return VTreeMenu::NewFromStream(blob.GetDataPtr(), blob.GetSize());
}

}  // namespace

VMenuList::VMenuList(VZqDatabase_application* inDatabase) : fDatabase(inDatabase) {}

VMenuList::~VMenuList()
{
    _Purge();
}

CPseudoResContainer* VMenuList::_Container() const
{
    return fDatabase != nullptr ? fDatabase->GetStructureResources() : nullptr;
}

void VMenuList::_Purge()
{
    VTreeMenuManager* manager = VTreeMenuManager::GetTreeMenuManager();
    for (std::vector<Entry>* entries : {&fBars, &fMenus}) {
        for (Entry& entry : *entries) {
            manager->RegisterVTreeMenu(entry.fRef, nullptr);
            entry.fTree->Release();
        }
        entries->clear();
    }
}

VString VMenuList::_NewRef()
{
    VString ref;
    if (fDatabase != nullptr)
        fDatabase->GetName(ref);
    ref += VString("/DesignMenus/" + std::to_string(++sNextRef));
    return ref;
}

void VMenuList::_Read()
{
    CPseudoResContainer* container = _Container();
    if (container == nullptr)
        return;
    VTreeMenuManager* manager = VTreeMenuManager::GetTreeMenuManager();
    std::vector<sLONG> ids;
    container->GetResIDList(kMenuResourceType, ids);
    std::sort(ids.begin(), ids.end());
    for (sLONG id : ids) {
        if (VTreeMenu* menu = ReadTree(*container, kMenuResourceType, id)) {
            menu->SetMenuDistantID(id);
            fMenus.push_back({_NewRef(), menu});
            manager->RegisterVTreeMenu(fMenus.back().fRef, menu);
        }
    }
    ids.clear();
    container->GetResIDList(kMenuBarResourceType, ids);
    std::vector<Entry> bars;
    for (sLONG id : ids) {
        if (VTreeMenu* bar = ReadTree(*container, kMenuBarResourceType, id)) {
            bar->SetResourceID(id);
            bars.push_back({_NewRef(), bar});
        }
    }
    // Bars in the order of their numbers.
    std::stable_sort(bars.begin(), bars.end(),
                     [](const Entry& inA, const Entry& inB) { return inA.fTree->GetZqID() < inB.fTree->GetZqID(); });
    for (Entry& bar : bars) {
        fBars.push_back(bar);
        manager->RegisterVTreeMenu(bar.fRef, bar.fTree);
    }
    for (std::vector<Entry>* entries : {&fBars, &fMenus})
        for (Entry& entry : *entries)
            _Link(entry.fTree);
}

void VMenuList::_Link(VTreeMenu* inTree)
{
    for (int32_t position = 1; position <= inTree->GetMenuItemCount(); ++position) {
        VRefPtr<VTreeMenuItem> item(inTree->GetMenuItemAt(position), VRefPtr<VTreeMenuItem>::AdoptTag{});
        if (item->GetDistantMenuID() == 0)
            continue;
        auto found = std::find_if(fMenus.begin(), fMenus.end(), [&item](const Entry& inEntry) {
            return inEntry.fTree->GetMenuDistantID() == item->GetDistantMenuID();
        });
        if (found != fMenus.end() && found->fTree != inTree)
            item->SetSubMenu(found->fTree);
    }
}

IRefCountable* VMenuList::LoadMenus(bool inReload, void* inWindow)
{
    _Purge();
    _Read();
    if (inReload || fDatabase == nullptr)
        return nullptr;
    VZqUserLockManager* locks = fDatabase->GetUserLockManager();
    return locks != nullptr ? locks->AcquireMenu(nullptr, 0, inWindow) : nullptr;
}

void VMenuList::ReloadMenusFromResources(int32_t, void*)
{
    _Purge();
    _Read();
}

VString VMenuList::GetMenuBarNth(int32_t inN) const
{
    return inN >= 1 && inN <= GetMenuBarCount() ? fBars[size_t(inN) - 1].fRef : VString();
}

VString VMenuList::GetMenuNth(int32_t inN) const
{
    return inN >= 1 && inN <= GetMenuCount() ? fMenus[size_t(inN) - 1].fRef : VString();
}

VString VMenuList::GetTreeMenuRefFromZqID(int32_t inNumber) const
{
    for (const Entry& entry : fBars)
        if (entry.fTree->GetZqID() == inNumber)
            return entry.fRef;
    return VString();
}

VString VMenuList::GetTreeMenuRefFromDistantID(int32_t inID) const
{
    for (const Entry& entry : fMenus)
        if (entry.fTree->GetMenuDistantID() == inID)
            return entry.fRef;
    return VString();
}

int32_t VMenuList::GetResourceIDFromTreeMenuRef(const VString& inRef) const
{
    for (const Entry& entry : fBars)
        if (entry.fRef == inRef)
            return entry.fTree->GetResourceID();
    return 0;
}

VMenuList::Entry* VMenuList::_Find(std::vector<Entry>& inEntries, const VString& inRef)
{
    for (Entry& entry : inEntries)
        if (entry.fRef == inRef)
            return &entry;
    return nullptr;
}

bool VMenuList::_Write(OsType inType, int32_t inID, VTreeMenu* inTree)
{
    CPseudoResContainer* container = _Container();
    std::vector<uint8_t> bytes;
    if (container == nullptr || inTree == nullptr || inID == 0 || !inTree->SaveToStream(bytes))
        return false;
    if (container->FindID(inType, inID))
        return container->WriteResourceData(inType, inID, bytes.data(), sLONG(bytes.size()), nullptr) == kResOK;
    return container->AddResData(bytes.data(), sLONG(bytes.size()), inType, inID, nullptr, nullptr, true) == kResOK;
}

bool VMenuList::AddMenuBar(VTreeMenu* inBar, int32_t)
{
    if (inBar == nullptr || !_Write(kMenuBarResourceType, inBar->GetResourceID(), inBar))
        return false;
    inBar->Retain();
    fBars.push_back({_NewRef(), inBar});
    VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(fBars.back().fRef, inBar);
    _Link(inBar);
    return true;
}

bool VMenuList::UpdateMenuBar(VTreeMenu* inBar)
{
    if (inBar == nullptr)
        return false;
    for (Entry& entry : fBars) {
        if (entry.fTree != inBar && entry.fTree->GetResourceID() != inBar->GetResourceID())
            continue;
        if (entry.fTree != inBar) {
            inBar->Retain();
            entry.fTree->Release();
            entry.fTree = inBar;
            VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(entry.fRef, inBar);
        }
        _Link(inBar);
        return _Write(kMenuBarResourceType, inBar->GetResourceID(), inBar);
    }
    return false;
}

bool VMenuList::_Delete(std::vector<Entry>& ioEntries, OsType inType, const VString& inRef)
{
    Entry* entry = _Find(ioEntries, inRef);
    CPseudoResContainer* container = _Container();
    if (entry == nullptr || container == nullptr)
        return false;
    const int32_t id = inType == kMenuBarResourceType ? entry->fTree->GetResourceID() : entry->fTree->GetMenuDistantID();
    VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(entry->fRef, nullptr);
    entry->fTree->Release();
    ioEntries.erase(ioEntries.begin() + (entry - ioEntries.data()));
    return !container->FindID(inType, id) || container->RemoveResource(inType, id) == kResOK;
}

bool VMenuList::DeleteMenuBar(const VString& inRef)
{
    return _Delete(fBars, kMenuBarResourceType, inRef);
}

bool VMenuList::AddMenu(VTreeMenu* inMenu)
{
    if (inMenu == nullptr || !_Write(kMenuResourceType, inMenu->GetMenuDistantID(), inMenu))
        return false;
    inMenu->Retain();
    fMenus.push_back({_NewRef(), inMenu});
    VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(fMenus.back().fRef, inMenu);
    // The bars and menus that name it show it.
    for (std::vector<Entry>* entries : {&fBars, &fMenus})
        for (Entry& entry : *entries)
            _Link(entry.fTree);
    return true;
}

bool VMenuList::UpdateMenu(VTreeMenu* inMenu)
{
    if (inMenu == nullptr)
        return false;
    for (Entry& entry : fMenus) {
        if (entry.fTree != inMenu && entry.fTree->GetMenuDistantID() != inMenu->GetMenuDistantID())
            continue;
        // The list's own tree takes the new content: whoever shows it sees the change.
        if (entry.fTree != inMenu) {
            VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
            inMenu->SaveToBag(*bag);
            entry.fTree->LoadFromBag(*bag);
            _Link(entry.fTree);
        }
        return _Write(kMenuResourceType, entry.fTree->GetMenuDistantID(), entry.fTree);
    }
    return false;
}

bool VMenuList::DeleteMenu(const VString& inRef)
{
    return _Delete(fMenus, kMenuResourceType, inRef);
}

int32_t VMenuList::GetNewMenuId() const
{
    int32_t id = kFirstMenuId;
    while (!GetTreeMenuRefFromDistantID(id).IsEmpty())
        ++id;
    return id;
}

int32_t VMenuList::GetNewMenuBarId() const
{
    int32_t id = 1;
    while (!GetTreeMenuRefFromZqID(id).IsEmpty())
        ++id;
    return id;
}
