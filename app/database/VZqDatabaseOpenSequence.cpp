// The open sequence of the application's database: from startup parameters to an open database,
// step by step, each step stopping the opening when it fails; and the shorter opening of a
// structure for the maintenance tools.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/VZqDatabase_dialzq.h"
#include "app/database/ZqLogin.h"
#include "app/database/ZqParameters.h"
#include "app/database/ZqStructureChecks.h"
#include "app/database/ZqStructureFiles.h"
#include "app/dialogs/ZqStandardDialogs.h"
#include "app/files/ZqFileKinds.h"
#include "app/files/ZqFolders.h"
#include "app/prefs/keys/SettingsDevelopperKeys.h"
#include "app/prefs/keys/SettingsServerKeys.h"
#include "app/prefs/settings/VDBSettingsDelegate.h"
#include "app/processes/VZqScheduler.h"
#include "app/tasks/VZqControllerTask.h"
#include "app/tasks/VZqTask.h"
#include "dbbinding/security/VSecurityManager.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageRoot_modeinterp.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "language/interpreter/ErrorDialog.h"
#include "language/interpreter/ZqErrors.h"
#include "maintenance/GenericDataTools.h"
#include "forms/context/VFormList_resource.h"
#include "maintenance/ZqBackupServices.h"
#include "maintenance/ZqStructureConversion.h"
#include "app/files/ZqProgramVersion.h"
#include "forms/actions/VZqActionManager.h"
#include "trees/VTreeMenu.h"
#include "network/ZqNetworkLayer.h"
#include "network/ZqServerConnect.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/values/VUUID.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqTable.h"
#include "app/database/ZqServerAllowDeny.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "app/files/ZqDatabasePaths.h"
#include "app/files/ZqFolders.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/logging/VLog4jMsgFileLogger.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/markon/localization/VLocalizationManager.h"
#include "platform/markon/prefs/VPreferences.h"
#include "resources/legacy/LegacyBridges.h"
#include "resources/localization/VResourceChain.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"
#include "resources/resman/ResTypes.h"

using namespace qov;

std::atomic<uint8_t> application{0};

VDBZqTableProxy* wFindRootTable(VDBZqTableProxy* table)
{
    if (table == nullptr || application.load() == 0)
        return nullptr;
    while (table->GetParent() != nullptr)
        table = table->GetParent();
    return table;
}

void reloadparam()
{
    VZqDatabase* database = VZqDatabase::GetApplicationDatabase();
    if (database != nullptr && application.load() != 0)
        database->ReloadParam();
}
std::atomic<int16_t> titleheight{0};

namespace {

// The error the opening adds when no step said why it failed.
constexpr int16_t kErrDatabaseNotOpened = -10509;
// What the maintenance tools' log gets for a failing step: its code and sub-code.
constexpr sLONG kToolsOpeningError = 8011;
constexpr sLONG kToolsStepFailed = 11;
constexpr sLONG kToolsDuplicateInReadOnly = 29;
constexpr sLONG kToolsUnexpectedDuplicate = 30;
constexpr sLONG kToolsExpectedDuplicate = 31;
// The data step's codes: the user chose to go on without the data file (silent), a cancel.
constexpr int16_t kDataStepSilent = 4;
constexpr int16_t kUserCancel = -128;
// The opening went through without a user logged into the process.
constexpr int16_t kNoLoginToken = 3;
// The question asked before a read-only structure is used, the compiled-code alert.
constexpr long kReadOnlyQuestionList = 1017;
constexpr long kReadOnlyQuestionItem = 39;
constexpr long kCompiledCodeMissingList = 164;
constexpr long kCompiledCodeMissingItem = 7;
constexpr OsType kCompiledCodeType = FourCC("IX86");
constexpr OsType kObjectMethodsType = FourCC("CCZq");
constexpr OsType kFormsType = FourCC("FOZq");
// A structure's own legacy resource file is beside it with this extension.
const VString kStructureResourceExtension("RSR");
const VString kCatalogExtension("ZqCatalog");
constexpr OsType kMenuBarType = FourCC("BAZq");
constexpr OsType kMenuType = FourCC("MENZ");
const VString kShareDialZqResourcesFile("use_zq_resources");
const VString kCompatibilityResourceFile("Compatibility.rsrc");

std::mutex sRestartQueryLock;
std::function<bool()>& RestartPendingQuery()
{
    static std::function<bool()> query;
    return query;
}

std::mutex sChoiceListsLock;
VZqDatabase_application::ChoiceListsMaker& InstalledChoiceListsMaker()
{
    static VZqDatabase_application::ChoiceListsMaker maker;
    return maker;
}

VRefPtr<VFolder> OwnedFolder(VFolder* inFolder)
{
    return VRefPtr<VFolder>(inFolder, VRefPtr<VFolder>::AdoptTag{});
}

VRefPtr<VFile> OwnedFile(VFile* inFile)
{
    return VRefPtr<VFile>(inFile, VRefPtr<VFile>::AdoptTag{});
}

// A resource type as four characters, or in hexadecimal when one of them is a zero character.
VString ResourceTypeText(OsType inType)
{
    char text[5] = {char(inType >> 24), char(inType >> 16), char(inType >> 8), char(inType), 0};
    if (std::memchr(text, 0, 4) != nullptr) {
        char hex[16];
        std::snprintf(hex, sizeof(hex), "0x%08X", unsigned(inType));
        return VString(hex);
    }
    return VString(std::string(text, 4));
}

// Lets the current process go of the contexts it got from a database that failed to open.
void ForgetProcessContexts(VZqDatabase_application& inDatabase)
{
    if (curtu != nullptr)
        inDatabase.DeInit_LanguageContexts(curtu);
}

}  // namespace

sLONG GetStructureOpenFlags(const VDatabaseStartupParameters* parameters, const VFile& structureFile, bool forTools)
{
    sLONG flags = 2;
    if (!forTools && parameters != nullptr && parameters->GetStructureConversionMode() == 2)
        flags = 0x22;
    if (structureFile.MatchExtension(kCatalogExtension))
        flags |= 0x180;
    return flags;
}

void VZqDatabase_application::SetChoiceListsMaker(ChoiceListsMaker maker)
{
    std::lock_guard<std::mutex> lock(sChoiceListsLock);
    InstalledChoiceListsMaker() = std::move(maker);
}

void VZqDatabase_application::SetRestartPendingQuery(std::function<bool()> query)
{
    std::lock_guard<std::mutex> lock(sRestartQueryLock);
    RestartPendingQuery() = std::move(query);
}

