// Database parameters by selector: live web settings and their keys, per-table options of a
// process, the engine's cache, log counts, values that cannot be stored, and a remote client's
// selectors through request 71 to a loopback server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dbbinding/interface/VZqDatabaseWithoutEngine.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/VZqUserLocks.h"
#include "app/database/ZqDBParam.h"
#include "app/database/ZqStructureFiles.h"
#include "app/database/tests/OneTableDatabase.h"
#include "app/prefs/keys/SettingsCPUKeys.h"
#include "app/prefs/keys/SettingsDatabaseMiscKeys.h"
#include "app/processes/VZqScheduler.h"
#include "app/files/ZqDatabasePaths.h"
#include "app/prefs/keys/SettingsServerKeys.h"
#include "app/prefs/keys/SettingsWebKeys.h"
#include "app/prefs/keys/SettingsWebOnRemoteKeys.h"
#include "compiler/VDebugLogger.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "network/ZqNetworkLayer.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqTable.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/intl/VTextConverters.h"
#include "platform/markon/prefs/VPreferences.h"
#include "platform/netvo/tls/SslFramework.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"
#include "web/VWebSettings.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

// A writer as the program's settings writer behaves: it holds a settings level only with the
// database settings lock, and counts what it stored.
class LockedWriter : public IZqSettingsWriter {
public:
    LockedWriter(VPreferences* inSettings, int& ioStored)
        : fLock(VZqUserLockManager::GetDefault()->AcquireDatabaseSettings(0, nullptr, nullptr)), fStored(ioStored)
    {
        if (fLock != nullptr)
            fSettings = inSettings;
    }
    ~LockedWriter() override
    {
        if (fSettings != nullptr)
            ++fStored;
        VZqUserLockManager::Release(fLock);
    }
    VPreferences* GetSettings() const override { return fSettings; }

private:
    VZqUserLock* fLock;
    VPreferences* fSettings = nullptr;
    int& fStored;
};

// A database that says it is a remote client; it has no tables.
class RemoteDatabase : public VZqDatabaseWithoutEngine {
public:
    bool AreMultiLevelTransactionsAllowed() const override { return true; }
    bool IsRemote() const override { return true; }
};

// Records the bodies it forwards to the server.
class RecordingConnection : public IZqServerConnection {
public:
    explicit RecordingConnection(IZqServerConnection& inServer) : fServer(inServer) {}
    bool PeerHasOtherByteOrder() const override { return fServer.PeerHasOtherByteOrder(); }
    VError Send(int16_t inNumber, const void* inBody, VSize inSize, VPtrStream& outReply) override
    {
        fNumbers.push_back(inNumber);
        fLastBody.assign(static_cast<const char*>(inBody), inSize);
        return fServer.Send(inNumber, inBody, inSize, outReply);
    }
    IZqServerConnection& fServer;
    std::vector<int16_t> fNumbers;
    std::string fLastBody;
};

class DBParamTest : public testing::Test {
protected:
    void SetUp() override
    {
        fSettings = VPreferences::Create();
        SetZqDBParamSettingsAccess(
            {[this](VZqDatabase*) { return fSettings; },
             [this](VZqDatabase*) { return std::make_unique<LockedWriter>(fSettings, fStored); }});
        fDatabase = VZqDatabase_application::CreateWithoutStructure();
    }
    void TearDown() override
    {
        SetZqDBParamSettingsAccess({});
        ReleaseRefCountable(&fDatabase);
        ReleaseRefCountable(&fSettings);
        VWebServer::Get().GetSettings().SetListeningPortNumber(VWebSettings::kDefaultPort, false);
        VWebServer::Get().GetSettings().SetDefaultCharSet(VTC_UTF_8);
    }

    sLONG Get(sLONG inSelector, bool* outInvalid = nullptr, VString* ioText = nullptr, sWORD inTable = 1)
    {
        return GetSetDBParam(inTable, inSelector, false, 0, outInvalid, ioText, fDatabase, nullptr);
    }
    sLONG Set(sLONG inSelector, sLONG inValue, bool* outInvalid = nullptr, VString* ioText = nullptr,
              sWORD inTable = 1)
    {
        return GetSetDBParam(inTable, inSelector, true, inValue, outInvalid, ioText, fDatabase, nullptr);
    }

    VPreferences* fSettings = nullptr;
    int fStored = 0;
    VZqDatabase* fDatabase = nullptr;
};

