// The project method list of a database: lookups, edits under the design lock, reloading.
#include "resources/methods/VMethodList_resource.h"

#include <algorithm>
#include <cstring>

#include "language/syntax/VZqFormulaBuilder.h"
#include "language/syntax/VZqTokens.h"
#include "language/text/LegacyCodePage.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/tasks/VTask.h"
#include "resources/localization/VResourceChain.h"
#include "resources/methods/IMethodListDatabase.h"
#include "resources/methods/VMethodInfo_resource.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {

sLONG CurrentDialect()
{
    VIntlMgr* intl = VTask::GetCurrentIntlManager();
    return intl ? sLONG(intl->GetDialectCode()) : 0;
}

void RecordName(const procrec& inRecord, VString& outName)
{
    MacStringToVString(inRecord.name + 1, std::min<int32_t>(inRecord.name[0], 31), outName);
}

bool IsPublishedForREST(const procrec& inRecord) { return inRecord.restMode != 0 && inRecord.restTable != 0; }

// The database's own container, where its method tokens are kept.
CPseudoResContainer* FirstContainer(IMethodListDatabase* inDatabase)
{
    CPseudoResManager* manager = inDatabase ? inDatabase->GetResourceManager() : nullptr;
    if (manager == nullptr)
        return nullptr;
    CPseudoResContainer* container = manager->GetDBRes();
    return container ? container : manager->GetCurFile();
}

}  // namespace

// --- The name comparison

void ProcNameLess::_Name(sLONG inPosition, VString& outName) const
{
    const auto* record = reinterpret_cast<const procrec*>(*fList + kMethodListHeaderSize + kMethodRecordSize * inPosition);
    RecordName(*record, outName);
}

bool ProcNameLess::operator()(sLONG inLeft, sLONG inRight)
{
    _Name(inLeft, fLeft);
    _Name(inRight, fRight);
    CompareResult result = fLike ? fLeft.CompareToString_Like(fRight, false) : fLeft.CompareToString(fRight, false);
    return result == CR_SMALLER;
}

bool ProcNameLess::operator()(sLONG inLeft, const VString& inRight)
{
    _Name(inLeft, fLeft);
    CompareResult result = fLike ? fLeft.CompareToString_Like(inRight, false) : fLeft.CompareToString(inRight, false);
    return result == CR_SMALLER;
}

// --- Creation

Handle VMethodList_resource::CreateNewMethodListResourceHandle()
{
    Handle list = nouvhandle(kMethodListHeaderSize + kMethodRecordSize, 0);
    if (list) {
        int16_t marker = kMethodListMarker;
        std::memcpy(*list, &marker, sizeof(marker));
    }
    return list;
}

bool VMethodList_resource::IsValidList(Handle inList)
{
    sLONG size = GetHandleSize(inList);
    if (size < kMethodListHeaderSize)
        return false;
    int16_t marker = 0;
    int32_t count = 0;
    std::memcpy(&marker, *inList, sizeof(marker));
    std::memcpy(&count, *inList + 4, sizeof(count));
    return marker == kMethodListMarker && count >= 0 &&
           sLONG8(size) >= sLONG8(kMethodListHeaderSize) + sLONG8(kMethodRecordSize) * count;
}

VMethodList_resource* VMethodList_resource::LoadProjectMethodList(IMethodListDatabase* inDatabase, sLONG inResID)
{
    CPseudoResManager* manager = inDatabase ? inDatabase->GetResourceManager() : nullptr;
    if (manager == nullptr)
        return nullptr;
    Handle list = manager->GetRes(kMethodListType, inResID);
    if (list == nullptr)
        return nullptr;
    CPseudoResContainer* container = manager->HomeRes(list);
    uLONG stamp = 0;
    if (container)
        container->GetResStamp(kMethodListType, inResID, stamp);
    if (GetHandleSize(list) == 0 && sethsize(list, kMethodListHeaderSize + kMethodRecordSize, 0) == noErr) {
        int16_t marker = kMethodListMarker;
        std::memcpy(*list, &marker, sizeof(marker));
    }
    if (!IsValidList(list))
        return nullptr;
    return new VMethodList_resource(inDatabase, container, list, stamp, inResID, true);
}

