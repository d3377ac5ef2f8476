// Engine tables, fields with their indexes, and relations between tables.
#pragma once

#include <vector>

#include "platform/dbzq/DBZqTypes.h"
#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VCompareOptions;
class VString;
class VUUID;
class VValueBag;
class VValueSingle;
}  // namespace qov

class CDBZqStringQueryParser;

class CDBZqTable : public qov::IRefCountable {
public:
    virtual CDBZqBase* GetOwner() const = 0;
    virtual qov::sLONG GetNum() const = 0;
    virtual void GetName(qov::VString& outName) const = 0;
    virtual void GetUUID(qov::VUUID& outID) const = 0;
    virtual qov::VError SetName(const qov::VString& inName, CDBZqBaseContext* inContext) = 0;
    virtual qov::VValueBag* RetainExtraProperties() const = 0;

    // Fields by number (1-based; deleted fields answer null); CountFields is the highest number.
    virtual qov::sLONG CountFields() const = 0;
    virtual CDBZqField* RetainNthField(qov::sLONG inFieldNum) const = 0;
    virtual qov::sLONG FindField(const qov::VString& inName, qov::sLONG inFlags = 0) const = 0;   // 0 when none
    // Adds a field described by a "field" element; its number is the next free one unless the bag names it.
    virtual CDBZqField* AddField(const qov::VValueBag& inFieldDescription, qov::VError* outErr) = 0;

    // Records. A record loaded for writing is locked for the context until released (or, inside a
    // transaction, until the transaction ends); when another context holds it, it comes read-only.
    virtual CDBZqRecord* NewRecord(qov::VError* outErr, CDBZqBaseContext* inContext) = 0;
    virtual CDBZqRecord* LoadRecord(qov::sLONG8 inID, bool inForWrite, CDBZqBaseContext* inContext,
                                    qov::VError* outErr = nullptr) = 0;
    virtual qov::VError DeleteRecord(qov::sLONG8 inID, CDBZqBaseContext* inContext) = 0;
    virtual qov::sLONG8 CountRecords(CDBZqBaseContext* inContext) = 0;
    virtual qov::VError Truncate(CDBZqBaseContext* inContext) = 0;
    // The holder of a record's lock: state 0 when free; otherwise 1 and a new reference to the
    // holder's identity bag (its context's extra data) in outHolder.
    virtual qov::VError WhoLockedRecord(qov::sLONG8 inID, CDBZqBaseContext* inContext, qov::sLONG* outState,
                                        qov::VValueBag** outHolder) = 0;
    virtual qov::sLONG8 GetNextSequenceNumber(CDBZqBaseContext* inContext) = 0;   // not consumed
    // The sequence number the next record created gets, stored in the data file.
    virtual qov::VError SetNextSequenceNumber(qov::sLONG8 inNext, CDBZqBaseContext* inContext) = 0;

    // Selections and sets.
    virtual CDBZqSelection* NewSelection(qov::sLONG inKind = 0) = 0;
    virtual CDBZqSet* NewSet() = 0;
    virtual CDBZqSelection* SelectAllRecords(CDBZqBaseContext* inContext, qov::VError* outErr) = 0;
    virtual CDBZqSelection* SelectAllRecordsAndLoadFirst(CDBZqBaseContext* inContext, qov::VError* outErr,
                                                         bool inReadOnly, CDBZqRecord** outFirst) = 0;

    // Queries and sorts.
    virtual CDBZqQuery* NewQuery() = 0;
    // The reader of query texts on this table (CDBZqQuery::ParseString).
    virtual CDBZqStringQueryParser* RetainStringQueryParser() = 0;
    virtual CDBZqQueryResult* ExecuteQuery(CDBZqQuery* inQuery, CDBZqBaseContext* inContext,
                                           CDBZqQueryOptions* inOptions, IDBZq_Progress* inProgress,
                                           qov::VError* outErr) = 0;
    virtual CDBZqQueryResult* NewQueryResult(CDBZqSelection* inSelection, CDBZqSet* inSet, CDBZqSet* inLockedSet,
                                             CDBZqRecord* inFirstRecord) = 0;
    virtual CDBZqSortingCriteria* NewSortingCriteria() = 0;
    virtual CDBZqColumnFormula* NewColumnFormulas() = 0;

