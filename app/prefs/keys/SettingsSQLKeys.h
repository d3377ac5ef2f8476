// Preference keys: the SQL server settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsSQL {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> launch_at_startup("launch_at_startup", "com.zq/sql/publication", false);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> port_number("port_number", "com.zq/sql/publication", 19812);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> ip_address("ip_address", "com.zq/sql/publication", -1);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> enable_ssl("enable_ssl", "com.zq/sql/publication", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> allow_flash_player_requests("allow_flash_player_requests", "com.zq/sql/publication", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> auto_commit_transactions("auto_commit_transactions", "com.zq/sql/engine", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> case_sensitive("case_sensitive", "com.zq/sql/engine", true);
}  // namespace SettingsSQL

namespace SettingsSQL::AccessGroups {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> data_read_only("data_read_only", "com.zq/sql/access", 0);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> data_read_write("data_read_write", "com.zq/sql/access", 0);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> full("full", "com.zq/sql/access", 1);
}  // namespace SettingsSQL::AccessGroups
