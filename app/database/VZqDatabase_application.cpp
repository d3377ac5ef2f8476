// The open database: files, table list, structure synchronisation and the processes' contexts.
#include "app/database/VZqDatabase_application.h"

#include "app/database/VZqDatabase_dialzq.h"
#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/ZqStructureFiles.h"

#include "app/database/VZqUserLocks.h"
#include "app/database/ZqDBParam.h"
#include "forms/context/VFormList_resource.h"
#include "network/VZqRequest.h"
#include "network/ZqClientCache.h"
#include "platform/netvo/tls/SslFramework.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/tasks/VTask.h"

#include <algorithm>
#include <cstring>

#include "app/prefs/keys/SettingsSQLKeys.h"
#include "app/tasks/IZqLoginToken.h"
#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "dbbinding/security/VSecurityManager.h"
#include "resources/resman/CPseudoResManager.h"
#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqWorkerParameters.h"
#include "resources/methods/VMethodInfo_resource.h"
#include "resources/localization/VResourceChain.h"
#include "trees/VTreeMenu.h"
#include "platform/fundo/logging/VLog4jMsgFileLogger.h"
#include "platform/fundo/values/VTime.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "platform/markon/prefs/VPreferences.h"
#include "app/tasks/VZqWorker.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/VZqConstant.h"
#include "language/values/ZqErrorNumbers.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/language/VDBLanguageRoot_modeinterp.h"
#include "dbbinding/contexts/VDBBaseContext_dbzq.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "dbbinding/structure/dbdefinition.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/values/VUUID.h"
#include "platform/markon/localization/VLocalizationManager.h"

using namespace qov;

namespace {

// The stamps of the table lists: one sequence for the process, 0 left out.
uint32_t NextTableListStamp()
{
    static std::atomic<uint32_t> sLast{0};
    uint32_t stamp = sLast.fetch_add(1, std::memory_order_relaxed) + 1;
    while (stamp == 0)
        stamp = sLast.fetch_add(1, std::memory_order_relaxed) + 1;
    return stamp;
}

}  // namespace

VZqTableList::VZqTableList() : fStamp(NextTableListStamp()) {}

VZqTableList::~VZqTableList()
{
    for (auto& block : fBlocks)
        delete[] block.load();
}

VDBZqTableProxy* VZqTableList::Get(int16_t table) const
{
    if (table < 1 || table > GetCount())
        return nullptr;
    const std::atomic<VDBZqTableProxy*>* block = fBlocks[size_t((table - 1) / kBlockSize)].load(std::memory_order_acquire);
    return block != nullptr ? block[(table - 1) % kBlockSize].load(std::memory_order_acquire) : nullptr;
}

void VZqTableList::Set(int16_t table, VDBZqTableProxy* proxy)
{
    if (table < 1)
        return;
    auto& slot = fBlocks[size_t((table - 1) / kBlockSize)];
    if (slot.load(std::memory_order_relaxed) == nullptr)
        slot.store(new std::atomic<VDBZqTableProxy*>[kBlockSize](), std::memory_order_release);
    slot.load(std::memory_order_relaxed)[(table - 1) % kBlockSize].store(proxy, std::memory_order_release);
    // Numbers between the old count and this one stay empty (their blocks are made as they come).
    for (int16_t n = GetCount() + 1; n < table; ++n) {
        auto& between = fBlocks[size_t((n - 1) / kBlockSize)];
        if (between.load(std::memory_order_relaxed) == nullptr)
            between.store(new std::atomic<VDBZqTableProxy*>[kBlockSize](), std::memory_order_release);
    }
    if (table > GetCount())
        fCount.store(table, std::memory_order_release);
    fStamp.store(NextTableListStamp(), std::memory_order_release);
}

void VZqDatabase_application::SetApplicationDatabase(VZqDatabase_application* database)
{
    VZqDatabase::SetApplicationDatabase(database);
    VZqPointer::SetStructure(database);
    SetZqFormatSource(database);
}

VZqDatabase_application* VZqDatabase_application::Open(const qov::VFile& structureFile, const qov::VFile* dataFile, qov::VError* outErr)
{
    return _OpenFiles(structureFile, dataFile, nullptr, outErr);
}

