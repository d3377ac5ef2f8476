// Preference keys: the other interface settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsInterfaceMisc {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> fields_enterable_in_dialogs("fields_enterable_in_dialogs", "com.zq/interface/misc", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> radio_buttons_grouped_by_name("radio_buttons_grouped_by_name", "com.zq/interface/misc", false);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> platform("platform", "com.zq/interface/misc", -1);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> mac_auto_platform("mac_auto_platform", "com.zq/interface/misc", -1);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> win_auto_platform("win_auto_platform", "com.zq/interface/misc", -1);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> prevent_drop_not_coming_from_zq("prevent_drop_not_coming_from_zq", "com.zq/interface/misc", false);
}  // namespace SettingsInterfaceMisc
