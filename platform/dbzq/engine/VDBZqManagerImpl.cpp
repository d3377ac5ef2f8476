// The engine manager (the process-wide entry) and the per-process engine contexts.
#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqEngine.h"
#include "platform/dbzq/engine/VDBZqObjects.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/streams/VStream.h"

CDBZqManager* CDBZqManager::RetainManager(qov::VLocalizationManager* inLocalizer)
{
    return qov::RetainRefCountable(dbzq::VDBZqManagerImpl::Get());
}

namespace dbzq {

using namespace qov;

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

void VDBZqManagerImpl::FlushAll(bool inWaitUntilDone, sLONG inReason)
{
    std::vector<VDBZqBaseImpl*> bases;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        bases = fBases;
        for (VDBZqBaseImpl* b : bases)
            b->Retain();
    }
    for (VDBZqBaseImpl* b : bases) {
        b->Flush(inWaitUntilDone, true, inReason);
        b->Release();
    }
}

VError VDBZqManagerImpl::SetCacheSize(VSize inSize, bool, VSize* outObtained)
{
    std::vector<VDBZqBaseImpl*> bases;
    VSize size = std::max<VSize>(inSize, kMinimumCacheSize);
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fCacheSize = size;
        bases = fBases;
        for (VDBZqBaseImpl* b : bases)
            b->Retain();
    }
    VError result = VE_OK;
    for (VDBZqBaseImpl* b : bases) {
        VError err = b->ApplyCacheSize(size);
        if (result == VE_OK)
            result = err;
        b->Release();
    }
    if (outObtained)
        *outObtained = size;
    return result;
}

VSize VDBZqManagerImpl::GetCacheSize() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fCacheSize;
}

void VDBZqManagerImpl::RegisterBase(VDBZqBaseImpl* inBase)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fBases.push_back(inBase);
}

void VDBZqManagerImpl::UnregisterBase(VDBZqBaseImpl* inBase)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fBases.erase(std::remove(fBases.begin(), fBases.end(), inBase), fBases.end());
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
