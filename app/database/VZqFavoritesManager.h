// The recent databases: every database opened leaves a database shortcut file in the user's
// "Favorites v17/Local" or "Favorites v17/Remote" folder; the lists read them back newest first
// and keep at most 15 files each.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VZqFavoritesManager : public qov::VObject {
public:
    static constexpr uint32_t kMaximumCount = 15;

    VZqFavoritesManager() = default;

    // Reads both folders again, deleting shortcut files that do not read or whose structure is
    // gone (local list), and the files beyond the newest 15.
    void ReloadFavorites();
    // Deletes every shortcut file of a folder; the lists stay as they are until reloaded.
    void DeleteLocalFavoriteFiles();
    void DeleteRemoteFavoriteFiles();

    // Display names, newest first.
    std::vector<qov::VString> GetLocalNames() const { return _GetFavoriteNames(fLocal); }
    std::vector<qov::VString> GetRemoteNames() const { return _GetFavoriteNames(fRemote); }
    // The shortcut file of the n-th entry (from 1); false, with an empty path, outside the list.
    bool GetNthLocalPath(int32_t inIndex, qov::VString& outPath) const { return _GetNthFavoritePath(fLocal, inIndex, outPath); }
    bool GetNthRemotePath(int32_t inIndex, qov::VString& outPath) const { return _GetNthFavoritePath(fRemote, inIndex, outPath); }

private:
    // Time (ns since the epoch) -> (display name, shortcut file path), newest first.
    using List = std::map<int64_t, std::pair<qov::VString, qov::VString>, std::greater<int64_t>>;

    void _ReloadFavorites(bool inLocal);
    static void _TrimFavorites(List& ioList, uint32_t inMaximum);
    static void _DeleteFavoriteFiles(bool inLocal);
    static std::vector<qov::VString> _GetFavoriteNames(const List& inList);
    static bool _GetNthFavoritePath(const List& inList, int32_t inIndex, qov::VString& outPath);

    bool fLocalEnabled = true;
    bool fRemoteEnabled = true;
    List fLocal;
    List fRemote;
};
