// The custom resource file beside a structure: created by its first write.
#include "resources/resman/CPseudoCustResDbZq.h"

#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VTime.h"

using namespace qov;

CPseudoCustResDbZq::CPseudoCustResDbZq(VFile* inFile, bool inReadOnly, OsType, OsType inFileType,
                                       CPseudoResManager* inManager)
    : CPseudoResDBZq(inFile, inReadOnly, inManager, nullptr, false), fFileType(inFileType)
{
}

sWORD CPseudoCustResDbZq::Init(bool inJoinChain, bool inCreateIndexes, bool inOpenOption)
{
    sWORD err = CPseudoResDBZq::Init(inJoinChain, inCreateIndexes, inOpenOption);
    if (err != kResOK && !IsReadOnly() && GetStructureBase() == nullptr &&
        Create(FourCC("BASA"), fFileType, inCreateIndexes, inOpenOption))
        err = CPseudoResDBZq::Init(inJoinChain, inCreateIndexes, inOpenOption);
    return err;
}

bool CPseudoCustResDbZq::CreateOnWrite()
{
    if (GetStructureBase() == nullptr)
        Init(false, false, false);
    return GetStructureBase() != nullptr;
}

bool CPseudoCustResDbZq::FileExists() { return GetStructureBase() != nullptr; }

// --- Writes

sWORD CPseudoCustResDbZq::AddResHandle(Handle inData, OsType inType, sLONG inID, const VResourceInfo* inInfo, bool inFlag)
{
    return CreateOnWrite() ? CPseudoResDBZq::AddResHandle(inData, inType, inID, inInfo, inFlag) : sWORD(kResErrStore);
}

sWORD CPseudoCustResDbZq::AddResData(const void* inData, sLONG inSize, OsType inType, sLONG inID,
                                     const VResourceInfo* inInfo, uLONG* outStamp, bool inFlag)
{
    return CreateOnWrite() ? CPseudoResDBZq::AddResData(inData, inSize, inType, inID, inInfo, outStamp, inFlag)
                           : sWORD(kResErrStore);
}

sWORD CPseudoCustResDbZq::AddResDataNoNotify(void* inUser, const void* inData, sLONG inSize, Handle inHandle,
                                             OsType inType, sLONG inID, const VResourceInfo* inInfo, uLONG* outStamp,
                                             bool inFlag)
{
    return CreateOnWrite() ? CPseudoResDBZq::AddResDataNoNotify(inUser, inData, inSize, inHandle, inType, inID, inInfo,
                                                                outStamp, inFlag)
                           : sWORD(kResErrStore);
}

sWORD CPseudoCustResDbZq::WriteResource(Handle inData)
{
    return CreateOnWrite() ? CPseudoResDBZq::WriteResource(inData) : sWORD(kResErrStore);
}

sWORD CPseudoCustResDbZq::WriteResourceData(OsType inType, sLONG inID, const void* inData, sLONG inSize, uLONG* outStamp)
{
    return CreateOnWrite() ? CPseudoResDBZq::WriteResourceData(inType, inID, inData, inSize, outStamp)
                           : sWORD(kResErrStore);
}

// --- Reads

sWORD CPseudoCustResDbZq::GetResName(OsType inType, sLONG inID, VString& outName)
{
    return FileExists() ? CPseudoResDBZq::GetResName(inType, inID, outName) : sWORD(kResErrStore);
}

sWORD CPseudoCustResDbZq::SetResName(OsType inType, sLONG inID, const VString& inName)
{
    return FileExists() ? CPseudoResDBZq::SetResName(inType, inID, inName) : sWORD(kResErrStore);
}

Handle CPseudoCustResDbZq::GetResNameList(OsType inType)
{
    return FileExists() ? CPseudoResDBZq::GetResNameList(inType) : nullptr;
}

std::unique_ptr<std::vector<sLONG>> CPseudoCustResDbZq::GetResIDList(OsType inType)
{
    return FileExists() ? CPseudoResDBZq::GetResIDList(inType) : nullptr;
}

sWORD CPseudoCustResDbZq::GetResIDList(OsType inType, std::vector<sLONG>& ioIDs)
{
    return FileExists() ? CPseudoResDBZq::GetResIDList(inType, ioIDs) : sWORD(kResErrStore);
}

std::unique_ptr<std::vector<OsType>> CPseudoCustResDbZq::GetTypeList()
{
    return FileExists() ? CPseudoResDBZq::GetTypeList() : nullptr;
}

Handle CPseudoCustResDbZq::GetResList() { return FileExists() ? CPseudoResDBZq::GetResList() : nullptr; }

sLONG CPseudoCustResDbZq::GetResSize(OsType inType, sLONG inID)
{
    // Without a file nothing is held: a negative answer lets an older container be asked.
    return FileExists() ? CPseudoResDBZq::GetResSize(inType, inID) : sLONG(kResErrNotFound);
}

