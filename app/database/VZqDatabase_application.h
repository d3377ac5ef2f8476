// The application's open database: a structure file and a data file of the engine, with one table
// proxy per table, the language root and the base contexts of its processes.
#pragma once

/*
** DATABASE METHOD LIST ('DBPR' id 0 of the structure's resource container)
**
** A plain array of signed 32-bit method ids, no header, in the structure's byte order (the
** processor's, little-endian here; a resource stored in the other order is swapped when read).
** Element n (from 1) is the method of database method slot n; 0 leaves the slot undefined; slots
** past 16 and trailing bytes past the last whole id are ignored. The program runs slot 1 at
** start-up and slot 3 in the exit process. zqlang makedb writes 16 slots: "On Startup" in 1,
** "On Exit" in 3.
**
** WINDOW GEOMETRY FILES (in the user's "Zq Window Bounds v17" folder, see ZqFolders.h)
**
**   [projectForm]/<form>.json               a project form
**   [tableForm]<table>/<form>.json          a table form
** with the names encoded as in method paths (VMethodPath::EncodePartOfMethodPath).
*/

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/files/IZqFolderDatabase.h"
#include "app/files/ZqFolders.h"
#include "app/database/ZqDatabasePlugins.h"
#include "app/database/ZqProjectMethodPatches.h"
#include "app/database/ZqStructureChecks.h"
#include "dbbinding/structure/Forward.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "language/values/NumberFormat.h"
#include "language/values/VZqPointer.h"
#include "network/VZqSharedConnection.h"
#include "platform/carbon/Forward.h"
#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/sync/VCriticalSection.h"
#include "platform/fundo/values/VUUID.h"

namespace qov {
class VDuration;
class VFont;
class VFile;
class VIntlMgr;
class VLocalizationManager;
class VPreferences;
class VTime;
}  // namespace qov
class VZqConstantList;
class VZqFormDescription;
class VFormInfo;
class VFormList_resource;
class VZqLocalizationManager;
class VDBBaseContext;
class VDBLanguageRoot;
class VDBLanguageContext;
class VMethodInfo_resource;
class VZqDatabaseMethods;
class VFilterManager;
class VZqUserLock;
class VZqUserLockManager;
class VSecurityManager;
class VZqTokens;
class VZqTask;
class VZqWorkerMessage;
class VDatabaseStartupParameters;
class GenericDataTools;
class CPseudoResDBZq;
class VResourceChain;
namespace qov {
class VLog4jMsgFileLogger;
}
struct runtimezqLink;
template <int N>
struct champvar_template;
using champvar = champvar_template<256>;

// Why data is flushed; the engine gets its own code for each.
enum EFlushReason { kFlushReason_Default = 0, kFlushReason_1 = 1, kFlushReason_2 = 2, kFlushReason_3 = 3 };
// The engine's code of a flush reason: 206, 201, 203, 205.
qov::sLONG GetEngineFlushReason(EFlushReason reason);

// The font of a database's messages (a new reference; see RetainMessageFont of the settings
// services): from the settings of the open database, the defaults for any other or none.
qov::VFont* RetainMessageFont(VZqDatabase* database, qov::uLONG style);

// Set while a database application is open: from the open sequence's post-data step on, back to 0
// by any step that fails.
extern std::atomic<uint8_t> application;
// The table at the top of a subtable's owner chain (the table itself for an ordinary table); none
// for no table or while no database application is open.
VDBZqTableProxy* wFindRootTable(VDBZqTableProxy* table);
// While a database application is open, the open database reads its parameters record again.
void reloadparam();
// The height of window titles in the application: 50 when the parameters record asks for it, else 0.
extern std::atomic<int16_t> titleheight;

// The flags the engine gets to open a structure file: 2; 0x22 when the startup parameters ask for
// structure conversion mode 2 (never for the maintenance tools); plus 0x180 for a catalog file
// (extension "ZqCatalog").
qov::sLONG GetStructureOpenFlags(const VDatabaseStartupParameters* parameters, const qov::VFile& structureFile,
                                 bool forTools);


// Table proxies by number, 1 to the count. Readers take no lock: entries live in blocks that never
// move once made, and a new count is published after the entries it covers, so a structure
// change that adds tables never moves what a reader is looking at.
class VZqTableList {
public:
    VZqTableList();
    ~VZqTableList();
    VZqTableList(const VZqTableList&) = delete;
    VZqTableList& operator=(const VZqTableList&) = delete;

    int16_t GetCount() const { return fCount.load(std::memory_order_acquire); }
    // Null outside 1 to the count and for a deleted table.
    VDBZqTableProxy* Get(int16_t table) const;
    // Stores the proxy of a table, growing the list (writers hold the database's lock).
    void Set(int16_t table, VDBZqTableProxy* proxy);
    // Changes with every Set and is never the same for two lists of the process (never 0), so that
    // what was learnt of the tables can be kept while it stays the same.
    uint32_t GetStamp() const { return fStamp.load(std::memory_order_acquire); }

private:
    static constexpr int kBlockSize = 64;
    static constexpr int kBlockCount = (32768 + kBlockSize - 1) / kBlockSize;
    std::array<std::atomic<std::atomic<VDBZqTableProxy*>*>, kBlockCount> fBlocks{};
    std::atomic<int16_t> fCount{0};
    std::atomic<uint32_t> fStamp;
};

// The database is also what pointers and the tokeniser ask about table and field names.
// It is also what number formats ask about its named formats (its entry filters) and separators.
// The language's constants of a set of texts ("x-ZqK#" groups, their keys resolved by the same
// texts) and of the 'ZqK#' resources of a resource chain, either none: a new list, null when
// neither holds any.
VZqConstantList* CreateZqConstantList(VZqLocalizationManager* texts, VResourceChain* chain);
// Puts a new list (its reference taken over; none allowed) in the place of a registered one: the
// old list leaves the constants manager and is released, the new one is registered.
void ReplaceRegisteredZqConstants(VZqConstantList*& ioList, VZqConstantList* newList);

