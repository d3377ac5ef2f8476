// The open database's opening steps: settings, user preferences, localization, database method
// list, file-system names and components; and the geometry files of its forms.
#include <algorithm>
#include <cstring>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqDatabaseMethodList.h"
#include "commands/StructureFileCommands.h"
#include "app/database/ZqParameters.h"
#include "app/database/VZqUserLocks.h"
#include "app/files/ZqFileKinds.h"
#include "app/prefs/keys/SettingsDatabaseMiscKeys.h"
#include "app/prefs/keys/SettingsGeneralKeys.h"
#include "app/prefs/settings/VDBSettingsDelegate.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/security/VSecurityManager.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "forms/description/VZqFormDescription.h"
#include "language/interpreter/VMethodPath.h"
#include "language/syntax/VZqConstant.h"
#include "language/text/LegacyInterface.h"
#include "language/interpreter/ZqErrors.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/markon/localization/VLocalizationManager.h"
#include "platform/markon/prefs/VPreferences.h"
#include "resources/localization/VResourceChain.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {

constexpr OsType kStoredFormType = FourCC("FOZq");
constexpr int16_t kDatabaseMethodSlots = 16;
constexpr sWORD kResourceNotFound = -5;
constexpr OsType kComponentErrors = FourCC("zqcm");
constexpr int16_t kErrComponentNotOpened = -10510;

VRefPtr<VFolder> AdoptFolder(VFolder* inFolder)
{
    return VRefPtr<VFolder>(inFolder, VRefPtr<VFolder>::AdoptTag{});
}

bool IsStructureFile(const VFile& inFile)
{
    return inFile.MatchExtension(kZqStructureFileExtension) || inFile.MatchExtension(kZqCompiledStructureFileExtension);
}

bool SameFile(const VFile* inA, const VFile* inB)
{
    return inA != nullptr && inB != nullptr &&
           inA->GetPath().GetPath(FPS_POSIX).EqualToStringRaw(inB->GetPath().GetPath(FPS_POSIX));
}

// The files and sub-folders of a folder, each list by name.
void ListFolder(const VFolder& inFolder, std::vector<VRefPtr<VFile>>& outFiles, std::vector<VRefPtr<VFolder>>& outFolders)
{
    if (inFolder.RetainContents(&outFiles, &outFolders) != VE_OK)
        return;
    auto byName = [](const auto& a, const auto& b) {
        VString nameA, nameB;
        a->GetName(nameA);
        b->GetName(nameB);
        return nameA.ToUTF8() < nameB.ToUTF8();
    };
    std::sort(outFiles.begin(), outFiles.end(), byName);
    std::sort(outFolders.begin(), outFolders.end(), byName);
}

}  // namespace

bool VZqDatabase_application::_InitSteps()
{
    if (_IsComponent() && !_Init_ComponentParam())
        return false;
    if (!_Init_Settings() || !_Init_UserPrefs() || !_Init_SecurityManager())
        return false;
    if (fDataFile != nullptr)
        _Init_UserDataSettings(fDataFile);
    _Init_Localization_Manager();
    _Init_Constants(false);
    if (!_Init_Filters() || !_Init_DatabaseMethods() || !_Init_RegisterProjectMethodPatches() || !_Init_FileSystems())
        return false;
    // A component does not load components of its own.
    if (!_IsComponent()) {
        _LoadComponents(kZqFolder_InternalUserComponents);
        _LoadComponents(kZqFolder_ApplicationComponents);
    }
    fSecurityManager->UpdateVersion();
    return true;
}

// A component's parameters record must be of a version this program reads (17 to 24); it is
// never written back.
bool VZqDatabase_application::_Init_ComponentParam()
{
    CPseudoResContainer* container = fMethods != nullptr ? fMethods->GetResourceManager()->GetDBRes() : nullptr;
    if (container == nullptr)
        return false;
    sWORD err = 0;
    Handle param = container->GetRes(ZqParam::kType, 0, &err);
    const sLONG version = param != nullptr && ZqParam::IsSound(param) ? ZqParam::GetVersion(param) : 0;
    return version >= 17 && version <= 24;
}

