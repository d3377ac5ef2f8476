// Open Recent: the favourites listed in a menu.
#include "app/menus/ZqOpenRecentMenu.h"

#include <vector>

#include "app/database/VZqFavoritesManager.h"
#include "app/menus/ZqMenuCommands.h"
#include "platform/fenestra/VMenu.h"
#include "resources/localization/VZqLocalizationManager.h"

using namespace qov;

namespace {

int32_t sFirstOpenRecentLocalDatabaseItem = 0;
int32_t sFirstOpenRecentRemoteDatabaseItem = -1;

const VString kSeparator("-");

void InsertNames(VMenu* inMenu, const std::vector<VString>& inNames, int32_t inAfter)
{
    for (const VString& name : inNames) {
        VString text("   ");
        text += name;
        InsertMenuItemText(inMenu, text, inAfter);
        ++inAfter;
        inMenu->SetItemEnabled(inAfter, true);
    }
}

void InsertHeader(VMenu* inMenu, const char* inKey, int32_t inAfter)
{
    VString header;
    LocalizeZqString(inKey, header);
    inMenu->InsertItem(inAfter, header);
    inMenu->SetItemEnabled(inAfter + 1, false);
}

}  // namespace

void UpdateOpenRecentMenu(VMenu* inMenu, VZqFavoritesManager& ioFavorites)
{
    if (inMenu == nullptr)
        return;
    ioFavorites.ReloadFavorites();
    const std::vector<VString> locals = ioFavorites.GetLocalNames();
    const std::vector<VString> remotes = ioFavorites.GetRemoteNames();

    // Only the separator and the clear item stay (the clear item alone, disabled, when there is
    // nothing to list).
    if (inMenu->CountItems() > 0) {
        if (locals.empty() && remotes.empty()) {
            while (inMenu->CountItems() > 1)
                inMenu->RemoveItem(1);
            inMenu->SetItemEnabled(1, false);
        } else {
            if (inMenu->CountItems() < 2)
                inMenu->InsertItem(0, kSeparator);
            while (inMenu->CountItems() > 2)
                inMenu->RemoveItem(1);
            inMenu->SetItemEnabled(2, true);
        }
    }

    int32_t last = 0;   // the item after which the next one goes
    if (!locals.empty()) {
        InsertHeader(inMenu, "Local databases", 0);
        sFirstOpenRecentLocalDatabaseItem = 1;
        InsertNames(inMenu, locals, 1);
        last = 1 + int32_t(locals.size());
    } else {
        sFirstOpenRecentLocalDatabaseItem = 0;
    }
    if (!remotes.empty()) {
        if (!locals.empty()) {
            inMenu->InsertItem(last, kSeparator);
            ++last;
        }
        InsertHeader(inMenu, "Remote databases", last);
        ++last;
        sFirstOpenRecentRemoteDatabaseItem = last + 1;
        InsertNames(inMenu, remotes, last);
    } else {
        sFirstOpenRecentRemoteDatabaseItem = -1;
    }
}

bool GetPathFromOpenRecentMenuWithIndex(VMenu* inMenu, VZqFavoritesManager& ioFavorites, int32_t inItem, VString& outPath)
{
    outPath.Clear();
    if (inMenu != nullptr && inMenu->CountItems() >= 3 && inItem >= 1 && inItem <= inMenu->CountItems() - 2) {
        const int32_t localCount = int32_t(ioFavorites.GetLocalNames().size());
        const int32_t remoteCount = int32_t(ioFavorites.GetRemoteNames().size());
        const int32_t first = sFirstOpenRecentLocalDatabaseItem;
        if (localCount > 0 && inItem >= 3 * first - 1 && inItem < localCount + 3 * first - 1)
            return ioFavorites.GetNthLocalPath(inItem - 1, outPath);
        const int32_t remote = sFirstOpenRecentRemoteDatabaseItem;
        if (remoteCount > 0 && inItem >= remote && inItem < remote + remoteCount)
            return ioFavorites.GetNthRemotePath(inItem - remote + 1, outPath);
    }
    UpdateOpenRecentMenu(inMenu, ioFavorites);
    return false;
}
