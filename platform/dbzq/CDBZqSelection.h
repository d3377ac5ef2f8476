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
    // Loads the record at a 1-based position (LoadRecord of the table); null with an error out of range.
    virtual CDBZqRecord* LoadRecordAtPos(qov::sLONG8 inPosition, bool inForWrite, CDBZqBaseContext* inContext,
                                         qov::VError* outErr = nullptr) = 0;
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
    // the whole selection) into the collection's columns; a column without a field (the table
    // itself) receives the record numbers.
    virtual qov::VError FillArrays(DBZqCollectionManager* ioCollection, CDBZqBaseContext* inContext,
                                   qov::sLONG8 inFrom = 0, qov::sLONG8 inTo = -1, IDBZq_Progress* inProgress = nullptr) = 0;
    // Writes the collection's rows into the selection's records (creating records for extra rows
    // when inAddMissing); records that were locked go into outLocked. A column without a field
    // (record numbers) is not written.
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

    // A copy of the selection (same table, same order).
    virtual CDBZqSelection* Clone(qov::VError* outErr) const = 0;
    // The set of the records at positions inFirst to inLast, both included, counted from 0 as a
    // table's current selection counts them (not from 1 as GetRecordID); the range is clamped to
    // the selection, and an empty range gives an empty set.
    virtual CDBZqSet* GenerateSetFromRange(qov::sLONG8 inFirst, qov::sLONG8 inLast, qov::VError* outErr,
                                           CDBZqBaseContext* inContext = nullptr) const = 0;
    // The record numbers in selection order into an array of inMax entries. A selection longer than
    // the array fills it and answers an error: the caller would otherwise lose records unknowingly.
    virtual qov::VError FillArrayOfRecordNumbers(qov::sLONG* outArray, qov::sLONG inMax) const = 0;
    // The form in which the selection travels to another process (read back by the base's
    // ReadSelectionFromStream).
    virtual qov::VError ToServer(qov::VStream& ioStream, CDBZqBaseContext* inContext) const = 0;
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

    // A copy of the set; null with an error when it cannot be made.
    virtual CDBZqSet* Clone(qov::VError* outErr) const = 0;
    // Empties the set (false) or puts in it every record number from 1 below GetMaxRecords (true).
    virtual qov::VError ClearOrSetAll(bool inOn) = 0;
    // The first member at or after the record number; −1 when there is none.
    virtual qov::sLONG8 FindNext(qov::sLONG8 inFrom) const = 0;
    // The members in increasing order into an array of inMax entries. A set with more members fills
    // the array and answers an error.
    virtual qov::VError FillArrayOfLongs(qov::sLONG* outArray, qov::sLONG inMax) const = 0;
    // The members as bits of an array of inMax bits (record n is bit n % 8 of byte n / 8); the bits
    // of other numbers are cleared. A member at or beyond inMax answers an error (the others are set).
    virtual qov::VError FillArrayOfBits(void* outBits, qov::sLONG8 inMax) const = 0;
    // The set takes the members of another set of the same table (1252 otherwise).
    virtual qov::VError CopyFrom(const CDBZqSet* inOther) = 0;
    // Packs the set's memory after a series of changes; the members stay the same.
    virtual qov::VError Compact() = 0;
    // The bound below which the set's record numbers lie: at least one past its highest member,
    // raised by SetMaxRecords. Invert and ClearOrSetAll(true) work up to it.
    virtual qov::sLONG8 GetMaxRecords() const = 0;
    // Sets the bound; GetMaxRecords still never answers less than the highest member + 1.
    virtual qov::VError SetMaxRecords(qov::sLONG8 inMax) = 0;
    // The form in which the set travels to another process (read back by the base's ReadSetFromStream).
    virtual qov::VError ToServer(qov::VStream& ioStream, CDBZqBaseContext* inContext, bool inFlag) const = 0;
};
