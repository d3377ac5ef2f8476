// The default menu bars of the design and application modes, with their keyboard shortcuts.
#pragma once

#include <vector>

#include "app/menus/VZqCommand.h"

struct VZqMenuItem {
    qov::VString fTitle;
    qov::OsType fCommand = 0;   // 0 for a separator
    char16_t fShortcut = 0;     // the key pressed with the command modifier, 0 for none
};

struct VZqMenu {
    qov::VString fTitle;
    std::vector<VZqMenuItem> fItems;
};

using VZqMenuBar = std::vector<VZqMenu>;

enum EZqMenuBarKind { kZqMenuBar_Design = 0, kZqMenuBar_Application = 1 };

// Builds the default menu bars and their shortcuts (again after a call, replacing them).
void init_menu();
// A default menu bar; empty before init_menu.
const VZqMenuBar& GetDefaultMenuBar(EZqMenuBarKind inKind);
// The command of a shortcut in a menu bar, with its menu (1-based) and item (1-based) numbers;
// false when no item has that shortcut.
bool GetZqCommandFromShortcut(const VZqMenuBar& inBar, char16_t inKey, VZqCommand& outCommand);
