// A base: its structure file, its data file, the rows as each context sees them, ids, sequences and record locks.
#include <algorithm>
#include <cstring>

#include <unistd.h>
#include <unordered_map>

#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqEngine.h"
#include "platform/dbzq/engine/VDBZqJournal.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/markon/xml/VValueBagXML.h"

namespace dbzq {

using namespace qov;

namespace {

// Structure files store no collated text: they register the default collation.
const VDBZqComparator* BaseStructureComparator()
{
    static VDBZqComparator* sComparator = new VDBZqComparator(nullptr);
    return sComparator;
}

VError BaseBagToBytes(const VValueBag& inBag, std::vector<uBYTE>& outBytes)
{
    VPtrStream stream;
    stream.OpenWriting();
    VError err = inBag.WriteToStream(&stream);
    stream.CloseWriting();
    if (err == VE_OK) {
        const auto* p = static_cast<const uBYTE*>(stream.GetDataPtr());
        outBytes.assign(p, p + stream.GetDataSize());
    }
    return err;
}

VError BaseBytesToBag(const std::vector<uBYTE>& inBytes, VValueBag& outBag)
{
    VConstPtrStream stream(inBytes.data(), inBytes.size());
    stream.OpenReading();
    VError err = outBag.ReadFromStream(&stream);
    stream.CloseReading();
    return err;
}

}  // namespace

VDBZqBaseImpl::VDBZqBaseImpl(const VFilePath& inPath, VIntlMgr* inIntlMgr) : fPath(inPath), fComparator(inIntlMgr) {}

VDBZqBaseImpl::~VDBZqBaseImpl() { Close(); }

VError VDBZqBaseImpl::InitCreate(const VFile& inFile, const VValueBag* inDescription)
{
    fStructureStore.reset(NewSQLiteStore(BaseStructureComparator()));
    VError err = fStructureStore->Open(inFile, IDBZqStore::kStructureFile, true, true);
    if (err == VE_OK && inDescription)
        err = fStructure.ApplyDescription(*inDescription);
    if (err == VE_OK) {
        sLONG dialect = fComparator.GetIntlMgr()->GetCollationDialectCode();
        err = fStructureStore->SetMeta("dialect", &dialect, sizeof(dialect));
    }
    if (err == VE_OK)
        err = _SaveStructure();
    if (err == VE_OK)
        err = _MakeTables();
    if (err == VE_OK)
        err = _OpenStructBase();
    if (err != VE_OK) {
        if (fStructBase) {
            fStructBase->Close();
            fStructBase = nullptr;
        }
        fStructureStore->Close();
        inFile.Delete();
        ::unlink((inFile.GetPath().GetPosixUTF8() + "-wal").c_str());
        ::unlink((inFile.GetPath().GetPosixUTF8() + "-shm").c_str());
    }
    return err;
}

VError VDBZqBaseImpl::InitOpen(const VFile& inFile, bool inReadWrite)
{
    fReadWrite = inReadWrite;
    fStructureStore.reset(NewSQLiteStore(BaseStructureComparator()));
    VError err = fStructureStore->Open(inFile, IDBZqStore::kStructureFile, false, inReadWrite);
    std::vector<uBYTE> bytes;
    bool found = false;
    if (err == VE_OK)
        err = fStructureStore->GetMeta("dialect", bytes, found);
    if (err == VE_OK && found && bytes.size() == sizeof(sLONG)) {
        sLONG dialect;
        std::memcpy(&dialect, bytes.data(), sizeof(dialect));
        VIntlMgr* intl = VIntlMgr::Create(DialectCode(dialect));
        // The comparator is a member: rebuild it in place for the stored dialect.
        fComparator.~VDBZqComparator();
        new (&fComparator) VDBZqComparator(intl);
        intl->Release();
    }
    if (err == VE_OK)
        err = fStructureStore->GetMeta("description", bytes, found);
    if (err == VE_OK && !found)
        err = vThrowError(VE_DBZQ_NOT_AN_ENGINE_FILE, inFile.GetPath().GetPath());
    if (err == VE_OK) {
        VValueBag* bag = new VValueBag;
        err = BaseBytesToBag(bytes, *bag);
        if (err == VE_OK)
            err = fStructure.ApplyDescription(*bag);
        else
            err = vThrowError(VE_DBZQ_NOT_AN_ENGINE_FILE, inFile.GetPath().GetPath());
        bag->Release();
    }
    if (err == VE_OK)
        err = _MakeTables();
    // Opening for writing brings the structure's own tables up to date (resources of the first
    // layout move into "Resources"); read-only, they are opened when first asked for.
    if (err == VE_OK && inReadWrite)
        err = _OpenStructBase();
    if (err != VE_OK)
        fStructureStore->Close();
    return err;
}

VError VDBZqBaseImpl::_SaveStructure()
{
    // The structure base's own structure is fixed: it is never written over the base's.
    if (!fReadWrite || fIsStructureBase)
        return vThrowError(VE_DBZQ_CANNOT_OPEN_FILE);
    VValueBag* bag = new VValueBag;
    fStructure.WriteDescription(*bag);
    std::vector<uBYTE> bytes;
    VError err = BaseBagToBytes(*bag, bytes);
    bag->Release();
    if (err == VE_OK)
        err = fStructureStore->SetMeta("description", bytes.data(), bytes.size());
    if (err == VE_OK)
        err = fStructureStore->SetMeta("uuid", fStructure.GetUUID().GetBytes(), VUUID::kSize);
    return err;
}

VError VDBZqBaseImpl::_MakeTables()
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    sLONG count = fStructure.CountTables();
    if (sLONG(fTables.size()) < count)
        fTables.resize(size_t(count));
    for (sLONG n = 1; n <= count; ++n) {
        if (fStructure.GetTable(n) == nullptr)
            continue;
        if (!fTables[size_t(n - 1)])
            fTables[size_t(n - 1)].Adopt(new VDBZqTableImpl(this, n));
        else
            fTables[size_t(n - 1)]->SyncFields();
    }
    for (size_t i = fRelations.size(); i < fStructure.GetRelations().size(); ++i)
        fRelations.emplace_back(new VDBZqRelationImpl(this, i), VRefPtr<CDBZqRelation>::AdoptTag{});
    if (fData && fDataReadWrite)
        return fData->SyncSchema(fStructure);
    return VE_OK;
}

