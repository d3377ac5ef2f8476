// The debug log of a database: one entry per command a process calls while a logger is set.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

// What an entry of the log is about.
enum EInfoType : int32_t {
    kDebugLogCommand = 1,   // a language command (its number)
    kDebugLogProcess = 8,   // a process, from its start to its end (its name)
};

// One entry of the log: what it is about and whether it has ended. Processes keep the entries of
// the units of work they are inside on a stack of their own.
class VDebugLoggerInfo : public qov::VObject, public qov::IRefCountable {
public:
    VDebugLoggerInfo(int32_t command, uint64_t sequence) : fCommand(command), fSequence(sequence) {}
    VDebugLoggerInfo(EInfoType kind, int32_t number, const qov::VString& text, uint64_t sequence)
        : fKind(kind), fCommand(number), fText(text), fSequence(sequence)
    {
    }

    EInfoType GetKind() const { return fKind; }
    // The command's number for a command, 0 for the other kinds.
    int32_t GetCommand() const { return fCommand; }
    // The process's name for a process.
    const qov::VString& GetText() const { return fText; }
    // The order in which the entries were opened, from 1.
    uint64_t GetSequence() const { return fSequence; }
    bool IsClosed() const { return fClosed; }

private:
    friend class VDebugLogger;
    EInfoType fKind = kDebugLogCommand;
    int32_t fCommand;
    qov::VString fText;
    uint64_t fSequence;
    bool fClosed = false;
};

class VDebugLogger : public qov::VObject, public qov::IRefCountable {
public:
    // Opens the entry of a command (a reference the caller releases); the logger keeps it too.
    VDebugLoggerInfo* OpenCommand(int32_t command);
    // Opens an entry of another kind, the same way.
    VDebugLoggerInfo* OpenEntry(EInfoType kind, int32_t number, const qov::VString& text);
    // Marks the entry returned; none is ignored.
    void Close(VDebugLoggerInfo* entry);
    // The entries opened so far, in order (each held by the logger).
    std::vector<qov::VRefPtr<VDebugLoggerInfo>> GetEntries() const;

private:
    mutable std::mutex fLock;  // processes of every kind log into one logger
    std::vector<qov::VRefPtr<VDebugLoggerInfo>> fEntries;
};
