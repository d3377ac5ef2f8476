// The structure description vocabulary shared by the program and the engine: bag keys, their defaults, the element ordering.
#pragma once

#include "platform/fundo/bags/StBagKey.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VUUID.h"
#include "platform/fundo/values/VValueSingle.h"

// Each key's name is the constant's own name. The constants are constexpr-built keys (plain keys) or
// keys with defaults built by static initialisation of DBZqBagKeys.cpp.
namespace DBZqBagKeys {

using BoolKey = qov::StBagKeyWithDefault<bool, qov::VBoolean>;
using LongKey = qov::StBagKeyWithDefault<qov::sLONG, qov::VLong>;
using ULongKey = qov::StBagKeyWithDefault<qov::uLONG, qov::VLong8>;
using Long8Key = qov::StBagKeyWithDefault<qov::sLONG8, qov::VLong8>;
using StringKey = qov::StBagKeyWithDefault<qov::VString, qov::VString>;
using UUIDKey = qov::StBagKeyWithDefault<qov::VUUID, qov::VUUID>;

inline const qov::StPackedDictionaryKey missing_datatable("missing_datatable");
inline const qov::StPackedDictionaryKey matching_datatable("matching_datatable");
inline const qov::StPackedDictionaryKey datatable_num("datatable_num");
inline const qov::StPackedDictionaryKey table_num("table_num");
inline const qov::StPackedDictionaryKey value("value");
inline const qov::StPackedDictionaryKey record("record");
inline const qov::StPackedDictionaryKey datatable("datatable");
inline const qov::StPackedDictionaryKey records_count("records_count");
inline const qov::StPackedDictionaryKey table_name("table_name");
inline const qov::StPackedDictionaryKey kind("kind");
inline const qov::StPackedDictionaryKey type("type");
inline const qov::StPackedDictionaryKey state("state");
inline const qov::StPackedDictionaryKey base("base");
inline const qov::StPackedDictionaryKey base_extra("base_extra");
inline const qov::StPackedDictionaryKey editor_base_info("editor_base_info");
inline const qov::StPackedDictionaryKey relation("relation");
inline const qov::StPackedDictionaryKey relation_extra("relation_extra");
inline const qov::StPackedDictionaryKey editor_relation_info("editor_relation_info");
inline const qov::StPackedDictionaryKey schema("schema");
inline const qov::StPackedDictionaryKey table("table");
inline const qov::StPackedDictionaryKey table_extra("table_extra");
inline const qov::StPackedDictionaryKey editor_table_info("editor_table_info");
inline const qov::StPackedDictionaryKey field("field");
inline const qov::StPackedDictionaryKey field_extra("field_extra");
inline const qov::StPackedDictionaryKey editor_field_info("editor_field_info");
inline const qov::StPackedDictionaryKey journal_file("journal_file");
inline const qov::StPackedDictionaryKey journal_file_enabled("journal_file_enabled");
inline const qov::StPackedDictionaryKey tip("tip");
inline const qov::StPackedDictionaryKey comment("comment");
inline const qov::StPackedDictionaryKey format("format");
inline const qov::StPackedDictionaryKey related_field("related_field");
inline const qov::StPackedDictionaryKey index("index");
inline const qov::StPackedDictionaryKey field_ref("field_ref");
inline const qov::StPackedDictionaryKey table_ref("table_ref");
inline const qov::StPackedDictionaryKey index_ref("index_ref");
inline const qov::StPackedDictionaryKey primary_key("primary_key");
inline const qov::StPackedDictionaryKey field_name("field_name");
inline const qov::StPackedDictionaryKey field_uuid("field_uuid");
inline const qov::StPackedDictionaryKey coordinates("coordinates");
inline const qov::StPackedDictionaryKey color("color");
inline const qov::StPackedDictionaryKey qt_spatial_settings("qt_spatial_settings");
inline const qov::StPackedDictionaryKey wedd("wedd");
inline const qov::StPackedDictionaryKey data_file_path("data_file_path");
inline const qov::StPackedDictionaryKey collation_locale("collation_locale");
inline const qov::StPackedDictionaryKey temp_folder("temp_folder");

extern const BoolKey entry_autofill;
extern const BoolKey entry_wildchar;
extern const BoolKey entry_create;
extern const BoolKey auto_load_Nto1;
extern const BoolKey auto_load_1toN;
extern const BoolKey foreign_key;
extern const BoolKey prevent_journaling;
extern const BoolKey hide_in_REST;
extern const BoolKey styled_text;
extern const BoolKey outside_blob;
extern const BoolKey mandatory;
extern const BoolKey trashed;
extern const BoolKey never_null;
extern const BoolKey not_null;
extern const BoolKey unique;
extern const BoolKey unique_keys;
extern const BoolKey autosequence;
extern const BoolKey autogenerate;
extern const BoolKey store_as_utf8;
extern const BoolKey store_as_UUID;
extern const BoolKey compressed;
extern const BoolKey trigger_load;
extern const BoolKey trigger_delete;
extern const BoolKey trigger_update;
extern const BoolKey trigger_insert;
extern const BoolKey leave_tag_on_delete;
extern const BoolKey keep_record_sync_info;
extern const BoolKey structure_opener;
extern const BoolKey collapsed;
extern const BoolKey collator_ignores_middle_wildchar;
extern const BoolKey consider_only_dead_chars_for_keywords;
extern const BoolKey is_remote_context;
extern const BoolKey enterable;
extern const BoolKey modifiable;
extern const BoolKey visible;
extern const BoolKey keep_record_stamps;
extern const BoolKey source_code_available;
extern const LongKey id;
extern const LongKey choice_field;
extern const LongKey limiting_length;
extern const LongKey text_switch_size;
extern const LongKey blob_switch_size;
extern const LongKey reused_count;
extern const LongKey position;
extern const LongKey fields_ordering;
extern const LongKey resman_stamp;
extern const LongKey last_opening_mode;
extern const LongKey displayable_fields_count;
extern const LongKey open_data_one_version_more_recent_mode;
extern const LongKey task_id;
extern const LongKey userzq_id;
extern const LongKey client_version;
extern const LongKey enumeration_id;
extern const LongKey sql_schema_id;
extern const LongKey picture_format;
extern const LongKey font_size;
extern const ULongKey source_code_stamp;
extern const ULongKey intel_code_stamp;
extern const ULongKey intel64_code_stamp;
extern const Long8Key resman_marker;
extern const StringKey name;
extern const StringKey name_Nto1;
extern const StringKey name_1toN;
extern const StringKey package_name;
extern const StringKey structure_file_name;
extern const StringKey picture_name;
extern const StringKey path;
extern const StringKey user_name;
extern const StringKey host_name;
extern const StringKey task_name;
extern const StringKey integrity;
extern const StringKey multi_line;
extern const StringKey sql_schema_name;
extern const StringKey font_name;
extern const StringKey folder_selector;
extern const UUIDKey uuid;
extern const UUIDKey client_uid;

// The order of child elements when a structure description is written (root element "base"); the
// table ends with an entry whose name is empty. Pass it to VValueBag::SortElements.
extern const qov::VValueBag::StBagElementsOrdering ordering[];

}  // namespace DBZqBagKeys

// Keys of the description of a journal (log) file.
namespace LogFileBagKey {
inline const qov::StPackedDictionaryKey journal_file("journal_file");
inline const qov::StPackedDictionaryKey datalink("datalink");
inline const qov::StPackedDictionaryKey filepath("filepath");
inline const qov::StPackedDictionaryKey next_filepath("next_filepath");
inline const qov::StPackedDictionaryKey sequence_number("sequence_number");
}  // namespace LogFileBagKey
