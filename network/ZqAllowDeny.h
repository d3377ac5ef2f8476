// The table of client addresses a server allows ("+address") or denies ("-address"), installed by
// the open database from its settings. An empty table allows everyone.
#pragma once

#include <string>
#include <vector>

// Installs a copy of the table (inCount entries; a null entry is an empty one); null or 0 installs
// the empty table.
void SetAllowDenyTable(const char* const* inTable, int inCount);
std::vector<std::string> GetAllowDenyTable();
