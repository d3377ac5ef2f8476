// The program's numbered menus and bars, the menu-command table, the shortcut files and the menu
// bar states around modal work.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/database/VZqDatabase_application.h"
#include "app/menus/ZqMenuBarState.h"
#include "app/menus/ZqMenuCommands.h"
#include "app/menus/ZqMenuTable.h"
#include "app/menus/ZqWindowMenu.h"
#include "app/windows/VZqWindowManager.h"
#include "app/windows/ZqProcessWindows.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"
#include "app/processes/VZqMenuBar.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fundo/files/VFile.h"
#include "platform/markon/xml/VXMLParser.h"
#include "trees/VTreeMenu.h"

using qov::VMenu;
using qov::VRefPtr;
using qov::VString;

namespace {

class MenuTable : public testing::Test {
protected:
    void SetUp() override
    {
        qov::VXMLParser::Init();
        qov::VMenuMgr::Reset();
        initprocesses();
        fFolder = std::filesystem::temp_directory_path() / ("zq_menus_" + std::to_string(::getpid()));
        std::filesystem::create_directories(fFolder);
        BuildZqMenuBars();
        SetProcessMenuBar(processid(), meli[1]);   // the design bar
        meli[1]->Install();
    }
    void TearDown() override
    {
        SetShortcutsFileProvider(nullptr);
        SetPluginCommandFinder(nullptr);
        structprocess = -1;
        ForgetMenuBarStates(processid());
        VTreeMenuManager::GetTreeMenuManager()->Clear();
        deinitprocesses();
        ReleaseZqMenuBars();
        qov::VMenuMgr::Reset();
        std::filesystem::remove_all(fFolder);
    }
    VRefPtr<qov::VFile> File(const char* inName, const char* inContent)
    {
        const std::filesystem::path path = fFolder / inName;
        if (inContent != nullptr)
            std::ofstream(path) << inContent;
        EXPECT_EQ(std::filesystem::exists(path), inContent != nullptr);
        return VRefPtr<qov::VFile>(new qov::VFile(VString(path.string()), qov::FPS_POSIX), VRefPtr<qov::VFile>::AdoptTag{});
    }
    static qov::OsType Code(int32_t inMenu, int32_t inItem, int32_t* outParam1 = nullptr)
    {
        int32_t p1 = 0, p2 = 0;
        qov::OsType code = GetZqCommandFromZqMenuCommand(MakeMenuCommand(inMenu, inItem), &p1, &p2);
        if (outParam1 != nullptr)
            *outParam1 = p1;
        return code;
    }

    std::filesystem::path fFolder;
};

}  // namespace

TEST_F(MenuTable, MenuCommandsBecomeApplicationCommands)
{
    int32_t param = 0;
    EXPECT_EQ(Code(1400, 22, &param), qov::OsType('QUIT'));
    EXPECT_EQ(param, -2);
    EXPECT_EQ(Code(1600, 4, &param), qov::OsType('OPOL'));
    EXPECT_EQ(param, 1);
    EXPECT_EQ(Code(1500, 6), qov::OsType('PAST'));
    EXPECT_EQ(Code(1601, 6, &param), qov::OsType('WSEL'));   // a window of the Window menu
    EXPECT_EQ(param, 6);
    EXPECT_EQ(Code(1400, 4), 0);   // a separator

    // Open Recent with three databases and its clear item.
    VMenu* recent = GetZqMenu(143);
    ASSERT_NE(recent, nullptr);
    recent->RemoveAllItems();
    for (const char* item : {"One", "Two", "Three", "Clear Menu"})
        recent->AppendItem(VString(item));
    EXPECT_EQ(Code(143, 4), qov::OsType('ClRt'));
    EXPECT_EQ(Code(143, 2, &param), qov::OsType('OpRt'));
    EXPECT_EQ(param, 2);
    recent->RemoveAllItems();
    EXPECT_EQ(Code(143, 1), 0);   // empty: no code

    // Tools items from the third on are plug-in commands, found by "_" and their text.
    VMenu* tools = GetZqMenu(1801);
    ASSERT_NE(tools, nullptr);
    tools->AppendItem(VString("Charts"));
    tools->AppendItem(VString("Nothing"));
    SetPluginCommandFinder([](const VString& inName) { return inName.ToUTF8() == "_Charts" ? 7 : 0; });
    EXPECT_EQ(Code(1801, 3, &param), qov::OsType('OpTl'));
    EXPECT_EQ(param, 7);
    EXPECT_EQ(Code(1801, 4), 0);

    int32_t item = -1;
    EXPECT_EQ(GetMenuZqFromMenuCommand(MakeMenuCommand(1400, 0), &item), nullptr);
    EXPECT_EQ(item, 0);
    EXPECT_EQ(GetMenuZqFromMenuCommand(MakeMenuCommand(1400, 99), &item), nullptr);
    EXPECT_NE(GetMenuZqFromMenuCommand(MakeMenuCommand(1400, 5), &item), nullptr);
    EXPECT_EQ(item, 5);
}

