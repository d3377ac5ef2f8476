// The engine's entry interfaces: the manager, a process's context, a base context, and a base (structure and data).
#pragma once

#include <vector>

#include "platform/dbzq/DBZqCallbacks.h"
#include "platform/dbzq/DBZqTypes.h"
#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VFile;
class VFilePath;
class VFolder;
class VIntlMgr;
class VJSONArray;
class VJSONObject;
class VLocalizationManager;
class VString;
class VStream;
class VSyncEvent;
class VUUID;
class VValueBag;
}  // namespace qov

// What a scan of a data file by record tags found, kept for the recovery that follows: opaque to
// its holders, owned by the engine, handed back to CDBZqBase::DisposeRecoverInfo.
class CDBZqRecoverInfo;

// Every engine object is reference counted: Retain… and New… give a reference the caller releases.
// Failing calls answer a toolbox error (component 'dbmg' for the engine's own, DBZqErrors.h) and
// push it on the current task's error stack.

class CDBZqManager : public qov::IRefCountable {
public:
    // The one entry of the engine: the process-wide manager (a new reference).
    static CDBZqManager* RetainManager(qov::VLocalizationManager* inLocalizer);

    virtual void RegisterArrayOfValuesCreator(qov::OsType inKind, DBZqArrayOfValuesCreator inCreator) = 0;
    virtual void RegisterLanguageExpressionCreator(DBZqLanguageExpressionCreator inCreator) = 0;
    // Rebuild the program's objects from a stream with the registered creators (null when none fits).
    virtual DBZqArrayOfValues* CreateArrayOfValues(qov::OsType inKind, qov::VStream* inStream, qov::VError& outErr) = 0;
    virtual DBZqLanguageExpression* CreateLanguageExpression(qov::VStream* inStream, qov::VError& outErr) = 0;

    virtual void SetApplicationInterface(IDBZq_ApplicationIntf* inIntf) = 0;
    virtual IDBZq_ApplicationIntf* GetApplicationInterface() const = 0;

    // Whether a new name is acceptable: 1227 for a malformed name, 1095 for one already used in the
    // base by another table (inRenamed, when given, is the table being renamed).
    virtual qov::VError IsGoodName(const qov::VString& inName, DBZq_NameKind inKind, CDBZqBase* inBase,
                                   CDBZqTable* inRenamed) = 0;

    // A new context for a process; a null or null-valued id gets a new one.
    virtual CDBZqContext* NewContext(const qov::VUUID* inID, bool inLocalOnly) = 0;

    // Creates a structure file, empty or described by a structure description bag (root "base").
    virtual CDBZqBase* CreateBase(const qov::VFile& inStructureFile, qov::sLONG inFlags, qov::VIntlMgr* inIntlMgr,
                                  const qov::VValueBag* inDescription, qov::VError* outErr) = 0;
    // Opens a structure file. Without write access the base is read-only.
    virtual CDBZqBase* OpenBase(const qov::VFile& inStructureFile, qov::sLONG inFlags, bool inReadWrite,
                                qov::VError* outErr) = 0;
    // The extra properties of a data file (journal element …) and the UUID of its structure; the
    // file is only read.
    virtual qov::VValueBag* RetainDataFileExtraProperties(const qov::VFile& inDataFile, qov::VUUID* outStructureUUID,
                                                          qov::VError* outErr) = 0;
    // Writes a new structure file for a data file whose structure is lost: the structure UUID the
    // data file names, one table per table it holds ("Table_" and the number) and one field per
    // column ("Field_" and the number) of the kind the column stores (integers, dates and times as
    // 64-bit integers, reals, texts, blobs and pictures as blobs), so that the data file opens with
    // it. An existing structure file is never replaced.
    virtual qov::VError RebuildMissingStructure(const qov::VFile& inStructureFile, const qov::VFile& inDataFile) = 0;

