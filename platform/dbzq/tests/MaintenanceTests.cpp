// Maintenance: checks of a raw data file against damage made on purpose, and compaction checked against its source.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/dbzq/maintenance/CDBZqRawDataFile.h"
#include "platform/dbzq/maintenance/IDBZq_DataToolsIntf.h"
#include "platform/dbzq/tests/DataToolsFeedback.h"
#include "platform/dbzq/tests/EngineDump.h"
#include "platform/dbzq/tests/StructureBaseSupport.h"

namespace dbzqtest {

namespace {

std::string MaintenanceReadFile(const std::string& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Collations standing in for the engine's: code-unit order (the engine's order for the lowercase
// ASCII names used here), or its reverse to write an index in the wrong order.
int MaintenanceCompareUnits(void* inReverse, int inLen1, const void* inText1, int inLen2, const void* inText2)
{
    const auto* a = static_cast<const char16_t*>(inText1);
    const auto* b = static_cast<const char16_t*>(inText2);
    int n1 = inLen1 / 2, n2 = inLen2 / 2, result = 0;
    for (int i = 0; i < std::min(n1, n2) && result == 0; ++i)
        result = a[i] < b[i] ? -1 : (a[i] > b[i] ? 1 : 0);
    if (result == 0)
        result = n1 < n2 ? -1 : (n1 > n2 ? 1 : 0);
    return inReverse ? -result : result;
}

// Runs SQL on an engine file behind the engine's back.
void MaintenanceTamper(const std::string& inPath, const std::string& inSQL, bool inReverseCollation = false)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(inPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr));
    void* reverse = inReverseCollation ? reinterpret_cast<void*>(1) : nullptr;
    sqlite3_create_collation(db, "zq", SQLITE_UTF16, reverse, MaintenanceCompareUnits);
    sqlite3_create_collation(db, "zqd", SQLITE_UTF16, reverse, MaintenanceCompareUnits);
    char* message = nullptr;
    int rc = sqlite3_exec(db, inSQL.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(SQLITE_OK, rc) << (message ? message : "") << " in " << inSQL;
    sqlite3_free(message);
    sqlite3_close(db);
}

// Overwrites the page header of a page in the middle of the file.
void MaintenanceDamagePage(const std::string& inPath)
{
    std::string bytes = MaintenanceReadFile(inPath);
    ASSERT_GT(bytes.size(), 100u);
    size_t pageSize = (size_t(uint8_t(bytes[16])) << 8) | uint8_t(bytes[17]);
    size_t pages = bytes.size() / pageSize;
    ASSERT_GT(pages, 8u);
    std::memset(&bytes[(pages / 2) * pageSize], 0xEE, 16);
    std::ofstream out(inPath, std::ios::binary | std::ios::trunc);
    out << bytes;
}


}  // namespace

class MaintenanceTest : public EngineFixture {
protected:
    void SetUp() override
    {
        OpenFromXML("people.xml");
        fPerson = Table("Person");
    }

    std::string DataPath() const { return fFolder.File("test.zqd"); }
    std::string StructurePath() const { return fFolder.File("test.zqs"); }

    // People with lowercase names (the stand-in collation agrees with the engine's on them).
    void AddPeople(int inCount)
    {
        for (int i = 0; i < inCount; ++i) {
            qov::sLONG age = i;
            AddPerson(fPerson, ("person" + std::to_string(i)).c_str(), &age, "somewhere");
        }
    }

    CDBZqRawDataFile* OpenRaw(const std::string* inData, RecordingFeedback& ioFeedback, VError* outErr = nullptr)
    {
        VError err = VE_OK;
        std::unique_ptr<FileRef> data(inData ? new FileRef(*inData) : nullptr);
        CDBZqRawDataFile* raw =
            fManager->OpenRawDataFile(FileRef(StructurePath()), data ? data->f : nullptr, &ioFeedback, 3, &err);
        if (outErr)
            *outErr = err;
        return raw;
    }

    // The data file alone, its log folded in, nobody holding it.
    void ReleaseData() { ASSERT_EQ(VE_OK, fBase->CloseDataFile()); }

