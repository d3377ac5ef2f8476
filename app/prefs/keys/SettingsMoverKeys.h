// Preference keys: the settings of the object mover.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsMover {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> always_display_dialog("always_display_dialog", "com.zq/general/mover", 0);
inline const qov::StBagKeyWithDefault<ActionType, qov::VLong> filters("filters", "com.zq/general/mover", ActionType(2));
inline const qov::StBagKeyWithDefault<ActionType, qov::VLong> forms("forms", "com.zq/general/mover", ActionType(2));
inline const qov::StBagKeyWithDefault<ActionType, qov::VLong> lists("lists", "com.zq/general/mover", ActionType(2));
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> log("log", "com.zq/general/mover", false);
inline const qov::StBagKeyWithDefault<ActionType, qov::VLong> menu_bars("menu_bars", "com.zq/general/mover", ActionType(2));
inline const qov::StBagKeyWithDefault<ActionType, qov::VLong> pictures("pictures", "com.zq/general/mover", ActionType(2));
inline const qov::StBagKeyWithDefault<ActionType, qov::VLong> style_sheets("style_sheets", "com.zq/general/mover", ActionType(2));
inline const qov::StBagKeyWithDefault<ActionType, qov::VLong> tables("tables", "com.zq/general/mover", ActionType(1));
inline const qov::StBagKeyWithDefault<ActionType, qov::VLong> tips("tips", "com.zq/general/mover", ActionType(2));
}  // namespace SettingsMover
