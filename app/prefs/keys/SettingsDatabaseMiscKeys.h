// Preference keys: the other database settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsDatabaseMisc {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> reload_form_during_print_selection("reload_form_during_print_selection", "com.zq/database/misc", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> allow_nested_transactions("allow_nested_transactions", "com.zq/database/misc", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> unicode_mode("unicode_mode", "com.zq/database/misc", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> period_and_commas_in_numerics("period_and_commas_in_numerics", "com.zq/database/misc", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> quicktime_support("quicktime_support", "com.zq/database/misc", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> store_unicode_tokens("store_unicode_tokens", "com.zq/database/misc", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> accept_dot_syntax("accept_dot_syntax", "com.zq/database/misc", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> allow_json_dates("allow_json_dates", "com.zq/database/misc", true);
inline const qov::StBagKeyWithDefault<EStartMode, qov::VLong> startup_environnement("startup_environnement", "com.zq/general", EStartMode(0));
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> allow_user_settings("allow_user_settings", "com.zq/general", false);
}  // namespace SettingsDatabaseMisc
