// Startup parameters and the database shortcut file.
#include "app/database/VDatabaseStartupParameters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "network/ZqServerAddress.h"

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/files/VURL.h"
#include "platform/markon/xml/VValueBagXML.h"

using namespace qov;

namespace {

const VString kShortcutRoot("database_shortcut");

VString FileURL(const VString& inPath)
{
    VString url;
    VURL(VFilePath(inPath, FPS_POSIX)).GetAbsoluteURL(url, true);
    return url;
}

// The path of a file URL of the bag, empty when the key is missing or empty. A value that is no
// file URL is kept as the parser read it: opening that file is what fails.
VString PathOf(const VValueBag& inBag, const char* inKey)
{
    VString text;
    if (!inBag.GetString(inKey, text) || text.IsEmpty())
        return VString();
    VURL url(text, true);
    VFilePath path;
    if (url.IsFileURL() && url.GetFilePath(path))
        return path.GetPath(FPS_POSIX);
    return text;
}

bool BoolOf(const VValueBag& inBag, const char* inKey, bool inDefault)
{
    bool value = inDefault;
    return inBag.GetBool(inKey, value) ? value : inDefault;
}

sLONG LongOf(const VValueBag& inBag, const char* inKey, sLONG inDefault)
{
    sLONG value = inDefault;
    return inBag.GetLong(inKey, value) ? value : inDefault;
}

VString TextOf(const VValueBag& inBag, const char* inKey)
{
    VString value;
    inBag.GetString(inKey, value);
    return value;
}

}  // namespace

VDatabaseStartupParameters::VDatabaseStartupParameters(const VDatabaseStartupParameters& inOther)
    : VObject(inOther),
      IRefCountable(inOther),
      fUserName(inOther.fUserName),
      fPassword(inOther.fPassword),
      fPasswordDigest(inOther.fPasswordDigest),
      fExtraBag(inOther.fExtraBag != nullptr ? inOther.fExtraBag->Clone() : nullptr),
      fStructureOpeningMode(inOther.fStructureOpeningMode),
      fServerName(inOther.fServerName),
      fServerPath(inOther.fServerPath),
      fUseSSL(inOther.fUseSSL),
      fCacheFolderName(inOther.fCacheFolderName),
      fServerAddressRecord(inOther.fServerAddressRecord),
      fOpenLoginDialog(inOther.fOpenLoginDialog),
      fClearCacheFolder(inOther.fClearCacheFolder),
      fStructurePath(inOther.fStructurePath),
      fCreateStructureFile(inOther.fCreateStructureFile),
      fDataPath(inOther.fDataPath),
      fCreateDataFile(inOther.fCreateDataFile),
      fSkipOnStartup(inOther.fSkipOnStartup),
      fStructureConversionMode(inOther.fStructureConversionMode),
      fDataConversionMode(inOther.fDataConversionMode),
      fStructureStamp(inOther.fStructureStamp),
      fDataOpeningMode(inOther.fDataOpeningMode),
      fOpenTools(inOther.fOpenTools),
      fAllowNewerData(inOther.fAllowNewerData),
      fOpenPrimaryKeyAssistant(inOther.fOpenPrimaryKeyAssistant),
      fReopenDesignWindows(inOther.fReopenDesignWindows),
      fRestoreRequested(inOther.fRestoreRequested),
      fDefinitionImportPath(inOther.fDefinitionImportPath),
      fResourcesImportPath(inOther.fResourcesImportPath),
      fLegacyDataSegments(inOther.fLegacyDataSegments),
      fExplorerGroupsPath(inOther.fExplorerGroupsPath),
      fUseJournalFile(inOther.fUseJournalFile)
{
    DuplicateFindAddrPtr(&fServerAddressRecord);
}

VDatabaseStartupParameters::~VDatabaseStartupParameters()
{
    freefindAddrPtr(fServerAddressRecord, false);
    ReleaseRefCountable(&fExtraBag);
}

VDatabaseStartupParameters* VDatabaseStartupParameters::CreateFromFile(const VFile& inFile)
{
    if (!inFile.Exists())
        return nullptr;
    auto* parameters = new VDatabaseStartupParameters;
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    StErrorContextInstaller quiet(false, true);
    if (LoadBagFromXMLFile(inFile, kShortcutRoot, *bag) == VE_OK)
        parameters->LoadFromBag(*bag);
    return parameters;
}

VDatabaseStartupParameters* VDatabaseStartupParameters::CreateFromFile(const VFolder& inFolder, const VString& inName)
{
    VRefPtr<VFile> file(new VFile(inFolder, inName), VRefPtr<VFile>::AdoptTag{});
    return CreateFromFile(*file);
}

