// Preference keys: the structure editor's preferences.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace PrefsStructEditor {
inline const qov::VString kGRAPHIC_QUALITY_HIGH("high");
inline const qov::VString kGRAPHIC_QUALITY_STANDARD("standard");
inline const qov::VString kFOLDER_DIMMED("dimmmed");
inline const qov::VString kFOLDER_INVISIBLE("invisible");
inline const qov::VString kPRIMARY_KEY_NAME("ID");
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> graphic_quality("graphic_quality", "com.zq/structure", qov::VString("high"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> dimmed_folder("dimmed_folder", "com.zq/structure", qov::VString("dimmmed"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> pk_defaultName("pk_defaultName", "com.zq/structure", qov::VString("ID"));
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> pk_defaultType("pk_defaultType", "com.zq/structure", 4);
}  // namespace PrefsStructEditor
