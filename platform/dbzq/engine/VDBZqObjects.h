// The engine's tables, fields, indexes, relations, records, selections, sets, queries and formulas.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/dbzq/engine/VDBZqEngine.h"

namespace dbzq {

class VDBZqTableImpl;
class VDBZqRecordImpl;
class VDBZqSubTableValue;

class VDBZqFieldImpl : public CDBZqField {
public:
    VDBZqFieldImpl(VDBZqTableImpl* inTable, qov::sLONG inNum) : fTable(inTable), fNum(inNum) {}
    CDBZqTable* GetOwner() const override;
    qov::sLONG GetPosNum() const override { return fNum; }
    DBZq_FieldType GetType() const override { return DBZq_FieldType(GetDef().fType); }
    qov::sLONG GetStorageKind() const override { return GetDef().fStoreAsUUID ? DBZq_Type_UUID : GetDef().fType; }
    void GetName(qov::VString& outName) const override { outName = GetDef().fName; }
    void GetUUID(qov::VUUID& outID) const override { outID = GetDef().fUUID; }
    qov::sLONG GetLimitingLength() const override { return GetDef().fLimitingLength; }
    bool IsUnique() const override { return GetDef().fUnique; }
    bool IsNeverNull() const override { return GetDef().fNeverNull; }
    bool IsNotNull() const override { return GetDef().fNotNull; }
    bool IsAutoSequence() const override { return GetDef().fAutoSequence; }
    bool IsIndexed() const override { return GetDef().fIndexed; }
    qov::VValueBag* RetainExtraProperties() const override;
    CDBZqIndex* RetainIndex(qov::sLONG inKind, CDBZqBaseContext* inContext) override;
    qov::VError CreateIndex(bool inUnique, CDBZqBaseContext* inContext) override;
    CDBZqRelation* RetainSubTableRelation() const override;
    qov::sLONG GetStamp() const override;
    bool IsIndexable() const override;
    bool IsIndexedOrPending() const override { return IsIndexed(); }
    bool IsStyledText() const override;
    qov::VError SetExtraProperties(const qov::VValueBag* inBag, CDBZqBaseContext* inContext) override;
    qov::VError GetRelationsArrivingHere(std::vector<CDBZqRelation*>& outRelations, qov::sLONG inSelector,
                                         CDBZqBaseContext* inContext) override;
    void SetIndexWeight(qov::sLONG inWeight) override;
    void AdjustIndexWeight(CDBZqBaseContext* inContext, qov::sLONG inWeight) override;
    qov::sLONG GetIndexWeight(CDBZqBaseContext* inContext) const override;

    const FieldDef& GetDef() const;
    VDBZqTableImpl* GetTableImpl() const { return fTable; }

private:
    VDBZqTableImpl* fTable;   // not retained: the table owns its fields
    qov::sLONG fNum;
    std::atomic<qov::sLONG> fIndexWeight{0};
};

class VDBZqTableImpl : public CDBZqTable {
public:
    VDBZqTableImpl(VDBZqBaseImpl* inBase, qov::sLONG inNum);

