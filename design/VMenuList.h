// The design menus and menu bars of a database, as the menu editor works on them: read from the
// structure, each registered with the menu tree manager under a reference of its own, and written
// back one by one.
#pragma once

/*
** STORED FORM OF THE MENUS
**
** Structure resources, each the value bag stream (VValueBag.h) of one menu tree in the form of
** VTreeMenu::SaveToBag:
**   'BAZq'  a menu bar; the resource id is the bar's resource number, the resource name the bar's
**           name, the tree's "zq_id" the bar's number. Its items are the bar's menus: an item
**           whose "distant_menu_id" is not 0 stands for the menu stored under that id.
**   'MENZ'  a menu; the resource id is the menu's distant identifier.
** An item of a menu may stand for another menu the same way (a sub-menu shared, not copied).
*/

#include <cstdint>
#include <vector>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class IRefCountable;
}
class CPseudoResContainer;
class VTreeMenu;
class VZqDatabase_application;

constexpr qov::OsType kMenuBarResourceType = 0x42415A71;   // 'BAZq'
constexpr qov::OsType kMenuResourceType = 0x4D454E5A;      // 'MENZ'

class VMenuList {
public:
    explicit VMenuList(VZqDatabase_application* inDatabase);
    ~VMenuList();
    VMenuList(const VMenuList&) = delete;
    VMenuList& operator=(const VMenuList&) = delete;

    // Reads the menus and bars of the structure (inReload: keep the lock held already). Answers
    // the user lock on the menus (a new reference), null when someone else holds them: the list is
    // read all the same, for showing.
    qov::IRefCountable* LoadMenus(bool inReload, void* inWindow);
    // Drops what the list holds and reads it again from the resources.
    void ReloadMenusFromResources(int32_t inMode, void* inWindow);

    int32_t GetMenuBarCount() const { return int32_t(fBars.size()); }
    int32_t GetMenuCount() const { return int32_t(fMenus.size()); }
    // The reference of bar (menu) n from 1, empty beyond them.
    qov::VString GetMenuBarNth(int32_t inN) const;
    qov::VString GetMenuNth(int32_t inN) const;
    // The reference of the bar of that number (of the menu of that distant identifier), empty when none.
    qov::VString GetTreeMenuRefFromZqID(int32_t inNumber) const;
    qov::VString GetTreeMenuRefFromDistantID(int32_t inID) const;
    // The resource number a bar is stored under, 0 for another reference.
    int32_t GetResourceIDFromTreeMenuRef(const qov::VString& inRef) const;

    // A bar (its resource number set) or a menu (its distant identifier set) joins the list and
    // is written into the structure; an update writes it again. False when it cannot be written.
    bool AddMenuBar(VTreeMenu* inBar, int32_t inOptions);
    bool UpdateMenuBar(VTreeMenu* inBar);
    bool DeleteMenuBar(const qov::VString& inRef);
    bool AddMenu(VTreeMenu* inMenu);
    bool UpdateMenu(VTreeMenu* inMenu);
    bool DeleteMenu(const qov::VString& inRef);

    // Free identifiers: a menu's from 32000, a bar's number from 1.
    int32_t GetNewMenuId() const;
    int32_t GetNewMenuBarId() const;

private:
    struct Entry {
        qov::VString fRef;
        VTreeMenu* fTree;   // retained
    };

    CPseudoResContainer* _Container() const;
    void _Purge();
    void _Read();
    qov::VString _NewRef();
    bool _Write(qov::OsType inType, int32_t inID, VTreeMenu* inTree);
    // Drops the entry and the resource it is stored in.
    bool _Delete(std::vector<Entry>& ioEntries, qov::OsType inType, const qov::VString& inRef);
    Entry* _Find(std::vector<Entry>& inEntries, const qov::VString& inRef);
    // The items standing for a menu get that menu's tree as sub-menu.
    void _Link(VTreeMenu* inTree);

    VZqDatabase_application* fDatabase;   // not retained
    std::vector<Entry> fBars;
    std::vector<Entry> fMenus;
};
