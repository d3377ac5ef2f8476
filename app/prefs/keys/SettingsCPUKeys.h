// Preference keys: the processor priority settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsCPU {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> for_mono("for_mono", "com.zq/database/cpu_priority", -2);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> for_remote("for_remote", "com.zq/database/cpu_priority", -2);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> for_server("for_server", "com.zq/database/cpu_priority", -2);
}  // namespace SettingsCPU
