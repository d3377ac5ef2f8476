// Menu trees: items with their standard actions, look-up by native number, and the native menus
// that show a tree, kept in step with it.
#include <gtest/gtest.h>

#include "platform/fenestra/VMenu.h"
#include "trees/VTreeMenu.h"

using qov::VRefPtr;
using qov::VString;

TEST(TreeMenus, ATreeIsShownAsNativeMenusThatFollowItsItems)
{
    VRefPtr<VTreeMenu> bar(new VTreeMenu(), VRefPtr<VTreeMenu>::AdoptTag{});
    VRefPtr<VTreeMenu> edit(new VTreeMenu(VString("Edit")), VRefPtr<VTreeMenu>::AdoptTag{});
    VRefPtr<VTreeMenuItem> paste(new VTreeMenuItem(VString("Paste"), VString("paste")), VRefPtr<VTreeMenuItem>::AdoptTag{});
    VRefPtr<VTreeMenuItem> remove(new VTreeMenuItem(VString("Delete"), VString("deleteRecord")),
                                  VRefPtr<VTreeMenuItem>::AdoptTag{});
    edit->AddMenuItem(remove.Get());
    edit->AddMenuItem(paste.Get(), 1);   // before Delete
    VRefPtr<VTreeMenuItem> top(new VTreeMenuItem(VString("Edit")), VRefPtr<VTreeMenuItem>::AdoptTag{});
    top->SetSubMenu(edit.Get());
    bar->AddMenuItem(top.Get());
    EXPECT_EQ(paste->GetMenuItemStandardAction(), 20);
    EXPECT_EQ(remove->GetMenuItemStandardAction(), 0);
    EXPECT_EQ(top->GetMenuItemStandardActionName().ToUTF8(), "none");

    VTreeMenuManager manager;
    VRefPtr<qov::VMenu> root(manager.BuildNativeMenuBar(bar.Get()), VRefPtr<qov::VMenu>::AdoptTag{});
    ASSERT_NE(edit->GetZqID(), 0);
    EXPECT_EQ(bar->GetTreeMenuByNativeMenu(edit->GetZqID()), edit.Get());
    EXPECT_EQ(bar->GetTreeMenuByNativeMenu(12345), nullptr);
    qov::VMenu* native = root->FindMenu(edit->GetZqID());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetItemText(1).ToUTF8(), "Paste");
    remove->SetMenuItemEnable(false);
    manager.SynchronizeMenuBar(bar.Get(), root.Get());
    EXPECT_FALSE(native->IsItemEnabled(2));
    EXPECT_TRUE(native->IsItemEnabled(1));

    manager.RegisterVTreeMenu(VString("Bar1"), bar.Get());
    EXPECT_EQ(manager.GetVTreeMenu(VString("Bar1")), bar.Get());
    manager.RegisterVTreeMenu(VString("Bar1"), nullptr);
    EXPECT_EQ(manager.GetVTreeMenu(VString("Bar1")), nullptr);
    manager.Clear();
}