    CDBZqBase* GetOwner() const override;
    qov::sLONG GetNum() const override { return fNum; }
    void GetName(qov::VString& outName) const override { outName = GetDef().fName; }
    void GetUUID(qov::VUUID& outID) const override { outID = GetDef().fUUID; }
    qov::VError SetName(const qov::VString& inName, CDBZqBaseContext* inContext) override;
    qov::VValueBag* RetainExtraProperties() const override;
    qov::sLONG CountFields() const override { return GetDef().CountFields(); }
    CDBZqField* RetainNthField(qov::sLONG inFieldNum) const override;
    qov::sLONG FindField(const qov::VString& inName, qov::sLONG inFlags) const override;
    CDBZqField* AddField(const qov::VValueBag& inFieldDescription, qov::VError* outErr) override;
    CDBZqRecord* NewRecord(qov::VError* outErr, CDBZqBaseContext* inContext) override;
    CDBZqRecord* LoadRecord(qov::sLONG8 inID, bool inForWrite, CDBZqBaseContext* inContext,
                            qov::VError* outErr) override;
    qov::VError DeleteRecord(qov::sLONG8 inID, CDBZqBaseContext* inContext) override;
    qov::sLONG8 CountRecords(CDBZqBaseContext* inContext) override;
    qov::VError Truncate(CDBZqBaseContext* inContext) override;
    qov::VError WhoLockedRecord(qov::sLONG8 inID, CDBZqBaseContext* inContext, qov::sLONG* outState,
                                qov::VValueBag** outHolder) override;
    qov::sLONG8 GetNextSequenceNumber(CDBZqBaseContext* inContext) override;
    qov::VError SetNextSequenceNumber(qov::sLONG8 inNext, CDBZqBaseContext* inContext) override;
    CDBZqSelection* NewSelection(qov::sLONG inKind) override;
    CDBZqSet* NewSet() override;
    CDBZqSelection* SelectAllRecords(CDBZqBaseContext* inContext, qov::VError* outErr) override;
    CDBZqSelection* SelectAllRecordsAndLoadFirst(CDBZqBaseContext* inContext, qov::VError* outErr, bool inReadOnly,
                                                 CDBZqRecord** outFirst) override;
    CDBZqQuery* NewQuery() override;
    CDBZqStringQueryParser* RetainStringQueryParser() override;
    CDBZqQueryResult* ExecuteQuery(CDBZqQuery* inQuery, CDBZqBaseContext* inContext, CDBZqQueryOptions* inOptions,
                                   IDBZq_Progress* inProgress, qov::VError* outErr) override;
    CDBZqQueryResult* NewQueryResult(CDBZqSelection* inSelection, CDBZqSet* inSet, CDBZqSet* inLockedSet,
                                     CDBZqRecord* inFirstRecord) override;
    CDBZqSortingCriteria* NewSortingCriteria() override;
    CDBZqColumnFormula* NewColumnFormulas() override;
    qov::VError GetManyToOneRelations(std::vector<CDBZqRelation*>& outRelations, CDBZqBaseContext* inContext) override;
    qov::VError GetOneToManyRelations(std::vector<CDBZqRelation*>& outRelations, CDBZqBaseContext* inContext) override;
    qov::VError ActivateAllRelations(CDBZqRecord* inRecord, std::vector<CachedRelatedRecord>& outCache,
                                     CDBZqBaseContext* inContext, bool inManyToOne, bool inOneToMany) override;
    qov::VError GetManyToOneRelations(std::vector<CDBZqRelation*>& outRelations, qov::sLONG inSelector,
                                      CDBZqBaseContext* inContext) override;
    qov::VError GetOneToManyRelations(std::vector<CDBZqRelation*>& outRelations, qov::sLONG inSelector,
                                      CDBZqBaseContext* inContext) override;
    qov::VError ActivateAllRelations(CDBZqRecord* inRecord, std::vector<CachedRelatedRecord>& outCache,
                                     CDBZqBaseContext* inContext, const std::vector<qov::uBYTE>& inTableStates) override;
    qov::VError ActivateManyToOneRelations(CDBZqRecord* inRecord, std::vector<CachedRelatedRecord>& outCache,
                                           CDBZqBaseContext* inContext,
                                           const std::vector<qov::uBYTE>& inTableStates) override;
    qov::VError ActivateOneToManyRelations(CDBZqRecord* inRecord, std::vector<CachedRelatedRecord>& outCache,
                                           CDBZqBaseContext* inContext, const std::vector<qov::uBYTE>& inTableStates,
                                           CDBZqField* inArrivingAt) override;
    qov::sLONG GetStamp() const override;
    void GetFieldsStamps(std::vector<qov::sLONG>& outStamps) const override;
    qov::VError SetExtraProperties(const qov::VValueBag* inBag, CDBZqBaseContext* inContext) override;
    bool IsHiddenInREST() const override;
    void GetPrimaryKeyFields(std::vector<qov::sLONG>& outFields) const override;
    bool IsPrimaryKeyValid() const override;
    void SetCacheWeight(qov::sLONG inWeight) override { fCacheWeight = inWeight; }
    void SetBlobsWeight(qov::sLONG inWeight) override { fBlobsWeight = inWeight; }
    void AdjustCacheWeight(CDBZqBaseContext* inContext, qov::sLONG inWeight) override;
    void AdjustBlobsWeight(CDBZqBaseContext* inContext, qov::sLONG inWeight) override;
    qov::sLONG GetCacheWeight(CDBZqBaseContext* inContext) const override { return fCacheWeight; }
    qov::sLONG GetBlobsWeight(CDBZqBaseContext* inContext) const override { return fBlobsWeight; }
    // The stamp of field n (0 for a free number), kept by the table with its own.
    qov::sLONG GetFieldStamp(qov::sLONG inNum) const;
    // Records are made and released by the hundred thousand (one per record walked or created):
    // a released record comes back to its table, which keeps a few, their value objects with
    // them, to make its next records of. False when the table has enough (the record is deleted).
    bool KeepSpareRecord(VDBZqRecordImpl* inRecord);
    // Replaces the extra-properties element of the table (field 0) or of one of its fields.
    qov::VError _ReplaceExtraElement(qov::sLONG inField, const qov::VValueBag* inBag);