TEST_F(DBParamTest, WebPortGoesLiveAndIsWrittenOnlyWhenItChanges)
{
    VWebSettings& web = VWebServer::Get().GetSettings();
    EXPECT_EQ(Get(15), 80);
    bool invalid = true;
    EXPECT_EQ(Set(15, 0, &invalid), 80);   // 0 means 80: nothing changes
    EXPECT_FALSE(invalid);
    EXPECT_EQ(fStored, 0);
    EXPECT_FALSE(fSettings->HasAttribute(SettingsWeb::port_number, true));

    EXPECT_EQ(Set(15, 8080, &invalid), 80);
    EXPECT_FALSE(invalid);
    EXPECT_EQ(web.GetListeningPortNumber(false), 8080);
    EXPECT_EQ(fSettings->GetValue(SettingsWeb::port_number), 8080);
    EXPECT_EQ(fStored, 1);
    EXPECT_EQ(Get(15), 8080);
}

TEST_F(DBParamTest, DefaultCharacterSetByNameOrNumber)
{
    VString text("ISO-8859-1");
    bool invalid = false;
    const sLONG utf8 = VTextConverters::Get().GetMIBEnumFromCharSet(VTC_UTF_8);
    EXPECT_EQ(Set(17, 0, &invalid, &text), utf8);
    VString name;
    const sLONG latin1 = Get(17, nullptr, &name);
    EXPECT_EQ(latin1, 4);
    EXPECT_EQ(fSettings->GetValue(SettingsWeb::CharSet::standard_set).ToUTF8(), name.ToUTF8());
    EXPECT_FALSE(fSettings->HasAttribute(SettingsWebOnRemote::CharSet::standard_set, true));

    // Selector 24 takes the number only, and stores the name under the remote server's key.
    VString ignored("ISO-8859-1");
    EXPECT_EQ(Set(24, utf8, &invalid, &ignored), 4);
    EXPECT_EQ(Get(24), utf8);
    EXPECT_EQ(fSettings->GetValue(SettingsWebOnRemote::CharSet::standard_set).ToUTF8(), "UTF-8");

    VString unknown("no-such-set");
    EXPECT_EQ(Set(17, 0, &invalid, &unknown), utf8);
    EXPECT_EQ(Get(17), utf8);
}

