// The journal: what each commit writes, parsing it, replaying it into an earlier copy, cut-short files, switching journals.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/dbzq/engine/VDBZqJournal.h"
#include "platform/dbzq/maintenance/CDBZqJournalParser.h"
#include "platform/dbzq/tests/EngineDump.h"
#include "platform/dbzq/tests/EngineTestSupport.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"

namespace dbzqtest {

namespace {

std::string JournalReadFile(const std::string& inPath)
{
    std::ifstream in(inPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void JournalWriteFile(const std::string& inPath, const std::string& inBytes)
{
    std::ofstream out(inPath, std::ios::binary | std::ios::trunc);
    out << inBytes;
}

}  // namespace

class JournalTest : public EngineFixture {
protected:
    void SetUp() override
    {
        OpenFromXML("people.xml");
        Ref<VValueBag> identity(new VValueBag);
        DBZqBagKeys::user_name.Set(identity.get(), VString("alice"));
        fContext->SetExtraData(identity.get());
        fPerson = Table("Person");
        fCity = Table("City");
    }

    std::string Dump(CDBZqBase* inBase) { return DumpBase(fContext.get(), inBase); }

    void SetAge(qov::sLONG8 inID, qov::sLONG inAge)
    {
        VError err = VE_OK;
        Ref<CDBZqRecord> rec(fPerson->LoadRecord(inID, true, fBC.get(), &err));
        ASSERT_TRUE(rec);
        ASSERT_EQ(VE_OK, rec->SetFieldValue(3, VLong(inAge)));
        ASSERT_EQ(VE_OK, rec->Save());
    }

    // Work of every kind: transactions committed, nested, rolled back; modifications, deletions, a truncation.
    void DoVariedWork()
    {
        qov::sLONG age = 40;
        ASSERT_EQ(VE_OK, fBC->StartTransaction());
        qov::sLONG8 a = AddPerson(fPerson, "Zoé", &age, "Paris");
        AddPerson(fPerson, "Yann", nullptr, "Brest");
        SetAge(1, 77);
        ASSERT_EQ(VE_OK, fPerson->DeleteRecord(2, fBC.get()));
        ASSERT_EQ(VE_OK, fBC->CommitTransaction());

        ASSERT_EQ(VE_OK, fBC->StartTransaction());
        AddPerson(fPerson, "Never", &age);
        ASSERT_EQ(VE_OK, fBC->RollBackTransaction());

        ASSERT_EQ(VE_OK, fBC->StartTransaction());
        AddPerson(fPerson, "Outer", &age);
        ASSERT_EQ(VE_OK, fBC->StartTransaction());
        AddPerson(fPerson, "Inner dropped", &age);
        ASSERT_EQ(VE_OK, fBC->RollBackTransaction());
        SetAge(a, 41);
        ASSERT_EQ(VE_OK, fBC->CommitTransaction());

        VError err = VE_OK;
        for (int i = 0; i < 3; ++i) {
            Ref<CDBZqRecord> city(fCity->NewRecord(&err, fBC.get()));
            city->SetFieldValue(1, VLong(100 + i));
            city->SetFieldValue(2, VString("City"));
            ASSERT_EQ(VE_OK, city->Save());
        }
        ASSERT_EQ(VE_OK, fCity->Truncate(fBC.get()));
        Ref<CDBZqRecord> city(fCity->NewRecord(&err, fBC.get()));
        city->SetFieldValue(1, VLong(7));
        city->SetFieldValue(2, VString("Lyon"));
        ASSERT_EQ(VE_OK, city->Save());
        SetAge(3, 12);
    }

    // Copies the data file as a backup would: under the backup lock, the file alone is complete.
    void CopyDataFile(const std::string& inCopy)
    {
        ASSERT_EQ(VE_OK, fBase->LockForBackup(fBC.get()));
        std::filesystem::copy_file(fFolder.File("test.zqd"), inCopy);
        ASSERT_EQ(VE_OK, fBase->UnlockForBackup(fBC.get(), nullptr));
    }

    CDBZqJournalParser* OpenParser(const std::string& inPath, qov::sLONG8& outCount)
    {
        CDBZqJournalParser* parser = fManager->NewJournalParser();
        EXPECT_EQ(VE_OK, parser->Init(FileRef(inPath), outCount, nullptr));
        return parser;
    }

    // Replaces the base's data file by another one.
    void SwitchData(const std::string& inPath)
    {
        ASSERT_EQ(VE_OK, fBase->CloseDataFile());
        ASSERT_EQ(VE_OK, fBase->OpenDataFile(FileRef(inPath), 0, true));
    }

    CDBZqTable* fPerson = nullptr;
    CDBZqTable* fCity = nullptr;
};

TEST_F(JournalTest, AReplayIntoAnEarlierCopyRebuildsTheData)
{
    std::string journal = fFolder.File("test.journal"), copy = fFolder.File("copy.zqd");
    ASSERT_EQ(VE_OK, fBase->OpenJournal(FileRef(journal), true));
    qov::sLONG age = 30;
    for (const char* name : {"Ann", "Bob", "Cyd"})
        AddPerson(fPerson, name, &age);
    CopyDataFile(copy);
    DoVariedWork();
    std::string original = Dump(fBase.get());

    qov::sLONG8 count = 0;
    Ref<CDBZqJournalParser> parser(OpenParser(journal, count));
    EXPECT_FALSE(parser->IsTruncated());
    VUUID link;
    ASSERT_TRUE(fBase->GetJournalIdentifier(link));
    EXPECT_TRUE(parser->IsValid(link));
    EXPECT_FALSE(parser->IsValid(VUUID(true)));

    // The first operation of all: a transaction's start, then the creation of Ann with what it carries.
    CDBZqJournalData* raw = nullptr;
    ASSERT_EQ(VE_OK, parser->NextOperation(2, &raw));
    Ref<CDBZqJournalData> created(raw);
    EXPECT_EQ(1, created->GetActionType());
    EXPECT_EQ(2, created->GetGlobalOperationNumber());
    qov::sLONG8 number = 0;
    EXPECT_TRUE(created->GetRecordNumber(number));
    EXPECT_EQ(1, number);
    VUUID tableID, personID, contextID, ourID;
    fPerson->GetUUID(personID);
    ASSERT_TRUE(created->GetTableID(tableID));
    EXPECT_TRUE(tableID.EqualToSameKind(personID));
    fContext->GetID(ourID);
    ASSERT_TRUE(created->GetContextUUID(contextID));
    EXPECT_TRUE(contextID.EqualToSameKind(ourID));
    Ref<VValueBag> extra(created->RetainExtra());
    ASSERT_TRUE(extra);
    EXPECT_EQ("alice", DBZqBagKeys::user_name.Get(extra.get()).ToUTF8());
    qov::sLONG field = 0, size = 0;
    const VValueSingle* name = created->GetNthFieldValue(2, &field);
    ASSERT_NE(nullptr, name);
    EXPECT_EQ(2, field);
    VString text;
    name->GetString(text);
    EXPECT_EQ("Ann", text.ToUTF8());
    EXPECT_TRUE(created->GetDataLen(size));
    EXPECT_GT(size, 0);
    EXPECT_FALSE(created->GetCountOrSeqNum(number));
    // Positions out of range are refused, not read.
    {
        StErrorCatcher catcher;
        CDBZqJournalData* none = nullptr;
        EXPECT_NE(VE_OK, parser->NextOperation(count + 1, &none));
        EXPECT_EQ(nullptr, none);
    }

    SwitchData(copy);
    ASSERT_NE(original, Dump(fBase.get()));
    qov::sLONG8 replayed = 0;
    ASSERT_EQ(VE_OK, fBase->IntegrateJournal(parser.get(), 0, 0, replayed, nullptr));
    EXPECT_GT(replayed, 0);
    EXPECT_EQ(original, Dump(fBase.get()));
    // The data now holds every operation: a second replay has nothing to do.
    ASSERT_EQ(VE_OK, fBase->IntegrateJournal(parser.get(), 0, 0, replayed, nullptr));
    EXPECT_EQ(0, replayed);
    // And the replayed copy takes the same journal up again without complaint.
    parser->DeInit();
    EXPECT_EQ(VE_OK, fBase->OpenJournal(FileRef(journal), true));
}

TEST_F(JournalTest, ASequenceNumberSetByHandReplaysAndNumbersTheNextRecord)
{
    std::string journal = fFolder.File("test.journal"), copy = fFolder.File("copy.zqd");
    ASSERT_EQ(VE_OK, fBase->OpenJournal(FileRef(journal), true));
    qov::sLONG age = 30;
    AddPerson(fPerson, "Ann", &age);
    CopyDataFile(copy);
    ASSERT_EQ(VE_OK, fPerson->SetNextSequenceNumber(50, fBC.get()));
    EXPECT_EQ(50, fPerson->GetNextSequenceNumber(fBC.get()));
    const std::string original = Dump(fBase.get());

    qov::sLONG8 count = 0;
    Ref<CDBZqJournalParser> parser(OpenParser(journal, count));
    SwitchData(copy);
    ASSERT_NE(original, Dump(fBase.get()));
    qov::sLONG8 replayed = 0;
    ASSERT_EQ(VE_OK, fBase->IntegrateJournal(parser.get(), 0, 0, replayed, nullptr));
    EXPECT_EQ(original, Dump(fBase.get()));
    VError err = VE_OK;
    Ref<CDBZqRecord> next(fPerson->NewRecord(&err, fBC.get()));
    ASSERT_TRUE(next);
    EXPECT_EQ(50, next->GetSequenceNumber());
}

TEST_F(JournalTest, AJournalCutShortGivesItsWholeOperationsAndNeverCrashes)
{
    std::string journal = fFolder.File("test.journal"), copy = fFolder.File("copy.zqd");
    ASSERT_EQ(VE_OK, fBase->OpenJournal(FileRef(journal), true));
    CopyDataFile(copy);
    qov::sLONG age = 30;
    AddPerson(fPerson, "Ann", &age);
    std::string afterFirst = Dump(fBase.get());
    size_t firstSize = JournalReadFile(journal).size();
    AddPerson(fPerson, "Bob", &age);
    ASSERT_EQ(VE_OK, fBase->StopJournal());
    std::string whole = JournalReadFile(journal);
    qov::sLONG8 wholeCount = 0;
    Ref<CDBZqJournalParser> full(OpenParser(journal, wholeCount));
    ASSERT_GT(wholeCount, 0);

    // Every cut: a header cut short is refused, anything else opens with fewer operations.
    std::string cutPath = fFolder.File("cut.journal");
    qov::sLONG8 previous = 0;
    for (size_t length = 0; length <= whole.size(); ++length) {
        JournalWriteFile(cutPath, whole.substr(0, length));
        StErrorCatcher catcher;
        Ref<CDBZqJournalParser> parser(fManager->NewJournalParser());
        qov::sLONG8 count = -1;
        VError err = parser->Init(FileRef(cutPath), count, nullptr);
        if (length < 32) {
            EXPECT_EQ(VE_DBZQ_JOURNAL_BAD_FILE, err) << length;
            continue;
        }
        ASSERT_EQ(VE_OK, err) << length;
        EXPECT_GE(count, previous) << length;
        EXPECT_LE(count, wholeCount) << length;
        // Only a cut on an entry's end reads as whole, and it just completed one more entry.
        EXPECT_TRUE(parser->IsTruncated() || length == 32 || count == previous + 1) << length;
        if (length == whole.size()) {
            EXPECT_FALSE(parser->IsTruncated());
        }
        previous = count;
    }

    // Cut inside the second transaction: the replay stops after the first.
    JournalWriteFile(cutPath, whole.substr(0, firstSize + (whole.size() - firstSize) / 2));
    qov::sLONG8 count = 0;
    Ref<CDBZqJournalParser> parser(OpenParser(cutPath, count));
    EXPECT_TRUE(parser->IsTruncated());
    SwitchData(copy);
    qov::sLONG8 replayed = 0;
    ASSERT_EQ(VE_OK, fBase->IntegrateJournal(parser.get(), 0, 0, replayed, nullptr));
    EXPECT_EQ(afterFirst, Dump(fBase.get()));

    // A journal opened again after a crash drops the torn tail and goes on writing whole entries.
    ASSERT_EQ(VE_OK, fBase->OpenJournal(FileRef(cutPath), true));
    AddPerson(fPerson, "Cyd", &age);
    ASSERT_EQ(VE_OK, fBase->StopJournal());
    dbzq::VDBZqJournal::Contents contents;
    ASSERT_EQ(VE_OK, dbzq::VDBZqJournal::Read(FileRef(cutPath), contents));
    EXPECT_FALSE(contents.fTruncated);
    EXPECT_EQ(dbzq::VDBZqJournal::kCommit, contents.fEntries.back().fOperation);
}

TEST(JournalGroups, OnlyCommittedGroupsThatStandReplay)
{
    using J = dbzq::VDBZqJournal;
    struct Case {
        const char* name;
        std::vector<J::Operation> ops;
        std::vector<std::vector<size_t>> groups;
    };
    const std::vector<Case> cases = {
        {"one group", {J::kStartTransaction, J::kCreate, J::kSequence, J::kCommit}, {{1, 2}}},
        {"cancelled by the rollback after it",
         {J::kStartTransaction, J::kCreate, J::kCommit, J::kRollback, J::kStartTransaction, J::kDelete, J::kCommit},
         {{5}}},
        {"a last group without its commit", {J::kStartTransaction, J::kModify, J::kCommit, J::kStartTransaction, J::kCreate},
         {{1}}},
        {"changes outside any group", {J::kCreate, J::kStartTransaction, J::kTruncate, J::kCommit}, {{2}}},
        {"a start that abandons an open group",
         {J::kStartTransaction, J::kCreate, J::kStartTransaction, J::kDelete, J::kCommit}, {{3}}},
    };
    for (const Case& c : cases) {
        std::vector<J::Entry> entries(c.ops.size());
        for (size_t i = 0; i < c.ops.size(); ++i) {
            entries[i].fOperation = c.ops[i];
            entries[i].fNumber = qov::sLONG8(i + 1);
        }
        std::vector<std::vector<size_t>> groups;
        std::vector<qov::sLONG8> commits;
        J::CommittedGroups(entries, groups, commits);
        EXPECT_EQ(c.groups, groups) << c.name;
        EXPECT_EQ(groups.size(), commits.size()) << c.name;
    }
}

TEST_F(JournalTest, ABackupSwitchesJournalsAndBothReplayInTurn)
{
    std::string first = fFolder.File("first.journal"), second = fFolder.File("second.journal");
    std::string copy = fFolder.File("copy.zqd");
    Ref<VFile> none(fBase->RetainJournalFile());
    EXPECT_FALSE(none);
    ASSERT_EQ(VE_OK, fBase->SetJournalFile(FileRef(first).f));
    qov::sLONG age = 20;
    AddPerson(fPerson, "Before", &age);
    CopyDataFile(copy);
    AddPerson(fPerson, "During", &age);

    // The backup's switch: under the bracket, close, move aside, open the next one with the identifier.
    VUUID id;
    ASSERT_TRUE(fBase->GetJournalIdentifier(id));
    std::string aside = first + ".backup.tmp";
    fBase->BeginJournalChange();
    ASSERT_EQ(VE_OK, fBase->CloseJournal());
    ASSERT_EQ(0, ::rename(first.c_str(), aside.c_str()));
    EXPECT_EQ(VE_OK, fBase->OpenJournalWithIdentifier(FileRef(second), id));
    fBase->EndJournalChange();
    {
        StErrorCatcher catcher;
        EXPECT_EQ(VE_DBZQ_JOURNAL_OTHER_DATA, fBase->OpenJournalWithIdentifier(FileRef(second), VUUID(true)));
    }
    Ref<VFile> current(fBase->RetainJournalFile());
    ASSERT_TRUE(current);
    EXPECT_EQ(second, current->GetPath().GetPosixUTF8());
    AddPerson(fPerson, "After", &age);

    // Each new journal file counts one more in the data file's journal sequence.
    Ref<VValueBag> props(fBase->RetainDataExtraProperties());
    const VValueBag* element = props->GetUniqueElement(LogFileBagKey::journal_file);
    ASSERT_NE(nullptr, element);
    qov::sLONG sequence = 0;
    ASSERT_TRUE(element->GetLong(LogFileBagKey::sequence_number, sequence));
    EXPECT_EQ(2, sequence);

    std::string original = Dump(fBase.get());
    ASSERT_EQ(VE_OK, fBase->SetJournalFile(nullptr));
    current.reset(fBase->RetainJournalFile());
    EXPECT_FALSE(current);

    // Out of order, the second journal does not continue the copy; in order, both rebuild the data.
    SwitchData(copy);
    qov::sLONG8 count = 0, replayed = 0;
    Ref<CDBZqJournalParser> older(OpenParser(aside, count));
    Ref<CDBZqJournalParser> newer(OpenParser(second, count));
    {
        StErrorCatcher catcher;
        EXPECT_EQ(VE_DBZQ_JOURNAL_NOT_MATCHING, fBase->IntegrateJournal(newer.get(), 0, 0, replayed, nullptr));
    }
    ASSERT_EQ(VE_OK, fBase->IntegrateJournal(older.get(), 0, 0, replayed, nullptr));
    ASSERT_EQ(VE_OK, fBase->IntegrateJournal(newer.get(), 0, 0, replayed, nullptr));
    EXPECT_EQ(original, Dump(fBase.get()));
}

TEST_F(JournalTest, ARollbackToAnOperationCutsTheJournalThere)
{
    std::string journal = fFolder.File("test.journal"), copy = fFolder.File("copy.zqd");
    ASSERT_EQ(VE_OK, fBase->OpenJournal(FileRef(journal), true));
    CopyDataFile(copy);
    qov::sLONG age = 1;
    AddPerson(fPerson, "Kept", &age);
    std::string kept = Dump(fBase.get());
    AddPerson(fPerson, "Dropped", &age);
    ASSERT_EQ(VE_OK, fBase->StopJournal());

    qov::sLONG8 count = 0, replayed = 0;
    Ref<CDBZqJournalParser> parser(OpenParser(journal, count));
    // The commit of the first transaction is its last operation.
    qov::sLONG8 firstCommit = 0;
    for (qov::sLONG8 i = 1; i <= count && firstCommit == 0; ++i) {
        CDBZqJournalData* raw = nullptr;
        ASSERT_EQ(VE_OK, parser->NextOperation(i, &raw));
        Ref<CDBZqJournalData> op(raw);
        if (op->GetActionType() == 5)
            firstCommit = op->GetGlobalOperationNumber();
    }
    ASSERT_GT(firstCommit, 0);
    SwitchData(copy);
    ASSERT_EQ(VE_OK, fBase->IntegrateJournal(parser.get(), 0, firstCommit, replayed, nullptr));
    EXPECT_EQ(kept, Dump(fBase.get()));
    ASSERT_EQ(VE_OK, parser->SetEndOfJournal(firstCommit));
    EXPECT_EQ(firstCommit, parser->GetLastOperationNumber());
    // The cut journal and the data agree again: the journal opens for this data.
    EXPECT_EQ(VE_OK, fBase->OpenJournal(FileRef(journal), true));
}

TEST_F(JournalTest, TheBackupLockKeepsTheDataFileStill)
{
    qov::sLONG age = 5;
    AddPerson(fPerson, "First", &age);
    std::vector<int> dataFiles, indexFiles;
    fBase->GetOpenFileDescriptors(dataFiles, indexFiles);
    ASSERT_FALSE(dataFiles.empty());
    EXPECT_TRUE(indexFiles.empty());
    for (int fd : dataFiles) {
        char target[4096];
        ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof(target) - 1);
        ASSERT_GT(n, 0);
        target[n] = 0;
        EXPECT_EQ(0u, std::string(target).find(std::filesystem::canonical(fFolder.File("test.zqd")).string()));
    }

    ASSERT_EQ(VE_OK, fBase->LockForBackup(fBC.get()));
    std::string still = JournalReadFile(fFolder.File("test.zqd"));
    for (int i = 0; i < 300; ++i)
        AddPerson(fPerson, "While locked", &age);
    fManager->FlushAll(true, 206);   // another process's flush
    EXPECT_EQ(still, JournalReadFile(fFolder.File("test.zqd")));
    ASSERT_EQ(VE_OK, fBase->UnlockForBackup(fBC.get(), nullptr));
    EXPECT_NE(still, JournalReadFile(fFolder.File("test.zqd")));
    EXPECT_EQ(301, fPerson->CountRecords(fBC.get()));
}

class JournalTypesTest : public EngineFixture {};

TEST_F(JournalTypesTest, AReplayRestoresValuesOfEveryFieldType)
{
    OpenFromXML("alltypes.xml");
    std::string journal = fFolder.File("types.journal"), copy = fFolder.File("copy.zqd");
    ASSERT_EQ(VE_OK, fBase->OpenJournal(FileRef(journal), true));
    ASSERT_EQ(VE_OK, fBase->LockForBackup(fBC.get()));
    std::filesystem::copy_file(fFolder.File("test.zqd"), copy);
    ASSERT_EQ(VE_OK, fBase->UnlockForBackup(fBC.get(), nullptr));

    CDBZqTable* table = Table("Everything");
    VTime date;
    date.FromMilliseconds(63'000'000'000'123LL);
    VDuration time;
    time.FromNbMilliseconds(3'723'000);
    const char bytes[] = {1, 0, 2, (char)0xFF};
    std::vector<std::unique_ptr<VValueSingle>> values;
    values.emplace_back(new VBoolean(true));
    values.emplace_back(new VWord(-1234));
    values.emplace_back(new VLong(2'000'000'000));
    values.emplace_back(new VLong8(-9'000'000'000'000LL));
    values.emplace_back(new VReal(3.25));
    values.emplace_back(new VFloat(1.5f));
    values.emplace_back(date.Clone());
    values.emplace_back(time.Clone());
    values.emplace_back(new VString("Ärger über Öl"));
    values.emplace_back(new VString(std::string(5000, 'x')));
    values.emplace_back(new VBlobWithPtr("\x89PNG", 4));
    values.emplace_back(new VBlobWithPtr(bytes, sizeof(bytes)));
    values.emplace_back(new VString("{\"a\":[1,2]}"));
    values.emplace_back(new VString("0123456789ABCDEF0123456789ABCDEF"));
    values.emplace_back(new VLong(7));
    VError err = VE_OK;
    Ref<CDBZqRecord> full(table->NewRecord(&err, fBC.get()));
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(VE_OK, full->SetFieldValue(qov::sLONG(i + 1), *values[i]));
    ASSERT_EQ(VE_OK, full->Save());
    Ref<CDBZqRecord> sparse(table->NewRecord(&err, fBC.get()));
    sparse->SetFieldValue(15, VLong(0));
    ASSERT_EQ(VE_OK, sparse->Save());
    // A value set back to null travels as a missing value and replays as null.
    ASSERT_EQ(VE_OK, full->SetNull(9));
    ASSERT_EQ(VE_OK, full->Save());
    full.reset();
    sparse.reset();
    std::string original = DumpBase(fContext.get(), fBase.get());

    qov::sLONG8 count = 0, replayed = 0;
    Ref<CDBZqJournalParser> parser(fManager->NewJournalParser());
    ASSERT_EQ(VE_OK, parser->Init(FileRef(journal), count, nullptr));
    ASSERT_EQ(VE_OK, fBase->CloseDataFile());
    ASSERT_EQ(VE_OK, fBase->OpenDataFile(FileRef(copy), 0, true));
    ASSERT_EQ(VE_OK, fBase->IntegrateJournal(parser.get(), 0, 0, replayed, nullptr));
    EXPECT_EQ(original, DumpBase(fContext.get(), fBase.get()));
}

// The journal's bytes for a fixed group, time stamps blanked (they are the only moving part).
// ZQ_REGENERATE_GOLDEN=1 rewrites tests/data/journal-v2.golden after a deliberate format change.
TEST(JournalFormat, TheBytesMatchTheGoldenFile)
{
    TempFolder folder;
    std::string path = folder.File("golden.journal");
    {
        std::unique_ptr<dbzq::VDBZqJournal> journal;
        qov::sLONG8 last = -1;
        ASSERT_EQ(VE_OK, dbzq::VDBZqJournal::Open(FileRef(path), VUUID("00112233445566778899AABBCCDDEEFF"), true, 41,
                                                  journal, last));
        EXPECT_EQ(0, last);
        dbzq::TableDef table;
        table.fNum = 3;
        table.fUUID = VUUID("33333333333333333333333333333333");
        dbzq::RowValues row;
        row.emplace_back(new VLong(42));
        row.emplace_back(new VString("été"));
        row.emplace_back(new VLong());
        row.back()->SetNull(true);
        row.emplace_back(new VReal(2.5));
        row.emplace_back(new VBlobWithPtr("\x01\x02", 2));
        using J = dbzq::VDBZqJournal;
        journal->AddRecord(J::kCreate, table, 7, &row, 1);
        journal->AddRecord(J::kModify, table, 7, &row, 2);
        journal->AddRecord(J::kDelete, table, 5, nullptr, 0);
        journal->AddTruncate(table);
        journal->AddSequence(table, 8);
        VUUID context("CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC");
        qov::sLONG8 number = 0;
        ASSERT_EQ(VE_OK, journal->CommitGroup(&context, VString("alice"), number));
        EXPECT_EQ(48, number);   // seven entries after the data's 41
    }
    std::string bytes = JournalReadFile(path);
    for (size_t pos = 32; pos + 4 <= bytes.size();) {
        uint32_t length = uint8_t(bytes[pos]) | uint8_t(bytes[pos + 1]) << 8 | uint8_t(bytes[pos + 2]) << 16 |
                          uint32_t(uint8_t(bytes[pos + 3])) << 24;
        std::fill(bytes.begin() + long(pos + 4 + 12), bytes.begin() + long(pos + 4 + 20), '\0');
        pos += 4 + length;
    }
    std::string golden = DataPath("journal-v2.golden");
    if (std::getenv("ZQ_REGENERATE_GOLDEN"))
        JournalWriteFile(golden, bytes);
    EXPECT_EQ(JournalReadFile(golden), bytes);
}


// A table marked prevent_journaling writes nothing to the journal; the other tables still do.
class JournalPreventedTest : public EngineFixture {
protected:
    void SetUp() override { OpenFromXML("people-unjournaled-city.xml"); }
};

TEST_F(JournalPreventedTest, AMarkedTableStaysOutOfTheJournal)
{
    std::string journal = fFolder.File("test.journal");
    ASSERT_EQ(VE_OK, fBase->OpenJournal(FileRef(journal), true));
    CDBZqTable* person = Table("Person");
    CDBZqTable* city = Table("City");
    qov::sLONG age = 30;
    AddPerson(person, "Ann", &age);
    VError err = VE_OK;
    Ref<CDBZqRecord> record(city->NewRecord(&err, fBC.get()));
    ASSERT_TRUE(record);
    record->SetFieldValue(1, VLong(7));
    record->SetFieldValue(2, VString("Lyon"));
    ASSERT_EQ(VE_OK, record->Save());
    ASSERT_EQ(VE_OK, city->Truncate(fBC.get()));
    ASSERT_EQ(VE_OK, fBase->CloseJournal());

    Ref<CDBZqJournalParser> parser(fManager->NewJournalParser());
    qov::sLONG8 count = 0;
    ASSERT_EQ(VE_OK, parser->Init(FileRef(journal), count, nullptr));
    const VUUID cityID("22222222222222222222222222222222");
    int personRecords = 0;
    for (qov::sLONG8 i = 1; i <= count; ++i) {
        CDBZqJournalData* entry = nullptr;
        ASSERT_EQ(VE_OK, parser->NextOperation(i, &entry));
        VUUID table;
        if (entry->GetTableID(table)) {
            EXPECT_NE(0, std::memcmp(cityID.GetBytes(), table.GetBytes(), VUUID::kSize)) << "operation " << i << " of kind " << entry->GetActionType();
            personRecords += entry->GetActionType() == 1 ? 1 : 0;
        }
        entry->Release();
    }
    EXPECT_EQ(1, personRecords);
    parser->DeInit();
}

}  // namespace dbzqtest
