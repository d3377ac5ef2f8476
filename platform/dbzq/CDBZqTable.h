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

    // Selections and sets.
    virtual CDBZqSelection* NewSelection(qov::sLONG inKind = 0) = 0;
    virtual CDBZqSet* NewSet() = 0;
    virtual CDBZqSelection* SelectAllRecords(CDBZqBaseContext* inContext, qov::VError* outErr) = 0;
    virtual CDBZqSelection* SelectAllRecordsAndLoadFirst(CDBZqBaseContext* inContext, qov::VError* outErr,
                                                         bool inReadOnly, CDBZqRecord** outFirst) = 0;

    // Queries and sorts.
    virtual CDBZqQuery* NewQuery() = 0;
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
};

class CDBZqIndex : public qov::IRefCountable {
public:
    virtual CDBZqField* GetField() const = 0;
    virtual bool IsUnique() const = 0;
    // The id of the first record whose key equals the value (−1 when none); outFound, when given,
    // receives a new value holding that record's key.
    virtual qov::sLONG8 FindKey(const qov::VValueSingle& inValue, qov::VError* outErr, CDBZqBaseContext* inContext,
                                qov::VValueSingle** outFound = nullptr, CDBZqSet* inFilter = nullptr,
                                const qov::VCompareOptions* inOptions = nullptr) = 0;
    // The records in key order (nulls first), optionally only those of the filter.
    virtual CDBZqSelection* ScanKeys(bool inAscending, CDBZqSet* inFilter, CDBZqBaseContext* inContext,
                                     qov::VError* outErr) = 0;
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
