// The debug log of a database: one entry per command a process calls while a logger is set.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/fundo/base/VObject.h"

// One entry of the log: the command and whether it has returned. Processes keep the entries of
// the commands they are inside on a stack of their own.
class VDebugLoggerInfo : public qov::VObject, public qov::IRefCountable {
public:
    VDebugLoggerInfo(int32_t command, uint64_t sequence) : fCommand(command), fSequence(sequence) {}

    int32_t GetCommand() const { return fCommand; }
    // The order in which the entries were opened, from 1.
    uint64_t GetSequence() const { return fSequence; }
    bool IsClosed() const { return fClosed; }

private:
    friend class VDebugLogger;
    int32_t fCommand;
    uint64_t fSequence;
    bool fClosed = false;
};

class VDebugLogger : public qov::VObject, public qov::IRefCountable {
public:
    // Opens the entry of a command (a reference the caller releases); the logger keeps it too.
    VDebugLoggerInfo* OpenCommand(int32_t command);
    // Marks the entry returned; none is ignored.
    void Close(VDebugLoggerInfo* entry);
    // The entries opened so far, in order (each held by the logger).
    std::vector<qov::VRefPtr<VDebugLoggerInfo>> GetEntries() const;

private:
    mutable std::mutex fLock;  // processes of every kind log into one logger
    std::vector<qov::VRefPtr<VDebugLoggerInfo>> fEntries;
};
