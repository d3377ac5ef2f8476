// Menus of the window system: numbered menus of items (text, enabled state, mark, command key and
// modifiers, attributes, sub-menu, command identifier), the root menu that is the menu bar, and the
// one root installed at a time, whose application menu gets the Preferences and Quit items.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/fenestra/VEvents.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

// Menu key modifiers: the Command key is implied unless kMenuNoCommandModifier is set.
constexpr uLONG kMenuShiftModifier = 1;
constexpr uLONG kMenuOptionModifier = 2;
constexpr uLONG kMenuControlModifier = 4;
constexpr uLONG kMenuNoCommandModifier = 8;

// The command identifiers the window system gives the items it adds to the application menu.
constexpr OsType kHICommandQuit = 'quit';
constexpr OsType kHICommandPreferences = 'pref';

// Command events: a menu choice (the event carries menu, item and command identifier).
constexpr sLONG kEventCommandProcess = 1;

class VMenu;

struct VMenuItem {
    VString fText;                 // "-" alone is a separator
    bool fEnabled = true;
    UniChar fMark = 0;             // 0 none; a check mark is kMenuCheckMark
    UniChar fCommandKey = 0;       // 0 none
    sLONG fKeyGlyph = 0;           // a named key (function keys …) shown instead of a character
    uLONG fModifiers = 0;          // kMenu…Modifier bits
    uLONG fAttributes = 0;
    OsType fCommandID = 0;
    VMenu* fSubMenu = nullptr;     // retained
};

constexpr UniChar kMenuCheckMark = 0x2713;
// An item of the root whose menu is hierarchical: known to look-ups, shown as no title.
constexpr uLONG kMenuItemAttrHidden = 0x4000;

// A menu. Items are numbered from 1; item 0 stands for the menu as a whole where an index is asked.
// Menus are used on the main thread only.
class VMenu : public VObject, public IRefCountable {
public:
    VMenu(sLONG inNumber, const VString& inTitle);

    sLONG GetNumber() const { return fNumber; }
    const VString& GetTitle() const { return fTitle; }
    void SetTitle(const VString& inTitle) { fTitle = inTitle; }
    bool IsEnabled() const { return fEnabled; }
    void SetEnabled(bool inEnabled) { fEnabled = inEnabled; }

    sLONG CountItems() const { return sLONG(fItems.size()); }
    // Inserts after the item (0: first); answers the new item's index.
    sLONG InsertItem(sLONG inAfter, const VString& inText);
    sLONG AppendItem(const VString& inText) { return InsertItem(CountItems(), inText); }
    void RemoveItem(sLONG inIndex);
    void RemoveAllItems();
    // Null when the index is out of range.
    VMenuItem* GetItem(sLONG inIndex);
    const VMenuItem* GetItem(sLONG inIndex) const;

    // Setters do nothing for an index out of range; item 0 of SetItemEnabled acts on the menu.
    void SetItemText(sLONG inIndex, const VString& inText);
    VString GetItemText(sLONG inIndex) const;
    void SetItemEnabled(sLONG inIndex, bool inEnabled);
    bool IsItemEnabled(sLONG inIndex) const;   // and the menu enabled
    void SetItemMark(sLONG inIndex, UniChar inMark);
    void SetItemCommandKey(sLONG inIndex, UniChar inKey);
    void SetItemKeyGlyph(sLONG inIndex, sLONG inGlyph);
    void SetItemModifiers(sLONG inIndex, uLONG inModifiers);
    void SetItemAttributes(sLONG inIndex, uLONG inAttributes);
    void SetItemCommandID(sLONG inIndex, OsType inCommandID);
    void SetItemSubMenu(sLONG inIndex, VMenu* inSubMenu);
    VMenu* GetItemSubMenu(sLONG inIndex) const;

    // The first item with the command identifier, searched in sub-menus too: its menu and index.
    bool FindCommand(OsType inCommandID, VMenu** outMenu, sLONG* outIndex);
    // The menu with the number, this one or one below it (the last items first); null when none.
    VMenu* FindMenu(sLONG inNumber);
    // A deep copy: the same numbers, items and sub-menus, copied.
    VMenu* Clone() const;

protected:
    ~VMenu() override;

private:
    sLONG fNumber;
    VString fTitle;
    bool fEnabled = true;
    std::vector<VMenuItem> fItems;
};

// What a menu choice names.
struct VMenuChoice {
    sLONG fMenu = 0;
    sLONG fItem = 0;
    OsType fCommandID = 0;
    KeyModifiers fModifiers = KM_NONE;
};

// What the user picks in a pop-up menu: an item of the menu popped up (fMenu 0) or of one of its
// sub-menus (by number).
struct VPopUpChoice {
    sLONG fItem = 0;
    sLONG fMenu = 0;
};

// The installed root menu (the menu bar) and the menu choices.
class VMenuMgr {
public:
    VMenuMgr() = delete;

    // Installs a root menu (retained; null: none). Its first title's menu is the application menu:
    // the window system adds to it, when it lacks them, "Preferences…" ('pref', key ",") and "Quit"
    // ('quit', key "Q").
    static void SetRootMenu(VMenu* inRoot);
    static VMenu* GetRootMenu();
    static bool IsRootMenu(const VMenu* inRoot) { return inRoot != nullptr && inRoot == GetRootMenu(); }
    // The menu of the installed bar with that number; null when none.
    static VMenu* GetMenu(sLONG inNumber);
    // The first item of the installed bar with the command identifier; false when none.
    static bool FindCommand(OsType inCommandID, VMenu** outMenu, sLONG* outIndex);
    // Counts the redraws asked for (the headless bar has nothing to draw).
    static void DrawMenuBar();
    static sLONG GetDrawCount();

    // Where the window system hands the menu choices that it dispatches: answers whether handled.
    static void SetCommandHandler(std::function<bool(const VMenuChoice&)> inHandler);
    // Delivers a command event: a choice of an item that is not in the installed bar, or disabled
    // (the item or its menu), is refused; the transcript says which.
    static bool DispatchCommand(const VEvent* inEvent);

    // Pops the menu up with its item inPopUpItem (0: none) at the point, global, and tracks it until
    // the user picks an item or dismisses it: the menu's number in the high 16 bits and the item in
    // the low ones, 0 when nothing was chosen. Headless, the choice is the next one a test queued;
    // none queued, a disabled item, a separator or no such item dismisses it. The main loop's items
    // and timers get one turn while it is open. Main thread only.
    static sLONG PopUpMenuSelect(VMenu* inMenu, Real inTop, Real inLeft, sLONG inPopUpItem);
    // The choice in the next pop-up menu; none dismisses it.
    static void PushPopUpAnswer(const std::optional<VPopUpChoice>& inChoice);
    static void ClearPopUpAnswers();
    // What the pop-up menus shown so far showed, oldest first: "menu number: title".
    static std::vector<VString> GetShownPopUps();

    // The installed bar as JSON: [{"menu", "title", "enabled", "items": [{"text", "enabled", "mark",
    // "key", "modifiers", "command", "subMenu"}]}].
    static std::string DescribeMenuBarJSON();

    // Uninstalls the root and forgets the handler (tests).
    static void Reset();
};

// Four-character codes as text ('quit' gives "quit").
std::string OsTypeText(OsType inType);

}  // namespace qov
