// A built client's server: the link file beside the executable, the login files, the remembered
// server of a read-only client and the network search, in a temporary home.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/database/tests/RestartRecorder.h"
#include "app/startup/ZqEnginedClient.h"
#include "app/startup/ZqStartupSearch.h"
#include "app/tasks/VZqControllerTask.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/markon/xml/VXMLParser.h"

namespace fs = std::filesystem;
using namespace qov;

namespace {

using ParametersRef = VRefPtr<VDatabaseStartupParameters>;

// Servers that answer from the given query on.
class FakeDiscovery : public IZqServerDiscovery {
public:
    bool Open() override { return ++fOpened > 0; }
    void Query() override { ++fQueries; }
    std::vector<ZqDiscoveredServer> ReadAnswers() override
    {
        if (fQueries < fAnswerFrom)
            return {};
        return {{VString("Other"), VString("127.0.0.2:19813")}, {VString("Sales"), VString("127.0.0.1:19900")}};
    }
    void Close() override { ++fClosed; }

    int fAnswerFrom = 3;
    int fOpened = 0;
    int fQueries = 0;
    int fClosed = 0;
};

class EnginedClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_engined_client_" + std::to_string(::getpid()));
        fs::remove_all(fFolder);
        fs::create_directories(fFolder / "app" / "bin");
        fs::create_directories(fFolder / "config");
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            fOldConfig = old;
        ::setenv("XDG_CONFIG_HOME", (fFolder / "config").c_str(), 1);
        ASSERT_TRUE(VXMLParser::Init());
        fSources.fExecutablePath = VString((fFolder / "app" / "bin" / "Sales").string());
        fSources.fBuiltClient = true;
        fSources.fBuildName = VString("SalesBuild");
        fSources.fPublishName = VString("Sales");
        SetStartupSources(fSources);
    }
    void TearDown() override
    {
        SetStartupSources(VZqStartupSources());
        SetServerDiscovery(nullptr);
        SetServerConnectionDialog(nullptr);
        if (fOldConfig.empty())
            ::unsetenv("XDG_CONFIG_HOME");
        else
            ::setenv("XDG_CONFIG_HOME", fOldConfig.c_str(), 1);
        VErrorTaskContext::GetCurrent().FlushLastContext();
        VXMLParser::DeInit();
        fs::remove_all(fFolder);
    }
    fs::path LinkPath() const { return fFolder / "app" / "Database" / "EnginedServer.Zqlink"; }
    void WriteLink(const std::string& inAttributes) const
    {
        fs::create_directories(LinkPath().parent_path());
        std::ofstream(LinkPath()) << "<database_shortcut " << inAttributes << "/>";
    }
    static std::string Read(const fs::path& inPath)
    {
        std::ifstream in(inPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path RemoteFavorites() const { return fFolder / "config" / "Zq" / "Favorites v17" / "Remote"; }

    fs::path fFolder;
    std::string fOldConfig;
    VZqStartupSources fSources;
};

}  // namespace

// The name handed out follows the link's use of "^"; the login comes from the published name's
// login file when there is one; an empty server name or an address without host fails.
TEST_F(EnginedClientTest, TheLinkFileNamesTheServer)
{
    struct Case {
        std::string link;
        std::string published;
        std::string path;
        bool found;
        std::string name;
    };
    for (const Case& c : std::vector<Case>{{"^Sales", "Sales", "host:19813", true, "^Sales"},
                                           {"Sales", "^Sales", "host", true, "Sales"},
                                           {"^Sales", "^Sales", "host", true, "^Sales"},
                                           {"", "Sales", "host", false, ""},
                                           {"Sales", "Sales", ":19813", false, ""}}) {
        fSources.fPublishName = VString(c.published.c_str());
        SetStartupSources(fSources);
        WriteLink("is_remote=\"true\" server_database_name=\"" + c.link + "\" server_path=\"" + c.path + "\"");
        VString address, name;
        EXPECT_EQ(GetParamsEnginedClient(address, name, nullptr, nullptr, nullptr), c.found) << c.link << c.published;
        if (c.found) {
            EXPECT_EQ(name.ToUTF8(), c.name) << c.link << c.published;
            EXPECT_EQ(address.ToUTF8(), c.path);
        }
    }
    fSources.fPublishName = VString("Sales");
    SetStartupSources(fSources);
    WriteLink("is_remote=\"true\" server_database_name=\"Sales\" server_path=\"host\" user_name=\"link\"");
    VString address, name, user, password, digest;
    ASSERT_TRUE(GetParamsEnginedClient(address, name, &user, &password, &digest));
    EXPECT_TRUE(user.IsEmpty());   // without the remote favorites folder the login is left alone
    fs::create_directories(RemoteFavorites());
    ASSERT_TRUE(GetParamsEnginedClient(address, name, &user, &password, &digest));
    EXPECT_EQ(user.ToUTF8(), "link");
    std::ofstream(RemoteFavorites() / "Sales.mdp") << "<database_shortcut user_name=\"ann\" md5_password=\"abc\"/>";
    ASSERT_TRUE(GetParamsEnginedClient(address, name, &user, &password, &digest));
    EXPECT_EQ(user.ToUTF8(), "ann");
    EXPECT_EQ(digest.ToUTF8(), "abc");
}

