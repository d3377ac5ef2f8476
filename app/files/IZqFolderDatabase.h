// What the folder service asks of a database: its files, names, host and kind.
#pragma once

namespace qov {
class VFile;
class VFolder;
class VString;
}  // namespace qov

// The database object implements this; the folder service sees a database only through it.
// Every answer may be null (or false) for a database that has no such file or host.
class IZqFolderDatabase {
public:
    virtual ~IZqFolderDatabase() = default;

    virtual qov::VFile* GetStructureFile() const = 0;
    virtual qov::VFile* GetDataFile() const = 0;
    virtual void GetName(qov::VString& outName, bool inWithoutExtension) const = 0;
    // The database that hosts this one (a component's host), or null.
    virtual IZqFolderDatabase* GetHostDatabase() const = 0;
    // The "Resources" folder beside the structure file, retained; null without a structure file.
    virtual qov::VFolder* RetainResourcesFolder() const = 0;
    // The internal dialog database, and its use on behalf of a plug-in.
    virtual bool IsDialZq() const = 0;
    virtual bool IsDialZqForPlugin() const = 0;
    // Whether the host database exists and is opened from a server.
    virtual bool IsHostDatabaseRemote() const = 0;
};