void VDBZqBaseImpl::GetName(VString& outName) const { fPath.GetFileName(outName, false); }

sLONG VDBZqBaseImpl::CountTables() const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return fStructure.CountTables();
}

VDBZqTableImpl* VDBZqBaseImpl::GetTableImpl(sLONG inTableNum) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (inTableNum < 1 || inTableNum > sLONG(fTables.size()))
        return nullptr;
    return fTables[size_t(inTableNum - 1)].Get();
}

CDBZqTable* VDBZqBaseImpl::RetainTable(sLONG inTableNum) const { return RetainRefCountable(GetTableImpl(inTableNum)); }

CDBZqTable* VDBZqBaseImpl::RetainTableByName(const VString& inName) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return RetainTable(fStructure.FindTable(inName));
}

CDBZqRelation* VDBZqBaseImpl::RetainRelation(sLONG inIndex) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (inIndex < 1 || inIndex > sLONG(fRelations.size()))
        return nullptr;
    return fRelations[size_t(inIndex - 1)].Retain();
}

sLONG VDBZqBaseImpl::CountRelations() const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return sLONG(fRelations.size());
}

VError VDBZqBaseImpl::UpdateFromDescription(const VValueBag& inDescription)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (!fReadWrite)
        return vThrowError(VE_DBZQ_CANNOT_OPEN_FILE);
    // A change the data file cannot take (a unique index over equal values …) must not stay in
    // the structure: the data file could no longer be opened with it. The previous structure is
    // put back, in memory and on disk, with the tables that existed before.
    VDBZqStructure previous = fStructure;
    std::vector<bool> hadTable(fTables.size());
    for (size_t i = 0; i < fTables.size(); ++i)
        hadTable[i] = bool(fTables[i]);
    size_t hadRelations = fRelations.size();
    VError err = fStructure.ApplyDescription(inDescription);
    if (err == VE_OK)
        err = _SaveStructure();
    if (err == VE_OK)
        err = _MakeTables();
    if (err != VE_OK) {
        fStructure = previous;
        for (size_t i = 0; i < fTables.size(); ++i)
            if (i >= hadTable.size() || !hadTable[i])
                fTables[i] = nullptr;   // made by this change: nobody holds them yet
        fTables.resize(hadTable.size());
        if (fRelations.size() > hadRelations)
            fRelations.resize(hadRelations);
        _SaveStructure();
        _MakeTables();
    }
    return err;
}

VError VDBZqBaseImpl::GetDescription(VValueBag& outDescription) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    fStructure.WriteDescription(outDescription);
    return VE_OK;
}

VError VDBZqBaseImpl::GetDescriptionXML(VString& outXML) const
{
    VValueBag* bag = new VValueBag;
    VError err = GetDescription(*bag);
    if (err == VE_OK)
        WriteBagToXML(*bag, VString("base"), outXML, true, true);
    bag->Release();
    return err;
}

sLONG VDBZqBaseImpl::GetStructureStamp() const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return fStructure.GetStamp();
}

VValueBag* VDBZqBaseImpl::RetainExtraProperties() const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    std::vector<uBYTE> bytes;
    bool found = false;
    VValueBag* bag = new VValueBag;
    if (fStructureStore && fStructureStore->GetMeta("extra", bytes, found) == VE_OK && found)
        BaseBytesToBag(bytes, *bag);
    return bag;
}

