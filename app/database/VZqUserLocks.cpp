// Design locks: the acquisition loop, the local manager and the proxy that asks the server.
#include "app/database/VZqUserLocks.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "app/database/VZqDatabase_application.h"
#include "app/dialogs/ZqInternalDialogs.h"
#include "network/VZqRequest.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/tasks/VTask.h"
#include "resources/localization/VZqLocalizationManager.h"

using namespace qov;

namespace {



std::mutex sUserNameLock;
std::function<VString()> sUserNameSource;

VValueBag* MakeObject(const char* inKind, int32_t inID)
{
    VValueBag* object = new VValueBag;
    object->SetString(LockInfoBagKey::object_kind, VString(inKind));
    object->SetLong(LockInfoBagKey::object_id, inID);
    return object;
}

bool BeginsWith(const std::string& inText, const std::string& inPrefix)
{
    return inText.compare(0, inPrefix.size(), inPrefix) == 0;
}

VString LoginName()
{
    if (const passwd* entry = ::getpwuid(::geteuid()))
        return VString(entry->pw_name);
    return VString();
}

VString HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0)
        return VString();
    return VString(name);
}

}  // namespace

bool VZqUUIDLess::operator()(const VUUID& inA, const VUUID& inB) const
{
    return std::memcmp(inA.GetBytes(), inB.GetBytes(), VUUID::kSize) < 0;
}

bool VZqSameUUID(const VUUID& inA, const VUUID& inB)
{
    return std::memcmp(inA.GetBytes(), inB.GetBytes(), VUUID::kSize) == 0;
}

// --- VZqUserLock

VZqUserLock::VZqUserLock(VZqUserLockManager* inManager, VValueBag* inRequest, const VUUID& inID)
    : fID(inID), fManager(RetainRefCountable(inManager)), fRequest(RetainRefCountable(inRequest))
{
}

VZqUserLock::~VZqUserLock()
{
    if (fManager != nullptr)
        fManager->DoRelinquish(fID);
    ReleaseRefCountable(&fManager);
    ReleaseRefCountable(&fRequest);
}

bool VZqUserLock::IsAcquired(const char* inKind, int32_t inID) const
{
    const VBagArray* objects = fRequest != nullptr ? fRequest->GetElements(LockInfoBagKey::object) : nullptr;
    if (objects == nullptr)
        return false;
    const VString kind(inKind);
    for (VIndex n = 1; n <= objects->GetCount(); ++n) {
        const VValueBag* object = objects->GetNth(n);
        VString objectKind;
        sLONG id = 0;
        object->GetString(LockInfoBagKey::object_kind, objectKind);
        object->GetLong(LockInfoBagKey::object_id, id);
        if (objectKind.EqualToStringRaw(kind) && (id == inID || id == 0))
            return true;
    }
    return false;
}

// --- VZqUserLockManager

VZqUserLockManager* VZqUserLockManager::Create(VZqDatabase* inDatabase)
{
    if (inDatabase != nullptr && inDatabase->IsRemote())
        return new VZqUserLockManager_proxy(inDatabase);
    return new VZqUserLockManager_local(inDatabase);
}

VZqUserLockManager* VZqUserLockManager::GetDefault()
{
    if (auto* database = dynamic_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase()))
        if (VZqUserLockManager* manager = database->GetUserLockManager())
            return manager;
    static VZqUserLockManager* sProcessManager = new VZqUserLockManager_local(nullptr);
    return sProcessManager;
}

void VZqUserLockManager::SetCurrentUserNameSource(std::function<VString()> inSource)
{
    std::lock_guard<std::mutex> lock(sUserNameLock);
    sUserNameSource = std::move(inSource);
}

VValueBag* VZqUserLockManager::CreateLockerBag()
{
    VValueBag* locker = new VValueBag;
    VString userName;
    {
        std::lock_guard<std::mutex> lock(sUserNameLock);
        if (sUserNameSource)
            userName = sUserNameSource();
    }
    locker->SetString(LockerBagKey::userZq_name, userName);
    locker->SetString(LockerBagKey::user_name, LoginName());
    locker->SetString(LockerBagKey::host_name, HostName());
    VString taskName;
    if (VTask* task = VTask::GetCurrent())
        task->GetName(taskName);
    locker->SetString(LockerBagKey::task_name, taskName);
    locker->SetLong(LockerBagKey::task_id, sLONG(VTask::GetCurrentID()));
    return locker;
}

void VZqUserLockManager::Release(VZqUserLock*& ioLock)
{
    ReleaseRefCountable(&ioLock);
}

