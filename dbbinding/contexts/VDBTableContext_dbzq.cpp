// Engine table contexts: the current record, its stacks, navigation in the selection and saving.
#include "dbbinding/contexts/VDBTableContext_dbzq.h"

#include <typeinfo>
#include <utility>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/contexts/VDBBaseContext_dbzq.h"
#include "dbbinding/contexts/VDBRecord_dbzq.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "language/interpreter/ZqErrors.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqQuery.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqSelection.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"

namespace {

// Language errors added to a failed save, by the engine error behind it.
constexpr int16_t kErrDuplicatedKey = -9998;
constexpr int16_t kErrMandatoryField = -9987;
constexpr int16_t kErrRecordReadOnly = -9999;
constexpr int16_t kErrRecordNotLoaded = -10503;

calcblock* CurrentBlock()
{
    VDBLanguageContext* context = VDBLanguageContext::GetCurrent();
    return context != nullptr ? context->GetCurrentBlock() : nullptr;
}

}  // namespace

VDBTableContext_dbzq::VDBTableContext_dbzq(VDBBaseContext_dbzq* base, VDBZqTableProxy* table)
    : VDBTableContext(table), fBase(base)
{
    if (table != nullptr)
        fEngineTable = table->RetainDBZqTable();
}

VDBTableContext_dbzq::~VDBTableContext_dbzq()
{
    PopAllRecords();
    for (RecordInfo& info : fInternalStack)
        info.record->Release();
    fInternalStack.clear();
    ReleaseDependencies();
    if (fSpareRecordObject != nullptr)
        fSpareRecordObject->Release();
    if (fEngineTable != nullptr)
        fEngineTable->Release();
}

VDBBaseContext* VDBTableContext_dbzq::GetBaseContext() const { return fBase; }

CDBZqBaseContext* VDBTableContext_dbzq::GetDBZqBaseContext() const
{
    return fBase != nullptr ? fBase->GetDBZqBaseContext() : nullptr;
}

// --- Relations

namespace {

using RelationRef = qov::VRefPtr<CDBZqRelation>;

RelationRef ManyToOneRelation(const VDBZqTableProxy* table, int16_t field)
{
    return RelationRef(VDBZqTableProxy::RetainManyToOneDBZqRelation(table, field), RelationRef::AdoptTag{});
}

}  // namespace

bool VDBTableContext_dbzq::WithAutoManyToOneLink(int16_t field) const
{
    RelationRef relation = ManyToOneRelation(fTable, field);
    if (!relation)
        return false;
    if (fBase != nullptr && fBase->IsForcedManyToOne())
        return true;
    CDBZqBaseContext* context = GetDBZqBaseContext();
    return context != nullptr ? context->IsRelationAutomatic(relation.Get(), true) : relation->IsAutoLoadNto1();
}

bool VDBTableContext_dbzq::IsAutoOneToManyLinkTarget(int16_t field) const
{
    CDBZqField* target = fTable != nullptr ? fTable->GetDBZqField(field) : nullptr;
    if (target == nullptr)
        return false;
    std::vector<CDBZqRelation*> arriving;
    const bool listed = target->GetRelationsArrivingHere(arriving, DBZq_AllRelations, nullptr) == qov::VE_OK;
    bool automatic = false;
    CDBZqBaseContext* context = GetDBZqBaseContext();
    for (CDBZqRelation* relation : arriving) {
        if (listed && !automatic)
            automatic = (fBase != nullptr && fBase->IsForcedOneToMany()) ||
                        (context != nullptr ? context->IsRelationAutomatic(relation, false) : relation->IsAutoLoad1toN());
        relation->Release();
    }
    return automatic;
}

VDBTableContext* VDBTableContext_dbzq::GetLinkDestination(int16_t field, int16_t* outDestinationField)
{
    if (outDestinationField != nullptr)
        *outDestinationField = 0;
    RelationRef relation = ManyToOneRelation(fTable, field);
    CDBZqField* destination = relation ? relation->GetDestinationField() : nullptr;
    CDBZqTable* one = destination != nullptr ? destination->GetOwner() : nullptr;
    if (one == nullptr || fBase == nullptr)
        return nullptr;
    VDBTableContext* target = fBase->GetTableContext(int16_t(one->GetNum()), true);
    if (target != nullptr && outDestinationField != nullptr)
        *outDestinationField = int16_t(destination->GetPosNum());
    return target;
}

