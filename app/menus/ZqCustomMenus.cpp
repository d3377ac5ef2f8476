// The application mode's loop, its menu choices and the menu-bar test process.
#include "app/menus/ZqCustomMenus.h"

#include <map>
#include <set>
#include <mutex>
#include <string>
#include <utility>

#include "app/database/VZqDatabase_application.h"
#include "app/dialogs/DialZqRec.h"
#include "app/dialogs/VZqDialog.h"
#include "app/dialogs/ZqInternalDialogs.h"
#include "app/menus/ZqMenuBarState.h"
#include "app/menus/ZqMenuCommands.h"
#include "app/prefs/settings/ZqSettingsServices.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqMenuBar.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/ZqProcessHelpers.h"
#include "app/processes/processid.h"
#include "app/tasks/VZqCommand.h"
#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "app/tasks/VZqWorker.h"
#include "app/windows/VWindowStack.h"
#include "app/windows/VZqWindowManager.h"
#include "app/windows/VZqWindowPlacement.h"
#include "app/windows/ZqFormWindows.h"
#include "app/windows/ZqProcessWindows.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "forms/actions/VZqActionManager.h"
#include "forms/context/saisierec.h"
#include "platform/fenestra/VWindow.h"
#include "platform/markon/prefs/VPreferences.h"
#include "platform/fundo/tasks/VTask.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "resources/methods/VMethodInfo_resource.h"
#include "trees/VTreeMenu.h"

using namespace qov;

bool finuse = false;
bool quitglobal = false;
int32_t numprocessauto = 0;

namespace {

// The program's own Edit menu, and its item that shows the clipboard.
constexpr int32_t kEditMenuNumber = 1500;
constexpr int32_t kShowClipboardItem = 16;
// Processes started from menu items: their kind and options.
constexpr int32_t kMenuMethodProcessType = 2;
constexpr uint32_t kMenuProcessOptions = 15;
// The menu-bar test process.
constexpr int32_t kMenuTestProcessType = -1;

struct MenuBar {
    VString fReference;
    VString fName;
};

struct CustomMenus {
    std::recursive_mutex fLock;
    std::map<int32_t, MenuBar> fBars;
    std::map<int32_t, int32_t> fTests;   // bar number → the process that tests it
    // Identifiers the menu editor was given for new bars and menus.
    std::set<int32_t> fGivenBarIds;
    std::set<int32_t> fGivenMenuIds;
    std::function<bool(VZqCommand*)> fCommands;
    std::function<bool()> fIsQuitting;
    IZqActionHandler* fActions = nullptr;
    VWindow* fLoopWindow = nullptr;   // the application-mode window while a loop runs
};

CustomMenus& CustomMenusShared()
{
    static CustomMenus sShared;
    return sShared;
}

VZqDatabase_application* OpenDatabase()
{
    return dynamic_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase());
}

VTaskTreeMenuBars& CurrentBars()
{
    return VTreeMenuManager::GetTreeMenuManager()->GetProcessMenuBars(processid());
}

VWindowStack* CurrentWindowStack()
{
    return GetWindowStack(VDBLanguageContext::GetCurrent());
}

VWindow* TopWindow(VWindowStack* inStack)
{
    const StZqWindowInfo* top = inStack != nullptr ? inStack->GetTopEntry() : nullptr;
    return top != nullptr ? top->window.Get() : nullptr;
}

// Installs bar n for the current process: its records and its native menus.
void InstallBar(int32_t inNumber)
{
    ShowCustomMenuBar(processid(), inNumber, GetTreeMenuRefFromZqID(inNumber));
}

// The shown menus of the current process follow its custom bar's items (their enabled states).
void SynchronizeCurrentMenuBar()
{
    VTreeMenuManager* manager = VTreeMenuManager::GetTreeMenuManager();
    if (VTreeMenu* tree = manager->GetVTreeMenu(CurrentBars().fCustomShown.GetTreeMenuRef()))
        if (VZqMenuBar* bar = GetProcessMenuBar(processid()))
            manager->SynchronizeMenuBar(tree, bar->GetRootMenu());
}

