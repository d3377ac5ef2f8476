// What a structure remembers of its files and settings: the data file last used with it, the
// backup paths, 32-bit preference values, new structures from a definition with their default
// preference resources.
#pragma once

/*
** PREFERENCE RESOURCES OF THE OPEN STRUCTURE (in its designated resource container)
**
**   'LBKP' id 1   255 bytes: the path of the last backup
**   'BXPP' id 1   255 bytes: the path of the backup settings XML file
**                 byte 0 the length n (at most 254), bytes 1..n the text in the Mac Roman set,
**                 the rest zero; a longer text is cut. A resource shorter than 255 bytes reads as
**                 an empty text.
**   'rmax' id -101 and id -1
**                 4 bytes: a signed 32-bit value in this machine's byte order (little-endian):
**                 the web server's maximum incoming data size (-101: the server of a remote client)
**
** DEFAULT PREFERENCE RESOURCES OF A NEW STRUCTURE (id 0, zero-filled first)
**
**   'PRZq'  94 bytes: s16 at 0 = 4444, s32 at 4 = 24, s32 at 8 = 24, s16 at 60 = 8080, bytes 64,
**           65, 78 to 81 and 87 = 1 (the parameters record, see ZqParameters.h)
**   'LIBA'  4 bytes of zero      'OLGV'  3 bytes of zero      'LiHe'  1 byte of zero
**   'TPZq'  an empty project method list
**
**   'schd' ids 1, 2, 3 (older structures)
**                 6 bytes: the three 16-bit scheduler values of the stand-alone application, the
**                 server and the remote client, in this machine's byte order
**
** The structure's extra properties keep "data_file_path", the path of the data file last used.
*/

#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VError.h"

#include <vector>

namespace qov {
class VFile;
class VPreferences;
class VString;
}  // namespace qov
class CPseudoResContainer;
class CPseudoResManager;
class CDBZqBase;
enum ECompilerLastOpeningMode : qov::sLONG;

// The name of a database kept in a package folder: "Invoices" for ".../Invoices.zqbase/x.zqs".
// False (and an empty name) when the folder holding the structure is no package, also when its name
// is the package suffix alone.
bool GetPackageDatabaseName(const qov::VFile& inStructureFile, qov::VString& outName);

// --- Preference resources of a structure's designated container. Get answers false (and leaves
// the output alone) when the resource is missing or smaller than asked.
bool GetPrefData(CPseudoResManager* inManager, qov::OsType inType, qov::sLONG inID, void* outData, qov::sLONG inSize);
bool SetPrefData(CPseudoResManager* inManager, qov::OsType inType, qov::sLONG inID, const void* inData,
                 qov::sLONG inSize);
bool GetPrefLong(CPseudoResManager* inManager, qov::OsType inType, qov::sLONG inID, qov::sLONG& outValue);
bool SetPrefLong(CPseudoResManager* inManager, qov::OsType inType, qov::sLONG inID, qov::sLONG inValue);

// --- Backup paths of the open structure (the application database's, or the given manager's).
void DataPref_GetLastBackupPath(qov::VString& outPath, CPseudoResManager* inManager = nullptr);
void DataPref_GetBackupXMLPrefPath(qov::VString& outPath, CPseudoResManager* inManager = nullptr);
// Nothing is written without an open structure or after the connection to the server failed.
void DataPref_SetBackupXMLPrefPath(const qov::VString& inPath, CPseudoResManager* inManager = nullptr);
// The resource manager of the application database's structure, null without one.
CPseudoResManager* GetApplicationStructureResources();

// --- The data file last used with a structure
void SetStructPathToData(CDBZqBase* inBase, const qov::VString& inPath);
// The path of an open base: no error without a base, ('qov ', 401) when it has none stored.
qov::VError GetStructPathToData(CDBZqBase* inBase, qov::VString& outPath);
// The same for the application database's structure.
qov::VError GetStructPathToData(qov::VString& outPath);
// The same for a structure file that is not open; the database type is 3 when nothing is known,
// else what its extra properties say (or 1 for a compiled structure file without them, 0
// otherwise). ('qov ', 1) without an engine.
qov::VError GetStructPathToData(const qov::VFile& inStructureFile, qov::VString& outPath, qov::sLONG* outDatabaseType,
                                ECompilerLastOpeningMode* outMode, qov::sLONG8* outValue);

// --- Scheduler settings by kind: 1 stand-alone, 2 server, 3 remote client; a kind with its sign bit
// set means the current one (3 when the application database is a remote client, else 1).
qov::sLONG ResolveSchedulerKind(qov::sLONG inKind);
// The standard values, then, with settings, those of the kind's setting.
void LoadSchedulerValues(qov::sLONG inKind, qov::sWORD& outFirst, qov::sWORD& outSecond, qov::sWORD& outThird,
                         const qov::VPreferences* inSettings);
// Stores the values as the kind's setting; other kinds, or no settings, store nothing.
void SaveSchedulerValues(qov::sLONG inKind, qov::sWORD inFirst, qov::sWORD inSecond, qov::sWORD inThird,
                         qov::VPreferences* inSettings);

// --- New structures
// The parameters record a new structure starts with (above).
std::vector<qov::uBYTE> MakeDefaultParamRecord();
// Adds the default preference resources above to a new structure's container; true.
bool SetNewBasePrefs(CPseudoResContainer* inContainer);
// Creates a structure file, from a definition file when one is given (its "uuid", or a new one),
// with the default preference resources and the settings of a settings file (a ".ZqSettings"
// file, or a resource file whose resources are copied). Its language is the application's
// preference for new databases, or the definition's "collation_locale". True on success.
bool CreateDatabaseStructureFromDefinition(const qov::VFile& inStructureFile, const qov::VFile* inDefinitionFile,
                                           const qov::VFile* inSettingsFile, qov::sLONG inOption,
                                           const qov::VPreferences* inApplicationPrefs = nullptr);
