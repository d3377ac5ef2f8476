// The users, groups, access granters and SQL schema rights of one database, kept in its structure.
#include "dbbinding/security/VSecurityManager.h"

#include <algorithm>
#include <tuple>
#include <cstdlib>
#include <vector>

#include "app/prefs/keys/SettingsDevelopperKeys.h"
#include "app/prefs/keys/SettingsUserKeys.h"
#include "app/tasks/VZqTaskManager.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "maintenance/GenericDataTools.h"
#include "network/VZqRequest.h"
#include "platform/markon/prefs/VPreferences.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/crypto/VPasswordHash.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/ResTypes.h"

using namespace qov;

namespace {

constexpr const char* kUsers = "user";
constexpr const char* kGroups = "user_group";
constexpr const char* kGranters = "access_granter";
constexpr const char* kSchemas = "schema_granter";
constexpr const char* kMembers = "member";
constexpr sLONG kLastUserID = 15000;
constexpr sLONG kFirstDataUserID = 11;
constexpr sLONG kFirstGranterID = 3000;
constexpr sLONG kDefaultSchemaID = 1;
constexpr const char* kDefaultSchemaName = "DEFAULT_SCHEMA";
constexpr const char* kDesignerName = "Designer";
constexpr const char* kAdministratorName = "Administrator";
constexpr std::pair<sLONG, const char*> kDefaultUsers[] = {{VSecurityManager::kDesignerID, kDesignerName},
                                                          {VSecurityManager::kAdministratorID, kAdministratorName}};
// The request that tells the server which user a client's session logged in.
constexpr int16_t kZqRequestLoginUser = 20;
// The kinds of processes that follow the user of a session login, besides the current process.
constexpr int32_t kFollowingProcessTypes[] = {-9, -8, -7, -6, -2, -1, 2, 3, 4, 5};

bool IsGroupID(sLONG inID)
{
    return std::labs(inID) > kLastUserID;
}

ESecurityManagerResource StoreOf(sLONG inID)
{
    return inID > 0 ? kSecurityStructure : kSecurityData;
}

sLONG LongOf(const VValueBag* inBag, const char* inKey, sLONG inDefault = 0)
{
    sLONG value = inDefault;
    if (inBag != nullptr)
        inBag->GetLong(inKey, value);
    return value;
}

VString StringOf(const VValueBag* inBag, const char* inKey)
{
    VString value;
    if (inBag != nullptr)
        inBag->GetString(inKey, value);
    return value;
}

const char* SchemaKey(sLONG inLevel)
{
    switch (inLevel) {
        case 1: return "ro_group";
        case 2: return "rw_group";
        case 3: return "all_group";
        default: return nullptr;
    }
}

// A store's bag in the bag stream form appended to the block.
bool AppendBag(const VValueBag& inBag, std::vector<uint8_t>& ioBlock)
{
    VPtrStream stream;
    if (stream.OpenWriting() != VE_OK)
        return false;
    VError err = inBag.WriteToStream(&stream);
    stream.CloseWriting();
    if (err != VE_OK)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
    ioBlock.insert(ioBlock.end(), bytes, bytes + stream.GetDataSize());
    return true;
}

// A new bag read from the bytes (one reference for the caller), null when they are no bag.
VValueBag* ReadBag(const void* inData, VSize inSize)
{
    VConstPtrStream stream(inData, inSize);
    if (stream.OpenReading() != VE_OK)
        return nullptr;
    auto* bag = new VValueBag;
    VError err = bag->ReadFromStream(&stream);
    stream.CloseReading();
    if (err != VE_OK) {
        bag->Release();
        return nullptr;
    }
    return bag;
}

VBagArray* ListOf(VValueBag* inStore, const char* inName)
{
    if (inStore == nullptr)
        return nullptr;
    VBagArray* list = inStore->GetElements(inName);
    if (list == nullptr) {
        auto* made = new VBagArray;
        inStore->SetElements(inName, made);
        made->Release();
        list = inStore->GetElements(inName);
    }
    return list;
}

VValueBag* FindInList(const VBagArray* inList, sLONG inID)
{
    if (inList == nullptr)
        return nullptr;
    for (VIndex i = 1; i <= inList->GetCount(); ++i) {
        VValueBag* item = inList->GetNth(i);
        if (LongOf(item, "id") == inID)
            return item;
    }
    return nullptr;
}

}  // namespace

VSecurityManager::VSecurityManager(VZqDatabase* inDatabase) : fDatabase(inDatabase)
{
    fContainer = inDatabase != nullptr ? inDatabase->GetStructureResources() : nullptr;
    fWritable = fContainer != nullptr && !fContainer->IsReadOnly();
}

VSecurityManager::VSecurityManager(CPseudoResContainer* inContainer) : fContainer(inContainer)
{
    fWritable = fContainer != nullptr && !fContainer->IsReadOnly();
}

VSecurityManager::~VSecurityManager()
{
    _Flush();
    for (sLONG n = kSecurityGranters; n <= kSecuritySchemas; ++n)
        ReleaseRefCountable(&fStores[n].fBag);
}

void VSecurityManager::_Flush()
{
    for (VSecurityToken*& token : fTokens)
        ReleaseRefCountable(&token);
    fTokens.clear();
    ReleaseRefCountable(&fStores[kSecurityStructure].fBag);
    ReleaseRefCountable(&fStores[kSecurityData].fBag);
    fStores[kSecurityStructure].fChanged = fStores[kSecurityData].fChanged = false;
}

bool VSecurityManager::IsInitialized() const
{
    StLocker lock(&fLock);
    for (const Store& store : fStores) {
        if (store.fBag == nullptr)
            return false;
    }
    return true;
}

