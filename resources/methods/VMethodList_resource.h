// The project method list of a database: lookups by name and id, edits under the design lock,
// conversion from the older layout and the byte swap of the stored list.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "resources/methods/MethodListFormat.h"

class CPseudoResContainer;
class IMethodListDatabase;
class VMethodInfo_resource;
class VResourceChain;
class VZqTokens;

// The comparison of the name index: the names at two 0-based positions of the list's handle.
class ProcNameLess {
public:
    ProcNameLess(Handle inList, bool inLike) : fList(inList), fLike(inLike) {}
    bool operator()(qov::sLONG inLeft, qov::sLONG inRight);
    // A record's name against a searched name (the searched name is the right side).
    bool operator()(qov::sLONG inLeft, const qov::VString& inRight);

private:
    void _Name(qov::sLONG inPosition, qov::VString& outName) const;
    Handle fList;
    bool fLike;
    qov::VString fLeft, fRight;
};

class VMethodList_resource : public qov::VObject {
public:
    // The list of the database's 'TPZq' resource (null when there is none or it is not a list).
    static VMethodList_resource* LoadProjectMethodList(IMethodListDatabase* inDatabase, qov::sLONG inResID);
    // The internal dialog database's list: the older layout taken from the application's
    // resource chain and converted; an empty list without the resource; null when the copy or the
    // conversion fails. Not editable, without container.
    static VMethodList_resource* LoadDialZqProjectMethodList(IMethodListDatabase* inDatabase, VResourceChain* inChain,
                                                             qov::sLONG inResID);
    // The empty list of a new structure: 84 bytes, marker -1, count 0.
    static Handle CreateNewMethodListResourceHandle();
    // Converts a list of the older layout in place (the flag is not read); the memory error.
    static qov::sWORD ConvertTabProcV6Resource(Handle ioList, qov::sLONG inVersion, bool inFlag);
    // Swaps the stored list between big-endian and native order; inFromForeign: the data arrives
    // in the foreign order (the count is read after its swap).
    static void ByteSwapResource(void* ioData, qov::sLONG inSize, bool inFromForeign);
    // Whether a handle holds a list: marker -1 and room for its count.
    static bool IsValidList(Handle inList);

    // Without a container the list owns the handle and frees it.
    VMethodList_resource(IMethodListDatabase* inDatabase, CPseudoResContainer* inContainer, Handle inList,
                         qov::uLONG inStamp, qov::sLONG inResID, bool inEditable);
    ~VMethodList_resource() override;
    VMethodList_resource(const VMethodList_resource&) = delete;
    VMethodList_resource& operator=(const VMethodList_resource&) = delete;

    // --- Lookups (no design lock)
    qov::sLONG GetCount() const;
    VMethodInfo_resource* RetainMethodInfo(qov::sLONG inID);
    VMethodInfo_resource* RetainMethodInfo(const qov::VString& inName);
    VMethodInfo_resource* RetainNthMethodInfo(qov::sLONG inPosition);
    qov::sLONG GetMethodIDFromName(const qov::VString& inName);
    bool GetMethodName(qov::sLONG inID, qov::VString& outName);
    // The 1-based position of a name or an id, 0 when none ("@" in a searched name is a character).
    qov::sLONG FindByName(const qov::VString& inName);
    qov::sLONG FindByID(qov::sLONG inID);
    VMethodInfo_resource* RetainExportedMethodInfo(qov::sLONG& ioPosition);
    bool HasAtLeastOneExportedMethod();
    void GetCompilerMethods(std::vector<qov::sLONG>& ioIDs);
    void GetRemoteMethods(std::vector<qov::sLONG>& ioIDs);
    void GetRESTMethods(qov::sLONG inTable, std::vector<VMethodInfo_resource*>& ioInfos);
    qov::sWORD GetMethodSizeByIndex(qov::sLONG inPosition, qov::sLONG& outSize);
    // The token list of a method (null with status -5 when its tokens cannot be read).
    VZqTokens* LoadTokens(const VMethodInfo_resource* inInfo, qov::sWORD* outStatus = nullptr);

    // --- Edits (under the design lock; true when the list changed and was written)
    bool SetMethodName(qov::sLONG inID, const qov::VString& inName, qov::IRefCountable* inLock);
    bool AddMethodWithLegacyInfo(qov::sLONG inID, const procrec& inRecord, qov::IRefCountable* inLock);
    bool SetMethodLegacyInfo(qov::sLONG inID, const procrec& inRecord, qov::IRefCountable* inLock);
    // Removes the first method with the id.
    bool Remove(qov::sLONG inID, qov::IRefCountable* inLock);
    // Removes the method at a 1-based position: where ids are duplicated, the one meant.
    bool RemoveNth(qov::sLONG inPosition, qov::IRefCountable* inLock);
    qov::sLONG UpdateTrashedBits();
    qov::sLONG ClearRESTForTable(qov::sLONG inTable);
    bool RepairEmptyMethod(qov::sLONG inPosition);
    bool RepairMethod(qov::sLONG inPosition, qov::sLONG& outNewID);
    // Reloads the list when its stamp moved; true when it did.
    bool Reload();

    IMethodListDatabase* GetDatabase() const { return fDatabase; }
    CPseudoResContainer* GetContainer() const { return fContainer; }
    Handle GetHandle() const { return fList; }
    qov::sLONG GetResourceID() const { return fResID; }
    bool IsEditable() const { return fEditable; }
    // A copy of the record at a 1-based position (false outside 1..count).
    bool GetRecord(qov::sLONG inPosition, procrec& outRecord) const;

private:
    qov::IRefCountable* _BeginEdition(qov::IRefCountable* inLock);
    // The design lock and the method of the id: null (and no lock) when either cannot be had.
    procrec* _BeginEditionOf(qov::sLONG inID, qov::IRefCountable* inLock, qov::IRefCountable*& outLock);
    // Writes the list when asked (the write error is kept in erreure) and lets the lock go; false
    // when the write failed.
    bool _EndEdition(qov::IRefCountable* inLock, bool inWrite);
    bool _RemoveAt(qov::sLONG inPosition, qov::IRefCountable* inLock);
    procrec* _Record(qov::sLONG inPosition) const;   // 1-based, null outside the list
    void _SetCount(qov::sLONG inCount);
    void _ClearIndexes();
    void _BuildIndexByName();
    void _BuildIndexByID();
    VMethodInfo_resource* _RetainAt(qov::sLONG inPosition);
    // The 'CCZq' resource's name is dropped when the method's name changes.
    void _ClearTokensName(qov::sLONG inID);
    // A one-line token list telling that the method was repaired, packed as the database stores it.
    bool _RepairTokens(std::vector<uint8_t>& outPacked);

    IMethodListDatabase* fDatabase;
    bool fEditable;
    CPseudoResContainer* fContainer;
    Handle fList;
    qov::sLONG fResID;
    qov::uLONG fStamp;
    qov::sLONG fIndexDialect = -1;
    // The indexes are caches rebuilt by whichever process looks up first: preemptive processes
    // read them too, so they are built and read under this lock, as the handle is changed.
    std::recursive_mutex fLock;
    std::vector<qov::sLONG> fNameIndex;           // 0-based positions sorted by name
    std::map<qov::sLONG, qov::sLONG> fIDIndex;    // id to 1-based position, the first wins
};
