// Selections (ordered record numbers, positions from 1) and sets (compressed bitmaps of record numbers).
#pragma once

#include <vector>

#include "platform/dbzq/DBZqTypes.h"
#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VStream;
class VString;
class VValueSingle;
}  // namespace qov

class CDBZqSelection : public qov::IRefCountable {
public:
    virtual CDBZqTable* GetTable() const = 0;
    virtual qov::sLONG GetTableNum() const = 0;
    virtual qov::sLONG8 CountRecords() const = 0;
    virtual bool IsEmpty() const = 0;
    // The record number at a 1-based position; −1 out of range.
    virtual qov::sLONG8 GetRecordID(qov::sLONG8 inPosition) const = 0;
    // The 1-based position of a record number, 0 when absent.
    virtual qov::sLONG8 FindRecordPos(qov::sLONG8 inID) const = 0;
    // Appends (inAtEnd) or inserts at the front; a record already in the selection is not doubled.
    virtual qov::VError AddRecord(qov::sLONG8 inID, bool inAtEnd = true, CDBZqBaseContext* inContext = nullptr) = 0;
    virtual qov::VError RemoveRecordAtPos(qov::sLONG8 inPosition) = 0;
    virtual qov::VError RemoveSet(CDBZqSet* inSet) = 0;
    virtual qov::VError ReplaceBySingleRecord(qov::sLONG8 inID) = 0;
    // Keeps the first n records.
    virtual qov::VError ReduceSelection(qov::sLONG8 inCount) = 0;
    virtual CDBZqSet* ConvertToSet(qov::VError* outErr) const = 0;
    virtual qov::sLONG GetModificationStamp() const = 0;
    virtual void GetRecordIDs(std::vector<qov::sLONG8>& outIDs) const = 0;

    // A stable sort: records with equal keys keep their order.
    virtual qov::VError SortSelection(CDBZqSortingCriteria* inCriteria, CDBZqBaseContext* inContext,
                                      IDBZq_Progress* inProgress = nullptr) = 0;
    // Deletes the records; those that could not be deleted (locked) go into outNotDeleted when given.
    virtual qov::VError DeleteRecords(CDBZqBaseContext* inContext, CDBZqSet* outNotDeleted,
                                      IDBZq_Progress* inProgress = nullptr) = 0;
    // Field values of the records from positions inFrom to inTo (1-based, inclusive; 0 and −1 mean
    // the whole selection) into the collection's columns.
    virtual qov::VError FillArrays(DBZqCollectionManager* ioCollection, CDBZqBaseContext* inContext,
                                   qov::sLONG8 inFrom = 0, qov::sLONG8 inTo = -1, IDBZq_Progress* inProgress = nullptr) = 0;
    // Writes the collection's rows into the selection's records (creating records for extra rows
    // when inAddMissing); records that were locked go into outLocked.
    virtual qov::VError FillFromArrays(DBZqCollectionManager* inCollection, CDBZqBaseContext* inContext,
                                       bool inAddMissing, CDBZqSet* outLocked, IDBZq_Progress* inProgress = nullptr) = 0;
    // The distinct values of a field over the selection, in collation order; counts per value when
    // asked. With an attribute path (dot-separated), the values at that path inside an object field.
    // Null values are left out. The caller owns the values.
    virtual qov::VError GetDistinctValues(CDBZqField* inField, std::vector<qov::VValueSingle*>& outValues,
                                          std::vector<qov::sLONG8>* outCounts, CDBZqBaseContext* inContext,
                                          IDBZq_Progress* inProgress = nullptr,
                                          const qov::VString* inAttributePath = nullptr) = 0;
    // The paths of the attributes found in an object field over the selection (nested objects'
    // attributes as "a.b"), each once, in collation order.
    virtual qov::VError GetDistinctAttributePaths(CDBZqField* inField, std::vector<qov::VString>& outPaths,
                                                  CDBZqBaseContext* inContext, IDBZq_Progress* inProgress = nullptr) = 0;

    virtual qov::VError WriteToStream(qov::VStream& ioStream) const = 0;
};

class CDBZqSet : public qov::IRefCountable {
public:
    virtual qov::sLONG GetTableNum() const = 0;
    virtual qov::sLONG8 Count() const = 0;
    virtual bool IsOn(qov::sLONG8 inID) const = 0;
    virtual void Set(qov::sLONG8 inID, bool inOn = true) = 0;
    virtual void ClearAll() = 0;
    virtual qov::VError And(const CDBZqSet* inOther) = 0;
    virtual qov::VError Or(const CDBZqSet* inOther) = 0;
    virtual qov::VError Minus(const CDBZqSet* inOther) = 0;
    // Complements the set within the record numbers 1 … inMaxID − 1 (record numbers start at 1).
    virtual qov::VError Invert(qov::sLONG8 inMaxID) = 0;
    virtual CDBZqSet* Clone() const = 0;
    virtual void GetIDs(std::vector<qov::sLONG8>& outIDs) const = 0;
    // A selection of the set's records in record-number order.
    virtual CDBZqSelection* ToSelection(qov::VError* outErr, CDBZqBaseContext* inContext = nullptr) const = 0;
    virtual qov::VError WriteToStream(qov::VStream& ioStream) const = 0;
    virtual qov::VError ReadFromStream(qov::VStream& ioStream) = 0;
};
