#include "platform/fundo/logging/VSysLogOutput.h"

#include <syslog.h>

namespace qov {

namespace {
// The identifier the system log was last opened with (it is process-wide).
const VSysLogOutput* sSysLogOpenedBy = nullptr;
std::mutex sSysLogMutex;
}  // namespace

VSysLogOutput::VSysLogOutput(const VString& inIdentifier, VLevelFilter inFilter)
    : fFilter(inFilter), fIdentifier(inIdentifier.ToUTF8())
{
    std::lock_guard<std::mutex> lock(sSysLogMutex);
    ::openlog(fIdentifier.c_str(), LOG_PID, LOG_USER);
    sSysLogOpenedBy = this;
}

VSysLogOutput::~VSysLogOutput()
{
    std::lock_guard<std::mutex> lock(sSysLogMutex);
    if (sSysLogOpenedBy == this) {
        ::closelog();
        sSysLogOpenedBy = nullptr;
    }
}

VLevelFilter VSysLogOutput::GetLevelFilter() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fFilter;
}

void VSysLogOutput::SetLevelFilter(VLevelFilter inFilter)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fFilter = inFilter;
}

int VSysLogOutput::GetPriorityForLevel(EMessageLevel inLevel)
{
    switch (inLevel) {
        case EML_Trace:
        case EML_Dump:
        case EML_Debug:
            return LOG_DEBUG;
        case EML_Information:
            return LOG_INFO;
        case EML_Warning:
            return LOG_WARNING;
        case EML_Error:
            return LOG_ERR;
        case EML_Fatal:
            return LOG_CRIT;
    }
    return LOG_INFO;
}

std::string VSysLogOutput::FormatLine(const VLogRecord& inRecord)
{
    std::string line;
    if (inRecord.fComponent != 0) {
        line += '[';
        for (int shift = 24; shift >= 0; shift -= 8) {
            char c = char((inRecord.fComponent >> shift) & 0xFF);
            line += (c >= 0x20 && c < 0x7F) ? c : '?';
        }
        line += "] ";
    }
    line += inRecord.fMessage.ToUTF8();
    if (inRecord.fHasErrorCode) {
        line += " (error ";
        line += std::to_string(inRecord.fErrorCode);
        line += ')';
    }
    return line;
}

void VSysLogOutput::Put(const VLogRecord& inRecord)
{
    DoWriteLine(GetPriorityForLevel(inRecord.fLevel), FormatLine(inRecord));
}

void VSysLogOutput::DoWriteLine(int inPriority, const std::string& inLine)
{
    ::syslog(inPriority, "%s", inLine.c_str());
}

}  // namespace qov
