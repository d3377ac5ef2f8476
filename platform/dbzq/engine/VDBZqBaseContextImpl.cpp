// A process's context in one base: nested transactions buffered in memory, and relation load states.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqEngine.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/strings/VString.h"

namespace dbzq {

using namespace qov;

VDBZqBaseContextImpl* AsBaseContext(CDBZqBaseContext* inContext)
{
    // The class has no subclass (final): comparing types costs less than a dynamic cast, asked
    // for at every record made or loaded.
    return inContext != nullptr && typeid(*inContext) == typeid(VDBZqBaseContextImpl)
               ? static_cast<VDBZqBaseContextImpl*>(inContext)
               : nullptr;
}

// --- Pending rows

size_t PendingRows::_Slot(sLONG8 inID) const
{
    // Record numbers mostly arrive consecutively: neighbours land in neighbouring slots, so that a
    // bulk load walks the table in order instead of missing the cache on every row. The shifted
    // bits spread numbers that differ only above the mask.
    uint64_t x = uint64_t(inID);
    return size_t(x ^ (x >> 17) ^ (x >> 34)) & (fSlots.size() - 1);
}

void PendingRows::_Rehash(size_t inCapacity)
{
    fSlots.assign(inCapacity, 0);
    for (size_t i = 0; i < fEntries.size(); ++i) {
        size_t slot = _Slot(fEntries[i].first);
        while (fSlots[slot] != 0)
            slot = (slot + 1) & (fSlots.size() - 1);
        fSlots[slot] = uint32_t(i + 1);
    }
}

const PendingRow* PendingRows::Find(sLONG8 inID) const
{
    if (fSlots.empty())
        return nullptr;
    for (size_t slot = _Slot(inID); fSlots[slot] != 0; slot = (slot + 1) & (fSlots.size() - 1)) {
        const Entry& entry = fEntries[fSlots[slot] - 1];
        if (entry.first == inID)
            return &entry.second;
    }
    return nullptr;
}

PendingRow* PendingRows::Find(sLONG8 inID) { return const_cast<PendingRow*>(std::as_const(*this).Find(inID)); }

PendingRow& PendingRows::Get(sLONG8 inID)
{
    if (PendingRow* row = Find(inID))
        return *row;
    return Add(inID);
}

PendingRow& PendingRows::Add(sLONG8 inID)
{
    // At most half the slots are used, so that probes stay short.
    if ((fEntries.size() + 1) * 2 > fSlots.size())
        _Rehash(std::max<size_t>(16, fSlots.size() * 2));
    fEntries.emplace_back(inID, PendingRow());
    size_t slot = _Slot(inID);
    while (fSlots[slot] != 0)
        slot = (slot + 1) & (fSlots.size() - 1);
    fSlots[slot] = uint32_t(fEntries.size());
    return fEntries.back().second;
}

void PendingRows::clear()
{
    fEntries.clear();
    fSlots.clear();
    fBlocks.clear();
    fFree = nullptr;
    fLeft = 0;
}

uBYTE* PendingRows::_Allocate(size_t inSize)
{
    // Rows start 8-aligned, as packing requires. A row larger than a block gets a block of its own.
    constexpr size_t kBlockSize = size_t(1) << 20;
    size_t size = (inSize + 7) & ~size_t(7);
    if (size > fLeft) {
        size_t blockSize = std::max(kBlockSize, size);
        fBlocks.emplace_back(new uBYTE[blockSize]);
        fFree = fBlocks.back().get();
        fLeft = blockSize;
    }
    uBYTE* p = fFree;
    fFree += size;
    fLeft -= size;
    return p;
}

void PendingRows::SetValues(PendingRow& ioRow, const RowValues& inValues)
{
    // A row saved again leaves its former bytes unused until the level ends.
    uBYTE* p = _Allocate(PackedRowSize(inValues));
    PackRow(inValues, p);
    ioRow.fPacked = p;
}

void PendingRows::TakeStorage(PendingRows& ioOther)
{
    if (ioOther.fBlocks.empty())
        return;
    // Our last block stays last, so that new rows keep filling it.
    auto at = fBlocks.empty() ? fBlocks.end() : std::prev(fBlocks.end());
    fBlocks.insert(at, std::make_move_iterator(ioOther.fBlocks.begin()), std::make_move_iterator(ioOther.fBlocks.end()));
    if (fFree == nullptr) {
        fFree = ioOther.fFree;
        fLeft = ioOther.fLeft;
    }
    ioOther.fBlocks.clear();
    ioOther.fFree = nullptr;
    ioOther.fLeft = 0;
}

void PendingRow::GetValues(const TableDef& inTable, RowValues& outRow) const
{
    if (fPacked == nullptr) {
        outRow.clear();
        return;
    }
    UnpackRow(inTable, fPacked, outRow);
}

std::vector<uint32_t> PendingRows::SortedPositions() const
{
    std::vector<uint32_t> positions(fEntries.size());
    std::iota(positions.begin(), positions.end(), 0u);
    auto byID = [this](uint32_t a, uint32_t b) { return fEntries[a].first < fEntries[b].first; };
    // New records arrive in number order: the common case needs no sort at all.
    if (!std::is_sorted(positions.begin(), positions.end(), byID))
        std::sort(positions.begin(), positions.end(), byID);
    return positions;
}

// --- Base context

VDBZqBaseContextImpl::VDBZqBaseContextImpl(VDBZqContextImpl* inContext, VDBZqBaseImpl* inBase)
    : fContext(RetainRefCountable(inContext)), fBase(RetainRefCountable(inBase))
{
}

VDBZqBaseContextImpl::~VDBZqBaseContextImpl()
{
    // Work left in an open transaction is dropped, as a rollback would.
    fLevels.clear();
    fBase->ReleaseAllLocks(this);
    ReleaseRefCountable(&fBase);
    ReleaseRefCountable(&fContext);
}

CDBZqBase* VDBZqBaseContextImpl::GetBase() const { return fBase; }

VError VDBZqBaseContextImpl::StartTransaction(sLONG inFlags, sLONG inOptions)
{
    if (fPaused)
        return vThrowError(VE_DBZQ_TRANSACTION_IN_PROGRESS);
    if (VError err = fBase->CheckData(); err != VE_OK)
        return err;
    fLevels.emplace_back();
    return VE_OK;
}

VError VDBZqBaseContextImpl::CommitTransaction(sLONG inOptions)
{
    if (fLevels.empty() || fPaused)
        return vThrowError(VE_DBZQ_NO_TRANSACTION);
    TransactionLevel top = std::move(fLevels.back());
    fLevels.pop_back();
    if (!fLevels.empty()) {
        // An inner commit hands its work to the level below; nothing reaches the store yet.
        TransactionLevel& below = fLevels.back();
        for (auto& [table, rows] : top.fRows) {
            PendingRows& target = below.fRows[table];
            target.TakeStorage(rows);
            for (auto& [id, row] : rows.Entries()) {
                if (PendingRow* existing = target.Find(id)) {
                    row.fExisted = existing->fExisted;
                    *existing = std::move(row);
                } else {
                    target.Get(id) = std::move(row);
                }
            }
        }
        return VE_OK;
    }
    VError err = fBase->CommitLevel(this, top);
    _EndTransactions();
    return err;
}

VError VDBZqBaseContextImpl::RollBackTransaction(sLONG inOptions)
{
    if (fLevels.empty() || fPaused)
        return vThrowError(VE_DBZQ_NO_TRANSACTION);
    fLevels.pop_back();
    _ForgetRolledBackRecords();
    if (fLevels.empty())
        _EndTransactions();
    return VE_OK;
}

VError VDBZqBaseContextImpl::PauseTransaction(const std::vector<CDBZqRecord*>& inRecords, sLONG inOptions)
{
    if (fLevels.empty() || fPaused)
        return vThrowError(VE_DBZQ_NO_TRANSACTION);
    fPaused = true;
    return _ReloadRecords(inRecords);
}

VError VDBZqBaseContextImpl::ResumeTransaction(const std::vector<CDBZqRecord*>& inRecords, sLONG inOptions)
{
    if (fLevels.empty() || !fPaused)
        return vThrowError(VE_DBZQ_NO_TRANSACTION);
    fPaused = false;
    return _ReloadRecords(inRecords);
}

VError VDBZqBaseContextImpl::_ReloadRecords(const std::vector<CDBZqRecord*>& inRecords)
{
    // The caller's current records take the values seen on the side just entered: committed values
    // while paused, the transaction's again on resuming. Records with unsaved changes keep them, and
    // records that do not exist on that side (created in the transaction) stay as they are.
    VError result = VE_OK;
    for (CDBZqRecord* record : inRecords) {
        VDBZqRecordImpl* impl = record ? AsRecord(record) : nullptr;
        if (impl == nullptr || impl->GetContext() != this || impl->IsNew() || impl->IsModified())
            continue;
        RowValues row;
        sLONG8 stamp = 0;
        bool found = false;
        VError err = fBase->ReadRow(this, impl->GetTableImpl()->GetDef(), impl->GetID(), row, stamp, found);
        if (err != VE_OK)
            result = err;
        else if (found)
            impl->SetLoaded(std::move(row), stamp);
    }
    return result;
}

const PendingRow* VDBZqBaseContextImpl::FindPending(sLONG inTable, sLONG8 inID) const
{
    if (!InTransaction())
        return nullptr;
    for (auto level = fLevels.rbegin(); level != fLevels.rend(); ++level) {
        auto t = level->fRows.find(inTable);
        if (t != level->fRows.end())
            if (const PendingRow* row = t->second.Find(inID))
                return row;
    }
    return nullptr;
}

bool VDBZqBaseContextImpl::HasPending(sLONG inTable) const
{
    if (!InTransaction())
        return false;
    for (const TransactionLevel& level : fLevels)
        if (level.fRows.count(inTable) != 0)
            return true;
    return false;
}

// --- Pending values looked up by equality

namespace {

enum PendingValueClass { kPendingText, kPendingInteger, kPendingReal, kPendingOther };

// How the comparator compares values of the kind: as texts, as integers, as reals, or otherwise.
PendingValueClass PendingClassOf(ValueKind inKind)
{
    switch (inKind) {
        case VK_STRING: return kPendingText;
        case VK_BOOLEAN:
        case VK_BYTE:
        case VK_WORD:
        case VK_LONG:
        case VK_LONG8:
        case VK_TIME:
        case VK_DURATION:
        case VK_SUBTABLE_KEY: return kPendingInteger;
        case VK_REAL:
        case VK_FLOAT: return kPendingReal;
        default: return kPendingOther;
    }
}

uLONG8 PendingMixKey(uLONG8 x)
{
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    return x;
}

}  // namespace

bool VDBZqBaseContextImpl::_PendingValueKey(const VValueSingle& inValue, uLONG8& outKey) const
{
    if (inValue.IsNull())
        return false;
    switch (PendingClassOf(inValue.GetValueKind())) {
        case kPendingText: {
            // Texts equal under the collation have the same sort key (it orders as the comparison does).
            std::string sortKey;
            fBase->GetComparator().GetTextSortKey(static_cast<const VString&>(inValue), false, sortKey);
            outKey = std::hash<std::string_view>()(std::string_view(sortKey));
            return true;
        }
        case kPendingInteger: outKey = PendingMixKey(uLONG8(inValue.GetLong8())); return true;
        case kPendingReal: {
            double d = inValue.GetReal();
            if (std::isnan(d))
                return false;   // compares as equal to everything: no class of its own
            if (d == 0)
                d = 0;   // -0 equals 0
            uLONG8 bits;
            std::memcpy(&bits, &d, sizeof(bits));
            outKey = PendingMixKey(bits);
            return true;
        }
        default: return false;
    }
}

void VDBZqBaseContextImpl::_IndexPendingRow(PendingValueIndex& ioIndex, sLONG inField, sLONG8 inID,
                                            const PendingRow& inRow) const
{
    if (inRow.fDeleted || inRow.fPacked == nullptr)
        return;
    UnpackField(inRow.fPacked, inField, *ioIndex.fScratch);
    if (ioIndex.fScratch->IsNull())
        return;
    uLONG8 key = 0;
    if (!_PendingValueKey(*ioIndex.fScratch, key)) {
        if (ioIndex.fUnkeyed.empty() || ioIndex.fUnkeyed.back() != inID)
            ioIndex.fUnkeyed.push_back(inID);
        return;
    }
    // A record saved again with the same value is listed once; a long run of equal values (a
    // field that is not unique) is not searched through: the answers are made unique anyway.
    auto range = ioIndex.fIDs.equal_range(key);
    int looked = 0;
    for (auto it = range.first; it != range.second && looked < 8; ++it, ++looked)
        if (it->second == inID)
            return;
    ioIndex.fIDs.emplace(key, inID);
}

void VDBZqBaseContextImpl::FindPendingEqual(const TableDef& inTable, const FieldDef& inField,
                                            const VValueSingle& inValue, std::vector<sLONG8>& ioIDs) const
{
    if (!HasPending(inTable.fNum) || inValue.IsNull())
        return;
    const VDBZqComparator& comparator = fBase->GetComparator();
    std::unique_ptr<VValueSingle> value(NewFieldValue(inField));
    auto check = [&](sLONG8 inID) {
        const PendingRow* row = FindPending(inTable.fNum, inID);
        if (row == nullptr || row->fDeleted || row->fPacked == nullptr)
            return;
        UnpackField(row->fPacked, inField.fNum, *value);
        if (!value->IsNull() && comparator.Compare(value.get(), &inValue) == 0)
            ioIDs.push_back(inID);
    };
    uLONG8 key = 0;
    bool keyed = PendingClassOf(ValueKind(inField.GetValueKind())) == PendingClassOf(inValue.GetValueKind()) &&
                 _PendingValueKey(inValue, key);
    if (!keyed) {
        // A value compared across kinds, or without a key: every row the context sees, once.
        for (auto level = fLevels.rbegin(); level != fLevels.rend(); ++level) {
            auto t = level->fRows.find(inTable.fNum);
            if (t != level->fRows.end())
                for (const auto& [id, row] : t->second.Entries())
                    if (FindPending(inTable.fNum, id) == &row)
                        check(id);
        }
        return;
    }
    auto [entry, created] = fPendingIndexes.try_emplace({inTable.fNum, inField.fNum});
    PendingValueIndex& index = entry->second;
    if (created) {
        index.fScratch.reset(NewFieldValue(inField));
        for (const TransactionLevel& level : fLevels) {
            auto t = level.fRows.find(inTable.fNum);
            if (t == level.fRows.end())
                continue;
            index.fIDs.reserve(index.fIDs.size() + t->second.size());
            for (const auto& [id, row] : t->second.Entries())
                _IndexPendingRow(index, inField.fNum, id, row);
        }
    }
    auto range = index.fIDs.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        check(it->second);
    for (sLONG8 id : index.fUnkeyed)
        check(id);
}

void VDBZqBaseContextImpl::NotePendingWrite(sLONG inTable, sLONG8 inID, const PendingRow& inRow)
{
    for (auto it = fPendingIndexes.lower_bound({inTable, INT_MIN}); it != fPendingIndexes.end() && it->first.first == inTable;
         ++it)
        _IndexPendingRow(it->second, it->first.second, inID, inRow);
}

void VDBZqBaseContextImpl::_EndTransactions()
{
    fPendingIndexes.clear();
    _ReleaseKeptLocks();
    _PublishPrivateLocks();
}

void VDBZqBaseContextImpl::KeepLockUntilEnd(sLONG inTable, sLONG8 inID)
{
    if (fBase->KeepLock(inTable, inID, this))
        fKeptLocks.emplace_back(inTable, inID);
}

void VDBZqBaseContextImpl::AddPrivateRecord(VDBZqRecordImpl* inRecord)
{
    inRecord->fPrivatePrev = nullptr;
    inRecord->fPrivateNext = fPrivateRecords;
    if (fPrivateRecords)
        fPrivateRecords->fPrivatePrev = inRecord;
    fPrivateRecords = inRecord;
}

void VDBZqBaseContextImpl::RemovePrivateRecord(VDBZqRecordImpl* inRecord)
{
    if (inRecord->fPrivatePrev)
        inRecord->fPrivatePrev->fPrivateNext = inRecord->fPrivateNext;
    else if (fPrivateRecords == inRecord)
        fPrivateRecords = inRecord->fPrivateNext;
    if (inRecord->fPrivateNext)
        inRecord->fPrivateNext->fPrivatePrev = inRecord->fPrivatePrev;
    inRecord->fPrivatePrev = inRecord->fPrivateNext = nullptr;
}

void VDBZqBaseContextImpl::_PublishPrivateLocks()
{
    // Committed, the records are visible to all: those still alive lock them as any record does.
    while (fPrivateRecords)
        fPrivateRecords->PublishLock();   // leaves the list
}

void VDBZqBaseContextImpl::_ForgetRolledBackRecords()
{
    // A record whose row no level holds any more was created by a level just rolled back. Left as
    // it was, it would count as stored (a save would update a row that does not exist) and its
    // lock, published at the end, would hold a number no row has.
    for (VDBZqRecordImpl* record = fPrivateRecords; record != nullptr;) {
        VDBZqRecordImpl* next = record->fPrivateNext;
        if (FindPending(record->GetTableNum(), record->GetID()) == nullptr)
            record->CreationRolledBack();   // leaves the list
        record = next;
    }
}

void VDBZqRecordImpl::CreationRolledBack()
{
    if (fPrivateLock) {
        fContext->RemovePrivateRecord(this);
        fPrivateLock = false;
    }
    // The values set stay: saving the record again stores them as a new record's. Its sequence
    // number stays taken, as numbers are never given back.
    fID = kDBZq_NewRecordID;
    fStamp = 0;
}

void VDBZqBaseContextImpl::_ReleaseKeptLocks()
{
    for (const auto& [table, id] : fKeptLocks)
        fBase->ReleaseKeptLock(table, id, this);
    fKeptLocks.clear();
    fKeptLocks.shrink_to_fit();
}

DBZq_Rel_AutoLoadState VDBZqBaseContextImpl::GetRelationAutoLoadNto1(const CDBZqRelation* inRelation) const
{
    auto it = fNto1States.find(inRelation);
    return it == fNto1States.end() ? DBZq_Rel_AutoLoad_AsStructure : it->second;
}

void VDBZqBaseContextImpl::SetRelationAutoLoadNto1(const CDBZqRelation* inRelation, DBZq_Rel_AutoLoadState inState)
{
    fNto1States[inRelation] = inState;
}

DBZq_Rel_AutoLoadState VDBZqBaseContextImpl::GetRelationAutoLoad1toN(const CDBZqRelation* inRelation) const
{
    auto it = f1toNStates.find(inRelation);
    return it == f1toNStates.end() ? DBZq_Rel_AutoLoad_AsStructure : it->second;
}

void VDBZqBaseContextImpl::SetRelationAutoLoad1toN(const CDBZqRelation* inRelation, DBZq_Rel_AutoLoadState inState)
{
    f1toNStates[inRelation] = inState;
}

void VDBZqBaseContextImpl::SetAllRelationsAutomatic(bool inManyToOne, bool inAutomatic)
{
    (inManyToOne ? fAllNto1 : fAll1toN) = inAutomatic;
}

bool VDBZqBaseContextImpl::IsRelationAutomatic(const CDBZqRelation* inRelation, bool inManyToOne) const
{
    if (inRelation == nullptr)
        return false;
    if (inManyToOne ? fAllNto1 : fAll1toN)
        return true;
    DBZq_Rel_AutoLoadState state = inManyToOne ? GetRelationAutoLoadNto1(inRelation) : GetRelationAutoLoad1toN(inRelation);
    if (state == DBZq_Rel_AutoLoad_Automatic)
        return true;
    if (state == DBZq_Rel_AutoLoad_AsStructure)
        return inManyToOne ? inRelation->IsAutoLoadNto1() : inRelation->IsAutoLoad1toN();
    return false;   // manual, or a number the engine does not know
}

}  // namespace dbzq

