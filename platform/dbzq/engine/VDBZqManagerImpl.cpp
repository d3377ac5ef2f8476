// The engine manager (the process-wide entry, its cache settings and periodic flush) and the per-process engine contexts.
#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqEngine.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/streams/VStream.h"

CDBZqManager* CDBZqManager::RetainManager(qov::VLocalizationManager* inLocalizer)
{
    return qov::RetainRefCountable(dbzq::VDBZqManagerImpl::Get());
}

namespace dbzq {

using namespace qov;

// The periodic flush: one thread while a delay is set and a base is open. The thread never waits
// for a base: it only takes a base's lock when free (try_lock), so that a base being closed, which
// holds its lock while it leaves the manager, never waits for the thread, nor the thread for it.
struct VDBZqManagerImpl::FlushTimer {
    sLONG fDelay = 0;                     // milliseconds; 0: no periodic flush
    std::thread fThread;
    bool fStop = false;                   // the thread ends at its next look
    bool fRestart = false;                // the delay changed: the wait starts again
    bool fRunNow = false;                 // a round is asked for before the delay ends
    uLONG8 fRoundsStarted = 0;
    uLONG8 fRoundsDone = 0;
    std::condition_variable fWake;
    std::condition_variable fRoundDone;
    std::condition_variable fBaseDone;    // the base being flushed was let go
    VDBZqBaseImpl* fFlushing = nullptr;   // the base the thread works on outside fMutex
    std::map<VDBZqBaseImpl*, uLONG8> fFlushedGenerations;   // data generation at the last flush
};

VDBZqManagerImpl::VDBZqManagerImpl() : fFlushTimer(std::make_unique<FlushTimer>()) {}

VDBZqManagerImpl::~VDBZqManagerImpl() = default;

VDBZqManagerImpl* VDBZqManagerImpl::Get()
{
    // Never destroyed: bases may be closed by static destructors of the program.
    static VDBZqManagerImpl* sManager = new VDBZqManagerImpl;
    return sManager;
}

void VDBZqManagerImpl::RegisterArrayOfValuesCreator(OsType inKind, DBZqArrayOfValuesCreator inCreator)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fArrayCreators[inKind] = inCreator;
}

void VDBZqManagerImpl::RegisterLanguageExpressionCreator(DBZqLanguageExpressionCreator inCreator)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fExpressionCreator = inCreator;
}

DBZqArrayOfValues* VDBZqManagerImpl::CreateArrayOfValues(OsType inKind, VStream* inStream, VError& outErr)
{
    DBZqArrayOfValuesCreator creator = nullptr;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto it = fArrayCreators.find(inKind);
        if (it != fArrayCreators.end())
            creator = it->second;
    }
    outErr = VE_OK;
    if (creator == nullptr) {
        outErr = vThrowError(VE_DBZQ_BAD_STREAM_DATA);
        return nullptr;
    }
    return creator(sLONG(inKind), inStream, outErr);
}

DBZqLanguageExpression* VDBZqManagerImpl::CreateLanguageExpression(VStream* inStream, VError& outErr)
{
    DBZqLanguageExpressionCreator creator;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        creator = fExpressionCreator;
    }
    outErr = VE_OK;
    if (creator == nullptr) {
        outErr = vThrowError(VE_DBZQ_BAD_STREAM_DATA);
        return nullptr;
    }
    return creator(inStream, outErr);
}

VError VDBZqManagerImpl::IsGoodName(const VString& inName, DBZq_NameKind inKind, CDBZqBase* inBase,
                                    CDBZqTable* inRenamed)
{
    if (!VDBZqStructure::IsValidName(inName))
        return vThrowError(VE_DBZQ_BAD_NAME, inName);
    if (inKind == DBZq_Name_Table && inBase != nullptr) {
        CDBZqTable* existing = inBase->RetainTableByName(inName);
        bool clash = existing != nullptr && existing != inRenamed;
        if (existing)
            existing->Release();
        if (clash)
            return vThrowError(VE_DBZQ_NAME_ALREADY_USED, inName);
    }
    if (inKind == DBZq_Name_Field && inRenamed != nullptr && inRenamed->FindField(inName, 0) != 0)
        return vThrowError(VE_DBZQ_NAME_ALREADY_USED, inName);
    return VE_OK;
}

CDBZqContext* VDBZqManagerImpl::NewContext(const VUUID* inID, bool inLocalOnly)
{
    VUUID id;
    if (inID == nullptr || inID->IsNullUUID())
        id.Regenerate();
    else
        id = *inID;
    return new VDBZqContextImpl(id, inLocalOnly);
}