    CDBZqTable* fPerson = nullptr;
};

TEST_F(MaintenanceTest, ASoundFilePassesEveryCheckAndDescribesItself)
{
    AddPeople(20);
    ASSERT_EQ(VE_OK, fPerson->DeleteRecord(3, fBC.get()));
    RecordingFeedback feedback;
    std::string data = DataPath();
    Ref<CDBZqRawDataFile> raw(OpenRaw(&data, feedback));
    ASSERT_TRUE(raw);
    EXPECT_EQ(VE_OK, raw->VerifyAll(&feedback)) << feedback.Describe();
    EXPECT_TRUE(feedback.fProblems.empty()) << feedback.Describe();
    EXPECT_EQ(0, feedback.fDepth);
    EXPECT_GT(feedback.fProgressCalls, 0);

    std::vector<qov::sLONG> tables;
    ASSERT_EQ(VE_OK, raw->CountTables(tables, &feedback));
    EXPECT_EQ((std::vector<qov::sLONG>{1, 2}), tables);
    VString name;
    ASSERT_EQ(VE_OK, raw->GetTableName(2, name, &feedback));
    EXPECT_EQ("City", name.ToUTF8());
    // Person has two indexes: its unique ID and its Name.
    std::vector<qov::sLONG> indexes, fieldIndexes;
    ASSERT_EQ(VE_OK, raw->GetTableIndexes(1, indexes, &feedback));
    EXPECT_EQ(2u, indexes.size());
    qov::sLONG type = 0;
    ASSERT_EQ(VE_OK, raw->GetFieldInfo(1, 2, name, type, fieldIndexes, &feedback));
    EXPECT_EQ("Name", name.ToUTF8());
    EXPECT_EQ(10, type);
    ASSERT_EQ(1u, fieldIndexes.size());
    qov::sLONG table = 0, field = 0;
    ASSERT_EQ(VE_OK, raw->GetIndexInfo(fieldIndexes[0], name, table, field, &feedback));
    EXPECT_EQ(1, table);
    EXPECT_EQ(2, field);
    EXPECT_EQ(VE_OK, raw->CheckData_OneIndex(fieldIndexes[0], &feedback));
    EXPECT_TRUE(raw->CanBeCompacted(&feedback));

    StErrorCatcher catcher;
    EXPECT_EQ(VE_DBZQ_UNKNOWN_TABLE, raw->GetTableName(9, name, &feedback));
    EXPECT_EQ(VE_DBZQ_UNKNOWN_FIELD, raw->GetFieldInfo(1, 40, name, type, fieldIndexes, &feedback));
    EXPECT_EQ(VE_DBZQ_INDEX_MISSING, raw->GetIndexInfo(99, name, table, field, &feedback));
}

TEST_F(MaintenanceTest, DamageIsFoundByTheCheckThatOwnsIt)
{
    enum Check { kDataSegs, kElems, kRecordsAndIndexes, kData, kTable, kNameIndex };
    struct Case {
        const char* name;
        std::string sql;
        bool reverse;
        Check check;
        VError result;
        qov::sLONG problem, level;
    };
    const std::vector<Case> cases = {
        {"a text in a number field", "UPDATE t1 SET f3 = 'old' WHERE rowid = 4", false, kTable,
         VE_DBZQ_WRONG_FIELD_KIND, DBZq_Problem_RecordDamaged, DBZq_Problem_Error},
        {"a record without stamp", "UPDATE t1 SET _zq_stamp = NULL WHERE rowid = 2", false, kTable,
         VE_DBZQ_RECORD_DAMAGED, DBZq_Problem_RecordDamaged, DBZq_Problem_Error},
        {"a unique value twice", "DROP INDEX x1_1; UPDATE t1 SET f1 = 1", false, kTable, VE_DBZQ_DUPLICATED_KEY,
         DBZq_Problem_DuplicatedKey, DBZq_Problem_Error},
        {"an index dropped", "DROP INDEX x1_2", false, kRecordsAndIndexes, VE_DBZQ_INDEX_MISSING,
         DBZq_Problem_IndexMissing, DBZq_Problem_Error},
        {"an index written in another order",
         "INSERT INTO t1(rowid, _zq_stamp, f1, f2) VALUES (1000, 1, 1000, 'aaa'), (1001, 1, 1001, 'zzz'), "
         "(1002, 1, 1002, 'mmm')",
         true, kNameIndex, VE_DBZQ_INDEX_DAMAGED, DBZq_Problem_IndexDamaged, DBZq_Problem_Error},
        {"a record number below 1", "UPDATE t1 SET rowid = -5 WHERE rowid = 2", false, kData, VE_DBZQ_RECORD_DAMAGED,
         DBZq_Problem_RecordDamaged, DBZq_Problem_Error},
        {"a sequence number already given out", "UPDATE zq_sequences SET next = 2 WHERE table_num = 1", false, kData,
         VE_OK, DBZq_Problem_SequenceBehind, DBZq_Problem_Warning},
        {"the data of another structure", "UPDATE zq_meta SET value = zeroblob(16) WHERE key = 'structure_uuid'",
         false, kElems, VE_DBZQ_STRUCTURE_MISMATCH, DBZq_Problem_FileIdentity, DBZq_Problem_Error},
        {"a damaged page", "", false, kDataSegs, VE_DBZQ_NOT_AN_ENGINE_FILE, DBZq_Problem_FileDamaged,
         DBZq_Problem_Error},
    };
    AddPeople(400);
    ReleaseData();
    std::string pristine = fFolder.File("pristine.zqd");
    std::filesystem::copy_file(DataPath(), pristine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string damaged = fFolder.File("damaged.zqd");
        std::filesystem::remove(damaged);
        std::filesystem::copy_file(pristine, damaged);
        if (c.sql.empty())
            MaintenanceDamagePage(damaged);
        else
            MaintenanceTamper(damaged, c.sql, c.reverse);
        std::string before = MaintenanceReadFile(damaged);
        StErrorCatcher catcher;
        RecordingFeedback feedback;
        Ref<CDBZqRawDataFile> raw(OpenRaw(&damaged, feedback));
        ASSERT_TRUE(raw);
        VError err = VE_OK;
        switch (c.check) {
            case kDataSegs: err = raw->CheckStruct_DataSegs(&feedback); break;
            case kElems: err = raw->CheckStruct_Elems(&feedback); break;
            case kRecordsAndIndexes: err = raw->CheckStruct_RecordsAndIndexes(&feedback); break;
            case kData: err = raw->CheckData(&feedback); break;
            case kTable: err = raw->CheckTable(1, &feedback); break;
            case kNameIndex: {
                std::vector<qov::sLONG> indexes;
                VString name;
                qov::sLONG type;
                ASSERT_EQ(VE_OK, raw->GetFieldInfo(1, 2, name, type, indexes, &feedback));
                err = raw->CheckData_OneIndex(indexes.at(0), &feedback);
                break;
            }
        }
        EXPECT_EQ(c.result, err) << feedback.Describe();
        EXPECT_TRUE(feedback.Has(c.problem, c.level)) << feedback.Describe();
        // The whole run reports it too, and never writes to the file it checks.
        RecordingFeedback all;
        VError whole = raw->VerifyAll(&all);
        if (c.result != VE_OK) {
            EXPECT_NE(VE_OK, whole);
        }
        EXPECT_TRUE(all.Has(c.problem, c.level)) << all.Describe();
        raw.reset();
        EXPECT_EQ(before, MaintenanceReadFile(damaged));
    }
}

TEST_F(MaintenanceTest, TheFeedbackStopsACheck)
{
    AddPeople(50);
    ReleaseData();
    MaintenanceTamper(DataPath(), "UPDATE t1 SET f3 = 'x' WHERE rowid <= 10");
    for (bool onProgress : {false, true}) {
        RecordingFeedback feedback;
        feedback.fStopAtProblem = onProgress ? 0 : 2;
        feedback.fStopOnProgress = onProgress;
        std::string data = DataPath();
        Ref<CDBZqRawDataFile> raw(OpenRaw(&data, feedback));
        ASSERT_TRUE(raw);
        EXPECT_EQ(feedback.fStopError, raw->CheckTable(1, &feedback));
        if (!onProgress) {
            EXPECT_EQ(2u, feedback.fProblems.size());
        }
        EXPECT_EQ(feedback.fStopError, raw->VerifyAll(&feedback));
    }
}

TEST_F(MaintenanceTest, ForeignOrMissingFilesAreRefused)
{
    ReleaseData();
    std::string foreign = fFolder.File("foreign.zqd");
    {
        std::ofstream out(foreign, std::ios::binary);
        out << std::string(4096, 'x');
    }
    std::string missing = fFolder.File("missing.zqd");
    StErrorCatcher catcher;
    RecordingFeedback feedback;
    VError err = VE_OK;
    Ref<CDBZqRawDataFile> raw(OpenRaw(&foreign, feedback, &err));
    EXPECT_FALSE(raw);
    EXPECT_NE(VE_OK, err);
    raw.reset(OpenRaw(&missing, feedback, &err));
    EXPECT_FALSE(raw);
    EXPECT_EQ(VE_DBZQ_CANNOT_OPEN_FILE, err);
    // The structure file given as data is not data.
    std::string structure = StructurePath();
    raw.reset(OpenRaw(&structure, feedback, &err));
    EXPECT_FALSE(raw);
    EXPECT_EQ(VE_DBZQ_NOT_AN_ENGINE_FILE, err);
}

TEST_F(MaintenanceTest, CompactionKeepsEveryRecordAndItsNumber)
{
    AddPeople(600);
    for (qov::sLONG8 id = 2; id <= 600; id += 3)
        ASSERT_EQ(VE_OK, fPerson->DeleteRecord(id, fBC.get()));
    std::string original = DumpBase(fContext.get(), fBase.get());
    ReleaseData();
    std::string source = MaintenanceReadFile(DataPath());

    // As the compacting tool does: a new base beside the target, its data file at the target.
    std::filesystem::create_directory(fFolder.File("replaced"));
    std::string target = fFolder.File("replaced/_test.zqd");
    VError err = VE_OK;
    Ref<CDBZqBase> fresh(fManager->CreateBase(FileRef(fFolder.File("replaced/_test_compacted.zqs")), 2, nullptr,
                                              nullptr, &err));
    ASSERT_TRUE(fresh);
    ASSERT_EQ(VE_OK, fresh->CreateDataFile(FileRef(target), 2));
    RecordingFeedback feedback;
    std::string data = DataPath();
    Ref<CDBZqRawDataFile> raw(OpenRaw(&data, feedback));
    ASSERT_TRUE(raw);
    ASSERT_TRUE(raw->CanBeCompacted(&feedback));
    ASSERT_EQ(VE_OK, raw->CompactInto(fresh.get(), &feedback, true, true, true, false)) << feedback.Describe();
    raw.reset();
    fresh->Close();

    EXPECT_EQ(source, MaintenanceReadFile(DataPath()));   // the source is untouched
    EXPECT_LT(std::filesystem::file_size(target), source.size());
    ASSERT_EQ(VE_OK, fBase->OpenDataFile(FileRef(target), 0, true));
    EXPECT_EQ(original, DumpBase(fContext.get(), fBase.get()));
    // The compacted file is the same data file: its identity and journal link stay.
    VUUID before, after;
    ASSERT_EQ(VE_OK, fBase->CloseDataFile());
    ASSERT_EQ(VE_OK, fBase->OpenDataFile(FileRef(DataPath()), 0, true));
    fBase->GetDataLinkUUID(before);
    ASSERT_EQ(VE_OK, fBase->CloseDataFile());
    ASSERT_EQ(VE_OK, fBase->OpenDataFile(FileRef(target), 0, true));
    fBase->GetDataLinkUUID(after);
    EXPECT_TRUE(before.EqualToSameKind(after));
}

TEST_F(MaintenanceTest, AFailedCompactionLeavesEverythingAsItWas)
{
    AddPeople(400);
    ReleaseData();
    MaintenanceDamagePage(DataPath());
    std::string source = MaintenanceReadFile(DataPath());
    std::string target = fFolder.File("_test.zqd");
    VError err = VE_OK;
    Ref<CDBZqBase> fresh(fManager->CreateBase(FileRef(fFolder.File("_test_compacted.zqs")), 2, nullptr, nullptr, &err));
    ASSERT_TRUE(fresh);
    ASSERT_EQ(VE_OK, fresh->CreateDataFile(FileRef(target), 2));
    std::string emptyTarget = MaintenanceReadFile(target);

    StErrorCatcher catcher;
    RecordingFeedback feedback;
    std::string data = DataPath();
    Ref<CDBZqRawDataFile> raw(OpenRaw(&data, feedback, &err));
    ASSERT_TRUE(raw);
    EXPECT_FALSE(raw->CanBeCompacted(&feedback));
    EXPECT_NE(VE_OK, raw->CompactInto(fresh.get(), &feedback, true, true, true, false));
    raw.reset();
    EXPECT_EQ(source, MaintenanceReadFile(DataPath()));
    EXPECT_FALSE(std::filesystem::exists(target + ".compacting"));
    // The new base still has its own empty data file.
    EXPECT_TRUE(fresh->HasDataFile());
    fresh->Close();
}

TEST_F(MaintenanceTest, ABaseCompactsItselfIntoANewFileWithOrWithoutItsJournal)
{
    ASSERT_EQ(VE_OK, fBase->OpenJournal(FileRef(fFolder.File("test.journal")), true));
    AddPeople(30);
    std::string original = DumpBase(fContext.get(), fBase.get());
    for (bool keepJournal : {true, false}) {
        SCOPED_TRACE(keepJournal);
        std::string copy = fFolder.File(keepJournal ? "kept.zqd" : "forgot.zqd");
        RecordingFeedback feedback;
        ASSERT_EQ(VE_OK, fBase->CompactInto(FileRef(copy), &feedback, keepJournal)) << feedback.Describe();
        {
            StErrorCatcher catcher;
            EXPECT_NE(VE_OK, fBase->CompactInto(FileRef(copy), &feedback, keepJournal));   // never over a file
        }
        VError err = VE_OK;
        Ref<CDBZqBase> other(fManager->OpenBase(FileRef(StructurePath()), 0, false, &err));
        ASSERT_TRUE(other);
        ASSERT_EQ(VE_OK, other->OpenDataFile(FileRef(copy), 0, false));
        EXPECT_EQ(original, DumpBase(fContext.get(), other.get()));
        Ref<VValueBag> props(other->RetainDataExtraProperties());
        EXPECT_EQ(keepJournal, props->GetUniqueElement(LogFileBagKey::journal_file) != nullptr);
        other->Close();
    }
}

TEST_F(MaintenanceTest, AStructureFileIsCheckedAndCompactedOnItsOwn)
{
    const std::string resource = "a stored form";
    {
        StructureBaseAccess resources(fManager.get(), fBase.get());
        ASSERT_TRUE(resources.fTable);
        ASSERT_EQ(VE_OK, resources.Put('form', 3, resource));
    }
    VString xml;
    ASSERT_EQ(VE_OK, fBase->GetDescriptionXML(xml));
    VUUID id;
    fBase->GetUUID(id);
    fBC.reset();
    fTables.clear();
    fBase->Close();

    RecordingFeedback feedback;
    Ref<CDBZqRawDataFile> raw(OpenRaw(nullptr, feedback));
    ASSERT_TRUE(raw);
    EXPECT_EQ(VE_OK, raw->VerifyAll(&feedback)) << feedback.Describe();
    VError err = VE_OK;
    std::string rebuilt = fFolder.File("rebuilt.zqs");
    Ref<CDBZqBase> fresh(fManager->CreateBase(FileRef(rebuilt), 2, nullptr, nullptr, &err));
    ASSERT_TRUE(fresh);
    ASSERT_EQ(VE_OK, raw->CompactInto(fresh.get(), &feedback, true, true, false, false)) << feedback.Describe();
    raw.reset();
    fresh.reset();

    Ref<CDBZqBase> reopened(fManager->OpenBase(FileRef(rebuilt), 0, false, &err));
    ASSERT_TRUE(reopened);
    VUUID rebuiltID;
    reopened->GetUUID(rebuiltID);
    EXPECT_TRUE(id.EqualToSameKind(rebuiltID));
    VString rebuiltXML;
    ASSERT_EQ(VE_OK, reopened->GetDescriptionXML(rebuiltXML));
    EXPECT_EQ(xml.ToUTF8(), rebuiltXML.ToUTF8());
    {
        StructureBaseAccess resources(fManager.get(), reopened.get());
        ASSERT_TRUE(resources.fTable);
        EXPECT_EQ(resource, resources.Get('form', 3));
    }
    reopened->Close();
}

TEST_F(MaintenanceTest, NamesWithADotAreReportedWhereDotsAreNotAccepted)
{
    Ref<VValueBag> description(new VValueBag);
    DBZqBagKeys::name.Set(description.get(), VString("Zip.Code"));
    description->SetLong(DBZqBagKeys::type, 10);
    VError err = VE_OK;
    Ref<CDBZqField> field(fPerson->AddField(*description.get(), &err));
    ASSERT_TRUE(field) << err;
    std::string data = DataPath();
    for (bool accept : {true, false}) {
        RecordingFeedback feedback;
        feedback.fAcceptDots = accept;
        Ref<CDBZqRawDataFile> raw(OpenRaw(&data, feedback));
        ASSERT_TRUE(raw);
        EXPECT_EQ(VE_OK, raw->CheckStruct_Elems(&feedback));
        EXPECT_EQ(!accept, feedback.Has(DBZq_Problem_NameWithDot, DBZq_Problem_Warning)) << feedback.Describe();
    }
}

}  // namespace dbzqtest
