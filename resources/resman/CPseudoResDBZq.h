// The structure's resource container: resources as records of the table "Resources" of a structure
// base, with the database stamp, deletions and opening markers kept for synchronisation.
#pragma once

/*
** STORAGE (table "Resources" of the structure base)
**
**   field 1 type (long)        four-character type; type 0 never names a resource
**   field 2 id (long)          resource id
**   field 3 data (blob)        the resource's bytes, may be null
**   field 4 little_endian      the stored bytes are in native order: true for every type but
**                              'MEPI' and 'PICT', whose data stays big-endian in memory too
**   field 5 stamp (long)       the database stamp given at the record's last change
**   field 6 options (long)     kept as read
**   field 7 name (string)
**   field 8 attributes         kept as read
**   field 9 modification_time
**
** Special records: (0, 0) holds the deletions (12-byte entries type, id, stamp, each word in native
** order; field 5 the oldest-deletion stamp), written at an orderly close and taken back at the next
** writable opening; (1, 1) holds the opening markers (at most 20 entries of 8 bytes, native order,
** oldest first). Records with field 4 false are read byte-swapped from big-endian.
** Extra properties of the structure base: "resman_stamp" (long, the database stamp saved at an
** orderly close and removed while the container is open for writing) and "resman_marker" (long8,
** the cache-file marker).
** Indexes: "TYPE only" (field 1), "stamp" (field 5) and the unique "TYPE and ID" (fields 1, 2).
*/

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/fundo/sync/VCriticalSection.h"
#include "platform/fundo/values/VValueSingle.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CResEntry.h"

class CDBZqBase;
class CDBZqBaseContext;
class CDBZqContext;
class CDBZqIndex;
class CDBZqRecord;
class CDBZqSelection;
class CDBZqTable;

// One stored deletion: the removal of all resources of a type is (0, type, stamp).
struct DeleteResourceSpec {
    qov::sLONG fType;
    qov::sLONG fID;
    qov::uLONG fStamp;
};

class CPseudoResDBZq : public CPseudoResContainer {
public:
    // The fields of the table "Resources".
    enum ResField : qov::sLONG {
        kFieldType = 1,
        kFieldID = 2,
        kFieldData = 3,
        kFieldLittleEndian = 4,
        kFieldStamp = 5,
        kFieldOptions = 6,
        kFieldName = 7,
        kFieldAttributes = 8,
        kFieldTime = 9
    };

    // What the internal record writer does with the data field.
    enum WriteDataMode { kWriteData = 0, kWriteNullData = 1, kKeepData = 2 };

    static constexpr size_t kMaxDeletions = 2000;
    static constexpr size_t kMaxMarkers = 20;

    // With a structure base (retained) the container works on it; without one it opens its file.
    CPseudoResDBZq(qov::VFile* inFile, bool inReadOnly, CPseudoResManager* inManager, CDBZqBase* inStructureBase,
                   bool inCacheFile);
    ~CPseudoResDBZq() override;

