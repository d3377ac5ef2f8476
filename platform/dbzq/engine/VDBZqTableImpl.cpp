// Tables, fields, indexes and relations of a base.
#include <algorithm>

#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/dbzq/engine/VDBZqSubTableValue.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"

namespace dbzq {

using namespace qov;

VDBZqFieldImpl* AsField(CDBZqField* inField) { return dynamic_cast<VDBZqFieldImpl*>(inField); }

// --- Fields

CDBZqTable* VDBZqFieldImpl::GetOwner() const { return fTable; }

const FieldDef& VDBZqFieldImpl::GetDef() const { return fTable->GetDef().fFields[size_t(fNum - 1)]; }

VValueBag* VDBZqFieldImpl::RetainExtraProperties() const
{
    std::lock_guard<std::recursive_mutex> lock(fTable->GetBaseImpl()->GetMutex());
    const FieldDef& def = GetDef();
    const VValueBag* extra = def.fBag ? def.fBag->GetUniqueElement(StPackedDictionaryKey("field_extra")) : nullptr;
    return extra ? extra->Clone() : new VValueBag;
}

CDBZqRelation* VDBZqFieldImpl::RetainSubTableRelation() const
{
    if (GetDef().fType != DBZq_Type_SubTable)
        return nullptr;
    VDBZqBaseImpl* base = fTable->GetBaseImpl();
    const std::vector<RelationDef>& relations = base->GetStructure().GetRelations();
    for (size_t i = 0; i < relations.size(); ++i)
        if (relations[i].fDestTable == fTable->GetNum() && relations[i].fDestField == fNum)
            return base->RetainRelation(sLONG(i + 1));
    return nullptr;
}

CDBZqIndex* VDBZqFieldImpl::RetainIndex(sLONG inKind, CDBZqBaseContext* inContext)
{
    if (!GetDef().fIndexed)
        return nullptr;
    return new VDBZqIndexImpl(this);
}

VError VDBZqFieldImpl::CreateIndex(bool inUnique, CDBZqBaseContext* inContext)
{
    VDBZqBaseImpl* base = fTable->GetBaseImpl();
    std::lock_guard<std::recursive_mutex> lock(base->GetMutex());
    if (GetDef().fIndexed && (GetDef().fIndexUnique || !inUnique))
        return VE_OK;
    VValueBag* description = new VValueBag;
    base->GetDescription(*description);
    // Through a description so that the structure file and the data file follow the same path.
    VDBZqStructure copy = base->GetStructure();
    VError err = copy.AddIndex(fTable->GetNum(), fNum, inUnique);
    if (err == VE_OK) {
        copy.WriteDescription(*description);
        err = base->UpdateFromDescription(*description);
    }
    description->Release();
    return err;
}

// --- Tables

VDBZqTableImpl::VDBZqTableImpl(VDBZqBaseImpl* inBase, sLONG inNum) : fBase(inBase), fNum(inNum) { SyncFields(); }

VDBZqTableImpl::~VDBZqTableImpl()
{
    for (VDBZqRecordImpl* record : fSpareRecords)
        delete record;
    delete fSpareRecord.load();
}

bool VDBZqTableImpl::KeepSpareRecord(VDBZqRecordImpl* inRecord)
{
    VDBZqRecordImpl* none = nullptr;
    if (fSpareRecord.compare_exchange_strong(none, inRecord, std::memory_order_acq_rel))
        return true;
    // Enough for a record being replaced by the next one in each of a few processes.
    constexpr size_t kSpareRecords = 8;
    std::lock_guard<std::mutex> lock(fSpareMutex);
    if (fSpareRecords.size() >= kSpareRecords)
        return false;
    fSpareRecords.push_back(inRecord);
    return true;
}

VDBZqRecordImpl* VDBZqTableImpl::_TakeSpareRecord()
{
    if (VDBZqRecordImpl* record = fSpareRecord.exchange(nullptr, std::memory_order_acq_rel))
        return record;
    std::lock_guard<std::mutex> lock(fSpareMutex);
    if (fSpareRecords.empty())
        return nullptr;
    VDBZqRecordImpl* record = fSpareRecords.back();
    fSpareRecords.pop_back();
    return record;
}

CDBZqBase* VDBZqTableImpl::GetOwner() const { return fBase; }

const TableDef& VDBZqTableImpl::GetDef() const { return *fBase->GetStructure().GetTable(fNum); }

void VDBZqTableImpl::SyncFields()
{
    const TableDef& def = GetDef();
    fFields.resize(def.fFields.size());
    for (size_t i = 0; i < def.fFields.size(); ++i)
        if (!def.fFields[i].fDeleted && !fFields[i])
            fFields[i].Adopt(new VDBZqFieldImpl(this, sLONG(i + 1)));
}

VDBZqFieldImpl* VDBZqTableImpl::GetFieldImpl(sLONG inNum) const
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    if (inNum < 1 || inNum > sLONG(fFields.size()) || GetDef().GetField(inNum) == nullptr)
        return nullptr;
    return fFields[size_t(inNum - 1)].Get();
}

