// Preference keys: the user-mode interface settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsUser {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> can_change_password("can_change_password", "com.zq/interface/user", false);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> default_user("default_user", "com.zq/interface/user", 0);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> display_list("display_list", "com.zq/interface/user", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> display_toolbar("display_toolbar", "com.zq/interface/user", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> flush_window("flush_window", "com.zq/interface/user", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> print_progress("print_progress", "com.zq/interface/user", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> sort_list("sort_list", "com.zq/interface/user", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> splash_screen("splash_screen", "com.zq/interface/user", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> formula_editor_with_full_lists("formula_editor_with_full_lists", "com.zq/interface/user", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> sdi_application("sdi_application", "com.zq/interface/user", false);
}  // namespace SettingsUser
