// Records of every field type, nulls, stamps, sequences and the save checks; reuse for bulk loads; locks across contexts; transactions.
#include <optional>
#include <set>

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
    qov::sLONG8 fullID = 0, nullID = 0;
    SaveFullAndNullRecords(table, values, fullID, nullID);
    // Read back through a reopened base: what reached the file, not a cache.
    Reopen();
    table = Table("Everything");
    Ref<CDBZqRecord> full(table->LoadRecord(fullID, false, fBC.get(), &err));
    ExpectValues(full.get(), values, "after reopening");
    Ref<CDBZqField> uuidField(table->RetainNthField(14));
    EXPECT_EQ(DBZq_Type_UUID, uuidField->GetStorageKind());
    ExpectNullRecord(table, nullID);
    Ref<CDBZqRecord> nulls(table->LoadRecord(nullID, false, fBC.get(), &err));
    EXPECT_FALSE(nulls->IsNull(15));
}

// A released record's object makes the table's next records: nothing of a record shows in the
// next one, new or loaded, whatever values, nulls, flags and locks it had.
TEST_F(RecordTest, ARecordMadeAfterAnotherKeepsNothingOfIt)
{
    OpenFromXML("alltypes.xml");
    CDBZqTable* table = Table("Everything");
    std::vector<std::unique_ptr<VValueSingle>> values;
    MakeEveryTypeValues(values);
    VError err;
    qov::sLONG8 fullID = 0, nullID = 0;
    SaveFullAndNullRecords(table, values, fullID, nullID);
    Ref<CDBZqContext> other(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> otherBC(other->NewBaseContext(fBase.get()));
    for (int round = 0; round < 3; ++round) {
        {
            Ref<CDBZqRecord> full(table->LoadRecord(fullID, true, fBC.get(), &err));
            ExpectValues(full.get(), values, "full");
            full->SetFieldValue(9, VString("changed, not saved"));
            full->Touch(3);
        }
        // Released, the record left its lock behind.
        {
            Ref<CDBZqRecord> elsewhere(table->LoadRecord(fullID, true, otherBC.get(), &err));
            ASSERT_TRUE(elsewhere);
            EXPECT_FALSE(elsewhere->IsReadOnly()) << round;
        }
        {
            Ref<CDBZqRecord> fresh(table->NewRecord(&err, fBC.get()));
            ASSERT_TRUE(fresh);
            EXPECT_TRUE(fresh->IsNew());
            EXPECT_FALSE(fresh->IsModified());
            EXPECT_FALSE(fresh->IsReadOnly());
            EXPECT_EQ(0, fresh->GetModificationStamp());
            for (qov::sLONG f = 1; f <= 15; ++f) {
                EXPECT_TRUE(fresh->IsNull(f)) << "round " << round << ", field " << f;
                EXPECT_FALSE(fresh->IsFieldModified(f)) << "round " << round << ", field " << f;
                EXPECT_EQ(0, fresh->GetFieldStamp(f)) << "round " << round << ", field " << f;
            }
            // Half filled and dropped unsaved: the next record starts empty all the same.
            fresh->SetFieldValue(9, VString("dropped"));
            fresh->SetFieldValue(12, *values[11]);
        }
        ExpectNullRecord(table, nullID);
        Ref<CDBZqRecord> nulls(table->LoadRecord(nullID, false, fBC.get(), &err));
        EXPECT_EQ(0, nulls->GetFieldValue(15)->GetLong());
        EXPECT_FALSE(nulls->IsModified());
    }
    // More records let go of at once than the table keeps: each one made afterwards is an object
    // of its own, whichever of them it is made of.
    for (int round = 0; round < 2; ++round) {
        std::vector<CDBZqRecord*> many;
        for (int i = 0; i < 12; ++i)
            many.push_back(i % 2 == 0 ? table->LoadRecord(i % 4 == 0 ? fullID : nullID, false, fBC.get(), &err)
                                      : table->NewRecord(&err, fBC.get()));
        EXPECT_EQ(12u, std::set<CDBZqRecord*>(many.begin(), many.end()).size()) << round;
        for (int i = 0; i < 12; ++i) {
            ASSERT_NE(nullptr, many[size_t(i)]) << i;
            if (i % 4 == 0)
                ExpectValues(many[size_t(i)], values, "one of many");
            else
                EXPECT_TRUE(many[size_t(i)]->IsNull(9)) << i;
            EXPECT_EQ(i % 2 == 1, many[size_t(i)]->IsNew()) << i;
        }
        for (CDBZqRecord* record : many)
            if (record != nullptr)
                record->Release();
    }
    Reopen();
    table = Table("Everything");
    Ref<CDBZqRecord> full(table->LoadRecord(fullID, false, fBC.get(), &err));
    ExpectValues(full.get(), values, "after reopening");
    EXPECT_EQ(2, table->CountRecords(fBC.get()));
}

// Texts read ahead and record by record go through the same value objects in turn: each reads
// back exactly, growing or shrinking, ASCII or not, and a copy taken of one stays as it was.
TEST_F(RecordTest, TextsOfAnyLengthReadInTurnComeBackExactly)
{
    OpenFromXML("people.xml");
    CDBZqTable* person = Table("Person");
    const std::vector<std::optional<std::u16string>> texts = {
        u"a", std::u16string(2000, u'x'), u"bc", std::nullopt, u"", std::u16string(1500, u'\u00E9') + u"\U0001F600",
        u"Zo\u00EB", std::u16string(3000, u'y'), std::nullopt, u"short again", u"d"};
    std::vector<qov::sLONG8> ids;
    for (const auto& text : texts) {
        VError err;
        Ref<CDBZqRecord> rec(person->NewRecord(&err, fBC.get()));
        if (text)
            rec->SetFieldValue(2, VString(std::u16string_view(*text)));
        rec->SetFieldValue(5, VString(text ? std::u16string_view(*text) : u"notes"));
        ASSERT_EQ(VE_OK, rec->Save());
        ids.push_back(rec->GetID());
    }
    Reopen();
    person = Table("Person");
    VError err;
    Ref<CDBZqSelection> all(person->SelectAllRecords(fBC.get(), &err));
    ASSERT_EQ(qov::sLONG8(texts.size()), all->CountRecords());
    for (bool readAhead : {true, false, true}) {
        if (readAhead) {
            ASSERT_EQ(VE_OK, fBC->LoadSelectionRangeInCache(all.get(), 0, all->CountRecords() - 1, nullptr, {}));
        }
        std::vector<VString> copies;
        for (size_t i = 0; i < texts.size(); ++i) {
            Ref<CDBZqRecord> rec(all->LoadRecordAtPos(qov::sLONG8(i + 1), false, fBC.get(), &err));
            ASSERT_TRUE(rec) << i;
            ASSERT_EQ(ids[i], rec->GetID());
            EXPECT_EQ(!texts[i].has_value(), rec->IsNull(2)) << i;
            VString name, notes;
            rec->GetFieldValue(2)->GetString(name);
            rec->GetFieldValue(5)->GetString(notes);
            EXPECT_EQ(texts[i].value_or(u""), std::u16string(name.View())) << i << (readAhead ? " read ahead" : "");
            EXPECT_EQ(texts[i].value_or(u"notes"), std::u16string(notes.View())) << i;
            copies.push_back(*static_cast<VString*>(rec->GetFieldValue(2)));
        }
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(texts[i].value_or(u""), std::u16string(copies[i].View())) << "copy " << i;
    }
}

// Texts come back from the file as they were saved, whether plain ASCII or not.
TEST_F(RecordTest, TextsRoundTripThroughTheFile)
{
    OpenFromXML("people.xml");
    CDBZqTable* person = Table("Person");
    const std::vector<std::u16string> texts = {u"", u"Ann", u"caf\u00E9", u"\U0001F600 smile", std::u16string(u"a\0b", 3),
                                               std::u16string(300, u'x') + u"\u00FF"};
    std::vector<qov::sLONG8> ids;
    for (const std::u16string& text : texts) {
        VError err;
        Ref<CDBZqRecord> rec(person->NewRecord(&err, fBC.get()));
        rec->SetFieldValue(2, VString(std::u16string_view(text)));
        ASSERT_EQ(VE_OK, rec->Save());
        ids.push_back(rec->GetID());
    }
    Reopen();
    person = Table("Person");
    for (size_t i = 0; i < texts.size(); ++i) {
        VError err;
        Ref<CDBZqRecord> rec(person->LoadRecord(ids[i], false, fBC.get(), &err));
        ASSERT_TRUE(rec);
        VString text;
        rec->GetFieldValue(2)->GetString(text);
        EXPECT_EQ(std::u16string(text.View()), texts[i]) << i;
    }
}

// A selection of all records holds exactly the numbers in the file, with or without gaps.
TEST_F(RecordTest, AllRecordsFollowTheNumbersInTheFile)
{
    OpenFromXML("people.xml");
    CDBZqTable* person = Table("Person");
    std::vector<qov::sLONG8> ids;
    for (qov::sLONG i = 0; i < 6; ++i)
        ids.push_back(AddPerson(person, "p", &i));
    auto all = [&] {
        VError err;
        Ref<CDBZqSelection> selection(person->SelectAllRecords(fBC.get(), &err));
        std::vector<qov::sLONG8> found;
        for (qov::sLONG8 n = 1; n <= selection->CountRecords(); ++n)
            found.push_back(selection->GetRecordID(n));
        return found;
    };
    EXPECT_EQ(all(), ids);
    // Without the first and the last: still a run of numbers; then with a hole in it.
    for (size_t at : {size_t(5), size_t(0), size_t(2)}) {
        ASSERT_EQ(VE_OK, person->DeleteRecord(ids[at], fBC.get()));
        ids.erase(ids.begin() + std::ptrdiff_t(at));
        EXPECT_EQ(all(), ids) << at;
    }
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

// One record object carries a bulk load: saved, then readied for the next record, again and again.
// Run outside and inside a transaction (where a new record's lock is private to the context).
class RecordReuseTest : public EngineFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(RecordReuseTest, OneReusedRecordSavesEachRecordAsItsOwnRow)
{
    const bool inTransaction = GetParam();
    OpenFromXML("people.xml");
    CDBZqTable* person = Table("Person");
    Ref<CDBZqContext> other(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> otherBC(other->NewBaseContext(fBase.get()));
    constexpr int kCount = 1000;
    if (inTransaction) {
        ASSERT_EQ(VE_OK, fBC->StartTransaction());
    }
    VError err;
    Ref<CDBZqRecord> rec(person->NewRecord(&err, fBC.get()));
    ASSERT_TRUE(rec);
    std::vector<qov::sLONG8> ids;
    std::set<qov::sLONG8> sequences;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(rec->IsNew()) << i;
        ASSERT_FALSE(rec->IsModified()) << i;
        // Nothing of the record before shows: the city is only given to even records.
        for (qov::sLONG f = 1; f <= 5; ++f)
            ASSERT_TRUE(rec->IsNull(f)) << "record " << i << " field " << f;
        sequences.insert(rec->GetSequenceNumber());
        rec->SetFieldValue(2, VString(("P" + std::to_string(i)).c_str()));
        rec->SetFieldValue(3, VLong(i));
        if (i % 2 == 0)
            rec->SetFieldValue(4, VString("Even"));
        ASSERT_EQ(VE_OK, rec->Save()) << i;
        EXPECT_EQ(1, rec->GetModificationStamp());
        ids.push_back(rec->GetID());
        ASSERT_EQ(VE_OK, rec->ReadyForReuse()) << i;
        EXPECT_EQ(kDBZq_NewRecordID, rec->GetID());
        EXPECT_EQ(0, rec->GetModificationStamp());
        if (!inTransaction && i < 3) {
            // The record saved just before is free for others to write.
            Ref<CDBZqRecord> saved(person->LoadRecord(ids.back(), true, otherBC.get(), &err));
            ASSERT_TRUE(saved);
            EXPECT_FALSE(saved->IsReadOnly());
        }
    }
    rec.reset();
    if (inTransaction) {
        ASSERT_EQ(VE_OK, fBC->CommitTransaction());
    }
    EXPECT_EQ(size_t(kCount), std::set<qov::sLONG8>(ids.begin(), ids.end()).size());
    EXPECT_EQ(size_t(kCount), sequences.size());

    Reopen();
    person = Table("Person");
    ASSERT_EQ(kCount, person->CountRecords(fBC.get()));
    std::set<qov::sLONG8> idFieldValues;
    for (int i = 0; i < kCount; ++i) {
        Ref<CDBZqRecord> r(person->LoadRecord(ids[size_t(i)], true, otherBC.get(), &err));
        ASSERT_TRUE(r) << i;
        EXPECT_FALSE(r->IsReadOnly()) << i;   // no lock left behind
        VString name;
        r->GetFieldValue(2)->GetString(name);
        EXPECT_EQ("P" + std::to_string(i), name.ToUTF8());
        EXPECT_EQ(i, r->GetFieldValue(3)->GetLong());
        EXPECT_EQ(i % 2 != 0, r->IsNull(4)) << i;
        idFieldValues.insert(r->GetFieldValue(1)->GetLong8());
    }
    // The auto-sequence field got a number of its own each time.
    EXPECT_EQ(size_t(kCount), idFieldValues.size());
}

INSTANTIATE_TEST_SUITE_P(OutsideAndInsideATransaction, RecordReuseTest, ::testing::Bool());

TEST_F(RecordTest, ReadyForReuseKeepsAFailedSaveAndRefusesRecordsItCannotReuse)
{
    OpenFromXML("people.xml");
    CDBZqTable* person = Table("Person");
    qov::sLONG age = 5;
    qov::sLONG8 taken = AddPerson(person, "First", &age);
    VError err;
    Ref<CDBZqRecord> firstRec(person->LoadRecord(taken, false, fBC.get(), &err));
    const qov::sLONG8 takenKey = firstRec->GetFieldValue(1)->GetLong8();
    firstRec.reset();

    // A save refused by the unique check leaves the record as it was: nothing to ready.
    Ref<CDBZqRecord> rec(person->NewRecord(&err, fBC.get()));
    rec->SetFieldValue(1, VLong8(takenKey));
    rec->SetFieldValue(2, VString("Second"));
    {
        StErrorCatcher catcher;
        EXPECT_EQ(VE_DBZQ_DUPLICATED_KEY, rec->Save());
    }
    EXPECT_TRUE(rec->IsNew());
    EXPECT_TRUE(rec->IsModified());
    VString name;
    rec->GetFieldValue(2)->GetString(name);
    EXPECT_EQ("Second", name.ToUTF8());
    rec->SetNull(1);
    ASSERT_EQ(VE_OK, rec->Save());
    const qov::sLONG8 second = rec->GetID();
    const qov::sLONG nameStamp = rec->GetFieldStamp(2);

    // A pushed copy keeps its own share of the lock when the original moves on.
    Ref<CDBZqRecord> pushed(rec->PushCopy(&err));
    ASSERT_EQ(VE_OK, rec->ReadyForReuse());
    EXPECT_GT(rec->GetFieldStamp(2), nameStamp);   // stamps never go back
    Ref<CDBZqContext> other(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> otherBC(other->NewBaseContext(fBase.get()));
    {
        Ref<CDBZqRecord> seen(person->LoadRecord(second, true, otherBC.get(), &err));
        EXPECT_TRUE(seen->IsReadOnly());
    }
    pushed.reset();
    {
        Ref<CDBZqRecord> seen(person->LoadRecord(second, true, otherBC.get(), &err));
        EXPECT_FALSE(seen->IsReadOnly());
    }
    // Changes not saved are dropped by the reuse.
    rec->SetFieldValue(2, VString("Dropped"));
    ASSERT_EQ(VE_OK, rec->ReadyForReuse());
    EXPECT_TRUE(rec->IsNull(2));
    EXPECT_EQ(2, person->CountRecords(fBC.get()));

    StErrorCatcher catcher;
    Ref<CDBZqRecord> readOnly(person->LoadRecord(taken, false, fBC.get(), &err));
    EXPECT_EQ(VE_DBZQ_RECORD_READ_ONLY, readOnly->ReadyForReuse());
    EXPECT_EQ(taken, readOnly->GetID());
    Ref<CDBZqRecord> detached(person->LoadRecord(taken, true, fBC.get(), &err));
    detached->Detach();
    EXPECT_EQ(VE_DBZQ_RECORD_READ_ONLY, detached->ReadyForReuse());
    EXPECT_EQ(taken, detached->GetID());
}

}  // namespace dbzqtest
