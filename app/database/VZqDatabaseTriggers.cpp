// The triggers of the tables: their ids in the parameters record, their runs for the engine's saves,
// deletes and loads, and the components' method run for events of the host database.
#include "app/database/VZqDatabase_application.h"

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqUserLocks.h"
#include "app/database/ZqParameters.h"
#include "app/database/ZqStoredResources.h"
#include "language/interpreter/VCodeDescriptor.h"
#include "app/tasks/VZqTask.h"
#include "dbbinding/contexts/VDBBaseContext.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "language/values/LanguageValue.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/DBZqCallbacks.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/fundo/tasks/VTaskMgr.h"

using qov::VRefPtr;

namespace {

constexpr int32_t kOnHostDatabaseEventMethod = 15;

bool HasTriggerFor(const VDBZqTableProxy* table, uint8_t event)
{
    switch (event) {
        case 1: return table->HasTriggerOnInsert();
        case 2: return table->HasTriggerOnUpdate();
        case 3: return table->HasTriggerOnDelete();
        case 4: return table->HasTriggerOnLoad();
        default: return false;
    }
}

}  // namespace

// The engine's events are the language's trigger events, 1 to 4.
class VZqDatabase_application::TriggerCaller : public DBZqTriggerManager {
public:
    explicit TriggerCaller(VZqDatabase_application* database) : fDatabase(database) {}

    bool IsTriggerExisting(DBZq_TriggerType type, qov::sLONG tableNum) override
    {
        VDBZqTableProxy* table = tableNum > 0 && tableNum <= 32767 ? fDatabase->GetCritHandle(int16_t(tableNum)) : nullptr;
        return table != nullptr && fDatabase->AreAllTriggersEnabled() && table->AreTriggersEnabled() &&
               fDatabase->IsTriggerDefined(table, uint8_t(type));
    }

    // A trigger answering a non-zero $0, or whose run failed, refuses the operation. A thread
    // without a process of this database runs no trigger.
    qov::VError CallTrigger(DBZq_TriggerType type, CDBZqRecord* record, CDBZqBaseContext*) override
    {
        if (record == nullptr || !IsTriggerExisting(type, record->GetTableNum()))
            return qov::VE_OK;
        VDBLanguageContext* context = fDatabase->RetainTaskLanguageContext(GetCurrentZqTask());
        if (context == nullptr)
            return qov::VE_OK;
        const auto table = int16_t(record->GetTableNum());
        VDBBaseContext* base = context->GetBaseContext();
        if (base != nullptr)
            base->PushTrigger(int32_t(record->GetID()), uint8_t(type), table);
        StCV result;
        const int16_t error = fDatabase->ExecuteTrigger(context, fDatabase->GetCritHandle(table), uint8_t(type), 0, &*result);
        if (base != nullptr)
            base->PopTrigger();
        context->Release();
        int32_t answer = 0;
        if (result->typ == kCV_LongInt)
            answer = result->longint;
        else if (result->typ == kCV_Integer)
            answer = result->integer;
        else if (result->typ == kCV_Real)
            answer = int32_t(result->real);
        return error != 0 || answer != 0 ? VE_DBZQ_TRIGGER_REFUSED : qov::VE_OK;
    }

private:
    VZqDatabase_application* fDatabase;
};

void VZqDatabase_application::_InstallTriggerCaller()
{
    if (fBase == nullptr)
        return;
    if (fTriggerCaller == nullptr)
        fTriggerCaller = new TriggerCaller(this);
    fBase->SetTriggerManager(fTriggerCaller);
}

void VZqDatabase_application::_RemoveTriggerCaller()
{
    if (fBase != nullptr && fTriggerCaller != nullptr) {
        // Only the caller this database set goes.
        DBZqTriggerManager* previous = fBase->SetTriggerManager(nullptr);
        if (previous != fTriggerCaller)
            fBase->SetTriggerManager(previous);
    }
    delete fTriggerCaller;
    fTriggerCaller = nullptr;
}

int32_t VZqDatabase_application::GetTriggerMethodID(int16_t table) const
{
    return fParam != nullptr ? ZqParam::GetTriggerID(fParam, table) : 0;
}

namespace {

// The table's entry number in the parameters record, 0 for a subtable or a number without entry.
int16_t EntryOf(const VDBZqTableProxy* table, Handle record)
{
    if (table == nullptr || table->GetParent() != nullptr || record == nullptr)
        return 0;
    const int16_t number = table->GetTableNo();
    return number >= 1 && number <= ZqParam::GetTableCount(record) ? number : 0;
}

}  // namespace

int32_t VZqDatabase_application::CreateTriggerMethod(VDBZqTableProxy* table, VZqTokens* /*tokens*/, VZqUserLock* lock)
{
    if (table == nullptr || table->GetParent() != nullptr || fMethods == nullptr)
        return 0;
    if (const int32_t id = GetTriggerMethodID(table->GetTableNo()); id != 0)
        return id;
    // No method is made from tokens here: the edit ends without writing.
    VZqParameters parameters(fMethods->GetResourceManager(), fBase, fStructureWritable);
    StParamEdit edit(&parameters, kZqUserLock_ShowDialog, lock);
    edit.Flush(false);
    return 0;
}

