// Relation lists narrowed to the automatic ones, relations arriving at a field, the loading of related
// records with the table load states of a context, and selections related by table or field.
#include <functional>

#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqObjects.h"

#include "platform/fundo/errors/VErrorBase.h"

namespace dbzq {

using namespace qov;

// Whether a related record of a table is loaded for writing, and whether the table is left out.
// No states, or a table beyond them, means read-only.
static bool RelationLoadingForWrite(const std::vector<uBYTE>* inStates, sLONG inTable, bool& outExcluded)
{
    outExcluded = false;
    if (inStates == nullptr || inTable < 1 || size_t(inTable) > inStates->size())
        return false;
    uBYTE state = (*inStates)[size_t(inTable - 1)];
    outExcluded = state == DBZq_TableLoad_Excluded;
    return state == DBZq_TableLoad_ReadWrite;
}

// Whether a relation loads automatically in a direction: the context decides, or without one the structure.
static bool RelationLoadingIsAutomatic(CDBZqRelation* inRelation, bool inManyToOne, CDBZqBaseContext* inContext)
{
    if (inContext != nullptr)
        return inContext->IsRelationAutomatic(inRelation, inManyToOne);
    return inManyToOne ? inRelation->IsAutoLoadNto1() : inRelation->IsAutoLoad1toN();
}

// Keeps the relations the selector asks for and releases the others.
static void RelationLoadingKeep(std::vector<CDBZqRelation*>& ioRelations, sLONG inSelector, bool inManyToOne,
                                CDBZqBaseContext* inContext)
{
    if (inSelector != DBZq_AutomaticRelations)
        return;
    size_t kept = 0;
    for (CDBZqRelation* rel : ioRelations) {
        if (RelationLoadingIsAutomatic(rel, inManyToOne, inContext))
            ioRelations[kept++] = rel;
        else
            rel->Release();
    }
    ioRelations.resize(kept);
}

VError VDBZqTableImpl::GetManyToOneRelations(std::vector<CDBZqRelation*>& outRelations, sLONG inSelector,
                                             CDBZqBaseContext* inContext)
{
    std::vector<CDBZqRelation*> found;
    VError err = GetManyToOneRelations(found, inContext);
    RelationLoadingKeep(found, inSelector, true, inContext);
    outRelations.insert(outRelations.end(), found.begin(), found.end());
    return err;
}

VError VDBZqTableImpl::GetOneToManyRelations(std::vector<CDBZqRelation*>& outRelations, sLONG inSelector,
                                             CDBZqBaseContext* inContext)
{
    std::vector<CDBZqRelation*> found;
    VError err = GetOneToManyRelations(found, inContext);
    RelationLoadingKeep(found, inSelector, false, inContext);
    outRelations.insert(outRelations.end(), found.begin(), found.end());
    return err;
}

VError VDBZqFieldImpl::GetRelationsArrivingHere(std::vector<CDBZqRelation*>& outRelations, sLONG inSelector,
                                                CDBZqBaseContext* inContext)
{
    VDBZqBaseImpl* base = fTable->GetBaseImpl();
    std::vector<CDBZqRelation*> found;
    {
        std::lock_guard<std::recursive_mutex> lock(base->GetMutex());
        for (sLONG i = 1; i <= base->CountRelations(); ++i) {
            CDBZqRelation* rel = base->RetainRelation(i);
            const RelationDef& def = static_cast<VDBZqRelationImpl*>(rel)->GetDef();
            if (def.fDestTable == fTable->GetNum() && def.fDestField == fNum)
                found.push_back(rel);
            else
                rel->Release();
        }
    }
    RelationLoadingKeep(found, inSelector, false, inContext);
    outRelations.insert(outRelations.end(), found.begin(), found.end());
    return VE_OK;
}

VError VDBZqTableImpl::ActivateAllRelations(CDBZqRecord* inRecord, std::vector<CachedRelatedRecord>& outCache,
                                            CDBZqBaseContext* inContext, const std::vector<uBYTE>& inTableStates)
{
    return _ActivateRelated(inRecord, outCache, inContext, &inTableStates, true, true, nullptr);
}

VError VDBZqTableImpl::ActivateManyToOneRelations(CDBZqRecord* inRecord, std::vector<CachedRelatedRecord>& outCache,
                                                  CDBZqBaseContext* inContext, const std::vector<uBYTE>& inTableStates)
{
    return _ActivateRelated(inRecord, outCache, inContext, &inTableStates, true, false, nullptr);
}

VError VDBZqTableImpl::ActivateOneToManyRelations(CDBZqRecord* inRecord, std::vector<CachedRelatedRecord>& outCache,
                                                  CDBZqBaseContext* inContext, const std::vector<uBYTE>& inTableStates,
                                                  CDBZqField* inArrivingAt)
{
    return _ActivateRelated(inRecord, outCache, inContext, &inTableStates, false, true, inArrivingAt);
}

VError VDBZqTableImpl::_ActivateRelated(CDBZqRecord* inRecord, std::vector<CachedRelatedRecord>& outCache,
                                        CDBZqBaseContext* inContext, const std::vector<uBYTE>* inTableStates,
                                        bool inManyToOne, bool inOneToMany, CDBZqField* inArrivingAt)
{
    if (inRecord == nullptr || inContext == nullptr || inRecord->GetTableNum() != fNum)
        return vThrowError(VE_INVALID_PARAMETER);
    VDBZqFieldImpl* arriving = nullptr;
    if (inArrivingAt != nullptr) {
        arriving = AsField(inArrivingAt);
        if (arriving == nullptr || arriving->GetTableImpl() != this)
            return vThrowError(VE_INVALID_PARAMETER);
    }
    VError err = VE_OK;
    std::vector<CDBZqRelation*> relations;
    if (inManyToOne) {
        GetManyToOneRelations(relations, DBZq_AutomaticRelations, inContext);
        for (CDBZqRelation* rel : relations) {
            bool excluded = false;
            sLONG table = rel->GetDestinationField()->GetOwner()->GetNum();
            bool forWrite = RelationLoadingForWrite(inTableStates, table, excluded);
            if (err == VE_OK && !excluded) {
                CachedRelatedRecord entry;
                entry.fTableNum = sWORD(table);
                err = rel->LoadRelatedRecord(inRecord, forWrite, &entry.fRecord, inContext);
                if (entry.fRecord) {
                    entry.fSelection = entry.fRecord->GetTable()->NewSelection(4);
                    entry.fSelection->AddRecord(entry.fRecord->GetID());
                }
                outCache.push_back(entry);
            }
            rel->Release();
        }
        relations.clear();
    }
    if (inOneToMany) {
        if (arriving != nullptr)
            arriving->GetRelationsArrivingHere(relations, DBZq_AllRelations, inContext);
        else
            GetOneToManyRelations(relations, DBZq_AutomaticRelations, inContext);
        for (CDBZqRelation* rel : relations) {
            bool excluded = false;
            sLONG table = rel->GetSourceField()->GetOwner()->GetNum();
            bool forWrite = RelationLoadingForWrite(inTableStates, table, excluded);
            if (err == VE_OK && !excluded) {
                CachedRelatedRecord entry;
                entry.fTableNum = sWORD(table);
                err = rel->GetMatchingSelection(inRecord, &entry.fSelection, inContext);
                if (err == VE_OK && entry.fSelection && !entry.fSelection->IsEmpty())
                    entry.fRecord = entry.fSelection->GetTable()->LoadRecord(entry.fSelection->GetRecordID(1), forWrite,
                                                                             inContext, &err);
                outCache.push_back(entry);
            }
            rel->Release();
        }
    }
    return err;
}

}  // namespace dbzq

