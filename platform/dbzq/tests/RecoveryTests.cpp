// Recovery by record tags: scans of data files damaged on purpose, and recoveries into new data files.
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/dbzq/maintenance/IDBZq_DataToolsIntf.h"
#include "platform/dbzq/maintenance/VDBZqRecoverByTags.h"
#include "platform/dbzq/tests/DataToolsFeedback.h"
#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

namespace {

std::string RecoveryReadFile(const std::string& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RecoveryWriteFile(const std::string& inPath, const std::string& inBytes)
{
    std::ofstream out(inPath, std::ios::binary | std::ios::trunc);
    out << inBytes;
}

// Pages of a data file as SQLite itself lays them out (read on a copy: SQLite may write beside it).
struct RecoveryPage {
    int fNumber, fCells;
};
std::vector<RecoveryPage> RecoveryPagesOf(const std::string& inPath, const TempFolder& inFolder, const char* inTable,
                                          const char* inType)
{
    std::string probe = inFolder.File("probe.zqd");
    std::filesystem::remove(probe);
    std::filesystem::copy_file(inPath, probe);
    std::vector<RecoveryPage> pages;
    sqlite3* db = nullptr;
    sqlite3_open_v2(probe.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string sql = std::string("SELECT pageno, ncell FROM dbstat WHERE name = '") + inTable + "' AND pagetype = '" +
                      inType + "' ORDER BY pageno";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            pages.push_back({sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1)});
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return pages;
}

void RecoveryGarblePage(std::string& ioBytes, size_t inPageSize, int inPage)
{
    for (size_t i = 0; i < inPageSize; ++i)
        ioBytes[(size_t(inPage) - 1) * inPageSize + i] = char((i * 131 + 7) & 0xFF);
}

// What a scan found for one data table.
struct RecoveryFound {
    qov::sLONG fRecords = 0, fTable = 0;
    std::string fName;
};

std::map<qov::sLONG, RecoveryFound> RecoveryFoundTables(const VValueBag& inResult)
{
    std::map<qov::sLONG, RecoveryFound> found;
    for (VIndex i = 1; i <= inResult.GetElementsCount(DBZqBagKeys::datatable); ++i) {
        const VValueBag* e = inResult.GetNthElement(DBZqBagKeys::datatable, i);
        qov::sLONG num = 0;
        RecoveryFound f;
        VString name;
        e->GetLong(DBZqBagKeys::datatable_num, num);
        e->GetLong(DBZqBagKeys::records_count, f.fRecords);
        e->GetLong(DBZqBagKeys::table_num, f.fTable);
        e->GetString(DBZqBagKeys::table_name, name);
        f.fName = name.ToUTF8();
        found[num] = f;
    }
    return found;
}

}  // namespace

class RecoveryTest : public EngineFixture {
protected:
    void SetUp() override { OpenFromXML("recover.xml"); }

    std::string DataFile() const { return fFolder.File("test.zqd"); }

    // Clients with texts beyond ASCII, nulls and photos that spill over several pages; orders; log lines.
    void Fill()
    {
        Ref<CDBZqTable> client(fBase->RetainTable(1)), order(fBase->RetainTable(2)), log(fBase->RetainTable(3));
        VError err;
        ASSERT_EQ(VE_OK, fBC->StartTransaction());
        for (int i = 0; i < 300; ++i) {
            Ref<CDBZqRecord> rec(client->NewRecord(&err, fBC.get()));
            rec->SetFieldValue(1, VString(("Çlïent " + std::to_string(i) + " 😀").c_str()));
            if (i % 7 != 0)
                rec->SetFieldValue(2, VLong(i * 3));
            if (i % 5 != 0)
                rec->SetFieldValue(3, VString(("Notes for " + std::to_string(i) + ": Ünïcödé").c_str()));
            if (i % 3 == 0) {
                std::string photo(9000 + i, '\0');
                for (size_t k = 0; k < photo.size(); ++k)
                    photo[k] = char((k * 7 + size_t(i)) & 0xFF);
                rec->SetFieldValue(4, VBlobWithPtr(photo.data(), photo.size()));
            }
            ASSERT_EQ(VE_OK, rec->Save());
        }
        for (int i = 0; i < 200; ++i) {
            Ref<CDBZqRecord> rec(order->NewRecord(&err, fBC.get()));
            rec->SetFieldValue(1, VString(("ORD-" + std::to_string(i)).c_str()));
            rec->SetFieldValue(2, VReal(i * 1.25));
            VTime when;
            when.FromMilliseconds(63'000'000'000'000LL + i * 86'400'000LL);
            rec->SetFieldValue(3, when);
            ASSERT_EQ(VE_OK, rec->Save());
        }
        for (int i = 0; i < 40; ++i) {
            Ref<CDBZqRecord> rec(log->NewRecord(&err, fBC.get()));
            rec->SetFieldValue(1, VString(("line " + std::to_string(i)).c_str()));
            rec->SetFieldValue(2, VBoolean(i % 2 == 0));
            ASSERT_EQ(VE_OK, rec->Save());
        }
        ASSERT_EQ(VE_OK, fBC->CommitTransaction());
        // Some records gone: the numbers of the others have gaps.
        ASSERT_EQ(VE_OK, order->DeleteRecord(10, fBC.get()));
        ASSERT_EQ(VE_OK, order->DeleteRecord(11, fBC.get()));
    }