void VSecurityManager::_SetStore(ESecurityManagerResource inResource, VValueBag* inAdoptedBag, bool inChanged)
{
    Store& store = fStores[inResource];
    ReleaseRefCountable(&store.fBag);
    store.fBag = inAdoptedBag;
    store.fChanged = inChanged;
}

bool VSecurityManager::_InitDatas(ESecurityManagerResource inResource)
{
    if (inResource < kSecurityStructure || inResource > kSecuritySchemas)
        return false;
    auto* bag = new VValueBag;
    switch (inResource) {
        case kSecurityStructure:
        case kSecurityData:
            ListOf(bag, kUsers);
            ListOf(bag, kGroups);
            break;
        case kSecurityGranters: ListOf(bag, kGranters); break;
        case kSecuritySchemas: ListOf(bag, kSchemas); break;
    }
    _SetStore(inResource, bag, true);
    return true;
}

bool VSecurityManager::_Load(ESecurityManagerResource inResource)
{
    if (fContainer == nullptr)
        return false;
    VBlobWithPtr blob;
    if (fContainer->GetResBlob(kResourceType, inResource, true, blob, nullptr) != kResOK || blob.IsEmpty()) {
        // Missing or never filled: an empty store, saved by the next Validate when writable.
        return fWritable ? _InitDatas(inResource) : false;
    }
    VValueBag* bag = ReadBag(blob.GetDataPtr(), blob.GetSize());
    fStores[inResource].fUnreadable = bag == nullptr;
    if (bag == nullptr)
        return false;
    _SetStore(inResource, bag, false);
    if (inResource == kSecurityStructure || inResource == kSecurityData)
        _HashClearPasswords(inResource);
    return true;
}

void VSecurityManager::_HashClearPasswords(ESecurityManagerResource inResource)
{
    VBagArray* users = fStores[inResource].fBag->GetElements(kUsers);
    for (VIndex i = 1; users != nullptr && i <= users->GetCount(); ++i) {
        VValueBag* user = users->GetNth(i);
        if (!user->AttributeExists("clear_password"))
            continue;
        if (!user->AttributeExists("password")) {
            VString hash;
            VString clear = StringOf(user, "clear_password");
            if (!clear.IsEmpty() && HashGenerate(clear, VPasswordHashOptions{}, hash) != VE_OK)
                continue;   // kept until it can be hashed, rather than lose the password
            user->SetString("password", hash);
        }
        user->RemoveAttribute("clear_password");
        fStores[inResource].fChanged = true;
    }
}

bool VSecurityManager::_Save(ESecurityManagerResource inResource)
{
    const bool remote = fDatabase != nullptr && fDatabase->IsRemote();
    if (!fWritable && !remote)
        return true;   // a read-only structure keeps its changes in memory
    if (fContainer == nullptr || fStores[inResource].fBag == nullptr || fStores[inResource].fUnreadable)
        return false;
    std::vector<uint8_t> content;
    if (!AppendBag(*fStores[inResource].fBag, content))
        return false;
    sWORD err = kResOK;
    if (fContainer->FindID(kResourceType, inResource))
        err = fContainer->WriteResourceData(kResourceType, inResource, content.data(), sLONG(content.size()), nullptr);
    else if (remote)
        return false;
    else
        err = fContainer->AddResData(content.data(), sLONG(content.size()), kResourceType, inResource, nullptr,
                                     nullptr, true);
    if (err != kResOK)
        return false;
    fStores[inResource].fChanged = false;
    return true;
}

bool VSecurityManager::BaseOpened()
{
    StLocker lock(&fLock);
    for (sLONG n = kSecurityStructure; n <= kSecuritySchemas; ++n) {
        if (!_Load(ESecurityManagerResource(n)) && fStores[n].fBag == nullptr)
            _InitDatas(ESecurityManagerResource(n));
    }
    _CreateDefaultUsersIfNeeded();
    _CreateDefaultSchemaIfNeeded();
    Validate();
    return true;
}

void VSecurityManager::BaseClosed()
{
    StLocker lock(&fLock);
    Validate();
    // Nobody stays logged into a database that closed.
    auto logOut = [this](VZqTask* inProcess) {
        VRefPtr<IRefCountable> held(inProcess->RetainLoginToken(), VRefPtr<IRefCountable>::AdoptTag{});
        if (held && std::find(fTokens.begin(), fTokens.end(), held.Get()) != fTokens.end())
            inProcess->SetLoginToken(nullptr);
    };
    if (VZqTask* current = GetCurrentZqTask())
        logOut(current);
    for (const VRefPtr<VZqTask>& process : VZqTaskManager::Get()->GetTasks()) {
        if (process)
            logOut(process.Get());
    }
    _Flush();
}

bool VSecurityManager::InitAsDefaults()
{
    StLocker lock(&fLock);
    for (sLONG n = kSecurityStructure; n <= kSecuritySchemas; ++n)
        _InitDatas(ESecurityManagerResource(n));
    fStores[kSecurityStructure].fBag->SetLong("version", kCurrentVersion);
    _CreateDefaultUsersIfNeeded();
    _CreateDefaultSchemaIfNeeded();
    return true;
}

bool VSecurityManager::Validate()
{
    StLocker lock(&fLock);
    bool saved = true;
    for (sLONG n = kSecurityStructure; n <= kSecuritySchemas; ++n) {
        if (fStores[n].fChanged && !_Save(ESecurityManagerResource(n)))
            saved = false;
    }
    return saved;
}