bool VDBTableContext_dbzq::ChooseManyToOneRecord(bool activateOneToMany, int16_t field, bool, int16_t choiceField,
                                                 bool, VFormContext* form)
{
    int16_t destinationField = 0;
    VDBTableContext* target = GetLinkDestination(field, &destinationField);
    if (target == nullptr)
        return true;   // no relation: nothing to choose
    VDBRecord* record = GetCurrentRecord();
    if (target == this || record == nullptr || !IsCurrentRecordLoaded())
        return false;
    // The records of the one table whose relation field matches the value, the wildcard included.
    VDBZqTableProxy* oneTable = target->GetTableProxy();
    qov::VRefPtr<CDBZqField> oneField(oneTable != nullptr ? oneTable->RetainDBZqField(destinationField) : nullptr,
                                      qov::VRefPtr<CDBZqField>::AdoptTag{});
    CDBZqTable* engineOne = target->GetDBZqTable();
    const qov::VValueSingle* value = nullptr;
    bool owned = false;
    if (!oneField || engineOne == nullptr || record->GetFieldVValue(field, false, &value, &owned) != 0 || value == nullptr)
        return false;
    qov::VRefPtr<CDBZqQuery> query(engineOne->NewQuery(), qov::VRefPtr<CDBZqQuery>::AdoptTag{});
    const bool criterion = query && query->AddCriterion(oneField.Get(), DBZq_EqualLike, *value);
    if (owned)
        delete value;
    if (!criterion)
        return false;
    ExcludeFromAutoLinkActivation();
    qov::VError err = qov::VE_OK;
    qov::VRefPtr<CDBZqQueryResult> result(engineOne->ExecuteQuery(query.Get(), GetDBZqBaseContext(), nullptr, nullptr, &err),
                                          qov::VRefPtr<CDBZqQueryResult>::AdoptTag{});
    CDBZqSelection* matching = result && err == qov::VE_OK ? result->GetSelection() : nullptr;
    int64_t chosen = -1;
    if (matching != nullptr && matching->CountRecords() == 1) {
        chosen = matching->GetRecordID(1);
    } else if (matching != nullptr && matching->CountRecords() > 1) {
        int64_t position = 0;
        if (RecordChooser chooser = GetRecordChooser();
            chooser != nullptr && chooser(GetDBZqBaseContext(), matching, destinationField, choiceField, form, &position) &&
            position >= 1)
            chosen = matching->GetRecordID(position);
    }
    bool done = false;
    if (chosen >= 0 && target->GotoRecord(int32_t(chosen), 0)) {
        target->OneRecordSelect();
        // The chosen record's relation value goes into the field.
        const qov::VValueSingle* oneValue = nullptr;
        bool oneOwned = false;
        VDBRecord* oneRecord = target->GetCurrentRecord();
        if (oneRecord != nullptr && oneRecord->GetFieldVValue(destinationField, false, &oneValue, &oneOwned) == 0 &&
            oneValue != nullptr) {
            done = record->SetFieldVValue(field, oneValue, 0) == 0;
            record->TouchField(field);
            if (oneOwned)
                delete oneValue;
        }
    }
    IncludeInAutoLinkActivation();
    if (done && activateOneToMany)
        ActivateAutomaticLinks(false, true, false);
    return done;
}

CDBZqRecord* VDBTableContext_dbzq::_CurrentEngineRecord() const
{
    return fCurrentRecord != nullptr ? fCurrentRecord->GetDBZqRecord() : nullptr;
}

int32_t VDBTableContext_dbzq::GetCurrentSelectedRecordNumber() const
{
    return fSelectedNumber == 0 ? -1 : int32_t(fSelectedNumber - 1);
}