bool VZqDatabase_application::IsRestartPending()
{
    std::function<bool()> query;
    {
        std::lock_guard<std::mutex> lock(sRestartQueryLock);
        query = RestartPendingQuery();
    }
    return query && query();
}

bool VZqDatabase_application::IsBackupRunning() const { return VBackupScheduler::IsBackupRunning(); }

const VTime& VZqDatabase_application::GetOpeningTime() const
{
    static const VTime sNone;
    return fOpeningTime ? *fOpeningTime : sNone;
}

VZqDatabase_application::VZqDatabase_application(VDatabaseStartupParameters* parameters, bool converted, bool remote)
    : fConverted(converted), fRemote(remote)
{
    SetStartupParameters(parameters);
    if (parameters != nullptr && !parameters->GetStructurePath().IsEmpty()) {
        // Named from the start, so that every step (and its errors) can say which database opens.
        VRefPtr<VFile> structure = OwnedFile(new VFile(parameters->GetStructurePath(), FPS_POSIX));
        VString name;
        if (!GetPackageDatabaseName(*structure, name))
            structure->GetNameWithoutExtension(name);
        fName = name;
    }
}

// --- Entry points

VZqDatabase_application* VZqDatabase_application::Open(VDatabaseStartupParameters* parameters, bool converted,
                                                       bool displayErrors)
{
    const bool remote = parameters != nullptr && !parameters->GetServerName().IsEmpty();
    return _RunOpen(new VZqDatabase_application(parameters, remote ? false : converted, remote), displayErrors);
}

VZqDatabase_application* VZqDatabase_application::_RunOpen(VZqDatabase_application* database, bool displayErrors)
{
    database->SetOpenStatus(kOpenStatus_Opening);
    SetApplicationDatabase(database);
    if (database->_Open()) {
        database->SetOpenStatus(kOpenStatus_Open);
    } else {
        ForgetProcessContexts(*database);
        database->CloseAndDeleteSharedConnection();
        if (GetApplicationDatabase() == database)
            SetApplicationDatabase(nullptr);
        database->Release();
        database = nullptr;
    }
    if (displayErrors)
        DisplayErrorDialog(nullptr);
    return database;
}

VZqDatabase_application* VZqDatabase_application::OpenForTools(VDatabaseStartupParameters* parameters,
                                                               GenericDataTools* tools)
{
    return _RunOpenForTools(new VZqDatabase_application(parameters, false, false), tools);
}

VZqDatabase_application* VZqDatabase_application::_RunOpenForTools(VZqDatabase_application* database,
                                                                   GenericDataTools* tools)
{
    // Nothing is shown and nothing is kept: the tools' log tells what failed.
    StErrorContextInstaller silent(false, true);
    database->SetOpenStatus(kOpenStatus_Opening);
    database->SetOpenedForTools(true);
    if (database->_OpenForTools(tools)) {
        database->SetOpenStatus(kOpenStatus_Open);
        return database;
    }
    database->Release();
    return nullptr;
}

// --- The sequence for use

bool VZqDatabase_application::_Open()
{
    bool ok = true;
    auto step = [&ok](bool inResult) {
        if (!inResult) {
            ok = false;
            application.store(0);
        }
        return ok;
    };
    KillUtilityTask();
    // Structure, resources, parameters record and settings.
    step(fRemote ? _OpenDBZq_remote() : _OpenDBZq_locally(nullptr));
    if (ok) {
        _Init_Logger();
        step(_Init_ResourceChain()) && step(_Init_Param()) && step(_Init_Settings()) && step(_Init_UserPrefs()) &&
            step(_Init_SecurityManager());
    }
    if (ok) {
        _Init_Localization_Manager();
        step(_Init_Constants(false)) && step(_CheckStructureVersion());
    }
    if (ok) {
        erreure.store(0);
        step(_Init_Login());
    }
    // Tables, methods and database methods.
    if (ok)
        step(_Init_CritHandles()) && step(_Init_MethodList()) && step(_Init_Filters()) &&
            step(_Init_DatabaseMethods());
    if (ok)
        _ListenToFilterChanges();
    if (ok)
        _CheckDatabaseName();
    if (ok)
        step(_Init_CompiledModeAndLogin());
    // The data file (a remote database has none here), then what needs it.
    if (ok && !fRemote) {
        const int16_t result = _OpenDatafile(fStartupParameters);
        erreure.store(result);
        step(result == 0);
    }
    if (ok)
        step(_Init_FileSystems()) && step(_Init_PostDataOpened()) && step(_Init_RegisterProjectMethodPatches());

    if (application.load() == 0) {
        // Each failing step said why; only a silent failure gets the generic error, unless the
        // user cancelled or a restart speaks for itself.
        const int16_t error = erreure.load();
        VErrorContext* errors = VErrorTaskContext::GetCurrent().GetLastContext();
        if ((errors == nullptr || errors->IsEmpty()) && error != kUserCancel && error != 10 &&
            !VZqDatabase_application::IsRestartPending()) {
            auto* generic = new VErrorZq_generic(kErrDatabaseNotOpened);
            generic->SetParameter("database_name", fName);
            ThrowErrorAndReleaseNoDisplay(generic);
        }
        return false;
    }
    if (fSecurityManager != nullptr)
        fSecurityManager->UpdateVersion();
    _ConvertV5Forms();
    _CheckRepairFormID();
    fOpeningTime.reset(new VTime(VTime::Now()));
    _ListenToSettingsChanges();
    return true;
}

bool VZqDatabase_application::_Init_PostDataOpened()
{
    erreure.store(0);
    titleheight.store(fParam != nullptr && GetHandleSize(fParam) > 64 && (*fParam)[64] != 0 ? 50 : 0);
    if (VZqScheduler::sInstance != nullptr) {
        sWORD first = 0, second = 0, third = 0;
        LoadSchedulerValues(-1, first, second, third, fEffectiveSettings);
        VZqScheduler::sInstance->SetSettings(first, second, third);
    }
    application.store(1);
    const bool compiled = fCompiledMode && !fConverted &&
                          (fStartupParameters == nullptr || !fStartupParameters->GetOpenPrimaryKeyAssistant());
    if (!_Init_LanguageRuntime(compiled))
        return false;
    _Init_Menus();
    // Choice lists that cannot be made do not stop this opening.
    _Init_ChoiceLists();
    if (!_Init_LoadPlugins() || !_Init_Components())
        return false;
    // The first process gets its contexts in the database now; opened from no process (the tools,
    // a test), the process that first runs a method gets them.
    if (curtu != nullptr && !Init_LanguageContexts(curtu))
        return false;
    _Init_Late(fStartupParameters != nullptr && fStartupParameters->GetCreateStructureFile());
    if (!fRemote && fStructureFile != nullptr)
        vOriridLoadPref(fStructureFile->GetPath().GetPath(FPS_SYSTEM),
                        fDataFile != nullptr ? fDataFile->GetPath().GetPath(FPS_SYSTEM) : VString(), false);
    _Signaled_SettingsHaveChanged();
    return true;
}

