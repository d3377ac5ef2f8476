// Operations that named sets and named selections rely on: set scans, fills, bounds and copies;
// selection copies, ranges and streams.
#include <algorithm>
#include <random>
#include <set>

#include "platform/dbzq/engine/VDBZqEngine.h"
#include "platform/dbzq/tests/EngineTestSupport.h"
#include "platform/fundo/streams/VStream.h"

namespace dbzqtest {

class SetSelectionOpsTest : public EngineFixture {
protected:
    void SetUp() override
    {
        OpenFromXML("people.xml");
        fPerson = Table("Person");
    }
    static std::vector<qov::sLONG8> IDs(const CDBZqSet* inSet)
    {
        std::vector<qov::sLONG8> v;
        inSet->GetIDs(v);
        return v;
    }
    static std::vector<qov::sLONG8> IDs(const CDBZqSelection* inSelection)
    {
        std::vector<qov::sLONG8> v;
        inSelection->GetRecordIDs(v);
        return v;
    }
    CDBZqTable* fPerson = nullptr;
};

TEST_F(SetSelectionOpsTest, SetScansAndFillsMatchAReference)
{
    std::mt19937 rng(11);
    std::set<qov::sLONG8> ref;
    Ref<CDBZqSet> s(fPerson->NewSet());
    for (int i = 0; i < 3000; ++i) {
        qov::sLONG8 x = 1 + rng() % 100000;
        ref.insert(x);
        s->Set(x, true);
    }
    // FindNext: the first member at or after a number, against the reference.
    std::vector<qov::sLONG8> probes = {-5, 0, 1, *ref.begin(), *ref.begin() + 1, 50000, *ref.rbegin(),
                                       *ref.rbegin() + 1, 4'000'000'000LL, 5'000'000'000LL};
    for (qov::sLONG8 p : probes) {
        auto it = ref.lower_bound(std::max<qov::sLONG8>(p, 0));
        qov::sLONG8 expected = (it == ref.end() || p > qov::sLONG8(UINT32_MAX)) ? -1 : *it;
        EXPECT_EQ(expected, s->FindNext(p)) << "from " << p;
    }
    // Array of longs: everything when it fits; an array too short is filled and the loss reported.
    std::vector<qov::sLONG> longs(ref.size());
    ASSERT_EQ(VE_OK, s->FillArrayOfLongs(longs.data(), qov::sLONG(longs.size())));
    EXPECT_TRUE(std::equal(ref.begin(), ref.end(), longs.begin()));
    {
        StErrorCatcher catcher;
        std::vector<qov::sLONG> shortArray(10, -7);
        EXPECT_NE(VE_OK, s->FillArrayOfLongs(shortArray.data(), 10));
        EXPECT_TRUE(std::equal(shortArray.begin(), shortArray.end(), ref.begin()));
    }
    // Array of bits: bit n for member n, every other bit cleared (the buffer starts dirty).
    qov::sLONG8 maxBits = *ref.rbegin() + 9;
    std::vector<uBYTE> bits(size_t((maxBits + 7) / 8), 0xFF);
    ASSERT_EQ(VE_OK, s->FillArrayOfBits(bits.data(), maxBits));
    for (qov::sLONG8 n = 0; n < maxBits; ++n)
        ASSERT_EQ(ref.count(n) == 1, ((bits[size_t(n / 8)] >> (n % 8)) & 1) == 1) << "bit " << n;
    {
        StErrorCatcher catcher;
        std::vector<uBYTE> small(4);
        EXPECT_NE(VE_OK, s->FillArrayOfBits(small.data(), 32));   // members beyond 31 cannot be shown
    }
    // Compact keeps the members.
    ASSERT_EQ(VE_OK, s->Compact());
    EXPECT_EQ(std::vector<qov::sLONG8>(ref.begin(), ref.end()), IDs(s.get()));
}

TEST_F(SetSelectionOpsTest, BoundsCopiesAndTheInvertedDifference)
{
    Ref<CDBZqSet> a(fPerson->NewSet()), b(fPerson->NewSet());
    for (qov::sLONG8 id : {2, 5, 9, 40})
        a->Set(id, true);
    for (qov::sLONG8 id : {1, 2, 3, 5, 8})
        b->Set(id, true);
    EXPECT_EQ(41, a->GetMaxRecords());   // one past the highest member
    ASSERT_EQ(VE_OK, b->SetMaxRecords(20));
    EXPECT_EQ(20, b->GetMaxRecords());

    // The steps by which a named set becomes "the other set minus itself": a copy of b is sized to
    // a's bound, complemented, then intersected with a, giving a minus b; a's member 40 lies beyond
    // b's own bound.
    Ref<CDBZqSet> work(b->Clone(nullptr));
    ASSERT_EQ(VE_OK, work->SetMaxRecords(a->GetMaxRecords()));
    ASSERT_EQ(VE_OK, work->Invert(work->GetMaxRecords()));
    ASSERT_EQ(VE_OK, work->And(a.get()));
    EXPECT_EQ((std::vector<qov::sLONG8>{9, 40}), IDs(work.get()));

    // Fill all up to the bound, then empty.
    Ref<CDBZqSet> all(fPerson->NewSet());
    ASSERT_EQ(VE_OK, all->SetMaxRecords(6));
    ASSERT_EQ(VE_OK, all->ClearOrSetAll(true));
    EXPECT_EQ((std::vector<qov::sLONG8>{1, 2, 3, 4, 5}), IDs(all.get()));
    ASSERT_EQ(VE_OK, all->ClearOrSetAll(false));
    EXPECT_EQ(0, all->Count());

    // CopyFrom takes the other set's members; a set of another table is refused and nothing changes.
    ASSERT_EQ(VE_OK, all->CopyFrom(a.get()));
    EXPECT_EQ(IDs(a.get()), IDs(all.get()));
    ASSERT_EQ(VE_OK, all->CopyFrom(all.get()));
    EXPECT_EQ(IDs(a.get()), IDs(all.get()));
    Ref<CDBZqSet> city(Table("City")->NewSet());
    city->Set(3, true);
    {
        StErrorCatcher catcher;
        EXPECT_EQ(VE_DBZQ_NOT_SAME_TABLE, all->CopyFrom(city.get()));
    }
    EXPECT_EQ(IDs(a.get()), IDs(all.get()));

    // A copy, with or without the error form, still knows its table: it becomes a selection
    // without a context.
    VError err = VE_DBZQ_BAD_QUERY;
    Ref<CDBZqSet> copy(a->Clone(&err));
    EXPECT_EQ(VE_OK, err);
    Ref<CDBZqSet> plainCopy(a->Clone());
    for (CDBZqSet* c : {copy.get(), plainCopy.get()}) {
        Ref<CDBZqSelection> sel(c->ToSelection(&err));
        ASSERT_TRUE(sel) << "no selection from a copy";
        EXPECT_EQ((std::vector<qov::sLONG8>{2, 5, 9, 40}), IDs(sel.get()));
    }
}

TEST_F(SetSelectionOpsTest, SetsTravelThroughTheBaseAndForeignStreamsAreRefused)
{
    Ref<CDBZqSet> s(fPerson->NewSet());
    for (qov::sLONG8 id : {3, 7, 1000, 70000})
        s->Set(id, true);
    VPtrStream stream;
    stream.OpenWriting();
    ASSERT_EQ(VE_OK, s->ToServer(stream, fBC.get(), false));
    stream.CloseWriting();
    auto read = [&](const void* inData, size_t inSize, CDBZqTable* inTable, VError& outErr) {
        VConstPtrStream in(inData, inSize);
        in.OpenReading();
        return fBase->ReadSetFromStream(in, fBC.get(), inTable, &outErr);
    };
    VError err = VE_OK;
    Ref<CDBZqSet> back(read(stream.GetDataPtr(), stream.GetDataSize(), fPerson, err));
    ASSERT_EQ(VE_OK, err);
    ASSERT_TRUE(back);
    EXPECT_EQ(IDs(s.get()), IDs(back.get()));
    EXPECT_EQ(fPerson->GetNum(), back->GetTableNum());
    Ref<CDBZqSelection> sel(back->ToSelection(&err));   // the base is known without a context
    ASSERT_TRUE(sel);
    EXPECT_EQ(4, sel->CountRecords());

    StErrorCatcher catcher;
    // Asked as a set of another table, truncated, or a selection's stream: refused, no set.
    Ref<CDBZqSet> other(read(stream.GetDataPtr(), stream.GetDataSize(), Table("City"), err));
    EXPECT_FALSE(other);
    EXPECT_EQ(VE_DBZQ_BAD_STREAM_DATA, err);
    Ref<CDBZqSet> cut(read(stream.GetDataPtr(), stream.GetDataSize() - 3, nullptr, err));
    EXPECT_FALSE(cut);
    EXPECT_NE(VE_OK, err);
    Ref<CDBZqSelection> all(fPerson->SelectAllRecords(fBC.get(), &err));
    VPtrStream selStream;
    selStream.OpenWriting();
    ASSERT_EQ(VE_OK, all->WriteToStream(selStream));
    selStream.CloseWriting();
    Ref<CDBZqSet> wrongKind(read(selStream.GetDataPtr(), selStream.GetDataSize(), nullptr, err));
    EXPECT_FALSE(wrongKind);
    EXPECT_NE(VE_OK, err);
}

TEST_F(SetSelectionOpsTest, SelectionCopiesRangesAndStreams)
{
    std::vector<qov::sLONG8> ids;
    for (const char* name : {"Eve", "Bob", "Dan", "Amy", "Cid"})
        ids.push_back(AddPerson(fPerson, name, nullptr));
    VError err = VE_OK;
    Ref<CDBZqSelection> sel(fPerson->NewSelection());
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)   // an order that is not the record order
        ASSERT_EQ(VE_OK, sel->AddRecord(*it));
    std::vector<qov::sLONG8> order(ids.rbegin(), ids.rend());

