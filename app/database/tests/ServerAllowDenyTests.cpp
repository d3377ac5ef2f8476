// The server's allow/deny table of client addresses built from the settings and installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/database/ZqServerAllowDeny.h"
#include "network/ZqAllowDeny.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/markon/prefs/VPreferences.h"

using namespace qov;

namespace {

struct Element {
    const char* address;   // null: no address
    bool allow;
};

VRefPtr<VPreferences> SettingsWith(const std::vector<Element>& inElements)
{
    VRefPtr<VPreferences> settings(VPreferences::Create(), VRefPtr<VPreferences>::AdoptTag{});
    for (const Element& element : inElements) {
        VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        if (element.address != nullptr)
            bag->SetString("address", VString(element.address));
        bag->SetBool("allow", element.allow);
        settings->AddElementForPath(VString("com.zq/server/ip_config/allow_deny_table"), VString("allow_deny"), *bag);
    }
    return settings;
}

}  // namespace

TEST(ServerAllowDeny, TablesFromTheSettings)
{
    const std::string longAddress(80, 'h');
    struct Case {
        std::vector<Element> elements;
        std::vector<std::string> table;
    } cases[] = {
        {{}, {}},
        {{{"*", true}}, {}},   // everyone allowed
        {{{"*", false}}, {"-*"}},
        {{{"10.0.0.1", true}, {nullptr, true}, {"10.0.0.3", false}}, {"+10.0.0.1", "", "-10.0.0.3"}},
        {{{nullptr, true}}, {}},
        {{{longAddress.c_str(), true}}, {"+" + longAddress.substr(0, 63)}},
    };
    for (const Case& c : cases) {
        VRefPtr<VPreferences> settings = SettingsWith(c.elements);
        EXPECT_EQ(BuildServerAllowDenyTable(*settings), c.table) << c.elements.size();
    }
}

TEST(ServerAllowDeny, InstalledUnderTheSettingsLock)
{
    VRefPtr<VPreferences> settings = SettingsWith({{"10.0.0.1", true}, {nullptr, true}, {"10.0.0.3", false}});
    settings->Lock();   // the caller may already hold the lock: it is taken again
    _SetupServerAllowDenyForSettings(settings.Get());
    settings->Unlock();
    EXPECT_EQ(GetAllowDenyTable(), (std::vector<std::string>{"+10.0.0.1", "", "-10.0.0.3"}));
    _SetupServerAllowDenyForSettings(SettingsWith({{"*", true}}).Get());
    EXPECT_TRUE(GetAllowDenyTable().empty());
    _SetupServerAllowDenyForSettings(nullptr);   // nothing changes
    EXPECT_TRUE(GetAllowDenyTable().empty());
}