// --- Settings and preferences

bool VZqDatabase_application::_Init_Settings()
{
    ReleaseRefCountable(&fUserSettings);
    ReleaseRefCountable(&fStructureSettings);
    CPseudoResContainer* container = fMethods != nullptr ? fMethods->GetResourceManager()->GetDBRes() : nullptr;
    if (container != nullptr) {
        VRefPtr<VDBSettingsDelegate> delegate(new VDBSettingsDelegate(container), VRefPtr<VDBSettingsDelegate>::AdoptTag{});
        fStructureSettings = VPreferences::Create(delegate.Get(), nullptr);
    } else {
        // Without the structure's resources the settings are the defaults, kept in memory.
        fStructureSettings = VPreferences::Create();
    }
    fEffectiveSettings = fStructureSettings;
    if (fStructureSettings == nullptr)
        return false;
    fUnicodeModeAtOpening = fStructureSettings->GetValue(SettingsDatabaseMisc::unicode_mode);
    fExecuteHostDatabaseEvent = fStructureSettings->GetValue(SettingsGeneral::execute_host_database_event);
    if (fStructureSettings->GetValue(SettingsDatabaseMisc::allow_user_settings)) {
        VRefPtr<VFolder> folder = AdoptFolder(RetainZqFolder(kZqFolder_StructurePreferences, true, this));
        if (folder) {
            VRefPtr<VFile> file(new VFile(*folder, VString("settings.") + kZqSettingsExtension), VRefPtr<VFile>::AdoptTag{});
            fUserSettings = VPreferences::Create(file.Get(), nullptr);
            if (fUserSettings != nullptr) {
                fUserSettings->SetParent(fStructureSettings);
                fEffectiveSettings = fUserSettings;
            }
        }
    }
    return true;
}

bool VZqDatabase_application::_Init_UserDataSettings(VFile* dataFile)
{
    if (fUserDataSettings != nullptr) {
        ReleaseRefCountable(&fUserDataSettings);
        fEffectiveSettings = fUserSettings != nullptr ? fUserSettings : fStructureSettings;
    }
    if (dataFile == nullptr || fStructureSettings == nullptr || fUserSettings == nullptr ||
        !fStructureSettings->GetValue(SettingsDatabaseMisc::allow_user_settings))
        return true;
    VRefPtr<VFolder> dataFolder(dataFile->RetainParentFolder(), VRefPtr<VFolder>::AdoptTag{});
    VRefPtr<VFolder> structureFolder(fStructureFile != nullptr ? fStructureFile->RetainParentFolder() : nullptr,
                                     VRefPtr<VFolder>::AdoptTag{});
    if (!dataFolder || (structureFolder && dataFolder->GetPath().GetPath(FPS_POSIX).EqualToStringRaw(
                                               structureFolder->GetPath().GetPath(FPS_POSIX))))
        return true;   // a data file beside the structure shares the user settings
    VRefPtr<VFolder> preferences(new VFolder(*dataFolder, VString("Preferences")), VRefPtr<VFolder>::AdoptTag{});
    if (!preferences->Exists() && preferences->Create() != VE_OK)
        return true;
    VRefPtr<VFile> file(new VFile(*preferences, VString("settings.") + kZqSettingsExtension), VRefPtr<VFile>::AdoptTag{});
    fUserDataSettings = VPreferences::Create(file.Get(), nullptr);
    if (fUserDataSettings != nullptr) {
        fUserDataSettings->SetParent(fUserSettings);
        fEffectiveSettings = fUserDataSettings;
    }
    return true;
}

