// Recent databases read from the shortcut files of the favourites folders.
#include "app/menus/VZqFavoritesManager.h"

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/ZqStructureFiles.h"
#include "app/files/ZqFileKinds.h"
#include "app/files/ZqFolders.h"
#include "network/ZqServerAddress.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/markon/uti/VUTIManager.h"
#include "platform/markon/xml/VValueBagXML.h"

using namespace qov;

bool IsDatabaseShortcutFile(const VFile& inFile)
{
    VString extension;
    inFile.GetExtension(extension);
    if (VUTIManager* types = VUTIManager::Get()) {
        VString type;
        return types->GetTypeForExtension(extension, type) && types->ConformsTo(type, kZqLinkFileKind);
    }
    return inFile.MatchExtension(kZqLinkFileExtension);
}

namespace {

// The folder's shortcut files, none when the folder cannot be made.
std::vector<VRefPtr<VFile>> ShortcutFiles(sLONG inFolderKind, bool inCreate)
{
    std::vector<VRefPtr<VFile>> shortcuts;
    VRefPtr<VFolder> folder(RetainZqFolder(inFolderKind, inCreate, nullptr), VRefPtr<VFolder>::AdoptTag{});
    if (!folder || !folder->Exists())
        return shortcuts;
    std::vector<VRefPtr<VFile>> files;
    folder->RetainContents(&files, nullptr);
    for (const VRefPtr<VFile>& file : files)
        if (IsDatabaseShortcutFile(*file))
            shortcuts.push_back(file);
    return shortcuts;
}

// A local database shows as its package's name ("Sales" for "Sales.zqbase/…"), or as its
// structure file's name.
VString LocalDisplayName(const VFile& inStructure)
{
    VString name;
    if (!GetPackageDatabaseName(inStructure, name))
        inStructure.GetName(name);
    return name;
}

// A remote database shows as the shortcut's name, then " - " and the server's address unless the
// host is an IPv6 address.
VString RemoteDisplayName(const VFile& inShortcut, const VDatabaseStartupParameters& inParameters)
{
    VString name;
    inShortcut.GetNameWithoutExtension(name);
    const VString& address = inParameters.GetServerAddress();
    ZqServerAddressText parsed;
    const bool ipv6 = ParseServerAddressText(address, parsed) && parsed.fHost.find(':') != std::string::npos;
    if (!ipv6)
        return VString(name.ToUTF8() + " - " + address.ToUTF8());
    return name;
}

}  // namespace

void VZqFavoritesManager::ReloadFavorites()
{
    if (fLocalEnabled) {
        fLocal.clear();
        _ReloadFavorites(true);
        _TrimFavorites(fLocal, fMaxCount);
    }
    if (fRemoteEnabled) {
        fRemote.clear();
        _ReloadFavorites(false);
        _TrimFavorites(fRemote, fMaxCount);
    }
}

void VZqFavoritesManager::_ReloadFavorites(bool inLocal)
{
    StErrorContextInstaller quiet(false, true);
    FavoritesList& list = inLocal ? fLocal : fRemote;
    for (const VRefPtr<VFile>& file : ShortcutFiles(inLocal ? kZqFolder_LocalFavorites : kZqFolder_RemoteFavorites, true)) {
        VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        if (LoadBagFromXMLFile(*file, VString("database_shortcut"), *bag) != VE_OK) {
            file->Delete();
            continue;
        }
        VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters,
                                                       VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        parameters->LoadFromBag(*bag);
        sLONG8 time = 0;
        file->GetModificationTime(nullptr, &time);
        VString path;
        file->GetPath(path, FPS_POSIX);
        if (inLocal) {
            const VString& structurePath = parameters->GetStructurePath();
            VRefPtr<VFile> structure;
            if (!structurePath.IsEmpty())
                structure = VRefPtr<VFile>(new VFile(structurePath, FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
            if (!structure || !structure->Exists()) {
                file->Delete();
                continue;
            }
            list.emplace(time, std::make_pair(LocalDisplayName(*structure), path));
        } else {
            list.emplace(time, std::make_pair(RemoteDisplayName(*file, *parameters), path));
        }
    }
}

void VZqFavoritesManager::_TrimFavorites(FavoritesList& ioList, uLONG inMaxCount)
{
    if (ioList.size() <= inMaxCount)
        return;
    StErrorContextInstaller quiet(false, true);
    auto older = ioList.begin();
    std::advance(older, inMaxCount);
    for (auto entry = older; entry != ioList.end(); ++entry) {
        VRefPtr<VFile> file(new VFile(entry->second.second, FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
        file->Delete();
    }
    ioList.erase(older, ioList.end());
}

void VZqFavoritesManager::_GetFavoriteNames(const FavoritesList& inList, std::vector<VString>& outNames)
{
    outNames.clear();
    for (const auto& entry : inList)
        outNames.push_back(entry.second.first);
}

bool VZqFavoritesManager::_GetNthFavoritePath(const FavoritesList& inList, sLONG inIndex, VString& outPath)
{
    outPath.Clear();
    if (inIndex < 1 || size_t(inIndex) > inList.size())
        return false;
    auto entry = inList.begin();
    std::advance(entry, inIndex - 1);
    outPath = entry->second.second;
    return !outPath.IsEmpty();
}

void VZqFavoritesManager::_DeleteFavoriteFiles(sLONG inFolderKind)
{
    StErrorContextInstaller quiet(false, true);
    for (const VRefPtr<VFile>& file : ShortcutFiles(inFolderKind, false))
        file->Delete();
}

void VZqFavoritesManager::DeleteLocalFavoriteFiles()
{
    _DeleteFavoriteFiles(kZqFolder_LocalFavorites);
}

void VZqFavoritesManager::DeleteRemoteFavoriteFiles()
{
    _DeleteFavoriteFiles(kZqFolder_RemoteFavorites);
}