    // Each record of a table: number → stamp and values.
    std::map<qov::sLONG8, std::string> Dump(qov::sLONG inTable)
    {
        std::map<qov::sLONG8, std::string> out;
        Ref<CDBZqTable> table(fBase->RetainTable(inTable));
        VError err = VE_OK;
        Ref<CDBZqSelection> all(table->SelectAllRecords(fBC.get(), &err));
        for (qov::sLONG8 pos = 1; all && pos <= all->CountRecords(); ++pos) {
            qov::sLONG8 id = all->GetRecordID(pos);
            Ref<CDBZqRecord> rec(table->LoadRecord(id, false, fBC.get(), &err));
            std::string line = "stamp " + std::to_string(rec->GetModificationStamp());
            for (qov::sLONG f = 1; f <= table->CountFields(); ++f) {
                if (rec->IsNull(f)) {
                    line += " | null";
                    continue;
                }
                const VValueSingle* value = rec->GetFieldValue(f);
                if (const auto* blob = dynamic_cast<const VBlob*>(value)) {
                    std::string bytes(blob->GetSize(), '\0');
                    blob->GetData(bytes.data(), bytes.size());
                    line += " | blob " + std::to_string(std::hash<std::string>()(bytes)) + "/" +
                            std::to_string(bytes.size());
                    continue;
                }
                VString text;
                value->GetString(text);
                line += " | " + text.ToUTF8();
            }
            out[id] = line;
        }
        return out;
    }

    // The original records of every table, then the data file closed and left alone.
    void FillAndClose()
    {
        Fill();
        for (qov::sLONG t = 1; t <= 3; ++t)
            fOriginal[t] = Dump(t);
        ASSERT_EQ(VE_OK, fBase->CloseDataFile());
        fPageSize = (size_t(uint8_t(RecoveryReadFile(DataFile())[16])) << 8) | uint8_t(RecoveryReadFile(DataFile())[17]);
        ASSERT_GE(fPageSize, 512u);
    }

    VError Scan(const std::string& inPath, VValueBag& outResult, CDBZqRecoverInfo*& outInfo, RecordingFeedback& ioFeedback)
    {
        return fBase->ScanToRecoverAllRecords(FileRef(inPath), outResult, outInfo, &ioFeedback);
    }

    // Recovers into a new data file with the choices (data table → table, -1 for none), then opens
    // it as the base's data file.
    void RecoverInto(const std::string& inTarget, CDBZqRecoverInfo* inInfo,
                     const std::vector<std::pair<qov::sLONG, qov::sLONG>>& inChoices, RecordingFeedback& ioFeedback)
    {
        VValueBag* choices = new VValueBag;
        for (const auto& [dataNum, tableNum] : inChoices) {
            VValueBag* e = new VValueBag;
            e->SetLong(DBZqBagKeys::table_num, tableNum);
            e->SetLong(DBZqBagKeys::datatable_num, dataNum);
            choices->AddElement(DBZqBagKeys::matching_datatable, e);
            e->Release();
        }
        ASSERT_EQ(VE_OK, fBase->CreateDataFile(FileRef(inTarget), 2));
        VError err = fBase->RecoverByTags(*choices, inInfo, &ioFeedback);
        choices->Release();
        ASSERT_EQ(VE_OK, err) << ioFeedback.Describe();
        ASSERT_EQ(VE_OK, fBase->CloseDataFile());
        ASSERT_EQ(VE_OK, fBase->OpenDataFile(FileRef(inTarget), 18, true));
    }

