// Preference keys: the client/server settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsServer {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> allow_Zq_remote_connexion("allow_Zq_remote_connexion", "com.zq/server/network/options", true);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> publication_name("publication_name", "com.zq/server/network/options", qov::VString(""));
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> publication_port("publication_port", "com.zq/server/network/options", 19813);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> publish_at_startup("publish_at_startup", "com.zq/server/network/options", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> use_legacy_network_layer("use_legacy_network_layer", "com.zq/server/network/options", false);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> connections_timeout("connections_timeout", "com.zq/server/network/client_server", 1);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> auto_register_clients("auto_register_clients", "com.zq/server/network/client_server", false);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> update_resources_folder("update_resources_folder", "com.zq/server/network/client_server", 1);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> use_encryption("use_encryption", "com.zq/server/network/client_server", false);
}  // namespace SettingsServer

namespace SettingsServer::SettingsSSO {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> authenticate("authenticate", "com.zq/server/network/sso", false);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> spn("spn", "com.zq/server/network/sso", qov::VString(""));
}  // namespace SettingsServer::SettingsSSO

namespace SettingsServer::IPConfig {
inline const qov::StPackedDictionaryKey address("address");
inline const qov::StPackedDictionaryKey allow("allow");
inline const qov::StBagKeyWithDefault<char, qov::VByte> allow_deny("allow_deny", "com.zq/server/ip_config/allow_deny_table", char(0));
}  // namespace SettingsServer::IPConfig

namespace SettingsServer::Misc {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> query_by_formula_on_server("query_by_formula_on_server", "com.zq/server/misc", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> order_by_formula_on_server("order_by_formula_on_server", "com.zq/server/misc", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> query_by_formula_uses_joins("query_by_formula_uses_joins", "com.zq/server/misc", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> open_admin_window_at_startup("open_admin_window_at_startup", "com.zq/server/misc", true);
}  // namespace SettingsServer::Misc
