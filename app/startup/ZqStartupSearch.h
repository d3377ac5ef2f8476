// The start-up search: what the program opens, from its command line.
#pragma once

#include "app/database/VDatabaseStartupParameters.h"

// The structure and data paths the program was given fill the parameters; true when a structure
// was given.
bool GetSystemStartupDatabase(const qov::VString& inStructure, const qov::VString& inData,
                              VDatabaseStartupParameters& outParameters);