// --- The sequence for the maintenance tools

bool VZqDatabase_application::_OpenForTools(GenericDataTools* tools)
{
    auto failed = [tools](const char* inStep) {
        if (tools != nullptr)
            tools->ReportError(kToolsOpeningError, kToolsStepFailed, VString(inStep));
        return false;
    };
    if (!_OpenDBZq_locally(tools))
        return failed("OpenDBZq");
    if (!_Init_Param())
        return failed("Init_Param");
    if (!_Init_ResourceChain())
        return failed("Init_ResourceChain");
    if (!_Init_Settings())
        return failed("_Init_Settings");
    if (!_Init_SecurityManager())
        return failed("Init_SecurityManager");
    _Init_Localization_Manager();
    if (!_Init_CritHandles())
        return failed("Init_CritHandles");
    if (!_Init_MethodList())
        return failed("Init_MethodList");
    if (!_Init_Filters())
        return failed("Init_Filters");
    if (!_Init_DatabaseMethods())
        return failed("Init_DatabaseMethods");
    if (!_Init_LanguageRuntime(false))
        return failed("Init_LanguageRuntime");
    _Init_Menus();
    if (!_Init_ChoiceLists())
        return failed("Init_Lists");
    fSecurityManager->UpdateVersion();
    return true;
}

namespace {

// A menu of the default bar, known by its distant id and name: its items, each with its standard
// action and its shortcut key (none for an empty key); "(-" is a separator.
struct DefaultMenuItem {
    const char* fTitle;
    const char* fAction;
    const char* fKey;
};
VTreeMenu* NewDefaultMenu(int32_t inDistantID, const char* inDistantName, std::initializer_list<DefaultMenuItem> inItems)
{
    auto* menu = new VTreeMenu;
    menu->SetMenuDistantID(inDistantID);
    menu->SetMenuDistantName(VString(inDistantName));
    for (const DefaultMenuItem& entry : inItems) {
        VRefPtr<VTreeMenuItem> item(new VTreeMenuItem(VString(entry.fTitle), VString(entry.fAction != nullptr ? entry.fAction : "none")),
                                    VRefPtr<VTreeMenuItem>::AdoptTag{});
        item->SetMenuItemKey(VString(entry.fKey));
        menu->AddMenuItem(item.Get());
    }
    return menu;
}

}  // namespace

bool VZqDatabase_application::_Init_Menus()
{
    CPseudoResContainer* container = fMethods != nullptr ? fMethods->GetResourceManager()->GetDBRes() : nullptr;
    if (container == nullptr || !fMenuBars.empty())
        return true;
    if (container->CountRes(kMenuBarType) > 0) {
        ReloadMenus();
        return true;
    }
    // Bar 1, its menus File, Edit and Mode (stored as menus 32001 to 32003).
    constexpr int32_t kBarNumber = 1;
    using namespace VZqActionNames;
    const std::pair<const char*, VRefPtr<VTreeMenu>> menus[] = {
            {":xliff:CommonMenuFile",
             VRefPtr<VTreeMenu>(NewDefaultMenu(32001, ":xliff:CommonMenuFile", {{":xliff:CommonMenuItemQuit", quit, "Q"}}),
                                VRefPtr<VTreeMenu>::AdoptTag{})},
            {":xliff:CommonMenuEdit",
             VRefPtr<VTreeMenu>(NewDefaultMenu(32002, ":xliff:CommonMenuEdit",
                                               {{":xliff:CommonMenuItemUndo", undo, "Z"},
                                                {"(-", nullptr, ""},
                                                {":xliff:CommonMenuItemCut", cut, "X"},
                                                {":xliff:CommonMenuItemCopy", copy, "C"},
                                                {":xliff:CommonMenuItemPaste", paste, "V"},
                                                {":xliff:CommonMenuItemClear", clear, ""},
                                                {":xliff:CommonMenuItemSelectAll", selectAll, "A"},
                                                {"(-", nullptr, ""},
                                                {":xliff:CommonMenuItemShowClipboard", showClipboard, ""}}),
                                VRefPtr<VTreeMenu>::AdoptTag{})},
            {":xliff:CommonMenuMode",
             VRefPtr<VTreeMenu>(NewDefaultMenu(32003, ":xliff:CommonMenuMode", {{":xliff:CommonMenuItemDesign", design, ""}}),
                                VRefPtr<VTreeMenu>::AdoptTag{})},
    };
    VRefPtr<VTreeMenu> bar(new VTreeMenu, VRefPtr<VTreeMenu>::AdoptTag{});
    bar->SetZqID(kBarNumber);
    bar->SetResourceID(kBarNumber);
    for (const auto& [title, menu] : menus) {
        VRefPtr<VTreeMenuItem> item(new VTreeMenuItem(VString(title)), VRefPtr<VTreeMenuItem>::AdoptTag{});
        item->SetDistantMenuID(menu->GetMenuDistantID());
        item->SetSubMenu(menu.Get());
        bar->AddMenuItem(item.Get());
    }
    VString name;
    LocalizeZqString("MenuEditorNewBar", name);
    name += VString("1");
    // The bar is the structure's from now on; a structure that cannot keep it is served the bar
    // for this session.
    bool stored = !container->IsReadOnly();
    std::vector<uint8_t> bytes;
    for (const auto& [title, menu] : menus)
        stored = stored && menu->SaveToStream(bytes) &&
                 container->AddResData(bytes.data(), sLONG(bytes.size()), kMenuType, menu->GetMenuDistantID(), nullptr,
                                       nullptr, true) == kResOK;
    stored = stored && bar->SaveToStream(bytes) &&
             container->AddResData(bytes.data(), sLONG(bytes.size()), kMenuBarType, kBarNumber, nullptr, nullptr,
                                   true) == kResOK &&
             container->SetResName(kMenuBarType, kBarNumber, name) == kResOK;
    if (stored) {
        ReloadMenus();
        return true;
    }
    VString reference;
    GetName(reference);
    reference += VString("/MenuBar/") + VString(std::to_string(kBarNumber));
    VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(reference, bar.Get());
    fMenuBars.push_back({kBarNumber, name, reference});
    return true;
}

