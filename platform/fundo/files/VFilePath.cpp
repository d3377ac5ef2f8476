#include "platform/fundo/files/VFilePath.h"

#include <cctype>
#include <cerrno>
#include <unistd.h>
#include <vector>

#include "platform/fundo/strings/VString.h"

namespace qov {

namespace {

// Splits on a separator; empty parts are kept (the caller decides what they mean).
std::vector<std::string> FilePathSplit(const std::string& inText, char inSeparator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = inText.find(inSeparator, start);
        if (end == std::string::npos) {
            parts.push_back(inText.substr(start));
            return parts;
        }
        parts.push_back(inText.substr(start, end - start));
        start = end + 1;
    }
}

bool FilePathIsBadName(const std::string& inName)
{
    return inName.empty() || inName == "." || inName == ".." || inName.find('/') != std::string::npos ||
           inName.find('\0') != std::string::npos;
}

// Applies names (already in POSIX spelling) to a normalised folder path ending with "/".
// Answers false when no text remains to make a path of.
void FilePathApplyNames(std::string& ioFolder, const std::vector<std::string>& inNames, bool inLastIsFolder)
{
    for (size_t i = 0; i < inNames.size(); ++i) {
        const std::string& name = inNames[i];
        bool last = i + 1 == inNames.size();
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            if (ioFolder.size() > 1) {
                size_t cut = ioFolder.rfind('/', ioFolder.size() - 2);
                ioFolder.erase(cut + 1);
            }
            continue;
        }
        ioFolder += name;
        if (!last || inLastIsFolder)
            ioFolder += '/';
    }
}

// The last name of a normalised path, without its trailing "/".
std::string FilePathLastName(const std::string& inPosix)
{
    if (inPosix.size() <= 1)
        return std::string();
    size_t end = inPosix.back() == '/' ? inPosix.size() - 1 : inPosix.size();
    size_t start = inPosix.rfind('/', end - 1) + 1;
    return inPosix.substr(start, end - start);
}

// Where a name's extension begins (its last dot), npos when it has none: a leading dot starts a
// hidden name, not an extension.
size_t FilePathExtensionDot(const std::string& inName)
{
    size_t dot = inName.rfind('.');
    return dot == 0 ? std::string::npos : dot;
}

// The last name of a path (empty for an empty path), with or without its extension.
void FilePathNameOf(const std::string& inPosix, bool inWithExtension, VString& outName)
{
    std::string name = FilePathLastName(inPosix);
    if (!inWithExtension) {
        size_t dot = FilePathExtensionDot(name);
        if (dot != std::string::npos)
            name.erase(dot);
    }
    outName.FromUTF8(name);
}

}  // namespace

VFilePath::VFilePath(const VString& inFullPath, FilePathStyle inStyle)
{
    FromFullPath(inFullPath, inStyle);
}

VFilePath::VFilePath(const VFilePath& inBaseFolder, const VString& inRelativePath, FilePathStyle inStyle)
{
    FromRelativePath(inBaseFolder, inRelativePath, inStyle);
}

VFilePath::~VFilePath() = default;

bool VFilePath::GetWorkingFolder(VFilePath& outFolder)
{
    outFolder.Clear();
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return false;
        buffer.resize(buffer.size() * 2);
    }
    std::string folder(buffer.data());
    if (folder.empty() || folder.front() != '/')
        return false;   // an unreachable working folder ("(unreachable)/...") names nothing
    if (folder.back() != '/')
        folder.push_back('/');
    return outFolder.FromFullPath(VString(folder), FPS_POSIX);
}

std::string VFilePath::SystemNameToPosix(const std::string& inName)
{
    std::string name = inName;
    for (char& c : name)
        if (c == '/')
            c = ':';
    return name;
}

std::string VFilePath::PosixNameToSystem(const std::string& inName)
{
    std::string name = inName;
    for (char& c : name)
        if (c == ':')
            c = '/';
    return name;
}

bool VFilePath::FromFullPath(const VString& inFullPath, FilePathStyle inStyle)
{
    fPosix.clear();
    std::string text = inFullPath.ToUTF8();
    if (text.empty() || text.find('\0') != std::string::npos)
        return false;
    char separator = inStyle == FPS_POSIX ? '/' : ':';
    // A full POSIX path starts at the root; a full system path starts with a name. Anything else
    // is relative and names a place below the working folder, as it would for the system calls.
    if (inStyle == FPS_POSIX ? text.front() != '/' : text.front() == ':') {
        VFilePath working;
        return GetWorkingFolder(working) && FromRelativePath(working, inFullPath, inStyle);
    }
    bool isFolder = text.back() == separator;
    std::vector<std::string> names = FilePathSplit(inStyle == FPS_POSIX ? text.substr(1) : text, separator);
    if (inStyle != FPS_POSIX)
        for (std::string& name : names)
            name = SystemNameToPosix(name);
    std::string posix = "/";
    FilePathApplyNames(posix, names, isFolder);
    fPosix = posix;
    return true;
}

bool VFilePath::FromRelativePath(const VFilePath& inBaseFolder, const VString& inRelativePath, FilePathStyle inStyle)
{
    if (!inBaseFolder.IsFolder()) {
        fPosix.clear();
        return false;
    }
    std::string text = inRelativePath.ToUTF8();
    char separator = inStyle == FPS_POSIX ? '/' : ':';
    if (text.find('\0') != std::string::npos || (inStyle == FPS_POSIX && !text.empty() && text.front() == '/')) {
        fPosix.clear();
        return false;
    }
    std::string posix = inBaseFolder.fPosix;
    if (text.empty()) {
        fPosix = posix;
        return true;
    }
    bool isFolder = text.back() == separator;
    std::vector<std::string> names = FilePathSplit(text, separator);
    if (inStyle != FPS_POSIX)
        for (std::string& name : names)
            name = SystemNameToPosix(name);
    FilePathApplyNames(posix, names, isFolder);
    fPosix = posix;
    return true;
}

