// The server's allow/deny table built from the settings.
#include "app/database/ZqServerAllowDeny.h"

#include "app/prefs/keys/SettingsServerKeys.h"
#include "network/ZqAllowDeny.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/markon/prefs/VPreferences.h"

using namespace qov;

namespace {

constexpr size_t kAddressBytes = 63;   // a C string of at most 64 bytes

}  // namespace

std::vector<std::string> BuildServerAllowDenyTable(const VPreferences& inSettings)
{
    std::vector<std::string> table;
    VRefPtr<VValueBag> bag(const_cast<VPreferences&>(inSettings).RetainBag(VString("com.zq/server/ip_config/allow_deny_table")),
                           VRefPtr<VValueBag>::AdoptTag{});
    if (!bag)
        return table;
    VRefPtr<VBagArray> elements(bag->RetainElements(StPackedDictionaryKey("allow_deny")), VRefPtr<VBagArray>::AdoptTag{});
    if (!elements || elements->GetCount() == 0)
        return table;
    bool any = false;
    for (VIndex i = 1; i <= elements->GetCount(); ++i) {
        const VValueBag* element = elements->GetNth(i);
        VString address;
        bool allow = false;
        std::string entry;
        if (element != nullptr && element->GetString(SettingsServer::IPConfig::address, address) && !address.IsEmpty() &&
            element->GetBool(SettingsServer::IPConfig::allow, allow)) {
            std::string text = address.ToUTF8();
            if (text.size() > kAddressBytes)
                text.resize(kAddressBytes);
            entry = (allow ? "+" : "-") + text;
            any = true;
        }
        table.push_back(entry);
    }
    // Everyone allowed, or nothing usable: the empty table.
    if (!any || (table.size() == 1 && table[0] == "+*"))
        table.clear();
    return table;
}

void _SetupServerAllowDenyForSettings(const VPreferences* inSettings)
{
    if (inSettings == nullptr)
        return;
    inSettings->Lock();
    const std::vector<std::string> table = BuildServerAllowDenyTable(*inSettings);
    inSettings->Unlock();
    std::vector<const char*> pointers;
    for (const std::string& entry : table)
        pointers.push_back(entry.c_str());
    SetAllowDenyTable(pointers.empty() ? nullptr : pointers.data(), int(pointers.size()));
}
