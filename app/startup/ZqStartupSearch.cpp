// The start-up search. Paths are handled in the POSIX form; an alias is a symbolic link.
#include "app/startup/ZqStartupSearch.h"

#include <filesystem>
#include <mutex>

#include "app/database/ZqStructureFiles.h"
#include "app/files/ZqDatabasePaths.h"
#include "app/files/ZqFileKinds.h"
#include "app/files/ZqFolders.h"
#include "app/startup/ZqDataFileChoice.h"
#include "app/startup/ZqEnginedClient.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/files/VURL.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {

std::mutex sSourcesLock;
VZqStartupSources sSources;

using FileRef = VRefPtr<VFile>;

FileRef FileAt(const VString& inPosixPath)
{
    VFilePath path;
    if (inPosixPath.IsEmpty() || !path.FromFullPath(inPosixPath, FPS_POSIX) || !path.IsFile())
        return FileRef();
    return FileRef(new VFile(path), FileRef::AdoptTag{});
}

VString PosixPath(const VFile& inFile)
{
    return inFile.GetPath().GetPath(FPS_POSIX);
}

bool IsShortcut(const VFile& inFile) { return inFile.MatchExtension(kZqLinkFileExtension); }
bool IsStructure(const VFile& inFile)
{
    return inFile.MatchExtension(kZqStructureFileExtension) || inFile.MatchExtension(kZqCompiledStructureFileExtension);
}
bool IsDataFile(const VFile& inFile) { return inFile.MatchExtension(kZqDataFileExtension); }

void SetStructure(VDatabaseStartupParameters& ioParameters, const VFile& inStructure)
{
    ioParameters.SetStructurePath(PosixPath(inStructure));
    ioParameters.SetCreateStructureFile(false);
}

void SetData(VDatabaseStartupParameters& ioParameters, const VFile* inData)
{
    ioParameters.SetDataPath(inData != nullptr ? PosixPath(*inData) : VString());
    ioParameters.SetDataFileOpeningMode(VDatabaseStartupParameters::kDataOpenExisting);
}

// The file a resolved data path names, null when the path is no file path.
FileRef ResolvedFile(const VString& inResolvedPath) { return FileAt(inResolvedPath); }

// An alias (a symbolic link) gives its target when the target exists, else nothing; a plain file
// gives itself.
FileRef ResolveAlias(const FileRef& inFile)
{
    std::error_code error;
    const std::filesystem::path path(PosixPath(*inFile).ToUTF8());
    if (!std::filesystem::is_symlink(path, error))
        return inFile;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error || !std::filesystem::is_regular_file(target, error))
        return FileRef();
    return FileAt(VString(target.string().c_str(), VTC_UTF_8));
}

bool LoadShortcut(const VFile& inFile, VDatabaseStartupParameters& ioParameters)
{
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    StErrorContextInstaller quiet(false, true);
    if (LoadBagFromXMLFile(inFile, VString("database_shortcut"), *bag) != VE_OK)
        return false;
    ioParameters.LoadFromBag(*bag);
    return true;
}

}  // namespace

void SetStartupSources(const VZqStartupSources& inSources)
{
    std::lock_guard<std::mutex> lock(sSourcesLock);
    sSources = inSources;
}

VZqStartupSources GetStartupSources()
{
    std::lock_guard<std::mutex> lock(sSourcesLock);
    return sSources;
}

sLONG GetApplicationDataFileConversionMode()
{
    const sLONG mode = GetStartupSources().fDataConversionMode;
    return mode == 1 || mode == 2 ? mode : 0;
}

// --- Structure information

