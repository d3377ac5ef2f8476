// The data-entry context of a list form over a real engine file: rows selected by mode, the
// selection deleted once the user confirms, a record opened from its row for editing or display,
// and the data-entry side answering accept and cancel before the list side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbbinding/contexts/tests/ContextsTestSupport.h"
#include "forms/context/saisierec_list.h"

using qov::VString;

namespace {

class Confirmations : public IZqFormUserQuestions {
public:
    void AlertMandatoryValue(saisierec*, const VString&) override {}
    bool ConfirmDelete(saisierec*) override
    {
        ++fAsked;
        return fAnswer;
    }
    bool fAnswer = true;
    int fAsked = 0;
};

class ListForms : public contextstest::DatabaseFixture {
protected:
    void SetUp() override
    {
        contextstest::DatabaseFixture::SetUp();
        MakeDatabase("<table name=\"People\" id=\"1\">"
                     "<field name=\"Name\" id=\"1\" type=\"10\" limiting_length=\"40\"/></table>");
        people = NewProcess(2, "Lister")->GetTableContext(1, true);
        for (const char* name : {"Ann", "Bob", "Cy"}) {
            ASSERT_TRUE(people->CreateRecord(0));
            people->GetCurrentRecord()->SetFieldString(1, VString(name));
            ASSERT_TRUE(people->SaveCurrentRecord(1));
        }
        people->AllRecords(0);
        ASSERT_EQ(people->CountSelectedRecords(), 3);
        saisierec::SetUserQuestions(&confirmations);
    }
    void TearDown() override
    {
        saisierec::SetUserQuestions(nullptr);
        contextstest::DatabaseFixture::TearDown();
    }
    std::unique_ptr<saisierec_list> MakeList(int32_t mode)
    {
        auto list = std::make_unique<saisierec_list>(nullptr, nullptr, people->GetTableProxy());
        list->SetTableContext(people);
        list->fSelectionMode = mode;
        list->fEntry.fModifiable = true;
        list->fOpenRecord = [this](saisierec_list& inList, int32_t row) {
            VString name;
            if (row >= 0)
                people->GetCurrentRecord()->GetFieldString(1, false, name);
            opened.push_back(std::to_string(row) + " " + name.ToUTF8() + (inList.fOpenForEditing ? " edit" : " display"));
            return true;
        };
        return list;
    }
    std::string Names()
    {
        std::string names;
        for (int32_t row = 0; row < people->CountSelectedRecords(); ++row) {
            people->GotoSelectedRecord(row, kDBNavReadOnly);
            VString name;
            people->GetCurrentRecord()->GetFieldString(1, false, name);
            names += (names.empty() ? "" : ",") + name.ToUTF8();
        }
        return names;
    }

    VDBTableContext* people = nullptr;
    Confirmations confirmations;
    std::vector<std::string> opened;
};

}  // namespace

TEST_F(ListForms, RowsAreSelectedByTheListsMode)
{
    const struct {
        int32_t mode;
        std::vector<int32_t> afterExtend, afterSelectAll;
    } cases[] = {
        {VFormListContext::kSelectionNone, {}, {}},
        {VFormListContext::kSelectionSingle, {2}, {2}},
        {VFormListContext::kSelectionMultiple, {0, 2}, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        auto list = MakeList(c.mode);
        list->SelectRow(0);
        list->SelectRow(2, true);
        EXPECT_FALSE(list->SelectRow(3));   // beyond the selection
        EXPECT_EQ(std::vector<int32_t>(list->GetSelectedRows().begin(), list->GetSelectedRows().end()), c.afterExtend) << c.mode;
        EXPECT_TRUE(list->IAH_InvokeAction(VString("selectAll")));
        EXPECT_EQ(std::vector<int32_t>(list->GetSelectedRows().begin(), list->GetSelectedRows().end()), c.afterSelectAll) << c.mode;
    }
}

TEST_F(ListForms, TheSelectionIsDeletedOnceTheUserConfirms)
{
    auto list = MakeList(VFormListContext::kSelectionMultiple);
    list->SelectRow(0);
    list->SelectRow(2, true);
    confirmations.fAnswer = false;
    EXPECT_TRUE(list->IAH_InvokeAction(VString("deleteSubrecord")));   // the list's action, refused
    EXPECT_EQ(Names(), "Ann,Bob,Cy");
    confirmations.fAnswer = true;
    EXPECT_TRUE(list->IAH_InvokeAction(VString("clear")));
    EXPECT_EQ(confirmations.fAsked, 2);
    EXPECT_EQ(Names(), "Bob");
    EXPECT_EQ(list->GetFirstSelectedRecordIndex(), -1);
}

TEST_F(ListForms, ARowsRecordOpensForEditingOrDisplayAndTheFormEndsOnAcceptOrCancel)
{
    auto list = MakeList(VFormListContext::kSelectionSingle);
    EXPECT_TRUE(list->IAH_InvokeAction(VString("editSubrecord")));   // no row selected: nothing opens
    EXPECT_TRUE(opened.empty());
    list->SelectRow(1);
    EXPECT_TRUE(list->IAH_InvokeAction(VString("editSubrecord")));
    EXPECT_TRUE(list->IAH_InvokeAction(VString("displaySubrecord")));
    EXPECT_TRUE(list->IAH_InvokeAction(VString("addSubrecord")));
    EXPECT_EQ(opened, (std::vector<std::string>{"1 Bob edit", "1 Bob display", "-1  display"}));
    EXPECT_FALSE(list->IAH_InvokeAction(VString("gotoPage")));

    EXPECT_TRUE(list->IAH_InvokeAction(VString("cancel")));
    EXPECT_TRUE(list->fCloseRequested && list->fCancelled);
    EXPECT_EQ(list->fEntry.fRecordNumber, -3);

    // While a row is edited in place, the other rows' objects leave their data alone.
    EXPECT_FALSE(list->IsValueAccessDisabled());
    list->SetEditedRow(1);
    list->SetDrawnRow(0);
    EXPECT_TRUE(list->IsValueAccessDisabled());
    list->SetDrawnRow(1);
    EXPECT_FALSE(list->IsValueAccessDisabled());
}
