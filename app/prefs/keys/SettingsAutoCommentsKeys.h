// Preference keys: the settings of automatic method comments.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsAutoComments {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> activated("activated", "com.zq/general/auto_comment", false);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> use_template("use_template", "com.zq/general/auto_comment", qov::VString(""));
}  // namespace SettingsAutoComments
