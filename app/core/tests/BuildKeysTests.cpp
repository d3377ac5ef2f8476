// Build keys read from an Info.plist, and the database kept outside the package.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/ZqBuildKeys.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

class BuildKeysTest : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq-buildkeys-" + std::to_string(::getpid()) + "-" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fFolder);
        fs::create_directories(fFolder / "Contents");
    }
    void TearDown() override { fs::remove_all(fFolder); }

    VRefPtr<VFile> WritePlist(const std::string& inEntries)
    {
        fs::path path = fFolder / "Contents" / "Info.plist";
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                            << inEntries << "</dict>\n</plist>\n";
        return VRefPtr<VFile>(new VFile(VString(path.string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    }
    VRefPtr<VFolder> Folder(const fs::path& inPath)
    {
        fs::create_directories(inPath);
        return VRefPtr<VFolder>(new VFolder(VString(inPath.string() + "/"), FPS_POSIX), VRefPtr<VFolder>::AdoptTag{});
    }

    fs::path fFolder;
};

}  // namespace

TEST_F(BuildKeysTest, DataFileLookupMode)
{
    struct Case {
        const char* entries;
        VError error;
        sLONG mode;
    };
    const Case cases[] = {
        {"<key>BuildHardLink</key><string>srv</string>"
         "<key>com.Zq.BuildApp.LastDataPathLookup</key><string>ByAppPath</string>",
         VE_OK, kZqDataLookup_InDbStruct},
        {"<key>com.Zq.BuildApp.ReadOnlyApp</key><true/>", VE_OK, kZqDataLookup_ByAppName},
        {"<key>com.Zq.BuildApp.ReadOnlyApp</key><true/><key>com.Zq.BuildApp.LastDataPathLookup</key><string>InDbStruct</string>",
         VE_ZQ_INVALID_DATA_LOOKUP_MODE, kZqDataLookup_InDbStruct},
        {"<key>com.Zq.BuildApp.LastDataPathLookup</key><string>ByAppPath</string>", VE_OK, kZqDataLookup_ByAppPath},
        {"", VE_OK, kZqDataLookup_InDbStruct},
        {"<key>com.Zq.BuildApp.LastDataPathLookup</key><string>Bogus</string><key>BuildName</key><string>B</string>",
         VE_ZQ_INVALID_DATA_LOOKUP_MODE, kZqDataLookup_InDbStruct},
    };
    for (const Case& c : cases) {
        VZqBuildSettings settings;
        StErrorContextInstaller errors(false);
        EXPECT_EQ(ReadZqBuildKeys(WritePlist(c.entries).Get(), settings), c.error) << c.entries;
        EXPECT_EQ(settings.fDataFileLookupMode, c.mode) << c.entries;
        // The keys after a bad mode are read all the same.
        EXPECT_EQ(settings.fBuildName.ToUTF8(), std::string(strstr(c.entries, "BuildName") ? "B" : ""));
    }
}

TEST_F(BuildKeysTest, OtherKeysAndAMissingPlist)
{
    VZqBuildSettings settings;
    EXPECT_EQ(ReadZqBuildKeys(WritePlist("<key>BuildHardLink</key><string>srv</string>"
                                         "<key>BuildRangeVersMin</key><integer>3</integer>"
                                         "<key>BuildCurrentVers</key><integer>5</integer>"
                                         "<key>NoQueryForUpgrade</key><true/>")
                                  .Get(),
                              settings),
              VE_OK);
    EXPECT_TRUE(settings.fHardLinkedClient);
    EXPECT_EQ(settings.fHardLink.ToUTF8(), "srv");
    EXPECT_EQ(settings.fRangeVersMin, 3);
    EXPECT_EQ(settings.fCurrentVers, 5);
    EXPECT_TRUE(settings.fNoQueryForUpgrade);
    EnginedServerSignature signature;
    GetEnginedClientInfo(settings, signature);
    EXPECT_EQ(signature.fLowestVersion, 3);
    EXPECT_EQ(signature.fHardLink.ToUTF8(), "srv");
    struct Tracking {
        const char* entries;
        bool before, inProcess;
    };
    for (Tracking t : {Tracking{"<key>WebAreaTracking</key><string>notinprocess0</string>", true, false},
                       Tracking{"<key>WebAreaTracking</key><string>InProcess0</string>", false, true},
                       Tracking{"<key>WebAreaTracking</key><string>other</string>", true, true}}) {
        VZqBuildSettings tracking;
        tracking.fWebAreaInProcessTracking = t.before;
        ReadZqWebAreaTracking(WritePlist(t.entries).Get(), tracking);
        EXPECT_EQ(tracking.fWebAreaInProcessTracking, t.inProcess) << t.entries;
    }
    VZqBuildSettings none;
    VRefPtr<VFile> missing(new VFile(VString((fFolder / "none.plist").string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    EXPECT_EQ(ReadZqBuildKeys(missing.Get(), none), VE_OK);
    EXPECT_FALSE(none.fHardLinkedClient);
}

TEST_F(BuildKeysTest, DatabaseOutsideThePackage)
{
    VRefPtr<VFile> plist = WritePlist("<key>DatabaseOutsidePackage</key><true/>"
                                      "<key>CFBundleShortVersionString</key><string>1.2</string>"
                                      "<key>CFBundleName</key><string>Contacts</string>");
    fs::create_directories(fFolder / "Contents" / "Database");
    std::ofstream(fFolder / "Contents" / "Database" / "Contacts.ZqB") << "structure";
    fs::create_directories(fFolder / "Contents" / "UserData");
    std::ofstream(fFolder / "Contents" / "UserData" / "Contacts.ZqD") << "data";
    VZqBuildSettings settings;
    ReadZqOutsidePackageKeys(plist.Get(), settings);
    ASSERT_TRUE(settings.fDatabaseOutsidePackage);
    EXPECT_EQ(settings.fBundleShortVersion.ToUTF8(), "1.2");

    VRefPtr<VFolder> support = Folder(fFolder / "support");
    VRefPtr<VFolder> contents = Folder(fFolder / "Contents");
    VZqOutsidePackage first;
    ASSERT_TRUE(PrepareDatabaseOutsidePackage(*plist, settings, *support, *contents, first));
    fs::path app = fFolder / "support" / "Contacts";
    EXPECT_TRUE(fs::exists(app / "1.2" / "Database" / "Contacts.ZqB"));
    EXPECT_TRUE(fs::exists(app / "UserData" / "Contacts.ZqD"));
    std::ifstream shortcut(app / "startup.zqlink");
    std::string text((std::istreambuf_iterator<char>(shortcut)), {});
    EXPECT_NE(text.find("<database_shortcut"), std::string::npos) << text;
    EXPECT_EQ(first.fStructure.GetPath(FPS_POSIX).ToUTF8(), (app / "1.2" / "Database" / "Contacts.ZqB").string());
    EXPECT_EQ(first.fData.GetPath(FPS_POSIX).ToUTF8(), (app / "UserData" / "Contacts.ZqD").string());

    // A second run copies nothing and reads the shortcut.
    fs::remove(app / "1.2" / "Database" / "Contacts.ZqB");
    std::ofstream(app / "UserData" / "Contacts.ZqD") << "changed by the user";
    VZqOutsidePackage second;
    ASSERT_TRUE(PrepareDatabaseOutsidePackage(*plist, settings, *support, *contents, second));
    EXPECT_FALSE(fs::exists(app / "1.2" / "Database" / "Contacts.ZqB"));
    EXPECT_EQ(second.fStructure, first.fStructure);
    EXPECT_EQ(second.fData, first.fData);
    std::ifstream data(app / "UserData" / "Contacts.ZqD");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(data)), {}), "changed by the user");
}
