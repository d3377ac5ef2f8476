// The main window of the application mode: the first process's base window, where the custom
// menus' splash dialog shows.
#pragma once

namespace qov {
class VWindow;
}

// A new, hidden main window at the place and size kept as "main" (else 600 by 450 at 40, 40); null
// when it cannot be made. The window server holds it until it is disposed of.
qov::VWindow* CreateUserModeWindow();
// The main window, null when none.
qov::VWindow* GetUserModeWindow();
// Remembers the main window (retained; null forgets it).
void SetUserModeWindow(qov::VWindow* inWindow);
