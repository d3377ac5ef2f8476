// Process menu bars and menu commands: titles inserted and deleted, the Quit and Preferences flags,
// the item helpers addressed by menu command, and the numbered bars.
#include <gtest/gtest.h>

#include "app/menus/ZqMenuCommands.h"
#include "app/menus/ZqMenuTable.h"
#include "app/menus/ZqMenus.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/tests/ProcessTestSupport.h"
#include "app/tasks/VZqCommand.h"
#include "forms/context/saisierec.h"
#include "platform/carbon/QuickDrawTypes.h"
#include "platform/fundo/tasks/VTaskMgr.h"
#include "app/processes/VZqMenuBar.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "platform/fenestra/VMenu.h"

using qov::VMenu;
using qov::VMenuMgr;
using qov::VRefPtr;
using qov::VString;

namespace {

VRefPtr<VMenu> Menu(int32_t inNumber, const char* inTitle, std::initializer_list<const char*> inItems)
{
    VRefPtr<VMenu> menu(NewMenu(inNumber, VString(inTitle)), VRefPtr<VMenu>::AdoptTag{});
    for (const char* item : inItems)
        AppendMenuItemText(menu.Get(), VString(item));
    return menu;
}

// A bar with the application menu (1), File (128) and Edit (129).
VRefPtr<VZqMenuBar> MakeBar()
{
    VRefPtr<VZqMenuBar> bar(new VZqMenuBar(eMenuBarNew), VRefPtr<VZqMenuBar>::AdoptTag{});
    bar->aInsertMenu(Menu(1, "", {"About"}).Get(), 0);
    bar->aInsertMenu(Menu(128, "File", {"New", "Open", "Close"}).Get(), 0);
    bar->aInsertMenu(Menu(129, "Edit", {"Undo", "Cut"}).Get(), 0);
    return bar;
}

class MenuBars : public testing::Test {
protected:
    void SetUp() override
    {
        VMenuMgr::Reset();
        initprocesses();
    }
    void TearDown() override
    {
        deinitprocesses();
        VMenuMgr::Reset();
    }
};

}  // namespace

TEST_F(MenuBars, TitlesAreInsertedBeforeANumberHierarchicalMenusHiddenAndDeleted)
{
    VRefPtr<VZqMenuBar> bar = MakeBar();
    bar->aInsertMenu(Menu(200, "Run", {}).Get(), 129);   // before Edit
    bar->aInsertMenu(Menu(300, "Hidden", {"x"}).Get(), -1);
    bar->aInsertMenu(Menu(400, "Window", {}).Get(), 0);  // a title, before the hierarchical menu
    bar->aInsertMenu(Menu(500, "Nowhere", {}).Get(), 77);
    std::vector<int32_t> titles;
    for (int32_t i = 1; VMenu* menu = bar->GetNthMenu(i); ++i)
        titles.push_back(menu->GetNumber());
    EXPECT_EQ(titles, (std::vector<int32_t>{1, 128, 200, 129, 400}));
    ASSERT_NE(bar->aGetMenuHandle(300), nullptr);
    EXPECT_EQ(bar->aGetMenuHandle(500), nullptr);

    // A sub-menu deeper down is detached; a title is deleted.
    bar->aGetMenuHandle(128)->SetItemSubMenu(2, Menu(600, "Recent", {}).Get());
    bar->aDeleteMenu(600);
    EXPECT_EQ(bar->aGetMenuHandle(600), nullptr);
    EXPECT_EQ(bar->aGetMenuHandle(128)->GetItemText(2), VString("Open"));
    bar->aDeleteMenu(200);
    EXPECT_EQ(bar->GetNthMenu(3)->GetNumber(), 129);

    bar->Install();
    const std::string json = VMenuMgr::DescribeMenuBarJSON();
    EXPECT_EQ(json.find("Hidden"), std::string::npos) << json;

    bar->DisableAllMenus(129);
    EXPECT_FALSE(bar->aGetMenuHandle(1)->IsItemEnabled(1));    // the application menu: its first item
    EXPECT_TRUE(bar->aGetMenuHandle(1)->IsItemEnabled(0));
    EXPECT_FALSE(bar->aGetMenuHandle(128)->IsItemEnabled(0));  // a whole menu
    EXPECT_TRUE(bar->aGetMenuHandle(129)->IsItemEnabled(0));   // spared
    bar->EnableAllMenus();
    EXPECT_TRUE(bar->aGetMenuHandle(1)->IsItemEnabled(1));
    EXPECT_TRUE(bar->aGetMenuHandle(128)->IsItemEnabled(2));
}

