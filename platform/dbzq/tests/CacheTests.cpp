// The manager's page cache size, free size and periodic flush, and records of a selection read ahead into a context's cache.
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/dbzq/engine/VDBZqEngine.h"
#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

class CacheTest : public EngineFixture {
protected:
    dbzq::VDBZqBaseImpl* BaseImpl() const { return dynamic_cast<dbzq::VDBZqBaseImpl*>(fBase.get()); }
    // One round of the periodic flush, run now and over on return; false when none runs.
    bool RunPeriodicFlush() const { return dynamic_cast<dbzq::VDBZqManagerImpl*>(fManager.get())->RunPeriodicFlushNow(); }

    qov::sLONG8 StoreCacheBytes() const
    {
        qov::sLONG8 bytes = 0;
        EXPECT_EQ(VE_OK, BaseImpl()->GetDataStore()->GetCacheSize(bytes));
        return bytes;
    }
};

TEST_F(CacheTest, CacheSizeReachesTheOpenDataFilesAndHasALowerBound)
{
    OpenFromXML("people.xml");
    const VSize saved = fManager->GetCacheSize();
    const VSize minimum = fManager->GetMinimumCacheSize();
    ASSERT_GT(minimum, 0u);

    VSize obtained = 0;
    ASSERT_EQ(VE_OK, fManager->SetCacheSize(96 * 1024 * 1024, true, &obtained));
    EXPECT_EQ(VSize(96 * 1024 * 1024), obtained);
    EXPECT_EQ(VSize(96 * 1024 * 1024), fManager->GetCacheSize());
    EXPECT_EQ(96 * 1024 * 1024, StoreCacheBytes());

    ASSERT_EQ(VE_OK, fManager->SetCacheSize(1000, false, &obtained));
    EXPECT_EQ(VSize(minimum), obtained);
    EXPECT_EQ(qov::sLONG8(minimum), StoreCacheBytes());

    // A data file opened later gets the size in force.
    ASSERT_EQ(VE_OK, fManager->SetCacheSize(40 * 1024 * 1024, false, &obtained));
    Reopen();
    EXPECT_EQ(40 * 1024 * 1024, StoreCacheBytes());

    fManager->SetCacheSize(saved, false, nullptr);
}

TEST_F(CacheTest, ARangeReadAheadServesItsRecordsWithoutStoreReads)
{
    OpenFromXML("people.xml");
    CDBZqTable* person = Table("Person");
    {
        ASSERT_EQ(VE_OK, fBC->StartTransaction());
        for (qov::sLONG i = 0; i < 300; ++i)
            AddPerson(person, ("p" + std::to_string(i)).c_str(), &i);
        ASSERT_EQ(VE_OK, fBC->CommitTransaction());
    }
    // Records of another table under the same numbers as the persons read ahead.
    CDBZqTable* city = Table("City");
    qov::sLONG8 cityID = 0;
    for (qov::sLONG i = 1; i <= 20; ++i) {
        VError err = VE_OK;
        Ref<CDBZqRecord> rec(city->NewRecord(&err, fBC.get()));
        rec->SetFieldValue(1, VLong(i));
        rec->SetFieldValue(2, VString(("c" + std::to_string(i)).c_str()));
        ASSERT_EQ(VE_OK, rec->Save());
        cityID = rec->GetID();
    }
    VError err = VE_OK;
    Ref<CDBZqSelection> all(person->SelectAllRecords(fBC.get(), &err));
    ASSERT_EQ(300, all->CountRecords());
    const std::vector<uBYTE> states;
    auto ageAt = [&](qov::sLONG8 inPosition) {
        Ref<CDBZqRecord> rec(person->LoadRecord(all->GetRecordID(inPosition + 1), false, fBC.get(), &err));
        return rec ? rec->GetFieldValue(3)->GetLong() : -1;
    };

    // Positions 250 to 400 are clamped to the selection's end.
    ASSERT_EQ(VE_OK, fBC->LoadSelectionRangeInCache(all.get(), 250, 400, nullptr, states));
    ASSERT_EQ(VE_OK, fBC->LoadSelectionRangeInCache(all.get(), 10, 209, nullptr, states));   // replaces it
    {
        Ref<CDBZqRecord> rec(city->LoadRecord(cityID, false, fBC.get(), &err));
        ASSERT_TRUE(rec);
        VString name;
        rec->GetFieldValue(2)->GetString(name);
        EXPECT_EQ("c20", name.ToUTF8());   // its own row, not the person's read ahead
    }
    qov::sLONG8 reads = BaseImpl()->CountStoreRowReads();
    for (qov::sLONG8 p = 10; p <= 209; ++p)
        ASSERT_EQ(qov::sLONG(p), ageAt(p)) << "position " << p;
    EXPECT_EQ(reads, BaseImpl()->CountStoreRowReads());
    EXPECT_EQ(260, ageAt(260));    // the earlier range is gone
    EXPECT_EQ(10, ageAt(10));      // a record is served once
    EXPECT_EQ(reads + 2, BaseImpl()->CountStoreRowReads());

    // A change by another context after the read-ahead is seen, not the row read before it.
    ASSERT_EQ(VE_OK, fBC->LoadSelectionRangeInCache(all.get(), 0, 49, nullptr, states));
    {
        Ref<CDBZqContext> otherContext(fManager->NewContext(nullptr, false));
        Ref<CDBZqBaseContext> other(otherContext->NewBaseContext(fBase.get()));
        Ref<CDBZqRecord> rec(person->LoadRecord(all->GetRecordID(21), true, other.get(), &err));
        ASSERT_EQ(VE_OK, rec->SetFieldValue(3, VLong(1000)));
        ASSERT_EQ(VE_OK, rec->Save());
    }
    EXPECT_EQ(1000, ageAt(20));
    // So is the context's own uncommitted work.
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    {
        Ref<CDBZqRecord> rec(person->LoadRecord(all->GetRecordID(31), true, fBC.get(), &err));
        ASSERT_EQ(VE_OK, rec->SetFieldValue(3, VLong(2000)));
        ASSERT_EQ(VE_OK, rec->Save());
    }
    ASSERT_EQ(VE_OK, fBC->LoadSelectionRangeInCache(all.get(), 0, 49, nullptr, states));
    EXPECT_EQ(2000, ageAt(30));
    ASSERT_EQ(VE_OK, fBC->RollBackTransaction());
    EXPECT_EQ(30, ageAt(30));

    StErrorCatcher catcher;
    EXPECT_NE(VE_OK, fBC->LoadSelectionRangeInCache(nullptr, 0, 1, nullptr, states));
}

