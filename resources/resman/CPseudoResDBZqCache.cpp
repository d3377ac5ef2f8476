// The structure container as a cache of the server's resources, its unique ids, and the repair of duplicates.
#include <algorithm>

#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqQuery.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqSelection.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fundo/values/VTime.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/VResourceInfo.h"

using namespace qov;

namespace {

// A selection sorted by fields (ascending unless said), released at the end of the scope.
class StSortedRecords {
public:
    StSortedRecords(CDBZqTable* inTable, CDBZqBaseContext* inContext, CDBZqSelection* inSelection,
                    const std::vector<std::pair<sLONG, bool>>& inFields)
        : fSelection(inSelection), fContext(inContext)
    {
        if (fSelection == nullptr)
            return;
        CDBZqSortingCriteria* criteria = inTable->NewSortingCriteria();
        for (const auto& [field, ascending] : inFields) {
            CDBZqField* f = inTable->RetainNthField(field);
            criteria->AddFieldCriterion(f, nullptr, ascending);
            f->Release();
        }
        if (fSelection->SortSelection(criteria, inContext) != VE_OK) {
            fSelection->Release();
            fSelection = nullptr;
        }
        criteria->Release();
    }
    ~StSortedRecords()
    {
        if (fSelection)
            fSelection->Release();
    }
    StSortedRecords(const StSortedRecords&) = delete;
    StSortedRecords& operator=(const StSortedRecords&) = delete;

    bool IsValid() const { return fSelection != nullptr; }
    sLONG8 Count() const { return fSelection ? fSelection->CountRecords() : 0; }
    // The record at a 1-based position, or null when it cannot be loaded (the caller releases it).
    CDBZqRecord* Load(sLONG8 inPosition, bool inForWrite = false) const
    {
        VError err = VE_OK;
        return fSelection->LoadRecordAtPos(inPosition, inForWrite, fContext, &err);
    }
    // The id (field 2) of the record at a position; false when it cannot be loaded.
    bool IDAt(sLONG8 inPosition, sLONG& outID) const
    {
        CDBZqRecord* record = Load(inPosition);
        if (record == nullptr)
            return false;
        VValueSingle* value = record->GetFieldValue(CPseudoResDBZq::kFieldID);
        outID = value && !value->IsNull() ? value->GetLong() : 0;
        record->Release();
        return true;
    }

private:
    CDBZqSelection* fSelection;
    CDBZqBaseContext* fContext;
};

}  // namespace

// --- Unique ids

sLONG CPseudoResDBZq::UniqueID(OsType inType, sWORD* outErr)
{
    StLocker lock(fLock);
    sLONG answer = 0;
    StSortedRecords records(fTable, fContext, _SelectType(inType), {{kFieldID, true}});
    if (records.IsValid()) {
        sLONG8 count = records.Count();
        answer = 1;
        if (count > 0) {
            // The first position holding an id above 0, then the ids 1, 2, 3 … in turn.
            sLONG8 position = 1;
            for (sLONG id = 0; position <= count; ++position)
                if (records.IDAt(position, id) && id > 0)
                    break;
            sLONG8 expected = 1;
            bool gap = false;
            // A record that cannot be loaded consumes its expected id.
            for (sLONG id = 0; position <= count && !gap; ++position, ++expected)
                if (records.IDAt(position, id) && id != expected)
                    gap = true;
            sLONG8 candidate = gap ? expected - 1 : count + 1;
            // Ids are 16-bit: beyond 65,535 there is no free one to give.
            answer = candidate <= 0xFFFF ? sLONG(candidate) : 0;
        }
    }
    if (outErr)
        *outErr = answer == 0 ? sWORD(kResErrNoUniqueID) : sWORD(kResOK);
    return answer;
}

sLONG CPseudoResDBZq::UniqueID32(OsType inType, sWORD* outErr)
{
    StLocker lock(fLock);
    sLONG candidate = 0;
    std::set<sLONG>& reserved = fReserved[inType];
    StSortedRecords records(fTable, fContext, _SelectType(inType), {{kFieldID, true}});
    if (records.IsValid()) {
        candidate = 1;
        sLONG id = 0;
        for (sLONG8 position = 1; position <= records.Count(); ++position) {
            if (!records.IDAt(position, id))
                continue;
            reserved.erase(id);
            if (id > candidate) {
                if (reserved.count(candidate) == 0)
                    break;
                candidate = id + 1;
            } else if (id == candidate) {
                candidate = id + 1;
            }
        }
        if (candidate != 0) {
            while (reserved.count(candidate))
                ++candidate;
            reserved.insert(candidate);
        }
    }
    if (outErr)
        *outErr = candidate == 0 ? sWORD(kResErrNoUniqueID) : sWORD(kResOK);
    return candidate;
}

