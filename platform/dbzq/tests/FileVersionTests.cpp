// The version of the engine and of its files, and a data file one major version newer.
#include <sqlite3.h>

#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

namespace {

void SetFileMajorVersion(const std::string& inPath, int inMajor)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(inPath.c_str(), &db));
    const std::string sql = "UPDATE zq_meta SET value = " + std::to_string(inMajor) + " WHERE key = 'version'";
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
    sqlite3_close(db);
}

}  // namespace

class FileVersionTest : public EngineFixture {};

TEST_F(FileVersionTest, FilesCarryTheEngineVersionAndANewerDataFileOpensOnlyWhenAllowed)
{
    OpenFromXML("people.xml");
    uLONG major = 0, minor = 0;
    fManager->GetVersion(major, minor);
    EXPECT_GE(major, 1u);
    EXPECT_EQ(minor, 0u);
    const uLONG8 engine = uLONG8(major) << 32;
    VError err = VE_OK;
    EXPECT_EQ(fManager->GetFileVersion(FileRef(fFolder.File("test.zqs")), &err), engine);
    EXPECT_EQ(fManager->GetFileVersion(FileRef(fFolder.File("test.zqd")), &err), engine);
    EXPECT_EQ(fManager->GetFileVersion(FileRef(fFolder.File("missing.zqd")), &err), 0u);
    EXPECT_NE(err, VE_OK);

    fBase->CloseDataFile();
    for (int ahead : {1, 2}) {
        SCOPED_TRACE(ahead);
        SetFileMajorVersion(fFolder.File("test.zqd"), int(major) + ahead);
        EXPECT_EQ(fManager->GetFileVersion(FileRef(fFolder.File("test.zqd")), &err), uLONG8(major + ahead) << 32);
        EXPECT_EQ(VE_DBZQ_STRUCTURE_MISMATCH, fBase->OpenDataFile(FileRef(fFolder.File("test.zqd")), 0, false));
        const VError newer = fBase->OpenDataFile(FileRef(fFolder.File("test.zqd")), 0x800, false);
        EXPECT_EQ(newer, ahead == 1 ? VE_OK : VE_DBZQ_STRUCTURE_MISMATCH);
        fBase->CloseDataFile();
    }
}

}  // namespace dbzqtest
