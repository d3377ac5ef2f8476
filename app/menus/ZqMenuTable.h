// The program's numbered menus and bars: the menus read from the internal menu resource, the six
// numbered bars composed of them, the table from menu items to application commands with the
// names the shortcut file uses, and the user's shortcuts.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VFile;
class VMenu;
}

// The number of the design process (-1: none) and whether the application mode runs.
extern int32_t structprocess;
extern bool inusermode;

// Builds every numbered menu and the bars 1 to 6 (meli), then applies the shortcut files.
void BuildZqMenuBars();
// Lets go of what BuildZqMenuBars made (the numbered menus, the bars, the composed menus); a bar a
// process still holds stays until the process lets go of it.
void ReleaseZqMenuBars();
// A menu read from the internal menu resource, by number (not retained); null when none.
qov::VMenu* GetZqMenu(int32_t inNumber);

// The native menu and item of a menu command: the current process's bar first, then the program's
// menus; null and item 0 for no menu, an item of 0 or below or beyond the menu's items.
qov::VMenu* GetMenuZqFromMenuCommand(int32_t inCommand, int32_t* outItem);
// The application command of a menu command, 0 when none; the parameters are 0 unless the table
// gives them.
qov::OsType GetZqCommandFromZqMenuCommand(int32_t inCommand, int32_t* outParam1, int32_t* outParam2);
// The menu command of a shortcut name, 0 when the name is unknown.
int32_t GetMenuCommandOfShortcutName(const qov::VString& inName);

// Where the shortcut files are (new references, null when there is none): the user's file for
// true, the default one for false. The application installs it; without one no file is read.
void SetShortcutsFileProvider(std::function<qov::VFile*(bool inUser)> inProvider);
// Applies the user's shortcut file, else the default one; with reset every named command first
// loses its shortcut. A file missing or not well formed changes nothing.
void InitShortcuts(bool inReset);
void InitShortcuts(bool inReset, const qov::VFile* inUserFile, const qov::VFile* inDefaultFile);

// Removes a trailing Quit item (command key "Q") and the separator before it.
void RemoveQuitMenuItemOnMacOSX(qov::VMenu* inMenu);

// Plug-in commands by name ("_" and the Tools item's text): the number, 0 when none.
void SetPluginCommandFinder(std::function<int32_t(const qov::VString&)> inFinder);
// The open databases' recent tables, most recent first, and whether a database is open.
void SetRecentTablesProvider(std::function<bool(std::vector<int16_t>&)> inProvider);
