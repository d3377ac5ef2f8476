// The settings of an older structure converted to the current settings keys.
#include "maintenance/ZqSettingsConversion.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/prefs/keys/SettingsAutoCommentsKeys.h"
#include "app/prefs/keys/SettingsCPUKeys.h"
#include "app/prefs/keys/SettingsCacheDBZqKeys.h"
#include "app/prefs/keys/SettingsDataStorageKeys.h"
#include "app/prefs/keys/SettingsDatabaseMiscKeys.h"
#include "app/prefs/keys/SettingsDeploymentKeys.h"
#include "app/prefs/keys/SettingsDevelopperKeys.h"
#include "app/prefs/keys/SettingsInterfaceMiscKeys.h"
#include "app/prefs/keys/SettingsServerKeys.h"
#include "app/prefs/keys/SettingsShorcutsKeys.h"
#include "app/prefs/keys/SettingsUserKeys.h"
#include "app/prefs/keys/SettingsWebKeys.h"
#include "app/prefs/keys/SettingsWebOnRemoteKeys.h"
#include "app/prefs/settings/ZqSettingsServices.h"
#include "app/processes/VZqScheduler.h"
#include "app/processes/ZqPreferenceData.h"
#include "language/text/LegacyCodePage.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/crypto/VChecksum.h"
#include "platform/fundo/intl/VTextConverters.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/markon/prefs/VPreferences.h"
#include "resources/resman/CPseudoResContainer.h"

using namespace qov;

namespace {

constexpr sLONG kDefaultMaximumCache = 104857600, kDefaultMinimumCache = 33554432, kDefaultReservedCache = 134217728,
                kDefaultFixedCache = 33554432, kDefaultCachePercentage = 50;
constexpr size_t kAllowDenyRecord = 34;

// What the conversion reads of the older structure and writes to the preferences.
class SettingsReader {
public:
    SettingsReader(CPseudoResContainer* inContainer, VPreferences& inPreferences)
        : fContainer(inContainer), fPreferences(inPreferences)
    {
    }

    bool Long(OsType inType, int16_t inID, sLONG& outValue) const
    {
        return GetPrefData(fContainer, inType, inID, &outValue, 4) == 0;
    }
    sLONG LongOr(OsType inType, int16_t inID, sLONG inDefault) const
    {
        sLONG value = 0;
        return Long(inType, inID, value) ? value : inDefault;
    }
    // A 32-bit flag: found and not 0; missingIsTrue: missing or not 0.
    bool Flag(OsType inType, int16_t inID, bool inMissingIsTrue = false) const
    {
        sLONG value = 0;
        return Long(inType, inID, value) ? value != 0 : inMissingIsTrue;
    }
    // A 1-byte flag, read as Flag.
    bool ByteFlag(OsType inType, int16_t inID, bool inMissingIsTrue = false) const
    {
        uint8_t value = 0;
        return GetPrefData(fContainer, inType, inID, &value, 1) == 0 ? value != 0 : inMissingIsTrue;
    }
    // The bytes of a resource, at most inLimit of them (all without limit); empty when missing.
    std::vector<uint8_t> Bytes(OsType inType, sLONG inID, size_t inLimit = 0) const
    {
        std::vector<uint8_t> bytes;
        sWORD err = 0;
        Handle data = fContainer != nullptr ? fContainer->GetRes(inType, inID, &err) : nullptr;
        if (data == nullptr || *data == nullptr)
            return bytes;
        size_t size = size_t(std::max<sLONG>(GetHandleSize(data), 0));
        if (inLimit != 0)
            size = std::min(size, inLimit);
        bytes.assign(reinterpret_cast<const uint8_t*>(*data), reinterpret_cast<const uint8_t*>(*data) + size);
        return bytes;
    }
    // A length-prefixed string in the legacy code page; empty when missing or empty.
    VString LegacyString(OsType inType, sLONG inID) const
    {
        VString text;
        const std::vector<uint8_t> bytes = Bytes(inType, inID, 256);
        if (!bytes.empty() && bytes[0] != 0)
            MacStringToVString(bytes.data() + 1, int32_t(std::min<size_t>(bytes[0], bytes.size() - 1)), text);
        return text;
    }