TEST_F(DBParamTest, RefusedSelectorsAndValuesThatCannotBeStored)
{
    for (sLONG selector : {0, 32, 38, 70, 73, 77, 93, 106, 108, 111, 5000}) {
        bool invalid = false;
        EXPECT_EQ(Get(selector, &invalid), 0) << selector;
        EXPECT_TRUE(invalid) << selector;
    }
    for (sLONG selector : {1, 8, 23, 67, 96}) {
        bool invalid = true;
        EXPECT_EQ(Set(selector, 5, &invalid), 0) << selector;
        EXPECT_FALSE(invalid) << selector;
    }
    EXPECT_EQ(Get(33), 1);
    EXPECT_EQ(Get(100), 1);   // the dot syntax, on by default
    fSettings->SetValue(SettingsDatabaseMisc::accept_dot_syntax, false);
    EXPECT_EQ(Set(100, 1), 0);   // read only
    EXPECT_EQ(Get(100), 0);

    // Another user holds the settings lock: the set cannot be stored and says so.
    VZqUserLock* other = VZqUserLockManager::GetDefault()->AcquireDatabaseSettings(0, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    std::thread elsewhere([&] {   // a lock of this process is its own: ask from another one
        bool invalid = false;
        EXPECT_EQ(GetSetDBParam(1, 35, true, 20000, &invalid, nullptr, fDatabase, nullptr), 19813);
        EXPECT_TRUE(invalid);
    });
    elsewhere.join();
    VZqUserLockManager::Release(other);
    EXPECT_EQ(Get(35), 19813);
    bool invalid = true;
    EXPECT_EQ(Set(35, 20000, &invalid), 19813);
    EXPECT_FALSE(invalid);
    EXPECT_EQ(Get(35), 20000);
}

TEST_F(DBParamTest, CacheSizeAndLogCounts)
{
    CDBZqManager* engine = CDBZqManager::RetainManager(nullptr);
    ASSERT_NE(engine, nullptr);
    const VSize before = engine->GetCacheSize();
    ASSERT_EQ(engine->SetCacheSize(VSize(3) * 1024 * 1024 * 1024, false, nullptr), VE_OK);
    EXPECT_EQ(Get(9), -3072);
    ASSERT_EQ(engine->SetCacheSize(VSize(100) * 1024 * 1024, false, nullptr), VE_OK);
    EXPECT_EQ(Get(9), 100 * 1024 * 1024);
    engine->SetCacheSize(before, false, nullptr);
    engine->Release();

    // The engine's minimum to free and flush interval.
    const sLONG freeBefore = Get(66);
    EXPECT_EQ(Set(66, 4096), freeBefore);
    EXPECT_EQ(Get(66), 4096);
    Set(66, freeBefore);
    const sLONG flushBefore = Get(95);
    EXPECT_EQ(Set(95, 30), flushBefore);
    EXPECT_EQ(Set(95, 0), 30);   // below 1 second: ignored
    EXPECT_EQ(Get(95), 30);
    Set(95, flushBefore > 0 ? flushBefore : 1);

    // Times in JSON as milliseconds, per database.
    EXPECT_EQ(Set(109, 1), 0);
    EXPECT_TRUE(fDatabase->TimesInMilliseconds());
    EXPECT_EQ(Set(109, 2), 1);   // only 1 turns it on
    EXPECT_FALSE(fDatabase->TimesInMilliseconds());

    VWebSettings& web = VWebServer::Get().GetSettings();
    Set(90, 5);
    EXPECT_EQ(GetZqDefaultLogFilesToKeep(), 5);
    EXPECT_EQ(web.GetLogMaxNumberToKeep(), 5);
    EXPECT_EQ(Set(90, -1), 5);
    EXPECT_EQ(GetZqDefaultLogFilesToKeep(), 0);
    EXPECT_EQ(web.GetLogMaxNumberToKeep(), 5);   // the logs are left alone
}

TEST_F(DBParamTest, TableOptionsOfTheProcess)
{
    const fs::path folder = fs::temp_directory_path() / ("zq_dbparam_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    VZqDatabase_application* database = CreateAndOpenOneTableDatabase(folder / "B.zqs");
    ASSERT_NE(database, nullptr);

    bool invalid = false;
    EXPECT_EQ(GetSetDBParam(1, 46, false, 0, &invalid, nullptr, database, nullptr), 0);
    EXPECT_EQ(GetSetDBParam(1, 46, true, 2, &invalid, nullptr, database, nullptr), 0);
    EXPECT_FALSE(invalid);
    EXPECT_EQ(GetSetDBParam(1, 46, true, 3, &invalid, nullptr, database, nullptr), 2);
    EXPECT_TRUE(invalid);
    EXPECT_EQ(GetSetDBParam(1, 46, false, 0, &invalid, nullptr, database, nullptr), 2);
    EXPECT_FALSE(invalid);
    EXPECT_EQ(GetSetDBParam(1, 47, false, 0, &invalid, nullptr, database, nullptr), 0);   // its own option
    EXPECT_EQ(GetSetDBParam(7, 46, false, 0, &invalid, nullptr, database, nullptr), -1);   // no such table
    std::thread other([&] {   // another process has its own options
        EXPECT_EQ(GetSetDBParam(1, 46, false, 0, nullptr, nullptr, database, nullptr), 0);
    });
    other.join();
    // A process that ends takes its options along.
    ForgetProcessDBParams(VTask::GetCurrentID());
    EXPECT_EQ(GetSetDBParam(1, 46, false, 0, &invalid, nullptr, database, nullptr), 0);
    // A database that closes takes the options kept for its tables along: the next one opened
    // starts without them.
    EXPECT_EQ(GetSetDBParam(1, 47, true, 1, &invalid, nullptr, database, nullptr), 0);
    database->Release();
    database = CreateAndOpenOneTableDatabase(folder / "later" / "B.zqs");
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(GetSetDBParam(1, 47, false, 0, &invalid, nullptr, database, nullptr), 0);
    database->Release();
    fs::remove_all(folder);
}

// The table's sequence counter in the engine: the set value is the last one handed out, so the
// next record created gets the value plus 1; it is kept in the data file, backwards too.
TEST_F(DBParamTest, TheSequenceNumberOfATableIsSetInTheDataFile)
{
    const fs::path folder = fs::temp_directory_path() / ("zq_dbparam_seq_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    VZqDatabase_application* database = CreateAndOpenOneTableDatabase(folder / "B.zqs");
    ASSERT_NE(database, nullptr);
    auto param = [&](sWORD inTable, bool inSet, sLONG inValue, bool* outInvalid) {
        return GetSetDBParam(inTable, 31, inSet, inValue, outInvalid, nullptr, database, nullptr);
    };
    auto newRecordSequence = [&]() -> sLONG8 {
        CDBZqTable* table = database->GetCritHandle(1)->RetainDBZqTable();
        VError err = VE_OK;
        CDBZqRecord* record = table->NewRecord(&err, nullptr);
        EXPECT_NE(record, nullptr);
        const sLONG8 sequence = record != nullptr ? record->GetSequenceNumber() : -1;
        if (record != nullptr) {
            EXPECT_EQ(record->Save(), VE_OK);
            record->Release();
        }
        table->Release();
        return sequence;
    };
    auto reopen = [&] {
        database->Release();
        VRefPtr<VFile> structure(new VFile(VString((folder / "B.zqs").string()), FPS_POSIX), false);
        VRefPtr<VFile> data(new VFile(VString((folder / "B.zqd").string()), FPS_POSIX), false);
        VError err = VE_OK;
        database = VZqDatabase_application::Open(*structure, data.Get(), &err);
        ASSERT_NE(database, nullptr);
    };

    bool invalid = true;
    EXPECT_EQ(param(1, false, 0, &invalid), 0);   // nothing handed out yet
    EXPECT_FALSE(invalid);
    EXPECT_EQ(param(1, true, 99, &invalid), 0);
    EXPECT_FALSE(invalid);
    EXPECT_EQ(param(1, false, 0, &invalid), 99);
    EXPECT_EQ(newRecordSequence(), 100);
    EXPECT_EQ(param(1, false, 0, &invalid), 100);

    // Refused: a negative value, a table the database does not have.
    struct Refused {
        sWORD table;
        sLONG value;
    } refused[] = {{1, -1}, {1, -500}, {7, 5}, {0, 5}};
    for (const Refused& r : refused) {
        invalid = false;
        EXPECT_EQ(param(r.table, true, r.value, &invalid), r.table == 1 ? 100 : 0) << r.table << " " << r.value;
        EXPECT_TRUE(invalid) << r.table << " " << r.value;
    }
    EXPECT_EQ(param(1, false, 0, &invalid), 100);

    reopen();
    EXPECT_EQ(param(1, false, 0, &invalid), 100);
    EXPECT_EQ(param(1, true, 10, &invalid), 100);   // back to a lower number
    EXPECT_FALSE(invalid);
    reopen();
    EXPECT_EQ(param(1, false, 0, &invalid), 10);
    EXPECT_EQ(newRecordSequence(), 11);
    database->Release();
    fs::remove_all(folder);
}

// The command debug log of the database's processes: started with options, kept while set again,
// stopped with 0; one started by another part of the program answers 1.
TEST_F(DBParamTest, TheCommandDebugLogStartsWithItsOptionsAndStops)
{
    const fs::path folder = fs::temp_directory_path() / ("zq_dbparam_log_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    VZqDatabase_application* database = CreateAndOpenOneTableDatabase(folder / "B.zqs");
    ASSERT_NE(database, nullptr);
    VDBLanguageRoot* root = database->GetLanguageRoot();
    ASSERT_NE(root, nullptr);
    auto param = [&](bool inSet, sLONG inValue) {
        return GetSetDBParam(1, 34, inSet, inValue, nullptr, nullptr, database, nullptr);
    };
    EXPECT_EQ(param(false, 0), 0);
    EXPECT_EQ(param(true, 5), 0);
    VDebugLogger* log = root->GetDebugLogger();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(param(false, 0), 5);
    EXPECT_EQ(param(true, 7), 5);
    EXPECT_EQ(root->GetDebugLogger(), log);   // the same log, new options
    EXPECT_EQ(param(true, 0), 7);
    EXPECT_EQ(root->GetDebugLogger(), nullptr);
    EXPECT_EQ(param(false, 0), 0);

    VRefPtr<VDebugLogger> own(new VDebugLogger, VRefPtr<VDebugLogger>::AdoptTag{});
    root->SetDebugLogger(own.Get());
    EXPECT_EQ(param(false, 0), 1);
    EXPECT_EQ(param(true, 0), 1);
    EXPECT_EQ(root->GetDebugLogger(), nullptr);
    // Without a database or context there is no log to reach.
    bool invalid = true;
    EXPECT_EQ(GetSetDBParam(1, 34, true, 3, &invalid, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(invalid);
    database->Release();
    fs::remove_all(folder);
}

// The server's database is this process's; the client is a remote database on a session.
class RemoteDBParamTest : public DBParamTest {
protected:
    void SetUp() override
    {
        DBParamTest::SetUp();
        fServer = std::make_unique<VZqDBParamServer>(fDatabase);
        fServer->Register(fDispatcher);
    }
    void TearDown() override
    {
        VZqRequest::SetProcessConnection(nullptr);
        fServer.reset();
        DBParamTest::TearDown();
    }
    static VZqServerSession Session(bool inAdministrator, bool inAuthenticated = true)
    {
        VZqServerSession session;
        session.fAuthenticated = inAuthenticated;
        session.fDatabaseID = "served";
        session.fUserName = inAdministrator ? "Administrator" : "clerk";
        session.fAdministrator = inAdministrator;
        return session;
    }

    VZqServerDispatcher fDispatcher{VString("served")};
    std::unique_ptr<VZqDBParamServer> fServer;
    RemoteDatabase fClient;
};

TEST_F(RemoteDBParamTest, ForwardedSelectorsAreRequest71)
{
    CDBZqManager* engine = CDBZqManager::RetainManager(nullptr);
    const VSize before = engine->GetCacheSize();
    engine->SetCacheSize(VSize(3) * 1024 * 1024 * 1024, false, nullptr);

    VZqLoopbackConnection admin(fDispatcher, Session(true));
    RecordingConnection recorder(admin);
    VZqRequest::SetProcessConnection(&recorder);
    bool invalid = false;
    EXPECT_EQ(GetSetDBParam(3, 9, false, 77, &invalid, nullptr, &fClient, nullptr), -3072);
    ASSERT_EQ(recorder.fNumbers, std::vector<int16_t>{71});
    // u8 set, s16 table, s32 selector, s32 value, in this machine's order.
    const char expected[] = {0, 3, 0, 9, 0, 0, 0, 77, 0, 0, 0};
    EXPECT_EQ(recorder.fLastBody, std::string(expected, sizeof(expected)));
    {
        // A peer of the other byte order gets swapped numbers, and its answer reads the same.
        VZqServerSession swapped = Session(true);
        swapped.fOtherByteOrder = true;
        VZqLoopbackConnection other(fDispatcher, swapped);
        RecordingConnection otherRecorder(other);
        VZqRequest::SetProcessConnection(&otherRecorder);
        EXPECT_EQ(GetSetDBParam(3, 9, false, 77, &invalid, nullptr, &fClient, nullptr), -3072);
        const char swappedBody[] = {0, 0, 3, 0, 0, 0, 9, 0, 0, 0, 77};
        EXPECT_EQ(otherRecorder.fLastBody, std::string(swappedBody, sizeof(swappedBody)));
        VZqRequest::SetProcessConnection(&recorder);
    }
    engine->SetCacheSize(before, false, nullptr);
    engine->Release();

    // Selectors the client runs itself send nothing: its own compression level and stack size.
    GetSetDBParam(1, 50, true, 6, &invalid, nullptr, &fClient, nullptr);
    EXPECT_EQ(VWebServer::Get().GetSettings().GetHTTPCompressionLevel(), 6);
    const sLONG stack = GetSetDBParam(1, 53, true, 1024 * 1024, &invalid, nullptr, &fClient, nullptr);
    EXPECT_EQ(VTaskMgr::GetDefaultStackSize(), VSize(1024 * 1024));
    // The client's own time-out key, and its network layer's time-out.
    EXPECT_EQ(GetSetDBParam(1, 14, true, 3, &invalid, nullptr, &fClient, nullptr), 1);
    EXPECT_EQ(fSettings->GetValue(SettingsServer::connections_timeout), 3);
    EXPECT_EQ(NC_GetTimeOutMilliseconds(), 3 * 60 * 1000);
    NC_SetTimeOut(kDefaultNetworkTimeOutSeconds);
    EXPECT_EQ(recorder.fNumbers.size(), 1u);
    VTaskMgr::SetDefaultStackSize(VSize(stack));

    // An administrator sets a server parameter.
    EXPECT_EQ(GetSetDBParam(1, 35, true, 20001, &invalid, nullptr, &fClient, nullptr), 19813);
    EXPECT_EQ(fSettings->GetValue(SettingsServer::publication_port), 20001);
}

TEST_F(RemoteDBParamTest, OnlyAdministratorsSetAndOnlySessionsOfTheDatabaseRead)
{
    VZqLoopbackConnection clerk(fDispatcher, Session(false));
    VZqRequest::SetProcessConnection(&clerk);
    StErrorContextInstaller silent(false);
    EXPECT_EQ(GetSetDBParam(1, 35, false, 0, nullptr, nullptr, &fClient, nullptr), 19813);   // reads are fine
    EXPECT_EQ(GetSetDBParam(1, 35, true, 1234, nullptr, nullptr, &fClient, nullptr), 0);
    EXPECT_EQ(fSettings->GetValue(SettingsServer::publication_port), 19813);
    EXPECT_EQ(fStored, 0);

    VZqLoopbackConnection anonymous(fDispatcher, Session(true, false));
    VZqRequest::SetProcessConnection(&anonymous);
    EXPECT_EQ(GetSetDBParam(1, 35, false, 0, nullptr, nullptr, &fClient, nullptr), 0);
    EXPECT_EQ(GetSetDBParam(1, 35, true, 1234, nullptr, nullptr, &fClient, nullptr), 0);
    EXPECT_EQ(fSettings->GetValue(SettingsServer::publication_port), 19813);
}

}  // namespace

namespace {

TEST_F(DBParamTest, TheTLSLibraryVersionTheLowestTLSVersionAndTheCipherList)
{
    bool invalid = true;
    VString text;
    EXPECT_EQ(Get(94, &invalid, &text), 0);
    EXPECT_FALSE(invalid);
    EXPECT_EQ(text.ToUTF8(), SslFramework::GetSSLVersion().ToUTF8());
    EXPECT_FALSE(text.IsEmpty());

    const sLONG before = Get(105, &invalid);
    EXPECT_EQ(before, SslFramework::GetMinTLSVersion());
    EXPECT_EQ(Set(105, SslFramework::kTLS1_2, &invalid), before);
    EXPECT_FALSE(invalid);
    EXPECT_EQ(Get(105), SslFramework::kTLS1_2);
    // A new context starts from it.
    void* context = SslFramework::NewContext(false);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(SslFramework::GetContextMinTLSVersion(context), SslFramework::kTLS1_2);
    SslFramework::FreeContext(context);
    // A version the library does not know is refused and changes nothing.
    EXPECT_EQ(Set(105, 9, &invalid), SslFramework::kTLS1_2);
    EXPECT_TRUE(invalid);
    EXPECT_EQ(Get(105), SslFramework::kTLS1_2);

    // The cipher list: the library's own until one is set; a list it refuses changes nothing.
    VString ciphers;
    Get(64, &invalid, &ciphers);
    EXPECT_EQ(ciphers.ToUTF8(), SslFramework::GetLibraryCipherList().ToUTF8());
    VString chosen("ECDHE-RSA-AES128-GCM-SHA256");
    Set(64, 0, &invalid, &chosen);
    EXPECT_FALSE(invalid);
    Get(64, &invalid, &ciphers);
    EXPECT_EQ(ciphers.ToUTF8(), "ECDHE-RSA-AES128-GCM-SHA256");
    VString wrong("NO-SUCH-CIPHER");
    Set(64, 0, &invalid, &wrong);
    EXPECT_TRUE(invalid);
    Set(64, 0, &invalid);   // without a text
    EXPECT_TRUE(invalid);
    Get(64, &invalid, &ciphers);
    EXPECT_EQ(ciphers.ToUTF8(), "ECDHE-RSA-AES128-GCM-SHA256");
    VString none;
    Set(64, 0, &invalid, &none);
    EXPECT_FALSE(invalid);
    Get(64, &invalid, &ciphers);
    EXPECT_EQ(ciphers.ToUTF8(), SslFramework::GetLibraryCipherList().ToUTF8());
    SslFramework::RestoreProgramStartDefaults();
}

TEST_F(DBParamTest, SchedulerSettingsByKind)
{
    EXPECT_EQ(Get(10), 8 << 8);   // the standard values (0, 0, 2048)
    VZqScheduler::CreateInstance();
    const sLONG packed = 5 | (4 << 8) | (2 << 16);   // first 5, third 4 x 256, second 2 x 256
    bool invalid = true;
    EXPECT_EQ(Set(10, packed, &invalid), 8 << 8);
    EXPECT_FALSE(invalid);
    EXPECT_EQ(Get(10), packed);
    EXPECT_EQ(fSettings->GetValue(SettingsCPU::for_mono), packed);
    int16_t first = 0, second = 0, third = 0;
    VZqScheduler::sInstance->GetSettings(first, second, third);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 512);
    EXPECT_EQ(third, 1024);

    // The server's setting is stored, the running scheduler left alone.
    EXPECT_EQ(Set(11, -1, &invalid), 8 << 8);
    EXPECT_EQ(fSettings->GetValue(SettingsCPU::for_server), -1);
    VZqScheduler::sInstance->GetSettings(first, second, third);
    EXPECT_EQ(first, 5);
    sWORD f = 0, s = 0, t = 0;
    LoadSchedulerValues(2, f, s, t, fSettings);
    EXPECT_EQ(f, 5);    // the preset "favour others"
    EXPECT_EQ(t, 256);
    LoadSchedulerValues(-1, f, s, t, fSettings);   // the current kind: stand-alone
    EXPECT_EQ(f, 5);
    EXPECT_EQ(t, 1024);
    SaveSchedulerValues(3, 1, 0, 512, fSettings);
    EXPECT_EQ(fSettings->GetValue(SettingsCPU::for_remote), 1 | (2 << 8));
    VZqScheduler::sInstance->Release();
    VZqScheduler::sInstance = nullptr;
}

}  // namespace

namespace {

TEST_F(DBParamTest, SettingsKeysAndLiveWebValues)
{
    VWebSettings& web = VWebServer::Get().GetSettings();
    struct Case {
        sLONG selector;
        sLONG value;
        sLONG expectedOld;    // what the set answers
        sLONG expectedRead;   // what a read answers afterwards
    } cases[] = {
        {6, 40000, 0, 32767},     // web pool minimum, bounded
        {7, -5, 10, 0},           // web pool maximum, bounded
        {19, 70000, 0, 32767},    // remote server's pool minimum, bounded
        {22, 8081, 80, 8081},     // remote server's port key
        {30, 3, 0, 3},            // remote server's log format key
        {35, 19814, 19813, 19814},
        {40, 8443, 443, 8443},
        {13, 5, 1, 5},            // connection time-out key
        {37, 1, 0, 1},            // object inversion key
    };
    for (const Case& c : cases) {
        bool invalid = true;
        EXPECT_EQ(Set(c.selector, c.value, &invalid), c.expectedOld) << c.selector;
        EXPECT_FALSE(invalid) << c.selector;
        EXPECT_EQ(Get(c.selector), c.expectedRead) << c.selector;
    }
    EXPECT_EQ(WEB_POOL_MIN.load(), 32767);
    EXPECT_EQ(WEB_POOL_MAX.load(), 0);

    EXPECT_EQ(NC_GetTimeOutMilliseconds(), 5 * 60 * 1000);   // the network layer follows, in minutes
    // A negative time-out is the calling process's own and stores nothing.
    EXPECT_EQ(Set(14, -30), 0);
    EXPECT_EQ(Get(14), 5);
    EXPECT_EQ(NC_GetTimeOutMilliseconds(), 5 * 60 * 1000);
    EXPECT_EQ(Set(13, 0), 5);   // no time-out in the key: the layer keeps at least a minute
    EXPECT_EQ(NC_GetTimeOutMilliseconds(), 60 * 1000);
    NC_SetTimeOut(kDefaultNetworkTimeOutSeconds);

    // Live values: the address as an IPv4 number, the log format and the HTTPS port.
    EXPECT_EQ(Set(16, 0x7F000001), 0);
    EXPECT_EQ(web.GetListeningIPAddress().ToUTF8(), "127.0.0.1");
    EXPECT_EQ(fSettings->GetValue(SettingsWeb::ip_address), 0x7F000001);
    EXPECT_EQ(Set(29, 2), 0);
    EXPECT_EQ(web.GetLogFormat(), 2);
    EXPECT_EQ(Set(39, 4443), 443);
    EXPECT_EQ(web.GetHTTPSPortNumber(), 4443);
    EXPECT_EQ(Set(18, 5), 100);   // the maximum of web processes is stored bounded, not made live
    EXPECT_EQ(fSettings->GetValue(SettingsWeb::Processes::max_concurrent), 10);
    web.SetListeningIPAddress(VString());
    web.SetLogFormat(0);
    web.SetHTTPSPortNumber(443);
}

}  // namespace
