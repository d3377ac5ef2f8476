// The chain of resource containers, its searches, and the registry of containers by file id.
#include "resources/resman/CPseudoResManager.h"

#include <algorithm>
#include <mutex>

#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VTime.h"
#include "resources/resman/CPseudoResDBZq.h"

using namespace qov;

CPseudoResManager* g_resManager = nullptr;

namespace {

// The registry of every container of every manager: file id n is slot n - 1. Its lock is never
// held together with a manager's lock.
std::mutex& ResRegistryLock()
{
    static std::mutex sLock;
    return sLock;
}

std::vector<CPseudoResContainer*>& ResRegistry()
{
    static std::vector<CPseudoResContainer*> sFiles;
    return sFiles;
}

}  // namespace

CPseudoResManager::CPseudoResManager() = default;
CPseudoResManager::~CPseudoResManager() = default;

void CPseudoResManager::InitManager()
{
    if (g_resManager == nullptr)
        g_resManager = new CPseudoResManager;
}

void CPseudoResManager::DeinitManager()
{
    delete g_resManager;
    g_resManager = nullptr;
}

sWORD CPseudoResManager::RegisterResContainer(CPseudoResContainer* inContainer)
{
    std::lock_guard<std::mutex> lock(ResRegistryLock());
    auto& files = ResRegistry();
    auto slot = std::find(files.begin(), files.end(), nullptr);
    if (slot != files.end()) {
        *slot = inContainer;
        return sWORD(slot - files.begin() + 1);
    }
    files.push_back(inContainer);
    return sWORD(files.size());
}

void CPseudoResManager::UnregisterResContainer(CPseudoResContainer* inContainer)
{
    std::lock_guard<std::mutex> lock(ResRegistryLock());
    auto& files = ResRegistry();
    sWORD id = inContainer->GetFileID();
    if (id > 0 && size_t(id) <= files.size() && files[size_t(id - 1)] == inContainer)
        files[size_t(id - 1)] = nullptr;
}

CPseudoResContainer* CPseudoResManager::FindFileByID(sWORD inFileID)
{
    // Preemptive processes register and free containers: the registry is read under its lock.
    std::lock_guard<std::mutex> lock(ResRegistryLock());
    auto& files = ResRegistry();
    if (inFileID <= 0 || size_t(inFileID) > files.size())
        return nullptr;
    return files[size_t(inFileID - 1)];
}

bool CPseudoResManager::_InChain(CPseudoResContainer* inContainer) const
{
    for (CPseudoResContainer* c = fHead; c; c = c->GetNext())
        if (c == inContainer)
            return true;
    return false;
}

void CPseudoResManager::AddResFile(CPseudoResContainer* inContainer)
{
    StLocker lock(fLock);
    inContainer->SetNext(fHead);
    fHead = inContainer;
    fCurrent = inContainer;
}

void CPseudoResManager::SetCurFile(CPseudoResContainer* inContainer)
{
    StLocker lock(fLock);
    if (inContainer && _InChain(inContainer))
        fCurrent = inContainer;
}

CPseudoResContainer* CPseudoResManager::GetCurFile()
{
    StLocker lock(fLock);
    return fCurrent;
}

CPseudoResContainer* CPseudoResManager::GetFirstFile()
{
    StLocker lock(fLock);
    return fHead;
}

void CPseudoResManager::RemoveFile(CPseudoResContainer* inContainer)
{
    StLocker lock(fLock);
    if (!_InChain(inContainer))
        return;
    CPseudoResContainer* newer = nullptr;   // the container added just after it
    for (CPseudoResContainer* c = fHead; c && c != inContainer; c = c->GetNext())
        newer = c;
    if (newer)
        newer->SetNext(inContainer->GetNext());
    else
        fHead = inContainer->GetNext();
    if (fCurrent == inContainer)
        fCurrent = inContainer->GetNext() ? inContainer->GetNext() : newer;
    if (fDBRes == inContainer)
        fDBRes = nullptr;
    inContainer->SetNext(nullptr);
}