// Recording a server rewrites the link file keeping its other keys; keeping the server writes
// only the login file, with the digest and never the password.
TEST_F(EnginedClientTest, RecordingTheServerAndTheLogin)
{
    WriteLink("is_remote=\"true\" server_database_name=\"Old\" server_path=\"old\" cache_folder_name=\"kept\"");
    VString name("Sales"), address("new:19813");
    SetParamsEnginedClient(name, address, nullptr, nullptr, nullptr, nullptr);
    const std::string link = Read(LinkPath());
    EXPECT_NE(link.find("server_database_name=\"Sales\""), std::string::npos) << link;
    EXPECT_NE(link.find("server_path=\"new:19813\""), std::string::npos) << link;
    EXPECT_NE(link.find("cache_folder_name=\"kept\""), std::string::npos) << link;

    fs::create_directories(RemoteFavorites());
    VString user("ann"), password("secret"), digest("d41d8");
    bool keep = true;
    VString other("Other"), otherAddress("other");
    SetParamsEnginedClient(other, otherAddress, &user, &password, &digest, &keep);
    EXPECT_EQ(Read(LinkPath()), link);
    const std::string login = Read(RemoteFavorites() / "Other.mdp");
    EXPECT_NE(login.find("user_name=\"ann\""), std::string::npos) << login;
    EXPECT_NE(login.find("md5_password=\"d41d8\""), std::string::npos) << login;
    EXPECT_EQ(login.find("secret"), std::string::npos) << login;
    EXPECT_EQ(fs::status(RemoteFavorites() / "Other.mdp").permissions() & fs::perms::others_read, fs::perms::none);
}

