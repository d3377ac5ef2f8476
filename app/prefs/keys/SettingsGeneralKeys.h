// Preference keys: the general settings of a database (font, host database events).
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsGeneral {
inline const qov::VString kDEFAULT_FONT("default_font");
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> font_name("font_name", "com.zq/general/font", qov::VString("default_font"));
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> font_size("font_size", "com.zq/general/font", 12);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> execute_host_database_event("execute_host_database_event", "com.zq/general", false);
}  // namespace SettingsGeneral
