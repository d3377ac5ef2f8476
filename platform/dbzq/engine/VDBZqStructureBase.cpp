// The structure base (the tables a structure file keeps for itself) and the indexes the program asks for by name.
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqEngine.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/sync/VSyncEvent.h"

namespace dbzq {

using namespace qov;

namespace {

// The structure of every structure base: table 1 "Resources". Its UUID is fixed, so that two
// structure bases compare as the same structure.
void StructureBaseDescription(VValueBag& outBase)
{
    static const struct {
        const char* fName;
        sLONG fType;
    } kFields[] = {{"type", DBZq_Type_Long},        {"id", DBZq_Type_Long},     {"data", DBZq_Type_Blob},
                   {"little_endian", DBZq_Type_Boolean}, {"stamp", DBZq_Type_Long}, {"options", DBZq_Type_Long},
                   {"name", DBZq_Type_String},     {"attributes", DBZq_Type_String},
                   {"modification_time", DBZq_Type_Time}};
    VUUID id;
    id.FromString(VString("5A51535452554354524553300000000A"));
    DBZqBagKeys::uuid.Set(&outBase, id);
    DBZqBagKeys::name.Set(&outBase, VString("Structure"));
    VValueBag* table = new VValueBag;
    DBZqBagKeys::name.Set(table, VString("Resources"));
    DBZqBagKeys::id.Set(table, 1);
    sLONG num = 0;
    for (const auto& f : kFields) {
        VValueBag* field = new VValueBag;
        DBZqBagKeys::name.Set(field, VString(f.fName));
        DBZqBagKeys::id.Set(field, ++num);
        field->SetLong(DBZqBagKeys::type, f.fType);
        table->AddElement(DBZqBagKeys::field, field);
        field->Release();
    }
    outBase.AddElement(DBZqBagKeys::table, table);
    table->Release();
}

void SignalBuilt(VSyncEvent* inEvent)
{
    if (inEvent)
        inEvent->Set();
}

}  // namespace

VError VDBZqBaseImpl::InitStructureBase(const VFile& inFile, bool inReadWrite)
{
    fIsStructureBase = true;
    fReadWrite = inReadWrite;
    VValueBag* bag = new VValueBag;
    StructureBaseDescription(*bag);
    VError err = fStructure.ApplyDescription(*bag);
    bag->Release();
    // One connection for the structure's extra properties, one for the tables: the tables are
    // written through the engine's data path, which owns its connection.
    fStructureStore.reset(NewSQLiteStore(&fComparator));
    if (err == VE_OK)
        err = fStructureStore->Open(inFile, IDBZqStore::kStructureFile, false, inReadWrite);
    std::unique_ptr<IDBZqStore> tables(NewSQLiteStore(&fComparator));
    if (err == VE_OK)
        err = tables->Open(inFile, IDBZqStore::kStructureFile, false, inReadWrite);
    if (err == VE_OK)
        err = tables->PrepareStructureTables(fStructure);
    if (err != VE_OK) {
        tables->Close();
        fStructureStore->Close();
        return err;
    }
    fData = std::move(tables);
    fDataReadWrite = inReadWrite;
    fDataPath = inFile.GetPath().GetPosixUTF8();
    ++fDataGeneration;
    return _MakeTables();
}

VError VDBZqBaseImpl::_OpenStructBase()
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (fStructBase || fIsStructureBase || fClosed)
        return VE_OK;
    VRefPtr<VDBZqBaseImpl> base(new VDBZqBaseImpl(fPath, fComparator.GetIntlMgr()), VRefPtr<VDBZqBaseImpl>::AdoptTag{});
    VRefPtr<VFile> file(new VFile(fPath), VRefPtr<VFile>::AdoptTag{});
    VError err = base->InitStructureBase(*file, fReadWrite);
    if (err == VE_OK)
        fStructBase = base;
    else
        base->Close();
    return err;
}

CDBZqBase* VDBZqBaseImpl::RetainStructDatabase(const char*)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (fIsStructureBase || fClosed)
        return nullptr;
    if (_OpenStructBase() != VE_OK)
        return nullptr;
    return fStructBase.Retain();
}

