#include "app/menus/ZqMenuBarState.h"

#include <cstdlib>
#include <map>
#include <memory>

#include "app/menus/ZqMenuCommands.h"
#include "app/menus/ZqMenuTable.h"
#include "app/processes/VZqMenuBar.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/tasks/VTaskMgr.h"
#include "forms/actions/VZqActionManager.h"
#include "trees/VTreeMenu.h"

using qov::VMenu;

namespace {

constexpr int32_t kEditMenu = 1500;

// Each process's stack of states, the top last.
std::map<int32_t, std::vector<std::unique_ptr<VMenuBarState>>>& Stacks()
{
    static std::map<int32_t, std::vector<std::unique_ptr<VMenuBarState>>> sStacks;
    return sStacks;
}

struct Updater {
    std::function<void()> fUpdate;
    std::function<bool()> fIsFront;
    bool fDone = false;
    qov::uLONG fLastTick = 0;
};

Updater& StandardUpdater()
{
    static Updater sUpdater;
    return sUpdater;
}

// The standard actions a custom menu keeps usable while the menus are disabled.
bool IsKeptAction(int32_t inNumber)
{
    switch (inNumber) {
        case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 31:
            return true;
        default:
            return false;
    }
}

// The tree shown for a bar record (the record's own reference when none is shown yet).
VTreeMenu* ShownTree(const VTaskTreeMenuBar& inShown, const VTaskTreeMenuBar& inBar)
{
    VTreeMenuManager* manager = VTreeMenuManager::GetTreeMenuManager();
    VTreeMenu* tree = manager->GetVTreeMenu(inShown.GetTreeMenuRef());
    return tree != nullptr ? tree : manager->GetVTreeMenu(inBar.GetTreeMenuRef());
}

VTreeMenu* CustomTree(int32_t inProcess)
{
    VTaskTreeMenuBars& bars = VTreeMenuManager::GetTreeMenuManager()->GetProcessMenuBars(inProcess);
    return bars.fCustom.GetResID() != 0 ? ShownTree(bars.fCustomShown, bars.fCustom) : nullptr;
}

void SetItemOrMenuEnabled(VMenu* inMenu, int32_t inItem, bool inEnabled)
{
    if (inMenu == nullptr)
        return;
    if (inItem == 0)
        inMenu->SetEnabled(inEnabled);
    else
        inMenu->SetItemEnabled(inItem, inEnabled);
}

}  // namespace

VMenuBarState::VMenuBarState(bool inDisable) : fDisable(inDisable)
{
    const int32_t process = processid();
    if (process >= 0) {
        const VTaskTreeMenuBars& bars = VTreeMenuManager::GetTreeMenuManager()->GetProcessMenuBars(process);
        fExtraBarNumber = bars.fExtra.GetResID();
        fExtraBarReference = bars.fExtra.GetTreeMenuRef();
    }
    if (inDisable)
        _DisableMenus();
}

VMenuBarState::~VMenuBarState()
{
    if (fDisable)
        _RestoreMenus();
    // The extra bar connected when the state was made comes back.
    installextramenu(fExtraBarNumber, fExtraBarReference, false, false);
}

void VMenuBarState::_DisableMenus()
{
    fProcess = processid();
    qov::VRefPtr<VZqMenuBar> bar(GetProcessMenuBar(fProcess));
    if (bar) {
        if (bar->aGetMenuHandle(kEditMenu) != nullptr)
            _DisableAllMenusExeptEdit(bar.Get());
        else
            _DisableAllMenus(bar.Get(), 0);
    }
    fQuitEnabled = IsQuitMenuEnabled();
    fPreferencesEnabled = IsPreferencesMenuEnabled();
    EnableQuitMenu(false);
    EnablePreferencesMenu(false);
}

void VMenuBarState::_DisableAllMenusExeptEdit(VZqMenuBar* inBar)
{
    fDisabled.clear();
    for (int32_t position = 1; VMenu* menu = inBar->GetNthMenu(position); ++position) {
        if (menu->GetNumber() == kEditMenu) {
            for (int32_t item = 1; item <= menu->CountItems(); ++item) {
                const bool editing = item == 1 || item == 2 || (item >= 4 && item <= 8);
                if (!editing && menu->IsItemEnabled(item)) {
                    menu->SetItemEnabled(item, false);
                    fDisabled.emplace_back(position, item);
                }
            }
        } else if (menu->GetNumber() == 1) {
            menu->SetItemEnabled(1, false);
            fDisabled.emplace_back(position, 1);
        } else {
            menu->SetEnabled(false);
            fDisabled.emplace_back(position, 0);
        }
    }
    VZqMenuBar::InvalMenuBar();
}

