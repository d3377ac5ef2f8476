// Design locks of a database: an editor takes a lock on the design objects it edits (a method, a
// form, their comments and lists, the settings ...) from its database's manager, granted all at
// once or not at all, and releases it by releasing the lock object.
#pragma once

/*
** LOCK REQUESTS
**
** A lock request is a value bag:
**   "object"       element, one or more: "object_kind" (text) and "object_id" (32-bit; 0 or
**                  absent: every object of the kind)
**   "object_name"  text shown to the user, when a name was given
**   "locker"       element, exactly one: "userZq_name", "user_name", "host_name", "task_name",
**                  "task_id" (32-bit)
**
** The path of an object is its kind and "/", then, for an id other than 0, the id in decimal and
** "/" ("form/12/", "compiler/"). Two objects conflict when one path begins with the other: a
** whole kind conflicts with each of its objects, form 1 does not conflict with form 12.
**
** Through a server (request 86 acquire or test, 87 relinquish), in the connection's byte order:
**   86 body   u8 1 acquire / 0 test, the request bag in the value bag stream form
**   86 reply  s32 status (0 granted, -1 held, other: refused), the lock id (16 bytes), when the
**             status is -1 the holder's locker bag (stream form), s32 server message number
**   87 body   the lock id (16 bytes)
**   87 reply  s32 status, 0 when released
** The server takes the holder's identity from the client's session, never from the "locker" of the
** request.
*/

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundo/bags/VPackedDictionary.h"
#include "app/dialogs/VZqDialog.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/sync/VCriticalSection.h"
#include "platform/fundo/values/VUUID.h"

namespace qov {
class VValueBag;
}
class VZqDatabase;
class VZqUserLockManager;

// Keys of a lock request, of its objects and of its locker.
namespace LockInfoBagKey {
inline const qov::StPackedDictionaryKey object("object");
inline const qov::StPackedDictionaryKey object_kind("object_kind");
inline const qov::StPackedDictionaryKey object_id("object_id");
inline const qov::StPackedDictionaryKey object_name("object_name");
inline const qov::StPackedDictionaryKey locker("locker");
}  // namespace LockInfoBagKey
namespace LockerBagKey {
inline const qov::StPackedDictionaryKey userZq_name("userZq_name");
inline const qov::StPackedDictionaryKey user_name("user_name");
inline const qov::StPackedDictionaryKey host_name("host_name");
inline const qov::StPackedDictionaryKey task_name("task_name");
inline const qov::StPackedDictionaryKey task_id("task_id");
}  // namespace LockerBagKey

// The client/server requests of design locks.
constexpr int16_t kZqRequestAcquireUserLock = 86;
constexpr int16_t kZqRequestRelinquishUserLock = 87;

// Orders lock ids by their bytes.
struct VZqUUIDLess {
    bool operator()(const qov::VUUID& inA, const qov::VUUID& inB) const;
};
bool VZqSameUUID(const qov::VUUID& inA, const qov::VUUID& inB);
using VZqUUIDSet = std::set<qov::VUUID, VZqUUIDLess>;

// A lock held by an editor; the last release relinquishes it.
class VZqUserLock : public qov::VObject, public qov::IRefCountable {
public:
    // Object kinds.
    static constexpr const char* kMethod = "method";
    static constexpr const char* kMethodList = "method_list";
    static constexpr const char* kMethodComment = "method_comment";
    static constexpr const char* kDatabaseSettings = "database_settings";
    static constexpr const char* kDatabaseMethodList = "database_method_list";
    static constexpr const char* kForm = "form";
    static constexpr const char* kFormList = "form_list";
    static constexpr const char* kFormComment = "form_comment";
    static constexpr const char* kCompiler = "compiler";
    static constexpr const char* kEnumerations = "enumerations";
    static constexpr const char* kFilters = "filters";
    static constexpr const char* kStyleSheets = "style_sheets";
    static constexpr const char* kMenu = "menu";
    static constexpr const char* kGroupComment = "group_comment";
    static constexpr const char* kTableComment = "table_comment";
    static constexpr const char* kFieldComment = "field_comment";
    static constexpr const char* kUsersGroups = "users_groups";
    static constexpr const char* kTips = "tips";
    static constexpr const char* kPictureLib = "picture_lib";
    static constexpr const char* kPicture = "picture";
    static constexpr const char* kGroupManager = "group_manager";

    // An object and its id (0: the whole kind).
    struct Object {
        std::string fKind;
        int32_t fID;
    };

    VZqUserLock(VZqUserLockManager* inManager, qov::VValueBag* inRequest, const qov::VUUID& inID);

