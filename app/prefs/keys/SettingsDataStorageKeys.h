// Preference keys: the data storage settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsDataStorage {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> allow_data_read_only("allow_data_read_only", "com.zq/database/data_storage", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> allow_deletion_control("allow_deletion_control", "com.zq/database/data_storage", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> use_arobase_as_wildcard("use_arobase_as_wildcard", "com.zq/database/data_storage", false);
}  // namespace SettingsDataStorage