TEST_F(MenuTable, BarsOneToSixAreComposedAndFileLosesItsQuitItem)
{
    for (int32_t bar = 1; bar <= 6; ++bar)
        ASSERT_NE(meli[bar - 1], nullptr) << bar;
    EXPECT_NE(meli[3]->aGetMenuHandle(300), nullptr);      // the method editor's bar
    EXPECT_NE(meli[2]->aGetMenuHandle(289), nullptr);      // the form editor's bar
    EXPECT_EQ(meli[1]->aGetMenuHandle(300), nullptr);
    EXPECT_EQ(meli[0]->GetNthMenu(1)->GetNumber(), 1);     // the application menu comes first
    VMenu* file = GetZqMenu(1400);
    EXPECT_EQ(file->CountItems(), 20);                     // Quit and its separator removed
    EXPECT_EQ(file->GetItemSubMenu(3), GetZqMenu(143));
    EXPECT_EQ(GetZqMenu(1500)->CountItems(), 16);          // Preferences moved to the application menu
    EXPECT_EQ(GetZqMenu(331)->CountItems(), 1);
}

// Rebuilding and releasing let go of every menu and bar made before, the menus of no bar too.
TEST_F(MenuTable, RebuildingAndReleasingLetGoOfTheMenusMadeBefore)
{
    VRefPtr<VMenu> loose(GetZqMenu(1704));      // read from the resource, in no bar
    VRefPtr<VMenu> settings(GetZqMenu(164));    // built in code
    VRefPtr<VZqMenuBar> bar(meli[3]);
    ASSERT_TRUE(loose && settings && bar);
    BuildZqMenuBars();
    EXPECT_EQ(loose->GetRefCount(), 1);
    EXPECT_EQ(settings->GetRefCount(), 1);
    EXPECT_EQ(bar->GetRefCount(), 1);
    EXPECT_NE(GetZqMenu(1704), loose.Get());

    loose = VRefPtr<VMenu>(GetZqMenu(1704));
    ReleaseZqMenuBars();
    EXPECT_EQ(loose->GetRefCount(), 1);
    EXPECT_EQ(GetZqMenu(1704), nullptr);
    EXPECT_EQ(GetZqMenu(164), nullptr);
    for (VZqMenuBar* numbered : meli)
        EXPECT_EQ(numbered, nullptr);
}