    const TableDef& GetDef() const;
    VDBZqBaseImpl* GetBaseImpl() const { return fBase; }
    VDBZqFieldImpl* GetFieldImpl(qov::sLONG inNum) const;   // not retained; null for a deleted field
    void SyncFields();   // after a structure change

protected:
    ~VDBZqTableImpl() override;

private:
    VDBZqBaseImpl* fBase;   // not retained: the base owns its tables
    qov::sLONG fNum;
    std::vector<qov::VRefPtr<VDBZqFieldImpl>> fFields;
    std::atomic<qov::sLONG> fCacheWeight{0}, fBlobsWeight{0};
    // Structure stamps, brought up to date (under the base's lock) when the structure changed:
    // a stamp moves on when the fingerprint of its definition differs from the one last seen.
    struct StampEntry {
        size_t fFingerprint = 0;
        qov::sLONG fStamp = 0;
    };
    mutable qov::sLONG fStampsAt = -1;   // the structure stamp they were computed at
    mutable StampEntry fTableStamp;
    mutable std::vector<StampEntry> fFieldStamps;
    void _RefreshStamps() const;
    // One spare record is kept apart from the others, taken and given back without the lock: a
    // record is let go of and another taken for each record created or walked.
    std::atomic<VDBZqRecordImpl*> fSpareRecord{nullptr};
    std::mutex fSpareMutex;
    std::vector<VDBZqRecordImpl*> fSpareRecords;   // released, not retained, holding nothing
    // A spare record, or null: the caller makes it a record again (VDBZqRecordImpl::_Renew), or
    // gives it back.
    VDBZqRecordImpl* _TakeSpareRecord();
    qov::VError _ActivateRelated(CDBZqRecord* inRecord, std::vector<CachedRelatedRecord>& outCache,
                                 CDBZqBaseContext* inContext, const std::vector<qov::uBYTE>* inTableStates,
                                 bool inManyToOne, bool inOneToMany, CDBZqField* inArrivingAt);
};

class VDBZqIndexImpl : public CDBZqIndex {
public:
    explicit VDBZqIndexImpl(VDBZqFieldImpl* inField) : fField(inField) {}
    CDBZqField* GetField() const override { return fField.Get(); }
    bool IsUnique() const override { return fField->GetDef().fIndexUnique; }
    qov::sLONG8 FindKey(const qov::VValueSingle& inValue, qov::VError* outErr, CDBZqBaseContext* inContext,
                        qov::VValueSingle** outFound, CDBZqSet* inFilter, const qov::VCompareOptions* inOptions) override;
    CDBZqSelection* ScanKeys(bool inAscending, CDBZqSet* inFilter, CDBZqBaseContext* inContext,
                             qov::VError* outErr) override;
    CDBZqQueryResult* ScanKeys(CDBZqQueryOptions* inOptions, qov::sLONG inReserved, bool inAscending,
                               CDBZqBaseContext* inContext, qov::VError* outErr) override;
    bool IsValid() const override { return true; }
    void GetName(qov::VString& outName) const override { outName.Clear(); }
    qov::sLONG CountKeyFields() const override { return 1; }
    qov::sLONG8 FindKeys(const std::vector<const qov::VValueSingle*>& inValues, qov::VError* outErr,
                         CDBZqBaseContext* inContext) override;

private:
    qov::VRefPtr<VDBZqFieldImpl> fField;
};

// An index the program asked for by name on one or several fields (CDBZqBase::CreateIndexOn…);
// the file keeps it (IDBZqStore::CreateKeyIndex).
class VDBZqKeyIndexImpl : public CDBZqIndex {
public:
    VDBZqKeyIndexImpl(VDBZqTableImpl* inTable, std::vector<qov::sLONG> inFields, bool inUnique,
                      const qov::VString& inName);
    CDBZqField* GetField() const override;
    bool IsUnique() const override { return fUnique; }
    bool IsValid() const override { return true; }
    void GetName(qov::VString& outName) const override { outName = fName; }
    qov::sLONG CountKeyFields() const override { return qov::sLONG(fFields.size()); }
    qov::sLONG8 FindKeys(const std::vector<const qov::VValueSingle*>& inValues, qov::VError* outErr,
                         CDBZqBaseContext* inContext) override;
    qov::sLONG8 FindKey(const qov::VValueSingle& inValue, qov::VError* outErr, CDBZqBaseContext* inContext,
                        qov::VValueSingle** outFound, CDBZqSet* inFilter, const qov::VCompareOptions* inOptions) override;
    CDBZqSelection* ScanKeys(bool inAscending, CDBZqSet* inFilter, CDBZqBaseContext* inContext,
                             qov::VError* outErr) override;
    CDBZqQueryResult* ScanKeys(CDBZqQueryOptions* inOptions, qov::sLONG inReserved, bool inAscending,
                               CDBZqBaseContext* inContext, qov::VError* outErr) override;

private:
    qov::VRefPtr<VDBZqTableImpl> fTable;
    std::vector<qov::sLONG> fFields;
    bool fUnique;
    qov::VString fName;
};

class VDBZqRelationImpl : public CDBZqRelation {
public:
    VDBZqRelationImpl(VDBZqBaseImpl* inBase, size_t inIndex) : fBase(inBase), fIndex(inIndex) {}
    CDBZqField* GetSourceField() const override;
    CDBZqField* GetDestinationField() const override;
    void GetName(qov::VString& outName, bool inManyToOne) const override;
    bool IsAutoLoadNto1() const override { return GetDef().fAutoNto1; }
    bool IsAutoLoad1toN() const override { return GetDef().fAuto1toN; }
    qov::VValueBag* RetainExtraProperties() const override;
    qov::VError GetMatchingSelection(CDBZqRecord* inOneRecord, CDBZqSelection** outSelection,
                                     CDBZqBaseContext* inContext) override;
    qov::VError LoadRelatedRecord(CDBZqRecord* inManyRecord, bool inForWrite, CDBZqRecord** outRecord,
                                  CDBZqBaseContext* inContext) override;
    const RelationDef& GetDef() const { return fBase->GetStructure().GetRelations()[fIndex]; }

private:
    VDBZqBaseImpl* fBase;   // not retained
    size_t fIndex;
};

class VDBZqRecordImpl final : public CDBZqRecord {
public:
    // A record of the table for the context; inLocked says it holds the record's lock.
    VDBZqRecordImpl(VDBZqTableImpl* inTable, VDBZqBaseContextImpl* inContext, qov::sLONG8 inID, bool inReadOnly,
                    bool inLocked);
    // A record read from the store: its row (fitted to the table) and stamp, as SetLoaded takes them.
    VDBZqRecordImpl(VDBZqTableImpl* inTable, VDBZqBaseContextImpl* inContext, qov::sLONG8 inID, bool inReadOnly,
                    bool inLocked, RowValues&& ioRow, qov::sLONG8 inStamp);