void VSecurityManager::UpdateVersion()
{
    StLocker lock(&fLock);
    VValueBag* structure = fStores[kSecurityStructure].fBag;
    if (structure == nullptr || LongOf(structure, "version") >= kCurrentVersion)
        return;
    // Stores of an older version kept the rights on the default schema in the database's SQL
    // access settings.
    sLONG readOnly = EVERYONE, readWrite = EVERYONE, all = NOBODY;
    if (fDatabase != nullptr && fDatabase->GetSQLAccessGroups(readOnly, readWrite, all)) {
        _CreateDefaultSchemaIfNeeded();
        SQLSchemaGrant(1, kDefaultSchemaID, readOnly);
        SQLSchemaGrant(2, kDefaultSchemaID, readWrite);
        SQLSchemaGrant(3, kDefaultSchemaID, all);
    }
    structure->SetLong("version", kCurrentVersion);
    fStores[kSecurityStructure].fChanged = true;
    Validate();
}

VString VSecurityManager::_RestoreDefaultUser(sLONG inID, const char* inText)
{
    // Another user may have taken the default name: "_1", "_2" ... is appended until it is free.
    VString name(inText);
    for (sLONG n = 1; _FindByName(false, name) != nullptr; ++n) {
        name = VString(inText);
        name.AppendString("_");
        name.AppendLong(n);
    }
    _Create(kSecurityStructure, false, name, inID);
    return name;
}

void VSecurityManager::_CreateDefaultUsersIfNeeded()
{
    if (fStores[kSecurityStructure].fBag == nullptr) {
        InitAsDefaults();
        return;
    }
    for (const auto& [id, text] : kDefaultUsers) {
        if (_FindIn(kSecurityStructure, kUsers, id) == nullptr)
            _RestoreDefaultUser(id, text);
    }
}

void VSecurityManager::_CreateDefaultSchemaIfNeeded()
{
    if (fStores[kSecuritySchemas].fBag == nullptr)
        _InitDatas(kSecuritySchemas);
    if (!SQLSchemaExists(kDefaultSchemaID))
        SQLSchemaCreate(kDefaultSchemaID, VString(kDefaultSchemaName));
}

IRefCountable* VSecurityManager::Lock(uint32_t inOptions, IRefCountable* inLock, void* inWindow)
{
    // Taken before the manager's own lock, never under it.
    return fDatabase != nullptr ? fDatabase->AcquireUsersAndGroupsLock(inLock, inOptions, inWindow) : nullptr;
}

// --- Settings

void VSecurityManager::UpdateFromSettings(const VPreferences* inSettings)
{
    if (inSettings == nullptr)
        return;
    StLocker lock(&fLock);
    fDesignAccessGroup = inSettings->GetValue(SettingsDevelopper::design_acces);
    fDefaultUser = inSettings->GetValue(SettingsUser::default_user);
}

sLONG VSecurityManager::_ExistingOrForgotten(sLONG& ioRemembered)
{
    StLocker lock(&fLock);
    if (ioRemembered != 0 && !Exists(ioRemembered))
        ioRemembered = 0;
    return ioRemembered;
}

sLONG VSecurityManager::GetDesignAccessGroup()
{
    return _ExistingOrForgotten(fDesignAccessGroup);
}

sLONG VSecurityManager::GetDefaultUser()
{
    return _ExistingOrForgotten(fDefaultUser);
}

// --- Users and groups

VValueBag* VSecurityManager::_FindIn(ESecurityManagerResource inResource, const char* inList, sLONG inID) const
{
    const VValueBag* store = fStores[inResource].fBag;
    return store != nullptr ? FindInList(store->GetElements(inList), inID) : nullptr;
}

VValueBag* VSecurityManager::_FindItem(sLONG inID) const
{
    if (inID == 0 || (inID < 0 && inID > -kFirstDataUserID))
        return nullptr;
    return _FindIn(StoreOf(inID), IsGroupID(inID) ? kGroups : kUsers, inID);
}

VValueBag* VSecurityManager::_FindByName(bool inGroup, const VString& inName) const
{
    for (sLONG n = kSecurityStructure; n <= kSecurityData; ++n) {
        const VValueBag* store = fStores[n].fBag;
        const VBagArray* list = store != nullptr ? store->GetElements(inGroup ? kGroups : kUsers) : nullptr;
        for (VIndex i = 1; list != nullptr && i <= list->GetCount(); ++i) {
            if (StringOf(list->GetNth(i), "name").EqualToString(inName, true))
                return list->GetNth(i);
        }
    }
    return nullptr;
}

sLONG VSecurityManager::_NewID(ESecurityManagerResource inResource, bool inGroup) const
{
    const sLONG sign = inResource == kSecurityStructure ? 1 : -1;
    sLONG id = inGroup ? kLastUserID + 1 : (sign > 0 ? 1 : kFirstDataUserID);
    const sLONG last = inGroup ? INT32_MAX : kLastUserID;
    const VValueBag* store = fStores[inResource].fBag;
    const VBagArray* list = store != nullptr ? store->GetElements(inGroup ? kGroups : kUsers) : nullptr;
    for (VIndex i = 1; list != nullptr && i <= list->GetCount(); ++i) {
        const sLONG used = std::labs(LongOf(list->GetNth(i), "id"));
        if (used >= id && used < last)
            id = used + 1;
    }
    return id <= last ? sign * id : 0;
}

sLONG VSecurityManager::_Create(ESecurityManagerResource inResource, bool inGroup, const VString& inName, sLONG inID)
{
    VValueBag* store = fStores[inResource].fBag;
    if (store == nullptr || inName.IsEmpty() || inID == 0 || _FindByName(inGroup, inName) != nullptr)
        return 0;
    auto* item = new VValueBag;
    item->SetLong("id", inID);
    item->SetString("name", inName);
    ListOf(store, inGroup ? kGroups : kUsers)->AddTail(item);
    item->Release();
    fStores[inResource].fChanged = true;
    return inID;
}

