// The table proxy: its field cache and the synchronisation with the engine's structure.
#include "dbbinding/structure/VDBZqTableProxy.h"

#include "dbbinding/interface/VZqDatabase.h"
#include "dbbinding/structure/dbdefinition.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqSelection.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/sync/VCriticalSection.h"
#include "platform/fundo/values/VUUID.h"

namespace {

// Holds the database's structure lock for a scope (none without a database).
class StProxyLock {
public:
    explicit StProxyLock(VZqDatabase* database)
        : fSection(database != nullptr ? &database->GetStructureLock() : nullptr)
    {
        if (fSection != nullptr)
            fSection->Lock();
    }
    ~StProxyLock()
    {
        if (fSection != nullptr)
            fSection->Unlock();
    }

private:
    qov::VCriticalSection* fSection;
};

void MoveToReleaseList(qov::IRefCountable* object, VDBZqReleaseList* releaseList)
{
    if (object == nullptr)
        return;
    if (releaseList != nullptr)
        releaseList->emplace_back(object, qov::VRefPtr<qov::IRefCountable>::AdoptTag{});
    else
        object->Release();
}

}  // namespace

VDBZqTableProxy::VDBZqTableProxy(VZqDatabase* database, CDBZqTable* table) : fDatabase(database), fTable(table)
{
    if (fTable == nullptr)
        return;
    fTable->Retain();
    fTableNo = int16_t(fTable->GetNum());
    fStamp = fTable->GetStamp();
    _RefreshTableExtraProperties();
    const int16_t count = int16_t(fTable->CountFields());
    _GrowTo(count);
    for (int16_t n = 1; n <= count; ++n)
        _FillEntry(*_Entry(n), fTable->RetainNthField(n));
    fFieldCount.store(count, std::memory_order_release);
}

VDBZqTableProxy::VDBZqTableProxy(VDBZqTableProxy* parent, VDBZqTableProxy* twin)
    : fDatabase(parent->fDatabase), fTriggersEnabled(false), fParent(parent), fTwin(twin)
{
    fTable = twin->fTable;
    if (fTable != nullptr)
        fTable->Retain();
    const int16_t count = twin->GetFieldCount();
    _GrowTo(count);
    for (int16_t n = 1; n <= count; ++n) {
        const critere* source = twin->_Entry(n);
        critere& entry = *_Entry(n);
        entry.kind = source->kind;
        entry.stamp = source->stamp;
        entry.field = source->field;
        if (entry.field != nullptr)
            entry.field->Retain();
    }
    fFieldCount.store(count, std::memory_order_release);
}

VDBZqTableProxy::~VDBZqTableProxy()
{
    qov::ReleaseRefCountable(&fFormList);
    if (fTable != nullptr)
        fTable->Release();
    for (std::atomic<critere*>& block : fBlocks) {
        critere* entries = block.load();
        if (entries == nullptr)
            continue;
        for (int i = 0; i < kBlockSize; ++i) {
            delete entries[i].subtable;
            if (entries[i].field != nullptr)
                entries[i].field->Release();
        }
        delete[] entries;
    }
    for (VDBZqTableProxy* detached : fDetached)
        delete detached;
}

void VDBZqTableProxy::SetFormList(qov::IRefCountable* formList)
{
    qov::CopyRefCountable(&fFormList, formList);
}

qov::IRefCountable* VDBZqTableProxy::GetFormList() const
{
    const VDBZqTableProxy* top = this;
    while (top->fParent != nullptr)
        top = top->fParent;
    return top->fFormList;
}

VDBZqTableProxy::critere* VDBZqTableProxy::_Entry(int16_t field) const
{
    if (field < 1 || field > GetFieldCount())
        return nullptr;
    critere* block = fBlocks[size_t((field - 1) / kBlockSize)].load(std::memory_order_acquire);
    return block != nullptr ? &block[(field - 1) % kBlockSize] : nullptr;
}

void VDBZqTableProxy::_GrowTo(int16_t count)
{
    for (int16_t n = 1; n <= count; n = int16_t(n + kBlockSize)) {
        std::atomic<critere*>& block = fBlocks[size_t((n - 1) / kBlockSize)];
        if (block.load(std::memory_order_relaxed) == nullptr)
            block.store(new critere[kBlockSize], std::memory_order_release);
    }
    if (count > GetFieldCount())
        fFieldCount.store(count, std::memory_order_release);
}

void VDBZqTableProxy::_FillEntry(critere& entry, CDBZqField* field)
{
    entry.field = field;
    entry.kind = field != nullptr ? ::GetFieldKind(field, nullptr, false) : 0;
    entry.stamp = field != nullptr ? field->GetStamp() : 0;
}