CDBZqField* VDBZqTableImpl::RetainNthField(sLONG inFieldNum) const { return RetainRefCountable(GetFieldImpl(inFieldNum)); }

sLONG VDBZqTableImpl::FindField(const VString& inName, sLONG inFlags) const
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    return fBase->GetStructure().FindField(GetDef(), inName);
}

VError VDBZqTableImpl::SetName(const VString& inName, CDBZqBaseContext* inContext)
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    VDBZqStructure copy = fBase->GetStructure();
    VError err = copy.RenameTable(fNum, inName);
    if (err == VE_OK) {
        VValueBag* description = new VValueBag;
        copy.WriteDescription(*description);
        err = fBase->UpdateFromDescription(*description);
        description->Release();
    }
    return err;
}

VValueBag* VDBZqTableImpl::RetainExtraProperties() const
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    const TableDef& def = GetDef();
    const VValueBag* extra = def.fBag ? def.fBag->GetUniqueElement(StPackedDictionaryKey("table_extra")) : nullptr;
    return extra ? extra->Clone() : new VValueBag;
}

CDBZqField* VDBZqTableImpl::AddField(const VValueBag& inFieldDescription, VError* outErr)
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    VDBZqStructure copy = fBase->GetStructure();
    sLONG num = 0;
    VError err = copy.AddField(fNum, inFieldDescription, &num);
    if (err == VE_OK) {
        VValueBag* description = new VValueBag;
        copy.WriteDescription(*description);
        err = fBase->UpdateFromDescription(*description);
        description->Release();
    }
    if (outErr)
        *outErr = err;
    return err == VE_OK ? RetainNthField(num) : nullptr;
}

CDBZqRecord* VDBZqTableImpl::NewRecord(VError* outErr, CDBZqBaseContext* inContext)
{
    VError err = fBase->CheckData();
    if (outErr)
        *outErr = err;
    if (err != VE_OK)
        return nullptr;
    VDBZqRecordImpl* record = _TakeSpareRecord();
    if (record != nullptr) {
        MakeEmptyRow(GetDef(), record->fRow);
        record->_Renew(this, AsBaseContext(inContext), kDBZq_NewRecordID, false, false, 0);
    } else {
        record = new VDBZqRecordImpl(this, AsBaseContext(inContext), kDBZq_NewRecordID, false, false);
    }
    record->SetSequence(fBase->TakeSequenceNumber(fNum));
    return record;
}

