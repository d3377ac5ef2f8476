#include "platform/fundo/files/VFileDesc.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

VError FileErrorFromErrno(int inErrno, VError inDefault)
{
    switch (inErrno) {
        case 0: return VE_OK;
        case ENOENT: return VE_FILE_NOT_FOUND;
        case ENOTDIR: return VE_FOLDER_NOT_FOUND;
        case EISDIR: return VE_FOLDER_ALREADY_EXISTS;
        case EEXIST: return VE_FILE_ALREADY_EXISTS;
        case EACCES:
        case EPERM: return VE_ACCESS_DENIED;
        case EROFS:
        case ETXTBSY:
        case EBUSY: return VE_FILE_LOCKED;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return VE_DISK_FULL;
        case ENAMETOOLONG:
        case EINVAL: return VE_FILE_BAD_NAME;
        case ENOMEM: return VE_NOT_ENOUGH_MEMORY;
        default: return inDefault;
    }
}

VFileDesc::VFileDesc(int inFD, const VFilePath& inPath, FileAccess inMode) : fFD(inFD), fPath(inPath), fMode(inMode) {}

VFileDesc::~VFileDesc()
{
    if (fFD >= 0)
        ::close(fFD);
}

VError VFileDesc::_ThrowOSError(VError inDefault, int inErrno) const
{
    VString path;
    fPath.GetPosixPath(path);
    return vThrowErrorWithPath(FileErrorFromErrno(inErrno, inDefault), path, inErrno);
}

VFile* VFileDesc::RetainFile() const
{
    return new VFile(fPath);
}

VError VFileDesc::GetData(void* outData, VSize inCount, VSize* outRead)
{
    return GetData(outData, inCount, fPos, outRead);
}

VError VFileDesc::GetData(void* outData, VSize inCount, sLONG8 inOffset, VSize* outRead)
{
    if (outRead)
        *outRead = 0;
    if (inOffset < 0)
        return vThrowError(VE_BAD_ARGUMENT);
    VSize done = 0;
    while (done < inCount) {
        ssize_t n = ::pread(fFD, static_cast<char*>(outData) + done, inCount - done, off_t(inOffset + sLONG8(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            fPos = inOffset + sLONG8(done);
            if (outRead)
                *outRead = done;
            return _ThrowOSError(VE_FILE_CANNOT_READ, err);
        }
        if (n == 0)
            break;
        done += VSize(n);
    }
    fPos = inOffset + sLONG8(done);
    if (outRead)
        *outRead = done;
    return done < inCount ? VE_STREAM_EOF : VE_OK;
}

VError VFileDesc::PutData(const void* inData, VSize inCount, VSize* outWritten)
{
    return PutData(inData, inCount, fPos, outWritten);
}

VError VFileDesc::PutData(const void* inData, VSize inCount, sLONG8 inOffset, VSize* outWritten)
{
    if (outWritten)
        *outWritten = 0;
    if (inOffset < 0)
        return vThrowError(VE_BAD_ARGUMENT);
    if (fMode == FA_READ) {
        VString path;
        fPath.GetPosixPath(path);
        return vThrowErrorWithPath(VE_FILE_CANNOT_WRITE, path, EBADF);
    }
    VSize done = 0;
    while (done < inCount) {
        ssize_t n = ::pwrite(fFD, static_cast<const char*>(inData) + done, inCount - done, off_t(inOffset + sLONG8(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            fPos = inOffset + sLONG8(done);
            if (outWritten)
                *outWritten = done;
            return _ThrowOSError(VE_FILE_CANNOT_WRITE, err);
        }
        done += VSize(n);
    }
    fPos = inOffset + sLONG8(done);
    if (outWritten)
        *outWritten = done;
    return VE_OK;
}

VError VFileDesc::SetPos(sLONG8 inPos)
{
    if (inPos < 0)
        return vThrowError(VE_BAD_ARGUMENT);
    fPos = inPos;
    return VE_OK;
}

VError VFileDesc::GetSize(sLONG8* outSize) const
{
    struct stat st;
    if (::fstat(fFD, &st) != 0) {
        *outSize = 0;
        return _ThrowOSError(VE_FILE_CANNOT_GET_ATTRIBUTES, errno);
    }
    *outSize = sLONG8(st.st_size);
    return VE_OK;
}

sLONG8 VFileDesc::GetSize() const
{
    sLONG8 size = 0;
    return GetSize(&size) == VE_OK ? size : -1;
}

VError VFileDesc::SetSize(sLONG8 inSize)
{
    if (inSize < 0)
        return vThrowError(VE_BAD_ARGUMENT);
    if (fMode == FA_READ) {
        VString path;
        fPath.GetPosixPath(path);
        return vThrowErrorWithPath(VE_FILE_CANNOT_SET_SIZE, path, EBADF);
    }
    if (::ftruncate(fFD, off_t(inSize)) != 0)
        return _ThrowOSError(VE_FILE_CANNOT_SET_SIZE, errno);
    return VE_OK;
}

VError VFileDesc::Flush()
{
    if (fMode == FA_READ)
        return VE_OK;
    if (::fsync(fFD) != 0 && errno != EINVAL)
        return _ThrowOSError(VE_FILE_CANNOT_FLUSH, errno);
    return VE_OK;
}

}  // namespace qov