int32_t VDBTableContext_dbzq::GetCurrentRecordFieldStamp(int16_t field) const
{
    CDBZqRecord* record = _CurrentEngineRecord();
    if (record == nullptr)
        return fRecordStamp;
    return int32_t((uint32_t(fRecordStamp) << 16) ^ uint32_t(record->GetFieldStamp(field)));
}

bool VDBTableContext_dbzq::IsCurrentRecordModified(bool) const
{
    CDBZqRecord* record = _CurrentEngineRecord();
    return record != nullptr && record->IsModified() && !record->IsReadOnly();
}

bool VDBTableContext_dbzq::IsCurrentRecordReadOnly() const
{
    CDBZqRecord* record = _CurrentEngineRecord();
    return record == nullptr || record->IsReadOnly();
}

void VDBTableContext_dbzq::_SetCurrentRecord(int64_t selectedNumber, CDBZqRecord* record)
{
    fSelectedNumber = selectedNumber;
    if (fCurrentRecord != nullptr && record != nullptr && fCurrentRecord->GetDBZqRecord() == record)
        return;
    if (record == nullptr) {
        VDBRecord* null = RetainDefaultNullRecord();
        SetCurrentRecord(null);
        if (null != nullptr)
            null->Release();
    } else {
        if (fSpareRecordObject == nullptr)
            _DropCurrentRecord();
        VDBRecord_dbzq* wrapper = std::exchange(fSpareRecordObject, nullptr);
        if (wrapper != nullptr)
            wrapper->Renew(record);
        else
            wrapper = new VDBRecord_dbzq(this, record);
        SetCurrentRecord(wrapper);
        wrapper->Release();
    }
    ++fRecordStamp;
    if (fBase != nullptr)
        fBase->DidThingsToForget();
}

void VDBTableContext_dbzq::_DropCurrentRecord()
{
    VDBRecord* current = fCurrentRecord;
    if (fSpareRecordObject != nullptr || current == nullptr || current->GetRefCount() != 1 ||
        typeid(*current) != typeid(VDBRecord_dbzq) || current->GetTableContext() != this) {
        NullifyCurrentRecord();
        return;
    }
    auto* kept = static_cast<VDBRecord_dbzq*>(current);
    kept->Retain();
    NullifyCurrentRecord();
    kept->DropEngineRecord();
    fSpareRecordObject = kept;
}

bool VDBTableContext_dbzq::UnloadCurrentRecord(bool keepPosition)
{
    _SetCurrentRecord(keepPosition ? fSelectedNumber : 0, nullptr);
    return true;
}

bool VDBTableContext_dbzq::DetachCurrentRecord()
{
    if (CDBZqRecord* record = _CurrentEngineRecord())
        record->Detach(0);
    return true;
}

void VDBTableContext_dbzq::PopAllRecords()
{
    while (!fRecordStack.empty()) {
        CDBZqRecord* copy = fRecordStack.back();
        fRecordStack.pop_back();
        copy->DidPop();
        copy->Release();
    }
}

bool VDBTableContext_dbzq::PushRecord()
{
    CDBZqRecord* record = _CurrentEngineRecord();
    if (record == nullptr)
        return false;
    qov::VError err = qov::VE_OK;
    CDBZqRecord* copy = record->PushCopy(&err);
    if (copy == nullptr)
        return false;
    fRecordStack.push_back(copy);
    return true;
}

bool VDBTableContext_dbzq::PullRecord()
{
    if (fRecordStack.empty())
        return false;
    CDBZqRecord* copy = fRecordStack.back();
    fRecordStack.pop_back();
    if (CDBZqRecord* current = _CurrentEngineRecord())
        current->WillBeReplacedBy(copy);
    const int64_t number = fSelectedNumber;
    _SetCurrentRecord(number, nullptr);
    copy->DidPop();
    _SetCurrentRecord(number, copy);
    copy->Release();
    return true;
}

bool VDBTableContext_dbzq::PushCurrentRecordInternally()
{
    if (fCurrentRecord != nullptr)
        fCurrentRecord->Retain();
    fInternalStack.push_back({fCurrentRecord, fSelectedNumber, fRecordStamp});
    NullifyCurrentRecord();
    ++fRecordStamp;
    return true;
}