    template <class T, class VT>
    void Set(const StBagKeyWithDefault<T, VT>& inKey, const T& inValue)
    {
        fPreferences.SetValue(inKey, inValue, true);
    }
    template <class T, class VT>
    void SetAlways(const StBagKeyWithDefault<T, VT>& inKey, const T& inValue)
    {
        fPreferences.SetValue(inKey, inValue, false);
    }
    VPreferences& Preferences() { return fPreferences; }
    CPseudoResContainer* Container() const { return fContainer; }

private:
    CPseudoResContainer* fContainer;
    VPreferences& fPreferences;
};

uint8_t ByteAt(const std::vector<uint8_t>& inBytes, size_t inOffset)
{
    return inOffset < inBytes.size() ? inBytes[inOffset] : 0;
}

template <class T>
T ValueAt(const std::vector<uint8_t>& inBytes, size_t inOffset)
{
    T value = 0;
    if (inOffset + sizeof(T) <= inBytes.size())
        std::memcpy(&value, inBytes.data() + inOffset, sizeof(T));
    return value;
}

// The settings the parameters record of versions 10 to 17 held.
void ConvertHeaderSettings(SettingsReader& ioReader, const std::vector<uint8_t>& inHeader, uint8_t inVersion)
{
    VPreferences& preferences = ioReader.Preferences();
    // Ticks to milliseconds.
    SettingsCacheDBZq::SetFlushDelayMilliseconds(&preferences, long(ValueAt<sLONG>(inHeader, 44) * 100 / 6));
    const uint16_t w2 = ValueAt<uint16_t>(inHeader, 2);
    if (inVersion <= 15) {
        ioReader.Set(SettingsUser::can_change_password, (w2 & 0x2) != 0);
        ioReader.Set(SettingsUser::display_list, ByteAt(inHeader, 7) == 0);
        ioReader.Set(SettingsUser::sort_list, ByteAt(inHeader, 70) != 0);
        ioReader.Set(SettingsDatabaseMisc::reload_form_during_print_selection, (w2 & 0x8) == 0);
        if (inVersion < 15) {
            ioReader.SetAlways(SettingsInterfaceMisc::radio_buttons_grouped_by_name, false);
            ioReader.SetAlways(SettingsInterfaceMisc::fields_enterable_in_dialogs, false);
        } else {
            ioReader.Set(SettingsInterfaceMisc::radio_buttons_grouped_by_name, (w2 & 0x4) == 0);
            ioReader.Set(SettingsInterfaceMisc::fields_enterable_in_dialogs, ByteAt(inHeader, 8) != 0);
        }
        ioReader.Set(SettingsDatabaseMisc::startup_environnement, EStartMode((w2 & 0xC000) == 0x8000 ? 1 : 0));
        ioReader.Set(SettingsWeb::publish_at_startup, ByteAt(inHeader, 71) != 0);
        ioReader.Set(SettingsWeb::port_number, sLONG(ValueAt<sWORD>(inHeader, 68)));
        return;
    }
    ioReader.Set(SettingsUser::can_change_password, ByteAt(inHeader, 70) != 0);
    ioReader.Set(SettingsUser::display_list, ByteAt(inHeader, 72) == 0);
    ioReader.Set(SettingsUser::sort_list, ByteAt(inHeader, 62) != 0);
    ioReader.Set(SettingsDatabaseMisc::reload_form_during_print_selection, ByteAt(inHeader, 68) == 0);
    ioReader.Set(SettingsInterfaceMisc::radio_buttons_grouped_by_name, ByteAt(inHeader, 69) == 0);
    ioReader.Set(SettingsInterfaceMisc::fields_enterable_in_dialogs, ByteAt(inHeader, 73) != 0);
    ioReader.Set(SettingsDatabaseMisc::startup_environnement, EStartMode(ValueAt<sWORD>(inHeader, 12) == 1 ? 1 : 0));
    ioReader.Set(SettingsWeb::publish_at_startup, ByteAt(inHeader, 76) != 0);
    ioReader.Set(SettingsWeb::port_number, sLONG(ValueAt<sWORD>(inHeader, 60)));
    ioReader.Set(SettingsInterfaceMisc::prevent_drop_not_coming_from_zq, ByteAt(inHeader, 75) != 0);
    ioReader.Set(SettingsDatabaseMisc::period_and_commas_in_numerics, ByteAt(inHeader, 84) != 0);
    ioReader.Set(SettingsDatabaseMisc::allow_nested_transactions, ByteAt(inHeader, 81) != 0);
    ioReader.Set(SettingsDatabaseMisc::unicode_mode, ByteAt(inHeader, 82) != 0);
    const uint8_t server = ByteAt(inHeader, 87);
    ioReader.Set(SettingsServer::Misc::query_by_formula_on_server, (server & 0x1) != 0);
    ioReader.Set(SettingsServer::Misc::order_by_formula_on_server, (server & 0x2) != 0);
    ioReader.Set(SettingsServer::Misc::query_by_formula_uses_joins, (server & 0x4) != 0);
}

void ConvertCacheSettings(SettingsReader& ioReader, uint8_t inVersion)
{
    constexpr OsType kMemory = FourCC("mem!");
    sLONG maximum = ioReader.LongOr(kMemory, -2, kDefaultMaximumCache);
    sLONG minimum = ioReader.LongOr(kMemory, -3, kDefaultMinimumCache);
    if (CDBZqManager* engine = CDBZqManager::RetainManager(nullptr)) {
        minimum = sLONG(std::max<uLONG8>(uLONG8(std::max<sLONG>(minimum, 0)), engine->GetMinimumCacheSize()));
        engine->Release();
    }
    maximum = std::max(maximum, minimum);
    sLONG reserved = kDefaultReservedCache, fixed = minimum, percentage = kDefaultCachePercentage;
    bool adaptive = true;
    if (inVersion >= 15) {
        reserved = ioReader.LongOr(kMemory, -5, kDefaultReservedCache);
        fixed = ioReader.LongOr(kMemory, -7, kDefaultFixedCache);
        percentage = ioReader.LongOr(kMemory, -6, kDefaultCachePercentage);
        sLONG flag = 0;
        adaptive = !(ioReader.Long(kMemory, -8, flag) && flag == 0);
    }
    ioReader.Set(SettingsCacheDBZq::size_maximum, sLONG(maximum >> 20));
    ioReader.Set(SettingsCacheDBZq::size_minimum, sLONG(minimum >> 20));
    ioReader.Set(SettingsCacheDBZq::size_reserved, sLONG(reserved >> 20));
    ioReader.Set(SettingsCacheDBZq::size_fixed, sLONG(fixed >> 20));
    ioReader.Set(SettingsCacheDBZq::percentage, percentage);
    ioReader.Set(SettingsCacheDBZq::adaptative, adaptive);
    ioReader.Set(SettingsCacheDBZq::keep_in_physical_memory, ioReader.ByteFlag(FourCC("LCKM"), -1));
    ConvertSchedulerValuesToV12(ioReader.Container(), &ioReader.Preferences());
}

using BoolKey = StBagKeyWithDefault<bool, VBoolean>;
using LongKey = StBagKeyWithDefault<sLONG, VLong>;

void ConvertShortcut(SettingsReader& ioReader, uint32_t inValue, const LongKey& inKeyCode, const BoolKey& inCommand,
                     const BoolKey& inShift, const BoolKey& inAlt, const BoolKey& inCtrl)
{
    ioReader.Set(inKeyCode, sLONG(int16_t(inValue & 0xFFFF)));
    ioReader.Set(inCommand, (inValue & (1u << 24)) != 0);
    ioReader.Set(inShift, (inValue & (1u << 25)) != 0);
    ioReader.Set(inAlt, (inValue & (1u << 27)) != 0);
    ioReader.Set(inCtrl, (inValue & (1u << 28)) != 0);
}

void ConvertShortcuts(SettingsReader& ioReader)
{
    const std::vector<uint8_t> keys = ioReader.Bytes(FourCC("KEYS"), -1);
    if (keys.size() < 12)
        return;
    namespace Add = SettingsShorcuts::AddSubform;
    namespace Accept = SettingsShorcuts::AcceptInputform;
    namespace Cancel = SettingsShorcuts::CancelInputForm;
    ConvertShortcut(ioReader, ValueAt<uint32_t>(keys, 0), Add::key_code, Add::command, Add::shift, Add::alt, Add::ctrl);
    ConvertShortcut(ioReader, ValueAt<uint32_t>(keys, 4), Accept::key_code, Accept::command, Accept::shift, Accept::alt,
                    Accept::ctrl);
    ConvertShortcut(ioReader, ValueAt<uint32_t>(keys, 8), Cancel::key_code, Cancel::command, Cancel::shift, Cancel::alt,
                    Cancel::ctrl);
}

bool IsLegacyServerName(const VString& inName)
{
    return inName.EqualToString(VString("Zq Server II"), false) || inName.EqualToString(VString("Zq Server"), false);
}

void ConvertServerAndInterfaceSettings(SettingsReader& ioReader, uint8_t inSecondaryVersion)
{
    ioReader.Set(SettingsDataStorage::allow_data_read_only, ioReader.Flag(FourCC("RWDB"), -1));
    ioReader.Set(SettingsDevelopper::allow_read_only_structure, ioReader.Flag(FourCC("RWDB"), -2));
    ioReader.Set(SettingsDevelopper::display_toolbar, ioReader.Flag(FourCC("TBa2"), -128, true));
    ioReader.Set(SettingsUser::display_toolbar, ioReader.Flag(FourCC("TBar"), -128));
    ioReader.Set(SettingsUser::print_progress, !ioReader.ByteFlag(FourCC("PRPG"), -1));
    ioReader.Set(SettingsUser::splash_screen, ioReader.ByteFlag(FourCC("SHCW"), -1, true));
    ioReader.Set(SettingsUser::formula_editor_with_full_lists,
                 inSecondaryVersion < 15 ? true : ioReader.Flag(FourCC("FEc3"), -1));
    ioReader.Set(SettingsDevelopper::disable_formula_editor_filtering,
                 inSecondaryVersion < 15 ? false : ioReader.Flag(FourCC("FEsu"), -1));
    ioReader.Set(SettingsUser::flush_window, ioReader.ByteFlag(FourCC("WFSH"), -1, true));
    ioReader.Set(SettingsServer::auto_register_clients, ioReader.Flag(FourCC("creg"), -1));
    ioReader.Set(SettingsServer::update_resources_folder, ioReader.LongOr(FourCC("RFUP"), -1, 0));
    ioReader.Set(SettingsServer::publication_port, ioReader.LongOr(FourCC("SEpo"), -1, 19813));
    // The program's own former names are no publication name of the database's.
    VString name = ioReader.LegacyString(FourCC("PBNM"), -1);
    if (IsLegacyServerName(name))
        name.Clear();
    ioReader.Set(SettingsServer::publication_name, name);
    ioReader.Set(SettingsServer::use_encryption, ioReader.Flag(FourCC("eSSL"), -2));
    ioReader.Set(SettingsServer::publish_at_startup, ioReader.Flag(FourCC("PUBL"), -1, true));

    const std::vector<uint8_t> table = ioReader.Bytes(FourCC("ALDN"), -1);
    if (table.empty() || table.size() % kAllowDenyRecord != 0)
        return;
    for (size_t offset = 0; offset < table.size(); offset += kAllowDenyRecord) {
        const uint8_t length = table[offset + 2];
        if (length == 0)
            continue;
        const VString address(std::string(reinterpret_cast<const char*>(&table[offset + 3]),
                                          std::min<size_t>(length, kAllowDenyRecord - 3)));
        VRefPtr<VValueBag> element(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        element->SetString(SettingsServer::IPConfig::address, address);
        element->SetBool(SettingsServer::IPConfig::allow, table[offset] == '+');
        ioReader.Preferences().AddOrReplaceSubElement(VString("com.zq/server/ip_config/allow_deny_table"),
                                                      VString("allow_deny"), VString("address"), address, *element);
    }
}

using TextKey = StBagKeyWithDefault<VString, VString>;

// The keys of one web server: the stand-alone one or a remote client's.
struct WebKeys {
    const BoolKey &removeSlash, &newContextRef, &contextualMode, &jsEntryControl;
    const LongKey &timeout, &poolMin, &poolMax, &maxConcurrent;
    const TextKey& charSet;
    const BoolKey &sendExtended, &useCache;
    const LongKey& cacheMaxSize;
    const BoolKey& withPasswords;
    const LongKey &passwordKind, &genericUser;
    const BoolKey& allowSSL;
    const LongKey& httpsPort;
    const BoolKey& publishAtStartup;
    const LongKey& port;
    const TextKey& listeningAddress;
    const BoolKey& keepAlive;
    const LongKey &keepAliveRequests, &keepAliveTimeout;
    const BoolKey& zqSyncURLs;
    const TextKey &serviceName, &serviceNameSpace, &servicePrefix;
};

#define ZQ_WEB_KEYS(NS)                                                                                          \
    WebKeys{NS::Misc::remove_slash, NS::Misc::use_new_context_ref_mode, NS::Misc::use_contextual_mode,             \
            NS::Misc::use_js_for_entry_control, NS::Processes::timeout_for_inactives, NS::Processes::pool_min,     \
            NS::Processes::pool_max, NS::Processes::max_concurrent, NS::CharSet::standard_set,                     \
            NS::CharSet::send_extended, NS::Cache::use_zq_web_cache, NS::Cache::cache_max_size,                    \
            NS::Passwords::with_zq_passwords, NS::Passwords::kind, NS::Passwords::generic_web_user, NS::allow_ssl, \
            NS::https_port_number, NS::publish_at_startup, NS::port_number, NS::listening_address,                 \
            NS::KeepAlive::with_keep_alive, NS::KeepAlive::requests_number, NS::KeepAlive::timeout,                \
            NS::allow_zqsync_urls, NS::WebServices::name, NS::WebServices::name_space,                             \
            NS::WebServices::wizard_method_prefix}

// The default virtual host of the older structure ('vhos' 1, or 101 for a remote client's server:
// a value bag of "WebVirtualHost" elements) becomes the host entry of the web settings, unless it
// is the standard one.
void ConvertWebFolderHelper(CPseudoResContainer* inContainer, bool inOnRemote, VPreferences* inPreferences)
{
    SettingsReader reader(inContainer, *inPreferences);
    const std::vector<uint8_t> bytes = reader.Bytes(FourCC("vhos"), inOnRemote ? 101 : 1);
    if (bytes.empty())
        return;
    VConstPtrStream stream(bytes.data(), VSize(bytes.size()));
    VRefPtr<VValueBag> hosts(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    if (stream.OpenReading() != VE_OK)
        return;
    const VError err = hosts->ReadFromStream(&stream);
    stream.CloseReading();
    if (err != VE_OK)
        return;
    VString folder, file;
    const VIndex count = hosts->GetElementsCount(StPackedDictionaryKey("WebVirtualHost"));
    for (VIndex i = 1; i <= count; ++i) {
        const VValueBag* host = hosts->GetNthElement(StPackedDictionaryKey("WebVirtualHost"), i);
        VString name;
        if (host != nullptr && host->GetString(StPackedDictionaryKey("DisplayName"), name) && name == VString("Default")) {
            host->GetString(StPackedDictionaryKey("WebFolder"), folder);
            host->GetString(StPackedDictionaryKey("IndexFile"), file);
            break;
        }
    }
    if (folder.EqualToString(SettingsWeb::Hosts::kDEFAULT_HOST_ROOT, false) &&
        file.EqualToString(SettingsWeb::Hosts::kDEFAULT_HOST_PAGE, false))
        return;
    if (!folder.IsEmpty() && folder.Find(VString(":")) == 0) {
        folder = VString("./") + folder;
        if (!folder.EndsWith(VString("/")))
            folder += VString("/");
    }
    VRefPtr<VValueBag> entry(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    entry->SetLong(SettingsWeb::Hosts::id, 0);
    entry->SetString(SettingsWeb::Hosts::name, SettingsWeb::Hosts::kDEFAULT_HOST_NAME);
    entry->SetString(SettingsWeb::Hosts::html_root, folder);
    entry->SetString(SettingsWeb::Hosts::home_page, file);
    inPreferences->AddOrReplaceSubElement(VString(inOnRemote ? "com.zq/web/remote/configuration/hosts"
                                                             : "com.zq/web/standalone_server/configuration/hosts"),
                                          VString("host"), VString("id"), VString("0"), *entry);
}

// The settings of one web server; inBase is -1 for the stand-alone server, -101 for the remote one.
void ConvertWebServerSettings(SettingsReader& ioReader, const WebKeys& inKeys, int16_t inBase, uint8_t inSecondaryVersion)
{
    const bool remote = inBase != -1;
    const int16_t second = int16_t(inBase - 1), third = int16_t(inBase - 2);
    // Both servers read the same remove-slash setting.
    ioReader.Set(inKeys.removeSlash, inSecondaryVersion < 15 ? ioReader.Flag(FourCC("wsla"), -1, true)
                                                             : ioReader.Flag(FourCC("wsla"), -1));
    ioReader.Set(inKeys.newContextRef, ioReader.Flag(FourCC("cook"), inBase, true));
    sLONG value = 0;
    ioReader.Set(inKeys.contextualMode, ioReader.Long(FourCC("wcgi"), inBase, value) && value == 0);
    ioReader.Set(inKeys.jsEntryControl, ioReader.Flag(FourCC("wjsc"), inBase));
    // Ticks to minutes.
    ioReader.Set(inKeys.timeout, ioReader.Long(FourCC("tim!"), inBase, value) ? value / 3600 : 5);
    ioReader.Set(inKeys.poolMin, ioReader.LongOr(FourCC("wprs"), inBase, 0));
    ioReader.Set(inKeys.poolMax, ioReader.LongOr(FourCC("wprs"), second, 10));
    ioReader.Set(inKeys.maxConcurrent, ioReader.LongOr(FourCC("wprs"), third, 100));
    VString charSet("UTF-8");
    if (ioReader.Long(FourCC("cset"), inBase, value) && value >= 1 && value <= 1019) {
        VString name;
        if (VTextConverters::Get().GetNameFromCharSet(CharSet(value), name) && !name.IsEmpty())
            charSet = name;
    }
    ioReader.Set(inKeys.charSet, charSet);
    ioReader.Set(inKeys.sendExtended, ioReader.Flag(FourCC("xchr"), inBase));
    ioReader.Set(inKeys.useCache, ioReader.Flag(FourCC("wpgo"), inBase));
    // Bytes to kilobytes, toward zero.
    ioReader.Set(inKeys.cacheMaxSize, ioReader.Long(FourCC("wpgc"), inBase, value) ? value / 1024 : 524288);
    ioReader.Set(inKeys.withPasswords, ioReader.Flag(FourCC("wpas"), inBase));
    ioReader.Set(inKeys.passwordKind, ioReader.LongOr(FourCC("wpas"), second, 0));
    ioReader.Set(inKeys.genericUser, ioReader.LongOr(FourCC("wgen"), inBase, 1));
    ioReader.Set(inKeys.allowSSL, ioReader.Flag(FourCC("eSSL"), inBase, true));
    ioReader.Set(inKeys.httpsPort, ioReader.LongOr(FourCC("sslP"), inBase, 443));
    if (remote) {
        ioReader.Set(inKeys.publishAtStartup, ioReader.Flag(FourCC("wasw"), inBase));
        ioReader.Set(inKeys.port, ioReader.LongOr(FourCC("wcpt"), inBase, 80));
    }
    // An IPv4 address, its first octet in the top byte; none listens on every address.
    const uint32_t address = uint32_t(ioReader.LongOr(FourCC("webl"), inBase, 0));
    VString listening;
    if (address != 0)
        listening = VString((std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
                             std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF))
                                    .c_str());
    ioReader.Set(inKeys.listeningAddress, listening);
    ioReader.Set(inKeys.keepAlive, ioReader.Flag(FourCC("keAl"), inBase, true));
    ioReader.Set(inKeys.keepAliveRequests, ioReader.LongOr(FourCC("keMR"), inBase, 100));
    ioReader.Set(inKeys.keepAliveTimeout, ioReader.LongOr(FourCC("keTI"), inBase, 15));
    if (inSecondaryVersion < 19)
        ioReader.Set(inKeys.zqSyncURLs, true);
}

// The web services' names and the comments the method editor adds.
void ConvertWebServicesAndComments(SettingsReader& ioReader, const WebKeys& inLocal, const WebKeys& inRemote)
{
    // Whether requests are allowed comes from the program's own resources: allowed here.
    auto names = [&ioReader](const WebKeys& inKeys, int16_t inID) {
        if (const VString name = ioReader.LegacyString(FourCC("SOse"), inID); !name.IsEmpty())
            ioReader.Set(inKeys.serviceName, name);
        if (const VString name = ioReader.LegacyString(FourCC("SOna"), inID); !name.IsEmpty())
            ioReader.Set(inKeys.serviceNameSpace, name);
        if (const VString name = ioReader.LegacyString(FourCC("SOpr"), inID); !name.IsEmpty())
            ioReader.Set(inKeys.servicePrefix, name);
    };
    names(inLocal, -1);
    names(inRemote, -101);
    ioReader.Set(SettingsAutoComments::activated, ioReader.Flag(FourCC("EHRT"), -1));
    // A UTF-16 text: its byte length at 8, the text from 12.
    const std::vector<uint8_t> comment = ioReader.Bytes(FourCC("EHHI"), -2);
    if (comment.size() < 12)
        return;
    const sLONG length = ValueAt<sLONG>(comment, 8);
    if (length < 0 || size_t(length) > comment.size() - 12)
        return;
    std::u16string units(size_t(length) / 2, u'\0');
    std::memcpy(units.data(), comment.data() + 12, units.size() * 2);
    std::string utf8;
    if (!VTextConverters::Get().ConvertFromVString(VString(std::u16string_view(units)), VTC_UTF_8, utf8, eCRM_NONE))
        return;
    VString encoded;
    VChecksum::EncodeChecksumBase64(utf8.data(), VSize(utf8.size()), encoded);
    if (!encoded.IsEmpty())
        ioReader.Set(SettingsAutoComments::use_template, encoded);
}

void ConvertCompatibilitySettings(SettingsReader& ioReader, uint8_t inVersion)
{
    VPreferences& preferences = ioReader.Preferences();
    if (inVersion >= 10 && inVersion <= 15) {
        ioReader.Set(SettingsInterfaceMisc::prevent_drop_not_coming_from_zq, true);
        ioReader.Set(SettingsDatabaseMisc::period_and_commas_in_numerics, false);
        ioReader.SetAlways(SettingsDatabaseMisc::allow_nested_transactions, false);
        ioReader.SetAlways(SettingsDatabaseMisc::unicode_mode, false);
        ioReader.SetAlways(SettingsServer::Misc::query_by_formula_on_server, false);
        ioReader.SetAlways(SettingsServer::Misc::order_by_formula_on_server, false);
        ioReader.SetAlways(SettingsServer::Misc::query_by_formula_uses_joins, false);
    }
    if (inVersion < 21) {
        ioReader.SetAlways(SettingsDatabaseMisc::store_unicode_tokens, false);
        if (!preferences.HasAttribute(SettingsServer::use_legacy_network_layer, true))
            ioReader.SetAlways(SettingsServer::use_legacy_network_layer, true);
        if (!preferences.HasAttribute(SettingsDeployment::generate_applications_for_read_only_deployment, true))
            ioReader.SetAlways(SettingsDeployment::generate_applications_for_read_only_deployment, false);
    }
    if (inVersion < 24) {
        if (inVersion < 23 && !preferences.HasAttribute(SettingsDatabaseMisc::accept_dot_syntax, true))
            ioReader.SetAlways(SettingsDatabaseMisc::accept_dot_syntax, false);
        if (!preferences.HasAttribute(SettingsDatabaseMisc::allow_json_dates, true))
            ioReader.SetAlways(SettingsDatabaseMisc::allow_json_dates, false);
    }
}

}  // namespace

const StBagKeyWithDefault<sLONG, VLong>* GetSchedulerSettingKey(sLONG inKind)
{
    switch (inKind) {
        case 1: return &SettingsCPU::for_mono;
        case 2: return &SettingsCPU::for_server;
        case 3: return &SettingsCPU::for_remote;
        default: return nullptr;
    }
}

void ConvertSchedulerValuesToV12(CPseudoResContainer* inContainer, VPreferences* inSettings)
{
    if (inContainer == nullptr || inSettings == nullptr)
        return;
    for (sLONG kind = 1; kind <= 3; ++kind) {
        sWORD err = 0;
        Handle values = inContainer->GetRes(FourCC("schd"), kind, &err);
        if (values == nullptr || GetHandleSize(values) < sLONG(3 * sizeof(sWORD)))
            continue;
        sWORD value[3];
        std::memcpy(value, *values, sizeof(value));
        inSettings->SetValue(*GetSchedulerSettingKey(kind), ConvertSchedulerValuesToSetting(value[0], value[1], value[2]));
    }
}

bool ConvertSettings(CPseudoResContainer* inOldContainer, uint8_t inVersion, uint8_t inSecondaryVersion,
                     VPreferences* inPreferences, CPseudoResContainer* inNewContainer)
{
    if (inPreferences == nullptr)
        return true;
    SettingsReader reader(inOldContainer, *inPreferences);
    const std::vector<uint8_t> header = reader.Bytes(FourCC("PRZq"), 0);
    const bool oldHeader = !header.empty() && inVersion >= 10 && inVersion <= 17;
    if (oldHeader)
        ConvertHeaderSettings(reader, header, inVersion);
    if (oldHeader || (header.empty() && inVersion < 18))
        ConvertCacheSettings(reader, inVersion);
    if (inVersion < 19) {
        ConvertShortcuts(reader);
        ConvertServerAndInterfaceSettings(reader, inSecondaryVersion);
        const WebKeys local = ZQ_WEB_KEYS(SettingsWeb);
        const WebKeys remote = ZQ_WEB_KEYS(SettingsWebOnRemote);
        ConvertWebServerSettings(reader, local, -1, inSecondaryVersion);
        ConvertWebFolderHelper(inNewContainer, false, inPreferences);
        ConvertWebServerSettings(reader, remote, -101, inSecondaryVersion);
        ConvertWebFolderHelper(inNewContainer, true, inPreferences);
        ConvertWebServicesAndComments(reader, local, remote);
    }
    ConvertCompatibilitySettings(reader, inVersion);
    inPreferences->Flush(false);
    return true;
}
