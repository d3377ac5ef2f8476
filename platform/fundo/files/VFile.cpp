#include "platform/fundo/files/VFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/files/VURL.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

namespace {

VError FileThrow(const VFilePath& inPath, VError inDefault, int inErrno)
{
    VString path;
    inPath.GetPosixPath(path);
    return vThrowErrorWithPath(FileErrorFromErrno(inErrno, inDefault), path, inErrno);
}

VError FileThrowCode(const VFilePath& inPath, VError inError)
{
    VString path;
    inPath.GetPosixPath(path);
    return vThrowErrorWithPath(inError, path);
}

// Copies the bytes of one open file into another.
VError FileCopyContent(int inFrom, int inTo, const VFilePath& inSource, const VFilePath& inDestination)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(inFrom, buffer, sizeof(buffer));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return FileThrow(inSource, VE_FILE_CANNOT_READ, errno);
        }
        if (n == 0)
            return VE_OK;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(inTo, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return FileThrow(inDestination, VE_FILE_CANNOT_WRITE, errno);
            }
            done += w;
        }
    }
}

}  // namespace

VFile::VFile(const VFilePath& inPath) : fPath(inPath.IsFile() ? inPath : VFilePath()) {}

VFile::VFile(const VString& inFullPath, FilePathStyle inStyle) : VFile(VFilePath(inFullPath, inStyle)) {}

VFile::VFile(const VFolder& inFolder, const VString& inName)
{
    VFilePath path(inFolder.GetPath());
    path.ToSubFile(inName);
    fPath = path;
}

VFile::VFile(const VURL& inURL)
{
    VFilePath path;
    if (inURL.GetFilePath(path) && path.IsFile())
        fPath = path;
}

VFile::~VFile() = default;

