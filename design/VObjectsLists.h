// The design environment's lists of the open structure's objects: hierarchical lists that live as
// long as the database and follow the changes the design environment reports. The list of menu
// bars is kept here: one item per bar stored in the structure, its text the bar's name, its
// reference the bar's position in the structure's list of bars, the items sorted by text.
#pragma once

#include <cstdint>

#include "platform/fundo/base/VObject.h"

class VTree;
class VZqDatabase_application;

class VObjectsLists : public qov::VObject {
public:
    explicit VObjectsLists(VZqDatabase_application* inDatabase);
    ~VObjectsLists() override;
    VObjectsLists(const VObjectsLists&) = delete;
    VObjectsLists& operator=(const VObjectsLists&) = delete;

    // The lists of the open database, null while none is open. Setting takes the lists (the
    // previous ones are deleted).
    static VObjectsLists* Get();
    static void Set(VObjectsLists* inLists);

    // One more user of the menu bars list, built at its first use; the list is the object's (not
    // retained). Each use ends with ReleaseMenuBarsTree.
    VTree* GetMenuBarsTree();
    void ReleaseMenuBarsTree();
    bool IsUsedMenuBarsListe() const { return fMenuBarsUsers > 0; }
    // How many times the menu bars list was built.
    int32_t CountMenuBarsRebuilds() const { return fMenuBarsRebuilds; }

    // The menu bars changed: the list is built again when it has users (-1 for every bar; the
    // whole list is rebuilt in any case).
    void UpdateMenusInList(int32_t inMenuBar);

private:
    void _BuildMenusListe();

    VZqDatabase_application* fDatabase;   // not retained: the lists end before the database
    VTree* fMenuBars;                     // retained
    int32_t fMenuBarsUsers = 0;
    int32_t fMenuBarsRebuilds = 0;
};
