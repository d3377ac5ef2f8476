// The current resource file a new cooperative process starts with.
#include <gtest/gtest.h>

#include "app/database/VZqDataFileHost.h"
#include "app/database/VZqDatabase_application.h"
#include "app/startup/ZqProcessRuntime.h"
#include "app/tasks/VZqTask.h"

TEST(StartingResourceFile, NoneWhenAskedElseTheDatabasesChainElseTheApplications)
{
    const ResFileRefNum saved = GetZqApplicationResFile();
    SetZqApplicationResFile(7);
    ASSERT_EQ(VZqDatabase::GetApplicationDatabase(), nullptr);
    EXPECT_EQ(GetStartingResourceFile(0), 7);
    EXPECT_EQ(GetStartingResourceFile(kZqTaskNoResourceFile), -1);
    EXPECT_EQ(GetStartingResourceFile(kZqTaskNoResourceFile | kZqTaskPreemptive), 7);   // not for a thread

    // With a database open, the last file of its chain; a database without files gives none.
    VZqDatabase_application* database = VZqDatabase_application::CreateWithoutStructure();
    VZqDatabase_application::SetApplicationDatabase(database);
    EXPECT_EQ(GetStartingResourceFile(0), -1);
    VZqDatabase_application::SetApplicationDatabase(nullptr);
    database->Release();
    SetZqApplicationResFile(saved);
}
