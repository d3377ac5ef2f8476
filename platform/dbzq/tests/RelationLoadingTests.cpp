// Relation load states of a context, relation lists by selector, and related records loaded with table load states.
#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

class RelationLoadingTest : public EngineFixture {
protected:
    void SetUp() override
    {
        OpenFromXML("people.xml");
        fPerson = Table("Person");
        fCity = Table("City");
        fRelation.reset(fBase->RetainRelation(1));
        ASSERT_TRUE(fRelation);
        // people.xml: Person.CityID → City.ID, automatic many-to-one, manual one-to-many.
        fParis = AddCity(7, "Paris");
        AddCity(8, "Lyon");
        const sLONG age = 30;
        fAnn = AddPerson(fPerson, "Ann", &age);
        fBob = AddPerson(fPerson, "Bob", &age);
        for (sLONG8 id : {fAnn, fBob}) {
            Ref<CDBZqRecord> rec(fPerson->LoadRecord(id, true, fBC.get()));
            rec->SetFieldValue(6, VLong(7));
            ASSERT_EQ(VE_OK, rec->Save());
        }
    }

    sLONG8 AddCity(sLONG inID, const char* inName)
    {
        VError err;
        Ref<CDBZqRecord> rec(fCity->NewRecord(&err, fBC.get()));
        rec->SetFieldValue(1, VLong(inID));
        rec->SetFieldValue(2, VString(inName));
        EXPECT_EQ(VE_OK, rec->Save());
        return rec->GetID();
    }

    static void ReleaseCache(std::vector<CachedRelatedRecord>& ioCache)
    {
        for (CachedRelatedRecord& entry : ioCache) {
            if (entry.fRecord)
                entry.fRecord->Release();
            if (entry.fSelection)
                entry.fSelection->Release();
        }
        ioCache.clear();
    }

    static size_t CountAndRelease(std::vector<CDBZqRelation*>& ioRelations)
    {
        size_t count = ioRelations.size();
        for (CDBZqRelation* rel : ioRelations)
            rel->Release();
        ioRelations.clear();
        return count;
    }

    CDBZqTable* fPerson = nullptr;
    CDBZqTable* fCity = nullptr;
    Ref<CDBZqRelation> fRelation;
    sLONG8 fParis = 0, fAnn = 0, fBob = 0;
};

// The program sends the engine's state numbers as they are (its own states converted by 4 − s):
// 1 automatic, 2 manual, 3 as the structure says.
TEST_F(RelationLoadingTest, AutoLoadStateNumbers)
{
    EXPECT_EQ(3, sLONG(fBC->GetRelationAutoLoadNto1(fRelation.get())));   // nothing set: as the structure
    EXPECT_EQ(3, sLONG(fBC->GetRelationAutoLoad1toN(fRelation.get())));
    struct Case {
        sLONG state;
        bool nto1, oneToN;   // structure: many-to-one automatic, one-to-many manual
    };
    for (const Case& c : {Case{1, true, true}, Case{2, false, false}, Case{3, true, false}}) {
        SCOPED_TRACE(c.state);
        fBC->SetRelationAutoLoadNto1(fRelation.get(), DBZq_Rel_AutoLoadState(c.state));
        fBC->SetRelationAutoLoad1toN(fRelation.get(), DBZq_Rel_AutoLoadState(c.state));
        EXPECT_EQ(c.nto1, fBC->IsRelationAutomatic(fRelation.get(), true));
        EXPECT_EQ(c.oneToN, fBC->IsRelationAutomatic(fRelation.get(), false));
    }
    // The forced switch wins over a manual state.
    fBC->SetRelationAutoLoad1toN(fRelation.get(), DBZq_Rel_AutoLoad_Manual);
    fBC->SetAllRelationsAutomatic(false, true);
    EXPECT_TRUE(fBC->IsRelationAutomatic(fRelation.get(), false));
}