    std::map<qov::sLONG, std::map<qov::sLONG8, std::string>> fOriginal;
    size_t fPageSize = 0;
};

TEST_F(RecoveryTest, ASoundFileIsScannedAndRecoveredWhole)
{
    FillAndClose();
    std::string before = RecoveryReadFile(DataFile());
    Ref<VValueBag> resultRef(new VValueBag);
    VValueBag& result = *resultRef.get();
    CDBZqRecoverInfo* info = nullptr;
    RecordingFeedback feedback;
    ASSERT_EQ(VE_OK, Scan(DataFile(), result, info, feedback)) << feedback.Describe();
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(feedback.fProblems.empty()) << feedback.Describe();
    EXPECT_EQ(0, feedback.fDepth);
    auto found = RecoveryFoundTables(result);
    ASSERT_EQ(3u, found.size());
    EXPECT_EQ(300, found[1].fRecords);
    EXPECT_EQ(198, found[2].fRecords);
    EXPECT_EQ(40, found[3].fRecords);
    EXPECT_EQ(1, found[1].fTable);
    EXPECT_EQ("Order", found[2].fName);
    EXPECT_EQ(0, result.GetElementsCount(DBZqBagKeys::missing_datatable));

    // The log is left out on purpose.
    RecoverInto(fFolder.File("recovered.zqd"), info, {{1, 1}, {2, 2}, {3, -1}}, feedback);
    fBase->DisposeRecoverInfo(info);
    EXPECT_EQ(fOriginal[1], Dump(1));
    EXPECT_EQ(fOriginal[2], Dump(2));
    EXPECT_TRUE(Dump(3).empty());
    EXPECT_EQ(before, RecoveryReadFile(DataFile()));

    // New records come after the recovered ones.
    Ref<CDBZqTable> order(fBase->RetainTable(2));
    VError err;
    Ref<CDBZqRecord> rec(order->NewRecord(&err, fBC.get()));
    ASSERT_EQ(VE_OK, rec->Save());
    EXPECT_EQ(fOriginal[2].rbegin()->first + 1, rec->GetID());
    EXPECT_GT(order->GetNextSequenceNumber(fBC.get()), fOriginal[2].rbegin()->first);
}

TEST_F(RecoveryTest, RecordsOfSurvivingLeavesAreRecoveredWhateverTheTreesAndSchemaLost)
{
    FillAndClose();
    auto clientLeaves = RecoveryPagesOf(DataFile(), fFolder, "t1", "leaf");
    auto clientInterior = RecoveryPagesOf(DataFile(), fFolder, "t1", "internal");
    auto nameIndex = RecoveryPagesOf(DataFile(), fFolder, "x1_1", "leaf");
    ASSERT_GT(clientLeaves.size(), 4u);
    ASSERT_FALSE(clientInterior.empty());
    ASSERT_FALSE(nameIndex.empty());
    const RecoveryPage lostLeaf = clientLeaves[clientLeaves.size() / 2];

    struct Case {
        const char* name;
        bool schema, interior, index, leaf;
    };
    const Case cases[] = {
        {"the schema page", true, false, false, false},
        {"an interior page and an index page", false, true, true, false},
        {"the schema, an interior page and a leaf", true, true, false, true},
    };
    const std::string pristine = RecoveryReadFile(DataFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = pristine;
        if (c.schema)
            RecoveryGarblePage(bytes, fPageSize, 1);
        if (c.interior)
            RecoveryGarblePage(bytes, fPageSize, clientInterior[0].fNumber);
        if (c.index)
            RecoveryGarblePage(bytes, fPageSize, nameIndex[0].fNumber);
        if (c.leaf)
            RecoveryGarblePage(bytes, fPageSize, lostLeaf.fNumber);
        std::string damaged = fFolder.File("damaged.zqd");
        RecoveryWriteFile(damaged, bytes);

        Ref<VValueBag> resultRef(new VValueBag);
        VValueBag& result = *resultRef.get();
        CDBZqRecoverInfo* info = nullptr;
        RecordingFeedback feedback;
        ASSERT_EQ(VE_OK, Scan(damaged, result, info, feedback)) << feedback.Describe();
        EXPECT_TRUE(feedback.Has(DBZq_Problem_FileDamaged)) << feedback.Describe();
        auto found = RecoveryFoundTables(result);
        const qov::sLONG expectedClients = 300 - (c.leaf ? lostLeaf.fCells : 0);
        EXPECT_EQ(expectedClients, found[1].fRecords);
        EXPECT_EQ(1, found[1].fTable);
        EXPECT_EQ(198, found[2].fRecords);
        EXPECT_EQ(2, found[2].fTable);
        EXPECT_EQ(40, found[3].fRecords);
        EXPECT_EQ(0, result.GetElementsCount(DBZqBagKeys::missing_datatable));

        std::string target = fFolder.File("recovered.zqd");
        std::filesystem::remove(target);
        RecoverInto(target, info, {{1, 1}, {2, 2}, {3, 3}}, feedback);
        fBase->DisposeRecoverInfo(info);
        auto clients = Dump(1);
        EXPECT_EQ(size_t(expectedClients), clients.size());
        for (const auto& [id, line] : clients)
            EXPECT_EQ(fOriginal[1][id], line) << "client " << id;
        EXPECT_EQ(fOriginal[2], Dump(2));
        EXPECT_EQ(fOriginal[3], Dump(3));
        EXPECT_EQ(bytes, RecoveryReadFile(damaged));
        ASSERT_EQ(VE_OK, fBase->CloseDataFile());
    }
}

TEST_F(RecoveryTest, DataTablesNoTableClaimsAreListedAndGoWhereTheUserSays)
{
    // A second table of the log's shape: without the schema, the log's pages could be either's.
    VValueBag* description = new VValueBag;
    ASSERT_EQ(VE_OK, LoadBagFromXML(VString("<base><table name=\"Archive\" id=\"4\">"
                                                  "<field name=\"Line\" id=\"1\" type=\"14\"/>"
                                                  "<field name=\"Done\" id=\"2\" type=\"1\"/></table></base>"),
                                          VString("base"), *description));
    ASSERT_EQ(VE_OK, fBase->UpdateFromDescription(*description));
    description->Release();
    FillAndClose();
    std::string bytes = RecoveryReadFile(DataFile());
    RecoveryGarblePage(bytes, fPageSize, 1);
    std::string damaged = fFolder.File("damaged.zqd");
    RecoveryWriteFile(damaged, bytes);

    Ref<VValueBag> resultRef(new VValueBag);
    VValueBag& result = *resultRef.get();
    CDBZqRecoverInfo* info = nullptr;
    RecordingFeedback feedback;
    ASSERT_EQ(VE_OK, Scan(damaged, result, info, feedback)) << feedback.Describe();
    auto found = RecoveryFoundTables(result);
    ASSERT_EQ(1, result.GetElementsCount(DBZqBagKeys::missing_datatable));
    const VValueBag* missing = result.GetNthElement(DBZqBagKeys::missing_datatable, 1);
    qov::sLONG missingNum = 0, columns = 0;
    missing->GetLong(DBZqBagKeys::datatable_num, missingNum);
    missing->GetLong(DBZqRecoverKeys::columns_count, columns);
    EXPECT_GT(missingNum, 4);
    EXPECT_EQ(3, columns);
    EXPECT_EQ(40, found[missingNum].fRecords);
    EXPECT_EQ(0, found[missingNum].fTable);
    EXPECT_EQ(300, found[1].fRecords);

    RecoverInto(fFolder.File("recovered.zqd"), info, {{missingNum, 4}, {1, -1}, {2, -1}}, feedback);
    fBase->DisposeRecoverInfo(info);
    EXPECT_EQ(fOriginal[3], Dump(4));
    EXPECT_TRUE(Dump(1).empty());
}

TEST_F(RecoveryTest, ValuesThatDoNotFitBecomeNullAndNumbersTakenAreReplaced)
{
    FillAndClose();
    // Behind the engine's back: a text in the age of client 2, and the orders renumbered onto
    // numbers the clients' data table also uses.
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(DataFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr));
    auto bytewise = [](void*, int n1, const void* a, int n2, const void* b) {
        int r = std::memcmp(a, b, size_t(std::min(n1, n2)));
        return r != 0 ? r : n1 - n2;
    };
    sqlite3_create_collation(db, "zq", SQLITE_UTF8, nullptr, bytewise);
    sqlite3_create_collation(db, "zqd", SQLITE_UTF8, nullptr, bytewise);
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "UPDATE t1 SET f2 = 'old' WHERE rowid = 2", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    Ref<VValueBag> resultRef(new VValueBag);
    VValueBag& result = *resultRef.get();
    CDBZqRecoverInfo* info = nullptr;
    RecordingFeedback feedback;
    ASSERT_EQ(VE_OK, Scan(DataFile(), result, info, feedback)) << feedback.Describe();
    // Orders and log lines both into the log table: the log's numbers 1..40 are taken by orders.
    RecoverInto(fFolder.File("recovered.zqd"), info, {{1, 1}, {2, 3}, {3, 3}}, feedback);
    fBase->DisposeRecoverInfo(info);
    EXPECT_TRUE(feedback.Has(DBZq_Problem_RecordDamaged)) << feedback.Describe();
    auto clients = Dump(1);
    ASSERT_EQ(1u, clients.count(2));
    EXPECT_NE(std::string::npos, clients[2].find(" | null | ")) << clients[2];
    EXPECT_EQ(198u + 40u, Dump(3).size());
    Ref<CDBZqTable> log(fBase->RetainTable(3));
    EXPECT_EQ(238, log->CountRecords(fBC.get()));
}

