// The users, groups, access granters and SQL schema rights of one database, kept in its structure.
#pragma once

/*
** STORED FORM OF USERS AND GROUPS
**
** Four resources of type 'PAZq' in the structure's resource container, one per store; the id is
** the store's number (ESecurityManagerResource). Each holds one value bag in the bag stream form
** (VValueBag.h); a resource of size 0 is a store that was made but never filled.
**
**   id  store                            top-level keys of its bag
**   0   users and groups of the structure "version" (long, 2 now; absent in the oldest form),
**                                         "user" and "user_group" (element lists)
**   1   users and groups of the data file "user", "user_group"
**   2   access granters                   "access_granter" (element list)
**   3   SQL schema rights                 "schema_granter" (element list)
**
** Elements, in insertion order; a missing long reads 0, a missing text empty:
**   user            "id", "name", "password", "startup_method", "default_owner", "use_count",
**                   "last_use_time" (time of the last counted login)
**   user_group      "id", "name", "owner", "member" (element list of bags holding only "id")
**   access_granter  "id", "name", "group_id"
**   schema_granter  "id", "name", "ro_group", "rw_group", "all_group" (a missing group is NOBODY)
** Keys this code does not know are kept through a load and a save. A resource that cannot be read
** is left as it is: the store is made empty in memory for the session and never written over.
**
** Ids: structure users 1 to 15000 (1 the Designer, 2 the Administrator), data-file users -11 to
** -15000, structure groups from 15001 up, data-file groups from -15001 down. Where a group is
** expected, 0 (EVERYONE) is every user and 1 (NOBODY) no one.
**
** Passwords: "password" holds a salted one-way hash in the bcrypt text form ("$2b$" ...), never
** the password; an empty or absent "password" is a user without a password. A "clear_password"
** found in an older store is hashed into "password" and removed at loading, and the store is saved
** again.
**
** USERS-AND-GROUPS BLOCK (CreateUGHandle, LoadFromUGHandle; the content of ".zqUG" files)
**
**   offset  content
**   0       the data-file store (id 1 above) in the bag stream form, beginning with its magic
**   ...     with the structure: the structure store (id 0) in the same form, right after it
**
** Passwords travel as the hashes above. Loading reads the first bag only and replaces the
** data-file users and groups by its items whose ids have the data-file sign (others are dropped).
** A block that is not in the bag stream form is refused and changes nothing.
*/

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "app/tasks/IZqLoginToken.h"
#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/sync/VCriticalSection.h"

namespace qov {
class VPreferences;
class VString;
class VValueBag;
class VBagArray;
}  // namespace qov
class VZqDatabase;
class CPseudoResContainer;
class VZqTask;
class VSecurityManager;
class GenericDataTools;

// The identity a process acts under: one user of one database, handed out by its security manager
// against the user's password. The user's name is taken once, at creation.
class VSecurityToken : public qov::VObject, public IZqLoginToken {
public:
    // The manager is retained until the token goes: a process may keep its token after the
    // database closed, when the token answers only by its user id.
    VSecurityToken(VSecurityManager* inManager, qov::sLONG inUserID);

    int32_t GetUserID() const override { return fUserID; }
    // The Designer (1; 0 stands for the Designer too).
    bool IsDesigner() const override { return fUserID == 0 || fUserID == 1; }
    // The Administrator (2), or the Designer.
    bool IsAdministrator() const override { return fUserID >= 0 && fUserID <= 2; }
    // Every user is in group 0; the Designer is in every group; others as the manager says.
    bool IsInGroup(int32_t inGroup) const override;
    // The owner the user's new records and objects get: the user's "default_owner", 0 when none.
    int32_t GetDefaultOwner() const override;
    bool GetUserName(qov::VString& outName) const;
    VSecurityManager* GetManager() const { return fManager; }

protected:
    ~VSecurityToken() override;

private:
    VSecurityManager* fManager;   // retained
    qov::VString* fUserName;
    qov::sLONG fUserID;
};

enum ESecurityManagerResource : qov::sLONG {
    kSecurityStructure = 0,
    kSecurityData = 1,
    kSecurityGranters = 2,
    kSecuritySchemas = 3,
};

