#include "platform/fundo/files/VFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFileDesc.h"
#include "platform/fundo/files/VURL.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

namespace {

VError FolderThrow(const VFilePath& inPath, VError inDefault, int inErrno)
{
    VString path;
    inPath.GetPosixPath(path);
    VError err = FileErrorFromErrno(inErrno, inDefault);
    if (err == VE_FILE_NOT_FOUND)
        err = VE_FOLDER_NOT_FOUND;
    return vThrowErrorWithPath(err, path, inErrno);
}

VError FolderThrowCode(const VFilePath& inPath, VError inError)
{
    VString path;
    inPath.GetPosixPath(path);
    return vThrowErrorWithPath(inError, path);
}

// Removes a folder and what it holds, without following symbolic links.
int FolderRemoveTree(const std::string& inPosix)
{
    DIR* dir = ::opendir(inPosix.c_str());
    if (dir == nullptr)
        return errno;
    int result = 0;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string child = inPosix + name;
        struct stat st;
        if (::lstat(child.c_str(), &st) != 0) {
            result = errno;
            break;
        }
        if (S_ISDIR(st.st_mode)) {
            if ((result = FolderRemoveTree(child + "/")) != 0)
                break;
        } else if (::unlink(child.c_str()) != 0) {
            result = errno;
            break;
        }
    }
    ::closedir(dir);
    if (result == 0 && ::rmdir(inPosix.c_str()) != 0)
        result = errno;
    return result;
}

VFilePath FolderPathOf(const VFilePath& inPath)
{
    if (inPath.IsFolder() || inPath.IsEmpty())
        return inPath;
    VString text;
    inPath.GetPosixPath(text);
    text.AppendChar('/');
    return VFilePath(text, FPS_POSIX);
}

}  // namespace

VFolder::VFolder(const VFilePath& inPath) : fPath(FolderPathOf(inPath)) {}

VFolder::VFolder(const VString& inFullPath, FilePathStyle inStyle) : VFolder(VFilePath(inFullPath, inStyle)) {}

VFolder::VFolder(const VFolder& inParent, const VString& inName)
{
    VFilePath path(inParent.GetPath());
    path.ToSubFolder(inName);
    fPath = path;
}

VFolder::~VFolder() = default;

