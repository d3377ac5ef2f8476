// Queries under the collation (wildcards, keywords, nulls, conjunctions), in the store and record by record;
// sorts; sets and selections; column formulas.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "platform/dbzq/tests/EngineTestSupport.h"
#include "platform/fundo/streams/VStream.h"

namespace dbzqtest {

class QueryTest : public EngineFixture {
protected:
    void SetUp() override
    {
        OpenFromXML("people.xml");
        fPerson = Table("Person");
        AddPersonRows(fPerson, SamplePeople());
    }

    CDBZqField* Field(qov::sLONG inNum)
    {
        fFields.emplace_back(new Ref<CDBZqField>(fPerson->RetainNthField(inNum)));
        return fFields.back()->get();
    }

    std::vector<qov::sLONG8> Run(CDBZqQuery* inQuery)
    {
        VError err;
        Ref<CDBZqQueryResult> result(fPerson->ExecuteQuery(inQuery, fBC.get(), nullptr, nullptr, &err));
        EXPECT_EQ(VE_OK, err);
        std::vector<qov::sLONG8> ids;
        if (result && result->GetSelection())
            result->GetSelection()->GetRecordIDs(ids);
        return ids;
    }

    CDBZqTable* fPerson = nullptr;
    std::vector<std::unique_ptr<Ref<CDBZqField>>> fFields;
};

TEST_F(QueryTest, CriteriaAndConjunctionsGiveTheSameResultInTheStoreAndRecordByRecord)
{
    using Build = std::function<void(CDBZqQuery*)>;
    auto text = [](const char* s) { return VString(s); };
    struct Case {
        const char* what;
        Build build;
        std::vector<qov::sLONG8> expected;
    } cases[] = {
        {"equal ignores case and accents", [&](CDBZqQuery* q) { q->AddCriterion(Field(2), DBZq_EqualLike, text("EMILE")); },
         {1, 2}},
        {"diacritical equal", [&](CDBZqQuery* q) { q->AddCriterion(Field(2), DBZq_EqualLike, text("emile"), 2); }, {2}},
        {"exact equal", [&](CDBZqQuery* q) { q->AddCriterion(Field(2), DBZq_Equal, text("Em@")); }, {}},
        {"wildcard", [&](CDBZqQuery* q) { q->AddCriterion(Field(2), DBZq_EqualLike, text("em@")); }, {1, 2, 3}},
        {"not equal skips nulls", [&](CDBZqQuery* q) { q->AddCriterion(Field(4), DBZq_NotEqualLike, text("rome")); },
         {1, 4, 6, 7}},
        {"keyword", [&](CDBZqQuery* q) { q->AddCriterion(Field(5), DBZq_ContainsKeyword, text("apple")); }, {1}},
        {"keyword with wildcard", [&](CDBZqQuery* q) { q->AddCriterion(Field(5), DBZq_ContainsKeyword, text("apple@")); },
         {1, 3, 6}},
        {"is null", [&](CDBZqQuery* q) { q->AddCriterion(Field(3), DBZq_IsNull, VLong(0)); }, {4}},
        {"is not null", [&](CDBZqQuery* q) { q->AddCriterion(Field(2), DBZq_IsNotNull, VLong(0)); }, {1, 2, 3, 4, 5, 6}},
        {"and", [&](CDBZqQuery* q) {
             q->AddCriterion(Field(3), DBZq_GreaterOrEqual, VLong(25));
             q->AddConjunction(DBZq_And);
             q->AddCriterion(Field(4), DBZq_EqualLike, text("ROME"));
         }, {3, 5}},
        {"or", [&](CDBZqQuery* q) {
             q->AddCriterion(Field(3), DBZq_Lower, VLong(20));
             q->AddConjunction(DBZq_Or);
             q->AddCriterion(Field(4), DBZq_IsNull, VLong(0));
         }, {1, 2}},
        {"except", [&](CDBZqQuery* q) {
             q->AddCriterion(Field(2), DBZq_EqualLike, text("@e@"));
             q->AddConjunction(DBZq_Except);
             q->AddCriterion(Field(3), DBZq_Greater, VLong(30));
         }, {1, 3, 4}},
        {"left to right with parentheses", [&](CDBZqQuery* q) {
             q->OpenParenthesis();
             q->AddCriterion(Field(3), DBZq_Equal, VLong(10));
             q->AddConjunction(DBZq_Or);
             q->AddCriterion(Field(3), DBZq_Equal, VLong(40));
             q->CloseParenthesis();
             q->AddConjunction(DBZq_And);
             q->AddCriterion(Field(4), DBZq_IsNotNull, VLong(0));
         }, {1, 5}},
        {"empty query selects all", [&](CDBZqQuery*) {}, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        Ref<CDBZqQuery> query(fPerson->NewQuery());
        c.build(query.get());
        EXPECT_EQ(c.expected, Run(query.get())) << c.what << " (store)";
    }
    // Inside a transaction with a pending change to the table the same queries run record by record.
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    {
        VError err;
        Ref<CDBZqRecord> rec(fPerson->LoadRecord(6, true, fBC.get(), &err));
        rec->Touch(2);
        ASSERT_EQ(VE_OK, rec->Save());
    }
    for (const Case& c : cases) {
        Ref<CDBZqQuery> query(fPerson->NewQuery());
        c.build(query.get());
        EXPECT_EQ(c.expected, Run(query.get())) << c.what << " (record by record)";
    }
    ASSERT_EQ(VE_OK, fBC->RollBackTransaction());
}

TEST_F(QueryTest, OptionsFilterLimitDestinationAndLockedRecords)
{
    VError err;
    Ref<CDBZqQuery> query(fPerson->NewQuery());
    query->AddCriterion(Field(3), DBZq_GreaterOrEqual, VLong(25));
    Ref<CDBZqSelection> filter(fPerson->NewSelection(0));
    for (qov::sLONG8 id : {7, 5, 1, 3})
        filter->AddRecord(id);
    Ref<CDBZqQueryOptions> options(fBase->NewQueryOptions());
    options->SetFilter(filter.get());
    options->SetDestination(DBZq_ToSelectionFiltered);
    options->SetFirstRecordWanted(true);
    options->SetLockFlag(true);
    // Another context holds record 7.
    Ref<CDBZqContext> other(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> otherBC(other->NewBaseContext(fBase.get()));
    Ref<CDBZqRecord> held(fPerson->LoadRecord(7, true, otherBC.get(), &err));
    Ref<CDBZqQueryResult> result(fPerson->ExecuteQuery(query.get(), fBC.get(), options.get(), nullptr, &err));
    ASSERT_TRUE(result);
    std::vector<qov::sLONG8> ids;
    result->GetSelection()->GetRecordIDs(ids);
    EXPECT_EQ((std::vector<qov::sLONG8>{7, 5, 3}), ids);   // the filter's order
    ASSERT_NE(nullptr, result->GetLockedSet());
    EXPECT_EQ(1, result->GetLockedSet()->Count());
    EXPECT_TRUE(result->GetLockedSet()->IsOn(7));
    ASSERT_NE(nullptr, result->GetFirstRecord());
    EXPECT_EQ(7, result->GetFirstRecord()->GetID());
    EXPECT_TRUE(result->GetFirstRecord()->IsReadOnly());

    Ref<CDBZqQueryOptions> count(fBase->NewQueryOptions());
    count->SetDestination(DBZq_ToCount);
    count->SetLimit(2);
    Ref<CDBZqQueryResult> counted(fPerson->ExecuteQuery(query.get(), fBC.get(), count.get(), nullptr, &err));
    EXPECT_EQ(2, counted->GetCount());
    EXPECT_EQ(nullptr, counted->GetSelection());
}

TEST_F(QueryTest, ASortByTwoFieldsIsStableAndFollowsTheCollation)
{
    VError err;
    Ref<CDBZqSelection> all(fPerson->SelectAllRecords(fBC.get(), &err));
    Ref<CDBZqSortingCriteria> byName(fPerson->NewSortingCriteria());
    byName->AddFieldCriterion(Field(2), nullptr, true);
    ASSERT_EQ(VE_OK, all->SortSelection(byName.get(), fBC.get()));
    std::vector<qov::sLONG8> ids;
    all->GetRecordIDs(ids);
    // Null first; Émile and emile are equal without diacritics and keep their order; Zoë before zoe likewise.
    EXPECT_EQ((std::vector<qov::sLONG8>{7, 6, 1, 2, 3, 4, 5}), ids);

    // Many records with repeated keys: compare with a stable reference sort.
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    std::mt19937 rng(42);
    const char* cities[] = {"Oslo", "Paris", "Rome", "Bern"};
    struct Ref2 {
        qov::sLONG8 id;
        std::string city;
        qov::sLONG age;
    };
    std::vector<Ref2> reference;
    for (int i = 0; i < 300; ++i) {
        Ref<CDBZqRecord> rec(fPerson->NewRecord(&err, fBC.get()));
        std::string city = cities[rng() % 4];
        qov::sLONG age = qov::sLONG(rng() % 5);
        rec->SetFieldValue(4, VString(city.c_str()));
        rec->SetFieldValue(3, VLong(age));
        ASSERT_EQ(VE_OK, rec->Save());
        reference.push_back({rec->GetID(), city, age});
    }
    ASSERT_EQ(VE_OK, fBC->CommitTransaction());
    std::shuffle(reference.begin(), reference.end(), rng);
    Ref<CDBZqSelection> sel(fPerson->NewSelection(0));
    for (const Ref2& r : reference)
        sel->AddRecord(r.id);
    std::stable_sort(reference.begin(), reference.end(), [](const Ref2& a, const Ref2& b) {
        return a.city != b.city ? a.city < b.city : a.age > b.age;
    });
    Ref<CDBZqSortingCriteria> twoFields(fPerson->NewSortingCriteria());
    twoFields->AddFieldCriterion(Field(4), nullptr, true);
    twoFields->AddFieldCriterion(Field(3), nullptr, false);
    ASSERT_EQ(VE_OK, sel->SortSelection(twoFields.get(), fBC.get()));
    sel->GetRecordIDs(ids);
    ASSERT_EQ(reference.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        ASSERT_EQ(reference[i].id, ids[i]) << "position " << i;
}

TEST_F(QueryTest, SetOperationsMatchAReference)
{
    std::mt19937 rng(7);
    std::set<qov::sLONG8> a, b;
    Ref<CDBZqSet> sa(fPerson->NewSet()), sb(fPerson->NewSet());
    for (int i = 0; i < 5000; ++i) {
        qov::sLONG8 x = rng() % 20000, y = rng() % 20000;
        a.insert(x);
        b.insert(y);
        sa->Set(x, true);
        sb->Set(y, true);
    }
    auto ids = [](CDBZqSet* s) {
        std::vector<qov::sLONG8> v;
        s->GetIDs(v);
        return v;
    };
    std::vector<qov::sLONG8> expected;
    {
        Ref<CDBZqSet> s(sa->Clone());
        ASSERT_EQ(VE_OK, s->And(sb.get()));
        expected.clear();
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(expected));
        EXPECT_EQ(expected, ids(s.get()));
    }
    {
        Ref<CDBZqSet> s(sa->Clone());
        ASSERT_EQ(VE_OK, s->Or(sb.get()));
        expected.clear();
        std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(expected));
        EXPECT_EQ(expected, ids(s.get()));
    }
    {
        Ref<CDBZqSet> s(sa->Clone());
        ASSERT_EQ(VE_OK, s->Minus(sb.get()));
        expected.clear();
        std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(expected));
        EXPECT_EQ(expected, ids(s.get()));
    }
    {
        Ref<CDBZqSet> s(sa->Clone());
        s->Set(25000, true);   // beyond the bound: dropped by the complement
        ASSERT_EQ(VE_OK, s->Invert(20000));
        EXPECT_FALSE(s->IsOn(0));   // never a record number
        expected.clear();
        for (qov::sLONG8 i = 1; i < 20000; ++i)
            if (!a.count(i))
                expected.push_back(i);
        EXPECT_EQ(expected, ids(s.get()));
    }
    // Stream round trip, and a damaged stream is refused.
    VPtrStream stream;
    stream.OpenWriting();
    ASSERT_EQ(VE_OK, sa->WriteToStream(stream));
    stream.CloseWriting();
    Ref<CDBZqSet> back(fPerson->NewSet());
    {
        VConstPtrStream in(stream.GetDataPtr(), stream.GetDataSize());
        in.OpenReading();
        ASSERT_EQ(VE_OK, back->ReadFromStream(in));
    }
    EXPECT_EQ(ids(sa.get()), ids(back.get()));
    std::vector<uBYTE> damaged(static_cast<const uBYTE*>(stream.GetDataPtr()),
                               static_cast<const uBYTE*>(stream.GetDataPtr()) + stream.GetDataSize());
    damaged.resize(damaged.size() / 2);
    StErrorCatcher catcher;
    VConstPtrStream in(damaged.data(), damaged.size());
    in.OpenReading();
    EXPECT_NE(VE_OK, back->ReadFromStream(in));
    // Sets of other tables do not mix.
    Ref<CDBZqSet> city(Table("City")->NewSet());
    EXPECT_EQ(VE_DBZQ_NOT_SAME_TABLE, sa->Or(city.get()));
}

// Program-side objects as the language gives them to the engine: reference counted, called back
// per record. The expression reads the age field of the record it is handed.
class AgeExpression : public DBZqLanguageExpression {
public:
    explicit AgeExpression(qov::sLONG inThreshold, bool inFail = false) : fThreshold(inThreshold), fFail(inFail) {}
    qov::sLONG Retain(const char*) const override { return ++fRefs; }
    qov::sLONG Release(const char*) const override { return --fRefs; }
    VValueSingle* Execute(CDBZqBaseContext*, void*&, CDBZqRecord* inRecord, VError& outErr,
                          std::vector<CachedRelatedRecord>*) override
    {
        ++fCalls;
        outErr = VE_OK;
        VValueSingle* age = inRecord->GetFieldValue(3);
        // Sorts by age, oldest first through the negation; no age sorts last.
        return new VLong(age->IsNull() ? 1000 : -age->GetLong());
    }
    bool ExecuteForQuery(CDBZqBaseContext*, void*&, CDBZqRecord* inRecord, VError& outErr) override
    {
        ++fCalls;
        if (fFail) {
            outErr = qov::MAKE_VERROR('test', 7);
            return false;
        }
        outErr = VE_OK;
        VValueSingle* age = inRecord->GetFieldValue(3);
        return !age->IsNull() && age->GetLong() > fThreshold;
    }
    VError GetDescription(VString& outText) override
    {
        outText = VString("age test");
        return VE_OK;
    }
    VError PutInto(VStream&) override { return qov::MAKE_VERROR('dbmg', 1091); }
    void ResetSelectionsAndRecords(CDBZqBaseContext*, void*&, qov::sLONG, VError& outErr,
                                   std::vector<CachedRelatedRecord>*) override
    {
        outErr = VE_OK;
    }