void VZqDatabase_application::ReloadMenus()
{
    CPseudoResContainer* container = fMethods != nullptr ? fMethods->GetResourceManager()->GetDBRes() : nullptr;
    std::vector<sLONG> barIDs;
    if (container == nullptr || container->GetResIDList(kMenuBarType, barIDs) != kResOK || barIDs.empty())
        return;
    // A stored tree, null when the resource holds none.
    auto readTree = [container](OsType inType, sLONG inID) -> VRefPtr<VTreeMenu> {
        VBlobWithPtr blob;
        if (container->GetResBlob(inType, inID, true, blob, nullptr) != kResOK || blob.IsEmpty())
            return nullptr;
        return VRefPtr<VTreeMenu>(VTreeMenu::NewFromStream(blob.GetDataPtr(), blob.GetSize()),
                                  VRefPtr<VTreeMenu>::AdoptTag{});
    };
    std::map<int32_t, VRefPtr<VTreeMenu>> menus;
    std::vector<sLONG> menuIDs;
    container->GetResIDList(kMenuType, menuIDs);
    for (sLONG id : menuIDs)
        if (VRefPtr<VTreeMenu> menu = readTree(kMenuType, id))
            menus[id] = menu;
    // Items that stand for a stored menu show it.
    auto link = [&menus](VTreeMenu* inTree) {
        for (int32_t position = 1; position <= inTree->GetMenuItemCount(); ++position) {
            VRefPtr<VTreeMenuItem> item(inTree->GetMenuItemAt(position), VRefPtr<VTreeMenuItem>::AdoptTag{});
            auto found = menus.find(item->GetDistantMenuID());
            if (item->GetDistantMenuID() != 0 && found != menus.end() && found->second.Get() != inTree)
                item->SetSubMenu(found->second.Get());
        }
    };
    for (auto& [id, menu] : menus)
        link(menu.Get());
    for (const MenuBar& bar : fMenuBars)
        VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(bar.fTreeMenuRef, nullptr);
    fMenuBars.clear();
    for (sLONG id : barIDs) {
        VRefPtr<VTreeMenu> bar = readTree(kMenuBarType, id);
        if (!bar)
            continue;
        link(bar.Get());
        VString name, reference;
        container->GetResName(kMenuBarType, id, name);
        GetName(reference);
        reference += VString("/MenuBar/") + VString(std::to_string(bar->GetZqID()));
        VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(reference, bar.Get());
        fMenuBars.push_back({bar->GetZqID(), name, reference});
    }
    std::sort(fMenuBars.begin(), fMenuBars.end(),
              [](const MenuBar& inA, const MenuBar& inB) { return inA.fNumber < inB.fNumber; });
}

bool VZqDatabase_application::_Init_ChoiceLists()
{
    ChoiceListsMaker maker;
    {
        std::lock_guard<std::mutex> lock(sChoiceListsLock);
        maker = InstalledChoiceListsMaker();
    }
    if (!maker)
        return true;
    ReleaseRefCountable(&fChoiceLists);
    fChoiceLists = maker(*this);
    return fChoiceLists != nullptr;
}

// --- Structure

bool VZqDatabase_application::_OpenDBZq_locally(GenericDataTools* tools)
{
    if (fStartupParameters == nullptr || fStartupParameters->GetStructurePath().IsEmpty())
        return false;
    VRefPtr<VFile> structure = OwnedFile(new VFile(fStartupParameters->GetStructurePath(), FPS_POSIX));
    const sLONG flags = GetStructureOpenFlags(fStartupParameters, *structure, fOpenedForTools);
    if (fManager == nullptr)
        fManager = CDBZqManager::RetainManager(nullptr);
    if (fManager == nullptr)
        return false;
    auto* verify = dynamic_cast<IVerifyDataTools*>(tools);
    CDBZqBase* base = nullptr;
    if (!(fOpenedForTools && verify != nullptr && !verify->OpenStructReadWrite())) {
        // A structure another program writes, a foreign or a protected file: the read-only
        // attempt below tells.
        StErrorContextInstaller filtered({VE_DBZQ_FILE_BUSY, VE_DBZQ_NOT_AN_ENGINE_FILE, VE_DBZQ_CANNOT_OPEN_FILE}, true);
        base = fManager->OpenBase(*structure, flags, true, nullptr);
        filtered.Flush();
    }
    fStructureWritable = base != nullptr;
    if (base == nullptr)
        base = fManager->OpenBase(*structure, flags, false, nullptr);
    if (base == nullptr)
        return false;
    fBase = base;
    fStructureStamp = fBase->GetStructureStamp();
    _InstallTriggerCaller();
    fMethods = VZqDatabaseMethods::Open(*structure, fBase, !fStructureWritable, fName, WithUnicodeLanguage());
    CPseudoResContainer* container = fMethods != nullptr ? fMethods->GetResourceManager()->GetDBRes() : nullptr;
    if (container == nullptr)
        return false;
    if (fOpenedForTools && !_CheckResourceDuplicates(static_cast<CPseudoResDBZq*>(container), tools))
        return false;
    if (!container->IsReadOnly() && !fOpenedForTools && container->CountRes() <= 1 && !SetNewBasePrefs(container))
        return false;
    if (!fStructureWritable && !fOpenedForTools) {
        VRefPtr<VDBSettingsDelegate> delegate(new VDBSettingsDelegate(container), VRefPtr<VDBSettingsDelegate>::AdoptTag{});
        VRefPtr<VPreferences> settings(VPreferences::Create(delegate.Get(), nullptr), VRefPtr<VPreferences>::AdoptTag{});
        const bool allowed = settings && settings->HasAttribute(SettingsDevelopper::allow_read_only_structure, true) &&
                             settings->GetValue(SettingsDevelopper::allow_read_only_structure);
        VString question;
        if (!allowed && !daccord(nullptr, LocalizeZqString(kReadOnlyQuestionList, kReadOnlyQuestionItem, question))) {
            fMethods.reset();
            _RemoveTriggerCaller();
            fBase->Close();
            fBase->Release();
            fBase = nullptr;
            return false;
        }
    }
    CopyRefCountable(&fStructureFile, structure.Get());
    return true;
}

