// The build settings a built application carries as Info.plist keys, and its database kept
// outside the package in a per-user folder.
#pragma once

#include "platform/fundo/base/VError.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VFile;
class VFolder;
}  // namespace qov

// How a built application finds its data file.
enum EZqDataFileLookupMode : qov::sLONG {
    kZqDataLookup_InDbStruct = 0,   // the path kept in the structure
    kZqDataLookup_ByAppName = 1,    // kept per application name
    kZqDataLookup_ByAppPath = 2     // kept per application path
};

// Raised, with the text below, for a lookup mode the program does not know.
constexpr qov::VError VE_ZQ_INVALID_DATA_LOOKUP_MODE = qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, 4);
extern const char* const kZqInvalidDataLookupModeText;   // "Invalid datafile path storage/lookup mode"

struct VZqBuildSettings {
    bool fHardLinkedClient = false;   // "BuildHardLink" present
    qov::VString fHardLink;
    bool fReadOnly = false;           // "com.Zq.BuildApp.ReadOnlyApp"
    qov::sLONG fDataFileLookupMode = kZqDataLookup_InDbStruct;
    bool fServerSelectionAllowed = false;
    qov::VString fBuildName;
    qov::VString fPublishName;
    qov::sLONG fRangeVersMin = 0;
    qov::sLONG fRangeVersMax = 0;
    qov::sLONG fCurrentVers = 0;
    bool fNoQueryForUpgrade = false;
    qov::sLONG fDataFileConversionMode = 0;   // "DataFileConversionMode": 1 or 2, else 0
    // "WebAreaTracking": "inProcess0" turns web areas' in-process tracking on, "NotInProcess0" off
    // (case ignored); anything else leaves it on.
    bool fWebAreaInProcessTracking = true;
    // The database outside the package.
    bool fDatabaseOutsidePackage = false;
    qov::VString fBundleShortVersion;   // read only when the database is outside the package
};

// The keys of an Info.plist ("plist" / "dict" / "key" followed by its value element).
class VZqInfoPlist {
public:
    VZqInfoPlist();
    ~VZqInfoPlist();
    // False when the file is missing or is no property list.
    bool Load(const qov::VFile& inFile);
    // The value's text ("" for a value element without text); false when the key is absent.
    bool GetText(const char* inKey, qov::VString& outText) const;
    bool GetLong(const char* inKey, qov::sLONG& outValue) const;
    // <true/> and <false/>, or a text read as a boolean.
    bool GetBool(const char* inKey, bool& outValue) const;

private:
    struct Impl;
    Impl* fImpl;
};

// The Info.plist of the running program: in the application package's contents folder (the
// parent of its Resources folder). Null when the program has none (not a built application).
qov::VFile* RetainZqInfoPlistFile();

// Reads the engine build settings. An unreadable Info.plist leaves ioSettings as they were and
// succeeds. An unknown data file lookup mode is VE_ZQ_INVALID_DATA_LOOKUP_MODE (thrown with its
// text); the other keys are read all the same.
qov::VError ReadZqBuildKeys(const qov::VFile* inInfoPlist, VZqBuildSettings& ioSettings);
// What a built client tells a server about itself when it connects.
struct EnginedServerSignature {
    qov::sLONG fCurrentVersion = 0;
    qov::sLONG fLowestVersion = 0;
    qov::sLONG fHighestVersion = 0;
    qov::VString fHardLink;
    qov::VString fBuildName;
    qov::VString fPublishName;
    bool fNoQueryForUpgrade = false;
};
void GetEnginedClientInfo(const VZqBuildSettings& inSettings, EnginedServerSignature& outSignature);

// Reads "WebAreaTracking" into the settings.
void ReadZqWebAreaTracking(const qov::VFile* inInfoPlist, VZqBuildSettings& ioSettings);
// Reads "DatabaseOutsidePackage" and, when true, "CFBundleShortVersionString".
void ReadZqOutsidePackageKeys(const qov::VFile* inInfoPlist, VZqBuildSettings& ioSettings);

// Where the database outside the package lives, and what its shortcut file names.
struct VZqOutsidePackage {
    qov::VFilePath fShortcut;    // <support>/<CFBundleName>/startup.zqlink
    qov::VFilePath fStructure;   // empty when none was found
    qov::VFilePath fData;
};

// Prepares the database outside the package in the user's application-support folder: on the
// first run of a version, copies the package's "Database" folder into a folder named after the
// version (and its "UserData", once, into the application folder) and writes the shortcut file
// "startup.zqlink"; on later runs reads the shortcut. False when nothing could be prepared.
bool PrepareDatabaseOutsidePackage(const qov::VFile& inInfoPlist, const VZqBuildSettings& inSettings,
                                   const qov::VFolder& inSupportFolder, const qov::VFolder& inPackageContents,
                                   VZqOutsidePackage& outPackage);
// Sets the shortcut's structure (inStructure true) or data file and writes the shortcut.
qov::VError UpdateDatabaseOutsidePackagezqLink(VZqOutsidePackage& ioPackage, const qov::VFilePath& inPath,
                                                 bool inStructure);
