// The application's commands and services: who the current user is, the menu commands of command
// codes, the menu-bar states of a process, the compiler library loaded on demand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "app/core/ZqApplicationCommands.h"
#include "app/core/ZqCompilerLibrary.h"
#include "app/core/ZqCurrentUser.h"
#include "app/menus/ZqMenuCommands.h"
#include "app/processes/VZqMenuBar.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "app/tasks/IZqLoginToken.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fundo/files/VFolder.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

class Token : public IZqLoginToken {
public:
    int32_t GetUserID() const override { return 7; }
    bool IsAdministrator() const override { return false; }
    bool IsDesigner() const override { return true; }
    int32_t GetDefaultOwner() const override { return 3; }
    bool IsInGroup(int32_t inGroup) const override { return inGroup == 12; }
};

class Security : public IZqSecurityManager {
public:
    explicit Security(bool inFree) : fFree(inFree) {}
    bool HasFreeAccess() const override { return fFree; }
    bool GetUserName(int32_t, VString&) const override { return false; }
    bool fFree;
};

}  // namespace

TEST(CurrentUser, AProcessWithoutATokenIsNobodyWhereALoginIsNeeded)
{
    Token token;
    const Security free(true), guarded(false);
    struct Case {
        const char* what;
        IZqLoginToken* token;
        bool databaseOpen;
        const IZqSecurityManager* security;
        int32_t id;
        bool admin, designer, inGroup5;
        int32_t owner;
    } cases[] = {
        {"no database", nullptr, false, nullptr, 1, true, true, true, 0},
        {"no security", nullptr, true, nullptr, 1, true, true, true, 0},
        {"free access", nullptr, true, &free, 1, true, true, true, 0},
        {"a login is needed", nullptr, true, &guarded, 0, false, false, false, 0},
        {"the token answers", &token, true, &guarded, 7, false, true, false, 3},
    };
    for (const Case& c : cases) {
        ZqCurrentUser user{c.token, c.databaseOpen, c.security};
        EXPECT_EQ(user.GetUserID(), c.id) << c.what;
        EXPECT_EQ(user.IsAdministrator(), c.admin) << c.what;
        EXPECT_EQ(user.IsDesigner(), c.designer) << c.what;
        EXPECT_EQ(user.IsInGroup(5), c.inGroup5) << c.what;
        EXPECT_TRUE(user.IsInGroup(0)) << c.what;
        EXPECT_EQ(user.GetDefaultOwner(), c.owner) << c.what;
    }
    EXPECT_TRUE((ZqCurrentUser{&token, true, &guarded}).IsInGroup(12));
}

namespace {

VRefPtr<VMenu> Menu(int32_t inNumber, std::initializer_list<const char*> inItems)
{
    VRefPtr<VMenu> menu(NewMenu(inNumber, VString("m")), VRefPtr<VMenu>::AdoptTag{});
    for (const char* item : inItems)
        AppendMenuItemText(menu.Get(), VString(item));
    return menu;
}

class ProcessMenus : public testing::Test {
protected:
    void SetUp() override
    {
        VMenuMgr::Reset();
        initprocesses();
        fSavedFront = frontProcess;
    }
    void TearDown() override
    {
        frontProcess = fSavedFront;
        SetProcessMenuBar(processid(), nullptr);
        deinitprocesses();
        VMenuMgr::Reset();
    }
    // The current process's bar with the application menu and the given menus.
    VRefPtr<VZqMenuBar> GiveBar(std::initializer_list<int32_t> inMenus)
    {
        VRefPtr<VZqMenuBar> bar(new VZqMenuBar(eMenuBarNew), VRefPtr<VZqMenuBar>::AdoptTag{});
        bar->aInsertMenu(Menu(1, {"About"}).Get(), 0);
        for (int32_t number : inMenus)
            bar->aInsertMenu(Menu(number, {"Undo", "Redo", "-", "Cut", "Copy", "Paste"}).Get(), 0);
        SetProcessMenuBar(processid(), bar.Get());
        return bar;
    }
    int32_t fSavedFront = -1;
};

}  // namespace