TEST_F(RecoveryTest, ForeignEmptyAndChangedFilesAreRefusedAndLeftAlone)
{
    FillAndClose();
    std::string other = fFolder.File("other.db");
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(other.c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE TABLE notes(a TEXT); INSERT INTO notes VALUES ('x');", nullptr,
                                      nullptr, nullptr));
    sqlite3_close(db);
    // The data file of another structure.
    {
        Ref<VValueBag> people(new VValueBag);
        ASSERT_EQ(VE_OK, LoadBagFromXMLFile(FileRef(DataPath("people.xml")), VString("base"), *people.get()));
        VError err = VE_OK;
        Ref<CDBZqBase> base(fManager->CreateBase(FileRef(fFolder.File("people.zqs")), 0, nullptr, people.get(), &err));
        ASSERT_TRUE(base);
        ASSERT_EQ(VE_OK, base->CreateDataFile(FileRef(fFolder.File("people.zqd")), 0));
        base->Close();
    }
    RecoveryWriteFile(fFolder.File("empty.zqd"), "");
    RecoveryWriteFile(fFolder.File("text.zqd"), std::string(20000, 'z'));
    struct Case {
        std::string path;
        VError error;
    };
    const Case cases[] = {
        {fFolder.File("empty.zqd"), VE_DBZQ_NOT_AN_ENGINE_FILE},
        {fFolder.File("text.zqd"), VE_DBZQ_NOT_AN_ENGINE_FILE},
        {other, VE_DBZQ_NOT_AN_ENGINE_FILE},
        {fFolder.File("test.zqs"), VE_DBZQ_NOT_AN_ENGINE_FILE},
        {fFolder.File("people.zqd"), VE_DBZQ_STRUCTURE_MISMATCH},
        {fFolder.File("missing.zqd"), VE_DBZQ_CANNOT_OPEN_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string before = RecoveryReadFile(c.path);
        StErrorCatcher catcher;
        Ref<VValueBag> resultRef(new VValueBag);
        VValueBag& result = *resultRef.get();
        CDBZqRecoverInfo* info = reinterpret_cast<CDBZqRecoverInfo*>(&result);
        RecordingFeedback feedback;
        EXPECT_EQ(c.error, Scan(c.path, result, info, feedback));
        EXPECT_EQ(nullptr, info);
        EXPECT_TRUE(catcher.Has(c.error));
        EXPECT_EQ(0, result.GetElementsCount(DBZqBagKeys::datatable));
        EXPECT_EQ(before, RecoveryReadFile(c.path));
    }

    // A file changed since its scan is not trusted with the scan's pages.
    Ref<VValueBag> resultRef(new VValueBag);
    VValueBag& result = *resultRef.get();
    CDBZqRecoverInfo* info = nullptr;
    RecordingFeedback feedback;
    ASSERT_EQ(VE_OK, Scan(DataFile(), result, info, feedback));
    RecoveryWriteFile(DataFile(), RecoveryReadFile(DataFile()) + std::string(fPageSize, '\0'));
    ASSERT_EQ(VE_OK, fBase->CreateDataFile(FileRef(fFolder.File("recovered.zqd")), 2));
    Ref<VValueBag> choicesRef(new VValueBag);
    VValueBag& choices = *choicesRef.get();
    StErrorCatcher catcher;
    EXPECT_EQ(VE_DBZQ_RECOVER_INFO_INVALID, fBase->RecoverByTags(choices, info, &feedback));
    EXPECT_EQ(VE_DBZQ_RECOVER_INFO_INVALID, fBase->RecoverByTags(choices, nullptr, &feedback));
    fBase->DisposeRecoverInfo(info);
}

