// A lost structure written again from its data file: the data file opens with it and its records read back.
#include <unistd.h>

#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

namespace {

class StructureRebuildTest : public EngineFixture {
protected:
    // The structure file is gone; the data file stays.
    void LoseStructure()
    {
        fTables.clear();
        fBC.reset();
        fBase->Close();
        fBase.reset();
        const std::string structure = fFolder.File("test.zqs");
        for (const char* suffix : {"", "-wal", "-shm"})
            ::unlink((structure + suffix).c_str());
    }
};

TEST_F(StructureRebuildTest, DataFileOpensWithTheRebuiltStructureAndItsRecordsReadBack)
{
    OpenFromXML("people.xml");
    const sLONG age = 42;
    const sLONG8 ann = AddPerson(Table("Person"), "Ann", &age, "Oslo");
    AddPerson(Table("Person"), "Bob", nullptr);
    LoseStructure();

    StErrorCatcher errors;
    ASSERT_EQ(VE_OK, fManager->RebuildMissingStructure(FileRef(fFolder.File("rebuilt.zqs")),
                                                       FileRef(fFolder.File("test.zqd"))));
    VError err = VE_OK;
    fBase.reset(fManager->OpenBase(FileRef(fFolder.File("rebuilt.zqs")), 0, true, &err));
    ASSERT_TRUE(fBase);
    ASSERT_EQ(VE_OK, fBase->OpenDataFile(FileRef(fFolder.File("test.zqd")), 0, true));
    fBC.reset(fContext->NewBaseContext(fBase.get()));

    CDBZqTable* person = Table("Table_1");
    ASSERT_NE(person, nullptr);
    ASSERT_NE(Table("Table_2"), nullptr);
    EXPECT_EQ(person->CountRecords(fBC.get()), 2);
    ASSERT_EQ(person->CountFields(), 6);
    const std::pair<sLONG, DBZq_FieldType> kinds[] = {{1, DBZq_Type_Long8}, {2, DBZq_Type_Text}, {5, DBZq_Type_Text}};
    for (const auto& [number, kind] : kinds) {
        Ref<CDBZqField> field(person->RetainNthField(number));
        ASSERT_TRUE(field) << number;
        EXPECT_EQ(field->GetType(), kind) << number;
        VString name;
        field->GetName(name);
        EXPECT_EQ(name.ToUTF8(), "Field_" + std::to_string(number));
    }
    Ref<CDBZqRecord> record(person->LoadRecord(ann, false, fBC.get(), &err));
    ASSERT_TRUE(record);
    VString text;
    record->GetFieldValue(2)->GetString(text);
    EXPECT_EQ(text.ToUTF8(), "Ann");
    EXPECT_EQ(record->GetFieldValue(3)->GetLong8(), 42);
    record->GetFieldValue(4)->GetString(text);
    EXPECT_EQ(text.ToUTF8(), "Oslo");
}

TEST_F(StructureRebuildTest, ExistingStructureOrForeignFileIsRefused)
{
    OpenFromXML("people.xml");
    StErrorCatcher errors;
    // A structure file is never replaced.
    EXPECT_EQ(VE_DBZQ_CANNOT_CREATE_FILE, fManager->RebuildMissingStructure(FileRef(fFolder.File("test.zqs")),
                                                                            FileRef(fFolder.File("test.zqd"))));
    // A file that is not a data file of the engine gives no structure.
    const std::string foreign = fFolder.File("notes.txt");
    FILE* file = std::fopen(foreign.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("not a data file", file);
    std::fclose(file);
    EXPECT_NE(VE_OK, fManager->RebuildMissingStructure(FileRef(fFolder.File("other.zqs")), FileRef(foreign)));
    EXPECT_FALSE(FileRef(fFolder.File("other.zqs")).f->Exists());
}

}  // namespace

}  // namespace dbzqtest