    // --- Container operations
    qov::sWORD AddResData(const void* inData, qov::sLONG inSize, qov::OsType inType, qov::sLONG inID,
                          const VResourceInfo* inInfo, qov::uLONG* outStamp, bool inFlag) override;
    qov::sWORD AddResHandle(Handle inData, qov::OsType inType, qov::sLONG inID, const VResourceInfo* inInfo,
                            bool inFlag) override;
    qov::sLONG GetResID(qov::OsType inType, const qov::VString& inName) override;
    qov::sWORD GetResName(qov::OsType inType, qov::sLONG inID, qov::VString& outName) override;
    qov::sWORD SetResName(qov::OsType inType, qov::sLONG inID, const qov::VString& inName) override;
    Handle GetResNameList(qov::OsType inType) override;
    std::unique_ptr<std::vector<qov::sLONG>> GetResIDList(qov::OsType inType) override;
    qov::sWORD GetResIDList(qov::OsType inType, std::vector<qov::sLONG>& ioIDs) override;
    qov::sWORD GetResIDListGreaterStamp(qov::OsType inType, qov::uLONG inStamp, std::vector<qov::sLONG>& ioIDs) override;
    std::unique_ptr<std::vector<qov::OsType>> GetTypeList() override;
    qov::sLONG GetResSize(qov::OsType inType, qov::sLONG inID) override;
    qov::OsType GetIndTyp(qov::sLONG inIndex) override;
    Handle GetRes(qov::OsType inType, qov::sLONG inID, qov::sWORD* outErr) override;
    qov::sWORD GetResBlob(qov::OsType inType, qov::sLONG inID, bool inCopy, qov::VBlob& outBlob,
                          bool* outNeedsSwap) override;
    Handle GetIndRes(qov::OsType inType, qov::sLONG inIndex) override;
    qov::sWORD ApplyToRes(qov::OsType inType, qov::sLONG inID, IPseudoResFunctor& inFunctor) override;
    qov::sWORD RemoveResource(qov::OsType inType, qov::sLONG inID) override;
    qov::sWORD RemoveResources(qov::OsType inType) override;
    bool WasPurgeable(Handle inData) override;
    qov::sLONG CompteTypes() override;
    Handle GetResConnect(qov::OsType inType, qov::sLONG inID) override;
    bool GetResInfo(Handle inData, qov::sLONG* outID, qov::OsType* outType) override;
    bool ReloadRes(Handle inData) override;
    Handle GetResList() override;
    qov::sWORD WriteResource(Handle inData) override;
    qov::sWORD WriteResourceData(qov::OsType inType, qov::sLONG inID, const void* inData, qov::sLONG inSize,
                                 qov::uLONG* outStamp) override;
    bool FindID(qov::OsType inType, qov::sLONG inID) override;
    qov::sLONG LibereRes(qov::sLONG inWanted, bool inUnused) override;
    void Close(bool inSave) override;
    bool FindRes(Handle inData) override;
    bool IsCrypted(Handle inData) override;
    qov::sWORD SetPurgeable(qov::OsType inType, qov::sLONG inID, bool inPurgeable) override;
    qov::sWORD GetIndResAttributes(qov::OsType inType, qov::sLONG inIndex, qov::sLONG* outAttributes) override;
    qov::sWORD GetResStamp(qov::OsType inType, qov::sLONG inID, qov::uLONG& outStamp) override;
    bool GetResModificationTime(qov::OsType inType, qov::sLONG inID, qov::VTime& outTime) override;
    qov::sLONG CountRes(qov::OsType inType) override;
    qov::sLONG CountRes() override;
    qov::sLONG UniqueID(qov::OsType inType, qov::sWORD* outErr) override;
    qov::sLONG UniqueID32(qov::OsType inType, qov::sWORD* outErr) override;
    bool RemoveAll() override;
    qov::uLONG GetDatabaseStamp() override { return fStamp; }
    bool ActionRes(Handle inData, qov::sLONG inAction) override;

    // --- Operations of the structure container (in this order after the base's)
    // 0, or -1 when the base, the table or the context cannot be had.
    virtual qov::sWORD Init(bool inJoinChain, bool inCreateIndexes, bool inOpenOption);
    virtual qov::sLONG UniqueID32_TwoTypes(qov::OsType inTypeA, qov::OsType inTypeB, qov::sWORD* outErr);
    // The server's variant: no notification (the user is not looked at).
    virtual qov::sWORD AddResDataNoNotify(void* inUser, const void* inData, qov::sLONG inSize, Handle inHandle,
                                          qov::OsType inType, qov::sLONG inID, const VResourceInfo* inInfo,
                                          qov::uLONG* outStamp, bool inFlag);

    // Creates the file as a new structure; true when the table and the context exist.
    bool Create(qov::OsType inCreator, qov::OsType inKind, bool inCreateIndexes, bool inOpenOption);
    // The custom file beside the structure (opened on first use; null when it is damaged).
    CPseudoCustResDbZq* OpenCustFile(qov::OsType inCreator, qov::OsType inKind);

    qov::sWORD GetIndResID(qov::OsType inType, qov::sLONG inIndex, qov::sLONG& outID);
    bool GetNewResAttrs(Handle inData, qov::sLONG& outAttributes);