VZqDatabase_application* VZqDatabase_application::_OpenFiles(const qov::VFile& structureFile, const qov::VFile* dataFile,
                                                             VZqDatabase_application* host, qov::VError* outErr,
                                                             IZqFolderDatabase* otherHost)
{
    qov::VError err = qov::VE_OK;
    CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
    // Without a data file the structure is only read.
    CDBZqBase* base = manager != nullptr ? manager->OpenBase(structureFile, 0, dataFile != nullptr, &err) : nullptr;
    if (base != nullptr && dataFile != nullptr) {
        err = base->OpenDataFile(*dataFile, 0, true);
        if (err != qov::VE_OK) {
            base->Close();
            base->Release();
            base = nullptr;
        }
    }
    if (outErr != nullptr)
        *outErr = err;
    if (base == nullptr) {
        if (manager != nullptr)
            manager->Release();
        return nullptr;
    }
    auto* database = new VZqDatabase_application;
    database->fHost = host;
    database->fOtherHost = otherHost;
    database->fStructureFile = new qov::VFile(structureFile.GetPath());
    if (dataFile != nullptr)
        database->fDataFile = new qov::VFile(dataFile->GetPath());
    database->_Open(manager, base);
    // A database kept in a package is named after its package, any other after its structure file.
    qov::VString name;
    if (!GetPackageDatabaseName(structureFile, name))
        structureFile.GetNameWithoutExtension(name);
    database->fName = name;
    database->fMethods =
            VZqDatabaseMethods::Open(structureFile, base, dataFile == nullptr, name, database->WithUnicodeLanguage());
    if (database->fRoot != nullptr)
        database->fRoot->SetMethodResolver(database->fMethods.get());
    if (!database->_InitSteps()) {
        if (outErr != nullptr)
            *outErr = qov::MAKE_VERROR('zqdb', 3);
        database->Release();
        return nullptr;
    }
    return database;
}

VZqDatabase_application* VZqDatabase_application::CreateWithoutStructure()
{
    auto* database = new VZqDatabase_application;
    database->_Open(CDBZqManager::RetainManager(nullptr), nullptr);
    return database;
}

qov::VError VZqDatabase_application::CreateFiles(const qov::VValueBag& description, const qov::VFile& structureFile,
                                     const qov::VFile& dataFile)
{
    if (structureFile.Exists() || dataFile.Exists())
        return qov::MAKE_VERROR('zqdb', 1);
    CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
    if (manager == nullptr)
        return qov::MAKE_VERROR('zqdb', 2);
    qov::VError err = qov::VE_OK;
    CDBZqBase* base = manager->CreateBase(structureFile, 0, nullptr, &description, &err);
    if (base != nullptr) {
        err = base->CreateDataFile(dataFile, 0);
        base->Close();
        base->Release();
    }
    manager->Release();
    return err;
}

bool VZqDatabase_application::_Open(CDBZqManager* manager, CDBZqBase* base)
{
    fManager = manager;
    fBase = base;
    if (fBase != nullptr) {
        _InstallTriggerCaller();
        fStructureStamp = fBase->GetStructureStamp();
        const int32_t count = fBase->CountTables();
        for (int32_t n = 1; n <= count; ++n) {
            CDBZqTable* table = fBase->RetainTable(n);
            fTables.Set(int16_t(n), table != nullptr ? new VDBZqTableProxy(this, table) : nullptr);
            if (table != nullptr)
                table->Release();
        }
        for (int16_t n = 1; n <= fTables.GetCount(); ++n)
            if (VDBZqTableProxy* proxy = fTables.Get(n))
                proxy->BuildSubTableProxies(this);
    }
    return _Init_LanguageRuntime();
}

VZqUserLockManager* VZqDatabase_application::GetUserLockManager()
{
    std::call_once(fUserLockManagerOnce, [this] { fUserLockManager = VZqUserLockManager::Create(this); });
    return fUserLockManager;
}

// --- Users and groups

namespace {

// Access numbers of the design rights.
constexpr sLONG kDesignWriteAccess = 12000;
constexpr sLONG kDesignViewAccess = 13000;

}  // namespace

CPseudoResContainer* VZqDatabase_application::GetStructureResources() const
{
    return fMethods != nullptr ? fMethods->GetResourceManager()->GetDBRes() : nullptr;
}