    // Relations leaving this table (many-to-one: this table holds the source field) and arriving
    // here (one-to-many). The vector receives new references.
    virtual qov::VError GetManyToOneRelations(std::vector<CDBZqRelation*>& outRelations, CDBZqBaseContext* inContext) = 0;
    virtual qov::VError GetOneToManyRelations(std::vector<CDBZqRelation*>& outRelations, CDBZqBaseContext* inContext) = 0;
    // Loads, for a record, what its automatic relations reach in this context: the related "one"
    // records and the selections of related "many" records (outCache entries hold references).
    virtual qov::VError ActivateAllRelations(CDBZqRecord* inRecord, std::vector<CachedRelatedRecord>& outCache,
                                             CDBZqBaseContext* inContext, bool inManyToOne = true,
                                             bool inOneToMany = true) = 0;
    // The same lists narrowed by a selector (DBZq_AutomaticRelations: only those automatic in the context).
    virtual qov::VError GetManyToOneRelations(std::vector<CDBZqRelation*>& outRelations, qov::sLONG inSelector,
                                              CDBZqBaseContext* inContext) = 0;
    virtual qov::VError GetOneToManyRelations(std::vector<CDBZqRelation*>& outRelations, qov::sLONG inSelector,
                                              CDBZqBaseContext* inContext) = 0;
    // Activation with table load states (DBZq_TableLoadState, one byte per table number at number − 1):
    // a related record is loaded for writing when its table says read-write (it comes read-only
    // when another context holds it), read-only otherwise; a table marked excluded gets no entry.
    // An empty vector, or a table beyond its end, means read-only.
    virtual qov::VError ActivateAllRelations(CDBZqRecord* inRecord, std::vector<CachedRelatedRecord>& outCache,
                                             CDBZqBaseContext* inContext,
                                             const std::vector<qov::uBYTE>& inTableStates) = 0;
    virtual qov::VError ActivateManyToOneRelations(CDBZqRecord* inRecord, std::vector<CachedRelatedRecord>& outCache,
                                                   CDBZqBaseContext* inContext,
                                                   const std::vector<qov::uBYTE>& inTableStates) = 0;
    // Without a field, the automatic one-to-many relations arriving at this table; with one (a
    // field of this table), every relation arriving at that field, automatic or not.
    virtual qov::VError ActivateOneToManyRelations(CDBZqRecord* inRecord, std::vector<CachedRelatedRecord>& outCache,
                                                   CDBZqBaseContext* inContext,
                                                   const std::vector<qov::uBYTE>& inTableStates,
                                                   CDBZqField* inArrivingAt = nullptr) = 0;

    // --- Structure stamps and properties
    // A stamp that changes whenever the table's definition (name, fields, properties) changes.
    virtual qov::sLONG GetStamp() const = 0;
    // The stamp of every field, position n − 1 for field n, 0 for a free number.
    virtual void GetFieldsStamps(std::vector<qov::sLONG>& outStamps) const = 0;
    // Replaces the table's extra properties (the "table_extra" element); the structure is saved.
    virtual qov::VError SetExtraProperties(const qov::VValueBag* inBag, CDBZqBaseContext* inContext) = 0;
    virtual bool IsHiddenInREST() const = 0;
    // The primary key, stated in the table's description by one "primary_key" element per key
    // field, in key order, naming the field by "field_uuid" or "field_name". The field numbers in
    // key order, 0 for an element that names no field of the table; empty when none is stated.
    virtual void GetPrimaryKeyFields(std::vector<qov::sLONG>& outFields) const = 0;
    // Whether the table has a primary key it can use: stated, on distinct fields that exist and
    // can hold a key (pictures, binary objects, subtables and objects cannot).
    virtual bool IsPrimaryKeyValid() const = 0;

    // --- Memory weights: how much of the cache the table's records, its binary objects and, per
    // field, its indexes may claim relative to others. The SQLite store keeps one page cache per
    // data file, so they are kept and reported but do not steer it.
    virtual void SetCacheWeight(qov::sLONG inWeight) = 0;
    virtual void SetBlobsWeight(qov::sLONG inWeight) = 0;
    virtual void AdjustCacheWeight(CDBZqBaseContext* inContext, qov::sLONG inWeight) = 0;
    virtual void AdjustBlobsWeight(CDBZqBaseContext* inContext, qov::sLONG inWeight) = 0;
    virtual qov::sLONG GetCacheWeight(CDBZqBaseContext* inContext) const = 0;
    virtual qov::sLONG GetBlobsWeight(CDBZqBaseContext* inContext) const = 0;
};