VError VDBZqBaseImpl::SetExtraProperties(const VValueBag* inBag)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (!fReadWrite)
        return vThrowError(VE_DBZQ_CANNOT_OPEN_FILE);
    std::vector<uBYTE> bytes;
    VRefPtr<VValueBag> empty(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    VError err = BaseBagToBytes(inBag ? *inBag : *empty, bytes);
    if (err == VE_OK)
        err = fStructureStore->SetMeta("extra", bytes.data(), bytes.size());
    return err;
}

VError VDBZqBaseImpl::_OpenData(const VFile& inDataFile, bool inCreate, bool inReadWrite, bool inNewerVersion,
                                const VUUID* inDataLink)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (fData)
        CloseDataFile();
    std::unique_ptr<IDBZqStore> store(NewSQLiteStore(&fComparator));
    if (inNewerVersion)
        store->SetVersionCheck(IDBZqStore::kUpToNextVersion);
    VError err = store->Open(inDataFile, IDBZqStore::kDataFile, inCreate, inReadWrite);
    std::vector<uBYTE> bytes;
    bool found = false;
    if (err == VE_OK && inCreate) {
        if (inDataLink != nullptr)
            fDataUUID = *inDataLink;
        else
            fDataUUID.Regenerate();
        err = store->SetMeta("uuid", fDataUUID.GetBytes(), VUUID::kSize);
        if (err == VE_OK)
            err = store->SetMeta("structure_uuid", fStructure.GetUUID().GetBytes(), VUUID::kSize);
    } else if (err == VE_OK) {
        err = store->GetMeta("structure_uuid", bytes, found);
        if (err == VE_OK && (!found || bytes.size() != VUUID::kSize ||
                             std::memcmp(bytes.data(), fStructure.GetUUID().GetBytes(), VUUID::kSize) != 0))
            err = vThrowError(VE_DBZQ_STRUCTURE_MISMATCH, inDataFile.GetPath().GetPath());
        if (err == VE_OK)
            err = store->GetMeta("uuid", bytes, found);
        if (err == VE_OK && found && bytes.size() == VUUID::kSize)
            fDataUUID.FromBytes(bytes.data());
    }
    fDataReadWrite = inReadWrite || inCreate;
    if (err == VE_OK && fDataReadWrite)
        err = store->SyncSchema(fStructure);
    if (err != VE_OK) {
        store->Close();
        if (inCreate) {
            inDataFile.Delete();
            ::unlink((inDataFile.GetPath().GetPosixUTF8() + "-wal").c_str());
            ::unlink((inDataFile.GetPath().GetPosixUTF8() + "-shm").c_str());
        }
        return err;
    }
    fData = std::move(store);
    ++fDataGeneration;
    fDataPath = inDataFile.GetPath().GetPosixUTF8();
    ApplyCacheSize(VDBZqManagerImpl::Get()->GetCacheSize());
    fTakenSequences.clear();
    return VE_OK;
}

VError VDBZqBaseImpl::CreateDataFile(const VFile& inDataFile, sLONG inFlags) { return _OpenData(inDataFile, true, true); }

VError VDBZqBaseImpl::CreateDataFileWithDataLink(const VFile& inDataFile, const VUUID& inDataLink)
{
    return _OpenData(inDataFile, true, true, false, &inDataLink);
}

VError VDBZqBaseImpl::OpenDataFile(const VFile& inDataFile, sLONG inFlags, bool inReadWrite)
{
    return _OpenData(inDataFile, false, inReadWrite, (inFlags & kOpenDataOneVersionNewer) != 0);
}

VError VDBZqBaseImpl::CloseDataFile()
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    fJournal.reset();
    ++fDataGeneration;
    if (fData) {
        fData->Close();
        fData.reset();
    }
    fDataPath.clear();
    fBackupLocks = 0;
    fLocks.clear();
    return VE_OK;
}

VValueBag* VDBZqBaseImpl::RetainDataExtraProperties() const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    VValueBag* bag = new VValueBag;
    std::vector<uBYTE> bytes;
    bool found = false;
    if (fData && fData->GetMeta("extra", bytes, found) == VE_OK && found)
        BaseBytesToBag(bytes, *bag);
    return bag;
}

VError VDBZqBaseImpl::SetDataExtraProperties(const VValueBag* inBag)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (VError err = CheckData(); err != VE_OK)
        return err;
    std::vector<uBYTE> bytes;
    VRefPtr<VValueBag> empty(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    VError err = BaseBagToBytes(inBag ? *inBag : *empty, bytes);
    if (err == VE_OK)
        err = fData->SetMeta("extra", bytes.data(), bytes.size());
    return err;
}

