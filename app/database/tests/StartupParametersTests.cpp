// The startup parameters as a database shortcut: which keys a local or a remote shortcut reads,
// what is written back, and never the password.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/database/VDatabaseStartupParameters.h"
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