// The start-up search of a built client: the link's server when its address resolves, else the
// first server on the network publishing the application's name (then recorded); the option key
// skips everything. A read-only client falls back on the server it reached last.
TEST_F(EnginedClientTest, ABuiltClientFindsItsServer)
{
    WriteLink("is_remote=\"true\" server_database_name=\"^Sales\" server_path=\"127.0.0.1:19813\" user_name=\"ann\"");
    fs::create_directories(RemoteFavorites());
    ParametersRef parameters(new VDatabaseStartupParameters, ParametersRef::AdoptTag{});
    ASSERT_TRUE(GetEngineDataBase(parameters.Get()));
    EXPECT_EQ(parameters->GetServerName().ToUTF8(), "^Sales");
    EXPECT_EQ(parameters->GetServerAddress().ToUTF8(), "127.0.0.1:19813");
    EXPECT_NE(parameters->GetServerAddressRecord(), nullptr);
    VString user, password, digest;
    parameters->GetLoginUser(user, password, digest);
    EXPECT_EQ(user.ToUTF8(), "ann");

    fSources.fOptionKeyHeld = true;
    SetStartupSources(fSources);
    EXPECT_FALSE(GetEngineDataBase(ParametersRef(new VDatabaseStartupParameters, ParametersRef::AdoptTag{}).Get()));
    fSources.fOptionKeyHeld = false;
    SetStartupSources(fSources);

    // No link: the network search, recorded in a new link file.
    fs::remove(LinkPath());
    EXPECT_FALSE(GetEngineDataBase(ParametersRef(new VDatabaseStartupParameters, ParametersRef::AdoptTag{}).Get()));
    FakeDiscovery discovery;
    SetServerDiscovery(&discovery);
    parameters = ParametersRef(new VDatabaseStartupParameters, ParametersRef::AdoptTag{});
    ASSERT_TRUE(GetEngineDataBase(parameters.Get()));
    EXPECT_EQ(parameters->GetServerName().ToUTF8(), "Sales");
    EXPECT_EQ(parameters->GetServerAddress().ToUTF8(), "127.0.0.1:19900");
    EXPECT_EQ(discovery.fQueries, 3);
    EXPECT_EQ(discovery.fClosed, 1);
    EXPECT_NE(Read(LinkPath()).find("server_path=\"127.0.0.1:19900\""), std::string::npos);

    // Read-only: an unresolvable link fails at once; without a link and a server on the network,
    // "lastServer.xml" gives the server reached last.
    SetServerDiscovery(nullptr);
    fSources.fReadOnly = true;
    SetStartupSources(fSources);
    WriteLink("is_remote=\"true\" server_database_name=\"Sales\" server_path=\"no-such-host.invalid\"");
    EXPECT_FALSE(GetEngineDataBase(ParametersRef(new VDatabaseStartupParameters, ParametersRef::AdoptTag{}).Get()));
    fs::remove(LinkPath());
    EXPECT_FALSE(GetEngineDataBase(ParametersRef(new VDatabaseStartupParameters, ParametersRef::AdoptTag{}).Get()));
    VString name("Sales"), address("10.0.0.9:19813");
    SetParamsEnginedClient(name, address, nullptr, nullptr, nullptr, nullptr);   // read-only: into the preferences
    EXPECT_FALSE(fs::exists(LinkPath()));
    parameters = ParametersRef(new VDatabaseStartupParameters, ParametersRef::AdoptTag{});
    ASSERT_TRUE(GetEngineDataBase(parameters.Get()));
    EXPECT_EQ(parameters->GetServerName().ToUTF8(), "Sales");
    EXPECT_EQ(parameters->GetServerAddress().ToUTF8(), "10.0.0.9:19813");
    EXPECT_EQ(parameters->GetServerAddressRecord(), nullptr);
}

// The connection dialog's server becomes the parameters' and the link's; an address that does not
// resolve asks again; cancelling gives nothing.
TEST_F(EnginedClientTest, TheConnectionDialogChoosesTheServer)
{
    int shown = 0;
    SetServerConnectionDialog([&](bool, VString& ioName, VString& ioAddress, bool& outClear) {
        ++shown;
        if (shown == 3)
            return false;
        ioName = VString("Sales");
        ioAddress = VString(shown == 1 ? "no-such-host.invalid" : "127.0.0.1:19813");
        outClear = true;
        return true;
    });
    ParametersRef parameters(new VDatabaseStartupParameters, ParametersRef::AdoptTag{});
    ASSERT_TRUE(SelectDatabase_remote(parameters.Get(), false));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(parameters->GetServerAddress().ToUTF8(), "127.0.0.1:19813");
    EXPECT_TRUE(parameters->GetClearCacheFolder());
    EXPECT_NE(Read(LinkPath()).find("server_path=\"127.0.0.1:19813\""), std::string::npos);
    EXPECT_FALSE(SelectDatabase_remote(parameters.Get(), false));

    // Chosen for a restart: the program restarts on the server chosen, and only then.
    RestartRecorder host;
    VZqControllerTask::SetHost(&host);
    shown = 1;
    EXPECT_TRUE(SelectRemoteDatabaseAndRelaunch(false));
    ASSERT_EQ(host.fRestarts.size(), 1u);
    EXPECT_EQ(host.fRestarts[0]->GetServerName().ToUTF8(), "Sales");
    host.fRestarts.clear();
    EXPECT_FALSE(SelectRemoteDatabaseAndRelaunch(false));
    EXPECT_TRUE(host.fRestarts.empty());
    VZqControllerTask::SetHost(nullptr);
}
