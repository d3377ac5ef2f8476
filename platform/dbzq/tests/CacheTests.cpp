// The manager's page cache size, and records of a selection read ahead into a context's cache.
#include "platform/dbzq/engine/VDBZqEngine.h"
#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

class CacheTest : public EngineFixture {
protected:
    dbzq::VDBZqBaseImpl* BaseImpl() const { return dynamic_cast<dbzq::VDBZqBaseImpl*>(fBase.get()); }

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

}  // namespace dbzqtest