    // A copy is independent of its source.
    Ref<CDBZqSelection> copy(sel->Clone(&err));
    ASSERT_EQ(VE_OK, err);
    ASSERT_TRUE(copy);
    EXPECT_EQ(order, IDs(copy.get()));
    ASSERT_EQ(VE_OK, copy->RemoveRecordAtPos(1));
    EXPECT_EQ(order, IDs(sel.get()));

    // Ranges count positions from 0, both ends included, clamped to the selection.
    struct RangeCase {
        qov::sLONG8 first, last;
        std::vector<size_t> positions;   // in order
    };
    const RangeCase cases[] = {
        {0, 0, {0}}, {1, 3, {1, 2, 3}}, {3, 99, {3, 4}}, {-4, 1, {0, 1}}, {4, 4, {4}}, {3, 2, {}}, {5, 9, {}},
    };
    for (const RangeCase& c : cases) {
        Ref<CDBZqSet> set(sel->GenerateSetFromRange(c.first, c.last, &err, fBC.get()));
        ASSERT_TRUE(set);
        EXPECT_EQ(VE_OK, err);
        std::vector<qov::sLONG8> expected;
        for (size_t p : c.positions)
            expected.push_back(order[p]);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, IDs(set.get())) << "range " << c.first << ".." << c.last;
    }

    // Record numbers into an array: in selection order; a short array is filled and the loss reported.
    std::vector<qov::sLONG> numbers(5);
    ASSERT_EQ(VE_OK, sel->FillArrayOfRecordNumbers(numbers.data(), 5));
    EXPECT_TRUE(std::equal(order.begin(), order.end(), numbers.begin()));
    {
        StErrorCatcher catcher;
        std::vector<qov::sLONG> two(2);
        EXPECT_NE(VE_OK, sel->FillArrayOfRecordNumbers(two.data(), 2));
        EXPECT_EQ(qov::sLONG(order[0]), two[0]);
        EXPECT_EQ(qov::sLONG(order[1]), two[1]);
    }

    // The travelling form reads back as the same selection, order kept.
    VPtrStream stream;
    stream.OpenWriting();
    ASSERT_EQ(VE_OK, sel->ToServer(stream, fBC.get()));
    stream.CloseWriting();
    VConstPtrStream in(stream.GetDataPtr(), stream.GetDataSize());
    in.OpenReading();
    Ref<CDBZqSelection> back(fBase->ReadSelectionFromStream(in, fBC.get(), fPerson, &err));
    ASSERT_EQ(VE_OK, err);
    ASSERT_TRUE(back);
    EXPECT_EQ(order, IDs(back.get()));
}