VError VDBZqBaseImpl::Flush(bool inWaitUntilDone, bool inStructureToo, sLONG inReason)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    VError err = VE_OK;
    if (fData && fBackupLocks == 0)   // while a backup copies the data file, it must not change
        err = fData->Checkpoint();
    if (err == VE_OK && inStructureToo && fStructureStore && fReadWrite)
        err = fStructureStore->Checkpoint();
    if (err == VE_OK && fJournal)
        err = fJournal->Sync();
    return err;
}

VError VDBZqBaseImpl::OpenJournal(const VFile& inJournalFile, bool inCheckLink)
{
    return _OpenJournalFile(inJournalFile, inCheckLink, nullptr);
}

VError VDBZqBaseImpl::StopJournal()
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    VError err = fJournal ? fJournal->Sync() : VE_OK;
    fJournal.reset();
    return err;
}

bool VDBZqBaseImpl::GetJournalPath(VString& outPath) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (!fJournal)
        return false;
    outPath = VString(fJournal->GetPath());
    return true;
}

VError VDBZqBaseImpl::SetNextJournalPath(const VString& inPath)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (VError err = CheckData(); err != VE_OK)
        return err;
    VValueBag* props = RetainDataExtraProperties();
    VValueBag* j = new VValueBag;
    if (const VValueBag* old = props->GetUniqueElement(LogFileBagKey::journal_file))
        *j = *old;
    j->SetString(LogFileBagKey::next_filepath, inPath);
    props->ReplaceElement(LogFileBagKey::journal_file, j);
    j->Release();
    VError err = SetDataExtraProperties(props);
    props->Release();
    return err;
}

void VDBZqBaseImpl::CleanUpContext(CDBZqBaseContext* inContext)
{
    // Nothing is cached per context beyond its own objects: the store's page cache is shared.
}

DBZqTriggerManager* VDBZqBaseImpl::SetTriggerManager(DBZqTriggerManager* inManager)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    DBZqTriggerManager* previous = fTriggerManager;
    fTriggerManager = inManager;
    return previous;
}

VError VDBZqBaseImpl::Close()
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (fClosed)
        return VE_OK;
    fClosed = true;
    if (!fIsStructureBase)
        VDBZqManagerImpl::Get()->UnregisterBase(this);
    if (fStructBase) {
        fStructBase->Close();
        fStructBase = nullptr;
    }
    CloseDataFile();
    if (fStructureStore)
        fStructureStore->Close();
    // Tables and relations point back to the base: drop them once nothing else runs.
    fRelations.clear();
    fTables.clear();
    return VE_OK;
}

VError VDBZqBaseImpl::CheckData() const
{
    if (fData == nullptr)
        return vThrowError(VE_DBZQ_NO_DATA_FILE);
    return VE_OK;
}

// --- Rows as a context sees them

VError VDBZqBaseImpl::ReadRow(const VDBZqBaseContextImpl* inContext, const TableDef& inTable, sLONG8 inID,
                              RowValues& outRow, sLONG8& outStamp, bool& outFound)
{
    if (inContext)
        if (const PendingRow* pending = inContext->FindPending(inTable.fNum, inID)) {
            outFound = !pending->fDeleted;
            if (outFound) {
                pending->GetValues(inTable, outRow);
                outStamp = pending->fStamp;
            }
            return VE_OK;
        }
    if (inContext && inContext->TakeCachedRow(inTable.fNum, inID, outRow, outStamp)) {
        outFound = true;
        return VE_OK;
    }
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (VError err = CheckData(); err != VE_OK)
        return err;
    ++fStoreRowReads;
    return fData->LoadRow(inTable, inID, outRow, outStamp, outFound);
}

VError VDBZqBaseImpl::ReadRowsAhead(const TableDef& inTable, const std::vector<sLONG8>& inIDs,
                                   const std::function<void(sLONG8, RowValues&, sLONG8)>& inEach,
                                   uLONG8& outGeneration)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (VError err = CheckData(); err != VE_OK)
        return err;
    // Read under the lock: no change can slip in between the rows and the generation they belong to.
    outGeneration = fDataGeneration.load();
    fStoreRowReads += sLONG8(inIDs.size());
    return fData->LoadRows(inTable, inIDs, inEach);
}

VError VDBZqBaseImpl::ApplyCacheSize(VSize inBytes)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return fData ? fData->SetCacheSize(sLONG8(inBytes)) : VE_OK;
}

VError VDBZqBaseImpl::_StoreWrite(const TableDef& inTable, sLONG8 inID, const PendingRow& inRow, bool inFromTransaction)
{
    ++fDataGeneration;
    VError err;
    if (inRow.fDeleted)
        err = inRow.fExisted ? fData->DeleteRow(inTable, inID) : VE_OK;
    else if (inRow.fExisted)
        err = fData->UpdatePackedRow(inTable, inID, inRow.fPacked, inRow.fStamp);
    else
        err = fData->InsertPackedRow(inTable, inID, inRow.fPacked, inRow.fStamp);
    if (err == VE_OK && fJournal && !(inRow.fDeleted && !inRow.fExisted) && JournalsTable(inTable))
        _JournalRecord(inTable, inID, inRow);
    return err;
}

