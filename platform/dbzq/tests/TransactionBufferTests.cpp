// A transaction's buffered rows: values of every type read back before the commit as after it, bulk
// work across nested levels, the locks of records created in a transaction, unique checks and
// indexes in bulk loads, and records whose creation was rolled back.
#include <sqlite3.h>

#include <cstring>
#include <map>

#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

namespace {

// The indexes of a data file as SQLite holds them: the statement that creates each, and its entries.
struct TransactionIndexInfo {
    std::string fSQL;
    long long fEntries = -1;
};

// Counting entries compares nothing: any order stands in for the engine's collations.
int TransactionBufferCompareBytes(void*, int inLen1, const void* inText1, int inLen2, const void* inText2)
{
    int common = std::memcmp(inText1, inText2, size_t(std::min(inLen1, inLen2)));
    return common != 0 ? common : inLen1 - inLen2;
}

std::map<std::string, TransactionIndexInfo> TransactionBufferIndexes(const std::string& inPath)
{
    std::map<std::string, TransactionIndexInfo> indexes;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(inPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << inPath;
        sqlite3_close(db);
        return indexes;
    }
    sqlite3_create_collation(db, "zq", SQLITE_UTF8, nullptr, TransactionBufferCompareBytes);
    sqlite3_create_collation(db, "zqd", SQLITE_UTF8, nullptr, TransactionBufferCompareBytes);
    std::vector<std::pair<std::string, std::string>> tables;   // index, table
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, sql, tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL",
                       -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        indexes[name].fSQL = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        tables.emplace_back(name, reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
    }
    sqlite3_finalize(stmt);
    for (const auto& [name, table] : tables) {
        std::string sql = "SELECT count(*) FROM " + table + " INDEXED BY " + name;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            indexes[name].fEntries = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return indexes;
}

}  // namespace

class TransactionBufferTest : public EngineFixture {
protected:
    // A record of "Everything" with a number, a short text and a long one (null when not wanted).
    qov::sLONG8 AddRow(CDBZqTable* inTable, qov::sLONG inNumber, const std::string& inText, bool inLong = true)
    {
        VError err;
        Ref<CDBZqRecord> rec(inTable->NewRecord(&err, fBC.get()));
        rec->SetFieldValue(3, VLong(inNumber));
        rec->SetFieldValue(9, VString(inText.c_str()));
        if (inLong)
            rec->SetFieldValue(10, VString((inText + std::string(300, '.')).c_str()));
        rec->SetFieldValue(15, VLong(inNumber));
        EXPECT_EQ(VE_OK, rec->Save());
        return rec->GetID();
    }

    // Saves a record of a table of unique-keys.xml (Item, Twin: code, weight, serial, label).
    VError SaveItem(CDBZqTable* inTable, const std::string& inCode, double inWeight, qov::sLONG inSerial,
                    const std::string& inLabel = "label", qov::sLONG8* outID = nullptr)
    {
        VError err;
        Ref<CDBZqRecord> rec(inTable->NewRecord(&err, fBC.get()));
        rec->SetFieldValue(1, VString(inCode.c_str()));
        rec->SetFieldValue(2, VReal(inWeight));
        rec->SetFieldValue(3, VLong(inSerial));
        rec->SetFieldValue(4, VString(inLabel.c_str()));
        err = rec->Save();
        if (outID)
            *outID = rec->GetID();
        return err;
    }

