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
class VValueBag;
}  // namespace qov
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
    // The shortcut: its key (one character, or the bracketed name of a special key; empty for
    // none) and its legacy modifier bits.
    const qov::VString& GetMenuItemKey() const { return fKey; }
    void SetMenuItemKey(const qov::VString& inKey) { fKey = inKey; }
    int32_t GetMenuItemModifiers() const { return fModifiers; }
    void SetMenuItemModifiers(int32_t inModifiers) { fModifiers = inModifiers; }
    // The distant identifier of the menu the item's sub-menu stands for, when the sub-menu is one
    // of the database's menus rather than a menu of its own (0 for none).
    int32_t GetDistantMenuID() const { return fDistantMenuID; }
    void SetDistantMenuID(int32_t inID) { fDistantMenuID = inID; }
    // Named values an editor keeps with the item, a long or a text; a missing one reads false.
    bool GetMenuItemNamedCustomData(const qov::VString& inName, int32_t& outValue) const;
    bool GetMenuItemNamedCustomData(const qov::VString& inName, qov::VString& outValue) const;
    void SetMenuItemNamedCustomData(const qov::VString& inName, int32_t inValue);
    void SetMenuItemNamedCustomData(const qov::VString& inName, const qov::VString& inValue);
    void RemoveCustomData(const qov::VString& inName);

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
    qov::VString fKey;
    int32_t fModifiers = 0;
    int32_t fDistantMenuID = 0;
    std::map<std::u16string, int32_t> fCustomLongs;
    std::map<std::u16string, qov::VString> fCustomTexts;
    bool fEnabled = true;
    VTreeMenu* fSubMenu = nullptr;   // retained

    friend class VTreeMenu;
};

/*
** STORED FORM OF A MENU TREE (SaveToBag, LoadFromBag; the structure keeps it as a value bag
** stream, see VValueBag.h)
**
**   menu bag   "title" (text), "zq_id", "resource_id", "distant_id" (longs), "distant_name" (text),
**              "item" (element list, in the menu's order)
**   item bag   "title", "action", "method", "key" (texts), "new_process", "access_group",
**              "modifiers", "distant_menu_id" (longs), "enabled" (bool), and, for a sub-menu of its
**              own (an item without a distant menu id), one "menu" element
** A missing long reads 0, a missing text empty, a missing "enabled" true. Items of a sub-menu that
** stands for a database menu are not stored: the distant menu id names it.
*/
class VTreeMenu : public qov::VObject, public qov::IRefCountable {
public:
    explicit VTreeMenu(const qov::VString& inTitle = qov::VString());
    // A new tree with copies of the source's items and of their sub-menus (null source: empty).
    static VTreeMenu* NewTreeMenu(const VTreeMenu* inSource);

    const qov::VString& GetTitle() const { return fTitle; }
    // The number the language knows this tree by (given once, never 0).
    int32_t GetTreeRef() const { return fTreeRef; }
    // A database menu's distant identifier and name, and the resource a tree is stored in.
    int32_t GetMenuDistantID() const { return fDistantID; }
    void SetMenuDistantID(int32_t inID) { fDistantID = inID; }
    const qov::VString& GetMenuDistantName() const { return fDistantName; }
    void SetMenuDistantName(const qov::VString& inName) { fDistantName = inName; }
    int32_t GetResourceID() const { return fResourceID; }
    void SetResourceID(int32_t inID) { fResourceID = inID; }
    void SaveToBag(qov::VValueBag& outBag) const;
    // Replaces the items and the menu's values by those of the bag.
    void LoadFromBag(const qov::VValueBag& inBag);
    // The same through the bag's stream form: the bytes of a stored tree, and a new tree read from
    // them (null when they hold no bag).
    bool SaveToStream(std::vector<uint8_t>& outBytes) const;
    static VTreeMenu* NewFromStream(const void* inBytes, size_t inSize);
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
    int32_t fTreeRef = 0;
    int32_t fDistantID = 0;
    qov::VString fDistantName;
    int32_t fResourceID = 0;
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
