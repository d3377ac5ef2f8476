// The value of a subtable field: the sub-records a master record holds, with their own selection.
#pragma once

#include <vector>

#include "platform/dbzq/Forward.h"
#include "platform/fundo/values/VValueSingle.h"

// The value kind of a subtable field's value as the record hands it out.
constexpr qov::ValueKind kDBZq_SubTableValueKind = qov::ValueKind(15);

// A subtable field's value, owned by its master record (the record's GetFieldValue gives it).
// The sub-records are records of the table the subtable's relation starts from: that table's
// link field holds the master's subtable key. Positions are 1-based; with inSelection true a
// position counts in the value's selection, otherwise among all sub-records in storage order.
// Changes (sub-records added, deleted or modified) are kept with the master record and written
// when the master is saved.
class CDBZqSubTableValue : public qov::VValueSingle {
public:
    qov::ValueKind GetValueKind() const override { return kDBZq_SubTableValueKind; }

    virtual qov::sLONG CountSubRecords(CDBZqBaseContext* inContext, bool inSelectedOnly) = 0;
    // A new reference to the sub-record, or null (with outErr) for a position out of range.
    virtual CDBZqRecord* LoadSubRecord(qov::sLONG inPosition, qov::VError* outErr, CDBZqBaseContext* inContext,
                                       bool inSelection) = 0;
    // Appends a new sub-record (added to the selection when inAddToSelection); a new reference.
    virtual CDBZqRecord* AddNewSubRecord(qov::VError* outErr, CDBZqBaseContext* inContext,
                                         bool inAddToSelection) = 0;
    virtual qov::VError DeleteSubRecord(qov::sLONG inPosition, CDBZqBaseContext* inContext, bool inSelection) = 0;
    // Orders the selection by criteria of the sub-records' table (a stable sort).
    virtual qov::VError SortSubRecords(CDBZqSortingCriteria* inCriteria, CDBZqBaseContext* inContext) = 0;
    virtual qov::VError SelectAllSubRecords(CDBZqBaseContext* inContext) = 0;
    // The selection becomes the given positions among all sub-records, in that order.
    virtual qov::VError SetSubSelection(CDBZqBaseContext* inContext, const std::vector<qov::sLONG>& inPositions) = 0;
    // The table of the sub-records (not retained); null when the field has no subtable relation.
    virtual CDBZqTable* GetSubTable() const = 0;
};