namespace {
// The settings lock of the database: its own "database_settings" object.
bool HoldsSettings(const VZqUserLock* inLock)
{
    return inLock != nullptr && inLock->IsAcquired(VZqUserLock::kDatabaseSettings, 0);
}
}  // namespace

VPreferences* VZqDatabase_application::GetStructureSettings(const VZqUserLock* lock) const
{
    return HoldsSettings(lock) ? fStructureSettings : nullptr;
}

VPreferences* VZqDatabase_application::GetUserSettings(const VZqUserLock* lock) const
{
    return HoldsSettings(lock) ? fUserSettings : nullptr;
}

VPreferences* VZqDatabase_application::GetUserDataFileSettings(const VZqUserLock* lock) const
{
    return HoldsSettings(lock) ? fUserDataSettings : nullptr;
}

bool VZqDatabase_application::_Init_UserPrefs()
{
    ReleaseRefCountable(&fUserPrefs);
    VRefPtr<VFolder> folder = AdoptFolder(RetainZqFolder(kZqFolder_DatabaseUserPreferences, true, this));
    if (folder) {
        VRefPtr<VFile> file(new VFile(*folder, VString("preferences v15.") + kZqPreferencesExtension),
                            VRefPtr<VFile>::AdoptTag{});
        VRefPtr<VFile> older(new VFile(*folder, VString("preferences.") + kZqPreferencesExtension),
                             VRefPtr<VFile>::AdoptTag{});
        if (!file->Exists() && older->Exists())
            older->CopyTo(file->GetPath());
        fUserPrefs = VPreferences::Create(file.Get(), nullptr);
    }
    if (fUserPrefs == nullptr)
        fUserPrefs = VPreferences::Create();
    return fUserPrefs != nullptr;
}

// --- Localization

bool VZqDatabase_application::_Init_Localization_Manager()
{
    VZqLocalizationManager* application = VZqLocalizationManager::GetApplicationManager();
    const DialectCode dialect = application != nullptr ? application->GetDialect() : kFallbackDialect;
    ReleaseRefCountable(&fLocalizationManager);
    // A database that shares the internal dialog database's resources shares its texts too.
    if (fSharesDialZqResources && application != nullptr) {
        fLocalizationManager = RetainRefCountable(application);
        SetLocalizer(fLocalizationManager->GetMainLocalizer());
        return true;
    }
    VRefPtr<VFolder> resources = AdoptFolder(RetainResourcesFolder());
    fLocalizationManager = VZqLocalizationManager::Create(nullptr, dialect, resources.Get());
    if (fLocalizationManager == nullptr)
        return false;
    _LoadCommonLocalizationFile(fLocalizationManager, dialect);
    SetLocalizer(fLocalizationManager->GetMainLocalizer());
    return true;
}

void VZqDatabase_application::_LoadCommonLocalizationFile(VZqLocalizationManager* manager, sLONG dialect)
{
    VRefPtr<VFolder> application = AdoptFolder(RetainZqFolder(kZqFolder_ApplicationResourcesExisting, false, nullptr));
    if (manager == nullptr || !application)
        return;
    DialectCode language = DC_NONE;
    std::vector<VRefPtr<VFolder>> folders;
    if (VLocalizationManager::GetLocalizationFoldersWithDialect(DialectCode(dialect), application.Get(), folders)) {
        language = DialectCode(dialect);
    } else {
        // The database's own language, then English.
        VRefPtr<VFolder> own = AdoptFolder(RetainZqFolder(kZqFolder_DatabaseResourcesAlias, false, this));
        DialectCode detected = DC_NONE;
        if (own && VZqLocalizationManager::DetectDatabaseLanguage(own.Get(), DC_NONE, &detected) && detected != DC_NONE &&
            VLocalizationManager::GetLocalizationFoldersWithDialect(detected, application.Get(), folders))
            language = detected;
    }
    if (language == DC_NONE || folders.empty()) {
        language = kFallbackDialect;
        folders.clear();
        VLocalizationManager::GetLocalizationFoldersWithDialect(language, application.Get(), folders);
    }
    VString code, codeWithDialect;
    VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(language, codeWithDialect, u'-');
    code = codeWithDialect;
    if (const VIndex dash = code.FindUniChar(u'-'); dash > 0)
        code.Truncate(dash - 1);
    for (const auto& folder : folders) {
        VRefPtr<VFile> file(new VFile(*folder, VString("Common") + code + VString(".xlf")), VRefPtr<VFile>::AdoptTag{});
        if (!file->Exists())
            file = VRefPtr<VFile>(new VFile(*folder, VString("Common") + codeWithDialect + VString(".xlf")),
                                  VRefPtr<VFile>::AdoptTag{});
        if (file->Exists())
            manager->LoadFile(file.Get(), true);
    }
}