bool VZqDatabase_application::_CheckResourceDuplicates(CPseudoResDBZq* container, GenericDataTools* tools)
{
    const std::set<OsType> expected = {kObjectMethodsType, kFormsType};
    std::vector<std::pair<OsType, sLONG>> duplicates;
    container->CheckDuplicateResources(expected, duplicates);
    for (const auto& [type, id] : duplicates) {
        const VString typeText = ResourceTypeText(type);
        const VString idText(std::to_string(id));
        if (container->IsReadOnly()) {
            if (tools != nullptr)
                tools->ReportError(kToolsOpeningError, kToolsDuplicateInReadOnly, typeText, idText);
            return false;
        }
        if (tools != nullptr)
            tools->ReportWarning(kToolsOpeningError, expected.count(type) != 0 ? kToolsExpectedDuplicate : kToolsUnexpectedDuplicate,
                                 typeText, idText);
    }
    return true;
}

bool VZqDatabase_application::_Init_Logger()
{
    VRefPtr<VFolder> logs = OwnedFolder(RetainZqFolder(kZqFolder_Logs, true, this));
    if (logs) {
        VString name;
        GetName(name, true);
        ReleaseRefCountable(&fMessageFileLogger);
        fMessageFileLogger = new VLog4jMsgFileLogger(logs->GetPath(), name);
    }
    return true;
}

bool VZqDatabase_application::_Init_ResourceChain()
{
    ReleaseRefCountable(&fResourceChain);
    fSharesDialZqResources = false;
    VRefPtr<VFolder> resources = OwnedFolder(RetainZqFolder(kZqFolder_DatabaseResources, false, this));
    VZqDatabase_dialzq* dialogs = VZqDatabase_dialzq::Get();
    if (resources && dialogs != nullptr && dialogs->GetResourceChain() != nullptr &&
        OwnedFile(new VFile(*resources, kShareDialZqResourcesFile))->Exists()) {
        fResourceChain = RetainRefCountable(dialogs->GetResourceChain());
        fSharesDialZqResources = true;
        return true;
    }
    fResourceChain = new VResourceChain;
    _OpenZqSharedResource();
    if (fStructureFile == nullptr)
        return true;
    VFilePath path = fStructureFile->GetPath();
    path.SetExtension(kStructureResourceExtension);
    VRefPtr<VFile> own = OwnedFile(new VFile(path));
    if (!own->Exists())
        return true;
    int16_t fileRef = -1;
    bool alreadyOpen = false;
    if (OpenVFileResourceFork(own.Get(), fsRdWrPerm, &fileRef, &alreadyOpen) != 0 || fileRef == -1)
        return false;
    fResourceChain->AddRef(fileRef, !alreadyOpen);
    return true;
}

void VZqDatabase_application::_OpenZqSharedResource()
{
    VRefPtr<VFolder> application = OwnedFolder(RetainZqFolder(kZqFolder_ApplicationResourcesExisting, false, nullptr));
    VZqLocalizationManager* texts = VZqLocalizationManager::GetApplicationManager();
    if (!application || fResourceChain == nullptr)
        return;
    std::vector<VRefPtr<VFolder>> folders;
    VLocalizationManager::GetLocalizationFoldersWithDialect(texts != nullptr ? texts->GetDialect() : kFallbackDialect,
                                                             application.Get(), folders);
    for (const auto& folder : folders) {
        VRefPtr<VFile> file = OwnedFile(new VFile(*folder, kCompatibilityResourceFile));
        int16_t fileRef = -1;
        bool alreadyOpen = false;
        if (file->Exists() && OpenVFileResourceFork(file.Get(), fsRdPerm, &fileRef, &alreadyOpen) == 0 && fileRef != -1)
            fResourceChain->AddRef(fileRef, !alreadyOpen);
    }
}

bool VZqDatabase_application::_Init_Param()
{
    CPseudoResManager* resources = fMethods != nullptr ? fMethods->GetResourceManager() : nullptr;
    CPseudoResContainer* container = resources != nullptr ? resources->GetDBRes() : nullptr;
    if (container == nullptr)
        return false;
    fParam = nullptr;
    sWORD err = 0;
    Handle record = container->GetRes(ZqParam::kType, 0, &err);
    bool placeholder = false;
    if (record == nullptr && !container->FindID(ZqParam::kType, 1)) {
        // A structure made before it had a parameters record (neither the record nor a previous
        // version): it gets the record a new structure starts with, written when it can be.
        const std::vector<uBYTE> initial = MakeDefaultParamRecord();
        if (!container->IsReadOnly()) {
            container->AddResData(initial.data(), sLONG(initial.size()), ZqParam::kType, 0, nullptr, nullptr, true);
            record = container->GetRes(ZqParam::kType, 0, &err);
        } else if ((record = container->GetRes(ZqParam::kType, 0, &err)) == nullptr) {
            record = nouvhandle(sLONG(initial.size()));
            if (record != nullptr) {
                std::memcpy(*record, initial.data(), initial.size());
                fOwnedParam = record;
            }
        }
    } else if (record == nullptr) {
        // The record is missing but its previous version is there: an empty record stands for it
        // while the user is asked whether to repair it from that version.
        const uBYTE none = 0;
        if (!container->IsReadOnly() && container->AddResData(&none, 0, ZqParam::kType, 0, nullptr, nullptr, true) == 0) {
            record = container->GetRes(ZqParam::kType, 0, &err);
            placeholder = record != nullptr;
        }
    }
    if (record == nullptr)
        return false;
    VZqParameters parameters(resources, fBase, !container->IsReadOnly());
    if (!parameters._CheckPRZq(record)) {
        if (placeholder)
            container->RemoveResource(ZqParam::kType, 0);
        return false;
    }
    fParam = record;
    return true;
}

void VZqDatabase_application::ReloadParam()
{
    if (!fStructureWritable || !fMethods)
        return;
    VZqParameters parameters(fMethods->GetResourceManager(), fBase, fStructureWritable);
    parameters.ReloadParam();
    if (parameters.GetParam() != nullptr)
        fParam = parameters.GetParam();
}

// --- Structure version

