// The engine's implementation classes behind the CDBZq… interfaces.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqQuery.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqSelection.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/dbzq/engine/VDBZqQueryTree.h"
#include "platform/dbzq/engine/VDBZqStructure.h"
#include "platform/dbzq/engine/VDBZqValues.h"
#include "platform/dbzq/store/IDBZqStore.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/values/VUUID.h"

namespace dbzq {

class VDBZqBaseImpl;
class VDBZqBaseContextImpl;
class VDBZqTableImpl;
class VDBZqJournal;
class VDBZqRecordImpl;

class VDBZqManagerImpl : public CDBZqManager {
public:
    static VDBZqManagerImpl* Get();

    void RegisterArrayOfValuesCreator(qov::OsType inKind, DBZqArrayOfValuesCreator inCreator) override;
    void RegisterLanguageExpressionCreator(DBZqLanguageExpressionCreator inCreator) override;
    DBZqArrayOfValues* CreateArrayOfValues(qov::OsType inKind, qov::VStream* inStream, qov::VError& outErr) override;
    DBZqLanguageExpression* CreateLanguageExpression(qov::VStream* inStream, qov::VError& outErr) override;
    void SetApplicationInterface(IDBZq_ApplicationIntf* inIntf) override { fAppIntf = inIntf; }
    IDBZq_ApplicationIntf* GetApplicationInterface() const override { return fAppIntf; }
    qov::VError IsGoodName(const qov::VString& inName, DBZq_NameKind inKind, CDBZqBase* inBase,
                           CDBZqTable* inRenamed) override;
    CDBZqContext* NewContext(const qov::VUUID* inID, bool inLocalOnly) override;
    CDBZqBase* CreateBase(const qov::VFile& inStructureFile, qov::sLONG inFlags, qov::VIntlMgr* inIntlMgr,
                          const qov::VValueBag* inDescription, qov::VError* outErr) override;
    CDBZqBase* OpenBase(const qov::VFile& inStructureFile, qov::sLONG inFlags, bool inReadWrite,
                        qov::VError* outErr) override;
    void GetVersion(qov::uLONG& outMajor, qov::uLONG& outMinor) const override;
    qov::uLONG8 GetFileVersion(const qov::VFile& inFile, qov::VError* outErr) override;
    qov::VValueBag* RetainDataFileExtraProperties(const qov::VFile& inDataFile, qov::VUUID* outStructureUUID,
                                                  qov::VError* outErr) override;
    qov::VError RebuildMissingStructure(const qov::VFile& inStructureFile, const qov::VFile& inDataFile) override;
    void FlushAll(bool inWaitUntilDone, qov::sLONG inReason) override;
    qov::VError SetCacheSize(qov::VSize inSize, bool inKeepInPhysicalMemory, qov::VSize* outObtained) override;
    qov::VSize GetCacheSize() const override;
    qov::uLONG GetMinimumCacheSize() const override { return kMinimumCacheSize; }
    qov::VError SetMinimumFreeCacheSize(qov::VSize inSize) override;
    qov::VSize GetMinimumFreeCacheSize() const override;
    void SetFlushDelay(qov::sLONG inMilliseconds) override;
    qov::sLONG GetFlushDelay() const override;
    // The page cache a data file gets: the cache size less the minimum free size, not below the minimum.
    qov::VSize GetDataFileCacheSize() const;
    static constexpr qov::uLONG kMinimumCacheSize = 4 * 1024 * 1024;
    static constexpr qov::VSize kDefaultCacheSize = 64 * 1024 * 1024;
    CDBZqRawDataFile* OpenRawDataFile(const qov::VFile& inStructureFile, const qov::VFile* inDataFile,
                                      IDBZq_DataToolsIntf* inFeedback, qov::sLONG inMode, qov::VError* outErr) override;
    CDBZqJournalParser* NewJournalParser() override;

    // Runs one round of the periodic flush now, as the timer would at the end of its delay, and
    // returns when it is over: true then, false when no periodic flush runs (no delay set, or no
    // base open). For the tests, which would otherwise have to wait out the delay.
    bool RunPeriodicFlushNow();