bool VZqDatabase_application::GetSQLAccessGroups(sLONG& outReadOnly, sLONG& outReadWrite, sLONG& outAll) const
{
    if (fEffectiveSettings == nullptr)
        return false;
    outReadOnly = fEffectiveSettings->GetValue(SettingsSQL::AccessGroups::data_read_only);
    outReadWrite = fEffectiveSettings->GetValue(SettingsSQL::AccessGroups::data_read_write);
    outAll = fEffectiveSettings->GetValue(SettingsSQL::AccessGroups::full);
    return true;
}

IRefCountable* VZqDatabase_application::AcquireUsersAndGroupsLock(IRefCountable* inLock, uint32_t inOptions,
                                                                  void* inWindow)
{
    VZqUserLockManager* locks = GetUserLockManager();
    return locks != nullptr ? locks->AcquireUsersGroups(dynamic_cast<VZqUserLock*>(inLock), inOptions, inWindow)
                            : nullptr;
}

bool VZqDatabase_application::_Init_SecurityManager()
{
    if (fSecurityManager != nullptr)
        return true;
    fSecurityManager = new VSecurityManager(this);
    fSecurityManager->UpdateFromSettings(fEffectiveSettings);
    return fSecurityManager->BaseOpened();
}

int32_t VZqDatabase_application::GetCurrentUserID() const
{
    VRefPtr<IRefCountable> token(RetainCurrentLoginToken(), VRefPtr<IRefCountable>::AdoptTag{});
    if (auto* login = dynamic_cast<IZqLoginToken*>(token.Get()))
        return login->GetUserID();
    return fSecurityManager == nullptr || fSecurityManager->IsFreeAccess() ? VSecurityManager::kDesignerID : 0;
}

bool VZqDatabase_application::_CurrentUserHasAccess(sLONG inAccess) const
{
    return fSecurityManager != nullptr &&
           fSecurityManager->IsInGroup(fSecurityManager->GetGranterGroup(inAccess), GetCurrentUserID());
}

bool VZqDatabase_application::HasWriteRights() const
{
    return fRemote ? fRemoteWriteRights : _CurrentUserHasAccess(kDesignWriteAccess);
}

bool VZqDatabase_application::HasViewRights() const
{
    return fRemote ? fRemoteViewRights : _CurrentUserHasAccess(kDesignViewAccess);
}

