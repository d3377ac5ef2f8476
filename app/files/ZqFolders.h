// Application and database folders by kind, and the client copy folder of a remote database.
#pragma once

#include <functional>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VFile;
class VFolder;
}  // namespace qov
class IZqFolderDatabase;

/*
** WHERE THE FOLDERS ARE
**
** The application folder is the one the build lays out beside the executable (the toolbox
** process folders, see VProcess):
**
**   <bin>/Zq                                     the executable              kind 0 ('EXEC' = <bin>/)
**   <bin>/Zq.bundle/                             the application package     'BNDL'; kind 1 is <bin>/
**   <bin>/Zq.bundle/Contents/Info.plist          build keys, only in a built application
**   <bin>/Zq.bundle/Contents/Resources/          copied from the source tree's resources/   kinds 34, 35, 38
**   <bin>/Zq.bundle/Contents/Resources/{DTDs,XSDs,XSLs}/                     kinds 10, 11, 12
**   <bin>/Zq.bundle/Contents/Components/         'NCMP', kind 8
**   <bin>/../Zq Extensions/                      'ZqEX', kind 7 (the application object's answer)
**   <bin>/../Plugins/, <bin>/../Components/      kinds 22 and 30 of a local application
**   <bin>/../UpgradeZqClient/                    kind 16
**
** The user's folders follow the XDG base directories: each variable is used when it holds an
** absolute path, else the default below $HOME; with neither, there is no folder.
**
**   user preferences (kind 4)      $XDG_CONFIG_HOME/Zq      (~/.config/Zq): preference and shortcut
**                                  files, "Favorites v17", "Zq Window Bounds v17"
**   product state (kind 6)         $XDG_STATE_HOME/Zq       (~/.local/state/Zq)
**   client folders root (kind 45)  $XDG_CACHE_HOME/Zq       (~/.cache/Zq): copies of remote databases
**   application support (kind 47)  $XDG_DATA_HOME           (~/.local/share); kind 52 is its "Zq"
**
** Database folders hang from the database's structure and data files (kinds 2, 3, 5, 18 to 21,
** 24, 25, 32, 33, 36, 39 to 44, 48 to 51). A folder is answered only when it exists on disk, or
** was created because the caller asked for it; nothing is cached.
*/

enum KindZqFolder : qov::sLONG {
    kZqFolder_Executable = 0,
    kZqFolder_ApplicationParent = 1,
    kZqFolder_Data = 2,
    kZqFolder_Database = 3,
    kZqFolder_UserPreferences = 4,
    kZqFolder_DatabaseUserPreferences = 5,
    kZqFolder_ProductState = 6,
    kZqFolder_Extensions = 7,
    kZqFolder_ToolboxComponents = 8,
    kZqFolder_InternalComponents = 9,
    kZqFolder_DTD = 10,
    kZqFolder_XMLSchema = 11,
    kZqFolder_XSL = 12,
    kZqFolder_RemoteFavorites = 13,
    kZqFolder_LocalFavorites = 14,
    kZqFolder_ClientUpgrade = 16,
    kZqFolder_ClientSelfUpdate = 17,
    kZqFolder_DatabaseWinPlugins = 18,
    kZqFolder_DatabaseMacPlugins = 19,
    kZqFolder_DatabasePlugins = 20,
    kZqFolder_DatabasePluginsCache = 21,
    kZqFolder_ApplicationPlugins = 22,
    kZqFolder_ApplicationPluginsCache = 23,
    kZqFolder_DatabaseExtras = 24,
    kZqFolder_DatabaseExtrasCache = 25,
    kZqFolder_ApplicationComponents = 30,
    kZqFolder_ApplicationComponentsCache = 31,
    kZqFolder_DatabaseComponents = 32,
    kZqFolder_DatabaseComponentsCache = 33,
    kZqFolder_ApplicationResources = 34,
    kZqFolder_ApplicationResourcesExisting = 35,
    kZqFolder_DatabaseResourcesAlias = 36,
    kZqFolder_PropertyLists = 37,
    kZqFolder_ApplicationResourcesToolbox = 38,
    kZqFolder_Structure = 39,
    kZqFolder_DatabaseResources = 40,
    kZqFolder_DatabaseResourcesCache = 41,
    kZqFolder_StructurePreferences = 42,
    kZqFolder_LanguageRelativePaths = 43,
    kZqFolder_Logs = 44,
    kZqFolder_ClientRoot = 45,
    kZqFolder_PHPScripts = 46,
    kZqFolder_UserApplicationSupport = 47,
    kZqFolder_WindowGeometry = 48,
    kZqFolder_GraphTemplates = 49,
    kZqFolder_InternalUserComponents = 50,
    kZqFolder_DataPreferences = 51,
    kZqFolder_ApplicationSupportProduct = 52,
};

// The folder of a kind, retained, or null. With inCreate a missing folder is made with its
// parents (silently; a failure gives null); without, only an existing folder is answered.
qov::VFolder* RetainZqFolder(qov::sLONG inKind, bool inCreate, const IZqFolderDatabase* inDatabase);
// The logs folder of a structure file: its folder / "Logs"; null without a file.
qov::VFolder* RetainZqLogFolder(const qov::VFile* inStructureFile, bool inCreate);
// The path of the folder of a kind (system form, or POSIX with inPosix); cleared when none.
void GetZqFolderPath(const IZqFolderDatabase* inDatabase, qov::VString& outPath, qov::sLONG inKind, bool inCreate,
                     bool inPosix);
// The folders the language reaches by selector; the path is left alone for an unknown selector.
void GetZqFolderPathFromLanguageSelector(const IZqFolderDatabase* inDatabase, qov::VString& outPath, qov::sLONG inSelector,
                                         bool inCreate);
// The application package's path (system form, no trailing separator).
void MakeApplicationPath(qov::VString& outPath);
// The cache kind of a folder kind, -1 for none.
qov::sLONG GetCacheFolderKind(qov::sLONG inKind);

// The local folder of a remote database's client copy, retained, not created: the package's
// "ClientLocal" when there is one, else the client folders root / a name made from the cache
// folder name, or from the database name and the server address ("db" at "192.168.0.1:19813"
// gives "db_192_168_0_1_19813"). The name comes from a server or a shortcut file: separators in it
// become "_", and a name that would still leave the root gives null.
qov::VFolder* CreateClientVFolder(const qov::VString& inDatabaseName, const qov::VString& inServerAddress,
                                  const qov::VString& inCacheFolderName);

// --- Hooks set by the program's start-up
// The database that stands in for a database without a structure file (the open application
// database); null while none is open.
void SetZqFoldersApplicationDatabase(const IZqFolderDatabase* inDatabase);
// Item n of the application's folder name list (10135), or the default given. Until the
// program's localization installs a source the defaults answer.
using ZqFolderStringSource = std::function<qov::VString(qov::sLONG inItem, const qov::VString& inDefault)>;
void SetZqFolderStringSource(ZqFolderStringSource inSource);
// The web root folder's path, reported by the application database's HTTP server.
using ZqWebRootSource = std::function<qov::VString()>;
void SetZqWebRootSource(ZqWebRootSource inSource);
// The application object's name ("$" + name + "Client" is kind 17); the product name until set.
void SetZqApplicationName(const qov::VString& inName);