TEST_F(RecoveryTest, EveryTruncationScansWithoutHarm)
{
    FillAndClose();
    const std::string pristine = RecoveryReadFile(DataFile());
    std::string cut = fFolder.File("cut.zqd");
    qov::sLONG previous = -1;
    // Every page boundary and a few lengths in between, from nothing to the whole file.
    for (size_t length = 0; length <= pristine.size(); length += (length % fPageSize == 0 ? 37 : fPageSize - 37)) {
        SCOPED_TRACE(length);
        RecoveryWriteFile(cut, pristine.substr(0, length));
        StErrorCatcher catcher;
        Ref<VValueBag> resultRef(new VValueBag);
        VValueBag& result = *resultRef.get();
        CDBZqRecoverInfo* info = nullptr;
        RecordingFeedback feedback;
        VError err = Scan(cut, result, info, feedback);
        qov::sLONG total = 0;
        if (err == VE_OK) {
            for (const auto& [num, f] : RecoveryFoundTables(result))
                total += f.fRecords;
            fBase->DisposeRecoverInfo(info);
        } else
            EXPECT_EQ(VE_DBZQ_NOT_AN_ENGINE_FILE, err);
        EXPECT_LE(total, 538);
        // A longer file never gives fewer records.
        if (length % fPageSize == 0) {
            EXPECT_GE(total, previous);
            previous = total;
        }
    }
    EXPECT_EQ(538, previous);
}

