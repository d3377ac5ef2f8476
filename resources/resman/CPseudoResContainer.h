// The base of every resource container: the operations of a container in slot order, with the
// answers of a container that holds nothing, and the copy of one container into another.
#pragma once

#include <memory>
#include <vector>

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/VObject.h"
#include "resources/resman/Forward.h"
#include "resources/resman/ResTypes.h"

namespace qov {
class VBlob;
class VFile;
class VString;
class VTime;
}  // namespace qov

// Called with a resource's data as a read-only blob that is valid only during the call.
class IPseudoResFunctor {
public:
    virtual ~IPseudoResFunctor() = default;
    virtual void Apply(CPseudoResContainer* inContainer, qov::OsType inType, qov::sLONG inID,
                       const qov::VBlob& inData) = 0;
};

// Chooses the resources Clone copies: may replace the data (the caller disposes the replacement)
// and the type, and stop the whole copy with ioGoOn false.
class IResourceFilter {
public:
    virtual ~IResourceFilter() = default;
    virtual bool Filter(qov::OsType inType, qov::sLONG inID, bool inCrypted, Handle& ioData, qov::OsType& ioType,
                        bool& ioGoOn) = 0;
};

class CPseudoResContainer : public qov::VObject {
public:
    // The file (retained; null allowed) and the manager (null allowed). Registers the container
    // for a file id and with its manager.
    CPseudoResContainer(qov::VFile* inFile, bool inReadOnly, CPseudoResManager* inManager);
    ~CPseudoResContainer() override;
    CPseudoResContainer(const CPseudoResContainer&) = delete;
    CPseudoResContainer& operator=(const CPseudoResContainer&) = delete;

    virtual qov::sWORD AddResData(const void* inData, qov::sLONG inSize, qov::OsType inType, qov::sLONG inID,
                                  const VResourceInfo* inInfo, qov::uLONG* outStamp, bool inFlag);
    virtual qov::sWORD AddResHandle(Handle inData, qov::OsType inType, qov::sLONG inID, const VResourceInfo* inInfo,
                                    bool inFlag);
    virtual qov::sLONG GetResID(qov::OsType inType, const qov::VString& inName);
    virtual qov::sWORD GetResName(qov::OsType inType, qov::sLONG inID, qov::VString& outName);
    virtual qov::sWORD SetResName(qov::OsType inType, qov::sLONG inID, const qov::VString& inName);
    virtual Handle GetResNameList(qov::OsType inType);
    virtual std::unique_ptr<std::vector<qov::sLONG>> GetResIDList(qov::OsType inType);
    virtual qov::sWORD GetResIDList(qov::OsType inType, std::vector<qov::sLONG>& ioIDs);
    virtual qov::sWORD GetResIDListGreaterStamp(qov::OsType inType, qov::uLONG inStamp, std::vector<qov::sLONG>& ioIDs);
    virtual std::unique_ptr<std::vector<qov::OsType>> GetTypeList();
    virtual qov::sLONG GetResSize(qov::OsType inType, qov::sLONG inID);
    virtual qov::OsType GetIndTyp(qov::sLONG inIndex);
    virtual Handle GetRes(qov::OsType inType, qov::sLONG inID, qov::sWORD* outErr);
    virtual qov::sWORD GetResBlob(qov::OsType inType, qov::sLONG inID, bool inCopy, qov::VBlob& outBlob,
                                  bool* outNeedsSwap);
    virtual Handle GetIndRes(qov::OsType inType, qov::sLONG inIndex);
    virtual qov::sWORD ApplyToRes(qov::OsType inType, qov::sLONG inID, IPseudoResFunctor& inFunctor);
    virtual qov::sWORD RemoveResource(qov::OsType inType, qov::sLONG inID);
    virtual qov::sWORD RemoveResources(qov::OsType inType);
    virtual bool WasPurgeable(Handle inData);
    virtual qov::sLONG CompteTypes();   // the number of types
    virtual Handle GetResConnect(qov::OsType inType, qov::sLONG inID);
    virtual bool GetResInfo(Handle inData, qov::sLONG* outID, qov::OsType* outType);
    virtual bool ReloadRes(Handle inData);
    virtual Handle GetResList();
    virtual qov::sWORD WriteResource(Handle inData);
    virtual qov::sWORD WriteResourceData(qov::OsType inType, qov::sLONG inID, const void* inData, qov::sLONG inSize,
                                         qov::uLONG* outStamp);
    virtual bool FindID(qov::OsType inType, qov::sLONG inID);
    virtual qov::sLONG LibereRes(qov::sLONG inWanted, bool inUnused);   // frees purgeable data
    // Closes the sub-container (saving), then ends the container: it is destroyed.
    virtual void Close(bool inSave);
    virtual bool FindRes(Handle inData);
    virtual bool IsCrypted(Handle inData);
    virtual bool HLockRes(Handle inData) { return ActionRes(inData, kResActionLock); }
    virtual bool HUnlockRes(Handle inData) { return ActionRes(inData, kResActionUnlock); }
    virtual bool HPurgeRes(Handle inData) { return ActionRes(inData, kResActionPurgeable); }
    virtual bool HUnpurgeRes(Handle inData) { return ActionRes(inData, kResActionNotPurgeable); }
    virtual qov::sWORD SetPurgeable(qov::OsType inType, qov::sLONG inID, bool inPurgeable);
    virtual bool DetachRes(Handle inData) { return ActionRes(inData, kResActionDetach); }
    virtual qov::sWORD GetIndResAttributes(qov::OsType inType, qov::sLONG inIndex, qov::sLONG* outAttributes);
    virtual qov::sWORD GetResStamp(qov::OsType inType, qov::sLONG inID, qov::uLONG& outStamp);
    virtual bool GetResModificationTime(qov::OsType inType, qov::sLONG inID, qov::VTime& outTime);
    virtual qov::sLONG CountRes(qov::OsType inType);
    virtual qov::sLONG CountRes();
    virtual qov::sLONG UniqueID(qov::OsType inType, qov::sWORD* outErr);     // a free 16-bit id
    virtual qov::sLONG UniqueID32(qov::OsType inType, qov::sWORD* outErr);   // a free 32-bit id
    virtual bool RemoveAll();
    virtual qov::uLONG GetDatabaseStamp();
    virtual qov::OsType CacheFileKind();   // the file kind of a cache file made for this container
    virtual bool ActionRes(Handle inData, qov::sLONG inAction);