void VDBZqTableProxy::_RefreshTableExtraProperties()
{
    if (fParent != nullptr || fTable == nullptr)
        return;
    qov::VValueBag* extra = fTable->RetainExtraProperties();
    fTriggerInsert = DBZqBagKeys::trigger_insert.Get(extra);
    fTriggerUpdate = DBZqBagKeys::trigger_update.Get(extra);
    fTriggerDelete = DBZqBagKeys::trigger_delete.Get(extra);
    fTriggerLoad = DBZqBagKeys::trigger_load.Get(extra);
    fVisible = DBZqBagKeys::visible.Get(extra);
    fTrashed = DBZqBagKeys::trashed.Get(extra);
    if (extra != nullptr)
        extra->Release();
}

VDBZqTableProxy* VDBZqTableProxy::_CreateSubTableProxy(VDBZqTableProxy* parent)
{
    if (fParent != nullptr || fTwin != nullptr || parent == nullptr)
        return nullptr;
    fTwin = new VDBZqTableProxy(parent, this);
    return fTwin;
}

bool VDBZqTableProxy::BuildSubTableProxies(VZqDatabase* database)
{
    const int16_t count = GetFieldCount();
    for (int16_t n = 1; n <= count; ++n) {
        critere& entry = *_Entry(n);
        if (entry.kind != 7)
            continue;
        if (entry.subtable != nullptr || entry.field == nullptr || database == nullptr)
            return false;
        CDBZqRelation* relation = entry.field->RetainSubTableRelation();
        if (relation == nullptr)
            return false;
        CDBZqField* source = relation->GetSourceField();
        const int16_t tableNo = source != nullptr ? int16_t(source->GetOwner()->GetNum()) : 0;
        relation->Release();
        VDBZqTableProxy* converted = tableNo != 0 ? database->GetCritHandle(tableNo) : nullptr;
        VDBZqTableProxy* subtable = converted != nullptr ? converted->_CreateSubTableProxy(this) : nullptr;
        if (subtable == nullptr)
            return false;
        entry.subtable = subtable;
    }
    return true;
}

CDBZqTable* VDBZqTableProxy::RetainDBZqTable() const
{
    if (fTable != nullptr)
        fTable->Retain();
    return fTable;
}

CDBZqField* VDBZqTableProxy::GetDBZqField(int16_t field) const
{
    const critere* entry = _Entry(field);
    return entry != nullptr ? entry->field : nullptr;
}

CDBZqField* VDBZqTableProxy::RetainDBZqField(int16_t field) const
{
    CDBZqField* found = GetDBZqField(field);
    if (found != nullptr)
        found->Retain();
    return found;
}

void VDBZqTableProxy::GetValidFields(std::vector<int16_t>& outFields) const
{
    StProxyLock lock(fDatabase);
    outFields.clear();
    const int16_t count = GetFieldCount();
    for (int16_t n = 1; n <= count; ++n)
        if (_Entry(n)->field != nullptr)
            outFields.push_back(n);
}

VDBZqTableProxy* VDBZqTableProxy::GetSubTable(int16_t field) const
{
    if (!IsFieldSubTable(this, field))
        return nullptr;
    StProxyLock lock(fDatabase);
    const critere* entry = _Entry(field);
    return entry != nullptr ? entry->subtable : nullptr;
}

int16_t VDBZqTableProxy::FindSubTable(const VDBZqTableProxy* subtable) const
{
    StProxyLock lock(fDatabase);
    const int16_t count = GetFieldCount();
    for (int16_t n = 1; n <= count; ++n)
        if (subtable != nullptr && _Entry(n)->subtable == subtable)
            return n;
    return 0;
}

bool VDBZqTableProxy::MatchUUID(const qov::VUUID& id) const
{
    StProxyLock lock(fDatabase);
    if (fTable == nullptr)
        return false;
    qov::VUUID own;
    fTable->GetUUID(own);
    return own.EqualToSameKind(id);
}

void VDBZqTableProxy::GetFieldsStamps(std::vector<int32_t>& outStamps) const
{
    StProxyLock lock(fDatabase);
    outStamps.clear();
    const int16_t count = GetFieldCount();
    for (int16_t n = 1; n <= count; ++n)
        outStamps.push_back(_Entry(n)->stamp);
}