void CPseudoResManager::SetDBResFalse(CPseudoResContainer* inContainer)
{
    StLocker lock(fLock);
    fDBRes = inContainer;
    if (inContainer)
        inContainer->SetKind(kResKindDatabase);
}

CPseudoResContainer* CPseudoResManager::GetDBRes()
{
    StLocker lock(fLock);
    return fDBRes;
}

void CPseudoResManager::ResFileCreated(CPseudoResContainer* inContainer)
{
    StLocker lock(fLock);
    fAll.push_back(inContainer);
}

void CPseudoResManager::ResFileClosed(CPseudoResContainer* inContainer)
{
    StLocker lock(fLock);
    fAll.erase(std::remove(fAll.begin(), fAll.end(), inContainer), fAll.end());
}

void CPseudoResManager::RegisterRemoteFile(sWORD inServerFileID, CPseudoResClientServer* inContainer)
{
    StLocker lock(fLock);
    fRemoteFiles[inServerFileID] = inContainer;
}

void CPseudoResManager::UnregisterRemoteFile(sWORD inServerFileID)
{
    StLocker lock(fLock);
    fRemoteFiles.erase(inServerFileID);
}

CPseudoResClientServer* CPseudoResManager::FindRemoteFileByServerFileID(sWORD inServerFileID)
{
    StLocker lock(fLock);
    auto it = fRemoteFiles.find(inServerFileID);
    return it == fRemoteFiles.end() ? nullptr : it->second;
}

CPseudoResContainer* CPseudoResManager::OpenLegacyFile(VFile*, sWORD* outErr)
{
    // Legacy resource files have no container in this build: say so rather than answer "empty".
    if (outErr)
        *outErr = kResErrStore;
    return nullptr;
}

sWORD CPseudoResManager::OpenFileOnServer(VFile*, const VUUID&, CPseudoResContainer** outContainer)
{
    // No client/server container exists in this build.
    if (outContainer)
        *outContainer = nullptr;
    return kResErrStore;
}

CPseudoResDBZq* CPseudoResManager::OpenDBZq(VFile* inFile, CDBZqBase* inBase, bool inReadOnly)
{
    CDBZqBase* structure = nullptr;
    if (inBase) {
        structure = inBase->RetainStructDatabase("CPseudoResManager::OpenDBZq");
        if (structure == nullptr)
            return nullptr;
    }
    auto* container = new CPseudoResDBZq(inFile, inReadOnly, this, structure, false);
    if (structure)
        structure->Release();
    if (container->Init(true, true, false) != 0) {
        delete container;
        return nullptr;
    }
    return container;
}

// --- Searches

sLONG CPseudoResManager::GetResID(OsType inType, const VString& inName)
{
    StLocker lock(fLock);
    for (CPseudoResContainer* c = fCurrent; c; c = c->GetNext())
        if (sLONG id = c->GetResID(inType, inName); id != 0)
            return id;
    return 0;
}

sWORD CPseudoResManager::GetResName(OsType inType, sLONG inID, VString& outName)
{
    StLocker lock(fLock);
    outName.Clear();
    for (CPseudoResContainer* c = fCurrent; c; c = c->GetNext())
        if (c->GetResName(inType, inID, outName) != kResErrNotFound)
            return 0;
    return kResErrNotFound;
}

sWORD CPseudoResManager::SetResName(OsType inType, sLONG inID, const VString& inName)
{
    StLocker lock(fLock);
    for (CPseudoResContainer* c = fCurrent; c; c = c->GetNext())
        if (c->GetRes(inType, inID, nullptr) != nullptr)
            return c->SetResName(inType, inID, inName);
    return kResErrNotFound;
}

sLONG CPseudoResManager::GetResSize(OsType inType, sLONG inID)
{
    StLocker lock(fLock);
    sLONG size = kResErrStore;
    for (CPseudoResContainer* c = fCurrent; c; c = c->GetNext()) {
        size = c->GetResSize(inType, inID);
        if (size >= 0)
            return size;
    }
    return size;
}