VMethodList_resource* VMethodList_resource::LoadDialZqProjectMethodList(IMethodListDatabase* inDatabase,
                                                                      VResourceChain* inChain, sLONG inResID)
{
    Handle stored = inChain ? inChain->GetResource(kMethodListType, int16_t(inResID)) : nullptr;
    Handle list = nullptr;
    if (stored == nullptr)
        list = CreateNewMethodListResourceHandle();
    else if (handletohandle(stored, list) != noErr || list == nullptr ||
             ConvertTabProcV6Resource(list, 15, false) != noErr) {
        effhandle(&list);
        return nullptr;
    }
    if (list == nullptr)
        return nullptr;
    return new VMethodList_resource(inDatabase, nullptr, list, 0, inResID, false);
}

VMethodList_resource::VMethodList_resource(IMethodListDatabase* inDatabase, CPseudoResContainer* inContainer,
                                           Handle inList, uLONG inStamp, sLONG inResID, bool inEditable)
    : fDatabase(inDatabase), fEditable(inEditable), fContainer(inContainer), fList(inList), fResID(inResID),
      fStamp(inStamp)
{
}

VMethodList_resource::~VMethodList_resource()
{
    if (fContainer == nullptr)
        effhandle(fList);
}

// --- Records

sLONG VMethodList_resource::GetCount() const
{
    if (fList == nullptr || GetHandleSize(fList) < kMethodListHeaderSize)
        return 0;
    int32_t count = 0;
    std::memcpy(&count, *fList + 4, sizeof(count));
    return count;
}

void VMethodList_resource::_SetCount(sLONG inCount)
{
    int32_t count = inCount;
    std::memcpy(*fList + 4, &count, sizeof(count));
}

procrec* VMethodList_resource::_Record(sLONG inPosition) const
{
    if (inPosition < 1 || inPosition > GetCount())
        return nullptr;
    return reinterpret_cast<procrec*>(*fList + kMethodListHeaderSize + kMethodRecordSize * (inPosition - 1));
}

bool VMethodList_resource::GetRecord(sLONG inPosition, procrec& outRecord) const
{
    const procrec* record = _Record(inPosition);
    if (record == nullptr)
        return false;
    outRecord = *record;
    return true;
}

void VMethodList_resource::_ClearIndexes()
{
    fNameIndex.clear();
    fIDIndex.clear();
}

// --- Indexes

void VMethodList_resource::_BuildIndexByName()
{
    fIndexDialect = CurrentDialect();
    sLONG count = GetCount();
    fNameIndex.resize(size_t(count));
    for (sLONG i = 0; i < count; ++i)
        fNameIndex[size_t(i)] = i;
    std::stable_sort(fNameIndex.begin(), fNameIndex.end(), ProcNameLess(fList, false));
}

void VMethodList_resource::_BuildIndexByID()
{
    fIDIndex.clear();
    sLONG count = GetCount();
    for (sLONG p = 1; p <= count; ++p)
        fIDIndex.emplace(_Record(p)->id, p);   // a later duplicate is ignored
}

sLONG VMethodList_resource::FindByName(const VString& inName)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    if (sLONG(fNameIndex.size()) != GetCount() || fIndexDialect != CurrentDialect())
        _BuildIndexByName();
    // The searched name is a name, not a pattern: a wildcard in a web or REST action's name must
    // not select another method. Case and accents are ignored, as the index is sorted.
    ProcNameLess less(fList, false);
    auto it = std::lower_bound(fNameIndex.begin(), fNameIndex.end(), inName,
                               [&](sLONG inPosition, const VString& inSearched) { return less(inPosition, inSearched); });
    if (it == fNameIndex.end())
        return 0;
    VString found;
    RecordName(*_Record(*it + 1), found);
    return found.EqualToString(inName, false) ? *it + 1 : 0;
}

sLONG VMethodList_resource::FindByID(sLONG inID)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    if (sLONG(fIDIndex.size()) != GetCount())
        _BuildIndexByID();
    auto it = fIDIndex.find(inID);
    return it == fIDIndex.end() ? 0 : it->second;
}

// --- Lookups

VMethodInfo_resource* VMethodList_resource::_RetainAt(sLONG inPosition)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    const procrec* record = _Record(inPosition);
    return record ? new VMethodInfo_resource(this, *record) : nullptr;
}

VMethodInfo_resource* VMethodList_resource::RetainMethodInfo(sLONG inID) { return _RetainAt(FindByID(inID)); }
VMethodInfo_resource* VMethodList_resource::RetainMethodInfo(const VString& inName) { return _RetainAt(FindByName(inName)); }
VMethodInfo_resource* VMethodList_resource::RetainNthMethodInfo(sLONG inPosition) { return _RetainAt(inPosition); }