TEST_F(ProcessMenus, MenuCommandsOfCommandCodes)
{
    struct Case {
        const char* what;
        int32_t front;
        std::initializer_list<int32_t> menus;
        OsType code;
        int32_t menu, item;   // 0, 0: none
    } cases[] = {
        {"preferences, first process in front", 1, {}, 'PREF', 1500, 18},
        {"quit, first process in front", 1, {}, 'QUIT', 1400, 22},
        {"preferences, another process in front", 3, {1500}, 'PREF', 0, 0},
        {"quit, another process in front", 3, {}, 'QUIT', 0, 0},
        {"copy, first process in front", 1, {}, 'COPY', 1500, 5},
        {"clipboard with menu 1500", 3, {1500}, 'CLIP', 1500, 16},
        {"clipboard with menu 1704 only", 3, {1704}, 'CLIP', 1704, 10},
        {"duplicate with menu 1704 only", 3, {1704}, 'DUPL', 0, 0},
        {"copy without an edit menu", 3, {}, 'COPY', 0, 0},
        {"not a menu command", 1, {}, 'WELC', 0, 0},
    };
    for (const Case& c : cases) {
        VRefPtr<VZqMenuBar> bar = GiveBar(c.menus);
        frontProcess = c.front;
        EXPECT_EQ(GetMenuCommandFromZqCommand(c.code), c.menu == 0 ? 0 : MakeMenuCommand(c.menu, c.item)) << c.what;
    }
}

TEST_F(ProcessMenus, EnablingTheMenuItemsOfCommandCodes)
{
    VRefPtr<VZqMenuBar> bar = GiveBar({1500});
    frontProcess = 1;
    bool changed = false;
    SetZqCommandEnable('COPY', false, changed);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(bar->aGetMenuHandle(1500)->IsItemEnabled(5));
    changed = false;
    SetZqCommandEnable('COPY', false, changed);
    EXPECT_FALSE(changed);
    SetZqCommandEnable('WELC', false, changed);   // no menu item
    EXPECT_FALSE(changed);
}

TEST(CompilerLibrary, LoadedOnDemandAndReportedAbsentUntilThere)
{
    const fs::path root = fs::temp_directory_path() / ("zq-compiler-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    VRefPtr<VFolder> components(new VFolder(VFilePath(VString(root.string() + "/"), FPS_POSIX)),
                                VRefPtr<VFolder>::AdoptTag{});
    EXPECT_EQ(VZqCompilerLibrary::RetainLibrary(components.Get()), nullptr);
    // A bundle whose library is missing or is no library: still absent.
    const fs::path object = root / VZqCompilerLibrary::kBundleName / VZqCompilerLibrary::kObjectPath;
    fs::create_directories(object.parent_path());
    EXPECT_EQ(VZqCompilerLibrary::RetainLibrary(components.Get()), nullptr);
    std::ofstream(object) << "not a library";
    EXPECT_EQ(VZqCompilerLibrary::RetainLibrary(components.Get()), nullptr);

    fs::copy_file(ZQ_TEST_LOADABLE_LIBRARY, object, fs::copy_options::overwrite_existing);
    VRefPtr<VZqCompilerLibrary> library(VZqCompilerLibrary::RetainLibrary(components.Get()),
                                        VRefPtr<VZqCompilerLibrary>::AdoptTag{});
    ASSERT_TRUE(library);
    auto answer = reinterpret_cast<int (*)()>(library->GetSymbol("ZqLoadableLibraryAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library->GetSymbol("NoSuchSymbol"), nullptr);
    // Loaded once: the library stays even when its bundle goes.
    fs::remove_all(root / VZqCompilerLibrary::kBundleName);
    VRefPtr<VZqCompilerLibrary> again(VZqCompilerLibrary::RetainLibrary(components.Get()),
                                      VRefPtr<VZqCompilerLibrary>::AdoptTag{});
    EXPECT_EQ(again.Get(), library.Get());
    library = nullptr;
    again = nullptr;
    VZqCompilerLibrary::Forget();
    fs::remove_all(root);
}
