// The Window menu and the Find sub-menu.
#include "app/menus/ZqWindowMenu.h"

#include <algorithm>

#include "app/dialogs/VZqDialog.h"
#include "app/menus/ZqMenuCommands.h"
#include "app/menus/ZqMenuTable.h"
#include "app/processes/VZqMenuBar.h"
#include "app/windows/VZqWindowManager.h"
#include "app/windows/ZqProcessWindows.h"
#include "app/database/VZqDatabase_application.h"
#include "app/prefs/keys/SettingsDatabaseMiscKeys.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "language/text/LegacyInterface.h"
#include "platform/markon/prefs/VPreferences.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VWindow.h"

using namespace qov;

std::vector<int32_t> gWindowMenuIDs;

namespace {

constexpr int32_t kWindowMenu = 1601;
constexpr int32_t kWindowMenuFileMenu = 1400;
constexpr int32_t kWindowMenuRunMenu = 1502;
constexpr int32_t kWindowMenuDesignMenu = 1600;
constexpr int32_t kFindMenu = 151;
constexpr int32_t kKeptItems = 4;     // minimise, minimise all, a separator, bring all to front
constexpr int32_t kFirstWindowItem = kFirstWindowMenuItem;
constexpr UniChar kCollapsedMark = 19;
const VString kWindowMenuSeparator("-");

struct WindowMenuInfo {
    VWindow* fWindow;
    int32_t fNumber;
    OsType fKind;
    VString fTitle;
};

int32_t KindRank(OsType inKind)
{
    static const OsType kOrder[] = {'NSTR', 'EXPL', 'TlKt', 'CmpW', 'RtEx', 'USER', 'CLIP',
                                    'ABOU', 'FORM', 'PROC', 'ObjL', 'SRCH'};
    for (size_t i = 0; i < std::size(kOrder); ++i)
        if (kOrder[i] == inKind)
            return int32_t(i) + 1;
    return 13;
}

// A new kind of these windows starts after a separator.
bool StartsAGroup(OsType inKind)
{
    return inKind == 'FORM' || inKind == 'ObjL' || inKind == 'PROC' || inKind == 'SRCH' || inKind == 'USER';
}

bool IsModelessDialogWindow(VWindow* inWindow)
{
    VRefPtr<VZqDialog> dialog(VZqDialog::RetainDialogByWindow(inWindow), VRefPtr<VZqDialog>::AdoptTag{});
    return dialog && dialog->GetMode() == 0;
}

}  // namespace

void UpdateWindowMenu()
{
    VMenu* menu = GetZqMenu(kWindowMenu);
    VZqWindowManager* manager = VZqWindowManager::Get();
    if (menu == nullptr || manager == nullptr)
        return;
    VWindow* front = GetFrontDocumentZqWindow();
    VZqWindowState* frontState = front != nullptr ? GetZqWindowState(front) : nullptr;
    const int32_t frontNumber = frontState != nullptr ? manager->GetZqWindowID(frontState) : 0;

    std::vector<WindowMenuInfo> windows;
    int32_t position = 0;
    while (VZqWindowState* state = manager->GetNextState(position)) {
        VWindow* window = state->GetWindow();
        const OsType kind = state->fKind;
        if (window == nullptr || kind == 0 || kind == 'TABL')
            continue;
        if (!window->IsVisible() && !window->IsCollapsed())
            continue;
        if (kind == 'DLZq' && !IsModelessDialogWindow(window))
            continue;
        windows.push_back({window, manager->GetZqWindowID(state), kind, window->GetTitle()});
    }
    std::sort(windows.begin(), windows.end(), [](const WindowMenuInfo& a, const WindowMenuInfo& b) {
        const int32_t rankA = KindRank(a.fKind);
        const int32_t rankB = KindRank(b.fKind);
        if (rankA != rankB)
            return rankA < rankB;
        return a.fTitle.CompareToString(b.fTitle, false) == CR_SMALLER;
    });

    while (menu->CountItems() > kKeptItems)
        menu->RemoveItem(menu->CountItems());
    gWindowMenuIDs.clear();
    if (!windows.empty()) {
        menu->AppendItem(kWindowMenuSeparator);
        menu->SetItemEnabled(menu->CountItems(), false);
        for (size_t i = 0; i < windows.size(); ++i) {
            const WindowMenuInfo& info = windows[i];
            if (i > 0 && info.fKind != windows[i - 1].fKind && StartsAGroup(info.fKind)) {
                menu->AppendItem(kWindowMenuSeparator);
                gWindowMenuIDs.push_back(0);
            }
            // The title is set after the item is made: its characters are not read as item options.
            menu->AppendItem(VString("x"));
            menu->SetItemText(menu->CountItems(), info.fTitle);
            if (info.fWindow->IsCollapsed())
                menu->SetItemMark(menu->CountItems(), kCollapsedMark);
            gWindowMenuIDs.push_back(info.fNumber);
        }
    }

    const bool enable = !windows.empty() && VZqDatabase::GetApplicationDatabase() != nullptr;
    for (int32_t item : {1, 2, 4, 0})
        SetMenuCommandEnable(MakeMenuCommand(kWindowMenu, item), enable);
    if (frontNumber != 0) {
        auto found = std::find(gWindowMenuIDs.begin(), gWindowMenuIDs.end(), frontNumber);
        if (found != gWindowMenuIDs.end())
            menu->SetItemMark(int32_t(found - gWindowMenuIDs.begin()) + kFirstWindowItem, kMenuCheckMark);
    }
    const OsType frontKind = frontState != nullptr ? frontState->fKind : 0;
    SetMenuCommandEnable(MakeMenuCommand(kWindowMenuFileMenu, 20), frontKind == 'FORM' || frontKind == 'PROC');
    SetMenuCommandCheck(MakeMenuCommand(kWindowMenuRunMenu, 4), frontKind == 'RtEx');
    SetMenuCommandCheck(MakeMenuCommand(kWindowMenuDesignMenu, 8), frontKind == 'CmpW');
    VZqMenuBar::InvalMenuBar();
}