VError VDBZqBaseImpl::WriteRow(VDBZqBaseContextImpl* inContext, const TableDef& inTable, sLONG8 inID,
                               const RowValues& inRow, sLONG8 inStamp, bool inIsNew, sLONG8 inSequence)
{
    if (inContext && inContext->InTransaction()) {
        // A new record's number was just allocated: no level can hold it yet.
        const PendingRow* previous = inIsNew ? nullptr : inContext->FindPending(inTable.fNum, inID);
        bool existed = previous ? previous->fExisted : !inIsNew;
        PendingRows& rows = inContext->GetLevels().back().fRows[inTable.fNum];
        PendingRow& row = inIsNew ? rows.Add(inID) : rows.Get(inID);
        row.fDeleted = false;
        row.fExisted = existed;
        rows.SetValues(row, inRow);
        row.fStamp = inStamp;
        inContext->NotePendingWrite(inTable.fNum, inID, row);
        return VE_OK;
    }
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (VError err = CheckData(); err != VE_OK)
        return err;
    PendingRows scratch;
    PendingRow& row = scratch.Get(inID);
    row.fExisted = !inIsNew;
    scratch.SetValues(row, inRow);
    row.fStamp = inStamp;
    VError err = fData->Begin();
    if (err != VE_OK)
        return err;
    err = _StoreWrite(inTable, inID, row, false);
    if (err == VE_OK && inSequence > 0)
        err = fData->SetSequence(inTable.fNum, fData->PeekSequenceNumber(inTable.fNum));
    return _CommitStore(inContext, err);
}

VError VDBZqBaseImpl::RemoveRow(VDBZqBaseContextImpl* inContext, const TableDef& inTable, sLONG8 inID)
{
    if (inContext && inContext->InTransaction()) {
        const PendingRow* previous = inContext->FindPending(inTable.fNum, inID);
        bool existed = previous ? previous->fExisted : true;
        PendingRow& row = inContext->GetLevels().back().fRows[inTable.fNum].Get(inID);
        row.fDeleted = true;
        row.fExisted = existed;
        row.fPacked = nullptr;
        return VE_OK;
    }
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (VError err = CheckData(); err != VE_OK)
        return err;
    PendingRow row;
    row.fDeleted = true;
    row.fExisted = true;
    VError err = fData->Begin();
    if (err != VE_OK)
        return err;
    err = _StoreWrite(inTable, inID, row, false);
    return _CommitStore(inContext, err);
}

VError VDBZqBaseImpl::RemoveAllRows(VDBZqBaseContextImpl* inContext, const TableDef& inTable)
{
    if (inContext && inContext->GetTransactionLevel() > 0)
        return vThrowError(VE_DBZQ_TRANSACTION_IN_PROGRESS);
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (VError err = CheckData(); err != VE_OK)
        return err;
    for (const auto& [key, entry] : fLocks)
        if (key.first == inTable.fNum && entry.fHolder != inContext)
            return vThrowError(VE_DBZQ_RECORD_LOCKED);
    VError err = fData->Begin();
    if (err != VE_OK)
        return err;
    ++fDataGeneration;
    err = fData->DeleteAllRows(inTable);
    if (err == VE_OK && fJournal && JournalsTable(inTable))
        fJournal->AddTruncate(inTable);
    return _CommitStore(inContext, err);
}

// The effect of a context's pending work on one table: record number → present after the work.
static void BasePendingEffects(const VDBZqBaseContextImpl* inContext, sLONG inTable,
                               std::map<sLONG8, std::pair<bool, bool>>& outEffects)
{
    // value: (present now, present in the store)
    for (const TransactionLevel& level : inContext->GetLevels()) {
        auto t = level.fRows.find(inTable);
        if (t == level.fRows.end())
            continue;
        for (const auto& [id, row] : t->second.Entries())
            outEffects[id] = {!row.fDeleted, row.fExisted};
    }
}