    CDBZqTable* GetTable() const override { return fTable; }
    qov::sLONG GetTableNum() const override { return fTable->GetNum(); }
    CDBZqBaseContext* GetContext() const override { return fContext; }
    qov::sLONG8 GetID() const override { return fID == kDBZq_NewRecordID && fReservedID > 0 ? fReservedID : fID; }
    bool IsNew() const override { return fID == kDBZq_NewRecordID; }
    bool IsReadOnly() const override { return fReadOnly; }
    bool IsModified() const override;
    bool IsFieldModified(qov::sLONG inFieldNum) const override;
    void Touch(qov::sLONG inFieldNum) override;
    qov::VValueSingle* GetFieldValue(qov::sLONG inFieldNum, qov::VError* outErr) override;
    qov::VError SetFieldValue(qov::sLONG inFieldNum, const qov::VValueSingle& inValue) override;
    qov::VValueSingle* GetFieldOldValue(qov::sLONG inFieldNum, qov::VError* outErr) override;
    qov::VError SetNull(qov::sLONG inFieldNum) override;
    bool IsNull(qov::sLONG inFieldNum) override;
    qov::sLONG GetFieldStamp(qov::sLONG inFieldNum) const override;
    qov::sLONG8 GetModificationStamp() const override { return fStamp; }
    qov::sLONG8 GetSequenceNumber() const override { return fSequence; }
    qov::sLONG8 GetSubRecordID() const override { return fSubRecordID; }
    qov::VError ReserveRecordNumber() override;
    qov::VError Save(qov::sLONG inFlags) override;
    qov::VError ReadyForReuse() override;
    CDBZqRecord* Clone(qov::VError* outErr) const override;
    CDBZqRecord* PushCopy(qov::VError* outErr) override;
    void WillBeReplacedBy(CDBZqRecord* inCopy) override {}
    void DidPop() override {}
    void Detach(qov::sLONG inFlags) override;
    qov::VError WriteToStream(qov::VStream& ioStream) const override;

