// Writers of one file: bases of one process share its numbers, another process is kept from writing
// while this one writes, and opening a file twice keeps the process's locks on it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

namespace {

// A child process started before the parent opens anything (a child forked later would share the
// parent's descriptors and their locks). It runs each step when the parent says so and answers
// with the step's result (0 for success).
class WritersChild {
public:
    explicit WritersChild(std::vector<std::function<int()>> inSteps)
    {
        if (pipe(fGo) != 0 || pipe(fDone) != 0)
            return;
        fPid = fork();
        if (fPid != 0)
            return;
        for (const auto& step : inSteps) {
            char byte = 0;
            if (read(fGo[0], &byte, 1) != 1)
                _exit(0);
            byte = char(step());
            if (write(fDone[1], &byte, 1) != 1)
                _exit(1);
        }
        _exit(0);
    }
    ~WritersChild()
    {
        for (int fd : {fGo[0], fGo[1], fDone[0], fDone[1]})
            close(fd);
        if (fPid > 0)
            waitpid(fPid, nullptr, 0);
    }
    bool Started() const { return fPid > 0; }
    int RunNextStep()
    {
        char byte = 1;
        if (write(fGo[1], &byte, 1) != 1 || read(fDone[0], &byte, 1) != 1)
            return -1;
        return byte;
    }

private:
    int fGo[2] = {-1, -1};
    int fDone[2] = {-1, -1};
    pid_t fPid = -1;
};

// In a child: opens the base (and its data file when given) as asked; 0 when that went as
// expected: refused as busy, or open and readable with inExpectedRecords people.
int WritersTryOpen(const std::string& inStructure, const std::string* inData, bool inStructureForWriting,
                   bool inDataForWriting, bool inExpectBusy, sLONG8 inExpectedRecords = -1)
{
    StErrorCatcher catcher;
    Ref<CDBZqManager> manager(CDBZqManager::RetainManager(nullptr));
    VError err = VE_OK;
    Ref<CDBZqBase> base(manager->OpenBase(FileRef(inStructure), 0, inStructureForWriting, &err));
    if (!base)
        return inExpectBusy && err == VE_DBZQ_FILE_BUSY ? 0 : 10;
    if (inData == nullptr)
        return inExpectBusy ? 11 : 0;
    err = base->OpenDataFile(FileRef(*inData), 0, inDataForWriting);
    if (err != VE_OK) {
        base->Close();
        return inExpectBusy && err == VE_DBZQ_FILE_BUSY ? 0 : 12;
    }
    int result = inExpectBusy ? 13 : 0;
    if (!inExpectBusy && inExpectedRecords >= 0) {
        Ref<CDBZqContext> context(manager->NewContext(nullptr, false));
        Ref<CDBZqBaseContext> bc(context->NewBaseContext(base.get()));
        Ref<CDBZqTable> table(base->RetainTable(1));
        if (table->CountRecords(bc.get()) != inExpectedRecords)
            result = 14;
    }
    base->Close();
    return result;
}

// Whether another process holds one of SQLite's locks on the file (the 512 bytes from 1 GiB; the
// caller's own locks are never reported). A connection in WAL mode keeps a shared one while open.
bool WritersSQLiteLocked(const std::string& inPath)
{
    int fd = open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000000;
    probe.l_len = 512;
    bool locked = fd >= 0 && fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    if (fd >= 0)
        close(fd);
    return locked;
}

}  // namespace

class WritersTest : public EngineFixture {
protected:
    void SetUp() override
    {
        OpenFromXML("people.xml");
        fStructure = fFolder.File("test.zqs");
        fData = fFolder.File("test.zqd");
        qov::sLONG age = 40;
        AddPerson(Table("Person"), "first", &age);
        CloseAll();
    }

    void OpenBoth()
    {
        VError err = VE_OK;
        fBase.reset(fManager->OpenBase(FileRef(fStructure), 0, true, &err));
        ASSERT_TRUE(fBase);
        ASSERT_EQ(VE_OK, fBase->OpenDataFile(FileRef(fData), 0, true));
        fBC.reset(fContext->NewBaseContext(fBase.get()));
    }