VError GetDatabaseInfos(VFile* inStructure, VString& outStoredPath, VString& outResolvedPath, VString& outThird,
                        SDBType& outType, ECompilerLastOpeningMode* outMode, unsigned long long* outStamp)
{
    outStoredPath.Clear();
    outResolvedPath.Clear();
    outThird.Clear();
    outType = kDBUndetermined;
    if (outStamp != nullptr)
        *outStamp = 0;
    if (outMode != nullptr)
        *outMode = eInterpreted;
    if (inStructure == nullptr || !inStructure->Exists())
        return VE_OK;
    sLONG type = kDBUndetermined;
    sLONG8 stamp = 0;
    ECompilerLastOpeningMode mode = eInterpreted;
    VError err = GetStructPathToData(*inStructure, outStoredPath, &type, &mode, &stamp);
    outType = SDBType(type);
    if (outMode != nullptr)
        *outMode = mode;
    if (outStamp != nullptr)
        *outStamp = static_cast<unsigned long long>(stamp);
    if (err == MAKE_VERROR(kCOMPONENT_DBMG, 1015)) {
        // The legacy format: read as a resource file.
        CPseudoResManager manager;
        sWORD openErr = 0;
        CPseudoResContainer* legacy = manager.OpenLegacyFile(inStructure, &openErr);
        if (legacy == nullptr)
            return err;
        if (legacy_GetDBStructFileProperty(legacy) == 2) {
            legacy_GetStructPathToData(legacy, outStoredPath);
            if (outStamp != nullptr)
                *outStamp = kLegacyStructureStamp;
        }
        legacy->Close(false);
        return VE_OK;
    }
    if (err == MAKE_VERROR(kCOMPONENT_TOOLBOX, 401)) {
        // No stored path: nothing to resolve.
        outStoredPath.Clear();
        return VE_OK;
    }
    // A relative stored path is read from the folder that holds the application.
    VRefPtr<VFolder> application(RetainZqFolder(kZqFolder_ApplicationParent, false, nullptr), VRefPtr<VFolder>::AdoptTag{});
    if (application && !outStoredPath.IsEmpty()) {
        const FileRef anchor(new VFile(VFilePath(application->GetPath(), VString("anchor"), FPS_POSIX)), FileRef::AdoptTag{});
        FileRef resolved(ResolveStoredRelativPath(*anchor, outStoredPath), FileRef::AdoptTag{});
        if (resolved)
            outResolvedPath = PosixPath(*resolved);
    }
    return err;
}

namespace {

// An existing file becomes the parameters' data file (when there are parameters).
bool TakeDataFileIfExists(const VFilePath& inPath, VDatabaseStartupParameters* ioParameters)
{
    if (!inPath.IsFile())
        return false;
    const FileRef data(new VFile(inPath), FileRef::AdoptTag{});
    if (!data->Exists())
        return false;
    if (ioParameters != nullptr)
        SetData(*ioParameters, data.Get());
    return true;
}

}  // namespace

namespace {

bool ReadResource(CPseudoResContainer* inFile, OsType inType, sLONG inID, std::vector<uBYTE>& outBytes)
{
    outBytes.clear();
    if (inFile == nullptr)
        return false;
    VBlobWithPtr blob;
    bool swap = false;
    if (inFile->GetResBlob(inType, inID, true, blob, &swap) != 0)
        return false;
    outBytes.resize(blob.GetSize());
    return outBytes.empty() || blob.GetData(outBytes.data(), outBytes.size()) == VE_OK;
}

}  // namespace

sLONG legacy_GetDBStructFileProperty(CPseudoResContainer* inFile)
{
    constexpr size_t kMinimumSize = 77;
    constexpr uWORD kStructureMark = 4444;
    std::vector<uBYTE> bytes;
    if (!ReadResource(inFile, 'PRZq', 0, bytes) || bytes.size() <= kMinimumSize)
        return 1;
    return uWORD((bytes[10] << 8) | bytes[11]) == kStructureMark ? 2 : 1;
}

void legacy_GetStructPathToData(CPseudoResContainer* inFile, VString& outPath)
{
    outPath.Clear();
    std::vector<uBYTE> bytes;
    if (ReadResource(inFile, 'DTPT', -1, bytes) && !bytes.empty())
        outPath = VString(bytes.data(), VSize(bytes.size()), VTC_MacOSAnsi);
}

bool GetDefaultDataFileForStructure(const VFile* inStructure, VDatabaseStartupParameters* ioParameters)
{
    if (inStructure == nullptr)
        return false;
    VFilePath path = inStructure->GetPath();
    path.SetExtension(kZqDataFileExtension);
    return TakeDataFileIfExists(path, ioParameters);
}

bool GetProvisionedDefaultDataFileForStructure(const VFile* inStructure, VDatabaseStartupParameters* ioParameters)
{
    if (inStructure == nullptr)
        return false;
    VString path;
    GetDefaultReadOnlyDataFilePath(*inStructure, path);
    VFilePath full;
    return !path.IsEmpty() && full.FromFullPath(path, FPS_SYSTEM) && TakeDataFileIfExists(full, ioParameters);
}

// --- Paths, packages and URLs

