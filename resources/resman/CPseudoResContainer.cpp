// The base of every resource container: the answers of a container that holds nothing, and Clone.
#include "resources/resman/CPseudoResContainer.h"

#include <atomic>
#include <cstdio>

#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VTime.h"
#include "resources/resman/CPseudoResManager.h"
#include "resources/resman/VResListeners.h"
#include "resources/resman/VResourceInfo.h"

using namespace qov;

namespace {

std::atomic<ResSwapProc> sDefaultSwap{nullptr};

// The alert of Clone for a resource it cannot load: the type's characters, '?' for those that
// cannot be shown.
VString ResDamagedMessage(OsType inType, sLONG inIndex)
{
    char chars[4];
    for (int i = 0; i < 4; ++i) {
        unsigned char c = (unsigned char)(inType >> (24 - 8 * i));
        chars[i] = (c < 14 || c >= 128) ? '?' : char(c);
    }
    char text[80];
    std::snprintf(text, sizeof(text), "Pseudo resource ('%c%c%c%c',%d) damaged.", chars[0], chars[1], chars[2],
                  chars[3], int(inIndex));
    return VString(text);
}

}  // namespace

void CPseudoResContainer::SetDefaultSwapRoutine(ResSwapProc inProc) { sDefaultSwap = inProc; }
ResSwapProc CPseudoResContainer::GetDefaultSwapRoutine() { return sDefaultSwap; }

CPseudoResContainer::CPseudoResContainer(VFile* inFile, bool inReadOnly, CPseudoResManager* inManager)
    : fFile(inFile), fManager(inManager), fReadOnly(inReadOnly), fSwap(sDefaultSwap.load())
{
    if (fFile)
        fFile->Retain();
    fFileID = CPseudoResManager::RegisterResContainer(this);
    if (fManager)
        fManager->ResFileCreated(this);
}

CPseudoResContainer::~CPseudoResContainer()
{
    CPseudoResManager::UnregisterResContainer(this);
    if (fManager) {
        fManager->RemoveFile(this);
        fManager->ResFileClosed(this);
    }
    if (fFile)
        fFile->Release();
}

bool CPseudoResContainer::_SwapResource(bool inConvert, OsType inType, sLONG inSize, void* ioData)
{
    if (!inConvert)
        return true;
    return fSwap != nullptr && fSwap(true, inType, inSize, ioData);
}

bool CPseudoResContainer::_SwapResourceEnvoi(bool inConvert, OsType inType, sLONG inSize, void* ioData)
{
    if (!inConvert)
        return true;
    return fSwap != nullptr && fSwap(false, inType, inSize, ioData);
}

