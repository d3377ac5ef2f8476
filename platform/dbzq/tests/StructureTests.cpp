// Structures created from a description: tables, fields, indexes, relations, writing back, resources, names.
#include "platform/dbzq/tests/StructureBaseSupport.h"

namespace dbzqtest {

class StructureTest : public EngineFixture {};

TEST_F(StructureTest, CreatesWhatTheDescriptionHolds)
{
    OpenFromXML("people.xml");
    ASSERT_EQ(2, fBase->CountTables());
    CDBZqTable* person = Table("Person");
    ASSERT_NE(nullptr, person);
    EXPECT_EQ(1, person->GetNum());
    EXPECT_EQ(6, person->CountFields());
    Ref<CDBZqField> name(person->RetainNthField(2));
    VString text;
    name->GetName(text);
    EXPECT_TRUE(text.EqualToStringRaw(VString("Name")));
    EXPECT_EQ(DBZq_Type_String, name->GetType());
    EXPECT_EQ(80, name->GetLimitingLength());
    EXPECT_TRUE(name->IsIndexed());
    Ref<CDBZqField> id(person->RetainNthField(1));
    EXPECT_TRUE(id->IsUnique());
    EXPECT_TRUE(id->IsAutoSequence());
    Ref<CDBZqField> age(person->RetainNthField(3));
    EXPECT_FALSE(age->IsIndexed());
    EXPECT_EQ(nullptr, age->RetainIndex(0, fBC.get()));
    ASSERT_EQ(1, fBase->CountRelations());
    Ref<CDBZqRelation> rel(fBase->RetainRelation(1));
    EXPECT_EQ(person, rel->GetSourceField()->GetOwner());
    EXPECT_EQ(6, rel->GetSourceField()->GetPosNum());
    EXPECT_EQ(2, rel->GetDestinationField()->GetOwner()->GetNum());
    EXPECT_TRUE(rel->IsAutoLoadNto1());
    EXPECT_FALSE(rel->IsAutoLoad1toN());
    rel->GetName(text, true);
    EXPECT_TRUE(text.EqualToStringRaw(VString("city")));
}

}  // namespace dbzqtest

namespace dbzqtest {

TEST_F(StructureTest, WritesTheSameDescriptionBack)
{
    OpenFromXML("people.xml");
    VValueBag* original = new VValueBag;
    ASSERT_EQ(VE_OK, LoadBagFromXMLFile(FileRef(DataPath("people.xml")), VString("base"), *original));
    VString expected, written;
    WriteBagToXML(*original, VString("base"), expected);
    ASSERT_EQ(VE_OK, fBase->GetDescriptionXML(written));
    EXPECT_EQ(expected.ToUTF8(), written.ToUTF8());
    original->Release();

    // The same after closing and reopening the structure file.
    fBC.reset();
    fBase->Close();
    fBase.reset();
    VError err = VE_OK;
    fBase.reset(fManager->OpenBase(FileRef(fFolder.File("test.zqs")), 0, true, &err));
    ASSERT_EQ(VE_OK, err);
    VString reopened;
    ASSERT_EQ(VE_OK, fBase->GetDescriptionXML(reopened));
    EXPECT_EQ(expected.ToUTF8(), reopened.ToUTF8());
}

TEST_F(StructureTest, ChangesThroughADescriptionAndKeepsResources)
{
    OpenFromXML("people.xml");
    VValueBag* change = new VValueBag;
    ASSERT_EQ(VE_OK, LoadBagFromXML(VString("<base><table name=\"Person\"><field name=\"Email\" type=\"10\"/></table>"
                                            "<table name=\"Pet\"><field name=\"Name\" type=\"10\"/></table></base>"),
                                    VString("base"), *change));
    ASSERT_EQ(VE_OK, fBase->UpdateFromDescription(*change));
    change->Release();
    EXPECT_EQ(3, fBase->CountTables());
    EXPECT_EQ(7, Table("Person")->FindField(VString("email")));
    // The data file follows: a record of the new table and the new field can be saved.
    qov::sLONG age = 3;
    AddPerson(Table("Person"), "Ann", &age);
    VError err;
    Ref<CDBZqRecord> pet(Table("Pet")->NewRecord(&err, fBC.get()));
    pet->SetFieldValue(1, VString("Rex"));
    EXPECT_EQ(VE_OK, pet->Save());

    // The structure's own tables are untouched by the change.
    StructureBaseAccess resources(fManager.get(), fBase.get());
    ASSERT_TRUE(resources.fTable);
    ASSERT_EQ(VE_OK, resources.Put('MTHD', 7, "method tokens"));
    Ref<VValueBag> more(new VValueBag);
    ASSERT_EQ(VE_OK, LoadBagFromXML(VString("<base><table name=\"Pet\"><field name=\"Age\" type=\"4\"/></table></base>"),
                                    VString("base"), *more.get()));
    ASSERT_EQ(VE_OK, fBase->UpdateFromDescription(*more.get()));
    EXPECT_EQ("method tokens", resources.Get('MTHD', 7));
}

TEST_F(StructureTest, NameCheckAnswersBadAndUsedNames)
{
    OpenFromXML("people.xml");
    StErrorCatcher catcher;
    struct Case {
        const char* name;
        VError expected;
    } cases[] = {
        {"Invoices", VE_OK}, {"", VE_DBZQ_BAD_NAME}, {"[Bad]", VE_DBZQ_BAD_NAME}, {"9lives", VE_DBZQ_BAD_NAME},
        {"person", VE_DBZQ_NAME_ALREADY_USED}, {"City", VE_DBZQ_NAME_ALREADY_USED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, fManager->IsGoodName(VString(c.name), DBZq_Name_Table, fBase.get(), nullptr)) << c.name;
    // Renaming a table to its own name is fine.
    EXPECT_EQ(VE_OK, fManager->IsGoodName(VString("Person"), DBZq_Name_Table, fBase.get(), Table("Person")));
    EXPECT_EQ(VE_DBZQ_NAME_ALREADY_USED, Table("City")->SetName(VString("Person"), fBC.get()));
    EXPECT_EQ(VE_OK, Table("City")->SetName(VString("Town"), fBC.get()));
    EXPECT_NE(nullptr, Table("Town"));
}

TEST(BagKeysTest, DefaultsAndOrdering)
{
    VValueBag* bag = new VValueBag;
    EXPECT_TRUE(DBZqBagKeys::visible.Get(bag));
    EXPECT_FALSE(DBZqBagKeys::trashed.Get(bag));
    EXPECT_EQ(-1, DBZqBagKeys::enumeration_id.Get(bag));
    EXPECT_EQ(10, DBZqBagKeys::font_size.Get(bag));
    VString schema;
    EXPECT_FALSE(DBZqBagKeys::sql_schema_name.Get(bag, schema));
    EXPECT_EQ("DEFAULT_SCHEMA", schema.ToUTF8());
    EXPECT_STREQ("trigger_load", DBZqBagKeys::trigger_load.GetKey().GetKey());
    bag->Release();
}

}  // namespace dbzqtest
