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
    if (inDisable)
        _DisableMenus();
}

VMenuBarState::~VMenuBarState()
{
    if (fDisable)
        _RestoreMenus();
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
    // Menus built from the application's custom menu bars are not shown by this program; the
    // process's own bar is disabled as a whole.
    inBar->DisableAllMenus(inSpareNumber);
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
    inBar->EnableAllMenus();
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
    // The actions of custom menu bars: the application's menu bars are not shown by this program.
    return 0;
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
