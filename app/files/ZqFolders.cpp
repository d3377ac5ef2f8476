// Application and database folders by kind.
#include "app/files/ZqFolders.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "app/files/IZqFolderDatabase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/process/VProcess.h"

using namespace qov;

namespace {

struct FolderHooks {
    std::mutex mutex;
    const IZqFolderDatabase* applicationDatabase = nullptr;
    ZqFolderStringSource strings;
    ZqWebRootSource webRoot;
    VString applicationName;
};

FolderHooks& Hooks()
{
    static FolderHooks hooks;
    return hooks;
}

VString FolderString(sLONG inItem, const char* inDefault)
{
    ZqFolderStringSource source;
    {
        std::lock_guard<std::mutex> lock(Hooks().mutex);
        source = Hooks().strings;
    }
    VString fallback(inDefault);
    return source ? source(inItem, fallback) : fallback;
}

const IZqFolderDatabase* ApplicationDatabase()
{
    std::lock_guard<std::mutex> lock(Hooks().mutex);
    return Hooks().applicationDatabase;
}

using FolderRef = VRefPtr<VFolder>;

FolderRef Adopt(VFolder* inFolder)
{
    return FolderRef(inFolder, FolderRef::AdoptTag{});
}

FolderRef Child(const FolderRef& inParent, const VString& inName)
{
    if (!inParent)
        return FolderRef();
    FolderRef child = Adopt(new VFolder(*inParent, inName));
    return child->IsValid() ? child : FolderRef();
}

FolderRef Parent(const FolderRef& inFolder)
{
    return inFolder ? Adopt(inFolder->RetainParentFolder()) : FolderRef();
}

FolderRef ParentOfFile(const VFile* inFile)
{
    return inFile ? Adopt(inFile->RetainParentFolder()) : FolderRef();
}

FolderRef ProcessFolder(OsType inCode)
{
    return Adopt(VProcess::Get()->RetainFolder(inCode));
}

// An XDG base directory: the variable when it holds an absolute path, else $HOME/<fallback>.
FolderRef XdgFolder(const char* inVariable, const char* inFallback)
{
    std::string path;
    const char* value = std::getenv(inVariable);
    if (value != nullptr && value[0] == '/') {
        path = value;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/')
            return FolderRef();
        path = std::string(home) + "/" + inFallback;
    }
    if (path.back() != '/')
        path += '/';
    FolderRef folder = Adopt(new VFolder(VFilePath(VString(path), FPS_POSIX)));
    return folder->IsValid() ? folder : FolderRef();
}

FolderRef ProductFolder(const char* inVariable, const char* inFallback)
{
    return Child(XdgFolder(inVariable, inFallback), VString("Zq"));
}

// The common rule: an existing folder is answered; a missing one is made when asked, silently.
VFolder* Finish(FolderRef inCandidate, bool inCreate)
{
    if (!inCandidate)
        return nullptr;
    if (inCandidate->Exists())
        return inCandidate.Forget();
    if (!inCreate)
        return nullptr;
    StErrorContextInstaller silent(false, true);
    if (inCandidate->CreateRecursive() != VE_OK)
        return nullptr;
    return inCandidate.Forget();
}

FolderRef Kind(sLONG inKind, bool inCreate, const IZqFolderDatabase* inDatabase)
{
    return Adopt(RetainZqFolder(inKind, inCreate, inDatabase));
}

// The structure file of the database, or of the application database when it has none.
const VFile* StructureFileWithFallback(const IZqFolderDatabase* inDatabase)
{
    if (inDatabase && inDatabase->GetStructureFile())
        return inDatabase->GetStructureFile();
    const IZqFolderDatabase* application = ApplicationDatabase();
    return application ? application->GetStructureFile() : nullptr;
}

FolderRef InternalComponents(const IZqFolderDatabase* inDatabase, bool inCreate, const char* inName)
{
    if (inDatabase && inDatabase->IsDialZqForPlugin()) {
        FolderRef resources = Adopt(inDatabase->RetainResourcesFolder());
        if (resources)
            return Child(resources, VString(inName));
    }
    return Child(Kind(kZqFolder_ApplicationResources, inCreate, nullptr), VString(inName));
}

bool HostIsOther(const IZqFolderDatabase* inDatabase)
{
    const IZqFolderDatabase* host = inDatabase->GetHostDatabase();
    return host != nullptr && host != inDatabase;
}

VString DatabaseName(const IZqFolderDatabase* inDatabase)
{
    VString name;
    inDatabase->GetName(name, true);
    return name;
}

// Kinds 22, 23, 30 and 31.
FolderRef ApplicationAddOns(sLONG inKind, bool inCreate, const IZqFolderDatabase* inDatabase)
{
    bool plugins = inKind == kZqFolder_ApplicationPlugins || inKind == kZqFolder_ApplicationPluginsCache;
    bool cache = inKind == kZqFolder_ApplicationPluginsCache || inKind == kZqFolder_ApplicationComponentsCache;
    VString leaf(plugins ? "Plugins" : "Components");
    if (inDatabase && inDatabase->IsHostDatabaseRemote()) {
        FolderRef middle = Child(Kind(kZqFolder_Database, inCreate, inDatabase), FolderString(13, "Zq"));
        if (middle && inCreate && !middle->Exists()) {
            StErrorContextInstaller silent(false, true);
            if (middle->CreateRecursive() != VE_OK)
                return FolderRef();
        }
        FolderRef folder = Child(middle, leaf);
        return cache ? Child(folder, VString("Cache")) : folder;
    }
    if (!cache)
        return Child(Parent(Kind(kZqFolder_Executable, inCreate, nullptr)), leaf);
    if (inDatabase == nullptr)
        return FolderRef();
    FolderRef server = Child(Kind(kZqFolder_DatabaseUserPreferences, inCreate, inDatabase), FolderString(13, "ZqServer"));
    return Child(Child(server, leaf), VString("Cache"));
}

FolderRef Candidate(sLONG inKind, bool inCreate, const IZqFolderDatabase* inDatabase)
{
    switch (inKind) {
        case kZqFolder_Executable: return ProcessFolder('EXEC');
        case kZqFolder_ApplicationParent: return Parent(ProcessFolder('BNDL'));
        case kZqFolder_Data:
            return inDatabase ? ParentOfFile(inDatabase->GetDataFile()) : FolderRef();
        case kZqFolder_Database:
            if (inDatabase == nullptr)
                return Kind(kZqFolder_Executable, false, nullptr);
            return ParentOfFile(StructureFileWithFallback(inDatabase));
        case kZqFolder_UserPreferences: return ProductFolder("XDG_CONFIG_HOME", ".config");
        case kZqFolder_DatabaseUserPreferences: {
            if (inDatabase == nullptr)
                return FolderRef();
            FolderRef folder = Kind(kZqFolder_UserPreferences, inCreate, nullptr);
            if (HostIsOther(inDatabase))
                folder = Child(folder, DatabaseName(inDatabase->GetHostDatabase()));
            return Child(folder, DatabaseName(inDatabase));
        }
        case kZqFolder_ProductState: return ProductFolder("XDG_STATE_HOME", ".local/state");
        case kZqFolder_Extensions: return ProcessFolder('ZqEX');
        case kZqFolder_ToolboxComponents: return ProcessFolder('NCMP');
        case kZqFolder_InternalComponents: return InternalComponents(inDatabase, inCreate, "Internal Components");
        case kZqFolder_DTD: return ProcessFolder('DTDs');
        case kZqFolder_XMLSchema: return ProcessFolder('XSDs');
        case kZqFolder_XSL: return ProcessFolder('XSLs');
        case kZqFolder_RemoteFavorites:
        case kZqFolder_LocalFavorites:
            return Child(Child(Kind(kZqFolder_UserPreferences, inCreate, nullptr), VString("Favorites v17")),
                         VString(inKind == kZqFolder_RemoteFavorites ? "Remote" : "Local"));
        case kZqFolder_ClientUpgrade:
            return Child(Parent(Kind(kZqFolder_Executable, inCreate, nullptr)), VString("UpgradeZqClient"));
        case kZqFolder_ClientSelfUpdate: {
            VString name("$");
            {
                std::lock_guard<std::mutex> lock(Hooks().mutex);
                name += Hooks().applicationName.IsEmpty() ? VProcess::Get()->GetProductName() : Hooks().applicationName;
            }
            name += "Client";
            return Child(Kind(kZqFolder_ApplicationParent, inCreate, nullptr), name);
        }
        case kZqFolder_DatabaseWinPlugins:
            return Child(Kind(kZqFolder_Database, inCreate, inDatabase), FolderString(2, "WinZqX"));
        case kZqFolder_DatabaseMacPlugins:
            return Child(Kind(kZqFolder_Database, inCreate, inDatabase), FolderString(1, "MacZqX"));
        case kZqFolder_DatabasePlugins:
            return Child(Kind(kZqFolder_Database, inCreate, inDatabase), VString("Plugins"));
        case kZqFolder_DatabaseExtras:
            return Child(Kind(kZqFolder_Database, inCreate, inDatabase), VString("Extras"));
        case kZqFolder_DatabaseComponents:
            return Child(Kind(kZqFolder_Database, inCreate, inDatabase), VString("Components"));
        case kZqFolder_DatabasePluginsCache:
        case kZqFolder_DatabaseExtrasCache:
        case kZqFolder_DatabaseComponentsCache:
        case kZqFolder_DatabaseResourcesCache:
            return Child(Kind(inKind - 1, inCreate, inDatabase), VString("Cache"));
        case kZqFolder_ApplicationPlugins:
        case kZqFolder_ApplicationPluginsCache:
        case kZqFolder_ApplicationComponents:
        case kZqFolder_ApplicationComponentsCache:
            return ApplicationAddOns(inKind, inCreate, inDatabase);
        case kZqFolder_ApplicationResources:
        case kZqFolder_ApplicationResourcesToolbox:
            return ProcessFolder('RSRC');
        case kZqFolder_ApplicationResourcesExisting: {
            FolderRef resources = Kind(kZqFolder_ApplicationResources, false, nullptr);
            return resources ? resources : ProcessFolder('RSRC');
        }
        case kZqFolder_DatabaseResourcesAlias: return Kind(kZqFolder_DatabaseResources, inCreate, inDatabase);
        case kZqFolder_PropertyLists: return ProcessFolder('PLST');
        case kZqFolder_Structure:
            return inDatabase ? ParentOfFile(inDatabase->GetStructureFile()) : FolderRef();
        case kZqFolder_DatabaseResources:
            return inDatabase ? Child(ParentOfFile(StructureFileWithFallback(inDatabase)), VString("Resources"))
                              : FolderRef();
        case kZqFolder_StructurePreferences:
            return Child(Kind(kZqFolder_Structure, inCreate, inDatabase), VString("Preferences"));
        case kZqFolder_LanguageRelativePaths: {
            if (inDatabase == nullptr)
                return FolderRef();
            if (inDatabase->IsDialZq()) {
                const IZqFolderDatabase* application = ApplicationDatabase();
                return application ? Kind(kZqFolder_Database, inCreate, application)
                                   : Kind(kZqFolder_Executable, false, nullptr);
            }
            return Kind(kZqFolder_Database, inCreate, inDatabase);
        }
        case kZqFolder_Logs:
            return inDatabase ? Adopt(RetainZqLogFolder(StructureFileWithFallback(inDatabase), inCreate)) : FolderRef();
        case kZqFolder_ClientRoot: return ProductFolder("XDG_CACHE_HOME", ".cache");
        case kZqFolder_PHPScripts:
            return Child(Child(Kind(kZqFolder_ApplicationResources, false, nullptr), VString("php")), VString("Mac"));
        case kZqFolder_UserApplicationSupport: return Adopt(Finish(XdgFolder("XDG_DATA_HOME", ".local/share"), false));
        case kZqFolder_WindowGeometry: {
            if (inDatabase == nullptr)
                return FolderRef();
            FolderRef folder = Child(Kind(kZqFolder_UserPreferences, inCreate, nullptr), VString("Zq Window Bounds v17"));
            return HostIsOther(inDatabase) ? Child(folder, DatabaseName(inDatabase)) : folder;
        }
        case kZqFolder_GraphTemplates: {
            FolderRef own = Child(Kind(kZqFolder_DatabaseResources, false, inDatabase), VString("GraphTemplates"));
            if (own && own->Exists())
                return own;
            return Child(ProcessFolder('RSRC'), VString("GraphTemplates"));
        }
        case kZqFolder_InternalUserComponents:
            return InternalComponents(inDatabase, inCreate, "Internal User Components");
        case kZqFolder_DataPreferences:
            return inDatabase ? Child(ParentOfFile(inDatabase->GetDataFile()), VString("Preferences")) : FolderRef();
        case kZqFolder_ApplicationSupportProduct:
            return Child(XdgFolder("XDG_DATA_HOME", ".local/share"), VString("Zq"));
        default: return FolderRef();
    }
}

// A name made safe to stand as one folder name: separators become "_".
VString CleanFolderName(const VString& inName, const char* inReplaced)
{
    VString name(inName);
    for (VIndex i = 1; i <= name.GetLength(); ++i) {
        UniChar c = name.GetUniChar(i);
        if (c < 0x20 || (c < 0x80 && std::strchr(inReplaced, char(c)) != nullptr))
            name.SetUniChar(i, UniChar('_'));
    }
    return name;
}

}  // namespace