void VSecurityManager::_MarkChanged(sLONG inID)
{
    fStores[StoreOf(inID)].fChanged = true;
}

bool VSecurityManager::Exists(sLONG inID) const
{
    StLocker lock(&fLock);
    return _FindItem(inID) != nullptr;
}

sLONG VSecurityManager::GetUsersCount(ESecurityManagerResource inResource, sLONG) const
{
    StLocker lock(&fLock);
    if (inResource != kSecurityStructure && inResource != kSecurityData)
        return 0;
    const VValueBag* store = fStores[inResource].fBag;
    return store != nullptr ? store->GetElementsCount(kUsers) : 0;
}

void VSecurityManager::GetUsersList(ESecurityManagerResource inResource,
                                    std::vector<std::pair<sLONG, VString>>& outUsers) const
{
    StLocker lock(&fLock);
    outUsers.clear();
    if (inResource != kSecurityStructure && inResource != kSecurityData)
        return;
    const VValueBag* store = fStores[inResource].fBag;
    const VBagArray* users = store != nullptr ? store->GetElements(kUsers) : nullptr;
    for (VIndex i = 1; users != nullptr && i <= users->GetCount(); ++i)
        outUsers.emplace_back(LongOf(users->GetNth(i), "id"), StringOf(users->GetNth(i), "name"));
}

sLONG VSecurityManager::GetGroupsCount(ESecurityManagerResource inResource) const
{
    StLocker lock(&fLock);
    if (inResource != kSecurityStructure && inResource != kSecurityData)
        return 0;
    const VValueBag* store = fStores[inResource].fBag;
    return store != nullptr ? store->GetElementsCount(kGroups) : 0;
}

sLONG VSecurityManager::CreateUser(ESecurityManagerResource inResource, const VString& inName)
{
    StLocker lock(&fLock);
    const ESecurityManagerResource store = inResource == kSecurityStructure ? kSecurityStructure : kSecurityData;
    return _Create(store, false, inName, _NewID(store, false));
}

sLONG VSecurityManager::CreateGroup(ESecurityManagerResource inResource, const VString& inName)
{
    StLocker lock(&fLock);
    const ESecurityManagerResource store = inResource == kSecurityStructure ? kSecurityStructure : kSecurityData;
    return _Create(store, true, inName, _NewID(store, true));
}

sLONG VSecurityManager::FindUserByName(const VString& inName) const
{
    StLocker lock(&fLock);
    return LongOf(_FindByName(false, inName), "id");
}

sLONG VSecurityManager::FindGroupByName(const VString& inName) const
{
    StLocker lock(&fLock);
    return LongOf(_FindByName(true, inName), "id");
}

bool VSecurityManager::GetUserNameByID(sLONG inID, VString& outName) const
{
    StLocker lock(&fLock);
    const VValueBag* user = IsGroupID(inID) ? nullptr : _FindItem(inID);
    outName = StringOf(user, "name");
    return user != nullptr;
}

bool VSecurityManager::GetGroupNameByID(sLONG inID, VString& outName) const
{
    StLocker lock(&fLock);
    const VValueBag* group = IsGroupID(inID) ? _FindItem(inID) : nullptr;
    outName = StringOf(group, "name");
    return group != nullptr;
}

bool VSecurityManager::AddGroupMember(sLONG inGroup, sLONG inMember)
{
    StLocker lock(&fLock);
    VValueBag* group = IsGroupID(inGroup) ? _FindItem(inGroup) : nullptr;
    if (group == nullptr || FindInList(group->GetElements(kMembers), inMember) != nullptr)
        return false;
    auto* member = new VValueBag;
    member->SetLong("id", inMember);
    ListOf(group, kMembers)->AddTail(member);
    member->Release();
    _MarkChanged(inGroup);
    return true;
}

bool VSecurityManager::RemoveGroupMember(sLONG inGroup, sLONG inMember)
{
    StLocker lock(&fLock);
    VValueBag* group = IsGroupID(inGroup) ? _FindItem(inGroup) : nullptr;
    VBagArray* members = group != nullptr ? group->GetElements(kMembers) : nullptr;
    for (VIndex i = members != nullptr ? members->GetCount() : 0; i >= 1; --i) {
        if (LongOf(members->GetNth(i), "id") == inMember) {
            members->DeleteNth(i);
            _MarkChanged(inGroup);
            return true;
        }
    }
    return false;
}

sLONG VSecurityManager::GetGroupMembers(sLONG inGroup, std::set<sLONG>& outMembers) const
{
    StLocker lock(&fLock);
    outMembers.clear();
    const VValueBag* group = IsGroupID(inGroup) ? _FindItem(inGroup) : nullptr;
    const VBagArray* members = group != nullptr ? group->GetElements(kMembers) : nullptr;
    for (VIndex i = 1; members != nullptr && i <= members->GetCount(); ++i)
        outMembers.insert(LongOf(members->GetNth(i), "id"));
    return sLONG(outMembers.size());
}