    void RegisterBase(VDBZqBaseImpl* inBase);
    void UnregisterBase(VDBZqBaseImpl* inBase);

protected:
    void DoOnRefCountZero() override {}   // the manager lives as long as the process

private:
    VDBZqManagerImpl();
    ~VDBZqManagerImpl() override;
    qov::VError _ApplyCacheSizes();
    // Starts the periodic flush thread when a delay is set and a base is open, stops it otherwise.
    void _UpdateFlushTimer();
    void _FlushTimerLoop();

    mutable std::mutex fMutex;
    qov::VSize fCacheSize = kDefaultCacheSize;
    qov::VSize fMinimumFree = 0;
    struct FlushTimer;
    std::unique_ptr<FlushTimer> fFlushTimer;   // its state under fMutex
    std::mutex fTimerLifeMutex;                // starts and stops its thread; taken before fMutex
    std::map<qov::OsType, DBZqArrayOfValuesCreator> fArrayCreators;
    DBZqLanguageExpressionCreator fExpressionCreator = nullptr;
    IDBZq_ApplicationIntf* fAppIntf = nullptr;
    std::vector<VDBZqBaseImpl*> fBases;   // not retained
};

class VDBZqContextImpl : public CDBZqContext {
public:
    VDBZqContextImpl(const qov::VUUID& inID, bool inLocalOnly) : fID(inID), fLocalOnly(inLocalOnly) {}
    void GetID(qov::VUUID& outID) const override { outID = fID; }
    bool IsLocalOnly() const override { return fLocalOnly; }
    qov::VValueBag* RetainExtraData() const override;
    void SetExtraData(const qov::VValueBag* inBag) override;
    void SetAttachedData(void* inData) override { fAttached = inData; }
    void* GetAttachedData() const override { return fAttached; }
    CDBZqBaseContext* NewBaseContext(CDBZqBase* inBase, qov::sLONG inFlags, qov::sLONG inOptions) override;

protected:
    ~VDBZqContextImpl() override;

private:
    qov::VUUID fID;
    bool fLocalOnly;
    void* fAttached = nullptr;
    mutable std::mutex fMutex;
    qov::VValueBag* fExtraData = nullptr;   // one reference
};

// Uncommitted work of one transaction level: rows written or deleted, by table and record number.
struct PendingRow {
    bool fDeleted = false;
    bool fExisted = false;   // the row was in the store when the transaction started
    qov::sLONG8 fStamp = 0;
    // The values in packed form (PackRow), kept in the storage of the PendingRows holding the row;
    // null for a deleted row.
    const qov::uBYTE* fPacked = nullptr;

    // The values fitted to the table; empty for a deleted row.
    void GetValues(const TableDef& inTable, RowValues& outRow) const;
};
// The rows of one table written at one transaction level, by record number. They are kept in
// arrival order with an open-addressing index: a bulk load adds a million rows, and a tree would
// pay an allocation and a rebalancing for each. Rows are never removed one by one (a deletion is a
// row marked deleted), only all at once. Their values are packed in large blocks owned here, which
// never move: a row handed to another PendingRows stays valid once that one took the storage.
class PendingRows {
public:
    using Entry = std::pair<qov::sLONG8, PendingRow>;

    PendingRows() = default;
    PendingRows(PendingRows&&) = default;
    PendingRows& operator=(PendingRows&&) = default;

    PendingRow* Find(qov::sLONG8 inID);
    const PendingRow* Find(qov::sLONG8 inID) const;
    PendingRow& Get(qov::sLONG8 inID);   // adds an empty row when missing
    PendingRow& Add(qov::sLONG8 inID);   // adds an empty row: the caller knows it is missing
    // Packs the values into this storage for the row (a row of this PendingRows).
    void SetValues(PendingRow& ioRow, const RowValues& inValues);
    // Takes ioOther's storage, so that rows moved from it keep their values.
    void TakeStorage(PendingRows& ioOther);
    bool empty() const { return fEntries.empty(); }
    size_t size() const { return fEntries.size(); }
    void clear();
    // The entries in arrival order.
    std::deque<Entry>& Entries() { return fEntries; }
    const std::deque<Entry>& Entries() const { return fEntries; }
    // Positions in Entries() in record-number order.
    std::vector<uint32_t> SortedPositions() const;

private:
    size_t _Slot(qov::sLONG8 inID) const;
    void _Rehash(size_t inCapacity);
    qov::uBYTE* _Allocate(size_t inSize);

