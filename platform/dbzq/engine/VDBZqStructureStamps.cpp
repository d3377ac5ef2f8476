// Structure stamps of tables and fields, their extra properties written back, their flags, and memory weights.
#include <functional>
#include <string>

#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/fundo/errors/VErrorBase.h"

namespace dbzq {

using namespace qov;

static void StructureStampsMix(size_t& ioHash, size_t inValue)
{
    ioHash ^= inValue + 0x9E3779B97F4A7C15ull + (ioHash << 6) + (ioHash >> 2);
}

static size_t StructureStampsOfText(const VString& inText)
{
    return std::hash<std::u16string_view>()(inText.View());
}

static size_t StructureStampsOfBag(const VValueBag* inBag)
{
    if (inBag == nullptr)
        return 0;
    VString dump;
    inBag->DumpXML(dump, VString("e"), false);
    return StructureStampsOfText(dump);
}

static size_t StructureStampsOfUUID(const VUUID& inID)
{
    VString text;
    inID.GetString(text);
    return StructureStampsOfText(text);
}

// What a field's stamp follows: everything its definition holds.
static size_t StructureStampsOfField(const FieldDef& inField)
{
    size_t hash = StructureStampsOfText(inField.fName);
    StructureStampsMix(hash, StructureStampsOfUUID(inField.fUUID));
    StructureStampsMix(hash, size_t(inField.fType));
    StructureStampsMix(hash, size_t(inField.fLimitingLength));
    size_t flags = (inField.fUnique ? 1 : 0) | (inField.fNeverNull ? 2 : 0) | (inField.fNotNull ? 4 : 0) |
                   (inField.fAutoSequence ? 8 : 0) | (inField.fStoreAsUUID ? 16 : 0) | (inField.fIndexed ? 32 : 0) |
                   (inField.fIndexUnique ? 64 : 0);
    StructureStampsMix(hash, flags);
    StructureStampsMix(hash, StructureStampsOfBag(inField.fBag.Get()));
    return hash;
}

void VDBZqTableImpl::_RefreshStamps() const
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    sLONG now = fBase->GetStructure().GetStamp();
    if (now == fStampsAt)
        return;
    const TableDef& def = GetDef();
    size_t tableHash = StructureStampsOfText(def.fName);
    StructureStampsMix(tableHash, StructureStampsOfUUID(def.fUUID));
    StructureStampsMix(tableHash, StructureStampsOfBag(def.fBag.Get()));
    if (fFieldStamps.size() < size_t(def.CountFields()))
        fFieldStamps.resize(size_t(def.CountFields()));
    for (sLONG n = 1; n <= sLONG(fFieldStamps.size()); ++n) {
        const FieldDef* field = def.GetField(n);
        StampEntry& entry = fFieldStamps[size_t(n - 1)];
        size_t hash = field ? StructureStampsOfField(*field) : 0;
        // A stamp never goes back, so that a field deleted and made again is not taken for the old one.
        if (field && (entry.fStamp == 0 || hash != entry.fFingerprint))
            ++entry.fStamp;
        entry.fFingerprint = hash;
        StructureStampsMix(tableHash, hash);
    }
    if (fTableStamp.fStamp == 0 || tableHash != fTableStamp.fFingerprint)
        ++fTableStamp.fStamp;
    fTableStamp.fFingerprint = tableHash;
    fStampsAt = now;
}

sLONG VDBZqTableImpl::GetStamp() const
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    _RefreshStamps();
    return fTableStamp.fStamp;
}

sLONG VDBZqTableImpl::GetFieldStamp(sLONG inNum) const
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    _RefreshStamps();
    if (GetDef().GetField(inNum) == nullptr || size_t(inNum) > fFieldStamps.size())
        return 0;
    return fFieldStamps[size_t(inNum - 1)].fStamp;
}

void VDBZqTableImpl::GetFieldsStamps(std::vector<sLONG>& outStamps) const
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    _RefreshStamps();
    outStamps.clear();
    for (sLONG n = 1; n <= GetDef().CountFields(); ++n)
        outStamps.push_back(GetFieldStamp(n));
}

bool VDBZqTableImpl::IsHiddenInREST() const
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    return DBZqBagKeys::hide_in_REST.Get(GetDef().fBag.Get());
}

