// The saved menu bar state of a process: while modal work runs, the process's menus are disabled
// (the Edit menu's editing items, and the menus a dialog needs, stay usable) and afterwards restored
// exactly as they were. Each process keeps a stack of states.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VTaskTreeMenuBar;
class VTreeMenu;
class VTreeMenuItem;
class VZqMenuBar;

class VMenuBarState : public qov::VObject {
public:
    explicit VMenuBarState(bool inDisable);
    ~VMenuBarState() override;

    bool IsDisabling() const { return fDisable; }
    // The items this state disabled: (title position, item), item 0 for a whole menu.
    const std::vector<std::pair<int32_t, int32_t>>& GetDisabledItems() const { return fDisabled; }

private:
    void _DisableMenus();
    void _RestoreMenus();
    void _DisableAllMenusExeptEdit(VZqMenuBar* inBar);
    void _DisableAllMenus(VZqMenuBar* inBar, int32_t inSpareNumber);
    void _ReEnableAllMenus(VZqMenuBar* inBar);
    void _EnableAllMenus(VZqMenuBar* inBar);

    int32_t fExtraBarNumber = 0;
    qov::VString fExtraBarReference;
    bool fDisable;
    std::vector<std::pair<int32_t, int32_t>> fDisabled;
    bool fQuitEnabled = true;
    bool fPreferencesEnabled = true;
    int32_t fProcess = -1;
};

// The current process's stack: a new state (disabling or not) on top; the top state removed and
// deleted, which restores what it disabled. With inDisable in the design process, the design bar
// is installed first.
void PushMenuBarState(bool inDisable);
void PopMenuBarState();
// Whether some process's stack holds a disabling state.
bool SomeDisabledMenuBarStatePushed();
// Set while an extra menu bar is connected or disconnected: one process at a time.
extern bool dansconnectbar;
// Connects the extra menu bar of that resource number, shown by the menu tree of the reference,
// to the process (the current one for -1): nothing when it is connected already, unless forced.
void installextramenu(int32_t inNumber, const qov::VString& inReference, bool inOption, bool inForce,
                      int32_t inProcess = -1);
// Disconnects the extra menu bar of that number; the process's extra bar record is cleared.
void delextramenu(int32_t inNumber, int32_t inProcess = -1);
// Drops the menu bars of a process that closes.
void DeleteCurtuMenus(int32_t inProcess);
// Drops the states of a process that ends (without restoring).
void ForgetMenuBarStates(int32_t inProcess);

// The menu command of a standard action ("quit", "databaseSettings", …), 0 when none; with
// inEnabledOnly, 0 when that item is disabled.
int32_t GetMenuAction(const qov::VString& inAction, bool inEnabledOnly);
// The command of the item bound to the action in the tree a bar record shows (the last top menu
// that holds one), 0 when none or, with inEnabledOnly, when that item is disabled.
int32_t GetActionInBar(const qov::VString& inAction, bool inEnabledOnly, const VTaskTreeMenuBar* inBar);
int32_t GetMenuQuit(bool inEnabledOnly);
// The state of a standard action: whether the states hold it, and then whether it is enabled.
using ZqActionStateLookup = std::function<bool(const qov::VString& inAction, bool& outEnabled)>;
// Items of the tree bound to an action the states hold take its enabled state (an action a state
// may not disable excepted); other items keep theirs.
void SetMenuItemActionEnableWithArray(VTreeMenu* inTree, const ZqActionStateLookup& inStates);
// The same on the trees of the current process's custom and extra bars, shown at once; nothing for
// the design process and the application mode's first process.
void SetMenuZqActionEnableWithArray(const ZqActionStateLookup& inStates);
// The custom menu item behind a chosen menu command (a reference the caller releases), looked up
// in the process's custom bar, else its extra bar (outFromExtra then set); null when none.
VTreeMenuItem* GetSelectedMenuItemFromUserBar(int32_t inCommand, bool inCreate, bool* outFromExtra);
// Gives the process the custom menu bar of that resource number shown by the menu tree registered
// under the reference: its records, and its native menus as the process's bar.
void ShowCustomMenuBar(int32_t inProcess, int32_t inResID, const qov::VString& inTreeMenuRef);
int32_t GetMenuPreferences(bool inEnabledOnly);

// Refreshes the standard menu commands at most every 21 ticks, when the program is in front and
// no process has its menus disabled; the refresh is the application's (installed once).
void SetStandardMenuCommandsUpdater(std::function<void()> inUpdater, std::function<bool()> inIsFront);
void UpdateStandardMenuCommandsIfNecessary();
