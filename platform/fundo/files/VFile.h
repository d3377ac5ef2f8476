// A file of the file system, named by a path: existence, size, creation, deletion, opening, copying.
#pragma once

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/files/VFileDesc.h"
#include "platform/fundo/files/VFilePath.h"

namespace qov {

class VFolder;
class VURL;
class VString;
class VTime;

// Reference counted: Retain… functions hand out a reference the caller releases. A VFile only
// names a file; nothing is read or created until asked. OS failures become toolbox errors pushed
// on the task's error stack, with the system code as native error and the POSIX path as "path".
class VFile : public VObject, public IRefCountable {
public:
    // A file path; a folder path gives an invalid file (IsValid false).
    explicit VFile(const VFilePath& inPath);
    VFile(const VString& inFullPath, FilePathStyle inStyle = FPS_SYSTEM);
    VFile(const VFolder& inFolder, const VString& inName);
    // The file of a "file:" URL; any other URL gives an invalid file.
    explicit VFile(const VURL& inURL);
    VFile(const VFile&) = delete;
    VFile& operator=(const VFile&) = delete;

    bool IsValid() const { return fPath.IsFile(); }
    const VFilePath& GetPath() const { return fPath; }
    void GetPath(VString& outPath, FilePathStyle inStyle = FPS_SYSTEM) const { fPath.GetPath(outPath, inStyle); }
    void GetName(VString& outName) const { fPath.GetFileName(outName, true); }
    void GetNameWithoutExtension(VString& outName) const { fPath.GetFileName(outName, false); }
    void GetExtension(VString& outExtension) const { fPath.GetExtension(outExtension); }
    bool MatchExtension(const VString& inExtension) const { return fPath.MatchExtension(inExtension); }

    // True when a file (not a folder) is at the path.
    bool Exists() const;
    VError GetSize(sLONG8* outSize) const;
    // When the content last changed: as a time (to the millisecond) and as nanoseconds since
    // 1970-01-01 UTC, for change stamps that must tell apart two writes within one millisecond.
    // Either may be null.
    VError GetModificationTime(VTime* outTime, sLONG8* outNanoseconds = nullptr) const;
    // Makes an empty file; an existing file is VE_FILE_ALREADY_EXISTS unless inOverwrite, which empties it.
    VError Create(bool inOverwrite = false) const;
    VError Delete() const;
    // Opens the file; the caller deletes the descriptor (which closes it).
    VError Open(FileAccess inAccess, VFileDesc** outDesc, FileOpenOptions inOptions = FO_Default) const;
    // New name in the same folder; the new file is handed out when asked for.
    VError Rename(const VString& inNewName, VFile** outFile = nullptr) const;
    // Moves to another path (same file system or not); refuses to replace unless inOverwrite.
    VError Move(const VFilePath& inDestination, VFile** outFile = nullptr, bool inOverwrite = false) const;
    // Copies the content and the permissions; refuses to replace unless inOverwrite.
    VError CopyTo(const VFilePath& inDestination, VFile** outFile = nullptr, bool inOverwrite = false) const;

    VFolder* RetainParentFolder() const;
    // The "file:" URL of the file, percent-encoded when asked.
    void GetURL(VString& outURL, bool inEncoded) const;
    // Space on the file's volume: free bytes (with quotas: those the user may use) and total bytes.
    VError GetVolumeFreeSpace(sLONG8* outFreeBytes, sLONG8* outTotalBytes = nullptr, bool inWithQuotas = true) const;

protected:
    ~VFile() override;

private:
    VFilePath fPath;
};

}  // namespace qov