bool VSecurityManager::IsInGroup(sLONG inGroup, sLONG inUserID) const
{
    if (inGroup == EVERYONE)
        return true;
    StLocker lock(&fLock);
    // Depth first through the groups within groups; a group is entered once, so cycles end.
    std::set<sLONG> visited;
    std::vector<sLONG> pending{inGroup};
    while (!pending.empty()) {
        const sLONG id = pending.back();
        pending.pop_back();
        if (!IsGroupID(id) || !visited.insert(id).second)
            continue;
        const VValueBag* group = _FindItem(id);
        const VBagArray* members = group != nullptr ? group->GetElements(kMembers) : nullptr;
        std::vector<sLONG> nested;
        for (VIndex i = members != nullptr ? members->GetCount() : 0; i >= 1; --i) {
            const sLONG member = LongOf(members->GetNth(i), "id");
            if (member == inUserID)
                return true;
            if (IsGroupID(member))
                nested.push_back(member);
        }
        pending.insert(pending.end(), nested.rbegin(), nested.rend());
    }
    return false;
}

bool VSecurityManager::GetStartupMethod(sLONG inUserID, VString& outName) const
{
    StLocker lock(&fLock);
    const VValueBag* user = IsGroupID(inUserID) ? nullptr : _FindItem(inUserID);
    outName = StringOf(user, "startup_method");
    return user != nullptr;
}

bool VSecurityManager::SetStartupMethod(sLONG inUserID, const VString& inName)
{
    StLocker lock(&fLock);
    VValueBag* user = IsGroupID(inUserID) ? nullptr : _FindItem(inUserID);
    if (user == nullptr)
        return false;
    if (!StringOf(user, "startup_method").EqualToStringRaw(inName)) {
        user->SetString("startup_method", inName);
        _MarkChanged(inUserID);
    }
    return true;
}

bool VSecurityManager::SetUserPassword(sLONG inUserID, const VString& inPassword)
{
    StLocker lock(&fLock);
    VValueBag* user = IsGroupID(inUserID) ? nullptr : _FindItem(inUserID);
    if (user == nullptr)
        return false;
    VString hash;
    if (!inPassword.IsEmpty() && HashGenerate(inPassword, VPasswordHashOptions{}, hash) != VE_OK)
        return false;
    user->SetString("password", hash);
    user->RemoveAttribute("clear_password");
    _MarkChanged(inUserID);
    return true;
}

bool VSecurityManager::ValidateUserPassword(sLONG inUserID, const VString& inPassword) const
{
    StLocker lock(&fLock);
    const VValueBag* user = IsGroupID(inUserID) ? nullptr : _FindItem(inUserID);
    if (user == nullptr)
        return false;
    const VString hash = StringOf(user, "password");
    if (hash.IsEmpty())
        return inPassword.IsEmpty();
    return !inPassword.IsEmpty() && HashVerify(inPassword, hash);
}

bool VSecurityManager::IsFreeAccess() const
{
    StLocker lock(&fLock);
    if (fStores[kSecurityStructure].fBag == nullptr)
        return true;
    const VValueBag* designer = _FindItem(kDesignerID);
    return designer == nullptr || StringOf(designer, "password").IsEmpty();
}

// --- Access granters

VValueBag* VSecurityManager::_GetGranter(sLONG inAccess, const VString* inName, bool inCreate)
{
    if (fStores[kSecurityGranters].fBag == nullptr)
        _InitDatas(kSecurityGranters);
    VBagArray* granters = ListOf(fStores[kSecurityGranters].fBag, kGranters);
    VValueBag* granter = FindInList(granters, inAccess);
    if (granter != nullptr) {
        // A made-up name gives way to the caller's, unless another granter has it.
        if (inName != nullptr && !inName->IsEmpty() && StringOf(granter, "name").BeginsWith(VString("#"))) {
            bool taken = false;
            for (VIndex i = 1; i <= granters->GetCount() && !taken; ++i)
                taken = StringOf(granters->GetNth(i), "name").EqualToString(*inName, true);
            if (!taken) {
                granter->SetString("name", *inName);
                fStores[kSecurityGranters].fChanged = true;
            }
        }
        return granter;
    }
    if (!inCreate)
        return nullptr;
    VString name;
    if (inName != nullptr && !inName->IsEmpty()) {
        name = *inName;
    } else {
        name = VString("#");
        name.AppendLong(inAccess);
    }
    auto* made = new VValueBag;
    made->SetLong("id", inAccess);
    made->SetString("name", name);
    made->SetLong("group_id", EVERYONE);
    granters->AddTail(made);
    made->Release();
    fStores[kSecurityGranters].fChanged = true;
    return made;
}

sLONG VSecurityManager::GetGranterGroup(sLONG inAccess, const VString* inName)
{
    StLocker lock(&fLock);
    const sLONG group = LongOf(_GetGranter(inAccess, inName, true), "group_id");
    if (group == EVERYONE)
        return EVERYONE;
    if (!IsGroupID(group) || _FindItem(group) == nullptr)
        return NOBODY;
    return group;
}

void VSecurityManager::SetGranterGroup(sLONG inAccess, sLONG inGroup, const VString* inName)
{
    StLocker lock(&fLock);
    VValueBag* granter = _GetGranter(inAccess, inName, true);
    if (inGroup != EVERYONE && inGroup != NOBODY && _FindItem(inGroup) == nullptr)
        inGroup = NOBODY;
    if (LongOf(granter, "group_id") != inGroup || !granter->AttributeExists("group_id")) {
        granter->SetLong("group_id", inGroup);
        fStores[kSecurityGranters].fChanged = true;
    }
}

// --- SQL schemas

