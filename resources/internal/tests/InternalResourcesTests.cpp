// The internal resources compiled into the program: every dialog form reads as a form description
// named after its file, and the menu resource is there.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forms/description/VZqFormDescription.h"
#include "resources/internal/ZqInternalResources.h"

TEST(InternalResources, EveryDialogFormReadsAndIsNamedAfterItsFile)
{
    int forms = 0;
    for (const ZqInternalResource* res = kZqInternalResources; res->fName != nullptr; ++res) {
        const std::string name(res->fName);
        if (name.rfind("dialogs/", 0) != 0)
            continue;
        ++forms;
        qov::VString error;
        qov::VRefPtr<VZqFormDescription> form(VZqFormDescription::FromJSON(qov::VString(res->fText), &error),
                                              qov::VRefPtr<VZqFormDescription>::AdoptTag{});
        ASSERT_TRUE(form) << name << ": " << error.ToUTF8();
        EXPECT_EQ(form->GetName().ToUTF8() + ".json", name.substr(8));
        EXPECT_NE(form->GetDefaultButton(), nullptr) << name;
    }
    EXPECT_GT(forms, 0);
    qov::VString menus;
    EXPECT_TRUE(GetZqInternalResource("menus/Menus.txt", menus));
    EXPECT_NE(menus.ToUTF8().find("menu 1400 File"), std::string::npos);
    EXPECT_FALSE(GetZqInternalResource("menus/none.txt", menus));
}
