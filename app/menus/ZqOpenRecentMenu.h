// The Open Recent menu: the recent local and remote databases above its clear item, and the
// shortcut path of a chosen item.
#pragma once

#include <cstdint>

#include "platform/fundo/strings/VString.h"

namespace qov {
class VMenu;
}
class VZqFavoritesManager;

// The number of the Open Recent menu among the application's menus.
constexpr int32_t kOpenRecentMenuNumber = 143;

// Reloads the favourites and rebuilds the menu: the header "Local databases" and the local names,
// a separator, the header "Remote databases" and the remote names, a separator and the clear item
// (the menu's last item). Without favourites only the clear item is left, disabled.
void UpdateOpenRecentMenu(qov::VMenu* inMenu, VZqFavoritesManager& ioFavorites);
// The shortcut path of an item of the menu; false (and the menu rebuilt) for an item that names
// no database.
bool GetPathFromOpenRecentMenuWithIndex(qov::VMenu* inMenu, VZqFavoritesManager& ioFavorites, int32_t inItem,
                                        qov::VString& outPath);