sLONG CPseudoResDBZq::UniqueID32_TwoTypes(OsType inTypeA, OsType inTypeB, sWORD* outErr)
{
    StLocker lock(fLock);
    sLONG candidate = 0;
    VLong a{sLONG(inTypeA)}, b{sLONG(inTypeB)};
    StSortedRecords records(fTable, fContext, _Select({{kFieldType, DBZq_Equal, &a}, {kFieldType, DBZq_Equal, &b}}, {DBZq_Or}),
                            {{kFieldID, true}});
    if (records.IsValid()) {
        candidate = 1;
        sLONG id = 0;
        for (sLONG8 position = 1; position <= records.Count(); ++position) {
            if (!records.IDAt(position, id))
                continue;
            if (id > candidate)
                break;
            if (id == candidate)
                ++candidate;
        }
    }
    if (outErr)
        *outErr = candidate == 0 ? sWORD(kResErrNoUniqueID) : sWORD(kResOK);
    return candidate;
}

// --- Duplicates

void CPseudoResDBZq::CheckDuplicateResources(const std::set<OsType>& inRenumbered,
                                             std::vector<std::pair<OsType, sLONG>>& outDuplicates)
{
    StLocker lock(fLock);
    outDuplicates.clear();
    if (fTable == nullptr)
        return;
    VError err = VE_OK;
    // The newest record of each (type, id) comes first and stays.
    StSortedRecords records(fTable, fContext, fTable->SelectAllRecords(fContext, &err),
                            {{kFieldType, true}, {kFieldID, true}, {kFieldStamp, false}});
    bool first = true;
    OsType lastType = 0;
    sLONG lastID = 0;
    std::vector<std::pair<sLONG8, OsType>> extras;   // record numbers and types
    for (sLONG8 position = 1; position <= records.Count(); ++position) {
        CDBZqRecord* record = records.Load(position);
        if (record == nullptr)
            continue;
        OsType type = OsType(_FieldLong(record, kFieldType));
        sLONG id = _FieldLong(record, kFieldID);
        if (!first && type == lastType && id == lastID) {
            outDuplicates.emplace_back(type, id);
            extras.emplace_back(record->GetID(), type);
        }
        record->Release();
        first = false;
        lastType = type;
        lastID = id;
    }
    if (fReadOnly || extras.empty())
        return;
    for (const auto& [recordID, type] : extras) {
        if (inRenumbered.count(type)) {
            sWORD idErr = kResOK;
            sLONG newID = UniqueID32(type, &idErr);
            if (idErr != kResOK)
                continue;
            CDBZqRecord* record = fTable->LoadRecord(recordID, true, fContext, &err);
            if (record) {
                record->SetFieldValue(kFieldID, VLong(newID));
                _Save(record);
                record->Release();
            }
        } else {
            fTable->DeleteRecord(recordID, fContext);
        }
    }
    fTypes.reset();
    fIDs.reset();
    // The unique index could not be built while the duplicates were there.
    _CreateIndexes();
}

// --- Cache file: the server's stamps and times; no database stamp, no deletion, no notice

sWORD CPseudoResDBZq::AddCachedResourceHandle(Handle inData, OsType inType, sLONG inID, const VResourceInfo* inInfo,
                                              uLONG inStamp)
{
    StLocker lock(fLock);
    if (inData == nullptr)
        return kResErrStore;
    sWORD err = _WriteRecord(inType, inID, kWriteData, *inData, GetHandleSize(inData), inInfo, inStamp);
    if (err == kResOK)
        _UpdateMapWithHandle(inType, inID, inData);
    return err;
}

sWORD CPseudoResDBZq::AddCachedResourceData(const void* inData, sLONG inSize, OsType inType, sLONG inID,
                                            const VResourceInfo* inInfo, uLONG inStamp)
{
    StLocker lock(fLock);
    sWORD err = _WriteRecord(inType, inID, kWriteData, inData, inSize, inInfo, inStamp);
    if (err == kResOK)
        _UpdateMapWithData(inType, inID, inData, inSize);
    return err;
}