bool VDBTableContext_dbzq::PullCurrentRecordInternally()
{
    RecordInfo info = fInternalStack.back();
    fInternalStack.pop_back();
    SetCurrentRecord(info.record);
    if (info.record != nullptr)
        info.record->Release();
    fSelectedNumber = info.selectedNumber;
    fRecordStamp = info.stamp;
    return true;
}

bool VDBTableContext_dbzq::SwapCurrentRecordInternally()
{
    RecordInfo& top = fInternalStack.back();
    std::swap(top.record, fCurrentRecord);
    std::swap(top.selectedNumber, fSelectedNumber);
    std::swap(top.stamp, fRecordStamp);
    return true;
}

bool VDBTableContext_dbzq::PopCurrentRecordInternally()
{
    RecordInfo info = fInternalStack.back();
    fInternalStack.pop_back();
    if (info.record != nullptr)
        info.record->Release();
    return true;
}

bool VDBTableContext_dbzq::_SaveRecord(CDBZqRecord* record)
{
    if (record == nullptr)
        return false;
    // An unchanged record has nothing to save. A changed read-only one goes to the engine all the
    // same: it refuses the save, so that the method learns its edits did not reach the data.
    if (!record->IsModified())
        return true;
    qov::VError err = qov::VE_OK;
    {
        qov::StErrorContextInstaller errors(true, false);
        err = record->Save(0);
        if (err != qov::VE_OK) {
            const qov::VErrorContext* collected = errors.GetContext();
            int16_t language = 0;
            if (collected->HasError(VE_DBZQ_DUPLICATED_KEY) || err == VE_DBZQ_DUPLICATED_KEY)
                language = kErrDuplicatedKey;
            else if (collected->HasError(VE_DBZQ_NULL_NOT_ALLOWED) || err == VE_DBZQ_NULL_NOT_ALLOWED)
                language = kErrMandatoryField;
            else if (collected->HasError(VE_DBZQ_RECORD_READ_ONLY) || err == VE_DBZQ_RECORD_READ_ONLY)
                language = kErrRecordReadOnly;
            if (language != 0)
                ThrowErrorAndReleaseNoDisplay(new VErrorZq_generic(language));
        }
    }
    return err == qov::VE_OK;
}

// --- The table kind

VDBTableContext_dbzq_Table::VDBTableContext_dbzq_Table(VDBBaseContext_dbzq* base, VDBZqTableProxy* table)
    : VDBTableContext_dbzq(base, table)
{
}

VDBTableContext_dbzq_Table::~VDBTableContext_dbzq_Table()
{
    ReleaseDependencies();
}

void VDBTableContext_dbzq_Table::ReleaseDependencies()
{
    qov::ReleaseRefCountable(&fSelection);
    qov::ReleaseRefCountable(&fSpareRecord);
    VDBTableContext_dbzq::ReleaseDependencies();
}

void VDBTableContext_dbzq_Table::_InstallSelection(CDBZqSelection* selection)
{
    if (selection != fSelection)
        ++fSelectionStamp;
    qov::CopyRefCountable(&fSelection, selection);
}

void VDBTableContext_dbzq_Table::_DropSelection()
{
    if (fSelection == nullptr)
        return;
    ++fSelectionStamp;
    qov::ReleaseRefCountable(&fSelection);
}

CDBZqSelection* VDBTableContext_dbzq_Table::GetAndForgetDBZqSelection()
{
    CDBZqSelection* selection = fSelection;
    fSelection = nullptr;
    ++fSelectionStamp;
    return selection;
}

int32_t VDBTableContext_dbzq_Table::CountRecords() const
{
    return fEngineTable != nullptr ? int32_t(fEngineTable->CountRecords(GetDBZqBaseContext())) : 0;
}

int32_t VDBTableContext_dbzq_Table::CountSelectedRecords() const
{
    return fSelection != nullptr ? int32_t(fSelection->CountRecords()) : 0;
}

int32_t VDBTableContext_dbzq_Table::GetSelectionStamp() const
{
    if (fSelection != nullptr) {
        const int32_t stamp = fSelection->GetModificationStamp();
        if (stamp != fLastEngineSelectionStamp) {
            fLastEngineSelectionStamp = stamp;
            ++fSelectionStamp;
        }
    }
    return fSelectionStamp;
}

