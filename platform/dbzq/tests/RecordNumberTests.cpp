// Record numbers reserved before the first save, and records loaded by their position in a selection.
#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

class RecordNumberTest : public EngineFixture {
protected:
    void SetUp() override
    {
        OpenFromXML("people.xml");
        fPerson = Table("Person");
    }
    CDBZqTable* fPerson = nullptr;
};

TEST_F(RecordNumberTest, ReservedNumberIsTheSavedOne)
{
    VError err = VE_OK;
    Ref<CDBZqRecord> rec(fPerson->NewRecord(&err, fBC.get()));
    EXPECT_EQ(kDBZq_NewRecordID, rec->GetID());
    ASSERT_EQ(VE_OK, rec->ReserveRecordNumber());
    sLONG8 reserved = rec->GetID();
    EXPECT_GT(reserved, 0);
    EXPECT_TRUE(rec->IsNew());
    ASSERT_EQ(VE_OK, rec->ReserveRecordNumber());   // a second call keeps the number
    EXPECT_EQ(reserved, rec->GetID());

    // Another record saved meanwhile does not take the number.
    const sLONG age = 40;
    sLONG8 other = AddPerson(fPerson, "Other", &age);
    EXPECT_NE(reserved, other);

    rec->SetFieldValue(2, VString("Reserved"));
    ASSERT_EQ(VE_OK, rec->Save());
    EXPECT_FALSE(rec->IsNew());
    EXPECT_EQ(reserved, rec->GetID());
    rec.reset();
    Ref<CDBZqRecord> loaded(fPerson->LoadRecord(reserved, false, fBC.get()));
    ASSERT_TRUE(loaded);
    VString name;
    loaded->GetFieldValue(2)->GetString(name);
    EXPECT_TRUE(name.EqualToUSASCIICString("Reserved"));

    // A saved record cannot reserve; a record made new again forgets the number.
    StErrorCatcher errors;
    Ref<CDBZqRecord> saved(fPerson->LoadRecord(other, true, fBC.get()));
    EXPECT_NE(VE_OK, saved->ReserveRecordNumber());
    Ref<CDBZqRecord> reused(fPerson->NewRecord(&err, fBC.get()));
    ASSERT_EQ(VE_OK, reused->ReserveRecordNumber());
    sLONG8 first = reused->GetID();
    ASSERT_EQ(VE_OK, reused->Save());
    ASSERT_EQ(VE_OK, reused->ReadyForReuse());
    EXPECT_EQ(kDBZq_NewRecordID, reused->GetID());
    ASSERT_EQ(VE_OK, reused->Save());
    EXPECT_NE(first, reused->GetID());
}

TEST_F(RecordNumberTest, LoadRecordAtPosition)
{
    const sLONG age = 20;
    sLONG8 a = AddPerson(fPerson, "A", &age);
    sLONG8 b = AddPerson(fPerson, "B", &age);
    Ref<CDBZqSelection> sel(fPerson->NewSelection(0));
    sel->AddRecord(b);
    sel->AddRecord(a);
    VError err = VE_OK;
    Ref<CDBZqRecord> second(sel->LoadRecordAtPos(2, true, fBC.get(), &err));
    ASSERT_TRUE(second);
    EXPECT_EQ(a, second->GetID());
    EXPECT_FALSE(second->IsReadOnly());

    // Locked by this context, the record comes read-only to another.
    Ref<CDBZqContext> other(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> otherBC(other->NewBaseContext(fBase.get()));
    Ref<CDBZqRecord> seen(sel->LoadRecordAtPos(2, true, otherBC.get(), &err));
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->IsReadOnly());

    StErrorCatcher errors;
    for (sLONG8 pos : {sLONG8(0), sLONG8(3), sLONG8(-1)}) {
        err = VE_OK;
        EXPECT_EQ(nullptr, sel->LoadRecordAtPos(pos, false, fBC.get(), &err)) << pos;
        EXPECT_EQ(VE_DBZQ_RECORD_NOT_FOUND, err) << pos;
    }
}

}  // namespace dbzqtest