// Runs a project method in the current process, as a menu item asks.
void RunMenuMethod(const VString& inMethod, int32_t inCommand, bool inFromAppMenu)
{
    VZqDatabase_application* database = OpenDatabase();
    VDBLanguageContext* context = database != nullptr ? database->GetProcessLanguageContext() : nullptr;
    if (context == nullptr)
        return;
    const bool couldGoUserMode = gCanGoUserMode;
    gCanGoUserMode = false;
    context->SetError(0);
    context->PushLastSelectedMenu(inCommand, inFromAppMenu);
    database->ExecuteRunnableProjectMethod(context, inMethod, -1, nullptr);
    context->PopLastSelectedMenu();
    context->SetError(0);
    SynchronizeCurrentMenuBar();
    context->Reset(1);
    gCanGoUserMode = couldGoUserMode;
}

}  // namespace

void RegisterDatabaseMenuBar(int32_t inNumber, const VString& inTreeMenuRef, const VString& inName)
{
    std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
    if (inTreeMenuRef.IsEmpty())
        CustomMenusShared().fBars.erase(inNumber);
    else
        CustomMenusShared().fBars[inNumber] = MenuBar{inTreeMenuRef, inName};
}

VString GetTreeMenuRefFromZqID(int32_t inNumber)
{
    std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
    auto found = CustomMenusShared().fBars.find(inNumber);
    return found != CustomMenusShared().fBars.end() ? found->second.fReference : VString();
}

VString GetDatabaseMenuBarName(int32_t inNumber)
{
    std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
    auto found = CustomMenusShared().fBars.find(inNumber);
    return found != CustomMenusShared().fBars.end() ? found->second.fName : VString();
}

void ForgetDatabaseMenuBars()
{
    std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
    CustomMenusShared().fBars.clear();
    CustomMenusShared().fTests.clear();
    CustomMenusShared().fGivenBarIds.clear();
    CustomMenusShared().fGivenMenuIds.clear();
}

int32_t GetNewMenuBarId()
{
    std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
    CustomMenus& shared = CustomMenusShared();
    int32_t id = 1;
    while (shared.fBars.count(id) != 0 || shared.fGivenBarIds.count(id) != 0)
        ++id;
    shared.fGivenBarIds.insert(id);
    return id;
}

int32_t GetNewMenuId()
{
    std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
    CustomMenus& shared = CustomMenusShared();
    int32_t id = kFirstDatabaseMenuId;
    while (shared.fGivenMenuIds.count(id) != 0)
        ++id;
    shared.fGivenMenuIds.insert(id);
    return id;
}

bool okgoodbar()
{
    VTreeMenu* tree = VTreeMenuManager::GetTreeMenuManager()->GetVTreeMenu(GetTreeMenuRefFromZqID(1));
    return tree != nullptr && tree->GetMenuItemCount() > 0;
}

void SetCustomMenusCommandHandler(std::function<bool(VZqCommand*)> inHandler, std::function<bool()> inIsQuitting)
{
    std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
    CustomMenusShared().fCommands = std::move(inHandler);
    CustomMenusShared().fIsQuitting = std::move(inIsQuitting);
}

void SetCustomMenusActionHandler(IZqActionHandler* inHandler)
{
    std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
    CustomMenusShared().fActions = inHandler;
}

void installmenu(bool)
{
    // The bars are built once when the database's menus are read: a refresh finds them as they are.
    InstallBar(CurrentBars().fCustom.GetResID());
    EnableQuitMenu(GetMenuQuit(false) != 0);
    EnablePreferencesMenu(GetMenuPreferences(false) != 0);
    UpdateCustomMenuDialogSplashPicture(TopWindow(CurrentWindowStack()));
}

