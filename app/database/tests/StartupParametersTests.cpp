// The startup parameters as a database shortcut: which keys a local or a remote shortcut reads,
// what is written back, and never the password.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/tests/TempFolderTest.h"
#include "network/ZqServerAddress.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"

using namespace qov;

namespace {

using Parameters = VRefPtr<VDatabaseStartupParameters>;

Parameters Load(const char* inXML)
{
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    EXPECT_EQ(LoadBagFromXML(VString(inXML), VString("database_shortcut"), *bag), VE_OK);
    Parameters parameters(new VDatabaseStartupParameters, Parameters::AdoptTag{});
    parameters->LoadFromBag(*bag);
    return parameters;
}

std::string Saved(const VDatabaseStartupParameters& inParameters, VValueBag* ioBag = nullptr)
{
    VRefPtr<VValueBag> bag(ioBag != nullptr ? RetainRefCountable(ioBag) : new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    inParameters.SaveToBag(*bag);
    VString xml;
    WriteBagToXML(*bag, VString("database_shortcut"), xml, false, false);
    return xml.ToUTF8();
}

class StartupParameters : public ::testing::Test {
protected:
    static void SetUpTestSuite() { VXMLParser::Init(); }
};

}  // namespace

TEST_F(StartupParameters, ALocalShortcutReadsItsFilesAndFlags)
{
    Parameters local = Load(R"(<database_shortcut structure_file="file:///a/b%20c/s.zqs" data_file="file:///a/d.zqd"
        create_data_file="true" skip_onstartup_method="true" data_opening_mode="4" structure_opening_mode="2"
        server_database_name="ignored" user_name="ann" password="pw" md5_password="h"/>)");
    EXPECT_FALSE(local->IsRemote());
    EXPECT_EQ(local->GetStructurePath().ToUTF8(), "/a/b c/s.zqs");
    EXPECT_EQ(local->GetDataPath().ToUTF8(), "/a/d.zqd");
    EXPECT_EQ(local->GetDataFileOpeningMode(), VDatabaseStartupParameters::kDataCreate);
    EXPECT_TRUE(local->GetSkipOnStartup());
    EXPECT_EQ(local->GetDataOpeningMode(), 4);
    EXPECT_EQ(local->GetStructureOpeningMode(), 2);
    VString user, password, digest;
    local->GetLoginUser(user, password, digest);
    EXPECT_EQ(user.ToUTF8() + "/" + password.ToUTF8() + "/" + digest.ToUTF8(), "ann/pw/h");

    // Written back: the keys that differ from their defaults, the files as URLs, no password.
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    bag->SetString("password", VString("stale"));
    const std::string xml = Saved(*local, bag.Get());
    EXPECT_EQ(xml.find("password=\""), xml.find("md5_password=\"") + 4) << xml;   // only the digest
    EXPECT_NE(xml.find("structure_file=\"file:///a/b%20c/s.zqs\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("data_opening_mode=\"4\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("is_remote"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("use_journal_file"), std::string::npos) << xml;
}

TEST_F(StartupParameters, ARemoteShortcutReadsOnlyTheServersKeys)
{
    Parameters remote = Load(R"(<database_shortcut is_remote="true" server_database_name="db" server_path="10.0.0.1:19813"
        structure_file="file:///a/s.zqs" open_login_dialog="true"/>)");
    EXPECT_TRUE(remote->IsRemote());
    EXPECT_EQ(remote->GetServerAddress().ToUTF8(), "10.0.0.1:19813");
    EXPECT_TRUE(remote->GetStructurePath().IsEmpty());
    Parameters nameless = Load(R"(<database_shortcut is_remote="true" server_path="h"/>)");
    EXPECT_FALSE(nameless->IsRemote());
    EXPECT_EQ(nameless->CloneForRestart(), nullptr);   // names nothing to open

    // Both a server and a structure: the file says remote, and reading it back forgets the structure.
    remote->SetStructurePath(VString("/a/s.zqs"));
    const std::string xml = Saved(*remote);
    EXPECT_NE(xml.find("is_remote=\"true\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("structure_file="), std::string::npos) << xml;
    Parameters again = Load(xml.c_str());
    EXPECT_TRUE(again->IsRemote());
    EXPECT_TRUE(again->GetStructurePath().IsEmpty());
}

TEST_F(StartupParameters, AShortcutFileThatIsMissingOrBroken)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zq_shortcut_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto file = [&](const char* inName) {
        return VRefPtr<VFile>(new VFile(VString((folder / inName).string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    };
    EXPECT_EQ(VDatabaseStartupParameters::CreateFromFile(*file("missing.zqlink")), nullptr);
    std::ofstream(folder / "broken.zqlink") << "<database_shortcut structure_file=\"file:///x";
    Parameters broken(VDatabaseStartupParameters::CreateFromFile(*file("broken.zqlink")), Parameters::AdoptTag{});
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->GetStructurePath().IsEmpty());
    EXPECT_EQ(broken->GetDataOpeningMode(), 1);
    std::ofstream(folder / "good.zqlink") << "<database_shortcut structure_file=\"file:///x/s.zqs\"/>";
    Parameters good(VDatabaseStartupParameters::CreateFromFile(*file("good.zqlink")), Parameters::AdoptTag{});
    ASSERT_TRUE(good);
    EXPECT_EQ(good->GetStructurePath().ToUTF8(), "/x/s.zqs");
    std::filesystem::remove_all(folder);
}

namespace {

class StartupParametersFiles : public TempFolderTest {
protected:
    StartupParametersFiles() : TempFolderTest("zq_shortcut_files_") {}
    static void SetUpTestSuite() { VXMLParser::Init(); }

    static std::string Golden(const char* inName)
    {
        const char* resources = std::getenv("RESOURCES_PATH");
        const auto folder = resources ? std::filesystem::path(resources) : std::filesystem::path(__FILE__).parent_path() / "data";
        std::ifstream in(folder / "shortcuts" / inName);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string Written(const VDatabaseStartupParameters& inParameters, const char* inName, mode_t* outMode = nullptr)
    {
        VRefPtr<VFile> file = File(inName);
        EXPECT_EQ(inParameters.SaveToFile(*file), VE_OK);
        struct stat info {};
        ::stat((fFolder / inName).c_str(), &info);
        if (outMode != nullptr)
            *outMode = info.st_mode & 0777;
        std::ifstream in(fFolder / inName);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

}  // namespace

// The golden files pin the XML of a local and of a remote shortcut. A shortcut holding the login
// digest is its owner's alone, also when it replaces a file that others could read.
TEST_F(StartupParametersFiles, GoldenShortcutsAndTheirModes)
{
    Parameters local(new VDatabaseStartupParameters, Parameters::AdoptTag{});
    local->SetStructurePath(VString("/data/Invoices/Invoices.zqbase"));
    local->SetDataPath(VString("/data/Invoices/Data 1/Invoices.zqdata"));
    local->SetDataFileOpeningMode(VDatabaseStartupParameters::kDataCreate);
    local->SetStructureOpeningMode(VDatabaseStartupParameters::kStructureCompiled);
    local->SetDataOpeningMode(4);
    local->SetSkipOnStartup(true);
    local->SetStructureConversionMode(2);
    local->SetUseJournalFile(VDatabaseStartupParameters::kJournalNo);
    local->SetReopenDesignWindows(false);
    local->SetExplorerGroupsPath(VString("/data/groups.xml"));
    local->SetLoginUser(VString("ann"), VString("secret"), VString("0123abcd"));
    mode_t mode = 0;
    std::ofstream(fFolder / "local.zqlink") << "old";
    ::chmod((fFolder / "local.zqlink").c_str(), 0644);
    const std::string localXML = Written(*local, "local.zqlink", &mode);
    EXPECT_EQ(localXML, Golden("local.xml"));
    EXPECT_EQ(localXML.find("secret"), std::string::npos);
    EXPECT_EQ(mode, 0600u);

    Parameters remote(new VDatabaseStartupParameters, Parameters::AdoptTag{});
    remote->SetServerName(VString("Accounts"));
    remote->SetServerAddress(VString("192.168.0.7:19813"));
    remote->SetCacheFolderName(VString("Accounts_192_168_0_7_19813"));
    remote->SetOpenLoginDialog(true);
    remote->SetStructurePath(VString("/data/s.zqbase"));
    remote->SetLoginUser(VString(), VString("pw"), VString("beef"));   // no user: no digest either
    EXPECT_EQ(Written(*remote, "remote.zqlink", &mode), Golden("remote.xml"));
    EXPECT_EQ(mode, 0644u);

    // Read back: the remote file names the server only; the local one keeps its flags.
    Parameters remoteAgain(VDatabaseStartupParameters::CreateFromFile(*File("remote.zqlink")), Parameters::AdoptTag{});
    ASSERT_TRUE(remoteAgain);
    EXPECT_TRUE(remoteAgain->IsRemote());
    EXPECT_TRUE(remoteAgain->GetStructurePath().IsEmpty());
    EXPECT_TRUE(remoteAgain->GetOpenLoginDialog());
    Parameters localAgain(VDatabaseStartupParameters::CreateFromFile(*File("local.zqlink")), Parameters::AdoptTag{});
    ASSERT_TRUE(localAgain);
    EXPECT_EQ(localAgain->GetDataPath().ToUTF8(), "/data/Invoices/Data 1/Invoices.zqdata");
    EXPECT_EQ(localAgain->GetUseJournalFile(), VDatabaseStartupParameters::kJournalNo);
    EXPECT_FALSE(localAgain->GetReopenDesignWindows());
    EXPECT_EQ(localAgain->GetStructureConversionMode(), 2);

    // Use journal file 1 and data opening mode 1 write nothing: they read back as 2 and 1.
    localAgain->SetUseJournalFile(VDatabaseStartupParameters::kJournalYes);
    localAgain->SetDataOpeningMode(1);
    Written(*localAgain, "again.zqlink");
    Parameters third(VDatabaseStartupParameters::CreateFromFile(*File("again.zqlink")), Parameters::AdoptTag{});
    EXPECT_EQ(third->GetUseJournalFile(), VDatabaseStartupParameters::kJournalNotGiven);
    EXPECT_EQ(third->GetDataOpeningMode(), 1);
}

TEST_F(StartupParameters, CloneForRestartKeepsWhatToOpenAndTheLoginOnly)
{
    Parameters empty(new VDatabaseStartupParameters, Parameters::AdoptTag{});
    EXPECT_EQ(empty->CloneForRestart(), nullptr);

    Parameters remote(new VDatabaseStartupParameters, Parameters::AdoptTag{});
    char* address = nullptr;
    ASSERT_EQ(findAddrComm(VString("^127.0.0.1:20001"), &address, false), 0);
    remote->SetServerToConnect(VString("Accounts"), VString("^127.0.0.1:20001"), address);
    remote->SetCacheFolderName(VString("cache"));
    remote->SetOpenLoginDialog(true);
    remote->SetClearCacheFolder(true);
    remote->SetUseSSL(true);
    remote->SetLoginUser(VString("bob"), VString("pw"), VString("d"));
    remote->GetExtraBag()->SetLong("operation", 3);
    Parameters clone(remote->CloneForRestart(), Parameters::AdoptTag{});
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetServerName().ToUTF8() + "|" + clone->GetServerAddress().ToUTF8() + "|" + clone->GetCacheFolderName().ToUTF8(),
              "Accounts|^127.0.0.1:20001|cache");
    EXPECT_FALSE(clone->GetOpenLoginDialog());
    EXPECT_FALSE(clone->GetClearCacheFolder());
    EXPECT_FALSE(clone->GetUseSSL());
    EXPECT_EQ(clone->GetExtraBag()->GetAttributesCount(), 0);
    ASSERT_NE(clone->GetServerAddressRecord(), nullptr);
    EXPECT_NE(clone->GetServerAddressRecord(), remote->GetServerAddressRecord());   // its own copy
    EXPECT_EQ(GetServerAddressPort(clone->GetServerAddressRecord()), 20001);
    EXPECT_TRUE(GetServerAddressSSL(clone->GetServerAddressRecord()));
    VString user, password, digest;
    clone->GetLoginUser(user, password, digest);
    EXPECT_EQ(user.ToUTF8() + "/" + password.ToUTF8() + "/" + digest.ToUTF8(), "bob/pw/d");

    // A full copy keeps the one-shot flags and clones the extra bag.
    Parameters copy(new VDatabaseStartupParameters(*remote), Parameters::AdoptTag{});
    EXPECT_TRUE(copy->GetOpenLoginDialog());
    EXPECT_TRUE(copy->GetUseSSL());
    EXPECT_NE(copy->GetExtraBag(), remote->GetExtraBag());
    EXPECT_EQ(copy->GetExtraBag()->GetAttributesCount(), 1);
    EXPECT_NE(copy->GetServerAddressRecord(), remote->GetServerAddressRecord());

    Parameters local = Load(R"(<database_shortcut structure_file="file:///a/s.zqbase" data_file="file:///a/d.zqdata"
        create_structure_file="true" create_data_file="true" open_tools="true" structure_opening_mode="1" data_opening_mode="4"/>)");
    Parameters localClone(local->CloneForRestart(), Parameters::AdoptTag{});
    ASSERT_TRUE(localClone);
    EXPECT_EQ(localClone->GetStructurePath().ToUTF8() + "|" + localClone->GetDataPath().ToUTF8(), "/a/s.zqbase|/a/d.zqdata");
    EXPECT_FALSE(localClone->GetCreateStructureFile());
    EXPECT_EQ(localClone->GetDataFileOpeningMode(), VDatabaseStartupParameters::kDataOpenExisting);
    EXPECT_FALSE(localClone->GetOpenTools());
    EXPECT_EQ(localClone->GetDataOpeningMode(), 1);
    EXPECT_EQ(localClone->GetStructureOpeningMode(), 1);
}

TEST_F(StartupParameters, LoginUserFromABag)
{
    struct Case {
        const char* xml;
        bool taken;
        const char* login;
    } cases[] = {
        {R"(<b user_name="ann" password="p" md5_password="h"/>)", true, "ann/p/h"},
        {R"(<b user_name="" md5_password="h"/>)", true, "//h"},
        {R"(<b password="p"/>)", false, "old/op/oh"},
        {R"(<b/>)", false, "old/op/oh"},
    };
    for (const Case& c : cases) {
        VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        ASSERT_EQ(LoadBagFromXML(VString(c.xml), VString(), *bag), VE_OK);
        Parameters parameters(new VDatabaseStartupParameters, Parameters::AdoptTag{});
        parameters->SetLoginUser(VString("old"), VString("op"), VString("oh"));
        EXPECT_EQ(parameters->SetLoginUser(bag.Get()), c.taken) << c.xml;
        VString user, password, digest;
        parameters->GetLoginUser(user, password, digest);
        const std::string login = user.ToUTF8() + "/" + password.ToUTF8() + "/" + digest.ToUTF8();
        EXPECT_EQ(login, c.login) << c.xml;
    }
    Parameters parameters(new VDatabaseStartupParameters, Parameters::AdoptTag{});
    EXPECT_FALSE(parameters->SetLoginUser(static_cast<const VValueBag*>(nullptr)));
}
