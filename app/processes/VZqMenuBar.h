// The menu bar of a process: its own root menu, installed when the process comes to the front.
#pragma once

#include "platform/fundo/base/VObject.h"

namespace qov {
class VMenu;
}

// How a bar gets its root menu.
enum eMenuBarMode {
    eMenuBarNew = 0,         // a new empty root
    eMenuBarDuplicate = 1,   // a copy of the root installed now
    eMenuBarShared = 2       // the installed root itself
};

// Each process keeps its own menu bar; only one bar is installed at a time. The process whose bar
// is installed sees its menu changes at once; any other process changes only its own copy, shown
// when its bar is installed. The Quit and Preferences items live in the application menu, which the
// window system completes: a bar keeps whether they are enabled and applies it when installed.
class VZqMenuBar : public qov::VObject, public qov::IRefCountable {
public:
    explicit VZqMenuBar(eMenuBarMode inMode = eMenuBarNew);

    qov::VMenu* GetRootMenu() const { return fRoot; }
    // Installs the root menu and applies the Quit and Preferences flags.
    void Install();
    bool IsCurrent() const;
    // How often the bar was installed (the menu bar drawn again).
    int32_t GetInvalidations() const { return fInvalidations; }
    static VZqMenuBar* GetCurrent();   // not retained; null when no bar of ours is installed

    // --- On this bar's own root.
    // Before-number -1: a hierarchical menu (known for look-ups, no title); 0: a title at the end;
    // another number: a title before the menu with that number (nothing when there is none).
    void aInsertMenu(qov::VMenu* inMenu, int32_t inBeforeNumber);
    qov::VMenu* aGetMenuHandle(int32_t inNumber) const;
    void aDeleteMenu(int32_t inNumber);
    // The menu of title n (from 1); null when none.
    qov::VMenu* GetNthMenu(int32_t inIndex) const;
    // The application menu (number 1) has only its first item changed; the spared menu stays.
    void DisableAllMenus(int32_t inSpareNumber);
    void EnableAllMenus();

    // Previous state: the flag when the bar is not current, else the item's state read before.
    bool EnableQuitMenu(bool inEnable);
    bool EnablePreferencesMenu(bool inEnable);
    bool IsQuitMenuEnabled() const;
    bool IsPreferencesMenuEnabled() const;
    // Gives the item with the command identifier its command key again.
    void ResetShortcutForCommand(qov::OsType inCommandID, qov::UniChar inKey);

    // --- For the current process: the installed bar when the process owns it, else its own bar.
    static void InvalMenuBar();
    static void InsertMenu(qov::VMenu* inMenu, int32_t inBeforeNumber);
    static qov::VMenu* GetMenuHandle(int32_t inNumber);
    // Whether the current process's bar is the installed one.
    static bool CurrentProcessOwnsMenuBar();

protected:
    ~VZqMenuBar() override;

private:
    bool _EnableStandardItem(qov::OsType inCommandID, qov::UniChar inKey, bool inEnable, bool& ioFlag);
    bool _IsStandardItemEnabled(qov::OsType inCommandID, bool inFlag) const;

    qov::VMenu* fRoot;   // retained
    bool fQuitEnabled = true;
    bool fPreferencesEnabled = true;
    int32_t fInvalidations = 0;
};