VError VDBZqBaseImpl::CreateIndexOnOneField(CDBZqField* inField, sLONG inKind, bool inUnique, const VString* inName,
                                            CDBZqIndex** outIndex, VSyncEvent* inEvent)
{
    return CreateIndexOnMultipleField(std::vector<CDBZqField*>{inField}, inKind, inUnique, inName, outIndex, inEvent);
}

VError VDBZqBaseImpl::CreateIndexOnMultipleField(const std::vector<CDBZqField*>& inFields, sLONG, bool inUnique,
                                                 const VString* inName, CDBZqIndex** outIndex, VSyncEvent* inEvent)
{
    if (outIndex)
        *outIndex = nullptr;
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    VError err = VE_OK;
    VDBZqTableImpl* table = nullptr;
    std::vector<sLONG> fields;
    for (CDBZqField* field : inFields) {
        auto* impl = dynamic_cast<VDBZqFieldImpl*>(field);
        if (impl == nullptr || impl->GetTableImpl()->GetOwner() != this ||
            (table != nullptr && impl->GetTableImpl() != table) || !impl->IsIndexable()) {
            err = vThrowError(VE_DBZQ_UNKNOWN_FIELD);
            break;
        }
        table = impl->GetTableImpl();
        fields.push_back(impl->GetPosNum());
    }
    if (err == VE_OK && table == nullptr)
        err = vThrowError(VE_DBZQ_UNKNOWN_FIELD);
    if (err == VE_OK)
        err = CheckData();
    if (err == VE_OK && !fDataReadWrite)
        err = vThrowError(VE_DBZQ_CANNOT_OPEN_FILE);
    if (err == VE_OK) {
        err = fData->CreateKeyIndex(table->GetDef(), fields, inUnique);
        if (err != VE_OK && inUnique)
            err = vThrowError(VE_DBZQ_DUPLICATED_KEY);
    }
    if (err == VE_OK && outIndex)
        *outIndex = new VDBZqKeyIndexImpl(table, fields, inUnique, inName ? *inName : VString());
    SignalBuilt(inEvent);
    return err;
}

// --- Indexes on one or several fields

VDBZqKeyIndexImpl::VDBZqKeyIndexImpl(VDBZqTableImpl* inTable, std::vector<sLONG> inFields, bool inUnique,
                                     const VString& inName)
    : fTable(inTable), fFields(std::move(inFields)), fUnique(inUnique), fName(inName)
{
}

CDBZqField* VDBZqKeyIndexImpl::GetField() const { return fTable->GetFieldImpl(fFields.front()); }

sLONG8 VDBZqKeyIndexImpl::FindKeys(const std::vector<const VValueSingle*>& inValues, VError* outErr,
                                   CDBZqBaseContext* inContext)
{
    VDBZqBaseImpl* base = fTable->GetBaseImpl();
    const TableDef& def = fTable->GetDef();
    size_t count = std::min(inValues.size(), fFields.size());
    // The keys in the kinds of their fields, as the store compares them.
    std::vector<std::unique_ptr<VValueSingle>> keys;
    std::vector<const VValueSingle*> keyPtrs;
    std::vector<sLONG> fields(fFields.begin(), fFields.begin() + count);
    for (size_t i = 0; i < count; ++i) {
        const FieldDef* field = def.GetField(fFields[i]);
        if (field == nullptr) {
            if (outErr)
                *outErr = vThrowError(VE_DBZQ_UNKNOWN_FIELD);
            return -1;
        }
        keys.emplace_back(NewFieldValue(*field));
        if (inValues[i] && !inValues[i]->IsNull()) {
            keys.back()->FromValue(*inValues[i]);
            keys.back()->SetNull(false);
        }
        keyPtrs.push_back(keys.back().get());
    }
    VError err = VE_OK;
    sLONG8 found = -1;
    VDBZqBaseContextImpl* context = AsBaseContext(inContext);
    if (count == 0) {
        err = vThrowError(VE_DBZQ_BAD_QUERY);
    } else if (context && context->HasPending(def.fNum)) {
        // The context's own work is not in the file yet: the records matching every field, as
        // the context sees them.
        std::vector<sLONG8> ids;
        for (size_t i = 0; i < count && err == VE_OK; ++i) {
            std::vector<sLONG8> these;
            err = base->FindIDs(context, def, *def.GetField(fields[i]), *keyPtrs[i], these);
            std::sort(these.begin(), these.end());
            if (i == 0)
                ids = std::move(these);
            else {
                std::vector<sLONG8> both;
                std::set_intersection(ids.begin(), ids.end(), these.begin(), these.end(), std::back_inserter(both));
                ids = std::move(both);
            }
        }
        if (err == VE_OK && !ids.empty())
            found = ids.front();
    } else {
        std::lock_guard<std::recursive_mutex> lock(base->GetMutex());
        err = base->CheckData();
        std::vector<sLONG8> ids;
        if (err == VE_OK)
            err = base->GetDataStore()->FindKeyIDs(def, fields, keyPtrs, ids, 1);
        if (err == VE_OK && !ids.empty())
            found = ids.front();
    }
    if (outErr)
        *outErr = err;
    return found;
}