    std::deque<Entry> fEntries;     // a vector would copy a bulk load's rows each time it grows
    std::vector<uint32_t> fSlots;   // position + 1 in fEntries; 0 marks a free slot
    std::vector<std::unique_ptr<qov::uBYTE[]>> fBlocks;
    qov::uBYTE* fFree = nullptr;    // in the last block
    size_t fLeft = 0;
};

// A table is emptied only outside transactions, so a level holds row changes only.
struct TransactionLevel {
    std::map<qov::sLONG, PendingRows> fRows;
};

class VDBZqBaseContextImpl final : public CDBZqBaseContext {
public:
    VDBZqBaseContextImpl(VDBZqContextImpl* inContext, VDBZqBaseImpl* inBase);

    CDBZqBase* GetBase() const override;
    CDBZqContext* GetContext() const override { return fContext; }
    bool IsRemote() const override { return false; }
    qov::VError StartTransaction(qov::sLONG inFlags, qov::sLONG inOptions) override;
    qov::VError CommitTransaction(qov::sLONG inOptions) override;
    qov::VError RollBackTransaction(qov::sLONG inOptions) override;
    qov::sLONG GetTransactionLevel() const override { return qov::sLONG(fLevels.size()); }
    bool CurrentTransactionActive() const override { return !fLevels.empty() && !fPaused; }
    qov::VError PauseTransaction(const std::vector<CDBZqRecord*>& inRecords, qov::sLONG inOptions) override;
    qov::VError ResumeTransaction(const std::vector<CDBZqRecord*>& inRecords, qov::sLONG inOptions) override;
    DBZq_Rel_AutoLoadState GetRelationAutoLoadNto1(const CDBZqRelation* inRelation) const override;
    void SetRelationAutoLoadNto1(const CDBZqRelation* inRelation, DBZq_Rel_AutoLoadState inState) override;
    DBZq_Rel_AutoLoadState GetRelationAutoLoad1toN(const CDBZqRelation* inRelation) const override;
    void SetRelationAutoLoad1toN(const CDBZqRelation* inRelation, DBZq_Rel_AutoLoadState inState) override;
    void SetAllRelationsAutomatic(bool inManyToOne, bool inAutomatic) override;
    bool IsRelationAutomatic(const CDBZqRelation* inRelation, bool inManyToOne) const override;
    qov::VError LoadSelectionRangeInCache(CDBZqSelection* inSelection, qov::sLONG8 inFirst, qov::sLONG8 inLast,
                                          CDBZqFieldCacheCollection* inFields,
                                          const std::vector<qov::uBYTE>& inTableStates) override;
    // Drops the rows read ahead and not yet asked for.
    void ForgetCachedRows()
    {
        fCachedRows.clear();
        fCachedCount = 0;
    }
    // Hands out a row read ahead for the record, once; false when there is none still valid. The
    // row outRow held is kept in exchange, its value objects reused by the next reading ahead.
    bool TakeCachedRow(qov::sLONG inTable, qov::sLONG8 inID, RowValues& outRow, qov::sLONG8& outStamp) const;

    VDBZqBaseImpl* GetBaseImpl() const { return fBase; }
    VDBZqContextImpl* GetContextImpl() const { return fContext; }
    // The transaction levels that apply now (none while paused).
    bool InTransaction() const { return !fLevels.empty() && !fPaused; }
    std::vector<TransactionLevel>& GetLevels() { return fLevels; }
    const std::vector<TransactionLevel>& GetLevels() const { return fLevels; }
    // A pending row of the context for the record, or null.
    const PendingRow* FindPending(qov::sLONG inTable, qov::sLONG8 inID) const;
    bool HasPending(qov::sLONG inTable) const;
    // Adds the records whose pending row (the one the context sees) holds a value of the field
    // equal to the value under the collation. The first ask for a field indexes the pending values
    // of that field; the index then follows each row written (NotePendingWrite), so that checking
    // every save of a bulk load costs about the same at the millionth row as at the first.
    void FindPendingEqual(const TableDef& inTable, const FieldDef& inField, const qov::VValueSingle& inValue,
                          std::vector<qov::sLONG8>& ioIDs) const;
    // A row was just written at the top level.
    void NotePendingWrite(qov::sLONG inTable, qov::sLONG8 inID, const PendingRow& inRow);
    // Locks kept until the transaction ends.
    void KeepLockUntilEnd(qov::sLONG inTable, qov::sLONG8 inID);
    // Records created in the open transaction, whose locks are private until it ends.
    void AddPrivateRecord(VDBZqRecordImpl* inRecord);
    void RemovePrivateRecord(VDBZqRecordImpl* inRecord);

protected:
    ~VDBZqBaseContextImpl() override;

private:
    void _ReleaseKeptLocks();
    void _PublishPrivateLocks();
    void _EndTransactions();   // the last level is gone
    void _ForgetRolledBackRecords();   // after a rollback
    qov::VError _ReloadRecords(const std::vector<CDBZqRecord*>& inRecords);

