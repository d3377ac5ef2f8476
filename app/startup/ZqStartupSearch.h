// The start-up search: what the program opens, from its command line.
#pragma once

#include "app/database/VDatabaseStartupParameters.h"

// The structure and data paths the program was given fill the parameters; true when a structure
// was given.
bool GetSystemStartupDatabase(const qov::VString& inStructure, const qov::VString& inData,
                              VDatabaseStartupParameters& outParameters);

// The parameters an open-URL names: a "file" URL its structure file, a URL of the program's own
// "zq" scheme ("zq://user:password@host/...") a server by its host name, with the login user. False
// for any other URL or a file URL that names no file.
bool GetStartupParametersForURL(const qov::VString& inURL, VDatabaseStartupParameters& outParameters);
