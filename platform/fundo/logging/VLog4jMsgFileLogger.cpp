#include "platform/fundo/logging/VLog4jMsgFileLogger.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/logging/VProcessLogger.h"

namespace qov {

namespace {

void VLog4jAppendEscaped(std::string& ioOut, const std::string& inText)
{
    for (unsigned char c : inText) {
        switch (c) {
            case '&': ioOut += "&amp;"; break;
            case '<': ioOut += "&lt;"; break;
            case '>': ioOut += "&gt;"; break;
            case '"': ioOut += "&quot;"; break;
            default:
                if (c < 0x20) {
                    ioOut += "&#";
                    ioOut += std::to_string(int(c));
                    ioOut += ';';
                } else {
                    ioOut += char(c);
                }
        }
    }
}

void VLog4jAppendData(std::string& ioOut, const char* inName, const std::string& inValue)
{
    ioOut += "<log4j:data name=\"";
    ioOut += inName;
    ioOut += "\" value=\"";
    VLog4jAppendEscaped(ioOut, inValue);
    ioOut += "\"/>";
}

// "N_<number>.txt": the number of a file of this logger, or 0 when the name is not one of its files.
sLONG VLog4jFileNumber(const std::string& inFileName, const std::string& inBase)
{
    const std::string prefix = inBase + "_";
    const std::string suffix = ".txt";
    if (inFileName.size() <= prefix.size() + suffix.size() || inFileName.compare(0, prefix.size(), prefix) != 0 ||
        inFileName.compare(inFileName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string digits = inFileName.substr(prefix.size(), inFileName.size() - prefix.size() - suffix.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return sLONG(std::atol(digits.c_str()));
}

}  // namespace

VLog4jMsgFileLogger::VLog4jMsgFileLogger(const VFilePath& inFolder, const VString& inName) : fFolder(inFolder), fName(inName)
{
    fFolder.ToFolder();
}

VLog4jMsgFileLogger::~VLog4jMsgFileLogger()
{
    std::lock_guard<std::mutex> lock(fMutex);
    _Close();
}

std::string VLog4jMsgFileLogger::_FilePath(sLONG inNumber) const
{
    return fFolder.GetPosixUTF8() + fName.ToUTF8() + "_" + std::to_string(inNumber) + ".txt";
}

bool VLog4jMsgFileLogger::Start()
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fStarted)
            return true;
        // The name only names files inside the folder: it may not lead out of it.
        const std::string name = fName.ToUTF8();
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
            vThrowError(VE_FILE_BAD_NAME, fName);
            return false;
        }
        // Go on after the files an earlier run left.
        sLONG highest = 0;
        std::error_code ec;
        const std::string base = fName.ToUTF8();
        for (const auto& entry : std::filesystem::directory_iterator(fFolder.GetPosixUTF8(), ec))
            highest = std::max(highest, VLog4jFileNumber(entry.path().filename().string(), base));
        if (!_Open(highest + 1))
            return false;
        fStarted = true;
    }
    VProcessLogger::Get()->AddLogListener(this);
    return true;
}

void VLog4jMsgFileLogger::Stop()
{
    VProcessLogger::Get()->RemoveLogListener(this);
    std::lock_guard<std::mutex> lock(fMutex);
    fStarted = false;
    _Close();
}

bool VLog4jMsgFileLogger::IsStarted() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fStarted;
}

VFilePath VLog4jMsgFileLogger::GetCurrentFilePath() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    if (fFile == nullptr)
        return VFilePath();
    return VFilePath(VString(_FilePath(fNumber)), FPS_POSIX);
}

bool VLog4jMsgFileLogger::_Open(sLONG inNumber)
{
    const std::string path = _FilePath(inNumber);
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        vThrowErrorWithPath(VE_FILE_CANNOT_OPEN, VString(path), errno);
        return false;
    }
    _Close();
    fFile = file;
    fNumber = inNumber;
    std::fseek(fFile, 0, SEEK_END);
    fSize = std::ftell(fFile);
    _DeleteOldFiles();
    return true;
}