Handle CPseudoResManager::GetRes(OsType inType, sLONG inID, sWORD* outErr)
{
    StLocker lock(fLock);
    sWORD err = kResErrNotFound;
    for (CPseudoResContainer* c = fCurrent; c; c = c->GetNext())
        if (Handle data = c->GetRes(inType, inID, &err); data != nullptr) {
            if (outErr)
                *outErr = err;
            return data;
        }
    if (outErr)
        *outErr = err;
    return nullptr;
}

sWORD CPseudoResManager::ApplyToRes(OsType inType, sLONG inID, IPseudoResFunctor& inFunctor)
{
    StLocker lock(fLock);
    for (CPseudoResContainer* c = fCurrent; c; c = c->GetNext())
        if (sWORD err = c->ApplyToRes(inType, inID, inFunctor); err != kResErrNotFound)
            return err;
    return kResErrNotFound;
}

CPseudoResContainer* CPseudoResManager::FindID(OsType inType, sLONG inID)
{
    StLocker lock(fLock);
    for (CPseudoResContainer* c = fCurrent; c; c = c->GetNext())
        if (c->FindID(inType, inID))
            return c;
    return nullptr;
}

Handle CPseudoResManager::GetResConnect(OsType inType, sLONG inID)
{
    StLocker lock(fLock);
    CPseudoResContainer* owner = FindID(inType, inID);
    return owner ? owner->GetResConnect(inType, inID) : nullptr;
}

sWORD CPseudoResManager::RemoveResource(OsType inType, sLONG inID)
{
    CPseudoResContainer* owner = FindID(inType, inID);
    return owner ? owner->RemoveResource(inType, inID) : sWORD(kResErrNotFound);
}

sWORD CPseudoResManager::GetResStamp(OsType inType, sLONG inID, uLONG& outStamp)
{
    if (CPseudoResContainer* owner = FindID(inType, inID))
        return owner->GetResStamp(inType, inID, outStamp);
    outStamp = 0;
    return kResErrNoOwner;
}

bool CPseudoResManager::GetResModificationTime(OsType inType, sLONG inID, VTime& outTime)
{
    CPseudoResContainer* owner = FindID(inType, inID);
    return owner && owner->GetResModificationTime(inType, inID, outTime);
}

// --- The current container (under the lock: preemptive processes change the chain too)

sWORD CPseudoResManager::AddRes(Handle inData, OsType inType, sLONG inID, bool inFlag)
{
    StLocker lock(fLock);
    return fCurrent ? fCurrent->AddResHandle(inData, inType, inID, nullptr, inFlag) : sWORD(kResErrNoFile);
}

std::unique_ptr<std::vector<sLONG>> CPseudoResManager::GetResIDList(OsType inType)
{
    StLocker lock(fLock);
    return fCurrent ? fCurrent->GetResIDList(inType) : nullptr;
}

sLONG CPseudoResManager::CountRes(OsType inType)
{
    StLocker lock(fLock);
    return fCurrent ? fCurrent->CountRes(inType) : 0;
}

// --- Loaded handles

CPseudoResContainer* CPseudoResManager::FindRes(Handle inData)
{
    StLocker lock(fLock);
    for (CPseudoResContainer* c : fAll)
        if (c->FindRes(inData))
            return c;
    return nullptr;
}

sWORD CPseudoResManager::WriteResource(Handle inData)
{
    CPseudoResContainer* owner = inData ? FindRes(inData) : nullptr;
    return owner ? owner->WriteResource(inData) : sWORD(kResErrNoOwner);
}

bool CPseudoResManager::_ActionOnOwner(Handle inData, sLONG inAction)
{
    CPseudoResContainer* owner = FindRes(inData);
    return owner && owner->ActionRes(inData, inAction);
}

bool CPseudoResManager::ReloadRes(Handle inData)
{
    CPseudoResContainer* owner = FindRes(inData);
    return owner && owner->ReloadRes(inData);
}

bool CPseudoResManager::GetResInfo(Handle inData, sLONG* outID, OsType* outType)
{
    if (CPseudoResContainer* owner = FindRes(inData))
        return owner->GetResInfo(inData, outID, outType);
    if (outType)
        *outType = kResUnknownHandleType;
    if (outID)
        *outID = -10000;
    return false;
}