TEST_F(MenuTable, TheUsersShortcutFileWinsEvenWhenItDoesNotParse)
{
    const char* defaults = R"(<shortcut_list><shortcut name="Find" letter="J" command="true"/></shortcut_list>)";
    VRefPtr<qov::VFile> defaultFile = File("Shortcuts.xml", defaults);
    VMenu* find = GetZqMenu(151);
    ASSERT_NE(find, nullptr);

    // The user's file applies; the default one is not read.
    VRefPtr<qov::VFile> user = File("Zq Shortcuts v17.xml",
                                    R"(<shortcut_list><shortcut name="Find" letter="K" shift="true" command="true"/>)"
                                    R"(<shortcut name="Unknown" letter="U"/><shortcut name="Paste" letter=""/>)"
                                    R"(</shortcut_list>)");
    InitShortcuts(false, user.Get(), defaultFile.Get());
    EXPECT_EQ(find->GetItem(1)->fCommandKey, u'K');
    EXPECT_EQ(find->GetItem(1)->fModifiers, qov::kMenuShiftModifier);
    EXPECT_EQ(GetZqMenu(1500)->GetItem(6)->fCommandKey, u'V');   // an empty letter changes nothing

    // A user's file that does not parse still keeps the default file from being read.
    VRefPtr<qov::VFile> broken = File("broken.xml", "<shortcut_list><shortcut name=");
    InitShortcuts(false, broken.Get(), defaultFile.Get());
    EXPECT_EQ(find->GetItem(1)->fCommandKey, u'K');
    // Without a user's file, the default one; the provider gives them to the plain call.
    VRefPtr<qov::VFile> missing = File("none.xml", nullptr);
    SetShortcutsFileProvider([&](bool inUser) {
        qov::VFile* file = inUser ? missing.Get() : defaultFile.Get();
        file->Retain();
        return file;
    });
    InitShortcuts(true);
    EXPECT_EQ(find->GetItem(1)->fCommandKey, u'J');
    EXPECT_EQ(find->GetItem(1)->fModifiers, 0u);
    EXPECT_EQ(GetZqMenu(1500)->GetItem(6)->fCommandKey, 0);   // reset cleared every named command
}

TEST_F(MenuTable, DisablingKeepsTheEditingItemsAndRestoresExactlyWhatItDisabled)
{
    VZqMenuBar* bar = meli[1];
    VMenu* edit = bar->aGetMenuHandle(1500);
    ASSERT_NE(edit, nullptr);
    edit->SetItemEnabled(11, false);   // already disabled before: stays so
    const bool quitBefore = IsQuitMenuEnabled();
    PushMenuBarState(true);
    EXPECT_TRUE(SomeDisabledMenuBarStatePushed());
    for (int32_t item : {1, 2, 4, 5, 6, 7, 8})
        EXPECT_TRUE(edit->IsItemEnabled(item)) << item;
    for (int32_t item : {9, 12, 16})
        EXPECT_FALSE(edit->IsItemEnabled(item)) << item;
    EXPECT_FALSE(bar->aGetMenuHandle(1400)->IsEnabled());
    EXPECT_FALSE(bar->GetNthMenu(1)->IsItemEnabled(1));
    EXPECT_FALSE(IsQuitMenuEnabled());
    PopMenuBarState();
    EXPECT_FALSE(SomeDisabledMenuBarStatePushed());
    for (int32_t item : {9, 12, 16})
        EXPECT_TRUE(edit->IsItemEnabled(item)) << item;
    EXPECT_FALSE(edit->IsItemEnabled(11));
    EXPECT_TRUE(bar->aGetMenuHandle(1400)->IsEnabled());
    EXPECT_TRUE(bar->GetNthMenu(1)->IsItemEnabled(1));
    EXPECT_EQ(IsQuitMenuEnabled(), quitBefore);

    // A bar without the Edit menu is disabled and enabled as a whole.
    SetProcessMenuBar(processid(), meli[4]);
    PushMenuBarState(true);
    EXPECT_FALSE(meli[4]->aGetMenuHandle(331)->IsEnabled());
    PopMenuBarState();
    EXPECT_TRUE(meli[4]->aGetMenuHandle(331)->IsEnabled());
    PushMenuBarState(false);   // a state that does not disable changes nothing
    EXPECT_TRUE(meli[4]->aGetMenuHandle(331)->IsEnabled());
    EXPECT_FALSE(SomeDisabledMenuBarStatePushed());
    PopMenuBarState();
}

TEST_F(MenuTable, TheDesignProcessFindsQuitAndPreferencesInItsOwnMenus)
{
    EXPECT_EQ(GetMenuAction(VString("quit"), false), 0);   // no design process yet, no custom bar
    structprocess = processid();
    EXPECT_EQ(GetMenuAction(VString("quit"), false), MakeMenuCommand(1400, 22));
    EXPECT_EQ(GetMenuPreferences(false), MakeMenuCommand(1500, 18));
}

