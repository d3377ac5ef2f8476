// The menu editor's native functions as its form method meets them: project methods of the dialog
// database whose calls run the program's functions instead, with pointers to the form's arrays and
// variables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/database/VZqDatabase_application.h"
#include "app/menus/ZqCustomMenus.h"
#include "app/menus/ZqMenuEditorCommands.h"
#include "app/dialogs/tests/HeadlessDialogRun.h"
#include "app/database/tests/DialogFormsFromSources.h"
#include "tools/zqlang/ZqLangHarness.h"

namespace fs = std::filesystem;
using qov::VString;

namespace {

const char* const kBase = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Menus">
	<table name="People" id="1">
		<field name="Name" id="1" type="10" limiting_length="40"/>
	</table>
</base>
)";

// The page shown in the toolbox: counts what it is asked.
class Page : public IZqMenuEditorPage {
public:
    void ReloadMenus() override { ++fReloads; }
    bool HoldsMenusLock() const override { return fLocked; }
    void SaveListeMenuBar() override { ++fSaves; }
    int fReloads = 0;
    int fSaves = 0;
    bool fLocked = true;
};

// The shortcut editor: F1 with option and shift becomes Return with command and shift; any other
// shortcut is cancelled.
bool EditF1(ZqShortcut& ioShortcut, int32_t inOption)
{
    if (inOption != 1 || ioShortcut.fKeyCode != 112 || !ioShortcut.fKey.IsEmpty() ||
        ioShortcut.fModifiers != (kShortCutOption | kShortCutShift))
        return false;
    ioShortcut.fKeyCode = 13;
    ioShortcut.fModifiers = kShortCutCommand | kShortCutShift;
    return true;
}

class MenuEditorPatches : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_menu_patches_" + std::to_string(::getpid()));
        fs::remove_all(fFolder);
        fs::create_directories(fFolder / "Methods");
        std::ofstream(fFolder / "Base.xml") << kBase;
        // Two methods of the edited database, and the dialog's methods the functions replace: a
        // function whose body ran would answer -1.
        std::ofstream(fFolder / "Methods" / "Alpha.zq") << "$n:=1\n";
        std::ofstream(fFolder / "Methods" / "Beta.zq") << "$n:=2\n";
        for (const char* name : {"C_METHOD_LIST", "C_GET_STANDARD_ACTIONS_NAMES", "C_GET_KEYS", "TB_C_MNU_TestMenuBar"})
            std::ofstream(fFolder / "Methods" / (std::string(name) + ".zq")) << "$n:=-1\n";
        for (const char* name : {"C_MenuEditor_Get_Bar_ID", "C_MenuEditor_Get_Menu_ID", "C_MNU_RELOAD"})
            std::ofstream(fFolder / "Methods" / (std::string(name) + ".zq")) << "$0:=-1\n";
        std::string structure, data;
        ASSERT_TRUE(zqlang::MakeDatabase((fFolder / "Base.xml").string(), fFolder.string(), structure, data, fErr))
                << fErr.str();
        ASSERT_TRUE(zqlang::StoreMethods(ZQ_RESOURCES_DIR, (fFolder / "Methods").string(), structure, data, fErr))
                << fErr.str();
        fDatabase = zqlang::OpenDatabase(structure, data, fErr);
        ASSERT_NE(fDatabase, nullptr) << fErr.str();
        // The editor edits the open database and runs its form in the same one here.
        VZqDatabase_application::SetApplicationDatabase(fDatabase);
        RegisterMenuEditorPatches(fDatabase);
        ForgetDatabaseMenuBars();
    }
    void TearDown() override
    {
        SetCurrentMenuEditorPage(nullptr);
        SetShortcutEditor(nullptr);
        ForgetDatabaseMenuBars();
        if (fDatabase != nullptr) {
            VZqDatabase_application::SetApplicationDatabase(nullptr);
            fDatabase->Release();
        }
        fs::remove_all(fFolder);
    }
    // Runs a method text; its locals by name.
    std::map<std::string, std::string> Run(const std::string& inText)
    {
        std::ostringstream out;
        zqlang::VZqLangSession session(ZQ_RESOURCES_DIR, out, fErr, fDatabase);
        std::map<std::string, std::string> locals;
        EXPECT_EQ(session.Run(inText, &locals), 0) << fErr.str();
        return locals;
    }

    fs::path fFolder;
    std::ostringstream fErr;
    VZqDatabase_application* fDatabase = nullptr;
};

}  // namespace

TEST_F(MenuEditorPatches, ListsFillTheFormArrays)
{
    auto locals = Run(
            "Declare Text Array($names;1)\n"
            "$names{1}:=\"old\"\n"
            "C_METHOD_LIST(->$names)\n"
            "$count:=Size Of Array($names)\n"
            "$first:=$names{1}\n"
            "$third:=$names{3}\n"
            "$lastName:=$names{$count}\n"
            "Declare Text Array($shown;0)\n"
            "Declare Text Array($actions;1)\n"
            "C_GET_STANDARD_ACTIONS_NAMES(->$shown;->$actions)\n"
            "$once:=Size Of Array($actions)\n"
            "C_GET_STANDARD_ACTIONS_NAMES(->$shown;->$actions)\n"
            "$twice:=Size Of Array($actions)\n"
            "$shownCount:=Size Of Array($shown)\n"
            "$thirdAction:=$actions{3}\n"
            "$shownSecond:=$shown{2}\n"
            "$last:=$actions{$twice}\n"
            "C_GET_STANDARD_ACTIONS_NAMES(->$shown)\n"
            "$alone:=Size Of Array($shown)\n");
    // The old content goes; the methods in the order of the database's list.
    EXPECT_EQ(locals["$count"], "9");
    EXPECT_EQ(locals["$first"], "Alpha");
    EXPECT_EQ(locals["$third"], "C_GET_KEYS");
    EXPECT_EQ(locals["$lastName"], "TB_C_MNU_TestMenuBar");
    // The empty action and the 57 general ones, appended after what the array held, twice.
    EXPECT_EQ(locals["$once"], "59");
    EXPECT_EQ(locals["$twice"], "117");
    EXPECT_EQ(locals["$shownCount"], "116");
    EXPECT_EQ(locals["$thirdAction"], "cancel");
    EXPECT_EQ(locals["$shownSecond"], "cancel");
    EXPECT_EQ(locals["$last"], "moveToBack");
    // Both arrays are needed.
    EXPECT_EQ(locals["$alone"], "116");
}