void VMenuBarState::_DisableAllMenus(VZqMenuBar* inBar, int32_t inSpareNumber)
{
    fDisabled.clear();
    if (VTreeMenu* tree = CustomTree(fProcess)) {
        for (int32_t position = 1; position <= tree->GetMenuItemCount(); ++position) {
            qov::VRefPtr<VTreeMenuItem> top(tree->GetMenuItemAt(position), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
            qov::VRefPtr<VTreeMenu> sub(top->GetSubMenu(), qov::VRefPtr<VTreeMenu>::AdoptTag{});
            if (!sub)
                continue;
            if (sub->GetZqID() == 1) {
                qov::VRefPtr<VTreeMenuItem> first(sub->GetMenuItemAt(1), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
                if (first)
                    first->SetMenuItemEnable(false);
                fDisabled.emplace_back(position, 1);
                continue;
            }
            for (int32_t item = 1; item <= sub->GetMenuItemCount(); ++item) {
                qov::VRefPtr<VTreeMenuItem> entry(sub->GetMenuItemAt(item), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
                const int32_t action = entry->GetMenuItemStandardAction();
                if (entry->GetMenuItemEnable() && (action < 1 || action > 40 || !IsKeptAction(action))) {
                    entry->SetMenuItemEnable(false);
                    fDisabled.emplace_back(position, item);
                }
            }
        }
        VTreeMenuManager::GetTreeMenuManager()->SynchronizeMenuBar(tree, inBar->GetRootMenu());
    } else {
        inBar->DisableAllMenus(inSpareNumber);
    }
    VZqMenuBar::InvalMenuBar();
}

void VMenuBarState::_ReEnableAllMenus(VZqMenuBar* inBar)
{
    for (const auto& [position, item] : fDisabled)
        SetItemOrMenuEnabled(inBar->GetNthMenu(position), item, true);
    VZqMenuBar::InvalMenuBar();
}

void VMenuBarState::_EnableAllMenus(VZqMenuBar* inBar)
{
    if (VTreeMenu* tree = CustomTree(fProcess)) {
        for (const auto& [position, item] : fDisabled) {
            if (position > tree->GetMenuItemCount())
                continue;
            qov::VRefPtr<VTreeMenuItem> top(tree->GetMenuItemAt(position), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
            qov::VRefPtr<VTreeMenu> sub(top->GetSubMenu(), qov::VRefPtr<VTreeMenu>::AdoptTag{});
            qov::VRefPtr<VTreeMenuItem> entry(sub ? sub->GetMenuItemAt(item) : nullptr,
                                              qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
            if (entry)
                entry->SetMenuItemEnable(true);
        }
        VTreeMenuManager::GetTreeMenuManager()->SynchronizeMenuBar(tree, inBar->GetRootMenu());
    } else {
        inBar->EnableAllMenus();
    }
    VZqMenuBar::InvalMenuBar();
}

void VMenuBarState::_RestoreMenus()
{
    qov::VRefPtr<VZqMenuBar> bar(GetProcessMenuBar(fProcess));
    if (bar) {
        qov::VRefPtr<VZqMenuBar> current(GetProcessMenuBar(processid()));
        if (current && current->aGetMenuHandle(kEditMenu) != nullptr)
            _ReEnableAllMenus(bar.Get());
        else
            _EnableAllMenus(bar.Get());
        if (bar->IsCurrent() || processid() == fProcess)
            bar->Install();
    }
    EnableQuitMenu(fQuitEnabled, fProcess);
    EnablePreferencesMenu(fPreferencesEnabled, fProcess);
    fDisabled.clear();
}

bool dansconnectbar = false;

namespace {

// Waits, letting the other tasks run, while another process connects or disconnects its extra bar.
void WaitForMenuBarConnection()
{
    while (dansconnectbar)
        qov::VTaskMgr::YieldNow();
}

}  // namespace

void installextramenu(int32_t inNumber, const qov::VString& inReference, bool inOption, bool inForce, int32_t inProcess)
{
    const int32_t process = inProcess >= 0 ? inProcess : processid();
    if (process < 0)
        return;
    VTreeMenuManager* manager = VTreeMenuManager::GetTreeMenuManager();
    VTaskTreeMenuBars& bars = manager->GetProcessMenuBars(process);
    if (bars.fExtra.GetResID() == inNumber && !inForce)
        return;
    delextramenu(bars.fExtra.GetResID(), process);
    if (inNumber > 0 && !(inusermode && process == 1)) {
        WaitForMenuBarConnection();
        dansconnectbar = true;
        bars.fExtra.SetResID(inNumber);
        bars.fExtra.SetTreeMenuRef(inReference);
        bars.fExtraShown = bars.fExtra;
        VTreeMenu* tree = manager->GetVTreeMenu(inReference);
        VZqMenuBar* bar = GetProcessMenuBar(process);
        if (inNumber != bars.fCustom.GetResID() && tree != nullptr && bar != nullptr) {
            qov::VRefPtr<VMenu> root(manager->BuildNativeMenuBar(tree), qov::VRefPtr<VMenu>::AdoptTag{});
            for (int32_t position = 1; position <= root->CountItems(); ++position)
                bar->aInsertMenu(root->GetItemSubMenu(position), 0);
            if (bar->IsCurrent())
                bar->Install();   // the menu bar is drawn again
        }
        dansconnectbar = false;
    }
    (void)inOption;
    if (!IsQuitMenuEnabled())
        EnableQuitMenu(GetMenuAction(qov::VString("quit"), false) != 0, process);
    if (!IsPreferencesMenuEnabled())
        EnablePreferencesMenu(GetMenuAction(qov::VString("databaseSettings"), false) != 0, process);
    VZqMenuBar::InvalMenuBar();
}

void delextramenu(int32_t inNumber, int32_t inProcess)
{
    const int32_t process = inProcess >= 0 ? inProcess : processid();
    if (process < 0)
        return;
    VTreeMenuManager* manager = VTreeMenuManager::GetTreeMenuManager();
    VTaskTreeMenuBars& bars = manager->GetProcessMenuBars(process);
    WaitForMenuBarConnection();
    dansconnectbar = true;
    if (inNumber > 0 && bars.fExtra.GetResID() == inNumber) {
        VTreeMenu* tree = manager->GetVTreeMenu(bars.fExtraShown.GetTreeMenuRef());
        VZqMenuBar* bar = GetProcessMenuBar(process);
        for (int32_t position = 1; tree != nullptr && bar != nullptr && position <= tree->GetMenuItemCount(); ++position) {
            qov::VRefPtr<VTreeMenuItem> top(tree->GetMenuItemAt(position), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
            qov::VRefPtr<VTreeMenu> sub(top->GetSubMenu(), qov::VRefPtr<VTreeMenu>::AdoptTag{});
            if (sub && sub->GetZqID() != 0)
                bar->aDeleteMenu(sub->GetZqID());
        }
    }
    dansconnectbar = false;
    bars.fExtra = VTaskTreeMenuBar();
    bars.fExtraShown = VTaskTreeMenuBar();
}

void DeleteCurtuMenus(int32_t inProcess)
{
    VTreeMenuManager* manager = VTreeMenuManager::GetTreeMenuManager();
    VTaskTreeMenuBars& bars = manager->GetProcessMenuBars(inProcess);
    if (bars.fExtra.GetResID() != 0)
        delextramenu(bars.fExtra.GetResID(), inProcess);
    bars.fCustom.SetResID(0);
}

void PushMenuBarState(bool inDisable)
{
    const int32_t process = processid();
    if (inDisable && process == structprocess && structprocess >= 0)
        prendmenu(2);
    Stacks()[process].push_back(std::make_unique<VMenuBarState>(inDisable));
}

void PopMenuBarState()
{
    auto found = Stacks().find(processid());
    if (found == Stacks().end() || found->second.empty())
        return;
    std::unique_ptr<VMenuBarState> top = std::move(found->second.back());
    found->second.pop_back();
    top.reset();   // restores what it disabled
}

bool SomeDisabledMenuBarStatePushed()
{
    for (const auto& [process, stack] : Stacks())
        for (const auto& state : stack)
            if (state->IsDisabling())
                return true;
    return false;
}

void ForgetMenuBarStates(int32_t inProcess)
{
    Stacks().erase(inProcess);
}

int32_t GetMenuAction(const qov::VString& inAction, bool inEnabledOnly)
{
    const int32_t process = processid();
    if ((process == structprocess && structprocess >= 0) || (inusermode && process == 1)) {
        const int32_t command = inAction.ToUTF8() == "quit" ? MakeMenuCommand(1400, 22) : MakeMenuCommand(1500, 18);
        if (inEnabledOnly && !IsMenuCommandEnabled(command))
            return 0;
        return command;
    }
    if (process < 0)
        return 0;
    VTaskTreeMenuBars& bars = VTreeMenuManager::GetTreeMenuManager()->GetProcessMenuBars(process);
    if (bars.fCustom.GetResID() != 0 || !bars.fCustom.GetTreeMenuRef().IsEmpty())
        if (const int32_t command = GetActionInBar(inAction, inEnabledOnly, &bars.fCustomShown); command != 0)
            return command;
    if (bars.fExtra.GetResID() != 0 || !bars.fExtra.GetTreeMenuRef().IsEmpty())
        return GetActionInBar(inAction, inEnabledOnly, &bars.fExtraShown);
    return 0;
}

int32_t GetActionInBar(const qov::VString& inAction, bool inEnabledOnly, const VTaskTreeMenuBar* inBar)
{
    if (inBar == nullptr)
        return 0;
    VTreeMenu* tree = VTreeMenuManager::GetTreeMenuManager()->GetVTreeMenu(inBar->GetTreeMenuRef());
    if (tree == nullptr)
        return 0;
    int32_t result = 0;
    for (int32_t position = 1; position <= tree->GetMenuItemCount(); ++position) {
        qov::VRefPtr<VTreeMenuItem> top(tree->GetMenuItemAt(position), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
        qov::VRefPtr<VTreeMenu> sub(top->GetSubMenu(), qov::VRefPtr<VTreeMenu>::AdoptTag{});
        if (!sub)
            continue;
        for (int32_t item = 1; item <= sub->GetMenuItemCount(); ++item) {
            qov::VRefPtr<VTreeMenuItem> entry(sub->GetMenuItemAt(item), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
            if (!entry->GetMenuItemStandardActionName().EqualToString(inAction, true))
                continue;
            const int32_t command = MakeMenuCommand(sub->GetZqID(), item);
            const bool standard = inAction.EqualToString(qov::VString("quit"), true) ||
                                  inAction.EqualToString(qov::VString("databaseSettings"), true);
            const bool disabled = standard ? !(inAction.EqualToString(qov::VString("quit"), true)
                                                   ? IsQuitMenuEnabled()
                                                   : IsPreferencesMenuEnabled())
                                           : !entry->GetMenuItemEnable();
            result = inEnabledOnly && disabled ? 0 : command;
            break;
        }
    }
    return result;
}

void SetMenuItemActionEnableWithArray(VTreeMenu* inTree, const ZqActionStateLookup& inStates)
{
    for (int32_t position = 1; inTree != nullptr && position <= inTree->GetMenuItemCount(); ++position) {
        qov::VRefPtr<VTreeMenuItem> item(inTree->GetMenuItemAt(position), qov::VRefPtr<VTreeMenuItem>::AdoptTag{});
        qov::VRefPtr<VTreeMenu> sub(item->GetSubMenu(), qov::VRefPtr<VTreeMenu>::AdoptTag{});
        if (sub) {
            SetMenuItemActionEnableWithArray(sub.Get(), inStates);
            continue;
        }
        const qov::VString& action = item->GetMenuItemStandardActionName();
        bool enabled = false;
        if (action.EqualToString(qov::VString("none"), true) || !inStates(action, enabled))
            continue;   // an action the states do not hold keeps its item as it is
        if (!VZqActionManager::IsActionDeactivable(action))
            item->SetMenuItemEnable(enabled);
    }
}

void SetMenuZqActionEnableWithArray(const ZqActionStateLookup& inStates)
{
    const int32_t process = processid();
    if (process < 0 || (process == structprocess && structprocess >= 0) || (inusermode && process == 1))
        return;
    VTreeMenuManager* manager = VTreeMenuManager::GetTreeMenuManager();
    VTaskTreeMenuBars& bars = manager->GetProcessMenuBars(process);
    VZqMenuBar* bar = GetProcessMenuBar(process);
    for (const VTaskTreeMenuBar* shown : {&bars.fCustomShown, &bars.fExtraShown}) {
        VTreeMenu* tree = manager->GetVTreeMenu(shown->GetTreeMenuRef());
        if (tree == nullptr)
            continue;
        SetMenuItemActionEnableWithArray(tree, inStates);
        if (bar != nullptr)
            manager->SynchronizeMenuBar(tree, bar->GetRootMenu());
    }
}

VTreeMenuItem* GetSelectedMenuItemFromUserBar(int32_t inCommand, bool inCreate, bool* outFromExtra)
{
    if (outFromExtra != nullptr)
        *outFromExtra = false;
    const int32_t process = processid();
    if (process < 0)
        return nullptr;
    VTreeMenuManager* manager = VTreeMenuManager::GetTreeMenuManager();
    VTaskTreeMenuBars& bars = manager->GetProcessMenuBars(process);
    VTreeMenu* custom = manager->GetVTreeMenu(bars.fCustom.GetTreeMenuRef());
    VTreeMenu* extra = manager->GetVTreeMenu(bars.fExtra.GetTreeMenuRef());
    VTreeMenu* customShown = manager->GetVTreeMenu(bars.fCustomShown.GetTreeMenuRef());
    VTreeMenu* extraShown = manager->GetVTreeMenu(bars.fExtraShown.GetTreeMenuRef());
    const int32_t number = inCommand >> 16;
    VTreeMenu* menu = nullptr;
    if (custom != nullptr && customShown != nullptr)
        menu = customShown->GetTreeMenuByNativeMenu(number);
    if (menu == nullptr && extra != nullptr && extraShown != nullptr) {
        menu = extraShown->GetTreeMenuByNativeMenu(number);
        if (menu != nullptr && outFromExtra != nullptr)
            *outFromExtra = true;
    }
    return menu != nullptr ? menu->GetMenuItemAt(inCommand & 0xFFFF, !inCreate) : nullptr;
}

void ShowCustomMenuBar(int32_t inProcess, int32_t inResID, const qov::VString& inTreeMenuRef)
{
    VTreeMenuManager* manager = VTreeMenuManager::GetTreeMenuManager();
    VTaskTreeMenuBars& bars = manager->GetProcessMenuBars(inProcess);
    bars.fCustom.SetResID(inResID);
    bars.fCustom.SetTreeMenuRef(inTreeMenuRef);
    bars.fCustomShown.SetResID(inResID);
    bars.fCustomShown.SetTreeMenuRef(inTreeMenuRef);
    VTreeMenu* tree = manager->GetVTreeMenu(inTreeMenuRef);
    if (inResID == 0 || tree == nullptr)
        return;
    qov::VRefPtr<VZqMenuBar> bar(new VZqMenuBar(eMenuBarNew), qov::VRefPtr<VZqMenuBar>::AdoptTag{});
    qov::VRefPtr<VMenu> root(manager->BuildNativeMenuBar(tree), qov::VRefPtr<VMenu>::AdoptTag{});
    for (int32_t position = 1; position <= root->CountItems(); ++position)
        bar->aInsertMenu(root->GetItemSubMenu(position), 0);
    SetProcessMenuBar(inProcess, bar.Get());
}

int32_t GetMenuQuit(bool inEnabledOnly)
{
    return GetMenuAction(qov::VString("quit"), inEnabledOnly);
}

int32_t GetMenuPreferences(bool inEnabledOnly)
{
    return GetMenuAction(qov::VString("databaseSettings"), inEnabledOnly);
}

void SetStandardMenuCommandsUpdater(std::function<void()> inUpdater, std::function<bool()> inIsFront)
{
    StandardUpdater().fUpdate = std::move(inUpdater);
    StandardUpdater().fIsFront = std::move(inIsFront);
    StandardUpdater().fDone = false;
}

void UpdateStandardMenuCommandsIfNecessary()
{
    Updater& updater = StandardUpdater();
    if (updater.fIsFront && !updater.fIsFront())
        return;
    const qov::uLONG now = qov::VWindowMgr::GetTicks();
    if (updater.fDone && std::labs(long(int32_t(now - updater.fLastTick))) < 21)
        return;
    if (SomeDisabledMenuBarStatePushed())
        return;
    updater.fLastTick = now;
    updater.fDone = true;
    if (updater.fUpdate)
        updater.fUpdate();
}
