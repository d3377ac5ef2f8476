// A process's view of one table: selection, position, current record and record stacks.
#pragma once

#include <cstdint>
#include <set>

#include "dbbinding/contexts/Forward.h"
#include "dbbinding/structure/Forward.h"
#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

template <int N>
struct champvar_template;
using champvar = champvar_template<256>;
class VDBLanguageContext;
class VFormContext;
namespace qov {
class VString;
class VValueSingle;
}

// Navigation flags of GotoSelectedRecord, GotoRecord, AllRecords and CreateRecord.
enum : uint32_t {
    kDBNavActivateOneToMany = 0x01,
    kDBNavActivateManyToOne = 0x02,
    kDBNavReadOnly = 0x04,
    kDBNavCreateWhenMissing = 0x08,
    kDBNavPositionOnly = 0x10,
    kDBNavSilent = 0x20,
    kDBNavAlwaysReportMissing = 0x40,
};

// Positions in a selection count from 0; -1 means none. The base answers what a table no kind
// serves would; the engine kinds do the real work.
class VDBTableContext : public qov::VObject, public qov::IRefCountable {
public:
    explicit VDBTableContext(VDBZqTableProxy* table);
    ~VDBTableContext() override;

    VDBZqTableProxy* GetTableProxy() const { return fTable; }
    int16_t GetTableNumber() const { return fTableNumber; }

    virtual VDBBaseContext* GetBaseContext() const { return nullptr; }
    virtual VDBTableContext* CreateSubTableContext(VDBZqTableProxy* subtable, int16_t field) { return nullptr; }
    virtual int32_t CountRecords() const { return 0; }
    virtual int32_t CountSelectedRecords() const { return 0; }
    virtual int32_t GetSelectionStamp() const { return 0; }
    virtual void AllRecords(uint32_t flags) {}
    virtual void ReduceCurrentSelection(int32_t count) {}
    virtual int32_t GetSequenceNumber() { return 0; }
    virtual int32_t GetCurrentSelectedRecordNumber() const { return 0; }
    virtual int32_t GetCurrentLoadedRecordNumber() const;
    virtual int32_t GetCurrentRecordStamp() const { return 0; }
    virtual int32_t GetCurrentRecordFieldStamp(int16_t field) const { return 0; }
    virtual bool IsCurrentRecordModified(bool withManyToOne) const { return false; }
    virtual void SetCurrentRecordModified(bool) {}
    virtual bool IsCurrentRecordReadOnly() const { return false; }
    virtual bool GotoSelectedRecord(int32_t position, uint32_t flags) { return false; }
    virtual bool GotoRecord(int32_t record, uint32_t flags) { return false; }
    virtual bool SaveCurrentRecord(uint32_t flags) { return false; }
    virtual bool CreateRecord(uint32_t flags) { return false; }
    virtual bool EndSelection() const;
    virtual bool NextRecordAfterEndSelection() { return false; }
    virtual bool UnloadCurrentRecord(bool keepPosition) { return false; }
    virtual bool DeleteSelectedRecord(int32_t position, uint32_t flags) { return false; }
    virtual bool DeleteCurrentRecord(uint32_t mode);
    virtual bool DeleteSelectedRecords(VDBLanguageContext* context) { return false; }
    virtual bool Truncate() { return false; }
    virtual bool DeleteRecord(int32_t record) { return false; }
    virtual bool AddNewRecordToSelection() { return false; }
    virtual bool AddRecordToSelection(int32_t record) { return false; }
    virtual bool OneRecordSelect() { return false; }
    virtual bool IsSubTable() const { return false; }
    virtual bool IsReadOnly() const { return true; }
    virtual void SetReadOnly(bool) {}
    virtual int32_t GetSelectedRecordNumber(int32_t record) const { return 0; }
    virtual int32_t GetRecordNumber(int32_t position) const { return 0; }
    virtual int32_t ReserveCurrentRecordNumber();
    virtual bool IsRecordLoadable(int32_t record) { return false; }
    virtual void PopAllRecords() {}
    virtual bool PushRecord() { return false; }
    virtual bool PullRecord() { return false; }
    virtual bool PushCurrentRecordInternally() { return false; }
    virtual bool PullCurrentRecordInternally() { return false; }
    virtual bool SwapCurrentRecordInternally() { return false; }
    virtual bool PopCurrentRecordInternally() { return false; }
    virtual bool DetachCurrentRecord() { return false; }
    virtual CDBZqTable* GetDBZqTable() const { return nullptr; }
    virtual CDBZqBaseContext* GetDBZqBaseContext() const { return nullptr; }
    virtual CDBZqSelection* GetDBZqSelection() const { return nullptr; }
    virtual void SetDBZqSelection(CDBZqSelection*) {}
    virtual bool IsExcludedFromAutoLinkActivation() const { return true; }
    virtual void ActivateAutomaticLinks(bool manyToOne, bool oneToMany, bool force) {}
    virtual void GetAutomaticManyToOneContexts(std::set<VDBTableContext*>& outContexts) { outContexts.clear(); }
    virtual int32_t WhoLockedCurrentRecord(int32_t* outTaskId, int32_t* outUserId, qov::VString& outUserName,
                                           qov::VString& outHostName, qov::VString& outTaskName);
    virtual void ReleaseDependencies();