TEST_F(RelationLoadingTest, ListsBySelectorAndArrivingField)
{
    std::vector<CDBZqRelation*> list;
    EXPECT_EQ(VE_OK, fPerson->GetManyToOneRelations(list, DBZq_AllRelations, fBC.get()));
    EXPECT_EQ(1u, CountAndRelease(list));
    EXPECT_EQ(VE_OK, fPerson->GetManyToOneRelations(list, DBZq_AutomaticRelations, fBC.get()));
    EXPECT_EQ(1u, CountAndRelease(list));
    EXPECT_EQ(VE_OK, fCity->GetOneToManyRelations(list, DBZq_AllRelations, fBC.get()));
    EXPECT_EQ(1u, CountAndRelease(list));
    EXPECT_EQ(VE_OK, fCity->GetOneToManyRelations(list, DBZq_AutomaticRelations, fBC.get()));
    EXPECT_EQ(0u, CountAndRelease(list));

    fBC->SetRelationAutoLoadNto1(fRelation.get(), DBZq_Rel_AutoLoad_Manual);
    fBC->SetRelationAutoLoad1toN(fRelation.get(), DBZq_Rel_AutoLoad_Automatic);
    EXPECT_EQ(VE_OK, fPerson->GetManyToOneRelations(list, DBZq_AutomaticRelations, fBC.get()));
    EXPECT_EQ(0u, CountAndRelease(list));
    EXPECT_EQ(VE_OK, fCity->GetOneToManyRelations(list, DBZq_AutomaticRelations, fBC.get()));
    EXPECT_EQ(1u, CountAndRelease(list));

    // Relations arrive at the key field of the "one" table, and only there.
    Ref<CDBZqField> cityID(fCity->RetainNthField(1));
    Ref<CDBZqField> cityName(fCity->RetainNthField(2));
    Ref<CDBZqField> personCity(fPerson->RetainNthField(6));
    EXPECT_EQ(VE_OK, cityID->GetRelationsArrivingHere(list));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(list[0], fRelation.get());
    CountAndRelease(list);
    EXPECT_EQ(VE_OK, cityName->GetRelationsArrivingHere(list));
    EXPECT_EQ(0u, CountAndRelease(list));
    EXPECT_EQ(VE_OK, personCity->GetRelationsArrivingHere(list));   // the source side: nothing arrives
    EXPECT_EQ(0u, CountAndRelease(list));
}

// Read-write tables get their related records for writing, read-only ones read-only, excluded
// ones nothing; no states at all means read-only.
TEST_F(RelationLoadingTest, ManyToOneFollowsTableLoadStates)
{
    Ref<CDBZqRecord> ann(fPerson->LoadRecord(fAnn, false, fBC.get()));
    struct Case {
        std::vector<uBYTE> states;
        bool expectEntry, expectReadOnly;
    };
    const Case cases[] = {
        {{1, 1}, true, false},
        {{1, 0}, true, true},
        {{1, 255}, false, false},
        {{}, true, true},
        {{1}, true, true},   // the table lies beyond the states
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.states.size() > 1 ? int(c.states[1]) : -1);
        std::vector<CachedRelatedRecord> cache;
        ASSERT_EQ(VE_OK, fPerson->ActivateManyToOneRelations(ann.get(), cache, fBC.get(), c.states));
        ASSERT_EQ(c.expectEntry ? 1u : 0u, cache.size());
        if (c.expectEntry) {
            EXPECT_EQ(2, cache[0].fTableNum);
            ASSERT_NE(nullptr, cache[0].fRecord);
            EXPECT_EQ(fParis, cache[0].fRecord->GetID());
            EXPECT_EQ(c.expectReadOnly, cache[0].fRecord->IsReadOnly());
            ASSERT_NE(nullptr, cache[0].fSelection);
            EXPECT_EQ(1, cache[0].fSelection->CountRecords());
        }
        ReleaseCache(cache);
    }

    // Held by another context, the record comes read-only even for a read-write table.
    Ref<CDBZqContext> other(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> otherBC(other->NewBaseContext(fBase.get()));
    Ref<CDBZqRecord> held(fCity->LoadRecord(fParis, true, otherBC.get()));
    ASSERT_FALSE(held->IsReadOnly());
    std::vector<CachedRelatedRecord> cache;
    ASSERT_EQ(VE_OK, fPerson->ActivateAllRelations(ann.get(), cache, fBC.get(), std::vector<uBYTE>{1, 1}));
    ASSERT_EQ(1u, cache.size());   // the one-to-many side of Person has no relation
    ASSERT_NE(nullptr, cache[0].fRecord);
    EXPECT_TRUE(cache[0].fRecord->IsReadOnly());
    ReleaseCache(cache);
}