sLONG8 VDBZqKeyIndexImpl::FindKey(const VValueSingle& inValue, VError* outErr, CDBZqBaseContext* inContext,
                                  VValueSingle** outFound, CDBZqSet* inFilter, const VCompareOptions* inOptions)
{
    if (outFound)
        *outFound = nullptr;
    if (inFilter == nullptr && outFound == nullptr)
        return FindKeys({&inValue}, outErr, inContext);
    // Filters and found keys are the first field's own index's business.
    VRefPtr<VDBZqIndexImpl> first(new VDBZqIndexImpl(fTable->GetFieldImpl(fFields.front())),
                                  VRefPtr<VDBZqIndexImpl>::AdoptTag{});
    return first->FindKey(inValue, outErr, inContext, outFound, inFilter, inOptions);
}

CDBZqSelection* VDBZqKeyIndexImpl::ScanKeys(bool inAscending, CDBZqSet* inFilter, CDBZqBaseContext* inContext,
                                            VError* outErr)
{
    VError err = VE_OK;
    CDBZqSortingCriteria* criteria = fTable->NewSortingCriteria();
    for (sLONG f : fFields)
        criteria->AddFieldCriterion(fTable->GetFieldImpl(f), nullptr, inAscending);
    CDBZqSelection* selection = fTable->SelectAllRecords(inContext, &err);
    if (selection && err == VE_OK)
        err = selection->SortSelection(criteria, inContext);
    criteria->Release();
    if (selection && err == VE_OK && inFilter) {
        std::vector<sLONG8> ids;
        selection->GetRecordIDs(ids);
        ids.erase(std::remove_if(ids.begin(), ids.end(), [&](sLONG8 id) { return !inFilter->IsOn(id); }), ids.end());
        selection->Release();
        selection = new VDBZqSelectionImpl(fTable.Get(), std::move(ids));
    }
    if (err != VE_OK && selection) {
        selection->Release();
        selection = nullptr;
    }
    if (outErr)
        *outErr = err;
    return selection;
}

CDBZqQueryResult* VDBZqKeyIndexImpl::ScanKeys(CDBZqQueryOptions* inOptions, sLONG, bool inAscending,
                                              CDBZqBaseContext* inContext, VError* outErr)
{
    VError err = VE_OK;
    CDBZqQueryResult* result = nullptr;
    if (CDBZqSelection* scanned = ScanKeys(inAscending, nullptr, inContext, &err)) {
        std::vector<sLONG8> ids;
        scanned->GetRecordIDs(ids);
        scanned->Release();
        result = QueryResultFromIDs(fTable.Get(), std::move(ids), inOptions, inContext, err);
    }
    if (outErr)
        *outErr = err;
    return result;
}

sLONG8 VDBZqIndexImpl::FindKeys(const std::vector<const VValueSingle*>& inValues, VError* outErr,
                                CDBZqBaseContext* inContext)
{
    if (inValues.empty() || inValues.front() == nullptr) {
        if (outErr)
            *outErr = vThrowError(VE_DBZQ_BAD_QUERY);
        return -1;
    }
    return FindKey(*inValues.front(), outErr, inContext, nullptr, nullptr, nullptr);
}

}  // namespace dbzq
