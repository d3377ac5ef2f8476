// Preference keys: the form editor's preferences.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace PrefsFormEditor {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> auto_alignment("auto_alignment", "com.zq/form_editor/move", false);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> auto_scroll("auto_scroll", "com.zq/form_editor/move", 0);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> step_using_keyboard("step_using_keyboard", "com.zq/form_editor/move", 20);
// stored as LayoutObject::ExtraDescriptionShown
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> default_shield("default_shield", "com.zq/form_editor/display", 1);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> inherited_form("inherited_form", "com.zq/form_editor/display", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> limits("limits", "com.zq/form_editor/display", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> markers("markers", "com.zq/form_editor/display", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> page_0("page_0", "com.zq/form_editor/display", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> paper("paper", "com.zq/form_editor/display", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> rulers("rulers", "com.zq/form_editor/display", true);
}  // namespace PrefsFormEditor

namespace PrefsFormEditor::MarkerColor {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> alpha("alpha", "com.zq/form_editor/marker/color", 255);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> red("red", "com.zq/form_editor/marker/color", 0);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> green("green", "com.zq/form_editor/marker/color", 0);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> blue("blue", "com.zq/form_editor/marker/color", 0);
}  // namespace PrefsFormEditor::MarkerColor
