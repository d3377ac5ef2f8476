// Sets of record numbers as compressed bitmaps.
#include <roaring/roaring.h>

#include <algorithm>

#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/streams/VStream.h"

namespace dbzq {

using namespace qov;

/*
** Stream form of a set: u32 magic 'zset', i32 table number, u32 byte count B, then B bytes of the
** portable roaring bitmap serialisation (little-endian by definition of that format).
*/
constexpr uLONG kSetStreamMagic = 'zset';

class VDBZqSetImpl : public CDBZqSet {
public:
    explicit VDBZqSetImpl(sLONG inTableNum) : fTableNum(inTableNum), fBits(roaring_bitmap_create()) {}

    sLONG GetTableNum() const override { return fTableNum; }
    sLONG8 Count() const override { return sLONG8(roaring_bitmap_get_cardinality(fBits)); }
    bool IsOn(sLONG8 inID) const override
    {
        return inID >= 0 && inID <= sLONG8(UINT32_MAX) && roaring_bitmap_contains(fBits, uint32_t(inID));
    }
    void Set(sLONG8 inID, bool inOn) override
    {
        if (inID < 0 || inID > sLONG8(UINT32_MAX))
            return;
        if (inOn)
            roaring_bitmap_add(fBits, uint32_t(inID));
        else
            roaring_bitmap_remove(fBits, uint32_t(inID));
    }
    void ClearAll() override { roaring_bitmap_clear(fBits); }
    VError And(const CDBZqSet* inOther) override
    {
        const VDBZqSetImpl* other = _Other(inOther);
        if (other == nullptr)
            return vThrowError(VE_DBZQ_NOT_SAME_TABLE);
        roaring_bitmap_and_inplace(fBits, other->fBits);
        return VE_OK;
    }
    VError Or(const CDBZqSet* inOther) override
    {
        const VDBZqSetImpl* other = _Other(inOther);
        if (other == nullptr)
            return vThrowError(VE_DBZQ_NOT_SAME_TABLE);
        roaring_bitmap_or_inplace(fBits, other->fBits);
        return VE_OK;
    }
    VError Minus(const CDBZqSet* inOther) override
    {
        const VDBZqSetImpl* other = _Other(inOther);
        if (other == nullptr)
            return vThrowError(VE_DBZQ_NOT_SAME_TABLE);
        roaring_bitmap_andnot_inplace(fBits, other->fBits);
        return VE_OK;
    }
    VError Invert(sLONG8 inMaxID) override
    {
        if (inMaxID < 0 || inMaxID > sLONG8(UINT32_MAX))
            return vThrowError(VE_INVALID_PARAMETER);
        // Record numbers start at 1: 0 is never a record, so the complement never holds it.
        // Numbers at or above the bound are not records of the table: drop them.
        roaring_bitmap_remove(fBits, 0);
        if (inMaxID > 1)
            roaring_bitmap_flip_inplace(fBits, 1, uint64_t(inMaxID));
        roaring_bitmap_remove_range(fBits, uint64_t(std::max<sLONG8>(inMaxID, 1)), uint64_t(UINT32_MAX) + 1);
        return VE_OK;
    }
    CDBZqSet* Clone() const override
    {
        auto* copy = new VDBZqSetImpl(fTableNum);
        roaring_bitmap_free(copy->fBits);
        copy->fBits = roaring_bitmap_copy(fBits);
        copy->fBase = fBase;   // the copy still knows its table's base (ToSelection without context)
        copy->fMax = fMax;
        return copy;
    }
    void GetIDs(std::vector<sLONG8>& outIDs) const override
    {
        std::vector<uint32_t> raw(size_t(roaring_bitmap_get_cardinality(fBits)));
        roaring_bitmap_to_uint32_array(fBits, raw.data());
        outIDs.assign(raw.begin(), raw.end());
    }
    CDBZqSelection* ToSelection(VError* outErr, CDBZqBaseContext* inContext) const override;
    VError WriteToStream(VStream& ioStream) const override
    {
        roaring_bitmap_run_optimize(fBits);
        std::vector<char> bytes(roaring_bitmap_portable_size_in_bytes(fBits));
        roaring_bitmap_portable_serialize(fBits, bytes.data());
        ioStream.PutLong(sLONG(kSetStreamMagic));
        ioStream.PutLong(fTableNum);
        ioStream.PutLong(sLONG(bytes.size()));
        ioStream.PutData(bytes.data(), bytes.size());
        return ioStream.GetError();
    }
    VError ReadFromStream(VStream& ioStream) override
    {
        sLONG magic = ioStream.GetLong();
        sLONG table = ioStream.GetLong();
        sLONG size = ioStream.GetLong();
        if (ioStream.GetError() != VE_OK)
            return ioStream.GetError();
        if (uLONG(magic) != kSetStreamMagic || size < 0 || sLONG8(size) > ioStream.GetAvailableSize())
            return vThrowError(VE_DBZQ_BAD_STREAM_DATA);
        std::vector<char> bytes(static_cast<size_t>(size));
        if (VError err = ioStream.GetData(bytes.data(), bytes.size()); err != VE_OK)
            return err;
        roaring_bitmap_t* bits = roaring_bitmap_portable_deserialize_safe(bytes.data(), bytes.size());
        if (bits == nullptr)
            return vThrowError(VE_DBZQ_BAD_STREAM_DATA);
        roaring_bitmap_free(fBits);
        fBits = bits;
        fTableNum = table;
        return VE_OK;
    }

