// The program's handle on one table of the structure: the engine table and a cache of its fields.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "dbbinding/structure/Forward.h"
#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VString;
class VUUID;
class VValueBag;
}  // namespace qov

// Engine objects let go of during a synchronisation, released by the caller once the lock is left.
using VDBZqReleaseList = std::vector<qov::VRefPtr<qov::IRefCountable>>;

// Fields are named by their 16-bit number in the table, field 0 meaning the table itself. The
// cache answers the frequent questions (does field n exist, what kind is it, what subtable) without
// calling the engine. Its entries never move once made: readers that take no lock may look at an
// entry while a synchronisation adds others under the database's lock.
class VDBZqTableProxy : public qov::VObject {
public:
    // One cache entry. kind: the field's language kind; 5 once the field was removed, 0 in an entry
    // a growth of the cache left empty. Existence is decided by the engine field only.
    struct critere {
        uint8_t kind = 0;
        CDBZqField* field = nullptr;         // one reference; null when the number is free
        VDBZqTableProxy* subtable = nullptr;  // owned; only for a subtable field
        int32_t stamp = 0;
    };

    VDBZqTableProxy(VZqDatabase* database, CDBZqTable* table);
    ~VDBZqTableProxy() override;

    VZqDatabase* GetDatabase() const { return fDatabase; }
    int16_t GetTableNo() const { return fTableNo; }
    int16_t GetFieldCount() const { return fFieldCount.load(std::memory_order_acquire); }
    VDBZqTableProxy* GetParent() const { return fParent; }
    VDBZqTableProxy* GetTwin() const { return fTwin; }
    bool IsVisible() const { return fVisible; }
    bool IsTrashed() const { return fTrashed; }
    bool AreTriggersEnabled() const { return fTriggersEnabled; }
    bool HasTriggerOnInsert() const { return fTriggerInsert; }
    bool HasTriggerOnUpdate() const { return fTriggerUpdate; }
    bool HasTriggerOnDelete() const { return fTriggerDelete; }
    bool HasTriggerOnLoad() const { return fTriggerLoad; }
    int32_t GetStructureStamp() const { return fStamp; }

    // The subtable proxy made over the converted subtable's table whose proxy this is: null when
    // this proxy has a parent or already a twin.
    VDBZqTableProxy* _CreateSubTableProxy(VDBZqTableProxy* parent);
    // Gives every subtable field its subtable proxy; false at the first one that cannot have one.
    bool BuildSubTableProxies(VZqDatabase* database);

    CDBZqTable* RetainDBZqTable() const;
    CDBZqField* RetainDBZqField(int16_t field) const;
    // The engine field n, no reference added; null when n is free or out of range.
    CDBZqField* GetDBZqField(int16_t field) const;
    bool FieldExists(int16_t field) const { return GetDBZqField(field) != nullptr; }
    void GetValidFields(std::vector<int16_t>& outFields) const;
    VDBZqTableProxy* GetSubTable(int16_t field) const;
    int16_t FindSubTable(const VDBZqTableProxy* subtable) const;
    bool MatchUUID(const qov::VUUID& id) const;
    void GetFieldsStamps(std::vector<int32_t>& outStamps) const;
    bool SetTrashedFlag(bool trashed, CDBZqBaseContext* context);
    // The table's form list (retained; null to forget it). A subtable proxy has none of its own:
    // it answers the list of the table at the top of its parent links.
    void SetFormList(qov::IRefCountable* formList);
    qov::IRefCountable* GetFormList() const;

