// The structure base: its "Resources" table in every structure, named indexes, the first layout converted.
#include <sqlite3.h>

#include "platform/dbzq/tests/StructureBaseSupport.h"
#include "platform/fundo/sync/VSyncEvent.h"

using namespace dbzqtest;

namespace {

class StructureBaseTest : public EngineFixture {
protected:
    void SetUp() override { OpenFromXML("people.xml"); }
    std::string StructurePath() { return fFolder.File("test.zqs"); }
};

TEST_F(StructureBaseTest, EveryNewStructureHasTheResourceTable)
{
    {
    StructureBaseAccess resources(fManager.get(), fBase.get());
    ASSERT_TRUE(resources.fTable);
    const char* names[] = {"type", "id", "data", "little_endian", "stamp", "options", "name", "attributes",
                           "modification_time"};
    const DBZq_FieldType types[] = {DBZq_Type_Long, DBZq_Type_Long,   DBZq_Type_Blob,
                                    DBZq_Type_Boolean, DBZq_Type_Long, DBZq_Type_Long,
                                    DBZq_Type_String, DBZq_Type_String, DBZq_Type_Time};
    ASSERT_EQ(9, resources.fTable->CountFields());
    for (qov::sLONG n = 1; n <= 9; ++n) {
        Ref<CDBZqField> field(resources.fTable->RetainNthField(n));
        VString name;
        field->GetName(name);
        EXPECT_EQ(names[n - 1], name.ToUTF8());
        EXPECT_EQ(types[n - 1], field->GetType());
    }
    // The structure base has no structure base of its own, and its records survive a reopening.
    EXPECT_EQ(nullptr, resources.fBase->RetainStructDatabase());
    ASSERT_EQ(VE_OK, resources.Put('TEXT', 128, "hello", 4));
    }
    Reopen();
    StructureBaseAccess again(fManager.get(), fBase.get());
    qov::sLONG stamp = 0;
    EXPECT_EQ("hello", again.Get('TEXT', 128, &stamp));
    EXPECT_EQ(4, stamp);
}

TEST_F(StructureBaseTest, SharesTheStructuresExtraProperties)
{
    Ref<VValueBag> bag(new VValueBag);
    DBZqBagKeys::resman_stamp.Set(bag.get(), 77);
    ASSERT_EQ(VE_OK, fBase->SetExtraProperties(bag.get()));
    StructureBaseAccess resources(fManager.get(), fBase.get());
    Ref<VValueBag> seen(resources.fBase->RetainExtraProperties());
    EXPECT_EQ(77, DBZqBagKeys::resman_stamp.Get(seen.get()));
    DBZqBagKeys::resman_stamp.Set(seen.get(), 78);
    ASSERT_EQ(VE_OK, resources.fBase->SetExtraProperties(seen.get()));
    Ref<VValueBag> back(fBase->RetainExtraProperties());
    EXPECT_EQ(78, DBZqBagKeys::resman_stamp.Get(back.get()));
}

TEST_F(StructureBaseTest, AUniqueIndexOnTwoFieldsFindsKeysAndRefusesDuplicates)
{
    StructureBaseAccess resources(fManager.get(), fBase.get());
    ASSERT_EQ(VE_OK, resources.Put('FOZq', 7, "old"));
    ASSERT_EQ(VE_OK, resources.Put('FOZq', 7, "new"));
    ASSERT_EQ(VE_OK, resources.Put('CCZq', 7, "method"));
    Ref<CDBZqField> type(resources.fTable->RetainNthField(1)), id(resources.fTable->RetainNthField(2));
    std::vector<CDBZqField*> key{type.get(), id.get()};
    VString name("TYPE and ID");
    CDBZqIndex* index = nullptr;
    Ref<VSyncEvent> built(new VSyncEvent);
    {
        StErrorCatcher catcher;
        EXPECT_EQ(VE_DBZQ_DUPLICATED_KEY,
                  resources.fBase->CreateIndexOnMultipleField(key, 1, true, &name, &index, built.get()));
    }
    EXPECT_EQ(nullptr, index);
    EXPECT_TRUE(built->IsSet());   // told even when the build failed

    // Once the duplicate is gone the index is built, kept by the file, and answers by both fields.
    std::vector<qov::sLONG8> twins = resources.Find('FOZq', 7);
    ASSERT_EQ(2u, twins.size());
    ASSERT_EQ(VE_OK, resources.fTable->DeleteRecord(twins.front(), resources.fBC.get()));
    built->Reset();
    ASSERT_EQ(VE_OK, resources.fBase->CreateIndexOnMultipleField(key, 1, true, &name, &index, built.get()));
    Ref<CDBZqIndex> held(index);
    EXPECT_TRUE(built->IsSet());
    EXPECT_TRUE(index->IsValid());
    EXPECT_EQ(2, index->CountKeyFields());
    VString given;
    index->GetName(given);
    EXPECT_EQ("TYPE and ID", given.ToUTF8());
    VLong fozq(qov::sLONG('FOZq')), cczq(qov::sLONG('CCZq')), seven(7), eight(8);
    EXPECT_EQ(twins.back(), index->FindKeys({&fozq, &seven}, nullptr, resources.fBC.get()));
    EXPECT_EQ(resources.Find('CCZq', 7).front(), index->FindKeys({&cczq, &seven}, nullptr, resources.fBC.get()));
    EXPECT_EQ(-1, index->FindKeys({&fozq, &eight}, nullptr, resources.fBC.get()));
    {
        StErrorCatcher catcher;
        EXPECT_NE(VE_OK, resources.Put('CCZq', 7, "again"));
    }
    // A context's unsaved work is seen by its own look-ups.
    ASSERT_EQ(VE_OK, resources.fBC->StartTransaction());
    ASSERT_EQ(VE_OK, resources.Put('CCZq', 8, "pending"));
    EXPECT_EQ(resources.Find('CCZq', 8).front(), index->FindKeys({&cczq, &eight}, nullptr, resources.fBC.get()));
    ASSERT_EQ(VE_OK, resources.fBC->RollBackTransaction());
    EXPECT_EQ(-1, index->FindKeys({&cczq, &eight}, nullptr, resources.fBC.get()));
}

TEST_F(StructureBaseTest, AFirstLayoutFileIsConvertedWhenOpenedForWriting)
{
    fTables.clear();
    fBC.reset();
    fBase->Close();
    fBase.reset();
    // The resources as the first layout kept them, in place of the structure base's table.
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(StructurePath().c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db,
                                      "DROP TABLE t1; DELETE FROM zq_sequences;"
                                      "CREATE TABLE zq_resources(type INTEGER, id INTEGER, name TEXT, stamp INTEGER,"
                                      " data BLOB, PRIMARY KEY(type, id));"
                                      "INSERT INTO zq_resources VALUES(1413830740, 128, 'Hello', 9, x'414243');"
                                      "INSERT INTO zq_resources VALUES(1413830740, 129, NULL, 2, x'44');",
                                      nullptr, nullptr, nullptr));
    sqlite3_close(db);

