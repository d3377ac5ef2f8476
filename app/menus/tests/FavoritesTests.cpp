// The recent databases read from the favourites folders of a temporary home, the toolbar
// singleton and the tool tips' removal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/database/VZqFavoritesManager.h"
#include "app/menus/VZqToolbar.h"
#include "app/menus/ZqOpenRecentMenu.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VEvents.h"
#include "platform/fundo/strings/VString.h"
#include "platform/markon/xml/VXMLParser.h"

namespace fs = std::filesystem;
using namespace qov;

namespace {

class Favorites : public testing::Test {
protected:
    void SetUp() override
    {
        VXMLParser::Init();
        fHome = fs::temp_directory_path() / ("zq-favorites-" + std::to_string(::getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fHome);
        fs::create_directories(fHome);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            fSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("HOME", fHome.c_str(), 1);
        fLocal = fHome / ".config/Zq/Favorites v17/Local";
        fRemote = fHome / ".config/Zq/Favorites v17/Remote";
        fs::create_directories(fLocal);
        fs::create_directories(fRemote);
    }
    void TearDown() override
    {
        for (auto& [name, value] : fSaved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        fs::remove_all(fHome);
    }

    // A shortcut file written with a modification time of inAge seconds ago.
    static void Shortcut(const fs::path& inFile, const std::string& inAttributes, int inAge)
    {
        std::ofstream(inFile) << "<database_shortcut " << inAttributes << "/>";
        fs::last_write_time(inFile, fs::file_time_type::clock::now() - std::chrono::seconds(inAge));
    }
    std::string Structure(const std::string& inRelative)
    {
        const fs::path file = fHome / inRelative;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "s";
        return "structure_file=\"file://" + file.string() + "\"";
    }
    static std::vector<std::string> Names(const VZqFavoritesManager& inManager, bool inLocal)
    {
        const std::vector<VString> names = inLocal ? inManager.GetLocalNames() : inManager.GetRemoteNames();
        std::vector<std::string> texts;
        for (const VString& name : names)
            texts.push_back(name.ToUTF8());
        return texts;
    }

    fs::path fHome, fLocal, fRemote;
    std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

}  // namespace

TEST_F(Favorites, SixteenLocalShortcutsKeepTheFifteenNewest)
{
    for (int i = 0; i < 16; ++i)
        Shortcut(fLocal / ("db" + std::to_string(i) + ".ZqLink"), Structure("db" + std::to_string(i) + ".zqbase/db.zqs"), 100 + i);
    VZqFavoritesManager manager;
    manager.ReloadFavorites();
    const std::vector<std::string> names = Names(manager, true);
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names.front(), "db0");   // newest first
    EXPECT_EQ(names.back(), "db14");
    EXPECT_FALSE(fs::exists(fLocal / "db15.ZqLink"));   // the oldest file is gone
    EXPECT_TRUE(fs::exists(fLocal / "db14.ZqLink"));

    VString path;
    EXPECT_TRUE(manager.GetNthLocalPath(1, path));
    EXPECT_EQ(path.ToUTF8(), (fLocal / "db0.ZqLink").string());
    for (int32_t index : {0, 16}) {
        path = VString("stale");
        EXPECT_FALSE(manager.GetNthLocalPath(index, path)) << index;
        EXPECT_TRUE(path.IsEmpty()) << index;
    }
    manager.DeleteLocalFavoriteFiles();
    EXPECT_TRUE(fs::is_empty(fLocal));
    EXPECT_EQ(Names(manager, true).size(), 15u);   // the list stays until the next reload
}

TEST_F(Favorites, DisplayNamesAndTheShortcutsDropped)
{
    Shortcut(fLocal / "a.ZqLink", Structure("Sales.zqbase/Sales.zqs"), 10);
    Shortcut(fLocal / "b.ZqLink", Structure("p/.zqbase/Plain.zqs"), 20);   // a folder named only ".zqbase"
    Shortcut(fLocal / "dangling.ZqLink", "structure_file=\"file:///no/such/s.zqs\"", 30);
    Shortcut(fLocal / "nostructure.ZqLink", "", 40);
    std::ofstream(fLocal / "broken.ZqLink") << "<database_shortcut";
    std::ofstream(fLocal / "notes.txt") << "kept";
    Shortcut(fRemote / "Accounts.ZqLink", R"(is_remote="true" server_database_name="acc" server_path="10.1.2.3:19813")", 10);
    Shortcut(fRemote / "Six.ZqLink", R"(is_remote="true" server_database_name="six" server_path="[fe80::1]:19813")", 20);
    Shortcut(fRemote / "Bare.ZqLink", R"(is_remote="true" server_database_name="bare" server_path="fe80::1")", 30);
    Shortcut(fRemote / "Secure.ZqLink", R"(is_remote="true" server_database_name="sec" server_path="^10.1.2.4:19813")", 40);

    VZqFavoritesManager manager;
    manager.ReloadFavorites();
    EXPECT_EQ(Names(manager, true), (std::vector<std::string>{"Sales", "Plain.zqs"}));
    EXPECT_EQ(Names(manager, false), (std::vector<std::string>{"Accounts - 10.1.2.3:19813", "Six", "Bare",
                                                               "Secure - ^10.1.2.4:19813"}));
    for (const char* gone : {"dangling.ZqLink", "nostructure.ZqLink", "broken.ZqLink"})
        EXPECT_FALSE(fs::exists(fLocal / gone)) << gone;
    EXPECT_TRUE(fs::exists(fLocal / "notes.txt"));

    // Two files of the same time give one entry.
    fs::last_write_time(fRemote / "Six.ZqLink", fs::last_write_time(fRemote / "Accounts.ZqLink"));
    manager.ReloadFavorites();
    EXPECT_EQ(Names(manager, false).size(), 3u);
}

namespace {

class RecordingTips : public IZqToolTipsPresenter {
public:
    VWindow* GetWindow() const override { return nullptr; }
    void ProcessMouseMoved(bool inHasPosition, Real, Real) override { fCalls.push_back(inHasPosition); }
    std::vector<bool> fCalls;
};

class CustomToolbar : public VZqToolbar {
public:
    explicit CustomToolbar(bool* outDeleted) : fDeleted(outDeleted) {}
    ~CustomToolbar() override { *fDeleted = true; }
    bool IsVisible() const override { return true; }
    bool* fDeleted;
};

}  // namespace

TEST(Toolbar, TheDefaultHasNoToolbarAndSetReplacesIt)
{
    VZqToolbar* first = VZqToolbar::Get();
    EXPECT_FALSE(first->IsVisible());
    EXPECT_EQ(first->GetToolBarHeight(), 0);
    EXPECT_EQ(VZqToolbar::Get(), first);
    bool deleted = false;
    auto* custom = new CustomToolbar(&deleted);
    VZqToolbar::Set(custom);
    EXPECT_TRUE(VZqToolbar::Get()->IsVisible());
    EXPECT_EQ(GetZqApplicationToolbar(), custom);   // the windows know it as the application's own
    VZqToolbar::Set(custom);   // the same one stays
    EXPECT_FALSE(deleted);
    VZqToolbar::Set(nullptr);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(GetZqApplicationToolbar(), nullptr);
    EXPECT_FALSE(VZqToolbar::Get()->IsVisible());
    EXPECT_EQ(GetZqApplicationToolbar(), VZqToolbar::Get());
}

TEST(ToolTips, KeyMouseAndWheelEventsRemoveATip)
{
    CheckRemoveTip(nullptr);   // no presenter: nothing happens
    RecordingTips tips;
    SetToolTipsPresenter(&tips);
    CheckRemoveTip(nullptr);
    for (auto [eventClass, kind] : {std::pair<OsType, sLONG>{kEventClassKeyboard, kEventRawKeyDown},
                                    {kEventClassMouse, kEventMouseDown},
                                    {kEventClassMouse, kEventMouseWheelMoved},
                                    {kEventClassMouse, kEventMouseMoved},
                                    {kEventClassWindow, kEventWindowActivated}}) {
        VRefPtr<VEvent> event(new VEvent(eventClass, kind), VRefPtr<VEvent>::AdoptTag{});
        CheckRemoveTip(event.Get());
    }
    SetToolTipsPresenter(nullptr);
    EXPECT_EQ(tips.fCalls, (std::vector<bool>{false, true, true, true}));
}

namespace {

std::vector<std::string> Items(const VMenu& inMenu)
{
    std::vector<std::string> items;
    for (sLONG i = 1; i <= inMenu.CountItems(); ++i)
        items.push_back((inMenu.IsItemEnabled(i) ? "" : "!") + inMenu.GetItemText(i).ToUTF8());
    return items;
}

}  // namespace

TEST_F(Favorites, OpenRecentListsLocalThenRemoteDatabases)
{
    VRefPtr<VMenu> menu(new VMenu(143, VString("Open Recent")), VRefPtr<VMenu>::AdoptTag{});
    menu->AppendItem(VString("Clear Menu"));
    VZqFavoritesManager manager;
    UpdateOpenRecentMenu(menu.Get(), manager);
    EXPECT_EQ(Items(*menu), (std::vector<std::string>{"!Clear Menu"}));

    Shortcut(fLocal / "a.ZqLink", Structure("Sales (2024).zqbase/s.zqs"), 10);
    Shortcut(fLocal / "b.ZqLink", Structure("Stock.zqbase/s.zqs"), 20);
    Shortcut(fRemote / "Accounts.ZqLink", R"(is_remote="true" server_database_name="acc" server_path="10.1.2.3:19813")", 10);
    UpdateOpenRecentMenu(menu.Get(), manager);
    // No localization is loaded: the headers show their keys.
    EXPECT_EQ(Items(*menu), (std::vector<std::string>{"!:xliff:Local databases", "   Sales {2024}", "   Stock", "!-",
                                                      "!:xliff:Remote databases", "   Accounts - 10.1.2.3:19813", "!-", "Clear Menu"}));
    VString path;
    EXPECT_TRUE(GetPathFromOpenRecentMenuWithIndex(menu.Get(), manager, 3, path));
    EXPECT_EQ(path.ToUTF8(), (fLocal / "b.ZqLink").string());
    EXPECT_TRUE(GetPathFromOpenRecentMenuWithIndex(menu.Get(), manager, 6, path));
    EXPECT_EQ(path.ToUTF8(), (fRemote / "Accounts.ZqLink").string());
    for (int32_t item : {1, 4, 5, 7, 8}) {   // headers, separators and the clear item name no database
        EXPECT_FALSE(GetPathFromOpenRecentMenuWithIndex(menu.Get(), manager, item, path)) << item;
        EXPECT_TRUE(path.IsEmpty()) << item;
    }
    EXPECT_EQ(menu->CountItems(), 8);   // rebuilt as it was

    // Remote databases alone.
    fs::remove(fLocal / "a.ZqLink");
    fs::remove(fLocal / "b.ZqLink");
    UpdateOpenRecentMenu(menu.Get(), manager);
    EXPECT_EQ(Items(*menu), (std::vector<std::string>{"!:xliff:Remote databases", "   Accounts - 10.1.2.3:19813", "!-", "Clear Menu"}));
    EXPECT_TRUE(GetPathFromOpenRecentMenuWithIndex(menu.Get(), manager, 2, path));
    EXPECT_EQ(path.ToUTF8(), (fRemote / "Accounts.ZqLink").string());
}
