// The database method list of an open database: looked up, repaired and deleted under the list's
// design lock, and written back as the 'DBPR' resource.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/VZqUserLocks.h"
#include "app/database/ZqDatabaseMethodList.h"
#include "app/database/tests/OneTableDatabase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResManager.h"

namespace fs = std::filesystem;
using namespace qov;

namespace {

class DatabaseMethodList : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_dbmethods_" + std::to_string(::getpid()));
        fs::remove_all(fFolder);
        fDatabase = CreateAndOpenOneTableDatabase(fFolder / "B.zqs");
        ASSERT_NE(fDatabase, nullptr);
    }
    void TearDown() override
    {
        if (fDatabase != nullptr)
            fDatabase->Release();
        fs::remove_all(fFolder);
    }
    // The ids the structure's 'DBPR' resource holds; none when it is missing.
    std::vector<int32_t> StoredList() const
    {
        std::vector<int32_t> ids;
        EXPECT_TRUE(ReadDatabaseMethodList(*fDatabase->GetMethods()->GetResourceManager()->GetDBRes(), ids));
        return ids;
    }

    fs::path fFolder;
    VZqDatabase_application* fDatabase = nullptr;
};

}  // namespace

TEST_F(DatabaseMethodList, CreateAnswersTheIdTheListHolds)
{
    const std::vector<int32_t> before = StoredList();
    EXPECT_EQ(CreateDatabaseMethod(*fDatabase, 0, nullptr, nullptr), 0);
    EXPECT_EQ(CreateDatabaseMethod(*fDatabase, 17, nullptr, nullptr), 0);
    // An empty slot: no method is made and the list is not written.
    ASSERT_EQ(fDatabase->GetDatabaseMethodID(5), 0);
    EXPECT_EQ(CreateDatabaseMethod(*fDatabase, 5, nullptr, nullptr), 0);
    EXPECT_EQ(StoredList(), before);

    // A repair stores the id (the list grows to its slot) and a creation then answers it.
    EXPECT_TRUE(RepairDatabaseMethodID(*fDatabase, 5, 4242));
    std::vector<int32_t> stored = StoredList();
    ASSERT_GE(stored.size(), 5u);
    EXPECT_EQ(stored[4], 4242);
    EXPECT_EQ(CreateDatabaseMethod(*fDatabase, 5, nullptr, nullptr), 4242);
    EXPECT_FALSE(RepairDatabaseMethodID(*fDatabase, 0, 1));
    EXPECT_FALSE(RepairDatabaseMethodID(*fDatabase, 17, 1));
}

TEST_F(DatabaseMethodList, ARepairIsRefusedWhileADesignUserHoldsTheList)
{
    VZqUserLock* designer = fDatabase->GetUserLockManager()->AcquireDatabaseMethodList(nullptr, 0, nullptr);
    ASSERT_NE(designer, nullptr);
    const std::vector<int32_t> before = StoredList();
    EXPECT_FALSE(RepairDatabaseMethodID(*fDatabase, 3, 77));   // the designer's list is not overwritten
    EXPECT_EQ(StoredList(), before);
    VZqUserLockManager::Release(designer);
    EXPECT_TRUE(RepairDatabaseMethodID(*fDatabase, 3, 77));
    EXPECT_EQ(fDatabase->GetDatabaseMethodID(3), 77);
}

TEST_F(DatabaseMethodList, DeleteReportsTheIdFound)
{
    int32_t id = -1;
    EXPECT_FALSE(DeleteDatabaseMethod(*fDatabase, 0, &id));
    EXPECT_EQ(id, 0);
    ASSERT_EQ(fDatabase->GetDatabaseMethodID(9), 0);
    id = -1;
    EXPECT_FALSE(DeleteDatabaseMethod(*fDatabase, 9, &id));   // no method there
    EXPECT_EQ(id, 0);

    // A method whose tokens were never stored is deleted from the list.
    ASSERT_TRUE(RepairDatabaseMethodID(*fDatabase, 9, 555));
    EXPECT_TRUE(DeleteDatabaseMethod(*fDatabase, 9, &id));
    EXPECT_EQ(id, 555);
    EXPECT_EQ(fDatabase->GetDatabaseMethodID(9), 0);
    EXPECT_EQ(StoredList()[8], 0);
}
