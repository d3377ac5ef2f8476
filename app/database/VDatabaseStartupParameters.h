// What a cycle of the program opens (a structure file with its data file, or a server) and how,
// and its stored form, the database shortcut file.
#pragma once

/*
** DATABASE SHORTCUT FILE
**
**   A value bag as XML under the root element "database_shortcut". File references are the
**   absolute file URLs of their paths. Attributes:
**
**   is_remote          bool    the parameters name a server (read back only from the file)
**   user_name, md5_password    the login user; "password" is read but never written
**   structure_opening_mode     long, written when not 0 (1 interpreted, 2 compiled)
**   reopen_design_windows      bool, written only when false
**   -- remote only:
**   server_database_name, server_path, cache_folder_name   texts
**   open_login_dialog, clear_cache_folder                  bools, written when true
**   -- local only (written when a structure file is set):
**   data_opening_mode          long, written when not 1
**   create_structure_file, open_tools, create_data_file, skip_onstartup_method,
**   allowed_to_open_one_version_more_recent_data, open_primary_key_assistant   bools, written when true
**   structure_file, data_file, definition_import_file, resources_import_file, explorer_groups_file
**   structure_conversion_mode, data_conversion_mode   longs, written when not 0
**   use_journal_file           bool; missing means "not given", written only as false
*/

#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VFolder;
class VValueBag;
}  // namespace qov

class VDatabaseStartupParameters : public qov::VObject, public qov::IRefCountable {
public:
    enum { kStructureNotGiven = 0, kStructureInterpreted = 1, kStructureCompiled = 2 };
    enum { kDataOpenExisting = 0, kDataCreate = 1 };
    enum { kJournalNo = 0, kJournalYes = 1, kJournalNotGiven = 2 };

    VDatabaseStartupParameters() = default;
    // Copies every field: the extra bag is cloned, the server address record duplicated.
    VDatabaseStartupParameters(const VDatabaseStartupParameters& inOther);
    VDatabaseStartupParameters& operator=(const VDatabaseStartupParameters&) = delete;

    // The parameters of a shortcut file (a new reference): null when the file does not exist,
    // the defaults when it does not parse.
    static VDatabaseStartupParameters* CreateFromFile(const qov::VFile& inFile);
    static VDatabaseStartupParameters* CreateFromFile(const qov::VFolder& inFolder, const qov::VString& inName);
    // Fills the parameters from a shortcut's bag: a remote one reads only the server's keys.
    void LoadFromBag(const qov::VValueBag& inBag);
    // Writes the shortcut keys (never the password).
    void SaveToBag(qov::VValueBag& ioBag) const;
    // Writes the shortcut file. A file that carries the login digest can log its user in: it is
    // readable and writable by its owner only.
    qov::VError SaveToFile(const qov::VFile& inFile) const;
    // The same, written into a bag read from the file before, so that the keys these parameters do
    // not set keep their values.
    qov::VError SaveToFile(const qov::VFile& inFile, qov::VValueBag& ioBag) const;

    // Full paths; empty when not given.
    const qov::VString& GetStructurePath() const { return fStructurePath; }
    void SetStructurePath(const qov::VString& inPath) { fStructurePath = inPath; }
    bool GetCreateStructureFile() const { return fCreateStructureFile; }
    void SetCreateStructureFile(bool inCreate) { fCreateStructureFile = inCreate; }
    const qov::VString& GetDataPath() const { return fDataPath; }
    void SetDataPath(const qov::VString& inPath) { fDataPath = inPath; }
    // Whether the data file is made when missing (kDataCreate) or must exist.
    qov::sLONG GetDataFileOpeningMode() const { return fCreateDataFile ? kDataCreate : kDataOpenExisting; }
    void SetDataFileOpeningMode(qov::sLONG inMode) { fCreateDataFile = inMode == kDataCreate; }
    // 4 opens the data file through the damaged-data handling; anything else opens it normally.
    qov::sLONG GetDataOpeningMode() const { return fDataOpeningMode; }
    void SetDataOpeningMode(qov::sLONG inMode) { fDataOpeningMode = inMode; }
    qov::sLONG GetStructureOpeningMode() const { return fStructureOpeningMode; }
    void SetStructureOpeningMode(qov::sLONG inMode) { fStructureOpeningMode = inMode; }
    qov::sLONG8 GetStructureStamp() const { return fStructureStamp; }
    void SetStructureStamp(qov::sLONG8 inStamp) { fStructureStamp = inStamp; }
    bool GetSkipOnStartup() const { return fSkipOnStartup; }
    void SetSkipOnStartup(bool inSkip) { fSkipOnStartup = inSkip; }

    // The server: the name it publishes the database under (the parameters are remote exactly when
    // it is not empty) and the address typed or found for it.
    const qov::VString& GetServerName() const { return fServerName; }
    void SetServerName(const qov::VString& inName) { fServerName = inName; }
    const qov::VString& GetServerAddress() const { return fServerPath; }
    void SetServerAddress(const qov::VString& inAddress) { fServerPath = inAddress; }
    bool IsRemote() const { return !fServerName.IsEmpty(); }
    const qov::VString& GetCacheFolderName() const { return fCacheFolderName; }
    void SetCacheFolderName(const qov::VString& inName) { fCacheFolderName = inName; }
    // Takes ownership of the server's address record (see network/ZqServerAddress.h) and names the
    // server.
    void SetServerToConnect(const qov::VString& inServerName, const qov::VString& inServerPath, char* inAddress);
    void GetServerName(qov::VString& outName) const { outName = fServerName; }
    const char* GetServerAddressRecord() const { return fServerAddressRecord; }
    // Set from the server's information when the client connects; never stored.
    bool GetUseSSL() const { return fUseSSL; }
    void SetUseSSL(bool inUse) { fUseSSL = inUse; }
    bool GetOpenLoginDialog() const { return fOpenLoginDialog; }
    void SetOpenLoginDialog(bool inOpen) { fOpenLoginDialog = inOpen; }
    bool GetClearCacheFolder() const { return fClearCacheFolder; }
    void SetClearCacheFolder(bool inClear) { fClearCacheFolder = inClear; }

