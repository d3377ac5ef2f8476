// An open file: positioned reads and writes, size, flush. Made by VFile::Open.
#pragma once

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/files/VFilePath.h"

namespace qov {

class VFile;

// How a file is opened.
enum FileAccess : sLONG {
    FA_READ = 1,         // reading only
    FA_READ_WRITE = 2,   // reading and writing
    FA_SHARED = 3        // reading and writing, other openers allowed as well
};

// Options of VFile::Open (bits).
enum FileOpenOptions : sLONG {
    FO_Default = 0,
    FO_CreateIfNotFound = 1,   // make the file when it is missing (needs write access)
    FO_Overwrite = 2           // empty an existing file on opening (needs write access)
};

// An open file descriptor. Every transfer moves the current position to its end. OS failures
// become toolbox errors pushed on the task's error stack, with the system code as native error
// and the file's path as the parameter "path". Closed when destroyed.
class VFileDesc : public VObject {
public:
    ~VFileDesc() override;
    VFileDesc(const VFileDesc&) = delete;
    VFileDesc& operator=(const VFileDesc&) = delete;

    const VFilePath& GetPath() const { return fPath; }
    FileAccess GetMode() const { return fMode; }
    // A new file object for the open file, for the caller to release.
    VFile* RetainFile() const;

    // Reads inCount bytes at inOffset (or at the current position with the first form). Reading
    // past the end cuts the count and answers VE_STREAM_EOF (not pushed: callers probe with it).
    VError GetData(void* outData, VSize inCount, VSize* outRead = nullptr);
    VError GetData(void* outData, VSize inCount, sLONG8 inOffset, VSize* outRead = nullptr);
    VError PutData(const void* inData, VSize inCount, VSize* outWritten = nullptr);
    VError PutData(const void* inData, VSize inCount, sLONG8 inOffset, VSize* outWritten = nullptr);

    sLONG8 GetPos() const { return fPos; }
    VError SetPos(sLONG8 inPos);
    VError GetSize(sLONG8* outSize) const;
    sLONG8 GetSize() const;   // -1 on failure
    VError SetSize(sLONG8 inSize);
    VError Flush();

private:
    friend class VFile;
    VFileDesc(int inFD, const VFilePath& inPath, FileAccess inMode);
    VError _ThrowOSError(VError inDefault, int inErrno) const;

    int fFD;
    VFilePath fPath;
    FileAccess fMode;
    sLONG8 fPos = 0;
};

// Maps a system error code (errno) to the toolbox error that says the same thing, or inDefault
// when there is no closer one.
VError FileErrorFromErrno(int inErrno, VError inDefault);

}  // namespace qov