VZqDatabase_application::~VZqDatabase_application()
{
    // The users and groups are saved while the structure's resources are still there.
    if (fSecurityManager != nullptr) {
        fSecurityManager->BaseClosed();
        qov::ReleaseRefCountable(&fSecurityManager);
    }
    // Contexts of processes that did not let go of theirs go before anything they use.
    for (auto& [task, context] : fProcessContexts) {
        if (VDBLanguageContext::GetCurrent() == context)
            VDBLanguageContext::SetCurrent(nullptr);
        context->Release();
    }
    fProcessContexts.clear();
    if (GetApplicationDatabase() == this)
        SetApplicationDatabase(nullptr);
    // The settings levels, no longer listened to.
    for (auto& [settings, listener] : fSettingsListeners)
        settings->RemoveChangeListener(listener);
    fSettingsListeners.clear();
    fEffectiveSettings = nullptr;
    qov::ReleaseRefCountable(&fStructureSettings);
    qov::ReleaseRefCountable(&fUserSettings);
    qov::ReleaseRefCountable(&fUserDataSettings);
    qov::ReleaseRefCountable(&fUserPrefs);
    qov::ReleaseRefCountable(&fChoiceLists);
    _ReleaseFilters();
    // Locks still held by editors keep the manager until they go.
    qov::ReleaseRefCountable(&fUserLockManager);
    _UnloadComponents();
    // The table proxies, what the synchronisations set aside, then the proxies they took out.
    for (int16_t n = 1; n <= fTables.GetCount(); ++n) {
        delete fTables.Get(n);
        fTables.Set(n, nullptr);
    }
    fObjectsToRelease.clear();
    for (VDBZqTableProxy* proxy : fRemovedTables)
        delete proxy;
    fRemovedTables.clear();
    if (fRoot != nullptr) {
        fRoot->SetMethodResolver(nullptr);
        qov::ReleaseRefCountable(&fRoot);
    }
    qov::ReleaseRefCountable(&fHostRoot);
    ForgetDatabaseDBParams(this);
    ReplaceRegisteredZqConstants(fConstants, nullptr);
    // The project form list writes to the structure's resources.
    qov::ReleaseRefCountable(&fProjectFormList);
    // The parameters record belongs to the structure's resources (or to the object).
    fParam = nullptr;
    qov::ReleaseRefCountable(&fClientFolder);
    for (const MenuBar& bar : fMenuBars)
        VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(bar.fTreeMenuRef, nullptr);
    fMenuBars.clear();
    if (fOwnedParam != nullptr)
        effhandle(fOwnedParam);
    // A local structure's resources close before its base is let go.
    if (!fRemote) {
        fMethods.reset();
        qov::ReleaseRefCountable(&fResourceChain);
    }
    qov::ReleaseRefCountable(&fStartupParameters);
    // Everything the engine holds reaches the disk before the base closes.
    if (fManager != nullptr && fBase != nullptr)
        fManager->FlushAll(true, GetEngineFlushReason(kFlushReason_Default));
    _RemoveTriggerCaller();
    if (fBase != nullptr) {
        fBase->Close();
        qov::ReleaseRefCountable(&fBase);
    }
    fMethods.reset();
    qov::ReleaseRefCountable(&fResourceChain);
    fSharedConnection.CloseAndDelete();
    for (auto& [name, folder] : fFileSystems)
        folder->Release();
    fFileSystems.clear();
    qov::ReleaseRefCountable(&fStructureFile);
    qov::ReleaseRefCountable(&fDataFile);
    qov::ReleaseRefCountable(&fMessageFileLogger);
    fMaintenanceStatusCache.clear();
    // The application's database may have changed the process's TLS defaults: the next connection
    // starts again from those the program started with.
    if (!_IsComponent())
        qov::SslFramework::RestoreProgramStartDefaults();
    qov::ReleaseRefCountable(&fLocalizationManager);
    qov::ReleaseRefCountable(&fLocalizer);
    qov::ReleaseRefCountable(&fManager);
}

void VZqDatabase_application::SetStartupParameters(VDatabaseStartupParameters* parameters)
{
    qov::CopyRefCountable(&fStartupParameters, parameters);
}

void VZqDatabase_application::SetLocalizer(qov::VLocalizationManager* localizer)
{
    qov::CopyRefCountable(&fLocalizer, localizer);
}

void VZqDatabase_application::GetTablesStamps(std::vector<int32_t>& outStamps) const
{
    outStamps.clear();
    for (int16_t n = 1; n <= GetLastTableNo(); ++n) {
        const VDBZqTableProxy* proxy = fTables.Get(n);
        outStamps.push_back(proxy != nullptr ? proxy->GetStructureStamp() : 0);
    }
}

bool VZqDatabase_application::HasAtLeastOneValidTableWithOneField() const
{
    for (int16_t n = 1; n <= GetLastTableNo(); ++n) {
        const VDBZqTableProxy* proxy = fTables.Get(n);
        if (proxy == nullptr)
            continue;
        for (int16_t field = 1; field <= proxy->GetFieldCount(); ++field)
            if (proxy->FieldExists(field))
                return true;
    }
    return false;
}

VDBZqTableProxy* VZqDatabase_application::GetCritHandle(int16_t table) const
{
    if (table < 1 || table > GetLastTableNo())
        return nullptr;
    return fTables.Get(table);
}

int16_t VZqDatabase_application::GetNextTableNo(int16_t table) const
{
    for (int32_t n = table < 0 ? 1 : table + 1; n <= GetLastTableNo(); ++n)
        if (fTables.Get(int16_t(n)) != nullptr)
            return int16_t(n);
    return 0;
}

bool VZqDatabase_application::GetBoolSetting(const qov::VString& name) const
{
    const auto found = fSettings.find(std::u16string(name.View()));
    return found != fSettings.end() && found->second;
}

void VZqDatabase_application::SetBoolSetting(const qov::VString& name, bool value)
{
    fSettings[std::u16string(name.View())] = value;
}

VDBBaseContext* VZqDatabase_application::CreateBaseContext(VZqTask* task, const qov::VUUID& uuid, bool shared)
{
    if (task == nullptr || task->GetDBZqContext(uuid.IsNullUUID() ? nullptr : &uuid, !shared) == nullptr)
        return nullptr;
    return CreateBaseContext(task);
}