bool VDBZqTableProxy::SetTrashedFlag(bool trashed, CDBZqBaseContext* context)
{
    if (fTable == nullptr)
        return false;
    qov::VValueBag* extra = fTable->RetainExtraProperties();
    if (extra == nullptr)
        extra = new qov::VValueBag;
    extra->SetBool(DBZqBagKeys::trashed, trashed);
    const qov::VError err = fTable->SetExtraProperties(extra, context);
    extra->Release();
    if (err != qov::VE_OK)
        return false;
    fTrashed = trashed;
    return true;
}

void VDBZqTableProxy::GetName(const VDBZqTableProxy* table, qov::VString& outName)
{
    outName.Clear();
    if (table != nullptr && table->fTable != nullptr)
        table->fTable->GetName(outName);
}

bool VDBZqTableProxy::IsExposedWithREST(const VDBZqTableProxy* table)
{
    return table != nullptr && table->fTable != nullptr && !table->fTable->IsHiddenInREST();
}

CDBZqSet* VDBZqTableProxy::CreateSet(const VDBZqTableProxy* table)
{
    return table != nullptr && table->fTable != nullptr ? table->fTable->NewSet() : nullptr;
}

void VDBZqTableProxy::GetFieldName(const VDBZqTableProxy* table, int16_t field, qov::VString& outName)
{
    outName.Clear();
    if (CDBZqField* found = table != nullptr ? table->GetDBZqField(field) : nullptr)
        found->GetName(outName);
}

uint8_t VDBZqTableProxy::GetFieldKind(const VDBZqTableProxy* table, int16_t field, int16_t* outLength, bool asVariable)
{
    return ::GetFieldKind(table != nullptr ? table->GetDBZqField(field) : nullptr, outLength, asVariable);
}

qov::VValueBag* VDBZqTableProxy::GetFieldExtraProperties(const VDBZqTableProxy* table, int16_t field)
{
    CDBZqField* found = table != nullptr ? table->GetDBZqField(field) : nullptr;
    return found != nullptr ? found->RetainExtraProperties() : nullptr;
}

bool VDBZqTableProxy::IsFieldSubTable(const VDBZqTableProxy* table, int16_t field)
{
    CDBZqField* found = table != nullptr ? table->GetDBZqField(field) : nullptr;
    return found != nullptr && found->GetType() == DBZq_Type_SubTable;
}

bool VDBZqTableProxy::IsFieldUnique(const VDBZqTableProxy* table, int16_t field)
{
    CDBZqField* found = table != nullptr ? table->GetDBZqField(field) : nullptr;
    return found != nullptr && found->IsUnique();
}

bool VDBZqTableProxy::IsFieldIndexable(const VDBZqTableProxy* table, int16_t field)
{
    CDBZqField* found = table != nullptr ? table->GetDBZqField(field) : nullptr;
    return found != nullptr && found->IsIndexable();
}

bool VDBZqTableProxy::IsFieldIndexedOrPending(const VDBZqTableProxy* table, int16_t field)
{
    CDBZqField* found = table != nullptr ? table->GetDBZqField(field) : nullptr;
    return found != nullptr && found->IsIndexedOrPending();
}

bool VDBZqTableProxy::IsFieldIndexed(const VDBZqTableProxy* table, int16_t field)
{
    CDBZqField* found = table != nullptr ? table->GetDBZqField(field) : nullptr;
    if (found == nullptr || !found->IsIndexed())
        return false;
    CDBZqIndex* index = found->RetainIndex();
    if (index == nullptr)
        return false;
    index->Release();
    return true;
}

bool VDBZqTableProxy::IsFieldMandatory(const VDBZqTableProxy* table, int16_t field)
{
    qov::VRefPtr<qov::VValueBag> extra(GetFieldExtraProperties(table, field), qov::VRefPtr<qov::VValueBag>::AdoptTag{});
    bool mandatory = false;
    if (extra)
        extra->GetBool(qov::VValueBag::StKey("mandatory"), mandatory);
    return mandatory;
}

CDBZqRelation* VDBZqTableProxy::RetainManyToOneDBZqRelation(const VDBZqTableProxy* table, int16_t field)
{
    CDBZqField* source = table != nullptr ? table->GetDBZqField(field) : nullptr;
    CDBZqTable* owner = source != nullptr ? source->GetOwner() : nullptr;
    if (owner == nullptr)
        return nullptr;
    std::vector<CDBZqRelation*> relations;
    owner->GetManyToOneRelations(relations, nullptr);
    CDBZqRelation* found = nullptr;
    for (CDBZqRelation* relation : relations) {
        if (found == nullptr && relation->GetSourceField() != nullptr && relation->GetSourceField()->GetPosNum() == field)
            found = relation;
        else
            relation->Release();
    }
    return found;
}