    void CloseAll()
    {
        fTables.clear();
        fBC.reset();
        if (fBase)
            fBase->Close();
        fBase.reset();
    }

    // The distinct values of the people's sequence field, and the number of people.
    std::set<sLONG> StoredSequenceNumbers(sLONG8& outCount)
    {
        std::set<sLONG> numbers;
        VError err = VE_OK;
        Ref<CDBZqSelection> all(Table("Person")->SelectAllRecords(fBC.get(), &err));
        outCount = all ? all->CountRecords() : -1;
        for (sLONG8 pos = 1; pos <= outCount; ++pos) {
            Ref<CDBZqRecord> rec(all->LoadRecordAtPos(pos, false, fBC.get(), &err));
            if (rec)
                numbers.insert(rec->GetFieldValue(1)->GetLong());
        }
        return numbers;
    }

    std::string fStructure, fData;
};

TEST_F(WritersTest, AnotherProcessCannotWriteWhileOneWritesButCanRead)
{
    WritersChild child({
        // While the parent writes: refused for writing either file, welcome to read both.
        [&] { return WritersTryOpen(fStructure, nullptr, true, false, true); },
        [&] { return WritersTryOpen(fStructure, &fData, false, true, true); },
        [&] { return WritersTryOpen(fStructure, &fData, false, false, false, 2); },
        // Once the parent closed: a writer, whose record comes after the parent's.
        [&] {
            Ref<CDBZqManager> manager(CDBZqManager::RetainManager(nullptr));
            VError err = VE_OK;
            Ref<CDBZqBase> base(manager->OpenBase(FileRef(fStructure), 0, true, &err));
            if (!base || base->OpenDataFile(FileRef(fData), 0, true) != VE_OK)
                return 20;
            Ref<CDBZqContext> context(manager->NewContext(nullptr, false));
            Ref<CDBZqBaseContext> bc(context->NewBaseContext(base.get()));
            Ref<CDBZqTable> table(base->RetainTable(1));
            Ref<CDBZqRecord> rec(table->NewRecord(&err, bc.get()));
            rec->SetFieldValue(2, VString("child"));
            int result = rec->Save() == VE_OK && rec->GetID() == 3 ? 0 : 21;
            rec.reset();
            bc.reset();
            base->Close();
            return result;
        },
    });
    ASSERT_TRUE(child.Started());

    OpenBoth();
    qov::sLONG age = 41;
    EXPECT_EQ(2, AddPerson(Table("Person"), "second", &age));
    EXPECT_EQ(0, child.RunNextStep()) << "structure file opened for writing";
    EXPECT_EQ(0, child.RunNextStep()) << "data file opened for writing";
    EXPECT_EQ(0, child.RunNextStep()) << "both files read";
    CloseAll();
    EXPECT_EQ(0, child.RunNextStep()) << "writer after the parent closed";

    OpenBoth();
    sLONG8 count = 0;
    EXPECT_EQ(3u, StoredSequenceNumbers(count).size()) << "sequence numbers handed out twice";
    EXPECT_EQ(3, count);
}

