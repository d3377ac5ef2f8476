// Database parameters by selector.
#include "app/database/ZqDBParam.h"

#include <arpa/inet.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/VZqUserLocks.h"
#include "app/database/ZqStructureFiles.h"
#include "app/files/ZqDatabasePaths.h"
#include "app/prefs/keys/SettingsCPUKeys.h"
#include "app/processes/VZqScheduler.h"
#include "app/prefs/keys/SettingsDatabaseMiscKeys.h"
#include "app/prefs/keys/SettingsDeploymentKeys.h"
#include "app/prefs/keys/SettingsIntlKeys.h"
#include "app/prefs/keys/SettingsServerKeys.h"
#include "app/prefs/keys/SettingsWebKeys.h"
#include "app/prefs/keys/SettingsWebOnRemoteKeys.h"
#include "compiler/VDebugLogger.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "network/VZqRequest.h"
#include "network/ZqNetworkLayer.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/intl/VTextConverters.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"
#include "platform/markon/prefs/VPreferences.h"
#include "platform/netvo/tls/SslFramework.h"
#include "web/VWebSettings.h"

using namespace qov;

namespace {

std::mutex sAccessLock;
ZqDBParamSettingsAccess sAccess;

// Options a process keeps for itself: per table of a database (selectors 46 and 47) or for the
// whole process. The table options go when their database closes.
using TableKey = std::pair<const VZqDatabase*, sWORD>;
struct ProcessOptions {
    std::map<TableKey, sLONG> fQueryByFormula;   // 46
    std::map<TableKey, sLONG> fOrderByFormula;   // 47
    sLONG fFormulaJoins = 0;                  // 49
    sLONG fConnectionTimeout = -1;            // 13 and 14 with a negative value; -1: none
};
std::mutex sProcessLock;
std::map<VTaskID, ProcessOptions> sProcessOptions;

template <typename F>
auto WithProcessOptions(F&& inUse)
{
    std::lock_guard<std::mutex> lock(sProcessLock);
    return inUse(sProcessOptions[VTask::GetCurrentID()]);
}

ZqDBParamSettingsAccess Access()
{
    std::lock_guard<std::mutex> lock(sAccessLock);
    return sAccess;
}

template <typename T, typename VT>
T ReadKey(VZqDatabase* inDatabase, const StBagKeyWithDefault<T, VT>& inKey)
{
    ZqDBParamSettingsAccess access = Access();
    VPreferences* settings = nullptr;
    if (access.fCurrentSettings)
        settings = access.fCurrentSettings(inDatabase);
    else if (auto* database = dynamic_cast<VZqDatabase_application*>(inDatabase))
        settings = database->GetSettings();   // the effective settings of an open database
    return settings != nullptr ? settings->GetValue(inKey) : inKey.GetDefault();
}

// Stores one value through a settings writer; false when the writer holds no settings level.
template <typename T, typename VT>
bool WriteKey(VZqDatabase* inDatabase, const StBagKeyWithDefault<T, VT>& inKey, const T& inValue)
{
    ZqDBParamSettingsAccess access = Access();
    if (!access.fNewWriter)
        return false;
    std::unique_ptr<IZqSettingsWriter> writer = access.fNewWriter(inDatabase);
    if (!writer || writer->GetSettings() == nullptr)
        return false;
    writer->GetSettings()->SetValue(inKey, inValue);
    return true;
}

sLONG Bounded(sLONG inValue, sLONG inMin, sLONG inMax)
{
    return std::clamp(inValue, inMin, inMax);
}

void SetInvalid(bool* outInvalid)
{
    if (outInvalid != nullptr)
        *outInvalid = true;
}

// A 32-bit key read, or written with the value the selector gives (the invalid flag tells a value
// that could not be stored).
sLONG KeySelector(VZqDatabase* inDatabase, const StBagKeyWithDefault<sLONG, VLong>& inKey, bool inSet,
                  sLONG inValue, bool* outInvalid)
{
    const sLONG old = ReadKey(inDatabase, inKey);
    if (inSet && !WriteKey(inDatabase, inKey, inValue))
        SetInvalid(outInvalid);
    return old;
}

sLONG BoolKeySelector(VZqDatabase* inDatabase, const StBagKeyWithDefault<bool, VBoolean>& inKey, bool inSet,
                      sLONG inValue, bool* outInvalid)
{
    const sLONG old = ReadKey(inDatabase, inKey) ? 1 : 0;
    if (inSet && !WriteKey(inDatabase, inKey, inValue != 0))
        SetInvalid(outInvalid);
    return old;
}

VWebSettings& Web()
{
    return VWebServer::Get().GetSettings();
}

// The name of a character set, empty for an unknown one.
VString CharSetName(CharSet inCharSet)
{
    VString name;
    VTextConverters::Get().GetNameFromCharSet(inCharSet, name);
    return name;
}

// A live web setting: on set the value goes live, then under the key. The old live value answers.
sLONG LiveAndKey(VZqDatabase* inDatabase, sLONG inOld, bool inSet, sLONG inValue,
                 const std::function<void(sLONG)>& inMakeLive, const StBagKeyWithDefault<sLONG, VLong>& inKey,
                 bool* outInvalid)
{
    if (inSet) {
        inMakeLive(inValue);
        if (!WriteKey(inDatabase, inKey, inValue))
            SetInvalid(outInvalid);
    }
    return inOld;
}

// Selectors 10 to 12: the scheduler setting of a kind, packed as byte 0 the first value (at most
// 20), byte 1 the third value / 256 (at most 100), byte 2 the second value / 256 (at most 100 and
// at most byte 1). A set stores the setting and runs it when the kind is the current one.
sLONG SchedulerSelector(VZqDatabase* inDatabase, sLONG inKind, bool inSet, sLONG inValue, bool* outInvalid)
{
    const auto& key = inKind == 1 ? SettingsCPU::for_mono : inKind == 2 ? SettingsCPU::for_server : SettingsCPU::for_remote;
    sWORD first = 0, second = 0, third = 0;
    ConvertSettingToSchedulerValues(ReadKey(inDatabase, key), first, second, third);
    const sLONG high = std::min<sLONG>(third / 256, 100);
    const sLONG old = std::min<sLONG>(first, 20) | (high << 8) | (std::min<sLONG>({second / 256, 100, high}) << 16);
    if (inSet) {
        ConvertSettingToSchedulerValues(inValue, first, second, third);
        if (!WriteKey(inDatabase, key, ConvertSchedulerValuesToSetting(first, second, third)))
            SetInvalid(outInvalid);
        if (inKind == ResolveSchedulerKind(-1) && VZqScheduler::sInstance != nullptr)
            VZqScheduler::sInstance->SetSettings(first, second, third);
    }
    return old;
}

constexpr OsType kMaxIncomingType = FourCC("rmax");
constexpr sLONG kRemoteMaxIncomingID = -101;
constexpr sLONG kLocalMaxIncomingID = -1;

// The web server's live maximum incoming data size; a set makes it live and stores the live
// value in the structure's 'rmax' resource.
sLONG MaxIncomingSelector(bool inSet, sLONG inValue, sLONG inResourceID, bool* outInvalid)
{
    VWebSettings& web = Web();
    const sLONG old = web.GetMaxIncomingDataSize();
    if (inSet) {
        web.SetMaxIncomingDataSize(inValue);
        if (!SetPrefLong(GetApplicationStructureResources(), kMaxIncomingType, inResourceID,
                         web.GetMaxIncomingDataSize()))
            SetInvalid(outInvalid);
    }
    return old;
}

// Selectors 17 and 24: the live default character set; with a text on set (17 only), the set that
// the text names. The name is stored under the key of the server the selector is about.
sLONG CharSetSelector(VZqDatabase* inDatabase, bool inSet, sLONG inValue, VString* ioText, bool inTextOnSet,
                      const StBagKeyWithDefault<VString, VString>& inKey, bool* outInvalid)
{
    VTextConverters& converters = VTextConverters::Get();
    const CharSet current = Web().GetDefaultCharSet();
    const sLONG old = converters.GetMIBEnumFromCharSet(current);
    if (!inSet) {
        if (ioText != nullptr)
            *ioText = CharSetName(current);
        return old;
    }
    const CharSet wanted = (inTextOnSet && ioText != nullptr && !ioText->IsEmpty())
                               ? converters.GetCharSetFromName(*ioText)
                               : converters.GetCharSetFromMIBEnum(inValue);
    if (wanted == VTC_UNKNOWN || !VTextConverters::IsKnownCharSet(wanted))
        return old;   // an unknown set changes nothing
    Web().SetDefaultCharSet(wanted);
    if (!WriteKey(inDatabase, inKey, CharSetName(wanted)))
        SetInvalid(outInvalid);
    return old;
}

// Selectors 46, 47: an option of the process for one table, 0 to 2; -1 without a table.
sLONG TableOption(VZqDatabase* inDatabase, sWORD inTable, bool inSet, sLONG inValue, bool* outInvalid,
                  std::map<TableKey, sLONG> ProcessOptions::*inMap)
{
    if (inDatabase == nullptr || inDatabase->GetCritHandle(inTable) == nullptr)
        return -1;
    const TableKey key(inDatabase, inTable);
    return WithProcessOptions([&](ProcessOptions& options) {
        std::map<TableKey, sLONG>& values = options.*inMap;
        const auto found = values.find(key);
        const sLONG old = found != values.end() ? found->second : 0;
        if (inSet) {
            if (inValue < 0 || inValue > 2)
                SetInvalid(outInvalid);
            else
                values[key] = inValue;
        }
        return old;
    });
}

// Selector 34: the command debug log of the calling process's language root (the database's
// roots share it) and the options it was started with. A log started elsewhere answers 1.
std::mutex sDebugLogLock;
std::map<VDebugLogger*, VRefPtr<VDebugLogger>> sDebugLogs;   // the logs given options here
std::map<VDebugLogger*, sLONG> sDebugLogOptions;

sLONG DebugLogSelector(VZqDatabase* inDatabase, VDBLanguageContext* inContext, bool inSet, sLONG inValue)
{
    VDBLanguageRoot* root = inContext != nullptr ? inContext->GetRoot() : nullptr;
    if (root == nullptr)
        if (auto* database = dynamic_cast<VZqDatabase_application*>(inDatabase))
            root = database->GetLanguageRoot();
    if (root == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(sDebugLogLock);
    VDebugLogger* current = root->GetDebugLogger();
    const auto found = current != nullptr ? sDebugLogOptions.find(current) : sDebugLogOptions.end();
    const sLONG old = current == nullptr ? 0 : found != sDebugLogOptions.end() ? found->second : 1;
    if (!inSet)
        return old;
    if (inValue == 0) {
        root->SetDebugLogger(nullptr);
        if (current != nullptr) {
            sDebugLogOptions.erase(current);
            sDebugLogs.erase(current);
        }
        return old;
    }
    if (current == nullptr) {
        VRefPtr<VDebugLogger> log(new VDebugLogger, VRefPtr<VDebugLogger>::AdoptTag{});
        root->SetDebugLogger(log.Get());
        current = log.Get();
    }
    sDebugLogs[current] = VRefPtr<VDebugLogger>(current);   // held while its options are kept
    sDebugLogOptions[current] = inValue;
    return old;
}

// Selectors 13 and 14: the network layer's time-out follows the key, in minutes, at least one as
// when the settings change.
void SetNetworkTimeOutMinutes(sLONG inMinutes)
{
    NC_SetTimeOut(60 * std::clamp<sLONG>(inMinutes, 1, 2147483647 / 60));
}

// Selector 31: the last sequence number the table handed out (its next one minus 1); a set makes
// the value plus 1 the next one, stored in the data file. A table the engine does not have, or a
// negative value, is refused.
sLONG SequenceSelector(VZqDatabase* inDatabase, sWORD inTable, bool inSet, sLONG inValue, bool* outInvalid)
{
    VDBZqTableProxy* proxy = inDatabase != nullptr ? inDatabase->GetCritHandle(inTable) : nullptr;
    CDBZqTable* table = proxy != nullptr ? proxy->RetainDBZqTable() : nullptr;
    if (table == nullptr) {
        SetInvalid(outInvalid);
        return 0;
    }
    const sLONG8 last = table->GetNextSequenceNumber(nullptr) - 1;
    if (inSet) {
        StErrorContextInstaller errors(false);
        if (inValue < 0 || table->SetNextSequenceNumber(sLONG8(inValue) + 1, nullptr) != VE_OK)
            SetInvalid(outInvalid);
    }
    table->Release();
    return sLONG(std::clamp<sLONG8>(last, -2147483647 - 1, 2147483647));
}

// Selector 9: the engine's cache, in bytes below 2 GB, else minus its megabytes.
sLONG CacheSize()
{
    CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
    if (manager == nullptr)
        return 0;
    const VSize size = manager->GetCacheSize();
    manager->Release();
    constexpr VSize kTwoGB = VSize(2) * 1024 * 1024 * 1024;
    if (size < kTwoGB)
        return sLONG(size);
    return -sLONG(size / (1024 * 1024));
}

// Selectors 66 and 95: live values of the engine manager, read (and set) through a function.
sLONG EngineValue(const std::function<sLONG(CDBZqManager&)>& inUse)
{
    CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
    if (manager == nullptr)
        return 0;
    const sLONG result = inUse(*manager);
    manager->Release();
    return result;
}

// Selector 16: the live address as an IPv4 number (host order), 0 for every address.
sLONG AddressToNumber(const VString& inAddress)
{
    in_addr address{};
    if (inAddress.IsEmpty() || ::inet_pton(AF_INET, inAddress.ToUTF8().c_str(), &address) != 1)
        return 0;
    return sLONG(ntohl(address.s_addr));
}

VString NumberToAddress(sLONG inNumber)
{
    in_addr address{};
    address.s_addr = htonl(uLONG(inNumber));
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof(text));
    return VString(text);
}

// Selector 20000: the deployment setting of the structure settings themselves (not of the user's
// level), read and written under the database settings lock; only for a database that is its own
// host.
sLONG DeploymentSelector(VZqDatabase* inDatabase, bool inSet, sLONG inValue, bool* outInvalid)
{
    auto* database = dynamic_cast<VZqDatabase_application*>(inDatabase);
    VPreferences* settings =
        database != nullptr && database->GetHostDatabase() == nullptr ? database->GetStructureSettings() : nullptr;
    if (settings == nullptr) {
        SetInvalid(outInvalid);
        return 0;
    }
    VZqUserLock* lock = database->GetUserLockManager()->AcquireDatabaseSettings(0, nullptr, nullptr);
    if (lock == nullptr) {
        SetInvalid(outInvalid);
        return 0;
    }
    settings->UpdateIfNecessary();
    const auto& key = SettingsDeployment::generate_applications_for_read_only_deployment;
    const sLONG old = settings->GetValue(key) ? 1 : 0;
    if (inSet) {
        settings->SetValue(key, inValue != 0);
        if (settings->Flush(false) != VE_OK)
            SetInvalid(outInvalid);
    }
    VZqUserLockManager::Release(lock);
    return old;
}

bool IsOneOf(sLONG inSelector, std::initializer_list<sLONG> inSelectors)
{
    return std::find(inSelectors.begin(), inSelectors.end(), inSelector) != inSelectors.end();
}

bool InRanges(sLONG inSelector, std::initializer_list<std::pair<sLONG, sLONG>> inRanges)
{
    for (const auto& [low, high] : inRanges)
        if (inSelector >= low && inSelector <= high)
            return true;
    return false;
}

}  // namespace