void VDBTableContext_dbzq_Table::ReduceCurrentSelection(int32_t count)
{
    if (fSelection == nullptr)
        return;
    if (count == 0) {
        _DropSelection();
        return;
    }
    fSelection->ReduceSelection(count);
    ++fSelectionStamp;
}

int32_t VDBTableContext_dbzq_Table::GetSequenceNumber()
{
    if (fEngineTable == nullptr)
        return 0;
    if (fSpareRecord == nullptr) {
        qov::VError err = qov::VE_OK;
        fSpareRecord = fEngineTable->NewRecord(&err, GetDBZqBaseContext());
    }
    return fSpareRecord != nullptr ? int32_t(fSpareRecord->GetSequenceNumber()) : 0;
}

int32_t VDBTableContext_dbzq_Table::GetCurrentSelectedRecordNumber() const
{
    if (fSelection == nullptr)
        return -1;
    const int64_t count = fSelection->CountRecords();
    return fSelectedNumber >= 1 && fSelectedNumber <= count + 1 ? int32_t(fSelectedNumber - 1) : -1;
}

bool VDBTableContext_dbzq_Table::IsReadOnly() const
{
    return fReadOnly || (fBase != nullptr && fBase->GetExpressionDepth() > 0);
}

void VDBTableContext_dbzq_Table::SetReadOnly(bool readOnly)
{
    fReadOnly = readOnly;
    if (fBase != nullptr)
        fBase->DidSetTableReadOnly(fTableNumber, readOnly);
}

bool VDBTableContext_dbzq_Table::_GotoRecord(CDBZqRecord* given, int64_t id, int64_t number, uint32_t flags)
{
    const bool activate = (flags & (kDBNavActivateOneToMany | kDBNavActivateManyToOne)) != 0;
    if ((flags & kDBNavPositionOnly) != 0) {
        _SetCurrentRecord(number, nullptr);
        ActivateAutomaticLinks((flags & kDBNavActivateManyToOne) != 0, (flags & kDBNavActivateOneToMany) != 0, true);
        return true;
    }
    const bool readOnly = (flags & kDBNavReadOnly) != 0 || IsReadOnly();
    CDBZqRecord* current = _CurrentEngineRecord();
    if (current != nullptr && current->GetID() == id && !current->IsReadOnly() && !readOnly) {
        fSelectedNumber = number;
        if (activate)
            ActivateAutomaticLinks((flags & kDBNavActivateManyToOne) != 0, (flags & kDBNavActivateOneToMany) != 0, true);
        return true;
    }
    _DropCurrentRecord();
    CDBZqRecord* record = nullptr;
    bool engineError = false;
    if (id == -1) {
    } else if (given != nullptr) {
        record = given;
        record->Retain();
    } else if (fEngineTable != nullptr) {
        qov::StErrorContextInstaller errors(true, false);
        qov::VError err = qov::VE_OK;
        record = fEngineTable->LoadRecord(id, !readOnly, GetDBZqBaseContext(), &err);
        if (record == nullptr)
            engineError = err != qov::VE_OK || !errors.GetContext()->IsEmpty();
        if ((flags & kDBNavSilent) != 0)
            errors.Flush();
    }
    const bool loaded = record != nullptr;
    if (record == nullptr && (flags & kDBNavCreateWhenMissing) != 0 && fEngineTable != nullptr) {
        record = std::exchange(fSpareRecord, nullptr);
        if (record == nullptr) {
            qov::VError err = qov::VE_OK;
            record = fEngineTable->NewRecord(&err, GetDBZqBaseContext());
        }
    }
    _SetCurrentRecord(number, record);
    if (record != nullptr) {
        if (activate)
            ActivateAutomaticLinks((flags & kDBNavActivateManyToOne) != 0, (flags & kDBNavActivateOneToMany) != 0, true);
        record->Release();
    } else if ((flags & kDBNavSilent) == 0 && ((flags & kDBNavAlwaysReportMissing) != 0 || engineError)) {
        ThrowErrorZq(CurrentBlock(), kErrRecordNotLoaded);
    }
    return loaded;
}

