// Selections: ordered record numbers with their operations, and the base's relate and stream operations.
#include <algorithm>
#include <numeric>

#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/streams/VStream.h"

namespace dbzq {

using namespace qov;

/*
** Stream form of a selection: u32 magic 'zsel', i32 table number, i64 count N, then N i64 record
** numbers, in the stream's byte order.
*/
constexpr uLONG kSelectionStreamMagic = 'zsel';

VDBZqSelectionImpl::VDBZqSelectionImpl(VDBZqTableImpl* inTable, std::vector<sLONG8>&& inIDs)
    : fTable(RetainRefCountable(inTable)), fIDs(std::move(inIDs))
{
}

VDBZqSelectionImpl::~VDBZqSelectionImpl() { ReleaseRefCountable(&fTable); }

sLONG8 VDBZqSelectionImpl::GetRecordID(sLONG8 inPosition) const
{
    return inPosition >= 1 && inPosition <= sLONG8(fIDs.size()) ? fIDs[size_t(inPosition - 1)] : -1;
}

sLONG8 VDBZqSelectionImpl::FindRecordPos(sLONG8 inID) const
{
    auto it = std::find(fIDs.begin(), fIDs.end(), inID);
    return it == fIDs.end() ? 0 : sLONG8(it - fIDs.begin()) + 1;
}

CDBZqRecord* VDBZqSelectionImpl::LoadRecordAtPos(sLONG8 inPosition, bool inForWrite, CDBZqBaseContext* inContext,
                                                 VError* outErr)
{
    sLONG8 id = GetRecordID(inPosition);
    if (id < 0) {
        VError err = vThrowError(VE_DBZQ_RECORD_NOT_FOUND);
        if (outErr)
            *outErr = err;
        return nullptr;
    }
    return fTable->LoadRecord(id, inForWrite, inContext, outErr);
}

VError VDBZqSelectionImpl::AddRecord(sLONG8 inID, bool inAtEnd, CDBZqBaseContext* inContext)
{
    if (inID < 0)
        return vThrowError(VE_INVALID_PARAMETER);
    if (FindRecordPos(inID) != 0)
        return VE_OK;
    if (inAtEnd)
        fIDs.push_back(inID);
    else
        fIDs.insert(fIDs.begin(), inID);
    Changed();
    return VE_OK;
}

VError VDBZqSelectionImpl::RemoveRecordAtPos(sLONG8 inPosition)
{
    if (inPosition < 1 || inPosition > sLONG8(fIDs.size()))
        return vThrowError(VE_INVALID_PARAMETER);
    fIDs.erase(fIDs.begin() + (inPosition - 1));
    Changed();
    return VE_OK;
}

VError VDBZqSelectionImpl::RemoveSet(CDBZqSet* inSet)
{
    if (inSet == nullptr)
        return VE_OK;
    if (inSet->GetTableNum() != fTable->GetNum())
        return vThrowError(VE_DBZQ_NOT_SAME_TABLE);
    fIDs.erase(std::remove_if(fIDs.begin(), fIDs.end(), [&](sLONG8 id) { return inSet->IsOn(id); }), fIDs.end());
    Changed();
    return VE_OK;
}

VError VDBZqSelectionImpl::ReplaceBySingleRecord(sLONG8 inID)
{
    fIDs.assign(1, inID);
    Changed();
    return VE_OK;
}

VError VDBZqSelectionImpl::ReduceSelection(sLONG8 inCount)
{
    if (inCount >= 0 && inCount < sLONG8(fIDs.size())) {
        fIDs.resize(size_t(inCount));
        Changed();
    }
    return VE_OK;
}

CDBZqSet* VDBZqSelectionImpl::ConvertToSet(VError* outErr) const
{
    CDBZqSet* set = fTable->NewSet();
    for (sLONG8 id : fIDs)
        set->Set(id, true);
    if (outErr)
        *outErr = VE_OK;
    return set;
}

VError VDBZqSelectionImpl::SortSelection(CDBZqSortingCriteria* inCriteria, CDBZqBaseContext* inContext,
                                         IDBZq_Progress* inProgress)
{
    VError err = SortRecordIDs(fTable, inCriteria, AsBaseContext(inContext), fIDs, inProgress);
    bool whole = fWholeTableStamp == fStamp;
    Changed();
    if (whole && err == VE_OK)
        fWholeTableStamp = fStamp;
    return err;
}

VError VDBZqSelectionImpl::DeleteRecords(CDBZqBaseContext* inContext, CDBZqSet* outNotDeleted, IDBZq_Progress* inProgress)
{
    std::vector<sLONG8> kept;
    VError result = VE_OK;
    if (inProgress)
        inProgress->BeginSession(sLONG8(fIDs.size()), VString());
    for (size_t i = 0; i < fIDs.size(); ++i) {
        if (inProgress && inProgress->Progress(sLONG8(i))) {
            kept.insert(kept.end(), fIDs.begin() + sLONG8(i), fIDs.end());
            result = vThrowError(VE_DBZQ_INTERRUPTED);
            break;
        }
        VError err = fTable->DeleteRecord(fIDs[i], inContext);
        if (err == VE_OK)
            continue;
        kept.push_back(fIDs[i]);
        if (outNotDeleted)
            outNotDeleted->Set(fIDs[i], true);
        // Locked records and refusals are reported through the set; other failures end the run.
        if (err != VE_DBZQ_RECORD_LOCKED && err != VE_DBZQ_TRIGGER_REFUSED && err != VE_DBZQ_RECORD_NOT_FOUND) {
            kept.insert(kept.end(), fIDs.begin() + sLONG8(i) + 1, fIDs.end());
            result = err;
            break;
        }
        result = err;
    }
    if (inProgress)
        inProgress->EndSession();
    fIDs.swap(kept);
    Changed();
    return result;
}

VError VDBZqSelectionImpl::FillArrays(DBZqCollectionManager* ioCollection, CDBZqBaseContext* inContext, sLONG8 inFrom,
                                      sLONG8 inTo, IDBZq_Progress* inProgress)
{
    if (ioCollection == nullptr)
        return vThrowError(VE_INVALID_PARAMETER);
    sLONG8 from = inFrom < 1 ? 1 : inFrom;
    sLONG8 to = (inTo < 1 || inTo > sLONG8(fIDs.size())) ? sLONG8(fIDs.size()) : inTo;
    std::vector<sLONG8> ids;
    if (from <= to)
        ids.assign(fIDs.begin() + (from - 1), fIDs.begin() + to);
    VError err = ioCollection->SetCollectionSize(sLONG(ids.size()), true);
    VDBZqBaseImpl* base = fTable->GetBaseImpl();
    for (sLONG c = 1; c <= ioCollection->GetNumberOfColumns() && err == VE_OK; ++c) {
        CDBZqField* ref = ioCollection->GetColumnRef(c);
        if (ref == nullptr) {
            // A column without a field stands for the table itself: it receives the record numbers.
            for (size_t i = 0; i < ids.size() && err == VE_OK; ++i)
                err = ioCollection->SetNthElement(sLONG(i + 1), c, VLong(sLONG(ids[i])));
            continue;
        }
        VDBZqFieldImpl* field = AsField(ref);
        if (field == nullptr || field->GetTableImpl() != fTable)
            continue;
        std::vector<std::unique_ptr<VValueSingle>> values;
        err = base->ReadColumn(AsBaseContext(inContext), fTable->GetDef(), field->GetDef(), ids, values);
        for (size_t i = 0; i < values.size() && err == VE_OK; ++i) {
            if (inProgress && inProgress->Progress(sLONG8(i)))
                err = vThrowError(VE_DBZQ_INTERRUPTED);
            else
                err = ioCollection->SetNthElement(sLONG(i + 1), c, *values[i]);
        }
    }
    return err;
}

VError VDBZqSelectionImpl::FillFromArrays(DBZqCollectionManager* inCollection, CDBZqBaseContext* inContext,
                                          bool inAddMissing, CDBZqSet* outLocked, IDBZq_Progress* inProgress)
{
    if (inCollection == nullptr)
        return vThrowError(VE_INVALID_PARAMETER);
    sLONG rows = inCollection->GetCollectionSize();
    VError err = VE_OK;
    for (sLONG i = 1; i <= rows && err == VE_OK; ++i) {
        if (inProgress && inProgress->Progress(i)) {
            err = vThrowError(VE_DBZQ_INTERRUPTED);
            break;
        }
        CDBZqRecord* record = nullptr;
        bool isNew = false;
        if (i <= sLONG(fIDs.size()))
            record = fTable->LoadRecord(fIDs[size_t(i - 1)], true, inContext, &err);
        else if (inAddMissing) {
            record = fTable->NewRecord(&err, inContext);
            isNew = true;
        } else
            break;
        if (record == nullptr)
            break;
        if (record->IsReadOnly()) {
            if (outLocked)
                outLocked->Set(record->GetID(), true);
            record->Release();
            continue;
        }
        for (sLONG c = 1; c <= inCollection->GetNumberOfColumns() && err == VE_OK; ++c) {
            CDBZqField* field = inCollection->GetColumnRef(c);
            if (field == nullptr || field->GetOwner() != fTable)
                continue;
            const VValueSingle* value = nullptr;
            bool dispose = false;
            err = inCollection->GetNthElement(i, c, value, &dispose);
            if (err == VE_OK && value)
                err = record->SetFieldValue(field->GetPosNum(), *value);
            if (dispose)
                delete value;
        }
        if (err == VE_OK)
            err = record->Save(0);
        if (err == VE_OK && isNew)
            AddRecord(record->GetID(), true, inContext);
        record->Release();
    }
    Changed();
    return err;
}

VError VDBZqSelectionImpl::GetDistinctValues(CDBZqField* inField, std::vector<VValueSingle*>& outValues,
                                             std::vector<sLONG8>* outCounts, CDBZqBaseContext* inContext,
                                             IDBZq_Progress* inProgress, const VString* inAttributePath)
{
    VDBZqFieldImpl* field = AsField(inField);
    if (field == nullptr || field->GetTableImpl() != fTable)
        return vThrowError(VE_INVALID_PARAMETER);
    std::vector<std::unique_ptr<VValueSingle>> values;
    VDBZqBaseImpl* base = fTable->GetBaseImpl();
    VError err = base->ReadColumn(AsBaseContext(inContext), fTable->GetDef(), field->GetDef(), fIDs, values);
    if (err != VE_OK)
        return err;
    if (inAttributePath && !inAttributePath->IsEmpty()) {
        std::vector<VString> path;
        SplitAttributePath(*inAttributePath, path);
        for (auto& v : values)
            v.reset(ObjectPathValue(v.get(), path));
    }
    const VDBZqComparator& cmp = base->GetComparator();
    values.erase(std::remove_if(values.begin(), values.end(), [](const auto& v) { return v->IsNull(); }), values.end());
    std::stable_sort(values.begin(), values.end(),
                     [&](const auto& a, const auto& b) { return cmp.Compare(a.get(), b.get()) < 0; });
    for (auto& v : values) {
        if (!outValues.empty() && cmp.Compare(outValues.back(), v.get()) == 0) {
            if (outCounts)
                ++outCounts->back();
            continue;
        }
        outValues.push_back(v.release());
        if (outCounts)
            outCounts->push_back(1);
    }
    return VE_OK;
}

VError VDBZqSelectionImpl::GetDistinctAttributePaths(CDBZqField* inField, std::vector<VString>& outPaths,
                                                     CDBZqBaseContext* inContext, IDBZq_Progress* inProgress)
{
    VDBZqFieldImpl* field = AsField(inField);
    if (field == nullptr || field->GetTableImpl() != fTable || field->GetDef().fType != DBZq_Type_Object)
        return vThrowError(VE_INVALID_PARAMETER);
    std::vector<std::unique_ptr<VValueSingle>> values;
    VDBZqBaseImpl* base = fTable->GetBaseImpl();
    VError err = base->ReadColumn(AsBaseContext(inContext), fTable->GetDef(), field->GetDef(), fIDs, values);
    if (err != VE_OK)
        return err;
    std::vector<VString> paths;
    for (const auto& v : values)
        ObjectAttributePaths(v.get(), paths);
    // Paths are names, not words: they keep their case and accents apart.
    const VDBZqComparator& cmp = base->GetComparator();
    auto order = [&](const VString& a, const VString& b) {
        return cmp.CompareTexts(a.GetCPointer(), a.GetLength(), b.GetCPointer(), b.GetLength(), true) < 0;
    };
    std::sort(paths.begin(), paths.end(), order);
    outPaths.clear();
    for (VString& p : paths)
        if (outPaths.empty() || !p.EqualToStringRaw(outPaths.back()))
            outPaths.push_back(std::move(p));
    return VE_OK;
}

VError VDBZqSelectionImpl::WriteToStream(VStream& ioStream) const
{
    ioStream.PutLong(sLONG(kSelectionStreamMagic));
    ioStream.PutLong(fTable->GetNum());
    ioStream.PutLong8(sLONG8(fIDs.size()));
    for (sLONG8 id : fIDs)
        ioStream.PutLong8(id);
    return ioStream.GetError();
}

CDBZqSelection* VDBZqSelectionImpl::Clone(VError* outErr) const
{
    if (outErr)
        *outErr = VE_OK;
    std::vector<sLONG8> ids(fIDs);
    return new VDBZqSelectionImpl(fTable, std::move(ids));
}

CDBZqSet* VDBZqSelectionImpl::GenerateSetFromRange(sLONG8 inFirst, sLONG8 inLast, VError* outErr,
                                                   CDBZqBaseContext* inContext) const
{
    CDBZqSet* set = fTable->NewSet();
    sLONG8 first = std::max<sLONG8>(inFirst, 0);
    sLONG8 last = std::min<sLONG8>(inLast, sLONG8(fIDs.size()) - 1);
    for (sLONG8 pos = first; pos <= last; ++pos)
        set->Set(fIDs[size_t(pos)], true);
    if (outErr)
        *outErr = VE_OK;
    return set;
}

VError VDBZqSelectionImpl::FillArrayOfRecordNumbers(sLONG* outArray, sLONG inMax) const
{
    if (outArray == nullptr && inMax > 0)
        return vThrowError(VE_INVALID_PARAMETER);
    size_t wanted = std::min(fIDs.size(), size_t(std::max<sLONG>(inMax, 0)));
    for (size_t i = 0; i < wanted; ++i)
        outArray[i] = sLONG(fIDs[i]);
    return wanted < fIDs.size() ? vThrowError(VE_INVALID_PARAMETER) : VE_OK;
}

// --- Base operations over selections

CDBZqSelection* VDBZqBaseImpl::ReadSelectionFromStream(VStream& ioStream, CDBZqBaseContext* inContext,
                                                       CDBZqTable* inTable, VError* outErr)
{
    sLONG magic = ioStream.GetLong();
    sLONG tableNum = ioStream.GetLong();
    sLONG8 count = ioStream.GetLong8();
    VError err = ioStream.GetError();
    VDBZqTableImpl* table = GetTableImpl(tableNum);
    if (err == VE_OK && (uLONG(magic) != kSelectionStreamMagic || table == nullptr || count < 0 ||
                         count * 8 > ioStream.GetAvailableSize() || (inTable && inTable->GetNum() != tableNum)))
        err = vThrowError(VE_DBZQ_BAD_STREAM_DATA);
    std::vector<sLONG8> ids;
    if (err == VE_OK) {
        ids.resize(size_t(count));
        for (sLONG8& id : ids)
            id = ioStream.GetLong8();
        err = ioStream.GetError();
    }
    if (outErr)
        *outErr = err;
    return err == VE_OK ? new VDBZqSelectionImpl(table, std::move(ids)) : nullptr;
}

CDBZqRecord* VDBZqBaseImpl::ReadRecordFromStream(VStream& ioStream, CDBZqBaseContext* inContext, CDBZqTable* inTable,
                                                 VError* outErr)
{
    sLONG tableNum = ioStream.GetLong();
    sLONG8 id = ioStream.GetLong8();
    sLONG8 stamp = ioStream.GetLong8();
    sLONG count = ioStream.GetLong();
    VError err = ioStream.GetError();
    VDBZqTableImpl* table = GetTableImpl(tableNum);
    if (err == VE_OK && (table == nullptr || count < 0 || count > table->CountFields() ||
                         (inTable && inTable->GetNum() != tableNum)))
        err = vThrowError(VE_DBZQ_BAD_STREAM_DATA);
    VDBZqRecordImpl* record = nullptr;
    if (err == VE_OK) {
        // A record that travelled is a copy: it is read-only and holds no lock.
        record = new VDBZqRecordImpl(table, AsBaseContext(inContext), id, true, false);
        RowValues row;
        MakeEmptyRow(table->GetDef(), row);
        for (sLONG i = 0; i < count && err == VE_OK; ++i) {
            bool isNull = ioStream.GetBoolean();
            if (isNull)
                continue;
            std::unique_ptr<VValueSingle> value(ioStream.GetValue());
            err = ioStream.GetError();
            if (err == VE_OK && value == nullptr)
                err = vThrowError(VE_DBZQ_BAD_STREAM_DATA);
            if (err == VE_OK) {
                row[size_t(i)]->FromValue(*value);
                row[size_t(i)]->SetNull(false);
            }
        }
        record->SetLoaded(std::move(row), stamp);
    }
    if (outErr)
        *outErr = err;
    if (err != VE_OK && record) {
        record->Release();
        record = nullptr;
    }
    return record;
}

CDBZqSelection* VDBZqBaseImpl::RelateOneSelection(CDBZqSelection* inSelection, CDBZqRelation* inRelation,
                                                  CDBZqBaseContext* inContext, VError* outErr)
{
    return _SelectThroughRelation(inSelection, inRelation, true, inContext, outErr);
}

CDBZqSelection* VDBZqBaseImpl::RelateManySelection(CDBZqSelection* inSelection, CDBZqRelation* inRelation,
                                                   CDBZqBaseContext* inContext, VError* outErr)
{
    return _SelectThroughRelation(inSelection, inRelation, false, inContext, outErr);
}

CDBZqSelection* VDBZqBaseImpl::_SelectThroughRelation(CDBZqSelection* inSelection, CDBZqRelation* inRelation,
                                                      bool inToDestination, CDBZqBaseContext* inContext,
                                                      VError* outErr)
{
    auto* relation = dynamic_cast<VDBZqRelationImpl*>(inRelation);
    VError err = VE_OK;
    sLONG fromTableNum = 0, toTableNum = 0, fromFieldNum = 0, toFieldNum = 0;
    if (relation) {
        const auto& def = relation->GetDef();
        fromTableNum = inToDestination ? def.fSourceTable : def.fDestTable;
        toTableNum = inToDestination ? def.fDestTable : def.fSourceTable;
        fromFieldNum = inToDestination ? def.fSourceField : def.fDestField;
        toFieldNum = inToDestination ? def.fDestField : def.fSourceField;
    }
    if (inSelection == nullptr || relation == nullptr || inSelection->GetTableNum() != fromTableNum)
        err = vThrowError(VE_INVALID_PARAMETER);
    std::vector<sLONG8> result;
    VDBZqTableImpl* to = relation ? GetTableImpl(toTableNum) : nullptr;
    if (err == VE_OK && to) {
        std::vector<sLONG8> ids;
        inSelection->GetRecordIDs(ids);
        VDBZqTableImpl* from = GetTableImpl(fromTableNum);
        const FieldDef& fromField = *from->GetDef().GetField(fromFieldNum);
        const FieldDef& toField = *to->GetDef().GetField(toFieldNum);
        std::vector<std::unique_ptr<VValueSingle>> keys;
        err = ReadColumn(AsBaseContext(inContext), from->GetDef(), fromField, ids, keys);
        std::set<sLONG8> seen;
        std::unique_ptr<VValueSingle> key(NewFieldValue(toField));
        for (size_t i = 0; i < keys.size() && err == VE_OK; ++i) {
            if (keys[i]->IsNull())
                continue;
            key->FromValue(*keys[i]);
            key->SetNull(false);
            std::vector<sLONG8> found;
            err = FindIDs(AsBaseContext(inContext), to->GetDef(), toField, *key, found);
            for (sLONG8 id : found)
                if (seen.insert(id).second)
                    result.push_back(id);
        }
    }
    if (outErr)
        *outErr = err;
    return err == VE_OK && to ? new VDBZqSelectionImpl(to, std::move(result)) : nullptr;
}

}  // namespace dbzq
