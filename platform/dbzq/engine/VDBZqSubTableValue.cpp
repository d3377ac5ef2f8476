// Subtable values: the sub-records of a master record, read through the subtable's relation and saved with the master.
#include "platform/dbzq/engine/VDBZqSubTableValue.h"

#include <algorithm>

#include "platform/dbzq/DBZqErrors.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/streams/VStream.h"

namespace dbzq {

using namespace qov;

VError DeleteSubRecordsOfMaster(VDBZqTableImpl* inMaster, const RowValues* inRow, CDBZqBaseContext* inContext)
{
    VDBZqBaseImpl* base = inMaster->GetBaseImpl();
    VDBZqBaseContextImpl* context = AsBaseContext(inContext);
    const TableDef& masterDef = inMaster->GetDef();
    for (const RelationDef& r : base->GetStructure().GetRelations()) {
        const FieldDef* masterField = masterDef.GetField(r.fDestField);
        if (r.fDestTable != masterDef.fNum || masterField == nullptr || masterField->fType != DBZq_Type_SubTable)
            continue;
        VDBZqTableImpl* sub = base->GetTableImpl(r.fSourceTable);
        const FieldDef* link = sub ? sub->GetDef().GetField(r.fSourceField) : nullptr;
        if (link == nullptr)
            continue;
        std::vector<sLONG8> ids;
        VError err = VE_OK;
        if (inRow) {
            if (size_t(r.fDestField - 1) >= inRow->size() || (*inRow)[size_t(r.fDestField - 1)]->IsNull())
                continue;
            VLong8 key((*inRow)[size_t(r.fDestField - 1)]->GetLong8());
            err = base->FindIDs(context, sub->GetDef(), *link, key, ids);
        } else {
            std::vector<sLONG8> all;
            std::vector<std::unique_ptr<VValueSingle>> keys;
            err = base->VisibleIDs(context, sub->GetDef(), all);
            if (err == VE_OK)
                err = base->ReadColumn(context, sub->GetDef(), *link, all, keys);
            for (size_t i = 0; i < keys.size() && err == VE_OK; ++i)
                if (!keys[i]->IsNull())
                    ids.push_back(all[i]);
        }
        for (size_t i = 0; i < ids.size() && err == VE_OK; ++i) {
            err = sub->DeleteRecord(ids[i], inContext);
            if (err == VE_DBZQ_RECORD_NOT_FOUND)
                err = VE_OK;
        }
        if (err != VE_OK)
            return err;
    }
    return VE_OK;
}

VDBZqSubTableValue::VDBZqSubTableValue(VDBZqRecordImpl* inMaster, sLONG inField) : fMaster(inMaster), fField(inField)
{
    // The sub-records' table is the one whose field points at the subtable field.
    VDBZqTableImpl* master = inMaster->GetTableImpl();
    VDBZqBaseImpl* base = master->GetBaseImpl();
    for (const RelationDef& r : base->GetStructure().GetRelations()) {
        if (r.fDestTable != master->GetNum() || r.fDestField != inField)
            continue;
        VDBZqTableImpl* sub = base->GetTableImpl(r.fSourceTable);
        if (sub && sub->GetDef().GetField(r.fSourceField)) {
            fSubTable = RetainRefCountable(sub);
            fLinkField = r.fSourceField;
            break;
        }
    }
}

std::unique_ptr<VDBZqSubTableValue> VDBZqSubTableValue::NewPushedCopy(VDBZqRecordImpl* inMaster,
                                                                      const VDBZqSubTableValue& inPushed,
                                                                      VError& outErr)
{
    auto copy = std::make_unique<VDBZqSubTableValue>(inMaster, inPushed.fField);
    copy->fLoaded = inPushed.fLoaded;
    copy->fChanged = inPushed.fChanged;
    copy->fSelection = inPushed.fSelection;
    copy->fDeleted = inPushed.fDeleted;
    copy->fNextSubRecordID = inPushed.fNextSubRecordID;
    copy->fRecords.reserve(inPushed.fRecords.size());
    outErr = VE_OK;
    for (const auto& r : inPushed.fRecords) {
        CDBZqRecord* pushed = r->PushCopy(&outErr);
        if (pushed == nullptr)
            return nullptr;
        copy->fRecords.emplace_back(static_cast<VDBZqRecordImpl*>(pushed), VRefPtr<VDBZqRecordImpl>::AdoptTag{});
    }
    return copy;
}

VDBZqSubTableValue::~VDBZqSubTableValue()
{
    fRecords.clear();
    ReleaseRefCountable(&fSubTable);
}

sLONG8 VDBZqSubTableValue::_GetKey() const
{
    const RowValues& row = fMaster->GetRow();
    if (size_t(fField - 1) >= row.size() || row[size_t(fField - 1)]->IsNull())
        return 0;
    return row[size_t(fField - 1)]->GetLong8();
}

VError VDBZqSubTableValue::_Load()
{
    if (fLoaded)
        return VE_OK;
    if (fSubTable == nullptr)
        return vThrowError(VE_DBZQ_NO_SUBTABLE);
    std::vector<sLONG8> ids;
    sLONG8 key = _GetKey();
    CDBZqBaseContext* context = fMaster->GetContext();
    if (key != 0) {
        const TableDef& def = fSubTable->GetDef();
        VLong8 value(key);
        if (VError err = fSubTable->GetBaseImpl()->FindIDs(AsBaseContext(context), def, *def.GetField(fLinkField),
                                                            value, ids);
            err != VE_OK)
            return err;
        std::sort(ids.begin(), ids.end());
    }
    std::vector<VRefPtr<VDBZqRecordImpl>> records;
    for (sLONG8 id : ids) {
        VError err = VE_OK;
        CDBZqRecord* record = fSubTable->LoadRecord(id, !fMaster->IsReadOnly(), context, &err);
        if (record == nullptr)
            return err;
        records.emplace_back(static_cast<VDBZqRecordImpl*>(record), VRefPtr<VDBZqRecordImpl>::AdoptTag{});
        records.back()->SetSubRecordID(fNextSubRecordID++);
    }
    fRecords = std::move(records);
    fSelection.resize(fRecords.size());
    for (size_t i = 0; i < fSelection.size(); ++i)
        fSelection[i] = sLONG(i + 1);
    fLoaded = true;
    return VE_OK;
}

VError VDBZqSubTableValue::_CheckWritable() const
{
    return fMaster->IsReadOnly() ? vThrowError(VE_DBZQ_RECORD_READ_ONLY) : VE_OK;
}

sLONG VDBZqSubTableValue::_Index(sLONG inPosition, bool inSelection) const
{
    if (inSelection)
        return (inPosition >= 1 && inPosition <= sLONG(fSelection.size())) ? fSelection[size_t(inPosition - 1)] - 1 : -1;
    return (inPosition >= 1 && inPosition <= sLONG(fRecords.size())) ? inPosition - 1 : -1;
}

sLONG VDBZqSubTableValue::CountSubRecords(CDBZqBaseContext*, bool inSelectedOnly)
{
    if (_Load() != VE_OK)
        return 0;
    return sLONG(inSelectedOnly ? fSelection.size() : fRecords.size());
}

CDBZqRecord* VDBZqSubTableValue::LoadSubRecord(sLONG inPosition, VError* outErr, CDBZqBaseContext*, bool inSelection)
{
    VError err = _Load();
    sLONG index = -1;
    if (err == VE_OK) {
        index = _Index(inPosition, inSelection);
        if (index < 0)
            err = vThrowError(VE_DBZQ_RECORD_NOT_FOUND);
    }
    if (outErr)
        *outErr = err;
    return err == VE_OK ? RetainRefCountable(fRecords[size_t(index)].Get()) : nullptr;
}

CDBZqRecord* VDBZqSubTableValue::AddNewSubRecord(VError* outErr, CDBZqBaseContext*, bool inAddToSelection)
{
    VError err = _Load();
    if (err == VE_OK)
        err = _CheckWritable();
    CDBZqRecord* record = nullptr;
    if (err == VE_OK)
        record = fSubTable->NewRecord(&err, fMaster->GetContext());
    if (record) {
        auto* impl = static_cast<VDBZqRecordImpl*>(record);
        impl->SetSubRecordID(fNextSubRecordID++);
        fRecords.emplace_back(impl);
        if (inAddToSelection)
            fSelection.push_back(sLONG(fRecords.size()));
        fChanged = true;
        fMaster->Touch(fField);
    }
    if (outErr)
        *outErr = err;
    return record;
}

VError VDBZqSubTableValue::DeleteSubRecord(sLONG inPosition, CDBZqBaseContext*, bool inSelection)
{
    VError err = _Load();
    if (err == VE_OK)
        err = _CheckWritable();
    if (err != VE_OK)
        return err;
    sLONG index = _Index(inPosition, inSelection);
    if (index < 0)
        return vThrowError(VE_DBZQ_RECORD_NOT_FOUND);
    VDBZqRecordImpl* record = fRecords[size_t(index)].Get();
    if (record->IsReadOnly())
        return vThrowError(VE_DBZQ_RECORD_LOCKED);
    if (!record->IsNew())
        fDeleted.push_back(record->GetID());
    fRecords.erase(fRecords.begin() + index);
    // The selection loses the sub-record; later ones move down by one.
    const sLONG removed = index + 1;
    std::vector<sLONG> selection;
    selection.reserve(fSelection.size());
    for (sLONG p : fSelection)
        if (p != removed)
            selection.push_back(p > removed ? p - 1 : p);
    fSelection.swap(selection);
    fChanged = true;
    fMaster->Touch(fField);
    return VE_OK;
}

VError VDBZqSubTableValue::SortSubRecords(CDBZqSortingCriteria* inCriteria, CDBZqBaseContext*)
{
    if (VError err = _Load(); err != VE_OK)
        return err;
    std::vector<CDBZqRecord*> records;
    records.reserve(fSelection.size());
    for (sLONG p : fSelection)
        records.push_back(fRecords[size_t(p - 1)].Get());
    std::vector<size_t> order;
    if (VError err = SortRecordsInMemory(fSubTable, inCriteria, AsBaseContext(fMaster->GetContext()), records, order);
        err != VE_OK)
        return err;
    std::vector<sLONG> selection;
    selection.reserve(order.size());
    for (size_t i : order)
        selection.push_back(fSelection[i]);
    fSelection.swap(selection);
    return VE_OK;
}

VError VDBZqSubTableValue::SelectAllSubRecords(CDBZqBaseContext*)
{
    if (VError err = _Load(); err != VE_OK)
        return err;
    fSelection.resize(fRecords.size());
    for (size_t i = 0; i < fSelection.size(); ++i)
        fSelection[i] = sLONG(i + 1);
    return VE_OK;
}

VError VDBZqSubTableValue::SetSubSelection(CDBZqBaseContext*, const std::vector<sLONG>& inPositions)
{
    if (VError err = _Load(); err != VE_OK)
        return err;
    for (sLONG p : inPositions)
        if (p < 1 || p > sLONG(fRecords.size()))
            return vThrowError(VE_DBZQ_RECORD_NOT_FOUND);
    fSelection = inPositions;
    return VE_OK;
}

void VDBZqSubTableValue::GetString(VString& outString) const
{
    sLONG8 key = _GetKey();
    outString.Clear();
    if (key != 0)
        outString.FromLong8(key);
}

VValueSingle* VDBZqSubTableValue::Clone() const
{
    sLONG8 key = _GetKey();
    auto* copy = new VLong8(key);
    if (key == 0)
        copy->SetNull(true);
    return copy;
}

VError VDBZqSubTableValue::ReadFromStream(VStream* ioStream, sLONG)
{
    // A subtable value is not assigned from outside: the key is read and dropped.
    ioStream->GetLong8();
    return ioStream->GetError();
}

VError VDBZqSubTableValue::WriteToStream(VStream* ioStream, sLONG) const
{
    ioStream->PutLong8(_GetKey());
    return ioStream->GetError();
}

bool VDBZqSubTableValue::HasChanges() const
{
    if (fChanged)
        return true;
    for (const auto& r : fRecords)
        if (r->IsNew() || r->IsModified())
            return true;
    return false;
}

void VDBZqSubTableValue::PrepareKey(sLONG8 inMasterID)
{
    if (_GetKey() != 0 || fRecords.empty())
        return;
    VValueSingle* key = fMaster->GetRow()[size_t(fField - 1)].get();
    key->FromLong8(inMasterID);
    key->SetNull(false);
}

VError VDBZqSubTableValue::SaveChanges()
{
    if (!fLoaded)
        return VE_OK;
    for (size_t i = 0; i < fDeleted.size(); ++i) {
        if (VError err = fSubTable->DeleteRecord(fDeleted[i], fMaster->GetContext());
            err != VE_OK && err != VE_DBZQ_RECORD_NOT_FOUND) {
            fDeleted.erase(fDeleted.begin(), fDeleted.begin() + sLONG8(i));
            return err;
        }
    }
    fDeleted.clear();
    VLong8 key(_GetKey());
    for (const auto& r : fRecords) {
        if (r->IsReadOnly())
            continue;
        VValueSingle* link = r->GetFieldValue(fLinkField, nullptr);
        if (link && (link->IsNull() || link->GetLong8() != key.GetLong8()))
            r->SetFieldValue(fLinkField, key);
        if (r->IsNew() || r->IsModified())
            if (VError err = r->Save(0); err != VE_OK)
                return err;
    }
    fChanged = false;
    return VE_OK;
}

VError VDBZqSubTableValue::CopyInto(VDBZqSubTableValue& ioTarget)
{
    if (VError err = _Load(); err != VE_OK)
        return err;
    if (VError err = ioTarget._Load(); err != VE_OK)
        return err;
    for (const auto& r : fRecords) {
        VError err = VE_OK;
        CDBZqRecord* copy = r->Clone(&err);
        if (copy == nullptr)
            return err;
        auto* impl = static_cast<VDBZqRecordImpl*>(copy);
        impl->SetSubRecordID(ioTarget.fNextSubRecordID++);
        ioTarget.fRecords.emplace_back(impl, VRefPtr<VDBZqRecordImpl>::AdoptTag{});
        ioTarget.fSelection.push_back(sLONG(ioTarget.fRecords.size()));
        ioTarget.fChanged = true;
    }
    return VE_OK;
}

}  // namespace dbzq
