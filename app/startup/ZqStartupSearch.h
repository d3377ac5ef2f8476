// The start-up search: what the program opens. First the database the application is built for
// (the one outside its package, a built client's server, or the structure it carries), then its
// command line and the files the system asked it to open. The same functions turn a path, a URL or
// a structure file into startup parameters for later openings.
#pragma once

#include <vector>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/ZqParameters.h"

class CPseudoResContainer;

namespace qov {
class VFile;
class VFilePath;
class VFolder;
class VURL;
}  // namespace qov

// What the search reads of the running application. The application installs it at start, once
// its command line and build keys are read; paths are full POSIX paths.
struct VZqStartupSources {
    qov::VString fExecutablePath;
    // The command line's "structure" and "data" options (empty when not given).
    qov::VString fStructureOption;
    qov::VString fDataOption;
    // The files the system asked the application to open at launch, in order. The search removes
    // the one it takes as the structure.
    std::vector<qov::VString> fLaunchFiles;
    // The database kept outside the package: the structure and data paths its shortcut names.
    bool fDatabaseOutsidePackage = false;
    qov::VString fOutsideStructure;
    qov::VString fOutsideData;
    // Build keys.
    bool fBuiltClient = false;
    bool fReadOnly = false;
    bool fServerSelectionAllowed = false;
    qov::VString fBuildName;
    qov::VString fPublishName;
    qov::sLONG fDataLookupMode = 0;       // 0 in the structure, 1 by application name, 2 by path
    qov::sLONG fDataConversionMode = 0;   // "DataFileConversionMode": 1 or 2, else 0
    // The option key was held when the application started.
    bool fOptionKeyHeld = false;
    // The application preference "startup_mode": 3 shows the server connection dialog at every
    // start.
    qov::sLONG fStartupMode = 0;
};
void SetStartupSources(const VZqStartupSources& inSources);
VZqStartupSources GetStartupSources();

// What a structure file tells of itself.
enum SDBType : qov::sLONG { kDBInterpreted = 0, kDBCompiled = 1, kDBBoth = 2, kDBUndetermined = 3 };
constexpr unsigned long long kLegacyStructureStamp = ~0ULL;

// The search for the database the application is built for; true when a structure (or a server)
// was found, whether or not a data file was.
bool GetEngineDataBase(VDatabaseStartupParameters* ioParameters);
// The command line, then the files the system asked to open; true when the parameters then name a
// server or a structure file.
bool GetSystemStartupDatabase(VDatabaseStartupParameters* ioParameters);
// The command line alone: a structure path (a shortcut, a package folder or a structure file) and
// a data path. A structure path naming an existing file of no known kind is still taken as the
// structure file, for tools and tests that name their structures freely.
bool GetSystemStartupDatabase(const qov::VString& inStructure, const qov::VString& inData,
                              VDatabaseStartupParameters& outParameters);

// A database shortcut file, a package folder or a structure file; false for anything else or a
// file that does not exist.
bool GetStartupParametersForFilePath(const qov::VFilePath& inPath, VDatabaseStartupParameters* ioParameters);
// The structure file of a package folder "NAME.zqbase": NAME with the structure extension, else
// the first file with the structure extension, else NAME with the compiled structure extension,
// else the first compiled structure. A new reference, null when there is none.
qov::VFile* RetainStructureFileFromPackageFolder(qov::VFolder* inFolder);
// A "file" URL (its file given to GetStartupParametersForFilePath) or a URL of the program's own
// "zq" scheme ("zq://user:password@host:port/..."): the host becomes the server's name and path,
// with the login user. False for any other URL.
bool GetStartupParametersForURL(const qov::VURL& inURL, VDatabaseStartupParameters* ioParameters);
bool GetStartupParametersForURL(const qov::VString& inURL, VDatabaseStartupParameters& outParameters);
// The structure with the data file its stored path names (existing or not), opened interpreted
// or compiled as it was last opened. False for a missing structure or one that cannot be read.
bool GetStartupParametersForStructureFileWithDefaultDataFileInDefaultMode(qov::VFile* inStructure,
                                                                          VDatabaseStartupParameters* ioParameters);

// The data file path the structure stores, as stored and resolved (against the application's
// folder; empty when it cannot be resolved), its type, how it was last opened and its stamp (all
// bits set for a legacy structure). Answers the error met; none for a structure without a stored
// path or that does not exist.
qov::VError GetDatabaseInfos(qov::VFile* inStructure, qov::VString& outStoredPath, qov::VString& outResolvedPath,
                             qov::VString& outThird, SDBType& outType, ECompilerLastOpeningMode* outMode,
                             unsigned long long* outStamp);

// The structure's default data file (its path with the data extension), and the provisioned one
// ("Default Data" beside it). True when it exists; then, with parameters, it becomes their data file.
bool GetDefaultDataFileForStructure(const qov::VFile* inStructure, VDatabaseStartupParameters* ioParameters);
bool GetProvisionedDefaultDataFileForStructure(const qov::VFile* inStructure, VDatabaseStartupParameters* ioParameters);

// A structure file of the legacy format, opened as a resource file: 2 when its 'PRZq' resource 0
// marks a structure (more than 77 bytes, the big-endian 16-bit value 4444 at byte 10), else 1
// (also for null); and the data path its 'DTPT' resource -1 holds (Mac Roman text), cleared when it
// has none.
qov::sLONG legacy_GetDBStructFileProperty(CPseudoResContainer* inFile);
void legacy_GetStructPathToData(CPseudoResContainer* inFile, qov::VString& outPath);

// The build key "DataFileConversionMode": 0, 1 or 2.
qov::sLONG GetApplicationDataFileConversionMode();

// The path of the package folder's structure file; empty when there is none.
qov::VString FindStructureFileInPackageFolder(const qov::VString& inFolder);
