// What the menu editor's form asks of the program: shortcut display texts, the legacy modifier
// conversions, its native functions called through an argument record, and the numbering of the
// rows of its menu list; and the users and groups page's files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/menus/ZqMenuEditorCommands.h"
#include "app/menus/ZqUsersAndGroupsFiles.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFilePath.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/text/LegacyInterface.h"
#include "language/values/ValueAssign.h"
#include "trees/VTreeMenu.h"

using qov::VRefPtr;
using qov::VString;

namespace {

// String list 9000 answers "key<n>" for item n.
class KeyNames : public IZqStringLocalizer {
public:
    bool GetListString(int32_t list, int32_t item, VString& out) override
    {
        if (list != 9000)
            return false;
        out = VString("key" + std::to_string(item));
        return true;
    }
    bool LocalizeKey(const VString&, VString&) override { return false; }
};

class MenuEditor : public testing::Test {
protected:
    void SetUp() override { SetZqStringLocalizer(&fNames); }
    void TearDown() override { SetZqStringLocalizer(nullptr); }

    // Calls a native function with a text and a long, as the form's method call hands them over.
    std::string Call(void (*inFunction)(runtimezqLink*), const char* inKey, int32_t inModifiers)
    {
        std::vector<champvar> args(2);
        for (champvar& a : args)
            a.flags = 0;
        VStringToCV(VString(inKey), args[0]);
        args[1].typ = kCV_LongInt;
        args[1].longint = inModifiers;
        std::vector<void*> cells{&args[0], &args[1]};
        champvar result;
        result.typ = kCV_Undefined;
        result.flags = 0;
        runtimezqLink link;
        link.fResult = &result;
        link.fArgs = cells.data();
        link.fCount = 2;
        inFunction(&link);
        VString text;
        CVToString(result, text);
        DisposeCV(result);
        for (champvar& a : args)
            DisposeCV(a);
        return text.ToUTF8();
    }

    KeyNames fNames;
};

const std::string kCommand = "\xE2\x8C\x98";
const std::string kOption = "\xE2\x8C\xA5";
const std::string kShift = "\xE2\x87\xA7";
const std::string kControl = "\xE2\x8C\x83";

}  // namespace