    bool GetOpenTools() const { return fOpenTools; }
    void SetOpenTools(bool inOpen) { fOpenTools = inOpen; }
    // 0 asks the user, 2 converts without asking, anything else refuses.
    qov::sLONG GetStructureConversionMode() const { return fStructureConversionMode; }
    void SetStructureConversionMode(qov::sLONG inMode) { fStructureConversionMode = inMode; }
    qov::sLONG GetDataConversionMode() const { return fDataConversionMode; }
    void SetDataConversionMode(qov::sLONG inMode) { fDataConversionMode = inMode; }
    bool GetAllowNewerData() const { return fAllowNewerData; }
    void SetAllowNewerData(bool inAllow) { fAllowNewerData = inAllow; }
    bool GetOpenPrimaryKeyAssistant() const { return fOpenPrimaryKeyAssistant; }
    void SetOpenPrimaryKeyAssistant(bool inOpen) { fOpenPrimaryKeyAssistant = inOpen; }
    bool GetReopenDesignWindows() const { return fReopenDesignWindows; }
    void SetReopenDesignWindows(bool inReopen) { fReopenDesignWindows = inReopen; }
    bool GetRestoreRequested() const { return fRestoreRequested; }
    void SetRestoreRequested(bool inRequested) { fRestoreRequested = inRequested; }
    // kJournalNo, kJournalYes or kJournalNotGiven.
    qov::sLONG GetUseJournalFile() const { return fUseJournalFile; }
    void SetUseJournalFile(qov::sLONG inUse) { fUseJournalFile = inUse; }
    const qov::VString& GetDefinitionImportPath() const { return fDefinitionImportPath; }
    void SetDefinitionImportPath(const qov::VString& inPath) { fDefinitionImportPath = inPath; }
    const qov::VString& GetResourcesImportPath() const { return fResourcesImportPath; }
    void SetResourcesImportPath(const qov::VString& inPath) { fResourcesImportPath = inPath; }
    const qov::VString& GetExplorerGroupsPath() const { return fExplorerGroupsPath; }
    void SetExplorerGroupsPath(const qov::VString& inPath) { fExplorerGroupsPath = inPath; }
    // The segments of a legacy data file to import into the new data file.
    void SetLegacyDataSegmentsToImport(const std::vector<qov::VRefPtr<qov::VFile>>& inSegments);
    void GetLegacyDataSegmentsToImport(std::vector<qov::VRefPtr<qov::VFile>>& outSegments) const;
    // Instructions for the next opening that have no field of their own; created empty on first
    // call, owned by the parameters, never stored in the shortcut.
    qov::VValueBag* GetExtraBag();

    void SetLoginUser(const qov::VString& inUser, const qov::VString& inPassword, const qov::VString& inDigest);
    // The login user of a bag ("user_name", "password", "md5_password"): taken when its user name,
    // or failing that its digest, is not empty.
    bool SetLoginUser(const qov::VValueBag* inBag);
    void GetLoginUser(qov::VString& outUser, qov::VString& outPassword, qov::VString& outDigest) const;

    // A copy for a restart (a new reference), null when the parameters name neither a server nor
    // a structure file.
    VDatabaseStartupParameters* CloneForRestart() const;

protected:
    ~VDatabaseStartupParameters() override;

private:
    qov::VString fUserName;
    qov::VString fPassword;
    qov::VString fPasswordDigest;
    qov::VValueBag* fExtraBag = nullptr;
    qov::sLONG fStructureOpeningMode = kStructureNotGiven;
    qov::VString fServerName;
    qov::VString fServerPath;
    bool fUseSSL = false;
    qov::VString fCacheFolderName;
    char* fServerAddressRecord = nullptr;
    bool fOpenLoginDialog = false;
    bool fClearCacheFolder = false;
    qov::VString fStructurePath;
    bool fCreateStructureFile = false;
    qov::VString fDataPath;
    bool fCreateDataFile = false;
    bool fSkipOnStartup = false;
    qov::sLONG fStructureConversionMode = 0;
    qov::sLONG fDataConversionMode = 0;
    qov::sLONG8 fStructureStamp = 0;
    qov::sLONG fDataOpeningMode = 1;
    bool fOpenTools = false;
    bool fAllowNewerData = false;
    bool fOpenPrimaryKeyAssistant = false;
    bool fReopenDesignWindows = true;
    bool fRestoreRequested = false;
    qov::VString fDefinitionImportPath;
    qov::VString fResourcesImportPath;
    std::vector<qov::VRefPtr<qov::VFile>> fLegacyDataSegments;
    qov::VString fExplorerGroupsPath;
    qov::sLONG fUseJournalFile = kJournalNotGiven;
};
