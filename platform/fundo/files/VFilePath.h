// File and folder paths, with the two text styles: the system style (":" separators) and POSIX.
#pragma once

#include <string>

#include "platform/fundo/base/VObject.h"

namespace qov {

class VString;

// Text styles of a path.
enum FilePathStyle : sLONG {
    FPS_SYSTEM = 0,   // the system style, ":" between names; a folder path ends with ":"
    FPS_POSIX = 1     // "/" between names; a folder path ends with "/"
};

// A full path to a file or a folder (a folder path ends with a separator). A path only names a
// place; it does not touch the disk.
//
// Mapping between the two styles (one rule, reversible both ways):
//   POSIX "/name1/name2/.../nameN[/]"   <->   system "name1:name2:...:nameN[:]"
//   - the leading "/" of the POSIX form is dropped, each "/" separator becomes ":";
//   - inside a name, a ":" of the POSIX name is written "/" in the system style, and a "/" of a
//     system-style name is a ":" in the POSIX name. Each style forbids its own separator in names
//     and allows the other's, so the swap never loses a name.
//   Example: "/home/ann/a:b.txt" <-> "home:ann:a/b.txt"; "/tmp/dir/" <-> "tmp:dir:".
//   The root folder "/" is the one path without a system-style text (its text there is empty).
// A system-style text that begins with ":" is relative, as is a POSIX text that does not begin
// with "/": FromRelativePath places it below a given folder, and the full-path entries below the
// working folder of the process (at the moment the path is made). Both styles drop empty names
// and ".", and ".." removes the name before it (never above the root).
class VFilePath : public VObject {
public:
    VFilePath() = default;
    VFilePath(const VString& inFullPath, FilePathStyle inStyle = FPS_SYSTEM);
    VFilePath(const VFilePath& inBaseFolder, const VString& inRelativePath, FilePathStyle inStyle = FPS_SYSTEM);
    VFilePath(const VFilePath&) = default;
    VFilePath& operator=(const VFilePath&) = default;
    ~VFilePath() override;

    // Full path in either style (a relative text is resolved against the working folder); an
    // unusable text leaves the path empty and answers false.
    bool FromFullPath(const VString& inFullPath, FilePathStyle inStyle = FPS_SYSTEM);
    // A relative text ("a:b:", ":a:b", "a/b/", "./a/b") below a folder path.
    bool FromRelativePath(const VFilePath& inBaseFolder, const VString& inRelativePath,
                          FilePathStyle inStyle = FPS_SYSTEM);
    void Clear() { fPosix.clear(); }

    bool IsEmpty() const { return fPosix.empty(); }
    bool IsValid() const { return !fPosix.empty(); }
    bool IsFolder() const { return !fPosix.empty() && fPosix.back() == '/'; }
    bool IsFile() const { return !fPosix.empty() && fPosix.back() != '/'; }
    bool IsRoot() const { return fPosix == "/"; }

    void GetPath(VString& outPath, FilePathStyle inStyle = FPS_SYSTEM) const;
    VString GetPath(FilePathStyle inStyle = FPS_SYSTEM) const;
    void GetPosixPath(VString& outPath) const { GetPath(outPath, FPS_POSIX); }
    // The POSIX form in UTF-8, for the system calls.
    const std::string& GetPosixUTF8() const { return fPosix; }

    // The last name (of the file or folder), with or without its extension.
    void GetName(VString& outName) const;
    void GetFileName(VString& outName, bool inWithExtension = true) const;
    void GetFolderName(VString& outName, bool inWithExtension = true) const;
    // The text after the last "." of the name, without the dot; empty when none.
    void GetExtension(VString& outExtension) const;
    bool MatchExtension(const VString& inExtension) const;   // letter case ignored
    // Replaces (or with an empty text removes) the extension of the last name.
    VFilePath& SetExtension(const VString& inExtension);
    // Renames the last name of a file path (folder paths are left alone and answer false).
    bool SetFileName(const VString& inName, bool inWithExtension = true);

    // Navigation. Names are file-system names: "/", "." and ".." are refused, and refusing one
    // empties the path, so that a bad name never points somewhere else.
    VFilePath& ToSubFolder(const VString& inName);
    VFilePath& ToSubFile(const VString& inName);
    VFilePath& ToParent();   // of a file: its folder; of a folder: the folder above (root stays)
    VFilePath& ToFolder();   // of a file: its folder; a folder path is unchanged
    bool GetParent(VFilePath& outParent) const;
    bool GetFolder(VFilePath& outFolder) const;
    // True when this path lies below the folder path (strictly).
    bool IsChildOf(const VFilePath& inFolder) const;
    // The text that leads from a folder to this path, in the given style ("" when not below).
    bool GetRelativePath(const VFilePath& inBaseFolder, VString& outRelative, FilePathStyle inStyle = FPS_SYSTEM) const;

    // Paths compare by their exact names (the file system is case-sensitive).
    bool operator==(const VFilePath& inOther) const { return fPosix == inOther.fPosix; }
    bool operator!=(const VFilePath& inOther) const { return fPosix != inOther.fPosix; }
    bool operator<(const VFilePath& inOther) const { return fPosix < inOther.fPosix; }

    // The working folder of the process; false (and an empty path) when it cannot be known.
    static bool GetWorkingFolder(VFilePath& outFolder);

    // Name mapping of the two styles, exposed for the few callers that convert single names.
    static std::string SystemNameToPosix(const std::string& inName);
    static std::string PosixNameToSystem(const std::string& inName);

private:
    bool _AppendName(const std::string& inName, bool inFolder);

    std::string fPosix;   // absolute, normalised, UTF-8; folders end with "/"; empty when unset
};

}  // namespace qov
