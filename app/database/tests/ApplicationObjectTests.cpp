// The open database object: its name, what it was opened with, its client registration polling and
// its shared connection; an object that opened nothing is torn down all the same.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqStructureFiles.h"
#include "app/database/tests/OneTableDatabase.h"
#include "app/prefs/keys/SettingsServerKeys.h"
#include "dbbinding/security/VSecurityManager.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "network/VZqRequest.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/dbzq/CDBZqManager.h"
#include "dbbinding/contexts/VDBBaseContext.h"
#include "app/tasks/VZqTask.h"
#include "platform/markon/prefs/VPreferences.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/values/VTime.h"
#include "platform/netvo/tls/SslFramework.h"
#include "network/tests/CountingConnection.h"

namespace fs = std::filesystem;
using namespace qov;

namespace {

class ApplicationObject : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_appobject_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
    }
    void TearDown() override { fs::remove_all(fFolder); }

    VZqDatabase_application* OpenAt(const std::string& inStructure)
    {
        return CreateAndOpenOneTableDatabase(fFolder / inStructure);
    }

    fs::path fFolder;
};

}  // namespace

TEST_F(ApplicationObject, NamedAfterItsPackageOrItsStructureFile)
{
    struct Case {
        const char* structure;
        const char* name;
    } cases[] = {
        {"Invoices.zqbase/Other.zqs", "Invoices"},
        {"plain/Stock.zqs", "Stock"},
        {"x/.zqbase/Sales.zqs", "Sales"},   // the suffix alone is no package name
    };
    for (const Case& c : cases) {
        VZqDatabase_application* database = OpenAt(c.structure);
        ASSERT_NE(database, nullptr) << c.structure;
        VString name;
        database->GetName(name);
        EXPECT_EQ(name.ToUTF8(), c.name) << c.structure;
        database->Release();
    }
}

TEST_F(ApplicationObject, StartupParametersPollingAndTheSharedConnection)
{
    VZqDatabase_application* database = OpenAt("Base.zqbase/Base.zqs");
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->GetRegisterPolling(), 120);
    for (auto [asked, stored] : {std::pair<int32_t, int32_t>{30, 60}, {0, 60}, {-5, 60}, {61, 61}, {600, 600}}) {
        database->SetRegisterPolling(asked);
        EXPECT_EQ(database->GetRegisterPolling(), stored) << asked;
    }

    VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    database->SetStartupParameters(parameters.Get());
    EXPECT_EQ(database->GetStartupParameters(), parameters.Get());

    // A process holding the shared connection keeps it alive until it lets go.
    std::atomic<int> alive{0};
    database->SetSharedConnection(std::make_unique<CountingConnection>(&alive));
    IZqServerConnection* held = database->RetainSharedConnection();
    ASSERT_NE(held, nullptr);
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        database->CloseAndDeleteSharedConnection();
        closed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(closed);
    EXPECT_EQ(alive, 1);
    database->ReleaseSharedConnection(held);
    closer.join();
    EXPECT_EQ(alive, 0);

    // The object's connection goes with it.
    database->SetSharedConnection(std::make_unique<CountingConnection>(&alive));
    EXPECT_EQ(alive, 1);
    database->Release();
    EXPECT_EQ(alive, 0);
}

TEST_F(ApplicationObject, AnObjectThatOpenedNothingIsTornDown)
{
    VZqDatabase_application* database = VZqDatabase_application::CreateWithoutStructure();
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->GetStructureFile(), nullptr);
    EXPECT_EQ(database->GetStartupParameters(), nullptr);
    database->Release();   // no structure, no settings, no parameters, no connection: nothing to let go of
}

namespace {

// The server side of a test: the last request's number and body.
class RecordingServer : public IZqServerConnection {
public:
    VError Send(int16_t inNumber, const void* inBody, VSize inSize, VPtrStream&) override
    {
        fNumber = inNumber;
        fBody.assign(static_cast<const char*>(inBody), static_cast<const char*>(inBody) + inSize);
        return VE_OK;
    }
    int16_t fNumber = 0;
    std::vector<char> fBody;
};

}  // namespace

TEST_F(ApplicationObject, PublishingNameTheFilesPlaceAndTheTables)
{
    VZqDatabase_application* database = OpenAt("Sales.zqbase/Other.zqs");
    ASSERT_NE(database, nullptr);
    VString name;
    EXPECT_FALSE(database->GetPublishingName(name));
    EXPECT_EQ(name.ToUTF8(), "Sales");
    database->GetSettings()->SetValue(SettingsServer::publication_name, VString("Published"));
    EXPECT_TRUE(database->GetPublishingName(name));
    EXPECT_EQ(name.ToUTF8(), "Published");
    EXPECT_TRUE(database->StructureAndDataFilesHaveSameLocation());
    EXPECT_TRUE(database->HasAtLeastOneValidTableWithOneField());
    std::vector<int32_t> stamps;
    database->GetTablesStamps(stamps);
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0], database->GetCritHandle(1)->GetStructureStamp());
    database->Release();

    VZqDatabase_application* bare = VZqDatabase_application::CreateWithoutStructure();
    EXPECT_FALSE(bare->StructureAndDataFilesHaveSameLocation());   // no files, and local
    EXPECT_FALSE(bare->HasAtLeastOneValidTableWithOneField());
    std::vector<int32_t> bareStamps{7};
    bare->GetTablesStamps(bareStamps);
    EXPECT_TRUE(bareStamps.empty());
    bare->Release();
}

