// The backup services an opening relies on: the time stamp of files set aside, the backup settings
// read beside the structure (and the default policy written for a new one), and the backup journal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "maintenance/ZqBackupServices.h"
#include "maintenance/tests/LocalClock.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/values/VTime.h"
#include "platform/markon/xml/VXMLParser.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BackupServices : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_backup_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        ASSERT_TRUE(VXMLParser::Init());
    }
    void TearDown() override
    {
        SetBackupClock(nullptr);
        vOriridDeInitPref();
        fs::remove_all(fFolder);
        VXMLParser::DeInit();
    }
    // Full paths in the system style.
    VString Path(const char* inName) const
    {
        return VFilePath(VString((fFolder / inName).string()), FPS_POSIX).GetPath(FPS_SYSTEM);
    }

    fs::path fFolder;
};

TEST_F(BackupServices, TimeStampIsTheLocalTimeOfTheClock)
{
    SetBackupClock([] { return LocalTime(2015, 3, 7, 9, 5, 2); });
    EXPECT_EQ(ComputeTimeStamp().ToUTF8(), " 2015-03-07 09h05m02.");
    EXPECT_EQ(FormatBackupLocalTime(" %d-%02d-%02d %02dh%02dm%02ds.").ToUTF8(), " 2015-03-07 09h05m02s.");
}

TEST_F(BackupServices, SettingsAreReadForTheDataFileAndDefaultsWrittenForANewDatabase)
{
    // No settings file: the defaults, written only when asked.
    vOriridLoadPref(Path("Base.ZqS"), Path("Base.ZqD"), false);
    EXPECT_TRUE(GetBackupSettings().fAutomaticRestore);
    EXPECT_TRUE(GetBackupSettings().fAutomaticLogIntegration);
    const fs::path file = fFolder / "Preferences" / "Backup" / "Backup.xml";
    EXPECT_FALSE(fs::exists(file));
    vOriridLoadPref(Path("Base.ZqS"), Path("Base.ZqD"), true);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NE(ReadFile(file).find("AutomaticLogIntegration"), std::string::npos);

    // A file of the user's: the last backup is the one of this data file.
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PreferencesZq><Backup>"
                           "<DataBase><DatabaseName><ItemsCount>2</ItemsCount><Item1>/a/Other.ZqD</Item1><Item2>"
                        << Path("Base.ZqD").ToUTF8()
                        << "</Item2></DatabaseName><LastBackupPath><ItemsCount>2</ItemsCount><Item1>/b/other.zqbk</Item1>"
                           "<Item2>/b/base.zqbk</Item2></LastBackupPath></DataBase>"
                           "<Settings><Advanced><AutomaticRestore>False</AutomaticRestore></Advanced></Settings>"
                           "</Backup></PreferencesZq>";
    vOriridLoadPref(Path("Base.ZqS"), Path("Base.ZqD"), true);
    EXPECT_FALSE(GetBackupSettings().fAutomaticRestore);
    EXPECT_TRUE(GetBackupSettings().fAutomaticLogIntegration);
    EXPECT_EQ(GetBackupSettings().fLastBackupPath.ToUTF8(), "/b/base.zqbk");
}

TEST_F(BackupServices, JournalEntriesAreAppendedAsBlocksOfLines)
{
    SetBackupClock([] { return LocalTime(2015, 3, 7, 9, 5, 2); });
    vOriridInitJournal(Path("Backup Journal.txt"));
    ASSERT_NE(GetBackupJournal(), nullptr);
    const VTime at(sLONG8(LocalTime(2015, 3, 7, 9, 5, 2)) * 1000);
    EXPECT_EQ(GetBackupJournal()->AddNewLogFileCreated(at), VE_OK);
    EXPECT_EQ(GetBackupJournal()->AddAutoLogIntegration(VE_OK, VString("/d/Base.ZqD"), VString("/d/Base.journal"), at, at),
              VE_OK);
    EXPECT_EQ(ReadFile(fFolder / "Backup Journal.txt"),
              "*** New log file created.\r\nStarting : 2015-03-07 09:05:02\r\n\r\n"
              "*** Automatic log integration\r\nData file : /d/Base.ZqD\r\nLog file : /d/Base.journal\r\n"
              "Starting : 2015-03-07 09:05:02\r\nEnding : 2015-03-07 09:05:02\r\nResult: OK\r\n\r\n");
    // A new set of settings starts without a journal.
    vOriridLoadPref(Path("Base.ZqS"), Path("Base.ZqD"), false);
    EXPECT_EQ(GetBackupJournal(), nullptr);
}

TEST_F(BackupServices, ForcedBackupAndLastRestore)
{
    VBackupScheduler::SetForceBackup(true);
    EXPECT_TRUE(VBackupScheduler::GetForceBackup());
    vOriridDeInitPref();
    EXPECT_FALSE(VBackupScheduler::GetForceBackup());
    VRestoreInfo& restore = VRestoreInfo::GetLastRestore();
    restore.Clear();
    EXPECT_TRUE(restore.IsCleared());
    const VTime now(1425719102000);
    restore.SetTime(now);
    restore.SetDate(now);
    VTime back;
    restore.GetTime(back);
    EXPECT_EQ(back.GetMilliseconds(), now.GetMilliseconds());
}

}  // namespace
