// The base context over the engine: transactions, table contexts of the engine kind, identity.
#include "dbbinding/contexts/VDBBaseContext_dbzq.h"

#include <ctime>

#include "dbbinding/interface/VZqDatabase.h"
#include "app/tasks/VZqTask.h"
#include "dbbinding/contexts/VDBRecord.h"
#include "dbbinding/contexts/VDBTableContext_dbzq.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fundo/bags/VValueBag.h"

namespace {

// The program's version number as the engine shows it to other processes.
constexpr qov::sLONG kProgramVersion = 1;

}  // namespace

VDBBaseContext_dbzq::VDBBaseContext_dbzq(VZqDatabase* database, CDBZqContext* engineContext) : VDBBaseContext(database)
{
    if (engineContext != nullptr && database != nullptr && database->GetDBZqBase() != nullptr)
        fEngineContext = engineContext->NewBaseContext(database->GetDBZqBase(), 1, 1);
}

VDBBaseContext_dbzq::~VDBBaseContext_dbzq()
{
    // Table contexts hold engine records of this engine context: they go first.
    ReleaseDependencies();
    if (fEngineContext != nullptr)
        fEngineContext->Release();
}

void VDBBaseContext_dbzq::SetDBZqBaseContext(CDBZqBaseContext* context)
{
    qov::CopyRefCountable(&fEngineContext, context);
}

VDBTableContext* VDBBaseContext_dbzq::DoCreateTableContext(VDBZqTableProxy* table)
{
    CDBZqTable* engineTable = table->RetainDBZqTable();
    if (engineTable == nullptr)
        return nullptr;
    engineTable->Release();
    return new VDBTableContext_dbzq_Table(this, table);
}

bool VDBBaseContext_dbzq::StartTransaction()
{
    return fEngineContext != nullptr && fEngineContext->StartTransaction(0, 1) == qov::VE_OK;
}

bool VDBBaseContext_dbzq::CommitTransaction()
{
    return fEngineContext != nullptr && fEngineContext->CommitTransaction(1) == qov::VE_OK;
}

bool VDBBaseContext_dbzq::RollBackTransaction()
{
    return fEngineContext != nullptr && fEngineContext->RollBackTransaction(1) == qov::VE_OK;
}

int32_t VDBBaseContext_dbzq::GetTransactionLevel() const
{
    return fEngineContext != nullptr ? fEngineContext->GetTransactionLevel() : 0;
}

bool VDBBaseContext_dbzq::CurrentTransActive() const
{
    return fEngineContext != nullptr && fEngineContext->CurrentTransactionActive();
}

void VDBBaseContext_dbzq::_GetCurrentRecords(std::vector<CDBZqRecord*>& outRecords) const
{
    ForEachTableContext([&outRecords](VDBTableContext* context) {
        if (CDBZqRecord* record = context->GetCurrentRecord() != nullptr ? context->GetCurrentRecord()->GetDBZqRecord() : nullptr)
            outRecords.push_back(record);
    });
}

bool VDBBaseContext_dbzq::_PassCurrentRecords(bool pause)
{
    if (fEngineContext == nullptr)
        return false;
    std::vector<CDBZqRecord*> records;
    _GetCurrentRecords(records);
    const qov::VError err =
            pause ? fEngineContext->PauseTransaction(records, 1) : fEngineContext->ResumeTransaction(records, 1);
    return err == qov::VE_OK;
}

bool VDBBaseContext_dbzq::PauseTransaction() { return _PassCurrentRecords(true); }
bool VDBBaseContext_dbzq::ResumeTransaction() { return _PassCurrentRecords(false); }

void VDBBaseContext_dbzq::SetForcedLinksAuto(bool manyToOne, bool oneToMany)
{
    VDBBaseContext::SetForcedLinksAuto(manyToOne, oneToMany);
    if (fEngineContext != nullptr) {
        fEngineContext->SetAllRelationsAutomatic(true, manyToOne);
        fEngineContext->SetAllRelationsAutomatic(false, oneToMany);
    }
}

uint32_t VDBBaseContext_dbzq::GetCurrentTicks()
{
    // Asked at every change of current record: the coarse clock (a few milliseconds, finer than a
    // tick) costs a fraction of the precise one.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return uint32_t((uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000) * 60 / 1000);
}

void VDBBaseContext_dbzq::DidThingsToForget()
{
    fLastChangeTime = GetCurrentTicks();
    fThingsToForget = true;
}

void VDBBaseContext_dbzq::ExecutePeriodicActions()
{
    if (!fThingsToForget || GetCurrentTicks() - fLastChangeTime <= 60 || fEngineContext == nullptr)
        return;
    if (CDBZqBase* base = fEngineContext->GetBase())
        base->CleanUpContext(fEngineContext);
    fThingsToForget = false;
}

void VDBBaseContext_dbzq::ExcludeTableFromAutoLinkActivation(const VDBTableContext_dbzq_Table* context)
{
    ++fExclusions[context];
}

void VDBBaseContext_dbzq::IncludeTableInAutoLinkActivation(const VDBTableContext_dbzq_Table* context)
{
    const auto found = fExclusions.find(context);
    if (found != fExclusions.end() && --found->second <= 0)
        fExclusions.erase(found);
}

bool VDBBaseContext_dbzq::IsTableExcludedFromAutoLinkActivation(const VDBTableContext_dbzq_Table* context) const
{
    return fExclusions.count(context) != 0;
}

void VDBBaseContext_dbzq::DidLoadDBZqComponent(CDBZqManager* manager)
{
    // The arrays of values and the language expressions the engine rebuilds come with the
    // queries that hand them over; nothing of that kind exists in the program yet.
    (void)manager;
}

void VDBBaseContext_dbzq::UpdateDBZqBaseContextExtraData(CDBZqBaseContext* engineContext, VZqDatabase* database,
                                                         VZqTask* task, bool onlyWhenMissing)
{
    if (engineContext == nullptr || database == nullptr || task == nullptr)
        return;
    CDBZqContext* context = engineContext->GetContext();
    if (context == nullptr)
        return;
    qov::VValueBag* existing = context->RetainExtraData();
    if (existing != nullptr && onlyWhenMissing) {
        existing->Release();
        return;
    }
    qov::VValueBag* bag = existing != nullptr ? existing->Clone() : new qov::VValueBag;
    if (existing != nullptr)
        existing->Release();
    if (bag == nullptr)
        return;
    bag->SetLong(DBZqBagKeys::task_id, task->GetNumber());
    bag->SetString(DBZqBagKeys::user_name, GetSystemLoginUserName());
    bag->SetString(DBZqBagKeys::host_name, GetSystemHostName());
    bag->SetString(DBZqBagKeys::task_name, task->GetTaskName());
    bag->SetBool(DBZqBagKeys::is_remote_context, engineContext->IsRemote());
    bag->SetLong(DBZqBagKeys::client_version, kProgramVersion);
    context->SetExtraData(bag);
    bag->Release();
}