sWORD CPseudoResDBZq::AddCachedResourceNoData(OsType inType, sLONG inID, const VResourceInfo* inInfo, uLONG inStamp)
{
    StLocker lock(fLock);
    sWORD err = _WriteRecord(inType, inID, kWriteNullData, nullptr, 0, inInfo, inStamp);
    auto it = fMap.find(CMapKeyRes{inType, inID});
    if (it != fMap.end())
        it->second->fLoaded = false;
    return err;
}

sWORD CPseudoResDBZq::NullifyCachedResourceData(OsType inType, sLONG inID, const VTime& inTime, uLONG inStamp)
{
    StLocker lock(fLock);
    sWORD err = kResErrNotFound;
    if (CDBZqRecord* record = _LoadRecord(inType, inID, true)) {
        record->SetNull(kFieldData);
        record->SetFieldValue(kFieldStamp, VLong(sLONG(inStamp)));
        record->SetFieldValue(kFieldTime, inTime);
        err = _Save(record) ? kResOK : kResErrStore;
        record->Release();
    }
    auto it = fMap.find(CMapKeyRes{inType, inID});
    if (it != fMap.end())
        it->second->fLoaded = false;
    return err;
}

sWORD CPseudoResDBZq::WriteCachedResource(const void* inData, sLONG inSize, OsType inType, sLONG inID, uLONG inStamp,
                                          const VTime& inTime, const VString* inName)
{
    StLocker lock(fLock);
    CDBZqRecord* record = _LoadRecord(inType, inID, true);
    if (record == nullptr)
        return kResErrNotFound;
    record->SetFieldValue(kFieldData, VBlobWithPtr(inData, VSize(inSize)));
    record->SetFieldValue(kFieldStamp, VLong(sLONG(inStamp)));
    record->SetFieldValue(kFieldTime, inTime);
    if (inName)
        record->SetFieldValue(kFieldName, *inName);
    else
        record->SetNull(kFieldName);
    _UpdateMapWithData(inType, inID, inData, inSize);
    bool saved = _Save(record);
    record->Release();
    return saved ? kResOK : kResErrStore;
}

sWORD CPseudoResDBZq::SetCachedResourceName(OsType inType, sLONG inID, const VString& inName, uLONG inStamp)
{
    StLocker lock(fLock);
    CDBZqRecord* record = _LoadRecord(inType, inID, true);
    if (record == nullptr)
        return kResErrNotFound;
    record->SetFieldValue(kFieldName, inName);
    record->SetFieldValue(kFieldStamp, VLong(sLONG(inStamp)));
    bool saved = _Save(record);
    record->Release();
    return saved ? kResOK : kResErrStore;
}

sWORD CPseudoResDBZq::RemoveCachedResource(OsType inType, sLONG inID, bool inDisposeData)
{
    StLocker lock(fLock);
    _DropCaches(inType, true);
    auto it = fMap.find(CMapKeyRes{inType, inID});
    if (it != fMap.end()) {
        if (inDisposeData) {
            effhandle(it->second->fData);
            fMap.erase(it);
        } else {
            it->second->fLoaded = false;
        }
    }
    sLONG8 recordID = _FindRecord(inType, inID);
    if (recordID < 0)
        return kResErrNotFound;
    return fTable->DeleteRecord(recordID, fContext) == VE_OK ? kResOK : kResErrStore;
}

sWORD CPseudoResDBZq::RemoveCachedResources(OsType inType, bool inDisposeData)
{
    StLocker lock(fLock);
    _DropCaches(inType, true);
    for (auto it = fMap.begin(); it != fMap.end();) {
        if (it->first.fType != inType) {
            ++it;
        } else if (inDisposeData) {
            effhandle(it->second->fData);
            it = fMap.erase(it);
        } else {
            it->second->fLoaded = false;
            ++it;
        }
    }
    CDBZqSelection* found = _SelectType(inType);
    if (found == nullptr)
        return kResOK;
    sWORD err = found->DeleteRecords(fContext, nullptr) == VE_OK ? kResOK : kResErrStore;
    found->Release();
    return err;
}
