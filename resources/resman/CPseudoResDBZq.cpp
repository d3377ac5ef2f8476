// The structure's resource container: opening and closing, stamps, deletions, markers, reading and writing.
#include "resources/resman/CPseudoResDBZq.h"

#include <cstring>
#include <tuple>

#include "language/text/LegacyCodePage.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqQuery.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqSelection.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VToolboxErrors.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/sync/VSyncEvent.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"
#include "resources/resman/CPseudoCustResDbZq.h"
#include "resources/resman/CPseudoResManager.h"
#include "resources/resman/VResCollections.h"
#include "resources/resman/VResListeners.h"
#include "resources/resman/VResourceInfo.h"

using namespace qov;

namespace {

// The special records: the deletions and the opening markers.
constexpr OsType kDeletionsType = 0;
constexpr sLONG kDeletionsID = 0;
constexpr OsType kMarkersType = 1;
constexpr sLONG kMarkersID = 1;

constexpr sLONG kAttrPurgeable = 0x40000000;
constexpr sLONG kAttrWasPurgeable = 0x10000000;
constexpr sLONG kAttrCrypted = 0x08000000;

template <class T>
struct StRelease {
    T* p;
    explicit StRelease(T* inP) : p(inP) {}
    ~StRelease()
    {
        if (p)
            p->Release();
    }
    StRelease(const StRelease&) = delete;
    StRelease& operator=(const StRelease&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

uint32_t ResSwap32(uint32_t v) { return __builtin_bswap32(v); }

}  // namespace

sLONG CPseudoResDBZq::_FieldLong(CDBZqRecord* inRecord, sLONG inField)
{
    VValueSingle* value = inRecord->GetFieldValue(inField);
    return value && !value->IsNull() ? value->GetLong() : 0;
}

bool CPseudoResDBZq::_FieldBool(CDBZqRecord* inRecord, sLONG inField)
{
    VValueSingle* value = inRecord->GetFieldValue(inField);
    return value && !value->IsNull() && value->GetBoolean();
}

bool CPseudoResDBZq::IsBigEndianType(OsType inType) { return inType == FourCC("MEPI") || inType == FourCC("PICT"); }

CPseudoResDBZq::CPseudoResDBZq(VFile* inFile, bool inReadOnly, CPseudoResManager* inManager,
                               CDBZqBase* inStructureBase, bool inCacheFile)
    : CPseudoResContainer(inFile, inReadOnly, inManager), fBase(inStructureBase), fCacheFile(inCacheFile)
{
    if (fBase)
        fBase->Retain();
}

CPseudoResDBZq::~CPseudoResDBZq()
{
    fReserved.clear();
    for (auto& [key, entry] : fMap)
        effhandle(entry->fData);
    fMap.clear();
    if (fIndex)
        fIndex->Release();
    if (fTable)
        fTable->Release();
    if (fContext)
        fContext->Release();
    if (fDBContext)
        fDBContext->Release();
    if (fBase)
        fBase->Release();
    if (fOwnedBase) {
        fOwnedBase->Close();
        fOwnedBase->Release();
    }
}

// --- Opening and closing

sWORD CPseudoResDBZq::_OpenStore(bool inCreateIndexes, bool)
{
    if (fBase == nullptr && fFile && fFile->Exists()) {
        CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
        VError err = VE_OK;
        CDBZqBase* base = manager->OpenBase(*fFile, fReadOnly ? 2 : 2 | 32, !fReadOnly, &err);
        manager->Release();
        if (base) {
            fBase = base->RetainStructDatabase("CPseudoResDBZq::Init");
            fOwnedBase = base;
        }
    }
    if (fBase == nullptr)
        return kResErrStore;
    if (fTable == nullptr)
        fTable = fBase->RetainTableByName(VString("Resources"));
    if (fTable == nullptr)
        return kResErrStore;
    if (inCreateIndexes)
        _CreateIndexes();
    if (fContext == nullptr) {
        CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
        fDBContext = manager->NewContext(nullptr, true);
        manager->Release();
        fContext = fDBContext ? fDBContext->NewBaseContext(fBase) : nullptr;
    }
    return fContext ? kResOK : kResErrStore;
}

void CPseudoResDBZq::_CreateIndexes()
{
    StRelease<CDBZqField> type(fTable->RetainNthField(kFieldType));
    StRelease<CDBZqField> id(fTable->RetainNthField(kFieldID));
    StRelease<CDBZqField> stamp(fTable->RetainNthField(kFieldStamp));
    if (!type || !id || !stamp)
        return;
    if (fIndex) {
        fIndex->Release();
        fIndex = nullptr;
    }
    // One request at a time: each waits for the engine to finish the previous one.
    VRefPtr<VSyncEvent> done(new VSyncEvent, VRefPtr<VSyncEvent>::AdoptTag{});
    VString typeOnly("TYPE only"), byStamp("stamp"), typeAndID("TYPE and ID");
    fBase->CreateIndexOnOneField(type.p, 1, false, &typeOnly, nullptr, done.Get());
    done->Wait();
    done->Reset();
    fBase->CreateIndexOnOneField(stamp.p, 1, false, &byStamp, nullptr, done.Get());
    done->Wait();
    done->Reset();
    CDBZqIndex* index = nullptr;
    fBase->CreateIndexOnMultipleField({type.p, id.p}, 1, true, &typeAndID, &index, done.Get());
    done->Wait();
    if (index && !index->IsValid()) {
        index->Release();
        index = nullptr;
    }
    fIndex = index;
}

sWORD CPseudoResDBZq::Init(bool inJoinChain, bool inCreateIndexes, bool inOpenOption)
{
    {
        StLocker lock(fLock);
        if (sWORD err = _OpenStore(inCreateIndexes, inOpenOption); err != kResOK)
            return err;
        _ReadStamp();
        if (!fCacheFile) {
            if (fReadOnly)
                _ReadMarkers();
            else {
                _TakeDeletions();
                _UpdateMarkers();
            }
        }
    }
    // Outside the container's lock: the manager's lock is always taken first.
    if (inJoinChain && fManager)
        fManager->AddResFile(this);
    return kResOK;
}

bool CPseudoResDBZq::Create(OsType, OsType, bool inCreateIndexes, bool inOpenOption)
{
    StLocker lock(fLock);
    if (fBase == nullptr && fFile) {
        CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
        VError err = VE_OK;
        CDBZqBase* base = manager->CreateBase(*fFile, inOpenOption ? 2 : 0, VTask::GetCurrentIntlManager(), nullptr, &err);
        manager->Release();
        if (base) {
            fBase = base->RetainStructDatabase("CPseudoResDBZq::Create");
            fOwnedBase = base;
        }
    }
    return _OpenStore(inCreateIndexes, inOpenOption) == kResOK;
}

CPseudoCustResDbZq* CPseudoResDBZq::OpenCustFile(OsType inCreator, OsType inKind)
{
    StLocker lock(fLock);
    if (fSub || fFile == nullptr)
        return static_cast<CPseudoCustResDbZq*>(fSub);
    VFilePath path = fFile->GetPath();
    path.SetExtension(VString("ZqA"));
    VRefPtr<VFile> file(new VFile(path), VRefPtr<VFile>::AdoptTag{});
    auto* custom = new CPseudoCustResDbZq(file.Get(), fReadOnly, inCreator, inKind, fManager);
    custom->SetKind(kResKindCustom);
    if (file->Exists() && custom->Init(false, false, false) != kResOK) {
        delete custom;
        GetResProcessHost()->Alert(VString("TBD:Your alternate file is damaged."));
        return nullptr;
    }
    _SetSubContainer(custom);
    return custom;
}

void CPseudoResDBZq::Close(bool inSave)
{
    {
        StLocker lock(fLock);
        if (inSave && !fReadOnly && fBase) {
            VValueBag* bag = fBase->RetainExtraProperties();
            if (bag == nullptr)
                bag = new VValueBag;
            bag->SetLong(DBZqBagKeys::resman_stamp, sLONG(fStamp));
            fBase->SetExtraProperties(bag);
            bag->Release();
            if (!fCacheFile)
                _WriteDeletions();
        }
    }
    CPseudoResContainer::Close(inSave);
}

// --- Stamps, deletions and markers

void CPseudoResDBZq::_ReadStamp()
{
    VValueBag* bag = fBase->RetainExtraProperties();
    sLONG stamp = 0;
    bool found = bag && bag->GetLong(DBZqBagKeys::resman_stamp, stamp);
    if (found && !fReadOnly && !fCacheFile) {
        // Gone while the container is open: a stamp found at the next opening proves an orderly close.
        bag->RemoveAttribute(DBZqBagKeys::resman_stamp);
        fBase->SetExtraProperties(bag);
    }
    if (bag)
        bag->Release();
    fStampLost = !found;
    if (found) {
        fStamp = uLONG(stamp);
        return;
    }
    fStamp = 0;
    VError err = VE_OK;
    StRelease<CDBZqSelection> all(fTable->SelectAllRecords(fContext, &err));
    StRelease<CDBZqField> stampField(fTable->RetainNthField(kFieldStamp));
    StRelease<CDBZqColumnFormula> formula(fTable->NewColumnFormulas());
    if (all && stampField && formula && formula->AddFormula(stampField.p, DBZq_Formula_Max) &&
        formula->Compute(all.p, fContext) == VE_OK) {
        VValueSingle* max = formula->GetResult(0);
        if (max && !max->IsNull())
            fStamp = uLONG(max->GetLong());
    }
}

void CPseudoResDBZq::_TakeDeletions()
{
    fOldestDeletionStamp = fStamp;
    CDBZqRecord* record = _LoadRecord(kDeletionsType, kDeletionsID, true);
    if (record == nullptr)
        return;
    if (!fStampLost) {
        bool littleEndian = _FieldBool(record, kFieldLittleEndian);
        uLONG oldest = uLONG(_FieldLong(record, kFieldStamp));
        const VBlob* blob = nullptr;
        if (_BlobOfRecord(record, blob) == kResOK && blob->GetSize() % sizeof(DeleteResourceSpec) == 0) {
            std::vector<uLONG> words(blob->GetSize() / 4);
            blob->GetData(words.data(), blob->GetSize());
            for (size_t i = 0; i + 2 < words.size(); i += 3) {
                uLONG w[3] = {words[i], words[i + 1], words[i + 2]};
                if (!littleEndian)
                    for (uLONG& v : w)
                        v = ResSwap32(v);
                fDeletions.push_back({sLONG(w[0]), sLONG(w[1]), w[2]});
            }
            fOldestDeletionStamp = oldest;
        }
    }
    sLONG8 recordID = record->GetID();
    record->Release();
    fTable->DeleteRecord(recordID, fContext);
}

void CPseudoResDBZq::_WriteDeletions()
{
    CDBZqRecord* record = _LoadRecord(kDeletionsType, kDeletionsID, true);
    if (record == nullptr) {
        VError err = VE_OK;
        record = fTable->NewRecord(&err, fContext);
        if (record == nullptr)
            return;
        record->SetFieldValue(kFieldType, VLong(kDeletionsType));
        record->SetFieldValue(kFieldID, VLong(kDeletionsID));
    }
    std::vector<uLONG> words;
    for (const DeleteResourceSpec& d : fDeletions) {
        words.push_back(uLONG(d.fType));
        words.push_back(uLONG(d.fID));
        words.push_back(d.fStamp);
    }
    record->SetFieldValue(kFieldData, VBlobWithPtr(words.data(), words.size() * 4));
    record->SetFieldValue(kFieldStamp, VLong(sLONG(fOldestDeletionStamp)));
    record->SetFieldValue(kFieldLittleEndian, VBoolean(true));
    bool isNew = record->IsNew();
    sLONG8 recordID = record->GetID();
    bool saved = _Save(record);
    record->Release();
    // A stale list must not be taken back at the next opening.
    if (!saved && !isNew)
        fTable->DeleteRecord(recordID, fContext);
}

bool CPseudoResDBZq::_ReadMarkerList(CDBZqRecord* inRecord)
{
    fMarkers.clear();
    const VBlob* blob = nullptr;
    if (_BlobOfRecord(inRecord, blob) != kResOK || blob->GetSize() % 8 != 0)
        return false;
    fMarkers.resize(blob->GetSize() / 8);
    blob->GetData(fMarkers.data(), blob->GetSize());
    if (!_FieldBool(inRecord, kFieldLittleEndian))
        for (sLONG8& m : fMarkers)
            m = sLONG8(__builtin_bswap64(uLONG8(m)));
    return true;
}

void CPseudoResDBZq::_ReadMarkers()
{
    fMarkers.clear();
    if (CDBZqRecord* record = _LoadRecord(kMarkersType, kMarkersID, false)) {
        _ReadMarkerList(record);
        record->Release();
    }
}

void CPseudoResDBZq::_UpdateMarkers()
{
    CDBZqRecord* record = _LoadRecord(kMarkersType, kMarkersID, true);
    if (record)
        _ReadMarkerList(record);
    else {
        VError err = VE_OK;
        record = fTable->NewRecord(&err, fContext);
        if (record == nullptr)
            return;
        record->SetFieldValue(kFieldType, VLong(kMarkersType));
        record->SetFieldValue(kFieldID, VLong(kMarkersID));
        fMarkers.clear();
    }
    while (fMarkers.size() >= kMaxMarkers)
        fMarkers.erase(fMarkers.begin());
    fMarkers.push_back(VTime::Now().GetMilliseconds());
    record->SetFieldValue(kFieldData, VBlobWithPtr(fMarkers.data(), fMarkers.size() * 8));
    record->SetFieldValue(kFieldLittleEndian, VBoolean(true));
    _Save(record);
    record->Release();
}

void CPseudoResDBZq::_RegisterDeletion(sLONG inType, sLONG inID, uLONG inStamp)
{
    if (fCacheFile)
        return;
    if (fDeletions.size() >= kMaxDeletions) {
        fOldestDeletionStamp = fDeletions.front().fStamp;
        fDeletions.pop_front();
    }
    fDeletions.push_back({inType, inID, inStamp});
}

std::vector<sLONG8> CPseudoResDBZq::GetMarkers()
{
    StLocker lock(fLock);
    return fMarkers;
}

std::vector<DeleteResourceSpec> CPseudoResDBZq::GetDeletions()
{
    StLocker lock(fLock);
    return std::vector<DeleteResourceSpec>(fDeletions.begin(), fDeletions.end());
}

uLONG CPseudoResDBZq::GetOldestDeletionStamp()
{
    StLocker lock(fLock);
    return fOldestDeletionStamp;
}

sLONG8 CPseudoResDBZq::ReadCacheFileMarker()
{
    StLocker lock(fLock);
    sLONG8 marker = 0;
    if (fBase)
        if (VValueBag* bag = fBase->RetainExtraProperties()) {
            bag->GetLong8(DBZqBagKeys::resman_marker, marker);
            bag->Release();
        }
    return marker;
}

void CPseudoResDBZq::WriteCacheFileMarker(sLONG8 inValue)
{
    StLocker lock(fLock);
    if (fBase == nullptr)
        return;
    VValueBag* bag = fBase->RetainExtraProperties();
    if (bag == nullptr)
        bag = new VValueBag;
    bag->SetLong8(DBZqBagKeys::resman_marker, inValue);
    fBase->SetExtraProperties(bag);
    bag->Release();
}

sLONG CPseudoResDBZq::SwapToNative(OsType inType, void* ioData, sLONG inSize, bool inLittleEndian)
{
    if (inLittleEndian != IsBigEndianType(inType))
        return 0;
    return fSwap ? sLONG(fSwap(true, inType, inSize, ioData)) : 0;
}

// --- Records

sLONG8 CPseudoResDBZq::_FindRecord(OsType inType, sLONG inID)
{
    if (fTable == nullptr)
        return -1;
    VLong type{sLONG(inType)}, id{inID};
    if (fIndex)
        return fIndex->FindKeys({&type, &id}, nullptr, fContext);
    StRelease<CDBZqSelection> found(_Select({{kFieldType, DBZq_Equal, &type}, {kFieldID, DBZq_Equal, &id}}, {DBZq_And}));
    return found && found->CountRecords() > 0 ? found->GetRecordID(1) : -1;
}

CDBZqRecord* CPseudoResDBZq::_LoadRecord(OsType inType, sLONG inID, bool inForWrite)
{
    sLONG8 recordID = _FindRecord(inType, inID);
    if (recordID < 0)
        return nullptr;
    VError err = VE_OK;
    CDBZqRecord* record = fTable->LoadRecord(recordID, inForWrite && !fReadOnly, fContext, &err);
    if (record && inForWrite && record->IsReadOnly()) {
        record->Release();
        return nullptr;
    }
    return record;
}

CDBZqSelection* CPseudoResDBZq::_Select(const std::vector<std::tuple<sLONG, sLONG, const VValueSingle*>>& inTerms,
                                        const std::vector<sLONG>& inConjunctions)
{
    if (fTable == nullptr || fContext == nullptr)
        return nullptr;
    StRelease<CDBZqQuery> query(fTable->NewQuery());
    for (size_t i = 0; i < inTerms.size(); ++i) {
        if (i > 0)
            query->AddConjunction(DBZq_Conjunction(inConjunctions[i - 1]));
        StRelease<CDBZqField> field(fTable->RetainNthField(std::get<0>(inTerms[i])));
        const VValueSingle* value = std::get<2>(inTerms[i]);
        VLong none(0);
        query->AddCriterion(field.p, DBZq_Comparison(std::get<1>(inTerms[i])), value ? *value : none);
    }
    VError err = VE_OK;
    StRelease<CDBZqQueryResult> result(fTable->ExecuteQuery(query.p, fContext, nullptr, nullptr, &err));
    if (!result || err != VE_OK || result->GetSelection() == nullptr)
        return nullptr;
    CDBZqSelection* selection = result->GetSelection();
    selection->Retain();
    return selection;
}

CDBZqSelection* CPseudoResDBZq::_SelectType(OsType inType)
{
    VLong type{sLONG(inType)};
    return _Select({{kFieldType, DBZq_Equal, &type}}, {});
}

bool CPseudoResDBZq::_Save(CDBZqRecord* inRecord)
{
    if (inRecord->Save() == VE_OK)
        return true;
    if (fCacheFile && !GetResProcessHost()->DisplayErrorDialog()) {
        // The cache can no longer mirror the server: the error was shown, and the program ends
        // with a status that says it failed.
        GetResProcessHost()->ExitProgram(1);
    }
    return false;
}

sWORD CPseudoResDBZq::_BlobOfRecord(CDBZqRecord* inRecord, const VBlob*& outBlob)
{
    VValueSingle* value = inRecord->GetFieldValue(kFieldData);
    if (value == nullptr || value->GetValueKind() != VK_BLOB)
        return kResErrStore;
    if (value->IsNull())
        return kResErrNullData;
    outBlob = static_cast<const VBlob*>(value);
    return kResOK;
}

sWORD CPseudoResDBZq::_WriteRecord(OsType inType, sLONG inID, WriteDataMode inMode, const void* inData, sLONG inSize,
                                   const VResourceInfo* inInfo, uLONG inStamp)
{
    if (inType == 0 || fTable == nullptr)
        return kResErrStore;
    CDBZqRecord* record = _LoadRecord(inType, inID, true);
    if (record == nullptr && _FindRecord(inType, inID) >= 0)
        return kResErrStore;   // held by another context
    if (record == nullptr) {
        VError err = VE_OK;
        record = fTable->NewRecord(&err, fContext);
        if (record == nullptr)
            return kResErrStore;
        record->SetFieldValue(kFieldType, VLong(sLONG(inType)));
        record->SetFieldValue(kFieldID, VLong(inID));
    }
    if (inMode == kWriteData)
        record->SetFieldValue(kFieldData, VBlobWithPtr(inData, VSize(inSize)));
    else if (inMode == kWriteNullData)
        record->SetNull(kFieldData);
    record->SetFieldValue(kFieldStamp, VLong(sLONG(inStamp)));
    record->SetFieldValue(kFieldLittleEndian, VBoolean(!IsBigEndianType(inType)));
    if (inInfo && inInfo->GetName())
        record->SetFieldValue(kFieldName, *inInfo->GetName());
    else
        record->SetNull(kFieldName);
    if (inInfo)
        record->SetFieldValue(kFieldTime, inInfo->GetTime());
    bool saved = _Save(record);
    record->Release();
    return saved ? kResOK : kResErrStore;
}

Handle CPseudoResDBZq::_LoadIntoMap(CDBZqRecord* inRecord, OsType inType, sLONG inID, sWORD& outErr)
{
    const VBlob* blob = nullptr;
    outErr = _BlobOfRecord(inRecord, blob);
    if (outErr != kResOK)
        return nullptr;
    sLONG size = sLONG(blob->GetSize());
    Handle data = nouvhandle(size);
    if (data == nullptr) {
        outErr = kResErrMemory;
        return nullptr;
    }
    if (size > 0)
        blob->GetData(*data, VSize(size));
    bool littleEndian = _FieldBool(inRecord, kFieldLittleEndian);
    if (littleEndian == IsBigEndianType(inType) && !_SwapResource(true, inType, size, *data)) {
        // Data in the other order that cannot be converted is refused, never handed out as is.
        effhandle(data);
        outErr = kResErrStore;
        return nullptr;
    }
    CMapKeyRes key{inType, inID};
    auto it = fMap.find(key);
    if (it != fMap.end()) {
        // A handle given out before stays the same object and now holds the fresh data.
        CResEntry& entry = *it->second;
        if (entry.fData == nullptr) {
            entry.fData = data;
        } else {
            if (sethsize(entry.fData, size) != noErr) {
                effhandle(data);
                outErr = kResErrMemory;
                return nullptr;
            }
            if (size > 0)
                std::memcpy(*entry.fData, *data, size_t(size));
            effhandle(data);
        }
        entry.fLoaded = true;
        return entry.fData;
    }
    fMap.emplace(key, std::make_unique<CResEntry>(inType, inID, data));
    return data;
}

void CPseudoResDBZq::_UpdateMapWithHandle(OsType inType, sLONG inID, Handle inData)
{
    CMapKeyRes key{inType, inID};
    auto it = fMap.find(key);
    if (it == fMap.end()) {
        fMap.emplace(key, std::make_unique<CResEntry>(inType, inID, inData));
        return;
    }
    CResEntry& entry = *it->second;
    if (entry.fData != inData)
        effhandle(entry.fData);
    entry.fData = inData;
    entry.fLoaded = true;
}

void CPseudoResDBZq::_UpdateMapWithData(OsType inType, sLONG inID, const void* inData, sLONG inSize)
{
    auto it = fMap.find(CMapKeyRes{inType, inID});
    if (it == fMap.end())
        return;
    CResEntry& entry = *it->second;
    if (entry.fPurgeable) {
        effhandle(entry.fData);
        fMap.erase(it);
        return;
    }
    entry.fLoaded = entry.SetData(inData, inSize) == 0;
}

void CPseudoResDBZq::_DisposeEntry(OsType inType, sLONG inID)
{
    auto it = fMap.find(CMapKeyRes{inType, inID});
    if (it == fMap.end())
        return;
    effhandle(it->second->fData);
    fMap.erase(it);
}

std::map<CMapKeyRes, std::unique_ptr<CResEntry>>::iterator CPseudoResDBZq::_FindEntry(Handle inData)
{
    if (inData == nullptr)
        return fMap.end();
    for (auto it = fMap.begin(); it != fMap.end(); ++it)
        if (it->second->fData == inData)
            return it;
    return fMap.end();
}

void CPseudoResDBZq::_DropCaches(OsType inType, bool inTypes)
{
    if (inTypes)
        fTypes.reset();
    if (fIDs && fIDsType == inType)
        fIDs.reset();
}

sWORD CPseudoResDBZq::_FillIDs(CDBZqSelection* inSelection, std::vector<sLONG>& ioIDs)
{
    if (inSelection == nullptr)
        return kResErrStore;
    VCollection_sLONG ids(fTable, kFieldID);
    if (inSelection->FillArrays(&ids, fContext) != VE_OK)
        return kResErrStore;
    ioIDs.insert(ioIDs.end(), ids.GetValues().begin(), ids.GetValues().end());
    return kResOK;
}

// --- Reading

Handle CPseudoResDBZq::GetRes(OsType inType, sLONG inID, sWORD* outErr)
{
    StLocker lock(fLock);
    sWORD err = kResOK;
    Handle data = nullptr;
    auto it = fMap.find(CMapKeyRes{inType, inID});
    if (it != fMap.end() && it->second->fLoaded) {
        data = it->second->fData;
    } else if (CDBZqRecord* record = _LoadRecord(inType, inID, false)) {
        data = _LoadIntoMap(record, inType, inID, err);
        record->Release();
    } else {
        err = kResErrNotFound;
    }
    if (outErr)
        *outErr = err;
    return data;
}

sWORD CPseudoResDBZq::GetResBlob(OsType inType, sLONG inID, bool, VBlob& outBlob, bool* outNeedsSwap)
{
    StLocker lock(fLock);
    if (outNeedsSwap)
        *outNeedsSwap = false;
    auto it = fMap.find(CMapKeyRes{inType, inID});
    VError blobErr = VE_OK;
    if (it != fMap.end() && it->second->fLoaded) {
        Handle data = it->second->fData;
        blobErr = outBlob.SetData(data ? *data : nullptr, VSize(GetHandleSize(data)));
    } else {
        CDBZqRecord* record = _LoadRecord(inType, inID, false);
        if (record == nullptr)
            return kResErrNotFound;
        const VBlob* blob = nullptr;
        sWORD err = _BlobOfRecord(record, blob);
        if (err == kResOK) {
            std::vector<uBYTE> bytes(blob->GetSize());
            blobErr = blob->GetData(bytes.data(), bytes.size());
            if (blobErr == VE_OK)
                blobErr = outBlob.SetData(bytes.data(), bytes.size());
            if (outNeedsSwap)
                *outNeedsSwap = _FieldBool(record, kFieldLittleEndian) == IsBigEndianType(inType);
        }
        record->Release();
        if (err != kResOK)
            return err;
    }
    if (blobErr != VE_OK)
        return blobErr == VE_NOT_ENOUGH_MEMORY ? kResErrMemory : kResErrStore;
    return kResOK;
}

sWORD CPseudoResDBZq::ApplyToRes(OsType inType, sLONG inID, IPseudoResFunctor& inFunctor)
{
    // A read: a read-only container answers it too.
    StLocker lock(fLock);
    auto it = fMap.find(CMapKeyRes{inType, inID});
    if (it != fMap.end() && it->second->fLoaded) {
        Handle data = it->second->fData;
        VBlobWithPtr blob(data ? *data : nullptr, VSize(GetHandleSize(data)));
        inFunctor.Apply(this, inType, inID, blob);
        return kResOK;
    }
    CDBZqRecord* record = _LoadRecord(inType, inID, false);
    if (record == nullptr)
        return kResErrNotFound;
    sWORD err = kResOK;
    if (_FieldBool(record, kFieldLittleEndian) != IsBigEndianType(inType)) {
        const VBlob* blob = nullptr;
        err = _BlobOfRecord(record, blob);
        if (err == kResOK)
            inFunctor.Apply(this, inType, inID, *blob);
        else if (err == kResErrStore)
            err = kResErrNotFound;
    } else if (Handle data = _LoadIntoMap(record, inType, inID, err)) {
        VBlobWithPtr blob(*data, VSize(GetHandleSize(data)));
        inFunctor.Apply(this, inType, inID, blob);
    }
    record->Release();
    return err;
}

sWORD CPseudoResDBZq::GetResName(OsType inType, sLONG inID, VString& outName)
{
    StLocker lock(fLock);
    outName.Clear();
    CDBZqRecord* record = _LoadRecord(inType, inID, false);
    if (record == nullptr)
        return kResErrNotFound;
    VValueSingle* name = record->GetFieldValue(kFieldName);
    if (name && !name->IsNull())
        name->GetString(outName);
    record->Release();
    return kResOK;
}

sLONG CPseudoResDBZq::GetResID(OsType inType, const VString& inName)
{
    StLocker lock(fLock);
    VLong type{sLONG(inType)};
    StRelease<CDBZqSelection> found(_Select({{kFieldType, DBZq_Equal, &type}, {kFieldName, DBZq_Equal, &inName}}, {DBZq_And}));
    if (!found || found->CountRecords() != 1)
        return 0;
    VError err = VE_OK;
    StRelease<CDBZqRecord> record(found->LoadRecordAtPos(1, false, fContext, &err));
    return record ? _FieldLong(record.p, kFieldID) : 0;
}

sLONG CPseudoResDBZq::GetResSize(OsType inType, sLONG inID)
{
    StLocker lock(fLock);
    sWORD err = kResOK;
    Handle data = GetRes(inType, inID, &err);
    if (data)
        return GetHandleSize(data);
    // What cannot be had has no size: an older container of the chain may hold the resource.
    return err < 0 ? err : sLONG(kResErrStore);
}

sWORD CPseudoResDBZq::GetResStamp(OsType inType, sLONG inID, uLONG& outStamp)
{
    StLocker lock(fLock);
    outStamp = 0;
    CDBZqRecord* record = _LoadRecord(inType, inID, false);
    if (record == nullptr)
        return kResErrNotFound;
    outStamp = uLONG(_FieldLong(record, kFieldStamp));
    record->Release();
    return kResOK;
}

bool CPseudoResDBZq::GetResModificationTime(OsType inType, sLONG inID, VTime& outTime)
{
    StLocker lock(fLock);
    CDBZqRecord* record = _LoadRecord(inType, inID, false);
    if (record == nullptr)
        return false;
    VValueSingle* time = record->GetFieldValue(kFieldTime);
    if (time && !time->IsNull())
        outTime.FromValue(*time);
    else
        outTime.FromMilliseconds(0);
    record->Release();
    return true;
}

Handle CPseudoResDBZq::GetResNameList(OsType inType)
{
    StLocker lock(fLock);
    VLong type{sLONG(inType)};
    VString empty;
    StRelease<CDBZqSelection> found(_Select(
        {{kFieldType, DBZq_Equal, &type}, {kFieldName, DBZq_NotEqual, &empty}, {kFieldName, DBZq_IsNotNull, nullptr}},
        {DBZq_And, DBZq_And}));
    if (!found)
        return nullptr;
    sLONG count = sLONG(found->CountRecords());
    Handle names = nouvhandle(32 * count, 0);
    if (names == nullptr)
        return nullptr;
    for (sLONG i = 1; i <= count; ++i) {
        VError err = VE_OK;
        StRelease<CDBZqRecord> record(found->LoadRecordAtPos(i, false, fContext, &err));
        VString name;
        if (record)
            record->GetFieldValue(kFieldName)->GetString(name);
        VStringToMacPString(name, reinterpret_cast<uint8_t*>(*names + 32 * (i - 1)), 32);
    }
    return names;
}

std::unique_ptr<std::vector<sLONG>> CPseudoResDBZq::GetResIDList(OsType inType)
{
    StLocker lock(fLock);
    StRelease<CDBZqSelection> found(_SelectType(inType));
    auto ids = std::make_unique<std::vector<sLONG>>();
    if (_FillIDs(found.p, *ids) != kResOK)
        return nullptr;
    return ids;
}

sWORD CPseudoResDBZq::GetResIDList(OsType inType, std::vector<sLONG>& ioIDs)
{
    StLocker lock(fLock);
    StRelease<CDBZqSelection> found(_SelectType(inType));
    return _FillIDs(found.p, ioIDs);
}

sWORD CPseudoResDBZq::GetResIDListGreaterStamp(OsType inType, uLONG inStamp, std::vector<sLONG>& ioIDs)
{
    StLocker lock(fLock);
    if (inStamp == 0)
        return GetResIDList(inType, ioIDs);
    VLong type{sLONG(inType)}, markers{sLONG(kMarkersType)}, stamp{sLONG(inStamp)};
    StRelease<CDBZqSelection> found(_Select(
        {{kFieldType, DBZq_Equal, &type}, {kFieldType, DBZq_NotEqual, &markers}, {kFieldStamp, DBZq_Greater, &stamp}},
        {DBZq_And, DBZq_And}));
    _FillIDs(found.p, ioIDs);
    return kResOK;
}

std::unique_ptr<std::vector<OsType>> CPseudoResDBZq::GetTypeList()
{
    StLocker lock(fLock);
    if (fTable == nullptr)
        return nullptr;
    VError err = VE_OK;
    StRelease<CDBZqSelection> all(fTable->SelectAllRecords(fContext, &err));
    StRelease<CDBZqField> typeField(fTable->RetainNthField(kFieldType));
    if (!all || !typeField)
        return nullptr;
    std::vector<VValueSingle*> values;
    if (all->GetDistinctValues(typeField.p, values, nullptr, fContext) != VE_OK)
        return nullptr;
    std::vector<sLONG> types;
    SimpleLongCollection collection(&types);
    for (VValueSingle* value : values) {
        if (err == VE_OK)
            err = collection.AddOneElement(1, *value);
        delete value;
    }
    if (err != VE_OK)
        return nullptr;
    return std::make_unique<std::vector<OsType>>(types.begin(), types.end());
}

sLONG CPseudoResDBZq::CompteTypes()
{
    std::unique_ptr<std::vector<OsType>> types = GetTypeList();
    return types ? sLONG(types->size()) : 0;
}

OsType CPseudoResDBZq::GetIndTyp(sLONG inIndex)
{
    // The cached lists are dropped by writers under the lock: they are read under it too.
    StLocker lock(fLock);
    if (!fTypes)
        fTypes = GetTypeList();
    if (!fTypes || inIndex <= 0 || size_t(inIndex) > fTypes->size())
        return kResNoType;
    return (*fTypes)[size_t(inIndex - 1)];
}

sWORD CPseudoResDBZq::GetIndResID(OsType inType, sLONG inIndex, sLONG& outID)
{
    StLocker lock(fLock);
    if (!fIDs || fIDsType != inType) {
        fIDs = GetResIDList(inType);
        fIDsType = inType;
    }
    if (!fIDs || inIndex <= 0 || size_t(inIndex) > fIDs->size()) {
        outID = 0;
        return kResErrNotFound;
    }
    outID = (*fIDs)[size_t(inIndex - 1)];
    return kResOK;
}

Handle CPseudoResDBZq::GetIndRes(OsType inType, sLONG inIndex)
{
    sLONG id = 0;
    if (GetIndResID(inType, inIndex, id) != kResOK)
        return nullptr;
    return GetRes(inType, id, nullptr);
}

sLONG CPseudoResDBZq::CountRes()
{
    StLocker lock(fLock);
    return fTable && fContext ? sLONG(fTable->CountRecords(fContext)) : 0;
}

sLONG CPseudoResDBZq::CountRes(OsType inType)
{
    StLocker lock(fLock);
    StRelease<CDBZqSelection> found(_SelectType(inType));
    return found ? sLONG(found->CountRecords()) : 0;
}

bool CPseudoResDBZq::FindID(OsType inType, sLONG inID)
{
    StLocker lock(fLock);
    return _FindRecord(inType, inID) >= 0;
}

Handle CPseudoResDBZq::GetResConnect(OsType inType, sLONG inID)
{
    StLocker lock(fLock);
    auto it = fMap.find(CMapKeyRes{inType, inID});
    return it == fMap.end() ? nullptr : it->second->fData;
}

Handle CPseudoResDBZq::GetResList()
{
    sLONG count = CountRes();
    Handle list = nouvhandle(20 * count, 0);
    if (list == nullptr)
        return nullptr;
    sLONG n = 0;
    sLONG types = CompteTypes();
    for (sLONG t = 1; t <= types; ++t) {
        OsType type = GetIndTyp(t);
        std::unique_ptr<std::vector<sLONG>> ids = GetResIDList(type);
        if (!ids)
            continue;
        for (sLONG id : *ids) {
            if (n >= count)
                break;
            sLONG words[2] = {sLONG(type), id};
            std::memcpy(*list + 20 * n, words, sizeof(words));
            ++n;
        }
    }
    return list;
}

sWORD CPseudoResDBZq::GetIndResAttributes(OsType, sLONG, sLONG*) { return kResOK; }

// --- Handles

bool CPseudoResDBZq::FindRes(Handle inData)
{
    StLocker lock(fLock);
    return _FindEntry(inData) != fMap.end();
}

bool CPseudoResDBZq::GetResInfo(Handle inData, sLONG* outID, OsType* outType)
{
    StLocker lock(fLock);
    auto it = _FindEntry(inData);
    if (it == fMap.end())
        return false;
    if (outID)
        *outID = it->second->fID;
    if (outType)
        *outType = it->second->fType;
    return true;
}

bool CPseudoResDBZq::ReloadRes(Handle inData)
{
    StLocker lock(fLock);
    auto it = _FindEntry(inData);
    if (it == fMap.end())
        return false;
    CDBZqRecord* record = _LoadRecord(it->second->fType, it->second->fID, false);
    if (record == nullptr)
        return false;
    const VBlob* blob = nullptr;
    bool done = _BlobOfRecord(record, blob) == kResOK && sethsize(inData, sLONG(blob->GetSize())) == noErr;
    if (done) {
        if (blob->GetSize() > 0)
            blob->GetData(*inData, blob->GetSize());
        it->second->fLoaded = true;
    }
    record->Release();
    return done;
}

bool CPseudoResDBZq::WasPurgeable(Handle inData)
{
    StLocker lock(fLock);
    auto it = _FindEntry(inData);
    return it != fMap.end() && it->second->fWasPurgeable;
}

bool CPseudoResDBZq::GetNewResAttrs(Handle inData, sLONG& outAttributes)
{
    StLocker lock(fLock);
    outAttributes = 0;
    auto it = _FindEntry(inData);
    if (it == fMap.end())
        return false;
    if (it->second->fPurgeable)
        outAttributes |= kAttrPurgeable;
    if (it->second->fWasPurgeable)
        outAttributes |= kAttrWasPurgeable;
    return true;
}

bool CPseudoResDBZq::IsCrypted(Handle inData)
{
    sLONG attributes = 0;
    GetNewResAttrs(inData, attributes);
    return (attributes & kAttrCrypted) != 0;
}

sWORD CPseudoResDBZq::SetPurgeable(OsType inType, sLONG inID, bool inPurgeable)
{
    StLocker lock(fLock);
    auto it = fMap.find(CMapKeyRes{inType, inID});
    if (it == fMap.end())
        return kResErrNotFound;
    it->second->fPurgeable = inPurgeable;
    return kResOK;
}

bool CPseudoResDBZq::ActionRes(Handle inData, sLONG inAction)
{
    StLocker lock(fLock);
    auto it = _FindEntry(inData);
    if (it == fMap.end())
        return false;
    switch (inAction) {
        case kResActionLock: wlock(inData); return true;
        case kResActionUnlock: wunlock(inData); return true;
        case kResActionPurgeable: it->second->fPurgeable = true; return true;
        case kResActionNotPurgeable: it->second->fPurgeable = false; return true;
        case kResActionDetach: fMap.erase(it); return true;   // the caller owns the handle now
        case kResActionWrite: return WriteResource(inData) == kResOK;
        default: return false;
    }
}

sLONG CPseudoResDBZq::LibereRes(sLONG inWanted, bool)
{
    StLocker lock(fLock);
    sLONG freed = 0;
    for (auto it = fMap.begin(); it != fMap.end() && freed < inWanted;) {
        if (it->second->fPurgeable && it->second->fLoaded) {
            freed += GetHandleSize(it->second->fData);
            effhandle(it->second->fData);
            it = fMap.erase(it);
        } else {
            ++it;
        }
    }
    return freed;
}

// --- Writing

sWORD CPseudoResDBZq::AddResDataNoNotify(void*, const void* inData, sLONG inSize, Handle inHandle, OsType inType,
                                         sLONG inID, const VResourceInfo* inInfo, uLONG* outStamp, bool)
{
    StLocker lock(fLock);
    if (outStamp)
        *outStamp = 0;
    if (fReadOnly)
        return kResErrReadOnly;
    if (inType == 0)
        return kResErrStore;
    _DropCaches(inType, true);
    VResourceInfo now(true);
    uLONG stamp = ++fStamp;
    sWORD err = _WriteRecord(inType, inID, kWriteData, inData, inSize, inInfo ? inInfo : &now, stamp);
    if (err != kResOK)
        return err;   // no stamp for what was not written
    if (inHandle)
        _UpdateMapWithHandle(inType, inID, inHandle);
    else
        _UpdateMapWithData(inType, inID, inData, inSize);
    fReserved[inType].erase(inID);
    if (outStamp)
        *outStamp = stamp;
    return kResOK;
}

sWORD CPseudoResDBZq::AddResHandle(Handle inData, OsType inType, sLONG inID, const VResourceInfo* inInfo, bool inFlag)
{
    if (inData == nullptr)
        return kResErrStore;
    sWORD err = AddResDataNoNotify(nullptr, *inData, GetHandleSize(inData), inData, inType, inID, inInfo, nullptr, inFlag);
    if (err == kResOK)
        NotifyResChanged(inType, inID, kResChangeAdded);
    return err;
}

sWORD CPseudoResDBZq::AddResData(const void* inData, sLONG inSize, OsType inType, sLONG inID,
                                 const VResourceInfo* inInfo, uLONG* outStamp, bool inFlag)
{
    sWORD err = AddResDataNoNotify(nullptr, inData, inSize, nullptr, inType, inID, inInfo, outStamp, inFlag);
    if (err == kResOK)
        NotifyResChanged(inType, inID, kResChangeAdded);
    return err;
}

sWORD CPseudoResDBZq::WriteResource(Handle inData)
{
    sWORD err = kResOK;
    OsType type = 0;
    sLONG id = 0;
    {
        StLocker lock(fLock);
        if (fReadOnly)
            return kResErrReadOnly;
        auto it = _FindEntry(inData);
        if (it == fMap.end())
            return kResErrNotFound;
        type = it->second->fType;
        id = it->second->fID;
        CDBZqRecord* record = _LoadRecord(type, id, true);
        if (record == nullptr)
            return kResErrStore;
        record->SetFieldValue(kFieldData, VBlobWithPtr(*inData, VSize(GetHandleSize(inData))));
        record->SetFieldValue(kFieldLittleEndian, VBoolean(!IsBigEndianType(type)));
        record->SetFieldValue(kFieldStamp, VLong(sLONG(++fStamp)));
        record->SetFieldValue(kFieldTime, VTime::Now());
        err = _Save(record) ? kResOK : kResErrStore;
        record->Release();
        if (err == kResOK)
            it->second->fLoaded = true;
    }
    if (err == kResOK)
        NotifyResChanged(type, id, kResChangeWritten);
    return err;
}

sWORD CPseudoResDBZq::WriteResourceDataAndGetInfoNoNotify(void*, OsType inType, sLONG inID, const void* inData,
                                                          sLONG inSize, uLONG* outPreviousStamp, uLONG* outNewStamp,
                                                          VTime* outTime, VString* outName)
{
    StLocker lock(fLock);
    if (fReadOnly)
        return kResErrReadOnly;
    CDBZqRecord* record = _LoadRecord(inType, inID, true);
    if (record == nullptr)
        return kResErrNotFound;
    if (outPreviousStamp)
        *outPreviousStamp = uLONG(_FieldLong(record, kFieldStamp));
    VTime now = VTime::Now();
    uLONG stamp = ++fStamp;
    record->SetFieldValue(kFieldData, VBlobWithPtr(inData, VSize(inSize)));
    record->SetFieldValue(kFieldLittleEndian, VBoolean(!IsBigEndianType(inType)));
    record->SetFieldValue(kFieldTime, now);
    record->SetFieldValue(kFieldStamp, VLong(sLONG(stamp)));
    if (outNewStamp)
        *outNewStamp = stamp;
    if (outTime)
        *outTime = now;
    if (outName) {
        VValueSingle* name = record->GetFieldValue(kFieldName);
        outName->Clear();
        if (name && !name->IsNull())
            name->GetString(*outName);
    }
    bool saved = _Save(record);
    record->Release();
    if (!saved)
        return kResErrStore;
    _UpdateMapWithData(inType, inID, inData, inSize);
    return kResOK;
}

sWORD CPseudoResDBZq::WriteResourceDataAndGetInfo(OsType inType, sLONG inID, const void* inData, sLONG inSize,
                                                  uLONG* outPreviousStamp, uLONG* outNewStamp, VResourceInfo* outInfo)
{
    VTime time;
    VString name;
    sWORD err = WriteResourceDataAndGetInfoNoNotify(nullptr, inType, inID, inData, inSize, outPreviousStamp,
                                                    outNewStamp, &time, &name);
    if (err == kResOK) {
        if (outInfo) {
            outInfo->SetName(&name);
            outInfo->SetTime(time);
        }
        NotifyResChanged(inType, inID, kResChangeWritten);
    }
    return err;
}

sWORD CPseudoResDBZq::WriteResourceData(OsType inType, sLONG inID, const void* inData, sLONG inSize, uLONG* outStamp)
{
    return WriteResourceDataAndGetInfo(inType, inID, inData, inSize, nullptr, outStamp, nullptr);
}

sWORD CPseudoResDBZq::SetResNameAndGetStampNoNotify(void*, OsType inType, sLONG inID, const VString& inName,
                                                    uLONG* outStamp)
{
    StLocker lock(fLock);
    if (outStamp)
        *outStamp = 0;
    if (fReadOnly)
        return kResErrReadOnly;
    CDBZqRecord* record = _LoadRecord(inType, inID, true);
    if (record == nullptr)
        return kResErrNotFound;
    uLONG stamp = ++fStamp;
    record->SetFieldValue(kFieldName, inName);
    record->SetFieldValue(kFieldStamp, VLong(sLONG(stamp)));
    bool saved = _Save(record);
    record->Release();
    if (!saved)
        return kResErrStore;
    if (outStamp)
        *outStamp = stamp;
    return kResOK;
}

sWORD CPseudoResDBZq::SetResNameAndGetStamp(OsType inType, sLONG inID, const VString& inName, uLONG* outStamp)
{
    sWORD err = SetResNameAndGetStampNoNotify(nullptr, inType, inID, inName, outStamp);
    if (err == kResOK)
        NotifyResChanged(inType, inID, kResChangeRenamed);
    return err;
}

sWORD CPseudoResDBZq::SetResName(OsType inType, sLONG inID, const VString& inName)
{
    return SetResNameAndGetStamp(inType, inID, inName, nullptr);
}

sWORD CPseudoResDBZq::RemoveResourceAndGetStampNoNotify(void*, OsType inType, sLONG inID, uLONG* outStamp)
{
    StLocker lock(fLock);
    if (outStamp)
        *outStamp = 0;
    if (fReadOnly)
        return kResErrReadOnly;
    _DropCaches(inType, true);
    sWORD err = kResOK;
    sLONG8 recordID = _FindRecord(inType, inID);
    if (recordID < 0)
        err = kResErrNotFound;
    else if (fTable->DeleteRecord(recordID, fContext) != VE_OK)
        err = kResErrStore;
    else {
        uLONG stamp = ++fStamp;
        _RegisterDeletion(sLONG(inType), inID, stamp);
        if (outStamp)
            *outStamp = stamp;
    }
    _DisposeEntry(inType, inID);
    return err;
}

sWORD CPseudoResDBZq::RemoveResource(OsType inType, sLONG inID)
{
    sWORD err = RemoveResourceAndGetStampNoNotify(nullptr, inType, inID, nullptr);
    if (err == kResOK)
        NotifyResChanged(inType, inID, kResChangeRemoved);
    return err;
}

sWORD CPseudoResDBZq::RemoveResourcesAndGetStampNoNotify(void*, OsType inType, uLONG* outStamp)
{
    StLocker lock(fLock);
    if (outStamp)
        *outStamp = 0;
    if (fReadOnly)
        return kResErrReadOnly;
    _DropCaches(inType, true);
    sWORD err = kResOK;
    StRelease<CDBZqSelection> found(_SelectType(inType));
    if (!found)
        err = kResErrNotFound;
    else if (found->DeleteRecords(fContext, nullptr) != VE_OK)
        err = kResErrStore;
    else {
        uLONG stamp = ++fStamp;
        _RegisterDeletion(0, sLONG(inType), stamp);
        if (outStamp)
            *outStamp = stamp;
    }
    for (auto it = fMap.begin(); it != fMap.end();) {
        if (it->first.fType == inType) {
            effhandle(it->second->fData);
            it = fMap.erase(it);
        } else {
            ++it;
        }
    }
    return err;
}

sWORD CPseudoResDBZq::RemoveResources(OsType inType)
{
    sWORD err = RemoveResourcesAndGetStampNoNotify(nullptr, inType, nullptr);
    if (err == kResOK)
        NotifyResChanged(inType, 0, kResChangeTypeRemoved);
    return err;
}

bool CPseudoResDBZq::RemoveAll()
{
    StLocker lock(fLock);
    if (fReadOnly || fTable == nullptr || fContext == nullptr)
        return false;
    if (fTable->Truncate(fContext) != VE_OK)
        return false;
    fTypes.reset();
    fIDs.reset();
    // Handles given out stay valid; they no longer stand for stored data.
    for (auto& [key, entry] : fMap)
        entry->fLoaded = false;
    return true;
}