VFolder* RetainZqFolder(sLONG inKind, bool inCreate, const IZqFolderDatabase* inDatabase)
{
    return Finish(Candidate(inKind, inCreate, inDatabase), inCreate);
}

VFolder* RetainZqLogFolder(const VFile* inStructureFile, bool inCreate)
{
    if (inStructureFile == nullptr)
        return nullptr;
    return Finish(Child(ParentOfFile(inStructureFile), VString("Logs")), inCreate);
}

void GetZqFolderPath(const IZqFolderDatabase* inDatabase, VString& outPath, sLONG inKind, bool inCreate, bool inPosix)
{
    outPath.Clear();
    FolderRef folder = Adopt(RetainZqFolder(inKind, inCreate, inDatabase));
    if (folder)
        folder->GetPath(outPath, inPosix ? FPS_POSIX : FPS_SYSTEM);
}

void GetZqFolderPathFromLanguageSelector(const IZqFolderDatabase* inDatabase, VString& outPath, sLONG inSelector,
                                         bool inCreate)
{
    switch (inSelector) {
        case 0: GetZqFolderPath(inDatabase, outPath, kZqFolder_UserPreferences, inCreate, false); break;
        case 2: GetZqFolderPath(inDatabase, outPath, kZqFolder_DatabaseExtras, true, false); break;
        case 3:
            if (inDatabase && inDatabase->IsHostDatabaseRemote())
                GetZqFolderPath(inDatabase, outPath, kZqFolder_Database, inCreate, false);
            break;
        case 4: GetZqFolderPath(inDatabase, outPath, kZqFolder_Database, inCreate, false); break;
        case 5: GetZqFolderPath(inDatabase, outPath, kZqFolder_Database, inCreate, true); break;
        case 6: GetZqFolderPath(inDatabase, outPath, kZqFolder_DatabaseResources, true, false); break;
        case 7: GetZqFolderPath(inDatabase, outPath, kZqFolder_Logs, true, false); break;
        case 8: {
            ZqWebRootSource source;
            {
                std::lock_guard<std::mutex> lock(Hooks().mutex);
                source = Hooks().webRoot;
            }
            outPath = source ? source() : VString();
            break;
        }
        case 9: GetZqFolderPath(inDatabase, outPath, kZqFolder_Data, inCreate, false); break;
        case -1: GetZqFolderPath(inDatabase, outPath, kZqFolder_ApplicationResources, inCreate, false); break;
        default: break;
    }
}

