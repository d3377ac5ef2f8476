// The open database follows changes of its settings.
#include <algorithm>
#include <mutex>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "dbbinding/security/VSecurityManager.h"
#include "app/database/ZqServerAllowDeny.h"
#include "app/prefs/keys/SettingsDatabaseMiscKeys.h"
#include "app/prefs/keys/SettingsInterfaceMiscKeys.h"
#include "app/prefs/keys/SettingsServerKeys.h"
#include "app/prefs/settings/ZqSettingsServices.h"
#include "network/ZqNetworkLayer.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/markon/prefs/VPreferences.h"

using namespace qov;

namespace {

std::mutex sHooksLock;

int32_t sLastHookID = 0;

std::vector<std::pair<int32_t, VZqDatabase_application::SettingsChangedHook>>& Hooks()
{
    static std::vector<std::pair<int32_t, VZqDatabase_application::SettingsChangedHook>> hooks;
    return hooks;
}

// Holds the settings' own lock for a scope.
class StPreferencesLock {
public:
    explicit StPreferencesLock(const VPreferences& inSettings) : fSettings(inSettings) { fSettings.Lock(); }
    ~StPreferencesLock() { fSettings.Unlock(); }
    StPreferencesLock(const StPreferencesLock&) = delete;
    StPreferencesLock& operator=(const StPreferencesLock&) = delete;

private:
    const VPreferences& fSettings;
};

}  // namespace

int32_t VZqDatabase_application::AddSettingsChangedHook(SettingsChangedHook hook)
{
    std::lock_guard<std::mutex> hold(sHooksLock);
    Hooks().emplace_back(++sLastHookID, std::move(hook));
    return sLastHookID;
}

void VZqDatabase_application::RemoveSettingsChangedHook(int32_t id)
{
    std::lock_guard<std::mutex> hold(sHooksLock);
    auto& hooks = Hooks();
    for (auto hook = hooks.begin(); hook != hooks.end(); ++hook) {
        if (hook->first == id) {
            hooks.erase(hook);
            return;
        }
    }
}

void VZqDatabase_application::_Signaled_SettingsHaveChanged()
{
    VPreferences* settings = fEffectiveSettings;
    if (settings == nullptr)
        return;
    std::vector<std::pair<int32_t, SettingsChangedHook>> hooks;
    {
        std::lock_guard<std::mutex> hold(sHooksLock);
        hooks = Hooks();
    }
    StPreferencesLock lock(*settings);
    for (const auto& [id, hook] : hooks)
        hook(*this, *settings);
    if (fManager != nullptr)
        fManager->SetFlushDelay(sLONG(SettingsCacheDBZq::GetFlushDelayMilliseconds(settings)));
    // The network's time-out is set in minutes.
    const sLONG minutes = settings->GetValue(SettingsServer::connections_timeout);
    NC_SetTimeOut(60 * std::max<sLONG>(minutes, 1));
    fAutoRegisterClients = settings->GetValue(SettingsServer::auto_register_clients);
    fPreventDrop = settings->GetValue(SettingsInterfaceMisc::prevent_drop_not_coming_from_zq);
    fPeriodAndCommas = settings->GetValue(SettingsDatabaseMisc::period_and_commas_in_numerics);
    fFieldsEnterableInDialogs = settings->GetValue(SettingsInterfaceMisc::fields_enterable_in_dialogs);
    fUseGroupsForRadioButtons = !settings->GetValue(SettingsInterfaceMisc::radio_buttons_grouped_by_name);
    if (fSecurityManager != nullptr)
        fSecurityManager->UpdateFromSettings(settings);
    // Compiled code was made for the unicode mode of the opening; the flag itself stays.
    if (settings->GetValue(SettingsDatabaseMisc::unicode_mode) != fUnicodeModeAtOpening && fMethods != nullptr)
        fMethods->InvalidateCompiledCode();
    _SetupServerAllowDenyForSettings(settings);
}

void VZqDatabase_application::_ListenToSettingsChanges()
{
    for (VPreferences* settings : {fStructureSettings, fUserSettings, fUserDataSettings}) {
        if (settings == nullptr)
            continue;
        bool listening = false;
        for (const auto& [listened, id] : fSettingsListeners)
            listening = listening || listened == settings;
        if (!listening)
            fSettingsListeners.emplace_back(settings, settings->AddChangeListener([this](VPreferences*) {
                _Signaled_SettingsHaveChanged();
            }));
    }
}

VFont* RetainMessageFont(VZqDatabase* database, uLONG style)
{
    const auto* application = dynamic_cast<VZqDatabase_application*>(database);
    return RetainMessageFont(application != nullptr ? application->GetSettings() : nullptr, style);
}
