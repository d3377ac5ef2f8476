// The Window menu: the program's windows listed by kind, the front one checked, and the menu
// items that follow the front window; the Find sub-menu disabled; the SQL server item of the Run
// menu; and the database settings sub-menu of the Design menu.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The window number of each Window menu item from item 6 (the first window item) on, 0 for a
// separator.
constexpr int32_t kFirstWindowMenuItem = 6;
extern std::vector<int32_t> gWindowMenuIDs;

// Rebuilds the Window menu when the windows or the front window changed: after the first four
// items, a separator and the visible or collapsed windows (modeless dialogs among them), sorted by
// kind, then title; a separator before each new kind of form, list, method, search or user window.
void UpdateWindowMenu();
// The item of that window takes its current title.
void UpdateWindowMenu(int32_t inWindowNumber);
// Nothing: the choice of a window arrives as the application command 'WSEL'.
void WindowMenuSelectItem(int32_t inItem);
// Disables the commands of the Find sub-menu.
void DisableFindMenu();
// Attaches the settings sub-menu (structure, user and user data settings) to the Design menu's
// database settings item while the open database has user settings, with its user data item only
// when the structure and the data file lie in different folders; detaches it otherwise.
void UpdateDatabaseSettingsMenu();
// Whether the application's SQL component runs its SQL server: the application installs the
// question with its SQL component (none: no component, so no server runs).
void SetLocalSQLServerRunningQuery(std::function<bool()> inQuery);
// The Run menu's SQL server item ('SQLS'): for a client of a server, always enabled and saying
// whether the server's SQL server runs; otherwise enabled while a database is open and saying
// whether the application's SQL server runs. "Stop SQL Server" while it runs, else "Start SQL
// Server" (localised by those keys).
void UpdateSQLMenu();