void ForgetProcessDBParams(VTaskID inTask)
{
    std::lock_guard<std::mutex> lock(sProcessLock);
    sProcessOptions.erase(inTask);
}

void ForgetDatabaseDBParams(const VZqDatabase* inDatabase)
{
    std::lock_guard<std::mutex> lock(sProcessLock);
    for (auto& [task, options] : sProcessOptions)
        for (std::map<TableKey, sLONG>* values : {&options.fQueryByFormula, &options.fOrderByFormula})
            for (auto it = values->begin(); it != values->end();)
                it = it->first.first == inDatabase ? values->erase(it) : std::next(it);
}

void SetZqDBParamSettingsAccess(ZqDBParamSettingsAccess inAccess)
{
    std::lock_guard<std::mutex> lock(sAccessLock);
    sAccess = std::move(inAccess);
}

sLONG GetSetDBParam_local(sWORD inTable, sLONG inSelector, bool inSet, sLONG inValue, bool* outInvalid,
                          VString* ioText, VZqDatabase* inDatabase, VDBLanguageContext* inContext)
{
    VWebSettings& web = Web();
    switch (inSelector) {
        case 1: case 2: case 3: case 4: case 5: case 8: case 23: case 26: case 28: case 67:
        case 36: case 75: case 69: case 74: case 96:
            return 0;
        case 33:
            return 1;
        case 48:
            return -1;

        case 6:
        case 7: {
            const auto& key = inSelector == 6 ? SettingsWeb::Processes::pool_min : SettingsWeb::Processes::pool_max;
            std::atomic<sLONG>& live = inSelector == 6 ? WEB_POOL_MIN : WEB_POOL_MAX;
            const sLONG old = Bounded(ReadKey(inDatabase, key), 0, 32767);
            if (!inSet) {
                live = old;
                return old;
            }
            const sLONG value = Bounded(inValue, 0, 32767);
            live = value;
            if (!WriteKey(inDatabase, key, value))
                SetInvalid(outInvalid);
            return old;
        }
        case 9:
            return CacheSize();
        case 10:
        case 11:
        case 12:
            return SchedulerSelector(inDatabase, inSelector - 9, inSet, inValue, outInvalid);

        case 13:
        case 14: {
            if (inSet && inValue < 0) {
                WithProcessOptions([&](ProcessOptions& options) { return options.fConnectionTimeout = -inValue; });
                return 0;
            }
            const sLONG old = KeySelector(inDatabase, SettingsServer::connections_timeout, inSet, inValue, outInvalid);
            if (inSet)
                SetNetworkTimeOutMinutes(inValue);
            return old;
        }

        case 15: {
            const sLONG live = web.GetListeningPortNumber(false);
            const sLONG old = live == 0 ? VWebSettings::kDefaultPort : live;
            const sLONG wanted = inValue == 0 ? VWebSettings::kDefaultPort : inValue;
            if (inSet && wanted != old) {
                web.SetListeningPortNumber(wanted, false);
                if (!WriteKey(inDatabase, SettingsWeb::port_number, wanted))
                    SetInvalid(outInvalid);
            }
            return old;
        }
        case 16: {
            const sLONG old = AddressToNumber(web.GetListeningIPAddress());
            if (inSet) {
                web.SetListeningIPAddress(NumberToAddress(inValue));
                if (!WriteKey(inDatabase, SettingsWeb::ip_address, AddressToNumber(web.GetListeningIPAddress())))
                    SetInvalid(outInvalid);
            }
            return old;
        }
        case 17:
            // The local server's set goes with the local server's settings.
            return CharSetSelector(inDatabase, inSet, inValue, ioText, true, SettingsWeb::CharSet::standard_set,
                                   outInvalid);
        case 24:
            return CharSetSelector(inDatabase, inSet, inValue, ioText, false,
                                   SettingsWebOnRemote::CharSet::standard_set, outInvalid);
        case 18: {
            const sLONG old = web.GetMaxWebProcessesCount();
            if (inSet && !WriteKey(inDatabase, SettingsWeb::Processes::max_concurrent, Bounded(inValue, 10, 32000)))
                SetInvalid(outInvalid);
            return old;
        }
        case 19:
        case 20:
            return KeySelector(inDatabase,
                               inSelector == 19 ? SettingsWebOnRemote::Processes::pool_min
                                                : SettingsWebOnRemote::Processes::pool_max,
                               inSet, Bounded(inValue, 0, 32767), outInvalid);
        case 21: {
            sLONG stored = 2147483647;
            GetPrefLong(GetApplicationStructureResources(), kMaxIncomingType, kRemoteMaxIncomingID, stored);
            if (!inSet)
                return stored;
            const sLONG value = std::max(inValue, VWebSettings::kMinIncomingDataSize);
            if (!SetPrefLong(GetApplicationStructureResources(), kMaxIncomingType, kRemoteMaxIncomingID, value))
                SetInvalid(outInvalid);
            return value;
        }
        case 27:
            return MaxIncomingSelector(inSet, inValue, kLocalMaxIncomingID, outInvalid);
        case 22:
            return KeySelector(inDatabase, SettingsWebOnRemote::port_number, inSet, inValue, outInvalid);
        case 25:
            return LiveAndKey(inDatabase, web.GetMaxWebProcessesCount(), inSet, inValue,
                              [&](sLONG v) { web.SetMaxWebProcessesCount(v); },
                              SettingsWebOnRemote::Processes::max_concurrent, outInvalid);
        case 29:
            return LiveAndKey(inDatabase, web.GetLogFormat(), inSet, inValue, [&](sLONG v) { web.SetLogFormat(v); },
                              SettingsWeb::Log::format, outInvalid);
        case 30:
            return KeySelector(inDatabase, SettingsWebOnRemote::Log::format, inSet, inValue, outInvalid);
        case 31:
            return SequenceSelector(inDatabase, inTable, inSet, inValue, outInvalid);
        case 34:
            return DebugLogSelector(inDatabase, inContext, inSet, inValue);
        case 37:
            // Stored only: no layer of this program lays objects out right to left yet.
            return KeySelector(inDatabase, SettingsIntl::object_inversion, inSet, inValue, outInvalid);
        case 35:
            return KeySelector(inDatabase, SettingsServer::publication_port, inSet, inValue, outInvalid);
        case 39: {
            const sLONG old = web.GetHTTPSPortNumber();
            if (inSet) {
                if (!WriteKey(inDatabase, SettingsWeb::https_port_number, inValue))
                    SetInvalid(outInvalid);
                web.SetHTTPSPortNumber(inValue);
            }
            return old;
        }
        case 40:
            return KeySelector(inDatabase, SettingsWebOnRemote::https_port_number, inSet, inValue, outInvalid);
        case 41: {
            const sLONG old = inDatabase != nullptr && inDatabase->WithUnicodeLanguage() ? 1 : 0;
            if (inSet && inDatabase != nullptr && !inDatabase->IsRemote() &&
                inDatabase == VZqDatabase::GetApplicationDatabase() &&
                !WriteKey(inDatabase, SettingsDatabaseMisc::unicode_mode, inValue != 0))
                SetInvalid(outInvalid);
            return old;
        }
        case 46:
            return TableOption(inDatabase, inTable, inSet, inValue, outInvalid, &ProcessOptions::fQueryByFormula);
        case 47:
            return TableOption(inDatabase, inTable, inSet, inValue, outInvalid, &ProcessOptions::fOrderByFormula);
        case 49: {
            if (inContext == nullptr)
                return -1;
            return WithProcessOptions([&](ProcessOptions& options) {
                const sLONG old = options.fFormulaJoins;
                if (inSet) {
                    if (inValue < 0 || inValue > 2)
                        SetInvalid(outInvalid);
                    else
                        options.fFormulaJoins = inValue;
                }
                return old;
            });
        }
        case 50: {
            const sLONG old = web.GetHTTPCompressionLevel();
            if (inSet)
                web.SetHTTPCompressionLevel(inValue);
            return old;
        }
        case 51: {
            const sLONG old = web.GetHTTPCompressionMinThreshold();
            if (inSet)
                web.SetHTTPCompressionMinThreshold(std::max<sLONG>(inValue, 0));
            return old;
        }
        case 53: {
            const sLONG old = sLONG(std::min<VSize>(VTaskMgr::GetDefaultStackSize(), 2147483647));
            if (inSet && inValue >= 0)
                VTaskMgr::SetDefaultStackSize(VSize(inValue));
            return old;
        }
        case 66:
            return EngineValue([&](CDBZqManager& engine) {
                const sLONG old = sLONG(std::min<VSize>(engine.GetMinimumFreeCacheSize(), 2147483647));
                if (inSet && inValue >= 0)
                    engine.SetMinimumFreeCacheSize(VSize(inValue));
                return old;
            });
        case 95:
            return EngineValue([&](CDBZqManager& engine) {
                const sLONG old = engine.GetFlushDelay() / 1000;
                if (inSet && inValue >= 1)
                    engine.SetFlushDelay(inValue * 1000);
                return old;
            });
        case 82:
            return BoolKeySelector(inDatabase, SettingsDatabaseMisc::quicktime_support, inSet, inValue, outInvalid);
        case 87:
            return BoolKeySelector(inDatabase, SettingsServer::use_legacy_network_layer, inSet, inValue, outInvalid);
        case 90: {
            const sLONG old = GetZqDefaultLogFilesToKeep();
            if (inSet) {
                if (inValue >= 0)
                    web.SetLogMaxNumberToKeep(inValue);
                SetZqDefaultLogFilesToKeep(inValue >= 0 && inValue <= 2147483646 ? inValue : 0);
            }
            return old;
        }
        case 89: {
            auto* database = dynamic_cast<VZqDatabase_application*>(inDatabase);
            const sLONG old = database != nullptr && database->GetMethods() != nullptr &&
                                      database->GetMethods()->WithUnicodeTokens()
                                  ? 1
                                  : 0;
            if (inSet && database != nullptr && !database->IsRemote() &&
                inDatabase == VZqDatabase::GetApplicationDatabase() &&
                !WriteKey(inDatabase, SettingsDatabaseMisc::store_unicode_tokens, inValue != 0))
                SetInvalid(outInvalid);
            return old;
        }
        case 100:
            // Read only: whether the database's methods use the dot syntax.
            return ReadKey(inDatabase, SettingsDatabaseMisc::accept_dot_syntax) ? 1 : 0;
        case 109: {
            const sLONG old = inDatabase != nullptr && inDatabase->TimesInMilliseconds() ? 1 : 0;
            if (inSet)
                if (auto* database = dynamic_cast<VZqDatabase_application*>(inDatabase))
                    database->SetTimeAsMillisecondsInJSON(inValue == 1);
            return old;
        }
        case 64: {
            // The cipher list of the TLS connections made from now on, the library's own while
            // none is set; an empty text puts the library's back. Without a text nothing is set.
            if (inSet) {
                if (ioText == nullptr || SslFramework::SetDefaultCipherList(*ioText) != VE_OK)
                    SetInvalid(outInvalid);
            } else if (ioText != nullptr) {
                *ioText = SslFramework::GetDefaultCipherList();
                if (ioText->IsEmpty())
                    *ioText = SslFramework::GetLibraryCipherList();
            }
            return 0;
        }
        case 94:
            // Read only: the TLS library's version.
            if (ioText != nullptr)
                *ioText = SslFramework::GetSSLVersion();
            return 0;
        case 105: {
            // The lowest TLS version of the connections made from now on.
            const sLONG old = SslFramework::GetMinTLSVersion();
            if (inSet && SslFramework::SetMinTLSVersion(inValue) != VE_OK)
                SetInvalid(outInvalid);
            return old;
        }
        case 20000:
            return DeploymentSelector(inDatabase, inSet, inValue, outInvalid);
        default:
            // Refused selectors, and those of services this program does not have.
            SetInvalid(outInvalid);
            return 0;
    }
}

