// What every table context does itself: the current record, navigation and deletion by position.
#include "dbbinding/contexts/VDBTableContext.h"

#include <atomic>

#include "dbbinding/interface/VZqDatabase.h"
#include "dbbinding/contexts/VDBBaseContext.h"
#include "dbbinding/contexts/VDBRecord.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "dbbinding/structure/dbdefinition.h"
#include "platform/fundo/strings/VString.h"

VDBTableContext::VDBTableContext(VDBZqTableProxy* table) : fTable(table), fTableNumber(GetMasterTable(table))
{
    fNullRecord = new VDBRecord_null(this);
    fNullRecord->Retain();
    fCurrentRecord = fNullRecord;
}

VDBTableContext::~VDBTableContext()
{
    VDBTableContext::ReleaseDependencies();
    if (fNullRecord != nullptr)
        fNullRecord->Release();
}

void VDBTableContext::ReleaseDependencies()
{
    qov::ReleaseRefCountable(&fCurrentRecord);
}

int32_t VDBTableContext::GetCurrentLoadedRecordNumber() const
{
    return fCurrentRecord != nullptr ? fCurrentRecord->GetRecordNumber() : -1;
}

int32_t VDBTableContext::ReserveCurrentRecordNumber()
{
    return fCurrentRecord != nullptr ? fCurrentRecord->ReserveRecordNumber() : false;
}

bool VDBTableContext::EndSelection() const
{
    const int32_t count = CountSelectedRecords();
    return count == 0 || GetCurrentSelectedRecordNumber() >= count;
}

bool VDBTableContext::DeleteCurrentRecord(uint32_t mode)
{
    const int32_t position = GetCurrentSelectedRecordNumber();
    const int32_t number = GetCurrentLoadedRecordNumber();
    if (number == -1)
        return position == -1 ? true : DeleteSelectedRecord(position, mode);
    if (position >= 0 && GetRecordNumber(position) == number) {
        const bool result = DeleteSelectedRecord(position, mode);
        UnloadCurrentRecord(mode == 0);
        return result;
    }
    const bool result = DeleteRecord(number);
    UnloadCurrentRecord(false);
    if (mode == 2 && result)
        ReduceCurrentSelection(0);
    return result;
}

int32_t VDBTableContext::WhoLockedCurrentRecord(int32_t* outTaskId, int32_t*, qov::VString&, qov::VString&,
                                                qov::VString&)
{
    if (outTaskId != nullptr)
        *outTaskId = 0;
    return 0;
}

VDBTableContext* VDBTableContext::GetLinkDestination(int16_t, int16_t* outDestinationField)
{
    if (outDestinationField != nullptr)
        *outDestinationField = 0;
    return nullptr;
}

bool VDBTableContext::QuerySingle(int16_t, const qov::VValueSingle&, bool, qov::VValueSingle** outFound,
                                  int32_t* outRecord)
{
    if (outFound != nullptr)
        *outFound = nullptr;
    if (outRecord != nullptr)
        *outRecord = -1;
    return false;
}

namespace {
std::atomic<VDBTableContext::RecordChooser> sRecordChooser{nullptr};
}

void VDBTableContext::SetRecordChooser(RecordChooser chooser)
{
    sRecordChooser.store(chooser);
}

VDBTableContext::RecordChooser VDBTableContext::GetRecordChooser()
{
    return sRecordChooser.load();
}

void VDBTableContext::SetCurrentRecord(VDBRecord* record)
{
    qov::CopyRefCountable(&fCurrentRecord, record);
}

void VDBTableContext::NullifyCurrentRecord()
{
    SetCurrentRecord(fNullRecord);
}

VDBRecord* VDBTableContext::RetainDefaultNullRecord() const
{
    if (fNullRecord != nullptr)
        fNullRecord->Retain();
    return fNullRecord;
}

bool VDBTableContext::IsCurrentRecordNew() const { return fCurrentRecord != nullptr && fCurrentRecord->IsNewRecord(); }
bool VDBTableContext::IsCurrentRecordLoaded() const { return GetCurrentLoadedRecordNumber() != -1; }

bool VDBTableContext::IsRemote() const
{
    VZqDatabase* database = GetTableDatabase(fTable);
    return database != nullptr && database->IsRemote();
}

bool VDBTableContext::CanNextRecord() const { return GetCurrentSelectedRecordNumber() + 1 < CountSelectedRecords(); }
bool VDBTableContext::BeforeSelection() const
{
    return GetCurrentSelectedRecordNumber() == -1 || CountSelectedRecords() == 0;
}
bool VDBTableContext::CanPreviousRecord() const { return GetCurrentSelectedRecordNumber() > 0; }
bool VDBTableContext::CanFirstRecord() const { return CountSelectedRecords() > 0; }
bool VDBTableContext::CanLastRecord() const { return CountSelectedRecords() > 0; }

bool VDBTableContext::NextRecord(uint32_t flags)
{
    const int32_t position = GetCurrentSelectedRecordNumber();
    const int32_t count = CountSelectedRecords();
    if (position + 1 < count)
        return GotoSelectedRecord(position + 1, flags);
    if (position + 1 == count)
        return NextRecordAfterEndSelection();
    if (position == count)
        return true;
    return UnloadCurrentRecord(false);
}

bool VDBTableContext::PreviousRecord(uint32_t flags)
{
    const int32_t position = GetCurrentSelectedRecordNumber();
    return position <= 0 ? UnloadCurrentRecord(false) : GotoSelectedRecord(position - 1, flags);
}

bool VDBTableContext::FirstRecord(uint32_t flags)
{
    return CountSelectedRecords() <= 0 ? UnloadCurrentRecord(false) : GotoSelectedRecord(0, flags);
}

bool VDBTableContext::LastRecord(uint32_t flags)
{
    const int32_t count = CountSelectedRecords();
    return count <= 0 ? UnloadCurrentRecord(false) : GotoSelectedRecord(count - 1, flags);
}

bool VDBTableContext::ShouldExecuteQueryFormulaOnServer() const
{
    if (fQueryOnServerMode == 0) {
        VZqDatabase* database = GetTableDatabase(fTable);
        return database != nullptr && database->GetBoolSetting(qov::VString("query_by_formula_on_server"));
    }
    return fQueryOnServerMode == 2;
}

void VDBTableContext::Reinit()
{
    PopAllRecords();
    NullifyCurrentRecord();
    ReduceCurrentSelection(0);
    fQueryOnServerMode = 0;
    fSecondMode = 0;
}

bool VDBTableContext_void::IsSubTable() const
{
    return fTable != nullptr && fTable->GetParent() != nullptr;
}
