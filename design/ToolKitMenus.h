// The toolbox page of the database's custom menus and menu bars. Its form edits two lists, one
// row per menu bar and one per menu, and marks in arrays which bars and menus it created, changed
// or deleted; the page fills the lists from the structure when the form loads and writes back what
// the form marked when the window is left, closed, or before a bar is tried out.
#pragma once

#include <cstdint>

#include "app/menus/ZqMenuEditorCommands.h"
#include "design/ZqToolKit.h"

class VMenuList;
class VTreeMenu;
class VZqDatabase_application;

class ToolKitMenus : public ToolKit, public IZqMenuEditorPage {
public:
    static constexpr int32_t kPage = 3;

    // Over the open database's menus.
    ToolKitMenus(VZqDatabase_application* inDatabase, bool inCalledFromLanguage = false,
                 qov::VValueSingle* inStartParameter = nullptr);
    ~ToolKitMenus() override;

    VTreeMenu* GetMenuBarTree() override { return fMenuBarList; }
    void DoUpdateServer() override;
    int32_t GetToolKitPage() const override { return kPage; }

    void DoDialogLoaded(VZqDialog* inDialog) override;
    void DoUserAction(VZqDialog* inDialog, const qov::VString& inObject, const qov::VString& inAction) override;
    void DoDialogWillClose(VZqDialog* inDialog) override;
    void DoDialogDeactivated(VZqDialog* inDialog) override;

    // Without the lock, the working list is read again from the structure.
    void ReloadMenus() override;
    bool HoldsMenusLock() const override { return GetUserLock() != nullptr; }
    void SaveListeMenuBar() override;

    void LoadListeMenuBar(VZqDialog* inDialog);
    void SynchronizeMenusData();

    // The form's two lists and the working list (not retained).
    VTreeMenu* GetMenuList() const { return fMenuList; }
    VMenuList* GetWorkingMenuList() const { return fWorkingList; }

private:
    VZqDatabase_application* fDatabase;   // not retained
    VTreeMenu* fMenuBarList;              // retained
    VTreeMenu* fMenuList;                 // retained
    VTreeMenu* fMenuCopy = nullptr;       // retained
    VMenuList* fWorkingList;              // owned
};