void VDatabaseStartupParameters::LoadFromBag(const VValueBag& inBag)
{
    fUserName.Clear();
    fPassword.Clear();
    fPasswordDigest.Clear();
    fServerName.Clear();
    fServerPath.Clear();
    freefindAddrPtr(fServerAddressRecord, false);
    fServerAddressRecord = nullptr;
    ReleaseRefCountable(&fExtraBag);
    fStructurePath.Clear();
    fDataPath.Clear();
    fDefinitionImportPath.Clear();
    fResourcesImportPath.Clear();
    fExplorerGroupsPath.Clear();
    fStructureOpeningMode = kStructureNotGiven;
    fDataOpeningMode = 1;
    fCreateStructureFile = fCreateDataFile = fSkipOnStartup = fOpenLoginDialog = fClearCacheFolder = false;
    fOpenTools = fAllowNewerData = fOpenPrimaryKeyAssistant = false;
    fStructureConversionMode = fDataConversionMode = 0;
    fStructureStamp = 0;

    const bool remote = BoolOf(inBag, "is_remote", false);
    fUserName = TextOf(inBag, "user_name");
    fPassword = TextOf(inBag, "password");
    fPasswordDigest = TextOf(inBag, "md5_password");
    fStructureOpeningMode = LongOf(inBag, "structure_opening_mode", kStructureNotGiven);
    fReopenDesignWindows = BoolOf(inBag, "reopen_design_windows", true);
    if (remote) {
        fServerName = TextOf(inBag, "server_database_name");
        fServerPath = TextOf(inBag, "server_path");
        fCacheFolderName = TextOf(inBag, "cache_folder_name");
        fOpenLoginDialog = BoolOf(inBag, "open_login_dialog", false);
        fClearCacheFolder = BoolOf(inBag, "clear_cache_folder", false);
        return;
    }
    fDataOpeningMode = LongOf(inBag, "data_opening_mode", 1);
    fCreateStructureFile = BoolOf(inBag, "create_structure_file", false);
    fOpenTools = BoolOf(inBag, "open_tools", false);
    fStructurePath = PathOf(inBag, "structure_file");
    fCreateDataFile = BoolOf(inBag, "create_data_file", false);
    fDataPath = PathOf(inBag, "data_file");
    fSkipOnStartup = BoolOf(inBag, "skip_onstartup_method", false);
    fStructureConversionMode = LongOf(inBag, "structure_conversion_mode", 0);
    fDataConversionMode = LongOf(inBag, "data_conversion_mode", 0);
    fDefinitionImportPath = PathOf(inBag, "definition_import_file");
    fResourcesImportPath = PathOf(inBag, "resources_import_file");
    fExplorerGroupsPath = PathOf(inBag, "explorer_groups_file");
    fAllowNewerData = BoolOf(inBag, "allowed_to_open_one_version_more_recent_data", false);
    fOpenPrimaryKeyAssistant = BoolOf(inBag, "open_primary_key_assistant", false);
    bool journal = false;
    fUseJournalFile = inBag.GetBool("use_journal_file", journal) ? (journal ? kJournalYes : kJournalNo) : kJournalNotGiven;
}

void VDatabaseStartupParameters::SaveToBag(VValueBag& ioBag) const
{
    if (IsRemote())
        ioBag.SetBool("is_remote", true);
    if (!fUserName.IsEmpty()) {
        ioBag.SetString("user_name", fUserName);
        if (!fPasswordDigest.IsEmpty())
            ioBag.SetString("md5_password", fPasswordDigest);
    }
    // The password itself is never stored.
    ioBag.RemoveAttribute("password");
    if (fStructureOpeningMode != kStructureNotGiven)
        ioBag.SetLong("structure_opening_mode", fStructureOpeningMode);
    if (!fReopenDesignWindows)
        ioBag.SetBool("reopen_design_windows", false);
    if (IsRemote()) {
        ioBag.SetString("server_database_name", fServerName);
        if (!fServerPath.IsEmpty())
            ioBag.SetString("server_path", fServerPath);
        if (!fCacheFolderName.IsEmpty())
            ioBag.SetString("cache_folder_name", fCacheFolderName);
        if (fOpenLoginDialog)
            ioBag.SetBool("open_login_dialog", true);
        if (fClearCacheFolder)
            ioBag.SetBool("clear_cache_folder", true);
    }
    if (fStructurePath.IsEmpty())
        return;
    if (fDataOpeningMode != 1)
        ioBag.SetLong("data_opening_mode", fDataOpeningMode);
    if (fCreateStructureFile)
        ioBag.SetBool("create_structure_file", true);
    if (fOpenTools)
        ioBag.SetBool("open_tools", true);
    ioBag.SetString("structure_file", FileURL(fStructurePath));
    if (fCreateDataFile)
        ioBag.SetBool("create_data_file", true);
    if (!fDataPath.IsEmpty())
        ioBag.SetString("data_file", FileURL(fDataPath));
    if (fSkipOnStartup)
        ioBag.SetBool("skip_onstartup_method", true);
    if (fStructureConversionMode != 0)
        ioBag.SetLong("structure_conversion_mode", fStructureConversionMode);
    if (fDataConversionMode != 0)
        ioBag.SetLong("data_conversion_mode", fDataConversionMode);
    if (!fDefinitionImportPath.IsEmpty())
        ioBag.SetString("definition_import_file", FileURL(fDefinitionImportPath));
    if (!fResourcesImportPath.IsEmpty())
        ioBag.SetString("resources_import_file", FileURL(fResourcesImportPath));
    if (fAllowNewerData)
        ioBag.SetBool("allowed_to_open_one_version_more_recent_data", true);
    if (fOpenPrimaryKeyAssistant)
        ioBag.SetBool("open_primary_key_assistant", true);
    if (!fExplorerGroupsPath.IsEmpty())
        ioBag.SetString("explorer_groups_file", FileURL(fExplorerGroupsPath));
    if (fUseJournalFile == kJournalNo)
        ioBag.SetBool("use_journal_file", false);
}

