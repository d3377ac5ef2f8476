// Table and field stamps, extra properties written back, field flags and memory weights.
#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

class StructureStampTest : public EngineFixture {
protected:
    void SetUp() override { OpenFromXML("people.xml"); }

    std::vector<sLONG> FieldStamps(CDBZqTable* inTable)
    {
        std::vector<sLONG> stamps;
        inTable->GetFieldsStamps(stamps);
        return stamps;
    }
};

TEST_F(StructureStampTest, StampsMoveWithTheirDefinitionOnly)
{
    CDBZqTable* person = Table("Person");
    CDBZqTable* city = Table("City");
    sLONG personStamp = person->GetStamp();
    sLONG cityStamp = city->GetStamp();
    std::vector<sLONG> before = FieldStamps(person);
    ASSERT_EQ(6u, before.size());
    for (sLONG s : before)
        EXPECT_NE(0, s);
    // Asking again changes nothing.
    EXPECT_EQ(personStamp, person->GetStamp());
    EXPECT_EQ(before, FieldStamps(person));

    // Field 2's extra properties change: its stamp and the table's move, nothing else.
    VValueBag* extra = new VValueBag;
    DBZqBagKeys::visible.Set(extra, false);
    Ref<CDBZqField> name(person->RetainNthField(2));
    ASSERT_EQ(VE_OK, name->SetExtraProperties(extra, fBC.get()));
    extra->Release();
    std::vector<sLONG> after = FieldStamps(person);
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(i == 1, after[i] != before[i]) << "field " << i + 1;
    EXPECT_EQ(after[1], name->GetStamp());
    EXPECT_NE(personStamp, person->GetStamp());
    EXPECT_EQ(cityStamp, city->GetStamp());
    Ref<VValueBag> read(name->RetainExtraProperties());
    EXPECT_FALSE(DBZqBagKeys::visible.Get(read.get()));

    // A new field gets a stamp of its own; the count grows.
    personStamp = person->GetStamp();
    VValueBag* field = new VValueBag;
    DBZqBagKeys::name.Set(field, VString("Extra"));
    field->SetLong(DBZqBagKeys::type, DBZq_Type_Real);
    VError err = VE_OK;
    Ref<CDBZqField> added(person->AddField(*field, &err));
    field->Release();
    ASSERT_EQ(VE_OK, err);
    std::vector<sLONG> grown = FieldStamps(person);
    ASSERT_EQ(7u, grown.size());
    EXPECT_NE(0, grown[6]);
    EXPECT_NE(personStamp, person->GetStamp());
}

TEST_F(StructureStampTest, ExtraPropertiesAreSavedAndReplaced)
{
    CDBZqTable* person = Table("Person");
    Ref<VValueBag> tableExtra(person->RetainExtraProperties());
    ASSERT_TRUE(DBZqBagKeys::trigger_insert.Get(tableExtra.get()));   // from people.xml
    VValueBag* replaced = new VValueBag;
    DBZqBagKeys::trashed.Set(replaced, true);
    ASSERT_EQ(VE_OK, person->SetExtraProperties(replaced, fBC.get()));
    replaced->Release();

    Ref<CDBZqField> age(person->RetainNthField(3));
    VValueBag* fieldExtra = new VValueBag;
    DBZqBagKeys::enumeration_id.Set(fieldExtra, 0);
    ASSERT_EQ(VE_OK, age->SetExtraProperties(fieldExtra, fBC.get()));
    fieldExtra->Release();
    age.reset();

    Reopen();
    person = Table("Person");
    tableExtra.reset(person->RetainExtraProperties());
    EXPECT_TRUE(DBZqBagKeys::trashed.Get(tableExtra.get()));
    EXPECT_FALSE(DBZqBagKeys::trigger_insert.Get(tableExtra.get()));   // replaced, not merged
    age.reset(person->RetainNthField(3));
    Ref<VValueBag> ageExtra(age->RetainExtraProperties());
    EXPECT_EQ(0, DBZqBagKeys::enumeration_id.Get(ageExtra.get()));
    // The field itself is untouched.
    VString fieldName;
    age->GetName(fieldName);
    EXPECT_TRUE(fieldName.EqualToUSASCIICString("Age"));
    EXPECT_EQ(DBZq_Type_Long, age->GetType());

    // Null removes the element.
    ASSERT_EQ(VE_OK, age->SetExtraProperties(nullptr, fBC.get()));
    ageExtra.reset(age->RetainExtraProperties());
    EXPECT_EQ(-1, DBZqBagKeys::enumeration_id.Get(ageExtra.get()));
}

TEST_F(StructureStampTest, FlagsFromTheDescription)
{
    CDBZqTable* person = Table("Person");
    EXPECT_FALSE(person->IsHiddenInREST());
    Ref<CDBZqField> notes(person->RetainNthField(5));
    EXPECT_FALSE(notes->IsStyledText());
    EXPECT_TRUE(Ref<CDBZqField>(person->RetainNthField(2))->IsIndexedOrPending());   // indexed in people.xml
    EXPECT_FALSE(Ref<CDBZqField>(person->RetainNthField(3))->IsIndexedOrPending());

    VValueBag* description = new VValueBag;
    ASSERT_EQ(VE_OK, fBase->GetDescription(*description));
    VValueBag* table = description->GetElements(DBZqBagKeys::table)->GetNth(1);
    DBZqBagKeys::hide_in_REST.Set(table, true);
    DBZqBagKeys::styled_text.Set(table->GetElements(DBZqBagKeys::field)->GetNth(5), true);
    ASSERT_EQ(VE_OK, fBase->UpdateFromDescription(*description));
    description->Release();
    EXPECT_TRUE(person->IsHiddenInREST());
    EXPECT_TRUE(notes->IsStyledText());
}

class FieldFlagsTest : public EngineFixture {
protected:
    void SetUp() override { OpenFromXML("alltypes.xml"); }
};

TEST_F(FieldFlagsTest, IndexableByType)
{
    CDBZqTable* everything = Table("Everything");
    // alltypes.xml: 11 picture, 12 binary object, 13 object cannot be indexed.
    for (sLONG n = 1; n <= everything->CountFields(); ++n) {
        Ref<CDBZqField> field(everything->RetainNthField(n));
        EXPECT_EQ(n < 11 || n > 13, field->IsIndexable()) << "field " << n;
    }
}

TEST_F(StructureStampTest, WeightsAreKeptAndAdjusted)
{
    CDBZqTable* person = Table("Person");
    person->SetCacheWeight(5);
    person->AdjustCacheWeight(fBC.get(), 3);
    EXPECT_EQ(8, person->GetCacheWeight(fBC.get()));
    person->AdjustCacheWeight(fBC.get(), -20);
    EXPECT_EQ(0, person->GetCacheWeight(fBC.get()));
    person->SetBlobsWeight(2);
    EXPECT_EQ(2, person->GetBlobsWeight(fBC.get()));
    Ref<CDBZqField> name(person->RetainNthField(2));
    name->SetIndexWeight(10);
    name->AdjustIndexWeight(fBC.get(), -4);
    EXPECT_EQ(6, name->GetIndexWeight(fBC.get()));
    EXPECT_EQ(0, Ref<CDBZqField>(person->RetainNthField(3))->GetIndexWeight(fBC.get()));
}

}  // namespace dbzqtest