sLONG VMethodList_resource::GetMethodIDFromName(const VString& inName)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    const procrec* record = _Record(FindByName(inName));
    return record ? record->id : 0;
}

bool VMethodList_resource::GetMethodName(sLONG inID, VString& outName)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    outName.Clear();
    const procrec* record = _Record(FindByID(inID));
    if (record == nullptr)
        return false;
    RecordName(*record, outName);
    return true;
}

VMethodInfo_resource* VMethodList_resource::RetainExportedMethodInfo(sLONG& ioPosition)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    sLONG count = GetCount();
    if (ioPosition < 1 || ioPosition > count)
        return nullptr;
    for (sLONG p = ioPosition; p <= count; ++p)
        if (_Record(p)->shared) {
            ioPosition = p;
            return _RetainAt(p);
        }
    ioPosition = count + 1;
    return nullptr;
}

bool VMethodList_resource::HasAtLeastOneExportedMethod()
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    for (sLONG p = 1; p <= GetCount(); ++p)
        if (_Record(p)->shared && !_Record(p)->trashed)
            return true;
    return false;
}

void VMethodList_resource::GetCompilerMethods(std::vector<sLONG>& ioIDs)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    static const uint8_t kPattern[] = "Compiler_@";
    for (sLONG p = 1; p <= GetCount(); ++p) {
        const procrec* record = _Record(p);
        if (CompareStringZq(record->name + 1, kPattern, std::min<int32_t>(record->name[0], 31),
                            int32_t(sizeof(kPattern) - 1), true) == 0)
            ioIDs.push_back(record->id);
    }
}

void VMethodList_resource::GetRemoteMethods(std::vector<sLONG>& ioIDs)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    for (sLONG p = 1; p <= GetCount(); ++p)
        if (_Record(p)->executedOnServer)
            ioIDs.push_back(_Record(p)->id);
}

void VMethodList_resource::GetRESTMethods(sLONG inTable, std::vector<VMethodInfo_resource*>& ioInfos)
{
    std::lock_guard<std::recursive_mutex> lock(fLock);
    for (sLONG p = 1; p <= GetCount(); ++p) {
        const procrec* record = _Record(p);
        if (!record->trashed && record->restMode != 0 && (inTable == 0 || record->restTable == inTable))
            ioInfos.push_back(_RetainAt(p));
    }
}

sWORD VMethodList_resource::GetMethodSizeByIndex(sLONG inPosition, sLONG& outSize)
{
    outSize = 0;
    procrec record;
    if (!GetRecord(inPosition, record))
        return kResErrStore;
    auto* structure = dynamic_cast<CPseudoResDBZq*>(FirstContainer(fDatabase));
    if (structure == nullptr)
        return kResErrStore;
    sLONG size = structure->GetResSize(kMethodTokensType, record.id);
    if (size < 0)
        return kResErrNotFound;
    outSize = size;
    return kResOK;
}

VZqTokens* VMethodList_resource::LoadTokens(const VMethodInfo_resource* inInfo, sWORD* outStatus)
{
    sWORD status = 0;
    VZqTokens* tokens = nullptr;
    CPseudoResManager* manager = fDatabase ? fDatabase->GetResourceManager() : nullptr;
    if (inInfo && inInfo->GetID() != 0 && manager) {
        Handle data = manager->GetRes(kMethodTokensType, inInfo->GetID());
        if (data == nullptr)
            status = kResErrNotFound;
        else
            tokens = VZqTokens::CreateTokens(*data, GetHandleSize(data), &status);
    }
    if (outStatus)
        *outStatus = status;
    return tokens;
}

// --- Edits

IRefCountable* VMethodList_resource::_BeginEdition(IRefCountable* inLock)
{
    if (!fEditable || fDatabase == nullptr)
        return nullptr;
    IRefCountable* lock = fDatabase->AcquireProjectMethodList(0, 2, inLock);
    if (lock)
        Reload();
    return lock;
}

procrec* VMethodList_resource::_BeginEditionOf(sLONG inID, IRefCountable* inLock, IRefCountable*& outLock)
{
    outLock = _BeginEdition(inLock);
    if (outLock == nullptr)
        return nullptr;
    procrec* record = _Record(FindByID(inID));
    if (record == nullptr) {
        _EndEdition(outLock, false);
        outLock = nullptr;
    }
    return record;
}