class VSecurityManager : public qov::VObject, public qov::IRefCountable {
public:
    static constexpr qov::sLONG EVERYONE = 0;
    static constexpr qov::sLONG NOBODY = 1;
    static constexpr qov::sLONG kDesignerID = 1;
    static constexpr qov::sLONG kAdministratorID = 2;
    static constexpr qov::OsType kResourceType = 0x50415A71;   // 'PAZq'
    static constexpr qov::sLONG kCurrentVersion = 2;
    // The errors of the schema operations.
    static constexpr qov::sLONG kErrUnknownSchema = 100;
    static constexpr qov::sLONG kErrSchema = 401;

    // Over the structure of an open database (not retained); its container is the database's.
    explicit VSecurityManager(VZqDatabase* inDatabase);
    // Over a structure's resource container, without a database (not retained; may be null).
    explicit VSecurityManager(CPseudoResContainer* inContainer);

    // Loads the four stores (an empty one is made for each missing store), adds the default users
    // and the default schema when missing, and saves what changed. True.
    bool BaseOpened();
    // Saves what changed, logs out the processes that hold one of its tokens and lets the users,
    // groups and tokens go.
    void BaseClosed();
    // Four empty stores, the Designer, the Administrator and the default schema, in memory. True.
    bool InitAsDefaults();
    // Saves every changed store. True when all saves succeeded (a read-only structure keeps its
    // changes in memory and answers true).
    bool Validate();
    // Brings stores of an older version to the current one and saves them.
    void UpdateVersion();
    // Whether every store is loaded or made.
    bool IsInitialized() const;

    // The database-wide lock on users and groups that editors hold while they change them (a new
    // reference, see VZqDatabase::AcquireUsersAndGroupsLock); null without a database or when
    // another process or client holds it.
    qov::IRefCountable* Lock(uint32_t inOptions, qov::IRefCountable* inLock, void* inWindow);

    // --- Settings: the design access group ("design_acces") and the default user ("default_user")
    // of the database's settings; nothing changes for none. Read when the manager is made over a
    // database and again whenever its settings change.
    void UpdateFromSettings(const qov::VPreferences* inSettings);
    // The setting, or 0 when it is 0 or names an id that no longer exists (it is then forgotten).
    qov::sLONG GetDesignAccessGroup();
    qov::sLONG GetDefaultUser();

    // --- Users and groups
    bool Exists(qov::sLONG inID) const;
    // The number of users (groups) of store 0 or 1; 0 for another store.
    qov::sLONG GetUsersCount(ESecurityManagerResource inResource, qov::sLONG inFlags = 0) const;
    qov::sLONG GetGroupsCount(ESecurityManagerResource inResource) const;
    // The ids and names of the users of store 0 or 1, in stored order.
    void GetUsersList(ESecurityManagerResource inResource, std::vector<std::pair<qov::sLONG, qov::VString>>& outUsers) const;
    // A new user (group) in store 0 (the structure) or any other (the data file): its id, 0 when
    // the name is empty, already used by a user (group) of either store, or no id is left.
    qov::sLONG CreateUser(ESecurityManagerResource inResource, const qov::VString& inName);
    qov::sLONG CreateGroup(ESecurityManagerResource inResource, const qov::VString& inName);
    qov::sLONG FindUserByName(const qov::VString& inName) const;
    qov::sLONG FindGroupByName(const qov::VString& inName) const;
    bool GetUserNameByID(qov::sLONG inID, qov::VString& outName) const;
    bool GetGroupNameByID(qov::sLONG inID, qov::VString& outName) const;
    // Adds a user or a group to a group's members; false for an unknown group or a member already there.
    bool AddGroupMember(qov::sLONG inGroup, qov::sLONG inMember);
    bool RemoveGroupMember(qov::sLONG inGroup, qov::sLONG inMember);
    qov::sLONG GetGroupMembers(qov::sLONG inGroup, std::set<qov::sLONG>& outMembers) const;
    // Whether the user belongs to the group, directly or through groups within groups. Group 0:
    // everybody; a group that does not exist (NOBODY among them): nobody.
    bool IsInGroup(qov::sLONG inGroup, qov::sLONG inUserID) const;

