// An output of the process logger that writes to the system log.
#pragma once

#include <mutex>
#include <string>

#include "platform/fundo/logging/ILogger.h"

namespace qov {

// Writes each record as one line to the system log (facility user) under the given identifier,
// with the priority of its level: trace, dump and debug as debug, information as info, warning,
// error as err, fatal as crit. The line is "[component] message (error n)" with the parts the record
// has; it is passed as data, never as a format.
class VSysLogOutput : public VObject, public ILogListener {
public:
    explicit VSysLogOutput(const VString& inIdentifier, VLevelFilter inFilter = kLEVEL_FILTER_ALL);

    VLevelFilter GetLevelFilter() const override;
    void SetLevelFilter(VLevelFilter inFilter);
    void Put(const VLogRecord& inRecord) override;

    static int GetPriorityForLevel(EMessageLevel inLevel);
    static std::string FormatLine(const VLogRecord& inRecord);

protected:
    ~VSysLogOutput() override;
    // Hands one line to the system log.
    virtual void DoWriteLine(int inPriority, const std::string& inLine);

private:
    mutable std::mutex fMutex;
    VLevelFilter fFilter;
    std::string fIdentifier;   // the system log keeps a pointer to it while the log is open
};

}  // namespace qov