void choixmenu(int32_t inCommand, bool inIgnore, bool* inFromAppMenu)
{
    VZqMenuBar::InvalMenuBar();
    const int32_t menu = int32_t(uint32_t(inCommand) >> 16);
    const int32_t position = inCommand & 0xFFFF;
    if (inIgnore || menu == 0)
        return;
    if (menu == kEditMenuNumber) {
        if (position == kShowClipboardItem)
            PostZqCommand(-1, 'CLIP', 0, 0);
        return;
    }
    VRefPtr<VTreeMenuItem> item(GetSelectedMenuItemFromUserBar(inCommand, false, nullptr),
                                VRefPtr<VTreeMenuItem>::AdoptTag{});
    const VString action = item ? item->GetMenuItemStandardActionName() : VString("none");
    const VString method = item ? item->GetMenuItemMethodName() : VString();
    const bool newProcess = item && item->GetMenuItemNewProcess() > 0;
    // The access group holds for the item's action as well as for its method.
    const bool allowed = !item || ok2pass(item->GetMenuItemAccessGroup(), nullptr);
    const bool fromAppMenu = inFromAppMenu != nullptr && *inFromAppMenu;

    if (!allowed) {
        if (!method.IsEmpty() || !action.EqualToString(VString("none"), true))
            sorrymenu();
        return;
    }
    if (method.IsEmpty()) {
        if (!action.EqualToString(VString("none"), true)) {
            IZqActionHandler* actions = nullptr;
            {
                std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
                actions = CustomMenusShared().fActions;
            }
            VZqActionManager::InvokeAction(actions, action);
        }
        return;
    }
    if (newProcess) {
        VZqDatabase_application* database = OpenDatabase();
        if (database == nullptr)
            return;
        VRefPtr<VMethodInfo_resource> info(database->RetainRunnableMethodInfo(method),
                                           VRefPtr<VMethodInfo_resource>::AdoptTag{});
        if (info && info->IsAllowed(nullptr)) {
            ++numprocessauto;
            LaunchMethodTask(method, 0, VString("ML_") + VString(std::to_string(numprocessauto)),
                             kMenuMethodProcessType, kMenuProcessOptions, nullptr);
        }
        return;
    }
    RunMenuMethod(method, inCommand, fromAppMenu);
}

void usemenuselecticon(bool inForce)
{
    VWindow* loopWindow = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
        loopWindow = CustomMenusShared().fLoopWindow;
    }
    std::map<std::string, bool> states;
    if (inForce || (loopWindow != nullptr && GetKeyboardFocusZq() == loopWindow))
        for (const char* name : {"cut", "copy", "paste", "clear", "selectAll", "undo", "redo"})
            states[name] = false;
    if (inForce || (loopWindow != nullptr && GetFrontDocumentZqWindow() == loopWindow))
        for (const char* name : {"cancel", "accept", "nextRecord", "previousRecord", "firstRecord", "lastRecord",
                                 "deleteRecord", "nextPage", "previousPage", "firstPage", "lastPage", "editSubrecord",
                                 "displaySubrecord", "deleteSubrecord", "addSublist", "addSubrecord", "gotoPage",
                                 "automaticSplitter"})
            states[name] = false;
    states["showClipboard"] = true;
    states["design"] = true;
    states["userMode"] = gCanGoUserMode && OKUserMode();
    states["application"] = true;
    VZqDatabase* database = VZqDatabase::GetApplicationDatabase();
    states["msc"] = database != nullptr && database->IsRemote();
    SetMenuZqActionEnableWithArray([&states](const VString& inAction, bool& outEnabled) {
        auto found = states.find(inAction.ToUTF8());
        if (found == states.end())
            return false;
        outEnabled = found->second;
        return true;
    });
}