CDBZqBase* VDBZqManagerImpl::CreateBase(const VFile& inStructureFile, sLONG inFlags, VIntlMgr* inIntlMgr,
                                        const VValueBag* inDescription, VError* outErr)
{
    auto* base = new VDBZqBaseImpl(inStructureFile.GetPath(), inIntlMgr);
    VError err = base->InitCreate(inStructureFile, inDescription);
    if (outErr)
        *outErr = err;
    if (err != VE_OK) {
        base->Release();
        return nullptr;
    }
    RegisterBase(base);
    return base;
}

CDBZqBase* VDBZqManagerImpl::OpenBase(const VFile& inStructureFile, sLONG inFlags, bool inReadWrite, VError* outErr)
{
    auto* base = new VDBZqBaseImpl(inStructureFile.GetPath(), nullptr);
    VError err = base->InitOpen(inStructureFile, inReadWrite);
    if (outErr)
        *outErr = err;
    if (err != VE_OK) {
        base->Release();
        return nullptr;
    }
    RegisterBase(base);
    return base;
}

void VDBZqManagerImpl::GetVersion(uLONG& outMajor, uLONG& outMinor) const
{
    outMajor = uLONG(GetSQLiteStoreVersion());
    outMinor = 0;
}

uLONG8 VDBZqManagerImpl::GetFileVersion(const VFile& inFile, VError* outErr)
{
    VDBZqComparator comparator(nullptr);
    VError err = VE_OK;
    for (IDBZqStore::FileKind kind : {IDBZqStore::kDataFile, IDBZqStore::kStructureFile}) {
        std::unique_ptr<IDBZqStore> store(NewSQLiteStore(&comparator));
        store->SetVersionCheck(IDBZqStore::kAnyVersion);
        err = store->Open(inFile, kind, false, false);
        if (err == VE_OK) {
            sLONG major = 0, minor = 0;
            err = store->GetVersion(major, minor);
            store->Close();
            if (outErr)
                *outErr = err;
            return err == VE_OK ? (uLONG8(uLONG(major)) << 32) | uLONG(minor) : 0;
        }
    }
    if (outErr)
        *outErr = err;
    return 0;
}

VValueBag* VDBZqManagerImpl::RetainDataFileExtraProperties(const VFile& inDataFile, VUUID* outStructureUUID,
                                                           VError* outErr)
{
    VDBZqComparator comparator(nullptr);
    std::unique_ptr<IDBZqStore> store(NewSQLiteStore(&comparator));
    VError err = store->Open(inDataFile, IDBZqStore::kDataFile, false, false);
    VValueBag* bag = nullptr;
    if (err == VE_OK) {
        std::vector<uBYTE> bytes;
        bool found = false;
        err = store->GetMeta("extra", bytes, found);
        bag = new VValueBag;
        if (err == VE_OK && found && !bytes.empty()) {
            VConstPtrStream stream(bytes.data(), bytes.size());
            stream.OpenReading();
            err = bag->ReadFromStream(&stream);
            stream.CloseReading();
        }
        if (err == VE_OK && outStructureUUID) {
            err = store->GetMeta("structure_uuid", bytes, found);
            if (err == VE_OK && found && bytes.size() == VUUID::kSize)
                outStructureUUID->FromBytes(bytes.data());
        }
    }
    if (outErr)
        *outErr = err;
    if (err != VE_OK && bag) {
        bag->Release();
        bag = nullptr;
    }
    return bag;
}

namespace {

// The field kind a stored column of that declared type comes back as; 0 for a column of no known
// kind (it stays in the data file, unused).
sLONG RebuiltFieldType(const std::string& inDeclaredType)
{
    if (inDeclaredType == "INTEGER")
        return DBZq_Type_Long8;
    if (inDeclaredType == "REAL")
        return DBZq_Type_Real;
    if (inDeclaredType.rfind("TEXT", 0) == 0)
        return DBZq_Type_Text;
    if (inDeclaredType == "BLOB")
        return DBZq_Type_Blob;
    return 0;
}

}  // namespace

