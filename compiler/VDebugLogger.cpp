// The debug log of a database.
#include "compiler/VDebugLogger.h"

VDebugLoggerInfo* VDebugLogger::OpenCommand(int32_t command)
{
    std::lock_guard<std::mutex> lock(fLock);
    auto* entry = new VDebugLoggerInfo(command, fEntries.size() + 1);
    fEntries.emplace_back(entry);  // the logger's own reference
    return entry;                  // and the caller's
}

void VDebugLogger::Close(VDebugLoggerInfo* entry)
{
    if (entry == nullptr)
        return;
    std::lock_guard<std::mutex> lock(fLock);
    entry->fClosed = true;
}

std::vector<qov::VRefPtr<VDebugLoggerInfo>> VDebugLogger::GetEntries() const
{
    std::lock_guard<std::mutex> lock(fLock);
    return fEntries;
}