sLONG VSecurityManager::SQLSchemaCreate(sLONG inSchema, const VString& inName)
{
    StLocker lock(&fLock);
    if (fStores[kSecuritySchemas].fBag == nullptr || inSchema < 1 || inName.IsEmpty())
        return kErrSchema;
    VBagArray* schemas = ListOf(fStores[kSecuritySchemas].fBag, kSchemas);
    for (VIndex i = schemas->GetCount(); i >= 1; --i) {
        const VValueBag* schema = schemas->GetNth(i);
        if (LongOf(schema, "id") == inSchema || StringOf(schema, "name").EqualToString(inName, true))
            schemas->DeleteNth(i);
    }
    auto* schema = new VValueBag;
    schema->SetLong("id", inSchema);
    schema->SetString("name", inName);
    schemas->AddTail(schema);
    schema->Release();
    fStores[kSecuritySchemas].fChanged = true;
    return 0;
}

bool VSecurityManager::SQLSchemaExists(sLONG inSchema) const
{
    StLocker lock(&fLock);
    return _FindIn(kSecuritySchemas, kSchemas, inSchema) != nullptr;
}

sLONG VSecurityManager::SQLSchemaDescribe(sLONG inSchema, sLONG* outReadOnlyGroup, sLONG* outReadWriteGroup,
                                          sLONG* outAllGroup) const
{
    StLocker lock(&fLock);
    const VValueBag* schema = _FindIn(kSecuritySchemas, kSchemas, inSchema);
    if (schema == nullptr)
        return kErrSchema;
    sLONG* outputs[] = {outReadOnlyGroup, outReadWriteGroup, outAllGroup};
    for (sLONG level = 1; level <= 3; ++level) {
        if (outputs[level - 1] != nullptr)
            *outputs[level - 1] = LongOf(schema, SchemaKey(level), NOBODY);
    }
    return 0;
}

sLONG VSecurityManager::SQLSchemaGrant(sLONG inLevel, sLONG inSchema, sLONG inGroup)
{
    StLocker lock(&fLock);
    VValueBag* schema = _FindIn(kSecuritySchemas, kSchemas, inSchema);
    if (schema == nullptr)
        return kErrUnknownSchema;
    if (const char* key = SchemaKey(inLevel)) {
        schema->SetLong(key, inGroup);
        fStores[kSecuritySchemas].fChanged = true;
    }
    return 0;
}

// --- The users-and-groups block

bool VSecurityManager::CreateUGHandle(bool inWithStructure, std::vector<uint8_t>& outBlock) const
{
    StLocker lock(&fLock);
    outBlock.clear();
    const VValueBag* data = fStores[kSecurityData].fBag;
    if (data == nullptr || !AppendBag(*data, outBlock)) {
        outBlock.clear();
        return false;
    }
    const VValueBag* structure = fStores[kSecurityStructure].fBag;
    if (inWithStructure && structure != nullptr && !AppendBag(*structure, outBlock)) {
        outBlock.clear();
        return false;
    }
    return true;
}

bool VSecurityManager::LoadFromUGHandle(const void* inData, VSize inSize)
{
    StLocker lock(&fLock);
    if (inData == nullptr || inSize < 8 || fStores[kSecurityStructure].fBag == nullptr)
        return false;
    // The data store comes first; whatever follows it (the structure store) is not read.
    VValueBag* bag = ReadBag(inData, inSize);
    if (bag == nullptr)
        return false;
    // Only items with the data store's ids are kept.
    for (const char* name : {kUsers, kGroups}) {
        VBagArray* list = ListOf(bag, name);
        for (VIndex i = list->GetCount(); i >= 1; --i) {
            if (LongOf(list->GetNth(i), "id") >= 0)
                list->DeleteNth(i);
        }
    }
    _SetStore(kSecurityData, bag, true);
    _HashClearPasswords(kSecurityData);
    return true;
}

// --- Passwords

bool VSecurityManager::ValidateUserPassword(sLONG inUserID, bool inSkipCheck, const VString& inPassword,
                                            bool inIsDigest) const
{
    StLocker lock(&fLock);
    const VValueBag* user = IsGroupID(inUserID) ? nullptr : _FindItem(inUserID);
    if (user == nullptr)
        return false;
    if (inSkipCheck)
        return true;
    if (!inIsDigest)
        return ValidateUserPassword(inUserID, inPassword);
    const VString stored = StringOf(user, "password");
    if (stored.IsEmpty())
        return inPassword.IsEmpty();
    return IsEqualPasswordDigests(inPassword, stored);
}

bool VSecurityManager::IsEqualPasswordDigests(const VString& inGiven, const VString& inStored)
{
    const std::string given = inGiven.ToUTF8();
    const std::string stored = inStored.ToUTF8();
    if (given.empty() || given.size() != stored.size())
        return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ stored[i]);
    return difference == 0;
}

bool VSecurityManager::GetUserNameAndCypheredPassword(sLONG inUserID, VString& outName, VString& outDigest) const
{
    StLocker lock(&fLock);
    const VValueBag* user = IsGroupID(inUserID) ? nullptr : _FindItem(inUserID);
    outName = StringOf(user, "name");
    outDigest = StringOf(user, "password");
    return user != nullptr;
}

sLONG VSecurityManager::GetGroupOwner(sLONG inGroupID) const
{
    StLocker lock(&fLock);
    const VValueBag* group = IsGroupID(inGroupID) ? _FindItem(inGroupID) : nullptr;
    return LongOf(group, "owner");
}

// --- Login tokens

VSecurityToken::VSecurityToken(VSecurityManager* inManager, sLONG inUserID)
    : fManager(RetainRefCountable(inManager)), fUserName(new VString), fUserID(inUserID)
{
    if (fManager != nullptr)
        fManager->GetUserNameByID(inUserID, *fUserName);
}

VSecurityToken::~VSecurityToken()
{
    delete fUserName;
    ReleaseRefCountable(&fManager);
}