VDBBaseContext* VZqDatabase_application::CreateBaseContext(VZqTask* task)
{
    if (fBase == nullptr || task == nullptr || task->GetDBZqContext() == nullptr)
        return nullptr;
    auto* context = new VDBBaseContext_dbzq(this, task->GetDBZqContext());
    VDBBaseContext_dbzq::UpdateDBZqBaseContextExtraData(context->GetDBZqBaseContext(), this, task, true);
    return context;
}

bool VZqDatabase_application::_Init_LanguageRuntime()
{
    if (fRoot == nullptr) {
        // A component's root joins its host's family: they share the registry of the process
        // contexts, the debugger and the assertions setting.
        VDBLanguageRoot* hostRoot = fHost != nullptr ? fHost->fRoot : nullptr;
        if (auto* dialogs = fHost == nullptr ? dynamic_cast<VZqDatabase_dialzq*>(fOtherHost) : nullptr)
            hostRoot = dialogs->GetLanguageRoot();
        fRoot = VDBLanguageRoot_modeinterp::Create(WithUnicodeLanguage(), TimesInMilliseconds(), hostRoot);
        if (fRoot != nullptr)
            qov::CopyRefCountable(&fHostRoot, hostRoot);
    }
    if (fRoot != nullptr)
        fRoot->SetMethodResolver(fMethods.get());
    return fRoot != nullptr;
}

bool VZqDatabase_application::HasProjectMethod(const qov::VString& name)
{
    VMethodInfo_resource* info = fMethods != nullptr ? fMethods->RetainRunnableMethodInfo(name) : nullptr;
    const bool found = info != nullptr;
    qov::ReleaseRefCountable(&info);
    return found || (fRoot != nullptr && fRoot->FindProjectMethod(name) != nullptr);
}

VMethodInfo_resource* VZqDatabase_application::RetainRunnableMethodInfo(const qov::VString& name)
{
    if (VMethodInfo_resource* own = fMethods != nullptr ? fMethods->RetainRunnableMethodInfo(name) : nullptr)
        return own;
    // A component runs what its host shares, then what the host's components share; a host what
    // its components share. The first in load order answers.
    VZqDatabase_application* host = fHost != nullptr ? fHost : this;
    if (host != this && host->fMethods != nullptr)
        if (VMethodInfo_resource* shared = host->fMethods->RetainSharedMethodInfo(name))
            return shared;
    for (const Component& component : host->fComponents)
        if (component.fDatabase != this && component.fDatabase->fMethods != nullptr)
            if (VMethodInfo_resource* shared = component.fDatabase->fMethods->RetainSharedMethodInfo(name))
                return shared;
    return nullptr;
}

VZqTokens* VZqDatabase_application::LoadTokens(int32_t id, int16_t* error)
{
    *error = 0;
    return fMethods != nullptr ? fMethods->LoadTokens(id, error) : nullptr;
}

qov::VIntlMgr* VZqDatabase_application::RetainIntlManager() const
{
    qov::VIntlMgr* intl = fBase != nullptr ? fBase->GetIntlMgr() : nullptr;
    if (intl == nullptr && fBase != nullptr) {
        if (CDBZqBase* structure = fBase->RetainStructDatabase("_OpenDBZq_locally")) {
            intl = structure->GetIntlMgr();
            qov::RetainRefCountable(intl);
            structure->Release();
            if (intl != nullptr)
                return intl;
        }
    }
    if (intl == nullptr)
        intl = qov::VIntlMgr::GetCurrent();
    return qov::RetainRefCountable(intl);
}

VDBLanguageContext* VZqDatabase_application::CreateLanguageContext(VZqTask* task)
{
    if (fRoot == nullptr && !_Init_LanguageRuntime())
        return nullptr;
    VDBBaseContext* base = CreateBaseContext(task);
    qov::VIntlMgr* intl = RetainIntlManager();
    VDBLanguageContext* context = fRoot->CreateContext(base, nullptr, intl);
    qov::ReleaseRefCountable(&intl);
    if (context != nullptr) {
        context->SetDatabase(this);
        context->SetZqTask(task);
        context->CreateComponentsLanguageContexts();
    }
    qov::ReleaseRefCountable(&base);
    return context;
}