void MakeApplicationPath(VString& outPath)
{
    outPath.Clear();
    FolderRef package = ProcessFolder('BNDL');
    if (!package)
        return;
    package->GetPath(outPath, FPS_SYSTEM);
    if (outPath.GetLength() > 1 && outPath.GetUniChar(outPath.GetLength()) == UniChar(':'))
        outPath.Truncate(outPath.GetLength() - 1);
}

sLONG GetCacheFolderKind(sLONG inKind)
{
    switch (inKind) {
        case 20: case 21: return 21;
        case 22: case 23: return 23;
        case 24: case 25: return 25;
        case 30: case 31: return 31;
        case 32: case 33: return 33;
        case 40: case 41: return 41;
        default: return -1;
    }
}

VFolder* CreateClientVFolder(const VString& inDatabaseName, const VString& inServerAddress, const VString& inCacheFolderName)
{
    FolderRef local = Child(Kind(kZqFolder_ApplicationParent, false, nullptr), VString("ClientLocal"));
    if (local && local->Exists())
        return local.Forget();
    FolderRef root = Kind(kZqFolder_ClientRoot, true, nullptr);
    if (!root)
        return nullptr;
    VString name;
    if (!inCacheFolderName.IsEmpty()) {
        name = CleanFolderName(inCacheFolderName, "/\\:");
    } else {
        name = CleanFolderName(inDatabaseName, "/\\:");
        name += "_";
        name += CleanFolderName(inServerAddress, ",./:\\");
    }
    // The folder is emptied later: it must lie right inside the root.
    if (name.IsEmpty() || name == VString(".") || name == VString(".."))
        return nullptr;
    FolderRef folder = Child(root, name);
    if (!folder || !folder->GetPath().IsChildOf(root->GetPath()))
        return nullptr;
    return folder.Forget();
}

void SetZqFoldersApplicationDatabase(const IZqFolderDatabase* inDatabase)
{
    std::lock_guard<std::mutex> lock(Hooks().mutex);
    Hooks().applicationDatabase = inDatabase;
}

void SetZqFolderStringSource(ZqFolderStringSource inSource)
{
    std::lock_guard<std::mutex> lock(Hooks().mutex);
    Hooks().strings = std::move(inSource);
}

void SetZqWebRootSource(ZqWebRootSource inSource)
{
    std::lock_guard<std::mutex> lock(Hooks().mutex);
    Hooks().webRoot = std::move(inSource);
}

void SetZqApplicationName(const VString& inName)
{
    std::lock_guard<std::mutex> lock(Hooks().mutex);
    Hooks().applicationName = inName;
}
