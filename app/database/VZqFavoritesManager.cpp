// The recent databases.
#include "app/database/VZqFavoritesManager.h"

#include <filesystem>
#include <system_error>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/files/ZqFileKinds.h"
#include "app/files/ZqFolders.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

// Whether a server path ("host:port", "[v6]:port", a bare IPv6 address, "^" in front for TLS)
// names an IPv6 host: bracketed, or holding more than the one colon of a port.
bool IsIPv6ServerPath(std::u16string_view inPath)
{
    if (!inPath.empty() && inPath.front() == u'^')
        inPath.remove_prefix(1);
    if (!inPath.empty() && inPath.front() == u'[')
        return true;
    const size_t first = inPath.find(u':');
    return first != std::u16string_view::npos && inPath.find(u':', first + 1) != std::u16string_view::npos;
}


VFolder* RetainFavoritesFolder(bool inLocal, bool inCreate)
{
    return RetainZqFolder(inLocal ? kZqFolder_LocalFavorites : kZqFolder_RemoteFavorites, inCreate, nullptr);
}

std::vector<VRefPtr<VFile>> ShortcutFiles(const VFolder& inFolder)
{
    std::vector<VRefPtr<VFile>> files, shortcuts;
    inFolder.RetainContents(&files, nullptr);
    for (auto& file : files) {
        VString extension;
        file->GetExtension(extension);
        if (extension.EqualToString(kZqLinkFileExtension, false))
            shortcuts.push_back(file);
    }
    return shortcuts;
}

int64_t ModificationTime(const VFile& inFile)
{
    std::error_code error;
    const auto time = fs::last_write_time(fs::path(inFile.GetPath().GetPosixUTF8()), error);
    return error ? 0 : int64_t(time.time_since_epoch().count());
}

// The name a local entry shows: the package's name, or the structure file's.
VString LocalDisplayName(const VFile& inStructure)
{
    VRefPtr<VFolder> parent(inStructure.RetainParentFolder(), VRefPtr<VFolder>::AdoptTag{});
    VString folderName;
    if (parent)
        parent->GetName(folderName);
    const VString suffix = VString(".") + kZqPackageExtension;
    const std::u16string_view name = folderName.View();
    const std::u16string_view end = suffix.View();
    if (name.size() > end.size() && VString(name.substr(name.size() - end.size())).EqualToString(suffix, false))
        return VString(name.substr(0, name.size() - end.size()));
    VString fileName;
    inStructure.GetName(fileName);
    return fileName;
}

}  // namespace

void VZqFavoritesManager::ReloadFavorites()
{
    if (fLocalEnabled) {
        fLocal.clear();
        _ReloadFavorites(true);
        _TrimFavorites(fLocal, kMaximumCount);
    }
    if (fRemoteEnabled) {
        fRemote.clear();
        _ReloadFavorites(false);
        _TrimFavorites(fRemote, kMaximumCount);
    }
}

void VZqFavoritesManager::_ReloadFavorites(bool inLocal)
{
    StErrorContextInstaller silent(false, true);
    VRefPtr<VFolder> folder(RetainFavoritesFolder(inLocal, true), VRefPtr<VFolder>::AdoptTag{});
    if (!folder || !folder->Exists())
        return;
    List& list = inLocal ? fLocal : fRemote;
    for (auto& file : ShortcutFiles(*folder)) {
        VRefPtr<VDatabaseStartupParameters> parameters(VDatabaseStartupParameters::CreateFromFile(*file),
                                                       VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        if (!parameters) {
            file->Delete();
            continue;
        }
        const int64_t time = ModificationTime(*file);
        const VString path = file->GetPath().GetPath(FPS_POSIX);
        if (inLocal) {
            VRefPtr<VFile> structure;
            if (!parameters->GetStructurePath().IsEmpty())
                structure = VRefPtr<VFile>(new VFile(parameters->GetStructurePath(), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
            if (!structure || !structure->Exists()) {
                file->Delete();
                continue;
            }
            list.emplace(time, std::make_pair(LocalDisplayName(*structure), path));
        } else {
            VString name;
            file->GetNameWithoutExtension(name);
            const VString& server = parameters->GetServerAddress();
            // An IPv6 host already shows in the name it was saved under.
            if (!server.IsEmpty() && !IsIPv6ServerPath(server.View()))
                name = name + VString(" - ") + server;
            list.emplace(time, std::make_pair(name, path));
        }
    }
}

void VZqFavoritesManager::_TrimFavorites(List& ioList, uint32_t inMaximum)
{
    StErrorContextInstaller silent(false, true);
    while (ioList.size() > inMaximum) {
        auto oldest = std::prev(ioList.end());
        VRefPtr<VFile> file(new VFile(oldest->second.second, FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
        file->Delete();
        ioList.erase(oldest);
    }
}

void VZqFavoritesManager::DeleteLocalFavoriteFiles()
{
    _DeleteFavoriteFiles(true);
}

void VZqFavoritesManager::DeleteRemoteFavoriteFiles()
{
    _DeleteFavoriteFiles(false);
}

void VZqFavoritesManager::_DeleteFavoriteFiles(bool inLocal)
{
    StErrorContextInstaller silent(false, true);
    VRefPtr<VFolder> folder(RetainFavoritesFolder(inLocal, false), VRefPtr<VFolder>::AdoptTag{});
    if (!folder || !folder->Exists())
        return;
    for (auto& file : ShortcutFiles(*folder))
        file->Delete();
}

std::vector<VString> VZqFavoritesManager::_GetFavoriteNames(const List& inList)
{
    std::vector<VString> names;
    for (const auto& [time, entry] : inList)
        names.push_back(entry.first);
    return names;
}

bool VZqFavoritesManager::_GetNthFavoritePath(const List& inList, int32_t inIndex, VString& outPath)
{
    outPath = VString();
    if (inIndex < 1 || size_t(inIndex) > inList.size())
        return false;
    outPath = std::next(inList.begin(), inIndex - 1)->second.second;
    return true;
}
