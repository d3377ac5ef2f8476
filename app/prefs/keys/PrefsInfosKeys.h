// Preference keys: the kind and version of a preferences document.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace PrefsInfos {
inline const qov::VString kKIND_PREFERENCES("preferences");
inline const qov::VString kKIND_DB_SETTINGS("database settings");
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> prefs_kind("prefs_kind", "com.zq", qov::VString(""));
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> prefs_version("prefs_version", "com.zq", 0);
}  // namespace PrefsInfos
