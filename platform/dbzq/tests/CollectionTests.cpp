// Columns of arrays filled from a selection and written back into its records.
#include "platform/dbzq/DBZqCallbacks.h"
#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

namespace {

// Columns of values in memory, each tied to a field or, without one, to the table's record numbers.
class MemoryCollection : public DBZqCollectionManager {
public:
    explicit MemoryCollection(std::vector<CDBZqField*> inFields) : fFields(std::move(inFields)), fColumns(fFields.size()) {}

    qov::sLONG Retain(const char*) const override { return 1; }
    qov::sLONG Release(const char*) const override { return 1; }
    VError SetCollectionSize(qov::sLONG inSize, bool) override
    {
        for (auto& column : fColumns)
            column.resize(size_t(inSize));
        return VE_OK;
    }
    qov::sLONG GetCollectionSize() override { return fColumns.empty() ? 0 : qov::sLONG(fColumns[0].size()); }
    qov::sLONG GetNumberOfColumns() override { return qov::sLONG(fColumns.size()); }
    bool AcceptRawData() override { return false; }
    CDBZqField* GetColumnRef(qov::sLONG inColumn) override { return fFields[size_t(inColumn - 1)]; }
    VError SetNthElement(qov::sLONG inElement, qov::sLONG inColumn, const VValueSingle& inValue) override
    {
        fColumns[size_t(inColumn - 1)][size_t(inElement - 1)].reset(inValue.Clone());
        return VE_OK;
    }
    VError GetNthElement(qov::sLONG inElement, qov::sLONG inColumn, const VValueSingle*& outValue,
                         bool* outDisposeIt) override
    {
        outValue = fColumns[size_t(inColumn - 1)][size_t(inElement - 1)].get();
        *outDisposeIt = false;
        return VE_OK;
    }
    VError AddOneElement(qov::sLONG inColumn, const VValueSingle& inValue) override
    {
        fColumns[size_t(inColumn - 1)].emplace_back(inValue.Clone());
        return VE_OK;
    }
    qov::OsType GetSignature() override { return 'test'; }
    VError PutInto(qov::VStream&) override { return VE_OK; }

    std::string Text(size_t inColumn, size_t inRow) const
    {
        const auto& value = fColumns[inColumn][inRow];
        if (!value || value->IsNull())
            return "null";
        VString text;
        value->GetString(text);
        return text.ToUTF8();
    }

    std::vector<CDBZqField*> fFields;
    std::vector<std::vector<std::unique_ptr<VValueSingle>>> fColumns;
};

}  // namespace

class CollectionTest : public EngineFixture {
protected:
    void SetUp() override
    {
        OpenFromXML("people.xml");
        fPerson = Table("Person");
        fName.reset(fPerson->RetainNthField(2));
        fAge.reset(fPerson->RetainNthField(3));
        const qov::sLONG ages[] = {30, 40, 50};
        const char* names[] = {"Ann", "Bob", "Cid"};
        for (int i = 0; i < 3; ++i)
            fIDs.push_back(AddPerson(fPerson, names[i], &ages[i]));
    }

    CDBZqSelection* Selection(std::initializer_list<qov::sLONG8> inIDs)
    {
        CDBZqSelection* selection = fPerson->NewSelection(0);
        for (qov::sLONG8 id : inIDs)
            selection->AddRecord(id);
        return selection;
    }

    CDBZqTable* fPerson = nullptr;
    Ref<CDBZqField> fName, fAge;
    std::vector<qov::sLONG8> fIDs;
};

TEST_F(CollectionTest, FillsFieldsAndRecordNumbersInSelectionOrderOverARange)
{
    Ref<CDBZqSelection> selection(Selection({fIDs[2], fIDs[0], fIDs[1]}));
    struct Case {
        qov::sLONG8 from, to;
        std::vector<size_t> rows;   // indexes into fIDs, in the order they must come
    } cases[] = {{0, -1, {2, 0, 1}}, {2, 3, {0, 1}}, {2, 99, {0, 1}}, {3, 2, {}}};
    const char* names[] = {"Ann", "Bob", "Cid"};
    const char* ages[] = {"30", "40", "50"};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        MemoryCollection columns({fName.get(), nullptr, fAge.get()});
        ASSERT_EQ(VE_OK, selection->FillArrays(&columns, fBC.get(), c.from, c.to));
        ASSERT_EQ(qov::sLONG(c.rows.size()), columns.GetCollectionSize());
        for (size_t r = 0; r < c.rows.size(); ++r) {
            EXPECT_EQ(names[c.rows[r]], columns.Text(0, r));
            EXPECT_EQ(std::to_string(fIDs[c.rows[r]]), columns.Text(1, r));
            EXPECT_EQ(ages[c.rows[r]], columns.Text(2, r));
        }
    }
}

TEST_F(CollectionTest, WritesRowsBackAddsRecordsAndReportsLockedOnes)
{
    Ref<CDBZqSelection> selection(Selection({fIDs[0], fIDs[1]}));
    // Another context holds the second record: it is reported, not written.
    Ref<CDBZqContext> other(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> otherBC(other->NewBaseContext(fBase.get()));
    Ref<CDBZqRecord> held(fPerson->LoadRecord(fIDs[1], true, otherBC.get()));
    ASSERT_TRUE(held && !held->IsReadOnly());

    MemoryCollection columns({nullptr, fName.get()});
    columns.AddOneElement(1, VLong(999));   // record numbers are never written
    columns.AddOneElement(2, VString("Ada"));
    columns.AddOneElement(1, VLong(998));
    columns.AddOneElement(2, VString("Bea"));
    columns.AddOneElement(1, VLong(997));
    columns.AddOneElement(2, VString("Cal"));
    Ref<CDBZqSet> locked(fPerson->NewSet());
    ASSERT_EQ(VE_OK, selection->FillFromArrays(&columns, fBC.get(), true, locked.get()));
    held.reset();

    EXPECT_TRUE(locked->IsOn(fIDs[1]));
    EXPECT_EQ(1, locked->Count());
    ASSERT_EQ(3, selection->CountRecords());
    MemoryCollection back({fName.get(), nullptr});
    ASSERT_EQ(VE_OK, selection->FillArrays(&back, fBC.get()));
    EXPECT_EQ("Ada", back.Text(0, 0));
    EXPECT_EQ(std::to_string(fIDs[0]), back.Text(1, 0));
    EXPECT_EQ("Bob", back.Text(0, 1));   // locked: unchanged
    EXPECT_EQ("Cal", back.Text(0, 2));   // a new record for the extra row
    EXPECT_NE("999", back.Text(1, 2));
    EXPECT_EQ(4, fPerson->CountRecords(fBC.get()));
}

}  // namespace dbzqtest