TEST_F(MenuTable, StandardCommandsAreUpdatedAtMostEvery21Ticks)
{
    int updates = 0;
    SetStandardMenuCommandsUpdater([&] { ++updates; }, [] { return true; });
    UpdateStandardMenuCommandsIfNecessary();
    UpdateStandardMenuCommandsIfNecessary();
    EXPECT_EQ(updates, 1);
    SetStandardMenuCommandsUpdater([&] { ++updates; }, [] { return true; });
    PushMenuBarState(true);
    UpdateStandardMenuCommandsIfNecessary();   // menus disabled: no update
    EXPECT_EQ(updates, 1);
    PopMenuBarState();
    UpdateStandardMenuCommandsIfNecessary();
    EXPECT_EQ(updates, 2);
    SetStandardMenuCommandsUpdater(nullptr, nullptr);
}

TEST_F(MenuTable, ACustomBarKeepsItsEditingActionsAndRestoresWhatItDisabled)
{
    using qov::VRefPtr;
    auto item = [](const char* inTitle, const char* inAction) {
        return VRefPtr<VTreeMenuItem>(new VTreeMenuItem(VString(inTitle), VString(inAction)),
                                      VRefPtr<VTreeMenuItem>::AdoptTag{});
    };
    auto menu = [&](const char* inTitle, std::initializer_list<VRefPtr<VTreeMenuItem>> inItems) {
        VRefPtr<VTreeMenu> sub(new VTreeMenu(VString(inTitle)), VRefPtr<VTreeMenu>::AdoptTag{});
        for (const auto& entry : inItems)
            sub->AddMenuItem(entry.Get());
        VRefPtr<VTreeMenuItem> top = item(inTitle, "none");
        top->SetSubMenu(sub.Get());
        return top;
    };
    VRefPtr<VTreeMenuItem> paste = item("Paste", "paste");
    VRefPtr<VTreeMenuItem> erase = item("Delete Record", "deleteRecord");
    VRefPtr<VTreeMenuItem> copy = item("Copy", "copy");
    VRefPtr<VTreeMenuItem> report = item("Report", "none");
    report->SetMenuItemEnable(false);   // disabled before: stays so
    VRefPtr<VTreeMenu> tree(new VTreeMenu(), VRefPtr<VTreeMenu>::AdoptTag{});
    tree->AddMenuItem(menu("File", {item("Quit", "quit"), report}).Get());
    tree->AddMenuItem(menu("Records", {copy, paste, erase}).Get());
    VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(VString("Bar1"), tree.Get());
    ShowCustomMenuBar(processid(), 1, VString("Bar1"));
    VZqMenuBar* bar = GetProcessMenuBar(processid());
    ASSERT_NE(bar, nullptr);
    VMenu* records = bar->GetNthMenu(2);
    ASSERT_NE(records, nullptr);

    PushMenuBarState(true);
    EXPECT_TRUE(paste->GetMenuItemEnable());
    EXPECT_TRUE(copy->GetMenuItemEnable());
    EXPECT_FALSE(erase->GetMenuItemEnable());
    EXPECT_TRUE(records->IsItemEnabled(2));    // the native menu follows the tree
    EXPECT_FALSE(records->IsItemEnabled(3));
    PopMenuBarState();
    EXPECT_TRUE(erase->GetMenuItemEnable());
    EXPECT_TRUE(records->IsItemEnabled(3));
    EXPECT_FALSE(report->GetMenuItemEnable());

    // The custom bar's Quit item answers for "quit"; nothing answers an action no item has.
    VMenu* file = bar->GetNthMenu(1);
    EXPECT_EQ(GetMenuAction(VString("quit"), false), MakeMenuCommand(file->GetNumber(), 1));
    EXPECT_EQ(GetMenuAction(VString("databaseSettings"), false), 0);
    // Action states: the items of the actions they hold follow them, the others keep their state.
    SetMenuZqActionEnableWithArray([](const VString& inAction, bool& outEnabled) {
        outEnabled = false;
        return inAction.ToUTF8() == "deleteRecord";
    });
    EXPECT_FALSE(erase->GetMenuItemEnable());
    EXPECT_FALSE(records->IsItemEnabled(3));
    EXPECT_TRUE(paste->GetMenuItemEnable());
    bool fromExtra = true;
    VRefPtr<VTreeMenuItem> chosen(GetSelectedMenuItemFromUserBar(MakeMenuCommand(records->GetNumber(), 3), false, &fromExtra),
                                  VRefPtr<VTreeMenuItem>::AdoptTag{});
    EXPECT_EQ(chosen.Get(), erase.Get());
    EXPECT_FALSE(fromExtra);
}