VError VDBZqTableImpl::_ReplaceExtraElement(sLONG inField, const VValueBag* inBag)
{
    std::lock_guard<std::recursive_mutex> lock(fBase->GetMutex());
    if (inField != 0 && GetDef().GetField(inField) == nullptr)
        return vThrowError(VE_DBZQ_UNKNOWN_FIELD);
    VRefPtr<VValueBag> description(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    fBase->GetStructure().WriteDescription(*description);
    VValueBag* target = nullptr;
    if (VBagArray* tables = description->GetElements(DBZqBagKeys::table))
        for (VIndex i = 1; i <= tables->GetCount() && target == nullptr; ++i)
            if (DBZqBagKeys::id.Get(tables->GetNth(i)) == fNum)
                target = tables->GetNth(i);
    if (target != nullptr && inField != 0) {
        VValueBag* table = target;
        target = nullptr;
        if (VBagArray* fields = table->GetElements(DBZqBagKeys::field))
            for (VIndex i = 1; i <= fields->GetCount() && target == nullptr; ++i)
                if (DBZqBagKeys::id.Get(fields->GetNth(i)) == inField)
                    target = fields->GetNth(i);
    }
    if (target == nullptr)
        return vThrowError(inField != 0 ? VE_DBZQ_UNKNOWN_FIELD : VE_DBZQ_UNKNOWN_TABLE);
    const StPackedDictionaryKey& key = inField != 0 ? DBZqBagKeys::field_extra : DBZqBagKeys::table_extra;
    if (inBag == nullptr) {
        target->RemoveElements(key);
    } else {
        VRefPtr<VValueBag> copy(inBag->Clone(), VRefPtr<VValueBag>::AdoptTag{});
        target->ReplaceElement(key, copy.Get());
    }
    return fBase->UpdateFromDescription(*description);
}

VError VDBZqTableImpl::SetExtraProperties(const VValueBag* inBag, CDBZqBaseContext*)
{
    return _ReplaceExtraElement(0, inBag);
}

VError VDBZqFieldImpl::SetExtraProperties(const VValueBag* inBag, CDBZqBaseContext*)
{
    return fTable->_ReplaceExtraElement(fNum, inBag);
}

sLONG VDBZqFieldImpl::GetStamp() const { return fTable->GetFieldStamp(fNum); }

bool VDBZqFieldImpl::IsIndexable() const
{
    switch (GetDef().fType) {
        case DBZq_Type_Picture:
        case DBZq_Type_Blob:
        case DBZq_Type_SubTable:
        case DBZq_Type_Object:
            return false;
        default:
            return true;
    }
}

bool VDBZqFieldImpl::IsStyledText() const
{
    std::lock_guard<std::recursive_mutex> lock(fTable->GetBaseImpl()->GetMutex());
    return DBZqBagKeys::styled_text.Get(GetDef().fBag.Get());
}

// Adjusting a weight moves it by the amount given (negative to lower it), never below 0.
static sLONG StructureStampsAdjusted(sLONG inWeight, sLONG inDelta)
{
    sLONG8 weight = sLONG8(inWeight) + inDelta;
    return weight < 0 ? 0 : weight > MaxLongInt ? MaxLongInt : sLONG(weight);
}

void VDBZqTableImpl::AdjustCacheWeight(CDBZqBaseContext*, sLONG inWeight)
{
    sLONG old = fCacheWeight.load();
    while (!fCacheWeight.compare_exchange_weak(old, StructureStampsAdjusted(old, inWeight))) {
    }
}

void VDBZqTableImpl::AdjustBlobsWeight(CDBZqBaseContext*, sLONG inWeight)
{
    sLONG old = fBlobsWeight.load();
    while (!fBlobsWeight.compare_exchange_weak(old, StructureStampsAdjusted(old, inWeight))) {
    }
}

void VDBZqFieldImpl::SetIndexWeight(sLONG inWeight) { fIndexWeight = inWeight; }

void VDBZqFieldImpl::AdjustIndexWeight(CDBZqBaseContext*, sLONG inWeight)
{
    sLONG old = fIndexWeight.load();
    while (!fIndexWeight.compare_exchange_weak(old, StructureStampsAdjusted(old, inWeight))) {
    }
}

sLONG VDBZqFieldImpl::GetIndexWeight(CDBZqBaseContext*) const { return fIndexWeight; }

}  // namespace dbzq
