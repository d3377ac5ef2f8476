// Folder kinds in a temporary home: XDG folders, database folders, creation, and the client folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/files/IZqFolderDatabase.h"
#include "app/files/ZqFolders.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/process/VProcess.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

class FakeDatabase : public IZqFolderDatabase {
public:
    FakeDatabase(const fs::path& inStructure, const char* inName) : fName(inName)
    {
        if (!inStructure.empty())
            fStructure = VRefPtr<VFile>(new VFile(VString(inStructure.string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    }
    VFile* GetStructureFile() const override { return fStructure.Get(); }
    VFile* GetDataFile() const override { return nullptr; }
    void GetName(VString& outName, bool) const override { outName = fName; }
    IZqFolderDatabase* GetHostDatabase() const override { return fHost; }
    VFolder* RetainResourcesFolder() const override { return nullptr; }
    bool IsDialZq() const override { return false; }
    bool IsDialZqForPlugin() const override { return false; }
    bool IsHostDatabaseRemote() const override { return fRemote; }

    VRefPtr<VFile> fStructure;
    VString fName;
    IZqFolderDatabase* fHost = nullptr;
    bool fRemote = false;
};

// A temporary home with no XDG variables, restored afterwards.
class ZqFoldersTest : public testing::Test {
protected:
    void SetUp() override
    {
        fHome = fs::temp_directory_path() / ("zq-folders-" + std::to_string(::getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fHome);
        fs::create_directories(fHome);
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            fSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("HOME", fHome.c_str(), 1);
    }
    void TearDown() override
    {
        for (auto& [name, value] : fSaved) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
        fs::remove_all(fHome);
    }

    static std::string PathOf(sLONG inKind, bool inCreate, const IZqFolderDatabase* inDatabase = nullptr)
    {
        VString path;
        GetZqFolderPath(inDatabase, path, inKind, inCreate, true);
        return path.ToUTF8();
    }
    std::string Home(const char* inRelative) const { return (fHome / inRelative).string(); }

    static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                                 "XDG_STATE_HOME"};
    fs::path fHome;
    std::vector<std::pair<const char*, std::optional<std::string>>> fSaved;
};

}  // namespace

TEST_F(ZqFoldersTest, UserFoldersFollowXdg)
{
    EXPECT_EQ(PathOf(kZqFolder_UserPreferences, false), "");   // missing, not asked to create
    EXPECT_EQ(PathOf(kZqFolder_UserPreferences, true), Home(".config/Zq/"));
    EXPECT_TRUE(fs::is_directory(Home(".config/Zq")));
    ::setenv("XDG_CACHE_HOME", Home("cache").c_str(), 1);
    EXPECT_EQ(PathOf(kZqFolder_ClientRoot, true), Home("cache/Zq/"));
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(PathOf(kZqFolder_ApplicationSupportProduct, true), Home(".local/share/Zq/"));
    EXPECT_EQ(PathOf(kZqFolder_RemoteFavorites, true), Home(".config/Zq/Favorites v17/Remote/"));
    ::unsetenv("HOME");
    EXPECT_EQ(PathOf(kZqFolder_LocalFavorites, true), "");
}

TEST_F(ZqFoldersTest, KindsWithoutADatabase)
{
    VString executable;
    VProcess::Get()->GetExecutableFolderPath().GetPath(executable, FPS_POSIX);
    EXPECT_EQ(PathOf(kZqFolder_Database, false), executable.ToUTF8());
    for (sLONG kind : std::initializer_list<sLONG>{kZqFolder_Data, kZqFolder_Structure, kZqFolder_Logs, kZqFolder_DatabaseUserPreferences, 15, 26,
                       53, -1})
        EXPECT_EQ(PathOf(kind, true), "") << kind;
    struct Cache {
        sLONG kind, cache;
    };
    for (Cache c : {Cache{20, 21}, Cache{21, 21}, Cache{23, 23}, Cache{30, 31}, Cache{33, 33}, Cache{40, 41}, Cache{2, -1}})
        EXPECT_EQ(GetCacheFolderKind(c.kind), c.cache) << c.kind;
}

TEST_F(ZqFoldersTest, DatabaseFolders)
{
    fs::create_directories(fHome / "base");
    FakeDatabase host(fHome / "base" / "Host.ZqB", "Host");
    FakeDatabase component(fHome / "base" / "Comp.ZqB", "Comp");
    component.fHost = &host;
    EXPECT_EQ(PathOf(kZqFolder_Database, false, &host), Home("base/"));
    EXPECT_EQ(PathOf(kZqFolder_DatabaseResources, false, &host), "");
    EXPECT_EQ(PathOf(kZqFolder_DatabaseResourcesCache, true, &host), Home("base/Resources/Cache/"));
    EXPECT_EQ(PathOf(kZqFolder_Logs, true, &host), Home("base/Logs/"));
    EXPECT_EQ(PathOf(kZqFolder_DatabaseUserPreferences, true, &component), Home(".config/Zq/Host/Comp/"));
    EXPECT_EQ(PathOf(kZqFolder_DatabaseUserPreferences, true, &host), Home(".config/Zq/Host/"));
    EXPECT_EQ(PathOf(kZqFolder_WindowGeometry, true, &component), Home(".config/Zq/Zq Window Bounds v17/Comp/"));
    // The database's own graph templates win only when they exist.
    EXPECT_EQ(PathOf(kZqFolder_GraphTemplates, false, &host), "");
    fs::create_directories(fHome / "base" / "Resources" / "GraphTemplates");
    EXPECT_EQ(PathOf(kZqFolder_GraphTemplates, false, &host), Home("base/Resources/GraphTemplates/"));
    // Selector 3 answers only for a remote host; otherwise the path stays as it was.
    VString path("unchanged");
    GetZqFolderPathFromLanguageSelector(&host, path, 3, false);
    EXPECT_EQ(path.ToUTF8(), "unchanged");
    component.fRemote = true;
    GetZqFolderPathFromLanguageSelector(&component, path, 3, false);
    EXPECT_NE(path.ToUTF8(), "unchanged");
    EXPECT_EQ(PathOf(kZqFolder_ApplicationPlugins, true, &component), Home("base/Zq/Plugins/"));
}

TEST_F(ZqFoldersTest, ClientFolderNamesStayInsideTheRoot)
{
    struct Case {
        const char* database;
        const char* server;
        const char* cache;
        const char* expected;   // below the client root; null: refused
    };
    const Case cases[] = {
        {"db", "192.168.0.1:19813", "", "db_192_168_0_1_19813"},
        {"../x", "host", "", ".._x_host"},
        {"db", "h", "../x", ".._x"},
        {"db", "h", "a/b\\c", "a_b_c"},
        {"db", "h", "..", nullptr},
        {"..", "", "", ".._"},
    };
    std::string root = Home(".cache/Zq/");
    for (const Case& c : cases) {
        VRefPtr<VFolder> folder(CreateClientVFolder(VString(c.database), VString(c.server), VString(c.cache)),
                                VRefPtr<VFolder>::AdoptTag{});
        if (c.expected == nullptr) {
            EXPECT_FALSE(folder) << c.cache;
            continue;
        }
        ASSERT_TRUE(folder) << c.database << " " << c.cache;
        VString path;
        folder->GetPath(path, FPS_POSIX);
        EXPECT_EQ(path.ToUTF8(), root + c.expected + "/") << c.database << " " << c.cache;
        EXPECT_FALSE(folder->Exists());
    }
}