    CDBZqSet* Clone(VError* outErr) const override
    {
        auto* copy = new VDBZqSetImpl(fTableNum);
        roaring_bitmap_free(copy->fBits);
        copy->fBits = roaring_bitmap_copy(fBits);
        copy->fBase = fBase;
        copy->fMax = fMax;
        if (copy->fBits == nullptr) {
            copy->fBits = roaring_bitmap_create();
            copy->Release();
            VError err = vThrowError(VE_MEMORY_FULL);
            if (outErr)
                *outErr = err;
            return nullptr;
        }
        if (outErr)
            *outErr = VE_OK;
        return copy;
    }
    VError ClearOrSetAll(bool inOn) override
    {
        sLONG8 max = GetMaxRecords();
        roaring_bitmap_clear(fBits);
        if (inOn && max > 1)
            roaring_bitmap_add_range(fBits, 1, uint64_t(max));
        return VE_OK;
    }
    sLONG8 FindNext(sLONG8 inFrom) const override
    {
        if (inFrom > sLONG8(UINT32_MAX))
            return -1;
        uint32_t from = inFrom < 0 ? 0 : uint32_t(inFrom);
        // The count of members below 'from' is the rank of the first member at or after it.
        uint64_t below = from == 0 ? 0 : roaring_bitmap_rank(fBits, from - 1);
        uint32_t found = 0;
        return roaring_bitmap_select(fBits, uint32_t(below), &found) ? sLONG8(found) : -1;
    }
    VError FillArrayOfLongs(sLONG* outArray, sLONG inMax) const override
    {
        if (outArray == nullptr && inMax > 0)
            return vThrowError(VE_INVALID_PARAMETER);
        uint64_t count = roaring_bitmap_get_cardinality(fBits);
        size_t wanted = size_t(std::min<uint64_t>(count, uint64_t(std::max<sLONG>(inMax, 0))));
        roaring_uint32_iterator_t it;
        roaring_init_iterator(fBits, &it);
        for (size_t i = 0; i < wanted && it.has_value; ++i) {
            outArray[i] = sLONG(it.current_value);
            roaring_advance_uint32_iterator(&it);
        }
        return count > wanted ? vThrowError(VE_INVALID_PARAMETER) : VE_OK;
    }
    VError FillArrayOfBits(void* outBits, sLONG8 inMax) const override
    {
        if (inMax < 0 || (outBits == nullptr && inMax > 0))
            return vThrowError(VE_INVALID_PARAMETER);
        auto* bytes = static_cast<uBYTE*>(outBits);
        std::fill(bytes, bytes + (inMax + 7) / 8, uBYTE(0));
        bool beyond = false;
        roaring_uint32_iterator_t it;
        roaring_init_iterator(fBits, &it);
        for (; it.has_value; roaring_advance_uint32_iterator(&it)) {
            sLONG8 id = it.current_value;
            if (id >= inMax) {
                beyond = true;
                break;
            }
            bytes[id / 8] |= uBYTE(1u << (id % 8));
        }
        return beyond ? vThrowError(VE_INVALID_PARAMETER) : VE_OK;
    }
    VError CopyFrom(const CDBZqSet* inOther) override
    {
        const VDBZqSetImpl* other = _Other(inOther);
        if (other == nullptr)
            return vThrowError(VE_DBZQ_NOT_SAME_TABLE);
        if (other != this && !roaring_bitmap_overwrite(fBits, other->fBits))
            return vThrowError(VE_MEMORY_FULL);
        fMax = other->fMax;
        return VE_OK;
    }
    VError Compact() override
    {
        roaring_bitmap_run_optimize(fBits);
        roaring_bitmap_shrink_to_fit(fBits);
        return VE_OK;
    }
    sLONG8 GetMaxRecords() const override
    {
        sLONG8 afterLast = roaring_bitmap_is_empty(fBits) ? 0 : sLONG8(roaring_bitmap_maximum(fBits)) + 1;
        return std::max(fMax, afterLast);
    }
    VError SetMaxRecords(sLONG8 inMax) override
    {
        if (inMax < 0 || inMax > sLONG8(UINT32_MAX) + 1)
            return vThrowError(VE_INVALID_PARAMETER);
        fMax = inMax;
        return VE_OK;
    }
    VError ToServer(VStream& ioStream, CDBZqBaseContext* inContext, bool inFlag) const override
    {
        return WriteToStream(ioStream);
    }