    // The version of the files this engine writes: the major version, then the minor one.
    virtual void GetVersion(qov::uLONG& outMajor, qov::uLONG& outMinor) const = 0;
    // The version of a structure or data file, the major version in the high 32 bits and the minor
    // one in the low 32 bits; 0 when it cannot be read (the file is only read).
    virtual qov::uLONG8 GetFileVersion(const qov::VFile& inFile, qov::VError* outErr) = 0;

    // Flushes every open base; the reason only serves the log.
    virtual void FlushAll(bool inWaitUntilDone, qov::sLONG inReason) = 0;

    // --- Cache
    // The page cache each open data file may fill, in bytes. A size below the smallest accepted
    // one is raised to it; outObtained receives the size in force. Pages are kept in ordinary
    // memory: inKeepInPhysicalMemory cannot be honoured and changes nothing.
    virtual qov::VError SetCacheSize(qov::VSize inSize, bool inKeepInPhysicalMemory, qov::VSize* outObtained) = 0;
    virtual qov::VSize GetCacheSize() const = 0;
    virtual qov::uLONG GetMinimumCacheSize() const = 0;
    // The part of the cache kept free of pages: each open data file's page cache is held to the
    // cache size less this size (never below the smallest accepted size), so that what the engine
    // needs besides its pages (transaction work, rows read ahead) is not taken by pages. Lowering a
    // page cache releases the pages beyond it at once. 0 (nothing kept free) until set.
    virtual qov::VError SetMinimumFreeCacheSize(qov::VSize inSize) = 0;
    virtual qov::VSize GetMinimumFreeCacheSize() const = 0;
    // Every inMilliseconds, each open base whose data changed since its last flush writes its
    // committed changes into its data file (a flush with the periodic reason); a base busy at that
    // moment, or locked for a backup, is flushed at a later round. 0, the initial value, means no
    // periodic flush. The flushes run on a thread of the engine while a base is open.
    virtual void SetFlushDelay(qov::sLONG inMilliseconds) = 0;
    virtual qov::sLONG GetFlushDelay() const = 0;

    // --- Maintenance
    // Opens a data file raw, for checks and compaction, without opening the database: the structure
    // file is only read, the data file too. Without a data file, the structure file itself is the
    // object of the checks (structure mode). inMode is kept for the callers (3).
    virtual CDBZqRawDataFile* OpenRawDataFile(const qov::VFile& inStructureFile, const qov::VFile* inDataFile,
                                              IDBZq_DataToolsIntf* inFeedback, qov::sLONG inMode,
                                              qov::VError* outErr) = 0;
    virtual CDBZqJournalParser* NewJournalParser() = 0;
};

class CDBZqContext : public qov::IRefCountable {
public:
    virtual void GetID(qov::VUUID& outID) const = 0;
    virtual bool IsLocalOnly() const = 0;
    // The identity of the process (task id, user and host names …) that other processes see, for
    // instance as the holder of a locked record. Retain… gives a reference or null.
    virtual qov::VValueBag* RetainExtraData() const = 0;
    virtual void SetExtraData(const qov::VValueBag* inBag) = 0;
    // An opaque pointer the program attaches to the context (its language context); not owned.
    virtual void SetAttachedData(void* inData) = 0;
    virtual void* GetAttachedData() const = 0;
    virtual CDBZqBaseContext* NewBaseContext(CDBZqBase* inBase, qov::sLONG inFlags = 1, qov::sLONG inOptions = 1) = 0;
};

class CDBZqBaseContext : public qov::IRefCountable {
public:
    virtual CDBZqBase* GetBase() const = 0;
    virtual CDBZqContext* GetContext() const = 0;
    virtual bool IsRemote() const = 0;