sLONG SendGetSetDBParamRequest(sWORD inTable, sLONG inSelector, bool inSet, sLONG inValue)
{
    StZqRequest request(kZqRequestGetSetDBParam);
    VStream* body = request->GetOutputStream();
    body->PutByte(inSet ? 1 : 0);
    body->PutWord(inTable);
    body->PutLong(inSelector);
    body->PutLong(inValue);
    if (request->Send() != VE_OK)
        return 0;
    sLONG result = 0;
    if (request->GetInputStream()->GetLong(result) != VE_OK)
        return 0;
    return result;
}

sLONG GetSetDBParam(sWORD inTable, sLONG inSelector, bool inSet, sLONG inValue, bool* outInvalid, VString* ioText,
                    VZqDatabase* inDatabase, VDBLanguageContext* inContext)
{
    if (outInvalid != nullptr)
        *outInvalid = false;
    if (inDatabase == nullptr || !inDatabase->IsRemote())
        return GetSetDBParam_local(inTable, inSelector, inSet, inValue, outInvalid, ioText, inDatabase, inContext);

    VWebSettings& web = VWebServer::Get().GetSettings();
    switch (inSelector) {
        case 14: {
            const sLONG old = ReadKey(inDatabase, SettingsServer::connections_timeout);
            if (inSet && inValue >= 0) {
                if (!WriteKey(inDatabase, SettingsServer::connections_timeout, inValue))
                    SetInvalid(outInvalid);
                SetNetworkTimeOutMinutes(inValue);
            }
            return old;
        }
        case 19:
        case 20: {
            const auto& key = inSelector == 19 ? SettingsWebOnRemote::Processes::pool_min
                                               : SettingsWebOnRemote::Processes::pool_max;
            std::atomic<sLONG>& live = inSelector == 19 ? WEB_POOL_MIN : WEB_POOL_MAX;
            const sLONG old = Bounded(ReadKey(inDatabase, key), 0, 32767);
            live = old;
            if (inSet) {
                const sLONG value = Bounded(inValue, 0, 32767);
                live = value;
                if (!WriteKey(inDatabase, key, value))
                    SetInvalid(outInvalid);
            }
            return old;
        }
        case 22: {
            const sLONG live = web.GetListeningPortNumber(true);
            return LiveAndKey(inDatabase, live == 0 ? VWebSettings::kDefaultPort : live, inSet, inValue,
                              [&](sLONG v) { web.SetListeningPortNumber(v, true); }, SettingsWebOnRemote::port_number,
                              outInvalid);
        }
        case 21:
            return MaxIncomingSelector(inSet, inValue, kRemoteMaxIncomingID, outInvalid);
        case 23:
            return 0;
        case 48:
            return 0;   // the client has no resource-folder notification manager
        case 24:
            return CharSetSelector(inDatabase, inSet, inValue, ioText, false,
                                   SettingsWebOnRemote::CharSet::standard_set, outInvalid);
        case 25: {
            const sLONG old = web.GetMaxWebProcessesCount();
            if (inSet && !WriteKey(inDatabase, SettingsWebOnRemote::Processes::max_concurrent,
                                   Bounded(inValue, 10, 32000)))
                SetInvalid(outInvalid);
            return old;
        }
        case 29:
            return LiveAndKey(inDatabase, web.GetLogFormat(), inSet, inValue, [&](sLONG v) { web.SetLogFormat(v); },
                              SettingsWebOnRemote::Log::format, outInvalid);
        case 41:
            return inDatabase->WithUnicodeLanguage() ? 1 : 0;
        case 89: {
            auto* database = dynamic_cast<VZqDatabase_application*>(inDatabase);
            return database != nullptr && database->GetMethods() != nullptr && database->GetMethods()->WithUnicodeTokens()
                       ? 1
                       : 0;
        }
        case 12:
            if (inSet && VZqScheduler::sInstance != nullptr) {
                sWORD first = 0, second = 0, third = 0;
                ConvertSettingToSchedulerValues(inValue, first, second, third);
                VZqScheduler::sInstance->SetSettings(first, second, third);
            }
            return SendGetSetDBParamRequest(inTable, inSelector, inSet, inValue);
        default:
            break;
    }
    // The client's own selectors, and those of services a client does not have.
    if (IsOneOf(inSelector, {45, 52}) ||
        InRanges(inSelector, {{34, 34}, {37, 37}, {46, 47}, {49, 51}, {53, 60}, {62, 64}, {66, 69}, {74, 74},
                              {79, 81}, {83, 83}, {85, 86}, {90, 90}, {92, 92}, {94, 94}, {101, 103}, {105, 105},
                              {107, 107}, {109, 110}}))
        return GetSetDBParam_local(inTable, inSelector, inSet, inValue, outInvalid, ioText, inDatabase, inContext);
    return SendGetSetDBParamRequest(inTable, inSelector, inSet, inValue);
}

VError VZqDBParamServer::HandleRequest(const VZqServerSession& inSession, int16_t inNumber, VStream& inBody,
                                       VStream& outReply)
{
    if (inNumber != kZqRequestGetSetDBParam)
        return kErrUnknownRequest;
    const bool set = inBody.GetByte() != 0;
    const sWORD table = inBody.GetWord();
    const sLONG selector = inBody.GetLong();
    const sLONG value = inBody.GetLong();
    if (inBody.GetError() != VE_OK)
        return inBody.GetError();
    // Server parameters change only for an administrator.
    if (set && !inSession.fAdministrator)
        return kErrRequestNotAllowed;
    bool invalid = false;
    const sLONG result = GetSetDBParam_local(table, selector, set, value, &invalid, nullptr, fDatabase, nullptr);
    outReply.PutLong(result);
    return VE_OK;
}