bool VDBTableContext_dbzq_Table::GotoSelectedRecord(int32_t position, uint32_t flags)
{
    if (position != -1 && (position < 0 || position >= CountSelectedRecords()))
        return false;
    const int64_t number = position + 1;
    int64_t id = -1;
    if ((flags & kDBNavPositionOnly) == 0 && fSelection != nullptr && position >= 0) {
        _ReadAhead(position);
        id = fSelection->GetRecordID(number);
    }
    return _GotoRecord(nullptr, id, number, flags);
}

void VDBTableContext_dbzq_Table::_ReadAhead(int32_t position)
{
    constexpr int32_t kWindow = 256;
    const int32_t stamp = GetSelectionStamp();
    const bool inWindow = stamp == fReadAheadStamp && position < fReadAheadEnd && position > fLastPosition;
    const bool sequential = position == fLastPosition + 1;
    fLastPosition = position;
    CDBZqBaseContext* engineContext = GetDBZqBaseContext();
    if (inWindow || !sequential || engineContext == nullptr)
        return;
    qov::StErrorContextInstaller errors(false, true);  // reading ahead only saves reads later
    if (engineContext->LoadSelectionRangeInCache(fSelection, position, position + kWindow - 1, nullptr, {}) == qov::VE_OK) {
        fReadAheadEnd = position + kWindow;
        fReadAheadStamp = stamp;
    }
}

bool VDBTableContext_dbzq_Table::GotoRecord(int32_t record, uint32_t flags)
{
    return _GotoRecord(nullptr, record, fSelectedNumber, flags);
}

bool VDBTableContext_dbzq_Table::_GotoFirstSelectedRecord(CDBZqRecord* first, uint32_t flags)
{
    if (first != nullptr)
        return _GotoRecord(first, first->GetID(), 1, flags);
    if (fSelection != nullptr && !fSelection->IsEmpty())
        return GotoSelectedRecord(0, flags);
    return UnloadCurrentRecord(false);
}

void VDBTableContext_dbzq_Table::AllRecords(uint32_t flags)
{
    if (fEngineTable == nullptr)
        return;
    qov::VError err = qov::VE_OK;
    CDBZqRecord* first = nullptr;
    CDBZqSelection* selection = nullptr;
    if ((flags & kDBNavPositionOnly) == 0) {
        const bool readOnly = (flags & kDBNavReadOnly) != 0 || IsReadOnly();
        selection = fEngineTable->SelectAllRecordsAndLoadFirst(GetDBZqBaseContext(), &err, readOnly, &first);
    } else {
        selection = fEngineTable->SelectAllRecords(GetDBZqBaseContext(), &err);
    }
    if (selection != nullptr) {
        _InstallSelection(selection);
        selection->Release();
    }
    _GotoFirstSelectedRecord(first, flags);
    if (first != nullptr)
        first->Release();
}

bool VDBTableContext_dbzq_Table::NextRecordAfterEndSelection()
{
    const int32_t count = CountSelectedRecords();
    _SetCurrentRecord(count >= 1 ? count + 1 : 0, nullptr);
    return true;
}

bool VDBTableContext_dbzq_Table::_BuildSingleRecordSelection(int64_t id)
{
    if (fSelection != nullptr) {
        fSelection->ReplaceBySingleRecord(id);
        ++fSelectionStamp;
        return true;
    }
    if (fEngineTable == nullptr)
        return false;
    CDBZqSelection* selection = fEngineTable->NewSelection(4);
    if (selection == nullptr)
        return false;
    selection->AddRecord(id, true, GetDBZqBaseContext());
    _InstallSelection(selection);
    selection->Release();
    return true;
}

bool VDBTableContext_dbzq_Table::OneRecordSelect()
{
    CDBZqRecord* record = _CurrentEngineRecord();
    if (record != nullptr && !record->IsNew()) {
        _BuildSingleRecordSelection(record->GetID());
        fSelectedNumber = 1;
    } else {
        _DropSelection();
        fSelectedNumber = 0;
    }
    return true;
}