    // Nested transactions. Work done inside stays private to this base context until the outermost
    // commit writes it in one durable store transaction; a rollback drops one level.
    virtual qov::VError StartTransaction(qov::sLONG inFlags = 0, qov::sLONG inOptions = 1) = 0;
    virtual qov::VError CommitTransaction(qov::sLONG inOptions = 1) = 0;
    virtual qov::VError RollBackTransaction(qov::sLONG inOptions = 1) = 0;
    virtual qov::sLONG GetTransactionLevel() const = 0;
    virtual bool CurrentTransactionActive() const = 0;   // a transaction is open and not paused
    // A paused transaction lets the context work outside it; the records given are the current
    // records of the process, kept loaded across the pause.
    virtual qov::VError PauseTransaction(const std::vector<CDBZqRecord*>& inRecords, qov::sLONG inOptions = 1) = 0;
    virtual qov::VError ResumeTransaction(const std::vector<CDBZqRecord*>& inRecords, qov::sLONG inOptions = 1) = 0;

    virtual DBZq_Rel_AutoLoadState GetRelationAutoLoadNto1(const CDBZqRelation* inRelation) const = 0;
    virtual void SetRelationAutoLoadNto1(const CDBZqRelation* inRelation, DBZq_Rel_AutoLoadState inState) = 0;
    virtual DBZq_Rel_AutoLoadState GetRelationAutoLoad1toN(const CDBZqRelation* inRelation) const = 0;
    virtual void SetRelationAutoLoad1toN(const CDBZqRelation* inRelation, DBZq_Rel_AutoLoadState inState) = 0;
    // Forces every relation of one direction automatic (true) or back to its own setting (false).
    virtual void SetAllRelationsAutomatic(bool inManyToOne, bool inAutomatic) = 0;
    // Whether a relation loads automatically in this context, all settings considered.
    virtual bool IsRelationAutomatic(const CDBZqRelation* inRelation, bool inManyToOne) const = 0;

    // Reads ahead the records at the 0-based positions inFirst to inLast (clamped to the
    // selection) so that loading them next costs no further reads. The range replaces the one read
    // before; a record is served once from it, and not at all once the data changed since. A local
    // base reads whole records: the field request and the table load states of a remote cache do
    // not narrow what is read.
    virtual qov::VError LoadSelectionRangeInCache(CDBZqSelection* inSelection, qov::sLONG8 inFirst, qov::sLONG8 inLast,
                                                  CDBZqFieldCacheCollection* inFields,
                                                  const std::vector<qov::uBYTE>& inTableStates) = 0;
};

class CDBZqBase : public qov::IRefCountable {
public:
    virtual void GetUUID(qov::VUUID& outID) const = 0;
    virtual void GetName(qov::VString& outName) const = 0;
    virtual qov::VIntlMgr* GetIntlMgr() const = 0;
    virtual bool IsReadOnly() const = 0;

    // --- Structure
    virtual qov::sLONG CountTables() const = 0;          // the highest table number; deleted tables count
    virtual CDBZqTable* RetainTable(qov::sLONG inTableNum) const = 0;   // null for a deleted or unknown number
    virtual CDBZqTable* RetainTableByName(const qov::VString& inName) const = 0;
    virtual CDBZqRelation* RetainRelation(qov::sLONG inIndex) const = 0;   // 1-based over all relations
    virtual qov::sLONG CountRelations() const = 0;
    // Adds what the description holds (tables, fields, relations, indexes) to the structure;
    // existing tables and fields (matched by number, else by name) get their attributes updated.
    virtual qov::VError UpdateFromDescription(const qov::VValueBag& inDescription) = 0;
    // The whole structure as a description bag (root "base"), elements in the standard order, and its XML.
    virtual qov::VError GetDescription(qov::VValueBag& outDescription) const = 0;
    virtual qov::VError GetDescriptionXML(qov::VString& outXML) const = 0;
    virtual qov::sLONG GetStructureStamp() const = 0;
    // The stamp of every table (CDBZqTable::GetStamp), position n − 1 for table n, 0 for a deleted
    // table: one call tells which tables changed since the stamps were last read.
    virtual void GetTablesStamps(std::vector<qov::sLONG>& outStamps) const = 0;
    // Whether indexes are still being built in the background, and what such builds reported (a
    // new JSON array, empty when there is nothing to report). This engine builds an index before
    // the call that asks for it returns, and refuses one it cannot build: never, and always empty.
    virtual bool IsBuildingIndexes() const = 0;
    virtual qov::VJSONArray* RetainIndexingWarnings() const = 0;
    virtual qov::VValueBag* RetainExtraProperties() const = 0;
    virtual qov::VError SetExtraProperties(const qov::VValueBag* inBag) = 0;