bool VZqUserLockManager::IsLocked(const VZqUserLock::Object& inObject)
{
    VRefPtr<VValueBag> request(new VValueBag, false);
    VValueBag* object = MakeObject(inObject.fKind.c_str(), inObject.fID);
    request->AddElement(LockInfoBagKey::object, object);
    object->Release();
    VValueBag* locker = CreateLockerBag();
    request->AddElement(LockInfoBagKey::locker, locker);
    locker->Release();
    VValueBag* holder = nullptr;
    VUUID id;
    const bool free = DoCanAcquire(*request, &holder, id);
    ReleaseRefCountable(&holder);
    return !free;
}

void VZqUserLockManager::Relinquish(const VZqUUIDSet& inIDs)
{
    for (const VUUID& id : inIDs)
        DoRelinquish(id);
}

VZqUserLock* VZqUserLockManager::AcquireOneObject(const char* inKind, int32_t inID, VZqUserLock* inLock,
                                                  const char* inMessageKey, const char* inExplainKey,
                                                  const VString& inObjectName, uint32_t inOptions, void* inWindow)
{
    if (inLock != nullptr && inLock->IsAcquired(inKind, inID)) {
        inLock->Retain();
        return inLock;
    }
    VRefPtr<VValueBag> request(new VValueBag, false);
    VValueBag* object = MakeObject(inKind, inID);
    request->AddElement(LockInfoBagKey::object, object);
    object->Release();
    return AcquireObjectsInBagWithOptions(request.Get(), inMessageKey, inExplainKey, inObjectName, inOptions,
                                          inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireMultipleObjects(const char* inMessageKey, const char* inExplainKey,
                                                        const VString& inObjectName, uint32_t inOptions,
                                                        void* inWindow,
                                                        const std::vector<VZqUserLock::Object>& inObjects)
{
    if (inObjects.empty())
        return nullptr;
    VRefPtr<VValueBag> request(new VValueBag, false);
    for (const VZqUserLock::Object& each : inObjects) {
        VValueBag* object = MakeObject(each.fKind.c_str(), each.fID);
        request->AddElement(LockInfoBagKey::object, object);
        object->Release();
    }
    return AcquireObjectsInBagWithOptions(request.Get(), inMessageKey, inExplainKey, inObjectName, inOptions,
                                          inWindow);
}

// 1. The caller's locker and the object's name go into the request.
// 2. Attempt; success ends the loop.
// 3. With the dialog shown, one of its events is handled: cancelled or validated, the loop fails;
//    otherwise the next attempt waits for the user's "bRetry" (from then on, every pass tries).
// 4. Without waiting: fail at once, or show the dialog (with "bRetry") and go on without pausing.
// 5. Waiting: the dialog is shown (without "bRetry") when asked; without it, a refusal that names
//    no holder (a malformed request) ends the wait. Then sleep 500 ms the first time, 1000 ms
//    after, and try again. The manager's lock is never held while waiting.
VZqUserLock* VZqUserLockManager::AcquireObjectsInBagWithOptions(VValueBag* ioRequest, const char* inMessageKey,
                                                                const char* inExplainKey,
                                                                const VString& inObjectName, uint32_t inOptions,
                                                                void* inWindow)
{
    if (ioRequest == nullptr)
        return nullptr;
    VValueBag* locker = CreateLockerBag();
    ioRequest->ReplaceElement(LockInfoBagKey::locker, locker);
    locker->Release();
    if (!inObjectName.IsEmpty())
        ioRequest->SetString(LockInfoBagKey::object_name, inObjectName);

    const bool showDialog = (inOptions & kZqUserLock_ShowDialog) != 0;
    const bool wait = (inOptions & kZqUserLock_Wait) != 0;
    sLONG pause = 500;
    bool attempt = true;
    bool granted = false;
    bool dialogShown = false;
    VZqUserLockDelegate* dialog = nullptr;
    VUUID id;
    VValueBag* holder = nullptr;
    for (;;) {
        if (attempt) {
            ReleaseRefCountable(&holder);
            granted = DoAcquire(*ioRequest, &holder, id);
            if (granted)
                break;
        }
        if (dialog != nullptr) {
            dialog->GetDialog()->ProcessNextEvent();
            if (dialog->GetDialog()->IsCanceled() || dialog->GetDialog()->IsValidated())
                break;
            attempt = dialog->WantsRetry();
        }
        if (!wait) {
            if (!showDialog)
                break;
            if (!dialogShown) {
                dialogShown = true;
                dialog = VZqUserLockDelegate::CreateAndShow(ioRequest, holder, inMessageKey, inExplainKey,
                                                            static_cast<VWindow*>(inWindow), true);
                if (dialog == nullptr)
                    break;
                attempt = false;
            }
            continue;
        }
        if (showDialog) {
            if (!dialogShown) {
                dialogShown = true;
                dialog = VZqUserLockDelegate::CreateAndShow(ioRequest, holder, inMessageKey, inExplainKey,
                                                            static_cast<VWindow*>(inWindow), false);
            }
        } else if (holder == nullptr) {
            break;
        }
        VTask::Sleep(pause);
        pause = 1000;
        attempt = true;
    }
    delete dialog;
    ReleaseRefCountable(&holder);
    return granted ? new VZqUserLock(this, ioRequest, id) : nullptr;
}

// --- VZqUserLockDelegate

VZqUserLockDelegate::VZqUserLockDelegate(VValueBag* inRequest) : fRequest(RetainRefCountable(inRequest)) {}

VZqUserLockDelegate::~VZqUserLockDelegate()
{
    if (fDialog != nullptr)
        VZqDialog::CloseAndRelease(fDialog, true);
    ReleaseRefCountable(&fRequest);
}

VZqUserLockDelegate* VZqUserLockDelegate::CreateAndShow(VValueBag* inRequest, const VValueBag* inHolder,
                                                        const char* inMessageKey, const char* inExplainKey,
                                                        VWindow* inParent, bool inShowRetry)
{
    VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(VString("alreadyedit")),
                                     VRefPtr<VZqFormDescription>::AdoptTag{});
    if (!form)
        return nullptr;
    auto* delegate = new VZqUserLockDelegate(inRequest);
    delegate->fDialog = VZqDialog::Create(form.Get(), delegate);
    if (delegate->fDialog == nullptr) {
        delete delegate;
        return nullptr;
    }
    VString message, explanation;
    if (inMessageKey != nullptr)
        LocalizeZqString(inMessageKey, message);
    if (inExplainKey != nullptr)
        LocalizeZqString(inExplainKey, explanation);
    if (inRequest != nullptr)
        message.Format(inRequest, false);
    if (inHolder != nullptr)
        message.Format(inHolder, false);
    delegate->fDialog->SetString(VString("mess0"), message);
    delegate->fDialog->SetString(VString("mess1"), explanation);
    delegate->fDialog->SetVisible(VString("bRetry"), inShowRetry);
    delegate->fDialog->Show(VZqDialog::kModalDialog, inParent, 0);
    return delegate;
}

void VZqUserLockDelegate::DoUserAction(VZqDialog*, const VString& inObject, const VString&)
{
    if (inObject.EqualToStringRaw(VString("bRetry")))
        fRetry = true;
}

VZqUserLock* VZqUserLockManager::AcquireMethod(int32_t inID, VZqUserLock* inLock, const char* inExplainKey,
                                               const VString& inWindowTitle, uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kMethod, inID, inLock, "LOCKED_CS_Method", inExplainKey, inWindowTitle,
                            inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireProjectMethodList(int32_t inID, VZqUserLock* inLock, uint32_t inOptions,
                                                          void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kMethodList, inID, inLock, "LOCKED_CS_ProjectMethodList",
                            "LOCKED_CS_ExplainCantEdit", VString(), inOptions, inWindow);
}

namespace {
VString NameOrID(const VString& inName, int32_t inID)
{
    if (!inName.IsEmpty())
        return inName;
    return VString(("id " + std::to_string(inID)).c_str());
}
}  // namespace

VZqUserLock* VZqUserLockManager::AcquireMethodComment(int32_t inID, const VString& inName, VZqUserLock* inLock,
                                                      uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kMethodComment, inID, inLock, "LOCKED_CS_MethodComment",
                            "LOCKED_CS_ExplainCantEdit", NameOrID(inName, inID), inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireDatabaseSettings(uint32_t inOptions, void* inWindow, VZqUserLock* inLock)
{
    return AcquireOneObject(VZqUserLock::kDatabaseSettings, 0, inLock, "LOCKED_CS_DatabaseSettings",
                            "LOCKED_CS_ExplainRetryLater", VString(), inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireDatabaseMethodList(VZqUserLock* inLock, uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kDatabaseMethodList, 0, inLock, "LOCKED_CS_DatabaseMethodList",
                            "LOCKED_CS_ExplainCantEdit", VString(), inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireForm(int32_t inID, const VString& inName, VZqUserLock* inLock,
                                             const char* inExplainKey, uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kForm, inID, inLock, "LOCKED_CS_Form", inExplainKey, inName, inOptions,
                            inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireFormList(int32_t inID, VZqUserLock* inLock, uint32_t inOptions,
                                                 void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kFormList, inID, inLock, "LOCKED_CS_FormList", "LOCKED_CS_ExplainCantEdit",
                            VString(), inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireFormComment(int32_t inID, const VString& inName, VZqUserLock* inLock,
                                                    uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kFormComment, inID, inLock, "LOCKED_CS_FormComment",
                            "LOCKED_CS_ExplainCantEdit", NameOrID(inName, inID), inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireCompiler(VZqUserLock* inLock, uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kCompiler, 0, inLock, "LOCKED_CS_Compiler", "LOCKED_CS_ExplainRetryLater",
                            VString(), inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireEnumerations(VZqUserLock* inLock, uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kEnumerations, 0, inLock, "LOCKED_CS_Lists", "LOCKED_CS_ExplainCantEdit",
                            VString(), inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireFilters(VZqUserLock* inLock, uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kFilters, 0, inLock, "LOCKED_CS_Filters", "LOCKED_CS_ExplainCantEdit",
                            VString(), inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireStyleSheets(VZqUserLock* inLock, uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kStyleSheets, 0, inLock, "LOCKED_CS_StyleSheets",
                            "LOCKED_CS_ExplainCantEdit", VString(), inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireMenu(VZqUserLock* inLock, uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kMenu, 0, inLock, "LOCKED_CS_Menus", "LOCKED_CS_ExplainCantEdit", VString(),
                            inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireGroupComment(int32_t inID, const VString& inName, VZqUserLock* inLock,
                                                     uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kGroupComment, inID, inLock, "LOCKED_CS_GroupComment",
                            "LOCKED_CS_ExplainCantEdit", NameOrID(inName, inID), inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireUsersGroups(VZqUserLock* inLock, uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kUsersGroups, 0, inLock, "LOCKED_CS_UserGroups",
                            "LOCKED_CS_ExplainCantEdit", VString(), inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireTips(VZqUserLock* inLock, uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kTips, 0, inLock, "LOCKED_CS_Tips", "LOCKED_CS_ExplainCantEdit", VString(),
                            inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquirePictureLibrary(VZqUserLock* inLock, uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kPictureLib, 128, inLock, "LOCKED_CS_PictureList",
                            "LOCKED_CS_ExplainCantEdit", VString(), inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquirePicture(int32_t inID, const VString& inName, VZqUserLock* inLock,
                                                uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kPicture, inID, inLock, "LOCKED_CS_Picture", "LOCKED_CS_ExplainCantEdit",
                            inName, inOptions, inWindow);
}

VZqUserLock* VZqUserLockManager::AcquireGroupManager(VZqUserLock* inLock, uint32_t inOptions, void* inWindow)
{
    return AcquireOneObject(VZqUserLock::kGroupManager, 0, inLock, "LOCKED_CS_GroupManager",
                            "LOCKED_CS_ExplainCantEdit", VString(), inOptions, inWindow);
}

// --- VZqUserLockInfo

VZqUserLockInfo::VZqUserLockInfo(std::string inPath, VValueBag* inObject, VValueBag* inLocker)
    : fPath(std::move(inPath)), fObject(RetainRefCountable(inObject)), fLocker(RetainRefCountable(inLocker))
{
}

VZqUserLockInfo::~VZqUserLockInfo()
{
    ReleaseRefCountable(&fObject);
    ReleaseRefCountable(&fLocker);
}

// --- VZqUserLockManager_local

VZqUserLockManager_local::~VZqUserLockManager_local()
{
    for (auto& entry : fLocks)
        delete entry.second;
}

std::string VZqUserLockManager_local::MakeLockPath(const VValueBag& inObject)
{
    VString kind;
    sLONG id = 0;
    inObject.GetString(LockInfoBagKey::object_kind, kind);
    inObject.GetLong(LockInfoBagKey::object_id, id);
    std::string path = kind.ToUTF8() + "/";
    if (id != 0)
        path += std::to_string(id) + "/";
    return path;
}

bool VZqUserLockManager_local::DoAcquire(const VValueBag& inRequest, VValueBag** outHolder, VUUID& outID)
{
    return _Acquire(inRequest, false, outHolder, outID);
}

bool VZqUserLockManager_local::DoCanAcquire(const VValueBag& inRequest, VValueBag** outHolder, VUUID& outID)
{
    return _Acquire(inRequest, true, outHolder, outID);
}

// 1. A request without exactly one locker or without objects stores nothing.
// 2. Each object's path is compared with the held ones (not with those of this same request):
//    either being a prefix of the other is a conflict, which names the holder.
// 3. On a conflict, or for a test, what this call stored goes again.
// 4. Several objects are granted under one group id.
bool VZqUserLockManager_local::_Acquire(const VValueBag& inRequest, bool inTestOnly, VValueBag** outHolder,
                                        VUUID& outID)
{
    if (outHolder != nullptr)
        *outHolder = nullptr;
    outID = VUUID();
    StLocker lock(&fLock);
    const VBagArray* lockers = inRequest.GetElements(LockInfoBagKey::locker);
    const VBagArray* objects = inRequest.GetElements(LockInfoBagKey::object);
    if (lockers == nullptr || lockers->GetCount() != 1 || objects == nullptr || objects->GetCount() == 0)
        return inTestOnly;

    std::vector<VUUID> stored;
    bool conflict = false;
    VUUID conflicting;
    for (VIndex n = 1; n <= objects->GetCount() && !conflict; ++n) {
        VValueBag* object = objects->GetNth(n);
        const std::string path = MakeLockPath(*object);
        for (const auto& [id, info] : fLocks) {
            if (std::find_if(stored.begin(), stored.end(), [&](const VUUID& s) { return VZqSameUUID(s, id); }) != stored.end())
                continue;
            if (BeginsWith(path, info->GetPath()) || BeginsWith(info->GetPath(), path)) {
                conflict = true;
                conflicting = id;
                if (outHolder != nullptr && info->GetLocker() != nullptr)
                    *outHolder = info->GetLocker()->Clone();
                break;
            }
        }
        if (!conflict && !inTestOnly) {
            VUUID id(true);
            fLocks[id] = new VZqUserLockInfo(path, object, lockers->GetNth(1));
            stored.push_back(id);
        }
    }
    if (conflict || inTestOnly) {
        outID = conflicting;
        for (const VUUID& id : stored) {
            auto found = fLocks.find(id);
            delete found->second;
            fLocks.erase(found);
        }
        return !conflict;
    }
    if (stored.size() == 1) {
        outID = stored.front();
    } else {
        VUUID group(true);
        fGroups[group] = stored;
        outID = group;
    }
    return true;
}

bool VZqUserLockManager_local::DoRelinquish(const VUUID& inID)
{
    StLocker lock(&fLock);
    auto single = fLocks.find(inID);
    if (single != fLocks.end()) {
        delete single->second;
        fLocks.erase(single);
        return true;
    }
    auto group = fGroups.find(inID);
    if (group == fGroups.end())
        return false;
    for (const VUUID& id : group->second) {
        auto found = fLocks.find(id);
        if (found != fLocks.end()) {
            delete found->second;
            fLocks.erase(found);
        }
    }
    fGroups.erase(group);
    return true;
}

// --- VZqUserLockManager_proxy

bool VZqUserLockManager_proxy::DoAcquire(const VValueBag& inRequest, VValueBag** outHolder, VUUID& outID)
{
    return _Ask(inRequest, true, outHolder, outID);
}

bool VZqUserLockManager_proxy::DoCanAcquire(const VValueBag& inRequest, VValueBag** outHolder, VUUID& outID)
{
    return _Ask(inRequest, false, outHolder, outID);
}

bool VZqUserLockManager_proxy::_Ask(const VValueBag& inRequest, bool inAcquire, VValueBag** outHolder, VUUID& outID)
{
    if (outHolder != nullptr)
        *outHolder = nullptr;
    outID = VUUID();
    if (VZqRequest::HasConnectionFailedFatally())
        return false;
    StZqRequest request(kZqRequestAcquireUserLock);
    VStream* out = request->GetOutputStream();
    out->PutByte(inAcquire ? 1 : 0);
    inRequest.WriteToStream(out);
    if (request->Send() != VE_OK)
        return false;
    VStream* in = request->GetInputStream();
    const sLONG status = in->GetLong();
    VUUID id;
    id.ReadFromStream(in);
    if (status == -1) {
        VRefPtr<VValueBag> holder(new VValueBag, false);
        if (holder->ReadFromStream(in) == VE_OK && outHolder != nullptr)
            *outHolder = holder.Forget();
    }
    in->GetLong();   // the server message number of the change
    if (in->GetError() != VE_OK)
        return false;
    outID = id;
    return status == 0;
}

bool VZqUserLockManager_proxy::DoRelinquish(const VUUID& inID)
{
    if (VZqRequest::HasConnectionFailedFatally())
        return true;
    StZqRequest request(kZqRequestRelinquishUserLock);
    inID.WriteToStream(request->GetOutputStream());
    if (request->Send() != VE_OK)
        return false;
    sLONG status = -1;
    request->GetInputStream()->GetLong(status);
    return status == 0;
}
