// The application object as the last receiver of commands and standard actions, the owner of the
// menu-bar states, and the answerer of questions on the current user.
#include "app/core/VZqApplication.h"

#include "app/core/ZqCompilerLibrary.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/VZqDatabase_dialzq.h"
#include "app/database/VZqDataFileHost.h"
#include "app/database/ZqStructureFiles.h"
#include "app/files/ZqDatabasePaths.h"
#include "app/files/ZqFileKinds.h"
#include "app/files/ZqFolders.h"
#include "app/menus/ZqMenuCommands.h"
#include "app/menus/ZqMenuTable.h"
#include "app/menus/ZqWindowMenu.h"
#include "app/processes/ZqProcessHelpers.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/processid.h"
#include "app/startup/ZqDataFileChoice.h"
#include "app/tasks/VZqControllerTask.h"
#include "app/tasks/IZqLoginToken.h"
#include "app/windows/VZqWindowManager.h"
#include "design/ZqAboutBox.h"
#include "design/ZqStructureExport.h"
#include "app/windows/ZqProcessWindows.h"
#include "app/tasks/VZqCommand.h"
#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "dbbinding/security/VSecurityManager.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fenestra/VAlert.h"
#include "platform/fenestra/VClipboardWindow.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFolder.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "trees/VTreeMenu.h"

using namespace qov;

