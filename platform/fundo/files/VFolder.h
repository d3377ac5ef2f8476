// A folder of the file system, named by a folder path: existence, creation, deletion, contents.
#pragma once

#include <vector>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/files/VFilePath.h"

namespace qov {

class VFile;
class VString;

// Folders the system provides.
enum ESystemFolderKind : sLONG {
    eFK_UserDocuments = 1,   // the user's documents folder ($HOME/Documents, else $HOME)
    eFK_Temporary = 2,       // the temporary folder ($TMPDIR, else /tmp)
    eFK_UserHome = 3         // the user's home folder
};

// Reference counted like VFile. Only names a folder until asked to act.
class VFolder : public VObject, public IRefCountable {
public:
    // A folder path; a file path is taken as the folder of that name (a trailing separator added).
    explicit VFolder(const VFilePath& inPath);
    VFolder(const VString& inFullPath, FilePathStyle inStyle = FPS_SYSTEM);
    VFolder(const VFolder& inParent, const VString& inName);
    VFolder(const VFolder&) = delete;
    VFolder& operator=(const VFolder&) = delete;

    bool IsValid() const { return fPath.IsFolder(); }
    const VFilePath& GetPath() const { return fPath; }
    void GetPath(VString& outPath, FilePathStyle inStyle = FPS_SYSTEM) const { fPath.GetPath(outPath, inStyle); }
    void GetName(VString& outName) const { fPath.GetName(outName); }

    bool Exists() const;
    // Makes the folder; its parent must exist. An existing folder is VE_FOLDER_ALREADY_EXISTS.
    VError Create() const;
    // Makes the folder and any missing parent; an existing folder is fine.
    VError CreateRecursive() const;
    // Removes the folder; with inRemoveContent everything inside goes first, otherwise it must be empty.
    VError Delete(bool inRemoveContent) const;
    VError Rename(const VString& inNewName, VFolder** outFolder = nullptr) const;
    // True when the folder holds nothing (or does not exist).
    bool IsEmpty() const;
    // The files and the folders directly inside, sorted by name; hidden entries (".name") included.
    VError RetainContents(std::vector<VRefPtr<VFile>>* outFiles, std::vector<VRefPtr<VFolder>>* outFolders) const;

    VFolder* RetainParentFolder() const;
    void GetURL(VString& outURL, bool inEncoded) const;
    VError GetVolumeFreeSpace(sLONG8* outFreeBytes, sLONG8* outTotalBytes = nullptr, bool inWithQuotas = true) const;

    // A new folder object for a system folder, made when asked and missing; null when there is none.
    static VFolder* RetainSystemFolder(ESystemFolderKind inKind, bool inCreateIfMissing);

protected:
    ~VFolder() override;

private:
    VFilePath fPath;
};

}  // namespace qov