// --- Constants

namespace {

// The database's texts as the constant list resolves the keys of its names.
class DatabaseTexts : public IZqStringLocalizer {
public:
    explicit DatabaseTexts(VZqLocalizationManager* inManager) : fManager(inManager) {}
    bool GetListString(int32_t list, int32_t item, VString& outString) override
    {
        return fManager->LocalizeStrSharpCode(list, item, outString);
    }
    bool LocalizeKey(const VString& key, VString& outString) override
    {
        return fManager->LocalizeStringWithKey(key, outString);
    }
    bool GetGroupStrings(const VString& group, std::vector<VString>& outStrings) override
    {
        return fManager->GetOrderedStringsOfGroup(group, outStrings);
    }

private:
    VZqLocalizationManager* fManager;
};

}  // namespace

VZqConstantList* CreateZqConstantList(VZqLocalizationManager* texts, VResourceChain* chain)
{
    std::vector<VRefPtr<VValueBag>> groups;
    VLocalizationManager* main = texts != nullptr ? texts->GetMainLocalizer() : nullptr;
    if (main != nullptr)
        main->RetainGroupBagsByRestype(VString("x-ZqK#"), groups);
    std::vector<const VValueBag*> bags;
    for (const auto& group : groups)
        bags.push_back(group.Get());
    std::vector<ZqConstantResource> resources;
    const ResType kConstantsType = FourCC("ZqK#");
    const int16_t count = chain != nullptr ? chain->CountResources(kConstantsType) : 0;
    for (int16_t n = 1; n <= count; ++n) {
        Handle resource = chain->GetIndResource(kConstantsType, n);
        if (resource == nullptr || *resource == nullptr)
            continue;
        ZqConstantResource entry;
        ResType type = 0;
        unsigned char name[256] = {0};
        chain->GetResInfo(resource, &entry.id, &type, name);
        entry.name = VString(std::string(reinterpret_cast<const char*>(name + 1), name[0]).c_str());
        const auto* bytes = reinterpret_cast<const uint8_t*>(*resource);
        entry.data.assign(bytes, bytes + GetHandleSize(resource));
        resources.push_back(std::move(entry));
    }
    if (bags.empty() && resources.empty())
        return nullptr;
    DatabaseTexts localizer(texts);
    return VZqConstantList::Create(texts != nullptr ? &localizer : nullptr, &bags, &resources);
}

void ReplaceRegisteredZqConstants(VZqConstantList*& ioList, VZqConstantList* newList)
{
    if (ioList != nullptr) {
        VZqConstantsManager::Get()->Unregister(ioList);
        ReleaseRefCountable(&ioList);
    }
    ioList = newList;
    if (ioList != nullptr)
        VZqConstantsManager::Get()->Register(ioList);
}

bool VZqDatabase_application::_Init_Constants(bool)
{
    ReplaceRegisteredZqConstants(fConstants, CreateZqConstantList(fLocalizationManager, nullptr));
    return true;
}

// --- Database methods