    VDBZqContextImpl* fContext;   // one reference
    VDBZqBaseImpl* fBase;         // one reference
    std::vector<TransactionLevel> fLevels;
    bool fPaused = false;
    std::vector<std::pair<qov::sLONG, qov::sLONG8>> fKeptLocks;   // each once: the lock table marks them
    VDBZqRecordImpl* fPrivateRecords = nullptr;   // not retained: a record leaves the list as it dies
    std::map<const CDBZqRelation*, DBZq_Rel_AutoLoadState> fNto1States, f1toNStates;
    // Pending values of one field by a 64-bit key of their equality class: equal values have equal
    // keys, so the records under a key are the only candidates (each is checked against its row,
    // since rows change, levels roll back and keys may collide). Values without a key (a real that
    // is not a number, a blob) are listed apart and always checked.
    struct PendingValueIndex {
        std::unique_ptr<qov::VValueSingle> fScratch;   // a value of the field's kind
        std::unordered_multimap<qov::uLONG8, qov::sLONG8> fIDs;
        std::vector<qov::sLONG8> fUnkeyed;
    };
    mutable std::map<std::pair<qov::sLONG, qov::sLONG>, PendingValueIndex> fPendingIndexes;   // by table and field
    bool _PendingValueKey(const qov::VValueSingle& inValue, qov::uLONG8& outKey) const;
    void _IndexPendingRow(PendingValueIndex& ioIndex, qov::sLONG inField, qov::sLONG8 inID,
                          const PendingRow& inRow) const;
    bool fAllNto1 = false, fAll1toN = false;
    // Rows read ahead, valid while the base's data generation stays the one they were read at:
    // the first fCachedCount entries, in the order read (the order they are usually asked for),
    // all of table fCachedTable with numbers from fCachedFirstID to fCachedLastID. Entries past
    // the count, and rows taken, keep value objects for the next rows read.
    qov::sLONG fCachedTable = 0;
    qov::sLONG8 fCachedFirstID = 0, fCachedLastID = 0;
    struct CachedRow {
        qov::sLONG8 fID = 0;
        qov::sLONG8 fStamp = 0;
        bool fTaken = false;
        RowValues fRow;
    };
    mutable std::vector<CachedRow> fCachedRows;
    mutable size_t fCachedCount = 0;
    mutable size_t fCachedNext = 0;   // where the next row asked for is looked for first
    qov::uLONG8 fCachedGeneration = 0;
};

class VDBZqBaseImpl : public CDBZqBase {
public:
    VDBZqBaseImpl(const qov::VFilePath& inPath, qov::VIntlMgr* inIntlMgr);

    qov::VError InitCreate(const qov::VFile& inFile, const qov::VValueBag* inDescription);
    qov::VError InitOpen(const qov::VFile& inFile, bool inReadWrite);
    // Opens the structure base of a structure file (VDBZqStructureBase.cpp): the file's own tables
    // over connections of its own, the first-layout resources moved in when writable.
    qov::VError InitStructureBase(const qov::VFile& inFile, bool inReadWrite);
    bool IsStructureBase() const { return fIsStructureBase; }