VFile* RetainStructureFileFromPackageFolder(VFolder* inFolder)
{
    if (inFolder == nullptr || !inFolder->Exists())
        return nullptr;
    VString name;
    inFolder->GetName(name);
    const VString suffix = VString(".") + kZqPackageExtension;
    if (name.GetLength() <= suffix.GetLength() || !name.EndsWith(suffix))
        return nullptr;
    const VString base(name.GetCPointer(), name.GetLength() - suffix.GetLength());
    std::vector<VRefPtr<VFile>> files;
    if (inFolder->RetainContents(&files, nullptr) != VE_OK)
        return nullptr;
    for (const VString* extension : {&kZqStructureFileExtension, &kZqCompiledStructureFileExtension}) {
        const FileRef named(new VFile(VFilePath(inFolder->GetPath(), base + VString(".") + *extension, FPS_POSIX)),
                            FileRef::AdoptTag{});
        if (named->Exists()) {
            named->Retain();
            return named.Get();
        }
        for (const auto& file : files)
            if (file->MatchExtension(*extension) && file->Exists()) {
                file->Retain();
                return file.Get();
            }
    }
    return nullptr;
}

VString FindStructureFileInPackageFolder(const VString& inFolder)
{
    VString text = inFolder;
    if (!text.EndsWith(VString("/")))
        text += VString("/");
    VFilePath path;
    if (!path.FromFullPath(text, FPS_POSIX) || !path.IsFolder())
        return VString();
    const VRefPtr<VFolder> folder(new VFolder(path), VRefPtr<VFolder>::AdoptTag{});
    const FileRef structure(RetainStructureFileFromPackageFolder(folder.Get()), FileRef::AdoptTag{});
    return structure ? PosixPath(*structure) : VString();
}

bool GetStartupParametersForStructureFileWithDefaultDataFileInDefaultMode(VFile* inStructure,
                                                                          VDatabaseStartupParameters* ioParameters)
{
    if (inStructure == nullptr || ioParameters == nullptr || !inStructure->Exists())
        return false;
    VString stored, resolved, third;
    SDBType type = kDBUndetermined;
    ECompilerLastOpeningMode mode = eInterpreted;
    unsigned long long stamp = 0;
    if (GetDatabaseInfos(inStructure, stored, resolved, third, type, &mode, &stamp) != VE_OK || type == kDBUndetermined)
        return false;
    ioParameters->SetStructureStamp(static_cast<sLONG8>(stamp));
    SetStructure(*ioParameters, *inStructure);
    ioParameters->SetStructureOpeningMode(mode != eInterpreted && stamp != kLegacyStructureStamp
                                                  ? VDatabaseStartupParameters::kStructureCompiled
                                                  : VDatabaseStartupParameters::kStructureInterpreted);
    const FileRef data = ResolvedFile(resolved);
    SetData(*ioParameters, data.Get());
    return true;
}

bool GetStartupParametersForFilePath(const VFilePath& inPath, VDatabaseStartupParameters* ioParameters)
{
    if (ioParameters == nullptr || inPath.IsEmpty())
        return false;
    FileRef file;
    if (inPath.IsFile()) {
        file = FileRef(new VFile(inPath), FileRef::AdoptTag{});
    } else if (inPath.IsFolder()) {
        const VRefPtr<VFolder> folder(new VFolder(inPath), VRefPtr<VFolder>::AdoptTag{});
        file = FileRef(RetainStructureFileFromPackageFolder(folder.Get()), FileRef::AdoptTag{});
    }
    if (!file || !file->Exists())
        return false;
    if (IsShortcut(*file))
        return LoadShortcut(*file, *ioParameters);
    if (IsStructure(*file))
        return GetStartupParametersForStructureFileWithDefaultDataFileInDefaultMode(file.Get(), ioParameters);
    return false;
}

namespace {

// A path of the command line or of a launch file: a folder on disk is taken as a folder (a package).
VFilePath PathOf(const VString& inPosixPath)
{
    VString text = inPosixPath;
    std::error_code error;
    if (!text.EndsWith(VString("/")) && std::filesystem::is_directory(inPosixPath.ToUTF8(), error))
        text += VString("/");
    VFilePath path;
    if (!path.FromFullPath(text, FPS_POSIX))
        return VFilePath();
    return path;
}

bool StructureOption(const VString& inStructure, const VString& inData, bool inLenient,
                     VDatabaseStartupParameters& ioParameters)
{
    const VFilePath path = PathOf(inStructure);
    bool accepted = GetStartupParametersForFilePath(path, &ioParameters);
    if (!accepted && inLenient && path.IsFile()) {
        // A file of no known kind named on the command line is still taken as the structure.
        const FileRef file(new VFile(path), FileRef::AdoptTag{});
        std::error_code error;
        if (!IsShortcut(*file) && std::filesystem::is_regular_file(inStructure.ToUTF8(), error)) {
            SetStructure(ioParameters, *file);
            SetData(ioParameters, nullptr);
            accepted = true;
        }
    }
    if (accepted && !inData.IsEmpty()) {
        const FileRef data = FileAt(PathOf(inData).GetPath(FPS_POSIX));
        if (data && IsDataFile(*data))
            SetData(ioParameters, data.Get());
    }
    return accepted;
}

bool Named(const VDatabaseStartupParameters& inParameters)
{
    return inParameters.IsRemote() || !inParameters.GetStructurePath().IsEmpty();
}

}  // namespace

