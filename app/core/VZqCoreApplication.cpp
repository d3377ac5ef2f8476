// The base of the application object.
#include "app/core/VZqCoreApplication.h"

#include <cstdlib>

#include <fstream>
#include <memory>

#include "app/core/ZqCacheSize.h"
#include "app/database/VZqDatabase_dialzq.h"
#include "app/dialogs/VZqDialog.h"
#include "app/legacy/VZqEngineDelegate.h"
#include "app/legacy/VZqResourceFile.h"
#include "platform/fenestra/VWindowMgr.h"
#include "app/core/ZqPreferenceFiles.h"
#include "resources/localization/ZqResourceFolders.h"
#include "app/files/ZqFileKinds.h"
#include "app/tasks/VZqTaskManager.h"
#include "forms/dragdrop/VDragContext.h"
#include "language/text/LegacyCodePage.h"
#include "app/files/ZqFolders.h"
#include "app/prefs/keys/PrefsMethodEditorKeys.h"
#include "commands/ZqLanguageSetup.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "app/menus/native/ZqNativeWindows.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/ZqResourceNotifications.h"
#include "forms/legacy/SwapResource.h"
#include "app/windows/ZqProcessWindows.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/carbon/ResourceFiles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fenestra/VAlert.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "app/database/VZqDataFileHost.h"
#include "maintenance/ZqBackupServices.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"
#include "platform/markon/localization/VLocalizationManager.h"
#include "platform/fundoipc/components/VComponentManager.h"
#include "platform/markon/prefs/VPreferences.h"
#include "platform/markon/uti/VUTIManager.h"
#include "resources/localization/VResourceChain.h"
#include "resources/localization/VZqLanguageTexts.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "resources/resman/CPseudoResManager.h"
#include "platform/markon/xml/VXMLParser.h"

using namespace qov;

VZqCoreApplication* VZqCoreApplication::sSingleton = nullptr;

namespace {

// The stack size of a process type: the first 32-bit value (big-endian, as classic resources
// are stored) of its 'ZSTK' resource in the application's resource chain.
bool ReadStackSizeResource(int16_t inID, uint32_t& outSize)
{
    VZqCoreApplication* application = VZqCoreApplication::sSingleton;
    Handle resource = application != nullptr ? application->GetResourceChain()->GetResource('ZSTK', inID) : nullptr;
    if (resource == nullptr || GetHandleSize(resource) < 4)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*resource);
    outSize = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    return true;
}

}  // namespace

VZqCoreApplication::VZqCoreApplication() : fResourceChain(new VResourceChain)
{
    sSingleton = this;
}

VZqCoreApplication::~VZqCoreApplication()
{
    SetStackSizeReader(nullptr);
    _DeInit_Dialogs();
    if (fEngineManager != nullptr)
        fEngineManager->Release();
    SetPreferences(nullptr);
    SetZqFolderStringSource(nullptr);
    if (fLanguage != nullptr) {
        if (VLegacyLanguage::Get() == fLanguage)
            VLegacyLanguage::Set(nullptr);
        delete fLanguage;
    }
    if (fLanguageLocalizer != nullptr)
        fLanguageLocalizer->Release();
    VZqLanguageTexts::Uninstall();
    if (VZqLocalizationManager::GetApplicationManager() == fLocalizationManager)
        VZqLocalizationManager::SetApplicationManager(nullptr);
    if (fLocalizationManager != nullptr)
        fLocalizationManager->Release();
    fResourceChain->Release();
    if (fXMLInitialized) {
        VUTIManager::DeInit();
        VXMLParser::DeInit();
    }
    if (sSingleton == this)
        sSingleton = nullptr;
}

