// The internal resources compiled into the program: the menu resource is there, by name.
#include <gtest/gtest.h>

#include <string>

#include "resources/internal/ZqInternalResources.h"

TEST(InternalResources, TheMenuResourceIsFoundByName)
{
    qov::VString menus;
    EXPECT_TRUE(GetZqInternalResource("menus/Menus.txt", menus));
    EXPECT_NE(menus.ToUTF8().find("menu 1400 File"), std::string::npos);
    EXPECT_FALSE(GetZqInternalResource("menus/none.txt", menus));
}
