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

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VFile;
class VFolder;
class VValueBag;
}  // namespace qov

class VDatabaseStartupParameters : public qov::VObject, public qov::IRefCountable {
public:
    enum { kStructureNotGiven = 0, kStructureInterpreted = 1, kStructureCompiled = 2 };
    enum { kDataOpenExisting = 0, kDataCreate = 1 };
    enum { kJournalNo = 0, kJournalYes = 1, kJournalNotGiven = 2 };

    VDatabaseStartupParameters() = default;

    // The parameters of a shortcut file (a new reference): null when the file does not exist,
    // the defaults when it does not parse.
    static VDatabaseStartupParameters* CreateFromFile(const qov::VFile& inFile);
    static VDatabaseStartupParameters* CreateFromFile(const qov::VFolder& inFolder, const qov::VString& inName);
    // Fills the parameters from a shortcut's bag: a remote one reads only the server's keys.
    void LoadFromBag(const qov::VValueBag& inBag);
    // Writes the shortcut keys (never the password).
    void SaveToBag(qov::VValueBag& ioBag) const;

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

    void SetLoginUser(const qov::VString& inUser, const qov::VString& inPassword, const qov::VString& inDigest);
    void GetLoginUser(qov::VString& outUser, qov::VString& outPassword, qov::VString& outDigest) const;

    // A copy for a restart (a new reference), null when the parameters name neither a server nor
    // a structure file.
    VDatabaseStartupParameters* CloneForRestart() const;

protected:
    ~VDatabaseStartupParameters() override = default;

private:
    qov::VString fUserName;
    qov::VString fPassword;
    qov::VString fPasswordDigest;
    qov::sLONG fStructureOpeningMode = kStructureNotGiven;
    qov::VString fServerName;
    qov::VString fServerPath;
    qov::VString fCacheFolderName;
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
    qov::VString fDefinitionImportPath;
    qov::VString fResourcesImportPath;
    qov::VString fExplorerGroupsPath;
    qov::sLONG fUseJournalFile = kJournalNotGiven;
};