    qov::sWORD WriteResourceDataAndGetInfoNoNotify(void* inUser, qov::OsType inType, qov::sLONG inID,
                                                   const void* inData, qov::sLONG inSize, qov::uLONG* outPreviousStamp,
                                                   qov::uLONG* outNewStamp, qov::VTime* outTime, qov::VString* outName);
    qov::sWORD WriteResourceDataAndGetInfo(qov::OsType inType, qov::sLONG inID, const void* inData, qov::sLONG inSize,
                                           qov::uLONG* outPreviousStamp, qov::uLONG* outNewStamp,
                                           VResourceInfo* outInfo);
    qov::sWORD SetResNameAndGetStampNoNotify(void* inUser, qov::OsType inType, qov::sLONG inID,
                                             const qov::VString& inName, qov::uLONG* outStamp);
    qov::sWORD SetResNameAndGetStamp(qov::OsType inType, qov::sLONG inID, const qov::VString& inName,
                                     qov::uLONG* outStamp);
    qov::sWORD RemoveResourceAndGetStampNoNotify(void* inUser, qov::OsType inType, qov::sLONG inID,
                                                 qov::uLONG* outStamp);
    qov::sWORD RemoveResourcesAndGetStampNoNotify(void* inUser, qov::OsType inType, qov::uLONG* outStamp);

    // --- Stamps and markers
    void UpdateCacheStamp(qov::uLONG inStamp) { fStamp = inStamp; }
    qov::sLONG8 ReadCacheFileMarker();
    void WriteCacheFileMarker(qov::sLONG8 inValue);
    // The opening markers, oldest first, and the deletions known (for the synchronisation).
    std::vector<qov::sLONG8> GetMarkers();
    std::vector<DeleteResourceSpec> GetDeletions();
    qov::uLONG GetOldestDeletionStamp();
    // Swaps a caller's buffer when its stored order differs from the in-memory order of the type:
    // the swap routine's answer, or 0 when nothing needed swapping.
    qov::sLONG SwapToNative(qov::OsType inType, void* ioData, qov::sLONG inSize, bool inLittleEndian);

    // --- Cache file
    qov::sWORD AddCachedResourceHandle(Handle inData, qov::OsType inType, qov::sLONG inID, const VResourceInfo* inInfo,
                                       qov::uLONG inStamp);
    qov::sWORD AddCachedResourceData(const void* inData, qov::sLONG inSize, qov::OsType inType, qov::sLONG inID,
                                     const VResourceInfo* inInfo, qov::uLONG inStamp);
    qov::sWORD AddCachedResourceNoData(qov::OsType inType, qov::sLONG inID, const VResourceInfo* inInfo,
                                       qov::uLONG inStamp);
    qov::sWORD NullifyCachedResourceData(qov::OsType inType, qov::sLONG inID, const qov::VTime& inTime,
                                         qov::uLONG inStamp);
    qov::sWORD WriteCachedResource(const void* inData, qov::sLONG inSize, qov::OsType inType, qov::sLONG inID,
                                   qov::uLONG inStamp, const qov::VTime& inTime, const qov::VString* inName);
    qov::sWORD SetCachedResourceName(qov::OsType inType, qov::sLONG inID, const qov::VString& inName,
                                     qov::uLONG inStamp);
    qov::sWORD RemoveCachedResource(qov::OsType inType, qov::sLONG inID, bool inDisposeData);
    qov::sWORD RemoveCachedResources(qov::OsType inType, bool inDisposeData);

    // --- Duplicates: each extra record of a (type, id) is listed; unless read-only it is renumbered
    // (types of the set) or deleted, and the indexes are made again.
    void CheckDuplicateResources(const std::set<qov::OsType>& inRenumbered,
                                 std::vector<std::pair<qov::OsType, qov::sLONG>>& outDuplicates);

    // The engine objects (for the custom container and the tools).
    CDBZqBase* GetStructureBase() const { return fBase; }
    CDBZqTable* GetTable() const { return fTable; }
    CDBZqBaseContext* GetBaseContext() const { return fContext; }
    bool IsCacheFile() const { return fCacheFile; }
    bool HasTypeAndIDIndex() const { return fIndex != nullptr; }

