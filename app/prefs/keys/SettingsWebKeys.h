// Preference keys: the settings of the stand-alone web server.
#pragma once

#include "app/prefs/keys/PrefsKeyTypes.h"

namespace SettingsWeb {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> publish_at_startup("publish_at_startup", "com.zq/web/standalone_server/configuration", false);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> port_number("port_number", "com.zq/web/standalone_server/configuration", 80);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> ip_address("ip_address", "com.zq/web/standalone_server/configuration", 0);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> listening_address("listening_address", "com.zq/web/standalone_server/configuration", qov::VString(""));
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> allowHttp("allowHttp", "com.zq/web/standalone_server/configuration", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> allow_ssl("allow_ssl", "com.zq/web/standalone_server/configuration", true);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> https_port_number("https_port_number", "com.zq/web/standalone_server/configuration", 443);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> reuse_context("reuse_context", "com.zq/web/standalone_server/configuration", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> automatic_session_management("automatic_session_management", "com.zq/web/standalone_server/configuration", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> allow_zqsync_urls("allow_zqsync_urls", "com.zq/web/standalone_server/options/filters", false);
}  // namespace SettingsWeb

namespace SettingsWeb::Hosts {
inline const qov::VString kDEFAULT_HOST_NAME("Default");
inline const qov::VString kDEFAULT_HOST_ROOT("WebFolder");
inline const qov::VString kDEFAULT_HOST_PAGE("index.html");
inline const qov::StPackedDictionaryKey id("id");
inline const qov::StPackedDictionaryKey name("name");
inline const qov::StPackedDictionaryKey html_root("html_root");
inline const qov::StPackedDictionaryKey home_page("home_page");
inline const qov::StBagKeyWithDefault<char, qov::VByte> host("host", "com.zq/web/standalone_server/configuration/hosts", char(0));
}  // namespace SettingsWeb::Hosts

namespace SettingsWeb::Cache {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> use_zq_web_cache("use_zq_web_cache", "com.zq/web/standalone_server/options/cache", true);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> cache_max_size("cache_max_size", "com.zq/web/standalone_server/options/cache", 524288);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> cached_object_max_size("cached_object_max_size", "com.zq/web/standalone_server/options/cache", 512);
}  // namespace SettingsWeb::Cache

namespace SettingsWeb::Processes {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> timeout_for_inactives("timeout_for_inactives", "com.zq/web/standalone_server/options/web_processes", 480);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> max_concurrent("max_concurrent", "com.zq/web/standalone_server/options/web_processes", 100);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> pool_min("pool_min", "com.zq/web/standalone_server/options/web_processes", 0);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> pool_max("pool_max", "com.zq/web/standalone_server/options/web_processes", 10);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> preemptive("preemptive", "com.zq/web/standalone_server/options/web_processes", false);
}  // namespace SettingsWeb::Processes

namespace SettingsWeb::Passwords {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> kind("kind", "com.zq/web/standalone_server/options/web_passwords", 0);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> with_zq_passwords("with_zq_passwords", "com.zq/web/standalone_server/options/web_passwords", false);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> generic_web_user("generic_web_user", "com.zq/web/standalone_server/options/web_passwords", 0);
}  // namespace SettingsWeb::Passwords

namespace SettingsWeb::CharSet {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> send_extended("send_extended", "com.zq/web/standalone_server/options/text_conversion", false);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> standard_set("standard_set", "com.zq/web/standalone_server/options/text_conversion", qov::VString("UTF-8"));
}  // namespace SettingsWeb::CharSet

namespace SettingsWeb::KeepAlive {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> with_keep_alive("with_keep_alive", "com.zq/web/standalone_server/options/keep_alive", true);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> requests_number("requests_number", "com.zq/web/standalone_server/options/keep_alive", 100);
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> timeout("timeout", "com.zq/web/standalone_server/options/keep_alive", 15);
}  // namespace SettingsWeb::KeepAlive

namespace SettingsWeb::Log {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> format("format", "com.zq/web/standalone_server/log", 0);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> tokens("tokens", "com.zq/web/standalone_server/log", qov::VString(""));
}  // namespace SettingsWeb::Log

namespace SettingsWeb::Log::Backup {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> mode("mode", "com.zq/web/standalone_server/log/backup", 0);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> hourly("hourly", "com.zq/web/standalone_server/log/backup", qov::VString("12;0"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> daily("daily", "com.zq/web/standalone_server/log/backup", qov::VString("7;0"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> weekly("weekly", "com.zq/web/standalone_server/log/backup", qov::VString("1;{0;0}"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> monthly("monthly", "com.zq/web/standalone_server/log/backup", qov::VString("1;1;0"));
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> size("size", "com.zq/web/standalone_server/log/backup", 1048576);
}  // namespace SettingsWeb::Log::Backup

namespace SettingsWeb::WebServices {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> allow_requests("allow_requests", "com.zq/web/standalone_server/webservices/server", true);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> name("name", "com.zq/web/standalone_server/webservices/server", qov::VString("A_WebService"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> name_space("name_space", "com.zq/web/standalone_server/webservices/server", qov::VString("urn:zq:webservices"));
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> wizard_method_prefix("wizard_method_prefix", "com.zq/web/standalone_server/webservices/client", qov::VString("proxy_"));
}  // namespace SettingsWeb::WebServices

namespace SettingsWeb::Misc {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> use_new_context_ref_mode("use_new_context_ref_mode", "com.zq/web/standalone_server/misc", true);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> remove_slash("remove_slash", "com.zq/web/standalone_server/misc", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> use_contextual_mode("use_contextual_mode", "com.zq/web/standalone_server/misc", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> use_js_for_entry_control("use_js_for_entry_control", "com.zq/web/standalone_server/misc", false);
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> automatic_variables_management("automatic_variables_management", "com.zq/web/standalone_server/misc", false);
}  // namespace SettingsWeb::Misc

namespace SettingsWeb::REST {
inline const qov::StBagKeyWithDefault<bool, qov::VBoolean> launch_at_startup("launch_at_startup", "com.zq/web/standalone_server/rest", false);
inline const qov::StBagKeyWithDefault<qov::VString, qov::VString> rest_prefix("rest_prefix", "com.zq/web/standalone_server/rest", qov::VString("rest"));
}  // namespace SettingsWeb::REST

namespace SettingsWeb::REST::AccessGroups {
inline const qov::StBagKeyWithDefault<qov::sLONG, qov::VLong> read_write("read_write", "com.zq/web/standalone_server/rest/access", 0);
}  // namespace SettingsWeb::REST::AccessGroups
