// Menu commands (the menu's number in the high 16 bits, the item from 1 in the low 16 bits; item 0
// is the menu as a whole) and the helpers that enable, check, rename and give shortcuts to items of
// the current process's menu bar; the numbered bars a process can take.
#pragma once

#include <cstdint>

#include "platform/fundo/strings/VString.h"

namespace qov {
class VMenu;
}
class VZqMenuBar;

inline int32_t MakeMenuCommand(int32_t inMenu, int32_t inItem)
{
    return int32_t((uint32_t(inMenu) << 16) | (uint32_t(inItem) & 0xFFFF));
}

// The menu of the current process's bar and the item; null (item 0) when unknown.
qov::VMenu* GetMenuFromMenuCommand(int32_t inCommand, int32_t* outItem);
// Previous state; the Quit and Preferences items keep their flags in the bar. Unknown: false.
bool SetMenuCommandEnable(int32_t inCommand, bool inEnable);
bool IsMenuCommandEnabled(int32_t inCommand);
void SetMenuCommandCheck(int32_t inCommand, bool inChecked);
void SetMenuCommandText(int32_t inCommand, const qov::VString& inText);
void SetMenuCommandText(int32_t inCommand, const uint8_t* inPString);
// One character: the command key (the Command modifier forced on); empty: no key; longer: a named
// key ("F1" … "F15"), shown as its glyph.
void SetMenuCommandShortcut(int32_t inCommand, bool inShift, bool inAlt, bool inControl, bool inCommandKey,
                            const qov::VString& inKey);
// The same for an item of a menu.
void SetMenuItemShortcut(qov::VMenu* inMenu, int32_t inItem, bool inShift, bool inAlt, bool inControl,
                         bool inCommandKey, const qov::VString& inKey);

// The menu command of the first enabled item of a menu and its sub-menus (the items in order)
// whose command key is the key, in either case for a letter, pressed with the item's modifiers
// (event bits: command 0x100, shift 0x200, option 0x800, control 0x1000; the command key is
// wanted unless the item says otherwise); 0 when none.
int32_t FindMenuCommandForKey(qov::VMenu* inMenu, qov::UniChar inKey, uint16_t inModifiers);
// A key of a window without a form that is the shortcut of an item of the installed menu bar:
// posts that item's command ("MENU") to the process of the front window; false for any other key.
// init_menu installs it as the forms' menu shortcut handler.
struct VFormEvent;
bool RunMenuShortcut(const VFormEvent& inEvent);

// For a process (the current one when -1); previous state, false when the process has no bar.
bool EnableQuitMenu(bool inEnable, int32_t inProcess = -1);
bool EnablePreferencesMenu(bool inEnable, int32_t inProcess = -1);
bool IsQuitMenuEnabled();
bool IsPreferencesMenuEnabled();
// Whether the command addresses the installed bar's 'quit' ('pref') item.
bool IsQuitMenuCommand(int32_t inCommand);
bool IsPreferencesMenuCommand(int32_t inCommand);

// A new menu (a new reference).
qov::VMenu* NewMenu(int32_t inNumber, const qov::VString& inTitle);
qov::VMenu* myNewEmptyMenu();
void SetMenuItemText(qov::VMenu* inMenu, int32_t inItem, const qov::VString& inText);
qov::VString GetMenuItemText(qov::VMenu* inMenu, int32_t inItem);
void AppendMenuItemText(qov::VMenu* inMenu, const qov::VString& inText);
// Inserts after the item; parentheses become braces.
void InsertMenuItemText(qov::VMenu* inMenu, const qov::VString& inText, int32_t inAfter);

// The numbered bars (1 … 19; null until built) and the menus of the bar being composed.
constexpr int32_t kNumberedMenuBars = 19;
constexpr int32_t kComposedMenus = 18;
extern VZqMenuBar* meli[kNumberedMenuBars];
extern qov::VMenu* me[kComposedMenus];
extern int32_t nbmenu;
// 1: the application menu (first of me) added at the end of the current process's bar; another
// number: that numbered bar becomes the current process's bar.
void prendmenu(int32_t inNumber);