    // Copies every resource of the source (what was here is removed first). False when the copy
    // stopped or a resource could not be copied.
    bool Clone(CPseudoResContainer* inSource, IResourceFilter* inFilter);

    qov::VFile* GetFile() const { return fFile; }
    CPseudoResManager* GetManager() const { return fManager; }
    qov::OsType GetKind() const { return fKind; }
    void SetKind(qov::OsType inKind) { fKind = inKind; }
    CPseudoResContainer* GetSubContainer() const { return fSub; }
    CPseudoResContainer* GetNext() const { return fNext; }
    void SetNext(CPseudoResContainer* inNext) { fNext = inNext; }
    bool IsReadOnly() const { return fReadOnly; }
    qov::sWORD GetFileID() const { return fFileID; }
    void SetSwapRoutine(ResSwapProc inProc) { fSwap = inProc; }

    // The swap routine every new container starts with (see SetDefaultSwapRoutine); without one
    // installed, no data is swapped and data in the foreign order is refused.
    static void SetDefaultSwapRoutine(ResSwapProc inProc);
    static ResSwapProc GetDefaultSwapRoutine();

protected:
    // The swap routine on data read (inConvert true), or true when nothing is to be converted.
    bool _SwapResource(bool inConvert, qov::OsType inType, qov::sLONG inSize, void* ioData);
    // The same for data about to be sent or written.
    bool _SwapResourceEnvoi(bool inConvert, qov::OsType inType, qov::sLONG inSize, void* ioData);
    void _SetSubContainer(CPseudoResContainer* inSub) { fSub = inSub; }

    qov::VFile* fFile = nullptr;              // retained
    CPseudoResManager* fManager = nullptr;
    qov::OsType fKind = 0;
    CPseudoResContainer* fSub = nullptr;      // owned: closed first when this one closes
    CPseudoResContainer* fNext = nullptr;     // the next (older) container of the chain
    bool fReadOnly;
    bool fLegacyFlags[4] = {false, false, false, false};   // the legacy file container's
    qov::sWORD fFileID = 0;
    ResSwapProc fSwap;
};
