// A rotating log file of the process logger's records, one XML event per record.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/logging/ILogger.h"

namespace qov {

/*
** LOG FILES
**
** The files of a logger named N in a folder are N_1.txt, N_2.txt …, written one after the other:
** when writing a record would take the current file past the maximum size (10 MB by default), the
** next number is opened. A logger started where files of its name already exist goes on after the
** highest number. When a number of files to keep is set (0 keeps all), the oldest files beyond it are
** deleted whenever a new file is opened.
**
** Each record is one line, UTF-8, in the log4j XML event form that log viewers read:
**   <log4j:event logger="SOURCE" timestamp="MS" sequenceNumber="SEQ" level="LEVEL" thread="TASK">
**   <log4j:message>TEXT</log4j:message><log4j:properties>PROPS</log4j:properties></log4j:event>
** (without the line break shown here). MS is the time in milliseconds since 1970 UTC, LEVEL one of
** TRACE, DEBUG, INFO, WARN, ERROR, FATAL, TASK the task id. PROPS holds a <log4j:data name="…"
** value="…"/> for each part the record has, in this order: "component" (four characters), "error",
** "socket", "peer". Texts are escaped (& < > " and control characters as character references).
*/
class VLog4jMsgFileLogger : public VObject, public ILogListener {
public:
    VLog4jMsgFileLogger(const VFilePath& inFolder, const VString& inName);

    // Opens the file and becomes an output of the process logger. False (with an error pushed) when
    // the file cannot be opened or the name holds a '/' (or is "." or ".."): files stay in the folder.
    bool Start();
    // Stops being an output and closes the file.
    void Stop();
    bool IsStarted() const;

    const VFilePath& GetFolder() const { return fFolder; }
    const VString& GetName() const { return fName; }
    // The file being written (empty while stopped).
    VFilePath GetCurrentFilePath() const;

    void SetMaxFileSize(VSize inBytes);
    void SetNumberOfFilesToKeep(sLONG inCount);   // 0: keep every file
    sLONG GetNumberOfFilesToKeep() const;
    void SetLevelFilter(VLevelFilter inFilter);

    VLevelFilter GetLevelFilter() const override;
    void Put(const VLogRecord& inRecord) override;
    void Flush() override;

    // The line written for a record (without its line feed).
    static std::string FormatRecord(const VLogRecord& inRecord);

protected:
    ~VLog4jMsgFileLogger() override;

private:
    std::string _FilePath(sLONG inNumber) const;
    bool _Open(sLONG inNumber);
    void _Close();
    void _DeleteOldFiles();

    VFilePath fFolder;
    VString fName;
    mutable std::mutex fMutex;
    std::FILE* fFile = nullptr;
    sLONG fNumber = 0;
    sLONG8 fSize = 0;
    VSize fMaxSize = 10 * 1024 * 1024;
    sLONG fFilesToKeep = 0;
    VLevelFilter fFilter = kLEVEL_FILTER_ALL;
    bool fStarted = false;
};

}  // namespace qov