bool VZqDatabase_application::Init_LanguageContexts(VZqTask* task)
{
    if (task == nullptr)
        return false;
    VDBLanguageContext* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(fContextsLock);
        if (auto found = fProcessContexts.find(task); found != fProcessContexts.end())
            context = found->second;
    }
    if (context == nullptr) {
        context = CreateLanguageContext(task);
        if (context == nullptr)
            return false;
        std::lock_guard<std::mutex> lock(fContextsLock);
        fProcessContexts[task] = context;
    }
    VDBLanguageContext::SetCurrent(context);
    return true;
}

VDBLanguageContext* VZqDatabase_application::GetProcessLanguageContext() const
{
    // A component's is the one beside its host's context of the process; a component of the
    // program's dialogs has none.
    if (_IsComponent()) {
        VDBLanguageContext* host = fHost != nullptr ? fHost->GetProcessLanguageContext() : nullptr;
        return host != nullptr ? host->GetLanguageContextForDatabase(this) : nullptr;
    }
    const VZqTask* task = GetCurrentZqTask();
    std::lock_guard<std::mutex> lock(fContextsLock);
    const auto found = fProcessContexts.find(task);
    return found != fProcessContexts.end() ? found->second : nullptr;
}

VDBLanguageContext* VZqDatabase_application::RetainTaskLanguageContext(const VZqTask* task) const
{
    if (_IsComponent()) {
        VDBLanguageContext* host = fHost != nullptr ? fHost->RetainTaskLanguageContext(task) : nullptr;
        VDBLanguageContext* own = host != nullptr ? host->GetLanguageContextForDatabase(this) : nullptr;
        qov::RetainRefCountable(own);
        qov::ReleaseRefCountable(&host);
        return own;
    }
    std::lock_guard<std::mutex> lock(fContextsLock);
    const auto found = fProcessContexts.find(task);
    return found != fProcessContexts.end() ? qov::RetainRefCountable(found->second) : nullptr;
}

void VZqDatabase_application::DeInit_LanguageContexts(VZqTask* task)
{
    VDBLanguageContext* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(fContextsLock);
        if (auto found = fProcessContexts.find(task); found != fProcessContexts.end()) {
            context = found->second;
            fProcessContexts.erase(found);
        }
    }
    if (context == nullptr)
        return;
    // The semaphores a process holds go with it.
    context->AbortSemaphoresForAllDatabases();
    if (VDBLanguageContext::GetCurrent() == context)
        VDBLanguageContext::SetCurrent(nullptr);
    context->Release();
}

qov::sLONG GetEngineFlushReason(EFlushReason reason)
{
    switch (reason) {
        case kFlushReason_1: return 201;
        case kFlushReason_2: return 203;
        case kFlushReason_3: return 205;
        default: return 206;
    }
}

namespace {

constexpr int16_t kRequestFlush = 72;

// The server flushes; nothing is sent once the connection has failed.
void AskServerToFlush()
{
    if (VZqRequest::HasConnectionFailedFatally())
        return;
    StZqRequest request(kRequestFlush);
    request->Send();
}

}  // namespace

void VZqDatabase_application::FlushData(bool waitUntilDone, bool structureToo, EFlushReason reason)
{
    if (fRemote)
        AskServerToFlush();
    else if (fBase != nullptr)
        fBase->Flush(waitUntilDone, structureToo, GetEngineFlushReason(reason));
}

void VZqDatabase_application::FlushStructure(bool waitUntilDone)
{
    if (fManager != nullptr)
        fManager->FlushAll(waitUntilDone, GetEngineFlushReason(kFlushReason_Default));
    if (fRemote)
        AskServerToFlush();
}