TEST_F(MenuBars, QuitFlagOfABarNotInstalledIsAppliedWhenItIs)
{
    VRefPtr<VZqMenuBar> shown = MakeBar();
    VRefPtr<VZqMenuBar> other = MakeBar();
    shown->Install();
    EXPECT_TRUE(other->EnableQuitMenu(false));   // the stored flag it had
    EXPECT_FALSE(other->IsQuitMenuEnabled());
    EXPECT_TRUE(shown->IsQuitMenuEnabled());      // the installed bar is untouched

    SetProcessMenuBar(processid(), other.Get());
    EXPECT_FALSE(EnablePreferencesMenu(false, 12345));   // no such process
    EXPECT_TRUE(EnablePreferencesMenu(false));            // stored only
    other->Install();
    VMenu* menu = nullptr;
    qov::sLONG index = 0;
    ASSERT_TRUE(VMenuMgr::FindCommand(qov::kHICommandQuit, &menu, &index));
    EXPECT_FALSE(menu->IsItemEnabled(index));
    ASSERT_TRUE(VMenuMgr::FindCommand(qov::kHICommandPreferences, &menu, &index));
    EXPECT_FALSE(menu->IsItemEnabled(index));
    EXPECT_FALSE(IsQuitMenuEnabled());

    // Installed: the item's own state answers, and enabling gives back its key.
    ASSERT_TRUE(VMenuMgr::FindCommand(qov::kHICommandQuit, &menu, &index));
    menu->SetItemCommandKey(index, 0);
    EXPECT_FALSE(EnableQuitMenu(true));
    EXPECT_TRUE(menu->IsItemEnabled(index));
    EXPECT_EQ(menu->GetItem(index)->fCommandKey, u'Q');
    EXPECT_TRUE(IsQuitMenuCommand(MakeMenuCommand(1, index)));
    EXPECT_FALSE(IsQuitMenuCommand(MakeMenuCommand(128, 1)));
    EXPECT_TRUE(SetMenuCommandEnable(MakeMenuCommand(1, index), false));   // through the bar's flag
    EXPECT_FALSE(other->IsQuitMenuEnabled());
    EXPECT_FALSE(IsMenuCommandEnabled(MakeMenuCommand(1, index)));
}

TEST_F(MenuBars, ItemsAddressedByMenuCommand)
{
    VRefPtr<VZqMenuBar> bar = MakeBar();
    SetProcessMenuBar(processid(), bar.Get());
    bar->Install();
    const int32_t open = MakeMenuCommand(128, 2);
    EXPECT_EQ(open, 128 * 65536 + 2);
    int32_t item = 0;
    VMenu* file = GetMenuFromMenuCommand(open, &item);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(item, 2);
    EXPECT_EQ(GetMenuFromMenuCommand(MakeMenuCommand(999, 1), &item), nullptr);
    EXPECT_EQ(item, 0);

    EXPECT_TRUE(SetMenuCommandEnable(open, false));
    EXPECT_FALSE(SetMenuCommandEnable(open, true));
    EXPECT_FALSE(SetMenuCommandEnable(MakeMenuCommand(999, 1), true));   // unknown
    EXPECT_FALSE(IsMenuCommandEnabled(MakeMenuCommand(999, 1)));
    SetMenuCommandEnable(MakeMenuCommand(128, 0), false);                 // the whole menu
    EXPECT_FALSE(IsMenuCommandEnabled(open));
    SetMenuCommandEnable(MakeMenuCommand(128, 0), true);

    SetMenuCommandCheck(open, true);
    EXPECT_EQ(file->GetItem(2)->fMark, qov::kMenuCheckMark);
    SetMenuCommandCheck(open, false);
    EXPECT_EQ(file->GetItem(2)->fMark, 0);
    const uint8_t renamed[] = {4, 'O', 'p', 'e', 'n'};
    SetMenuCommandText(open, renamed);
    SetMenuCommandText(MakeMenuCommand(128, 3), VString("Close All"));
    EXPECT_EQ(GetMenuItemText(file, 2), VString("Open"));
    EXPECT_EQ(GetMenuItemText(file, 3), VString("Close All"));
    EXPECT_EQ(GetMenuItemText(nullptr, 1), VString());

    SetMenuCommandShortcut(open, true, false, false, false, VString("O"));
    EXPECT_EQ(file->GetItem(2)->fCommandKey, u'O');
    EXPECT_EQ(file->GetItem(2)->fModifiers, qov::kMenuShiftModifier);   // the command key is forced on
    EXPECT_NE(file->GetItem(2)->fAttributes & 0x200, 0u);
    SetMenuCommandShortcut(open, false, true, true, false, VString());
    EXPECT_EQ(file->GetItem(2)->fCommandKey, 0);
    EXPECT_EQ(file->GetItem(2)->fModifiers,
              qov::kMenuOptionModifier | qov::kMenuControlModifier | qov::kMenuNoCommandModifier);
    SetMenuCommandShortcut(open, false, false, false, true, VString("F5"));
    EXPECT_NE(file->GetItem(2)->fKeyGlyph, 0);

    InsertMenuItemText(file, VString("(a) and (b)"), 0);
    AppendMenuItemText(file, VString("(a)"));
    EXPECT_EQ(GetMenuItemText(file, 1), VString("{a} and {b}"));
    EXPECT_EQ(GetMenuItemText(file, file->CountItems()), VString("(a)"));
}