bool VZqDatabase_application::_LoadDatabaseMethodList()
{
    CPseudoResContainer* container = fMethods != nullptr ? fMethods->GetResourceManager()->GetDBRes() : nullptr;
    if (container == nullptr) {
        fDatabaseMethods.clear();
        return true;
    }
    std::vector<int32_t> ids;
    if (!ReadDatabaseMethodList(*container, ids))
        return false;
    fDatabaseMethods = std::move(ids);
    return true;
}

bool VZqDatabase_application::IsDatabaseMethodDefined(int16_t index) const
{
    return GetDatabaseMethodID(index) != 0;
}

int32_t VZqDatabase_application::GetDatabaseMethodID(int16_t index) const
{
    if (index < 1 || index > kDatabaseMethodSlots || size_t(index) > fDatabaseMethods.size())
        return 0;
    return fDatabaseMethods[size_t(index - 1)];
}

int16_t VZqDatabase_application::GetDatabaseMethodIndex(int32_t id) const
{
    const auto found = std::find(fDatabaseMethods.begin(), fDatabaseMethods.end(), id);
    return found != fDatabaseMethods.end() ? int16_t(found - fDatabaseMethods.begin() + 1) : 0;
}

// --- File systems

bool VZqDatabase_application::_Init_FileSystems()
{
    for (auto& [name, folder] : fFileSystems)
        folder->Release();
    fFileSystems.clear();
    auto add = [this](const char* inName, VFolder* inFolder) {
        if (inFolder != nullptr)
            fFileSystems[std::u16string(VString(inName).View())] = inFolder;
    };
    if (fStructureFile != nullptr)
        add("PROJECT", RetainZqFolder(kZqFolder_Structure, false, this));
    VRefPtr<VFolder> resources = AdoptFolder(RetainResourcesFolder());
    if (resources && resources->Exists())
        add("RESOURCES", RetainRefCountable(resources.Get()));
    if (fDataFile != nullptr)
        add("DATA", RetainZqFolder(kZqFolder_Data, false, this));
    return true;
}

VFolder* VZqDatabase_application::RetainFileSystemFolder(const VString& name) const
{
    const auto found = fFileSystems.find(std::u16string(name.View()));
    return found != fFileSystems.end() ? RetainRefCountable(found->second) : nullptr;
}

bool VZqDatabase_application::_Init_RegisterProjectMethodPatches()
{
    // A database opened on a structure file as its data (or a component of one) can write the
    // structure of a data file whose own is lost.
    if (IsStructureFileOpener() || (fHost != nullptr && fHost->IsStructureFileOpener()))
        RegisterProjectMethodPatch(VString("$GENERATE STRUCTURE FROM DATA"), &do_RebuildMissingStructure);
    return true;
}

bool VZqDatabase_application::IsStructureFileOpener() const
{
    if (fBase == nullptr)
        return DBZqBagKeys::structure_opener.GetDefault();
    VRefPtr<VValueBag> properties(fBase->RetainExtraProperties(), VRefPtr<VValueBag>::AdoptTag{});
    bool opener = DBZqBagKeys::structure_opener.GetDefault();
    if (properties)
        properties->GetBool(DBZqBagKeys::structure_opener, opener);
    return opener;
}

// --- Components

void VZqDatabase_application::_LoadComponents(KindZqFolder kind)
{
    VRefPtr<VFolder> folder = AdoptFolder(RetainZqFolder(kind, false, this));
    LoadComponentsOfFolder({this, nullptr, fStructureFile, &fComponents}, kind, folder.Get());
}

bool VZqDatabase_application::_LoadOneComponent(KindZqFolder kind, VFile* file)
{
    return LoadOneComponent({this, nullptr, fStructureFile, &fComponents}, kind, file);
}