bool VZqDatabase_application::CheckCacheFolder(KindZqFolder kind)
{
    // The server's folder kind is the one below; its client copy lives in the folder of the kind.
    auto build = [this](KindZqFolder cacheKind, bool rebuild) {
        qov::VRefPtr<qov::VFolder> folder(RetainZqFolder(cacheKind, true, this), qov::VRefPtr<qov::VFolder>::AdoptTag{});
        return BuildCacheFile(folder.Get(), rebuild);
    };
    int flag = -1;
    switch (kind) {
        case kZqFolder_DatabasePluginsCache: flag = 0; break;
        case kZqFolder_ApplicationPluginsCache: flag = 1; break;
        case kZqFolder_ApplicationComponentsCache: flag = 2; break;
        case kZqFolder_DatabaseComponentsCache: flag = 3; break;
        case kZqFolder_DatabaseExtrasCache: return build(kind, false);
        case kZqFolder_DatabaseResourcesCache: {
            if (!fCacheLock.TryToLock())
                return false;   // another process is describing it
            const bool built = build(kind, true);
            fCacheLock.Unlock();
            return built;
        }
        default: return true;
    }
    if (!fCacheBuilt[size_t(flag)])
        fCacheBuilt[size_t(flag)] = build(kind, kind == kZqFolder_DatabasePluginsCache);
    return fCacheBuilt[size_t(flag)];
}

void VZqDatabase_application::RegisterProjectMethodPatch(const qov::VString& name, ZqProjectMethodPatch patch)
{
    fPatches.Register(name, patch);
}

ZqProjectMethodPatch VZqDatabase_application::GetProjectMethodPatch(const qov::VString& name) const
{
    return fPatches.Find(name);
}

int16_t VZqDatabase_application::ExecuteRunnableProjectMethod(VDBLanguageContext* context, const qov::VString& name,
                                                              int32_t count, champvar* params)
{
    if (context == nullptr)
        return 0;
    // The method is looked up once: its lines found here are the ones run, in the context of the
    // database that holds them (a component's shared method runs in the component's).
    int32_t index = -1;
    const std::vector<Handle>* lines = fRoot != nullptr ? context->FindCalledMethod(name, index) : nullptr;
    VDBLanguageContext* runIn = lines != nullptr ? context->GetCalledMethodContext(index) : nullptr;
    if (runIn == nullptr) {
        // Message 63 of the language's error list names the method.
        ThrowErrorZq(context->GetCurrentBlock(), kErrMethodNotFound, 91, 63, name);
        context->SetError(kErrMethodNotFound);
        return kErrMethodNotFound;
    }
    return runIn->ExecuteProjectMethod(lines, name, count, params);
}

int16_t VZqDatabase_application::ExecuteDatabaseMethod(VDBLanguageContext* context, int16_t index, int32_t count,
                                                       champvar* params)
{
    if (context == nullptr)
        return 0;
    context->SetError(0);
    const int32_t id = GetDatabaseMethodID(index);
    VMethodList_resource* list = fMethods != nullptr ? fMethods->GetMethodList() : nullptr;
    VMethodInfo_resource* method = id != 0 && list != nullptr ? list->RetainMethodInfo(id) : nullptr;
    if (method == nullptr)
        return 0;
    qov::VString name;
    method->GetName(name);
    method->Release();
    return ExecuteRunnableProjectMethod(context, name, count, params);
}

void VZqDatabase_application::ProcessWillEnd(VZqTask* task)
{
    if (task != nullptr && task->GetTask() != nullptr)
        ForgetProcessDBParams(task->GetTask()->GetID());
    if (auto* database = static_cast<VZqDatabase_application*>(GetApplicationDatabase()))
        database->DeInit_LanguageContexts(task);
    if (VZqDatabase_dialzq* dialogs = VZqDatabase_dialzq::Get())
        dialogs->DeInit_LanguageContexts(task);
}

int16_t VZqDatabase_application::ExecuteWorkerMessage(VZqWorkerMessage& message)
{
    auto* database = static_cast<VZqDatabase_application*>(GetApplicationDatabase());
    if (database == nullptr)
        return kErrMethodNotFound;
    // The process's context, made at its first message.
    VDBLanguageContext* context = database->GetProcessLanguageContext();
    if (context == nullptr) {
        if (!database->Init_LanguageContexts(GetCurrentZqTask()))
            return kErrMethodNotFound;
        context = database->GetProcessLanguageContext();
    }
    // Each message is a run of its own: an abort (the error dialog's, say) ended the previous one
    // only, unless it was final.
    context->CancelAbort();
    if (message.GetTraceOnStart())
        context->Trace(0);
    // Between messages the process's debug window goes out of sight.
    struct StHideDebugWindow {
        VDBLanguageContext* fContext;
        ~StHideDebugWindow() { fContext->HideDebugWindow(); }
    } hideAfter{context};
    if (message.GetDatabaseMethodNumber() != 0)
        return database->ExecuteDatabaseMethod(context, message.GetDatabaseMethodNumber(), -1, nullptr);
    // The method gets the values after $0 as its parameters, and $0 as its result.
    int32_t count = -1;
    champvar* values = nullptr;
    if (auto* parameters = dynamic_cast<VZqWorkerParameters*>(message.GetParameters());
        parameters != nullptr && parameters->GetValues().GetCount() > 0) {
        count = parameters->GetValues().GetCount() - 1;
        values = parameters->GetValues().GetValues();
    }
    database->ExecuteRunnableProjectMethod(context, message.GetMethodName(), count, values);
    const int16_t error = context->CheckErrorStack(false);
    if (error == 0)
        return 0;
    if (!context->IsOnErrorCallbackEnabled() || context->IsAborting())
        return error;
    // The process's on-error method takes the error: the worker goes on.
    context->ExecuteOnErrorCallback(error);
    return 0;
}

