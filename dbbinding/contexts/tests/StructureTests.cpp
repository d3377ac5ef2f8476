// Table numbers, field kinds and the field cache of the table proxies, over real files.
#include "ContextsTestSupport.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "dbbinding/structure/dbdefinition.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/values/VUUID.h"

namespace contextstest {
namespace {

using TableProxyStructureTest = DatabaseFixture;

std::string Table(int number, const std::string& fields = "<field name=\"A\" id=\"1\" type=\"4\"/>")
{
    return "<table name=\"T" + std::to_string(number) + "\" id=\"" + std::to_string(number) + "\">" + fields + "</table>";
}

TEST_F(TableProxyStructureTest, TableNumbersSkipADeletedTable)
{
    MakeDatabase(Table(1) + Table(2) + Table(4));
    EXPECT_EQ(1, GetFirstTableNo());
    EXPECT_EQ(4, GetNextTableNo(2));
    EXPECT_EQ(0, GetNextTableNo(4));
    EXPECT_EQ(4, GetLastTableNo());
    EXPECT_EQ(nullptr, GetCritHandle(3));
    EXPECT_NE(nullptr, GetCritHandle(4));
    EXPECT_EQ(4, FindTableNoByName(qov::VString("t4")));
}

TEST_F(TableProxyStructureTest, AlphaFieldsByLimitingLength)
{
    MakeDatabase(Table(1, "<field name=\"L0\" id=\"1\" type=\"10\" limiting_length=\"0\"/>"
                          "<field name=\"L255\" id=\"2\" type=\"10\" limiting_length=\"255\"/>"
                          "<field name=\"L256\" id=\"3\" type=\"10\" limiting_length=\"256\"/>"
                          "<field name=\"Count\" id=\"4\" type=\"4\"/><field name=\"Ratio\" id=\"5\" type=\"6\"/>"));
    VDBZqTableProxy* table = GetCritHandle(1);
    struct Case {
        int16_t field;
        uint8_t kind;
        int16_t length;
    } cases[] = {{1, 2, 0}, {2, 0, 255}, {3, 2, 0}, {4, 9, 0}, {5, 1, 0}};
    for (const Case& c : cases) {
        int16_t length = -1;
        EXPECT_EQ(c.kind, VDBZqTableProxy::GetFieldKind(table, c.field, &length, false)) << c.field;
        EXPECT_EQ(c.length, length) << c.field;
        EXPECT_EQ(33, VDBZqTableProxy::GetFieldKind(table, 1, nullptr, true));
    }
    EXPECT_EQ(5, FindFieldNoByName(table, qov::VString("ratio")));
    EXPECT_EQ(0, FindFieldNoByName(table, qov::VString("none")));
    qov::VString name;
    GetDecoratedFieldName(table, 2, name);
    EXPECT_EQ("[T1]L255", name.ToUTF8());
    GetDecoratedFieldName(table, 0, name);
    EXPECT_EQ("[T1]", name.ToUTF8());
}

TEST_F(TableProxyStructureTest, ReadOnlyTablesStreamOnlyWhenChanged)
{
    std::string tables;
    for (int n = 1; n <= 10; ++n)
        tables += Table(n);
    MakeDatabase(tables);
    VDBBaseContext* base = NewProcess(2, "Reader");
    ASSERT_NE(nullptr, base);
    for (int16_t n = 1; n <= 10; ++n)
        base->GetTableContext(n, true)->SetReadOnly(n == 1 || n == 9);
    qov::VPtrStream first;
    first.OpenWriting();
    EXPECT_TRUE(base->StreamTableReadOnlyStatesIfNecessary(&first));
    first.CloseWriting();
    const uint8_t* bytes = static_cast<const uint8_t*>(first.GetDataPtr());
    ASSERT_EQ(6u, first.GetDataSize());
    qov::sLONG count = 0;
    std::memcpy(&count, bytes, 4);
    EXPECT_EQ(2, count);
    EXPECT_EQ(0x01, bytes[4]);
    EXPECT_EQ(0x01, bytes[5]);

    qov::VPtrStream second;
    second.OpenWriting();
    EXPECT_FALSE(base->StreamTableReadOnlyStatesIfNecessary(&second));
    second.CloseWriting();
    ASSERT_EQ(4u, second.GetDataSize());
    std::memcpy(&count, second.GetDataPtr(), 4);
    EXPECT_EQ(0, count);
}

TEST_F(TableProxyStructureTest, AFieldAddedBeyondTheCacheGrowsIt)
{
    std::string fields;
    for (int n = 1; n <= 10; ++n)
        fields += "<field name=\"F" + std::to_string(n) + "\" id=\"" + std::to_string(n) + "\" type=\"4\"/>";
    MakeDatabase(Table(1, fields));
    VDBZqTableProxy* table = GetCritHandle(1);
    ASSERT_EQ(10, table->GetFieldCount());
    CDBZqField* before = table->GetDBZqField(3);

    CDBZqTable* engineTable = table->RetainDBZqTable();
    qov::VRefPtr<qov::VValueBag> field(new qov::VValueBag, false);
    ASSERT_EQ(qov::VE_OK, qov::LoadBagFromXML(qov::VString("<field name=\"F12\" id=\"12\" type=\"10\"/>"),
                                              qov::VString("field"), *field));
    qov::VError err = qov::VE_OK;
    CDBZqField* added = engineTable->AddField(*field, &err);
    ASSERT_NE(nullptr, added) << err;
    added->Release();
    engineTable->Release();
    fDatabase->SynchronizeFromDBZqStructure(false);

    EXPECT_EQ(12, table->GetFieldCount());
    EXPECT_EQ(nullptr, table->RetainDBZqField(11));
    EXPECT_EQ(5, VDBZqTableProxy::GetFieldKind(table, 11, nullptr, false));
    EXPECT_EQ(2, VDBZqTableProxy::GetFieldKind(table, 12, nullptr, false));
    EXPECT_EQ(before, table->GetDBZqField(3));  // earlier entries stay where readers found them
    std::vector<int16_t> valid;
    table->GetValidFields(valid);
    EXPECT_EQ(11u, valid.size());
}

TEST_F(TableProxyStructureTest, TablesAddedToTheStructureGetProxies)
{
    MakeDatabase(Table(1) + Table(2));
    VDBZqTableProxy* first = GetCritHandle(1);
    qov::VRefPtr<qov::VValueBag> bag(new qov::VValueBag, false);
    ASSERT_EQ(qov::VE_OK, qov::LoadBagFromXML(qov::VString(("<base name=\"Test\">" + Table(70) + "</base>").c_str()),
                                              qov::VString("base"), *bag));
    ASSERT_EQ(qov::VE_OK, fDatabase->GetDBZqBase()->UpdateFromDescription(*bag));
    fDatabase->SynchronizeFromDBZqStructure(false);
    EXPECT_EQ(70, GetLastTableNo());
    EXPECT_EQ(first, GetCritHandle(1));  // proxies stay where readers found them
    EXPECT_NE(nullptr, GetCritHandle(70));
    EXPECT_EQ(nullptr, GetCritHandle(69));
    EXPECT_EQ(70, GetNextTableNo(2));
}

// A process asks for its table contexts by number at every field and record command: what it
// is answered follows the tables of the database, a removed table giving none.
TEST_F(TableProxyStructureTest, TableContextsByNumberFollowTheTables)
{
    MakeDatabase(Table(1) + Table(2));
    VDBBaseContext* base = NewProcess(1, "P");
    ASSERT_NE(nullptr, base);
    VDBTableContext* first = base->GetTableContext(int16_t(1), true);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(GetCritHandle(1), first->GetTableProxy());
    EXPECT_EQ(first, base->GetTableContext(int16_t(1), false));
    VDBTableContext* second = base->GetTableContext(int16_t(2), true);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, base->GetTableContext(int16_t(1), true));
    EXPECT_EQ(nullptr, base->GetTableContext(int16_t(3), true));

    qov::VUUID id;
    CDBZqTable* table = GetCritHandle(1)->RetainDBZqTable();
    table->GetUUID(id);
    table->Release();
    std::vector<qov::VRefPtr<qov::IRefCountable>> toRelease;
    fDatabase->_RemoveTable(id, &toRelease);
    ASSERT_EQ(nullptr, GetCritHandle(1));
    EXPECT_EQ(nullptr, base->GetTableContext(int16_t(1), true));
    EXPECT_EQ(second, base->GetTableContext(int16_t(2), true));
}

}  // namespace
}  // namespace contextstest