void usemenu(bool inTestMode, bool inWithSplash)
{
    gCanGoUserMode = true;
    VTaskTreeMenuBar& custom = CurrentBars().fCustom;
    if (custom.GetResID() == 0 && custom.GetTreeMenuRef().IsEmpty()) {
        custom.SetResID(1);
        installmenu(true);
    } else {
        installmenu(false);
    }
    usemenuselecticon(true);
    finuse = false;
    VDBLanguageContext* context = VDBLanguageContext::GetCurrent();
    if (context != nullptr && context->IsAborting())
        context->CancelAbort();
    VWindowStack* stack = CurrentWindowStack();
    if (inWithSplash)
        InstallCustomMenuDialogIfNecessary(stack);
    else if (VWindow* top = TopWindow(stack))
        myHideWindow(top);
    VWindow* loopWindow = TopWindow(stack);
    {
        std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
        CustomMenusShared().fLoopWindow = loopWindow;
    }
    VZqTask* process = GetCurrentZqTask();
    VTask* task = VTask::GetCurrent();
    std::function<bool()> isQuitting;
    {
        std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
        isQuitting = CustomMenusShared().fIsQuitting;
    }
    do {
        SynchronizeCurrentMenuBar();
        VRefPtr<VZqEvent> event(RetainNextZqEvent(GetIdlingPeriodForAllFormsInCurrentProcess()),
                                VRefPtr<VZqEvent>::AdoptTag{});
        if (event) {
            if (VZqCommand* command = event->GetCommand()) {
                switch (command->GetCode()) {
                    case 'DSMD':
                    case 'USMD':
                        finuse = true;
                        break;
                    case 'MENU':
                        choixmenu(command->GetItem(), false, nullptr);
                        break;
                    case 'PREF': {
                        bool fromAppMenu = true;
                        choixmenu(GetMenuPreferences(true), false, &fromAppMenu);
                        break;
                    }
                    case 'QUIT':
                        if (command->GetMenuNumber() == -2) {
                            // The Quit item of the application menu: the custom item bound to "quit".
                            bool fromAppMenu = true;
                            choixmenu(GetMenuQuit(true), inTestMode, &fromAppMenu);
                        } else {
                            quitglobal = true;
                        }
                        break;
                    default: {
                        if (drivesaisie(nullptr, event.Get()))
                            break;   // a form of the process took it
                        std::function<bool(VZqCommand*)> handler;
                        {
                            std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
                            handler = CustomMenusShared().fCommands;
                        }
                        if (handler)
                            handler(command);
                        break;
                    }
                }
            } else {
                // Other events go to the internal dialog palettes, then to the form of their window.
                if (!EventDialZqPalette(event.Get()))
                    drivesaisie(nullptr, event.Get());
            }
        } else {
            usemenuselecticon(false);
            if (process != nullptr)
                if (VZqWorker* worker = process->GetWorker(); worker != nullptr && worker->HasPendingMessage())
                    worker->ExecuteMessages();
            IdleWindows();
        }
        if (finuse)
            break;
    } while ((task == nullptr || !task->IsDying()) && !quitglobal && !(isQuitting && isQuitting()));
    // The request served this loop: the loop of another process (the first process under a bar
    // test) must not end on it.
    finuse = false;

    keepuserwind(loopWindow);
    DeleteCurtuMenus(processid());
    CurrentBars().fCustom.SetResID(0);
    EnableQuitMenu(true);
    EnablePreferencesMenu(true);
    if (loopWindow != nullptr)
        VZqDialog::CloseDialogInWindow(loopWindow);
    std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
    if (CustomMenusShared().fLoopWindow == loopWindow)
        CustomMenusShared().fLoopWindow = nullptr;
}

namespace {

constexpr OsType kCustomMenuWindowKind = 'CUST';
// The splash dialog follows a change of menu bar every second.
constexpr long kSplashTimerTicks = 60;

// The splash dialog of the application mode: the picture of the current bar; its close box ends
// the loop and the menus of its window are the process's custom menus.
class VCustomDialogDelegate : public VObject, public IZqDialogDelegate {
public:
    static void UpdateSplashPicture(VZqDialog* inDialog)
    {
        // The bars carry no picture: the dialog shows none.
        inDialog->SetBool(VString("C_useSplashPicture"), false);
    }

