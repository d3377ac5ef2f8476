// Preference keys: the PHP interpreter settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsPHP {
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> ip_address("ip_address", "com.zq/php", qov::VString("localhost"));
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> port_number("port_number", "com.zq/php", 8002);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> children_count("children_count", "com.zq/php", 5);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> max_requests("max_requests", "com.zq/php", 500);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> dynamic_interpreter("dynamic_interpreter", "com.zq/php", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> external_interpreter("external_interpreter", "com.zq/php", false);
}  // namespace SettingsPHP