qov::VValueBag* VDBZqTableProxy::GetFieldLinkExtraProperties(const VDBZqTableProxy* table, int16_t field)
{
    CDBZqRelation* relation = RetainManyToOneDBZqRelation(table, field);
    if (relation == nullptr)
        return nullptr;
    qov::VValueBag* extra = relation->RetainExtraProperties();
    relation->Release();
    return extra;
}

namespace {

bool LinkFlag(const VDBZqTableProxy* table, int16_t field, const char* key)
{
    qov::VRefPtr<qov::VValueBag> extra(VDBZqTableProxy::GetFieldLinkExtraProperties(table, field),
                                       qov::VRefPtr<qov::VValueBag>::AdoptTag{});
    bool flag = false;
    if (extra)
        extra->GetBool(qov::VValueBag::StKey(key), flag);
    return flag;
}

}  // namespace

bool VDBZqTableProxy::IsFieldLinkAutoWildChar(const VDBZqTableProxy* table, int16_t field)
{
    return LinkFlag(table, field, "entry_wildchar");
}

bool VDBZqTableProxy::IsFieldLinkAutoCreate(const VDBZqTableProxy* table, int16_t field)
{
    return LinkFlag(table, field, "entry_create");
}

bool VDBZqTableProxy::GetFieldLinkChoiceField(const VDBZqTableProxy* table, int16_t field, int16_t* outChoiceField)
{
    if (outChoiceField != nullptr)
        *outChoiceField = 0;
    CDBZqRelation* relation = RetainManyToOneDBZqRelation(table, field);
    if (relation == nullptr)
        return false;
    qov::VRefPtr<qov::VValueBag> extra(relation->RetainExtraProperties(), qov::VRefPtr<qov::VValueBag>::AdoptTag{});
    CDBZqField* destination = relation->GetDestinationField();
    CDBZqTable* one = destination != nullptr ? destination->GetOwner() : nullptr;
    relation->Release();
    qov::sLONG choice = 0;
    if (extra)
        extra->GetLong(qov::VValueBag::StKey("choice_field"), choice);
    if (choice <= 0 || choice > 32767 || one == nullptr)
        return false;
    CDBZqField* chosen = one->RetainNthField(choice);
    if (chosen == nullptr)
        return false;
    chosen->Release();
    if (outChoiceField != nullptr)
        *outChoiceField = int16_t(choice);
    return true;
}

void VDBZqTableProxy::SynchronizeFromDBZqTable(bool force, bool* outStampChanged, int32_t* ioChangeCount,
                                               VDBZqReleaseList* releaseList)
{
    StProxyLock lock(fDatabase);
    if (outStampChanged != nullptr)
        *outStampChanged = false;
    if (fTable == nullptr)
        return;
    const int32_t stamp = fTable->GetStamp();
    if (stamp == fStamp && !force)
        return;
    if (outStampChanged != nullptr)
        *outStampChanged = stamp != fStamp;
    _RefreshTableExtraProperties();
    std::vector<qov::sLONG> stamps;
    fTable->GetFieldsStamps(stamps);
    const int32_t last = std::max<int32_t>(int32_t(stamps.size()), GetFieldCount());
    for (int32_t n = 1; n <= last; ++n) {
        const int32_t newStamp = n <= int32_t(stamps.size()) ? stamps[size_t(n - 1)] : 0;
        const critere* entry = _Entry(int16_t(n));
        CDBZqField* cached = entry != nullptr ? entry->field : nullptr;
        const int32_t cachedStamp = entry != nullptr ? entry->stamp : 0;
        CDBZqField* current = fTable->RetainNthField(n);
        if (cached != nullptr && newStamp != 0 && current != nullptr) {
            qov::VUUID oldId, newId;
            cached->GetUUID(oldId);
            current->GetUUID(newId);
            if (oldId.EqualToSameKind(newId)) {
                if (newStamp != cachedStamp || force)
                    _RefreshOneField(current, ioChangeCount, releaseList);
            } else {
                _Signaled_DelField(oldId, releaseList);
                _RefreshOneField(current, nullptr, releaseList);
                if (ioChangeCount != nullptr)
                    ++*ioChangeCount;
            }
        } else if (cached != nullptr) {
            qov::VUUID oldId;
            cached->GetUUID(oldId);
            _Signaled_DelField(oldId, releaseList);
            if (ioChangeCount != nullptr)
                ++*ioChangeCount;
        } else if (newStamp != 0 && current != nullptr) {
            _RefreshOneField(current, nullptr, releaseList);
        }
        if (current != nullptr)
            current->Release();
    }
    fStamp = stamp;
}

