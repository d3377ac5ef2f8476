// The menu bar of a process.
#include "app/processes/VZqMenuBar.h"

#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "platform/fenestra/VMenu.h"

using qov::VMenu;
using qov::VMenuMgr;

namespace {
VZqMenuBar* sCurrentBar = nullptr;

// The item with the command identifier in the root, or false.
bool FindStandardItem(VMenu* inRoot, qov::OsType inCommandID, VMenu** outMenu, int32_t* outIndex)
{
    qov::sLONG index = 0;
    if (inRoot == nullptr || !inRoot->FindCommand(inCommandID, outMenu, &index))
        return false;
    *outIndex = index;
    return true;
}
}  // namespace

VZqMenuBar::VZqMenuBar(eMenuBarMode inMode) : fRoot(nullptr)
{
    VMenu* installed = VMenuMgr::GetRootMenu();
    if (inMode == eMenuBarDuplicate && installed != nullptr)
        fRoot = installed->Clone();
    else if (inMode == eMenuBarShared && installed != nullptr)
        fRoot = qov::RetainRefCountable(installed);
    else
        fRoot = new VMenu(0, qov::VString());
}

VZqMenuBar::~VZqMenuBar()
{
    if (sCurrentBar == this)
        sCurrentBar = nullptr;
    qov::ReleaseRefCountable(&fRoot);
}

void VZqMenuBar::Install()
{
    VMenuMgr::SetRootMenu(fRoot);
    sCurrentBar = this;
    for (auto [command, enabled] : {std::pair{qov::kHICommandQuit, fQuitEnabled}, {qov::kHICommandPreferences, fPreferencesEnabled}}) {
        VMenu* menu = nullptr;
        int32_t index = 0;
        if (FindStandardItem(fRoot, command, &menu, &index))
            menu->SetItemEnabled(index, enabled);
    }
    ++fInvalidations;
    VMenuMgr::DrawMenuBar();
}

bool VZqMenuBar::IsCurrent() const
{
    return VMenuMgr::IsRootMenu(fRoot);
}

VZqMenuBar* VZqMenuBar::GetCurrent()
{
    return sCurrentBar != nullptr && sCurrentBar->IsCurrent() ? sCurrentBar : nullptr;
}

void VZqMenuBar::aInsertMenu(VMenu* inMenu, int32_t inBeforeNumber)
{
    if (inMenu == nullptr)
        return;
    if (inBeforeNumber == -1) {
        // Hierarchical: attached to a hidden item of the root, found by look-ups but shown nowhere.
        int32_t index = fRoot->AppendItem(qov::VString());
        fRoot->SetItemSubMenu(index, inMenu);
        fRoot->SetItemAttributes(index, qov::kMenuItemAttrHidden);
        return;
    }
    if (inBeforeNumber == 0) {
        // The last title: before the hierarchical menus, which follow the titles.
        int32_t after = fRoot->CountItems();
        while (after > 0 && (fRoot->GetItem(after)->fAttributes & qov::kMenuItemAttrHidden) != 0)
            --after;
        fRoot->SetItemSubMenu(fRoot->InsertItem(after, inMenu->GetTitle()), inMenu);
        return;
    }
    for (int32_t i = fRoot->CountItems(); i >= 1; --i) {
        VMenu* sub = fRoot->GetItemSubMenu(i);
        if (sub != nullptr && sub->GetNumber() == inBeforeNumber) {
            fRoot->SetItemSubMenu(fRoot->InsertItem(i - 1, inMenu->GetTitle()), inMenu);
            return;
        }
    }
}

VMenu* VZqMenuBar::aGetMenuHandle(int32_t inNumber) const
{
    VMenu* found = fRoot->FindMenu(inNumber);
    return found == fRoot ? nullptr : found;
}

namespace {
// Deletes the title of the first menu with the number, or detaches the menu deeper down.
bool DeleteMenuIn(VMenu* inMenu, int32_t inNumber, int inDepth)
{
    for (int32_t i = inMenu->CountItems(); i >= 1 && i <= 32766; --i) {
        VMenu* sub = inMenu->GetItemSubMenu(i);
        if (sub == nullptr || sub == inMenu)
            continue;
        if (sub->GetNumber() == inNumber) {
            if (inDepth == 1)
                inMenu->RemoveItem(i);
            else
                inMenu->SetItemSubMenu(i, nullptr);
            return true;
        }
        if (DeleteMenuIn(sub, inNumber, inDepth + 1))
            return true;
    }
    return false;
}
}  // namespace