VError VDBZqBaseImpl::VisibleIDs(const VDBZqBaseContextImpl* inContext, const TableDef& inTable,
                                 std::vector<sLONG8>& outIDs, uLONG8* outGeneration)
{
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        if (VError err = CheckData(); err != VE_OK)
            return err;
        if (outGeneration)
            *outGeneration = fDataGeneration.load();
        if (VError err = fData->AllIDs(inTable, outIDs); err != VE_OK)
            return err;
    }
    if (inContext == nullptr || !inContext->HasPending(inTable.fNum))
        return VE_OK;
    std::map<sLONG8, std::pair<bool, bool>> effects;
    BasePendingEffects(inContext, inTable.fNum, effects);
    std::vector<sLONG8> merged;
    merged.reserve(outIDs.size() + effects.size());
    for (sLONG8 id : outIDs) {
        auto it = effects.find(id);
        if (it == effects.end() || it->second.first)
            merged.push_back(id);
    }
    for (const auto& [id, effect] : effects)
        if (effect.first && !std::binary_search(outIDs.begin(), outIDs.end(), id))
            merged.push_back(id);
    std::sort(merged.begin(), merged.end());
    outIDs.swap(merged);
    return VE_OK;
}

VError VDBZqBaseImpl::SumStoredColumn(const VDBZqBaseContextImpl* inContext, const TableDef& inTable,
                                      const FieldDef& inField, uLONG8 inGeneration, int inParts, bool& outDone,
                                      sLONG8& outCount, double& outSum, double& outSumSquares)
{
    outDone = false;
    if (inContext && inContext->HasPending(inTable.fNum))
        return VE_OK;
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (VError err = CheckData(); err != VE_OK)
        return err;
    if (fDataGeneration.load() != inGeneration)
        return VE_OK;
    VError err = fData->SumColumn(inTable, inField, inParts, outCount, outSum, outSumSquares);
    outDone = err == VE_OK;
    return err;
}

sLONG8 VDBZqBaseImpl::CountVisible(const VDBZqBaseContextImpl* inContext, const TableDef& inTable)
{
    sLONG8 count;
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        if (CheckData() != VE_OK)
            return 0;
        count = fData->CountRows(inTable);
    }
    if (inContext && inContext->HasPending(inTable.fNum)) {
        std::map<sLONG8, std::pair<bool, bool>> effects;
        BasePendingEffects(inContext, inTable.fNum, effects);
        for (const auto& [id, effect] : effects)
            count += (effect.first ? 1 : 0) - (effect.second ? 1 : 0);
    }
    return count;
}

VError VDBZqBaseImpl::ScanVisible(const VDBZqBaseContextImpl* inContext, const TableDef& inTable,
                                  const std::function<bool(sLONG8, const RowValues&)>& inEach)
{
    std::map<sLONG8, std::pair<bool, bool>> effects;
    if (inContext && inContext->HasPending(inTable.fNum))
        BasePendingEffects(inContext, inTable.fNum, effects);
    bool stopped = false;
    VError err;
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        if (err = CheckData(); err != VE_OK)
            return err;
        err = fData->ScanRows(inTable, [&](sLONG8 id, RowValues& row) {
            if (!effects.empty() && effects.count(id))
                return true;
            if (!inEach(id, row)) {
                stopped = true;
                return false;
            }
            return true;
        });
    }
    if (err != VE_OK || stopped)
        return err;
    for (const auto& [id, effect] : effects) {
        if (!effect.first)
            continue;
        const PendingRow* pending = inContext->FindPending(inTable.fNum, id);
        if (pending == nullptr)
            continue;
        RowValues row;
        pending->GetValues(inTable, row);
        if (!inEach(id, row))
            break;
    }
    return VE_OK;
}

VError VDBZqBaseImpl::ReadColumn(const VDBZqBaseContextImpl* inContext, const TableDef& inTable,
                                 const FieldDef& inField, const std::vector<sLONG8>& inIDs,
                                 std::vector<std::unique_ptr<VValueSingle>>& outValues)
{
    outValues.clear();
    outValues.resize(inIDs.size());
    return VisitColumn(inContext, inTable, inField, inIDs, [&](size_t inPosition, const VValueSingle& inValue) {
        outValues[inPosition].reset(inValue.Clone());
    });
}