void UpdateWindowMenu(int32_t inWindowNumber)
{
    VMenu* menu = GetZqMenu(kWindowMenu);
    VZqWindowManager* manager = VZqWindowManager::Get();
    if (menu == nullptr || manager == nullptr || inWindowNumber == 0)
        return;
    auto found = std::find(gWindowMenuIDs.begin(), gWindowMenuIDs.end(), inWindowNumber);
    VZqWindowState* state = manager->GetStateByID(inWindowNumber);
    if (found == gWindowMenuIDs.end() || state == nullptr || state->GetWindow() == nullptr)
        return;
    menu->SetItemText(int32_t(found - gWindowMenuIDs.begin()) + kFirstWindowItem, state->GetWindow()->GetTitle());
}

void WindowMenuSelectItem(int32_t) {}

namespace {

std::function<bool()> sLocalSQLServerRunning;

}  // namespace

void SetLocalSQLServerRunningQuery(std::function<bool()> inQuery)
{
    sLocalSQLServerRunning = std::move(inQuery);
}

void UpdateSQLMenu()
{
    constexpr int32_t kSQLServerItem = 8;
    const int32_t command = MakeMenuCommand(kWindowMenuRunMenu, kSQLServerItem);
    auto* database = dynamic_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase());
    bool enable = database != nullptr;
    bool running = false;
    if (database != nullptr && database->IsRemote())
        running = database->IsRemoteSQLServerRunning();
    else
        running = sLocalSQLServerRunning && sLocalSQLServerRunning();
    VString text;
    LocalizeZqString(running ? "Stop SQL Server" : "Start SQL Server", text);
    SetMenuCommandText(command, text);
    SetMenuCommandEnable(command, enable);
}

void DisableFindMenu()
{
    for (int32_t item : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11})
        SetMenuCommandEnable(MakeMenuCommand(kFindMenu, item), false);
}

void UpdateDatabaseSettingsMenu()
{
    constexpr int32_t kSettingsItem = 12;
    constexpr int32_t kSettingsMenu = 164;
    auto* database = dynamic_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase());
    const bool userSettings = database != nullptr && database->GetSettings() != nullptr &&
                              database->GetSettings()->GetValue(SettingsDatabaseMisc::allow_user_settings);
    const bool sameLocation = userSettings && database->StructureAndDataFilesHaveSameLocation();
    VMenu* design = GetZqMenu(kWindowMenuDesignMenu);
    VMenu* settings = GetZqMenu(kSettingsMenu);
    if (design == nullptr || settings == nullptr || design->CountItems() < kSettingsItem)
        return;
    const bool attached = design->GetItemSubMenu(kSettingsItem) != nullptr;
    if (userSettings) {
        if (!attached)
            design->SetItemSubMenu(kSettingsItem, settings);
        if (sameLocation && settings->CountItems() == 3) {
            settings->RemoveItem(3);
        } else if (!sameLocation && settings->CountItems() == 2) {
            VString text;
            gs(VString("MenuUserDataFileSettings"), text);
            settings->AppendItem(VString("x"));
            settings->SetItemText(3, text.IsEmpty() ? VString("User Data Settings...") : text);
        }
    } else if (attached) {
        design->SetItemSubMenu(kSettingsItem, nullptr);
    }
}
