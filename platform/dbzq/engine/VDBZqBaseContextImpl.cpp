// A process's context in one base: nested transactions buffered in memory, and relation load states.
#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqEngine.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/fundo/errors/VErrorBase.h"

namespace dbzq {

using namespace qov;

VDBZqBaseContextImpl* AsBaseContext(CDBZqBaseContext* inContext)
{
    return dynamic_cast<VDBZqBaseContextImpl*>(inContext);
}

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
        if (top.fTruncated) {
            below.fTruncated = true;
            below.fRows.clear();
        }
        for (auto& [table, rows] : top.fRows) {
            auto& target = below.fRows[table];
            for (auto& [id, row] : rows) {
                auto it = target.find(id);
                if (it != target.end())
                    row.fExisted = it->second.fExisted;
                target[id] = std::move(row);
            }
        }
        return VE_OK;
    }
    VError err = fBase->CommitLevel(this, top);
    _ReleaseKeptLocks();
    return err;
}

VError VDBZqBaseContextImpl::RollBackTransaction(sLONG inOptions)
{
    if (fLevels.empty() || fPaused)
        return vThrowError(VE_DBZQ_NO_TRANSACTION);
    fLevels.pop_back();
    if (fLevels.empty())
        _ReleaseKeptLocks();
    return VE_OK;
}

VError VDBZqBaseContextImpl::PauseTransaction(const std::vector<CDBZqRecord*>& inRecords, sLONG inOptions)
{
    if (fLevels.empty() || fPaused)
        return vThrowError(VE_DBZQ_NO_TRANSACTION);
    fPaused = true;
    return VE_OK;
}

VError VDBZqBaseContextImpl::ResumeTransaction(const std::vector<CDBZqRecord*>& inRecords, sLONG inOptions)
{
    if (fLevels.empty() || !fPaused)
        return vThrowError(VE_DBZQ_NO_TRANSACTION);
    fPaused = false;
    return VE_OK;
}

const PendingRow* VDBZqBaseContextImpl::FindPending(sLONG inTable, sLONG8 inID) const
{
    if (!InTransaction())
        return nullptr;
    for (auto level = fLevels.rbegin(); level != fLevels.rend(); ++level) {
        auto t = level->fRows.find(inTable);
        if (t != level->fRows.end()) {
            auto r = t->second.find(inID);
            if (r != t->second.end())
                return &r->second;
        }
        if (level->fTruncated)
            break;
    }
    return nullptr;
}

bool VDBZqBaseContextImpl::HasPending(sLONG inTable) const
{
    if (!InTransaction())
        return false;
    for (const TransactionLevel& level : fLevels)
        if (level.fTruncated || level.fRows.count(inTable) != 0)
            return true;
    return false;
}

void VDBZqBaseContextImpl::KeepLockUntilEnd(sLONG inTable, sLONG8 inID)
{
    if (fKeptLocks.insert({inTable, inID}).second)
        fBase->LockRecord(inTable, inID, this);
}

void VDBZqBaseContextImpl::_ReleaseKeptLocks()
{
    for (const auto& [table, id] : fKeptLocks)
        fBase->UnlockRecord(table, id, this);
    fKeptLocks.clear();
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
    if (state == DBZq_Rel_AutoLoad_Manual)
        return false;
    return inManyToOne ? inRelation->IsAutoLoadNto1() : inRelation->IsAutoLoad1toN();
}

}  // namespace dbzq
