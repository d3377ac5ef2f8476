// The keys with defaults of the structure description vocabulary, and the element ordering.
#include "platform/dbzq/DBZqBagKeys.h"

namespace DBZqBagKeys {

const BoolKey entry_autofill("entry_autofill", false);
const BoolKey entry_wildchar("entry_wildchar", false);
const BoolKey entry_create("entry_create", false);
const BoolKey auto_load_Nto1("auto_load_Nto1", false);
const BoolKey auto_load_1toN("auto_load_1toN", false);
const BoolKey foreign_key("foreign_key", false);
const BoolKey prevent_journaling("prevent_journaling", false);
const BoolKey hide_in_REST("hide_in_REST", false);
const BoolKey styled_text("styled_text", false);
const BoolKey outside_blob("outside_blob", false);
const BoolKey mandatory("mandatory", false);
const BoolKey trashed("trashed", false);
const BoolKey never_null("never_null", false);
const BoolKey not_null("not_null", false);
const BoolKey unique("unique", false);
const BoolKey unique_keys("unique_keys", false);
const BoolKey autosequence("autosequence", false);
const BoolKey autogenerate("autogenerate", false);
const BoolKey store_as_utf8("store_as_utf8", false);
const BoolKey store_as_UUID("store_as_UUID", false);
const BoolKey compressed("compressed", false);
const BoolKey trigger_load("trigger_load", false);
const BoolKey trigger_delete("trigger_delete", false);
const BoolKey trigger_update("trigger_update", false);
const BoolKey trigger_insert("trigger_insert", false);
const BoolKey leave_tag_on_delete("leave_tag_on_delete", false);
const BoolKey keep_record_sync_info("keep_record_sync_info", false);
const BoolKey structure_opener("structure_opener", false);
const BoolKey collapsed("collapsed", false);
const BoolKey collator_ignores_middle_wildchar("collator_ignores_middle_wildchar", false);
const BoolKey consider_only_dead_chars_for_keywords("consider_only_dead_chars_for_keywords", false);
const BoolKey is_remote_context("is_remote_context", false);
const BoolKey enterable("enterable", true);
const BoolKey modifiable("modifiable", true);
const BoolKey visible("visible", true);
const BoolKey keep_record_stamps("keep_record_stamps", true);
const BoolKey source_code_available("source_code_available", true);
const LongKey id("id", 0);
const LongKey choice_field("choice_field", 0);
const LongKey limiting_length("limiting_length", 0);
const LongKey text_switch_size("text_switch_size", 0);
const LongKey blob_switch_size("blob_switch_size", 0);
const LongKey reused_count("reused_count", 0);
const LongKey position("position", 0);
const LongKey fields_ordering("fields_ordering", 0);
const LongKey resman_stamp("resman_stamp", 0);
const LongKey last_opening_mode("last_opening_mode", 0);
const LongKey displayable_fields_count("displayable_fields_count", 0);
const LongKey open_data_one_version_more_recent_mode("open_data_one_version_more_recent_mode", 0);
const LongKey task_id("task_id", 0);
const LongKey userzq_id("userzq_id", 0);
const LongKey client_version("client_version", 0);
const LongKey enumeration_id("enumeration_id", -1);
const LongKey sql_schema_id("sql_schema_id", 1);
const LongKey picture_format("picture_format", 1);
const LongKey font_size("font_size", 10);
const ULongKey source_code_stamp("source_code_stamp", 0);
const ULongKey intel_code_stamp("intel_code_stamp", 0);
const ULongKey intel64_code_stamp("intel64_code_stamp", 0);
const Long8Key resman_marker("resman_marker", 0);
const StringKey name("name", qov::VString(""));
const StringKey name_Nto1("name_Nto1", qov::VString(""));
const StringKey name_1toN("name_1toN", qov::VString(""));
const StringKey package_name("package_name", qov::VString(""));
const StringKey structure_file_name("structure_file_name", qov::VString(""));
const StringKey picture_name("picture_name", qov::VString(""));
const StringKey path("path", qov::VString(""));
const StringKey user_name("user_name", qov::VString(""));
const StringKey host_name("host_name", qov::VString(""));
const StringKey task_name("task_name", qov::VString(""));
const StringKey integrity("integrity", qov::VString("none"));
const StringKey multi_line("multi_line", qov::VString("default"));
const StringKey sql_schema_name("sql_schema_name", qov::VString("DEFAULT_SCHEMA"));
const StringKey font_name("font_name", qov::VString("Arial"));
const StringKey folder_selector("folder_selector", qov::VString("data"));
const UUIDKey uuid("uuid", qov::VUUID());
const UUIDKey client_uid("client_uid", qov::VUUID());

const qov::VValueBag::StBagElementsOrdering ordering[] = {
    {"base", {"table", "relation", "index", "base_extra"}},
    {"base_extra", {"temp_folder", "journal_file", "editor_base_info"}},
    {"editor_base_info", {"color"}},
    {"schema", {}},
    {"table", {"field", "table_extra"}},
    {"table_extra", {"comment", "editor_table_info"}},
    {"editor_table_info", {"color", "coordinates"}},
    {"field", {"index_ref", "field_extra"}},
    {"field_extra", {"qt_spatial_settings", "tip", "comment", "editor_field_info"}},
    {"editor_field_info", {"color"}},
    {"relation", {"related_field", "relation_extra"}},
    {"related_field", {"field_ref"}},
    {"", {}}};

}  // namespace DBZqBagKeys