    void GetUUID(qov::VUUID& outID) const override { outID = fStructure.GetUUID(); }
    void GetName(qov::VString& outName) const override;
    qov::VIntlMgr* GetIntlMgr() const override { return fComparator.GetIntlMgr(); }
    bool IsReadOnly() const override { return !fReadWrite; }
    qov::sLONG CountTables() const override;
    CDBZqTable* RetainTable(qov::sLONG inTableNum) const override;
    CDBZqTable* RetainTableByName(const qov::VString& inName) const override;
    CDBZqRelation* RetainRelation(qov::sLONG inIndex) const override;
    qov::sLONG CountRelations() const override;
    qov::VError UpdateFromDescription(const qov::VValueBag& inDescription) override;
    qov::VError GetDescription(qov::VValueBag& outDescription) const override;
    qov::VError GetDescriptionXML(qov::VString& outXML) const override;
    qov::sLONG GetStructureStamp() const override;
    void GetTablesStamps(std::vector<qov::sLONG>& outStamps) const override;
    bool IsBuildingIndexes() const override { return false; }
    qov::VJSONArray* RetainIndexingWarnings() const override;
    qov::VValueBag* RetainExtraProperties() const override;
    qov::VError SetExtraProperties(const qov::VValueBag* inBag) override;
    CDBZqBase* RetainStructDatabase(const char* inDebugInfo) override;
    qov::VError CreateIndexOnOneField(CDBZqField* inField, qov::sLONG inKind, bool inUnique, const qov::VString* inName,
                                      CDBZqIndex** outIndex, qov::VSyncEvent* inEvent) override;
    qov::VError CreateIndexOnMultipleField(const std::vector<CDBZqField*>& inFields, qov::sLONG inKind, bool inUnique,
                                           const qov::VString* inName, CDBZqIndex** outIndex,
                                           qov::VSyncEvent* inEvent) override;
    qov::VError CreateDataFile(const qov::VFile& inDataFile, qov::sLONG inFlags) override;
    qov::VError CreateDataFileWithDataLink(const qov::VFile& inDataFile, const qov::VUUID& inDataLink) override;
    qov::VError OpenDataFile(const qov::VFile& inDataFile, qov::sLONG inFlags, bool inReadWrite) override;
    bool HasDataFile() const override { return fData != nullptr; }
    qov::VError CloseDataFile() override;
    qov::VValueBag* RetainDataExtraProperties() const override;
    qov::VError SetDataExtraProperties(const qov::VValueBag* inBag) override;
    qov::VError Flush(bool inWaitUntilDone, bool inStructureToo, qov::sLONG inReason) override;
    qov::VError OpenJournal(const qov::VFile& inJournalFile, bool inCheckLink) override;
    qov::VError StopJournal() override;
    bool GetJournalPath(qov::VString& outPath) const override;
    qov::VError SetNextJournalPath(const qov::VString& inPath) override;
    void GetDataLinkUUID(qov::VUUID& outID) const override { outID = fDataUUID; }
    bool GetJournalInfos(const qov::VFilePath& inDataFolder, qov::VString& outPath,
                         qov::VUUID& outDataLink) const override;
    CDBZqQueryOptions* NewQueryOptions() override;
    CDBZqSelection* RelateOneSelection(CDBZqSelection* inSelection, CDBZqRelation* inRelation,
                                       CDBZqBaseContext* inContext, qov::VError* outErr) override;
    CDBZqSelection* RelateManySelection(CDBZqSelection* inSelection, CDBZqRelation* inRelation,
                                        CDBZqBaseContext* inContext, qov::VError* outErr) override;
    CDBZqSelection* RelateOneSelection(qov::sLONG inOneTable, qov::VError* outErr, CDBZqBaseContext* inContext,
                                       CDBZqQueryOptions* inOptions, IDBZq_Progress* inProgress) override;
    CDBZqSelection* RelateManySelection(CDBZqField* inField, qov::VError* outErr, CDBZqBaseContext* inContext,
                                        CDBZqQueryOptions* inOptions, IDBZq_Progress* inProgress) override;
    // Follows a relation from a selection of one side to the records of the other: the key
    // field of each selected record is looked up in the other side's key field, and the
    // records found are kept once each, in the order they are first reached.
    CDBZqSelection* _SelectThroughRelation(CDBZqSelection* inSelection, CDBZqRelation* inRelation,
                                           bool inToDestination, CDBZqBaseContext* inContext, qov::VError* outErr);
    CDBZqSelection* ReadSelectionFromStream(qov::VStream& ioStream, CDBZqBaseContext* inContext, CDBZqTable* inTable,
                                            qov::VError* outErr) override;
    CDBZqRecord* ReadRecordFromStream(qov::VStream& ioStream, CDBZqBaseContext* inContext, CDBZqTable* inTable,
                                      qov::VError* outErr) override;
    CDBZqSet* ReadSetFromStream(qov::VStream& ioStream, CDBZqBaseContext* inContext, CDBZqTable* inTable,
                                qov::VError* outErr) override;
    void CleanUpContext(CDBZqBaseContext* inContext) override;
    void SyncThingsToForget(CDBZqBaseContext* inContext) override;
    DBZqTriggerManager* SetTriggerManager(DBZqTriggerManager* inManager) override;
    qov::VError Close() override;
    qov::VFile* RetainJournalFile() const override;
    qov::VError SetJournalFile(const qov::VFile* inJournalFile) override;
    bool GetJournalIdentifier(qov::VUUID& outID) const override;
    qov::VError CloseJournal() override;
    qov::VError OpenJournalWithIdentifier(const qov::VFile& inJournalFile, const qov::VUUID& inID) override;
    void BeginJournalChange() override;
    void EndJournalChange() override;
    qov::VError LockForBackup(CDBZqBaseContext* inContext) override;
    qov::VError UnlockForBackup(CDBZqBaseContext* inContext, const qov::VFile* inMovedJournal) override;
    void GetOpenFileDescriptors(std::vector<int>& outDataFiles, std::vector<int>& outIndexFiles) const override;
    qov::VFolder* RetainExternalDataFolder() const override { return nullptr; }
    qov::VError IntegrateJournal(CDBZqJournalParser* inParser, qov::sLONG8 inFirst, qov::sLONG8 inLast,
                                 qov::sLONG8& outCount, IDBZq_Progress* inProgress) override;
    CDBZqTable* RetainTableByUUID(const qov::VUUID& inID) const override;
    qov::VError CheckPrimaryKeys(qov::VJSONObject& ioResult, CDBZqBaseContext* inContext, IDBZq_Progress* inProgress,
                                 qov::sLONG8* outCount) override;
    CDBZqRawDataFile* OpenRaw(IDBZq_DataToolsIntf* inFeedback, qov::VError* outErr) override;
    qov::VError CompactInto(const qov::VFile& inDataFile, IDBZq_DataToolsIntf* inFeedback, bool inWithJournal) override;
    qov::VError ScanToRecoverAllRecords(const qov::VFile& inDataFile, qov::VValueBag& outResult,
                                        CDBZqRecoverInfo*& outRecoverInfo, IDBZq_DataToolsIntf* inFeedback) override;
    qov::VError RecoverByTags(const qov::VValueBag& inChoices, CDBZqRecoverInfo* inRecoverInfo,
                              IDBZq_DataToolsIntf* inFeedback) override;
    void DisposeRecoverInfo(CDBZqRecoverInfo* inRecoverInfo) override;