VError VDBZqManagerImpl::RebuildMissingStructure(const VFile& inStructureFile, const VFile& inDataFile)
{
    if (inStructureFile.Exists())
        return vThrowError(VE_DBZQ_CANNOT_CREATE_FILE, inStructureFile.GetPath().GetPath());
    VUUID structureUUID;
    std::vector<IDBZqStore::StoredTable> tables;
    {
        VDBZqComparator comparator(nullptr);
        std::unique_ptr<IDBZqStore> store(NewSQLiteStore(&comparator));
        VError err = store->Open(inDataFile, IDBZqStore::kDataFile, false, false);
        std::vector<uBYTE> bytes;
        bool found = false;
        if (err == VE_OK)
            err = store->GetMeta("structure_uuid", bytes, found);
        if (err == VE_OK && (!found || bytes.size() != VUUID::kSize))
            err = vThrowError(VE_DBZQ_NOT_AN_ENGINE_FILE, inDataFile.GetPath().GetPath());
        if (err == VE_OK) {
            structureUUID.FromBytes(bytes.data());
            err = store->ListStoredTables(tables);
        }
        store->Close();
        if (err != VE_OK)
            return err;
    }
    VRefPtr<VValueBag> description(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    DBZqBagKeys::uuid.Set(description.Get(), structureUUID);
    for (const IDBZqStore::StoredTable& stored : tables) {
        VRefPtr<VValueBag> table(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        DBZqBagKeys::name.Set(table.Get(), VString(("Table_" + std::to_string(stored.fTable)).c_str()));
        DBZqBagKeys::id.Set(table.Get(), stored.fTable);
        for (const IDBZqStore::StoredColumn& column : stored.fColumns) {
            const sLONG type = RebuiltFieldType(column.fDeclaredType);
            if (type == 0)
                continue;
            VRefPtr<VValueBag> field(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
            DBZqBagKeys::name.Set(field.Get(), VString(("Field_" + std::to_string(column.fField)).c_str()));
            DBZqBagKeys::id.Set(field.Get(), column.fField);
            field->SetLong(DBZqBagKeys::type, type);
            table->AddElement(DBZqBagKeys::field, field.Get());
        }
        description->AddElement(DBZqBagKeys::table, table.Get());
    }
    VError err = VE_OK;
    // The structure compares texts as the current process does (the data file keeps no collation).
    if (CDBZqBase* base = CreateBase(inStructureFile, 0, nullptr, description.Get(), &err)) {
        base->Close();
        base->Release();
    }
    return err;
}

void VDBZqManagerImpl::FlushAll(bool inWaitUntilDone, sLONG inReason)
{
    std::vector<VDBZqBaseImpl*> bases;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        // A base whose last release is under way stays listed until its destructor runs.
        for (VDBZqBaseImpl* b : fBases)
            if (b->TryRetain())
                bases.push_back(b);
    }
    for (VDBZqBaseImpl* b : bases) {
        b->Flush(inWaitUntilDone, true, inReason);
        b->Release();
    }
}

VError VDBZqManagerImpl::SetCacheSize(VSize inSize, bool, VSize* outObtained)
{
    VSize size = std::max<VSize>(inSize, kMinimumCacheSize);
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fCacheSize = size;
    }
    if (outObtained)
        *outObtained = size;
    return _ApplyCacheSizes();
}

VSize VDBZqManagerImpl::GetCacheSize() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fCacheSize;
}

VError VDBZqManagerImpl::SetMinimumFreeCacheSize(VSize inSize)
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fMinimumFree = inSize;
    }
    return _ApplyCacheSizes();
}

VSize VDBZqManagerImpl::GetMinimumFreeCacheSize() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fMinimumFree;
}

VSize VDBZqManagerImpl::GetDataFileCacheSize() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    VSize pages = fMinimumFree < fCacheSize ? fCacheSize - fMinimumFree : 0;
    return std::max<VSize>(pages, kMinimumCacheSize);
}

VError VDBZqManagerImpl::_ApplyCacheSizes()
{
    VSize size = GetDataFileCacheSize();
    std::vector<VDBZqBaseImpl*> bases;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        // A base whose last release is under way stays listed until its destructor runs.
        for (VDBZqBaseImpl* b : fBases)
            if (b->TryRetain())
                bases.push_back(b);
    }
    VError result = VE_OK;
    for (VDBZqBaseImpl* b : bases) {
        VError err = b->ApplyCacheSize(size);
        if (result == VE_OK)
            result = err;
        b->Release();
    }
    return result;
}

void VDBZqManagerImpl::SetFlushDelay(sLONG inMilliseconds)
{
    std::lock_guard<std::mutex> life(fTimerLifeMutex);
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fFlushTimer->fDelay = std::max<sLONG>(inMilliseconds, 0);
        fFlushTimer->fRestart = true;
    }
    fFlushTimer->fWake.notify_all();
    _UpdateFlushTimer();
}

sLONG VDBZqManagerImpl::GetFlushDelay() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fFlushTimer->fDelay;
}

void VDBZqManagerImpl::_UpdateFlushTimer()
{
    // Called with fTimerLifeMutex held: one caller at a time starts or stops the thread.
    FlushTimer& timer = *fFlushTimer;
    bool start = false, stop = false;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        bool wanted = timer.fDelay > 0 && !fBases.empty();
        bool running = timer.fThread.joinable();
        start = wanted && !running;
        stop = !wanted && running;
        if (start)
            timer.fStop = false;
        if (stop)
            timer.fStop = true;
    }
    if (start) {
        timer.fThread = std::thread([this] { _FlushTimerLoop(); });
    } else if (stop) {
        timer.fWake.notify_all();
        timer.fThread.join();
    }
}

