#include "platform/fundo/files/VFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/files/VURL.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VTime.h"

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

// The status of the file at a path; a folder there is an error, as a file was expected.
VError FileStat(const VFilePath& inPath, struct stat& outStatus)
{
    if (!inPath.IsFile())
        return FileThrowCode(inPath, VE_FILE_BAD_NAME);
    if (::stat(inPath.GetPosixUTF8().c_str(), &outStatus) != 0)
        return FileThrow(inPath, VE_FILE_CANNOT_GET_ATTRIBUTES, errno);
    if (S_ISDIR(outStatus.st_mode))
        return FileThrowCode(inPath, VE_FOLDER_ALREADY_EXISTS);
    return VE_OK;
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
    struct stat st;
    VError error = FileStat(fPath, st);
    if (error == VE_OK)
        *outSize = sLONG8(st.st_size);
    return error;
}

VError VFile::GetModificationTime(VTime* outTime, sLONG8* outNanoseconds) const
{
    if (outNanoseconds != nullptr)
        *outNanoseconds = 0;
    struct stat st;
    VError error = FileStat(fPath, st);
    if (error != VE_OK)
        return error;
    const sLONG8 seconds = sLONG8(st.st_mtim.tv_sec);
    const sLONG8 nanoseconds = sLONG8(st.st_mtim.tv_nsec);
    // The nanoseconds are never negative, so times before 1970 round down like the others. Times
    // a 64-bit count cannot hold (the file system allows them) stop at its ends.
    auto scaled = [seconds, nanoseconds](sLONG8 inPerSecond, sLONG8 inNanosecondsPerUnit) {
        sLONG8 result;
        if (__builtin_mul_overflow(seconds, inPerSecond, &result) ||
            __builtin_add_overflow(result, nanoseconds / inNanosecondsPerUnit, &result))
            return seconds < 0 ? std::numeric_limits<sLONG8>::min() : std::numeric_limits<sLONG8>::max();
        return result;
    };
    if (outTime != nullptr)
        outTime->FromMilliseconds(scaled(1000, 1000000));
    if (outNanoseconds != nullptr)
        *outNanoseconds = scaled(1000000000LL, 1);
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