    // --- For the engine's own classes
    const qov::VFilePath& GetStructurePath() const { return fPath; }
    // The data file's path; empty without data file.
    std::string GetDataFilePath() const;
    const VDBZqStructure& GetStructure() const { return fStructure; }
    const VDBZqComparator& GetComparator() const { return fComparator; }
    std::recursive_mutex& GetMutex() const { return fMutex; }
    VDBZqTableImpl* GetTableImpl(qov::sLONG inTableNum) const;   // not retained
    qov::VError CheckData() const;   // VE_DBZQ_NO_DATA_FILE (thrown) when no data file is open
    DBZqTriggerManager* GetTriggerManager() const { return fTriggerManager; }

    // Rows as a context sees them: its uncommitted work over the committed store.
    qov::VError ReadRow(const VDBZqBaseContextImpl* inContext, const TableDef& inTable, qov::sLONG8 inID,
                        RowValues& outRow, qov::sLONG8& outStamp, bool& outFound);
    qov::VError WriteRow(VDBZqBaseContextImpl* inContext, const TableDef& inTable, qov::sLONG8 inID,
                         const RowValues& inRow, qov::sLONG8 inStamp, bool inIsNew, qov::sLONG8 inSequence);
    qov::VError RemoveRow(VDBZqBaseContextImpl* inContext, const TableDef& inTable, qov::sLONG8 inID);
    qov::VError RemoveAllRows(VDBZqBaseContextImpl* inContext, const TableDef& inTable);
    // The records the context sees; outGeneration, when given, receives the data generation the
    // stored ones were read at.
    qov::VError VisibleIDs(const VDBZqBaseContextImpl* inContext, const TableDef& inTable,
                           std::vector<qov::sLONG8>& outIDs, qov::uLONG8* outGeneration = nullptr);
    // The count, sum and sum of squares of a numeric field over every stored row (IDBZqStore::
    // SumColumn), when the data is still at inGeneration and the context has no work of its own on
    // the table; outDone false (and nothing read) otherwise.
    qov::VError SumStoredColumn(const VDBZqBaseContextImpl* inContext, const TableDef& inTable, const FieldDef& inField,
                                qov::uLONG8 inGeneration, int inParts, bool& outDone, qov::sLONG8& outCount,
                                double& outSum, double& outSumSquares);
    qov::sLONG8 CountVisible(const VDBZqBaseContextImpl* inContext, const TableDef& inTable);
    qov::VError ScanVisible(const VDBZqBaseContextImpl* inContext, const TableDef& inTable,
                            const std::function<bool(qov::sLONG8, const RowValues&)>& inEach);
    // Values of one field for the given records (in that order), the context's work included.
    qov::VError ReadColumn(const VDBZqBaseContextImpl* inContext, const TableDef& inTable, const FieldDef& inField,
                           const std::vector<qov::sLONG8>& inIDs, std::vector<std::unique_ptr<qov::VValueSingle>>& outValues);
    // The same, handed one by one (position in inIDs, value) in no particular order: the value is
    // only valid during the call.
    qov::VError VisitColumn(const VDBZqBaseContextImpl* inContext, const TableDef& inTable, const FieldDef& inField,
                            const std::vector<qov::sLONG8>& inIDs,
                            const std::function<void(size_t, const qov::VValueSingle&)>& inEach);
    qov::VError FindIDs(const VDBZqBaseContextImpl* inContext, const TableDef& inTable, const FieldDef& inField,
                        const qov::VValueSingle& inValue, std::vector<qov::sLONG8>& outIDs);
    // Applies a context's transaction work to the store in one store transaction.
    qov::VError CommitLevel(VDBZqBaseContextImpl* inContext, TransactionLevel& ioLevel);
    IDBZqStore* GetDataStore() const { return fData.get(); }
    // Gives the data file's page cache the manager's size.
    qov::VError ApplyCacheSize(qov::VSize inBytes);
    // Raised by every change the store receives (and by opening or closing the data file): rows
    // read ahead at an older generation may be stale.
    qov::uLONG8 GetDataGeneration() const { return fDataGeneration.load(); }
    // Rows read from the store one by one (ReadRow) and in batches (ReadRowsAhead), for statistics.
    qov::sLONG8 CountStoreRowReads() const { return fStoreRowReads.load(); }
    // Reads the committed rows of records in one go (see IDBZqStore::LoadRows).
    qov::VError ReadRowsAhead(const TableDef& inTable, const std::vector<qov::sLONG8>& inIDs,
                              const std::function<void(qov::sLONG8, RowValues&, qov::sLONG8)>& inEach,
                              qov::uLONG8& outGeneration);