    RowValues& GetRow() { return fRow; }
    void SetLoaded(RowValues&& ioRow, qov::sLONG8 inStamp);
    void SetSequence(qov::sLONG8 inSequence) { fSequence = inSequence; }
    VDBZqTableImpl* GetTableImpl() const { return fTable; }
    void SetSubRecordID(qov::sLONG8 inID) { fSubRecordID = inID; }

    // A record created in its context's open transaction holds its lock privately: no other context
    // can see the record before the commit, so the shared lock table is spared one entry per record
    // of a bulk load. The context keeps such records in a list and makes their locks shared when
    // the transaction ends.
    bool HoldsPrivateLock() const { return fPrivateLock; }
    void PublishLock();   // the private lock becomes a shared one
    // The transaction level that created the record was rolled back: its row is gone, and the
    // record is a new record again (the next save inserts it under a number of its own).
    void CreationRolledBack();
    VDBZqRecordImpl* fPrivatePrev = nullptr;   // the context's list of records with private locks
    VDBZqRecordImpl* fPrivateNext = nullptr;

protected:
    ~VDBZqRecordImpl() override;
    void DoOnRefCountZero() override;   // back to the table as a spare record when it wants one

private:
    friend class VDBZqTableImpl;   // keeps spare records and makes them records again
    // A spare record made a record of the table again, retained once, with the row given (a row
    // of the table's fields) and every state as a new object has it.
    void _Renew(VDBZqTableImpl* inTable, VDBZqBaseContextImpl* inContext, qov::sLONG8 inID, bool inReadOnly,
                bool inLocked, qov::sLONG8 inStamp);
    void _EndHolds();   // unlocks the record and lets go of its sub-records and context