bool VDBTableContext_dbzq_Table::SaveCurrentRecord(uint32_t flags)
{
    CDBZqRecord* record = _CurrentEngineRecord();
    if (record == nullptr)
        return true;
    const bool wasNew = record->IsNew();
    const bool saved = _SaveRecord(record);
    // A new record that reached the data becomes the selection; one whose save failed leaves the
    // selection as it was.
    if ((flags & 0x01) != 0 && wasNew && saved)
        OneRecordSelect();
    return saved;
}

bool VDBTableContext_dbzq_Table::CreateRecord(uint32_t flags)
{
    CDBZqRecord* record = std::exchange(fSpareRecord, nullptr);
    if (record == nullptr && fEngineTable != nullptr) {
        qov::VError err = qov::VE_OK;
        record = fEngineTable->NewRecord(&err, GetDBZqBaseContext());
    }
    if (record == nullptr)
        return false;
    _SetCurrentRecord(fSelectedNumber, record);
    ActivateAutomaticLinks((flags & kDBNavActivateManyToOne) != 0, (flags & kDBNavActivateOneToMany) != 0, true);
    record->Release();
    return true;
}

bool VDBTableContext_dbzq_Table::DeleteSelectedRecord(int32_t position, uint32_t)
{
    if (fSelection == nullptr || position < 0 || position >= CountSelectedRecords() || fEngineTable == nullptr)
        return false;
    const int64_t id = fSelection->GetRecordID(position + 1);
    if (CDBZqRecord* current = _CurrentEngineRecord(); current != nullptr && current->GetID() == id)
        _SetCurrentRecord(fSelectedNumber, nullptr);
    if (fEngineTable->DeleteRecord(id, GetDBZqBaseContext()) != qov::VE_OK)
        return false;
    fSelection->RemoveRecordAtPos(position + 1);
    ++fSelectionStamp;
    return true;
}

bool VDBTableContext_dbzq_Table::Truncate()
{
    if (fEngineTable == nullptr)
        return false;
    UnloadCurrentRecord(false);
    if (fEngineTable->Truncate(GetDBZqBaseContext()) != qov::VE_OK)
        return false;
    _DropSelection();
    return true;
}

bool VDBTableContext_dbzq_Table::DeleteRecord(int32_t record)
{
    if (fEngineTable == nullptr)
        return false;
    if (CDBZqRecord* current = _CurrentEngineRecord(); current != nullptr && current->GetID() == record)
        _SetCurrentRecord(fSelectedNumber, nullptr);
    return fEngineTable->DeleteRecord(record, GetDBZqBaseContext()) == qov::VE_OK;
}

bool VDBTableContext_dbzq_Table::AddRecordToSelection(int32_t record)
{
    if (fEngineTable == nullptr)
        return false;
    if (fSelection == nullptr) {
        CDBZqSelection* selection = fEngineTable->NewSelection(4);
        if (selection == nullptr)
            return false;
        _InstallSelection(selection);
        selection->Release();
    }
    if (fSelection->AddRecord(record, true, GetDBZqBaseContext()) != qov::VE_OK)
        return false;
    ++fSelectionStamp;
    return true;
}

int32_t VDBTableContext_dbzq_Table::GetSelectedRecordNumber(int32_t record) const
{
    return fSelection != nullptr ? int32_t(fSelection->FindRecordPos(record) - 1) : -1;
}

int32_t VDBTableContext_dbzq_Table::GetRecordNumber(int32_t position) const
{
    if (fSelection == nullptr || position < 0 || position >= CountSelectedRecords())
        return -1;
    return int32_t(fSelection->GetRecordID(position + 1));
}

bool VDBTableContext_dbzq_Table::IsRecordLoadable(int32_t record)
{
    if (fEngineTable == nullptr || record < 0)
        return false;
    qov::StErrorContextInstaller errors(false, true);
    CDBZqRecord* loaded = fEngineTable->LoadRecord(record, false, GetDBZqBaseContext());
    if (loaded == nullptr)
        return false;
    loaded->Release();
    return true;
}