    mutable qov::sLONG fRefs = 1;
    int fCalls = 0;
    qov::sLONG fThreshold;
    bool fFail;
};

class TextArray : public DBZqArrayOfValues {
public:
    explicit TextArray(std::vector<const char*> inTexts)
    {
        for (const char* t : inTexts)
            fTexts.emplace_back(t);
    }
    qov::sLONG Retain(const char*) const override { return ++fRefs; }
    qov::sLONG Release(const char*) const override { return --fRefs; }
    bool Find(VValueSingle& inValue, const qov::VCompareOptions&) override
    {
        VString text;
        inValue.GetString(text);
        for (const VString& t : fTexts)
            if (t.EqualToString(text, true))
                return true;
        return false;
    }
    bool FindWithDataPtr(void*, const qov::VCompareOptions&) override { return false; }
    const void* GetFirstPtr() override { return fTexts.empty() ? nullptr : &fTexts.front(); }
    qov::sLONG Count() override { return qov::sLONG(fTexts.size()); }
    VError PutInto(VStream&) override { return qov::MAKE_VERROR('dbmg', 1091); }
    qov::OsType GetSignature() override { return 'text'; }
    bool IsAllNull() override { return false; }
    bool AtLeastOneNull() override { return false; }
    bool CanBeUsedWithIndex(qov::VIntlMgr*) override { return false; }
    void SetIntlManager(qov::VIntlMgr*) override {}