TEST_F(MenuEditorPatches, IdentifiersForNewBarsAndMenus)
{
    RegisterDatabaseMenuBar(1, VString("bar 1"), VString("Main"));
    RegisterDatabaseMenuBar(3, VString("bar 3"), VString("Other"));
    auto locals = Run(
            "$bar1:=C_MenuEditor_Get_Bar_ID\n"
            "$bar2:=C_MenuEditor_Get_Bar_ID\n"
            "$menu1:=C_MenuEditor_Get_Menu_ID\n"
            "$menu2:=C_MenuEditor_Get_Menu_ID\n");
    // Numbers no bar uses, each given once.
    EXPECT_EQ(locals["$bar1"], "2");
    EXPECT_EQ(locals["$bar2"], "4");
    EXPECT_EQ(locals["$menu1"], "32000");
    EXPECT_EQ(locals["$menu2"], "32001");
    // The database's bars dropped, the numbers start again.
    ForgetDatabaseMenuBars();
    EXPECT_EQ(Run("$bar:=C_MenuEditor_Get_Bar_ID\n")["$bar"], "1");
}

TEST_F(MenuEditorPatches, ThePageShownAnswersReloadAndTest)
{
    const char* const kText = "$locked:=C_MNU_RELOAD\nTB_C_MNU_TestMenuBar(7)\n";
    // No menu editor page shown: nothing reloads, nothing is saved.
    EXPECT_EQ(Run(kText)["$locked"], "0");
    Page page;
    SetCurrentMenuEditorPage(&page);
    EXPECT_EQ(Run(kText)["$locked"], "1");
    EXPECT_EQ(page.fReloads, 1);
    // The bar is saved before it is tried (bar 7 does not exist: no test process).
    EXPECT_EQ(page.fSaves, 1);
    EXPECT_EQ(GetMenuBarTestProcess(7), 0);
    page.fLocked = false;
    EXPECT_EQ(Run(kText)["$locked"], "0");
    EXPECT_EQ(page.fReloads, 2);
}

TEST_F(MenuEditorPatches, TheShortcutEditorWritesBackWhatWasChosen)
{
    const char* const kText = "$key:=\"[F1]\"\n$mods:=2560\nC_GET_KEYS(->$key;->$mods)\n";
    // An editor in place of the dialog: cancelled, nothing is written.
    SetShortcutEditor(&EditF1);
    auto locals = Run("$key:=\"a\"\n$mods:=2560\nC_GET_KEYS(->$key;->$mods)\n");
    EXPECT_EQ(locals["$key"], "a");
    EXPECT_EQ(locals["$mods"], "2560");
    // Validated: the special key's bracketed name and the legacy modifiers (command and shift).
    locals = Run(kText);
    EXPECT_EQ(locals["$key"], "[Return]");
    EXPECT_EQ(locals["$mods"], "768");
}

namespace {

class ShortcutDialog : public MenuEditorPatches, public HeadlessDialogRun {
protected:
    void SetUp() override
    {
        MenuEditorPatches::SetUp();
        StartHeadlessRun();
        VZqDialog::SetInternalFormSource(&FormFromSources);
    }
    void TearDown() override
    {
        VZqDialog::SetInternalFormSource(nullptr);
        StopHeadlessRun();
        MenuEditorPatches::TearDown();
    }
};

}  // namespace

TEST_F(ShortcutDialog, TheDialogShowsAndReturnsTheShortcut)
{
    struct Case {
        std::vector<const char*> answers;
        const char* key;
        const char* mods;
    } cases[] = {
        // The dialog shows F1 with option and shift; the user makes it command-shift Return.
        {{"vKey=[Return]", "cOption=0", "cCommand", "bOK"}, "[Return]", "768"},
        // A character: only the first is kept; no special key code.
        {{"vKey=xy", "cShift=0", "bOK"}, "x", "2048"},
        // Cancelled: nothing is written.
        {{"vKey=q", "bCancel"}, "[F1]", "2560"},
    };
    for (const Case& c : cases) {
        for (const char* answer : c.answers)
            VZqDialog::QueueHeadlessAnswer(VString(answer));
        auto locals = Run("$key:=\"[F1]\"\n$mods:=2560\nC_GET_KEYS(->$key;->$mods)\n");
        EXPECT_EQ(locals["$key"], c.key) << c.answers.front();
        EXPECT_EQ(locals["$mods"], c.mods) << c.answers.front();
    }
    EXPECT_TRUE(Logged("dialog ModKeys opened"));
}