bool VFile::Exists() const
{
    struct stat st;
    return IsValid() && ::stat(fPath.GetPosixUTF8().c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

VError VFile::GetSize(sLONG8* outSize) const
{
    *outSize = 0;
    if (!IsValid())
        return FileThrowCode(fPath, VE_FILE_BAD_NAME);
    struct stat st;
    if (::stat(fPath.GetPosixUTF8().c_str(), &st) != 0)
        return FileThrow(fPath, VE_FILE_CANNOT_GET_ATTRIBUTES, errno);
    if (S_ISDIR(st.st_mode))
        return FileThrowCode(fPath, VE_FOLDER_ALREADY_EXISTS);
    *outSize = sLONG8(st.st_size);
    return VE_OK;
}

VError VFile::Create(bool inOverwrite) const
{
    if (!IsValid())
        return FileThrowCode(fPath, VE_FILE_BAD_NAME);
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (inOverwrite ? O_TRUNC : O_EXCL);
    int fd = ::open(fPath.GetPosixUTF8().c_str(), flags, 0666);
    if (fd < 0)
        return FileThrow(fPath, VE_FILE_CANNOT_CREATE, errno);
    ::close(fd);
    return VE_OK;
}

VError VFile::Delete() const
{
    if (!IsValid())
        return FileThrowCode(fPath, VE_FILE_BAD_NAME);
    if (::unlink(fPath.GetPosixUTF8().c_str()) != 0)
        return FileThrow(fPath, VE_FILE_CANNOT_DELETE, errno);
    return VE_OK;
}

VError VFile::Open(FileAccess inAccess, VFileDesc** outDesc, FileOpenOptions inOptions) const
{
    *outDesc = nullptr;
    if (!IsValid())
        return FileThrowCode(fPath, VE_FILE_BAD_NAME);
    bool write = inAccess != FA_READ;
    if (!write && (inOptions & (FO_CreateIfNotFound | FO_Overwrite)) != 0)
        return vThrowError(VE_BAD_ARGUMENT);
    int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (inOptions & FO_CreateIfNotFound)
        flags |= O_CREAT;
    if (inOptions & FO_Overwrite)
        flags |= O_TRUNC;
    int fd = ::open(fPath.GetPosixUTF8().c_str(), flags, 0666);
    if (fd < 0)
        return FileThrow(fPath, VE_FILE_CANNOT_OPEN, errno);
    // open() accepts a folder for reading; a file descriptor on a folder is of no use here.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return FileThrowCode(fPath, VE_FOLDER_ALREADY_EXISTS);
    }
    *outDesc = new VFileDesc(fd, fPath, inAccess);
    return VE_OK;
}

VError VFile::Rename(const VString& inNewName, VFile** outFile) const
{
    if (outFile)
        *outFile = nullptr;
    VFilePath destination(fPath);
    if (!destination.SetFileName(inNewName, true))
        return FileThrowCode(fPath, VE_FILE_BAD_NAME);
    return Move(destination, outFile, false);
}

VError VFile::Move(const VFilePath& inDestination, VFile** outFile, bool inOverwrite) const
{
    if (outFile)
        *outFile = nullptr;
    if (!IsValid() || !inDestination.IsFile())
        return FileThrowCode(IsValid() ? inDestination : fPath, VE_FILE_BAD_NAME);
    const char* from = fPath.GetPosixUTF8().c_str();
    const char* to = inDestination.GetPosixUTF8().c_str();
    if (!inOverwrite && inDestination != fPath) {
        struct stat st;
        if (::lstat(to, &st) == 0)
            return FileThrowCode(inDestination, VE_FILE_ALREADY_EXISTS);
    }
    if (::rename(from, to) != 0) {
        if (errno != EXDEV)
            return FileThrow(fPath, VE_FILE_CANNOT_RENAME, errno);
        // Another volume: copy, then remove the source.
        VError err = CopyTo(inDestination, nullptr, inOverwrite);
        if (err != VE_OK)
            return err;
        if (::unlink(from) != 0)
            return FileThrow(fPath, VE_FILE_CANNOT_DELETE, errno);
    }
    if (outFile)
        *outFile = new VFile(inDestination);
    return VE_OK;
}

VError VFile::CopyTo(const VFilePath& inDestination, VFile** outFile, bool inOverwrite) const
{
    if (outFile)
        *outFile = nullptr;
    if (!IsValid() || !inDestination.IsFile())
        return FileThrowCode(IsValid() ? inDestination : fPath, VE_FILE_BAD_NAME);
    if (inDestination == fPath)
        return FileThrowCode(inDestination, VE_FILE_ALREADY_EXISTS);
    int from = ::open(fPath.GetPosixUTF8().c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return FileThrow(fPath, VE_FILE_CANNOT_COPY, errno);
    struct stat st;
    mode_t mode = 0666;
    if (::fstat(from, &st) == 0)
        mode = st.st_mode & 07777;
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (inOverwrite ? 0 : O_EXCL);
    int to = ::open(inDestination.GetPosixUTF8().c_str(), flags, mode);
    if (to < 0) {
        int err = errno;
        ::close(from);
        return FileThrow(inDestination, VE_FILE_CANNOT_COPY, err);
    }
    VError err = FileCopyContent(from, to, fPath, inDestination);
    ::close(from);
    if (::close(to) != 0 && err == VE_OK)
        err = FileThrow(inDestination, VE_FILE_CANNOT_WRITE, errno);
    if (err != VE_OK) {
        ::unlink(inDestination.GetPosixUTF8().c_str());   // no half copy left behind
        return err;
    }
    if (outFile)
        *outFile = new VFile(inDestination);
    return VE_OK;
}

VFolder* VFile::RetainParentFolder() const
{
    if (!IsValid())
        return nullptr;
    VFilePath folder(fPath);
    folder.ToFolder();
    return new VFolder(folder);
}

void VFile::GetURL(VString& outURL, bool inEncoded) const
{
    VURL(fPath).GetAbsoluteURL(outURL, inEncoded);
}

VError VFile::GetVolumeFreeSpace(sLONG8* outFreeBytes, sLONG8* outTotalBytes, bool inWithQuotas) const
{
    VFilePath folder(fPath);
    folder.ToFolder();
    VRefPtr<VFolder> parent(new VFolder(folder), VRefPtr<VFolder>::AdoptTag{});
    return parent->GetVolumeFreeSpace(outFreeBytes, outTotalBytes, inWithQuotas);
}

}  // namespace qov
