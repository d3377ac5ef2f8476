// The default menu bars and their shortcuts.
#include <gtest/gtest.h>

#include "app/menus/ZqMenus.h"

TEST(Menus, DefaultBarsAnswerTheirShortcuts)
{
    init_menu();
    for (EZqMenuBarKind kind : {kZqMenuBar_Design, kZqMenuBar_Application}) {
        const VZqMenuBar& bar = GetDefaultMenuBar(kind);
        ASSERT_FALSE(bar.empty());
        VZqCommand command;
        ASSERT_TRUE(GetZqCommandFromShortcut(bar, u'Q', command));
        EXPECT_EQ(command.fCode, qov::OsType('QUIT'));
        EXPECT_EQ(command.fMenu, 1);
        EXPECT_EQ(command.fItem, 1);
        ASSERT_TRUE(GetZqCommandFromShortcut(bar, u'c', command));   // either case
        EXPECT_EQ(command.fCode, qov::OsType('COPY'));
        EXPECT_FALSE(GetZqCommandFromShortcut(bar, u'7', command));
        EXPECT_FALSE(GetZqCommandFromShortcut(bar, 0, command));   // separators have no shortcut either
    }
}