    VError err = VE_OK;
    {
        // Read-only, the file is not converted, and its resources are seen all the same.
        Ref<CDBZqBase> readOnly(fManager->OpenBase(FileRef(StructurePath()), 0, false, &err));
        ASSERT_TRUE(readOnly);
        StructureBaseAccess seen(fManager.get(), readOnly.get());
        ASSERT_TRUE(seen.fTable);
        EXPECT_EQ("ABC", seen.Get('TEXT', 128));
        readOnly->Close();
    }
    fBase.reset(fManager->OpenBase(FileRef(StructurePath()), 0, true, &err));
    ASSERT_TRUE(fBase);
    StructureBaseAccess resources(fManager.get(), fBase.get());
    ASSERT_TRUE(resources.fTable);
    qov::sLONG stamp = -1;
    EXPECT_EQ("ABC", resources.Get('TEXT', 128, &stamp));
    EXPECT_EQ(0, stamp);
    EXPECT_EQ("D", resources.Get('TEXT', 129));
    Ref<CDBZqRecord> rec(resources.fTable->LoadRecord(resources.Find('TEXT', 128).front(), false, resources.fBC.get()));
    EXPECT_TRUE(rec->GetFieldValue(4)->GetBoolean());
    EXPECT_EQ("Hello", static_cast<VString*>(rec->GetFieldValue(7))->ToUTF8());
    // New records get numbers after the converted ones.
    ASSERT_EQ(VE_OK, resources.Put('TEXT', 130, "E"));
    EXPECT_EQ(3u, resources.Find('TEXT', 130).front());

    ASSERT_EQ(SQLITE_OK, sqlite3_open(StructurePath().c_str(), &db));
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name = 'zq_resources'", -1, &stmt, nullptr);
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(stmt));
    EXPECT_EQ(0, sqlite3_column_int(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

}  // namespace
