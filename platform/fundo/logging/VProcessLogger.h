// The process logger: takes bag-keyed records from every task and hands them to its outputs.
#pragma once

#include <mutex>
#include <vector>

#include "platform/fundo/logging/ILogger.h"

namespace qov {

// One per program (VProcess::GetLogger). Records pass its own level filter, then go to each output
// whose filter accepts their level. Without outputs nothing is written and ShouldLog answers false.
class VProcessLogger : public ILogger {
public:
    static VProcessLogger* Get();

    bool ShouldLog(EMessageLevel inLevel) const override;
    void LogBag(const VValueBag* inRecord) override;
    void Flush() override;

    // Builds the record from its parts; inError VE_OK gives no error code.
    void Log(OsType inComponent, EMessageLevel inLevel, const VString& inMessage, VError inError = VE_OK);

    void SetLevelFilter(VLevelFilter inFilter);
    VLevelFilter GetLevelFilter() const;

    // The logger keeps a reference to each output.
    void AddLogListener(ILogListener* inListener);
    void RemoveLogListener(ILogListener* inListener);
    VIndex GetLogListenerCount() const;

    // Names the program in every record (the process object sets it).
    void SetSourceIdentifier(const VString& inSource);

private:
    VProcessLogger() = default;

    mutable std::mutex fMutex;
    VLevelFilter fFilter = kLEVEL_FILTER_ALL;
    std::vector<ILogListener*> fListeners;   // one reference each
    VString fSource;
};

}  // namespace qov