// The manager is one per process: the settings a test changes go back to the initial ones.
class CacheSettingsTest : public CacheTest {
protected:
    void TearDown() override
    {
        fManager->SetFlushDelay(0);
        fManager->SetMinimumFreeCacheSize(0);
        fManager->SetCacheSize(fSavedCacheSize, false, nullptr);
    }

    void OpenPeople()
    {
        OpenFromXML("people.xml");
        fSavedCacheSize = fManager->GetCacheSize();
    }

    qov::sLONG8 DataFileBytes() const
    {
        struct stat info {};
        return ::stat(fFolder.File("test.zqd").c_str(), &info) == 0 ? qov::sLONG8(info.st_size) : -1;
    }

    // Saves records with a kilobyte of notes each in one transaction: one commit, well below the
    // size at which the store brings its log into the main file by itself.
    void AddBulkyPeople(int inCount)
    {
        ASSERT_EQ(VE_OK, fBC->StartTransaction());
        CDBZqTable* person = Table("Person");
        VError err;
        for (int i = 0; i < inCount; ++i) {
            Ref<CDBZqRecord> rec(person->NewRecord(&err, fBC.get()));
            rec->SetFieldValue(2, VString(("bulky " + std::to_string(i)).c_str()));
            rec->SetFieldValue(5, VString(std::string(1000, char('a' + i % 26)).c_str()));
            ASSERT_EQ(VE_OK, rec->Save());
        }
        ASSERT_EQ(VE_OK, fBC->CommitTransaction());
    }

