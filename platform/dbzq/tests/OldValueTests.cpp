// The value a field had when its record was loaded or last saved, as triggers and the language's
// old-value command read it.
#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

class OldValueTest : public EngineFixture {
protected:
    void SetUp() override
    {
        OpenFromXML("people.xml");
        fPerson = Table("Person");
    }
    // The old value of a field as text ("<null>" for a null value).
    static std::string Old(CDBZqRecord* inRecord, qov::sLONG inField)
    {
        VError err = VE_OK;
        std::unique_ptr<VValueSingle> v(inRecord->GetFieldOldValue(inField, &err));
        EXPECT_EQ(VE_OK, err);
        if (!v)
            return "<none>";
        if (v->IsNull())
            return "<null>";
        VString s;
        v->GetString(s);
        return s.ToUTF8();
    }
    CDBZqTable* fPerson = nullptr;
};

TEST_F(OldValueTest, OldValuesFollowLoadsSavesAndInPlaceChanges)
{
    VError err = VE_OK;
    Ref<CDBZqRecord> rec(fPerson->NewRecord(&err, fBC.get()));
    ASSERT_EQ(VE_OK, rec->SetFieldValue(2, VString("Ann")));
    EXPECT_EQ("<null>", Old(rec.get(), 2));   // a new record had nothing before
    ASSERT_EQ(VE_OK, rec->SetFieldValue(3, VLong(30)));
    ASSERT_EQ(VE_OK, rec->Save());
    EXPECT_EQ("Ann", Old(rec.get(), 2));      // the save is the new reference

    ASSERT_EQ(VE_OK, rec->SetFieldValue(2, VString("Bea")));
    EXPECT_EQ("Ann", Old(rec.get(), 2));
    EXPECT_EQ("30", Old(rec.get(), 3));       // an untouched field: its current value
    VValueSingle* age = rec->GetFieldValue(3);
    age->FromLong(31);                        // written in place, then touched
    rec->Touch(3);
    EXPECT_EQ("30", Old(rec.get(), 3));
    ASSERT_EQ(VE_OK, rec->SetNull(2));
    EXPECT_EQ("Ann", Old(rec.get(), 2));

    // Loaded again, and inside a transaction the context's own saved work is what it loaded.
    qov::sLONG8 id = rec->GetID();
    rec.reset();
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    rec.reset(fPerson->LoadRecord(id, true, fBC.get(), &err));
    ASSERT_TRUE(rec);
    ASSERT_EQ(VE_OK, rec->SetFieldValue(2, VString("Cid")));
    EXPECT_EQ("Ann", Old(rec.get(), 2));
    ASSERT_EQ(VE_OK, rec->Save());
    ASSERT_EQ(VE_OK, rec->SetFieldValue(2, VString("Dan")));
    EXPECT_EQ("Cid", Old(rec.get(), 2));
    rec.reset();
    ASSERT_EQ(VE_OK, fBC->RollBackTransaction());

    StErrorCatcher catcher;
    rec.reset(fPerson->LoadRecord(id, true, fBC.get(), &err));
    std::unique_ptr<VValueSingle> none(rec->GetFieldOldValue(99, &err));
    EXPECT_FALSE(none);
    EXPECT_EQ(VE_DBZQ_UNKNOWN_FIELD, err);
}

}  // namespace dbzqtest