namespace dbzq {

using namespace qov;

VError VDBZqBaseContextImpl::LoadSelectionRangeInCache(CDBZqSelection* inSelection, sLONG8 inFirst, sLONG8 inLast,
                                                       CDBZqFieldCacheCollection*, const std::vector<uBYTE>&)
{
    fCachedCount = 0;
    fCachedNext = 0;
    if (inSelection == nullptr)
        return vThrowError(VE_INVALID_PARAMETER);
    VDBZqTableImpl* table = fBase->GetTableImpl(inSelection->GetTableNum());
    if (table == nullptr)
        return vThrowError(VE_DBZQ_UNKNOWN_TABLE);
    sLONG8 first = std::max<sLONG8>(inFirst, 0);
    sLONG8 last = std::min<sLONG8>(inLast, inSelection->CountRecords() - 1);
    // Records this context has changed in its transaction are read from its own work anyway.
    std::vector<sLONG8> ids;
    for (sLONG8 p = first; p <= last; ++p) {
        sLONG8 id = inSelection->GetRecordID(p + 1);
        if (id >= 0 && FindPending(table->GetNum(), id) == nullptr)
            ids.push_back(id);
    }
    if (ids.empty())
        return VE_OK;
    const TableDef& def = table->GetDef();
    fCachedTable = def.fNum;
    const auto [lowest, highest] = std::minmax_element(ids.begin(), ids.end());
    fCachedFirstID = *lowest;
    fCachedLastID = *highest;
    return fBase->ReadRowsAhead(
        def, ids,
        [&](sLONG8 inID, RowValues& ioRow, sLONG8 inStamp) {
            if (fCachedCount == fCachedRows.size())
                fCachedRows.emplace_back();
            CachedRow& cached = fCachedRows[fCachedCount++];
            cached.fID = inID;
            cached.fStamp = inStamp;
            cached.fTaken = false;
            cached.fRow.swap(ioRow);   // the reader gets the entry's old values to read the next row into
        },
        fCachedGeneration);
}

bool VDBZqBaseContextImpl::TakeCachedRow(sLONG inTable, sLONG8 inID, RowValues& outRow, sLONG8& outStamp) const
{
    if (fCachedCount == 0 || inTable != fCachedTable || inID < fCachedFirstID || inID > fCachedLastID)
        return false;
    if (fCachedGeneration != fBase->GetDataGeneration()) {
        fCachedCount = 0;
        return false;
    }
    auto matches = [&](size_t i) {
        const CachedRow& cached = fCachedRows[i];
        return !cached.fTaken && cached.fID == inID;
    };
    size_t i = fCachedNext;
    if (i >= fCachedCount || !matches(i))
        for (i = 0; i < fCachedCount && !matches(i); ++i) {
        }
    if (i == fCachedCount)
        return false;
    CachedRow& cached = fCachedRows[i];
    cached.fTaken = true;
    cached.fRow.swap(outRow);
    outStamp = cached.fStamp;
    fCachedNext = i + 1;
    return true;
}

void VDBZqBaseImpl::SyncThingsToForget(CDBZqBaseContext* inContext)
{
    // Records are unlocked as they are released; what a context may still hold is its read-ahead.
    VDBZqBaseContextImpl* context = AsBaseContext(inContext);
    if (context && context->GetBaseImpl() == this)
        context->ForgetCachedRows();
}

}  // namespace dbzq