bool VDBTableContext_dbzq_Table::IsExcludedFromAutoLinkActivation() const
{
    return fBase != nullptr && fBase->IsTableExcludedFromAutoLinkActivation(this);
}

void VDBTableContext_dbzq_Table::ExcludeFromAutoLinkActivation()
{
    if (fBase != nullptr)
        fBase->ExcludeTableFromAutoLinkActivation(this);
}

void VDBTableContext_dbzq_Table::IncludeInAutoLinkActivation()
{
    if (fBase != nullptr)
        fBase->IncludeTableInAutoLinkActivation(this);
}

bool VDBTableContext_dbzq_Table::QuerySingle(int16_t field, const qov::VValueSingle& value, bool inSelection,
                                             qov::VValueSingle** outFound, int32_t* outRecord)
{
    if (outFound != nullptr)
        *outFound = nullptr;
    if (outRecord != nullptr)
        *outRecord = -1;
    if (inSelection && fSelection == nullptr)
        return false;
    qov::VRefPtr<CDBZqField> engineField(fTable != nullptr ? fTable->RetainDBZqField(field) : nullptr,
                                         qov::VRefPtr<CDBZqField>::AdoptTag{});
    if (!engineField || fEngineTable == nullptr)
        return false;
    qov::VRefPtr<CDBZqQuery> query(fEngineTable->NewQuery(), qov::VRefPtr<CDBZqQuery>::AdoptTag{});
    if (!query || !query->AddCriterion(engineField.Get(), DBZq_EqualLike, value))
        return false;
    qov::StErrorContextInstaller errors(false, false);
    qov::VError err = qov::VE_OK;
    qov::VRefPtr<CDBZqQueryResult> result(fEngineTable->ExecuteQuery(query.Get(), GetDBZqBaseContext(), nullptr, nullptr, &err),
                                          qov::VRefPtr<CDBZqQueryResult>::AdoptTag{});
    CDBZqSelection* found = result && err == qov::VE_OK ? result->GetSelection() : nullptr;
    int64_t id = -1;
    for (qov::sLONG8 position = 1; found != nullptr && position <= found->CountRecords() && id < 0; ++position) {
        const int64_t candidate = found->GetRecordID(position);
        if (!inSelection || fSelection->FindRecordPos(candidate) > 0)
            id = candidate;
    }
    if (id < 0)
        return false;
    if (outRecord != nullptr)
        *outRecord = int32_t(id);
    if (outFound != nullptr) {
        qov::VError loadErr = qov::VE_OK;
        qov::VRefPtr<CDBZqRecord> record(fEngineTable->LoadRecord(id, false, GetDBZqBaseContext(), &loadErr),
                                         qov::VRefPtr<CDBZqRecord>::AdoptTag{});
        if (record)
            if (const qov::VValueSingle* stored = record->GetFieldValue(field))
                *outFound = stored->Clone();
    }
    return true;
}

int32_t VDBTableContext_dbzq_Table::WhoLockedCurrentRecord(int32_t* outTaskId, int32_t* outUserId,
                                                           qov::VString& outUserName, qov::VString& outHostName,
                                                           qov::VString& outTaskName)
{
    if (outTaskId != nullptr)
        *outTaskId = 0;
    if (outUserId != nullptr)
        *outUserId = 0;
    CDBZqRecord* record = _CurrentEngineRecord();
    if (record == nullptr || fEngineTable == nullptr || record->IsNew())
        return 0;
    qov::sLONG state = 0;
    qov::VValueBag* holder = nullptr;
    if (fEngineTable->WhoLockedRecord(record->GetID(), GetDBZqBaseContext(), &state, &holder) != qov::VE_OK)
        return 0;
    if (holder != nullptr) {
        if (outTaskId != nullptr)
            *outTaskId = DBZqBagKeys::task_id.Get(holder);
        if (outUserId != nullptr)
            *outUserId = DBZqBagKeys::userzq_id.Get(holder);
        outUserName = DBZqBagKeys::user_name.Get(holder);
        outHostName = DBZqBagKeys::host_name.Get(holder);
        outTaskName = DBZqBagKeys::task_name.Get(holder);
        holder->Release();
    }
    return state;
}
