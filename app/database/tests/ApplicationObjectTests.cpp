// The open database object: its name, what it was opened with, its client registration polling and
// its shared connection; an object that opened nothing is torn down all the same.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqStructureFiles.h"
#include "app/database/tests/OneTableDatabase.h"
#include "platform/fundo/files/VFile.h"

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

class CountingConnection : public IZqServerConnection {
public:
    explicit CountingConnection(std::atomic<int>* ioAlive) : fAlive(ioAlive) { ++*fAlive; }
    ~CountingConnection() override { --*fAlive; }
    VError Send(int16_t, const void*, VSize, VPtrStream&) override { return VE_OK; }
    std::atomic<int>* fAlive;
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