TEST_F(MenuTable, ExtraBarsConnectOnceAndAStateBringsBackTheOneConnectedWhenItWasMade)
{
    using qov::VRefPtr;
    auto extra = [](const char* inRef, const char* inTitle) {
        VRefPtr<VTreeMenu> sub(new VTreeMenu(VString(inTitle)), VRefPtr<VTreeMenu>::AdoptTag{});
        VRefPtr<VTreeMenuItem> entry(new VTreeMenuItem(VString("Run"), VString("none")), VRefPtr<VTreeMenuItem>::AdoptTag{});
        sub->AddMenuItem(entry.Get());
        VRefPtr<VTreeMenuItem> top(new VTreeMenuItem(VString(inTitle)), VRefPtr<VTreeMenuItem>::AdoptTag{});
        top->SetSubMenu(sub.Get());
        VRefPtr<VTreeMenu> tree(new VTreeMenu(), VRefPtr<VTreeMenu>::AdoptTag{});
        tree->AddMenuItem(top.Get());
        VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(VString(inRef), tree.Get());
        return sub;
    };
    VRefPtr<VTreeMenu> tools = extra("Extra1", "Tools");
    VRefPtr<VTreeMenu> reports = extra("Extra2", "Reports");
    VZqMenuBar* bar = meli[1];
    const VTaskTreeMenuBars& records = VTreeMenuManager::GetTreeMenuManager()->GetProcessMenuBars(processid());

    installextramenu(5, VString("Extra1"), false, false);
    ASSERT_NE(tools->GetZqID(), 0);
    EXPECT_NE(bar->aGetMenuHandle(tools->GetZqID()), nullptr);
    EXPECT_EQ(records.fExtra.GetResID(), 5);
    EXPECT_FALSE(dansconnectbar);
    // Already connected: nothing happens unless forced.
    bar->aDeleteMenu(tools->GetZqID());
    installextramenu(5, VString("Extra1"), false, false);
    EXPECT_EQ(bar->aGetMenuHandle(tools->GetZqID()), nullptr);
    installextramenu(5, VString("Extra1"), false, true);
    EXPECT_NE(bar->aGetMenuHandle(tools->GetZqID()), nullptr);

    // A state made now brings Extra1 back, though Extra2 was connected in between.
    PushMenuBarState(false);
    installextramenu(6, VString("Extra2"), false, false);
    EXPECT_EQ(bar->aGetMenuHandle(tools->GetZqID()), nullptr);
    EXPECT_NE(bar->aGetMenuHandle(reports->GetZqID()), nullptr);
    PopMenuBarState();
    EXPECT_NE(bar->aGetMenuHandle(tools->GetZqID()), nullptr);
    EXPECT_EQ(bar->aGetMenuHandle(reports->GetZqID()), nullptr);
    EXPECT_EQ(records.fExtra.GetResID(), 5);

    // A chosen command of the extra bar finds its custom item.
    bool fromExtra = false;
    VRefPtr<VTreeMenuItem> chosen(GetSelectedMenuItemFromUserBar(MakeMenuCommand(tools->GetZqID(), 1), false, &fromExtra),
                                  VRefPtr<VTreeMenuItem>::AdoptTag{});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->GetMenuItemTitle().ToUTF8(), "Run");
    EXPECT_TRUE(fromExtra);
    EXPECT_EQ(GetSelectedMenuItemFromUserBar(MakeMenuCommand(tools->GetZqID(), 9), false, &fromExtra), nullptr);

    DeleteCurtuMenus(processid());
    EXPECT_EQ(records.fExtra.GetResID(), 0);
    EXPECT_EQ(bar->aGetMenuHandle(tools->GetZqID()), nullptr);
}

