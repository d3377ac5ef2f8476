// Preference keys: the database cache settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsCacheDBZq {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> size_maximum("size_maximum", "com.zq/database/cache", 400);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> size_minimum("size_minimum", "com.zq/database/cache", 100);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> size_reserved("size_reserved", "com.zq/database/cache", 512);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> percentage("percentage", "com.zq/database/cache", 50);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> size_fixed("size_fixed", "com.zq/database/cache", 200);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> adaptative("adaptative", "com.zq/database/cache", true);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> flush_buffer_delay("flush_buffer_delay", "com.zq/database/cache", qov::VString("20s"));
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> keep_in_physical_memory("keep_in_physical_memory", "com.zq/database/cache", false);
}  // namespace SettingsCacheDBZq