bool VZqCoreApplication::Init(uLONG inOptions)
{
    if (!VApplication::Init(inOptions))
        return false;
    if (!VXMLParser::Init()) {
        VAlert::Show(VString(), VString("The XML library could not start."), {VString("OK")}, 1);
        return false;
    }
    fXMLInitialized = true;
    // The resources: the global chain, stored data read by type in either byte order, and change
    // notifications delivered to the processes that listen.
    CPseudoResManager::InitManager();
    InstallSwapResource();
    InstallZqResourceNotifications();
    if (!VUTIManager::Init() || !_InitLocalizationManager())
        return false;
    _RegisterComponentLibraries();
    fEngineManager = _RetainEngineManager();
    if (fEngineManager == nullptr)
        VAlert::Show(VString(), VString("DBZq Component was not loaded. It's going to be difficult."), {VString("OK")}, 1);
    _BuildResourceChain();
    SetStackSizeReader(&ReadStackSizeResource);
    if (!DoInitPreferences())
        return false;
    VRefPtr<VFile> mapping(RetainFile('RSRC', VString("KeyboardMapping.xml"), 'ZqEX'), VRefPtr<VFile>::AdoptTag{});
    fKeyboardManager.LoadMappingFile(mapping.Get());
    if (!_Init_Dialogs())
        return false;
    if (!_Init_Language())
        return false;
    _Init_DialogDatabase();
    return true;
}

void VZqCoreApplication::_Init_DialogDatabase()
{
    // The program goes on without its own dialogs when they cannot be read.
    VZqDatabase_dialzq* dialogs = VZqDatabase_dialzq::OpenForZq(fResourceChain, fLocalizationManager);
    VZqDatabase_dialzq::Set(dialogs);
    if (dialogs != nullptr)
        dialogs->Release();
    VZqDialog::SetInternalFormSource([](const VString& inName) -> VZqFormDescription* {
        VZqDatabase_dialzq* database = VZqDatabase_dialzq::Get();
        return database != nullptr ? database->RetainForm(inName) : nullptr;
    });
    VZqDialog::SetLanguageContextSource([](VZqDialog*) -> VDBLanguageContext* {
        VZqDatabase_dialzq* database = VZqDatabase_dialzq::Get();
        return database != nullptr ? database->CreateDialogLanguageContext() : nullptr;
    });
    // The legacy toolbox reaches the application's resources and texts through its delegate.
    auto* file = new VZqResourceFile(fResourceChain);
    VZqEngineDelegate::InitWithResourceFile(file);
    if (VZqEngineDelegate::Get()->GetResourceFile() != file)
        delete file;
    VZqEngineDelegate::Get()->SetDialogLocalizer(fLocalizationManager);
    pelm::InitVToolBox(VZqEngineDelegate::Get(), fKeyboardManager.GetForcedDialect());
}

bool VZqCoreApplication::_Init_Language()
{
    VRefPtr<VFolder> resources(RetainFolder('RSRC'), VRefPtr<VFolder>::AdoptTag{});
    if (!resources)
        return false;
    std::string folder = resources->GetPath().GetPath(FPS_POSIX).ToUTF8();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    VLocalizationManager* application = fLocalizationManager ? fLocalizationManager->GetMainLocalizer() : nullptr;
    const bool localized = fPreferences && fPreferences->GetValue(PrefsMethodEditor::use_localized_language);
    VLocalizationManager* manager = nullptr;
    if (!localized) {
        manager = RetainEnglishLanguageLocalizer(folder);
        fLanguage = CreateZqLanguage(manager, true, folder);
    }
    if (fLanguage == nullptr) {
        if (manager != nullptr)
            manager->Release();
        manager = RetainRefCountable(application);
        fLanguage = CreateZqLanguage(manager, false, folder);
    }
    if (fLanguage == nullptr) {
        if (manager != nullptr)
            manager->Release();
        return false;
    }
    fLanguageLocalizer = manager;
    VLegacyLanguage::Set(fLanguage);
    return true;
}

namespace {

// What the processes ask of the application: its shortcuts, the commands no form consumed and the
// groups of a login token and the idle work go to the application object.
class VZqApplicationProcessesHost : public IZqProcessesHost {
public:
    explicit VZqApplicationProcessesHost(VZqCoreApplication* application) : fApplication(application) {}
    bool HandleApplicationShortcut(VZqEvent* event) override { return fApplication->HandleApplicationShortcut(event); }
    bool ProcessZqCommand(VZqCommand* command) override { return fApplication->ProcessZqCommand(command); }
    void Idle() override { fApplication->Idle(); }
    bool IsUserOfTokenInGroup(qov::IRefCountable* token, int32_t group) override
    {
        return fApplication->IsUserOfTokenInGroup(token, group);
    }

private:
    VZqCoreApplication* fApplication;
};

}  // namespace