namespace {

// A command whose service this program does not have: the user is told which one, nothing else
// happens. The command counts as handled.
bool TellServiceNotAvailable(const char* inServiceKey)
{
    VString service, text;
    LocalizeZqString(inServiceKey, service);
    LocalizeZqString("ServiceNotAvailable", text);
    FormatLocalizedParameter(text, "service", service);
    VAlert::Show(VString(), text, {VString("OK")}, 1);
    return true;
}

// Shows the application's text of that key with one value set.
void AlertWithValue(const char* inKey, const char* inName, const VString& inValue)
{
    VString text, value(inValue);
    LocalizeZqString(inKey, text);
    FormatLocalizedParameter(text, inName, value);
    VAlert::Show(VString(), text, {VString("OK")}, 1);
}

// Whether the process shows a custom (tree) menu bar that has menus.
bool HasTreeMenuBar(int32_t inProcess)
{
    if (inProcess < 0)
        return false;
    VTreeMenuManager* manager = VTreeMenuManager::GetTreeMenuManager();
    const VTaskTreeMenuBars& bars = manager->GetProcessMenuBars(inProcess);
    if (bars.fCustom.GetResID() == 0 && bars.fCustom.GetTreeMenuRef().IsEmpty())
        return false;
    VTreeMenu* tree = manager->GetVTreeMenu(bars.fCustomShown.GetTreeMenuRef());
    if (tree == nullptr)
        tree = manager->GetVTreeMenu(bars.fCustom.GetTreeMenuRef());
    return tree != nullptr && tree->GetMenuItemCount() > 0;
}

// A file the user chose (adopted), given the extension when it has another.
VRefPtr<VFile> WithExtension(VFile* inChosen, const VString& inExtension)
{
    VRefPtr<VFile> file(inChosen, VRefPtr<VFile>::AdoptTag{});
    if (file && !file->MatchExtension(inExtension)) {
        VString path;
        file->GetPath(path, FPS_POSIX);
        path += ".";
        path += inExtension;
        file = VRefPtr<VFile>(new VFile(path, FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    }
    return file;
}

}  // namespace

// --- Toolbox commands

bool VZqApplication::DoCommandTriggered(const VString& inCommand, sLONG inContext)
{
    if (inCommand.EqualToUSASCIICString("CMD_HELP_PRODUCT")) {
        PostZqCommand(-1, 'HELP', int16_t(inContext), 0);
        return true;
    }
    if (inCommand.EqualToUSASCIICString("CMD_MENU_SELECT")) {
        int16_t menu = 0;
        int32_t item = 0;
        // A custom menu bar's choices go to its own items, through 'MENU'.
        if (HasTreeMenuBar(GetFrontProcessZq(false)))
            PostZqCommand(-1, 'MENU', 0, inContext);
        else if (OsType code = GetZqCommandFromMenuCommand(inContext, menu, item))
            PostZqCommand(-1, code, menu, item);
        else
            PostZqCommand(-1, 'MENU', 0, inContext);
        return true;
    }
    if (inCommand.EqualToUSASCIICString("CMD_QUIT")) {
        PostZqCommand(-1, 'QUIT', int16_t(inContext), 0);
        return true;
    }
    if (inCommand.EqualToUSASCIICString("CMD_ABOUT_PRODUCT")) {
        PostZqCommand(-1, 'fDAb', 0, 0);
        return true;
    }
    if (inCommand.EqualToUSASCIICString("CMD_PREFS_PRODUCT")) {
        PostZqCommand(-1, 'PREF', 0, 0);
        return true;
    }
    return false;
}

// --- Application commands

bool VZqApplication::_Forward(int32_t inProcess, VZqCommand* inCommand)
{
    PostZqCommand(inProcess, inCommand);
    return true;
}

bool VZqApplication::ProcessZqCommand(VZqCommand* inCommand)
{
    if (inCommand == nullptr)
        return false;
    const OsType code = inCommand->GetCode();
    // A command's item travels in its menu field; the item field carries an extra value (the menu
    // command of 'MENU').
    const int32_t item = inCommand->GetMenuNumber();
    const int32_t current = processid();
    VRefPtr<VZqTask> first(VZqTaskManager::Get()->GetTask(kZqFirstProcessNumber), VRefPtr<VZqTask>::AdoptTag{});
    const bool firstExists = first.Get() != nullptr;
    // User-mode commands run in process 1 once the user mode is allowed; process 1 itself hands
    // them to its user mode, which is not part of this program's runs.
    if (IsUserModeCommand(code)) {
        if (current == 1 || !OKUserMode())
            return false;
        return _Forward(1, inCommand);
    }
    // Design commands run in the design process, the first one, while it runs.
    if (IsDesignCommand(code)) {
        if (current == kZqFirstProcessNumber || structprocess == -1)
            return false;
        return _Forward(kZqFirstProcessNumber, inCommand);
    }
    switch (code) {
        case 'QUIT':
            if (firstExists && current != kZqFirstProcessNumber)
                return _Forward(kZqFirstProcessNumber, inCommand);
            if (item == -2)
                ConfirmAndQuit();
            else
                QuitAsynchronously();   // -1, or a restart without parameters, which quits
            return true;
        case 'CLOZ': {
            if (firstExists && current != kZqFirstProcessNumber)
                return _Forward(kZqFirstProcessNumber, inCommand);
            // The database closes by a restart on no database: the next cycle waits for the user
            // to open or make one.
            if (GetOpenDatabase() == nullptr)
                return true;
            VRefPtr<VDatabaseStartupParameters> none(new VDatabaseStartupParameters,
                                                     VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
            RestartAsynchronously(none.Get());
            return true;
        }
        case 'MENU': {
            int16_t translatedItem = 0;
            int32_t extra = 0;
            const OsType translated = GetZqCommandFromMenuCommand(inCommand->GetItem(), translatedItem, extra);
            if (translated == 0)
                return false;
            PostZqCommand(-1, translated, translatedItem, extra);
            return true;
        }
        case 'CLIP':
            if (current != 1) {
                PostZqCommand(1, 'CLIP', 0, 0);
                return true;
            }
            VClipboardWindow::Show();
            return true;
        case 'cALL':
            if (firstExists)
                PostZqCommand(kZqFirstProcessNumber, 'cALP', 0, 0);
            PostZqCommand(1, 'cALP', 0, 0);
            return true;
        case 'cALP':
            // A process closes its windows: this program has neither design windows nor modeless
            // dialogs that close by themselves, so nothing is left open to close here.
            return true;
        case 'PREF':
            return TellServiceNotAvailable("Service_Preferences");
        case 'DBST':
            // Items 0, 1 and 2: the settings of the structure, of the user, of the user's data file.
            if (item < 0 || item > 2 || GetOpenDatabase() == nullptr)
                return true;
            return TellServiceNotAvailable("Service_DatabaseSettings");
        case 'fDAb':
            apple_ausujet();
            return true;
        case 'HELP':
        case 'PHLP':
            return TellServiceNotAvailable("Service_Help");
        case 'ODOC':
            return TellServiceNotAvailable("Service_OnlineDocumentation");
        case 'CDOC':
            return TellServiceNotAvailable("Service_CommandDocumentation");
        case 'OPEN': {
            // The structure the user chooses opens in the next cycle, with its own data file.
            VRefPtr<VFile> structure(SelectStructureFile(), VRefPtr<VFile>::AdoptTag{});
            if (!structure)
                return true;
            VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters,
                                                           VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
            parameters->SetStructurePath(structure->GetPath().GetPath(FPS_POSIX));
            RestartAsynchronously(parameters.Get());
            return true;
        }
        case 'NWDB':
            _CreateDatabaseAndRelaunch(nullptr);
            return true;
        case 'NDXD': {
            // A new database made from a structure definition the user chooses.
            VString prompt;
            LocalizeZqString("SelectStructureDefinition", prompt);
            VRefPtr<VFile> definition(VFileDialog::GetFile({VString("public.xml")}, prompt, VString(), 0),
                                      VRefPtr<VFile>::AdoptTag{});
            if (definition)
                _CreateDatabaseAndRelaunch(definition.Get());
            return true;
        }
        case 'OpDF': {
            // Another existing data file for the open database: the program restarts on it.
            VZqDatabase_application* database = GetOpenDatabase();
            if (database == nullptr || database->IsRemote())
                return true;
            VFile* chosen = nullptr;
            if (SelectDataFile(database->GetStructureFile(), &chosen, true) != 2)
                return true;
            VRefPtr<VFile> data(chosen, VRefPtr<VFile>::AdoptTag{});
            if (data->Exists())
                _RestartWithDataFile(*data, VDatabaseStartupParameters::kDataOpenExisting);
            return true;
        }
        case 'OPNR':
            return TellServiceNotAvailable("Service_RemoteDatabase");
        case 'NwDf': {
            // A new data file for the open database: the program restarts on it, to be created.
            VZqDatabase_application* database = GetOpenDatabase();
            if (database == nullptr || database->IsRemote())
                return true;
            VFile* chosen = nullptr;
            if (CreateDataFile(database->GetStructureFile(), &chosen) != 2)
                return true;
            VRefPtr<VFile> data(chosen, VRefPtr<VFile>::AdoptTag{});
            _RestartWithDataFile(*data, VDatabaseStartupParameters::kDataCreate);
            return true;
        }
        case 'REXP': {
            // The runtime explorer opens in the timer process for item 1 (or without a first
            // process), else in the first process.
            const bool timerProcess = item == 1 || !firstExists;
            const int32_t target = timerProcess ? VZqControllerTask::GetProcessID() : kZqFirstProcessNumber;
            if (target < 0)
                return false;
            if (current != target) {
                VRefPtr<VZqCommand> forwarded(new VZqCommand('REXP', timerProcess ? 1 : item, inCommand->GetItem(),
                                                            inCommand->GetText()),
                                              VRefPtr<VZqCommand>::AdoptTag{});
                return _Forward(target, forwarded.Get());
            }
            return TellServiceNotAvailable("Service_RuntimeExplorer");
        }
        case 'OpMo':
            return TellServiceNotAvailable("Service_Administration");
        case 'DATT':
            // The maintenance window belongs to process 1 (no other process ever opens one here).
            if (current != 1)
                return _Forward(1, inCommand);
            return TellServiceNotAvailable("Service_Maintenance");
        case 'TSAP':
            // The switch to the user mode is not handled in process 1, nor where the user mode is
            // not allowed (OKUserMode), which this program never allows.
            return false;
        case 'WEBS':
        case 'WEBT':
            return TellServiceNotAvailable("Service_WebServer");
        case 'SQLS':
            if (GetOpenDatabase() == nullptr)
                return true;
            return TellServiceNotAvailable("Service_SQLServer");
        case 'WSEL': {
            // A window chosen in the Window menu comes to the front, brought back when collapsed.
            const size_t index = size_t(item - kFirstWindowMenuItem);
            if (item < kFirstWindowMenuItem || index >= gWindowMenuIDs.size() || gWindowMenuIDs[index] == 0)
                return true;
            if (VWindow* window = FindZqWindowByID(gWindowMenuIDs[index])) {
                VWindowMgr::CollapseWindow(window, false);
                mySelectWindow(window, true);
            }
            return true;
        }
        case 'EXPR':
            // Exporting the structure with its pseudo-resources is offered only by an application
            // whose own resources enable it.
            if (ExportPseudoRessourcesEnabled())
                return TellServiceNotAvailable("Service_PseudoResourceExport");
            return true;
        case 'EXDX':
            ExportDBStructureToXMLFile();
            return true;
        case 'EXDH':
            ExportDBStructureToHTMLFile();
            return true;
        case 'FLSH':
            if (VZqDatabase_application* database = GetOpenDatabase())
                database->FlushData(true, false, kFlushReason_Default);
            return true;
        case 'OpRt': {
            // The entries of the Open Recent menu: the local databases, then the remote ones.
            fFavorites.ReloadFavorites();
            const int32_t local = int32_t(fFavorites.GetLocalNames().size());
            VString path;
            if (item <= local ? !fFavorites.GetNthLocalPath(item, path) : !fFavorites.GetNthRemotePath(item - local, path))
                return false;
            OpenRecentDatabase(path, (VWindowMgr::GetModifiers() & KM_OPTION) != 0);
            return true;
        }
        case 'ClRt':
            fFavorites.DeleteLocalFavoriteFiles();
            fFavorites.DeleteRemoteFavoriteFiles();
            fFavorites.ReloadFavorites();
            return true;
        case 'RSIN':
        case 'RSCP': {
            // A restart of the open database in interpreted (1) or compiled (2) mode.
            if (GetOpenDatabase() == nullptr)
                return true;
            VRefPtr<IRefCountable> copy(CloneStartupParametersForRestart(), VRefPtr<IRefCountable>::AdoptTag{});
            if (auto* parameters = dynamic_cast<VDatabaseStartupParameters*>(copy.Get())) {
                parameters->SetStructureOpeningMode(code == 'RSIN' ? 1 : 2);
                RestartAsynchronously(parameters);
            }
            return true;
        }
        case 'WELC':
            return true;
        case 'COMP':
        case 'sALL':
            return false;
        default:
            return _ProcessCoreCommand(inCommand);
    }
}

bool VZqApplication::_ProcessCoreCommand(VZqCommand* inCommand)
{
    switch (inCommand->GetCode()) {
        case 'WAIF':
            myCascadeWindows();
            return true;
        case 'WBAF':
            myCollapseAllWindows(false);
            return true;
        case 'WMIA':
            myCollapseAllWindows(true);
            return true;
        case 'WMIN':
            VWindowMgr::CollapseWindow(GetFrontDocumentZqWindow(), true);
            return true;
        case 'QUIT':
            if (inCommand->GetMenuNumber() == -1)
                QuitAsynchronously();
            else
                ConfirmAndQuit();
            return true;
        case 'StdA':
            return IAH_InvokeAction(inCommand->GetText());
        default:
            return false;
    }
}

bool VZqApplication::ConfirmAndQuit()
{
    VString question;
    LocalizeZqString("SureToQuit", question);
    if (VAlert::Show(VString(), question, {VString("Quit"), VString("Cancel")}, 1) != 1)
        return false;
    QuitAsynchronously();
    return true;
}

// --- Standard actions

bool VZqApplication::IAH_InvokeAction(const VString& inAction)
{
    if (inAction.EqualToUSASCIICString("msc")) {
        VZqDatabase_application* database = GetOpenDatabase();
        if ((database == nullptr || !database->IsRemote()) && IsCurrentUserAdmin())
            TellServiceNotAvailable("Service_Maintenance");
        return true;
    }
    if (inAction.EqualToUSASCIICString("userMode") || inAction.EqualToUSASCIICString("design")) {
        if (gCanGoUserMode) {
            if (OKUserMode())
                PostZqCommand(1, 'DSMD', 0, 0);
            else
                fGlobalQuit = true;   // no mode to switch to: the run ends
        }
        return true;
    }
    if (inAction.EqualToUSASCIICString("databaseSettings")) {
        if (GetOpenDatabase() == nullptr)
            return false;
        return TellServiceNotAvailable("Service_DatabaseSettings");
    }
    if (inAction.EqualToUSASCIICString("quit")) {
        ConfirmAndQuit();
        return true;
    }
    if (inAction.EqualToUSASCIICString("showClipboard")) {
        PostZqCommand(-1, 'CLIP', 0, 0);
        return true;
    }
    return false;
}

void VZqApplication::IAH_GetActionsStatus(VZqActionUIStateCollection& ioStates)
{
    for (const char* action : {"msc", "design", "userMode", "databaseSettings", "quit"})
        ioStates.ResetActionState(VString(action));
    ioStates.SetActionStateEnabled(VString("showClipboard"), true);
}

// --- The current user

const IZqSecurityManager* VZqApplication::GetSecurityManager() const
{
    VZqDatabase_application* database = GetOpenDatabase();
    return database != nullptr && database->GetSecurityManager() != nullptr ? &fOpenDatabaseSecurity : nullptr;
}

bool VZqApplication::OpenDatabaseSecurity::HasFreeAccess() const
{
    VZqDatabase_application* database = fApplication.GetOpenDatabase();
    VSecurityManager* security = database != nullptr ? database->GetSecurityManager() : nullptr;
    return security == nullptr || security->IsFreeAccess();
}

bool VZqApplication::OpenDatabaseSecurity::GetUserName(int32_t inUserID, VString& outName) const
{
    VZqDatabase_application* database = fApplication.GetOpenDatabase();
    VSecurityManager* security = database != nullptr ? database->GetSecurityManager() : nullptr;
    if (security == nullptr) {
        outName = VString();
        return false;
    }
    return security->GetUserNameByID(inUserID, outName);
}

ZqCurrentUser VZqApplication::_CurrentUser(VRefPtr<IRefCountable>& outToken) const
{
    outToken = VRefPtr<IRefCountable>(RetainCurrentLoginToken(), VRefPtr<IRefCountable>::AdoptTag{});
    ZqCurrentUser user;
    user.fToken = dynamic_cast<IZqLoginToken*>(outToken.Get());
    user.fDatabaseOpen = IsDatabaseOpen();
    user.fSecurity = user.fDatabaseOpen ? GetSecurityManager() : nullptr;
    return user;
}

template <class Answer>
Answer VZqApplication::_AskCurrentUser(Answer (ZqCurrentUser::*inQuestion)() const) const
{
    VRefPtr<IRefCountable> token;
    const ZqCurrentUser user = _CurrentUser(token);
    return (user.*inQuestion)();
}

int32_t VZqApplication::GetCurrentUserID() const
{
    return _AskCurrentUser(&ZqCurrentUser::GetUserID);
}

bool VZqApplication::IsCurrentUserDesigner() const
{
    return _AskCurrentUser(&ZqCurrentUser::IsDesigner);
}

bool VZqApplication::IsCurrentUserAdmin() const
{
    return _AskCurrentUser(&ZqCurrentUser::IsAdministrator);
}

int32_t VZqApplication::GetCurrentUserDefaultOwner() const
{
    return _AskCurrentUser(&ZqCurrentUser::GetDefaultOwner);
}

bool VZqApplication::IsCurrentUserInGroup(int32_t inGroup, IZqLoginToken* inToken) const
{
    VRefPtr<IRefCountable> token;
    ZqCurrentUser user = _CurrentUser(token);
    if (inToken != nullptr)
        user.fToken = inToken;
    return user.IsInGroup(inGroup);
}

bool VZqApplication::IsUserOfProcessAdmin(int32_t inProcess) const
{
    VRefPtr<VZqTask> process(VZqTaskManager::Get()->GetTask(inProcess), VRefPtr<VZqTask>::AdoptTag{});
    VRefPtr<IRefCountable> token(process ? process->RetainLoginToken() : nullptr, VRefPtr<IRefCountable>::AdoptTag{});
    const bool open = IsDatabaseOpen();
    return ZqCurrentUser{dynamic_cast<IZqLoginToken*>(token.Get()), open, open ? GetSecurityManager() : nullptr}
        .IsAdministrator();
}

bool VZqApplication::IsUserOfTokenInGroup(IRefCountable* inToken, int32_t inGroup) const
{
    if (inGroup == 0)
        return true;
    auto* token = dynamic_cast<IZqLoginToken*>(inToken);
    if (inToken != nullptr && token == nullptr)
        return false;
    const bool open = IsDatabaseOpen();
    return ZqCurrentUser{token, open, open ? GetSecurityManager() : nullptr}.IsInGroup(inGroup);
}

void VZqApplication::GetCurrentUserName(VString& outName) const
{
    outName = VString();
    const IZqSecurityManager* security = IsDatabaseOpen() ? GetSecurityManager() : nullptr;
    if (security != nullptr)
        security->GetUserName(GetCurrentUserID(), outName);
}

// --- Recent databases

void VZqApplication::OpenRecentDatabase(const VString& inPath, bool inReveal)
{
    VRefPtr<VFile> file(new VFile(inPath, FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    VString extension;
    file->GetExtension(extension);
    VRefPtr<VDatabaseStartupParameters> parameters;
    if (extension.EqualToString(kZqLinkFileExtension, false)) {
        parameters = VRefPtr<VDatabaseStartupParameters>(VDatabaseStartupParameters::CreateFromFile(*file),
                                                         VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    } else if (extension.EqualToString(kZqPackageExtension, false)) {
        // A package holds its structure under its own name.
        VRefPtr<VFolder> package(new VFolder(VFilePath(inPath + VString("/"), FPS_POSIX)), VRefPtr<VFolder>::AdoptTag{});
        VString name;
        package->GetName(name);
        const std::u16string_view full = name.View();
        const VString base(full.substr(0, full.size() - extension.View().size() - 1));
        parameters = VRefPtr<VDatabaseStartupParameters>(new VDatabaseStartupParameters, VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        parameters->SetStructurePath(inPath + VString("/") + base + VString(".") + kZqStructureFileExtension);
    } else if (!extension.IsEmpty()) {
        parameters = VRefPtr<VDatabaseStartupParameters>(new VDatabaseStartupParameters, VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        parameters->SetStructurePath(inPath);
    }
    if (!parameters)
        return;
    if (!parameters->GetStructurePath().IsEmpty()) {
        VRefPtr<VFile> structure(new VFile(parameters->GetStructurePath(), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
        if (!structure->Exists()) {
            VString text;
            LocalizeZqString("Database not found at path...", text);
            VString path = parameters->GetStructurePath();
            FormatLocalizedParameter(text, "basePath", path);
            VAlert::Show(VString(), text, {VString("OK")}, 1);
            return;
        }
    }
    // Without a file manager to show it in, revealing does nothing.
    if (!inReveal)
        RestartAsynchronously(parameters.Get());
}

// --- New databases and the structure's export

void VZqApplication::_RestartWithDataFile(const VFile& inData, sLONG inMode)
{
    VRefPtr<IRefCountable> copy(CloneStartupParametersForRestart(), VRefPtr<IRefCountable>::AdoptTag{});
    if (auto* parameters = dynamic_cast<VDatabaseStartupParameters*>(copy.Get())) {
        parameters->SetDataPath(inData.GetPath().GetPath(FPS_POSIX));
        parameters->SetDataFileOpeningMode(inMode);
        RestartAsynchronously(parameters);
    }
}

bool VZqApplication::_CreateDatabaseAndRelaunch(const VFile* inDefinition)
{
    VString proposed("New Database.");
    proposed += kZqStructureFileExtension;
    VRefPtr<VFile> structure = WithExtension(VFileDialog::PutFile(kZqStructureFileKind, proposed), kZqStructureFileExtension);
    if (!structure)
        return false;
    VString name;
    structure->GetName(name);
    // An existing database is never made over.
    if (structure->Exists()) {
        AlertWithValue("NewDatabase_FileExists", "name", name);
        return false;
    }
    if (!CreateDatabaseStructureFromDefinition(*structure, inDefinition, nullptr, 0, GetPreferences())) {
        if (inDefinition == nullptr)   // a definition's failures were told while it was read
            AlertWithValue("NewDatabase_Failed", "name", name);
        return false;
    }
    VFilePath data(structure->GetPath());
    data.SetFileName(ProposeNewDataFileName(*structure));
    VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters,
                                                   VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    parameters->SetStructurePath(structure->GetPath().GetPath(FPS_POSIX));
    parameters->SetDataPath(data.GetPath(FPS_POSIX));
    parameters->SetDataFileOpeningMode(VDatabaseStartupParameters::kDataCreate);
    RestartAsynchronously(parameters.Get());
    return true;
}

// --- Databases and services

VObject* VZqApplication::GetDatabaseFromID(const VString& inID) const
{
    if (inID.IsEmpty())
        return GetOpenDatabase();
    if (inID.EqualToString(VString("/dialzq"), false))
        return VZqDatabase_dialzq::Get();
    if (VZqDatabase_application* database = GetOpenDatabase())
        for (int32_t i = 1; i <= database->CountComponents(); ++i) {
            VString name;
            database->GetComponent(i)->GetName(name, true);
            if (name.EqualToString(inID, false))
                return database->GetComponent(i);
        }
    return nullptr;
}

namespace {

VError FolderPath(VZqDatabase_application* inDatabase, sLONG inKind, VFilePath& outPath)
{
    VRefPtr<VFolder> folder(inDatabase != nullptr ? RetainZqFolder(inKind, false, inDatabase) : nullptr,
                            VRefPtr<VFolder>::AdoptTag{});
    if (!folder || folder->GetPath().GetPosixUTF8().empty()) {
        const VError err = MAKE_VERROR(FourCC("qov "), 650);
        VErrorBase* error = new VErrorBase(err);
        VErrorTaskContext::GetCurrent().PushError(error);
        error->Release();
        return err;
    }
    outPath = folder->GetPath();
    return VE_OK;
}

}  // namespace

VError VZqApplication::GetDBResourcePath(VFilePath& outPath) const
{
    return FolderPath(GetOpenDatabase(), kZqFolder_DatabaseResources, outPath);
}

VError VZqApplication::GetDatabasePath(VFilePath& outPath) const
{
    return FolderPath(GetOpenDatabase(), kZqFolder_Structure, outPath);
}

VZqCompilerLibrary* VZqApplication::RetainCompilerLibrary() const
{
    VRefPtr<VFolder> components(RetainFolder('NCMP'), VRefPtr<VFolder>::AdoptTag{});
    return VZqCompilerLibrary::RetainLibrary(components.Get());
}