class VZqDatabase_application : public VZqDatabase, public IZqPointerStructure, public IZqFolderDatabase,
                                public IZqFormatSource, public ZqDatabasePlugins {
public:
    // Opens a structure file and its data file for writing; without a data file, the structure
    // alone, read-only (its tables have no records). Null, with the error, when a file cannot be
    // opened.
    static VZqDatabase_application* Open(const qov::VFile& structureFile, const qov::VFile* dataFile,
                                         qov::VError* outErr);
    // A database with no table, for runs that name no structure.
    static VZqDatabase_application* CreateWithoutStructure();

    // --- The open sequence
    // Opens the database the parameters name for use: the structure, its resources and settings,
    // then its data file, language runtime and components (the one reference for the caller);
    // null when a step fails, with what went wrong on the task's error stack (and, when no step
    // said more, the error -10509 with "database_name"). While it opens the object is the
    // application's database; `converted` tells that the structure was just converted from the
    // legacy format; `displayErrors` shows the error dialog of the task at the end, also after a
    // successful opening.
    static VZqDatabase_application* Open(VDatabaseStartupParameters* parameters, bool converted, bool displayErrors);
    // Opens a structure, without its data file, for the maintenance tools: nothing is shown, a
    // failing step is written to the tools' log (8011, 11, the step's name). Null on failure.
    static VZqDatabase_application* OpenForTools(VDatabaseStartupParameters* parameters, GenericDataTools* tools);
    // The object's progress: 1 constructed, 2 opening, 0 open.
    enum { kOpenStatus_Open = 0, kOpenStatus_Constructed = 1, kOpenStatus_Opening = 2 };
    int32_t GetOpenStatus() const { return fOpenStatus; }
    void SetOpenStatus(int32_t status) { fOpenStatus = status; }
    bool GetOpenedForTools() const { return fOpenedForTools; }
    void SetOpenedForTools(bool forTools) { fOpenedForTools = forTools; }
    // Whether the structure was converted from the legacy format just before this opening.
    bool IsConverted() const { return fConverted; }
    // Whether the structure could be opened for writing.
    bool IsStructureWritable() const { return fStructureWritable; }
    // Whether the database runs its compiled code.
    bool IsCompiledMode() const { return fCompiledMode; }
    // 0 method texts only, 1 compiled code only, 2 both (0 before the structure's methods are read).
    int32_t GetType() const override;
    // The parameters record ('PRZq' id 0 of the structure), null before the opening read it.
    Handle GetParam() const { return fParam; }
    // A writable structure's record read again and checked; the record kept when none can be read.
    void ReloadParam() override;
    // The database's legacy resource files: its own chain, or the internal dialog database's when
    // it shares that one (not retained).
    VResourceChain* GetResourceChain() const { return fResourceChain; }
    bool SharesDialZqResources() const { return fSharesDialZqResources; }
    // When the opening ended (empty until it succeeded).
    const qov::VTime& GetOpeningTime() const;
    // The message log of the database in its logs folder, null when the folder could not be had.
    qov::VLog4jMsgFileLogger* GetMessageFileLogger() const { return fMessageFileLogger; }
    // The database's choice lists are made by the design environment: it installs the maker, which
    // answers null when the lists cannot be loaded. Without a maker installed there are none to make.
    using ChoiceListsMaker = std::function<qov::IRefCountable*(VZqDatabase_application& database)>;
    static void SetChoiceListsMaker(ChoiceListsMaker maker);
    // Whether the application has a restart pending (its next startup parameters): a failed
    // opening then adds no error of its own. The application installs the question.
    static void SetRestartPendingQuery(std::function<bool()> query);
    static bool IsRestartPending();
    // How a remote database reaches its server: connects with the startup parameters, on the
    // legacy network layer (currentLayer false) or the current one, and answers 0 with the
    // server's information bag, or the connection's error (-30000: stopped by the user). The
    // network layer installs it.
    using ServerConnector = std::function<int16_t(VDatabaseStartupParameters& parameters, bool currentLayer,
                                                  qov::VRefPtr<qov::VValueBag>& outServerInfo)>;
    static void SetServerConnector(ServerConnector connector);
    // The information a remote database's server gave at connection (null for a local one).
    qov::VValueBag* GetServerInfo() const { return fServerInfo.Get(); }
    const qov::VString& GetServerStructureFileName() const { return fServerStructureFileName; }
    const qov::VString& GetServerDataFileName() const { return fServerDataFileName; }
    // The server's clock minus this machine's at connection, in milliseconds.
    qov::sLONG8 GetServerTimeDelta() const { return fServerTimeDelta; }
    // The folder of this machine's copy of a remote database's files (not retained), null when local.
    qov::VFolder* GetClientFolder() const { return fClientFolder; }
    qov::IRefCountable* GetChoiceLists() const { return fChoiceLists; }
    // The database's custom menu bars: each by its number and name, its menu tree registered with
    // the menu tree manager under the reference (kept there while the database is open).
    struct MenuBar {
        int32_t fNumber;
        qov::VString fName;
        qov::VString fTreeMenuRef;
    };
    const std::vector<MenuBar>& GetMenuBars() const { return fMenuBars; }
    // Reads the menu bars stored in the structure again (after the menu editor wrote them); a
    // structure without stored bars keeps the bars it has.
    void ReloadMenus();
    // Reads the database method list again (after it changed in the structure).
    bool ReloadDatabaseMethodList() { return _LoadDatabaseMethodList(); }
    // Whether a backup of the database is running.
    bool IsBackupRunning() const;
    // Creates a structure file from a structure description (root element "base") and an empty
    // data file beside it. Existing files are not replaced.
    static qov::VError CreateFiles(const qov::VValueBag& description, const qov::VFile& structureFile,
                                   const qov::VFile& dataFile);

    // Makes the database the application's: the one the look-ups and the tokeniser use (none
    // to forget it).
    static void SetApplicationDatabase(VZqDatabase_application* database);

    CDBZqBase* GetDBZqBase() const override { return fBase; }
    CDBZqManager* GetDBZqManager() const override { return fManager; }

    // --- Tables. Numbers run from 1 to the last table number; deleted tables keep their number.
    int16_t GetLastTableNo() const override { return fTables.GetCount(); }
    VDBZqTableProxy* GetCritHandle(int16_t table) const override;
    int16_t GetNextTableNo(int16_t table) const override;
    // For every table number from 1 to the last, its proxy's structure stamp, 0 for a number
    // without a table.
    void GetTablesStamps(std::vector<int32_t>& outStamps) const;
    // Whether some table has at least one field that exists.
    bool HasAtLeastOneValidTableWithOneField() const;
    // Follows the engine's structure when its stamp changed (or when forced): tables are known by
    // their UUID; a new one gets its proxy with its form list, a deleted or replaced one is set
    // aside (kept until the database closes, as are the engine objects let go of) and its forms
    // become project forms; changed ones refresh their fields. Compiled code is outdated unless
    // tables were only added. outChanged: whether the engine's stamp differed. When a new table
    // could not be installed the error is reported and the stamp is not stored, so that the next
    // synchronisation tries again.
    void SynchronizeFromDBZqStructure(bool force, bool* outChanged = nullptr);
    int32_t GetStructureStamp() const { return fStructureStamp; }
    // Installs the proxy of an engine table with its form list (a local table without one in the
    // parameters record gets a new empty list, and its owner: the process's user, 1 without
    // login). False when the table could not be installed for want of a form list.
    bool _AddTable(CDBZqTable* table);
    // Takes out the proxy of the table with that UUID: its trigger goes, its forms join the
    // project forms, its methods' REST exposure is cleared.
    void _RemoveTable(const qov::VUUID& uuid, std::vector<qov::VRefPtr<qov::IRefCountable>>* toRelease);

    // --- Opening steps. Each answers whether the database may go on opening; Open runs them in
    // this order: settings, user preferences, localization, database methods, file systems,
    // components.
    // The structure's settings (the 'DBSt' resource), with the user's settings file
    // "settings.ZqSettings" of the structure's Preferences folder over them when the structure
    // allows user settings; the most specific becomes the effective settings.
    virtual bool _Init_Settings();
    // "preferences v15.ZqPreferences" of the database's folder of the user's preferences (copied
    // from "preferences.ZqPreferences" when only that one exists), in memory without the folder.
    bool _Init_UserPrefs();
    // The users and groups of the structure: made and loaded once; true when they already were,
    // else whether they could be loaded.
    bool _Init_SecurityManager();
    // The users and groups (not retained), none before _Init_SecurityManager.
    VSecurityManager* GetSecurityManager() const { return fSecurityManager; }
    CPseudoResContainer* GetStructureResources() const override;
    bool GetSQLAccessGroups(qov::sLONG& outReadOnly, qov::sLONG& outReadWrite, qov::sLONG& outAll) const override;
    qov::IRefCountable* AcquireUsersAndGroupsLock(qov::IRefCountable* inLock, uint32_t inOptions,
                                                  void* inWindow) override;
    // The data file's own settings: "settings.ZqSettings" of the "Preferences" folder beside the
    // data file, over the user settings, when the structure allows user settings and the data file
    // is not in the structure's folder. A second data file replaces the first one's.
    bool _Init_UserDataSettings(qov::VFile* dataFile);
    qov::VPreferences* GetSettings() const { return fEffectiveSettings; }
    qov::VPreferences* GetStructureSettings() const { return fStructureSettings; }
    qov::VPreferences* GetUserSettings() const { return fUserSettings; }
    qov::VPreferences* GetUserDataFileSettings() const { return fUserDataSettings; }
    // The same levels for a writer: only to the holder of the database settings lock (null
    // otherwise, or when the level does not exist).
    qov::VPreferences* GetStructureSettings(const VZqUserLock* lock) const;
    qov::VPreferences* GetUserSettings(const VZqUserLock* lock) const;
    qov::VPreferences* GetUserDataFileSettings(const VZqUserLock* lock) const;
    qov::VPreferences* GetUserPreferences() const { return fUserPrefs; }
    // --- Settings changes. The handler pushes the effective settings, under their lock (which the
    // steps may take again), in a fixed order: the services above the database (hooks, in the order
    // they were added), the engine's flush delay, the flags the database keeps, compiled code
    // outdated by a new unicode mode, the server's allow/deny table. Nothing without settings.
    using SettingsChangedHook = std::function<void(VZqDatabase_application& database, qov::VPreferences& settings)>;
    // The hook's id, for RemoveSettingsChangedHook.
    static int32_t AddSettingsChangedHook(SettingsChangedHook hook);
    static void RemoveSettingsChangedHook(int32_t id);
    void _Signaled_SettingsHaveChanged();
    // Runs the handler at every change signal of the three settings levels, until the database closes.
    void _ListenToSettingsChanges();
    bool AutoRegisterClients() const { return fAutoRegisterClients; }
    bool PreventDropNotFromZq() const { return fPreventDrop; }
    bool PeriodAndCommasInNumerics() const { return fPeriodAndCommas; }
    bool AreFieldsEnterableInDialogs() const { return fFieldsEnterableInDialogs; }
    bool UseGroupsForRadioButtons() const { return fUseGroupsForRadioButtons; }
    // The database's localization: its resources folder's texts in the application's language,
    // with the application's common texts.
    bool _Init_Localization_Manager();
    VZqLocalizationManager* GetLocalizationManager() const { return fLocalizationManager; }
    // Loads "Common" + language code + ".xlf" of the application's language folders into the
    // manager (see the source for the language chosen). Nothing without a manager.
    void _LoadCommonLocalizationFile(VZqLocalizationManager* manager, qov::sLONG dialect);
    // The constants of the database's texts ("x-ZqK#" groups of its localization; with the
    // resource chain, its legacy constant resources too: none here), registered with the
    // constants manager while the database is open. Always true.
    bool _Init_Constants(bool withResourceChain);
    VZqConstantList* GetConstants() const { return fConstants; }
    bool _Init_DatabaseMethods() { return _LoadDatabaseMethodList(); }
    // The named entry filters of the structure ('STZq' id 0), read again whenever that resource
    // changes while the database is the application's. True when the list was made.
    bool _Init_Filters();
    // The filter list (a new reference), null before _Init_Filters.
    VFilterManager* GetFilterManager() const;
    // A freshly read list replaces the current one; the current one stays when none can be made.
    // Holders of the old list keep it until they release it.
    void ReloadFilterManager();
    // Reads the database method list, the 'DBPR' resource 0: plain 32-bit method ids in the
    // structure's byte order, slot 1 first (a remainder of less than 4 bytes is ignored). A
    // missing resource is an empty list; any other read error fails and keeps the list.
    bool _LoadDatabaseMethodList();
    bool IsDatabaseMethodDefined(int16_t index) const;
    // The id of slot 1 to 16, 0 outside or past the list.
    int32_t GetDatabaseMethodID(int16_t index) const override;
    // The slot (1-based) of the first occurrence of the id, 0 when none.
    int16_t GetDatabaseMethodIndex(int32_t id) const;
    // Registers "PROJECT", "RESOURCES" and "DATA" (the structure's folder, the database's
    // resources folder, the data file's folder) for the ones the database has.
    bool _Init_FileSystems();
    // The folder a registered file-system name stands for (retained), null when not registered.
    qov::VFolder* RetainFileSystemFolder(const qov::VString& name) const;
    // Whether the engine base was opened to rebuild a structure from its data ("structure_opener"
    // of the base's extra properties).
    bool IsStructureFileOpener() const;
    // Registers the project-method patches of a structure-file opener; always true.
    bool _Init_RegisterProjectMethodPatches();
    // --- The data file and its journal (the structure's engine base must be open). Result codes
    // of the data file step: 0 opened, 1 refused by the engine for no more precise reason, 3 stop
    // quietly (the user was told why), 4 the user chose to go on without the expected journal,
    // 5 restart in maintenance mode, 6 the data file could not be opened or its journal not
    // integrated, -128 cancelled or refused. A failure other than -128 and 3 restarts the
    // application with adjusted parameters.
    int16_t _OpenDatafile(VDatabaseStartupParameters* parameters);
    // Opens the data file in the engine: read-write, else read-only when allowed; 0, 1 or 3.
    int16_t _OpenDBZqDataFile(qov::VFile* dataFile, bool normalOpen, bool allowMoreRecentData);
    // Creates the data file, with its journal when one is given; whether it was created.
    bool _CreateDBZqDataFile(qov::VFile* dataFile, long, qov::VFile* journalFile);
    // Opens or repairs the journal of the open data file; 0, 4 or 6.
    int16_t _OpenJournal(qov::VFile* dataFile);
    // Integrates the operations of the journal into the open data file, or starts a new journal,
    // as the settings or the user say; 0 when done.
    qov::VError _IntegrateJournalFile(const qov::VFile* dataFile, qov::VFile* journalFile);
    // Whether a damaged data file is to be restored; keepDamagedFile false when the user chose to
    // delete it rather than keep it under its new name.
    bool _CheckRestorePref(const qov::VString& damagedFileNewName, bool& keepDamagedFile);
    // Restores a data file flagged as possibly damaged from its last backup, or rebuilds it from
    // its journal, then opens it; a result code.
    int16_t _HandlePossiblyDamagedDataFile(qov::VFile* dataFile, VDatabaseStartupParameters* parameters);
    // Bit 1: go on opening; bit 2: turn the journal off.
    uint32_t _CheckPrimaryKeysAndDisplayErrorsDialogIfNeeded();
    int16_t _HandlePrimaryKeyValidationResult(unsigned long flags, VDatabaseStartupParameters* parameters);
    // Whether the data file was opened for writing (created, or opened by the read-write attempt).
    bool IsDataFileWritable() const { return fDataFileWritable; }

    // --- Components: structures found in a folder kind, opened read-only beside this database.
    void _LoadComponents(KindZqFolder kind);
    // True when loaded or already present. A name met already (diacritics ignored) is refused:
    // from the same folder kind with error 11 of 'zqcm' ("db_name"), from another silently. A
    // component that does not open raises -10510 ("component_name") and answers false.
    bool _LoadOneComponent(KindZqFolder kind, qov::VFile* file);
    // A loaded component and the folder kind it came from.
    struct Component {
        VZqDatabase_application* fDatabase;   // one reference
        KindZqFolder fKind;
    };
    // Who hosts components: an open database, or a database without structure (the program's
    // dialogs), whose structure file is none and whose components list is its own.
    struct ComponentHost {
        VZqDatabase_application* fDatabase = nullptr;
        IZqFolderDatabase* fOther = nullptr;
        const qov::VFile* fStructureFile = nullptr;
        std::vector<Component>* fComponents = nullptr;
    };
    // The components of the folder (structure files, then the structure of each package) loaded
    // for the host as _LoadOneComponent does; nothing for a missing folder.
    static void LoadComponentsOfFolder(const ComponentHost& host, KindZqFolder kind, const qov::VFolder* folder);
    static bool LoadOneComponent(const ComponentHost& host, KindZqFolder kind, qov::VFile* file);
    // Links the loaded components to the host's language root, then to each component's own, in
    // load order; stops at the first that fails. True when every link holds.
    static bool LinkComponents(VDBLanguageRoot* hostRoot, VZqDatabase* host, const std::vector<Component>& components);
    void _UnloadComponents();
    // Lets go of the plug-in lists of the components, the last first, then of its own.
    void ReleasePlugins() { ReleasePlugins(fComponents, *this); }
    static void ReleasePlugins(const std::vector<Component>& components, ZqDatabasePlugins& host);
    int32_t CountComponents() const override { return int32_t(fComponents.size()); }
    // The component at index 1 to count (not retained), and the folder kind it came from.
    VZqDatabase_application* GetComponent(int32_t index) const override;
    KindZqFolder GetComponentKind(int32_t index) const;
    // A context of component index's root for a context of this database (a new reference), with
    // the database's international settings; null when the component has no language runtime.
    VDBLanguageContext* CreateComponentLanguageContext(int32_t index, VDBBaseContext* base,
                                                       VDBLanguageContext* parent) override;
    // The window geometry file of a form: "[tableForm]<table>/<form>.json" for a table form,
    // "[projectForm]/<form>.json" for a project form (names encoded as in method paths), in the
    // database's window geometry folder (made when missing; the sub-folder is not). Retained;
    // null without the folder.
    qov::VFile* RetainUserGeometryFileForForm(VDBZqTableProxy* table, const qov::VString& formName) override;

    // --- IZqFolderDatabase
    qov::VFile* GetStructureFile() const override { return fStructureFile; }
    qov::VFile* GetDataFile() const override { return fDataFile; }
    void GetName(qov::VString& outName, bool withoutExtension) const override;
    IZqFolderDatabase* GetHostDatabase() const override
    {
        return fHost != nullptr ? static_cast<IZqFolderDatabase*>(fHost) : fOtherHost;
    }
    qov::VFolder* RetainResourcesFolder() const override;
    bool IsDialZq() const override { return false; }
    bool IsDialZqForPlugin() const override { return false; }
    bool IsHostDatabaseRemote() const override { return false; }

    // --- Settings
    bool AreMultiLevelTransactionsAllowed() const override { return fMultiLevelTransactions; }
    void SetMultiLevelTransactionsAllowed(bool allowed) { fMultiLevelTransactions = allowed; }
    bool GetBoolSetting(const qov::VString& name) const override;
    void SetBoolSetting(const qov::VString& name, bool value);
    bool IsRemote() const override { return fRemote; }
    // Whether the database is served by a server (the opening sets it when it makes the object).
    void SetRemote(bool remote) { fRemote = remote; }
    // Whether the connection to the server was lost after a fatal network error (set by the timer
    // process, read by any process).
    bool HasLostConnection() const { return fConnectionLost.load(); }
    void SetConnectionLost(bool lost) { fConnectionLost.store(lost); }
    bool WithUnicodeLanguage() const override { return true; }
    bool TimesInMilliseconds() const override { return fTimesInMilliseconds; }
    // Times in JSON as milliseconds (on) or as text (off).
    void SetTimeAsMillisecondsInJSON(bool inOn) { fTimesInMilliseconds = inOn; }
    qov::VLocalizationManager* GetLocalizer() const override { return fLocalizer; }
    void SetLocalizer(qov::VLocalizationManager* localizer);

    // --- What the database was opened with (retained; null when it was opened from its files alone).
    VDatabaseStartupParameters* GetStartupParameters() const { return fStartupParameters; }
    void SetStartupParameters(VDatabaseStartupParameters* parameters);

    // --- A remote database's connection shared by its processes: Retain takes the connection's lock
    // (the connection may be null) until the paired Release; closing waits for the holder.
    IZqServerConnection* RetainSharedConnection() { return fSharedConnection.Retain(); }
    void ReleaseSharedConnection(IZqServerConnection* connection) { fSharedConnection.Release(connection); }
    void SetSharedConnection(std::unique_ptr<IZqServerConnection> connection) { fSharedConnection.Set(std::move(connection)); }
    void CloseAndDeleteSharedConnection() { fSharedConnection.CloseAndDelete(); }
    // The name the server publishes the database under: the publication name of the settings, else
    // the database's name without its extension (false then).
    bool GetPublishingName(qov::VString& outName) const;
    // Whether the structure and the data file lie in the same folder; without both, whether the
    // database is remote.
    bool StructureAndDataFilesHaveSameLocation() const;
    // Request 91: the server restarts with the bag (with "last_user_uuid", the server user, when
    // asked); without a bag error 3 of 'qov '. Request 94: the server's shutdown is cancelled.
    qov::VError SendRestartServerRequest(qov::VValueBag* bag, bool withLastUser);
    qov::VError SendCancelShutdownServerRequest(bool flag);
    // When the last verification (kind 1) or compaction (kind 2) ran and how it ended, from the
    // newest log of that kind: status 0 no log, 1 no operation in it, 2 outcome not recorded,
    // 3 succeeded, 4 failed, 5 the log does not parse; plus 0x01000000 when the user cancelled it.
    // A log is parsed again only when its modification time changed. Always 0.
    qov::VError GetMaintenanceLastStatusAndDate(qov::sLONG kind, qov::VTime& outTime, qov::sLONG& outStatus);
    // The server's "server_user_uuid" for a remote database; null otherwise.
    const qov::VUUID& GetServerUserUUID() const { return fServerUserUUID; }
    void SetServerUserUUID(const qov::VUUID& uuid) { fServerUserUUID = uuid; }
    // Seconds between two registrations of this client with the server: at least 60.
    void SetRegisterPolling(int32_t seconds) { fRegisterPolling = seconds > 60 ? seconds : 60; }
    int32_t GetRegisterPolling() const { return fRegisterPolling; }
    // The reference the server gave this client when it registered.
    void GetRegisteredClientRef(qov::VString& outRef) const { outRef = fRegisteredClientRef; }
    void SetRegisteredClientRef(const qov::VString& ref) { fRegisteredClientRef = ref; }
    // A random identifier of this client, made with the object.
    const qov::VUUID& GetClientUUID() const { return fClientUUID; }
    // Whether the server's numbers come in the other byte order (its connection tells).
    bool ClientNeedsByteSwap() const { return !fSameByteOrder; }
    void SetSameByteOrder(bool same) { fSameByteOrder = same; }
    // What the server said of its SQL and source control servers.
    void SetRemoteSQLServerIsRunning(bool running) { fRemoteSQLServerRunning = running; }
    bool IsRemoteSQLServerRunning() const { return fRemoteSQLServerRunning; }
    void SetRemoteSourceControlServerIsRunning(bool running) { fRemoteSourceControlServerRunning = running; }
    bool IsRemoteSourceControlServerRunning() const { return fRemoteSourceControlServerRunning; }
    // The server's answers on the current user's design rights: stored for a remote database only.
    void InitRemoteWriteRights(bool rights) { if (fRemote) fRemoteWriteRights = rights; }
    void InitRemoteViewRights(bool rights) { if (fRemote) fRemoteViewRights = rights; }
    // Remote: the server's answer. Local: whether the current user belongs to the group granted
    // the design write (view) access; without users and groups nobody is granted the rights.
    bool HasWriteRights() const;
    bool HasViewRights() const;
    // The user the current process acts for: its login token's; without one, the Designer where
    // the database asks no login (no users and groups, or free access), else nobody (0).
    int32_t GetCurrentUserID() const;
    // The server's version: the server information's "max_client_version" (0 when it has none);
    // without server information (a local database), this program's.
    qov::sLONG GetServerVersion() const;
    // When the opening ended, and (when asked) the time since: cleared while it has not ended.
    void GetOpeningTime(qov::VTime& outTime, qov::VDuration* outSince) const;
    // Process 1 is busy while it does work that other processes must not interrupt: nested
    // calls count.
    void SetProcessOneIsBusy(bool busy) { fProcessOneBusy += busy ? 1 : -1; }
    bool IsProcessOneBusy() const { return fProcessOneBusy > 0; }
    bool AreAllTriggersEnabled() const { return fAllTriggersEnabled; }
    void EnableAllTriggers(bool enabled) { fAllTriggersEnabled = enabled; }

    // --- Design locks: the database's manager (made with the first call, kept until it closes).
    VZqUserLockManager* GetUserLockManager();

    // --- Processes
    // The base context of a process over its engine context (a new reference), null when the
    // database has no engine base.
    VDBBaseContext* CreateBaseContext(VZqTask* task);
    // The same, the process's engine context being made first when it has none: a new one for a
    // null uuid, else the engine's context of that uuid (local to this client unless shared).
    // Null when the engine gives no context.
    VDBBaseContext* CreateBaseContext(VZqTask* task, const qov::VUUID& uuid, bool shared);
    // Makes the language root of the database (interpreted); called once when it opens.
    bool _Init_LanguageRuntime();
    VDBLanguageRoot* GetLanguageRoot() const { return fRoot; }
    // The language context of a process in this database, with its base context (a new reference).
    VDBLanguageContext* CreateLanguageContext(VZqTask* task);
    // The international settings the database's contexts follow (retained): the engine base's,
    // else its structure base's, else the current task's; null when there are none.
    qov::VIntlMgr* RetainIntlManager() const;
    // Gives a process its language context in this database and makes it the current one of the
    // calling task; false when none could be made. A process that has one keeps it.
    bool Init_LanguageContexts(VZqTask* task);
    // The language context of the current process in this database, null when it has none. A
    // component's is the process's context of it beside its host's (none under the dialogs).
    VDBLanguageContext* GetProcessLanguageContext() const override;
    // The language context of a process in this database (a new reference), null when it has none;
    // for a component, as above.
    VDBLanguageContext* RetainTaskLanguageContext(const VZqTask* task) const;
    // Whether the database has a project method of that name of its own (the method runner asks
    // its components itself).
    bool HasProjectMethod(const qov::VString& name) override;
    // Lets go of a process's language context (called by the process before it ends).
    void DeInit_LanguageContexts(VZqTask* task);

    // --- Project methods, kept in the structure's resources (none without a structure file).
    // The method a process may run by that name (a reference the caller releases), none when none:
    // the database's own; else, for a component, one its host shares, then one another component
    // of the host shares; for a host, one its components share, in load order.
    VMethodInfo_resource* RetainRunnableMethodInfo(const qov::VString& name);
    // The tokens of the method of that id (the caller releases them); error 0, -5 when they
    // cannot be read, -1 when stored in the other byte order.
    VZqTokens* LoadTokens(int32_t id, int16_t* error) override;
    VZqDatabaseMethods* GetMethods() const { return fMethods.get(); }
    // The form of that id as the runtime runs it (a new reference in outForm): its 'FOZq'
    // resource, or with a custom id the 'FOZq' of that id in the structure's custom resources.
    // Forms are stored as JSON descriptions; a stored layout of another kind does not load.
    // 0 when loaded, -5 (and null) otherwise.
    int16_t LoadFormForRuntime(VDBZqTableProxy* table, int32_t id, int32_t customId, VZqFormDescription** outForm);

    // --- Form lists. A table's forms are listed in its form list, the other forms in the project
    // form list (the list whose id the parameters record holds).
    // The form list of the table at the top of the table's owner chain (a subtable has none of its
    // own); null for no table or a table without list.
    VFormList_resource* GetTableFormList(VDBZqTableProxy* table) const;
    // The project form list (not retained), read once: null when the record names none or it does
    // not read. inCreate: a writable local structure without one gets a new empty list, its id
    // written in the record.
    VFormList_resource* GetProjectFormList(bool inCreate);
    // Deletes a form of the table (a project form for none) with its resources, under the design
    // locks of the form, its comment, its list and its methods. False when the form is not listed
    // or a lock was refused; a resource that could not be removed raises its error (message 44).
    // A table form deleted while the application mode runs asks process 1 to show its table's
    // output form again ('oFRM'). Compiled code is outdated.
    bool DeleteForm(VDBZqTableProxy* table, int32_t formId);
    // The form of that id (a new reference): a project form first, else a form of the tables in
    // number order, else of their subtables; null when none has that id.
    VFormInfo* DoRetainFormInfoByID(int32_t formId);
    // Moves forms to the form list of another table (the project's for a number without table):
    // formIds[i] from the list of tables[i]. A form whose name the destination has already stays
    // where it was, and every such form is named in one alert (text 20 of list 682, then the
    // names). Runs under the design locks of every list involved; false when they are refused or
    // when no form moved.
    bool SetFormsTable(const std::vector<int32_t>& tables, const std::vector<int32_t>& formIds, int32_t targetTable);
    // The forms an older structure lists for conversion ('FOV5'), in order: a form no list holds is
    // passed over, one whose stored description reads is in the current layout; the first that
    // does not read stops the conversion and stays listed with those after it. True when none is
    // left.
    bool _ConvertV5Forms();

    // --- The code as code descriptors name it (forms and triggers: none yet)
    // The structure's identifier; empty without a structure.
    void GetID(qov::VString& outID) const override;
    // The structure file's name without its extension; empty without a structure file.
    void GetName(qov::VString& outName) const override;
    // A method of the structure's method list by id.
    bool GetMethodInfo(int32_t methodId, MethodInfo& ioInfo) const override;
    bool GetTableName(int16_t table, bool decorated, qov::VString& outName) const override;

    // --- Triggers. Events 1 to 4: saving a new record, saving an existing one, deleting one,
    // loading one. The engine asks the database before it saves, deletes or loads a record of a
    // table whose trigger runs for that event.
    // The table's trigger method id, 0 when it has none (or the number has no entry).
    int32_t GetTriggerMethodID(int16_t table) const override;
    // The id of the table's trigger (0 when it has none, and for a subtable). No method is made
    // from tokens: a table without trigger keeps none and the parameters record is not written.
    int32_t CreateTriggerMethod(VDBZqTableProxy* table, VZqTokens* tokens, VZqUserLock* lock);
    // Stores the id as the table's trigger in the parameters record (written); false for a table
    // without entry or when the record cannot be edited.
    bool RepairTriggerMethodID(VDBZqTableProxy* table, int32_t id);
    // Deletes the table's trigger and clears its id under the method's design lock; outId receives
    // the id deleted (0 when nothing was). Compiled code is invalidated whenever the record could
    // be edited.
    bool DeleteTrigger(VDBZqTableProxy* table, VZqUserLock* lock, int32_t* outId);
    // Whether the table's trigger runs for the event: the table says it does and it has a trigger.
    bool IsTriggerDefined(VDBZqTableProxy* table, uint8_t event) const;
    // Runs the table's trigger for the event in the context, the table as Self, with the arguments
    // ($0 first, count -1 for none). The context's pending error is cleared first; nothing runs
    // (0) when the trigger is not defined for the event. Answers the result of the run.
    int16_t ExecuteTrigger(VDBLanguageContext* context, VDBZqTableProxy* table, uint8_t event, int32_t count,
                           champvar* params);
    // Runs database method 15 of every loaded component, in order, with the event as $1, when the
    // structure settings ask for it.
    void ExecuteComponentsOnHostDatabaseEvent(VDBLanguageContext* context, int32_t event);
    // The engine base calls the triggers through the database from then on (until removed).
    void _InstallTriggerCaller();
    void _RemoveTriggerCaller();

    // --- Methods
    // Runs a project method in the context (a method a component or the host shares runs in that
    // database's context of the process); a method that is not there raises -10508 (message 63,
    // with its name), which is also the result.
    int16_t ExecuteRunnableProjectMethod(VDBLanguageContext* context, const qov::VString& name, int32_t count,
                                         champvar* params);
    // Runs database method 1 to 16 when the database defines it; the context's error is reset
    // first, and anything else runs nothing and answers 0.
    int16_t ExecuteDatabaseMethod(VDBLanguageContext* context, int16_t index, int32_t count, champvar* params) override;
    // A native function answers calls of the name; a null one removes the name.
    void RegisterProjectMethodPatch(const qov::VString& name, ZqProjectMethodPatch patch);
    ZqProjectMethodPatch GetProjectMethodPatch(const qov::VString& name) const override;
    // Flushes the engine base's data (nothing without one). A remote database asks its server
    // instead (request 72, without the arguments), unless its connection has failed.
    void FlushData(bool waitUntilDone, bool structureToo, EFlushReason reason);
    // Flushes every base of the engine (reason 206), then for a remote database whose connection
    // has not failed asks the server to flush (request 72).
    void FlushStructure(bool waitUntilDone);
    // Makes sure the remote client's cache of a folder kind is described (see ZqClientCache.h):
    // kinds 21, 23, 31 and 33 once (21 rebuilt, the others kept when described), 25 at every
    // call, 41 by one process at a time (false at once while another builds it); every other
    // kind answers true.
    bool CheckCacheFolder(KindZqFolder kind);

    // Runs a worker's message in the current process of the application's database: the error of
    // a failing method, or 0 when the process's on-error method took it.
    static int16_t ExecuteWorkerMessage(VZqWorkerMessage& message);
    // A process of the application ends: it lets go of its language context in the database.
    static void ProcessWillEnd(VZqTask* task);

    // --- IZqFormatSource: a "|name" format is the entry filter of that name.
    bool GetPeriodAndCommasInNumerics() override { return fPeriodAndCommas; }
    bool HasStoredFormats() override;
    bool GetStoredFormat(const qov::VString& name, qov::VString& outFormat) override;
    bool GetLocalizedString(int32_t list, int32_t item, qov::VString& outString) override;

    // --- IZqPointerStructure
    bool TableExists(int16_t table) override;
    uint32_t GetTablesStamp() override { return fTables.GetStamp(); }
    bool GetTableName(int16_t table, qov::VString& outName) override;
    bool GetFieldName(int16_t table, int16_t field, qov::VString& outName) override;
    int16_t GetSubtableOfField(int16_t table, int16_t field) override;
    int16_t FindTableByName(const qov::VString& name) override;
    int16_t FindFieldByName(int16_t table, const qov::VString& name) override;
    int16_t GetFieldCount(int16_t table) override;
    int16_t GetLastTable() override { return GetLastTableNo(); }
    bool IsSubtable(int16_t table) override;

protected:
    ~VZqDatabase_application() override;
    VZqDatabase_application() = default;
    // A database to open from the parameters (retained).
    VZqDatabase_application(VDatabaseStartupParameters* parameters, bool converted, bool remote);
    // Runs the open sequence on a constructed object, as Open does from its construction on:
    // the object back when it opened, else null (the object released).
    static VZqDatabase_application* _RunOpen(VZqDatabase_application* database, bool displayErrors);
    static VZqDatabase_application* _RunOpenForTools(VZqDatabase_application* database, GenericDataTools* tools);

    // --- Steps of the open sequence (each answers whether the opening may go on)
    bool _Open();
    bool _OpenForTools(GenericDataTools* tools);
    bool _Init_PostDataOpened();
    // Whether the current user is in the group granted the access number.
    bool _CurrentUserHasAccess(qov::sLONG inAccess) const;
    // The structure file of the startup parameters in the engine, read-write when it can, with
    // its resources; a read-only structure is accepted only when the settings allow it or the user
    // agrees (tools: always).
    bool _OpenDBZq_locally(GenericDataTools* tools);
    bool _CheckResourceDuplicates(CPseudoResDBZq* container, GenericDataTools* tools);
    bool _Init_Logger();
    bool _Init_ResourceChain();
    void _OpenZqSharedResource();
    // The parameters record, checked (and repaired from its previous version when the user agrees).
    bool _Init_Param();
    // The table proxies, one per table of the engine.
    // The program must be within the structure's version range (alert 10 of list 400 otherwise),
    // and a structure of an earlier version is converted (with the startup parameters'
    // conversion mode). Succeeds at once for a remote database.
    bool _CheckStructureVersion();
    bool _Init_CritHandles();
    bool _Init_MethodList();
    // Records the package and structure file names in the structure (warning when a package holds
    // several structures under other names) and mends a lost data file path.
    void _CheckDatabaseName();
    void _CheckRepairFormID();
    // The compiled-mode decision and the check of the data step's result; a process left without
    // a login makes erreure 3.
    bool _Init_CompiledModeAndLogin();
    // The login: under free access the Designer, without a dialog; otherwise takepass. True when a
    // user was logged into the current process.
    bool _Init_Login();
    // Compiled for a structure holding compiled code only; for one holding both, the mode the
    // startup parameters ask (2: compiled), else the mode of its last opening.
    bool ShouldOpenInCompiledMode() const;
    // A server's database: connects to the server of the startup parameters.
    bool _OpenDBZq_remote();
    bool _Init_LanguageRuntime(bool compiled);
    // The plug-ins are those registered with the program (in-process): the database holds that
    // list and gives it to the program's dialogs and to their components, the last first.
    bool _Init_LoadPlugins();
    bool _Init_Components();
    // The menu bars of the structure; one without any gets the default bar (File, Edit, Mode).
    bool _Init_Menus();
    // The choice lists from the installed maker; false when it made none.
    bool _Init_ChoiceLists();
    void _Init_Late(bool structureJustCreated);

private:
    static VZqDatabase_application* _OpenFiles(const qov::VFile& structureFile, const qov::VFile* dataFile,
                                               VZqDatabase_application* host, qov::VError* outErr,
                                               IZqFolderDatabase* otherHost = nullptr);
    // A component of a database or of another host.
    bool _IsComponent() const { return fHost != nullptr || fOtherHost != nullptr; }
    bool _Open(CDBZqManager* manager, CDBZqBase* base);
    // The opening steps after the files and the method list (see _Init_Settings).
    bool _InitSteps();
    bool _Init_ComponentParam();

    CDBZqManager* fManager = nullptr;
    CDBZqBase* fBase = nullptr;
    VZqTableList fTables;                          // null for a deleted table
    std::vector<VDBZqTableProxy*> fRemovedTables;  // proxies of deleted tables, kept until closing
    std::vector<qov::VRefPtr<qov::IRefCountable>> fObjectsToRelease;   // what synchronisations set aside, kept until closing
    int32_t fStructureStamp = 0;
    bool fMultiLevelTransactions = true;
    std::map<std::u16string, bool> fSettings;
    qov::VLocalizationManager* fLocalizer = nullptr;
    VDBLanguageRoot* fRoot = nullptr;
    // A component's root is a child of its host's: held until its own is let go.
    VDBLanguageRoot* fHostRoot = nullptr;
    std::unique_ptr<VZqDatabaseMethods> fMethods;
    qov::VString fName;
    qov::VFile* fStructureFile = nullptr;   // retained
    qov::VFile* fDataFile = nullptr;        // retained
    VZqDatabase_application* fHost = nullptr;   // a component's host, not retained
    IZqFolderDatabase* fOtherHost = nullptr;    // a component's host without structure, not retained
    qov::VPreferences* fStructureSettings = nullptr;   // retained
    qov::VPreferences* fUserSettings = nullptr;        // retained
    qov::VPreferences* fUserDataSettings = nullptr;    // retained
    qov::VPreferences* fEffectiveSettings = nullptr;   // one of the two, not retained
    qov::VPreferences* fUserPrefs = nullptr;           // retained
    VZqLocalizationManager* fLocalizationManager = nullptr;   // retained
    VZqConstantList* fConstants = nullptr;                    // retained, registered
    std::vector<int32_t> fDatabaseMethods;
    std::map<std::u16string, qov::VFolder*> fFileSystems;   // retained
    std::vector<Component> fComponents;
    ZqProjectMethodPatches fPatches;
    std::atomic<bool> fTimesInMilliseconds{false};
    std::once_flag fUserLockManagerOnce;
    VZqUserLockManager* fUserLockManager = nullptr;   // owned
    VSecurityManager* fSecurityManager = nullptr;     // retained
    mutable std::mutex fFiltersLock;
    VFilterManager* fFilters = nullptr;               // retained, under fFiltersLock
    bool fListensToFilters = false;
    // The application's database reads its filters again when the stored list changes.
    void _ListenToFilterChanges();
    void _ReleaseFilters();
    mutable std::mutex fContextsLock;
    std::map<const VZqTask*, VDBLanguageContext*> fProcessContexts;   // one reference each
    VDatabaseStartupParameters* fStartupParameters = nullptr;   // retained
    VZqSharedConnection fSharedConnection;
    int32_t fRegisterPolling = 120;
    qov::VString fRegisteredClientRef;
    qov::VUUID fClientUUID{true};
    bool fSameByteOrder = true;
    bool fRemoteSQLServerRunning = false;
    bool fRemoteSourceControlServerRunning = false;
    bool fRemoteWriteRights = false;
    bool fRemoteViewRights = false;
    bool fAllTriggersEnabled = true;
    bool fExecuteHostDatabaseEvent = false;   // read once with the structure settings
    // What the engine calls before it saves, deletes or loads a record of this database.
    class TriggerCaller;
    TriggerCaller* fTriggerCaller = nullptr;   // owned
    std::atomic<int32_t> fProcessOneBusy{0};
    qov::VUUID fServerUserUUID;
    std::map<std::string, qov::VRefPtr<qov::VValueBag>> fMaintenanceStatusCache;   // "Verify", "Compact"
    bool fUnicodeModeAtOpening = true;
    bool fAutoRegisterClients = true;
    bool fPreventDrop = false;
    bool fPeriodAndCommas = false;
    bool fFieldsEnterableInDialogs = true;
    bool fUseGroupsForRadioButtons = true;
    std::array<bool, 4> fCacheBuilt{};   // kinds 21, 23, 31, 33
    qov::VCriticalSection fCacheLock;    // held while the cache of kind 41 is described
    bool fDataFileWritable = false;
    std::vector<std::pair<qov::VPreferences*, qov::sLONG>> fSettingsListeners;   // not retained
    int32_t fOpenStatus = kOpenStatus_Constructed;
    bool fOpenedForTools = false;
    bool fConverted = false;
    bool fRemote = false;
    std::atomic<bool> fConnectionLost{false};
    bool fStructureWritable = false;
    bool fCompiledMode = false;
    Handle fParam = nullptr;                       // owned by the structure's container or fOwnedParam
    Handle fOwnedParam = nullptr;                  // a read-only structure's record made in memory
    ZqOrphans fOrphans;                            // of the opening, between its steps
    qov::VRefPtr<qov::VValueBag> fServerInfo;
    qov::VString fServerStructureFileName;
    qov::VString fServerDataFileName;
    qov::sLONG8 fServerTimeDelta = 0;
    qov::VFolder* fClientFolder = nullptr;   // retained
    VResourceChain* fResourceChain = nullptr;      // retained
    bool fSharesDialZqResources = false;
    qov::VLog4jMsgFileLogger* fMessageFileLogger = nullptr;   // owned
    qov::IRefCountable* fChoiceLists = nullptr;   // retained
    std::unique_ptr<qov::VTime> fOpeningTime;
    std::vector<MenuBar> fMenuBars;
    std::mutex fProjectFormListLock;
    VFormList_resource* fProjectFormList = nullptr;   // retained, under fProjectFormListLock
};