void VLog4jMsgFileLogger::_Close()
{
    if (fFile != nullptr) {
        std::fclose(fFile);
        fFile = nullptr;
    }
}

void VLog4jMsgFileLogger::_DeleteOldFiles()
{
    if (fFilesToKeep <= 0)
        return;
    std::error_code ec;
    const std::string base = fName.ToUTF8();
    for (const auto& entry : std::filesystem::directory_iterator(fFolder.GetPosixUTF8(), ec)) {
        sLONG number = VLog4jFileNumber(entry.path().filename().string(), base);
        if (number > 0 && number <= fNumber - fFilesToKeep)
            std::filesystem::remove(entry.path(), ec);
    }
}

void VLog4jMsgFileLogger::SetMaxFileSize(VSize inBytes)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fMaxSize = inBytes;
}

void VLog4jMsgFileLogger::SetNumberOfFilesToKeep(sLONG inCount)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fFilesToKeep = inCount < 0 ? 0 : inCount;
}

sLONG VLog4jMsgFileLogger::GetNumberOfFilesToKeep() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fFilesToKeep;
}

void VLog4jMsgFileLogger::SetLevelFilter(VLevelFilter inFilter)
{
    std::lock_guard<std::mutex> lock(fMutex);
    fFilter = inFilter;
}

VLevelFilter VLog4jMsgFileLogger::GetLevelFilter() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fFilter;
}

std::string VLog4jMsgFileLogger::FormatRecord(const VLogRecord& inRecord)
{
    std::string line = "<log4j:event logger=\"";
    VLog4jAppendEscaped(line, inRecord.fSource.ToUTF8());
    line += "\" timestamp=\"" + std::to_string(inRecord.fTimeMs);
    line += "\" sequenceNumber=\"" + std::to_string(inRecord.fSequence);
    line += "\" level=\"";
    line += GetMessageLevelName(inRecord.fLevel);
    line += "\" thread=\"" + std::to_string(inRecord.fTaskID) + "\">";
    line += "<log4j:message>";
    VLog4jAppendEscaped(line, inRecord.fMessage.ToUTF8());
    line += "</log4j:message><log4j:properties>";
    if (inRecord.fComponent != 0) {
        std::string component;
        for (int shift = 24; shift >= 0; shift -= 8)
            component += char((inRecord.fComponent >> shift) & 0xFF);
        VLog4jAppendData(line, "component", component);
    }
    if (inRecord.fHasErrorCode)
        VLog4jAppendData(line, "error", std::to_string(inRecord.fErrorCode));
    if (inRecord.fHasSocket)
        VLog4jAppendData(line, "socket", std::to_string(inRecord.fSocket));
    if (!inRecord.fPeerAddress.IsEmpty())
        VLog4jAppendData(line, "peer", inRecord.fPeerAddress.ToUTF8());
    line += "</log4j:properties></log4j:event>";
    return line;
}

void VLog4jMsgFileLogger::Put(const VLogRecord& inRecord)
{
    std::string line = FormatRecord(inRecord);
    line += '\n';
    std::lock_guard<std::mutex> lock(fMutex);
    if (!fStarted || fFile == nullptr)
        return;
    if (fSize > 0 && fSize + sLONG8(line.size()) > sLONG8(fMaxSize)) {
        // A failed rotation keeps writing to the current file rather than losing the record.
        StErrorContextInstaller quiet(false);
        _Open(fNumber + 1);
    }
    if (std::fwrite(line.data(), 1, line.size(), fFile) == line.size())
        fSize += sLONG8(line.size());
    std::fflush(fFile);
}

void VLog4jMsgFileLogger::Flush()
{
    std::lock_guard<std::mutex> lock(fMutex);
    if (fFile != nullptr)
        std::fflush(fFile);
}

}  // namespace qov