void VZqDatabase_application::GetID(qov::VString& outID) const
{
    outID.Clear();
    if (fBase == nullptr)
        return;
    qov::VUUID id;
    fBase->GetUUID(id);
    id.GetString(outID);
}

void VZqDatabase_application::GetName(qov::VString& outName) const { outName = fName; }

bool VZqDatabase_application::GetMethodInfo(int32_t methodId, MethodInfo& ioInfo) const
{
    VMethodList_resource* list = fMethods ? fMethods->GetMethodList() : nullptr;
    VMethodInfo_resource* method = list != nullptr && methodId != 0 ? list->RetainMethodInfo(methodId) : nullptr;
    if (method == nullptr)
        return false;
    if (ioInfo.name != nullptr)
        method->GetName(*ioInfo.name);
    if (ioInfo.decoratedName != nullptr)
        method->GetDecoratedName(*ioInfo.decoratedName);
    method->Release();
    return true;
}

bool VZqDatabase_application::GetTableName(int16_t table, bool decorated, qov::VString& outName) const
{
    VDBZqTableProxy* proxy = table != 0 ? GetCritHandle(table) : nullptr;
    outName.Clear();
    if (proxy == nullptr)
        return false;
    VDBZqTableProxy::GetName(proxy, outName);
    if (decorated)
        outName = qov::VString("[") + outName + qov::VString("]");
    return true;
}

bool VZqDatabase_application::TableExists(int16_t table) { return GetCritHandle(table) != nullptr; }

bool VZqDatabase_application::GetTableName(int16_t table, qov::VString& outName)
{
    VDBZqTableProxy* proxy = GetCritHandle(table);
    VDBZqTableProxy::GetName(proxy, outName);
    return proxy != nullptr;
}

bool VZqDatabase_application::GetFieldName(int16_t table, int16_t field, qov::VString& outName)
{
    VDBZqTableProxy* proxy = GetCritHandle(table);
    VDBZqTableProxy::GetFieldName(proxy, field, outName);
    return proxy != nullptr && proxy->FieldExists(field);
}

int16_t VZqDatabase_application::GetSubtableOfField(int16_t table, int16_t field)
{
    // A subtable proxy has no number of its own: its converted table's number stands for it.
    VDBZqTableProxy* subtable = ::GetCritHandle(GetCritHandle(table), field);
    return subtable != nullptr && subtable != GetCritHandle(table) && subtable->GetTwin() != nullptr
               ? subtable->GetTwin()->GetTableNo()
               : 0;
}

bool VZqDatabase_application::IsSubtable(int16_t table)
{
    // The converted table of a subtable has the subtable proxy as its twin.
    VDBZqTableProxy* proxy = GetCritHandle(table);
    return proxy != nullptr && proxy->GetTwin() != nullptr;
}

int16_t VZqDatabase_application::FindTableByName(const qov::VString& name) { return FindTableNoByName(this, name); }

int16_t VZqDatabase_application::FindFieldByName(int16_t table, const qov::VString& name)
{
    return FindFieldNoByName(GetCritHandle(table), name);
}

int16_t VZqDatabase_application::GetFieldCount(int16_t table)
{
    VDBZqTableProxy* proxy = GetCritHandle(table);
    return proxy != nullptr ? proxy->GetFieldCount() : 0;
}