void VDBZqManagerImpl::_FlushTimerLoop()
{
    FlushTimer& timer = *fFlushTimer;
    std::unique_lock<std::mutex> lock(fMutex);
    while (!timer.fStop) {
        timer.fRestart = false;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timer.fDelay);
        if (timer.fWake.wait_until(lock, deadline, [&] { return timer.fStop || timer.fRestart || timer.fRunNow; }) &&
            !(timer.fRunNow && !timer.fStop))
            continue;
        timer.fRunNow = false;
        ++timer.fRoundsStarted;
        // A base stays alive while it is registered: it leaves the list (under fMutex) before it
        // goes, and waits for the thread to let it go when the thread works on it.
        std::vector<VDBZqBaseImpl*> bases = fBases;
        for (VDBZqBaseImpl* b : bases) {
            if (timer.fStop)
                break;
            if (std::find(fBases.begin(), fBases.end(), b) == fBases.end())
                continue;
            uLONG8 generation = b->GetDataGeneration();
            auto flushed = timer.fFlushedGenerations.find(b);
            if (flushed != timer.fFlushedGenerations.end() && flushed->second == generation)
                continue;
            timer.fFlushing = b;
            lock.unlock();
            bool done = false;
            if (b->GetMutex().try_lock()) {
                {
                    // Nobody reads this thread's errors: a failed flush is tried again next round.
                    StErrorContextInstaller silent(false, true);
                    done = b->HasDataFile() && b->Flush(false, false, DBZq_Flush_Periodic) == VE_OK;
                }
                b->GetMutex().unlock();
            }
            lock.lock();
            // Changes made during the flush raised the generation past the one noted: they are
            // flushed at the next round.
            if (done)
                timer.fFlushedGenerations[b] = generation;
            timer.fFlushing = nullptr;
            timer.fBaseDone.notify_all();
        }
        timer.fRoundsDone = timer.fRoundsStarted;
        timer.fRoundDone.notify_all();
    }
    // Whoever waits for a round learns that none will come.
    timer.fRoundDone.notify_all();
}

bool VDBZqManagerImpl::RunPeriodicFlushNow()
{
    FlushTimer& timer = *fFlushTimer;
    std::unique_lock<std::mutex> lock(fMutex);
    if (!timer.fThread.joinable() || timer.fStop)
        return false;
    // A round already under way may have looked at a base before the caller's changes: wait for
    // the next one to start and end.
    uLONG8 wanted = timer.fRoundsStarted + 1;
    timer.fRunNow = true;
    timer.fWake.notify_all();
    timer.fRoundDone.wait(lock, [&] { return timer.fRoundsDone >= wanted || timer.fStop; });
    return timer.fRoundsDone >= wanted;
}

void VDBZqManagerImpl::RegisterBase(VDBZqBaseImpl* inBase)
{
    std::lock_guard<std::mutex> life(fTimerLifeMutex);
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fBases.push_back(inBase);
    }
    _UpdateFlushTimer();
}

void VDBZqManagerImpl::UnregisterBase(VDBZqBaseImpl* inBase)
{
    std::lock_guard<std::mutex> life(fTimerLifeMutex);
    {
        std::unique_lock<std::mutex> lock(fMutex);
        fBases.erase(std::remove(fBases.begin(), fBases.end(), inBase), fBases.end());
        fFlushTimer->fFlushedGenerations.erase(inBase);
        // The flush thread may be looking at the base: the base must outlive that look.
        fFlushTimer->fBaseDone.wait(lock, [&] { return fFlushTimer->fFlushing != inBase; });
    }
    _UpdateFlushTimer();
}

VDBZqContextImpl::~VDBZqContextImpl() { ReleaseRefCountable(&fExtraData); }

VValueBag* VDBZqContextImpl::RetainExtraData() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return RetainRefCountable(fExtraData);
}

void VDBZqContextImpl::SetExtraData(const VValueBag* inBag)
{
    // A copy: the caller may go on changing its bag, and other processes read ours.
    VValueBag* copy = inBag ? inBag->Clone() : nullptr;
    std::lock_guard<std::mutex> lock(fMutex);
    ReleaseRefCountable(&fExtraData);
    fExtraData = copy;
}

CDBZqBaseContext* VDBZqContextImpl::NewBaseContext(CDBZqBase* inBase, sLONG inFlags, sLONG inOptions)
{
    auto* base = dynamic_cast<VDBZqBaseImpl*>(inBase);
    if (base == nullptr) {
        vThrowError(VE_INVALID_PARAMETER);
        return nullptr;
    }
    return new VDBZqBaseContextImpl(this, base);
}

}  // namespace dbzq