    void DoDialogWillShow(VZqDialog* inDialog) override
    {
        fLastResID = 0;
        inDialog->StartDelegateTimer(kSplashTimerTicks);
    }
    void DoDialogWillClose(VZqDialog* inDialog) override
    {
        inDialog->StopDelegateTimer();
        fLastResID = 0;
    }
    void DoUserCloseWindow(VZqDialog* inDialog) override
    {
        inDialog->Hide();
        finuse = true;
    }
    void DoDialogDestroyed(VZqDialog*) override { delete this; }
    bool DoDialogCanCancel(VZqDialog*) override { return false; }
    bool DoDialogCanValidate(VZqDialog*) override { return false; }
    void DoDialogDelegateTimer(VZqDialog* inDialog) override
    {
        const int32_t resID = CurrentBars().fCustom.GetResID();
        if (resID != 0 && resID != fLastResID) {
            fLastResID = resID;
            UpdateSplashPicture(inDialog);
            inDialog->AskSynchronize();
        }
    }
    bool DoDialogMenuCommand(VZqDialog*, long inMenu, long inItem) override
    {
        choixmenu(int32_t((uint32_t(inMenu) << 16) + uint32_t(inItem)), false, nullptr);
        return true;
    }

private:
    int32_t fLastResID = 0;
};

}  // namespace

void InstallCustomMenuDialogIfNecessary(VWindowStack* inStack)
{
    VWindow* window = TopWindow(inStack);
    if (window == nullptr || GetZFromWindow(window) != nullptr)
        return;
    VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(VString("SPLASH_SCREEN")),
                                     VRefPtr<VZqFormDescription>::AdoptTag{});
    if (!form)
        return;
    SetZqWindowKind(window, kCustomMenuWindowKind);
    VZqDialog* dialog = VZqDialog::Create(form.Get(), new VCustomDialogDelegate);
    if (dialog == nullptr)
        return;
    VCustomDialogDelegate::UpdateSplashPicture(dialog);
    int32_t mode = 0;
    int32_t type = 0;
    uint32_t options = 0;
    VZqDialog::MapWindowKind(VZqDialog::kPlainWindow, 0, true, mode, type, options);
    dialog->AttachWindow(window, mode, type, options);
    dialog->Show();
    dialog->Release();
}

void UpdateCustomMenuDialogSplashPicture(VWindow* inWindow)
{
    if (inWindow == nullptr)
        return;
    VRefPtr<VZqDialog> dialog(VZqDialog::RetainDialogByWindow(inWindow), VRefPtr<VZqDialog>::AdoptTag{});
    if (dialog && GetZqWindowKind(inWindow) == kCustomMenuWindowKind) {
        VCustomDialogDelegate::UpdateSplashPicture(dialog.Get());
        dialog->AskSynchronize();
    }
}

VRect ComputeFirstWindBounds(VZqWindowPlacement& ioPlacement)
{
    ioPlacement.Clear();
    VRect saved;
    VZqDatabase_application* database = OpenDatabase();
    VPreferences* prefs = database != nullptr ? database->GetUserSettings() : nullptr;
    if (prefs != nullptr && IUPrefs::WindowsPos::Get(prefs, VString("main"), saved, nullptr, nullptr, nullptr))
        return saved;
    ioPlacement.SetAlignment(0, 0, 40.0f, 40.0f);
    ioPlacement.SetDefaultWidth(&kUserModeWindowDefaultWidth);
    ioPlacement.SetDefaultHeight(&kUserModeWindowDefaultHeight);
    return VRect();
}

void keepuserwind(VWindow* inWindow)
{
    VZqDatabase_application* database = OpenDatabase();
    VPreferences* prefs = database != nullptr ? database->GetUserSettings() : nullptr;
    if (inWindow == nullptr || prefs == nullptr)
        return;
    IUPrefs::WindowsPos::Set(prefs, VString("main"), GetClientGlobalCoords(inWindow), false, 0, 0);
    prefs->Flush(false);
}

