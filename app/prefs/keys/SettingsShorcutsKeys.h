// Preference keys: the data-entry shortcuts of the settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsShorcuts::AddSubform {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> key_code("key_code", "com.zq/interface/shortcuts/add_subform", 11311);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> alt("alt", "com.zq/interface/shortcuts/add_subform", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> command("command", "com.zq/interface/shortcuts/add_subform", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> ctrl("ctrl", "com.zq/interface/shortcuts/add_subform", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> shift("shift", "com.zq/interface/shortcuts/add_subform", true);
}  // namespace SettingsShorcuts::AddSubform

namespace SettingsShorcuts::AcceptInputform {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> key_code("key_code", "com.zq/interface/shortcuts/accept_input_form", 19459);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> alt("alt", "com.zq/interface/shortcuts/accept_input_form", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> command("command", "com.zq/interface/shortcuts/accept_input_form", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> ctrl("ctrl", "com.zq/interface/shortcuts/accept_input_form", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> shift("shift", "com.zq/interface/shortcuts/accept_input_form", false);
}  // namespace SettingsShorcuts::AcceptInputform

namespace SettingsShorcuts::CancelInputForm {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> key_code("key_code", "com.zq/interface/shortcuts/cancel_input_form", 13595);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> alt("alt", "com.zq/interface/shortcuts/cancel_input_form", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> command("command", "com.zq/interface/shortcuts/cancel_input_form", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> ctrl("ctrl", "com.zq/interface/shortcuts/cancel_input_form", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> shift("shift", "com.zq/interface/shortcuts/cancel_input_form", false);
}  // namespace SettingsShorcuts::CancelInputForm
