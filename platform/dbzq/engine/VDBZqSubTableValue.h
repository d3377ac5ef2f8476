// The engine's subtable value: a master record's sub-records, loaded on demand and saved with the master.
#pragma once

#include <memory>
#include <vector>

#include "platform/dbzq/CDBZqSubTable.h"
#include "platform/dbzq/engine/VDBZqObjects.h"

namespace dbzq {

// Deletes the sub-records of a master record being deleted (inRow: its values), or with a null
// row those of every record of the table (a table emptied): left behind, they would be taken for
// the sub-records of a later record given the same number.
qov::VError DeleteSubRecordsOfMaster(VDBZqTableImpl* inMaster, const RowValues* inRow, CDBZqBaseContext* inContext);

class VDBZqSubTableValue : public CDBZqSubTableValue {
public:
    // The value of field inField of the master record, which owns it.
    VDBZqSubTableValue(VDBZqRecordImpl* inMaster, qov::sLONG inField);
    // The value of a pushed copy (inMaster) of inPushed's master: the sub-records as they are now,
    // changes not saved included, each as a pushed copy of its own (the same record, with its own
    // share of the record's lock), the selection and the deletions waiting for the save.
    static std::unique_ptr<VDBZqSubTableValue> NewPushedCopy(VDBZqRecordImpl* inMaster,
                                                             const VDBZqSubTableValue& inPushed, qov::VError& outErr);
    ~VDBZqSubTableValue() override;

    qov::sLONG CountSubRecords(CDBZqBaseContext* inContext, bool inSelectedOnly) override;
    CDBZqRecord* LoadSubRecord(qov::sLONG inPosition, qov::VError* outErr, CDBZqBaseContext* inContext,
                               bool inSelection) override;
    CDBZqRecord* AddNewSubRecord(qov::VError* outErr, CDBZqBaseContext* inContext, bool inAddToSelection) override;
    qov::VError DeleteSubRecord(qov::sLONG inPosition, CDBZqBaseContext* inContext, bool inSelection) override;
    qov::VError SortSubRecords(CDBZqSortingCriteria* inCriteria, CDBZqBaseContext* inContext) override;
    qov::VError SelectAllSubRecords(CDBZqBaseContext* inContext) override;
    qov::VError SetSubSelection(CDBZqBaseContext* inContext, const std::vector<qov::sLONG>& inPositions) override;
    CDBZqTable* GetSubTable() const override { return fSubTable; }

    // The value reads as its key (the number the sub-records' link field holds), null while the
    // master has no saved sub-records. It cannot be assigned: sub-records change through the
    // operations above.
    bool IsNull() const override { return _GetKey() == 0; }
    void GetString(qov::VString& outString) const override;
    void SetNull(bool) override {}
    void FromValue(const qov::VValueSingle&) override {}
    qov::sLONG GetLong() const override { return qov::sLONG(_GetKey()); }
    qov::sLONG8 GetLong8() const override { return _GetKey(); }
    qov::Real GetReal() const override { return qov::Real(_GetKey()); }
    // A copy is the key alone: the sub-records stay with their master record.
    qov::VValueSingle* Clone() const override;
    qov::VError ReadFromStream(qov::VStream* ioStream, qov::sLONG inParam = 0) override;
    qov::VError WriteToStream(qov::VStream* ioStream, qov::sLONG inParam = 0) const override;

    // --- For the master record
    // Whether sub-records were added, deleted or changed since the last save.
    bool HasChanges() const;
    // Called by the master's save before its row is written: a master that gets its first
    // sub-records takes its record number as key.
    void PrepareKey(qov::sLONG8 inMasterID);
    // Writes the changes (after the master's row): deletions, then new and modified sub-records.
    qov::VError SaveChanges();
    // Whether a subtable relation gives the field its sub-records.
    bool HasSubTable() const { return fSubTable != nullptr; }
    // Reads the sub-records from the file when not read yet.
    qov::VError LoadSubRecords() { return _Load(); }
    // Appends copies of this value's sub-records to another (a cloned master).
    qov::VError CopyInto(VDBZqSubTableValue& ioTarget);

private:
    qov::sLONG8 _GetKey() const;   // 0 when none
    qov::VError _Load();
    qov::VError _CheckWritable() const;
    // The index in fRecords of a position, or −1.
    qov::sLONG _Index(qov::sLONG inPosition, bool inSelection) const;

    VDBZqRecordImpl* fMaster;          // not retained: the master owns this value
    qov::sLONG fField;
    VDBZqTableImpl* fSubTable = nullptr;   // one reference; null without a subtable relation
    qov::sLONG fLinkField = 0;         // the sub-records' field that holds the key
    bool fLoaded = false;
    bool fChanged = false;             // sub-records added or deleted
    std::vector<qov::VRefPtr<VDBZqRecordImpl>> fRecords;   // all sub-records, in storage order
    std::vector<qov::sLONG> fSelection;                    // 1-based indexes into fRecords
    std::vector<qov::sLONG8> fDeleted;                     // record numbers of deleted stored sub-records
    qov::sLONG8 fNextSubRecordID = 1;
};

}  // namespace dbzq
