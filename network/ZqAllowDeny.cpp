// The installed allow/deny table of client addresses.
#include "network/ZqAllowDeny.h"

#include <mutex>

namespace {

std::mutex sTableLock;
std::vector<std::string> sTable;

}  // namespace

void SetAllowDenyTable(const char* const* inTable, int inCount)
{
    std::vector<std::string> table;
    for (int i = 0; inTable != nullptr && i < inCount; ++i)
        table.push_back(inTable[i] != nullptr ? std::string(inTable[i]) : std::string());
    std::lock_guard<std::mutex> hold(sTableLock);
    sTable = std::move(table);
}

std::vector<std::string> GetAllowDenyTable()
{
    std::lock_guard<std::mutex> hold(sTableLock);
    return sTable;
}