CDBZqRecord* VDBZqTableImpl::LoadRecord(sLONG8 inID, bool inForWrite, CDBZqBaseContext* inContext, VError* outErr)
{
    VDBZqBaseContextImpl* context = AsBaseContext(inContext);
    // The row is read into a spare record's values when the table has one.
    VDBZqRecordImpl* spare = _TakeSpareRecord();
    RowValues row;
    if (spare != nullptr)
        row.swap(spare->fRow);
    sLONG8 stamp = 0;
    bool found = false;
    VError err = inID < 0 ? VE_OK : fBase->ReadRow(context, GetDef(), inID, row, stamp, found);
    if (err == VE_OK && !found)
        err = vThrowError(VE_DBZQ_RECORD_NOT_FOUND);
    if (outErr)
        *outErr = err;
    if (err != VE_OK) {
        if (spare != nullptr) {
            spare->fRow.swap(row);
            if (!KeepSpareRecord(spare))
                delete spare;
        }
        return nullptr;
    }
    bool locked = inForWrite && fBase->LockRecord(fNum, inID, context);
    FitRow(GetDef(), row);
    if (spare == nullptr)
        return new VDBZqRecordImpl(this, context, inID, !locked, locked, std::move(row), stamp);
    spare->fRow.swap(row);
    spare->_Renew(this, context, inID, !locked, locked, stamp);
    return spare;
}

VError VDBZqTableImpl::DeleteRecord(sLONG8 inID, CDBZqBaseContext* inContext)
{
    VDBZqBaseContextImpl* context = AsBaseContext(inContext);
    if (!fBase->LockRecord(fNum, inID, context))
        return vThrowError(VE_DBZQ_RECORD_LOCKED);
    VError err = VE_OK;
    RowValues row;
    DBZqTriggerManager* triggers = fBase->GetTriggerManager();
    if (triggers && triggers->IsTriggerExisting(DBZq_Trigger_Delete, fNum)) {
        CDBZqRecord* record = LoadRecord(inID, true, inContext, &err);
        if (record) {
            if (triggers->CallTrigger(DBZq_Trigger_Delete, record, inContext) != VE_OK)
                err = vThrowError(VE_DBZQ_TRIGGER_REFUSED);
            CopyRow(static_cast<VDBZqRecordImpl*>(record)->GetRow(), row);
            record->Release();
        }
    } else {
        sLONG8 stamp;
        bool found = false;
        err = fBase->ReadRow(context, GetDef(), inID, row, stamp, found);
        if (err == VE_OK && !found)
            err = vThrowError(VE_DBZQ_RECORD_NOT_FOUND);
    }
    if (err == VE_OK)
        err = fBase->RemoveRow(context, GetDef(), inID);
    if (err == VE_OK)
        err = DeleteSubRecordsOfMaster(this, &row, inContext);
    if (err == VE_OK && context && context->InTransaction())
        context->KeepLockUntilEnd(fNum, inID);
    fBase->UnlockRecord(fNum, inID, context);
    return err;
}

sLONG8 VDBZqTableImpl::CountRecords(CDBZqBaseContext* inContext)
{
    return fBase->CountVisible(AsBaseContext(inContext), GetDef());
}

VError VDBZqTableImpl::Truncate(CDBZqBaseContext* inContext)
{
    VError err = fBase->RemoveAllRows(AsBaseContext(inContext), GetDef());
    return err == VE_OK ? DeleteSubRecordsOfMaster(this, nullptr, inContext) : err;
}

VError VDBZqTableImpl::WhoLockedRecord(sLONG8 inID, CDBZqBaseContext* inContext, sLONG* outState, VValueBag** outHolder)
{
    VDBZqBaseContextImpl* holder = fBase->GetLockHolder(fNum, inID);
    bool other = holder != nullptr && holder != AsBaseContext(inContext);
    if (outState)
        *outState = other ? 1 : 0;
    if (outHolder)
        *outHolder = other ? holder->GetContextImpl()->RetainExtraData() : nullptr;
    if (other && outHolder && *outHolder == nullptr)
        *outHolder = new VValueBag;   // a holder that never described itself
    return VE_OK;
}

sLONG8 VDBZqTableImpl::GetNextSequenceNumber(CDBZqBaseContext* inContext) { return fBase->PeekSequenceNumber(fNum); }

