// Menu trees: a menu of a custom menu bar with its items; an item has a title, an enabled flag,
// the standard action it stands for ("none" when none) and possibly a sub-menu. A menu shown in
// the menu bar carries the native menu number it is shown as.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VMenu;
}
class VTreeMenu;

class VTreeMenuItem : public qov::VObject, public qov::IRefCountable {
public:
    explicit VTreeMenuItem(const qov::VString& inTitle, const qov::VString& inAction = qov::VString("none"));

    const qov::VString& GetMenuItemTitle() const { return fTitle; }
    void SetMenuItemTitle(const qov::VString& inTitle) { fTitle = inTitle; }
    bool GetMenuItemEnable() const { return fEnabled; }
    void SetMenuItemEnable(bool inEnabled) { fEnabled = inEnabled; }
    // The standard action's name ("none" when none) and its legacy number (0 when it has none).
    const qov::VString& GetMenuItemStandardActionName() const { return fAction; }
    void SetMenuItemStandardActionName(const qov::VString& inAction) { fAction = inAction; }
    int32_t GetMenuItemStandardAction() const;
    bool HasSubMenu() const { return fSubMenu != nullptr; }
    VTreeMenu* GetSubMenu() const;   // retained, null when none
    void SetSubMenu(VTreeMenu* inMenu);
    // The project method the item runs (empty for none), whether it runs it in a new process (a
    // count above 0) and the access group whose members may choose it (0: everybody).
    const qov::VString& GetMenuItemMethodName() const { return fMethod; }
    void SetMenuItemMethodName(const qov::VString& inMethod) { fMethod = inMethod; }
    int32_t GetMenuItemNewProcess() const { return fNewProcess; }
    void SetMenuItemNewProcess(int32_t inCount) { fNewProcess = inCount; }
    int32_t GetMenuItemAccessGroup() const { return fAccessGroup; }
    void SetMenuItemAccessGroup(int32_t inGroup) { fAccessGroup = inGroup; }
    // The reference the menu editor's lists know the item by.
    int32_t GetTreeItemReference() const { return fReference; }
    void SetTreeItemReference(int32_t inReference) { fReference = inReference; }

    // The process-wide counter of unique menu item identifiers.
    static std::atomic<int32_t> fsCounter;

protected:
    ~VTreeMenuItem() override;

private:
    qov::VString fTitle;
    qov::VString fAction;
    qov::VString fMethod;
    int32_t fNewProcess = 0;
    int32_t fAccessGroup = 0;
    int32_t fReference = 0;
    bool fEnabled = true;
    VTreeMenu* fSubMenu = nullptr;   // retained
};

class VTreeMenu : public qov::VObject, public qov::IRefCountable {
public:
    explicit VTreeMenu(const qov::VString& inTitle = qov::VString());

    const qov::VString& GetTitle() const { return fTitle; }
    // The native menu number the menu is shown as (0 until it is shown).
    int32_t GetZqID() const { return fZqID; }
    void SetZqID(int32_t inID) { fZqID = inID; }
    int32_t GetMenuItemCount() const { return int32_t(fItems.size()); }
    // The item at a position from 1 (retained), null beyond the items.
    VTreeMenuItem* GetMenuItemAt(int32_t inPosition, bool inDoNotCreate = true) const;
    // Adds the item (retained) at a position from 1; 0 appends.
    void AddMenuItem(VTreeMenuItem* inItem, int32_t inPosition = 0);
    void RemoveMenuItemAt(int32_t inPosition);
    // This menu or a menu below it shown as that native menu (not retained), null when none.
    VTreeMenu* GetTreeMenuByNativeMenu(int32_t inNumber);

protected:
    ~VTreeMenu() override;

private:
    qov::VString fTitle;
    int32_t fZqID = 0;
    std::vector<VTreeMenuItem*> fItems;   // retained
};

// A menu bar record of a process: the resource number of a bar (0 for none) and the reference of
// the menu tree that shows it.
class VTaskTreeMenuBar {
public:
    int32_t GetResID() const { return fResID; }
    void SetResID(int32_t inID) { fResID = inID; }
    const qov::VString& GetTreeMenuRef() const { return fTreeMenuRef; }
    void SetTreeMenuRef(const qov::VString& inRef) { fTreeMenuRef = inRef; }

private:
    int32_t fResID = 0;
    qov::VString fTreeMenuRef;
};

// The four menu bar records of a process.
struct VTaskTreeMenuBars {
    VTaskTreeMenuBar fCustom;        // the custom menu bar
    VTaskTreeMenuBar fCustomShown;   // the tree shown for it
    VTaskTreeMenuBar fExtra;         // the extra menu bar
    VTaskTreeMenuBar fExtraShown;    // the tree shown for it
};

// The menu trees by reference, and the menu bar records of each process.
class VTreeMenuManager {
public:
    static VTreeMenuManager* GetTreeMenuManager();

    void RegisterVTreeMenu(const qov::VString& inRef, VTreeMenu* inMenu);   // retained; null removes
    VTreeMenu* GetVTreeMenu(const qov::VString& inRef) const;               // not retained
    VTaskTreeMenuBars& GetProcessMenuBars(int32_t inProcess);
    void ForgetProcess(int32_t inProcess);
    // Shows the tree as native menus: each top item with a sub-menu becomes a title whose native
    // number is the sub-menu's (numbered from 2000 when it has none yet), its items' titles and
    // enabled flags copied. The root menu the bar installs (a new reference).
    qov::VMenu* BuildNativeMenuBar(VTreeMenu* inTree);
    // Copies the enabled flags of the tree's items onto the native menus of the root.
    void SynchronizeMenuBar(VTreeMenu* inTree, qov::VMenu* inRoot);
    void Clear();

private:
    std::map<std::u16string, VTreeMenu*> fMenus;   // retained
    std::map<int32_t, VTaskTreeMenuBars> fBars;
    int32_t fNextNumber = 2000;
};