bool VZqDatabase_application::RepairTriggerMethodID(VDBZqTableProxy* table, int32_t id)
{
    if (EntryOf(table, fParam) == 0 || fMethods == nullptr)
        return false;
    VZqParameters parameters(fMethods->GetResourceManager(), fBase, fStructureWritable);
    StParamEdit edit(&parameters, 0, nullptr);
    const int16_t entry = EntryOf(table, edit.GetRecord());
    if (!edit.IsGranted() || entry == 0) {
        edit.Flush(false);
        return false;
    }
    ZqParam::SetTableIDs(edit.GetRecord(), entry, id, ZqParam::GetTableFormListID(edit.GetRecord(), entry));
    edit.Flush(true);
    fParam = edit.GetRecord();
    return true;
}

bool VZqDatabase_application::DeleteTrigger(VDBZqTableProxy* table, VZqUserLock* lock, int32_t* outId)
{
    if (outId != nullptr)
        *outId = 0;
    const int16_t number = EntryOf(table, fParam);
    if (number == 0 || GetTriggerMethodID(number) == 0 || fMethods == nullptr)
        return false;
    VZqParameters parameters(fMethods->GetResourceManager(), fBase, fStructureWritable);
    StParamEdit edit(&parameters, kZqUserLock_ShowDialog, lock);
    if (!edit.IsGranted() || edit.GetRecord() == nullptr) {
        edit.Flush(false);
        return false;
    }
    fParam = edit.GetRecord();
    const int32_t id = ZqParam::GetTriggerID(fParam, number);
    bool deleted = false;
    if (id != 0) {
        VRefPtr<VTriggerMethodDesc> descriptor(new VTriggerMethodDesc(this, number), VRefPtr<VTriggerMethodDesc>::AdoptTag{});
        qov::VString title;
        descriptor->GetEditorWindowTitle(title);
        VZqUserLock* methodLock = GetUserLockManager()->AcquireMultipleObjects(
                "LOCKED_CS_Method", "LOCKED_CS_ExplainRetryLater", title, kZqUserLock_ShowDialog, nullptr,
                {{VZqUserLock::kMethod, id}, {VZqUserLock::kMethodComment, id}});
        if (methodLock != nullptr) {
            deleted = VZqStoredResources(fMethods->GetResourceManager(), fMethods->GetMethodList())._DeleteCCZq(id);
            if (deleted)
                ZqParam::SetTableIDs(fParam, number, 0, ZqParam::GetTableFormListID(fParam, number));
            VZqUserLockManager::Release(methodLock);
        }
    }
    edit.Flush(deleted);
    fMethods->InvalidateCompiledCode();
    if (outId != nullptr)
        *outId = deleted ? id : 0;
    return deleted;
}

bool VZqDatabase_application::IsTriggerDefined(VDBZqTableProxy* table, uint8_t event) const
{
    if (table == nullptr || event < 1 || event > 4 || !HasTriggerFor(table, event))
        return false;
    // A subtable's proxy answers for its own number.
    return GetTriggerMethodID(table->GetTableNo()) != 0;
}

int16_t VZqDatabase_application::ExecuteTrigger(VDBLanguageContext* context, VDBZqTableProxy* table, uint8_t event,
                                                int32_t count, champvar* params)
{
    if (context == nullptr)
        return 0;
    context->SetError(0);
    if (!IsTriggerDefined(table, event))
        return 0;
    const int32_t id = GetTriggerMethodID(table->GetTableNo());
    const std::vector<Handle>* lines = fMethods != nullptr ? fMethods->FindTrigger(id) : nullptr;
    if (lines == nullptr)
        return 0;
    // No window is drawn while the trigger runs.
    qov::VTaskMgr::SetDirectUpdate(false);
    context->PushSelfTablePointer(table->GetTableNo());
    // The event is the trigger's (on the base context's trigger stack), not a form event.
    const int16_t result = context->Execute(lines, table->GetTableNo(), 0, count, params);
    context->PopSelfPointer();
    qov::VTaskMgr::SetDirectUpdate(true);
    return result;
}

void VZqDatabase_application::ExecuteComponentsOnHostDatabaseEvent(VDBLanguageContext* context, int32_t event)
{
    if (!fExecuteHostDatabaseEvent || context == nullptr)
        return;
    // $0 undefined, $1 the event.
    champvar block[2];
    block[0].typ = kCV_Undefined;
    block[0].flags = 0;
    block[1].typ = kCV_LongInt;
    block[1].flags = 0;
    block[1].longint = event;
    for (const Component& component : fComponents) {
        VZqDatabase_application* database = component.fDatabase;
        if (database == nullptr)
            continue;
        VDBLanguageContext* own = context->GetLanguageContextForDatabase(database);
        database->ExecuteDatabaseMethod(own != nullptr ? own : context, kOnHostDatabaseEventMethod, 1, block);
    }
    effcv(block[0]);
    effcv(block[1]);
}