VError VDBZqTableImpl::SetNextSequenceNumber(sLONG8 inNext, CDBZqBaseContext* inContext)
{
    return fBase->SetNextSequenceNumber(AsBaseContext(inContext), GetDef(), inNext);
}

CDBZqSelection* VDBZqTableImpl::NewSelection(sLONG inKind) { return new VDBZqSelectionImpl(this, {}); }

CDBZqSelection* VDBZqTableImpl::SelectAllRecords(CDBZqBaseContext* inContext, VError* outErr)
{
    std::vector<sLONG8> ids;
    uLONG8 generation = 0;
    VDBZqBaseContextImpl* context = AsBaseContext(inContext);
    bool whole = context == nullptr || !context->HasPending(fNum);
    VError err = fBase->VisibleIDs(context, GetDef(), ids, &generation);
    if (outErr)
        *outErr = err;
    if (err != VE_OK)
        return nullptr;
    auto* selection = new VDBZqSelectionImpl(this, std::move(ids));
    if (whole)
        selection->MarkWholeTable(generation);
    return selection;
}

CDBZqSelection* VDBZqTableImpl::SelectAllRecordsAndLoadFirst(CDBZqBaseContext* inContext, VError* outErr,
                                                             bool inReadOnly, CDBZqRecord** outFirst)
{
    CDBZqSelection* selection = SelectAllRecords(inContext, outErr);
    if (outFirst) {
        *outFirst = nullptr;
        if (selection && !selection->IsEmpty())
            *outFirst = LoadRecord(selection->GetRecordID(1), !inReadOnly, inContext, outErr);
    }
    return selection;
}

VError VDBZqTableImpl::GetManyToOneRelations(std::vector<CDBZqRelation*>& outRelations, CDBZqBaseContext* inContext)
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    for (sLONG i = 1; i <= fBase->CountRelations(); ++i) {
        CDBZqRelation* rel = fBase->RetainRelation(i);
        if (static_cast<VDBZqRelationImpl*>(rel)->GetDef().fSourceTable == fNum)
            outRelations.push_back(rel);
        else
            rel->Release();
    }
    return VE_OK;
}

VError VDBZqTableImpl::GetOneToManyRelations(std::vector<CDBZqRelation*>& outRelations, CDBZqBaseContext* inContext)
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    for (sLONG i = 1; i <= fBase->CountRelations(); ++i) {
        CDBZqRelation* rel = fBase->RetainRelation(i);
        if (static_cast<VDBZqRelationImpl*>(rel)->GetDef().fDestTable == fNum)
            outRelations.push_back(rel);
        else
            rel->Release();
    }
    return VE_OK;
}

VError VDBZqTableImpl::ActivateAllRelations(CDBZqRecord* inRecord, std::vector<CachedRelatedRecord>& outCache,
                                            CDBZqBaseContext* inContext, bool inManyToOne, bool inOneToMany)
{
    if (inRecord == nullptr || inContext == nullptr)
        return vThrowError(VE_INVALID_PARAMETER);
    VError err = VE_OK;
    std::vector<CDBZqRelation*> relations;
    if (inManyToOne) {
        GetManyToOneRelations(relations, inContext);
        for (CDBZqRelation* rel : relations) {
            if (err == VE_OK && inContext->IsRelationAutomatic(rel, true)) {
                CDBZqRecord* related = nullptr;
                err = rel->LoadRelatedRecord(inRecord, false, &related, inContext);
                CachedRelatedRecord entry;
                entry.fTableNum = sWORD(rel->GetDestinationField()->GetOwner()->GetNum());
                entry.fRecord = related;
                if (related) {
                    entry.fSelection = related->GetTable()->NewSelection(4);
                    entry.fSelection->AddRecord(related->GetID());
                }
                outCache.push_back(entry);
            }
            rel->Release();
        }
        relations.clear();
    }
    if (inOneToMany) {
        GetOneToManyRelations(relations, inContext);
        for (CDBZqRelation* rel : relations) {
            if (err == VE_OK && inContext->IsRelationAutomatic(rel, false)) {
                CachedRelatedRecord entry;
                entry.fTableNum = sWORD(rel->GetSourceField()->GetOwner()->GetNum());
                err = rel->GetMatchingSelection(inRecord, &entry.fSelection, inContext);
                if (err == VE_OK && entry.fSelection && !entry.fSelection->IsEmpty())
                    entry.fRecord = entry.fSelection->GetTable()->LoadRecord(entry.fSelection->GetRecordID(1), false,
                                                                             inContext, &err);
                outCache.push_back(entry);
            }
            rel->Release();
        }
    }
    return err;
}