TEST_F(WritersTest, BasesOfOneProcessOverOneFileNeverHandOutTheSameNumbers)
{
    VError err = VE_OK;
    Ref<CDBZqBase> one(fManager->OpenBase(FileRef(fStructure), 0, true, &err));
    Ref<CDBZqBase> two(fManager->OpenBase(FileRef(fStructure), 0, true, &err));
    ASSERT_TRUE(one && two);
    ASSERT_EQ(VE_OK, one->OpenDataFile(FileRef(fData), 0, true));
    ASSERT_EQ(VE_OK, two->OpenDataFile(FileRef(fData), 0, true));
    Ref<CDBZqBaseContext> bcOne(fContext->NewBaseContext(one.get()));
    Ref<CDBZqContext> otherContext(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> bcTwo(otherContext->NewBaseContext(two.get()));
    Ref<CDBZqTable> tableOne(one->RetainTable(1)), tableTwo(two->RetainTable(1));

    auto add = [&](CDBZqTable* inTable, CDBZqBaseContext* inBC, const char* inName) {
        Ref<CDBZqRecord> rec(inTable->NewRecord(&err, inBC));
        rec->SetFieldValue(2, VString(inName));
        EXPECT_EQ(VE_OK, rec->Save()) << inName;
        return rec->GetID();
    };
    // Saved at once, in a transaction committed after the other base's saves, and reserved ahead.
    std::set<sLONG8> numbers;
    numbers.insert(add(tableOne.get(), bcOne.get(), "one"));
    ASSERT_EQ(VE_OK, bcOne->StartTransaction());
    numbers.insert(add(tableOne.get(), bcOne.get(), "one, in a transaction"));
    Ref<CDBZqRecord> reserved(tableTwo->NewRecord(&err, bcTwo.get()));
    ASSERT_EQ(VE_OK, reserved->ReserveRecordNumber());
    numbers.insert(add(tableTwo.get(), bcTwo.get(), "two"));
    numbers.insert(add(tableTwo.get(), bcTwo.get(), "two again"));
    EXPECT_EQ(VE_OK, bcOne->CommitTransaction());
    reserved->SetFieldValue(2, VString("two, reserved"));
    EXPECT_EQ(VE_OK, reserved->Save());
    numbers.insert(reserved->GetID());
    numbers.insert(add(tableOne.get(), bcOne.get(), "one again"));
    EXPECT_EQ(6u, numbers.size());

    reserved.reset();
    bcOne.reset();
    bcTwo.reset();
    tableOne.reset();
    tableTwo.reset();
    two->Close();
    one->Close();
    OpenBoth();
    sLONG8 count = 0;
    std::set<sLONG> sequences = StoredSequenceNumbers(count);
    EXPECT_EQ(7, count);
    ASSERT_EQ(7u, sequences.size());
    // The next sequence number stored comes after every one handed out.
    EXPECT_EQ(*sequences.rbegin() + 1, Table("Person")->GetNextSequenceNumber(fBC.get()));
}

TEST_F(WritersTest, ReadingAnOpenFileAgainKeepsTheLocksTheProcessHoldsOnIt)
{
    struct Case {
        const char* fWhat;
        const std::string& fFile;
        std::function<void()> fRead;
    } cases[] = {
        {"the structure file opened again, read-only and for writing", fStructure,
         [&] {
             for (bool forWriting : {false, true}) {
                 VError err = VE_OK;
                 Ref<CDBZqBase> again(fManager->OpenBase(FileRef(fStructure), 0, forWriting, &err));
                 ASSERT_TRUE(again);
                 Ref<CDBZqBase> structure(again->RetainStructDatabase("test"));
                 ASSERT_TRUE(structure);
                 structure.reset();
                 again->Close();
             }
         }},
        {"the data file scanned for recovery", fData,
         [&] {
             Ref<VValueBag> result(new VValueBag);
             CDBZqRecoverInfo* info = nullptr;
             ASSERT_EQ(VE_OK, fBase->ScanToRecoverAllRecords(FileRef(fData), *result.get(), info, nullptr));
             fBase->DisposeRecoverInfo(info);
         }},
    };
    for (const Case& c : cases) {
        WritersChild child({
            [&] { return WritersSQLiteLocked(c.fFile) ? 0 : 30; },
            [&] { return WritersTryOpen(fStructure, &fData, true, true, true); },
        });
        ASSERT_TRUE(child.Started());
        OpenBoth();
        c.fRead();
        EXPECT_EQ(0, child.RunNextStep()) << c.fWhat << ": the process's locks on the file were dropped";
        EXPECT_EQ(0, child.RunNextStep()) << c.fWhat << ": another process could open the files for writing";
        CloseAll();
    }
}

}  // namespace dbzqtest
