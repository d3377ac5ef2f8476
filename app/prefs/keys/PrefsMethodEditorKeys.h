// Preference keys: the method editor's preferences.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace PrefsMethodEditor {
inline const qov::VString kCHOOSE_DEFAULT_FONT("default_font");
inline const qov::StPackedDictionaryKey syntax("syntax");
inline const qov::StPackedDictionaryKey kind("kind");
inline const qov::StPackedDictionaryKey color("color");
inline const qov::StPackedDictionaryKey style("style");
inline const qov::StPackedDictionaryKey bold("bold");
inline const qov::StPackedDictionaryKey italic("italic");
inline const qov::StPackedDictionaryKey underline("underline");
inline const qov::StBagKeyWithDefault<char, qov::VByte> syntax_style("syntax_style", "com.zq/method_editor", char(0));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> font_name("font_name", "com.zq/method_editor/general", qov::VString("default_font"));
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> font_size("font_size", "com.zq/method_editor/general", 12);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> indentation("indentation", "com.zq/method_editor/options", 10);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> show_line_numbers("show_line_numbers", "com.zq/method_editor/options", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> show_lists("show_lists", "com.zq/method_editor/options", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> suggest_constants("suggest_constants", "com.zq/method_editor/options", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> suggest_variables("suggest_variables", "com.zq/method_editor/options", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> suggest_tables("suggest_tables", "com.zq/method_editor/options", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> hilite_execution_line("hilite_execution_line", "com.zq/method_editor/options", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> show_tabulation_line("show_tabulation_line", "com.zq/method_editor/options", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> show_blocks_lines("show_blocks_lines", "com.zq/method_editor/options", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> autohide_collapse_button("autohide_collapse_button", "com.zq/method_editor/options", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> show_blocks_hilite("show_blocks_hilite", "com.zq/method_editor/options", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> auto_quote("auto_quote", "com.zq/method_editor/options", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> auto_insert_tabs("auto_insert_tabs", "com.zq/method_editor/options", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> insert_spaces_for_tabs("insert_spaces_for_tabs", "com.zq/method_editor/options", false);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> character_suggestion_validation("character_suggestion_validation", "com.zq/method_editor/options", qov::VString("tabAndDelimitors"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> matching_parenthesis_style("matching_parenthesis_style", "com.zq/method_editor/options", qov::VString("noHilite"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> hilite_same_word("hilite_same_word", "com.zq/method_editor/options", qov::VString("box"));
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> use_localized_language("use_localized_language", "com.zq/method_editor/options", false);
}  // namespace PrefsMethodEditor