// --- Indexes

sLONG8 VDBZqIndexImpl::FindKey(const VValueSingle& inValue, VError* outErr, CDBZqBaseContext* inContext,
                               VValueSingle** outFound, CDBZqSet* inFilter, const VCompareOptions* inOptions)
{
    VDBZqTableImpl* table = fField->GetTableImpl();
    std::unique_ptr<VValueSingle> key(NewFieldValue(fField->GetDef()));
    if (inValue.IsNull())
        key->SetNull(true);
    else {
        key->FromValue(inValue);
        key->SetNull(false);
    }
    std::vector<sLONG8> ids;
    VError err = table->GetBaseImpl()->FindIDs(AsBaseContext(inContext), table->GetDef(), fField->GetDef(), *key, ids);
    if (outErr)
        *outErr = err;
    sLONG8 found = -1;
    for (sLONG8 id : ids)
        if (inFilter == nullptr || inFilter->IsOn(id)) {
            found = id;
            break;
        }
    if (outFound) {
        *outFound = nullptr;
        if (found >= 0) {
            std::vector<std::unique_ptr<VValueSingle>> values;
            if (table->GetBaseImpl()->ReadColumn(AsBaseContext(inContext), table->GetDef(), fField->GetDef(), {found},
                                                 values) == VE_OK)
                *outFound = values[0].release();
        }
    }
    return found;
}

CDBZqSelection* VDBZqIndexImpl::ScanKeys(bool inAscending, CDBZqSet* inFilter, CDBZqBaseContext* inContext,
                                         VError* outErr)
{
    VDBZqTableImpl* table = fField->GetTableImpl();
    VDBZqBaseContextImpl* context = AsBaseContext(inContext);
    std::vector<sLONG8> ids;
    VError err;
    if (context && context->HasPending(table->GetNum())) {
        err = table->GetBaseImpl()->VisibleIDs(context, table->GetDef(), ids);
        CDBZqSortingCriteria* criteria = table->NewSortingCriteria();
        criteria->AddFieldCriterion(fField.Get(), nullptr, inAscending);
        if (err == VE_OK)
            err = SortRecordIDs(table, criteria, context, ids, nullptr);
        criteria->Release();
    } else {
        std::lock_guard<std::recursive_mutex> lock(table->GetBaseImpl()->GetMutex());
        err = table->GetBaseImpl()->CheckData();
        if (err == VE_OK)
            err = table->GetBaseImpl()->GetDataStore()->IDsInKeyOrder(table->GetDef(), fField->GetDef(), inAscending, ids);
    }
    if (inFilter)
        ids.erase(std::remove_if(ids.begin(), ids.end(), [&](sLONG8 id) { return !inFilter->IsOn(id); }), ids.end());
    if (outErr)
        *outErr = err;
    return err == VE_OK ? new VDBZqSelectionImpl(table, std::move(ids)) : nullptr;
}

