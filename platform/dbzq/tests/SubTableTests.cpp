// Subtable fields: sub-records added, deleted, selected and sorted through the master record, saved with it, kept by pushed copies.
#include "platform/dbzq/CDBZqSubTable.h"
#include "platform/dbzq/tests/EngineTestSupport.h"

namespace dbzqtest {

class SubTableTest : public EngineFixture {
protected:
    // The subtable value of field 2 (Lines) of an invoice record.
    static CDBZqSubTableValue* Lines(CDBZqRecord* inInvoice)
    {
        VValueSingle* value = inInvoice->GetFieldValue(2);
        EXPECT_NE(nullptr, value);
        EXPECT_EQ(kDBZq_SubTableValueKind, value->GetValueKind());
        return dynamic_cast<CDBZqSubTableValue*>(value);
    }

    void AddLine(CDBZqSubTableValue* inLines, const char* inProduct, qov::sLONG inQty)
    {
        VError err = VE_OK;
        Ref<CDBZqRecord> line(inLines->AddNewSubRecord(&err, fBC.get(), true));
        ASSERT_EQ(VE_OK, err);
        ASSERT_TRUE(line);
        line->SetFieldValue(1, VString(inProduct));
        line->SetFieldValue(2, VLong(inQty));
    }

    // The products of the sub-records, in selection order or among all.
    std::string Products(CDBZqSubTableValue* inLines, bool inSelection)
    {
        std::string out;
        qov::sLONG n = inLines->CountSubRecords(fBC.get(), inSelection);
        for (qov::sLONG i = 1; i <= n; ++i) {
            VError err = VE_OK;
            Ref<CDBZqRecord> line(inLines->LoadSubRecord(i, &err, fBC.get(), inSelection));
            EXPECT_EQ(VE_OK, err);
            if (!line)
                return out + "?";
            VString name;
            line->GetFieldValue(1)->GetString(name);
            out += (out.empty() ? "" : ",") + name.ToUTF8();
        }
        return out;
    }

