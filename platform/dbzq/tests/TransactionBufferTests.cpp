// A transaction's buffered rows: values of every type read back before the commit as after it, bulk
// work across nested levels, and the locks of records created in a transaction.
#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

class TransactionBufferTest : public EngineFixture {
protected:
    void ExpectValues(CDBZqRecord* inRecord, const std::vector<std::unique_ptr<VValueSingle>>& inValues,
                      const char* inWhen)
    {
        ASSERT_NE(nullptr, inRecord) << inWhen;
        for (size_t i = 0; i < inValues.size(); ++i) {
            const VValueSingle* v = inRecord->GetFieldValue(qov::sLONG(i + 1));
            ASSERT_NE(nullptr, v) << inWhen << ", field " << i + 1;
            EXPECT_FALSE(v->IsNull()) << inWhen << ", field " << i + 1;
            EXPECT_TRUE(v->EqualTo(*inValues[i], true)) << inWhen << ", field " << i + 1;
        }
    }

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
};

TEST_F(TransactionBufferTest, EveryFieldTypeReadsBackInTheTransactionAsFromTheFile)
{
    OpenFromXML("alltypes.xml");
    CDBZqTable* table = Table("Everything");
    std::vector<std::unique_ptr<VValueSingle>> values;
    MakeEveryTypeValues(values);
    VError err;
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    qov::sLONG8 fullID, nullID;
    {
        Ref<CDBZqRecord> rec(table->NewRecord(&err, fBC.get()));
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(VE_OK, rec->SetFieldValue(qov::sLONG(i + 1), *values[i]));
        ASSERT_EQ(VE_OK, rec->Save());
        fullID = rec->GetID();
        Ref<CDBZqRecord> empty(table->NewRecord(&err, fBC.get()));
        empty->SetFieldValue(15, VLong(0));
        ASSERT_EQ(VE_OK, empty->Save());
        nullID = empty->GetID();
    }
    {
        Ref<CDBZqRecord> full(table->LoadRecord(fullID, false, fBC.get(), &err));
        ExpectValues(full.get(), values, "in the transaction");
        Ref<CDBZqRecord> nulls(table->LoadRecord(nullID, false, fBC.get(), &err));
        ASSERT_TRUE(nulls);
        for (qov::sLONG f = 1; f <= 14; ++f)
            EXPECT_TRUE(nulls->IsNull(f)) << "field " << f;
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
    Ref<CDBZqRecord> nulls(table->LoadRecord(nullID, false, fBC.get(), &err));
    ASSERT_TRUE(nulls);
    for (qov::sLONG f = 1; f <= 14; ++f)
        EXPECT_TRUE(nulls->IsNull(f)) << "field " << f;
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