TEST_F(MenuBars, NumberedBarsAndTheApplicationMenu)
{
    VRefPtr<VZqMenuBar> design = MakeBar();
    meli[1] = design.Get();
    VRefPtr<VMenu> application = Menu(1, "", {"About Zq"});
    me[0] = application.Get();
    prendmenu(2);
    EXPECT_EQ(GetProcessMenuBar(processid()), design.Get());
    prendmenu(19);   // no such bar: nothing changes
    EXPECT_EQ(GetProcessMenuBar(processid()), design.Get());

    VRefPtr<VZqMenuBar> empty(new VZqMenuBar(), VRefPtr<VZqMenuBar>::AdoptTag{});
    SetProcessMenuBar(processid(), empty.Get());
    prendmenu(1);
    ASSERT_NE(empty->GetNthMenu(1), nullptr);
    EXPECT_EQ(empty->GetNthMenu(1)->GetNumber(), 1);

    empty->Install();
    const int32_t draws = VMenuMgr::GetDrawCount();
    VZqMenuBar::InvalMenuBar();   // the current process owns the installed bar: drawn
    EXPECT_EQ(VMenuMgr::GetDrawCount(), draws + 1);
    design->Install();
    VZqMenuBar::InvalMenuBar();   // another bar is shown: nothing drawn
    EXPECT_EQ(VMenuMgr::GetDrawCount(), draws + 2);   // the install only

    VRefPtr<VZqMenuBar> copy(new VZqMenuBar(eMenuBarDuplicate), VRefPtr<VZqMenuBar>::AdoptTag{});
    VRefPtr<VZqMenuBar> shared(new VZqMenuBar(eMenuBarShared), VRefPtr<VZqMenuBar>::AdoptTag{});
    EXPECT_EQ(shared->GetRootMenu(), design->GetRootMenu());
    ASSERT_NE(copy->aGetMenuHandle(128), nullptr);
    EXPECT_NE(copy->aGetMenuHandle(128), design->aGetMenuHandle(128));
    meli[1] = nullptr;
    me[0] = nullptr;
}

TEST_F(MenuBars, AKeyOfAWindowWithoutAFormThatIsAMenuShortcutPostsTheItemsCommand)
{
    VRefPtr<VZqMenuBar> bar = MakeBar();
    VMenu* file = bar->aGetMenuHandle(128);
    VMenu* edit = bar->aGetMenuHandle(129);
    SetMenuItemShortcut(file, 2, false, false, false, true, VString("O"));   // Open: command-O
    SetMenuItemShortcut(file, 3, true, false, false, true, VString("W"));    // Close: command-shift-W
    SetMenuItemShortcut(edit, 2, false, false, false, true, VString("X"));   // Cut, disabled below
    edit->SetItemEnabled(2, false);
    bar->Install();
    struct Case {
        const char* name;
        char key;
        uint16_t modifiers;
        int32_t command;
    };
    const Case cases[] = {
            {"command-o", 'o', cmdKey, MakeMenuCommand(128, 2)},
            {"command-O", 'O', cmdKey, MakeMenuCommand(128, 2)},
            {"command-shift-w", 'w', cmdKey | shiftKey, MakeMenuCommand(128, 3)},
            {"command-w without shift", 'w', cmdKey, 0},
            {"o without command", 'o', 0, 0},
            {"command-option-o", 'o', cmdKey | optionKey, 0},
            {"disabled item", 'x', cmdKey, 0},
            {"no such key", 'k', cmdKey, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindMenuCommandForKey(VMenuMgr::GetRootMenu(), qov::UniChar(c.key), c.modifiers), c.command) << c.name;

    // Through the forms' event entry, once the menus are set up: a shortcut is taken and its
    // command reaches the front process; another key is left to the caller.
    init_menu();
    VMenuMgr::SetRootMenu(bar->GetRootMenu());
    StartProcess(1, [] { qov::VTaskMgr::YieldNow(); });
    frontProcess = 1;
    VFormEvent key;
    key.what = 3;
    key.message = 'o';
    key.modifiers = cmdKey;
    EXPECT_TRUE(drivesaisie(nullptr, key));
    key.message = 'k';
    EXPECT_FALSE(drivesaisie(nullptr, key));
    auto& queue = VZqScheduler::sInstance->GetProcess(1)->eventQueue->GetEvents();
    ASSERT_EQ(queue.size(), 1u);
    ASSERT_NE(queue.front()->GetCommand(), nullptr);
    EXPECT_EQ(uint32_t(queue.front()->GetCommand()->GetCode()), uint32_t('MENU'));
    EXPECT_EQ(queue.front()->GetCommand()->GetItem(), MakeMenuCommand(128, 2));
    PassUntil([] { return VZqScheduler::sInstance->GetProcess(1) == nullptr; });
    SetMenuShortcutHandler(nullptr);
    ReleaseZqMenuBars();
}
