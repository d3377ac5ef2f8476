// The custom resource file beside a structure (extension "ZqA"): a structure container whose file
// may not exist yet; reads answer neutral values until the first write creates it.
#pragma once

#include "resources/resman/CPseudoResDBZq.h"

class CPseudoCustResDbZq : public CPseudoResDBZq {
public:
    // inFirstCode is not kept: the creator is always 'BASA'.
    CPseudoCustResDbZq(qov::VFile* inFile, bool inReadOnly, qov::OsType inFirstCode, qov::OsType inFileType,
                       CPseudoResManager* inManager);

    qov::sWORD Init(bool inJoinChain, bool inCreateIndexes, bool inOpenOption) override;
    // Makes the file when it is missing and the container writable; whether there is a base now.
    virtual bool CreateOnWrite();
    virtual bool FileExists();

    qov::OsType CacheFileKind() override { return qov::FourCC("BASA"); }
    qov::OsType GetFileType() const { return fFileType; }

    // Writes create the file first.
    qov::sWORD AddResHandle(Handle inData, qov::OsType inType, qov::sLONG inID, const VResourceInfo* inInfo,
                            bool inFlag) override;
    qov::sWORD AddResData(const void* inData, qov::sLONG inSize, qov::OsType inType, qov::sLONG inID,
                          const VResourceInfo* inInfo, qov::uLONG* outStamp, bool inFlag) override;
    qov::sWORD AddResDataNoNotify(void* inUser, const void* inData, qov::sLONG inSize, Handle inHandle,
                                  qov::OsType inType, qov::sLONG inID, const VResourceInfo* inInfo,
                                  qov::uLONG* outStamp, bool inFlag) override;
    qov::sWORD WriteResource(Handle inData) override;
    qov::sWORD WriteResourceData(qov::OsType inType, qov::sLONG inID, const void* inData, qov::sLONG inSize,
                                 qov::uLONG* outStamp) override;

    // Reads: neutral answers without a file.
    qov::sWORD GetResName(qov::OsType inType, qov::sLONG inID, qov::VString& outName) override;
    qov::sWORD SetResName(qov::OsType inType, qov::sLONG inID, const qov::VString& inName) override;
    Handle GetResNameList(qov::OsType inType) override;
    std::unique_ptr<std::vector<qov::sLONG>> GetResIDList(qov::OsType inType) override;
    qov::sWORD GetResIDList(qov::OsType inType, std::vector<qov::sLONG>& ioIDs) override;
    std::unique_ptr<std::vector<qov::OsType>> GetTypeList() override;
    Handle GetResList() override;
    qov::sLONG GetResSize(qov::OsType inType, qov::sLONG inID) override;
    qov::sWORD ApplyToRes(qov::OsType inType, qov::sLONG inID, IPseudoResFunctor& inFunctor) override;
    qov::OsType GetIndTyp(qov::sLONG inIndex) override;
    Handle GetRes(qov::OsType inType, qov::sLONG inID, qov::sWORD* outErr) override;
    qov::sWORD GetResBlob(qov::OsType inType, qov::sLONG inID, bool inCopy, qov::VBlob& outBlob,
                          bool* outNeedsSwap) override;
    Handle GetIndRes(qov::OsType inType, qov::sLONG inIndex) override;
    Handle GetResConnect(qov::OsType inType, qov::sLONG inID) override;
    qov::sWORD RemoveResource(qov::OsType inType, qov::sLONG inID) override;
    bool WasPurgeable(Handle inData) override;
    bool GetResInfo(Handle inData, qov::sLONG* outID, qov::OsType* outType) override;
    bool ReloadRes(Handle inData) override;
    bool FindID(qov::OsType inType, qov::sLONG inID) override;
    bool FindRes(Handle inData) override;
    bool IsCrypted(Handle inData) override;
    bool ActionRes(Handle inData, qov::sLONG inAction) override;
    bool GetResModificationTime(qov::OsType inType, qov::sLONG inID, qov::VTime& outTime) override;
    qov::sLONG CompteTypes() override;
    qov::sLONG CountRes() override;
    qov::sLONG CountRes(qov::OsType inType) override;
    qov::sWORD GetIndResAttributes(qov::OsType inType, qov::sLONG inIndex, qov::sLONG* outAttributes) override;
    qov::sWORD GetResStamp(qov::OsType inType, qov::sLONG inID, qov::uLONG& outStamp) override;
    qov::sLONG UniqueID(qov::OsType inType, qov::sWORD* outErr) override;
    qov::sLONG UniqueID32(qov::OsType inType, qov::sWORD* outErr) override;

private:
    qov::OsType fFileType;
};