CDBZqQueryResult* VDBZqIndexImpl::ScanKeys(CDBZqQueryOptions* inOptions, sLONG, bool inAscending,
                                           CDBZqBaseContext* inContext, VError* outErr)
{
    VError err = VE_OK;
    CDBZqSelection* scanned = ScanKeys(inAscending, nullptr, inContext, &err);
    CDBZqQueryResult* result = nullptr;
    if (scanned) {
        std::vector<sLONG8> ids;
        scanned->GetRecordIDs(ids);
        scanned->Release();
        result = QueryResultFromIDs(fField->GetTableImpl(), std::move(ids), inOptions, inContext, err);
    }
    if (outErr)
        *outErr = err;
    return result;
}

// --- Relations

CDBZqField* VDBZqRelationImpl::GetSourceField() const
{
    VDBZqTableImpl* t = fBase->GetTableImpl(GetDef().fSourceTable);
    return t ? t->GetFieldImpl(GetDef().fSourceField) : nullptr;
}

CDBZqField* VDBZqRelationImpl::GetDestinationField() const
{
    VDBZqTableImpl* t = fBase->GetTableImpl(GetDef().fDestTable);
    return t ? t->GetFieldImpl(GetDef().fDestField) : nullptr;
}

void VDBZqRelationImpl::GetName(VString& outName, bool inManyToOne) const
{
    outName = inManyToOne ? GetDef().fNameNto1 : GetDef().fName1toN;
}

VValueBag* VDBZqRelationImpl::RetainExtraProperties() const
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    const VValueBag* extra = GetDef().fBag ? GetDef().fBag->GetUniqueElement(StPackedDictionaryKey("relation_extra")) : nullptr;
    return extra ? extra->Clone() : new VValueBag;
}

VError VDBZqRelationImpl::GetMatchingSelection(CDBZqRecord* inOneRecord, CDBZqSelection** outSelection,
                                               CDBZqBaseContext* inContext)
{
    *outSelection = nullptr;
    VDBZqTableImpl* source = fBase->GetTableImpl(GetDef().fSourceTable);
    if (inOneRecord == nullptr || source == nullptr || inOneRecord->GetTableNum() != GetDef().fDestTable)
        return vThrowError(VE_INVALID_PARAMETER);
    const VValueSingle* key = inOneRecord->GetFieldValue(GetDef().fDestField);
    std::vector<sLONG8> ids;
    VError err = VE_OK;
    if (key && !key->IsNull()) {
        const FieldDef* sourceField = source->GetDef().GetField(GetDef().fSourceField);
        std::unique_ptr<VValueSingle> value(NewFieldValue(*sourceField));
        value->FromValue(*key);
        value->SetNull(false);
        err = fBase->FindIDs(AsBaseContext(inContext), source->GetDef(), *sourceField, *value, ids);
    }
    if (err == VE_OK)
        *outSelection = new VDBZqSelectionImpl(source, std::move(ids));
    return err;
}

VError VDBZqRelationImpl::LoadRelatedRecord(CDBZqRecord* inManyRecord, bool inForWrite, CDBZqRecord** outRecord,
                                            CDBZqBaseContext* inContext)
{
    *outRecord = nullptr;
    VDBZqTableImpl* dest = fBase->GetTableImpl(GetDef().fDestTable);
    if (inManyRecord == nullptr || dest == nullptr || inManyRecord->GetTableNum() != GetDef().fSourceTable)
        return vThrowError(VE_INVALID_PARAMETER);
    const VValueSingle* key = inManyRecord->GetFieldValue(GetDef().fSourceField);
    if (key == nullptr || key->IsNull())
        return VE_OK;
    const FieldDef* destField = dest->GetDef().GetField(GetDef().fDestField);
    std::unique_ptr<VValueSingle> value(NewFieldValue(*destField));
    value->FromValue(*key);
    value->SetNull(false);
    std::vector<sLONG8> ids;
    VError err = fBase->FindIDs(AsBaseContext(inContext), dest->GetDef(), *destField, *value, ids);
    if (err == VE_OK && !ids.empty())
        *outRecord = dest->LoadRecord(ids.front(), inForWrite, inContext, &err);
    return err;
}

}  // namespace dbzq