bool GetSystemStartupDatabase(const VString& inStructure, const VString& inData, VDatabaseStartupParameters& outParameters)
{
    if (inStructure.IsEmpty())
        return false;
    StructureOption(inStructure, inData, true, outParameters);
    return Named(outParameters);
}

bool GetSystemStartupDatabase(VDatabaseStartupParameters* ioParameters)
{
    if (ioParameters == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(sSourcesLock);
    if (!sSources.fStructureOption.IsEmpty()) {
        // The command line decides alone, whether its structure was accepted or not.
        StructureOption(sSources.fStructureOption, sSources.fDataOption, false, *ioParameters);
    } else if (!sSources.fLaunchFiles.empty()) {
        std::vector<VString>& files = sSources.fLaunchFiles;
        for (auto it = files.begin(); it != files.end(); ++it) {
            if (GetStartupParametersForFilePath(PathOf(*it), ioParameters)) {
                files.erase(it);
                for (const VString& other : files) {
                    const FileRef data = FileAt(other);
                    if (data && data->Exists() && IsDataFile(*data)) {
                        SetData(*ioParameters, data.Get());
                        break;
                    }
                }
                break;
            }
        }
    }
    return Named(*ioParameters);
}

namespace {

VString Decoded(const std::string& inText)
{
    VString text(inText.c_str(), VTC_UTF_8);
    VURL::Decode(text);
    return text;
}

struct ZqURLLogin {
    VString fHost;
    VString fUser;
    VString fPassword;
};

// zq://[user[:password]@]host[:port][/...]: the host without the port, and the login.
bool ParseZqURL(const VURL& inURL, ZqURLLogin& outLogin)
{
    VString whole;
    inURL.GetAbsoluteURL(whole, true);
    const std::string text = whole.ToUTF8();
    const size_t start = text.find("://");
    if (start == std::string::npos)
        return false;
    std::string authority = text.substr(start + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    std::string user, password;
    if (const size_t at = authority.rfind('@'); at != std::string::npos) {
        const std::string login = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const size_t colon = login.find(':');
        user = login.substr(0, colon);
        if (colon != std::string::npos)
            password = login.substr(colon + 1);
    }
    if (authority.empty())
        return false;
    const size_t end = authority[0] == '[' ? authority.find(']') : authority.find(':');
    const std::string host = authority[0] == '[' ? (end == std::string::npos ? std::string() : authority.substr(0, end + 1))
                                                 : authority.substr(0, end);
    if (host.empty())
        return false;
    outLogin.fHost = Decoded(host);
    outLogin.fUser = Decoded(user);
    outLogin.fPassword = Decoded(password);
    return true;
}

}  // namespace

bool GetStartupParametersForURL(const VURL& inURL, VDatabaseStartupParameters* ioParameters)
{
    if (ioParameters == nullptr || !inURL.IsValid())
        return false;
    if (inURL.IsFileURL()) {
        VFilePath path;
        return inURL.GetFilePath(path) && GetStartupParametersForFilePath(PathOf(path.GetPath(FPS_POSIX)), ioParameters);
    }
    VString scheme;
    inURL.GetScheme(scheme);
    if (!scheme.EqualToStringRaw(VString("zq")))
        return false;
    ZqURLLogin login;
    if (!ParseZqURL(inURL, login))
        return false;
    ioParameters->SetServerToConnect(login.fHost, login.fHost, nullptr);
    ioParameters->SetLoginUser(login.fUser, login.fPassword, VString());
    return true;
}

bool GetStartupParametersForURL(const VString& inURL, VDatabaseStartupParameters& outParameters)
{
    return GetStartupParametersForURL(VURL(inURL, true), &outParameters);
}

// --- The database the application is built for

bool GetEngineDataBase(VDatabaseStartupParameters* ioParameters)
{
    if (ioParameters == nullptr)
        return false;
    const VZqStartupSources sources = GetStartupSources();
    ioParameters->SetDataConversionMode(GetApplicationDataFileConversionMode());

    if (sources.fDatabaseOutsidePackage) {
        const FileRef structure = FileAt(sources.fOutsideStructure);
        if (!structure || !structure->Exists())
            return false;
        SetStructure(*ioParameters, *structure);
        if (const FileRef data = FileAt(sources.fOutsideData)) {
            SetData(*ioParameters, data.Get());
        } else {
            VString stored, resolved, third;
            SDBType type;
            GetDatabaseInfos(structure.Get(), stored, resolved, third, type, nullptr, nullptr);
            if (const FileRef data = ResolvedFile(resolved)) {
                if (data->Exists())
                    SetData(*ioParameters, data.Get());
                else if (!GetProvisionedDefaultDataFileForStructure(structure.Get(), ioParameters))
                    GetDefaultDataFileForStructure(structure.Get(), ioParameters);
            }
        }
        return true;
    }

    if (sources.fBuiltClient)
        return sources.fReadOnly ? GetEngineClientDataBase_ReadOnly(ioParameters) : GetEngineClientDataBase(ioParameters);

    // The structure named after the executable, in "Database" beside the executable's folder.
    const std::filesystem::path executable(sources.fExecutablePath.ToUTF8());
    if (!executable.has_filename() || !executable.has_parent_path())
        return false;
    const std::filesystem::path carried = executable.parent_path().parent_path() / "Database" /
                                          (executable.filename().string() + "." + kZqCompiledStructureFileExtension.ToUTF8());
    const FileRef structure = FileAt(VString(carried.string().c_str(), VTC_UTF_8));
    if (!structure || !structure->Exists())
        return false;
    SetStructure(*ioParameters, *structure);
    {
        VRefPtr<VDatabaseStartupParameters> given(new VDatabaseStartupParameters,
                                                  VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        GetSystemStartupDatabase(given.Get());
        const FileRef data = FileAt(given->GetDataPath());
        if (data && data->Exists()) {
            SetData(*ioParameters, data.Get());
            ioParameters->SetDataConversionMode(given->GetDataConversionMode());
        }
        if (ioParameters->GetDataConversionMode() == 0)
            ioParameters->SetDataConversionMode(GetApplicationDataFileConversionMode());
    }

    // A built application may keep the data file it opened last per executable.
    if (sources.fDataLookupMode == 1 || sources.fDataLookupMode == 2) {
        VRefPtr<VValueBag> mapping(LoadDataPathMapping(), VRefPtr<VValueBag>::AdoptTag{});
        VFilePath executablePath;
        if (mapping && executablePath.FromFullPath(sources.fExecutablePath, FPS_POSIX)) {
            const FileRef mapped = FileAt(FindMappedDataFilePath(*mapping, sources.fDataLookupMode, executablePath));
            if (mapped && mapped->Exists()) {
                SetData(*ioParameters, mapped.Get());
                return true;
            }
        }
    }

    // Else the first of these that exists: the structure's stored path (read against the
    // application's folder, then against the structure's), the provisioned default data file, a
    // file of the stored name beside the structure, the default data file.
    VString stored, resolved, third;
    SDBType type;
    {
        StErrorContextInstaller quiet(false, true);
        GetDatabaseInfos(structure.Get(), stored, resolved, third, type, nullptr, nullptr);
    }
    FileRef storedFile = ResolvedFile(resolved);
    if (storedFile && !storedFile->Exists())
        storedFile = FileRef(ResolveStoredRelativPath(*structure, stored), FileRef::AdoptTag{});
    if (storedFile && storedFile->Exists())
        storedFile = ResolveAlias(storedFile);
    else
        storedFile = FileRef();
    if (storedFile) {
        SetData(*ioParameters, storedFile.Get());
        return true;
    }
    if (GetProvisionedDefaultDataFileForStructure(structure.Get(), ioParameters))
        return true;
    if (const FileRef named = ResolvedFile(resolved)) {
        VString name;
        named->GetPath().GetFileName(name, true);
        VFilePath folder = structure->GetPath();
        folder.ToFolder();
        const FileRef beside(new VFile(VFilePath(folder, name, FPS_POSIX)), FileRef::AdoptTag{});
        if (beside->Exists()) {
            SetData(*ioParameters, beside.Get());
            return true;
        }
    }
    GetDefaultDataFileForStructure(structure.Get(), ioParameters);
    return true;
}
