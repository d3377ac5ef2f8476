// Logging: the process logger's records and filters, the rotating log file, the system-log output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/logging/VLog4jMsgFileLogger.h"
#include "platform/fundo/logging/VProcessLogger.h"
#include "platform/fundo/logging/VSysLogOutput.h"
#include "platform/fundo/tasks/VTask.h"

#include <syslog.h>

using namespace qov;

namespace {

struct LoggedRecord {
    EMessageLevel fLevel;
    std::string fMessage;
    OsType fComponent;
    bool fHasError;
    sLONG8 fError;
    sLONG fTaskID;
    bool fHasSocket;
    sLONG8 fSocket;
    std::string fPeer;
    std::string fSource;
    uLONG8 fSequence;
};

class CapturingListener : public VObject, public ILogListener {
public:
    explicit CapturingListener(VLevelFilter inFilter) : fFilter(inFilter) {}
    VLevelFilter GetLevelFilter() const override { return fFilter; }
    void Put(const VLogRecord& r) override
    {
        fRecords.push_back({r.fLevel, r.fMessage.ToUTF8(), r.fComponent, r.fHasErrorCode, r.fErrorCode, r.fTaskID,
                            r.fHasSocket, r.fSocket, r.fPeerAddress.ToUTF8(), r.fSource.ToUTF8(), r.fSequence});
    }
    std::vector<LoggedRecord> fRecords;
    VLevelFilter fFilter;
};

// Adds an output to the process logger for the scope of a test.
template <class T>
class StListening {
public:
    explicit StListening(T* inListener) : fListener(inListener) { VProcessLogger::Get()->AddLogListener(fListener); }
    ~StListening()
    {
        VProcessLogger::Get()->RemoveLogListener(fListener);
        fListener->Release();
    }
    T* operator->() const { return fListener; }

private:
    T* fListener;
};

VValueBag* MakeRecord(const char* inMessage, sLONG inLevel)
{
    VValueBag* bag = new VValueBag();
    ILoggerBagKeys::message.Set(bag, VString(inMessage));
    if (inLevel > 0)
        ILoggerBagKeys::level.Set(bag, uLONG(inLevel));
    return bag;
}

void LogRecord(const char* inMessage, sLONG inLevel)
{
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::AdoptRef(MakeRecord(inMessage, inLevel));
    VProcessLogger::Get()->LogBag(bag.Get());
}

std::string MakeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zq-logging-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    return made ? std::string(made) + "/" : std::string();
}