    std::string TextOf(CDBZqTable* inTable, qov::sLONG8 inID, qov::sLONG inField)
    {
        VError err;
        Ref<CDBZqRecord> rec(inTable->LoadRecord(inID, false, fBC.get(), &err));
        if (!rec)
            return "(none)";
        if (rec->IsNull(inField))
            return "(null)";
        VString value;
        rec->GetFieldValue(inField)->GetString(value);
        return value.ToUTF8();
    }
};

TEST_F(TransactionBufferTest, EveryFieldTypeReadsBackInTheTransactionAsFromTheFile)
{
    OpenFromXML("alltypes.xml");
    CDBZqTable* table = Table("Everything");
    std::vector<std::unique_ptr<VValueSingle>> values;
    MakeEveryTypeValues(values);
    VError err;
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    qov::sLONG8 fullID = 0, nullID = 0;
    SaveFullAndNullRecords(table, values, fullID, nullID);
    {
        Ref<CDBZqRecord> full(table->LoadRecord(fullID, false, fBC.get(), &err));
        ExpectValues(full.get(), values, "in the transaction");
        ExpectNullRecord(table, nullID);
    }
    // One field of buffered rows at a time (a sort reads a column): the null row comes first.
    Ref<CDBZqSelection> all(table->SelectAllRecords(fBC.get(), &err));
    Ref<CDBZqSortingCriteria> criteria(table->NewSortingCriteria());
    Ref<CDBZqField> text(table->RetainNthField(9));
    criteria->AddFieldCriterion(text.get(), nullptr, true);
    ASSERT_EQ(VE_OK, all->SortSelection(criteria.get(), fBC.get()));
    ASSERT_EQ(2, all->CountRecords());
    EXPECT_EQ(nullID, all->GetRecordID(1));
    EXPECT_EQ(fullID, all->GetRecordID(2));
    ASSERT_EQ(VE_OK, fBC->CommitTransaction());

    Reopen();
    table = Table("Everything");
    Ref<CDBZqRecord> full(table->LoadRecord(fullID, false, fBC.get(), &err));
    ExpectValues(full.get(), values, "after the commit");
    ExpectNullRecord(table, nullID);
}

TEST_F(TransactionBufferTest, BulkWorkSurvivesNestedLevelsAndReachesTheFile)
{
    // Enough rows, with long texts, to fill several blocks of buffered values at each level.
    constexpr qov::sLONG kRows = 4000;
    OpenFromXML("alltypes.xml");
    CDBZqTable* table = Table("Everything");
    VError err;
    std::vector<qov::sLONG8> committed;
    for (qov::sLONG i = 0; i < 3; ++i)
        committed.push_back(AddRow(table, -1 - i, "committed " + std::to_string(i)));

    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    std::vector<qov::sLONG8> outer, inner;
    for (qov::sLONG i = 0; i < kRows; ++i)
        outer.push_back(AddRow(table, i, "outer " + std::to_string(i)));
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    for (qov::sLONG i = 0; i < kRows; ++i)
        inner.push_back(AddRow(table, kRows + i, "inner " + std::to_string(i), i % 2 == 0));
    // Rows of the level below and of the store, changed or deleted in the inner level.
    for (qov::sLONG8 id : {outer[10], outer[kRows - 1], committed[0]}) {
        Ref<CDBZqRecord> rec(table->LoadRecord(id, true, fBC.get(), &err));
        ASSERT_TRUE(rec);
        rec->SetFieldValue(9, VString("changed"));
        ASSERT_EQ(VE_OK, rec->Save());
    }
    ASSERT_EQ(VE_OK, table->DeleteRecord(outer[20], fBC.get()));
    ASSERT_EQ(VE_OK, table->DeleteRecord(committed[1], fBC.get()));
    ASSERT_EQ(VE_OK, fBC->CommitTransaction());

    auto text = [&](qov::sLONG8 inID) {
        Ref<CDBZqRecord> rec(table->LoadRecord(inID, false, fBC.get(), &err));
        VString value("(none)");
        if (rec)
            rec->GetFieldValue(9)->GetString(value);
        return value.ToUTF8();
    };
    auto check = [&](const char* inWhen) {
        SCOPED_TRACE(inWhen);
        EXPECT_EQ(3 + 2 * kRows - 2, table->CountRecords(fBC.get()));
        EXPECT_EQ("outer 0", text(outer[0]));
        EXPECT_EQ("changed", text(outer[10]));
        EXPECT_EQ("changed", text(outer[kRows - 1]));
        EXPECT_EQ("changed", text(committed[0]));
        EXPECT_EQ("committed 2", text(committed[2]));
        EXPECT_EQ("inner 0", text(inner[0]));
        EXPECT_EQ("inner " + std::to_string(kRows - 1), text(inner[kRows - 1]));
        Ref<CDBZqRecord> odd(table->LoadRecord(inner[kRows - 1], false, fBC.get(), &err));
        ASSERT_TRUE(odd);
        EXPECT_TRUE(odd->IsNull(10));
        EXPECT_EQ(2 * kRows - 1, odd->GetFieldValue(15)->GetLong());
        Ref<CDBZqRecord> even(table->LoadRecord(inner[kRows - 2], false, fBC.get(), &err));
        ASSERT_TRUE(even);
        VString longText;
        even->GetFieldValue(10)->GetString(longText);
        EXPECT_EQ(std::string("inner ") + std::to_string(kRows - 2) + std::string(300, '.'), longText.ToUTF8());
        // A sort reads the text of every row, buffered or stored.
        Ref<CDBZqSelection> all(table->SelectAllRecords(fBC.get(), &err));
        Ref<CDBZqSortingCriteria> criteria(table->NewSortingCriteria());
        Ref<CDBZqField> field(table->RetainNthField(9));
        criteria->AddFieldCriterion(field.get(), nullptr, true);
        ASSERT_EQ(VE_OK, all->SortSelection(criteria.get(), fBC.get()));
        EXPECT_EQ(committed[0], all->GetRecordID(1));
        EXPECT_EQ(outer[10], all->GetRecordID(2));
        EXPECT_EQ(committed[2], all->GetRecordID(4));
        EXPECT_EQ(outer[999], all->GetRecordID(all->CountRecords()));
        StErrorCatcher catcher;
        EXPECT_EQ("(none)", text(outer[20]));
        EXPECT_EQ("(none)", text(committed[1]));
    };
    check("in the outer level");
    ASSERT_EQ(VE_OK, fBC->CommitTransaction());
    Reopen();
    table = Table("Everything");
    check("after the commit");
}

TEST_F(TransactionBufferTest, ARecordCreatedInATransactionIsLockedOnceOthersCanSeeIt)
{
    OpenFromXML("people.xml");
    CDBZqTable* person = Table("Person");
    VValueBag* identity = new VValueBag;
    DBZqBagKeys::user_name.Set(identity, VString("alice"));
    fContext->SetExtraData(identity);
    identity->Release();
    Ref<CDBZqContext> other(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> otherBC(other->NewBaseContext(fBase.get()));
    VError err;

    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    Ref<CDBZqRecord> kept(person->NewRecord(&err, fBC.get()));
    kept->SetFieldValue(2, VString("Kept"));
    ASSERT_EQ(VE_OK, kept->Save());
    qov::sLONG8 keptID = kept->GetID();
    Ref<CDBZqRecord> copy(kept->PushCopy(&err));
    qov::sLONG age = 3;
    qov::sLONG8 releasedID = AddPerson(person, "Released", &age);
    // Saved again in the transaction: still the creator's alone.
    kept->SetFieldValue(3, VLong(40));
    ASSERT_EQ(VE_OK, kept->Save());
    {
        StErrorCatcher catcher;
        EXPECT_EQ(nullptr, person->LoadRecord(keptID, true, otherBC.get(), &err));
        qov::sLONG state = -1;
        ASSERT_EQ(VE_OK, person->WhoLockedRecord(keptID, otherBC.get(), &state, nullptr));
        EXPECT_EQ(0, state);
    }
    ASSERT_EQ(VE_OK, fBC->CommitTransaction());

    // Committed: the record still alive holds its lock like any record, the released one is free.
    {
        Ref<CDBZqRecord> theirs(person->LoadRecord(keptID, true, otherBC.get(), &err));
        ASSERT_TRUE(theirs);
        EXPECT_TRUE(theirs->IsReadOnly());
        EXPECT_EQ(40, theirs->GetFieldValue(3)->GetLong());
        qov::sLONG state = 0;
        VValueBag* holder = nullptr;
        ASSERT_EQ(VE_OK, person->WhoLockedRecord(keptID, otherBC.get(), &state, &holder));
        EXPECT_EQ(1, state);
        ASSERT_NE(nullptr, holder);
        EXPECT_EQ("alice", DBZqBagKeys::user_name.Get(holder).ToUTF8());
        holder->Release();
        Ref<CDBZqRecord> released(person->LoadRecord(releasedID, true, otherBC.get(), &err));
        ASSERT_TRUE(released);
        EXPECT_FALSE(released->IsReadOnly());
    }
    // The pushed copy shares the lock: it holds until both are gone.
    kept.reset();
    {
        Ref<CDBZqRecord> theirs(person->LoadRecord(keptID, true, otherBC.get(), &err));
        EXPECT_TRUE(theirs->IsReadOnly());
    }
    copy.reset();
    Ref<CDBZqRecord> theirs(person->LoadRecord(keptID, true, otherBC.get(), &err));
    EXPECT_FALSE(theirs->IsReadOnly());

    // A rolled-back transaction's records end with it; one still alive locks a number no row has.
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    qov::sLONG8 gone = AddPerson(person, "Gone", &age);
    ASSERT_EQ(VE_OK, fBC->RollBackTransaction());
    StErrorCatcher catcher;
    EXPECT_EQ(nullptr, person->LoadRecord(gone, false, otherBC.get(), &err));
}

}  // namespace dbzqtest

namespace dbzqtest {

TEST_F(TransactionBufferTest, UniqueChecksStayCheapInABigTransactionAndStillRefuseDuplicates)
{
    // Every save checks its unique values against the whole transaction: this load once took
    // minutes, each check going through all the rows pending before it.
    constexpr qov::sLONG kRows = 50000;
    OpenFromXML("unique-keys.xml");
    CDBZqTable* item = Table("Item");
    ASSERT_EQ(VE_OK, SaveItem(item, "Stored", -1, -1));
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    std::vector<qov::sLONG8> ids(kRows);
    for (qov::sLONG i = 0; i < kRows; ++i)
        ASSERT_EQ(VE_OK, SaveItem(item, "Code " + std::to_string(i), i * 0.25, i, "label", &ids[size_t(i)])) << i;

    struct Case {
        const char* fCode;
        double fWeight;
        bool fAccepted;
    };
    qov::sLONG serial = kRows;   // the serials, unique too, never get in the way
    auto check = [&](const std::vector<Case>& inCases, const char* inWhen) {
        for (const Case& c : inCases) {
            StErrorCatcher catcher;
            VError err = SaveItem(item, c.fCode, c.fWeight, ++serial);
            EXPECT_EQ(c.fAccepted ? VE_OK : VE_DBZQ_DUPLICATED_KEY, err) << inWhen << ": " << c.fCode << " " << c.fWeight;
        }
    };
    check({{"code 17", 1e6, false},     // a pending text, case ignored
           {"Cöde 18", 1e6 + 1, false},  // accents ignored
           {"stored", 1e6 + 2, false},   // the stored row
           {"Fresh", 17 * 0.25, false},  // a pending real
           {"Fresh", -0.0, false},       // equal to row 0's 0
           {"Fresh", 1e6 + 3, true}},
          "pending rows");

    // A changed or deleted pending row frees its old value and holds the new one.
    {
        VError err;
        Ref<CDBZqRecord> moved(item->LoadRecord(ids[5], true, fBC.get(), &err));
        ASSERT_TRUE(moved);
        moved->SetFieldValue(1, VString("Moved"));
        ASSERT_EQ(VE_OK, moved->Save());
    }
    ASSERT_EQ(VE_OK, item->DeleteRecord(ids[6], fBC.get()));
    check({{"code 5", 2e6, true}, {"code 6", 2e6 + 1, true}, {"moved", 2e6 + 2, false}}, "changed rows");

    // A value saved in a level rolled back counts no more.
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    check({{"Inner", 3e6, true}, {"inner", 3e6 + 1, false}}, "inner level");
    ASSERT_EQ(VE_OK, fBC->RollBackTransaction());
    check({{"INNER", 3e6, true}}, "after the rollback");

    ASSERT_EQ(VE_OK, fBC->CommitTransaction());
    // Stored, the saved rows of the transaction are there: the load, one deleted, four added.
    EXPECT_EQ(1 + kRows - 1 + 4, item->CountRecords(fBC.get()));
    check({{"code 49999", 4e6, false}, {"Moved", 4e6 + 1, false}}, "after the commit");
}

TEST_F(TransactionBufferTest, ABulkLoadLeavesTheIndexesAsTheyWereAndComplete)
{
    // Enough new rows, into an empty table, for the store to build its indexes after the rows.
    constexpr qov::sLONG kRows = 6000;
    OpenFromXML("unique-keys.xml");
    CDBZqTable* item = Table("Item");
    std::string data = fFolder.File("test.zqd");
    auto before = TransactionBufferIndexes(data);
    ASSERT_EQ(4u, before.size());   // code, weight, serial (unique), label
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    for (qov::sLONG i = 0; i < kRows; ++i)
        ASSERT_EQ(VE_OK, SaveItem(item, "Code " + std::to_string(i), i + 0.5, i, "Label " + std::to_string(i % 100)));
    ASSERT_EQ(VE_OK, fBC->CommitTransaction());

    auto after = TransactionBufferIndexes(data);
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [name, info] : before) {
        EXPECT_EQ(info.fSQL, after[name].fSQL) << name;
        EXPECT_EQ(kRows, after[name].fEntries) << name;
    }
    // The unique index is unique again: it refuses a duplicate that no check of the field makes.
    StErrorCatcher catcher;
    EXPECT_EQ(VE_DBZQ_DUPLICATED_KEY, SaveItem(item, "Other", -1, 17));
    EXPECT_EQ(kRows, item->CountRecords(fBC.get()));
}

TEST_F(TransactionBufferTest, ABulkLoadThatBreaksAUniqueIndexCommitsNothing)
{
    constexpr qov::sLONG kRows = 6000;
    OpenFromXML("unique-keys.xml");
    CDBZqTable* item = Table("Item");
    ASSERT_EQ(VE_OK, SaveItem(item, "Stored", -1, -1));
    std::string data = fFolder.File("test.zqd");
    auto before = TransactionBufferIndexes(data);
    // The duplicate is another row of the load, then the stored row.
    for (qov::sLONG duplicate : {17, -1}) {
        SCOPED_TRACE(duplicate);
        ASSERT_EQ(VE_OK, fBC->StartTransaction());
        for (qov::sLONG i = 0; i < kRows; ++i)
            ASSERT_EQ(VE_OK, SaveItem(item, "Code " + std::to_string(i), i + 0.5, i == 3000 ? duplicate : i));
        {
            StErrorCatcher catcher;
            EXPECT_EQ(VE_DBZQ_DUPLICATED_KEY, fBC->CommitTransaction());
        }
        EXPECT_EQ(0, fBC->GetTransactionLevel());
        EXPECT_EQ(1, item->CountRecords(fBC.get()));
        auto after = TransactionBufferIndexes(data);
        ASSERT_EQ(before.size(), after.size());
        for (const auto& [name, info] : before) {
            EXPECT_EQ(info.fSQL, after[name].fSQL) << name;
            EXPECT_EQ(1, after[name].fEntries) << name;
        }
    }
    ASSERT_EQ(VE_OK, SaveItem(item, "Later", 2, 2));
    EXPECT_EQ(2, item->CountRecords(fBC.get()));
}

TEST_F(TransactionBufferTest, InsertsFollowEachTableAndItsCurrentFields)
{
    OpenFromXML("unique-keys.xml");
    CDBZqTable* item = Table("Item");
    CDBZqTable* twin = Table("Twin");
    // Two tables of the same fields, written in turn, each time outside and inside a transaction.
    std::vector<std::pair<qov::sLONG8, qov::sLONG8>> ids;
    for (bool inTransaction : {false, true}) {
        if (inTransaction) {
            ASSERT_EQ(VE_OK, fBC->StartTransaction());
        }
        for (qov::sLONG i = 0; i < 3; ++i) {
            std::string n = std::to_string(ids.size());
            qov::sLONG8 a = 0, b = 0;
            ASSERT_EQ(VE_OK, SaveItem(item, "item " + n, double(ids.size()), qov::sLONG(ids.size()), "I", &a));
            ASSERT_EQ(VE_OK, SaveItem(twin, "twin " + n, -double(ids.size()), -qov::sLONG(ids.size()), "T", &b));
            ids.emplace_back(a, b);
        }
        if (inTransaction) {
            ASSERT_EQ(VE_OK, fBC->CommitTransaction());
        }
    }
    // Gap uses fields 1 and 3; field 2 comes later, under a number free until then: the field count
    // stays, the columns change.
    CDBZqTable* gap = Table("Gap");
    VError err;
    auto addGap = [&](const char* inA, const char* inB, qov::sLONG inC) {
        Ref<CDBZqRecord> rec(gap->NewRecord(&err, fBC.get()));
        rec->SetFieldValue(1, VString(inA));
        if (inB)
            rec->SetFieldValue(2, VString(inB));
        rec->SetFieldValue(3, VLong(inC));
        EXPECT_EQ(VE_OK, rec->Save());
        return rec->GetID();
    };
    // New rows committed together go in batches, whose statements follow the columns too.
    auto addGapBatch = [&](const char* inB, qov::sLONG inC) {
        std::vector<qov::sLONG8> batch;
        EXPECT_EQ(VE_OK, fBC->StartTransaction());
        for (qov::sLONG i = 0; i < 40; ++i)
            batch.push_back(addGap("batch", inB, inC + i));
        EXPECT_EQ(VE_OK, fBC->CommitTransaction());
        return batch;
    };
    qov::sLONG8 early = addGap("early", nullptr, 1);
    std::vector<qov::sLONG8> earlyBatch = addGapBatch(nullptr, 100);
    qov::sLONG countBefore = gap->CountFields();
    Ref<VValueBag> description(new VValueBag);
    DBZqBagKeys::name.Set(description.get(), VString("B"));
    description->SetLong(DBZqBagKeys::type, 10);
    description->SetLong(DBZqBagKeys::id, 2);
    Ref<CDBZqField> added(gap->AddField(*description.get(), &err));
    ASSERT_TRUE(added) << err;
    ASSERT_EQ(countBefore, gap->CountFields());
    qov::sLONG8 late = addGap("late", "bee", 3);
    std::vector<qov::sLONG8> lateBatch = addGapBatch("wasp", 200);
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    qov::sLONG8 inTransaction = addGap("pending", "bees", 4);
    ASSERT_EQ(VE_OK, fBC->CommitTransaction());

    Reopen();
    item = Table("Item");
    twin = Table("Twin");
    gap = Table("Gap");
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ("item " + std::to_string(i), TextOf(item, ids[i].first, 1));
        EXPECT_EQ("I", TextOf(item, ids[i].first, 4));
        EXPECT_EQ("twin " + std::to_string(i), TextOf(twin, ids[i].second, 1));
        EXPECT_EQ("T", TextOf(twin, ids[i].second, 4));
    }
    EXPECT_EQ("(null)", TextOf(gap, early, 2));
    EXPECT_EQ("1", TextOf(gap, early, 3));
    EXPECT_EQ("bee", TextOf(gap, late, 2));
    EXPECT_EQ("3", TextOf(gap, late, 3));
    EXPECT_EQ("bees", TextOf(gap, inTransaction, 2));
    EXPECT_EQ("4", TextOf(gap, inTransaction, 3));
    for (size_t i = 0; i < 40; ++i) {
        EXPECT_EQ("(null)", TextOf(gap, earlyBatch[i], 2)) << i;
        EXPECT_EQ(std::to_string(100 + i), TextOf(gap, earlyBatch[i], 3)) << i;
        EXPECT_EQ("wasp", TextOf(gap, lateBatch[i], 2)) << i;
        EXPECT_EQ(std::to_string(200 + i), TextOf(gap, lateBatch[i], 3)) << i;
    }
}

