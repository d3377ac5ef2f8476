#include "trees/VTreeMenu.h"

#include "platform/fenestra/VMenu.h"

using qov::VString;

namespace {

// The legacy numbers of the standard actions menus keep usable while a process's menus are off.
int32_t LegacyActionNumber(const std::string& inName)
{
    static const std::map<std::string, int32_t> sNumbers = {
        {"undo", 17}, {"cut", 18},           {"copy", 19}, {"paste", 20},
        {"clear", 21}, {"selectAll", 22}, {"showClipboard", 23}, {"redo", 31},
    };
    auto found = sNumbers.find(inName);
    return found != sNumbers.end() ? found->second : 0;
}

}  // namespace

std::atomic<int32_t> VTreeMenuItem::fsCounter{0};

VTreeMenuItem::VTreeMenuItem(const VString& inTitle, const VString& inAction) : fTitle(inTitle), fAction(inAction) {}

VTreeMenuItem::~VTreeMenuItem()
{
    if (fSubMenu != nullptr)
        fSubMenu->Release();
}

int32_t VTreeMenuItem::GetMenuItemStandardAction() const
{
    return LegacyActionNumber(fAction.ToUTF8());
}

VTreeMenu* VTreeMenuItem::GetSubMenu() const
{
    if (fSubMenu != nullptr)
        fSubMenu->Retain();
    return fSubMenu;
}

void VTreeMenuItem::SetSubMenu(VTreeMenu* inMenu)
{
    if (inMenu != nullptr)
        inMenu->Retain();
    if (fSubMenu != nullptr)
        fSubMenu->Release();
    fSubMenu = inMenu;
}

VTreeMenu::VTreeMenu(const VString& inTitle) : fTitle(inTitle) {}

VTreeMenu::~VTreeMenu()
{
    for (VTreeMenuItem* item : fItems)
        item->Release();
}

VTreeMenuItem* VTreeMenu::GetMenuItemAt(int32_t inPosition, bool) const
{
    if (inPosition < 1 || inPosition > GetMenuItemCount())
        return nullptr;
    VTreeMenuItem* item = fItems[size_t(inPosition) - 1];
    item->Retain();
    return item;
}

void VTreeMenu::AddMenuItem(VTreeMenuItem* inItem, int32_t inPosition)
{
    if (inItem == nullptr)
        return;
    inItem->Retain();
    if (inPosition <= 0 || inPosition > GetMenuItemCount())
        fItems.push_back(inItem);
    else
        fItems.insert(fItems.begin() + (inPosition - 1), inItem);
}

void VTreeMenu::RemoveMenuItemAt(int32_t inPosition)
{
    if (inPosition < 1 || inPosition > GetMenuItemCount())
        return;
    fItems[size_t(inPosition) - 1]->Release();
    fItems.erase(fItems.begin() + (inPosition - 1));
}

VTreeMenu* VTreeMenu::GetTreeMenuByNativeMenu(int32_t inNumber)
{
    if (fZqID == inNumber && inNumber != 0)
        return this;
    for (VTreeMenuItem* item : fItems) {
        qov::VRefPtr<VTreeMenu> sub(item->GetSubMenu(), qov::VRefPtr<VTreeMenu>::AdoptTag{});
        if (sub)
            if (VTreeMenu* found = sub->GetTreeMenuByNativeMenu(inNumber))
                return found;
    }
    return nullptr;
}

VTreeMenuManager* VTreeMenuManager::GetTreeMenuManager()
{
    static VTreeMenuManager sManager;
    return &sManager;
}

void VTreeMenuManager::RegisterVTreeMenu(const VString& inRef, VTreeMenu* inMenu)
{
    const std::u16string key(inRef.View());
    auto found = fMenus.find(key);
    if (found != fMenus.end()) {
        found->second->Release();
        fMenus.erase(found);
    }
    if (inMenu != nullptr) {
        inMenu->Retain();
        fMenus[key] = inMenu;
    }
}

VTreeMenu* VTreeMenuManager::GetVTreeMenu(const VString& inRef) const
{
    auto found = fMenus.find(std::u16string(inRef.View()));
    return found != fMenus.end() ? found->second : nullptr;
}

VTaskTreeMenuBars& VTreeMenuManager::GetProcessMenuBars(int32_t inProcess)
{
    return fBars[inProcess];
}

void VTreeMenuManager::ForgetProcess(int32_t inProcess)
{
    fBars.erase(inProcess);
}

qov::VMenu* VTreeMenuManager::BuildNativeMenuBar(VTreeMenu* inTree)
{
    qov::VMenu* root = new qov::VMenu(0, VString());
    for (int32_t position = 1; inTree != nullptr && position <= inTree->GetMenuItemCount(); ++position) {
        qov::VRefPtr<VTreeMenuItem> top(inTree->GetMenuItemAt(position), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
        qov::VRefPtr<VTreeMenu> sub(top->GetSubMenu(), qov::VRefPtr<VTreeMenu>::AdoptTag{});
        if (!sub)
            continue;
        if (sub->GetZqID() == 0)
            sub->SetZqID(fNextNumber++);
        qov::VRefPtr<qov::VMenu> menu(new qov::VMenu(sub->GetZqID(), top->GetMenuItemTitle()),
                                      qov::VRefPtr<qov::VMenu>::AdoptTag{});
        for (int32_t item = 1; item <= sub->GetMenuItemCount(); ++item) {
            qov::VRefPtr<VTreeMenuItem> entry(sub->GetMenuItemAt(item), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
            const qov::sLONG index = menu->AppendItem(entry->GetMenuItemTitle());
            menu->SetItemEnabled(index, entry->GetMenuItemEnable());
        }
        const qov::sLONG index = root->AppendItem(top->GetMenuItemTitle());
        root->SetItemSubMenu(index, menu.Get());
    }
    return root;
}

void VTreeMenuManager::SynchronizeMenuBar(VTreeMenu* inTree, qov::VMenu* inRoot)
{
    if (inTree == nullptr || inRoot == nullptr)
        return;
    for (int32_t position = 1; position <= inTree->GetMenuItemCount(); ++position) {
        qov::VRefPtr<VTreeMenuItem> top(inTree->GetMenuItemAt(position), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
        qov::VRefPtr<VTreeMenu> sub(top->GetSubMenu(), qov::VRefPtr<VTreeMenu>::AdoptTag{});
        qov::VMenu* menu = sub ? inRoot->FindMenu(sub->GetZqID()) : nullptr;
        if (menu == nullptr)
            continue;
        for (int32_t item = 1; item <= sub->GetMenuItemCount() && item <= menu->CountItems(); ++item) {
            qov::VRefPtr<VTreeMenuItem> entry(sub->GetMenuItemAt(item), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
            menu->SetItemEnabled(item, entry->GetMenuItemEnable());
        }
    }
}

void VTreeMenuManager::Clear()
{
    for (auto& [ref, menu] : fMenus)
        menu->Release();
    fMenus.clear();
    fBars.clear();
}