bool VSecurityToken::IsInGroup(int32_t inGroup) const
{
    if (inGroup == VSecurityManager::EVERYONE || IsDesigner())
        return true;
    return fManager != nullptr && fManager->IsInGroup(inGroup, fUserID);
}

int32_t VSecurityToken::GetDefaultOwner() const
{
    return fManager != nullptr ? fManager->GetDefaultOwnerOfUser(fUserID) : 0;
}

bool VSecurityToken::GetUserName(VString& outName) const
{
    outName = *fUserName;
    return true;
}

sLONG VSecurityManager::GetDefaultOwnerOfUser(sLONG inUserID) const
{
    StLocker lock(&fLock);
    const VValueBag* user = IsGroupID(inUserID) ? nullptr : _FindItem(inUserID);
    return LongOf(user, "default_owner");
}

VSecurityToken* VSecurityManager::RetainToken(sLONG inUserID, const VString& inPassword, bool inIsDigest, bool)
{
    StLocker lock(&fLock);
    const bool freeAccess = IsFreeAccess();
    auto found = std::find_if(fTokens.begin(), fTokens.end(),
                              [inUserID](const VSecurityToken* token) { return token->GetUserID() == inUserID; });
    if (!ValidateUserPassword(inUserID, freeAccess, inPassword, inIsDigest))
        return nullptr;
    if (found != fTokens.end())
        return RetainRefCountable(*found);
    auto* token = new VSecurityToken(this, inUserID);
    fTokens.push_back(token);
    return RetainRefCountable(token);
}

VSecurityToken* VSecurityManager::RetainToken(sLONG inUserID)
{
    StLocker lock(&fLock);
    if (IsGroupID(inUserID) || _FindItem(inUserID) == nullptr)
        return nullptr;
    auto found = std::find_if(fTokens.begin(), fTokens.end(),
                              [inUserID](const VSecurityToken* token) { return token->GetUserID() == inUserID; });
    if (found != fTokens.end())
        return RetainRefCountable(*found);
    auto* token = new VSecurityToken(this, inUserID);
    fTokens.push_back(token);
    return RetainRefCountable(token);
}

VSecurityToken* VSecurityManager::RetainToken(const VString& inName, const VString& inPassword, bool inIsDigest,
                                              ETokenError* outError, bool)
{
    StLocker lock(&fLock);
    const sLONG id = FindUserByName(inName);
    VSecurityToken* token = id != 0 ? RetainToken(id, inPassword, inIsDigest) : nullptr;
    if (outError != nullptr)
        *outError = id == 0 ? kTokenUnknownUser : token == nullptr ? kTokenWrongPassword : kTokenOK;
    return token;
}

void VSecurityManager::SetLoginToken(VZqTask* inProcess, VSecurityToken* inToken)
{
    if (inProcess != nullptr)
        inProcess->SetLoginToken(inToken);
}

bool VSecurityManager::Login(VSecurityToken* inToken, eLoginSheme inScheme)
{
    if (inToken == nullptr)
        return false;
    const sLONG id = inToken->GetUserID();
    const bool clientOfServer = fDatabase != nullptr && fDatabase->IsRemote();
    {
        StLocker lock(&fLock);
        const VValueBag* user = IsGroupID(id) ? nullptr : _FindItem(id);
        if (user == nullptr)
            return false;
        if (inScheme == kLoginSession && clientOfServer)
            _SendIDToServer(*user);   // a refusal is the server's to tell at the next request
    }
    VZqTask* current = GetCurrentZqTask();
    SetLoginToken(current, inToken);
    if (inScheme == kLoginSession) {
        for (const VRefPtr<VZqTask>& process : VZqTaskManager::Get()->GetTasks()) {
            if (!process || process.Get() == current)
                continue;
            const int32_t type = process->GetType();
            if (std::find(std::begin(kFollowingProcessTypes), std::end(kFollowingProcessTypes), type) !=
                std::end(kFollowingProcessTypes))
                SetLoginToken(process.Get(), inToken);
        }
    }
    if (!clientOfServer && fWritable) {
        StLocker lock(&fLock);
        if (inScheme != kLoginWebUser) {
            if (VValueBag* user = IsGroupID(id) ? nullptr : _FindItem(id)) {
                const VTime now = VTime::Now();
                VTime last;
                if (!user->GetTime("last_use_time", last) || last.GetMilliseconds() != now.GetMilliseconds())
                    user->SetTime("last_use_time", now);
                user->SetLong("use_count", LongOf(user, "use_count") + 1);
                _MarkChanged(id);
            }
        }
        Validate();
    }
    return true;
}

void VSecurityManager::Logout()
{
    if (VZqTask* current = GetCurrentZqTask())
        current->SetLoginToken(nullptr);
}

int16_t VSecurityManager::_SendIDToServer(const VValueBag& inUser)
{
    StZqRequest request(kZqRequestLoginUser);
    VStream* out = request->GetOutputStream();
    out->PutValue(StringOf(&inUser, "name"), false);
    out->PutValue(StringOf(&inUser, "password"), false);
    request->Send();
    return request->GetErrorZq();
}

// --- Consistency

sLONG VSecurityManager::SanityCheck(bool inRepair, GenericDataTools* inTools)
{
    StLocker lock(&fLock);
    return _ConsistencyCheck(inRepair, inTools);
}