class CDBZqIndex : public qov::IRefCountable {
public:
    virtual CDBZqField* GetField() const = 0;   // the first field of the key
    virtual bool IsUnique() const = 0;
    // Whether the index is built and in use.
    virtual bool IsValid() const = 0;
    // The name given at its creation (empty for a field's own index).
    virtual void GetName(qov::VString& outName) const = 0;
    // The number of fields of the key.
    virtual qov::sLONG CountKeyFields() const = 0;
    // The id of the first record whose key fields equal the values, in key order (−1 when none;
    // fewer values than key fields compare the first ones only).
    virtual qov::sLONG8 FindKeys(const std::vector<const qov::VValueSingle*>& inValues, qov::VError* outErr,
                                 CDBZqBaseContext* inContext) = 0;
    // The id of the first record whose key equals the value (−1 when none); outFound, when given,
    // receives a new value holding that record's key.
    virtual qov::sLONG8 FindKey(const qov::VValueSingle& inValue, qov::VError* outErr, CDBZqBaseContext* inContext,
                                qov::VValueSingle** outFound = nullptr, CDBZqSet* inFilter = nullptr,
                                const qov::VCompareOptions* inOptions = nullptr) = 0;
    // The records in key order (nulls first), optionally only those of the filter.
    virtual CDBZqSelection* ScanKeys(bool inAscending, CDBZqSet* inFilter, CDBZqBaseContext* inContext,
                                     qov::VError* outErr) = 0;
    // The same scan as a query's result: the options' filter, limit, destination, locked set and
    // first record apply as they do to a query, the records keeping key order (a filtered
    // destination keeps the filter's order). inReserved is not used.
    virtual CDBZqQueryResult* ScanKeys(CDBZqQueryOptions* inOptions, qov::sLONG inReserved, bool inAscending,
                                       CDBZqBaseContext* inContext, qov::VError* outErr) = 0;
};

class CDBZqField : public qov::IRefCountable {
public:
    virtual CDBZqTable* GetOwner() const = 0;
    virtual qov::sLONG GetPosNum() const = 0;
    virtual DBZq_FieldType GetType() const = 0;
    // The kind values are stored as: the type, or 13 for a string kept as a UUID.
    virtual qov::sLONG GetStorageKind() const = 0;
    virtual void GetName(qov::VString& outName) const = 0;
    virtual void GetUUID(qov::VUUID& outID) const = 0;
    virtual qov::sLONG GetLimitingLength() const = 0;
    virtual bool IsUnique() const = 0;
    virtual bool IsNeverNull() const = 0;
    virtual bool IsNotNull() const = 0;
    virtual bool IsAutoSequence() const = 0;
    virtual bool IsIndexed() const = 0;
    virtual qov::VValueBag* RetainExtraProperties() const = 0;
    // The field's index (null when it has none).
    virtual CDBZqIndex* RetainIndex(qov::sLONG inKind = 0, CDBZqBaseContext* inContext = nullptr) = 0;
    // Builds an index on the field (the structure is changed); a no-op when one exists.
    virtual qov::VError CreateIndex(bool inUnique, CDBZqBaseContext* inContext) = 0;
    // For a subtable field, the relation whose source field (in the sub-records' table) holds its
    // key; null for another field or a subtable field without relation.
    virtual CDBZqRelation* RetainSubTableRelation() const = 0;

    // A stamp that changes whenever the field's definition (name, type, attributes, index) changes; never 0.
    virtual qov::sLONG GetStamp() const = 0;
    // Whether an index can be built on the field (pictures, binary objects, subtables and objects cannot).
    virtual bool IsIndexable() const = 0;
    // Whether the field has an index or one is being built (builds are synchronous here: IsIndexed).
    virtual bool IsIndexedOrPending() const = 0;
    virtual bool IsStyledText() const = 0;
    // Replaces the field's extra properties (the "field_extra" element); the structure is saved.
    virtual qov::VError SetExtraProperties(const qov::VValueBag* inBag, CDBZqBaseContext* inContext) = 0;
    // The relations whose destination ("one" side) is this field, new references; with
    // DBZq_AutomaticRelations only those automatic one-to-many in the context.
    virtual qov::VError GetRelationsArrivingHere(std::vector<CDBZqRelation*>& outRelations,
                                                 qov::sLONG inSelector = DBZq_AllRelations,
                                                 CDBZqBaseContext* inContext = nullptr) = 0;
    // The index's memory weight (see the table's weights).
    virtual void SetIndexWeight(qov::sLONG inWeight) = 0;
    virtual void AdjustIndexWeight(CDBZqBaseContext* inContext, qov::sLONG inWeight) = 0;
    virtual qov::sLONG GetIndexWeight(CDBZqBaseContext* inContext) const = 0;
};

// A relation from a source field (the "many" table) to a destination field (the "one" table).
class CDBZqRelation : public qov::IRefCountable {
public:
    virtual CDBZqField* GetSourceField() const = 0;        // not retained
    virtual CDBZqField* GetDestinationField() const = 0;   // not retained
    virtual void GetName(qov::VString& outName, bool inManyToOne) const = 0;
    virtual bool IsAutoLoadNto1() const = 0;
    virtual bool IsAutoLoad1toN() const = 0;
    virtual qov::VValueBag* RetainExtraProperties() const = 0;
    // The records of the source table whose source field equals the destination value of the record.
    virtual qov::VError GetMatchingSelection(CDBZqRecord* inOneRecord, CDBZqSelection** outSelection,
                                             CDBZqBaseContext* inContext) = 0;
    // The record of the destination table that a source record points to (null when none).
    virtual qov::VError LoadRelatedRecord(CDBZqRecord* inManyRecord, bool inForWrite, CDBZqRecord** outRecord,
                                          CDBZqBaseContext* inContext) = 0;
};