void VFilePath::GetPath(VString& outPath, FilePathStyle inStyle) const
{
    if (inStyle == FPS_POSIX || fPosix.empty()) {
        outPath.FromUTF8(fPosix);
        return;
    }
    // Drop the root's "/", swap separators, and spell ":" inside names as "/".
    std::string text;
    text.reserve(fPosix.size());
    for (size_t i = 1; i < fPosix.size(); ++i) {
        char c = fPosix[i];
        text += c == '/' ? ':' : (c == ':' ? '/' : c);
    }
    outPath.FromUTF8(text);
}

VString VFilePath::GetPath(FilePathStyle inStyle) const
{
    VString path;
    GetPath(path, inStyle);
    return path;
}

void VFilePath::GetName(VString& outName) const
{
    outName.FromUTF8(FilePathLastName(fPosix));
}

void VFilePath::GetFileName(VString& outName, bool inWithExtension) const
{
    FilePathNameOf(IsFile() ? fPosix : std::string(), inWithExtension, outName);
}

void VFilePath::GetFolderName(VString& outName, bool inWithExtension) const
{
    FilePathNameOf(IsFolder() ? fPosix : std::string(), inWithExtension, outName);
}

void VFilePath::GetExtension(VString& outExtension) const
{
    std::string name = FilePathLastName(fPosix);
    size_t dot = FilePathExtensionDot(name);
    if (dot == std::string::npos)
        outExtension.Clear();
    else
        outExtension.FromUTF8(name.substr(dot + 1));
}

bool VFilePath::MatchExtension(const VString& inExtension) const
{
    VString extension;
    GetExtension(extension);
    VString wanted(inExtension);
    if (!wanted.IsEmpty() && wanted.GetUniChar(1) == u'.')
        wanted.Remove(1, 1);
    std::string a = extension.ToUTF8(), b = wanted.ToUTF8();
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(uBYTE(a[i])) != std::tolower(uBYTE(b[i])))
            return false;
    return true;
}

VFilePath& VFilePath::SetExtension(const VString& inExtension)
{
    if (fPosix.size() <= 1)
        return *this;
    bool folder = IsFolder();
    std::string name = FilePathLastName(fPosix);
    std::string parent = fPosix.substr(0, fPosix.size() - name.size() - (folder ? 1 : 0));
    size_t dot = FilePathExtensionDot(name);
    if (dot != std::string::npos)
        name.erase(dot);
    std::string extension = inExtension.ToUTF8();
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    if (!extension.empty())
        name += "." + extension;
    if (FilePathIsBadName(name)) {
        fPosix.clear();
        return *this;
    }
    fPosix = parent + name + (folder ? "/" : "");
    return *this;
}

bool VFilePath::SetFileName(const VString& inName, bool inWithExtension)
{
    if (!IsFile())
        return false;
    std::string name = inName.ToUTF8();
    if (!inWithExtension) {
        VString extension;
        GetExtension(extension);
        if (!extension.IsEmpty()) {
            name.push_back('.');
            name += extension.ToUTF8();
        }
    }
    if (FilePathIsBadName(name))
        return false;
    fPosix.erase(fPosix.rfind('/') + 1);
    fPosix += name;
    return true;
}

bool VFilePath::_AppendName(const std::string& inName, bool inFolder)
{
    if (!IsFolder() || FilePathIsBadName(inName)) {
        fPosix.clear();
        return false;
    }
    fPosix += inName;
    if (inFolder)
        fPosix += '/';
    return true;
}

VFilePath& VFilePath::ToSubFolder(const VString& inName)
{
    _AppendName(inName.ToUTF8(), true);
    return *this;
}

VFilePath& VFilePath::ToSubFile(const VString& inName)
{
    _AppendName(inName.ToUTF8(), false);
    return *this;
}

VFilePath& VFilePath::ToParent()
{
    if (fPosix.size() > 1) {
        size_t end = fPosix.back() == '/' ? fPosix.size() - 2 : fPosix.size() - 1;
        fPosix.erase(fPosix.rfind('/', end) + 1);
    }
    return *this;
}

VFilePath& VFilePath::ToFolder()
{
    if (IsFile())
        fPosix.erase(fPosix.rfind('/') + 1);
    return *this;
}

bool VFilePath::GetParent(VFilePath& outParent) const
{
    outParent = *this;
    outParent.ToParent();
    return outParent.IsValid() && outParent != *this;
}

bool VFilePath::GetFolder(VFilePath& outFolder) const
{
    outFolder = *this;
    outFolder.ToFolder();
    return outFolder.IsValid();
}

bool VFilePath::IsChildOf(const VFilePath& inFolder) const
{
    return inFolder.IsFolder() && fPosix.size() > inFolder.fPosix.size() &&
           fPosix.compare(0, inFolder.fPosix.size(), inFolder.fPosix) == 0;
}

bool VFilePath::GetRelativePath(const VFilePath& inBaseFolder, VString& outRelative, FilePathStyle inStyle) const
{
    outRelative.Clear();
    if (!IsChildOf(inBaseFolder))
        return false;
    std::string rest = fPosix.substr(inBaseFolder.fPosix.size());
    if (inStyle != FPS_POSIX)
        for (char& c : rest)
            c = c == '/' ? ':' : (c == ':' ? '/' : c);
    outRelative.FromUTF8(rest);
    return true;
}

}  // namespace qov