    // Safe on a null proxy, on a number outside 1..field count and on a free entry.
    static void GetName(const VDBZqTableProxy* table, qov::VString& outName);
    static bool IsExposedWithREST(const VDBZqTableProxy* table);
    static CDBZqSet* CreateSet(const VDBZqTableProxy* table);
    static void GetFieldName(const VDBZqTableProxy* table, int16_t field, qov::VString& outName);
    static uint8_t GetFieldKind(const VDBZqTableProxy* table, int16_t field, int16_t* outLength, bool asVariable);
    static qov::VValueBag* GetFieldExtraProperties(const VDBZqTableProxy* table, int16_t field);
    static bool IsFieldSubTable(const VDBZqTableProxy* table, int16_t field);
    static bool IsFieldUnique(const VDBZqTableProxy* table, int16_t field);
    static bool IsFieldIndexable(const VDBZqTableProxy* table, int16_t field);
    static bool IsFieldIndexedOrPending(const VDBZqTableProxy* table, int16_t field);
    static bool IsFieldIndexed(const VDBZqTableProxy* table, int16_t field);
    // The field's "mandatory" property (false by default).
    static bool IsFieldMandatory(const VDBZqTableProxy* table, int16_t field);

    // --- The many-to-one relation that starts at a field (the field is on the many side).
    // The engine relation (one reference), null when none.
    static CDBZqRelation* RetainManyToOneDBZqRelation(const VDBZqTableProxy* table, int16_t field);
    // Its extra properties (one reference), null when none.
    static qov::VValueBag* GetFieldLinkExtraProperties(const VDBZqTableProxy* table, int16_t field);
    // A typed value gets the wildcard appended ("entry_wildchar"); a value the one table lacks is
    // offered for creation ("entry_create"). False without the relation or the key.
    static bool IsFieldLinkAutoWildChar(const VDBZqTableProxy* table, int16_t field);
    static bool IsFieldLinkAutoCreate(const VDBZqTableProxy* table, int16_t field);
    // The field of the one table shown to choose among related records ("choice_field"); false
    // when none is set or it does not exist.
    static bool GetFieldLinkChoiceField(const VDBZqTableProxy* table, int16_t field, int16_t* outChoiceField);

    // Structure synchronisation, under the database's lock. Fields taken out of the cache go to
    // the release list with one reference.
    void SynchronizeFromDBZqTable(bool force, bool* outStampChanged, int32_t* ioChangeCount,
                                  VDBZqReleaseList* releaseList);
    bool SynchronizeDeletedDBZqTable(const qov::VUUID& tableId, VDBZqReleaseList* releaseList);

private:
    VDBZqTableProxy(VDBZqTableProxy* parent, VDBZqTableProxy* twin);

    // Entries live in blocks that are never moved or freed before the proxy: a field number
    // (at most 32,767) picks a block and a slot in it.
    static constexpr int kBlockSize = 64;
    static constexpr int kBlockCount = (32768 + kBlockSize - 1) / kBlockSize;

    critere* _Entry(int16_t field) const;   // null beyond the cache
    void _GrowTo(int16_t count);
    void _FillEntry(critere& entry, CDBZqField* field);
    void _RefreshTableExtraProperties();
    void _RefreshOneField(CDBZqField* field, int32_t* ioChangeCount, VDBZqReleaseList* releaseList);
    void _Signaled_DelField(const qov::VUUID& fieldId, VDBZqReleaseList* releaseList);
    bool _DisconnectFromConvertedSubTable(VDBZqTableProxy* formerParent, VDBZqReleaseList* releaseList);
    bool _CutSubTable(critere& entry, VDBZqReleaseList* releaseList);
    void _EmptyEntry(critere& entry, VDBZqReleaseList* releaseList);

    VZqDatabase* fDatabase = nullptr;
    int16_t fTableNo = 0;
    qov::IRefCountable* fFormList = nullptr;   // retained
    bool fTriggerInsert = false, fTriggerUpdate = false, fTriggerDelete = false, fTriggerLoad = false;
    bool fTriggersEnabled = true;
    VDBZqTableProxy* fParent = nullptr;
    VDBZqTableProxy* fTwin = nullptr;
    CDBZqTable* fTable = nullptr;
    int32_t fStamp = 0;
    std::array<std::atomic<critere*>, kBlockCount> fBlocks{};
    bool fVisible = true;
    bool fTrashed = false;
    std::vector<VDBZqTableProxy*> fDetached;
    std::atomic<int16_t> fFieldCount{0};
};