    VDBZqBaseImpl* fBase = nullptr;   // not retained; set when the set comes from a table

protected:
    ~VDBZqSetImpl() override { roaring_bitmap_free(fBits); }

private:
    const VDBZqSetImpl* _Other(const CDBZqSet* inOther) const
    {
        auto* other = dynamic_cast<const VDBZqSetImpl*>(inOther);
        return other && other->fTableNum == fTableNum ? other : nullptr;
    }

    sLONG fTableNum;
    roaring_bitmap_t* fBits;
    sLONG8 fMax = 0;   // the bound set by SetMaxRecords
};

CDBZqSet* NewEngineSet(sLONG inTableNum) { return new VDBZqSetImpl(inTableNum); }

CDBZqSelection* VDBZqSetImpl::ToSelection(VError* outErr, CDBZqBaseContext* inContext) const
{
    VDBZqBaseContextImpl* context = AsBaseContext(inContext);
    VDBZqTableImpl* table = context ? context->GetBaseImpl()->GetTableImpl(fTableNum) : nullptr;
    if (table == nullptr && fBase)
        table = fBase->GetTableImpl(fTableNum);
    if (table == nullptr) {
        VError err = vThrowError(VE_DBZQ_UNKNOWN_TABLE);
        if (outErr)
            *outErr = err;
        return nullptr;
    }
    std::vector<sLONG8> ids;
    GetIDs(ids);
    if (outErr)
        *outErr = VE_OK;
    return new VDBZqSelectionImpl(table, std::move(ids));
}

CDBZqSet* VDBZqBaseImpl::ReadSetFromStream(VStream& ioStream, CDBZqBaseContext* inContext, CDBZqTable* inTable,
                                           VError* outErr)
{
    auto* set = new VDBZqSetImpl(0);
    VError err = set->ReadFromStream(ioStream);
    if (err == VE_OK &&
        (GetTableImpl(set->GetTableNum()) == nullptr || (inTable && inTable->GetNum() != set->GetTableNum())))
        err = vThrowError(VE_DBZQ_BAD_STREAM_DATA);
    if (outErr)
        *outErr = err;
    if (err != VE_OK) {
        set->Release();
        return nullptr;
    }
    set->fBase = this;
    return set;
}

CDBZqSet* VDBZqTableImpl::NewSet()
{
    auto* set = new VDBZqSetImpl(fNum);
    set->fBase = fBase;
    return set;
}

}  // namespace dbzq