sLONG VSecurityManager::_ConsistencyCheck(bool inRepair, GenericDataTools* inTools)
{
    bool found = false;
    auto report = [&](sLONG inCheckCode, sLONG inRepairCode, const VString& inFirst, const VString& inSecond) {
        found = true;
        if (inTools == nullptr)
            return;
        if (inRepair)
            inTools->ReportWarning(kSanityReport, inRepairCode, inFirst, inSecond);
        else
            inTools->ReportError(kSanityReport, inCheckCode, inFirst, inSecond);
    };
    auto number = [](sLONG inValue) {
        VString text;
        text.AppendLong(inValue);
        return text;
    };
    VValueBag* structure = fStores[kSecurityStructure].fBag;
    VValueBag* data = fStores[kSecurityData].fBag;
    if (structure == nullptr) {
        if (inTools != nullptr)
            inTools->ReportError(kSanityReport, 1, VString(kDesignerName));
        return -1;
    }

    // The Designer and the Administrator.
    for (const auto& [id, text] : kDefaultUsers) {
        if (_FindIn(kSecurityStructure, kUsers, id) == nullptr)
            report(2, 7, inRepair ? _RestoreDefaultUser(id, text) : VString(text), VString());
    }

    // Ids outside the range of their store and kind.
    struct Range {
        ESecurityManagerResource store;
        const char* list;
        sLONG code;
        bool (*outside)(sLONG);
        const char* (*why)(sLONG);
    };
    const Range ranges[] = {
            {kSecurityData, kUsers, 11, [](sLONG id) { return id < -kLastUserID || id > -kFirstDataUserID; },
             [](sLONG id) { return id < -kLastUserID ? "<-15000" : ">-11"; }},
            {kSecurityStructure, kUsers, 13, [](sLONG id) { return id < 1 || id > kLastUserID; },
             [](sLONG id) { return id < 1 ? "<1" : ">15000"; }},
            {kSecurityData, kGroups, 12, [](sLONG id) { return id >= -kLastUserID; }, [](sLONG) { return ">=-15000"; }},
            {kSecurityStructure, kGroups, 14, [](sLONG id) { return id <= kLastUserID; }, [](sLONG) { return "<=15000"; }},
    };
    for (const Range& range : ranges) {
        VValueBag* store = fStores[range.store].fBag;
        VBagArray* list = store != nullptr ? store->GetElements(range.list) : nullptr;
        for (VIndex i = list != nullptr ? list->GetCount() : 0; i >= 1; --i) {
            const sLONG id = LongOf(list->GetNth(i), "id");
            if (!range.outside(id))
                continue;
            VString what = StringOf(list->GetNth(i), "name");
            what.AppendString(range.why(id));
            if (inRepair) {
                list->DeleteNth(i);
                fStores[range.store].fChanged = true;
            }
            report(range.code, range.code, number(id), what);
        }
    }

    // Names used in both stores: the data file's item gives way.
    if (data != nullptr) {
        const std::tuple<const char*, sLONG, sLONG> kinds[] = {{kUsers, 4, 8}, {kGroups, 5, 9}};
        for (const auto& [listName, checkCode, repairCode] : kinds) {
            VBagArray* structureList = structure->GetElements(listName);
            VBagArray* dataList = data->GetElements(listName);
            if (structureList == nullptr || dataList == nullptr)
                continue;
            const bool dataSmaller = dataList->GetCount() <= structureList->GetCount();
            VBagArray* smaller = dataSmaller ? dataList : structureList;
            VBagArray* other = dataSmaller ? structureList : dataList;
            for (VIndex i = smaller->GetCount(); i >= 1; --i) {
                const VString name = StringOf(smaller->GetNth(i), "name");
                for (VIndex j = other->GetCount(); j >= 1; --j) {
                    if (LongOf(other->GetNth(j), "id") == 0 ||
                        !StringOf(other->GetNth(j), "name").EqualToString(name, true))
                        continue;
                    const sLONG dataID = LongOf((dataSmaller ? smaller : other)->GetNth(dataSmaller ? i : j), "id");
                    const sLONG structureID = LongOf((dataSmaller ? other : smaller)->GetNth(dataSmaller ? j : i), "id");
                    if (inRepair) {
                        if (dataSmaller)
                            dataList->DeleteNth(i);
                        else
                            dataList->DeleteNth(j);
                        fStores[kSecurityData].fChanged = true;
                    }
                    report(checkCode, repairCode, number(dataID), number(structureID));
                    break;
                }
            }
        }
    }

    // Members that name nobody of the store of their sign, or the group itself.
    for (sLONG n = kSecurityStructure; n <= kSecurityData; ++n) {
        VValueBag* store = fStores[n].fBag;
        VBagArray* groups = store != nullptr ? store->GetElements(kGroups) : nullptr;
        for (VIndex g = 1; groups != nullptr && g <= groups->GetCount(); ++g) {
            VValueBag* group = groups->GetNth(g);
            const sLONG groupID = LongOf(group, "id");
            VBagArray* members = group->GetElements(kMembers);
            std::set<sLONG> ids;
            for (VIndex m = 1; members != nullptr && m <= members->GetCount(); ++m)
                ids.insert(LongOf(members->GetNth(m), "id"));
            for (const sLONG member : ids) {
                const ESecurityManagerResource memberStore = member > 0 ? kSecurityStructure : kSecurityData;
                const bool exists = fStores[memberStore].fBag != nullptr &&
                                    (_FindIn(memberStore, kUsers, member) != nullptr ||
                                     _FindIn(memberStore, kGroups, member) != nullptr);
                if (member != groupID && exists)
                    continue;
                if (inRepair) {
                    for (VIndex m = members->GetCount(); m >= 1; --m) {
                        if (LongOf(members->GetNth(m), "id") == member)
                            members->DeleteNth(m);
                    }
                    fStores[n].fChanged = true;
                }
                report(6, 10, number(member), number(groupID));
            }
        }
    }
    return found ? 1 : 0;
}
