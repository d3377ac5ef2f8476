// Preference keys read through preference objects: defaults, the parent chain, and the paths
// stored files rely on.
#include <gtest/gtest.h>

#include "app/prefs/keys/ZqPrefsKeys.h"
#include "platform/markon/prefs/VPreferences.h"

using namespace qov;

namespace {

VRefPtr<VPreferences> NewPreferences()
{
    return VRefPtr<VPreferences>(VPreferences::Create(), VRefPtr<VPreferences>::AdoptTag{});
}

}  // namespace

TEST(PrefsKeys, EmptySettingsGiveTheDefaults)
{
    VRefPtr<VPreferences> settings = NewPreferences();
    EXPECT_EQ(settings->GetValue(SettingsWeb::port_number), 80);
    EXPECT_EQ(settings->GetValue(SettingsWeb::https_port_number), 443);
    EXPECT_EQ(settings->GetValue(SettingsServer::publication_port), 19813);
    EXPECT_EQ(settings->GetValue(SettingsSQL::port_number), 19812);
    EXPECT_EQ(settings->GetValue(SettingsPHP::port_number), 8002);
    EXPECT_EQ(settings->GetValue(SettingsCacheDBZq::size_minimum), 100);
    EXPECT_EQ(settings->GetValue(IUPrefs::ScriptAppsParameters::zero), 48);
    EXPECT_EQ(settings->GetValue(PrefsZq::startup_mode), EZqStartupMode(4));
    VString text;
    EXPECT_FALSE(settings->GetValue(SettingsCacheDBZq::flush_buffer_delay, text));
    EXPECT_EQ(text.ToUTF8(), "20s");
    EXPECT_FALSE(settings->GetValue(PrefsStructEditor::dimmed_folder, text));
    EXPECT_EQ(text.ToUTF8(), "dimmmed");
}

TEST(PrefsKeys, ParentValueIsFoundButNotOwned)
{
    VRefPtr<VPreferences> parent = NewPreferences();
    VRefPtr<VPreferences> child = NewPreferences();
    child->SetParent(parent.Get());
    parent->SetValue(SettingsWeb::port_number, sLONG(8080));
    EXPECT_EQ(child->GetValue(SettingsWeb::port_number), 8080);
    EXPECT_TRUE(child->HasAttribute(SettingsWeb::port_number, false));
    EXPECT_FALSE(child->HasAttribute(SettingsWeb::port_number, true));
    child->SetValue(SettingsWeb::port_number, sLONG(0));
    EXPECT_EQ(child->GetValue(SettingsWeb::port_number), 0);
}

TEST(PrefsKeys, RemoteIpAddressLivesUnderItsOwnPath)
{
    VRefPtr<VPreferences> settings = NewPreferences();
    const StBagKeyWithDefault<sLONG, VLong> underRemote("ip_address", "com.zq/web/remote/configuration", 0);
    settings->SetValue(underRemote, sLONG(5));
    EXPECT_EQ(settings->GetValue(SettingsWebOnRemote::ip_address), 0);
    settings->SetValue(SettingsWebOnRemote::ip_address, sLONG(7));
    EXPECT_EQ(settings->GetValue(SettingsWebOnRemote::ip_address), 7);
    EXPECT_EQ(settings->GetValue(underRemote), 5);
    // The remote server's "allowHttp" is the stand-alone server's.
    settings->SetValue(SettingsWeb::allowHttp, false);
    EXPECT_FALSE(settings->GetValue(SettingsWebOnRemote::allowHttp));
}