bool VZqCoreApplication::_Init_Dialogs()
{
    // A headless run can hand the window system's transcript to a file (scripts and tests read
    // what was shown and answered there).
    if (const char* path = std::getenv("ZQ_WINDOW_TRANSCRIPT"); path != nullptr && *path != 0) {
        auto transcript = std::make_shared<std::ofstream>(path, std::ios::app);
        if (*transcript)
            VWindowMgr::SetTranscript([transcript](const std::string& inLine) { *transcript << inLine << std::endl; });
    }
    if (fEventDispatcher == nullptr)
        fEventDispatcher = new VZqEventDispatcher;
    SetEventDispatcher(fEventDispatcher);
    if (fProcessesHost == nullptr)
        fProcessesHost = std::make_unique<VZqApplicationProcessesHost>(this);
    SetZqProcessesHost(fProcessesHost.get());
    InitZqWindows();
    InitZqNativeWindows();
    return true;
}

void VZqCoreApplication::_DeInit_Dialogs()
{
    if (VZqEngineDelegate* delegate = VZqEngineDelegate::Get()) {
        if (pelm::GetEngineDelegate() == delegate)
            pelm::DeInitVToolBox();
        VZqEngineDelegate::DeInit();
    }
    VZqDialog::SetInternalFormSource(nullptr);
    VZqDialog::SetLanguageContextSource(nullptr);
    VZqDatabase_dialzq::Set(nullptr);
    if (fEventDispatcher == nullptr)
        return;
    SetZqNativeWindowLayer(nullptr);
    DeinitZqWindows();
    if (GetZqProcessesHost() == fProcessesHost.get())
        SetZqProcessesHost(nullptr);
    fProcessesHost.reset();
    if (GetEventDispatcher() == fEventDispatcher)
        SetEventDispatcher(nullptr);
    delete fEventDispatcher;
    fEventDispatcher = nullptr;
}

// Every component bundle of the components folder, except the compiler, which loads on demand.
void VZqCoreApplication::_RegisterComponentLibraries()
{
    VRefPtr<VFolder> components(RetainFolder('NCMP'), VRefPtr<VFolder>::AdoptTag{});
    std::vector<VRefPtr<VFolder>> bundles;
    if (!components || !components->Exists() || components->RetainContents(nullptr, &bundles) != VE_OK)
        return;
    for (const auto& bundle : bundles) {
        VString name;
        bundle->GetName(name);
        if (!name.BeginsWith(VString("Zq Compiler"), true))
            VComponentManager::RegisterComponentLibrary(bundle->GetPath());
    }
}

bool VZqCoreApplication::_InitLocalizationManager()
{
    VRefPtr<VFolder> resources(RetainFolder('RSRC'), VRefPtr<VFolder>::AdoptTag{});
    VZqLocalizationManager::SetApplicationResourcesFolder(resources.Get());
    // The legacy code-page tables the build lays out with the resources.
    if (resources) {
        VRefPtr<VFolder> support(new VFolder(*resources, VString("Language Support")), VRefPtr<VFolder>::AdoptTag{});
        if (support->Exists())
            VConverterData::SetLanguageSupportFolder(support->GetPath().GetPath(FPS_POSIX).ToUTF8());
    }
    DialectCode dialect = DC_NONE;
    if (!VZqLocalizationManager::DetectApplicationLanguage(&dialect) || dialect == DC_NONE) {
        VString path;
        if (resources)
            resources->GetPath(path, FPS_POSIX);
        VAlert::Show(VString(), VString("No localization was found in the application's resources: ") + path,
                     {VString("OK")}, 1);
        return false;
    }
    // Without a manager the program goes on with its built-in texts.
    fLocalizationManager = VZqLocalizationManager::Create(fResourceChain, dialect, resources.Get());
    // The language's texts (string lists, keys, error texts) come from the application's manager.
    VZqLanguageTexts::Install();
    if (fLocalizationManager != nullptr) {
        VZqLocalizationManager::SetApplicationManager(fLocalizationManager);
        SetZqFolderStringSource([this](sLONG inItem, const VString& inDefault) {
            return GetApplicationString(inItem, inDefault);
        });
    }
    return true;
}

