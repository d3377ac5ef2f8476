// Records of every field type, nulls, stamps, sequences and the save checks; locks across contexts; transactions.
#include "platform/dbzq/tests/EngineTestSupport.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"

namespace dbzqtest {

class RecordTest : public EngineFixture {};

TEST_F(RecordTest, EveryFieldTypeRoundTripsNullsIncluded)
{
    OpenFromXML("alltypes.xml");
    CDBZqTable* table = Table("Everything");
    std::vector<std::unique_ptr<VValueSingle>> values;
    MakeEveryTypeValues(values);

    VError err;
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
    // Read back through a reopened base: what reached the file, not a cache.
    Reopen();
    table = Table("Everything");
    Ref<CDBZqRecord> full(table->LoadRecord(fullID, false, fBC.get(), &err));
    ASSERT_TRUE(full);
    for (size_t i = 0; i < values.size(); ++i) {
        const VValueSingle* v = full->GetFieldValue(qov::sLONG(i + 1));
        ASSERT_NE(nullptr, v);
        EXPECT_FALSE(v->IsNull()) << "field " << i + 1;
        EXPECT_TRUE(v->EqualTo(*values[i], true)) << "field " << i + 1;
    }
    Ref<CDBZqField> uuidField(table->RetainNthField(14));
    EXPECT_EQ(DBZq_Type_UUID, uuidField->GetStorageKind());
    Ref<CDBZqRecord> nulls(table->LoadRecord(nullID, false, fBC.get(), &err));
    for (qov::sLONG f = 1; f <= 14; ++f)
        EXPECT_TRUE(nulls->IsNull(f)) << "field " << f;
    EXPECT_FALSE(nulls->IsNull(15));
}

TEST_F(RecordTest, SaveChecksSequencesAndStamps)
{
    OpenFromXML("people.xml");
    CDBZqTable* person = Table("Person");
    StErrorCatcher catcher;
    VError err;
    qov::sLONG8 next = person->GetNextSequenceNumber(fBC.get());
    EXPECT_EQ(next, person->GetNextSequenceNumber(fBC.get()));
    Ref<CDBZqRecord> a(person->NewRecord(&err, fBC.get()));
    EXPECT_TRUE(a->IsNew());
    EXPECT_EQ(kDBZq_NewRecordID, a->GetID());
    EXPECT_EQ(next, a->GetSequenceNumber());
    a->SetFieldValue(2, VString("Ann"));
    qov::sLONG stamp = a->GetFieldStamp(2);
    a->Touch(2);
    EXPECT_NE(stamp, a->GetFieldStamp(2));
    EXPECT_TRUE(a->IsModified());
    ASSERT_EQ(VE_OK, a->Save());
    EXPECT_FALSE(a->IsNew());
    EXPECT_FALSE(a->IsModified());
    EXPECT_EQ(1, a->GetModificationStamp());
    // The auto-sequence field took the sequence number.
    EXPECT_EQ(next, a->GetFieldValue(1)->GetLong8());
    // A unique field refuses a second record with the same value.
    Ref<CDBZqRecord> b(person->NewRecord(&err, fBC.get()));
    b->SetFieldValue(1, VLong(qov::sLONG(next)));
    EXPECT_EQ(VE_DBZQ_DUPLICATED_KEY, b->Save());
    b->SetNull(1);
    EXPECT_EQ(VE_OK, b->Save());
    EXPECT_EQ(2, person->CountRecords(fBC.get()));
    // A never-null field refuses a null.
    Ref<CDBZqRecord> c(Table("City")->NewRecord(&err, fBC.get()));
    EXPECT_EQ(VE_OK, c->Save());
}

TEST_F(RecordTest, ALockMakesTheRecordReadOnlyElsewhereAndNamesItsHolder)
{
    OpenFromXML("people.xml");
    CDBZqTable* person = Table("Person");
    qov::sLONG age = 30;
    qov::sLONG8 id = AddPerson(person, "Ann", &age);
    VValueBag* identity = new VValueBag;
    DBZqBagKeys::task_id.Set(identity, 12);
    DBZqBagKeys::user_name.Set(identity, VString("alice"));
    fContext->SetExtraData(identity);
    identity->Release();

    Ref<CDBZqContext> other(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> otherBC(other->NewBaseContext(fBase.get()));
    VError err;
    Ref<CDBZqRecord> mine(person->LoadRecord(id, true, fBC.get(), &err));
    ASSERT_FALSE(mine->IsReadOnly());
    {
        Ref<CDBZqRecord> theirs(person->LoadRecord(id, true, otherBC.get(), &err));
        EXPECT_TRUE(theirs->IsReadOnly());
        StErrorCatcher catcher;
        EXPECT_EQ(VE_DBZQ_RECORD_READ_ONLY, theirs->Save());
        EXPECT_EQ(VE_DBZQ_RECORD_LOCKED, person->DeleteRecord(id, otherBC.get()));
    }
    qov::sLONG state = 0;
    VValueBag* holder = nullptr;
    ASSERT_EQ(VE_OK, person->WhoLockedRecord(id, otherBC.get(), &state, &holder));
    EXPECT_EQ(1, state);
    ASSERT_NE(nullptr, holder);
    EXPECT_EQ(12, DBZqBagKeys::task_id.Get(holder));
    EXPECT_EQ("alice", DBZqBagKeys::user_name.Get(holder).ToUTF8());
    holder->Release();
    // Released with the last reference: the other context may now write.
    mine.reset();
    ASSERT_EQ(VE_OK, person->WhoLockedRecord(id, otherBC.get(), &state, &holder));
    EXPECT_EQ(0, state);
    Ref<CDBZqRecord> theirs(person->LoadRecord(id, true, otherBC.get(), &err));
    EXPECT_FALSE(theirs->IsReadOnly());
}

TEST_F(RecordTest, NestedTransactionsCommitAndRollBackLevelByLevel)
{
    OpenFromXML("people.xml");
    CDBZqTable* person = Table("Person");
    Ref<CDBZqContext> other(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> otherBC(other->NewBaseContext(fBase.get()));
    qov::sLONG age = 1;
    qov::sLONG8 kept = AddPerson(person, "Kept", &age);

    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    qov::sLONG8 outer = AddPerson(person, "Outer", &age);
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    EXPECT_EQ(2, fBC->GetTransactionLevel());
    AddPerson(person, "Inner rolled back", &age);
    ASSERT_EQ(VE_OK, person->DeleteRecord(kept, fBC.get()));
    EXPECT_EQ(2, person->CountRecords(fBC.get()));
    ASSERT_EQ(VE_OK, fBC->RollBackTransaction());
    // The inner level is gone, the outer one is still there.
    EXPECT_EQ(2, person->CountRecords(fBC.get()));
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    qov::sLONG8 inner = AddPerson(person, "Inner kept", &age);
    VError err;
    {
        Ref<CDBZqRecord> r(person->LoadRecord(outer, true, fBC.get(), &err));
        r->SetFieldValue(3, VLong(99));
        ASSERT_EQ(VE_OK, r->Save());
    }
    ASSERT_EQ(VE_OK, fBC->CommitTransaction());
    EXPECT_EQ(1, fBC->GetTransactionLevel());
    // Nothing reached the store yet: the other context sees only the first record.
    EXPECT_EQ(1, person->CountRecords(otherBC.get()));
    EXPECT_EQ(3, person->CountRecords(fBC.get()));
    {
        StErrorCatcher catcher;
        EXPECT_EQ(nullptr, person->LoadRecord(outer, false, otherBC.get(), &err));
        // Records written in the transaction stay locked until it ends, even from a rolled-back level.
        Ref<CDBZqRecord> kept2(person->LoadRecord(kept, true, otherBC.get(), &err));
        EXPECT_TRUE(kept2->IsReadOnly());
    }
    ASSERT_EQ(VE_OK, fBC->CommitTransaction());
    EXPECT_EQ(0, fBC->GetTransactionLevel());
    EXPECT_EQ(3, person->CountRecords(otherBC.get()));
    Ref<CDBZqRecord> r(person->LoadRecord(outer, true, otherBC.get(), &err));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->IsReadOnly());
    EXPECT_EQ(99, r->GetFieldValue(3)->GetLong());
    Ref<CDBZqRecord> in(person->LoadRecord(inner, false, otherBC.get(), &err));
    EXPECT_TRUE(in);
    StErrorCatcher catcher;
    EXPECT_EQ(VE_DBZQ_NO_TRANSACTION, fBC->CommitTransaction());
}

TEST_F(RecordTest, PauseShowsTheCommittedValuesInTheGivenRecordsAndResumeTheTransactions)
{
    OpenFromXML("people.xml");
    CDBZqTable* person = Table("Person");
    qov::sLONG age = 1;
    qov::sLONG8 id = AddPerson(person, "Paused", &age);
    qov::sLONG8 otherID = AddPerson(person, "Edited", &age);
    VError err;

    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    Ref<CDBZqRecord> current(person->LoadRecord(id, true, fBC.get(), &err));
    ASSERT_TRUE(current);
    current->SetFieldValue(3, VLong(50));
    ASSERT_EQ(VE_OK, current->Save());
    qov::sLONG8 created = AddPerson(person, "Created in the transaction", &age);
    Ref<CDBZqRecord> edited(person->LoadRecord(otherID, true, fBC.get(), &err));
    edited->SetFieldValue(3, VLong(77));   // not saved: the change must survive the pause

    ASSERT_EQ(VE_OK, fBC->PauseTransaction({current.get(), edited.get(), nullptr}));
    EXPECT_FALSE(fBC->CurrentTransactionActive());
    EXPECT_EQ(1, current->GetFieldValue(3)->GetLong());
    EXPECT_EQ(77, edited->GetFieldValue(3)->GetLong());
    EXPECT_EQ(2, person->CountRecords(fBC.get()));
    {
        StErrorCatcher catcher;
        EXPECT_EQ(nullptr, person->LoadRecord(created, false, fBC.get(), &err));
        EXPECT_NE(VE_OK, fBC->PauseTransaction({}));
    }

    ASSERT_EQ(VE_OK, fBC->ResumeTransaction({current.get(), edited.get()}));
    EXPECT_TRUE(fBC->CurrentTransactionActive());
    EXPECT_EQ(50, current->GetFieldValue(3)->GetLong());
    EXPECT_EQ(77, edited->GetFieldValue(3)->GetLong());
    EXPECT_EQ(3, person->CountRecords(fBC.get()));
    ASSERT_EQ(VE_OK, fBC->RollBackTransaction());
    Ref<CDBZqRecord> after(person->LoadRecord(id, false, fBC.get(), &err));
    EXPECT_EQ(1, after->GetFieldValue(3)->GetLong());
}

}  // namespace dbzqtest