sWORD CPseudoCustResDbZq::ApplyToRes(OsType inType, sLONG inID, IPseudoResFunctor& inFunctor)
{
    return FileExists() ? CPseudoResDBZq::ApplyToRes(inType, inID, inFunctor) : sWORD(kResErrStore);
}

OsType CPseudoCustResDbZq::GetIndTyp(sLONG inIndex)
{
    return FileExists() ? CPseudoResDBZq::GetIndTyp(inIndex) : kResNoType;
}

Handle CPseudoCustResDbZq::GetRes(OsType inType, sLONG inID, sWORD* outErr)
{
    if (FileExists())
        return CPseudoResDBZq::GetRes(inType, inID, outErr);
    if (outErr)
        *outErr = kResErrNotFound;
    return nullptr;
}

sWORD CPseudoCustResDbZq::GetResBlob(OsType inType, sLONG inID, bool inCopy, VBlob& outBlob, bool* outNeedsSwap)
{
    return FileExists() ? CPseudoResDBZq::GetResBlob(inType, inID, inCopy, outBlob, outNeedsSwap) : sWORD(kResErrStore);
}

Handle CPseudoCustResDbZq::GetIndRes(OsType inType, sLONG inIndex)
{
    return FileExists() ? CPseudoResDBZq::GetIndRes(inType, inIndex) : nullptr;
}

Handle CPseudoCustResDbZq::GetResConnect(OsType inType, sLONG inID)
{
    return FileExists() ? CPseudoResDBZq::GetResConnect(inType, inID) : nullptr;
}

sWORD CPseudoCustResDbZq::RemoveResource(OsType inType, sLONG inID)
{
    return FileExists() ? CPseudoResDBZq::RemoveResource(inType, inID) : sWORD(kResOK);
}

bool CPseudoCustResDbZq::WasPurgeable(Handle inData) { return FileExists() && CPseudoResDBZq::WasPurgeable(inData); }

bool CPseudoCustResDbZq::GetResInfo(Handle inData, sLONG* outID, OsType* outType)
{
    return FileExists() && CPseudoResDBZq::GetResInfo(inData, outID, outType);
}

bool CPseudoCustResDbZq::ReloadRes(Handle inData) { return FileExists() && CPseudoResDBZq::ReloadRes(inData); }
bool CPseudoCustResDbZq::FindID(OsType inType, sLONG inID) { return FileExists() && CPseudoResDBZq::FindID(inType, inID); }
bool CPseudoCustResDbZq::FindRes(Handle inData) { return FileExists() && CPseudoResDBZq::FindRes(inData); }
bool CPseudoCustResDbZq::IsCrypted(Handle inData) { return FileExists() && CPseudoResDBZq::IsCrypted(inData); }

bool CPseudoCustResDbZq::ActionRes(Handle inData, sLONG inAction)
{
    return FileExists() && CPseudoResDBZq::ActionRes(inData, inAction);
}

bool CPseudoCustResDbZq::GetResModificationTime(OsType inType, sLONG inID, VTime& outTime)
{
    return FileExists() && CPseudoResDBZq::GetResModificationTime(inType, inID, outTime);
}

sLONG CPseudoCustResDbZq::CompteTypes() { return FileExists() ? CPseudoResDBZq::CompteTypes() : 0; }
sLONG CPseudoCustResDbZq::CountRes() { return FileExists() ? CPseudoResDBZq::CountRes() : 0; }
sLONG CPseudoCustResDbZq::CountRes(OsType inType) { return FileExists() ? CPseudoResDBZq::CountRes(inType) : 0; }

sWORD CPseudoCustResDbZq::GetIndResAttributes(OsType inType, sLONG inIndex, sLONG* outAttributes)
{
    if (FileExists())
        return CPseudoResDBZq::GetIndResAttributes(inType, inIndex, outAttributes);
    if (outAttributes)
        *outAttributes = 0;
    return kResOK;
}

sWORD CPseudoCustResDbZq::GetResStamp(OsType inType, sLONG inID, uLONG& outStamp)
{
    return FileExists() ? CPseudoResDBZq::GetResStamp(inType, inID, outStamp) : sWORD(kResErrStore);
}

sLONG CPseudoCustResDbZq::UniqueID(OsType inType, sWORD* outErr)
{
    if (FileExists())
        return CPseudoResDBZq::UniqueID(inType, outErr);
    if (outErr)
        *outErr = kResErrNoUniqueID;
    return 1;
}

sLONG CPseudoCustResDbZq::UniqueID32(OsType inType, sWORD* outErr)
{
    if (FileExists())
        return CPseudoResDBZq::UniqueID32(inType, outErr);
    if (outErr)
        *outErr = kResErrNoUniqueID;
    return 1;
}
