// Record entry over a real engine file in a temporary folder: a selection shown straight in the
// input form, a record locked by another process, a new record saved and selected, and an edit
// whose record was replaced before it could be saved.
#include <gtest/gtest.h>

#include "app/dialogs/tests/HeadlessDialogRun.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/dialogs/DialZqRec.h"
#include "app/dialogs/ZqRecordEntry.h"
#include "app/dialogs/tests/DialogFormsFixture.h"
#include "app/menus/native/ZqNativeWindows.h"
#include "app/processes/VZqScheduler.h"
#include "app/windows/ZqProcessWindows.h"
#include "dbbinding/contexts/tests/ContextsTestSupport.h"
#include "language/interpreter/ZqErrors.h"
#include "platform/fenestra/VScreen.h"
#include "platform/fenestra/VWindowMgr.h"

using qov::VString;

namespace {

class RecordEntry : public contextstest::DatabaseFixture, protected HeadlessDialogRun {
protected:
    void SetUp() override
    {
        contextstest::DatabaseFixture::SetUp();
        MakeDatabase("<table name=\"People\" id=\"1\">"
                     "<field name=\"Name\" id=\"1\" type=\"10\" limiting_length=\"40\"/>"
                     "<field name=\"City\" id=\"2\" type=\"10\" limiting_length=\"40\"/>"
                     "</table>");
        StartHeadlessRun();
    }
    void TearDown() override
    {
        StopHeadlessRun();
        contextstest::DatabaseFixture::TearDown();
    }
    static int32_t SaveNew(VDBTableContext* inPeople, const char* inName)
    {
        EXPECT_TRUE(inPeople->CreateRecord(0));
        inPeople->GetCurrentRecord()->SetFieldString(1, VString(inName));
        EXPECT_TRUE(inPeople->SaveCurrentRecord(1));
        return inPeople->GetCurrentLoadedRecordNumber();
    }
    static std::string NameOf(VDBTableContext* inPeople, int32_t inRecord)
    {
        inPeople->GotoRecord(inRecord, kDBNavReadOnly);
        VString name;
        inPeople->GetCurrentRecord()->GetFieldString(1, false, name);
        return name.ToUTF8();
    }

    DialogForms fForms;
};

}  // namespace

TEST_F(RecordEntry, OneSelectedRecordOpensTheInputFormUnlessTheListIsAsked)
{
    VDBTableContext* people = NewProcess(2, "Editor")->GetTableContext(1, true);
    SaveNew(people, "Ann");
    ASSERT_EQ(people->CountSelectedRecords(), 1);
    EXPECT_TRUE(visualise(people, true, false, true, 0, false));   // the default button accepts
    EXPECT_TRUE(Logged("record form People modify"));
    EXPECT_FALSE(Logged("record list People"));
    Answer({"bCancel"});
    EXPECT_FALSE(visualise(people, true, true, true, 0, false));
    EXPECT_TRUE(Logged("record list People"));
    EXPECT_TRUE(qov::VWindowMgr::GetWindows().empty());
}

TEST_F(RecordEntry, ARecordLockedByAnotherProcessNamesItsHolderThenRunsReadOnly)
{
    VDBTableContext* writer = NewProcess(7, "Writer")->GetTableContext(1, true);
    const int32_t ann = SaveNew(writer, "Ann");
    ASSERT_TRUE(writer->GotoRecord(ann, 0));
    VDBTableContext* reader = NewProcess(8, "Reader")->GetTableContext(1, true);
    ASSERT_TRUE(reader->AddRecordToSelection(ann) || reader->CountSelectedRecords() == 1);
    reader->AllRecords(kDBNavReadOnly);
    ASSERT_EQ(reader->CountSelectedRecords(), 1);

    // The record-in-use dialog is answered first, then the record's form.
    Answer({"bOK", "[People]Name=Changed", "bOK"});
    EXPECT_TRUE(visualise(reader, true, false, true, 0, false));
    EXPECT_TRUE(Logged("dialog messdejaoccupe2 opened"));
    EXPECT_TRUE(Logged("dialog messdejaoccupe2 mess3: Writer"));
    EXPECT_TRUE(Logged("dialog messdejaoccupe2 mess1: " + GetSystemLoginUserName().ToUTF8()));
    EXPECT_TRUE(Logged("dialog messdejaoccupe2 mess2: " + GetSystemHostName().ToUTF8()));
    EXPECT_TRUE(Logged("record form People display"));   // then the record, read only
    EXPECT_TRUE(Logged("dialog People.Input has no field [People]Name"));   // nothing can be typed
    EXPECT_EQ(NameOf(writer, ann), "Ann");
}

TEST_F(RecordEntry, ASavedNewRecordBecomesTheOnlySelectedRecord)
{
    VDBTableContext* people = NewProcess(2, "Editor")->GetTableContext(1, true);
    SaveNew(people, "Ann");
    SaveNew(people, "Bob");
    people->AllRecords(0);
    ASSERT_EQ(people->CountSelectedRecords(), 2);
    ASSERT_TRUE(people->CreateRecord(0));
    Answer({"[People]Name=Zed", "[People]City=Oslo", "bOK"});
    EXPECT_TRUE(modif(people, -3, 1, true, false, true));
    ASSERT_EQ(people->CountSelectedRecords(), 1);
    const int32_t zed = people->GetRecordNumber(0);
    EXPECT_EQ(NameOf(people, zed), "Zed");

    // Accepting an unchanged record ends with true without saving.
    people->GotoSelectedRecord(0, 3);
    EXPECT_TRUE(modif(people, zed, 1, true, false, true));
}

TEST_F(RecordEntry, AnEditWhoseRecordWasReplacedByOnValidateIsReportedNotLost)
{
    VDBTableContext* people = NewProcess(2, "Editor")->GetTableContext(1, true);
    const int32_t ann = SaveNew(people, "Ann");
    const int32_t bob = SaveNew(people, "Bob");
    people->AllRecords(0);
    ASSERT_TRUE(people->GotoRecord(ann, 3));
    qov::StErrorContextInstaller errors(false, true);
    // The user types, accepts (On Validate loads Bob), sees the form stay open, and cancels.
    Answer({"[People]Name=Anna", "bOK", "bCancel"});
    const bool accepted = modif(people, ann, 1, true, false, true, [&](VZqRecordForm& inForm) {
        inForm.GetTable()->GotoRecord(bob, 3);
    });
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(errors.GetContext()->HasError(MakeZqError(kZqErrRecordReplacedBeforeSave)));
    EXPECT_EQ(NameOf(people, ann), "Ann");
    EXPECT_EQ(NameOf(people, bob), "Bob");

    // With nobody left to answer, the failed save ends the run cancelled instead of looping.
    ASSERT_TRUE(people->GotoRecord(ann, 3));
    Answer({"[People]Name=Anna", "bOK"});
    EXPECT_FALSE(modif(people, ann, 1, true, false, true,
                       [&](VZqRecordForm& inForm) { inForm.GetTable()->GotoRecord(bob, 3); }));
}
