// Preference keys: the international settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsIntl {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> object_inversion("object_inversion", "com.zq/database/intl", 0);
}  // namespace SettingsIntl
