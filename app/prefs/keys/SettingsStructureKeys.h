// Preference keys: the structure settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsStructure {
inline const qov::VString kOPEN_READ_ONLY("read_only");
inline const qov::VString kOPEN_READ_WRITE("read_write");
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> remote_open_mode("remote_open_mode", "com.zq/structure", qov::VString("read_only"));
}  // namespace SettingsStructure
