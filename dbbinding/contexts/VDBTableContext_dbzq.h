// Table contexts over the database engine: current record, stamps, record stacks, navigation, saving.
#pragma once

#include <vector>

#include "dbbinding/contexts/VDBTableContext.h"

// The common engine kind: the current record and the record stacks.
class VDBRecord_dbzq;

class VDBTableContext_dbzq : public VDBTableContext {
public:
    VDBTableContext_dbzq(VDBBaseContext_dbzq* base, VDBZqTableProxy* table);
    ~VDBTableContext_dbzq() override;

    VDBBaseContext* GetBaseContext() const override;
    int32_t GetCurrentSelectedRecordNumber() const override;
    int32_t GetCurrentRecordStamp() const override { return fRecordStamp; }
    int32_t GetCurrentRecordFieldStamp(int16_t field) const override;
    bool IsCurrentRecordModified(bool withManyToOne) const override;
    bool IsCurrentRecordReadOnly() const override;
    bool UnloadCurrentRecord(bool keepPosition) override;
    void PopAllRecords() override;
    bool PushRecord() override;
    bool PullRecord() override;
    bool PushCurrentRecordInternally() override;
    bool PullCurrentRecordInternally() override;
    bool SwapCurrentRecordInternally() override;
    bool PopCurrentRecordInternally() override;
    bool DetachCurrentRecord() override;
    CDBZqTable* GetDBZqTable() const override { return fEngineTable; }
    CDBZqBaseContext* GetDBZqBaseContext() const override;
    bool WithAutoManyToOneLink(int16_t field) const override;
    bool IsAutoOneToManyLinkTarget(int16_t field) const override;
    VDBTableContext* GetLinkDestination(int16_t field, int16_t* outDestinationField) override;
    bool ChooseManyToOneRecord(bool activateOneToMany, int16_t field, bool flag, int16_t choiceField, bool recursive,
                               VFormContext* form) override;

    // The one place where the current record changes.
    virtual void _SetCurrentRecord(int64_t selectedNumber, CDBZqRecord* record);

protected:
    struct RecordInfo {
        VDBRecord* record;
        int64_t selectedNumber;
        uint16_t stamp;
    };

    CDBZqRecord* _CurrentEngineRecord() const;
    // Puts the null record in place. A record object held by nothing but this context is kept
    // aside, without its engine record, to stand for the next current record: one is made for
    // each record created or walked otherwise.
    void _DropCurrentRecord();
    // Saves an engine record: false for none; read-only or detached records that were changed are
    // refused by the engine, and the method learns of it like of any failed save.
    bool _SaveRecord(CDBZqRecord* record);

    CDBZqTable* fEngineTable = nullptr;
    VDBBaseContext_dbzq* fBase;
    uint16_t fRecordStamp = 0;
    int64_t fSelectedNumber = 0;
    std::vector<CDBZqRecord*> fRecordStack;
    std::vector<RecordInfo> fInternalStack;
    VDBRecord_dbzq* fSpareRecordObject = nullptr;
};

// The kind for a table of the structure: its current selection, navigation and saving.
class VDBTableContext_dbzq_Table : public VDBTableContext_dbzq {
public:
    VDBTableContext_dbzq_Table(VDBBaseContext_dbzq* base, VDBZqTableProxy* table);
    ~VDBTableContext_dbzq_Table() override;

    int32_t CountRecords() const override;
    int32_t CountSelectedRecords() const override;
    int32_t GetSelectionStamp() const override;
    void AllRecords(uint32_t flags) override;
    void ReduceCurrentSelection(int32_t count) override;
    int32_t GetSequenceNumber() override;
    int32_t GetCurrentSelectedRecordNumber() const override;
    bool GotoSelectedRecord(int32_t position, uint32_t flags) override;
    bool GotoRecord(int32_t record, uint32_t flags) override;
    bool SaveCurrentRecord(uint32_t flags) override;
    bool CreateRecord(uint32_t flags) override;
    bool NextRecordAfterEndSelection() override;
    bool DeleteSelectedRecord(int32_t position, uint32_t flags) override;
    bool Truncate() override;
    bool DeleteRecord(int32_t record) override;
    bool AddRecordToSelection(int32_t record) override;
    bool OneRecordSelect() override;
    bool IsSubTable() const override { return false; }
    bool IsReadOnly() const override;
    void SetReadOnly(bool readOnly) override;
    int32_t GetSelectedRecordNumber(int32_t record) const override;
    int32_t GetRecordNumber(int32_t position) const override;
    bool IsRecordLoadable(int32_t record) override;
    CDBZqSelection* GetDBZqSelection() const override { return fSelection; }
    void SetDBZqSelection(CDBZqSelection* selection) override { _InstallSelection(selection); }
    // Hands the selection over to the caller (its reference), leaving none.
    CDBZqSelection* GetAndForgetDBZqSelection();
    bool IsExcludedFromAutoLinkActivation() const override;
    void ExcludeFromAutoLinkActivation() override;
    void IncludeInAutoLinkActivation() override;
    bool QuerySingle(int16_t field, const qov::VValueSingle& value, bool inSelection, qov::VValueSingle** outFound,
                     int32_t* outRecord) override;
    int32_t WhoLockedCurrentRecord(int32_t* outTaskId, int32_t* outUserId, qov::VString& outUserName,
                                   qov::VString& outHostName, qov::VString& outTaskName) override;
    void ReleaseDependencies() override;

private:
    void _InstallSelection(CDBZqSelection* selection);
    void _DropSelection();
    bool _GotoRecord(CDBZqRecord* given, int64_t id, int64_t number, uint32_t flags);
    bool _GotoFirstSelectedRecord(CDBZqRecord* first, uint32_t flags);
    bool _BuildSingleRecordSelection(int64_t id);
    // A walk through the selection in order has the engine read the next records ahead, a window
    // at a time.
    void _ReadAhead(int32_t position);

    CDBZqSelection* fSelection = nullptr;
    CDBZqRecord* fSpareRecord = nullptr;
    bool fReadOnly = false;
    mutable int32_t fLastEngineSelectionStamp = 0;
    mutable int32_t fSelectionStamp = 0;
    int32_t fLastPosition = -1;       // the position last gone to
    int32_t fReadAheadEnd = -1;       // the window read ahead ends before this position
    int32_t fReadAheadStamp = -1;     // of the selection the window was read from
};