VError VDBZqBaseImpl::VisitColumn(const VDBZqBaseContextImpl* inContext, const TableDef& inTable,
                                  const FieldDef& inField, const std::vector<sLONG8>& inIDs,
                                  const std::function<void(size_t, const VValueSingle&)>& inEach)
{
    VError err = VE_OK;
    std::vector<bool> done(inIDs.size(), false);
    sLONG8 tableCount = CountVisible(inContext, inTable);
    bool pending = inContext && inContext->HasPending(inTable.fNum);
    if (inIDs.size() > 64 && sLONG8(inIDs.size()) * 16 > tableCount) {
        // Many records: one pass over the column beats one look-up per record. The column comes
        // in record-number order, so the wanted numbers, sorted, are met by walking them beside it
        // (a hash map would allocate a node for each of up to millions of them).
        std::vector<std::pair<sLONG8, size_t>> positions(inIDs.size());
        for (size_t i = 0; i < inIDs.size(); ++i)
            positions[i] = {inIDs[i], i};
        if (!std::is_sorted(positions.begin(), positions.end()))
            std::sort(positions.begin(), positions.end());
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        if (err = CheckData(); err != VE_OK)
            return err;
        auto it = positions.begin();
        err = fData->ScanColumn(inTable, inField, [&](sLONG8 id, VValueSingle& value) {
            while (it != positions.end() && it->first < id)
                ++it;
            // A number listed more than once gets its value at each position. The context's own
            // work wins over the store: those positions are read below.
            for (; it != positions.end() && it->first == id; ++it)
                if (!pending || inContext->FindPending(inTable.fNum, id) == nullptr) {
                    inEach(it->second, value);
                    done[it->second] = true;
                }
        });
    }
    std::unique_ptr<VValueSingle> value;
    for (size_t i = 0; i < inIDs.size() && err == VE_OK; ++i) {
        if (done[i])
            continue;
        const PendingRow* row = pending ? inContext->FindPending(inTable.fNum, inIDs[i]) : nullptr;
        if (row) {
            value.reset(NewFieldValue(inField));
            if (!row->fDeleted)
                UnpackField(row->fPacked, inField.fNum, *value);
            inEach(i, *value);
        } else {
            RowValues values;
            sLONG8 stamp;
            bool found = false;
            err = ReadRow(nullptr, inTable, inIDs[i], values, stamp, found);
            if (err == VE_OK) {
                value.reset(found ? values[size_t(inField.fNum - 1)].release() : NewFieldValue(inField));
                inEach(i, *value);
            }
        }
    }
    return err;
}

VError VDBZqBaseImpl::FindIDs(const VDBZqBaseContextImpl* inContext, const TableDef& inTable, const FieldDef& inField,
                              const VValueSingle& inValue, std::vector<sLONG8>& outIDs)
{
    {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        if (VError err = CheckData(); err != VE_OK)
            return err;
        if (VError err = fData->FindIDs(inTable, inField, inValue, outIDs); err != VE_OK)
            return err;
    }
    if (inContext == nullptr || !inContext->HasPending(inTable.fNum))
        return VE_OK;
    // The context's work replaces the stored rows it touched. Each save of a bulk load asks this:
    // nothing here may cost in proportion to the pending rows.
    std::vector<sLONG8> result;
    for (sLONG8 id : outIDs)
        if (inContext->FindPending(inTable.fNum, id) == nullptr)
            result.push_back(id);
    inContext->FindPendingEqual(inTable, inField, inValue, result);
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    outIDs.swap(result);
    return VE_OK;
}

VError VDBZqBaseImpl::_StoreWriteLevelRows(const TableDef& inTable, const PendingRows& inRows)
{
    constexpr size_t kRun = 1024;
    std::vector<sLONG8> ids, stamps;
    std::vector<const uBYTE*> packed;
    std::vector<const PendingRow*> written;
    VError err = VE_OK;
    auto flush = [&]() {
        if (ids.empty() || err != VE_OK)
            return;
        ++fDataGeneration;
        err = fData->InsertPackedRows(inTable, ids.data(), packed.data(), stamps.data(), ids.size());
        if (err == VE_OK && fJournal && JournalsTable(inTable))
            for (size_t i = 0; i < ids.size(); ++i)
                _JournalRecord(inTable, ids[i], *written[i]);
        ids.clear();
        stamps.clear();
        packed.clear();
        written.clear();
    };
    for (uint32_t position : inRows.SortedPositions()) {
        const PendingRows::Entry& entry = inRows.Entries()[position];
        const PendingRow& row = entry.second;
        if (!row.fExisted && !row.fDeleted && row.fPacked != nullptr) {
            ids.push_back(entry.first);
            stamps.push_back(row.fStamp);
            packed.push_back(row.fPacked);
            written.push_back(&row);
            if (ids.size() >= kRun)
                flush();
        } else {
            flush();
            if (err == VE_OK)
                err = _StoreWrite(inTable, entry.first, row, true);
        }
        if (err != VE_OK)
            return err;
    }
    flush();
    return err;
}

VError VDBZqBaseImpl::CommitLevel(VDBZqBaseContextImpl* inContext, TransactionLevel& ioLevel)
{
    if (ioLevel.fRows.empty())
        return VE_OK;
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (VError err = CheckData(); err != VE_OK)
        return err;
    VError err = fData->Begin();
    if (err != VE_OK)
        return err;
    for (auto& [tableNum, rows] : ioLevel.fRows) {
        const TableDef* table = fStructure.GetTable(tableNum);
        if (table == nullptr)
            continue;
        // A bulk load lets the store build the table's indexes once the rows are in.
        sLONG8 newRows = 0;
        for (const auto& [id, row] : rows.Entries())
            newRows += (!row.fExisted && !row.fDeleted) ? 1 : 0;
        err = fData->BeginBulkInsert(*table, newRows);
        // In record-number order: the store appends rather than inserts in the middle. Runs of new
        // rows go in batches (the journal gets them in the same order).
        if (err == VE_OK)
            err = _StoreWriteLevelRows(*table, rows);
        if (err == VE_OK)
            err = fData->EndBulkInsert();
        if (err == VE_OK && fTakenSequences.count(tableNum))
            err = fData->SetSequence(tableNum, fData->PeekSequenceNumber(tableNum));
        if (err != VE_OK)
            break;
    }
    return _CommitStore(inContext, err);
}