    // --- The structure base: the tables a structure file keeps for itself, made in every new
    // structure. Table 1 is "Resources", the design resources of the structure (fields 1 "type"
    // long, 2 "id" long, 3 "data" blob, 4 "little_endian" boolean, 5 "stamp" long, 6 "options"
    // long, 7 "name" string, 8 "attributes" string, 9 "modification_time" time). The structure
    // base shares the structure's extra properties and is read-only when the base is; it has no
    // data file of its own to open. A new reference; null when it cannot be had (the debug tag
    // only serves logs). The structure base of a structure base is null.
    virtual CDBZqBase* RetainStructDatabase(const char* inDebugInfo = nullptr) = 0;

    // Indexes the program asks for by name: on one field, or on several (a key of their values in
    // order, looked up with CDBZqIndex::FindKeys). The file keeps them. inKind is the program's
    // (1: the default kind); the name is for the program. A unique index over equal keys is
    // refused (VE_DBZQ_DUPLICATED_KEY) and nothing changes. The event, when given, is set once
    // the build is over, failed or not (builds run before the call returns). outIndex, when given,
    // receives a new reference to the index, null on failure.
    virtual qov::VError CreateIndexOnOneField(CDBZqField* inField, qov::sLONG inKind, bool inUnique,
                                              const qov::VString* inName, CDBZqIndex** outIndex,
                                              qov::VSyncEvent* inEvent) = 0;
    virtual qov::VError CreateIndexOnMultipleField(const std::vector<CDBZqField*>& inFields, qov::sLONG inKind,
                                                   bool inUnique, const qov::VString* inName, CDBZqIndex** outIndex,
                                                   qov::VSyncEvent* inEvent) = 0;

    // --- Data
    virtual qov::VError CreateDataFile(const qov::VFile& inDataFile, qov::sLONG inFlags) = 0;
    // Creates a data file whose journals carry the given data link (that of a journal whose
    // operations are to rebuild the data).
    virtual qov::VError CreateDataFileWithDataLink(const qov::VFile& inDataFile, const qov::VUUID& inDataLink) = 0;
    // Refuses a foreign, truncated or damaged file (1014) and leaves it unchanged, and a file of
    // another version (1146); with the flag 0x800, a data file one major version newer opens too.
    virtual qov::VError OpenDataFile(const qov::VFile& inDataFile, qov::sLONG inFlags, bool inReadWrite) = 0;
    virtual bool HasDataFile() const = 0;
    virtual qov::VError CloseDataFile() = 0;
    virtual qov::VValueBag* RetainDataExtraProperties() const = 0;
    virtual qov::VError SetDataExtraProperties(const qov::VValueBag* inBag) = 0;
    // Writes what the store holds in memory to disk; the reason only serves the log.
    virtual qov::VError Flush(bool inWaitUntilDone, bool inStructureToo, qov::sLONG inReason) = 0;

    // --- Journal: every committed change is appended to it while it is open.
    virtual qov::VError OpenJournal(const qov::VFile& inJournalFile, bool inCheckLink) = 0;
    virtual qov::VError StopJournal() = 0;
    virtual bool GetJournalPath(qov::VString& outPath) const = 0;
    virtual qov::VError SetNextJournalPath(const qov::VString& inPath) = 0;
    virtual void GetDataLinkUUID(qov::VUUID& outID) const = 0;
    // What opening a database needs to reopen the journal of the data file before it is in use: the
    // journal in use or, when none is open yet, the one the data file names, and the data link a
    // journal of this data file carries. A path kept relative is resolved against inDataFolder.
    // outPath is empty when the data file names no journal; false without data file.
    virtual bool GetJournalInfos(const qov::VFilePath& inDataFolder, qov::VString& outPath,
                                 qov::VUUID& outDataLink) const = 0;