// The Window menu: two forms by title, a separator, then the method windows (a collapsed one with
// the diamond); a hidden window is not listed, the front one is checked. With no database
// open the minimise items stay disabled.
TEST_F(MenuTable, TheWindowMenuListsTheWindowsByKindThenTitle)
{
    InitZqWindows();
    std::vector<qov::VWindow*> windows;
    auto make = [&](const char* inTitle, qov::OsType inKind, bool inVisible, qov::sLONG inAttributes) {
        qov::VWindow* window = qov::VWindowMgr::CreateWindow(qov::WC_Document, inAttributes, qov::VRect(50, 50, 200, 100));
        window->SetTitle(VString(inTitle));
        VZqWindowState* state = nullptr;
        GetWStateAddr(window, state, true);
        SetZqWindowKind(window, inKind);
        if (inVisible)
            window->Show();
        windows.push_back(window);
        return window;
    };
    make("Method", 'PROC', true, 0);
    make("Invoices", 'FORM', true, 0);
    make("Hidden", 'FORM', false, 0);
    make("Customers", 'FORM', true, 0);
    make("Collapsed method", 'PROC', true, qov::WindowAttribute(qov::WA_CollapseBox));
    windows[1]->Select();
    // Only the last one has a collapse box.
    qov::VWindowMgr::CollapseAllWindows(true);
    UpdateWindowMenu();
    VMenu* menu = GetZqMenu(1601);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    for (int32_t item = 5; item <= menu->CountItems(); ++item)
        items.push_back(menu->GetItemText(item).ToUTF8());
    EXPECT_EQ(items, (std::vector<std::string>{"-", "Customers", "Invoices", "-", "Collapsed method", "Method"}));
    EXPECT_EQ(gWindowMenuIDs.size(), 5u);
    EXPECT_EQ(gWindowMenuIDs[2], 0);
    EXPECT_EQ(menu->GetItem(9)->fMark, 19);
    EXPECT_EQ(menu->GetItem(7)->fMark, qov::kMenuCheckMark);   // the front window
    EXPECT_FALSE(IsMenuCommandEnabled(MakeMenuCommand(1601, 1)));

    // A renamed window's item follows.
    windows[1]->SetTitle(VString("Invoices 2026"));
    UpdateWindowMenu(gWindowMenuIDs[1]);
    EXPECT_EQ(menu->GetItemText(7).ToUTF8(), "Invoices 2026");
    for (qov::VWindow* window : windows) {
        VZqWindowManager::Get()->RemoveState(GetZqWindowState(window));
        window->Close();
    }
    UpdateWindowMenu();
    EXPECT_EQ(menu->CountItems(), 4);
    DeinitZqWindows();
}

// The Run menu's SQL server item: disabled without a database; for a local database it follows the
// application's SQL server (none without an SQL component), for a client the server's.
TEST_F(MenuTable, TheSQLServerItemSaysWhatChoosingItDoes)
{
    const int32_t command = MakeMenuCommand(1502, 8);
    VMenu* run = GetZqMenu(1502);
    ASSERT_NE(run, nullptr);
    auto text = [&] { return run->GetItemText(8).ToUTF8(); };
    const std::string start = ":xliff:Start SQL Server", stop = ":xliff:Stop SQL Server";

    UpdateSQLMenu();
    EXPECT_FALSE(IsMenuCommandEnabled(command));
    EXPECT_EQ(text(), start);

    VZqDatabase_application* database = VZqDatabase_application::CreateWithoutStructure();
    VZqDatabase_application::SetApplicationDatabase(database);
    bool localRunning = true;
    struct Case {
        bool remote, remoteRunning, query;
        const std::string& expected;
    } cases[] = {{false, true, false, start}, {false, false, true, stop}, {true, true, true, stop},
                 {true, false, true, start}};
    for (const Case& c : cases) {
        database->SetRemote(c.remote);
        database->SetRemoteSQLServerIsRunning(c.remoteRunning);
        SetLocalSQLServerRunningQuery(c.query ? std::function<bool()>([&] { return localRunning; }) : nullptr);
        UpdateSQLMenu();
        EXPECT_TRUE(IsMenuCommandEnabled(command)) << c.remote;
        EXPECT_EQ(text(), c.expected) << c.remote << c.remoteRunning << c.query;
    }
    SetLocalSQLServerRunningQuery(nullptr);
    database->SetRemote(false);
    VZqDatabase_application::SetApplicationDatabase(nullptr);
    database->Release();
}