    // Waits (up to a generous bound, never asserting a time) for the timer's own round to make
    // the main data file grow.
    bool DataFileGrowsPast(qov::sLONG8 inBytes) const
    {
        for (int i = 0; i < 500 && DataFileBytes() <= inBytes; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return DataFileBytes() > inBytes;
    }

    VSize fSavedCacheSize = 0;
};

TEST_F(CacheSettingsTest, MinimumFreeSizeHoldsThePageCachesBelowTheCacheSize)
{
    OpenPeople();
    constexpr VSize kMB = 1024 * 1024;
    const VSize minimum = fManager->GetMinimumCacheSize();
    EXPECT_EQ(0u, fManager->GetMinimumFreeCacheSize());
    struct Case {
        VSize fSize, fFree, fPages;
    };
    const Case cases[] = {
        {96 * kMB, 0, 96 * kMB},
        {100 * kMB, 100 * kMB / 10, 90 * kMB},   // what the program sets: a tenth
        {64 * kMB, 16 * kMB, 48 * kMB},
        {64 * kMB, 63 * kMB, minimum},    // never below the smallest accepted size
        {64 * kMB, 200 * kMB, minimum},   // a free size above the cache size
        {64 * kMB, 0, 64 * kMB},
    };
    for (const Case& c : cases) {
        VSize obtained = 0;
        ASSERT_EQ(VE_OK, fManager->SetCacheSize(c.fSize, false, &obtained));
        ASSERT_EQ(VE_OK, fManager->SetMinimumFreeCacheSize(c.fFree));
        EXPECT_EQ(c.fSize, obtained);
        EXPECT_EQ(c.fSize, fManager->GetCacheSize()) << "free " << c.fFree;
        EXPECT_EQ(c.fFree, fManager->GetMinimumFreeCacheSize());
        EXPECT_EQ(qov::sLONG8(c.fPages), StoreCacheBytes()) << "size " << c.fSize << " free " << c.fFree;
    }
    // Setting the size again keeps the free size in force.
    ASSERT_EQ(VE_OK, fManager->SetMinimumFreeCacheSize(8 * kMB));
    ASSERT_EQ(VE_OK, fManager->SetCacheSize(40 * kMB, false, nullptr));
    EXPECT_EQ(qov::sLONG8(32 * kMB), StoreCacheBytes());
}

TEST_F(CacheSettingsTest, PeriodicFlushBringsCommittedChangesIntoTheDataFile)
{
    OpenPeople();
    EXPECT_EQ(0, fManager->GetFlushDelay());
    ASSERT_EQ(VE_OK, fBase->Flush(true, false, DBZq_Flush_Quit));
    const qov::sLONG8 settled = DataFileBytes();
    ASSERT_GT(settled, 0);

    // Without delay there is no periodic flush: the committed records stay in the log.
    AddBulkyPeople(200);
    EXPECT_FALSE(RunPeriodicFlush());
    EXPECT_EQ(settled, DataFileBytes());

    // With one, a round brings them into the main file with no flush asked for.
    fManager->SetFlushDelay(60000);
    EXPECT_EQ(60000, fManager->GetFlushDelay());
    ASSERT_TRUE(RunPeriodicFlush());
    const qov::sLONG8 flushed = DataFileBytes();
    EXPECT_GT(flushed, settled);

    // While a backup copies the data file, the periodic flush leaves it alone.
    ASSERT_EQ(VE_OK, fBase->LockForBackup(fBC.get()));
    AddBulkyPeople(200);
    ASSERT_TRUE(RunPeriodicFlush());
    EXPECT_EQ(flushed, DataFileBytes());
    ASSERT_EQ(VE_OK, fBase->UnlockForBackup(fBC.get(), nullptr));
    ASSERT_TRUE(RunPeriodicFlush());
    EXPECT_GT(DataFileBytes(), flushed);

    // The timer runs its rounds by itself at the end of its delay.
    fManager->SetFlushDelay(100);
    const qov::sLONG8 before = DataFileBytes();
    AddBulkyPeople(200);
    EXPECT_TRUE(DataFileGrowsPast(before));

    // Back to 0: no more periodic flushes.
    fManager->SetFlushDelay(0);
    EXPECT_FALSE(RunPeriodicFlush());
    EXPECT_EQ(600, Table("Person")->CountRecords(fBC.get()));
}

TEST_F(CacheSettingsTest, BasesCloseCleanlyUnderAShortFlushDelay)
{
    OpenPeople();
    fManager->SetFlushDelay(1);
    CDBZqTable* person = Table("Person");
    for (qov::sLONG i = 0; i < 20; ++i) {
        AddPerson(person, "closing", &i);
        // Closed with a change not flushed yet, while the flush thread runs; closing the only base
        // stops the thread and opening it again starts another.
        Reopen();
        person = Table("Person");
    }
    EXPECT_EQ(20, person->CountRecords(fBC.get()));
    fManager->SetFlushDelay(100);
    ASSERT_EQ(VE_OK, fBase->Flush(true, false, DBZq_Flush_Quit));
    const qov::sLONG8 settled = DataFileBytes();
    AddBulkyPeople(100);
    ASSERT_TRUE(RunPeriodicFlush());
    EXPECT_GT(DataFileBytes(), settled);
}

}  // namespace dbzqtest