void VZqCoreApplication::_BuildResourceChain()
{
    std::vector<VRefPtr<VFolder>> folders;
    // The application's own resource files (its internal dialogs) come first: extensions and
    // localizations opened after them take precedence.
    VRefPtr<VFolder> resources(RetainFolder('RSRC'), VRefPtr<VFolder>::AdoptTag{});
    if (resources)
        folders.push_back(resources);
    if (VFolder* extensions = RetainFolder('ZqEX'))
        folders.emplace_back(extensions, VRefPtr<VFolder>::AdoptTag{});
    DialectCode dialect = fLocalizationManager ? fLocalizationManager->GetDialect() : DC_NONE;
    std::vector<VRefPtr<VFolder>> localizations;
    if (resources && dialect != DC_NONE &&
        VLocalizationManager::GetLocalizationFoldersWithDialect(dialect, resources.Get(), localizations))
        folders.insert(folders.end(), localizations.begin(), localizations.end());
    for (const auto& folder : folders) {
        if (!folder->Exists())
            continue;
        std::vector<VRefPtr<VFile>> files;
        CollectResourceFolderFiles(*folder, files);
        for (const auto& file : files) {
            ResFileRefNum reference = OpenResFileAtPath(file->GetPath().GetPath(FPS_POSIX).ToUTF8(), fsRdPerm);
            if (reference == -1)
                continue;
            fResourceChain->AddRef(reference, true);
            fApplicationResourceFile = reference;
        }
    }
    if (fApplicationResourceFile != -1)
        UseResFile(fApplicationResourceFile);
    SetZqApplicationResFile(fApplicationResourceFile);
}

CDBZqManager* VZqCoreApplication::_RetainEngineManager()
{
    return CDBZqManager::RetainManager(nullptr);
}

void VZqCoreApplication::QuitAsynchronously()
{
    if (fEngineManager != nullptr)
        fEngineManager->FlushAll(true, 0);
    fQuit.store(true);
    fGlobalQuit.store(true);
    PostToMainLoop([] {});   // wakes the main loop
}

VUniToMacConverter* VZqCoreApplication::GetUniToMacConverter(sLONG inCodePage) const
{
    return VUniToMacConverter::GetForScript(MultiByteCode(inCodePage));
}

sLONG VZqCoreApplication::GetDefaultDialect() const
{
    return fLocalizationManager ? sLONG(fLocalizationManager->GetDialect()) : sLONG(DC_NONE);
}

bool VZqCoreApplication::IsDefaultLayoutRToL() const
{
    static const bool sRightToLeft = VIntlMgr::IsRightToLeftDialect(DialectCode(GetDefaultDialect()));
    return sRightToLeft;
}

VString VZqCoreApplication::GetApplicationString(sLONG inItem, const VString& inDefault) const
{
    VString text;
    if (fLocalizationManager != nullptr && fLocalizationManager->LocalizeStrSharpCode(10135, inItem, text) &&
        !text.IsEmpty())
        return text;
    return inDefault;
}

VFolder* VZqCoreApplication::RetainFolder(OsType inKind) const
{
    if (inKind != 'ZqEX')
        return VApplication::RetainFolder(inKind);
    VRefPtr<VFolder> executable(VApplication::RetainFolder('EXEC'), VRefPtr<VFolder>::AdoptTag{});
    VRefPtr<VFolder> parent(executable ? executable->RetainParentFolder() : nullptr, VRefPtr<VFolder>::AdoptTag{});
    return parent ? new VFolder(*parent, GetApplicationString(5, VString("Zq Extensions"))) : nullptr;
}

VFile* VZqCoreApplication::RetainPreferencesFile() const
{
    VRefPtr<VFolder> folder(RetainZqFolder(kZqFolder_UserPreferences, true, nullptr), VRefPtr<VFolder>::AdoptTag{});
    if (!folder)
        return nullptr;
    return new VFile(*folder, GetZqPreferencesFileName());
}

VFile* VZqCoreApplication::RetainShortcutsFile(bool inUser) const
{
    VRefPtr<VFolder> folder(inUser ? RetainZqFolder(kZqFolder_UserPreferences, false, nullptr) : RetainFolder('RSRC'),
                            VRefPtr<VFolder>::AdoptTag{});
    if (!folder)
        return nullptr;
    return new VFile(*folder, inUser ? GetZqShortcutsFileName() : VString("Shortcuts.xml"));
}

VFolder* VZqCoreApplication::RetainWindowBoundsFolder(const VFolder& inFolder) const
{
    return new VFolder(inFolder, VString("Zq Window Bounds v17"));
}