    VDBZqTableImpl* fTable;             // one reference (null while spare)
    VDBZqBaseContextImpl* fContext;     // one reference (may be null for records read outside a context)
    qov::sLONG8 fID;
    qov::sLONG8 fStamp = 0;
    qov::sLONG8 fSequence = 0;
    bool fReadOnly;
    bool fLocked;
    bool fDetached = false;
    bool fPrivateLock = false;
    RowValues fRow;
    qov::sLONG8 fSubRecordID = -1;
    qov::sLONG8 fReservedID = -1;   // the number a new record will be saved under, once reserved
    // The values of subtable fields, made when first asked for (the row keeps their keys).
    std::vector<std::pair<qov::sLONG, std::unique_ptr<VDBZqSubTableValue>>> fSubTables;
    VDBZqSubTableValue* _GetSubTableValue(qov::sLONG inFieldNum);
    std::vector<qov::sLONG> fFieldStamps;   // per field, raised by each touch
    std::vector<bool> fModified;
};

class VDBZqSetImpl;

class VDBZqSelectionImpl : public CDBZqSelection {
public:
    VDBZqSelectionImpl(VDBZqTableImpl* inTable, std::vector<qov::sLONG8>&& inIDs);

    CDBZqTable* GetTable() const override { return fTable; }
    qov::sLONG GetTableNum() const override { return fTable->GetNum(); }
    qov::sLONG8 CountRecords() const override { return qov::sLONG8(fIDs.size()); }
    bool IsEmpty() const override { return fIDs.empty(); }
    qov::sLONG8 GetRecordID(qov::sLONG8 inPosition) const override;
    qov::sLONG8 FindRecordPos(qov::sLONG8 inID) const override;
    CDBZqRecord* LoadRecordAtPos(qov::sLONG8 inPosition, bool inForWrite, CDBZqBaseContext* inContext,
                                 qov::VError* outErr) override;
    qov::VError AddRecord(qov::sLONG8 inID, bool inAtEnd, CDBZqBaseContext* inContext) override;
    qov::VError RemoveRecordAtPos(qov::sLONG8 inPosition) override;
    qov::VError RemoveSet(CDBZqSet* inSet) override;
    qov::VError ReplaceBySingleRecord(qov::sLONG8 inID) override;
    qov::VError ReduceSelection(qov::sLONG8 inCount) override;
    CDBZqSet* ConvertToSet(qov::VError* outErr) const override;
    qov::sLONG GetModificationStamp() const override { return fStamp; }
    void GetRecordIDs(std::vector<qov::sLONG8>& outIDs) const override { outIDs = fIDs; }
    qov::VError SortSelection(CDBZqSortingCriteria* inCriteria, CDBZqBaseContext* inContext,
                              IDBZq_Progress* inProgress) override;
    qov::VError DeleteRecords(CDBZqBaseContext* inContext, CDBZqSet* outNotDeleted, IDBZq_Progress* inProgress) override;
    qov::VError FillArrays(DBZqCollectionManager* ioCollection, CDBZqBaseContext* inContext, qov::sLONG8 inFrom,
                           qov::sLONG8 inTo, IDBZq_Progress* inProgress) override;
    qov::VError FillFromArrays(DBZqCollectionManager* inCollection, CDBZqBaseContext* inContext, bool inAddMissing,
                               CDBZqSet* outLocked, IDBZq_Progress* inProgress) override;
    qov::VError GetDistinctValues(CDBZqField* inField, std::vector<qov::VValueSingle*>& outValues,
                                  std::vector<qov::sLONG8>* outCounts, CDBZqBaseContext* inContext,
                                  IDBZq_Progress* inProgress, const qov::VString* inAttributePath) override;
    qov::VError GetDistinctAttributePaths(CDBZqField* inField, std::vector<qov::VString>& outPaths,
                                          CDBZqBaseContext* inContext, IDBZq_Progress* inProgress) override;
    qov::VError WriteToStream(qov::VStream& ioStream) const override;
    CDBZqSelection* Clone(qov::VError* outErr) const override;
    CDBZqSet* GenerateSetFromRange(qov::sLONG8 inFirst, qov::sLONG8 inLast, qov::VError* outErr,
                                   CDBZqBaseContext* inContext) const override;
    qov::VError FillArrayOfRecordNumbers(qov::sLONG* outArray, qov::sLONG inMax) const override;
    qov::VError ToServer(qov::VStream& ioStream, CDBZqBaseContext* inContext) const override
    {
        return WriteToStream(ioStream);
    }