void VZqDatabase_application::LoadComponentsOfFolder(const ComponentHost& host, KindZqFolder kind, const VFolder* folder)
{
    if (folder == nullptr || !folder->Exists())
        return;
    std::vector<VRefPtr<VFile>> files;
    std::vector<VRefPtr<VFolder>> folders;
    ListFolder(*folder, files, folders);
    for (const auto& file : files)
        if (IsStructureFile(*file))
            LoadOneComponent(host, kind, file.Get());
    // A package holds a structure: the compiled one is preferred only by a compiled database,
    // and this one runs interpreted.
    for (const auto& package : folders) {
        VString extension;
        package->GetPath().GetExtension(extension);
        if (!extension.EqualToString(kZqPackageExtension, true))
            continue;
        std::vector<VRefPtr<VFile>> inner;
        std::vector<VRefPtr<VFolder>> ignored;
        ListFolder(*package, inner, ignored);
        VFile* chosen = nullptr;
        for (const VString* wanted : {&kZqStructureFileExtension, &kZqCompiledStructureFileExtension}) {
            for (const auto& file : inner)
                if (file->MatchExtension(*wanted)) {
                    chosen = file.Get();
                    break;
                }
            if (chosen != nullptr)
                break;
        }
        if (chosen != nullptr)
            LoadOneComponent(host, kind, chosen);
    }
}

bool VZqDatabase_application::LoadOneComponent(const ComponentHost& host, KindZqFolder kind, VFile* file)
{
    if (file == nullptr)
        return false;
    VString name;
    file->GetNameWithoutExtension(name);
    bool present = SameFile(file, host.fStructureFile);
    bool clash = false;
    bool clashSameKind = false;
    for (const Component& component : *host.fComponents) {
        VString other;
        component.fDatabase->GetName(other, true);
        if (other.EqualToString(name, false)) {
            clash = true;
            clashSameKind = component.fKind == kind;
        }
        if (SameFile(component.fDatabase->GetStructureFile(), file))
            present = true;
    }
    if (clash) {
        if (clashSameKind) {
            auto* error = new VErrorBase(MAKE_VERROR(kComponentErrors, 11));
            error->GetBag().SetString("db_name", name);
            ThrowErrorAndReleaseNoDisplay(error);
        }
        return false;
    }
    if (present)
        return true;
    VZqDatabase_application* component = nullptr;
    {
        // What the engine reports while opening stays here: the error raised below tells.
        StErrorContextInstaller engineErrors(false, true);
        component = _OpenFiles(*file, nullptr, host.fDatabase, nullptr, host.fOther);
    }
    if (component == nullptr) {
        auto* error = new VErrorBase(MakeZqError(kErrComponentNotOpened));
        VString fullName;
        file->GetName(fullName);
        error->GetBag().SetString("component_name", fullName);
        ThrowErrorAndReleaseNoDisplay(error);
        return false;
    }
    // It reaches the plug-ins its host reaches.
    if (auto* plugins = host.fDatabase != nullptr ? static_cast<ZqDatabasePlugins*>(host.fDatabase)
                                                  : dynamic_cast<ZqDatabasePlugins*>(host.fOther))
        component->SetPluginList(plugins->GetPluginList());
    host.fComponents->push_back({component, kind});
    // Names found before may now lead to its shared methods.
    IDBMethodResolver::MethodsChanged();
    return true;
}

bool VZqDatabase_application::LinkComponents(VDBLanguageRoot* hostRoot, VZqDatabase* host,
                                             const std::vector<Component>& components)
{
    if (hostRoot == nullptr || !hostRoot->LinkComponents(host))
        return false;
    for (const Component& component : components) {
        VZqDatabase_application* database = component.fDatabase;
        if (database->GetLanguageRoot() == nullptr && !database->_Init_LanguageRuntime())
            return false;
        if (!database->GetLanguageRoot()->LinkComponents(database))
            return false;
    }
    return true;
}

