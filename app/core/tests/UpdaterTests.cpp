// The updater's installation in a temporary data folder, its version order, its command lines run
// on a fake updater script, and the progress lines it writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/core/VUpdaterToolUtils.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundoipc/launcher/VProcessLauncher.h"
#include "platform/markon/xml/VXMLParser.h"

namespace fs = std::filesystem;
using namespace qov;
using Version = VUpdaterToolUtils::VersionNumber;

namespace {

Version Short(sLONG inMajor, sLONG inMinor)
{
    Version version;
    version.fMajor = inMajor;
    version.fMinor = inMinor;
    return version;
}

Version Revision(sLONG8 inRevision)
{
    Version version;
    version.fKind = 1;
    version.fRevision = inRevision;
    return version;
}

class Updater : public testing::Test {
protected:
    void SetUp() override
    {
        VXMLParser::Init();
        fRoot = fs::temp_directory_path() / ("zq-updater-" + std::to_string(::getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fRoot);
        fs::create_directories(fRoot / "data");
        const char* value = std::getenv("XDG_DATA_HOME");
        fSaved = value ? std::optional<std::string>(value) : std::nullopt;
        ::setenv("XDG_DATA_HOME", (fRoot / "data").c_str(), 1);
        fInstall = fRoot / "data" / "Zq" / "Updater";
    }
    void TearDown() override
    {
        if (fSaved)
            ::setenv("XDG_DATA_HOME", fSaved->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        fs::remove_all(fRoot);
    }

    // An updater application whose executable is a shell script.
    fs::path FakeUpdater(const std::string& inName, const std::string& inVersionKey, const std::string& inVersion,
                         const std::string& inScript)
    {
        const fs::path app = fRoot / inName / "Updater.app";
        fs::create_directories(app / "Contents" / "MacOS");
        std::ofstream(app / "Contents" / "Info.plist")
                << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>" << inVersionKey << "</key><string>"
                << inVersion << "</string></dict></plist>";
        std::ofstream(app / "Contents" / "MacOS" / "Updater") << "#!/bin/sh\n" << inScript << "\n";
        fs::permissions(app / "Contents" / "MacOS" / "Updater", fs::perms::owner_read | fs::perms::owner_write);
        return app;
    }
    static VRefPtr<VFolder> Folder(const fs::path& inPath)
    {
        return VRefPtr<VFolder>(new VFolder(VFilePath(VString(inPath.string() + "/"), FPS_POSIX)), VRefPtr<VFolder>::AdoptTag{});
    }
    std::string InstalledVersion() const
    {
        std::ifstream in(fInstall / "Updater.app" / "Contents" / "Info.plist");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path fRoot, fInstall;
    std::optional<std::string> fSaved;
};

}  // namespace

TEST(UpdaterVersion, MajorFirstThenMinor)
{
    EXPECT_FALSE(Short(3, 0) < Short(2, 5));   // a greater major is never less
    EXPECT_TRUE(Short(2, 5) < Short(3, 0));
    EXPECT_FALSE(Short(3, 1) < Short(2, 10));
    EXPECT_TRUE(Short(2, 10) < Short(3, 1));
    EXPECT_TRUE(Short(2, 1) < Short(2, 10));
    EXPECT_FALSE(Short(2, 5) < Short(2, 5));
    EXPECT_TRUE(Short(2, 5) <= Short(2, 5));
    EXPECT_TRUE(Short(9, 9) < Revision(1));   // a revision is newer than any short version
    EXPECT_FALSE(Revision(1) < Short(9, 9));
    EXPECT_TRUE(Revision(7) < Revision(8));
    EXPECT_FALSE(Revision(8) <= Revision(7));
}

TEST_F(Updater, InstalledOnceAndReplacedOnlyByANewerOne)
{
    const fs::path v31 = FakeUpdater("p31", "CFBundleShortVersionString", "3.1 (1234)", "exit 0");
    const fs::path v210 = FakeUpdater("p210", "CFBundleShortVersionString", "2.10", "exit 0");
    Version version;
    ASSERT_TRUE(VUpdaterToolUtils::GetVersion(*Folder(v31), version));
    EXPECT_EQ(version.fMajor, 3);
    EXPECT_EQ(version.fMinor, 1);

    EXPECT_FALSE(VUpdaterToolUtils::IsUpdaterInstallValid());
    EXPECT_EQ(VUpdaterToolUtils::UpgradeUpdaterTool(*Folder(v31)), 0);
    EXPECT_TRUE(VUpdaterToolUtils::IsUpdaterInstallValid());
    EXPECT_EQ(fs::status(fInstall / "Updater.app/Contents/MacOS/Updater").permissions() & fs::perms::all,
              static_cast<fs::perms>(0755));
    // The installed 3.1 is not replaced by a packaged 2.10.
    EXPECT_EQ(VUpdaterToolUtils::UpgradeUpdaterTool(*Folder(v210)), 0);
    EXPECT_NE(InstalledVersion().find("3.1"), std::string::npos);
    // A packaged revision replaces a short version.
    const fs::path revision = FakeUpdater("prev", "UpdaterInternalRevision", "250", "exit 0");
    EXPECT_EQ(VUpdaterToolUtils::UpgradeUpdaterTool(*Folder(revision)), 0);
    EXPECT_NE(InstalledVersion().find("250"), std::string::npos);
    // Without a readable version nothing is done.
    fs::create_directories(fRoot / "none" / "Updater.app");
    EXPECT_EQ(VUpdaterToolUtils::UpgradeUpdaterTool(*Folder(fRoot / "none" / "Updater.app")), 1);
}

TEST_F(Updater, AFormerInstallationIsMovedAsideUnderAFreeNameWithItsLogs)
{
    const fs::path source = FakeUpdater("p", "CFBundleShortVersionString", "1.0", "exit 0");
    fs::create_directories(fInstall / "Logs");
    std::ofstream(fInstall / "Logs" / "old.log") << "kept";
    fs::create_directories(fInstall.string() + "_old");
    fs::create_directories(fInstall.string() + "_old001");
    VFilePath installed;
    ASSERT_TRUE(VUpdaterToolUtils::Install(*Folder(source), true, &installed));
    EXPECT_EQ(installed.GetPath(FPS_POSIX).ToUTF8(), (fInstall / "Updater.app").string() + "/");
    EXPECT_TRUE(fs::exists(fInstall / "Logs" / "old.log"));   // carried over from "_old002"
    EXPECT_TRUE(fs::exists(fInstall.string() + "_old"));
    EXPECT_TRUE(fs::exists(fInstall.string() + "_old001"));
    EXPECT_FALSE(fs::exists(fInstall.string() + "_old002"));   // deleted once the copy was in place
}

TEST_F(Updater, TheApplicationUpdateRunsWhatFollowsArgs)
{
    const fs::path out = fRoot / "args.txt";
    const fs::path source = FakeUpdater("p", "CFBundleShortVersionString", "1.0",
                                        "for a in \"$0\" \"$@\"; do echo \"$a\"; done > '" + out.string() + "'");
    ASSERT_EQ(VUpdaterToolUtils::UpgradeUpdaterTool(*Folder(source)), 0);
    const VFilePath outdated(VString((fRoot / "Old App/").string()), FPS_POSIX);
    const VFilePath upToDate(VString((fRoot / "New App/").string()), FPS_POSIX);
    const std::string exe = (fInstall / "Updater.app/Contents/MacOS/Updater").string();
    const std::string logs = (fInstall / "Logs").string();
    const std::string pid = std::to_string(::getpid());
    std::vector<std::string> expected{"open", "-a", exe, "--args", "--pid", pid, "--log-dir", logs,
                                      (fRoot / "Old App").string(), (fRoot / "New App").string()};
    std::vector<std::string> arguments;
    for (const VString& argument : VUpdaterToolUtils::GetApplicationUpdateArguments(outdated, upToDate, false, nullptr))
        arguments.push_back(argument.ToUTF8());
    EXPECT_EQ(arguments, expected);

    VRefPtr<VFile> restart(new VFile(VString((fRoot / "restart.xml").string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    std::unique_ptr<VProcessLauncher> launcher(
            VUpdaterToolUtils::CreateLauncherForApplicationUpdate(outdated, upToDate, true, VString(), restart.Get()));
    ASSERT_EQ(launcher->Start(), VE_OK);
    for (int i = 0; i < 200 && launcher->IsRunning(); ++i)
        ::usleep(10000);
    std::ifstream in(out);
    std::vector<std::string> ran;
    for (std::string line; std::getline(in, line);)
        ran.push_back(line);
    EXPECT_EQ(ran, (std::vector<std::string>{exe, "--pid", pid, "--log-dir", logs, "--silent", "--restart-params",
                                             (fRoot / "restart.xml").string(), (fRoot / "Old App").string(),
                                             (fRoot / "New App").string()}));
}

TEST_F(Updater, AClientUpdateWaitsForTheUpdaterToBeReady)
{
    const VFilePath outdated(VString((fRoot / "Old/").string()), FPS_POSIX);
    const VFilePath upToDate(VString((fRoot / "New/").string()), FPS_POSIX);
    const VFilePath info(VString((fRoot / "info.json").string()), FPS_POSIX);
    struct Case {
        const char* script;
        bool ready;
    } cases[] = {
        {"printf 'preparing,10\\npreparing,50\\rWAITQUIT,0'; sleep 5", true},
        {"printf 'preparing,50\\nquitting,0\\n'", true},
        {"printf 'preparing,50\\n'", false},   // the updater ended without being ready
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path source = FakeUpdater("c" + std::to_string(n++), "UpdaterInternalRevision", std::to_string(n), c.script);
        ASSERT_EQ(VUpdaterToolUtils::UpgradeUpdaterTool(*Folder(source)), 0);
        std::unique_ptr<VProcessLauncher> launcher(VUpdaterToolUtils::CreateLauncherForClientUpdate(outdated, upToDate, info));
        ASSERT_EQ(launcher->Start(), VE_OK) << c.script;
        EXPECT_EQ(VUpdateToolProtocolHelper::WaitUntilReadyForClientSwitch(*launcher, nullptr), c.ready) << c.script;
        launcher->Shutdown(true, true);
    }
}

TEST(UpdaterProtocol, StateLines)
{
    struct Case {
        const char* line;
        bool ok;
        const char* state;
        sLONG value;
    } cases[] = {
        {"preparing,50", true, "preparing", 50},
        {"WAITQUIT,0", true, "WAITQUIT", 0},
        {"error,-3", true, "error", -3},
        {"preparing,", false, "", 0},
        {",5", false, "", 0},
        {"preparing,5x", false, "", 0},
        {"two words,5", false, "", 0},
    };
    for (const Case& c : cases) {
        VString state;
        sLONG value = 0;
        EXPECT_EQ(VUpdateToolProtocolHelper::ParseOneState(VString(c.line), state, value), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(state.ToUTF8(), c.state);
            EXPECT_EQ(value, c.value);
        }
    }
    VString state;
    sLONG value = 0;
    EXPECT_TRUE(VUpdateToolProtocolHelper::ParseLastState(VString("preparing,10\rpreparing,60\njunk\n"), state, value));
    EXPECT_EQ(state.ToUTF8() + std::to_string(value), "preparing60");
    EXPECT_FALSE(VUpdateToolProtocolHelper::ParseLastState(VString("junk"), state, value));
}