bool VMethodList_resource::_EndEdition(IRefCountable* inLock, bool inWrite)
{
    bool written = true;
    if (inWrite && fContainer) {
        sWORD err = fContainer->WriteResource(fList);
        erreure = err;
        written = err == 0;
        if (written)
            fContainer->GetResStamp(kMethodListType, fResID, fStamp);   // our own change is not news
    }
    if (inLock)
        inLock->Release();
    return written;
}

void VMethodList_resource::_ClearTokensName(sLONG inID)
{
    if (fContainer)
        fContainer->SetResName(kMethodTokensType, inID, VString());
}

bool VMethodList_resource::SetMethodName(sLONG inID, const VString& inName, IRefCountable* inLock)
{
    IRefCountable* lock = nullptr;
    procrec* record = _BeginEditionOf(inID, inLock, lock);
    if (record == nullptr)
        return false;
    std::unique_lock<std::recursive_mutex> guard(fLock);
    bool rest = IsPublishedForREST(*record);
    VStringToMacPString(inName, record->name, 32);
    fNameIndex.clear();
    guard.unlock();
    _ClearTokensName(inID);
    bool done = _EndEdition(lock, true);
    if (done) {
        if (rest)
            fDatabase->NotifyRESTPublicationChanged();
        fDatabase->InvalidateCompiledCode();
    }
    return done;
}

bool VMethodList_resource::AddMethodWithLegacyInfo(sLONG inID, const procrec& inRecord, IRefCountable* inLock)
{
    IRefCountable* lock = _BeginEdition(inLock);
    if (lock == nullptr)
        return false;
    std::unique_lock<std::recursive_mutex> guard(fLock);
    sLONG count = GetCount();
    if (sethsize(fList, kMethodListHeaderSize + kMethodRecordSize * (count + 1)) != noErr) {
        guard.unlock();
        _EndEdition(lock, false);
        return false;
    }
    procrec record = inRecord;
    record.id = inID;
    _SetCount(count + 1);
    *_Record(count + 1) = record;
    _ClearIndexes();
    guard.unlock();
    bool done = _EndEdition(lock, true);
    if (done) {
        if (IsPublishedForREST(record))
            fDatabase->NotifyRESTPublicationChanged();
        fDatabase->InvalidateCompiledCode();
    }
    return done;
}

bool VMethodList_resource::SetMethodLegacyInfo(sLONG inID, const procrec& inRecord, IRefCountable* inLock)
{
    IRefCountable* lock = nullptr;
    procrec* record = _BeginEditionOf(inID, inLock, lock);
    if (record == nullptr)
        return false;
    std::unique_lock<std::recursive_mutex> guard(fLock);
    procrec updated = inRecord;
    updated.id = record->id;
    std::memcpy(updated.name, record->name, sizeof(updated.name));
    if (updated.name[0] >= 32)
        updated.name[0] = 31;
    bool restChanged = updated.restMode != record->restMode || updated.restTable != record->restTable;
    bool modeChanged = updated.preemptive != record->preemptive;
    *record = updated;
    fNameIndex.clear();
    guard.unlock();
    _ClearTokensName(inID);
    bool done = _EndEdition(lock, true);
    if (done) {
        if (restChanged)
            fDatabase->NotifyRESTPublicationChanged();
        if (modeChanged)
            fDatabase->InvalidateCompiledCode();
    }
    return done;
}

bool VMethodList_resource::_RemoveAt(sLONG inPosition, IRefCountable* inLock)
{
    std::unique_lock<std::recursive_mutex> guard(fLock);
    sLONG count = GetCount();
    procrec* record = _Record(inPosition);
    if (record == nullptr) {
        guard.unlock();
        _EndEdition(inLock, false);
        return false;
    }
    bool rest = IsPublishedForREST(*record);
    std::memmove(record, record + 1, size_t(kMethodRecordSize) * size_t(count - inPosition));
    _SetCount(count - 1);
    sethsize(fList, kMethodListHeaderSize + kMethodRecordSize * (count - 1));
    _ClearIndexes();
    guard.unlock();
    bool done = _EndEdition(inLock, true);
    if (done) {
        if (rest)
            fDatabase->NotifyRESTPublicationChanged();
        fDatabase->InvalidateCompiledCode();
    }
    return done;
}

bool VMethodList_resource::Remove(sLONG inID, IRefCountable* inLock)
{
    IRefCountable* lock = _BeginEdition(inLock);
    if (lock == nullptr)
        return false;
    sLONG position = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(fLock);
        for (sLONG p = 1; p <= GetCount() && position == 0; ++p)
            if (_Record(p)->id == inID)
                position = p;
    }
    return _RemoveAt(position, lock);
}