TEST_F(RecoveryTest, CommittedPagesStillInTheLogAreRead)
{
    Fill();
    for (qov::sLONG t = 1; t <= 3; ++t)
        fOriginal[t] = Dump(t);
    // A copy of the file and its log as a crash would leave them, the base still open.
    std::string live = fFolder.File("live.zqd");
    std::filesystem::copy_file(DataFile(), live);
    std::filesystem::copy_file(DataFile() + "-wal", live + "-wal");
    ASSERT_GT(std::filesystem::file_size(live + "-wal"), 32u);
    const std::string logBytes = RecoveryReadFile(live + "-wal");

    Ref<VValueBag> resultRef(new VValueBag);
    VValueBag& result = *resultRef.get();
    CDBZqRecoverInfo* info = nullptr;
    RecordingFeedback feedback;
    ASSERT_EQ(VE_OK, Scan(live, result, info, feedback)) << feedback.Describe();
    auto found = RecoveryFoundTables(result);
    EXPECT_EQ(300, found[1].fRecords);
    EXPECT_EQ(198, found[2].fRecords);
    EXPECT_EQ(40, found[3].fRecords);
    RecoverInto(fFolder.File("recovered.zqd"), info, {{1, 1}, {2, 2}, {3, 3}}, feedback);
    fBase->DisposeRecoverInfo(info);
    EXPECT_EQ(fOriginal[1], Dump(1));
    EXPECT_EQ(fOriginal[2], Dump(2));
    EXPECT_EQ(fOriginal[3], Dump(3));
    EXPECT_EQ(logBytes, RecoveryReadFile(live + "-wal"));

    // A damaged frame ends what the log is trusted with; nothing else breaks.
    std::string damaged = logBytes;
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i)
        damaged[i] = char(~damaged[i]);
    RecoveryWriteFile(live + "-wal", damaged);
    Ref<VValueBag> partialRef(new VValueBag);
    StErrorCatcher catcher;
    VError err = Scan(live, *partialRef.get(), info, feedback);
    if (err == VE_OK) {
        qov::sLONG total = 0;
        for (const auto& [num, f] : RecoveryFoundTables(*partialRef.get()))
            total += f.fRecords;
        EXPECT_LT(total, 538);
        fBase->DisposeRecoverInfo(info);
    } else
        EXPECT_EQ(VE_DBZQ_NOT_AN_ENGINE_FILE, err);
}