TEST_F(TransactionBufferTest, RowsCommittedInBatchesKeepEveryValue)
{
    // Several batches and a remainder, mixing short texts (held inside their buffers), long ones,
    // nulls and every other type, with a record changed and one deleted between new ones.
    constexpr qov::sLONG kRows = 101;
    OpenFromXML("alltypes.xml");
    CDBZqTable* table = Table("Everything");
    qov::sLONG8 stored = AddRow(table, -1, "stored");
    std::vector<std::unique_ptr<VValueSingle>> values;
    MakeEveryTypeValues(values);
    VError err;
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    std::vector<qov::sLONG8> ids;
    auto expected = [&](qov::sLONG inRow, size_t inField) -> std::unique_ptr<VValueSingle> {
        if (inRow % 3 == 0 && inField != 14)
            return nullptr;   // null, but for the field that may not be
        std::unique_ptr<VValueSingle> v(values[inField]->Clone());
        if (inField == 2 || inField == 14)
            v->FromLong(inRow);
        if (inField == 8)
            static_cast<VString*>(v.get())->FromUTF8("s" + std::to_string(inRow));
        if (inField == 9)
            static_cast<VString*>(v.get())->FromUTF8(std::string(size_t(inRow) * 37, char('a' + inRow % 26)));
        return v;
    };
    for (qov::sLONG r = 0; r < kRows; ++r) {
        Ref<CDBZqRecord> rec(table->NewRecord(&err, fBC.get()));
        for (size_t f = 0; f < values.size(); ++f)
            if (auto v = expected(r, f)) {
                ASSERT_EQ(VE_OK, rec->SetFieldValue(qov::sLONG(f + 1), *v));
            }
        ASSERT_EQ(VE_OK, rec->Save());
        ids.push_back(rec->GetID());
        if (r == 50) {
            Ref<CDBZqRecord> old(table->LoadRecord(stored, true, fBC.get(), &err));
            ASSERT_TRUE(old);
            old->SetFieldValue(9, VString("changed"));
            ASSERT_EQ(VE_OK, old->Save());
        }
    }
    ASSERT_EQ(VE_OK, table->DeleteRecord(ids[70], fBC.get()));
    ASSERT_EQ(VE_OK, fBC->CommitTransaction());

    Reopen();
    table = Table("Everything");
    EXPECT_EQ(kRows, table->CountRecords(fBC.get()));
    EXPECT_EQ("changed", TextOf(table, stored, 9));
    EXPECT_EQ("(none)", TextOf(table, ids[70], 9));
    for (qov::sLONG r = 0; r < kRows; ++r) {
        if (r == 70)
            continue;
        Ref<CDBZqRecord> rec(table->LoadRecord(ids[size_t(r)], false, fBC.get(), &err));
        ASSERT_TRUE(rec) << r;
        for (size_t f = 0; f < values.size(); ++f) {
            auto v = expected(r, f);
            const VValueSingle* got = rec->GetFieldValue(qov::sLONG(f + 1));
            if (!v)
                EXPECT_TRUE(got->IsNull()) << r << " field " << f + 1;
            else
                EXPECT_TRUE(got->EqualTo(*v, true)) << r << " field " << f + 1;
        }
    }
}

