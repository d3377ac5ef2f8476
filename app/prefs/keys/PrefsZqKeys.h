// Preference keys: the application's general preferences.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace PrefsZq {
inline const qov::StBagKeyWithDefault<EZqStartupMode, qov::VLong> startup_mode("startup_mode", "com.zq/general/automatisms", EZqStartupMode(4));
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> automatic_exit_design("automatic_exit_design", "com.zq/general/automatisms", false);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> automatic_form_creation("automatic_form_creation", "com.zq/general/automatisms", 2);
}  // namespace PrefsZq

namespace PrefsZq::Tabbing {
inline const qov::StBagKeyWithDefault<EZqTabbingMode, qov::VLong> mode("mode", "com.zq/general/tabbing", EZqTabbingMode(0));
}  // namespace PrefsZq::Tabbing

namespace PrefsZq::sdi_floating_window {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> mode("mode", "com.zq/general/sdi_floating_window", 0);
}  // namespace PrefsZq::sdi_floating_window

namespace PrefsZq::NewDatabase {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> automatic_backup_strategy("automatic_backup_strategy", "com.zq/general/new_databases", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> create_package("create_package", "com.zq/general/new_databases", true);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> dialect("dialect", "com.zq/general/new_databases", 0);
}  // namespace PrefsZq::NewDatabase

namespace PrefsZq::Documentation {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> download_missing("download_missing", "com.zq/general/documentation", false);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> local_path("local_path", "com.zq/general/documentation", qov::VString(":xliff:AppCommonLocalDoc"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> source("source", "com.zq/general/documentation", qov::VString("url"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> url("url", "com.zq/general/documentation", qov::VString(":xliff:GeneralDocUrl"));
}  // namespace PrefsZq::Documentation