    // --- The relations of a field of the table (a field where no relation starts or arrives:
    // false, no target).
    // Whether the many-to-one relation starting at the field loads automatically in this process.
    virtual bool WithAutoManyToOneLink(int16_t field) const { return false; }
    // Whether a one-to-many relation arriving at the field loads automatically in this process.
    virtual bool IsAutoOneToManyLinkTarget(int16_t field) const { return false; }
    // The process's table context of the one table of the relation starting at the field (not
    // retained) and the relation's field there (0 when none).
    virtual VDBTableContext* GetLinkDestination(int16_t field, int16_t* outDestinationField);
    // Chooses the one record for the value of the field in the current record: the records of the
    // one table whose relation field holds it (the wildcard of the collation standing for any
    // characters); one is taken at once, among several the record chooser asks the user. The
    // chosen record becomes the one table's current and only selected record, and its relation
    // value goes into the field. True when a record was chosen, or no relation starts at the field.
    virtual bool ChooseManyToOneRecord(bool activateOneToMany, int16_t field, bool flag, int16_t choiceField,
                                       bool recursive, VFormContext* form) { return false; }
    // Finds one record whose field holds the value, within the current selection when asked (its
    // value in outFound, the caller's, when given): true and its number, else -1. The selection is
    // left as it is.
    virtual bool QuerySingle(int16_t field, const qov::VValueSingle& value, bool inSelection,
                             qov::VValueSingle** outFound, int32_t* outRecord);
    // While excluded (counted) the context receives no records from automatic relations.
    virtual void ExcludeFromAutoLinkActivation() {}
    virtual void IncludeInAutoLinkActivation() {}

    // Asks the user to choose one record of a selection by the values of a field and, when not 0,
    // of a second one, over a form (null for none): true and the chosen record's position from 1.
    // Installed by the application; without it a choice among several records chooses nothing.
    using RecordChooser = bool (*)(CDBZqBaseContext* context, CDBZqSelection* selection, int16_t field,
                                   int16_t choiceField, VFormContext* form, int64_t* outPosition);
    static void SetRecordChooser(RecordChooser chooser);
    static RecordChooser GetRecordChooser();

    // The current record: the null record when none is loaded, never null while in use.
    VDBRecord* GetCurrentRecord() const { return fCurrentRecord; }
    void SetCurrentRecord(VDBRecord* record);
    void NullifyCurrentRecord();
    VDBRecord* RetainDefaultNullRecord() const;
    bool IsCurrentRecordNew() const;
    bool IsCurrentRecordLoaded() const;
    bool IsRemote() const;
    bool CanNextRecord() const;
    bool BeforeSelection() const;
    bool NextRecord(uint32_t flags);
    bool CanPreviousRecord() const;
    bool PreviousRecord(uint32_t flags);
    bool CanFirstRecord() const;
    bool FirstRecord(uint32_t flags);
    bool CanLastRecord() const;
    bool LastRecord(uint32_t flags);
    bool ShouldExecuteQueryFormulaOnServer() const;
    void Reinit();

    // The two modes the database-parameter command keeps per table (0 to 2).
    uint8_t GetQueryByFormulaOnServerMode() const { return fQueryOnServerMode; }
    void SetQueryByFormulaOnServerMode(uint8_t mode) { fQueryOnServerMode = mode; }
    uint8_t GetSecondTableMode() const { return fSecondMode; }
    void SetSecondTableMode(uint8_t mode) { fSecondMode = mode; }

protected:
    VDBZqTableProxy* fTable;
    int16_t fTableNumber = 0;
    VDBRecord* fCurrentRecord = nullptr;
    VDBRecord_null* fNullRecord = nullptr;
    uint8_t fQueryOnServerMode = 0;
    uint8_t fSecondMode = 0;
};

// The kind for a table that no other kind serves: reports success where a command expects an
// outcome and empty values elsewhere.
class VDBTableContext_void : public VDBTableContext {
public:
    VDBTableContext_void(VDBBaseContext* base, VDBZqTableProxy* table) : VDBTableContext(table), fBase(base) {}

    VDBBaseContext* GetBaseContext() const override { return fBase; }
    int32_t GetSequenceNumber() override { return -1; }
    int32_t GetCurrentSelectedRecordNumber() const override { return -1; }
    bool GotoSelectedRecord(int32_t position, uint32_t) override { return position == -1; }
    bool GotoRecord(int32_t record, uint32_t) override { return record == -1; }
    bool SaveCurrentRecord(uint32_t) override { return true; }
    bool CreateRecord(uint32_t) override { return true; }
    bool UnloadCurrentRecord(bool) override { return true; }
    bool DeleteSelectedRecord(int32_t, uint32_t) override { return true; }
    bool DeleteSelectedRecords(VDBLanguageContext*) override { return true; }
    bool OneRecordSelect() override { return true; }
    bool IsSubTable() const override;
    bool IsReadOnly() const override { return false; }
    int32_t GetSelectedRecordNumber(int32_t) const override { return -1; }
    int32_t GetRecordNumber(int32_t) const override { return -1; }
    bool PushCurrentRecordInternally() override { return true; }
    bool PullCurrentRecordInternally() override { return true; }
    bool SwapCurrentRecordInternally() override { return true; }
    bool PopCurrentRecordInternally() override { return true; }
    bool DetachCurrentRecord() override { return true; }
    bool IsExcludedFromAutoLinkActivation() const override { return false; }

private:
    VDBBaseContext* fBase;
};
