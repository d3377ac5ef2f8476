// The recent databases: every database opened locally or on a server leaves a shortcut file in a
// folder of the user's preferences ("Favorites v17/Local" and "Favorites v17/Remote"). The manager
// reads them back newest first for the Open Recent menu and keeps at most 15 of each.
#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VFile;
}

class VZqFavoritesManager : public qov::VObject {
public:
    // Newest first; the key is the shortcut file's modification time in nanoseconds.
    using FavoritesList = std::map<qov::sLONG8, std::pair<qov::VString, qov::VString>, std::greater<qov::sLONG8>>;

    VZqFavoritesManager() = default;

    // Rebuilds and trims each enabled list.
    void ReloadFavorites();
    // Delete every shortcut file of the local or remote folder; the lists stay as they are.
    void DeleteLocalFavoriteFiles();
    void DeleteRemoteFavoriteFiles();

    void GetLocalFavoriteNames(std::vector<qov::VString>& outNames) const { _GetFavoriteNames(fLocal, outNames); }
    void GetRemoteFavoriteNames(std::vector<qov::VString>& outNames) const { _GetFavoriteNames(fRemote, outNames); }
    bool GetNthLocalFavoritePath(qov::sLONG inIndex, qov::VString& outPath) const { return _GetNthFavoritePath(fLocal, inIndex, outPath); }
    bool GetNthRemoteFavoritePath(qov::sLONG inIndex, qov::VString& outPath) const { return _GetNthFavoritePath(fRemote, inIndex, outPath); }

    bool IsLocalEnabled() const { return fLocalEnabled; }
    void SetLocalEnabled(bool inEnabled) { fLocalEnabled = inEnabled; }
    bool IsRemoteEnabled() const { return fRemoteEnabled; }
    void SetRemoteEnabled(bool inEnabled) { fRemoteEnabled = inEnabled; }
    qov::uLONG GetMaxCount() const { return fMaxCount; }

    const FavoritesList& GetLocalList() const { return fLocal; }
    const FavoritesList& GetRemoteList() const { return fRemote; }

    void _ReloadFavorites(bool inLocal);
    static void _TrimFavorites(FavoritesList& ioList, qov::uLONG inMaxCount);
    static void _GetFavoriteNames(const FavoritesList& inList, std::vector<qov::VString>& outNames);
    static bool _GetNthFavoritePath(const FavoritesList& inList, qov::sLONG inIndex, qov::VString& outPath);

private:
    static void _DeleteFavoriteFiles(qov::sLONG inFolderKind);

    bool fLocalEnabled = true;
    bool fRemoteEnabled = true;
    qov::uLONG fMaxCount = 15;
    FavoritesList fLocal;
    FavoritesList fRemote;
};

// Whether a file is a database shortcut (by its type, or its "ZqLink" extension while no type
// table is loaded).
bool IsDatabaseShortcutFile(const qov::VFile& inFile);
