// The start-up search: what the program opens, from its command line.
#pragma once

#include "app/database/VDatabaseStartupParameters.h"

// The structure and data paths the program was given fill the parameters; true when they name a
// structure or a server. The structure path may also name a database shortcut file (".ZqLink",
// whose parameters are taken as they are) or a database package folder (".zqbase", whose structure
// file is taken).
bool GetSystemStartupDatabase(const qov::VString& inStructure, const qov::VString& inData,
                              VDatabaseStartupParameters& outParameters);
// The database a built application carries: "<executable name>.ZqC" in the folder "Database"
// beside the executable's folder. Its data file is the one given (when it exists), else the
// structure's default data file (the structure's name with ".ZqD") when that exists. False when the
// application carries no structure.
bool GetEngineDataBase(const qov::VString& inExecutable, const qov::VString& inData,
                       VDatabaseStartupParameters& outParameters);
// The structure file of a package folder "NAME.zqbase": "base.ZqB", else its first ".ZqB" file,
// else "base.ZqC", else its first ".ZqC" file; empty when there is none.
qov::VString FindStructureFileInPackageFolder(const qov::VString& inFolder);

// The parameters an open-URL names: a "file" URL its structure file, a URL of the program's own
// "zq" scheme ("zq://user:password@host/...") a server by its host name, with the login user. False
// for any other URL or a file URL that names no file.
bool GetStartupParametersForURL(const qov::VString& inURL, VDatabaseStartupParameters& outParameters);