    qov::sLONG8 AllocateID(qov::sLONG inTable);
    qov::sLONG8 TakeSequenceNumber(qov::sLONG inTable);
    qov::sLONG8 PeekSequenceNumber(qov::sLONG inTable);
    // The next sequence number the table hands out, stored in the file (and journaled).
    qov::VError SetNextSequenceNumber(VDBZqBaseContextImpl* inContext, const TableDef& inTable, qov::sLONG8 inNext);

    // Record locks, shared by all contexts of the process.
    bool LockRecord(qov::sLONG inTable, qov::sLONG8 inID, VDBZqBaseContextImpl* inContext);   // false: held by another
    void UnlockRecord(qov::sLONG inTable, qov::sLONG8 inID, VDBZqBaseContextImpl* inContext);
    VDBZqBaseContextImpl* GetLockHolder(qov::sLONG inTable, qov::sLONG8 inID) const;
    void ReleaseAllLocks(VDBZqBaseContextImpl* inContext);
    // The transaction's share of a lock: taken once per record, whatever the number of saves.
    // False when the context already keeps it or another context holds the record.
    bool KeepLock(qov::sLONG inTable, qov::sLONG8 inID, VDBZqBaseContextImpl* inContext);
    void ReleaseKeptLock(qov::sLONG inTable, qov::sLONG8 inID, VDBZqBaseContextImpl* inContext);

protected:
    ~VDBZqBaseImpl() override;

private:
    qov::VError _SaveStructure();
    qov::VError _MakeTables();
    qov::VError _OpenData(const qov::VFile& inDataFile, bool inCreate, bool inReadWrite, bool inNewerVersion = false,
                          const qov::VUUID* inDataLink = nullptr);
    // The open flag that accepts a data file one major version newer than the engine.
    static constexpr qov::sLONG kOpenDataOneVersionNewer = 0x800;
    qov::VError _StoreWrite(const TableDef& inTable, qov::sLONG8 inID, const PendingRow& inRow, bool inFromTransaction);
    // A transaction level's rows of one table, in record-number order.
    qov::VError _StoreWriteLevelRows(const TableDef& inTable, const PendingRows& inRows);
    // The journal's share of a store transaction: the change recorded (in the transaction's group),
    // then the commit: the group written ahead of the store's commit, cancelled if that fails.
    void _JournalRecord(const TableDef& inTable, qov::sLONG8 inID, const PendingRow& inRow);
    // False for a table whose changes stay out of the journal (prevent_journaling).
    static bool JournalsTable(const TableDef& inTable);
    qov::VError _CommitStore(VDBZqBaseContextImpl* inContext, qov::VError inErr);
    qov::sLONG8 _DataJournalNumber() const;
    qov::VError _OpenJournalFile(const qov::VFile& inJournalFile, bool inCheckLink, const qov::VUUID* inID);

