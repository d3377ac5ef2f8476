// The open database follows its settings: the handler runs the services' hooks under the settings'
// lock (the allow/deny step takes it again), gives the engine its flush delay, keeps the flags, installs the allow/deny table, and
// runs again when a settings level signals a change. The network layer takes its time-out.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/database/VZqDatabase_application.h"
#include "app/database/tests/OneTableDatabase.h"
#include "app/prefs/keys/SettingsCacheDBZqKeys.h"
#include "app/prefs/keys/SettingsInterfaceMiscKeys.h"
#include "app/prefs/keys/SettingsServerKeys.h"
#include "network/ZqAllowDeny.h"
#include "network/ZqNetworkLayer.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/markon/prefs/VPreferences.h"

namespace fs = std::filesystem;
using namespace qov;

TEST(SettingsChanges, TheHandlerPushesTheSettingsInOrderUnderTheirLock)
{
    const fs::path folder = fs::temp_directory_path() / ("zq_settingschanges_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    VZqDatabase_application* database = CreateAndOpenOneTableDatabase(folder / "S.zqs");
    ASSERT_NE(database, nullptr);
    VPreferences* settings = database->GetSettings();
    ASSERT_NE(settings, nullptr);

    int calls = 0;
    const int32_t hook = VZqDatabase_application::AddSettingsChangedHook([&](VZqDatabase_application& inDatabase, VPreferences& inSettings) {
        if (&inDatabase == database && &inSettings == database->GetSettings())
            ++calls;
    });

    settings->SetValue(SettingsServer::auto_register_clients, false);
    settings->SetValue(SettingsServer::connections_timeout, 3);
    settings->SetValue(SettingsInterfaceMisc::radio_buttons_grouped_by_name, true);
    settings->SetValue(SettingsInterfaceMisc::prevent_drop_not_coming_from_zq, true);
    settings->SetValue(SettingsCacheDBZq::flush_buffer_delay, VString("45s"));
    VRefPtr<VValueBag> entry(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    entry->SetString("address", VString("10.1.1.1"));
    entry->SetBool("allow", false);
    settings->AddElementForPath(VString("com.zq/server/ip_config/allow_deny_table"), VString("allow_deny"), *entry);

    database->_Signaled_SettingsHaveChanged();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(database->AutoRegisterClients());
    EXPECT_FALSE(database->UseGroupsForRadioButtons());
    EXPECT_TRUE(database->PreventDropNotFromZq());
    EXPECT_EQ(database->GetDBZqManager()->GetFlushDelay(), 45000);
    EXPECT_EQ(GetAllowDenyTable(), (std::vector<std::string>{"-10.1.1.1"}));
    EXPECT_EQ(NC_GetTimeOutMilliseconds(), 3 * 60 * 1000);

    // A change signal of a level runs the handler again.
    database->_ListenToSettingsChanges();
    database->_ListenToSettingsChanges();   // listening once
    settings->SetValue(SettingsInterfaceMisc::radio_buttons_grouped_by_name, false);
    settings->TellPrefsHaveChanged();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(database->UseGroupsForRadioButtons());
    VZqDatabase_application::RemoveSettingsChangedHook(hook);
    settings->TellPrefsHaveChanged();
    EXPECT_EQ(calls, 2);
    database->Release();
    fs::remove_all(folder);
}