void PlaceApplicationModeWindow(VWindow* inWindow)
{
    if (inWindow == nullptr)
        return;
    VZqWindowPlacement placement;
    const VRect saved = ComputeFirstWindBounds(placement);
    if (saved.GetWidth() <= 0 || saved.GetHeight() <= 0) {
        float width = 0;
        float height = 0;
        if (placement.GetDefaultWidth(width) && placement.GetDefaultHeight(height))
            mySetWindowSize(inWindow, float(int32_t(width)), float(int32_t(height)), false);
        SetWindowPlacement(inWindow, placement.GetHorizontal(), placement.GetVertical(),
                           placement.GetHorizontalOffset(), placement.GetVerticalOffset());
    } else {
        mySetWindowSize(inWindow, float(int32_t(saved.GetWidth())), float(int32_t(saved.GetHeight())), false);
        mySetWindowPos(inWindow, float(saved.GetLeft()), float(saved.GetTop()));
        ConstrainWindowCoordsToScreen(inWindow, true, false);
    }
}

namespace {

class VCustomMenusTaskParams : public VObject, public IRefCountable {
public:
    explicit VCustomMenusTaskParams(int32_t inNumber) : fNumber(inNumber) {}
    int32_t GetNumber() const { return fNumber; }

private:
    int32_t fNumber;
};

}  // namespace

void testMenuWithNumber(int32_t inNumber)
{
    const VString reference = GetTreeMenuRefFromZqID(inNumber);
    if (reference.IsEmpty() || VTreeMenuManager::GetTreeMenuManager()->GetVTreeMenu(reference) == nullptr)
        return;
    if (const int32_t running = GetMenuBarTestProcess(inNumber); running != 0) {
        BringProcessWindowsToFront(running, std::vector<VWindow*>());
        return;
    }
    VString name;
    VZqLocalizationManager* localizer = VZqLocalizationManager::GetApplicationManager();
    if (localizer == nullptr || !localizer->LocalizeStringWithKey(VString("MenuEditorTestTheMenuBar"), name) ||
        name.IsEmpty())
        name = VString("Menu bar test: #");
    const std::u16string text(name.View());
    const size_t sharp = text.find(u'#');
    if (sharp != std::u16string::npos)
        name = VString(text.substr(0, sharp)) + GetDatabaseMenuBarName(inNumber) + VString(text.substr(sharp + 1));
    VRefPtr<VCustomMenusTaskParams> parameter(new VCustomMenusTaskParams(inNumber),
                                              VRefPtr<VCustomMenusTaskParams>::AdoptTag{});
    NewZqTask(&customMenuTask, 0, name, kMenuTestProcessType, kMenuProcessOptions, parameter.Get());
}

int32_t GetMenuBarTestProcess(int32_t inNumber)
{
    std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
    auto found = CustomMenusShared().fTests.find(inNumber);
    return found != CustomMenusShared().fTests.end() ? found->second : 0;
}

void customMenuTask(VZqTask*, IRefCountable* inParameter)
{
    auto* parameter = dynamic_cast<VCustomMenusTaskParams*>(inParameter);
    if (parameter == nullptr)
        return;
    const int32_t number = parameter->GetNumber();
    VTaskTreeMenuBars& bars = CurrentBars();
    bars.fCustom.SetResID(number);
    bars.fExtra.SetResID(0);
    if (VWindow* window = TopWindow(CurrentWindowStack())) {
        PlaceApplicationModeWindow(window);
        myShowAndSelectWindow(window);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
        CustomMenusShared().fTests[number] = processid();
    }
    installmenu(true);
    usemenu(true, true);
    {
        std::lock_guard<std::recursive_mutex> lock(CustomMenusShared().fLock);
        CustomMenusShared().fTests.erase(number);
    }
    SetProcessMenuBar(processid(), nullptr);
    VTreeMenuManager::GetTreeMenuManager()->ForgetProcess(processid());
}