namespace dbzq {

using namespace qov;

// Follows the first relation the test accepts from the options' filter, then applies their limit.
static CDBZqSelection* RelationLoadingRelate(VDBZqBaseImpl* inBase, CDBZqQueryOptions* inOptions, VError* outErr,
                                             CDBZqBaseContext* inContext, bool inToOne,
                                             const std::function<bool(const RelationDef&, sLONG)>& inWanted)
{
    sLONG8 limit = 0;
    CDBZqSelection* source = QueryOptionsFilter(inOptions, &limit);
    VError err = VE_OK;
    CDBZqSelection* result = nullptr;
    if (source == nullptr) {
        err = vThrowError(VE_INVALID_PARAMETER);
    } else {
        CDBZqRelation* found = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(inBase->GetMutex());
            for (sLONG i = 1; i <= inBase->CountRelations() && found == nullptr; ++i) {
                CDBZqRelation* rel = inBase->RetainRelation(i);
                if (inWanted(static_cast<VDBZqRelationImpl*>(rel)->GetDef(), source->GetTableNum()))
                    found = rel;
                else
                    rel->Release();
            }
        }
        if (found == nullptr) {
            err = vThrowError(VE_DBZQ_BAD_QUERY);
        } else {
            result = inToOne ? inBase->RelateOneSelection(source, found, inContext, &err)
                             : inBase->RelateManySelection(source, found, inContext, &err);
            found->Release();
            if (result != nullptr && limit > 0 && result->CountRecords() > limit)
                result->ReduceSelection(limit);
        }
    }
    if (outErr)
        *outErr = err;
    return result;
}

CDBZqSelection* VDBZqBaseImpl::RelateOneSelection(sLONG inOneTable, VError* outErr, CDBZqBaseContext* inContext,
                                                  CDBZqQueryOptions* inOptions, IDBZq_Progress*)
{
    return RelationLoadingRelate(this, inOptions, outErr, inContext, true,
                                 [inOneTable](const RelationDef& inDef, sLONG inSourceTable) {
                                     return inDef.fSourceTable == inSourceTable && inDef.fDestTable == inOneTable;
                                 });
}

CDBZqSelection* VDBZqBaseImpl::RelateManySelection(CDBZqField* inField, VError* outErr, CDBZqBaseContext* inContext,
                                                   CDBZqQueryOptions* inOptions, IDBZq_Progress*)
{
    VDBZqFieldImpl* field = AsField(inField);
    if (field == nullptr) {
        VError err = vThrowError(VE_INVALID_PARAMETER);
        if (outErr)
            *outErr = err;
        return nullptr;
    }
    sLONG table = field->GetTableImpl()->GetNum(), num = field->GetPosNum();
    return RelationLoadingRelate(this, inOptions, outErr, inContext, false,
                                 [table, num](const RelationDef& inDef, sLONG inSourceTable) {
                                     return inDef.fSourceTable == table && inDef.fSourceField == num &&
                                            inDef.fDestTable == inSourceTable;
                                 });
}

}  // namespace dbzq
