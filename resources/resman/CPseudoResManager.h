// The chain of resource containers of one database (or of the application), its searches, and
// the registry of every container by file id.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/sync/VCriticalSection.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/Forward.h"
#include "resources/resman/ResTypes.h"

class CDBZqBase;

namespace qov {
class VFile;
class VString;
class VTime;
class VUUID;
}  // namespace qov

// A client/server container (its server file id keys the manager's map of remote files).
class CPseudoResClientServer;

class CPseudoResManager : public qov::VObject {
public:
    CPseudoResManager();
    // Frees the lists and the map; the containers are not closed.
    ~CPseudoResManager() override;
    CPseudoResManager(const CPseudoResManager&) = delete;
    CPseudoResManager& operator=(const CPseudoResManager&) = delete;

    // The application's manager (g_resManager), made at the program's start.
    static void InitManager();
    static void DeinitManager();

    // --- Registry of file ids (slot n - 1 holds file id n; freed slots are reused)
    static qov::sWORD RegisterResContainer(CPseudoResContainer* inContainer);
    static void UnregisterResContainer(CPseudoResContainer* inContainer);
    static CPseudoResContainer* FindFileByID(qov::sWORD inFileID);

    // --- The chain
    void AddResFile(CPseudoResContainer* inContainer);   // becomes head and current
    void SetCurFile(CPseudoResContainer* inContainer);    // only a container of the chain
    CPseudoResContainer* GetCurFile();
    CPseudoResContainer* GetFirstFile();                  // the head of the chain, null when empty
    void RemoveFile(CPseudoResContainer* inContainer);
    void SetDBResFalse(CPseudoResContainer* inContainer);   // the database's own container ('BAS5')
    CPseudoResContainer* GetDBRes();
    void ResFileCreated(CPseudoResContainer* inContainer);
    void ResFileClosed(CPseudoResContainer* inContainer);
    void RegisterRemoteFile(qov::sWORD inServerFileID, CPseudoResClientServer* inContainer);
    void UnregisterRemoteFile(qov::sWORD inServerFileID);
    CPseudoResClientServer* FindRemoteFileByServerFileID(qov::sWORD inServerFileID);

    // --- Opening containers
    // A legacy resource file, and a file held by the server: their containers do not exist in
    // this build; the answers say so (null, error -1).
    CPseudoResContainer* OpenLegacyFile(qov::VFile* inFile, qov::sWORD* outErr);
    qov::sWORD OpenFileOnServer(qov::VFile* inFile, const qov::VUUID& inID, CPseudoResContainer** outContainer);
    // The structure container of a structure file (or of the given base's structure base), at
    // the head of the chain and current; null on failure.
    CPseudoResDBZq* OpenDBZq(qov::VFile* inFile, CDBZqBase* inBase, bool inReadOnly);

    // --- Searches from the current container towards older ones
    qov::sLONG GetResID(qov::OsType inType, const qov::VString& inName);
    qov::sWORD GetResName(qov::OsType inType, qov::sLONG inID, qov::VString& outName);
    qov::sWORD SetResName(qov::OsType inType, qov::sLONG inID, const qov::VString& inName);
    qov::sLONG GetResSize(qov::OsType inType, qov::sLONG inID);
    Handle GetRes(qov::OsType inType, qov::sLONG inID, qov::sWORD* outErr = nullptr);
    qov::sWORD ApplyToRes(qov::OsType inType, qov::sLONG inID, IPseudoResFunctor& inFunctor);
    CPseudoResContainer* FindID(qov::OsType inType, qov::sLONG inID);
    Handle GetResConnect(qov::OsType inType, qov::sLONG inID);

    // --- The owner of a resource
    qov::sWORD RemoveResource(qov::OsType inType, qov::sLONG inID);
    qov::sWORD GetResStamp(qov::OsType inType, qov::sLONG inID, qov::uLONG& outStamp);
    bool GetResModificationTime(qov::OsType inType, qov::sLONG inID, qov::VTime& outTime);

    // --- The current container
    qov::sWORD AddRes(Handle inData, qov::OsType inType, qov::sLONG inID, bool inFlag);
    std::unique_ptr<std::vector<qov::sLONG>> GetResIDList(qov::OsType inType);
    qov::sLONG CountRes(qov::OsType inType);

    // --- Loaded handles
    CPseudoResContainer* FindRes(Handle inData);
    CPseudoResContainer* HomeRes(Handle inData) { return FindRes(inData); }
    qov::sWORD WriteResource(Handle inData);
    bool HLockRes(Handle inData) { return _ActionOnOwner(inData, kResActionLock); }
    bool HUnlockRes(Handle inData) { return _ActionOnOwner(inData, kResActionUnlock); }
    bool HPurgeRes(Handle inData) { return _ActionOnOwner(inData, kResActionPurgeable); }
    bool HUnpurgeRes(Handle inData) { return _ActionOnOwner(inData, kResActionNotPurgeable); }
    bool DetachRes(Handle inData) { return _ActionOnOwner(inData, kResActionDetach); }
    bool ReloadRes(Handle inData);
    bool GetResInfo(Handle inData, qov::sLONG* outID, qov::OsType* outType);

private:
    bool _ActionOnOwner(Handle inData, qov::sLONG inAction);
    bool _InChain(CPseudoResContainer* inContainer) const;

    qov::VCriticalSection fLock;
    CPseudoResContainer* fCurrent = nullptr;
    CPseudoResContainer* fHead = nullptr;
    CPseudoResContainer* fDBRes = nullptr;
    std::vector<CPseudoResContainer*> fAll;   // every container made with this manager, in creation order
    std::map<qov::sWORD, CPseudoResClientServer*> fRemoteFiles;
};

// The application's manager; null before InitManager.
extern CPseudoResManager* g_resManager;
