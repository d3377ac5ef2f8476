// The server's allow/deny table of client addresses from the settings: the elements "allow_deny"
// of "com.zq/server/ip_config/allow_deny_table", each with "address" (text) and "allow" (bool).
#pragma once

#include <string>
#include <vector>

namespace qov {
class VPreferences;
}

// One entry per element: "+" or "-" and the address (at most 63 bytes), empty for an element
// without an address. No entry at all for a single allowed "*" (everyone is allowed) or when no
// element has an address.
std::vector<std::string> BuildServerAllowDenyTable(const qov::VPreferences& inSettings);
// Installs that table in the network layer, under the settings' lock; nothing without settings.
void _SetupServerAllowDenyForSettings(const qov::VPreferences* inSettings);
