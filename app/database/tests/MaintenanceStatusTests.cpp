// The last maintenance status of the open database read from its newest log, and the log reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/database/VLogFileXMLHandler.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/tests/OneTableDatabase.h"
#include "app/files/ZqDatabasePaths.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VTime.h"
#include "platform/markon/xml/VXMLParser.h"

namespace fs = std::filesystem;
using namespace qov;

namespace {

struct Read {
    bool operation;
    bool outcome;
    VRefPtr<VValueBag> bag;
};

Read ReadLog(const char* inXML)
{
    VXMLParser::Init();
    Read read{false, false, VRefPtr<VValueBag>(new VValueBag, VRefPtr<VValueBag>::AdoptTag{})};
    VRefPtr<VLogFileXMLHandler> handler(new VLogFileXMLHandler(read.bag.Get()), VRefPtr<VLogFileXMLHandler>::AdoptTag{});
    VXMLParser parser;
    EXPECT_TRUE(parser.Parse(VString(inXML), handler.Get()));
    read.operation = handler->FoundOperation();
    read.outcome = handler->FoundOutcome();
    return read;
}

}  // namespace

TEST(MaintenanceLog, TheLastStopTimerOfTheRootCounts)
{
    Read several = ReadLog(R"(<verifylog time="2020-01-01T00:00:00Z" success="true">
        <stop_timer time="2024-03-01T10:00:00Z" success="true"/>
        <step><stop_timer success="true" user_canceled="true"/></step>
        <stop_timer time="2024-03-02T10:00:00Z" success="1"/></verifylog>)");
    EXPECT_TRUE(several.operation);
    EXPECT_TRUE(several.outcome);
    VTime time;
    ASSERT_TRUE(several.bag->GetTime("time", time));
    VString text;
    time.GetXMLString(text);
    EXPECT_EQ(text.ToUTF8().substr(0, 19), "2024-03-02T10:00:00");
    bool success = true, canceled = false;
    EXPECT_TRUE(several.bag->GetBool("success", success));
    EXPECT_FALSE(success);   // only "true" is true
    EXPECT_FALSE(several.bag->GetBool("user_canceled", canceled));   // the nested one is skipped

    Read noOutcome = ReadLog(R"(<verifylog><stop_timer time="2024-03-01T10:00:00Z"/></verifylog>)");
    EXPECT_TRUE(noOutcome.operation);
    EXPECT_FALSE(noOutcome.outcome);
    Read nothing = ReadLog(R"(<otherlog><stop_timer time="2024-03-01T10:00:00Z"/></otherlog>)");
    EXPECT_FALSE(nothing.operation);
}

TEST(MaintenanceStatus, FromTheNewestLogParsedOnceWhileUnchanged)
{
    const fs::path folder = fs::temp_directory_path() / ("zq_maintenance_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    VZqDatabase_application* database = CreateAndOpenOneTableDatabase(folder / "M.zqs");
    ASSERT_NE(database, nullptr);
    VTime time;
    sLONG status = -1;
    EXPECT_EQ(database->GetMaintenanceLastStatusAndDate(kZqLog_Verify, time, status), VE_OK);
    EXPECT_EQ(status, 0);   // no log

    VRefPtr<VFile> log(RetainNextZqLogFileForWrite(kZqLog_Verify, database, false), VRefPtr<VFile>::AdoptTag{});
    ASSERT_TRUE(log);
    const fs::path path = log->GetPath().GetPath(FPS_POSIX).ToUTF8();
    std::ofstream(path) << R"(<verifylog><stop_timer time="2024-03-01T10:00:00Z" success="false" user_canceled="true"/></verifylog>)";
    const auto written = fs::last_write_time(path);
    database->GetMaintenanceLastStatusAndDate(kZqLog_Verify, time, status);
    EXPECT_EQ(status, 0x01000004);
    VString text;
    time.GetXMLString(text);
    EXPECT_EQ(text.ToUTF8().substr(0, 19), "2024-03-01T10:00:00");

    // Unchanged (same modification time): answered without reading the file again.
    std::ofstream(path) << "<verifylog><stop_timer";
    fs::last_write_time(path, written);
    database->GetMaintenanceLastStatusAndDate(kZqLog_Verify, time, status);
    EXPECT_EQ(status, 0x01000004);

    // Changed and damaged: 5 and the file's time, also when asked again.
    fs::last_write_time(path, written + std::chrono::seconds(10));
    VTime modified;
    log->GetModificationTime(&modified);
    for (int call = 0; call < 2; ++call) {
        database->GetMaintenanceLastStatusAndDate(kZqLog_Verify, time, status);
        EXPECT_EQ(status, 5) << call;
        EXPECT_EQ(time.GetMilliseconds(), modified.GetMilliseconds()) << call;
    }
    // A log without an operation, then one without an outcome.
    std::ofstream(path) << "<verifylog/>";
    fs::last_write_time(path, written + std::chrono::seconds(20));
    database->GetMaintenanceLastStatusAndDate(kZqLog_Verify, time, status);
    EXPECT_EQ(status, 1);
    std::ofstream(path) << R"(<verifylog><stop_timer time="2024-03-01T10:00:00Z"/></verifylog>)";
    fs::last_write_time(path, written + std::chrono::seconds(30));
    database->GetMaintenanceLastStatusAndDate(kZqLog_Verify, time, status);
    EXPECT_EQ(status, 2);
    // Another kind has its own log: none here.
    database->GetMaintenanceLastStatusAndDate(kZqLog_Compact, time, status);
    EXPECT_EQ(status, 0);
    database->Release();
    fs::remove_all(folder);
}
