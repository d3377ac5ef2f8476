// Primary keys: stated in the structure description, read back after reopening, and checked over
// the stored records.
#include <map>

#include "platform/dbzq/tests/EngineTestSupport.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/values/VUUID.h"

namespace dbzqtest {

class PrimaryKeyTest : public EngineFixture {
protected:
    void SetUp() override { OpenFromXML("primary-keys.xml"); }

    void AddPerson(const char* inName, const char* inCity)
    {
        VError err = VE_OK;
        Ref<CDBZqRecord> rec(Table("Person")->NewRecord(&err, fBC.get()));
        rec->SetFieldValue(2, VString(inName));
        if (inCity != nullptr)
            rec->SetFieldValue(3, VString(inCity));
        ASSERT_EQ(VE_OK, rec->Save());
    }

    // The tables the check lists: name → state; each entry's "ID" names its table.
    std::map<std::string, int> Check()
    {
        VJSONObject* result = new VJSONObject;
        sLONG8 count = -1;
        EXPECT_EQ(VE_OK, fBase->CheckPrimaryKeys(*result, fBC.get(), nullptr, &count));
        std::map<std::string, int> states;
        VJSONArray* tables = result->GetProperty(VString("tables")).GetArray();
        EXPECT_NE(nullptr, tables);
        for (size_t i = 0; tables != nullptr && i < tables->GetCount(); ++i) {
            VJSONObject* entry = tables->GetAt(i).GetObject();
            VString name, id;
            entry->GetPropertyAsString(VString("name"), name);
            entry->GetPropertyAsString(VString("ID"), id);
            VUUID uuid;
            uuid.FromString(id);
            Ref<CDBZqTable> byID(fBase->RetainTableByUUID(uuid));
            VString named;
            if (byID)
                byID->GetName(named);
            EXPECT_EQ(name.ToUTF8(), named.ToUTF8()) << "the ID names the listed table";
            states[name.ToUTF8()] = entry->GetProperty(VString("primaryKeyValidityState")).GetLong();
        }
        EXPECT_EQ(sLONG8(states.size()), count);
        result->Release();
        return states;
    }
};

TEST_F(PrimaryKeyTest, TheStatedKeyIsReadBackAfterReopening)
{
    Reopen();
    struct Case {
        const char* table;
        std::vector<sLONG> fields;
        bool valid;
    } cases[] = {
            {"Item", {1}, true},                  // named by its field's UUID
            {"Person", {2, 3}, true},             // two fields, in key order
            {"NoKey", {}, false},
            {"MissingField", {0}, false},         // a name that is no field of the table
            {"BlobKey", {1}, false},              // a binary object cannot hold a key
            {"TwiceTheSameField", {1, 1}, false},
    };
    for (const Case& c : cases) {
        CDBZqTable* table = Table(c.table);
        ASSERT_NE(nullptr, table) << c.table;
        std::vector<sLONG> fields;
        table->GetPrimaryKeyFields(fields);
        EXPECT_EQ(c.fields, fields) << c.table;
        EXPECT_EQ(c.valid, table->IsPrimaryKeyValid()) << c.table;
    }
    // The description written back still states the keys.
    VString xml;
    ASSERT_EQ(VE_OK, fBase->GetDescriptionXML(xml));
    EXPECT_NE(std::string::npos, xml.ToUTF8().find("field_uuid=\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA11\""));
}

TEST_F(PrimaryKeyTest, TheCheckListsMissingKeysNullsAndDuplicatesOfJournaledTables)
{
    // Without records only the keys stated can be wrong; a table stating none needs one only once
    // the data file keeps a journal, and the table kept out of the journal never does.
    std::map<std::string, int> expected = {{"MissingField", 4}, {"BlobKey", 4}, {"TwiceTheSameField", 4}};
    EXPECT_EQ(expected, Check());
    ASSERT_EQ(VE_OK, fBase->OpenJournal(FileRef(fFolder.File("test.journal")), false));
    expected["NoKey"] = 4;
    EXPECT_EQ(expected, Check());

    AddPerson("Ann", "Rome");
    AddPerson("Ann", "Oslo");
    AddPerson("Bob", "Rome");
    EXPECT_EQ(expected, Check()) << "distinct keys";

    AddPerson("bob", "ROME");   // the same key as the columns compare texts
    expected["Person"] = 2;
    EXPECT_EQ(expected, Check());

    AddPerson("Cid", nullptr);
    expected["Person"] = 3;   // a null key field is told before duplicates
    EXPECT_EQ(expected, Check());

    // What the check found comes from the data file: it is found again after reopening.
    Reopen();
    EXPECT_EQ(expected, Check());
}

}  // namespace dbzqtest