TEST_F(SetSelectionOpsTest, ForgettingDropsOnlyTheContextsOwnReadAhead)
{
    for (qov::sLONG age = 0; age < 12; ++age)
        AddPerson(fPerson, "P", &age);
    auto* base = dynamic_cast<dbzq::VDBZqBaseImpl*>(fBase.get());
    ASSERT_NE(nullptr, base);
    VError err = VE_OK;
    Ref<CDBZqSelection> all(fPerson->SelectAllRecords(fBC.get(), &err));
    const std::vector<uBYTE> states;
    auto readsFor = [&](qov::sLONG8 inFirst, qov::sLONG8 inLast) {
        qov::sLONG8 before = base->CountStoreRowReads();
        for (qov::sLONG8 p = inFirst; p <= inLast; ++p) {
            Ref<CDBZqRecord> rec(fPerson->LoadRecord(all->GetRecordID(p + 1), false, fBC.get(), &err));
            EXPECT_TRUE(rec);
        }
        return base->CountStoreRowReads() - before;
    };
    Ref<CDBZqContext> otherContext(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> other(otherContext->NewBaseContext(fBase.get()));

    // Another context's forgetting leaves this one's rows: they are served without reads.
    ASSERT_EQ(VE_OK, fBC->LoadSelectionRangeInCache(all.get(), 0, 5, nullptr, states));
    fBase->SyncThingsToForget(other.get());
    EXPECT_EQ(0, readsFor(0, 5));
    // Its own forgetting drops them: each load reads its row again.
    ASSERT_EQ(VE_OK, fBC->LoadSelectionRangeInCache(all.get(), 6, 11, nullptr, states));
    fBase->SyncThingsToForget(fBC.get());
    EXPECT_EQ(6, readsFor(6, 11));
}

}  // namespace dbzqtest