    std::vector<qov::sLONG8>& GetIDs() { return fIDs; }
    void Changed() { ++fStamp; }

    // The selection holds every stored record of its table, as the data was at inGeneration: work
    // over it may be done by the store over the whole table, as long as the data stays at that
    // generation and the selection is not changed (a sort keeps the mark: it only reorders).
    void MarkWholeTable(qov::uLONG8 inGeneration)
    {
        fWholeTableGeneration = inGeneration;
        fWholeTableStamp = fStamp;
    }
    // The generation of the mark, or false when the selection has changed since.
    bool GetWholeTableGeneration(qov::uLONG8& outGeneration) const
    {
        outGeneration = fWholeTableGeneration;
        return fWholeTableStamp == fStamp;
    }

protected:
    ~VDBZqSelectionImpl() override;

private:
    VDBZqTableImpl* fTable;   // one reference
    std::vector<qov::sLONG8> fIDs;
    qov::sLONG fStamp = 1;
    qov::sLONG fWholeTableStamp = 0;   // fStamp when marked; never a stamp the selection has before
    qov::uLONG8 fWholeTableGeneration = 0;
};

// The order of records held in memory by sorting criteria of their table (a stable sort): outOrder
// receives positions in inRecords.
qov::VError SortRecordsInMemory(VDBZqTableImpl* inTable, CDBZqSortingCriteria* inCriteria,
                                VDBZqBaseContextImpl* inContext, const std::vector<CDBZqRecord*>& inRecords,
                                std::vector<size_t>& outOrder);

// Sorts record numbers by sorting criteria for a context (a stable sort).
qov::VError SortRecordIDs(VDBZqTableImpl* inTable, CDBZqSortingCriteria* inCriteria, VDBZqBaseContextImpl* inContext,
                          std::vector<qov::sLONG8>& ioIDs, IDBZq_Progress* inProgress);

// Attribute paths inside object fields (JSON text): "a.b" names attribute b of attribute a.
void SplitAttributePath(const qov::VString& inPath, std::vector<qov::VString>& outPath);
// The value at a path: a text, a real or a boolean; a null value when the path leads nowhere, to
// null, or to an object or array.
qov::VValueSingle* ObjectPathValue(const qov::VValueSingle* inJSON, const std::vector<qov::VString>& inPath);
// Appends the path of every attribute of the object, nested objects' attributes included.
void ObjectAttributePaths(const qov::VValueSingle* inJSON, std::vector<qov::VString>& ioPaths);

// The filter (not retained) and limit of query options; null and 0 for options of another engine.
CDBZqSelection* QueryOptionsFilter(CDBZqQueryOptions* inOptions, qov::sLONG8* outLimit);
// The result a query with these options gives for the records found, in the order given: the
// options' filter, limit, locked set, first record and destination applied (null options: the
// defaults). Null with outErr set on failure.
CDBZqQueryResult* QueryResultFromIDs(VDBZqTableImpl* inTable, std::vector<qov::sLONG8>&& inIDs,
                                     CDBZqQueryOptions* inOptions, CDBZqBaseContext* inContext, qov::VError& outErr);

// Casts that check the object comes from this engine (null otherwise).
VDBZqBaseContextImpl* AsBaseContext(CDBZqBaseContext* inContext);
VDBZqRecordImpl* AsRecord(CDBZqRecord* inRecord);
VDBZqFieldImpl* AsField(CDBZqField* inField);

}  // namespace dbzq

namespace dbzq {

// A new empty set of record numbers of a table.
CDBZqSet* NewEngineSet(qov::sLONG inTableNum);

}  // namespace dbzq