TEST_F(RelationLoadingTest, OneToManyForAnArrivingField)
{
    Ref<CDBZqRecord> paris(fCity->LoadRecord(fParis, false, fBC.get()));
    const std::vector<uBYTE> states{1, 1};
    std::vector<CachedRelatedRecord> cache;

    // Not automatic: nothing without a field.
    ASSERT_EQ(VE_OK, fCity->ActivateOneToManyRelations(paris.get(), cache, fBC.get(), states));
    EXPECT_TRUE(cache.empty());

    // Asked for at the key field, the relation loads although it is manual.
    Ref<CDBZqField> cityID(fCity->RetainNthField(1));
    ASSERT_EQ(VE_OK, fCity->ActivateOneToManyRelations(paris.get(), cache, fBC.get(), states, cityID.get()));
    ASSERT_EQ(1u, cache.size());
    EXPECT_EQ(1, cache[0].fTableNum);
    ASSERT_NE(nullptr, cache[0].fSelection);
    std::vector<sLONG8> ids;
    cache[0].fSelection->GetRecordIDs(ids);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((std::vector<sLONG8>{fAnn, fBob}), ids);
    ASSERT_NE(nullptr, cache[0].fRecord);
    EXPECT_FALSE(cache[0].fRecord->IsReadOnly());
    ReleaseCache(cache);

    // An excluded many table gets nothing; a field with no relation arriving loads nothing.
    ASSERT_EQ(VE_OK, fCity->ActivateOneToManyRelations(paris.get(), cache, fBC.get(), {255, 1}, cityID.get()));
    EXPECT_TRUE(cache.empty());
    Ref<CDBZqField> cityName(fCity->RetainNthField(2));
    ASSERT_EQ(VE_OK, fCity->ActivateOneToManyRelations(paris.get(), cache, fBC.get(), states, cityName.get()));
    EXPECT_TRUE(cache.empty());

    // A field of another table, or a record of another table, is refused.
    StErrorCatcher errors;
    Ref<CDBZqField> personCity(fPerson->RetainNthField(6));
    EXPECT_NE(VE_OK, fCity->ActivateOneToManyRelations(paris.get(), cache, fBC.get(), states, personCity.get()));
    Ref<CDBZqRecord> ann(fPerson->LoadRecord(fAnn, false, fBC.get()));
    EXPECT_NE(VE_OK, fCity->ActivateManyToOneRelations(ann.get(), cache, fBC.get(), states));
    EXPECT_TRUE(cache.empty());
}

// The source selection travels as the options' filter; their limit cuts the result.
TEST_F(RelationLoadingTest, RelateSelectionsByTableAndField)
{
    const sLONG age = 50;
    sLONG8 cy = AddPerson(fPerson, "Cy", &age);
    {
        Ref<CDBZqRecord> rec(fPerson->LoadRecord(cy, true, fBC.get()));
        rec->SetFieldValue(6, VLong(8));
        ASSERT_EQ(VE_OK, rec->Save());
    }
    Ref<CDBZqSelection> people(fPerson->NewSelection(0));
    people->AddRecord(fAnn);
    people->AddRecord(cy);
    Ref<CDBZqQueryOptions> options(fBase->NewQueryOptions());
    options->SetFilter(people.get());
    VError err = VE_OK;
    Ref<CDBZqSelection> cities(fBase->RelateOneSelection(fCity->GetNum(), &err, fBC.get(), options.get()));
    ASSERT_EQ(VE_OK, err);
    ASSERT_TRUE(cities);
    std::vector<sLONG8> ids;
    cities->GetRecordIDs(ids);
    std::sort(ids.begin(), ids.end());
    Ref<CDBZqSelection> allCities(fCity->SelectAllRecords(fBC.get(), &err));
    std::vector<sLONG8> expected;
    allCities->GetRecordIDs(expected);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, ids);   // Paris and Lyon

    Ref<CDBZqSelection> paris(fCity->NewSelection(0));
    paris->AddRecord(fParis);
    options->SetFilter(paris.get());
    Ref<CDBZqField> cityID(fPerson->RetainNthField(6));
    Ref<CDBZqSelection> parisians(fBase->RelateManySelection(cityID.get(), &err, fBC.get(), options.get()));
    ASSERT_EQ(VE_OK, err);
    ASSERT_TRUE(parisians);
    parisians->GetRecordIDs(ids);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ((std::vector<sLONG8>{fAnn, fBob}), ids);
    options->SetLimit(1);
    parisians.reset(fBase->RelateManySelection(cityID.get(), &err, fBC.get(), options.get()));
    ASSERT_TRUE(parisians);
    EXPECT_EQ(1, parisians->CountRecords());

    // No relation leads from the filter's table there, or the field does not start one.
    StErrorCatcher errors;
    options->SetFilter(people.get());
    EXPECT_EQ(nullptr, fBase->RelateOneSelection(fPerson->GetNum(), &err, fBC.get(), options.get()));
    EXPECT_EQ(VE_DBZQ_BAD_QUERY, err);
    Ref<CDBZqField> age3(fPerson->RetainNthField(3));
    options->SetFilter(paris.get());
    EXPECT_EQ(nullptr, fBase->RelateManySelection(age3.get(), &err, fBC.get(), options.get()));
    EXPECT_EQ(VE_DBZQ_BAD_QUERY, err);
}

}  // namespace dbzqtest