    // The user's startup method; cleared and false for an unknown user.
    bool GetStartupMethod(qov::sLONG inUserID, qov::VString& outName) const;
    bool SetStartupMethod(qov::sLONG inUserID, const qov::VString& inName);

    // Stores the hash of the password (an empty one removes it); false for an unknown user.
    bool SetUserPassword(qov::sLONG inUserID, const qov::VString& inPassword);
    // Whether the password is the user's: a user without a password takes only an empty one.
    bool ValidateUserPassword(qov::sLONG inUserID, const qov::VString& inPassword) const;
    // The same check with the options of a login: skipped when inSkipCheck (the user must still
    // exist); with inIsDigest the text is compared with the user's stored hash, a user without a
    // password taking only an empty one.
    bool ValidateUserPassword(qov::sLONG inUserID, bool inSkipCheck, const qov::VString& inPassword,
                              bool inIsDigest) const;
    // Every process acts as the Designer without logging in: no users, no Designer, or a
    // Designer without a password.
    bool IsFreeAccess() const;
    // The user's name and stored password hash (empty for a user without a password); false and
    // both cleared for an unknown user.
    bool GetUserNameAndCypheredPassword(qov::sLONG inUserID, qov::VString& outName, qov::VString& outDigest) const;
    // Whether a given stored-form hash is the stored one (compared in constant time); never for an
    // empty one.
    static bool IsEqualPasswordDigests(const qov::VString& inGiven, const qov::VString& inStored);
    // The group's owner, 0 when there is no such group.
    qov::sLONG GetGroupOwner(qov::sLONG inGroupID) const;
    // The user's "default_owner", 0 for an unknown user.
    qov::sLONG GetDefaultOwnerOfUser(qov::sLONG inUserID) const;

    // --- Login tokens and login
    enum ETokenError : qov::sLONG { kTokenOK = 0, kTokenUnknownUser = 1, kTokenWrongPassword = 2 };
    // What a login is for (see Login).
    enum eLoginSheme : qov::sLONG { kLoginOneCall = 0, kLoginSession = 1, kLoginWebUser = 2 };
    // The token of the user (a new reference), null when the user does not exist or the password
    // does not check (every check is skipped under free access). One token per user: a second
    // request checks the password again and gives the same token.
    VSecurityToken* RetainToken(qov::sLONG inUserID, const qov::VString& inPassword, bool inIsDigest,
                                bool inUnused = false);
    // The token of an existing user, without a password check.
    VSecurityToken* RetainToken(qov::sLONG inUserID);
    // By user name (structure users first): error 1 for an unknown name, 2 for a password that
    // does not check; written when given.
    VSecurityToken* RetainToken(const qov::VString& inName, const qov::VString& inPassword, bool inIsDigest,
                                ETokenError* outError, bool inUnused = false);
    // Gives the token to the current process (session logins: also to the other processes of the
    // kinds that follow the user) and, on a local structure, counts the login (not for the web
    // user) and saves. False for no token or a user that no longer exists.
    bool Login(VSecurityToken* inToken, eLoginSheme inScheme);
    // The current process has no login token any more.
    void Logout();
    // Attaches a token to a process (retained by it).
    static void SetLoginToken(VZqTask* inProcess, VSecurityToken* inToken);

    // --- Access granters: the one group allowed to use a feature, by access number.
    // The group allowed (the granter is made on demand, allowing everybody): EVERYONE, NOBODY
    // when the granter names a user or a group that no longer exists, or the group's id. A given
    // name renames a granter that still has its made-up "#" name.
    qov::sLONG GetGranterGroup(qov::sLONG inAccess, const qov::VString* inName = nullptr);
    // A group other than EVERYONE and NOBODY that does not exist is stored as NOBODY.
    void SetGranterGroup(qov::sLONG inAccess, qov::sLONG inGroup, const qov::VString* inName = nullptr);