// Numbers come from the data file's store: every base of the process open on the file shares
// them, so that two bases over one file never hand out the same record or sequence number.
sLONG8 VDBZqBaseImpl::AllocateID(sLONG inTable)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return fData ? fData->AllocateRecordNumber(inTable) : 1;
}

sLONG8 VDBZqBaseImpl::PeekSequenceNumber(sLONG inTable)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return fData ? fData->PeekSequenceNumber(inTable) : 1;
}

VError VDBZqBaseImpl::SetNextSequenceNumber(VDBZqBaseContextImpl* inContext, const TableDef& inTable, sLONG8 inNext)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (VError err = CheckData(); err != VE_OK)
        return err;
    VError err = fData->Begin();
    if (err != VE_OK)
        return err;
    err = fData->SetSequence(inTable.fNum, inNext);
    if (err == VE_OK) {
        fData->ResetSequenceNumber(inTable.fNum, inNext);
        if (fJournal && JournalsTable(inTable))
            fJournal->AddSequence(inTable, inNext);
    }
    return _CommitStore(inContext, err);
}

sLONG8 VDBZqBaseImpl::TakeSequenceNumber(sLONG inTable)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (!fData)
        return 1;
    fTakenSequences.insert(inTable);
    return fData->TakeSequenceNumber(inTable);
}

VDBZqBaseImpl::LockEntry& VDBZqBaseImpl::_LockEntry(sLONG inTable, sLONG8 inID)
{
    auto it = fLocks.find({inTable, inID});
    if (it != fLocks.end())
        return it->second;
    if (fSpareLockNodes.empty())
        return fLocks[{inTable, inID}];
    LockMap::node_type node = std::move(fSpareLockNodes.back());
    fSpareLockNodes.pop_back();
    node.key() = {inTable, inID};
    node.mapped() = LockEntry();
    return fLocks.insert(std::move(node)).position->second;
}

void VDBZqBaseImpl::_EraseLock(LockMap::iterator inEntry)
{
    constexpr size_t kSpareLockNodes = 16;
    if (fSpareLockNodes.size() < kSpareLockNodes)
        fSpareLockNodes.push_back(fLocks.extract(inEntry));
    else
        fLocks.erase(inEntry);
}

bool VDBZqBaseImpl::LockRecord(sLONG inTable, sLONG8 inID, VDBZqBaseContextImpl* inContext)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    LockEntry& entry = _LockEntry(inTable, inID);
    if (entry.fHolder != nullptr && entry.fHolder != inContext)
        return false;
    entry.fHolder = inContext;
    ++entry.fCount;
    return true;
}

void VDBZqBaseImpl::UnlockRecord(sLONG inTable, sLONG8 inID, VDBZqBaseContextImpl* inContext)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    auto it = fLocks.find({inTable, inID});
    if (it == fLocks.end() || it->second.fHolder != inContext)
        return;
    if (--it->second.fCount <= 0)
        _EraseLock(it);
}

bool VDBZqBaseImpl::KeepLock(sLONG inTable, sLONG8 inID, VDBZqBaseContextImpl* inContext)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    LockEntry& entry = _LockEntry(inTable, inID);
    if ((entry.fHolder != nullptr && entry.fHolder != inContext) || entry.fKept)
        return false;
    entry.fHolder = inContext;
    entry.fKept = true;
    ++entry.fCount;
    return true;
}

void VDBZqBaseImpl::ReleaseKeptLock(sLONG inTable, sLONG8 inID, VDBZqBaseContextImpl* inContext)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    auto it = fLocks.find({inTable, inID});
    if (it == fLocks.end() || it->second.fHolder != inContext || !it->second.fKept)
        return;
    it->second.fKept = false;
    if (--it->second.fCount <= 0)
        _EraseLock(it);
}

VDBZqBaseContextImpl* VDBZqBaseImpl::GetLockHolder(sLONG inTable, sLONG8 inID) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    auto it = fLocks.find({inTable, inID});
    return it == fLocks.end() ? nullptr : it->second.fHolder;
}

void VDBZqBaseImpl::ReleaseAllLocks(VDBZqBaseContextImpl* inContext)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    for (auto it = fLocks.begin(); it != fLocks.end();)
        it = it->second.fHolder == inContext ? fLocks.erase(it) : std::next(it);
}

}  // namespace dbzq
