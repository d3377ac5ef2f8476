// Preference keys: the design-mode interface settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsDevelopper {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> allow_read_only_structure("allow_read_only_structure", "com.zq/interface/developper", true);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> design_acces("design_acces", "com.zq/interface/developper", 0);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> disable_formula_editor_filtering("disable_formula_editor_filtering", "com.zq/interface/developper", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> display_toolbar("display_toolbar", "com.zq/interface/developper", true);
}  // namespace SettingsDevelopper