    // Whether data of the type is kept big-endian in memory ('MEPI' and 'PICT').
    static bool IsBigEndianType(qov::OsType inType);

protected:
    // Opens the base and what the container needs of it (steps 1 to 4 of the initialisation).
    qov::sWORD _OpenStore(bool inCreateIndexes, bool inOpenOption);
    void _CreateIndexes();
    void _DropCaches(qov::OsType inType, bool inTypes);

private:
    // A long or boolean field of a record (0 or false when null).
    static qov::sLONG _FieldLong(CDBZqRecord* inRecord, qov::sLONG inField);
    static bool _FieldBool(CDBZqRecord* inRecord, qov::sLONG inField);

    // Records.
    qov::sLONG8 _FindRecord(qov::OsType inType, qov::sLONG inID);
    CDBZqRecord* _LoadRecord(qov::OsType inType, qov::sLONG inID, bool inForWrite);
    CDBZqSelection* _SelectType(qov::OsType inType);
    CDBZqSelection* _Select(const std::vector<std::tuple<qov::sLONG, qov::sLONG, const qov::VValueSingle*>>& inTerms,
                            const std::vector<qov::sLONG>& inConjunctions);
    bool _Save(CDBZqRecord* inRecord);
    qov::sWORD _WriteRecord(qov::OsType inType, qov::sLONG inID, WriteDataMode inMode, const void* inData,
                            qov::sLONG inSize, const VResourceInfo* inInfo, qov::uLONG inStamp);
    Handle _LoadIntoMap(CDBZqRecord* inRecord, qov::OsType inType, qov::sLONG inID, qov::sWORD& outErr);
    void _UpdateMapWithHandle(qov::OsType inType, qov::sLONG inID, Handle inData);
    void _UpdateMapWithData(qov::OsType inType, qov::sLONG inID, const void* inData, qov::sLONG inSize);
    void _DisposeEntry(qov::OsType inType, qov::sLONG inID);
    std::map<CMapKeyRes, std::unique_ptr<CResEntry>>::iterator _FindEntry(Handle inData);
    qov::sWORD _BlobOfRecord(CDBZqRecord* inRecord, const qov::VBlob*& outBlob);
    qov::sWORD _FillIDs(CDBZqSelection* inSelection, std::vector<qov::sLONG>& ioIDs);

    // Stamps, deletions and markers.
    void _ReadStamp();
    void _TakeDeletions();
    void _WriteDeletions();
    void _ReadMarkers();
    void _UpdateMarkers();
    void _RegisterDeletion(qov::sLONG inType, qov::sLONG inID, qov::uLONG inStamp);
    bool _ReadMarkerList(CDBZqRecord* inRecord);

    CDBZqBase* fBase = nullptr;        // the structure base, retained
    CDBZqBase* fOwnedBase = nullptr;   // the base this container opened or created, closed at the end
    CDBZqTable* fTable = nullptr;
    CDBZqIndex* fIndex = nullptr;      // "TYPE and ID", null when the engine did not build it
    bool fCacheFile;
    CDBZqContext* fDBContext = nullptr;
    CDBZqBaseContext* fContext = nullptr;
    qov::VCriticalSection fLock;
    std::map<CMapKeyRes, std::unique_ptr<CResEntry>> fMap;
    qov::uLONG fStamp = 0;
    bool fStampLost = false;
    std::unique_ptr<std::vector<qov::OsType>> fTypes;   // cached by GetIndTyp
    std::unique_ptr<std::vector<qov::sLONG>> fIDs;      // cached by GetIndResID for fIDsType
    qov::OsType fIDsType = 0;
    std::deque<DeleteResourceSpec> fDeletions;
    qov::uLONG fOldestDeletionStamp = 0;
    std::vector<qov::sLONG8> fMarkers;
    std::map<qov::OsType, std::set<qov::sLONG>> fReserved;   // ids given by UniqueID32, not stored yet
};
