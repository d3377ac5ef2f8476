// Preference keys: the compiler settings.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsCompiler {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> compilation_path("compilation_path", "com.zq/compiler/options", 1);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> display_warnings("display_warnings", "com.zq/compiler/options", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> error_file("error_file", "com.zq/compiler/options", false);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> initialize_local_variables("initialize_local_variables", "com.zq/compiler/options", 1);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> range_checking("range_checking", "com.zq/compiler/options", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> symbol_file("symbol_file", "com.zq/compiler/options", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> fat_binary("fat_binary", "com.zq/compiler/options", false);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> default_for_button("default_for_button", "com.zq/compiler/typage", 2);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> default_for_numeric("default_for_numeric", "com.zq/compiler/typage", 2);
}  // namespace SettingsCompiler

namespace SettingsCompiler::MethodSuffix {
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> arrays("arrays", "com.zq/compiler/method_suffix", qov::VString("Arrays"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> interprocess_arrays("interprocess_arrays", "com.zq/compiler/method_suffix", qov::VString("Arrays_Inter"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> interprocess_variables("interprocess_variables", "com.zq/compiler/method_suffix", qov::VString("Variables_Inter"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> methods("methods", "com.zq/compiler/method_suffix", qov::VString("Methods"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> variables("variables", "com.zq/compiler/method_suffix", qov::VString("Variables"));
}  // namespace SettingsCompiler::MethodSuffix