TEST_F(ApplicationObject, RestartAndCancelShutdownRequests)
{
    VZqDatabase_application* database = OpenAt("Base.zqbase/Base.zqs");
    ASSERT_NE(database, nullptr);
    RecordingServer server;
    VZqRequest::SetProcessConnection(&server);
    EXPECT_EQ(database->SendRestartServerRequest(nullptr, true), MAKE_VERROR(FourCC("qov "), 3));
    EXPECT_EQ(server.fNumber, 0);   // nothing sent

    const VUUID user(true);
    database->SetServerUserUUID(user);
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    bag->SetLong("delay", 5);
    EXPECT_EQ(database->SendRestartServerRequest(bag.Get(), true), VE_OK);
    EXPECT_EQ(server.fNumber, 91);
    VPtrStream body(server.fBody.data(), VSize(server.fBody.size()));
    body.OpenReading();
    VRefPtr<VValueBag> sent(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    ASSERT_EQ(sent->ReadFromStream(&body), VE_OK);
    body.CloseReading();
    VUUID last;
    ASSERT_TRUE(sent->GetVUUID("last_user_uuid", last));
    VString lastText, userText;
    last.GetString(lastText);
    user.GetString(userText);
    EXPECT_EQ(lastText.ToUTF8(), userText.ToUTF8());
    sLONG delay = 0;
    EXPECT_TRUE(sent->GetLong("delay", delay));
    EXPECT_EQ(delay, 5);

    EXPECT_EQ(database->SendCancelShutdownServerRequest(true), VE_OK);
    EXPECT_EQ(server.fNumber, 94);
    EXPECT_EQ(server.fBody, std::vector<char>{1});
    VZqRequest::SetProcessConnection(nullptr);
    database->Release();
}

TEST_F(ApplicationObject, ARemoteDatabaseFlushesOnItsServerUntilTheConnectionFails)
{
    VZqDatabase_application* database = OpenAt("Base.zqbase/Base.zqs");
    ASSERT_NE(database, nullptr);
    RecordingServer server;
    VZqRequest::SetProcessConnection(&server);
    database->FlushData(true, false, kFlushReason_Default);
    EXPECT_EQ(server.fNumber, 0);   // a local database flushes its own base

    database->SetRemote(true);
    for (bool structure : {false, true}) {
        server.fNumber = 0;
        server.fBody = {'x'};
        if (structure)
            database->FlushStructure(true);
        else
            database->FlushData(true, true, kFlushReason_2);
        EXPECT_EQ(server.fNumber, 72) << structure;
        EXPECT_TRUE(server.fBody.empty()) << structure;   // the arguments are not sent
    }
    VZqRequest::SetConnectionFailedFatally(true);
    server.fNumber = 0;
    database->FlushData(true, false, kFlushReason_Default);
    database->FlushStructure(false);
    EXPECT_EQ(server.fNumber, 0);
    VZqRequest::SetConnectionFailedFatally(false);
    VZqRequest::SetProcessConnection(nullptr);
    database->SetRemote(false);
    database->Release();
}

TEST_F(ApplicationObject, ClientCachesAreDescribedAsTheirKindAsks)
{
    VZqDatabase_application* database = OpenAt("Base.zqbase/Base.zqs");
    ASSERT_NE(database, nullptr);
    auto description = [&](KindZqFolder kind) {
        VRefPtr<VFolder> folder(RetainZqFolder(kind, false, database), VRefPtr<VFolder>::AdoptTag{});
        return folder ? fs::path(folder->GetPath().GetPath(FPS_POSIX).ToUTF8()) / "Cache.xml" : fs::path();
    };
    // Kinds without a client cache build nothing.
    for (KindZqFolder kind : {kZqFolder_DatabasePlugins, kZqFolder_DatabaseExtras, KindZqFolder(26)}) {
        EXPECT_TRUE(database->CheckCacheFolder(kind)) << kind;
        EXPECT_TRUE(description(kind).empty() || !fs::exists(description(kind))) << kind;
    }
    // Kind 21 is described once per opening.
    ASSERT_TRUE(database->CheckCacheFolder(kZqFolder_DatabasePluginsCache));
    const fs::path plugins = description(kZqFolder_DatabasePluginsCache);
    ASSERT_TRUE(fs::exists(plugins));
    fs::remove(plugins);
    EXPECT_TRUE(database->CheckCacheFolder(kZqFolder_DatabasePluginsCache));
    EXPECT_FALSE(fs::exists(plugins));
    // Kind 25 at every call, and 41 when no other process describes it.
    for (KindZqFolder kind : {kZqFolder_DatabaseExtrasCache, kZqFolder_DatabaseResourcesCache}) {
        ASSERT_TRUE(database->CheckCacheFolder(kind)) << kind;
        fs::remove(description(kind));
        EXPECT_TRUE(database->CheckCacheFolder(kind)) << kind;
        EXPECT_TRUE(fs::exists(description(kind))) << kind;
    }
    database->Release();
}

TEST_F(ApplicationObject, ClosingTheDatabasePutsTheTLSDefaultsOfProgramStartBack)
{
    const sLONG startMin = SslFramework::GetMinTLSVersion();
    VZqDatabase_application* database = OpenAt("Base.zqbase/Base.zqs");
    ASSERT_NE(database, nullptr);
    // What a database may have set while it was open.
    ASSERT_EQ(SslFramework::SetDefaultCipherList("HIGH"), VE_OK);
    ASSERT_EQ(SslFramework::SetMinTLSVersion(startMin == SslFramework::kTLS1_3 ? SslFramework::kTLS1_0 : SslFramework::kTLS1_3), VE_OK);
    database->Release();
    EXPECT_EQ(SslFramework::GetMinTLSVersion(), startMin);
    EXPECT_TRUE(SslFramework::GetDefaultCipherList().IsEmpty());
    EXPECT_EQ(SslFramework::CountExtraCerts(), 0);
}

TEST_F(ApplicationObject, ClientIdentityRightsAndBusyProcessOne)
{
    VZqDatabase_application* database = OpenAt("Base.zqbase/Base.zqs");
    VZqDatabase_application* other = VZqDatabase_application::CreateWithoutStructure();
    ASSERT_NE(database, nullptr);
    EXPECT_FALSE(database->GetClientUUID().IsNullUUID());
    VString mine, theirs;
    database->GetClientUUID().GetString(mine);
    other->GetClientUUID().GetString(theirs);
    EXPECT_NE(mine.ToUTF8(), theirs.ToUTF8());
    EXPECT_EQ(uint32_t(database->GetServerVersion()), 0xF0011705u);   // no server: this program's
    VTime opened;
    VDuration since(5);
    database->GetOpeningTime(opened, &since);
    EXPECT_EQ(since.ConvertToMilliseconds(), 0);   // not opened by the opening sequence

    // Nested busy periods of process 1.
    database->SetProcessOneIsBusy(true);
    database->SetProcessOneIsBusy(true);
    database->SetProcessOneIsBusy(false);
    EXPECT_TRUE(database->IsProcessOneBusy());
    database->SetProcessOneIsBusy(false);
    EXPECT_FALSE(database->IsProcessOneBusy());

    // The server's rights count for a remote database only; a local one asks its users and
    // groups (by default everybody has both rights).
    ASSERT_NE(database->GetSecurityManager(), nullptr);
    EXPECT_TRUE(database->HasWriteRights());
    database->GetSecurityManager()->SetGranterGroup(12000, VSecurityManager::NOBODY);
    database->GetSecurityManager()->SetGranterGroup(13000, VSecurityManager::NOBODY);
    database->InitRemoteWriteRights(true);
    database->InitRemoteViewRights(true);
    EXPECT_FALSE(database->HasWriteRights());
    EXPECT_FALSE(database->HasViewRights());
    database->SetRemote(true);
    database->InitRemoteWriteRights(true);
    EXPECT_TRUE(database->HasWriteRights());
    EXPECT_FALSE(database->HasViewRights());
    database->SetRemote(false);

    // The international settings: the engine base's when it has them, else the current task's.
    VIntlMgr* intl = database->RetainIntlManager();
    ASSERT_NE(intl, nullptr);
    EXPECT_EQ(intl, database->GetDBZqBase()->GetIntlMgr() != nullptr ? database->GetDBZqBase()->GetIntlMgr()
                                                                    : VIntlMgr::GetCurrent());
    intl->Release();
    intl = other->RetainIntlManager();   // no engine base
    EXPECT_EQ(intl, VIntlMgr::GetCurrent());
    ReleaseRefCountable(&intl);
    other->Release();
    database->Release();
}

TEST_F(ApplicationObject, ABaseContextOverTheEngineContextOfAnID)
{
    VZqDatabase_application* database = OpenAt("Base.zqbase/Base.zqs");
    ASSERT_NE(database, nullptr);
    VZqTask* process = new VZqTask(VTask::GetCurrent(), 5, VString("Shared"));
    const VUUID id(true);
    VDBBaseContext* base = database->CreateBaseContext(process, id, false);
    ASSERT_NE(base, nullptr);
    CDBZqContext* engine = process->GetDBZqContext();
    ASSERT_NE(engine, nullptr);
    VUUID engineID;
    engine->GetID(engineID);
    VString asked, got;
    id.GetString(asked);
    engineID.GetString(got);
    EXPECT_EQ(got.ToUTF8(), asked.ToUTF8());
    EXPECT_TRUE(engine->IsLocalOnly());   // not shared with the server
    // A process that has its engine context keeps it.
    VDBBaseContext* second = database->CreateBaseContext(process, VUUID(true), true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(process->GetDBZqContext(), engine);
    second->Release();
    base->Release();
    process->Release();
    database->Release();
}