namespace {

constexpr OsType kVersionRangeType = FourCC("VEZq");
constexpr int16_t kVersionRangeID = 128;
constexpr int32_t kVersionAlertList = 400, kVersionAlertItem = 10;

// The open structure as its version conversion sees it, over the record of a granted edit.
class StructureToConvert : public IZqStructureConversionHost {
public:
    StructureToConvert(VZqParameters& inParameters, Handle inRecord, CPseudoResManager* inResources, bool inRemote,
                       VPreferences* inSettings)
        : fParameters(inParameters), fRecord(inRecord), fResources(inResources), fRemote(inRemote), fSettings(inSettings)
    {
    }
    bool IsRemote() const override { return fRemote; }
    int32_t GetDatabaseType() const override { return fParameters.GetType(nullptr); }
    CPseudoResManager* GetStructureResources() const override { return fResources; }
    int32_t GetStructureVersion() const override { return ZqParam::GetVersion(fRecord); }
    void SetStructureVersion(int32_t inVersion) override { ZqParam::SetVersion(fRecord, inVersion); }
    void InvalidateCompiledCode() override { fParameters.InvalidateCompiledCode(); }
    int32_t GetSecondaryStructureVersion() const override { return ZqParam::GetSecondaryVersion(fRecord); }
    VPreferences* GetStructureSettings() const override { return fSettings; }

private:
    VZqParameters& fParameters;
    Handle fRecord;
    CPseudoResManager* fResources;
    bool fRemote;
    VPreferences* fSettings;
};

}  // namespace

bool VZqDatabase_application::_CheckStructureVersion()
{
    if (fRemote)
        return true;
    if (fResourceChain != nullptr) {
        Handle range = fResourceChain->GetResource(kVersionRangeType, kVersionRangeID);
        if (range != nullptr && GetHandleSize(range) >= 4) {
            uint16_t lowest = 0, highest = 0;
            std::memcpy(&lowest, *range, 2);
            std::memcpy(&highest, *range + 2, 2);
            if (progvers < lowest || progvers > highest) {
                VString text;
                LocalizeZqString(kVersionAlertList, kVersionAlertItem, text);
                attention(text, nullptr, false);
                return false;
            }
        }
    }
    if (fParam == nullptr || ZqParam::GetVersion(fParam) == kZqCurrentStructureVersion || fMethods == nullptr)
        return true;
    CPseudoResManager* resources = fMethods->GetResourceManager();
    VZqParameters parameters(resources, fBase, fStructureWritable);
    StParamEdit edit(&parameters, 1, nullptr);
    if (!edit.IsGranted() || edit.GetRecord() == nullptr) {
        edit.Flush(false);
        return true;
    }
    StructureToConvert structure(parameters, edit.GetRecord(), resources, fRemote, fStructureSettings);
    const int32_t mode = fStartupParameters != nullptr ? fStartupParameters->GetStructureConversionMode() : 0;
    const bool converted = ConvertStructureFromV11(structure, mode);
    edit.Flush(converted);
    if (converted)
        fParam = edit.GetRecord();
    return converted;
}

// --- Tables and methods

bool VZqDatabase_application::_Init_CritHandles()
{
    if (fBase == nullptr)
        return false;
    const int32_t count = fBase->CountTables();
    std::vector<bool> exists(size_t(count) + 1, false);
    for (int32_t n = 1; n <= count; ++n) {
        if (CDBZqTable* table = fBase->RetainTable(n)) {
            exists[size_t(n)] = true;
            table->Release();
        }
    }
    // Entries of the parameters record whose table no longer exists give up their trigger (which
    // becomes a project method) and the record then describes the tables there are. Forms of such
    // a table stay listed under its entry: there is no project form list to move them to.
    if (fParam != nullptr && fStructureWritable) {
        auto hasTable = [&exists, count](sWORD inTable) { return inTable >= 1 && inTable <= count && exists[size_t(inTable)]; };
        const sWORD entries = ZqParam::GetTableCount(fParam);
        bool keepsForms = false;
        bool orphans = entries > count;
        for (sWORD k = 1; k <= entries; ++k) {
            if (hasTable(k))
                continue;
            keepsForms = keepsForms || ZqParam::GetTableFormListID(fParam, k) != 0;
            orphans = orphans || ZqParam::GetTriggerID(fParam, k) != 0;
        }
        if (orphans && !keepsForms) {
            if (!CollectOrphanTableEntries(fParam, sWORD(count), hasTable, fOrphans))
                return false;
            VZqParameters(fMethods->GetResourceManager(), fBase, fStructureWritable)._WriteParam();
        }
    }
    // Each table gets its proxy with its form list (made when the table has none yet).
    for (int32_t n = 1; n <= count; ++n) {
        if (!exists[size_t(n)] || fTables.Get(int16_t(n)) != nullptr)
            continue;
        CDBZqTable* table = fBase->RetainTable(n);
        const bool added = table == nullptr || _AddTable(table);
        if (table != nullptr)
            table->Release();
        if (!added)
            return false;
    }
    fStructureStamp = fBase->GetStructureStamp();
    return true;
}

bool VZqDatabase_application::_Init_MethodList()
{
    if (fMethods == nullptr)
        return false;
    if (!fMethods->ReloadMethodList(true))
        return false;
    if (VMethodList_resource* list = fMethods->GetMethodList(); list != nullptr && !fOrphans.fTriggers.empty())
        AdoptOrphanTriggers(*list, fOrphans);
    if (fRoot != nullptr)
        fRoot->SetMethodResolver(fMethods.get());
    return true;
}