    mutable qov::sLONG fRefs = 1;
    std::vector<VString> fTexts;
};

TEST_F(QueryTest, ProgramExpressionsAndArraysAreCalledBackPerRecord)
{
    AgeExpression olderThan30(30);
    {
        // An expression alone, then combined with a criterion the store could run by itself.
        Ref<CDBZqQuery> q(fPerson->NewQuery());
        ASSERT_TRUE(q->AddExpression(&olderThan30));
        EXPECT_EQ((std::vector<qov::sLONG8>{2, 5, 6, 7}), Run(q.get()));
        EXPECT_EQ(7, olderThan30.fCalls);
        ASSERT_TRUE(q->AddConjunction(DBZq_And));
        ASSERT_TRUE(q->AddCriterion(Field(4), DBZq_Equal, VString("rome")));
        EXPECT_EQ((std::vector<qov::sLONG8>{5}), Run(q.get()));
        EXPECT_GT(olderThan30.fRefs, 1);   // the query holds the expression
    }
    EXPECT_EQ(1, olderThan30.fRefs);   // and gives it back

    {
        // The error the expression reports ends the query with that error.
        AgeExpression failing(0, true);
        Ref<CDBZqQuery> q(fPerson->NewQuery());
        ASSERT_TRUE(q->AddExpression(&failing));
        VError err = VE_OK;
        StErrorCatcher catcher;
        Ref<CDBZqQueryResult> result(fPerson->ExecuteQuery(q.get(), fBC.get(), nullptr, nullptr, &err));
        EXPECT_EQ(qov::MAKE_VERROR('test', 7), err);
    }

    {
        // Sorting by an expression: the values it returns order the records, ties keep their order.
        AgeExpression byAge(0);
        VError err;
        Ref<CDBZqSelection> all(fPerson->SelectAllRecords(fBC.get(), &err));
        Ref<CDBZqSortingCriteria> criteria(fPerson->NewSortingCriteria());
        ASSERT_TRUE(criteria->AddExpressionCriterion(&byAge, nullptr, true));
        ASSERT_EQ(VE_OK, all->SortSelection(criteria.get(), fBC.get()));
        std::vector<qov::sLONG8> ids;
        all->GetRecordIDs(ids);
        EXPECT_EQ((std::vector<qov::sLONG8>{7, 2, 5, 6, 3, 1, 4}), ids);
    }

    for (auto [comparison, expected] : std::vector<std::pair<DBZq_Comparison, std::vector<qov::sLONG8>>>{
             {DBZq_Equal, {3, 4, 5, 7}}, {DBZq_NotEqual, {1, 6}}}) {
        TextArray cities({"Rome", "Oslo"});
        {
            Ref<CDBZqQuery> q(fPerson->NewQuery());
            ASSERT_TRUE(q->AddCriterionWithArray(Field(4), comparison, &cities));
            EXPECT_EQ(expected, Run(q.get())) << "comparison " << comparison;
        }
        EXPECT_EQ(1, cities.fRefs);
    }
}

TEST_F(QueryTest, SelectionsFormulasAndDistinctValues)
{
    VError err;
    Ref<CDBZqSelection> all(fPerson->SelectAllRecords(fBC.get(), &err));
    ASSERT_EQ(7, all->CountRecords());
    EXPECT_EQ(1, all->GetRecordID(1));
    EXPECT_EQ(-1, all->GetRecordID(8));
    Ref<CDBZqSet> odd(fPerson->NewSet());
    for (qov::sLONG8 id : {1, 3, 5, 7})
        odd->Set(id, true);
    ASSERT_EQ(VE_OK, all->RemoveSet(odd.get()));
    std::vector<qov::sLONG8> ids;
    all->GetRecordIDs(ids);
    EXPECT_EQ((std::vector<qov::sLONG8>{2, 4, 6}), ids);
    all->ReduceSelection(2);
    EXPECT_EQ(2, all->CountRecords());

    Ref<CDBZqSelection> everyone(fPerson->SelectAllRecords(fBC.get(), &err));
    Ref<CDBZqColumnFormula> formulas(fPerson->NewColumnFormulas());
    struct Case {
        DBZq_ColumnFormulaCode code;
        double expected;
    } cases[] = {{DBZq_Formula_Sum, 200}, {DBZq_Formula_Average, 200.0 / 6}, {DBZq_Formula_Min, 10},
                 {DBZq_Formula_Max, 50}, {DBZq_Formula_Count, 6},
                 {DBZq_Formula_SumSquares, 100 + 1600 + 625 + 1600 + 1225 + 2500}};
    for (const Case& c : cases)
        ASSERT_TRUE(formulas->AddFormula(Field(3), c.code));
    ASSERT_EQ(VE_OK, formulas->Compute(everyone.get(), fBC.get()));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_DOUBLE_EQ(cases[i].expected, formulas->GetResult(qov::sLONG(i))->GetReal()) << "formula " << cases[i].code;

    std::vector<VValueSingle*> values;
    std::vector<qov::sLONG8> counts;
    ASSERT_EQ(VE_OK, everyone->GetDistinctValues(Field(4), values, &counts, fBC.get()));
    std::vector<std::string> names;
    for (VValueSingle* v : values) {
        VString s;
        v->GetString(s);
        names.push_back(s.ToUTF8());
        delete v;
    }
    EXPECT_EQ((std::vector<std::string>{"Oslo", "Paris", "Rome"}), names);
    EXPECT_EQ((std::vector<qov::sLONG8>{2, 2, 2}), counts);
}

TEST_F(QueryTest, AnIndexScanGivesAQueryResultInKeyOrder)
{
    // Names in key order (case and accents ignored, equal keys by record number): Anna 6,
    // Émile 1, emile 2, Emily 3, Zoë 4, zoe 5, and the null name 7 first.
    VError err;
    Ref<CDBZqField> name(fPerson->RetainNthField(2));
    Ref<CDBZqIndex> index(name->RetainIndex(0, fBC.get()));
    ASSERT_TRUE(index);
    Ref<CDBZqSelection> filter(fPerson->NewSelection(0));
    for (qov::sLONG8 id : {5, 2, 6, 3})
        filter->AddRecord(id);
    struct Case {
        const char* what;
        CDBZqSelection* filter;
        qov::sLONG8 limit;
        DBZq_Destination destination;
        std::vector<qov::sLONG8> expected;
    } cases[] = {
        {"whole index", nullptr, 0, DBZq_ToSelection, {7, 6, 1, 2, 3, 4, 5}},
        {"filtered, key order", filter.get(), 0, DBZq_ToSelection, {6, 2, 3, 5}},
        {"filtered, the filter's order", filter.get(), 0, DBZq_ToSelectionFiltered, {5, 2, 6, 3}},
        {"limited", nullptr, 3, DBZq_ToSelection, {7, 6, 1}},
        {"as a set", filter.get(), 0, DBZq_ToSet, {2, 3, 5, 6}},
        {"counted", filter.get(), 2, DBZq_ToCount, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<CDBZqQueryOptions> options(fBase->NewQueryOptions());
        options->SetFilter(c.filter);
        options->SetLimit(c.limit);
        options->SetDestination(c.destination);
        Ref<CDBZqQueryResult> result(index->ScanKeys(options.get(), 0, true, fBC.get(), &err));
        ASSERT_EQ(VE_OK, err);
        ASSERT_TRUE(result);
        std::vector<qov::sLONG8> ids;
        if (c.destination == DBZq_ToSet) {
            ASSERT_TRUE(result->GetSet());
            result->GetSet()->GetIDs(ids);
        } else if (c.destination == DBZq_ToCount) {
            EXPECT_EQ(2, result->GetCount());
            EXPECT_EQ(nullptr, result->GetSelection());
        } else {
            ASSERT_TRUE(result->GetSelection());
            result->GetSelection()->GetRecordIDs(ids);
        }
        EXPECT_EQ(c.expected, ids);
    }
}

TEST_F(QueryTest, IndexLookupsAndRelations)
{
    VError err;
    Ref<CDBZqField> name(fPerson->RetainNthField(2));
    Ref<CDBZqIndex> index(name->RetainIndex(0, fBC.get()));
    ASSERT_TRUE(index);
    EXPECT_EQ(4, index->FindKey(VString("ZOE"), &err, fBC.get()));   // Zoë, the first of the two equal keys
    EXPECT_EQ(-1, index->FindKey(VString("nobody"), &err, fBC.get()));
    Ref<CDBZqSelection> ordered(index->ScanKeys(false, nullptr, fBC.get(), &err));
    EXPECT_EQ(7, ordered->GetRecordID(7));   // the null name comes last when descending

    CDBZqTable* city = Table("City");
    Ref<CDBZqRecord> paris(city->NewRecord(&err, fBC.get()));
    paris->SetFieldValue(1, VLong(75));
    paris->SetFieldValue(2, VString("Paris"));
    ASSERT_EQ(VE_OK, paris->Save());
    for (qov::sLONG8 id : {1, 6}) {
        Ref<CDBZqRecord> p(fPerson->LoadRecord(id, true, fBC.get(), &err));
        p->SetFieldValue(6, VLong(75));
        ASSERT_EQ(VE_OK, p->Save());
    }
    Ref<CDBZqRelation> rel(fBase->RetainRelation(1));
    Ref<CDBZqSelection> people;
    CDBZqSelection* raw = nullptr;
    ASSERT_EQ(VE_OK, rel->GetMatchingSelection(paris.get(), &raw, fBC.get()));
    people.reset(raw);
    std::vector<qov::sLONG8> ids;
    people->GetRecordIDs(ids);
    EXPECT_EQ((std::vector<qov::sLONG8>{1, 6}), ids);
    // Whole selections follow the relation both ways.
    Ref<CDBZqSelection> cities(fBase->RelateOneSelection(people.get(), rel.get(), fBC.get(), &err));
    ASSERT_TRUE(cities);
    ids.clear();
    cities->GetRecordIDs(ids);
    EXPECT_EQ((std::vector<qov::sLONG8>{paris->GetID()}), ids);
    Ref<CDBZqSelection> back(fBase->RelateManySelection(cities.get(), rel.get(), fBC.get(), &err));
    ASSERT_TRUE(back);
    ids.clear();
    back->GetRecordIDs(ids);
    EXPECT_EQ((std::vector<qov::sLONG8>{1, 6}), ids);
    EXPECT_EQ(nullptr, Ref<CDBZqSelection>(fBase->RelateManySelection(people.get(), rel.get(), fBC.get(), &err)).get());
    Ref<CDBZqRecord> anna(fPerson->LoadRecord(6, false, fBC.get(), &err));
    CDBZqRecord* related = nullptr;
    ASSERT_EQ(VE_OK, rel->LoadRelatedRecord(anna.get(), false, &related, fBC.get()));
    Ref<CDBZqRecord> relatedRef(related);
    ASSERT_TRUE(relatedRef);
    EXPECT_EQ(paris->GetID(), related->GetID());
    // The relation is automatic many-to-one: activating the record's relations loads the city.
    std::vector<CachedRelatedRecord> cache;
    ASSERT_EQ(VE_OK, fPerson->ActivateAllRelations(anna.get(), cache, fBC.get(), true, true));
    ASSERT_EQ(1u, cache.size());
    EXPECT_EQ(2, cache[0].fTableNum);
    ASSERT_NE(nullptr, cache[0].fRecord);
    EXPECT_EQ(paris->GetID(), cache[0].fRecord->GetID());
    for (CachedRelatedRecord& c : cache) {
        if (c.fRecord)
            c.fRecord->Release();
        if (c.fSelection)
            c.fSelection->Release();
    }
    // A criterion on the related table runs through the relation.
    Ref<CDBZqQuery> query(fPerson->NewQuery());
    Ref<CDBZqField> cityName(city->RetainNthField(2));
    query->AddCriterion(cityName.get(), DBZq_EqualLike, VString("paris"));
    EXPECT_EQ((std::vector<qov::sLONG8>{1, 6}), Run(query.get()));
}

}  // namespace dbzqtest

namespace dbzqtest {

class ObjectFieldTest : public EngineFixture {};

TEST_F(ObjectFieldTest, DistinctValuesPathsAndFormulasFollowAttributePaths)
{
    OpenFromXML("alltypes.xml");
    CDBZqTable* table = Table("Everything");
    const char* objects[] = {
        R"({"name":"Ann","address":{"city":"Oslo","zip":"0150"},"age":30})",
        R"({"name":"Bob","address":{"city":"oslo"},"tags":[1,2]})",
        R"({"name":"Cy","address":{"city":"Rome"},"age":20})",
        nullptr,
        R"({"Name":"case differs"})",
    };
    VError err;
    for (const char* json : objects) {
        Ref<CDBZqRecord> rec(table->NewRecord(&err, fBC.get()));
        if (json)
            rec->SetFieldValue(13, VString(json));
        rec->SetFieldValue(15, VLong(0));
        ASSERT_EQ(VE_OK, rec->Save());
    }
    Ref<CDBZqSelection> all(table->SelectAllRecords(fBC.get(), &err));
    Ref<CDBZqField> object(table->RetainNthField(13));

    std::vector<VValueSingle*> values;
    std::vector<qov::sLONG8> counts;
    VString cityPath("address.city");
    ASSERT_EQ(VE_OK, all->GetDistinctValues(object.get(), values, &counts, fBC.get(), nullptr, &cityPath));
    std::vector<std::string> cities;
    for (VValueSingle* v : values) {
        VString s;
        v->GetString(s);
        cities.push_back(s.ToUTF8());
        delete v;
    }
    // The collation ignores case: "Oslo" and "oslo" are one value, kept as first met.
    EXPECT_EQ((std::vector<std::string>{"Oslo", "Rome"}), cities);
    EXPECT_EQ((std::vector<qov::sLONG8>{2, 1}), counts);

    std::vector<VString> paths;
    ASSERT_EQ(VE_OK, all->GetDistinctAttributePaths(object.get(), paths, fBC.get()));
    std::vector<std::string> names;
    for (const VString& p : paths)
        names.push_back(p.ToUTF8());
    EXPECT_EQ((std::vector<std::string>{"address", "address.city", "address.zip", "age", "name", "Name", "tags"}),
              names);
    {
        StErrorCatcher catcher;
        Ref<CDBZqField> text(table->RetainNthField(9));
        EXPECT_NE(VE_OK, all->GetDistinctAttributePaths(text.get(), paths, fBC.get()));
    }

    Ref<CDBZqColumnFormula> formulas(table->NewColumnFormulas());
    VString agePath("age");
    ASSERT_TRUE(formulas->AddFormula(object.get(), DBZq_Formula_Sum, &agePath));
    ASSERT_TRUE(formulas->AddFormula(object.get(), DBZq_Formula_Max, &cityPath));
    ASSERT_EQ(VE_OK, formulas->Compute(all.get(), fBC.get()));
    EXPECT_DOUBLE_EQ(50, formulas->GetResult(0)->GetReal());
    VString maxCity;
    ASSERT_FALSE(formulas->GetResult(1)->IsNull());
    formulas->GetResult(1)->GetString(maxCity);
    EXPECT_EQ("Rome", maxCity.ToUTF8());
}

class WholeTableSumTest : public EngineFixture {
protected:
    // Sum, average, count and sum of squares of a field over a selection, as exact doubles.
    std::vector<double> Sums(CDBZqTable* inTable, CDBZqSelection* inSelection, qov::sLONG inField)
    {
        Ref<CDBZqColumnFormula> formulas(inTable->NewColumnFormulas());
        Ref<CDBZqField> field(inTable->RetainNthField(inField));
        for (DBZq_ColumnFormulaCode code :
             {DBZq_Formula_Sum, DBZq_Formula_Average, DBZq_Formula_Count, DBZq_Formula_SumSquares})
            EXPECT_TRUE(formulas->AddFormula(field.get(), code));
        EXPECT_EQ(VE_OK, formulas->Compute(inSelection, fBC.get()));
        std::vector<double> results;
        for (qov::sLONG i = 0; i < 4; ++i)
            results.push_back(formulas->GetResult(i)->GetReal());
        return results;
    }
    // The same, value by value in record-number order, from the values the test wrote.
    static std::vector<double> Expected(const std::map<qov::sLONG8, std::optional<double>>& inValues)
    {
        double sum = 0, squares = 0;
        double count = 0;
        for (const auto& [id, value] : inValues)
            if (value) {
                sum += *value;
                squares += *value * *value;
                ++count;
            }
        return {sum, sum / count, count, squares};
    }
};

TEST_F(WholeTableSumTest, SumsOverAWholeTableAreThoseOfTheValueByValuePass)
{
    // Magnitudes far apart make the result depend on the order and rounding of the additions: a
    // whole table summed by the store must give the very doubles of the pass over the selection.
    OpenFromXML("alltypes.xml");
    CDBZqTable* table = Table("Everything");
    std::map<qov::sLONG8, std::optional<double>> reals, longs;
    std::mt19937 rng(7);
    VError err;
    auto add = [&](CDBZqBaseContext* inContext) {
        Ref<CDBZqRecord> rec(table->NewRecord(&err, inContext));
        std::optional<double> real, whole;
        if (rng() % 10 != 0) {
            real = std::ldexp(double(rng() % 1000000) - 500000.0, int(rng() % 80) - 40);
            rec->SetFieldValue(5, VReal(*real));
        }
        if (rng() % 10 != 0) {
            whole = double(qov::sLONG(rng() % 2000000) - 1000000);
            rec->SetFieldValue(3, VLong(qov::sLONG(*whole)));
        }
        rec->SetFieldValue(15, VLong(0));
        EXPECT_EQ(VE_OK, rec->Save());
        reals[rec->GetID()] = real;
        longs[rec->GetID()] = whole;
    };
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    for (int i = 0; i < 3000; ++i)
        add(fBC.get());
    ASSERT_EQ(VE_OK, fBC->CommitTransaction());

    Ref<CDBZqSelection> all(table->SelectAllRecords(fBC.get(), &err));
    Ref<CDBZqSelection> copy(all->Clone(&err));   // the same records, not known to be the whole table
    EXPECT_EQ(Expected(reals), Sums(table, all.get(), 5));
    EXPECT_EQ(Expected(reals), Sums(table, copy.get(), 5));
    EXPECT_EQ(Expected(longs), Sums(table, all.get(), 3));
    CDBZqSortingCriteria* criteria = table->NewSortingCriteria();
    Ref<CDBZqField> real(table->RetainNthField(5));
    criteria->AddFieldCriterion(real.get(), nullptr, false);
    ASSERT_EQ(VE_OK, all->SortSelection(criteria, fBC.get()));
    criteria->Release();
    EXPECT_EQ(Expected(reals), Sums(table, all.get(), 5));

    // The context's own work in progress counts, and leaves with the rollback.
    ASSERT_EQ(VE_OK, fBC->StartTransaction());
    {
        Ref<CDBZqRecord> rec(table->LoadRecord(10, true, fBC.get(), &err));
        ASSERT_EQ(VE_OK, rec->SetFieldValue(5, VReal(1e30)));
        ASSERT_EQ(VE_OK, rec->Save());
    }
    auto changed = reals;
    changed[10] = 1e30;
    // (Values of the work in progress are added after the stored ones: the last digits may differ.)
    std::vector<double> expected = Expected(changed), sums = Sums(table, all.get(), 5);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(expected[i], sums[i]) << i;
    ASSERT_EQ(VE_OK, fBC->RollBackTransaction());
    EXPECT_EQ(Expected(reals), Sums(table, all.get(), 5));

    // A record another context adds later is not in the selection made before it.
    Ref<CDBZqContext> otherContext(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> other(otherContext->NewBaseContext(fBase.get()));
    auto before = reals;
    add(other.get());
    EXPECT_EQ(Expected(before), Sums(table, all.get(), 5));
    Ref<CDBZqSelection> now(table->SelectAllRecords(fBC.get(), &err));
    EXPECT_EQ(Expected(reals), Sums(table, now.get(), 5));
    // Nor one the selection lost.
    ASSERT_EQ(VE_OK, now->RemoveRecordAtPos(1));
    reals.erase(reals.begin());
    EXPECT_EQ(Expected(reals), Sums(table, now.get(), 5));
}

}  // namespace dbzqtest
