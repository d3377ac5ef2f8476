// Writing a database's settings: which level a writer takes, what reaches the disk, what happens
// while another user holds the settings, and the remote settings kept in a server's folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/database/VZqDatabase_application.h"
#include "app/database/VZqUserLocks.h"
#include "app/database/tests/TestStructure.h"
#include "app/database/VZqSettingsWriter.h"
#include "app/database/ZqStructureFiles.h"
#include "app/prefs/keys/SettingsDatabaseMiscKeys.h"
#include "app/prefs/keys/SettingsServerKeys.h"
#include "app/prefs/settings/VDBSettingsDelegate.h"
#include "network/ZqServerFiles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/markon/prefs/VPreferences.h"
#include "platform/markon/xml/VXMLParser.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SettingsWriterTest : public testing::Test, protected TestStructure {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateStructure("zq_writer_"));
        fHome = fFolder / "home";
        fs::create_directories(fHome);
        ::setenv("XDG_CONFIG_HOME", fHome.string().c_str(), 1);
    }
    void TearDown() override
    {
        ReleaseRefCountable(&fDatabase);
        ::unsetenv("XDG_CONFIG_HOME");
        DisposeStructure();
    }
    // The structure allows user settings or not; the database opens on a data file at inData.
    void Open(bool inUserSettings, const fs::path& inData)
    {
        VRefPtr<VPreferences> structure(VPreferences::Create(), VRefPtr<VPreferences>::AdoptTag{});
        structure->SetValue(SettingsDatabaseMisc::allow_user_settings, inUserSettings);
        VRefPtr<VValueBag> bag(structure->RetainOwnBag(), VRefPtr<VValueBag>::AdoptTag{});
        ASSERT_TRUE(VDBSettingsDelegate::WritePreferences(fContainer, *bag));
        fContainer->Close(true);
        fContainer = nullptr;
        fs::create_directories(inData.parent_path());
        VRefPtr<VFile> data(new VFile(VString(inData.string().c_str()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
        ASSERT_EQ(fBase->CreateDataFile(*data, 0), VE_OK);
        fBase->Close();
        fBase->Release();
        fBase = nullptr;
        VError err = VE_OK;
        fDatabase = VZqDatabase_application::Open(*fFile, data.Get(), &err);
        ASSERT_NE(fDatabase, nullptr) << ERRCODE_FROM_VERROR(err);
    }

    fs::path fHome;
    VZqDatabase_application* fDatabase = nullptr;
};

}  // namespace

TEST_F(SettingsWriterTest, WritesIntoTheDataFilesSettingsWhenItHasThem)
{
    Open(true, fFolder / "Data" / "Base.zqd");
    ASSERT_NE(fDatabase->GetUserDataFileSettings(), nullptr);
    EXPECT_EQ(fDatabase->GetSettings(), fDatabase->GetUserDataFileSettings());
    // Without the settings lock the levels are not handed out.
    EXPECT_EQ(fDatabase->GetUserDataFileSettings(nullptr), nullptr);
    {
        VZqSettingsWriter writer(fDatabase);
        ASSERT_TRUE(writer.HoldsSettingsLevel());
        EXPECT_EQ(writer.GetSettings(), fDatabase->GetUserDataFileSettings());
        writer.GetSettings()->SetValue(SettingsDatabaseMisc::unicode_mode, false);
    }
    const fs::path dataSettings = fFolder / "Data" / "Preferences" / "settings.ZqSettings";
    ASSERT_TRUE(fs::exists(dataSettings));
    EXPECT_NE(ReadText(dataSettings).find("unicode_mode"), std::string::npos);
    EXPECT_FALSE(fs::exists(fFolder / "Preferences" / "settings.ZqSettings") &&
                 ReadText(fFolder / "Preferences" / "settings.ZqSettings").find("unicode_mode") != std::string::npos);
    EXPECT_TRUE(fDatabase->GetStructureSettings()->GetValue(SettingsDatabaseMisc::unicode_mode));
    // The writer gave the lock back.
    VZqUserLock* lock = fDatabase->GetUserLockManager()->AcquireDatabaseSettings(0, nullptr, nullptr);
    EXPECT_NE(lock, nullptr);
    ReleaseRefCountable(&lock);
}

TEST_F(SettingsWriterTest, ADataFileBesideTheStructureSharesTheUserSettings)
{
    Open(true, fFolder / "Base.zqd");
    EXPECT_EQ(fDatabase->GetUserDataFileSettings(), nullptr);
    VZqSettingsWriter writer(fDatabase);
    EXPECT_EQ(writer.GetSettings(), fDatabase->GetUserSettings());
}

TEST_F(SettingsWriterTest, WithoutUserSettingsTheStructureIsWritten)
{
    Open(false, fFolder / "Data" / "Base.zqd");
    EXPECT_EQ(fDatabase->GetUserSettings(), nullptr);
    EXPECT_EQ(fDatabase->GetUserDataFileSettings(), nullptr);
    VZqSettingsWriter writer(fDatabase);
    EXPECT_EQ(writer.GetSettings(), fDatabase->GetStructureSettings());
}

TEST_F(SettingsWriterTest, WhileSomeoneElseHoldsTheSettingsNothingIsWritten)
{
    Open(true, fFolder / "Data" / "Base.zqd");
    // Another holder: a lock taken under another locker of the same manager.
    VZqUserLock* other = fDatabase->GetUserLockManager()->AcquireDatabaseSettings(0, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    const fs::path dataSettings = fFolder / "Data" / "Preferences" / "settings.ZqSettings";
    const std::string before = fs::exists(dataSettings) ? ReadText(dataSettings) : std::string();
    {
        VZqSettingsWriter writer(fDatabase);
        EXPECT_FALSE(writer.HoldsSettingsLevel());
        EXPECT_EQ(writer.GetSettings(), nullptr);
    }
    EXPECT_EQ(fs::exists(dataSettings) ? ReadText(dataSettings) : std::string(), before);
    // The holder's own writer is given its lock back and writes.
    {
        VZqSettingsWriter writer(fDatabase, other);
        EXPECT_TRUE(writer.HoldsSettingsLevel());
    }
    ReleaseRefCountable(&other);
}

TEST_F(SettingsWriterTest, OnAComponentNothingIsLockedNorStored)
{
    // The structure is opened again as a component of another database.
    SetNewBasePrefs(fContainer);
    fContainer->Close(true);
    fContainer = nullptr;
    fBase->Close();
    fBase->Release();
    fBase = nullptr;
    const fs::path host = fFolder / "Host" / "Host.zqs";
    fs::create_directories(host.parent_path());
    const fs::path components = fFolder / "Host" / "Components";
    fs::create_directories(components);
    fs::copy_file(fFolder / "Base.zqs", components / "Comp.ZqB");
    VRefPtr<VFile> hostFile(new VFile(VString(host.string().c_str()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    CDBZqBase* base = fEngine->CreateBase(*hostFile, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(base, nullptr);
    base->Close();
    base->Release();
    VError err = VE_OK;
    fDatabase = VZqDatabase_application::Open(*hostFile, nullptr, &err);
    ASSERT_NE(fDatabase, nullptr);
    fDatabase->_LoadComponents(kZqFolder_DatabaseComponents);
    ASSERT_EQ(fDatabase->CountComponents(), 1);
    VZqDatabase_application* component = fDatabase->GetComponent(1);
    {
        VZqSettingsWriter writer(component);
        ASSERT_TRUE(writer.HoldsSettingsLevel());
        EXPECT_NE(writer.GetSettings(), component->GetSettings());
        EXPECT_EQ(writer.GetLock(), nullptr);
        writer.GetSettings()->SetValue(SettingsDatabaseMisc::unicode_mode, false);
        // Nobody's lock was taken: the host's settings are free.
        VZqUserLock* lock = fDatabase->GetUserLockManager()->AcquireDatabaseSettings(0, nullptr, nullptr);
        EXPECT_NE(lock, nullptr);
        ReleaseRefCountable(&lock);
    }
    EXPECT_TRUE(component->GetSettings()->GetValue(SettingsDatabaseMisc::unicode_mode));
    EXPECT_FALSE(fs::exists(components / "Preferences"));
}

namespace {

// A server in this process: its settings folder under the test's folder, reached through a
// logged-in session.
class RemoteSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_remote_settings_" + std::to_string(::getpid()));
        fs::remove_all(fFolder);
        fs::create_directories(fFolder / "Preferences");
        ASSERT_TRUE(VXMLParser::Init());
        fFiles.Register(fServer);
        fSession.fAuthenticated = true;
        fSession.fDatabaseID = VString("/base");
        fConnection = std::make_unique<VZqLoopbackConnection>(fServer, fSession);
        VZqRequest::SetProcessConnection(fConnection.get());
    }
    void TearDown() override
    {
        VZqRequest::SetProcessConnection(nullptr);
        VXMLParser::DeInit();
        fs::remove_all(fFolder);
    }

    fs::path fFolder;
    VZqServerDispatcher fServer{VString("/base")};
    VZqServerFileHandler fFiles{[this](int32_t inKind) -> VFolder* {
        if (inKind != VDBRemoteSettingsDelegate::kStructureLevelKind)
            return nullptr;
        return new VFolder(VFilePath(VString((fFolder / "Preferences").string() + "/"), FPS_POSIX));
    }};
    VZqServerSession fSession;
    std::unique_ptr<VZqLoopbackConnection> fConnection;
};

}  // namespace

TEST_F(RemoteSettingsTest, TheServersFileIsUTF8XMLUnderPreferences)
{
    VRefPtr<VDBRemoteSettingsDelegate> store(new VDBRemoteSettingsDelegate(nullptr, VString("settings.ZqSettings"), true),
                                             VRefPtr<VDBRemoteSettingsDelegate>::AdoptTag{});
    EXPECT_EQ(store->GetFolderKind(), 42);
    // Nothing there yet, then an empty file: no settings.
    EXPECT_EQ(store->DoReadPreferences(), nullptr);
    std::ofstream(fFolder / "Preferences" / "settings.ZqSettings").close();
    EXPECT_EQ(store->DoReadPreferences(), nullptr);

    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    bag->SetString("name", VString("caf\xC3\xA9"));
    EXPECT_EQ(store->DoWritePreferences(*bag), VE_OK);
    const std::string text = ReadText(fFolder / "Preferences" / "settings.ZqSettings");
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("<preferences"), std::string::npos);
    EXPECT_NE(text.find("caf\xC3\xA9"), std::string::npos);
    VRefPtr<VValueBag> back(store->DoReadPreferences(), VRefPtr<VValueBag>::AdoptTag{});
    ASSERT_TRUE(back);
    VString name;
    EXPECT_TRUE(back->GetString("name", name));
    EXPECT_EQ(name, VString("caf\xC3\xA9"));
    EXPECT_EQ(store->DoReadPreferencesIfNecessary(), nullptr);

    // Not well-formed: none.
    std::ofstream(fFolder / "Preferences" / "settings.ZqSettings") << "<preferences";
    EXPECT_EQ(store->DoReadPreferences(), nullptr);
}

TEST_F(RemoteSettingsTest, TheServersFileIsPinned)
{
    // Settings as the database keeps them: nested elements, values as attributes.
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    VRefPtr<VValueBag> network(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    network->SetLong("publication_port", 19813);
    network->SetBool("ssl", true);
    network->SetString("name", VString("Caf\xC3\xA9 <&>"));
    bag->AddElement("network", network.Get());
    VRefPtr<VDBRemoteSettingsDelegate> store(new VDBRemoteSettingsDelegate(nullptr, VString("settings.ZqSettings"), true),
                                             VRefPtr<VDBRemoteSettingsDelegate>::AdoptTag{});
    ASSERT_EQ(store->DoWritePreferences(*bag), VE_OK);
    const std::string written = ReadText(fFolder / "Preferences" / "settings.ZqSettings");
    const fs::path golden = fs::path(__FILE__).parent_path() / "data" / "remote-settings.xml";
    if (std::getenv("ZQ_REGENERATE_GOLDEN")) {
        std::ofstream(golden, std::ios::binary) << written;
        return;
    }
    const char* resources = std::getenv("RESOURCES_PATH");
    EXPECT_EQ(written, ReadText(resources ? fs::path(resources) / "remote-settings.xml" : golden));
}

TEST_F(RemoteSettingsTest, TheServerRefusesOtherFoldersNamesAndStrangers)
{
    const char bytes[] = "x";
    EXPECT_EQ(WriteFileOnServer(51, VString("settings.ZqSettings"), bytes, 1), kErrServerFileRefused);
    for (const char* name : {"../escape", "a/b", "..", "", "a\\b"})
        EXPECT_EQ(WriteFileOnServer(42, VString(name), bytes, 1), kErrServerFileRefused) << name;
    EXPECT_FALSE(fs::exists(fFolder / "escape"));
    EXPECT_NE(WriteFileOnServer(42, VString("x"), bytes, -1), VE_OK);

    VZqServerSession stranger;
    stranger.fDatabaseID = VString("/base");
    VZqLoopbackConnection connection(fServer, stranger);
    VZqRequest::SetProcessConnection(&connection);
    EXPECT_EQ(WriteFileOnServer(42, VString("settings.ZqSettings"), bytes, 1), kErrSessionRefused);
    std::vector<uint8_t> buffer;
    EXPECT_EQ(ReadFileOnServer(42, VString("settings.ZqSettings"), buffer), kErrSessionRefused);
    VZqRequest::SetProcessConnection(fConnection.get());
    EXPECT_FALSE(fs::exists(fFolder / "Preferences" / "settings.ZqSettings"));
    VErrorTaskContext::GetCurrent().FlushLastContext();
}

TEST_F(SettingsWriterTest, ADatabaseParameterSetWhileTheSettingsAreHeldIsInvalid)
{
    Open(true, fFolder / "Data" / "Base.zqd");
    SetZqDBParamSettingsAccess({[](VZqDatabase* inDatabase) -> VPreferences* {
                                    return static_cast<VZqDatabase_application*>(inDatabase)->GetSettings();
                                },
                                [](VZqDatabase* inDatabase) -> std::unique_ptr<IZqSettingsWriter> {
                                    return std::make_unique<VZqSettingsWriter>(inDatabase);
                                }});
    bool invalid = false;
    GetSetDBParam_local(0, 35, true, 19999, &invalid, nullptr, fDatabase, nullptr);
    EXPECT_FALSE(invalid);
    EXPECT_EQ(fDatabase->GetSettings()->GetValue(SettingsServer::publication_port), 19999);
    EXPECT_NE(ReadText(fFolder / "Data" / "Preferences" / "settings.ZqSettings").find("19999"), std::string::npos);

    VZqUserLock* other = fDatabase->GetUserLockManager()->AcquireDatabaseSettings(0, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    invalid = false;
    EXPECT_EQ(GetSetDBParam_local(0, 35, true, 20001, &invalid, nullptr, fDatabase, nullptr), 19999);
    EXPECT_TRUE(invalid);
    EXPECT_EQ(fDatabase->GetSettings()->GetValue(SettingsServer::publication_port), 19999);
    ReleaseRefCountable(&other);
    SetZqDBParamSettingsAccess({});
}