TEST_F(MenuEditor, ShortcutStringsOfTheForm)
{
    struct Case {
        const char* key;
        int32_t modifiers;
        std::string expected;
    };
    const Case cases[] = {
            // A character key always shows the command sign.
            {"A", 0, kCommand + " A"},
            // A special key: its name from list 9000, no space and no command sign.
            {"[F1]", 0xA00, kOption + kShift + "key5"},
            {"[Return]", 0x1000, kControl + "key37"},
            {"[Page up]", 0x100, kCommand + "key24"},
            // Only the first character counts; bits the form does not use are dropped.
            {"xyz", 0x200 | 0x4000, kCommand + kShift + " x"},
            {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(&C_GET_SHORTCUT_STRING, c.key, c.modifiers), c.expected) << c.key << " " << c.modifiers;
}

TEST_F(MenuEditor, DisplayTextOfShortcuts)
{
    VString text;
    // A control character is shown after a backslash; the further flag shows the shift sign.
    GetDisplayStringFromShortcut(VString("\t"), 0, kShortCutShiftFlag, text);
    EXPECT_EQ(text.ToUTF8(), kShift + "\\\t");
    // Codes without a bracketed name have their own entries.
    GetDisplayStringFromShortcut(VString(), 32, 0, text);
    EXPECT_EQ(text.ToUTF8(), "key31");
    GetDisplayStringFromShortcut(VString(), 3, kShortCutCommand | kShortCutOption | kShortCutShift | kShortCutControl,
                                 text);
    EXPECT_EQ(text.ToUTF8(), kCommand + kOption + kShift + kControl + "key18");
}

TEST(MenuEditorModifiers, LegacyBitsConvertBothWays)
{
    EXPECT_EQ(MacModifiersToShortCutModifiers(0x100), kShortCutCommand);
    EXPECT_EQ(MacModifiersToShortCutModifiers(0x200), kShortCutShift);
    EXPECT_EQ(MacModifiersToShortCutModifiers(0x800), kShortCutOption);
    EXPECT_EQ(MacModifiersToShortCutModifiers(0x1000), kShortCutControl);
    EXPECT_EQ(MacModifiersToShortCutModifiers(0x400 | 0x2000 | 0xFF), 0u);
    EXPECT_EQ(ShortCutModifiersToMacModifiers(kShortCutCommand | kShortCutOption | kShortCutControl), 0x1900u);
    EXPECT_EQ(ShortCutModifiersToMacModifiers(kShortCutShift), 0x200u);
    EXPECT_EQ(ShortCutModifiersToMacModifiers(kShortCutShift | kShortCutShiftFlag), 0u);
}

TEST(MenuEditorCounter, UniqueItemIdentifiersIncrease)
{
    runtimezqLink link;
    champvar result;
    result.typ = kCV_Undefined;
    result.flags = 0;
    link.fResult = &result;
    C_MenuEditor_Get_MenuItem_UniqueID(&link);
    const int32_t first = result.longint;
    C_MenuEditor_Get_MenuItem_UniqueID(&link);
    EXPECT_EQ(result.longint, first + 1);
    EXPECT_EQ(VTreeMenuItem::fsCounter.load(), first + 1);
}

// Two menus with the distant identifiers 1 and 3, of two and one items: their items take 2, 4, 5.
TEST(MenuEditorList, ItemReferencesSkipTheMenusDistantIdentifiers)
{
    VRefPtr<VTreeMenu> list(new VTreeMenu, VRefPtr<VTreeMenu>::AdoptTag{});
    std::vector<VRefPtr<VTreeMenuItem>> items;
    for (int32_t count : {2, 1}) {
        VRefPtr<VTreeMenu> menu(new VTreeMenu, VRefPtr<VTreeMenu>::AdoptTag{});
        for (int32_t i = 0; i < count; ++i) {
            VRefPtr<VTreeMenuItem> item(new VTreeMenuItem(VString("item")), VRefPtr<VTreeMenuItem>::AdoptTag{});
            menu->AddMenuItem(item.Get());
            items.push_back(item);
        }
        VRefPtr<VTreeMenuItem> row(new VTreeMenuItem(VString("menu")), VRefPtr<VTreeMenuItem>::AdoptTag{});
        row->SetSubMenu(menu.Get());
        list->AddMenuItem(row.Get());
    }
    NumberMenuListItems(list.Get(), {1, 3});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->GetTreeItemReference(), 2);
    EXPECT_EQ(items[1]->GetTreeItemReference(), 4);
    EXPECT_EQ(items[2]->GetTreeItemReference(), 5);
}

// An export over a longer older file imports back exactly the block written; the file takes the
// users-and-groups extension.
TEST(UsersAndGroupsFiles, AShorterExportReplacesALongerFile)
{
    const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("zq_users_groups_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const qov::VFilePath path(VString((folder / "Team").string()), qov::FPS_POSIX);
    const std::vector<uint8_t> longer(300, 0xAB);
    const std::vector<uint8_t> shorter{1, 2, 3, 4, 5};
    ASSERT_EQ(WriteUsersAndGroupsFile(path, longer.data(), longer.size()), qov::VE_OK);
    ASSERT_EQ(WriteUsersAndGroupsFile(path, shorter.data(), shorter.size()), qov::VE_OK);
    EXPECT_FALSE(std::filesystem::exists(folder / "Team"));
    VRefPtr<qov::VFile> file(new qov::VFile(VString((folder / "Team.zqUG").string()), qov::FPS_POSIX),
                             VRefPtr<qov::VFile>::AdoptTag{});
    std::vector<uint8_t> read;
    ASSERT_EQ(ReadUsersAndGroupsFile(*file, read), qov::VE_OK);
    EXPECT_EQ(read, shorter);
    std::filesystem::remove_all(folder);
}
