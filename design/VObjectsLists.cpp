#include "design/VObjectsLists.h"

#include <algorithm>
#include <vector>

#include "app/database/VZqDatabase_application.h"
#include "design/VMenuList.h"
#include "resources/resman/CPseudoResContainer.h"
#include "trees/VTree.h"
#include "trees/VTreeMenu.h"

using namespace qov;

namespace {

VObjectsLists*& Shared()
{
    static VObjectsLists* lists = nullptr;
    return lists;
}

}  // namespace

VObjectsLists::VObjectsLists(VZqDatabase_application* inDatabase)
    : fDatabase(inDatabase), fMenuBars(new VTree(inDatabase))
{
}

VObjectsLists::~VObjectsLists()
{
    fMenuBars->Release();
}

VObjectsLists* VObjectsLists::Get()
{
    return Shared();
}

void VObjectsLists::Set(VObjectsLists* inLists)
{
    if (Shared() != inLists)
        delete Shared();
    Shared() = inLists;
}

VTree* VObjectsLists::GetMenuBarsTree()
{
    if (fMenuBarsUsers++ == 0)
        _BuildMenusListe();
    return fMenuBars;
}

void VObjectsLists::ReleaseMenuBarsTree()
{
    if (fMenuBarsUsers > 0)
        --fMenuBarsUsers;
}

void VObjectsLists::UpdateMenusInList(int32_t)
{
    if (IsUsedMenuBarsListe())
        _BuildMenusListe();
}

void VObjectsLists::_BuildMenusListe()
{
    VTreeItem* root = fMenuBars->GetRoot();
    while (root->GetChildCount() > 0)
        root->DetachChild(root->GetChild(0));
    ++fMenuBarsRebuilds;
    if (fDatabase == nullptr)
        return;
    // The bars as stored, read without taking the menus from whoever edits them.
    VMenuList bars(fDatabase);
    bars.LoadMenus(true, nullptr);
    CPseudoResContainer* container = fDatabase->GetStructureResources();
    std::vector<std::pair<VString, int32_t>> items;
    for (int32_t n = 1; n <= bars.GetMenuBarCount(); ++n) {
        VString name;
        if (container != nullptr)
            container->GetResName(kMenuBarResourceType, bars.GetResourceIDFromTreeMenuRef(bars.GetMenuBarNth(n)), name);
        items.emplace_back(name, n);
    }
    std::stable_sort(items.begin(), items.end(), [](const auto& inA, const auto& inB) {
        return inA.first < inB.first;
    });
    for (const auto& [name, n] : items) {
        VRefPtr<VTreeItem> item(new VTreeItem(name, n), VRefPtr<VTreeItem>::AdoptTag{});
        root->AddChild(item.Get());
    }
}
