// Logger interfaces: message levels, the bag keys of a log record, loggers and their outputs.
#pragma once

#include "platform/fundo/bags/StBagKey.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

class VValueBag;

// Importance of a message, lowest first.
enum EMessageLevel : uLONG {
    EML_Trace = 1,
    EML_Dump = 2,
    EML_Debug = 3,
    EML_Information = 4,
    EML_Warning = 5,
    EML_Error = 6,
    EML_Fatal = 7
};

// A level filter is a mask with bit n set for each accepted level n: 224 (bits 5, 6 and 7) takes
// warnings, errors and fatal errors.
using VLevelFilter = uLONG;
constexpr VLevelFilter kLEVEL_FILTER_ALL = 0xFFFFFFFEu;
constexpr bool LevelFilterAccepts(VLevelFilter inFilter, EMessageLevel inLevel)
{
    return inLevel < 32 && (inFilter & (VLevelFilter(1) << inLevel)) != 0;
}
const char* GetMessageLevelName(EMessageLevel inLevel);   // "TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"

// The keys of a log record. Only the message is needed; a record without a level has the level's
// default (information), one without a task id gets the id of the task that logs it.
namespace ILoggerBagKeys {
extern const StBagKeyWithDefault<uLONG, VLong> level;
extern const StBagKeyNoDefault<VString, VString> message;
extern const StBagKeyNoDefault<sLONG8, VLong8> error_code;          // the error number (low 32 bits, sign-extended)
extern const StBagKeyNoDefault<uLONG, VLong> component_signature;   // four-character code
extern const StBagKeyNoDefault<sLONG, VLong> task_id;
extern const StBagKeyNoDefault<sLONG8, VLong8> socket;               // raw socket number
extern const StBagKeyNoDefault<VString, VString> peer_address;
}  // namespace ILoggerBagKeys

// One record as the outputs receive it: the bag's keys read once, with the logger's stamps.
struct VLogRecord {
    uLONG8 fSequence = 0;         // ILogger::GetSequenceNumber at the time of logging
    sLONG8 fTimeMs = 0;           // milliseconds since 1970-01-01 UTC
    EMessageLevel fLevel = EML_Information;
    VString fMessage;
    OsType fComponent = 0;        // 0: none given
    bool fHasErrorCode = false;
    sLONG8 fErrorCode = 0;
    sLONG fTaskID = 0;
    bool fHasSocket = false;
    sLONG8 fSocket = 0;
    VString fPeerAddress;
    VString fSource;              // the process's log source identifier
    const VValueBag* fBag = nullptr;   // the record as logged, for outputs that want more keys
};

// Something that writes records somewhere (a file, the system log). Reference counted: a logger
// keeps a reference to each of its outputs.
class ILogListener : public IRefCountable {
public:
    virtual VLevelFilter GetLevelFilter() const = 0;
    // Called only for records whose level the filter accepts; may be called from any task.
    virtual void Put(const VLogRecord& inRecord) = 0;
    virtual void Flush() {}

protected:
    ~ILogListener() override = default;
};

class ILogger {
public:
    virtual ~ILogger() = default;
    // Whether a record of that level would be written anywhere; callers skip building it otherwise.
    virtual bool ShouldLog(EMessageLevel inLevel) const = 0;
    // Logs one record (the logger does not keep the bag).
    virtual void LogBag(const VValueBag* inRecord) = 0;
    virtual void Flush() = 0;

    // The program-wide sequence of log records: each call answers the next number (from 1).
    static uLONG8 GetSequenceNumber();
};

}  // namespace qov
