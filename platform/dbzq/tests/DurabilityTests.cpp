// Durability: a process killed before or after a commit, refused foreign and truncated files, the journal.
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/dbzq/tests/EngineTestSupport.h"
#include "platform/dbzq/engine/VDBZqJournal.h"

namespace dbzqtest {

namespace {

std::string DurabilityReadFile(const std::string& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void DurabilityWriteFile(const std::string& inPath, const std::string& inBytes)
{
    std::ofstream out(inPath, std::ios::binary | std::ios::trunc);
    out << inBytes;
}

int DurabilityCompareBytes(void*, int inLen1, const void* inText1, int inLen2, const void* inText2)
{
    int common = std::memcmp(inText1, inText2, size_t(std::min(inLen1, inLen2)));
    return common != 0 ? common : inLen1 - inLen2;
}

// Each index of the data file: its creating statement and the entries it holds (counting compares
// nothing, so any order stands in for the engine's collations).
std::map<std::string, std::pair<std::string, long long>> DurabilityIndexes(const std::string& inPath)
{
    std::map<std::string, std::pair<std::string, long long>> indexes;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(inPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_create_collation(db, "zq", SQLITE_UTF8, nullptr, DurabilityCompareBytes);
        sqlite3_create_collation(db, "zqd", SQLITE_UTF8, nullptr, DurabilityCompareBytes);
        std::vector<std::pair<std::string, std::string>> names;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT name, sql, tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL",
                           -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            indexes[name] = {reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), -1};
            names.emplace_back(name, reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
        }
        sqlite3_finalize(stmt);
        for (const auto& [name, table] : names) {
            std::string sql = "SELECT count(*) FROM " + table + " INDEXED BY " + name;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                indexes[name].second = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close(db);
    return indexes;
}

}  // namespace

class DurabilityTest : public EngineFixture {
protected:
    // In a child process: opens the files, commits `committed` records in one transaction, starts
    // another transaction with `pending` records, tells the parent, then waits to be killed.
    void RunChildAndKill(int inCommitted, int inPending)
    {
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
            VError err = VE_OK;
            CDBZqBase* base = manager->OpenBase(FileRef(fFolder.File("test.zqs")), 0, true, &err);
            if (base == nullptr || base->OpenDataFile(FileRef(fFolder.File("test.zqd")), 0, true) != VE_OK)
                _exit(2);
            CDBZqContext* context = manager->NewContext(nullptr, false);
            CDBZqBaseContext* bc = context->NewBaseContext(base);
            CDBZqTable* table = base->RetainTable(1);
            auto add = [&](int n) {
                for (int i = 0; i < n; ++i) {
                    CDBZqRecord* rec = table->NewRecord(&err, bc);
                    rec->SetFieldValue(2, VString("child"));
                    if (rec->Save() != VE_OK)
                        _exit(3);
                    rec->Release();
                }
            };
            if (inCommitted > 0) {
                bc->StartTransaction();
                add(inCommitted);
                if (bc->CommitTransaction() != VE_OK)
                    _exit(4);
            }
            bc->StartTransaction();
            add(inPending);
            char byte = 1;
            if (write(ready[1], &byte, 1) != 1)
                _exit(5);
            for (;;)
                pause();
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(1, read(ready[0], &byte, 1));
        close(ready[0]);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    qov::sLONG8 CountAfterReopen()
    {
        VError err = VE_OK;
        Ref<CDBZqBase> base(fManager->OpenBase(FileRef(fFolder.File("test.zqs")), 0, true, &err));
        EXPECT_EQ(VE_OK, base->OpenDataFile(FileRef(fFolder.File("test.zqd")), 0, true));
        Ref<CDBZqBaseContext> bc(fContext->NewBaseContext(base.get()));
        Ref<CDBZqTable> table(base->RetainTable(1));
        qov::sLONG8 count = table->CountRecords(bc.get());
        bc.reset();
        base->Close();
        return count;
    }

    void CloseOurBase()
    {
        fTables.clear();
        fBC.reset();
        fBase->Close();
        fBase.reset();
    }
};

TEST_F(DurabilityTest, AKilledProcessLeavesExactlyWhatItCommitted)
{
    OpenFromXML("people.xml");
    qov::sLONG age = 1;
    AddPerson(Table("Person"), "parent", &age);
    CloseOurBase();
    RunChildAndKill(0, 5);   // killed inside its transaction, before the commit
    EXPECT_EQ(1, CountAfterReopen());
    RunChildAndKill(4, 3);   // killed after one commit, inside a second transaction
    EXPECT_EQ(5, CountAfterReopen());
}

TEST_F(DurabilityTest, ABulkCommitKeepsItsIndexesThroughAKill)
{
    // A commit large enough for the store to set the table's indexes aside and build them again.
    constexpr int kBulk = 5000;
    OpenFromXML("people.xml");
    qov::sLONG age = 1;
    AddPerson(Table("Person"), "parent", &age);
    CloseOurBase();
    auto before = DurabilityIndexes(fFolder.File("test.zqd"));
    ASSERT_EQ(3u, before.size());   // the person's unique ID and name, the city's ID
    RunChildAndKill(kBulk, 3);
    EXPECT_EQ(1 + kBulk, CountAfterReopen());
    auto after = DurabilityIndexes(fFolder.File("test.zqd"));
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [name, index] : before) {
        bool person = name.rfind("x1_", 0) == 0;
        EXPECT_EQ(index.first, after[name].first) << name;
        EXPECT_EQ(person ? 1 + kBulk : 0, after[name].second) << name;
    }
}

TEST_F(DurabilityTest, ForeignAndTruncatedFilesAreRefusedAndLeftUnchanged)
{
    OpenFromXML("people.xml");
    qov::sLONG age = 1;
    for (int i = 0; i < 200; ++i)
        AddPerson(Table("Person"), "someone with a long enough name to fill pages", &age);
    CloseOurBase();
    std::string good = DurabilityReadFile(fFolder.File("test.zqd"));
    ASSERT_GT(good.size(), 8192u);

    // A SQLite file that is not ours.
    std::string other = fFolder.File("other.db");
    {
        VError err;
        Ref<CDBZqBase> base(fManager->CreateBase(FileRef(other), 0, nullptr, nullptr, &err));
        ASSERT_TRUE(base);
        base->Close();
    }
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "this is not a database at all\n"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"header only", good.substr(0, 100)},
        {"garbage after header", good.substr(0, 100) + std::string(4096 - 100, '\x5A')},
        {"structure file as data", DurabilityReadFile(other)},
    };
    VError err = VE_OK;
    Ref<CDBZqBase> base(fManager->OpenBase(FileRef(fFolder.File("test.zqs")), 0, true, &err));
    ASSERT_TRUE(base);
    for (const Case& c : cases) {
        std::string path = fFolder.File("bad.zqd");
        DurabilityWriteFile(path, c.bytes);
        StErrorCatcher catcher;
        VError openErr = base->OpenDataFile(FileRef(path), 0, true);
        EXPECT_NE(VE_OK, openErr) << c.name;
        EXPECT_EQ(kCOMPONENT_DBMG, COMPONENT_FROM_VERROR(openErr)) << c.name;
        EXPECT_FALSE(base->HasDataFile()) << c.name;
        EXPECT_EQ(c.bytes, DurabilityReadFile(path)) << c.name;
        // The same bytes given as a structure file (a real structure file opens, of course).
        Ref<CDBZqBase> asStructure(fManager->OpenBase(FileRef(path), 0, true, &openErr));
        EXPECT_EQ(std::string(c.name) == "structure file as data", bool(asStructure)) << c.name;
        if (asStructure)
            asStructure->Close();
        EXPECT_EQ(c.bytes, DurabilityReadFile(path)) << c.name;
    }
    // The good file still opens.
    EXPECT_EQ(VE_OK, base->OpenDataFile(FileRef(fFolder.File("test.zqd")), 0, true));
    base->Close();
}

TEST_F(DurabilityTest, FilesNamedByRelativePathsHoldTheirRecords)
{
    // Relative names are placed below the working folder; a file without a name is refused rather
    // than left to a temporary database that vanishes at close.
    struct StWorkingFolder {
        char previous[4096] = {};
        bool moved = false;
        explicit StWorkingFolder(const std::string& inFolder)
        {
            moved = getcwd(previous, sizeof(previous)) != nullptr && chdir(inFolder.c_str()) == 0;
        }
        ~StWorkingFolder()
        {
            if (moved) {
                EXPECT_EQ(0, chdir(previous));
            }
        }
    };
    Ref<VValueBag> description(new VValueBag);
    ASSERT_EQ(VE_OK, LoadBagFromXMLFile(FileRef(DataPath("people.xml")), VString("base"), *description.get()));
    fManager.reset(CDBZqManager::RetainManager(nullptr));
    fContext.reset(fManager->NewContext(nullptr, false));
    {
        StWorkingFolder inside(fFolder.Path());
        ASSERT_TRUE(inside.moved);
        ASSERT_EQ(0, mkdir("sub", 0755));
        VError err = VE_OK;
        fBase.reset(fManager->CreateBase(FileRef("sub/people.zqs"), 0, nullptr, description.get(), &err));
        ASSERT_EQ(VE_OK, err);
        ASSERT_TRUE(fBase);
        ASSERT_EQ(VE_OK, fBase->CreateDataFile(FileRef("./sub/../sub/people.zqd"), 0));
        fBC.reset(fContext->NewBaseContext(fBase.get()));
        qov::sLONG ages[] = {31, 47};
        AddPerson(Table("Person"), "Ada", &ages[0]);
        AddPerson(Table("Person"), "Grace", &ages[1]);
        CloseOurBase();
    }
    // Reopened from elsewhere, by full paths.
    VError err = VE_OK;
    fBase.reset(fManager->OpenBase(FileRef(fFolder.File("sub/people.zqs")), 0, true, &err));
    ASSERT_TRUE(fBase);
    ASSERT_EQ(VE_OK, fBase->OpenDataFile(FileRef(fFolder.File("sub/people.zqd")), 0, true));
    fBC.reset(fContext->NewBaseContext(fBase.get()));
    CDBZqTable* people = Table("Person");
    EXPECT_EQ(2, people->CountRecords(fBC.get()));
    Ref<CDBZqRecord> grace(people->LoadRecord(2, false, fBC.get(), &err));
    ASSERT_TRUE(grace);
    EXPECT_TRUE(grace->GetFieldValue(2)->EqualTo(VString("Grace"), true));
    CloseOurBase();

    Ref<VFile> unnamedFile(new VFile(VFilePath()));
    const VFile& unnamed = *unnamedFile.get();
    StErrorCatcher catcher;
    Ref<CDBZqBase> none(fManager->CreateBase(unnamed, 0, nullptr, description.get(), &err));
    EXPECT_FALSE(none);
    EXPECT_EQ(VE_DBZQ_CANNOT_CREATE_FILE, err);
    fBase.reset(fManager->OpenBase(FileRef(fFolder.File("sub/people.zqs")), 0, true, &err));
    ASSERT_TRUE(fBase);
    EXPECT_EQ(VE_DBZQ_CANNOT_CREATE_FILE, fBase->CreateDataFile(unnamed, 0));
    EXPECT_EQ(VE_DBZQ_CANNOT_OPEN_FILE, fBase->OpenDataFile(unnamed, 0, true));
    EXPECT_FALSE(fBase->HasDataFile());
    fBase->Close();
}

TEST_F(DurabilityTest, TheJournalHoldsEveryCommittedOperation)
{
    OpenFromXML("people.xml");
    CDBZqTable* person = Table("Person");
    std::string journalPath = fFolder.File("test.journal");
    ASSERT_EQ(VE_OK, fBase->OpenJournal(FileRef(journalPath), true));
    qov::sLONG age = 33;
    qov::sLONG8 id = AddPerson(person, "Journaled", &age);
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    AddPerson(person, "Rolled back", &age);
    ASSERT_EQ(VE_OK, fBC->RollBackTransaction());
    ASSERT_EQ(VE_OK, person->DeleteRecord(id, fBC.get()));
    VString path;
    ASSERT_TRUE(fBase->GetJournalPath(path));
    ASSERT_EQ(VE_OK, fBase->SetNextJournalPath(VString("/next/journal")));
    ASSERT_EQ(VE_OK, fBase->StopJournal());
    EXPECT_FALSE(fBase->GetJournalPath(path));

    VUUID dataLink;
    dbzq::VDBZqJournal::Contents contents;
    ASSERT_EQ(VE_OK, dbzq::VDBZqJournal::Read(FileRef(journalPath), contents));
    fBase->GetDataLinkUUID(dataLink);
    EXPECT_TRUE(contents.fDataLink.EqualToSameKind(dataLink));
    EXPECT_FALSE(contents.fTruncated);
    // Two transactions: the creation with the table's next sequence number, then the deletion; the
    // rolled-back work never reached the journal.
    using J = dbzq::VDBZqJournal;
    const std::vector<J::Operation> expected = {J::kStartTransaction, J::kCreate, J::kSequence, J::kCommit,
                                                J::kStartTransaction, J::kDelete, J::kCommit};
    const auto& entries = contents.fEntries;
    ASSERT_EQ(expected.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(expected[i], entries[i].fOperation) << i;
    EXPECT_EQ(id, entries[1].fRecord);
    EXPECT_EQ(1, entries[1].fTable);
    bool sawName = false;
    for (const auto& [field, value] : entries[1].fValues)
        if (field == 2) {
            VString s;
            value->GetString(s);
            sawName = s.EqualToStringRaw(VString("Journaled"));
        }
    EXPECT_TRUE(sawName);
    EXPECT_EQ(id, entries[5].fRecord);
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_EQ(entries[i - 1].fNumber + 1, entries[i].fNumber);
    // The data file remembers its journal and the next one.
    Ref<VValueBag> props(fBase->RetainDataExtraProperties());
    const VValueBag* journal = props->GetUniqueElement(LogFileBagKey::journal_file);
    ASSERT_NE(nullptr, journal);
    VString next;
    journal->GetString(LogFileBagKey::next_filepath, next);
    EXPECT_EQ("/next/journal", next.ToUTF8());

    // A journal of another data file is refused; a journal this data wrote that went missing too.
    StErrorCatcher catcher;
    std::string stranger = fFolder.File("stranger.journal");
    {
        std::unique_ptr<dbzq::VDBZqJournal> j;
        qov::sLONG8 last;
        ASSERT_EQ(VE_OK, dbzq::VDBZqJournal::Open(FileRef(stranger), VUUID(true), true, 0, j, last));
    }
    EXPECT_EQ(VE_DBZQ_JOURNAL_OTHER_DATA, fBase->OpenJournal(FileRef(stranger), true));
    ::unlink(journalPath.c_str());
    EXPECT_EQ(VE_DBZQ_JOURNAL_MISSING, fBase->OpenJournal(FileRef(journalPath), true));
}

}  // namespace dbzqtest