void VDBZqTableProxy::_RefreshOneField(CDBZqField* field, int32_t* ioChangeCount, VDBZqReleaseList* releaseList)
{
    const int32_t n = field->GetPosNum();
    if (n < 1 || n > 32767)
        return;
    if (n > GetFieldCount()) {
        // Entries in between stay empty; the new count is published after the entry is filled.
        for (int32_t k = 1; k <= n; k += kBlockSize) {
            std::atomic<critere*>& block = fBlocks[size_t((k - 1) / kBlockSize)];
            if (block.load(std::memory_order_relaxed) == nullptr)
                block.store(new critere[kBlockSize], std::memory_order_release);
        }
        critere& entry = fBlocks[size_t((n - 1) / kBlockSize)].load()[(n - 1) % kBlockSize];
        field->Retain();
        _FillEntry(entry, field);
        fFieldCount.store(int16_t(n), std::memory_order_release);
    } else {
        critere& entry = *_Entry(int16_t(n));
        const uint8_t oldKind = entry.kind;
        entry.kind = ::GetFieldKind(field, nullptr, false);
        entry.stamp = field->GetStamp();
        if (entry.field != field) {
            field->Retain();
            CDBZqField* old = entry.field;
            entry.field = field;
            MoveToReleaseList(old, releaseList);
        }
        if (entry.kind != 7 && entry.subtable != nullptr)
            _CutSubTable(entry, releaseList);
        if (ioChangeCount != nullptr && oldKind != entry.kind)
            ++*ioChangeCount;
    }
    if (fParent == nullptr && fTwin != nullptr)
        fTwin->_RefreshOneField(field, nullptr, releaseList);
}

bool VDBZqTableProxy::_CutSubTable(critere& entry, VDBZqReleaseList* releaseList)
{
    VDBZqTableProxy* subtable = entry.subtable;
    if (!subtable->_DisconnectFromConvertedSubTable(this, releaseList))
        return false;
    if (std::find(fDetached.begin(), fDetached.end(), subtable) == fDetached.end())
        fDetached.push_back(subtable);
    entry.subtable = nullptr;
    return true;
}

void VDBZqTableProxy::_EmptyEntry(critere& entry, VDBZqReleaseList* releaseList)
{
    CDBZqField* old = entry.field;
    entry.field = nullptr;
    entry.kind = 5;
    entry.stamp = 0;
    MoveToReleaseList(old, releaseList);
}

void VDBZqTableProxy::_Signaled_DelField(const qov::VUUID& fieldId, VDBZqReleaseList* releaseList)
{
    const int16_t count = GetFieldCount();
    for (int16_t n = 1; n <= count; ++n) {
        critere& entry = *_Entry(n);
        if (entry.field == nullptr)
            continue;
        qov::VUUID id;
        entry.field->GetUUID(id);
        if (!id.EqualToSameKind(fieldId))
            continue;
        if (entry.subtable != nullptr && !_CutSubTable(entry, releaseList))
            return;
        _EmptyEntry(entry, releaseList);
        return;
    }
}

bool VDBZqTableProxy::_DisconnectFromConvertedSubTable(VDBZqTableProxy* formerParent, VDBZqReleaseList* releaseList)
{
    if (fParent != formerParent)
        return false;
    if (fTwin != nullptr && fTwin->fTwin == this && fTwin->fParent == nullptr)
        fTwin->fTwin = nullptr;
    if (fTable == nullptr)
        return true;
    const int16_t count = GetFieldCount();
    for (int16_t n = 1; n <= count; ++n)
        _EmptyEntry(*_Entry(n), releaseList);
    fVisible = false;
    fTrashed = true;
    fTable->Release();
    fTable = nullptr;
    return true;
}

bool VDBZqTableProxy::SynchronizeDeletedDBZqTable(const qov::VUUID& tableId, VDBZqReleaseList* releaseList)
{
    StProxyLock lock(fDatabase);
    if (fTable == nullptr)
        return false;
    qov::VUUID own;
    fTable->GetUUID(own);
    if (!own.EqualToSameKind(tableId))
        return false;
    const int16_t count = GetFieldCount();
    for (int16_t n = 1; n <= count; ++n) {
        critere& entry = *_Entry(n);
        if (entry.field == nullptr)
            continue;
        if (entry.subtable != nullptr)
            _CutSubTable(entry, releaseList);
        _EmptyEntry(entry, releaseList);
    }
    fVisible = false;
    fTrashed = true;
    fTable->Release();
    fTable = nullptr;
    return true;
}