    // --- SQL schemas. Access levels: 1 read only, 2 read and write, 3 all.
    // 0, or kErrSchema for an id below 1 or an empty name; replaces a schema of that id or name.
    qov::sLONG SQLSchemaCreate(qov::sLONG inSchema, const qov::VString& inName);
    bool SQLSchemaExists(qov::sLONG inSchema) const;
    // 0, or kErrSchema for an unknown schema (the outputs then untouched). Each output is written
    // only when given.
    qov::sLONG SQLSchemaDescribe(qov::sLONG inSchema, qov::sLONG* outReadOnlyGroup, qov::sLONG* outReadWriteGroup,
                                 qov::sLONG* outAllGroup) const;
    // 0, or kErrUnknownSchema; levels other than 1 to 3 change nothing.
    qov::sLONG SQLSchemaGrant(qov::sLONG inLevel, qov::sLONG inSchema, qov::sLONG inGroup);

    // --- Consistency of the users and groups, for the maintenance tools: every finding goes to the
    // tools' log (when given) under code kSanityReport, as an error when checking, as a warning
    // when repairing (the repair made). -1 without users and groups of the structure, 1 when
    // anything was found, else 0. Sub-codes (check / repair):
    //   2 / 7    the Designer or the Administrator is missing (recreated with a free default name)
    //   11       a data-file user's id is outside -15000 .. -11 (removed)
    //   13       a structure user's id is outside 1 .. 15000 (removed)
    //   12       a data-file group's id is -15000 or above (removed)
    //   14       a structure group's id is 15000 or below (removed)
    //   4 / 8    a user name is used in both stores (the data-file user removed)
    //   5 / 9    a group name is used in both stores (the data-file group removed)
    //   6 / 10   a group member is the group itself or names nobody of the store of its sign
    //            (removed from the group)
    static constexpr qov::sLONG kSanityReport = 8020;
    qov::sLONG SanityCheck(bool inRepair, GenericDataTools* inTools);

    // --- The users-and-groups block (top of this header).
    bool CreateUGHandle(bool inWithStructure, std::vector<uint8_t>& outBlock) const;
    bool LoadFromUGHandle(const void* inData, qov::VSize inSize);

protected:
    ~VSecurityManager() override;

private:
    struct Store {
        qov::VValueBag* fBag = nullptr;   // owned
        bool fChanged = false;
        bool fUnreadable = false;   // its resource could not be read: kept as it is, never written over
    };

    bool _Load(ESecurityManagerResource inResource);
    bool _InitDatas(ESecurityManagerResource inResource);
    bool _Save(ESecurityManagerResource inResource);
    void _SetStore(ESecurityManagerResource inResource, qov::VValueBag* inAdoptedBag, bool inChanged);
    void _CreateDefaultUsersIfNeeded();
    // Makes the missing Designer or Administrator with its default name made free; the name.
    qov::VString _RestoreDefaultUser(qov::sLONG inID, const char* inText);
    void _CreateDefaultSchemaIfNeeded();
    void _HashClearPasswords(ESecurityManagerResource inResource);
    void _Flush();
    qov::sLONG _ConsistencyCheck(bool inRepair, GenericDataTools* inTools);
    qov::sLONG _ExistingOrForgotten(qov::sLONG& ioRemembered);
    // On a client of a server: tells the server the user a session login chose. The error.
    int16_t _SendIDToServer(const qov::VValueBag& inUser);

    qov::VValueBag* _FindItem(qov::sLONG inID) const;
    qov::VValueBag* _FindByName(bool inGroup, const qov::VString& inName) const;
    qov::VValueBag* _FindIn(ESecurityManagerResource inResource, const char* inList, qov::sLONG inID) const;
    qov::sLONG _NewID(ESecurityManagerResource inResource, bool inGroup) const;
    qov::sLONG _Create(ESecurityManagerResource inResource, bool inGroup, const qov::VString& inName,
                       qov::sLONG inID);
    qov::VValueBag* _GetGranter(qov::sLONG inAccess, const qov::VString* inName, bool inCreate);
    void _MarkChanged(qov::sLONG inID);

    VZqDatabase* fDatabase = nullptr;
    CPseudoResContainer* fContainer = nullptr;
    bool fWritable = false;
    Store fStores[4];
    std::vector<VSecurityToken*> fTokens;   // retained, one per user
    qov::sLONG fDesignAccessGroup = 0;
    qov::sLONG fDefaultUser = 0;
    mutable qov::VCriticalSection fLock;
};