VError VDatabaseStartupParameters::SaveToFile(const VFile& inFile) const
{
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    return SaveToFile(inFile, *bag);
}

VError VDatabaseStartupParameters::SaveToFile(const VFile& inFile, VValueBag& ioBag) const
{
    SaveToBag(ioBag);
    if (!fUserName.IsEmpty() && !fPasswordDigest.IsEmpty()) {
        // The file is replaced by one that keeps the mode of the file it replaces: make that mode
        // owner-only before any byte of the digest is written.
        const std::string path = inFile.GetPath().GetPath(FPS_POSIX).ToUTF8();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            ::fchmod(fd, S_IRUSR | S_IWUSR);
            ::close(fd);
        }
    }
    return SaveBagToXMLFile(ioBag, kShortcutRoot, inFile);
}

void VDatabaseStartupParameters::SetServerToConnect(const VString& inServerName, const VString& inServerPath, char* inAddress)
{
    if (inAddress != fServerAddressRecord) {
        freefindAddrPtr(fServerAddressRecord, false);
        fServerAddressRecord = inAddress;
    }
    fServerName = inServerName;
    fServerPath = inServerPath;
}

bool VDatabaseStartupParameters::SetLoginUser(const VValueBag* inBag)
{
    if (inBag == nullptr)
        return false;
    const VString user = TextOf(*inBag, "user_name");
    const VString digest = TextOf(*inBag, "md5_password");
    if (user.IsEmpty() && digest.IsEmpty())
        return false;
    SetLoginUser(user, TextOf(*inBag, "password"), digest);
    return true;
}

VValueBag* VDatabaseStartupParameters::GetExtraBag()
{
    if (fExtraBag == nullptr)
        fExtraBag = new VValueBag;
    return fExtraBag;
}

void VDatabaseStartupParameters::SetLegacyDataSegmentsToImport(const std::vector<VRefPtr<VFile>>& inSegments)
{
    fLegacyDataSegments = inSegments;
}

void VDatabaseStartupParameters::GetLegacyDataSegmentsToImport(std::vector<VRefPtr<VFile>>& outSegments) const
{
    outSegments = fLegacyDataSegments;
}

void VDatabaseStartupParameters::SetLoginUser(const VString& inUser, const VString& inPassword, const VString& inDigest)
{
    fUserName = inUser;
    fPassword = inPassword;
    fPasswordDigest = inDigest;
}

void VDatabaseStartupParameters::GetLoginUser(VString& outUser, VString& outPassword, VString& outDigest) const
{
    outUser = fUserName;
    outPassword = fPassword;
    outDigest = fPasswordDigest;
}

VDatabaseStartupParameters* VDatabaseStartupParameters::CloneForRestart() const
{
    if (fServerName.IsEmpty() && fStructurePath.IsEmpty())
        return nullptr;
    auto* copy = new VDatabaseStartupParameters;
    if (IsRemote()) {
        char* address = fServerAddressRecord;
        DuplicateFindAddrPtr(&address);
        copy->SetServerToConnect(fServerName, fServerPath, address);
        copy->fCacheFolderName = fCacheFolderName;
    } else {
        copy->fStructurePath = fStructurePath;
        copy->fDataPath = fDataPath;
        copy->fStructureOpeningMode = fStructureOpeningMode;
    }
    copy->fUserName = fUserName;
    copy->fPassword = fPassword;
    copy->fPasswordDigest = fPasswordDigest;
    return copy;
}