TEST_F(RecoveryTest, EveryPageSizeIsReadWithOrWithoutItsHeader)
{
    ASSERT_EQ(VE_OK, fBase->CloseDataFile());
    const int sizes[] = {512, 1024, 8192, 65536};
    for (int pageSize : sizes) {
        for (bool garbled : {false, true}) {
            SCOPED_TRACE(std::to_string(pageSize) + (garbled ? " without header" : ""));
            // A data file laid out by SQLite alone, long texts and blobs spilling over many pages.
            std::string path = fFolder.File("sized.zqd");
            std::filesystem::remove(path);
            sqlite3* db = nullptr;
            ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
            std::string sql = "PRAGMA page_size=" + std::to_string(pageSize) +
                              "; CREATE TABLE zq_meta(key TEXT PRIMARY KEY, value);"
                              "INSERT INTO zq_meta VALUES('magic', 'zq-data');"
                              "CREATE TABLE t1(_zq_stamp INTEGER, f1 TEXT, f2 INTEGER, f3 TEXT, f4 BLOB);"
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
                              "INSERT INTO t1(rowid, _zq_stamp, f1, f2, f3, f4) SELECT i * 2, i, 'nom ' || i || ' é', "
                              "i * 3, CASE WHEN i % 4 = 0 THEN NULL ELSE printf('%.*c', i * 40, 'x') END, "
                              "zeroblob(i * 97) FROM n;";
            ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
            sqlite3_close(db);
            std::string bytes = RecoveryReadFile(path);
            if (garbled)
                RecoveryGarblePage(bytes, size_t(pageSize), 1);
            RecoveryWriteFile(path, bytes);

            Ref<VValueBag> resultRef(new VValueBag);
            CDBZqRecoverInfo* info = nullptr;
            RecordingFeedback feedback;
            ASSERT_EQ(VE_OK, Scan(path, *resultRef.get(), info, feedback)) << feedback.Describe();
            auto found = RecoveryFoundTables(*resultRef.get());
            EXPECT_EQ(120, found[1].fRecords) << feedback.Describe();
            std::string target = fFolder.File("recovered.zqd");
            std::filesystem::remove(target);
            RecoverInto(target, info, {{1, 1}}, feedback);
            fBase->DisposeRecoverInfo(info);
            auto clients = Dump(1);
            ASSERT_EQ(120u, clients.size());
            std::string blob(size_t(77 * 97), '\0');
            EXPECT_EQ("stamp 77 | nom 77 é | 231 | " + std::string(77 * 40, 'x') + " | blob " +
                          std::to_string(std::hash<std::string>()(blob)) + "/" + std::to_string(blob.size()),
                      clients[154]);
            EXPECT_EQ(bytes, RecoveryReadFile(path));
            ASSERT_EQ(VE_OK, fBase->CloseDataFile());
        }
    }
}

TEST_F(RecoveryTest, AStopAskedByTheFeedbackEndsTheScan)
{
    FillAndClose();
    Ref<VValueBag> resultRef(new VValueBag);
    VValueBag& result = *resultRef.get();
    CDBZqRecoverInfo* info = nullptr;
    RecordingFeedback feedback;
    feedback.fStopOnProgress = true;
    StErrorCatcher catcher;
    EXPECT_EQ(feedback.fStopError, Scan(DataFile(), result, info, feedback));
    EXPECT_EQ(nullptr, info);
    EXPECT_EQ(0, feedback.fDepth);
}

}  // namespace dbzqtest