    // True when one of the lock's objects is of that kind with that id, or with id 0.
    bool IsAcquired(const char* inKind, int32_t inID) const;
    const qov::VUUID& GetID() const { return fID; }
    const qov::VValueBag* GetRequest() const { return fRequest; }

protected:
    ~VZqUserLock() override;

private:
    qov::VUUID fID;
    VZqUserLockManager* fManager;   // retained: a lock may outlive its database
    qov::VValueBag* fRequest;       // retained
};

// Options of the acquire operations (bits).
enum : uint32_t {
    kZqUserLock_ShowDialog = 1,   // tell the user who holds the object
    kZqUserLock_Wait = 2,         // wait until the object is free
};

class VZqUserLockManager : public qov::VObject, public qov::IRefCountable {
public:
    // A proxy that asks the server for a remote database, else a manager of local locks.
    static VZqUserLockManager* Create(VZqDatabase* inDatabase);
    // The manager of the application's open database, or, without one, the process's own.
    static VZqUserLockManager* GetDefault();

    // The acquire operations: a retained lock, or null when the object is held (after the wait
    // or the dialog that the options ask for). inLock is a lock the caller holds already: when it
    // covers the object, it is given back retained.
    VZqUserLock* AcquireOneObject(const char* inKind, int32_t inID, VZqUserLock* inLock, const char* inMessageKey,
                                  const char* inExplainKey, const qov::VString& inObjectName, uint32_t inOptions,
                                  void* inWindow);
    // One lock over every object; null for an empty list.
    VZqUserLock* AcquireMultipleObjects(const char* inMessageKey, const char* inExplainKey,
                                        const qov::VString& inObjectName, uint32_t inOptions, void* inWindow,
                                        const std::vector<VZqUserLock::Object>& inObjects);
    // The acquisition loop over a prepared request (its "locker" and "object_name" are set here).
    VZqUserLock* AcquireObjectsInBagWithOptions(qov::VValueBag* ioRequest, const char* inMessageKey,
                                                const char* inExplainKey, const qov::VString& inObjectName,
                                                uint32_t inOptions, void* inWindow);