bool VMethodList_resource::RemoveNth(sLONG inPosition, IRefCountable* inLock)
{
    IRefCountable* lock = _BeginEdition(inLock);
    return lock != nullptr && _RemoveAt(inPosition, lock);
}

sLONG VMethodList_resource::UpdateTrashedBits()
{
    IRefCountable* lock = _BeginEdition(nullptr);
    if (lock == nullptr)
        return 0;
    {
        std::lock_guard<std::recursive_mutex> guard(fLock);
        for (sLONG p = 1; p <= GetCount(); ++p) {
            procrec* record = _Record(p);
            record->trashed = record->name[0] > 0 && record->name[1] == '(' ? 1 : 0;
        }
    }
    _EndEdition(lock, true);
    return 0;
}

sLONG VMethodList_resource::ClearRESTForTable(sLONG inTable)
{
    IRefCountable* lock = _BeginEdition(nullptr);
    if (lock == nullptr)
        return 0;
    bool cleared = false;
    {
        std::lock_guard<std::recursive_mutex> guard(fLock);
        for (sLONG p = 1; p <= GetCount(); ++p) {
            procrec* record = _Record(p);
            if (record->restTable == inTable) {
                cleared = cleared || record->restMode != 0 || record->restTable != 0;
                record->restTable = 0;
                record->restMode = 0;
            }
        }
    }
    if (_EndEdition(lock, true) && cleared)
        fDatabase->NotifyRESTPublicationChanged();
    return 0;
}

bool VMethodList_resource::_RepairTokens(std::vector<uint8_t>& outPacked)
{
    VZqFormulaBuilder builder;
    if (!builder.PutComment(VString("automatically repaired method")))
        return false;
    VZqTokens* tokens = VZqTokens::Create();
    bool packed = tokens && tokens->AddLine(builder.Create()) &&
                  tokens->Pack(outPacked, fDatabase && fDatabase->WithUnicodeTokens(), false);
    if (tokens)
        tokens->Release();
    return packed;
}

bool VMethodList_resource::RepairEmptyMethod(sLONG inPosition)
{
    procrec record;
    if (!GetRecord(inPosition, record))
        return false;
    IRefCountable* lock = _BeginEdition(nullptr);
    CPseudoResContainer* container = FirstContainer(fDatabase);
    bool repaired = false;
    sWORD err = 0;
    if (container && container->GetRes(kMethodTokensType, record.id, &err) != nullptr && err == 0 &&
        container->GetResSize(kMethodTokensType, record.id) == 0) {
        std::vector<uint8_t> packed;
        repaired = _RepairTokens(packed) && container->WriteResourceData(kMethodTokensType, record.id, packed.data(),
                                                                         sLONG(packed.size()), nullptr) == kResOK;
    }
    if (lock)
        lock->Release();
    return repaired;
}

bool VMethodList_resource::RepairMethod(sLONG inPosition, sLONG& outNewID)
{
    outNewID = 0;
    if (_Record(inPosition) == nullptr)
        return false;
    IRefCountable* lock = _BeginEdition(nullptr);
    if (lock == nullptr)
        return false;
    CPseudoResContainer* container = FirstContainer(fDatabase);
    std::vector<uint8_t> packed;
    sWORD err = 0;
    sLONG id = container ? container->UniqueID32(kMethodTokensType, &err) : 0;
    bool added = container && err == 0 && _RepairTokens(packed) &&
                 container->AddResData(packed.data(), sLONG(packed.size()), kMethodTokensType, id, nullptr, nullptr,
                                       true) == kResOK;
    if (!added) {
        _EndEdition(lock, false);
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(fLock);
        _Record(inPosition)->id = id;
        _ClearIndexes();
    }
    outNewID = id;
    return _EndEdition(lock, true);
}

bool VMethodList_resource::Reload()
{
    if (fContainer == nullptr)
        return false;
    uLONG stamp = 0;
    if (fContainer->GetResStamp(kMethodListType, fResID, stamp) != kResOK || stamp == fStamp)
        return false;
    {
        std::lock_guard<std::recursive_mutex> guard(fLock);
        fStamp = stamp;
        _ClearIndexes();
        fContainer->ReloadRes(fList);
    }
    if (fDatabase && fDatabase->IsRemote() && fDatabase->IsStructureProcess())
        fDatabase->UpdateProcInList(0, true, true, false);
    return true;
}
