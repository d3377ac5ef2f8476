// Application commands as the application object receives them: the menu commands of command
// codes and the commands that run in another process.
#pragma once

#include <cstdint>

#include "platform/fundo/base/Types.h"

// The menu command (menu id × 65536 + item) of a command code, 0 for none. The edit commands use
// menu 1500 when the front process is the first process or has menu 1500, else menu 1704 when it
// exists; 'PREF' and 'QUIT' have menu commands only while the first process is in front (or the
// process of the user mode while it runs).
int32_t GetMenuCommandFromZqCommand(qov::OsType inCode);
// The application command of a menu command with its item and extra value; 0 for none.
qov::OsType GetZqCommandFromMenuCommand(int32_t inMenuCommand, int16_t& outMenu, int32_t& outItem);

// Enables or disables the menu item of a command code: 'PREF' and 'QUIT' through the Preferences
// and Quit items of the process's bar, any other code through its menu command. ioChanged is set
// when the item's state changed (left alone otherwise).
void SetZqCommandEnable(qov::OsType inCode, bool inEnable, bool& ioChanged);

// Commands the user mode runs in process 1, and design commands the first process runs.
bool IsUserModeCommand(qov::OsType inCode);
bool IsDesignCommand(qov::OsType inCode);