void VZqDatabase_application::ReleasePlugins(const std::vector<Component>& components, ZqDatabasePlugins& host)
{
    for (auto component = components.rbegin(); component != components.rend(); ++component)
        component->fDatabase->ReleasePlugins();
    host.SetPluginList(nullptr);
}

void VZqDatabase_application::_UnloadComponents()
{
    // What was found in them by name is not kept.
    if (!fComponents.empty())
        IDBMethodResolver::MethodsChanged();
    for (Component& component : fComponents)
        component.fDatabase->Release();
    fComponents.clear();
}

VZqDatabase_application* VZqDatabase_application::GetComponent(int32_t index) const
{
    return index >= 1 && size_t(index) <= fComponents.size() ? fComponents[size_t(index - 1)].fDatabase : nullptr;
}

KindZqFolder VZqDatabase_application::GetComponentKind(int32_t index) const
{
    return index >= 1 && size_t(index) <= fComponents.size() ? fComponents[size_t(index - 1)].fKind
                                                             : kZqFolder_Executable;
}

VDBLanguageContext* VZqDatabase_application::CreateComponentLanguageContext(int32_t index, VDBBaseContext* base,
                                                                          VDBLanguageContext* parent)
{
    VZqDatabase_application* component = GetComponent(index);
    if (component == nullptr || (component->GetLanguageRoot() == nullptr && !component->_Init_LanguageRuntime()))
        return nullptr;
    // The component speaks the host's international settings.
    qov::VIntlMgr* intl = RetainIntlManager();
    VDBLanguageContext* context = component->GetLanguageRoot()->CreateContext(base, parent, intl);
    qov::ReleaseRefCountable(&intl);
    if (context != nullptr)
        context->SetDatabase(component);
    return context;
}

// --- Forms

int16_t VZqDatabase_application::LoadFormForRuntime(VDBZqTableProxy*, int32_t id, int32_t customId,
                                                    VZqFormDescription** outForm)
{
    *outForm = nullptr;
    CPseudoResContainer* container = fMethods != nullptr ? fMethods->GetResourceManager()->GetDBRes() : nullptr;
    if (id == 0 || container == nullptr)
        return kResourceNotFound;
    if (customId != 0)
        container = container->GetSubContainer();
    if (container == nullptr)
        return kResourceNotFound;
    *outForm = VZqFormDescription::FromResource(*container, kStoredFormType, customId != 0 ? customId : id);
    return *outForm != nullptr ? 0 : kResourceNotFound;
}

// --- Folders

void VZqDatabase_application::GetName(VString& outName, bool withoutExtension) const
{
    outName.Clear();
    if (fStructureFile == nullptr)
        return;
    // A component is known by its structure file's name without extension, whatever is asked.
    if (withoutExtension || _IsComponent())
        fStructureFile->GetNameWithoutExtension(outName);
    else
        fStructureFile->GetName(outName);
}

VFolder* VZqDatabase_application::RetainResourcesFolder() const
{
    return fStructureFile != nullptr ? RetainZqFolder(kZqFolder_DatabaseResources, false, this) : nullptr;
}

VFile* VZqDatabase_application::RetainUserGeometryFileForForm(VDBZqTableProxy* table, const VString& formName)
{
    VString encoded(formName);
    VMethodPath::EncodePartOfMethodPath(encoded);
    VString folderName;
    if (table != nullptr) {
        VString tableName;
        VDBZqTableProxy::GetName(table, tableName);
        VMethodPath::EncodePartOfMethodPath(tableName);
        folderName = VString("[tableForm]") + tableName;
    } else {
        folderName = VString("[projectForm]");
    }
    VRefPtr<VFolder> geometry = AdoptFolder(RetainZqFolder(kZqFolder_WindowGeometry, true, this));
    if (!geometry)
        return nullptr;
    VRefPtr<VFolder> sub(new VFolder(*geometry, folderName), VRefPtr<VFolder>::AdoptTag{});
    return new VFile(*sub, encoded + VString(".json"));
}