    // The structure base made or opened on first use (VDBZqStructureBase.cpp), closed with this base.
    qov::VError _OpenStructBase();

    qov::VFilePath fPath;
    bool fIsStructureBase = false;
    qov::VRefPtr<VDBZqBaseImpl> fStructBase;
    VDBZqComparator fComparator;
    VDBZqStructure fStructure;
    std::unique_ptr<IDBZqStore> fStructureStore;
    std::unique_ptr<IDBZqStore> fData;
    qov::VUUID fDataUUID;
    bool fReadWrite = true;
    bool fDataReadWrite = true;
    mutable std::recursive_mutex fMutex;
    std::vector<qov::VRefPtr<VDBZqTableImpl>> fTables;   // position n − 1 for table n
    std::vector<qov::VRefPtr<CDBZqRelation>> fRelations;
    std::set<qov::sLONG> fTakenSequences;   // tables whose sequence this base took numbers from
    struct LockEntry {
        VDBZqBaseContextImpl* fHolder = nullptr;
        qov::sLONG fCount = 0;
        bool fKept = false;   // one of the counts is the holder's transaction's
    };
    struct LockKeyHash {
        size_t operator()(const std::pair<qov::sLONG, qov::sLONG8>& inKey) const
        {
            return size_t((uint64_t(inKey.second) * 0x9E3779B97F4A7C15ull) ^ uint64_t(inKey.first));
        }
    };
    using LockMap = std::unordered_map<std::pair<qov::sLONG, qov::sLONG8>, LockEntry, LockKeyHash>;
    LockMap fLocks;
    // Records are locked and unlocked one after the other as a process walks a table: the entries
    // of locks let go of are kept, a few, for the next ones instead of being freed and made again.
    std::vector<LockMap::node_type> fSpareLockNodes;
    LockEntry& _LockEntry(qov::sLONG inTable, qov::sLONG8 inID);   // made when missing
    void _EraseLock(LockMap::iterator inEntry);
    DBZqTriggerManager* fTriggerManager = nullptr;
    std::unique_ptr<VDBZqJournal> fJournal;
    qov::VString fNextJournalPath;
    std::string fDataPath;
    qov::sLONG fBackupLocks = 0;
    bool fClosed = false;
    std::atomic<qov::uLONG8> fDataGeneration{1};
    std::atomic<qov::sLONG8> fStoreRowReads{0};
};

}  // namespace dbzq