    // --- Contexts, queries, relations
    virtual CDBZqQueryOptions* NewQueryOptions() = 0;
    // The records of the "one" table related to the records of a selection (many-to-one), and the reverse.
    virtual CDBZqSelection* RelateOneSelection(CDBZqSelection* inSelection, CDBZqRelation* inRelation,
                                               CDBZqBaseContext* inContext, qov::VError* outErr) = 0;
    virtual CDBZqSelection* RelateManySelection(CDBZqSelection* inSelection, CDBZqRelation* inRelation,
                                                CDBZqBaseContext* inContext, qov::VError* outErr) = 0;
    // The same asked by table or field, with the source selection as the options' filter (their
    // limit, when set, cuts the result): the records of inOneTable that the filter's records point
    // to through a many-to-one relation, and the records of inField's table whose inField points to
    // the filter's records. 1250 when no such relation links the two tables.
    virtual CDBZqSelection* RelateOneSelection(qov::sLONG inOneTable, qov::VError* outErr, CDBZqBaseContext* inContext,
                                               CDBZqQueryOptions* inOptions, IDBZq_Progress* inProgress = nullptr) = 0;
    virtual CDBZqSelection* RelateManySelection(CDBZqField* inField, qov::VError* outErr, CDBZqBaseContext* inContext,
                                                CDBZqQueryOptions* inOptions, IDBZq_Progress* inProgress = nullptr) = 0;
    virtual CDBZqSelection* ReadSelectionFromStream(qov::VStream& ioStream, CDBZqBaseContext* inContext,
                                                    CDBZqTable* inTable, qov::VError* outErr) = 0;
    virtual CDBZqRecord* ReadRecordFromStream(qov::VStream& ioStream, CDBZqBaseContext* inContext,
                                              CDBZqTable* inTable, qov::VError* outErr) = 0;
    // A set written by CDBZqSet::WriteToStream or ToServer; refused (1251) when it belongs to
    // another table than inTable (when given) or to no table of the base.
    virtual CDBZqSet* ReadSetFromStream(qov::VStream& ioStream, CDBZqBaseContext* inContext, CDBZqTable* inTable,
                                        qov::VError* outErr) = 0;
    virtual void CleanUpContext(CDBZqBaseContext* inContext) = 0;
    // Lets go of what the context still holds for records it no longer uses (rows read ahead for a
    // list that were not asked for); the program calls it when a process goes idle and at its close.
    // The next loads of those records read them from the data file.
    virtual void SyncThingsToForget(CDBZqBaseContext* inContext) = 0;
    // The trigger manager answers before saves and deletes; the previous one is handed back.
    virtual DBZqTriggerManager* SetTriggerManager(DBZqTriggerManager* inManager) = 0;

