// Engine records: values owned by the record, modification flags and stamps, save with its checks, locks.
#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/dbzq/engine/VDBZqSubTableValue.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/streams/VStream.h"

#include <utility>

namespace dbzq {

using namespace qov;

VDBZqRecordImpl* AsRecord(CDBZqRecord* inRecord) { return dynamic_cast<VDBZqRecordImpl*>(inRecord); }

VDBZqRecordImpl::VDBZqRecordImpl(VDBZqTableImpl* inTable, VDBZqBaseContextImpl* inContext, sLONG8 inID, bool inReadOnly,
                                 bool inLocked)
    : fTable(RetainRefCountable(inTable)),
      fContext(RetainRefCountable(inContext)),
      fID(inID),
      fReadOnly(inReadOnly),
      fLocked(inLocked)
{
    MakeEmptyRow(inTable->GetDef(), fRow);
    fFieldStamps.assign(fRow.size(), 0);
    fModified.assign(fRow.size(), false);
}

VDBZqRecordImpl::VDBZqRecordImpl(VDBZqTableImpl* inTable, VDBZqBaseContextImpl* inContext, sLONG8 inID, bool inReadOnly,
                                 bool inLocked, RowValues&& ioRow, sLONG8 inStamp)
    : fTable(RetainRefCountable(inTable)),
      fContext(RetainRefCountable(inContext)),
      fID(inID),
      fStamp(inStamp),
      fReadOnly(inReadOnly),
      fLocked(inLocked),
      fRow(std::move(ioRow))
{
    fFieldStamps.assign(fRow.size(), 0);
    fModified.assign(fRow.size(), false);
}

VDBZqRecordImpl::~VDBZqRecordImpl()
{
    _EndHolds();
    ReleaseRefCountable(&fTable);
}

void VDBZqRecordImpl::_EndHolds()
{
    fSubTables.clear();
    if (fPrivateLock) {
        fContext->RemovePrivateRecord(this);
        fPrivateLock = false;
    }
    if (fLocked) {
        fTable->GetBaseImpl()->UnlockRecord(fTable->GetNum(), fID, fContext);
        fLocked = false;
    }
    ReleaseRefCountable(&fContext);
}

void VDBZqRecordImpl::DoOnRefCountZero()
{
    _EndHolds();
    TrimRowForReuse(fRow);
    VDBZqTableImpl* table = std::exchange(fTable, nullptr);
    if (!table->KeepSpareRecord(this)) {
        fTable = table;
        delete this;
        return;
    }
    // The record may already be another thread's: only the table is ours to let go of (its
    // destructor deletes the spare records).
    table->Release();
}

void VDBZqRecordImpl::_Renew(VDBZqTableImpl* inTable, VDBZqBaseContextImpl* inContext, sLONG8 inID, bool inReadOnly,
                             bool inLocked, sLONG8 inStamp)
{
    fTable = RetainRefCountable(inTable);
    fContext = RetainRefCountable(inContext);
    fID = inID;
    fStamp = inStamp;
    fSequence = 0;
    fReadOnly = inReadOnly;
    fLocked = inLocked;
    fDetached = false;
    fPrivateLock = false;
    fPrivatePrev = fPrivateNext = nullptr;
    fSubRecordID = -1;
    fReservedID = -1;
    fFieldStamps.assign(fRow.size(), 0);
    fModified.assign(fRow.size(), false);
    Retain();   // from the count of zero it was released at
}

void VDBZqRecordImpl::SetLoaded(RowValues&& ioRow, sLONG8 inStamp)
{
    fRow = std::move(ioRow);
    fStamp = inStamp;
    fSubTables.clear();   // read again from the new row's key when asked
    fFieldStamps.assign(fRow.size(), 0);
    fModified.assign(fRow.size(), false);
}

bool VDBZqRecordImpl::IsModified() const
{
    for (bool m : fModified)
        if (m)
            return true;
    for (const auto& [num, value] : fSubTables)
        if (value->HasChanges())
            return true;
    return false;
}

VDBZqSubTableValue* VDBZqRecordImpl::_GetSubTableValue(sLONG inFieldNum)
{
    for (const auto& [num, value] : fSubTables)
        if (num == inFieldNum)
            return value.get();
    fSubTables.emplace_back(inFieldNum, std::make_unique<VDBZqSubTableValue>(this, inFieldNum));
    return fSubTables.back().second.get();
}

bool VDBZqRecordImpl::IsFieldModified(sLONG inFieldNum) const
{
    return inFieldNum >= 1 && inFieldNum <= sLONG(fModified.size()) && fModified[size_t(inFieldNum - 1)];
}

void VDBZqRecordImpl::Touch(sLONG inFieldNum)
{
    if (inFieldNum < 1 || inFieldNum > sLONG(fModified.size()))
        return;
    fModified[size_t(inFieldNum - 1)] = true;
    ++fFieldStamps[size_t(inFieldNum - 1)];
}

VValueSingle* VDBZqRecordImpl::GetFieldValue(sLONG inFieldNum, VError* outErr)
{
    const TableDef& def = fTable->GetDef();
    if (def.GetField(inFieldNum) == nullptr || size_t(inFieldNum - 1) >= fRow.size()) {
        VError err = vThrowError(VE_DBZQ_UNKNOWN_FIELD);
        if (outErr)
            *outErr = err;
        return nullptr;
    }
    if (outErr)
        *outErr = VE_OK;
    // A subtable field answers its sub-records; the row keeps the key they are linked by.
    if (def.fFields[size_t(inFieldNum - 1)].fType == DBZq_Type_SubTable)
        return _GetSubTableValue(inFieldNum);
    return fRow[size_t(inFieldNum - 1)].get();
}

VError VDBZqRecordImpl::SetFieldValue(sLONG inFieldNum, const VValueSingle& inValue)
{
    VError err;
    VValueSingle* value = GetFieldValue(inFieldNum, &err);
    if (value == nullptr)
        return err;
    if (value->GetValueKind() == kDBZq_SubTableValueKind)
        return vThrowError(VE_DBZQ_WRONG_FIELD_KIND);
    if (inValue.IsNull()) {
        value->SetNull(true);
    } else {
        value->FromValue(inValue);
        value->SetNull(false);
    }
    Touch(inFieldNum);
    return VE_OK;
}

VError VDBZqRecordImpl::SetNull(sLONG inFieldNum)
{
    VError err;
    VValueSingle* value = GetFieldValue(inFieldNum, &err);
    if (value == nullptr)
        return err;
    if (value->GetValueKind() == kDBZq_SubTableValueKind)
        return vThrowError(VE_DBZQ_WRONG_FIELD_KIND);
    value->SetNull(true);
    Touch(inFieldNum);
    return VE_OK;
}

VValueSingle* VDBZqRecordImpl::GetFieldOldValue(sLONG inFieldNum, VError* outErr)
{
    VError err = VE_OK;
    VValueSingle* current = GetFieldValue(inFieldNum, &err);
    VValueSingle* old = nullptr;
    if (current && current->GetValueKind() == kDBZq_SubTableValueKind)
        err = vThrowError(VE_DBZQ_WRONG_FIELD_KIND);
    else if (current && !IsFieldModified(inFieldNum)) {
        old = current->Clone();
    } else if (current) {
        // Changed since: the row as this context last read or wrote it is the one it loaded (a
        // record held for writing cannot have been saved by anyone else in between). Read it
        // again rather than keep a copy of every record's values for the few that are asked.
        const TableDef& def = fTable->GetDef();
        RowValues row;
        sLONG8 stamp = 0;
        bool found = false;
        if (!IsNew() && fTable->GetBaseImpl()->HasDataFile())
            err = fTable->GetBaseImpl()->ReadRow(fContext, def, fID, row, stamp, found);
        if (err == VE_OK && found) {
            FitRow(def, row);
            old = row[size_t(inFieldNum - 1)].release();
        } else if (err == VE_OK) {
            old = NewFieldValue(def.fFields[size_t(inFieldNum - 1)]);   // a null value of the field's kind
        }
    }
    if (outErr)
        *outErr = err;
    return old;
}

bool VDBZqRecordImpl::IsNull(sLONG inFieldNum)
{
    VValueSingle* value = GetFieldValue(inFieldNum, nullptr);
    return value == nullptr || value->IsNull();
}

sLONG VDBZqRecordImpl::GetFieldStamp(sLONG inFieldNum) const
{
    if (inFieldNum < 1 || inFieldNum > sLONG(fFieldStamps.size()))
        return 0;
    return fFieldStamps[size_t(inFieldNum - 1)];
}

void VDBZqRecordImpl::PublishLock()
{
    if (!fPrivateLock)
        return;
    fContext->RemovePrivateRecord(this);
    fPrivateLock = false;
    fLocked = fTable->GetBaseImpl()->LockRecord(fTable->GetNum(), fID, fContext);
}

VError VDBZqRecordImpl::Save(sLONG inFlags)
{
    if (fReadOnly || fDetached)
        return vThrowError(VE_DBZQ_RECORD_READ_ONLY);
    // Saved outside the transaction that created it (paused), the record becomes visible.
    if (fPrivateLock && !fContext->InTransaction())
        PublishLock();
    bool isNew = IsNew();
    if (!isNew && !IsModified())
        return VE_OK;
    VDBZqBaseImpl* base = fTable->GetBaseImpl();
    if (VError err = base->CheckData(); err != VE_OK)
        return err;
    const TableDef& def = fTable->GetDef();
    FitRow(def, fRow);
    // Checks a store would only make at commit time: the user gets them when saving.
    for (const FieldDef& f : def.fFields) {
        if (f.fDeleted)
            continue;
        VValueSingle* value = fRow[size_t(f.fNum - 1)].get();
        if (isNew && f.fAutoSequence && value->IsNull()) {
            value->FromLong8(fSequence);
            value->SetNull(false);
        }
        if ((f.fNeverNull || f.fNotNull) && value->IsNull()) {
            VString name(f.fName);
            return vThrowError(VE_DBZQ_NULL_NOT_ALLOWED, name);
        }
        if (f.fUnique && !value->IsNull()) {
            std::vector<sLONG8> ids;
            if (VError err = base->FindIDs(fContext, def, f, *value, ids); err != VE_OK)
                return err;
            for (sLONG8 id : ids)
                if (id != fID)
                    return vThrowError(VE_DBZQ_DUPLICATED_KEY, f.fName);
        }
    }
    DBZqTriggerManager* triggers = base->GetTriggerManager();
    DBZq_TriggerType type = isNew ? DBZq_Trigger_SaveNew : DBZq_Trigger_SaveExisting;
    if (triggers && triggers->IsTriggerExisting(type, fTable->GetNum()) &&
        triggers->CallTrigger(type, this, fContext) != VE_OK)
        return vThrowError(VE_DBZQ_TRIGGER_REFUSED);
    sLONG8 id = !isNew ? fID : fReservedID > 0 ? fReservedID : base->AllocateID(fTable->GetNum());
    for (const auto& [num, value] : fSubTables)
        value->PrepareKey(id);
    VError err = base->WriteRow(fContext, def, id, fRow, fStamp + 1, isNew, isNew ? fSequence : 0);
    if (err != VE_OK)
        return err;
    ++fStamp;
    if (isNew) {
        fID = id;
        // A record just created is the creator's: it stays locked while the record lives.
        if (fContext && fContext->InTransaction()) {
            fPrivateLock = true;
            fContext->AddPrivateRecord(this);
        } else {
            fLocked = base->LockRecord(fTable->GetNum(), fID, fContext);
        }
    }
    // Until the transaction ends, its records stay locked; a private one needs no more.
    if (fContext && fContext->InTransaction() && !fPrivateLock)
        fContext->KeepLockUntilEnd(fTable->GetNum(), fID);
    fModified.assign(fRow.size(), false);
    // The sub-records go with their master.
    for (const auto& [num, value] : fSubTables)
        if (VError subErr = value->SaveChanges(); subErr != VE_OK)
            return subErr;
    return VE_OK;
}

VError VDBZqRecordImpl::ReserveRecordNumber()
{
    if (!IsNew() || fReadOnly || fDetached)
        return vThrowError(VE_DBZQ_RECORD_READ_ONLY);
    if (fReservedID > 0)
        return VE_OK;
    VDBZqBaseImpl* base = fTable->GetBaseImpl();
    if (VError err = base->CheckData(); err != VE_OK)
        return err;
    fReservedID = base->AllocateID(fTable->GetNum());
    return VE_OK;
}

VError VDBZqRecordImpl::ReadyForReuse()
{
    if (fReadOnly || fDetached)
        return vThrowError(VE_DBZQ_RECORD_READ_ONLY);
    // A sub-record belongs to its master's list: made new again, the master would save it twice.
    if (fSubRecordID >= 0)
        return vThrowError(VE_INVALID_PARAMETER);
    VDBZqBaseImpl* base = fTable->GetBaseImpl();
    if (VError err = base->CheckData(); err != VE_OK)
        return err;
    // The record saved before stays as it was saved; only this object's hold on it ends. A pushed
    // copy keeps its own share of the lock.
    if (fPrivateLock) {
        fContext->RemovePrivateRecord(this);
        fPrivateLock = false;
    }
    if (fLocked) {
        base->UnlockRecord(fTable->GetNum(), fID, fContext);
        fLocked = false;
    }
    fSubTables.clear();
    fID = kDBZq_NewRecordID;
    fReservedID = -1;
    fStamp = 0;
    fSequence = base->TakeSequenceNumber(fTable->GetNum());
    MakeEmptyRow(fTable->GetDef(), fRow);
    fFieldStamps.resize(fRow.size(), 0);
    for (sLONG& stamp : fFieldStamps)
        ++stamp;
    fModified.assign(fRow.size(), false);
    return VE_OK;
}

CDBZqRecord* VDBZqRecordImpl::Clone(VError* outErr) const
{
    auto* copy = static_cast<VDBZqRecordImpl*>(fTable->NewRecord(outErr, fContext));
    if (copy == nullptr)
        return nullptr;
    CopyRow(fRow, copy->fRow);
    for (size_t i = 0; i < copy->fRow.size(); ++i)
        copy->Touch(sLONG(i + 1));
    // The copy gets copies of the sub-records under a key of its own, never the original's.
    const TableDef& def = fTable->GetDef();
    for (const FieldDef& f : def.fFields) {
        if (f.fDeleted || f.fType != DBZq_Type_SubTable || size_t(f.fNum - 1) >= copy->fRow.size())
            continue;
        copy->fRow[size_t(f.fNum - 1)]->SetNull(true);
        auto* self = const_cast<VDBZqRecordImpl*>(this);
        VError err = self->_GetSubTableValue(f.fNum)->CopyInto(*copy->_GetSubTableValue(f.fNum));
        if (err != VE_OK && err != VE_DBZQ_NO_SUBTABLE) {
            if (outErr)
                *outErr = err;
            copy->Release();
            return nullptr;
        }
    }
    return copy;
}

CDBZqRecord* VDBZqRecordImpl::PushCopy(VError* outErr)
{
    // The copy takes its own share of the lock, so that the record stays locked while either lives.
    bool locked = fLocked && fTable->GetBaseImpl()->LockRecord(fTable->GetNum(), fID, fContext);
    auto* copy = new VDBZqRecordImpl(fTable, fContext, fID, fReadOnly, locked);
    copy->fReservedID = fReservedID;
    if (fPrivateLock) {
        copy->fPrivateLock = true;
        fContext->AddPrivateRecord(copy);
    }
    CopyRow(fRow, copy->fRow);
    copy->fStamp = fStamp;
    copy->fSequence = fSequence;
    copy->fModified = fModified;
    copy->fFieldStamps = fFieldStamps;
    copy->fSubRecordID = fSubRecordID;
    // The copy keeps the sub-records as they are now, changes not saved included: popped, it must
    // not read them again from the file, where they may have changed since. Sub-records not read
    // yet are read now, so that the copy holds them as they were at the push.
    const TableDef& def = fTable->GetDef();
    for (const FieldDef& f : def.fFields) {
        if (f.fDeleted || f.fType != DBZq_Type_SubTable || size_t(f.fNum - 1) >= fRow.size())
            continue;
        VDBZqSubTableValue* value = _GetSubTableValue(f.fNum);
        if (!value->HasSubTable())
            continue;
        VError err = value->LoadSubRecords();
        std::unique_ptr<VDBZqSubTableValue> pushed;
        if (err == VE_OK)
            pushed = VDBZqSubTableValue::NewPushedCopy(copy, *value, err);
        if (pushed == nullptr) {
            copy->Release();
            if (outErr)
                *outErr = err;
            return nullptr;
        }
        copy->fSubTables.emplace_back(f.fNum, std::move(pushed));
    }
    if (outErr)
        *outErr = VE_OK;
    return copy;
}

void VDBZqRecordImpl::Detach(sLONG inFlags)
{
    fDetached = true;
    if (fPrivateLock) {
        fContext->RemovePrivateRecord(this);
        fPrivateLock = false;
    }
    if (fLocked) {
        fTable->GetBaseImpl()->UnlockRecord(fTable->GetNum(), fID, fContext);
        fLocked = false;
    }
}

VError VDBZqRecordImpl::WriteToStream(VStream& ioStream) const
{
    ioStream.PutLong(fTable->GetNum());
    ioStream.PutLong8(fID);
    ioStream.PutLong8(fStamp);
    ioStream.PutLong(sLONG(fRow.size()));
    for (const auto& value : fRow) {
        ioStream.PutBoolean(value->IsNull());
        if (!value->IsNull())
            ioStream.PutValue(*value, true);
    }
    return ioStream.GetError();
}

}  // namespace dbzq
