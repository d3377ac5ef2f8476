// The default menu bars and their shortcuts.
#include <gtest/gtest.h>

#include "app/menus/ZqMenuTable.h"
#include "app/menus/ZqMenus.h"
#include "app/tasks/VZqCommand.h"

TEST(Menus, DefaultBarsAnswerTheirShortcuts)
{
    init_menu();
    for (EZqMenuBarKind kind : {kZqMenuBar_Design, kZqMenuBar_Application}) {
        const VZqMenuList& bar = GetDefaultMenuBar(kind);
        ASSERT_FALSE(bar.empty());
        qov::VRefPtr<VZqCommand> quit(RetainZqCommandFromShortcut(bar, u'Q'), qov::VRefPtr<VZqCommand>::AdoptTag{});
        ASSERT_TRUE(quit);
        EXPECT_EQ(quit->GetCode(), qov::OsType('QUIT'));
        EXPECT_EQ(quit->GetMenuNumber(), 1);
        EXPECT_EQ(quit->GetItem(), 1);
        qov::VRefPtr<VZqCommand> copy(RetainZqCommandFromShortcut(bar, u'c'), qov::VRefPtr<VZqCommand>::AdoptTag{});
        ASSERT_TRUE(copy);   // either case
        EXPECT_EQ(copy->GetCode(), qov::OsType('COPY'));
        EXPECT_EQ(RetainZqCommandFromShortcut(bar, u'7'), nullptr);
        EXPECT_EQ(RetainZqCommandFromShortcut(bar, 0), nullptr);   // separators have no shortcut either
    }
    ReleaseZqMenuBars();
}