std::vector<std::string> ReadLines(const std::string& inPath)
{
    std::ifstream in(inPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace

TEST(LoggingTest, RecordsReachTheOutputsWhoseLevelFilterAcceptsThem)
{
    StListening<CapturingListener> all(new CapturingListener(kLEVEL_FILTER_ALL));
    StListening<CapturingListener> severe(new CapturingListener(224));   // warnings, errors, fatal

    EXPECT_TRUE(VProcessLogger::Get()->ShouldLog(EML_Debug));
    for (sLONG level : {1, 3, 4, 5, 6, 7})
        LogRecord(("level " + std::to_string(level)).c_str(), level);
    LogRecord("no level", 0);

    ASSERT_EQ(all->fRecords.size(), 7u);
    ASSERT_EQ(severe->fRecords.size(), 3u);
    EXPECT_EQ(severe->fRecords[0].fMessage, "level 5");
    EXPECT_EQ(severe->fRecords[2].fMessage, "level 7");
    // A record without a level is an information.
    EXPECT_EQ(all->fRecords.back().fLevel, EML_Information);
    // Every record gets the next number of the program-wide sequence.
    for (size_t i = 1; i < all->fRecords.size(); ++i)
        EXPECT_GT(all->fRecords[i].fSequence, all->fRecords[i - 1].fSequence);

    // The logger's own filter comes first.
    VProcessLogger::Get()->SetLevelFilter(224);
    EXPECT_FALSE(VProcessLogger::Get()->ShouldLog(EML_Information));
    LogRecord("dropped", 4);
    VProcessLogger::Get()->SetLevelFilter(kLEVEL_FILTER_ALL);
    EXPECT_EQ(all->fRecords.size(), 7u);
}

TEST(LoggingTest, ARecordCarriesItsBagKeysAndTheLoggingTask)
{
    StListening<CapturingListener> out(new CapturingListener(kLEVEL_FILTER_ALL));
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::AdoptRef(MakeRecord("connection lost", EML_Error));
    ILoggerBagKeys::component_signature.Set(bag.Get(), uLONG('srvr'));
    ILoggerBagKeys::error_code.Set(bag.Get(), sLONG8(-24));
    ILoggerBagKeys::socket.Set(bag.Get(), sLONG8(17));
    ILoggerBagKeys::peer_address.Set(bag.Get(), VString("127.0.0.1"));
    VProcessLogger::Get()->LogBag(bag.Get());
    VProcessLogger::Get()->Log('APPL', EML_Warning, VString("plain"));
    VProcessLogger::Get()->Log(0, EML_Error, VString("failed"), MAKE_VERROR('qov ', 600));

    ASSERT_EQ(out->fRecords.size(), 3u);
    const LoggedRecord& r = out->fRecords[0];
    EXPECT_EQ(r.fLevel, EML_Error);
    EXPECT_EQ(r.fMessage, "connection lost");
    EXPECT_EQ(r.fComponent, OsType('srvr'));
    EXPECT_TRUE(r.fHasError);
    EXPECT_EQ(r.fError, -24);
    EXPECT_TRUE(r.fHasSocket);
    EXPECT_EQ(r.fSocket, 17);
    EXPECT_EQ(r.fPeer, "127.0.0.1");
    EXPECT_EQ(r.fTaskID, VTask::GetCurrentID());
    EXPECT_EQ(out->fRecords[1].fComponent, OsType('APPL'));
    EXPECT_FALSE(out->fRecords[1].fHasError);
    EXPECT_EQ(out->fRecords[2].fComponent, OsType('qov '));
    EXPECT_EQ(out->fRecords[2].fError, 600);
}

TEST(LoggingTest, TheFileLoggerWritesEscapedEventsAndRotatesItsFiles)
{
    const std::string folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    auto* logger = new VLog4jMsgFileLogger(VFilePath(VString(folder), FPS_POSIX), VString("base"));
    logger->SetMaxFileSize(600);
    logger->SetNumberOfFilesToKeep(2);
    ASSERT_TRUE(logger->Start());
    EXPECT_EQ(logger->GetCurrentFilePath().GetPosixUTF8(), folder + "base_1.txt");

    LogRecord("a <b> & \"c\"\tend", EML_Warning);
    std::vector<std::string> first = ReadLines(folder + "base_1.txt");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(first[0].find("level=\"WARN\""), std::string::npos) << first[0];
    EXPECT_NE(first[0].find("<log4j:message>a &lt;b&gt; &amp; &quot;c&quot;&#9;end</log4j:message>"), std::string::npos)
        << first[0];
    EXPECT_NE(first[0].find("thread=\"" + std::to_string(VTask::GetCurrentID()) + "\""), std::string::npos);

    // Enough records for several files: only the two newest stay, and nothing was lost from them.
    for (int i = 0; i < 20; ++i)
        LogRecord(("record " + std::to_string(i)).c_str(), EML_Information);
    logger->Stop();
    EXPECT_FALSE(logger->IsStarted());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 2u);
    std::sort(names.begin(), names.end());
    EXPECT_FALSE(std::filesystem::exists(folder + "base_1.txt"));
    std::vector<std::string> last = ReadLines(folder + names.back());
    ASSERT_FALSE(last.empty());
    EXPECT_NE(last.back().find("record 19"), std::string::npos);
    for (const std::string& name : names)
        EXPECT_LE(std::filesystem::file_size(folder + name), 600u);

    // A stopped logger writes nothing; a new one of the same name goes on after the last file.
    LogRecord("after stop", EML_Error);
    EXPECT_EQ(ReadLines(folder + names.back()), last);
    auto* again = new VLog4jMsgFileLogger(VFilePath(VString(folder), FPS_POSIX), VString("base"));
    ASSERT_TRUE(again->Start());
    const std::string nextName = again->GetCurrentFilePath().GetPosixUTF8();
    again->Stop();
    EXPECT_GT(nextName, folder + names.back());
    again->Release();
    logger->Release();
    std::filesystem::remove_all(folder);
}

TEST(LoggingTest, TheFileLoggerRefusesNamesThatLeaveItsFolder)
{
    const std::string folder = MakeTempFolder();
    for (const char* name : {"../escape", "a/b", "..", ""}) {
        StErrorContextInstaller errors(false);
        auto* logger = new VLog4jMsgFileLogger(VFilePath(VString(folder), FPS_POSIX), VString(name));
        EXPECT_FALSE(logger->Start()) << name;
        EXPECT_EQ(errors.GetLastError(), VE_FILE_BAD_NAME) << name;
        logger->Release();
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    std::filesystem::remove_all(folder);
}

namespace {
class CapturingSysLog : public VSysLogOutput {
public:
    CapturingSysLog() : VSysLogOutput(VString("zq-test"), 224) {}
    std::vector<std::pair<int, std::string>> fLines;

protected:
    void DoWriteLine(int inPriority, const std::string& inLine) override { fLines.emplace_back(inPriority, inLine); }
};
}  // namespace

TEST(LoggingTest, TheSystemLogOutputTakesWarningsAndWorseWithTheirPriority)
{
    StListening<CapturingSysLog> sys(new CapturingSysLog());
    LogRecord("just information", EML_Information);
    VProcessLogger::Get()->Log('APPL', EML_Warning, VString("low disk %s"));
    VProcessLogger::Get()->Log(0, EML_Error, VString("cannot open"), MAKE_VERROR('qov ', 602));
    VProcessLogger::Get()->Log('ZqRT', EML_Fatal, VString("gone"));

    ASSERT_EQ(sys->fLines.size(), 3u);
    EXPECT_EQ(sys->fLines[0], std::make_pair(LOG_WARNING, std::string("[APPL] low disk %s")));
    EXPECT_EQ(sys->fLines[1], std::make_pair(LOG_ERR, std::string("[qov ] cannot open (error 602)")));
    EXPECT_EQ(sys->fLines[2], std::make_pair(LOG_CRIT, std::string("[ZqRT] gone")));
}