void VZqMenuBar::aDeleteMenu(int32_t inNumber)
{
    DeleteMenuIn(fRoot, inNumber, 1);
}

VMenu* VZqMenuBar::GetNthMenu(int32_t inIndex) const
{
    const qov::VMenuItem* item = fRoot->GetItem(inIndex);
    return item != nullptr && (item->fAttributes & qov::kMenuItemAttrHidden) == 0 ? item->fSubMenu : nullptr;
}

void VZqMenuBar::DisableAllMenus(int32_t inSpareNumber)
{
    for (int32_t i = 1; VMenu* menu = GetNthMenu(i); ++i) {
        if (menu->GetNumber() == 1)
            menu->SetItemEnabled(1, false);
        else if (menu->GetNumber() != inSpareNumber)
            menu->SetItemEnabled(0, false);
    }
    InvalMenuBar();
}

void VZqMenuBar::EnableAllMenus()
{
    for (int32_t i = 1; VMenu* menu = GetNthMenu(i); ++i)
        menu->SetItemEnabled(menu->GetNumber() == 1 ? 1 : 0, true);
    InvalMenuBar();
}

bool VZqMenuBar::_EnableStandardItem(qov::OsType inCommandID, qov::UniChar inKey, bool inEnable, bool& ioFlag)
{
    const bool old = ioFlag;
    ioFlag = inEnable;
    if (!IsCurrent())
        return old;
    VMenu* menu = nullptr;
    int32_t index = 0;
    if (!FindStandardItem(fRoot, inCommandID, &menu, &index))
        return false;
    const bool was = menu->IsItemEnabled(index);
    if (inEnable) {
        ResetShortcutForCommand(inCommandID, inKey);
        if (!was)
            menu->SetItemEnabled(index, true);
    } else if (was) {
        menu->SetItemEnabled(index, false);
    }
    return was;
}

bool VZqMenuBar::EnableQuitMenu(bool inEnable)
{
    return _EnableStandardItem(qov::kHICommandQuit, u'Q', inEnable, fQuitEnabled);
}

bool VZqMenuBar::EnablePreferencesMenu(bool inEnable)
{
    return _EnableStandardItem(qov::kHICommandPreferences, u',', inEnable, fPreferencesEnabled);
}

bool VZqMenuBar::_IsStandardItemEnabled(qov::OsType inCommandID, bool inFlag) const
{
    if (!IsCurrent())
        return inFlag;
    VMenu* menu = nullptr;
    int32_t index = 0;
    return FindStandardItem(fRoot, inCommandID, &menu, &index) && menu->IsItemEnabled(index);
}

bool VZqMenuBar::IsQuitMenuEnabled() const
{
    return _IsStandardItemEnabled(qov::kHICommandQuit, fQuitEnabled);
}

bool VZqMenuBar::IsPreferencesMenuEnabled() const
{
    return _IsStandardItemEnabled(qov::kHICommandPreferences, fPreferencesEnabled);
}

void VZqMenuBar::ResetShortcutForCommand(qov::OsType inCommandID, qov::UniChar inKey)
{
    VMenu* menu = nullptr;
    int32_t index = 0;
    if (FindStandardItem(fRoot, inCommandID, &menu, &index))
        menu->SetItemCommandKey(index, inKey);
}

bool VZqMenuBar::CurrentProcessOwnsMenuBar()
{
    VZqMenuBar* bar = GetProcessMenuBar(processid());
    return bar != nullptr && bar->IsCurrent();
}

void VZqMenuBar::InvalMenuBar()
{
    // The headless bar is drawn by counting: only the bar on screen is drawn again.
    if (CurrentProcessOwnsMenuBar())
        VMenuMgr::DrawMenuBar();
}

void VZqMenuBar::InsertMenu(VMenu* inMenu, int32_t inBeforeNumber)
{
    // The installed root is the owner's own root: inserting into it changes the screen at once.
    if (VZqMenuBar* bar = GetProcessMenuBar(processid()))
        bar->aInsertMenu(inMenu, inBeforeNumber);
}

VMenu* VZqMenuBar::GetMenuHandle(int32_t inNumber)
{
    VZqMenuBar* bar = GetProcessMenuBar(processid());
    return bar != nullptr ? bar->aGetMenuHandle(inNumber) : nullptr;
}