bool VZqCoreApplication::DoInitPreferences()
{
    VRefPtr<VFolder> folder(RetainZqFolder(kZqFolder_UserPreferences, true, nullptr), VRefPtr<VFolder>::AdoptTag{});
    if (folder)
        MigrateZqPreferenceFiles(*folder);
    VRefPtr<VFile> file(RetainPreferencesFile(), VRefPtr<VFile>::AdoptTag{});
    VRefPtr<VFile> defaults(VPreferences::RetainDefaultPreferencesFile(kZqPreferencesExtension),
                            VRefPtr<VFile>::AdoptTag{});
    VRefPtr<VPreferences> preferences(file ? VPreferences::Create(file.Get(), defaults.Get()) : VPreferences::Create(),
                                      VRefPtr<VPreferences>::AdoptTag{});
    SetPreferences(preferences.Get());
    return fPreferences.Get() != nullptr;
}

void VZqCoreApplication::SetPreferences(VPreferences* inPreferences)
{
    if (inPreferences == fPreferences.Get())
        return;
    if (fPreferences && fPreferencesListener != 0)
        fPreferences->RemoveChangeListener(fPreferencesListener);
    fPreferencesListener = 0;
    fPreferences = inPreferences;
    SetBackupApplicationPreferences(inPreferences);
    if (!fPreferences)
        return;
    // Changes may come from any task; the application takes them on its main loop.
    fPreferencesListener = fPreferences->AddChangeListener([this](VPreferences* inChanged) {
        VRefPtr<VPreferences> changed(inChanged);
        PostToMainLoop([this, changed] {
            if (changed.Get() == fPreferences.Get())
                DoPreferencesChanged(changed.Get());
        });
    });
    DoPreferencesChanged(fPreferences.Get());
}

uLONG VZqCoreApplication::ComputeDatabaseBestCacheSize(sLONG8 inMaximum, sLONG8 inMinimum, sLONG8 inReserved,
                                                       sLONG inPercentage) const
{
    uLONG engineMinimum = fEngineManager ? fEngineManager->GetMinimumCacheSize() : 0;
    return ::ComputeDatabaseBestCacheSize(inMaximum, inMinimum, inReserved, inPercentage, engineMinimum,
                                          GetPhysicalMemorySize());
}

void VZqCoreApplication::DoQuit()
{
    if (fPreferences)
        fPreferences->Flush();
    // Every process still running may be using the engine: they end first, and the engine closes
    // whatever the user answers about the ones that do not.
    bool goOn = _KillRemainingTasks();
    _CloseEngineManager();
    // No process is left to own a window.
    _DeInit_Dialogs();
    if (!goOn)
        _ExitNow(0);
}

bool VZqCoreApplication::_KillRemainingTasks()
{
    for (;;) {
        VTaskMgr::KillAllTasks(5000);
        std::vector<VRefPtr<VTask>> tasks;
        VTaskMgr::GetTasks(tasks);
        sLONG alive = 0;
        VString lastName;
        for (const auto& task : tasks) {
            if (task->IsMain() || task->IsDead())
                continue;
            ++alive;
            lastName = task->GetName();
        }
        if (alive == 0)
            return true;
        VString text;
        if (alive == 1) {
            text = VString("Task \"") + lastName + VString("\" is still running.");
        } else {
            text = VString("Task \"") + lastName + VString("\" and ");
            text.AppendLong(alive - 1);
            text += " others are still running.";
        }
        text += "\nTo let the application finish its work click \"OK\".";
        text += "\nTo terminate and quit click \"Cancel\".";
        if (VAlert::Show(VString("Tasks pending"), text, {VString("OK"), VString("Cancel")}, 1) != 1)
            return false;
    }
}

void VZqCoreApplication::_CloseEngineManager()
{
    if (fEngineManager == nullptr)
        return;
    fEngineManager->FlushAll(true, 0);
    fEngineManager->Release();
    fEngineManager = nullptr;
}

void VZqCoreApplication::_ExitNow(sLONG inStatus)
{
    std::exit(inStatus);
}

VDragContext* VZqCoreApplication::GetDragContext()
{
    return VDragContext::GetCurrent();
}

void VZqCoreApplication::SetDragContext(VDragContext* inContext)
{
    if (VZqTask* process = GetCurrentZqTask())
        process->SetDragContext(inContext);
}