bool VFolder::Exists() const
{
    struct stat st;
    return IsValid() && ::stat(fPath.GetPosixUTF8().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

VError VFolder::Create() const
{
    if (!IsValid())
        return FolderThrowCode(fPath, VE_FILE_BAD_NAME);
    if (::mkdir(fPath.GetPosixUTF8().c_str(), 0777) != 0) {
        int err = errno;
        if (err == EEXIST)
            return FolderThrowCode(fPath, Exists() ? VE_FOLDER_ALREADY_EXISTS : VE_FILE_ALREADY_EXISTS);
        return FolderThrow(fPath, VE_FOLDER_CANNOT_CREATE, err);
    }
    return VE_OK;
}

VError VFolder::CreateRecursive() const
{
    if (!IsValid())
        return FolderThrowCode(fPath, VE_FILE_BAD_NAME);
    if (Exists())
        return VE_OK;
    VFilePath parent(fPath);
    if (!fPath.IsRoot() && parent.ToParent().IsValid() && parent != fPath) {
        VRefPtr<VFolder> parentFolder(new VFolder(parent), VRefPtr<VFolder>::AdoptTag{});
        VError err = parentFolder->CreateRecursive();
        if (err != VE_OK)
            return err;
    }
    if (::mkdir(fPath.GetPosixUTF8().c_str(), 0777) != 0 && !(errno == EEXIST && Exists()))
        return FolderThrow(fPath, VE_FOLDER_CANNOT_CREATE, errno);
    return VE_OK;
}

VError VFolder::Delete(bool inRemoveContent) const
{
    if (!IsValid() || fPath.IsRoot())
        return FolderThrowCode(fPath, VE_FILE_BAD_NAME);
    if (inRemoveContent) {
        struct stat st;
        if (::lstat(fPath.GetPosixUTF8().c_str(), &st) != 0)
            return FolderThrow(fPath, VE_FOLDER_CANNOT_DELETE, errno);
        // A link to a folder is removed itself; what it points to is left alone.
        if (!S_ISDIR(st.st_mode)) {
            std::string link = fPath.GetPosixUTF8();
            link.pop_back();
            if (::unlink(link.c_str()) != 0)
                return FolderThrow(fPath, VE_FOLDER_CANNOT_DELETE, errno);
            return VE_OK;
        }
        if (int err = FolderRemoveTree(fPath.GetPosixUTF8()))
            return FolderThrow(fPath, VE_FOLDER_CANNOT_DELETE, err);
        return VE_OK;
    }
    if (::rmdir(fPath.GetPosixUTF8().c_str()) != 0)
        return FolderThrow(fPath, VE_FOLDER_CANNOT_DELETE, errno);
    return VE_OK;
}

VError VFolder::Rename(const VString& inNewName, VFolder** outFolder) const
{
    if (outFolder)
        *outFolder = nullptr;
    VFilePath destination(fPath);
    destination.ToParent().ToSubFolder(inNewName);
    if (!IsValid() || fPath.IsRoot() || !destination.IsFolder())
        return FolderThrowCode(fPath, VE_FILE_BAD_NAME);
    struct stat st;
    if (::lstat(destination.GetPosixUTF8().c_str(), &st) == 0)
        return FolderThrowCode(destination, VE_FOLDER_ALREADY_EXISTS);
    if (::rename(fPath.GetPosixUTF8().c_str(), destination.GetPosixUTF8().c_str()) != 0)
        return FolderThrow(fPath, VE_FOLDER_CANNOT_RENAME, errno);
    if (outFolder)
        *outFolder = new VFolder(destination);
    return VE_OK;
}

bool VFolder::IsEmpty() const
{
    DIR* dir = IsValid() ? ::opendir(fPath.GetPosixUTF8().c_str()) : nullptr;
    if (dir == nullptr)
        return true;
    bool empty = true;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

VError VFolder::RetainContents(std::vector<VRefPtr<VFile>>* outFiles, std::vector<VRefPtr<VFolder>>* outFolders) const
{
    if (outFiles)
        outFiles->clear();
    if (outFolders)
        outFolders->clear();
    if (!IsValid())
        return FolderThrowCode(fPath, VE_FILE_BAD_NAME);
    DIR* dir = ::opendir(fPath.GetPosixUTF8().c_str());
    if (dir == nullptr)
        return FolderThrow(fPath, VE_FOLDER_NOT_FOUND, errno);
    std::vector<std::string> files, folders;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        std::string child = fPath.GetPosixUTF8() + name;
        if (::stat(child.c_str(), &st) != 0)
            continue;   // a dangling link names nothing usable
        (S_ISDIR(st.st_mode) ? folders : files).push_back(child);
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    if (outFiles)
        for (const std::string& f : files)
            outFiles->push_back(VRefPtr<VFile>(new VFile(VFilePath(VString(f), FPS_POSIX)), VRefPtr<VFile>::AdoptTag{}));
    if (outFolders)
        for (const std::string& f : folders)
            outFolders->push_back(
                VRefPtr<VFolder>(new VFolder(VFilePath(VString(f + "/"), FPS_POSIX)), VRefPtr<VFolder>::AdoptTag{}));
    return VE_OK;
}

VFolder* VFolder::RetainParentFolder() const
{
    if (!IsValid() || fPath.IsRoot())
        return nullptr;
    VFilePath parent(fPath);
    parent.ToParent();
    return new VFolder(parent);
}

void VFolder::GetURL(VString& outURL, bool inEncoded) const
{
    VURL(fPath).GetAbsoluteURL(outURL, inEncoded);
}

VError VFolder::GetVolumeFreeSpace(sLONG8* outFreeBytes, sLONG8* outTotalBytes, bool inWithQuotas) const
{
    *outFreeBytes = 0;
    if (outTotalBytes)
        *outTotalBytes = 0;
    if (!IsValid())
        return FolderThrowCode(fPath, VE_FILE_BAD_NAME);
    struct statvfs st;
    if (::statvfs(fPath.GetPosixUTF8().c_str(), &st) != 0)
        return FolderThrow(fPath, VE_FILE_CANNOT_GET_ATTRIBUTES, errno);
    // With quotas: what an ordinary user may still write; otherwise every free block.
    *outFreeBytes = sLONG8(inWithQuotas ? st.f_bavail : st.f_bfree) * sLONG8(st.f_frsize);
    if (outTotalBytes)
        *outTotalBytes = sLONG8(st.f_blocks) * sLONG8(st.f_frsize);
    return VE_OK;
}

VFolder* VFolder::RetainSystemFolder(ESystemFolderKind inKind, bool inCreateIfMissing)
{
    std::string posix;
    const char* home = std::getenv("HOME");
    switch (inKind) {
        case eFK_Temporary: {
            const char* tmp = std::getenv("TMPDIR");
            posix = (tmp && *tmp == '/') ? tmp : "/tmp";
            break;
        }
        case eFK_UserHome:
            if (home == nullptr || *home != '/')
                return nullptr;
            posix = home;
            break;
        case eFK_UserDocuments: {
            if (home == nullptr || *home != '/')
                return nullptr;
            posix = std::string(home) + "/Documents";
            struct stat st;
            if (!inCreateIfMissing && ::stat(posix.c_str(), &st) != 0)
                posix = home;
            break;
        }
        default: return nullptr;
    }
    if (posix.back() != '/')
        posix += '/';
    VRefPtr<VFolder> folder(new VFolder(VFilePath(VString(posix), FPS_POSIX)), VRefPtr<VFolder>::AdoptTag{});
    if (!folder->IsValid())
        return nullptr;
    if (!folder->Exists()) {
        if (!inCreateIfMissing || folder->CreateRecursive() != VE_OK)
            return nullptr;
    }
    return folder.Forget();
}

}  // namespace qov