TEST_F(TransactionBufferTest, ARecordWhoseCreationWasRolledBackIsNewAgain)
{
    OpenFromXML("people.xml");
    CDBZqTable* person = Table("Person");
    Ref<CDBZqContext> other(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> otherBC(other->NewBaseContext(fBase.get()));
    VError err;
    auto lockState = [&](qov::sLONG8 inID) {
        qov::sLONG state = -1;
        EXPECT_EQ(VE_OK, person->WhoLockedRecord(inID, otherBC.get(), &state, nullptr));
        return state;
    };

    // The whole transaction rolled back.
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    Ref<CDBZqRecord> rec(person->NewRecord(&err, fBC.get()));
    rec->SetFieldValue(2, VString("Again"));
    ASSERT_EQ(VE_OK, rec->Save());
    qov::sLONG8 first = rec->GetID();
    ASSERT_EQ(VE_OK, fBC->RollBackTransaction());
    EXPECT_TRUE(rec->IsNew());
    EXPECT_EQ(0, lockState(first));   // no lock left on a number no row has
    ASSERT_EQ(VE_OK, rec->Save());
    qov::sLONG8 second = rec->GetID();
    EXPECT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(1, lockState(second));   // saved, it is locked as any new record
    EXPECT_EQ(1, person->CountRecords(fBC.get()));

    // An inner level rolled back, the outer one going on.
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    Ref<CDBZqRecord> inner(person->NewRecord(&err, fBC.get()));
    inner->SetFieldValue(2, VString("Inner"));
    ASSERT_EQ(VE_OK, inner->Save());
    ASSERT_EQ(VE_OK, fBC->RollBackTransaction());
    EXPECT_TRUE(inner->IsNew());
    EXPECT_EQ(1, person->CountRecords(fBC.get()));
    ASSERT_EQ(VE_OK, inner->Save());
    EXPECT_EQ(2, person->CountRecords(fBC.get()));
    ASSERT_EQ(VE_OK, fBC->CommitTransaction());
    qov::sLONG8 innerID = inner->GetID();
    rec.reset();
    inner.reset();

    Reopen();
    person = Table("Person");
    EXPECT_EQ(2, person->CountRecords(fBC.get()));
    EXPECT_EQ("Again", TextOf(person, second, 2));
    EXPECT_EQ("Inner", TextOf(person, innerID, 2));
    EXPECT_EQ("(none)", TextOf(person, first, 2));
}

}  // namespace dbzqtest