    VZqUserLock* AcquireMethod(int32_t inID, VZqUserLock* inLock, const char* inExplainKey,
                               const qov::VString& inWindowTitle, uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquireProjectMethodList(int32_t inID, VZqUserLock* inLock, uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquireMethodComment(int32_t inID, const qov::VString& inName, VZqUserLock* inLock,
                                      uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquireDatabaseSettings(uint32_t inOptions, void* inWindow, VZqUserLock* inLock);
    VZqUserLock* AcquireDatabaseMethodList(VZqUserLock* inLock, uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquireForm(int32_t inID, const qov::VString& inName, VZqUserLock* inLock, const char* inExplainKey,
                             uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquireFormList(int32_t inID, VZqUserLock* inLock, uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquireFormComment(int32_t inID, const qov::VString& inName, VZqUserLock* inLock,
                                    uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquireCompiler(VZqUserLock* inLock, uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquireEnumerations(VZqUserLock* inLock, uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquireFilters(VZqUserLock* inLock, uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquireStyleSheets(VZqUserLock* inLock, uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquireMenu(VZqUserLock* inLock, uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquireGroupComment(int32_t inID, const qov::VString& inName, VZqUserLock* inLock,
                                     uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquireUsersGroups(VZqUserLock* inLock, uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquireTips(VZqUserLock* inLock, uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquirePictureLibrary(VZqUserLock* inLock, uint32_t inOptions, void* inWindow);
    VZqUserLock* AcquirePicture(int32_t inID, const qov::VString& inName, VZqUserLock* inLock, uint32_t inOptions,
                                void* inWindow);
    VZqUserLock* AcquireGroupManager(VZqUserLock* inLock, uint32_t inOptions, void* inWindow);

    // Whether someone holds the object (or a conflicting one).
    bool IsLocked(const VZqUserLock::Object& inObject);
    // Relinquishes every id (the server, for a client that goes away).
    void Relinquish(const VZqUUIDSet& inIDs);
    // Releases the caller's reference to a lock and clears it.
    using qov::IRefCountable::Release;
    static void Release(VZqUserLock*& ioLock);

    // The current process's locker bag (a new bag).
    static qov::VValueBag* CreateLockerBag();
    // The name of the database user of the current process ("userZq_name"), given by the
    // application; empty until it is set.
    static void SetCurrentUserNameSource(std::function<qov::VString()> inSource);

    // --- What a manager does. Acquire and test: true when granted (or free); on a conflict the
    // holder's locker bag (a new bag) and the conflicting lock's id. The acquired id is a single
    // lock's id, or a group's id for several objects.
    virtual bool DoAcquire(const qov::VValueBag& inRequest, qov::VValueBag** outHolder, qov::VUUID& outID) = 0;
    virtual bool DoRelinquish(const qov::VUUID& inID) = 0;
    virtual bool DoCanAcquire(const qov::VValueBag& inRequest, qov::VValueBag** outHolder, qov::VUUID& outID) = 0;

    VZqDatabase* GetDatabase() const { return fDatabase; }

protected:
    explicit VZqUserLockManager(VZqDatabase* inDatabase) : fDatabase(inDatabase) {}
    ~VZqUserLockManager() override = default;

private:
    VZqDatabase* fDatabase;   // not retained: the database owns its manager
};

// The dialog "alreadyedit" that tells who holds the object: "mess0" the message (its placeholders
// filled from the request, then from the holder), "mess1" the explanation, and, when asked, the
// "bRetry" button that makes the acquisition try again.
class VZqUserLockDelegate : public qov::VObject, public IZqDialogDelegate {
public:
    // Shows the dialog over the window; null (nothing shown) when it cannot be made.
    static VZqUserLockDelegate* CreateAndShow(qov::VValueBag* inRequest, const qov::VValueBag* inHolder,
                                              const char* inMessageKey, const char* inExplainKey,
                                              qov::VWindow* inParent, bool inShowRetry);
    ~VZqUserLockDelegate() override;
    VZqUserLockDelegate(const VZqUserLockDelegate&) = delete;
    VZqUserLockDelegate& operator=(const VZqUserLockDelegate&) = delete;

    VZqDialog* GetDialog() const { return fDialog; }
    bool WantsRetry() const { return fRetry; }

    void DoDialogDestroyed(VZqDialog*) override {}
    void DoDialogValidated(VZqDialog*) override {}
    void DoUserAction(VZqDialog* inDialog, const qov::VString& inObject, const qov::VString& inAction) override;

private:
    explicit VZqUserLockDelegate(qov::VValueBag* inRequest);

    qov::VValueBag* fRequest;    // retained
    VZqDialog* fDialog = nullptr;
    bool fRetry = false;
};

// What the local manager keeps of one lock.
class VZqUserLockInfo : public qov::VObject {
public:
    VZqUserLockInfo(std::string inPath, qov::VValueBag* inObject, qov::VValueBag* inLocker);
    ~VZqUserLockInfo() override;
    VZqUserLockInfo(const VZqUserLockInfo&) = delete;
    VZqUserLockInfo& operator=(const VZqUserLockInfo&) = delete;

    const std::string& GetPath() const { return fPath; }
    const qov::VValueBag* GetLocker() const { return fLocker; }

private:
    std::string fPath;
    qov::VValueBag* fObject;   // retained
    qov::VValueBag* fLocker;   // retained
};

// The locks of a stand-alone application or of a server.
class VZqUserLockManager_local : public VZqUserLockManager {
public:
    explicit VZqUserLockManager_local(VZqDatabase* inDatabase) : VZqUserLockManager(inDatabase) {}

    bool DoAcquire(const qov::VValueBag& inRequest, qov::VValueBag** outHolder, qov::VUUID& outID) override;
    bool DoRelinquish(const qov::VUUID& inID) override;
    bool DoCanAcquire(const qov::VValueBag& inRequest, qov::VValueBag** outHolder, qov::VUUID& outID) override;

    // The path of an object element ("form/12/").
    static std::string MakeLockPath(const qov::VValueBag& inObject);

protected:
    ~VZqUserLockManager_local() override;

private:
    bool _Acquire(const qov::VValueBag& inRequest, bool inTestOnly, qov::VValueBag** outHolder, qov::VUUID& outID);

    qov::VCriticalSection fLock;
    std::map<qov::VUUID, VZqUserLockInfo*, VZqUUIDLess> fLocks;            // owned
    std::map<qov::VUUID, std::vector<qov::VUUID>, VZqUUIDLess> fGroups;    // group id -> its locks
};

// The locks of a remote database, asked of the server.
class VZqUserLockManager_proxy : public VZqUserLockManager {
public:
    explicit VZqUserLockManager_proxy(VZqDatabase* inDatabase) : VZqUserLockManager(inDatabase) {}

    bool DoAcquire(const qov::VValueBag& inRequest, qov::VValueBag** outHolder, qov::VUUID& outID) override;
    bool DoRelinquish(const qov::VUUID& inID) override;
    bool DoCanAcquire(const qov::VValueBag& inRequest, qov::VValueBag** outHolder, qov::VUUID& outID) override;

private:
    bool _Ask(const qov::VValueBag& inRequest, bool inAcquire, qov::VValueBag** outHolder, qov::VUUID& outID);
};