    // --- Journal and maintenance
    virtual qov::VFile* RetainJournalFile() const = 0;   // the journal in use, or null
    // Uses that journal from now on (link checked, as OpenJournal), or none with a null file; the
    // data file remembers the choice.
    virtual qov::VError SetJournalFile(const qov::VFile* inJournalFile) = 0;
    // The identifier a journal of the data file carries (the data link); false without data file.
    virtual bool GetJournalIdentifier(qov::VUUID& outID) const = 0;
    // Closes the journal in use (the data file still names it) and opens one for an identifier:
    // a journal file of another identifier is refused (1179).
    virtual qov::VError CloseJournal() = 0;
    virtual qov::VError OpenJournalWithIdentifier(const qov::VFile& inJournalFile, const qov::VUUID& inID) = 0;
    // Keeps every writer out while the journal is switched; the caller must not yield in between.
    virtual void BeginJournalChange() = 0;
    virtual void EndJournalChange() = 0;
    // While locked for a backup, the data file on disk does not change (changes wait in the store's
    // log) so that it can be copied; the release brings them in. The moved-aside journal, when
    // given, is no longer used by the base.
    virtual qov::VError LockForBackup(CDBZqBaseContext* inContext) = 0;
    virtual qov::VError UnlockForBackup(CDBZqBaseContext* inContext, const qov::VFile* inMovedJournal) = 0;
    // Descriptors of the files the engine keeps open for the base: the data file's, and those of
    // separate index files (none in this store).
    virtual void GetOpenFileDescriptors(std::vector<int>& outDataFiles, std::vector<int>& outIndexFiles) const = 0;
    // The folder of data kept outside the data file; null: this store keeps everything inside.
    virtual qov::VFolder* RetainExternalDataFolder() const = 0;
    // Replays the committed operations of a parsed journal, from the operation number inFirst to
    // inLast (0: no bound), that the data file does not hold yet. outCount gets the operations replayed.
    virtual qov::VError IntegrateJournal(CDBZqJournalParser* inParser, qov::sLONG8 inFirst, qov::sLONG8 inLast,
                                         qov::sLONG8& outCount, IDBZq_Progress* inProgress) = 0;
    virtual CDBZqTable* RetainTableByUUID(const qov::VUUID& inID) const = 0;
    // Checks the primary key of every table whose changes go to the journal (prevent_journaling
    // leaves a table out). ioResult gets a "tables" array (replacing any it had) with one object
    // per table with an issue: "ID" (the table's UUID as text), "name" and
    // "primaryKeyValidityState": 4 when the table has no valid primary key
    // (CDBZqTable::IsPrimaryKeyValid) — a table that states none only while the data file keeps a
    // journal, which needs the key —, else 3 when a stored record holds null in a key field, else 2
    // when two stored records hold the same key. Without a data file only the keys stated are
    // checked. The progress, when given, counts the tables. outCount, when given, receives the
    // number of tables listed.
    virtual qov::VError CheckPrimaryKeys(qov::VJSONObject& ioResult, CDBZqBaseContext* inContext,
                                         IDBZq_Progress* inProgress, qov::sLONG8* outCount) = 0;
    // The base's own data file opened raw (CDBZqManager::OpenRawDataFile).
    virtual CDBZqRawDataFile* OpenRaw(IDBZq_DataToolsIntf* inFeedback, qov::VError* outErr) = 0;
    // Writes a compacted copy of the data file at a new path, checked against the original; the
    // original stays as it is, in use.
    virtual qov::VError CompactInto(const qov::VFile& inDataFile, IDBZq_DataToolsIntf* inFeedback,
                                    bool inWithJournal) = 0;
    // Scans a data file of this structure, possibly damaged, for the records of each of its data
    // tables, trusting neither its trees nor its schema nor its indexes; the file is only read.
    // outResult receives a "datatable" element per data table found ("datatable_num",
    // "records_count", "table_num": the structure table it matches or 0, "table_name") and a
    // "missing_datatable" element for each one no structure table claims. outRecoverInfo receives
    // the recovery information (null on failure), to be given back to DisposeRecoverInfo.
    virtual qov::VError ScanToRecoverAllRecords(const qov::VFile& inDataFile, qov::VValueBag& outResult,
                                                CDBZqRecoverInfo*& outRecoverInfo,
                                                IDBZq_DataToolsIntf* inFeedback) = 0;
    // Writes into the base's open data file the scanned records of each data table chosen: one
    // "matching_datatable" element per data table with "datatable_num" and "table_num" (the table
    // that receives the records, -1 for none). Records keep their numbers unless taken, and their
    // stamps; a value the field cannot hold becomes null and is reported. The scanned file is only read.
    virtual qov::VError RecoverByTags(const qov::VValueBag& inChoices, CDBZqRecoverInfo* inRecoverInfo,
                                      IDBZq_DataToolsIntf* inFeedback) = 0;
    // Frees recovery information given by ScanToRecoverAllRecords (null is ignored).
    virtual void DisposeRecoverInfo(CDBZqRecoverInfo* inRecoverInfo) = 0;

    virtual qov::VError Close() = 0;
};