// The package and structure file names the structure remembers follow the files as they are now;
// a data file last used beside the structure that is gone is replaced by the only data file there.
void VZqDatabase_application::_CheckDatabaseName()
{
    if (fRemote || fBase == nullptr || fStructureFile == nullptr || !fStructureFile->Exists())
        return;
    VRefPtr<VFolder> folder = OwnedFolder(fStructureFile->RetainParentFolder());
    if (!folder)
        return;
    VString folderName;
    folder->GetName(folderName);
    if (const VIndex dot = folderName.FindUniChar(u'.'); dot > 0)
        folderName.Truncate(dot - 1);
    if (folderName.IsEmpty())
        return;
    VString structureName, structureFullName;
    fStructureFile->GetNameWithoutExtension(structureName);
    fStructureFile->GetName(structureFullName);
    VRefPtr<VValueBag> current(fBase->RetainExtraProperties(), VRefPtr<VValueBag>::AdoptTag{});
    VRefPtr<VValueBag> properties(current ? current->Clone() : new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    VString storedPackage, storedStructure;
    const bool bothStored = properties->GetString(DBZqBagKeys::package_name, storedPackage) &&
                            properties->GetString(DBZqBagKeys::structure_file_name, storedStructure);
    if (bothStored && storedPackage.EqualToString(folderName, true) && storedStructure.EqualToString(structureName, true))
        return;
    std::vector<VRefPtr<VFile>> files;
    folder->RetainContents(&files, nullptr);
    auto count = [&files](const VString& inExtension, VFile** outLast) {
        int found = 0;
        for (const auto& file : files)
            if (file->MatchExtension(inExtension)) {
                ++found;
                if (outLast != nullptr)
                    *outLast = file.Get();
            }
        return found;
    };
    if (bothStored && !folderName.EqualToString(structureName, true) && count(kZqStructureFileExtension, nullptr) >= 2) {
        VString text;
        LocalizeZqString("Warning. Package name and file name don't match.", text);
        text.ExchangeRawString(VString("{zqbFile}"), structureFullName);
        attention(text, nullptr, false);
    }
    VString stored;
    if (GetStructPathToData(fBase, stored) == VE_OK && !stored.IsEmpty()) {
        VRefPtr<VFile> data = OwnedFile(ResolveStoredRelativPath(*fStructureFile, stored));
        VRefPtr<VFolder> dataFolder = data ? OwnedFolder(data->RetainParentFolder()) : VRefPtr<VFolder>();
        VFile* only = nullptr;
        if (data && !data->Exists() && dataFolder &&
            dataFolder->GetPath().GetPath(FPS_POSIX).EqualToStringRaw(folder->GetPath().GetPath(FPS_POSIX)) &&
            count(kZqDataFileExtension, &only) == 1) {
            VString name;
            only->GetName(name);
            properties->SetString(DBZqBagKeys::data_file_path, VString(":") + name);
        }
    }
    properties->SetString(DBZqBagKeys::package_name, folderName);
    properties->SetString(DBZqBagKeys::structure_file_name, structureName);
    fBase->SetExtraProperties(properties.Get());
}

// Forms that share the form resource 1 each get their own, once per structure: byte 87 of the
// parameters record remembers it was done.
void VZqDatabase_application::_CheckRepairFormID()
{
    constexpr sLONG kRepairedByte = 87;
    if (fRemote || !fStructureWritable || fParam == nullptr || GetHandleSize(fParam) <= kRepairedByte ||
        (*fParam)[kRepairedByte] == 2)
        return;
    bool taken = false;
    for (int16_t n = 1; n <= GetLastTableNo(); ++n)
        if (VDBZqTableProxy* proxy = GetCritHandle(n))
            if (auto* list = dynamic_cast<VFormList_resource*>(proxy->GetFormList()))
                taken = list->RepairMultipleRefToFOZqIdOne(taken);
    VZqParameters parameters(fMethods->GetResourceManager(), fBase, true);
    StParamEdit edit(&parameters, 2, nullptr);
    if (edit.IsGranted() && edit.GetRecord() != nullptr && GetHandleSize(edit.GetRecord()) > kRepairedByte) {
        (*edit.GetRecord())[kRepairedByte] = 2;
        edit.Flush(true);
    }
}

// --- Compiled mode, data file

bool VZqDatabase_application::_Init_CompiledModeAndLogin()
{
    if (!fRemote) {
        fCompiledMode = false;
        if (erreure.load() == 0)
            fCompiledMode = ShouldOpenInCompiledMode();
        const int16_t error = erreure.load();
        if (error == kDataStepSilent)
            return false;
        if (error != 0) {
            procerr(nullptr, 1, error);
            return false;
        }
    }
    if (erreure.load() == 0) {
        VRefPtr<IRefCountable> token(GetCurrentZqTask()->RetainLoginToken(), VRefPtr<IRefCountable>::AdoptTag{});
        if (!token)
            erreure.store(kNoLoginToken);
    }
    const int16_t error = erreure.load();
    if (error != 0 && error != kNoLoginToken)
        procerr(nullptr, 1, error);
    return true;
}

int32_t VZqDatabase_application::GetType() const
{
    if (fMethods == nullptr || fBase == nullptr)
        return 0;
    return VZqParameters(fMethods->GetResourceManager(), fBase, fStructureWritable).GetType(nullptr);
}

bool VZqDatabase_application::_Init_Login()
{
    if (fSecurityManager == nullptr)
        return false;
    if (fSecurityManager->IsFreeAccess()) {
        VRefPtr<VSecurityToken> designer(fSecurityManager->RetainToken(VSecurityManager::kDesignerID, VString(), false),
                                         VRefPtr<VSecurityToken>::AdoptTag{});
        return designer && fSecurityManager->Login(designer.Get(), VSecurityManager::kLoginSession);
    }
    return takepass(this, false, fStartupParameters) == 0;
}

bool VZqDatabase_application::ShouldOpenInCompiledMode() const
{
    if (fMethods == nullptr || fBase == nullptr)
        return false;
    ECompilerLastOpeningMode last = eInterpreted;
    const sLONG type =
            VZqParameters(fMethods->GetResourceManager(), fBase, fStructureWritable).GetType(&last);
    if (type == 1)
        return true;
    if (type != 2)
        return false;
    const sLONG asked = fStartupParameters != nullptr ? fStartupParameters->GetStructureOpeningMode() : 0;
    if (asked != 0)
        return asked == 2;
    return last == eCompiled;
}

// --- Language runtime, components, late initialisation

bool VZqDatabase_application::_Init_LanguageRuntime(bool compiled)
{
    if (compiled && fMethods != nullptr) {
        ECompilerLastOpeningMode last = eInterpreted;
        const sLONG type = VZqParameters(fMethods->GetResourceManager(), fBase, fStructureWritable).GetType(&last);
        CPseudoResContainer* container = fMethods->GetResourceManager()->GetDBRes();
        if ((type == 1 || type == 2) && (container == nullptr || !container->FindID(kCompiledCodeType, 0))) {
            VString text;
            attention(LocalizeZqString(kCompiledCodeMissingList, kCompiledCodeMissingItem, text), nullptr, false);
            erreure.store(kUserCancel);
            return false;
        }
        // This program runs methods through the interpreter: a local database falls back to it; a
        // remote one cannot.
        if (fRemote)
            return false;
    }
    fCompiledMode = false;
    if (fRoot == nullptr)
        fRoot = VDBLanguageRoot_modeinterp::Create(WithUnicodeLanguage(), TimesInMilliseconds());
    if (fRoot == nullptr)
        return false;
    fRoot->SetMethodResolver(fMethods.get());
    return true;
}

bool VZqDatabase_application::_Init_LoadPlugins()
{
    SetPluginList(&VZqPluginList::Get());
    if (VZqDatabase_dialzq* dialogs = VZqDatabase_dialzq::Get()) {
        dialogs->SetPluginList(GetPluginList());
        for (int32_t index = dialogs->CountComponents(); index >= 1; --index)
            static_cast<VZqDatabase_application*>(dialogs->GetComponent(index))->SetPluginList(GetPluginList());
    }
    return true;
}

bool VZqDatabase_application::_Init_Components()
{
    _LoadComponents(kZqFolder_InternalUserComponents);
    _LoadComponents(kZqFolder_ApplicationComponents);
    return LinkComponents(fRoot, this, fComponents);
}

void VZqDatabase_application::_Init_Late(bool)
{
    if (fEffectiveSettings == nullptr)
        return;
    if (!fRemote)
        gUseLegacyNetworkComponent = fEffectiveSettings->GetValue(SettingsServer::use_legacy_network_layer);
    _SetupServerAllowDenyForSettings(fEffectiveSettings);
    SetServerPortNumber(fEffectiveSettings->GetValue(SettingsServer::publication_port));
}

// --- A server's database

namespace {

std::mutex sConnectorLock;
// Without another one installed: a connection to the server's address. Once connected, what the
// server says of its database comes through its requests.
int16_t ConnectToServer(VDatabaseStartupParameters& inParameters, bool, VRefPtr<VValueBag>&)
{
    char* address = nullptr;
    std::unique_ptr<VZqServerSocket> socket;
    VString path = inParameters.GetServerAddress();
    if (path.IsEmpty())
        inParameters.GetServerName(path);
    const int16_t result = connectZqServer(path, &address, nullptr, &socket);
    freefindAddrPtr(address);
    return result;
}

VZqDatabase_application::ServerConnector& Connector()
{
    static VZqDatabase_application::ServerConnector connector(&ConnectToServer);
    return connector;
}

// Results after which the connection is tried again on the current network layer.
bool WorthASecondAttempt(int16_t inResult)
{
    return inResult == -10030 || inResult == -10002 || inResult == -10001 || inResult == -19191;
}

// The user stopped the connection: nothing to tell.
constexpr int16_t kConnectionCancelled = -30000;

// A name the server gives its database becomes a folder name on this machine.
bool IsSafeFolderName(const VString& inName)
{
    const std::string name = inName.ToUTF8();
    return !name.empty() && name != "." && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

void VZqDatabase_application::SetServerConnector(ServerConnector connector)
{
    std::lock_guard<std::mutex> lock(sConnectorLock);
    Connector() = std::move(connector);
}

bool VZqDatabase_application::_OpenDBZq_remote()
{
    ServerConnector connect;
    {
        std::lock_guard<std::mutex> lock(sConnectorLock);
        connect = Connector();
    }
    if (fStartupParameters == nullptr)
        return false;
    if (!connect)
        return false;
    VRefPtr<VValueBag> info;
    int16_t result = 0;
    {
        StErrorContextInstaller first(true);
        gUseLegacyNetworkComponent = true;
        result = connect(*fStartupParameters, false, info);
        if (result == kConnectionCancelled) {
            first.Flush();
            return false;
        }
        if (result != 0 && !WorthASecondAttempt(result))
            return false;
        if (result != 0)
            first.Flush();
    }
    if (result != 0) {
        StErrorContextInstaller second(true);
        // The address is found again, for the current network layer.
        const VString serverName = fStartupParameters->GetServerName();
        const VString serverPath = fStartupParameters->GetServerAddress();
        fStartupParameters->SetServerToConnect(serverName, serverPath, nullptr);
        gUseLegacyNetworkComponent = false;
        result = connect(*fStartupParameters, true, info);
        if (result != 0) {
            if (result == kConnectionCancelled)
                second.Flush();
            else
                gUseLegacyNetworkComponent = true;
            return false;
        }
    }
    if (!info)
        return false;
    // What the server says of its database.
    fServerInfo = info;
    VTime serverTime;
    if (info->GetTime("time", serverTime))
        fServerTimeDelta = serverTime.GetMilliseconds() - VTime::Now().GetMilliseconds();
    fServerStructureFileName.Clear();
    fServerDataFileName.Clear();
    info->GetString("structure_file_name", fServerStructureFileName);
    info->GetString("data_file_name", fServerDataFileName);
    VString databaseName;
    info->GetString("database_name", databaseName);
    // The name becomes the name of a folder that is emptied on demand: it must stay a plain name.
    if (!IsSafeFolderName(databaseName)) {
        auto* error = new VErrorZq_generic(kErrDatabaseNotOpened);
        error->SetParameter("database_name", databaseName);
        ThrowErrorAndReleaseNoDisplay(error);
        return false;
    }
    fName = databaseName;
    VUUID uuid;
    if (info->GetVUUID("server_user_uuid", uuid))
        fServerUserUUID = uuid;
    bool flag = false;
    fStructureWritable = info->GetBool("is_structure_writable", flag) && flag;
    sLONG mode = 0;
    fCompiledMode = info->GetLong("opening_mode", mode) && mode == 1;
    // An address given with "^" keeps TLS whatever the server answers.
    bool serverSSL = false;
    info->GetBool("use_ssl", serverSSL);
    fStartupParameters->SetUseSSL(serverSSL || fStartupParameters->GetServerAddress().BeginsWith(VString("^")));

    // The local copy of the server's files.
    VRefPtr<VFolder> cache = OwnedFolder(CreateClientVFolder(fName, fStartupParameters->GetServerAddress(),
                                                               fStartupParameters->GetCacheFolderName()));
    if (!cache)
        return false;
    if (fStartupParameters->GetClearCacheFolder() && cache->Exists() && cache->Delete(true) != VE_OK)
        return false;
    if (!cache->Exists() && cache->CreateRecursive() != VE_OK)
        return false;
    CopyRefCountable(&fClientFolder, cache.Get());
    if (!fServerStructureFileName.IsEmpty()) {
        VRefPtr<VFile> structure = OwnedFile(new VFile(*cache, fServerStructureFileName));
        CopyRefCountable(&fStructureFile, structure.Get());
    }
    // The structure itself comes from the server's resource requests, which this program does not
    // exchange yet: the opening stops here with an error that names the database.
    auto* error = new VErrorZq_generic(kErrDatabaseNotOpened);
    error->SetParameter("database_name", fName);
    ThrowErrorAndReleaseNoDisplay(error);
    return false;
}