sWORD CPseudoResContainer::AddResData(const void*, sLONG, OsType, sLONG, const VResourceInfo*, uLONG*, bool) { return 0; }
sWORD CPseudoResContainer::AddResHandle(Handle, OsType, sLONG, const VResourceInfo*, bool) { return 0; }
sLONG CPseudoResContainer::GetResID(OsType, const VString&) { return 0; }
sWORD CPseudoResContainer::GetResName(OsType, sLONG, VString&) { return 0; }
sWORD CPseudoResContainer::SetResName(OsType, sLONG, const VString&) { return 0; }
Handle CPseudoResContainer::GetResNameList(OsType) { return nullptr; }
std::unique_ptr<std::vector<sLONG>> CPseudoResContainer::GetResIDList(OsType) { return nullptr; }
sWORD CPseudoResContainer::GetResIDList(OsType, std::vector<sLONG>&) { return kResErrStore; }
sWORD CPseudoResContainer::GetResIDListGreaterStamp(OsType, uLONG, std::vector<sLONG>&) { return kResErrStore; }
std::unique_ptr<std::vector<OsType>> CPseudoResContainer::GetTypeList() { return nullptr; }
sLONG CPseudoResContainer::GetResSize(OsType, sLONG) { return kResErrStore; }
OsType CPseudoResContainer::GetIndTyp(sLONG) { return 0; }
Handle CPseudoResContainer::GetRes(OsType, sLONG, sWORD*) { return nullptr; }
sWORD CPseudoResContainer::GetResBlob(OsType, sLONG, bool, VBlob&, bool*) { return kResErrStore; }
Handle CPseudoResContainer::GetIndRes(OsType, sLONG) { return nullptr; }
sWORD CPseudoResContainer::ApplyToRes(OsType, sLONG, IPseudoResFunctor&) { return 0; }
sWORD CPseudoResContainer::RemoveResource(OsType, sLONG) { return kResErrNotFound; }
sWORD CPseudoResContainer::RemoveResources(OsType) { return kResErrStore; }
bool CPseudoResContainer::WasPurgeable(Handle) { return false; }
sLONG CPseudoResContainer::CompteTypes() { return 0; }
Handle CPseudoResContainer::GetResConnect(OsType, sLONG) { return nullptr; }
bool CPseudoResContainer::GetResInfo(Handle, sLONG*, OsType*) { return false; }
bool CPseudoResContainer::ReloadRes(Handle) { return false; }
Handle CPseudoResContainer::GetResList() { return nullptr; }
sWORD CPseudoResContainer::WriteResource(Handle) { return kResErrStore; }
sWORD CPseudoResContainer::WriteResourceData(OsType, sLONG, const void*, sLONG, uLONG*) { return kResErrStore; }
bool CPseudoResContainer::FindID(OsType, sLONG) { return false; }
sLONG CPseudoResContainer::LibereRes(sLONG, bool) { return 0; }
bool CPseudoResContainer::FindRes(Handle) { return false; }
bool CPseudoResContainer::IsCrypted(Handle) { return false; }
sWORD CPseudoResContainer::SetPurgeable(OsType, sLONG, bool) { return kResErrStore; }
sWORD CPseudoResContainer::GetIndResAttributes(OsType, sLONG, sLONG*) { return 0; }
bool CPseudoResContainer::GetResModificationTime(OsType, sLONG, VTime&) { return false; }
sLONG CPseudoResContainer::CountRes(OsType) { return 0; }
sLONG CPseudoResContainer::CountRes() { return 0; }
sLONG CPseudoResContainer::UniqueID(OsType, sWORD*) { return 0; }
sLONG CPseudoResContainer::UniqueID32(OsType, sWORD*) { return 0; }
bool CPseudoResContainer::RemoveAll() { return false; }
uLONG CPseudoResContainer::GetDatabaseStamp() { return 0; }
OsType CPseudoResContainer::CacheFileKind() { return FourCC("LOC4"); }
bool CPseudoResContainer::ActionRes(Handle, sLONG) { return false; }

sWORD CPseudoResContainer::GetResStamp(OsType, sLONG, uLONG& outStamp)
{
    outStamp = 0;
    return kResErrStore;
}

void CPseudoResContainer::Close(bool)
{
    if (fSub) {
        CPseudoResContainer* sub = fSub;
        fSub = nullptr;
        sub->Close(true);
    }
    // A container ends with its Close: nothing refers to it afterwards.
    delete this;
}

bool CPseudoResContainer::Clone(CPseudoResContainer* inSource, IResourceFilter* inFilter)
{
    sLONG types = inSource->CompteTypes();
    RemoveAll();
    bool goOn = true;
    bool complete = true;
    for (sLONG t = 1; t <= types && goOn; ++t) {
        OsType type = inSource->GetIndTyp(t);
        sLONG count = inSource->CountRes(type);
        for (sLONG i = 1; i <= count && goOn; ++i) {
            Handle data = inSource->GetIndRes(type, i);
            if (data == nullptr) {
                GetResProcessHost()->Alert(ResDamagedMessage(type, i));
                return false;
            }
            sLONG id = 0;
            OsType foundType = 0;
            if (!inSource->GetResInfo(data, &id, &foundType) || foundType != type)
                return false;
            Handle copy = data;
            OsType copyType = type;
            if (inFilter) {
                bool keep = inFilter->Filter(type, id, IsCrypted(data), copy, copyType, goOn);
                if (!goOn)
                    complete = false;
                if (!keep) {
                    if (copy != data)
                        effhandle(copy);
                    continue;
                }
            }
            VTime time;
            inSource->GetResModificationTime(type, id, time);
            VString name;
            inSource->GetResName(type, id, name);
            VResourceInfo info(&name, time);
            sWORD err = AddResData(*copy, GetHandleSize(copy), copyType, id, &info, nullptr, true);
            inSource->HPurgeRes(data);
            if (copy != data)
                effhandle(copy);
            if (err != 0) {
                // The rest of this type is skipped; what was not copied makes the answer false.
                complete = false;
                break;
            }
        }
    }
    return complete;
}
