// Changing an index's uniqueness on a base whose data file holds records.
#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

class IndexChangeTest : public EngineFixture {
protected:
    void SetUp() override
    {
        OpenFromXML("people.xml");
        fPerson = Table("Person");
    }
    VError SaveAge(qov::sLONG inAge)
    {
        VError err = VE_OK;
        Ref<CDBZqRecord> rec(fPerson->NewRecord(&err, fBC.get()));
        rec->SetFieldValue(3, VLong(inAge));
        return rec->Save();
    }
    VError SaveName(const char* inName)
    {
        VError err = VE_OK;
        Ref<CDBZqRecord> rec(fPerson->NewRecord(&err, fBC.get()));
        rec->SetFieldValue(2, VString(inName));
        return rec->Save();
    }
    // Closes and opens the base and its data file again; the answer of opening the data file.
    VError ReopenData()
    {
        VError err = VE_OK;
        fTables.clear();
        fBC.reset();
        fBase->Close();
        fBase.reset(fManager->OpenBase(FileRef(fFolder.File("test.zqs")), 0, true, &err));
        if (!fBase)
            return err;
        err = fBase->OpenDataFile(FileRef(fFolder.File("test.zqd")), 0, true);
        fBC.reset(fContext->NewBaseContext(fBase.get()));
        fPerson = Table("Person");
        return err;
    }
    CDBZqTable* fPerson = nullptr;
};

TEST_F(IndexChangeTest, AUniqueIndexOverEqualValuesIsRefusedAndTheBaseStillOpens)
{
    ASSERT_EQ(VE_OK, SaveAge(5));
    ASSERT_EQ(VE_OK, SaveAge(5));
    VString before;
    ASSERT_EQ(VE_OK, fBase->GetDescriptionXML(before));
    Ref<CDBZqField> age(fPerson->RetainNthField(3));
    {
        StErrorCatcher catcher;
        EXPECT_EQ(VE_DBZQ_DUPLICATED_KEY, age->CreateIndex(true, fBC.get()));
    }
    // Nothing of the refused change stays: no index, the same description, and the data file
    // opens again with equal values still accepted.
    EXPECT_FALSE(age->IsIndexed());
    VString after;
    ASSERT_EQ(VE_OK, fBase->GetDescriptionXML(after));
    EXPECT_TRUE(before.EqualToStringRaw(after));
    age.reset();
    ASSERT_EQ(VE_OK, ReopenData());
    EXPECT_EQ(VE_OK, SaveAge(5));
    EXPECT_EQ(3, fPerson->CountRecords(fBC.get()));
}

TEST_F(IndexChangeTest, APlainIndexMadeUniqueRefusesEqualKeysFromThenOn)
{
    // Name has a plain index in the description.
    ASSERT_EQ(VE_OK, SaveName("Ann"));
    ASSERT_EQ(VE_OK, SaveName("Bob"));
    Ref<CDBZqField> name(fPerson->RetainNthField(2));
    ASSERT_TRUE(name->IsIndexed());
    ASSERT_EQ(VE_OK, name->CreateIndex(true, fBC.get()));
    Ref<CDBZqIndex> index(name->RetainIndex());
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->IsUnique());
    {
        StErrorCatcher catcher;
        EXPECT_EQ(VE_DBZQ_DUPLICATED_KEY, SaveName("Ann"));
    }
    EXPECT_EQ(2, fPerson->CountRecords(fBC.get()));
    // Still so after the files are opened again.
    index.reset();
    name.reset();
    ASSERT_EQ(VE_OK, ReopenData());
    StErrorCatcher catcher;
    EXPECT_EQ(VE_DBZQ_DUPLICATED_KEY, SaveName("Bob"));
    EXPECT_EQ(VE_OK, SaveName("Cid"));
}

}  // namespace dbzqtest