    qov::sLONG8 NewInvoiceWithLines()
    {
        VError err = VE_OK;
        Ref<CDBZqRecord> invoice(Table("Invoice")->NewRecord(&err, fBC.get()));
        invoice->SetFieldValue(1, VString("F-1"));
        CDBZqSubTableValue* lines = Lines(invoice.get());
        AddLine(lines, "apple", 1);
        AddLine(lines, "pear", 2);
        AddLine(lines, "fig", 6);
        EXPECT_EQ(VE_OK, invoice->Save());
        return invoice->GetID();
    }
};

TEST_F(SubTableTest, SubRecordsAreSavedWithTheMasterAndReadBackAfterReopening)
{
    OpenFromXML("invoices.xml");
    qov::sLONG8 first = NewInvoiceWithLines();
    qov::sLONG8 second = 0;
    {
        VError err = VE_OK;
        Ref<CDBZqRecord> other(Table("Invoice")->NewRecord(&err, fBC.get()));
        AddLine(Lines(other.get()), "plum", 4);
        ASSERT_EQ(VE_OK, other->Save());
        second = other->GetID();
    }
    Reopen();
    VError err = VE_OK;
    Ref<CDBZqRecord> invoice(Table("Invoice")->LoadRecord(first, true, fBC.get(), &err));
    ASSERT_TRUE(invoice);
    CDBZqSubTableValue* lines = Lines(invoice.get());
    EXPECT_EQ(3, lines->CountSubRecords(fBC.get(), false));
    EXPECT_EQ(3, lines->CountSubRecords(fBC.get(), true));
    EXPECT_EQ("apple,pear,fig", Products(lines, false));
    EXPECT_EQ(4, Table("Lines")->CountRecords(fBC.get()));
    Ref<CDBZqRecord> otherInvoice(Table("Invoice")->LoadRecord(second, false, fBC.get(), &err));
    EXPECT_EQ("plum", Products(Lines(otherInvoice.get()), false));
    // The subtable's relation reaches the same rows from the master, and nothing from a master
    // without sub-records (whose value is null).
    Ref<CDBZqField> linesField(Table("Invoice")->RetainNthField(2));
    Ref<CDBZqField> numberField(Table("Invoice")->RetainNthField(1));
    Ref<CDBZqRelation> relation(linesField->RetainSubTableRelation());
    ASSERT_TRUE(relation);
    EXPECT_EQ(Table("Lines"), relation->GetSourceField()->GetOwner());
    EXPECT_EQ(nullptr, Ref<CDBZqRelation>(numberField->RetainSubTableRelation()).get());
    CDBZqSelection* matching = nullptr;
    ASSERT_EQ(VE_OK, relation->GetMatchingSelection(otherInvoice.get(), &matching, fBC.get()));
    EXPECT_EQ(1, matching->CountRecords());
    matching->Release();
    Ref<CDBZqRecord> bare(Table("Invoice")->NewRecord(&err, fBC.get()));
    EXPECT_TRUE(bare->IsNull(2));
    EXPECT_EQ(0, Lines(bare.get())->CountSubRecords(fBC.get(), false));
    ASSERT_EQ(VE_OK, relation->GetMatchingSelection(bare.get(), &matching, fBC.get()));
    EXPECT_EQ(0, matching->CountRecords());
    matching->Release();
    // Another subtable field without relation has no sub-records to give.
    {
        StErrorCatcher catcher;
        auto* notes = dynamic_cast<CDBZqSubTableValue*>(invoice->GetFieldValue(3));
        ASSERT_NE(nullptr, notes);
        EXPECT_EQ(0, notes->CountSubRecords(fBC.get(), false));
        Ref<CDBZqRecord> none(notes->AddNewSubRecord(&err, fBC.get(), true));
        EXPECT_FALSE(none);
        EXPECT_EQ(VE_DBZQ_NO_SUBTABLE, err);
        // The value is not a plain field value: it cannot be overwritten.
        EXPECT_EQ(VE_DBZQ_WRONG_FIELD_KIND, invoice->SetFieldValue(2, VLong(99)));
    }

    // A changed sub-record alone makes the master modified, and its save writes it.
    EXPECT_FALSE(invoice->IsModified());
    {
        Ref<CDBZqRecord> pear(lines->LoadSubRecord(2, &err, fBC.get(), false));
        pear->SetFieldValue(2, VLong(20));
    }
    EXPECT_TRUE(invoice->IsModified());
    ASSERT_EQ(VE_OK, invoice->Save());
    invoice.reset();
    Reopen();
    invoice.reset(Table("Invoice")->LoadRecord(first, false, fBC.get(), &err));
    Ref<CDBZqRecord> pear(Lines(invoice.get())->LoadSubRecord(2, &err, fBC.get(), false));
    EXPECT_EQ(20, pear->GetFieldValue(2)->GetLong());
}

TEST_F(SubTableTest, SelectionDeleteAndSortWorkOnPositions)
{
    OpenFromXML("invoices.xml");
    qov::sLONG8 id = NewInvoiceWithLines();
    VError err = VE_OK;
    Ref<CDBZqRecord> invoice(Table("Invoice")->LoadRecord(id, true, fBC.get(), &err));
    CDBZqSubTableValue* lines = Lines(invoice.get());

    ASSERT_EQ(VE_OK, lines->SetSubSelection(fBC.get(), {3, 1}));
    EXPECT_EQ(2, lines->CountSubRecords(fBC.get(), true));
    EXPECT_EQ("fig,apple", Products(lines, true));
    {
        StErrorCatcher catcher;
        EXPECT_EQ(VE_DBZQ_RECORD_NOT_FOUND, lines->SetSubSelection(fBC.get(), {1, 4}));
        EXPECT_EQ("fig,apple", Products(lines, true));   // unchanged by the refused call
        Ref<CDBZqRecord> none(lines->LoadSubRecord(3, &err, fBC.get(), true));
        EXPECT_FALSE(none);
        EXPECT_EQ(VE_DBZQ_RECORD_NOT_FOUND, err);
        EXPECT_EQ(VE_DBZQ_RECORD_NOT_FOUND, lines->DeleteSubRecord(0, fBC.get(), true));
    }

    // The sub-record's identity survives reloading it and differs from the others'.
    Ref<CDBZqRecord> figA(lines->LoadSubRecord(1, &err, fBC.get(), true));
    Ref<CDBZqRecord> figB(lines->LoadSubRecord(3, &err, fBC.get(), false));
    Ref<CDBZqRecord> apple(lines->LoadSubRecord(2, &err, fBC.get(), true));
    EXPECT_EQ(figA->GetSubRecordID(), figB->GetSubRecordID());
    EXPECT_NE(figA->GetSubRecordID(), apple->GetSubRecordID());
    EXPECT_EQ(-1, invoice->GetSubRecordID());

    // Deleting the first selected (fig) leaves apple selected; pear keeps its place among all.
    ASSERT_EQ(VE_OK, lines->DeleteSubRecord(1, fBC.get(), true));
    EXPECT_EQ("apple", Products(lines, true));
    EXPECT_EQ("apple,pear", Products(lines, false));
    ASSERT_EQ(VE_OK, lines->SelectAllSubRecords(fBC.get()));
    AddLine(lines, "kiwi", 2);

    Ref<CDBZqSortingCriteria> byQty(Table("Lines")->NewSortingCriteria());
    Ref<CDBZqField> qty(Table("Lines")->RetainNthField(2));
    Ref<CDBZqField> product(Table("Lines")->RetainNthField(1));
    ASSERT_TRUE(byQty->AddFieldCriterion(qty.get(), nullptr, false));
    ASSERT_EQ(VE_OK, lines->SortSubRecords(byQty.get(), fBC.get()));
    EXPECT_EQ("pear,kiwi,apple", Products(lines, true));   // equal quantities keep their order
    EXPECT_EQ("apple,pear,kiwi", Products(lines, false));
    Ref<CDBZqSortingCriteria> wrongTable(Table("Invoice")->NewSortingCriteria());
    Ref<CDBZqField> number(Table("Invoice")->RetainNthField(1));
    ASSERT_TRUE(wrongTable->AddFieldCriterion(number.get(), nullptr, true));
    {
        StErrorCatcher catcher;
        EXPECT_NE(VE_OK, lines->SortSubRecords(wrongTable.get(), fBC.get()));
    }

    ASSERT_EQ(VE_OK, invoice->Save());
    figA.reset();
    figB.reset();
    apple.reset();
    invoice.reset();
    Reopen();
    EXPECT_EQ(3, Table("Lines")->CountRecords(fBC.get()));
    invoice.reset(Table("Invoice")->LoadRecord(id, false, fBC.get(), &err));
    EXPECT_EQ("apple,pear,kiwi", Products(Lines(invoice.get()), false));
}

TEST_F(SubTableTest, LockedMasterIsReadOnlyAndCloneCopiesSubRecords)
{
    OpenFromXML("invoices.xml");
    qov::sLONG8 id = NewInvoiceWithLines();
    VError err = VE_OK;
    Ref<CDBZqRecord> holder(Table("Invoice")->LoadRecord(id, true, fBC.get(), &err));
    ASSERT_FALSE(holder->IsReadOnly());

    Ref<CDBZqContext> otherContext(fManager->NewContext(nullptr, false));
    Ref<CDBZqBaseContext> other(otherContext->NewBaseContext(fBase.get()));
    Ref<CDBZqRecord> seen(Table("Invoice")->LoadRecord(id, true, other.get(), &err));
    ASSERT_TRUE(seen->IsReadOnly());
    CDBZqSubTableValue* seenLines = Lines(seen.get());
    EXPECT_EQ(3, seenLines->CountSubRecords(other.get(), false));
    {
        StErrorCatcher catcher;
        Ref<CDBZqRecord> none(seenLines->AddNewSubRecord(&err, other.get(), true));
        EXPECT_FALSE(none);
        EXPECT_EQ(VE_DBZQ_RECORD_READ_ONLY, err);
        EXPECT_EQ(VE_DBZQ_RECORD_READ_ONLY, seenLines->DeleteSubRecord(1, other.get(), false));
    }
    EXPECT_EQ(3, seenLines->CountSubRecords(other.get(), false));

    // A clone owns copies: changing them leaves the original's sub-records alone.
    Ref<CDBZqRecord> copy(holder->Clone(&err));
    ASSERT_TRUE(copy);
    CDBZqSubTableValue* copyLines = Lines(copy.get());
    EXPECT_EQ("apple,pear,fig", Products(copyLines, false));
    ASSERT_EQ(VE_OK, copyLines->DeleteSubRecord(1, fBC.get(), false));
    ASSERT_EQ(VE_OK, copy->Save());
    EXPECT_NE(Lines(holder.get())->GetLong8(), copyLines->GetLong8());
    EXPECT_EQ(5, Table("Lines")->CountRecords(fBC.get()));
    seen.reset();
    holder.reset();
    Ref<CDBZqRecord> again(Table("Invoice")->LoadRecord(id, false, fBC.get(), &err));
    EXPECT_EQ("apple,pear,fig", Products(Lines(again.get()), false));
}

TEST_F(SubTableTest, DeletingOrEmptyingMastersDeletesTheirSubRecords)
{
    OpenFromXML("invoices.xml");
    qov::sLONG8 first = NewInvoiceWithLines();
    NewInvoiceWithLines();
    // A row of the sub-records' table that no master links to is left alone.
    VError err = VE_OK;
    {
        Ref<CDBZqRecord> loose(Table("Lines")->NewRecord(&err, fBC.get()));
        loose->SetFieldValue(1, VString("loose"));
        ASSERT_EQ(VE_OK, loose->Save());
    }
    ASSERT_EQ(7, Table("Lines")->CountRecords(fBC.get()));
    ASSERT_EQ(VE_OK, Table("Invoice")->DeleteRecord(first, fBC.get()));
    EXPECT_EQ(4, Table("Lines")->CountRecords(fBC.get()));
    ASSERT_EQ(VE_OK, Table("Invoice")->Truncate(fBC.get()));
    EXPECT_EQ(1, Table("Lines")->CountRecords(fBC.get()));

    // After reopening, record numbers start again: a new master must not find old sub-records.
    Reopen();
    Ref<CDBZqRecord> fresh(Table("Invoice")->NewRecord(&err, fBC.get()));
    AddLine(Lines(fresh.get()), "new", 1);
    ASSERT_EQ(VE_OK, fresh->Save());
    qov::sLONG8 id = fresh->GetID();
    fresh.reset();
    Ref<CDBZqRecord> again(Table("Invoice")->LoadRecord(id, false, fBC.get(), &err));
    EXPECT_EQ("new", Products(Lines(again.get()), false));
}

TEST_F(SubTableTest, AMasterReadiedForReuseStartsWithoutSubRecords)
{
    OpenFromXML("invoices.xml");
    VError err = VE_OK;
    Ref<CDBZqRecord> invoice(Table("Invoice")->NewRecord(&err, fBC.get()));
    invoice->SetFieldValue(1, VString("F-1"));
    AddLine(Lines(invoice.get()), "apple", 1);
    AddLine(Lines(invoice.get()), "pear", 2);
    ASSERT_EQ(VE_OK, invoice->Save());
    const qov::sLONG8 first = invoice->GetID();

    ASSERT_EQ(VE_OK, invoice->ReadyForReuse());
    EXPECT_TRUE(invoice->IsNull(2));
    EXPECT_EQ(0, Lines(invoice.get())->CountSubRecords(fBC.get(), false));
    invoice->SetFieldValue(1, VString("F-2"));
    AddLine(Lines(invoice.get()), "fig", 3);
    ASSERT_EQ(VE_OK, invoice->Save());
    const qov::sLONG8 second = invoice->GetID();
    EXPECT_NE(first, second);
    {
        // A sub-record belongs to its master: it is not reused on its own.
        Ref<CDBZqRecord> fig(Lines(invoice.get())->LoadSubRecord(1, &err, fBC.get(), false));
        StErrorCatcher catcher;
        EXPECT_NE(VE_OK, fig->ReadyForReuse());
        EXPECT_FALSE(fig->IsNew());
    }
    invoice.reset();

    Reopen();
    EXPECT_EQ(3, Table("Lines")->CountRecords(fBC.get()));
    Ref<CDBZqRecord> a(Table("Invoice")->LoadRecord(first, false, fBC.get(), &err));
    Ref<CDBZqRecord> b(Table("Invoice")->LoadRecord(second, false, fBC.get(), &err));
    ASSERT_TRUE(a && b);
    EXPECT_EQ("apple,pear", Products(Lines(a.get()), false));
    EXPECT_EQ("fig", Products(Lines(b.get()), false));
}

TEST_F(SubTableTest, APushedCopyKeepsTheSubRecordsItHadWhenPushed)
{
    OpenFromXML("invoices.xml");
    const qov::sLONG8 id = NewInvoiceWithLines();   // apple 1, pear 2, fig 6
    VError err = VE_OK;
    auto qtyOf = [&](CDBZqSubTableValue* inLines, qov::sLONG inPosition) {
        Ref<CDBZqRecord> line(inLines->LoadSubRecord(inPosition, &err, fBC.get(), false));
        return line ? line->GetFieldValue(2)->GetLong() : -1;
    };
    {
        // Changes not saved before the push go with the copy; changes after it stay with the
        // current record, even once saved.
        Ref<CDBZqRecord> current(Table("Invoice")->LoadRecord(id, true, fBC.get(), &err));
        CDBZqSubTableValue* lines = Lines(current.get());
        {
            Ref<CDBZqRecord> pear(lines->LoadSubRecord(2, &err, fBC.get(), false));
            pear->SetFieldValue(2, VLong(20));
        }
        ASSERT_EQ(VE_OK, lines->DeleteSubRecord(1, fBC.get(), false));
        AddLine(lines, "kiwi", 4);
        ASSERT_EQ(VE_OK, lines->SetSubSelection(fBC.get(), {3, 1}));
        Ref<CDBZqRecord> pearBefore(lines->LoadSubRecord(1, &err, fBC.get(), false));
        const qov::sLONG8 pearIdentity = pearBefore->GetSubRecordID();
        pearBefore.reset();

        Ref<CDBZqRecord> pushed(current->PushCopy(&err));
        ASSERT_EQ(VE_OK, err);
        ASSERT_EQ(VE_OK, lines->DeleteSubRecord(1, fBC.get(), false));
        AddLine(lines, "plum", 5);
        {
            Ref<CDBZqRecord> fig(lines->LoadSubRecord(1, &err, fBC.get(), false));
            fig->SetFieldValue(2, VLong(60));
        }
        ASSERT_EQ(VE_OK, current->Save());

        current->WillBeReplacedBy(pushed.get());
        pushed->DidPop();
        CDBZqSubTableValue* popped = Lines(pushed.get());
        EXPECT_TRUE(pushed->IsModified());
        EXPECT_EQ("pear,fig,kiwi", Products(popped, false));
        EXPECT_EQ("kiwi,pear", Products(popped, true));
        EXPECT_EQ(20, qtyOf(popped, 1));
        EXPECT_EQ(6, qtyOf(popped, 2));
        Ref<CDBZqRecord> pearAfter(popped->LoadSubRecord(1, &err, fBC.get(), false));
        EXPECT_EQ(pearIdentity, pearAfter->GetSubRecordID());
        // The copy's sub-records are its own: changing one leaves the current record's alone.
        {
            Ref<CDBZqRecord> kiwi(popped->LoadSubRecord(3, &err, fBC.get(), false));
            kiwi->SetFieldValue(2, VLong(99));
        }
        EXPECT_EQ("fig,kiwi,plum", Products(lines, false));
        EXPECT_EQ(60, qtyOf(lines, 1));
        EXPECT_EQ(4, qtyOf(lines, 2));
    }
    {
        // Sub-records not read before the push are read at the push, not from the file at the pop.
        Ref<CDBZqRecord> current(Table("Invoice")->LoadRecord(id, true, fBC.get(), &err));
        Ref<CDBZqRecord> pushed(current->PushCopy(&err));
        ASSERT_TRUE(pushed);
        CDBZqSubTableValue* lines = Lines(current.get());
        ASSERT_EQ(VE_OK, lines->DeleteSubRecord(1, fBC.get(), false));
        ASSERT_EQ(VE_OK, current->Save());
        EXPECT_EQ("kiwi,plum", Products(lines, false));
        EXPECT_EQ("fig,kiwi,plum", Products(Lines(pushed.get()), false));
        EXPECT_FALSE(pushed->IsModified());
    }
}

}  // namespace dbzqtest
