// Preference keys: the interface memory kept in the application preferences (window positions, editor panes).
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace IUPrefs {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> offscreen_type("offscreen_type", "internal_prefs_zq/private_use", -3);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> offscreen_server_type("offscreen_server_type", "internal_prefs_zq/private_use", -3);
}  // namespace IUPrefs

namespace IUPrefs::WindowsPos {
inline const qov::StPackedDictionaryKey name("name");
inline const qov::StPackedDictionaryKey left("left");
inline const qov::StPackedDictionaryKey top("top");
inline const qov::StPackedDictionaryKey right("right");
inline const qov::StPackedDictionaryKey bottom("bottom");
inline const qov::StPackedDictionaryKey maximized("maximized");
inline const qov::StPackedDictionaryKey maximized_x("maximized_x");
inline const qov::StPackedDictionaryKey maximized_y("maximized_y");
inline const qov::StBagKeyWithDefault<char, qov::VByte> window("window", "internal_prefs_zq/windows", char(0));
}  // namespace IUPrefs::WindowsPos

namespace IUPrefs::ObjectLib {
inline const qov::StBagKeyWithDefault<qov::sLONG8, qov::VLong8> thumb_size("thumb_size", "internal_prefs_zq/object_lib", 0);
}  // namespace IUPrefs::ObjectLib

namespace IUPrefs::MethodEditorDial {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> template_version("template_version", "internal_prefs_zq/method_editor_dial", 0);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> list_height("list_height", "internal_prefs_zq/method_editor_dial", 0);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> user_lists("user_lists", "internal_prefs_zq/method_editor_dial", qov::VString("0/0/0/0/0/0/0/0"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> selected_submenus("selected_submenus", "internal_prefs_zq/method_editor_dial", qov::VString("0/0/0/0/0/0/0/0"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> sizes_of_lists("sizes_of_lists", "internal_prefs_zq/method_editor_dial", qov::VString("0/0/0/0/0/0/0/0"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> selected_plugins("selected_plugins", "internal_prefs_zq/method_editor_dial", qov::VString("///////"));
}  // namespace IUPrefs::MethodEditorDial

namespace IUPrefs::LayoutEditor {
inline const qov::VString kLayoutEditorPath("internal_prefs_zq/layout_editor");
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> show_props("show_props", "internal_prefs_zq/layout_editor", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> show_tools("show_tools", "internal_prefs_zq/layout_editor", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> use_list("use_list", "internal_prefs_zq/layout_editor", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> use_themes("use_themes", "internal_prefs_zq/layout_editor", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> show_more("show_more", "internal_prefs_zq/layout_editor", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> fold_tools("fold_tools", "internal_prefs_zq/layout_editor", true);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> prop_list_themes_shown("prop_list_themes_shown", "internal_prefs_zq/layout_editor", qov::VString(""));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> objects_template("objects_template", "internal_prefs_zq/layout_editor", qov::VString(""));
}  // namespace IUPrefs::LayoutEditor

namespace IUPrefs::LayoutEditor_JSONForm {
inline const qov::VString kLayoutEditorPath("internal_prefs_zq/layout_editor_json");
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> show_props("show_props", "internal_prefs_zq/layout_editor_json", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> show_tools("show_tools", "internal_prefs_zq/layout_editor_json", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> use_list("use_list", "internal_prefs_zq/layout_editor_json", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> use_themes("use_themes", "internal_prefs_zq/layout_editor_json", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> show_more("show_more", "internal_prefs_zq/layout_editor_json", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> fold_tools("fold_tools", "internal_prefs_zq/layout_editor_json", true);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> prop_list_themes_shown("prop_list_themes_shown", "internal_prefs_zq/layout_editor_json", qov::VString(""));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> objects_template("objects_template", "internal_prefs_zq/layout_editor_json", qov::VString(""));
}  // namespace IUPrefs::LayoutEditor_JSONForm

namespace IUPrefs::ScriptAppsParameters {
inline const qov::StBagKeyWithDefault<qov::sWORD, qov::VWord> zero("zero", "internal_prefs_zq/AsciiZeroSuivant", qov::sWORD(48));
inline const qov::StBagKeyWithDefault<qov::sWORD, qov::VWord> suivant("suivant", "internal_prefs_zq/AsciiZeroSuivant", qov::sWORD(0));
inline const qov::StBagKeyWithDefault<qov::sWORD, qov::VWord> not_use_long_date("not_use_long_date", "internal_prefs_zq/AsciiZeroSuivant", qov::sWORD(0));
}  // namespace IUPrefs::ScriptAppsParameters

namespace IUPrefs::Backup {
inline const qov::StBagKeyWithDefault<char, qov::VByte> completion("completion", "internal_prefs_zq/backup", char(0));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> backup_path("backup_path", "internal_prefs_zq/backup", qov::VString(""));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> data_path("data_path", "internal_prefs_zq/backup", qov::VString(""));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> structure_path("structure_path", "internal_prefs_zq/backup", qov::VString(""));
}  // namespace IUPrefs::Backup

namespace IUPrefs::Explorer {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> default_page("default_page", "internal_prefs_zq/explorer", 2);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> expanded("expanded", "internal_prefs_zq/explorer", true);
}  // namespace IUPrefs::Explorer
