// The debug log of a database.
#include "compiler/VDebugLogger.h"

VDebugLoggerInfo* VDebugLogger::OpenCommand(int32_t command)
{
    return OpenEntry(kDebugLogCommand, command, qov::VString());
}

VDebugLoggerInfo* VDebugLogger::OpenEntry(EInfoType kind, int32_t number, const qov::VString& text)
{
    std::lock_guard<std::mutex> lock(fLock);
    auto* entry = new VDebugLoggerInfo(kind, number, text, fEntries.size() + 1);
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
