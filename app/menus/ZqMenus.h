// The default menu bars of the design and application modes, with their keyboard shortcuts.
#pragma once

#include <vector>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/strings/VString.h"

class VZqCommand;

struct VZqMenuItem {
    qov::VString fTitle;
    qov::OsType fCommand = 0;   // 0 for a separator
    char16_t fShortcut = 0;     // the key pressed with the command modifier, 0 for none
};

struct VZqMenu {
    qov::VString fTitle;
    std::vector<VZqMenuItem> fItems;
};

// The menus of a bar, in order.
using VZqMenuList = std::vector<VZqMenu>;

enum EZqMenuBarKind { kZqMenuBar_Design = 0, kZqMenuBar_Application = 1 };

// Builds the default menu bars and their shortcuts (again after a call, replacing them).
void init_menu();
// A default menu bar; empty before init_menu.
const VZqMenuList& GetDefaultMenuBar(EZqMenuBarKind inKind);
// The command of a shortcut in a menu bar (a new reference), with its menu and item numbers
// (1-based); null when no item has that shortcut.
VZqCommand* RetainZqCommandFromShortcut(const VZqMenuList& inBar, char16_t inKey);
