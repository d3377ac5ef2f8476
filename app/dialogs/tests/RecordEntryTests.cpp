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

namespace {

// People live in towns: a many-to-one relation from a person's town to a city's name, automatic,
// completing a typed beginning with the wildcard and offering to create a missing city.
class RelatedRecords : public contextstest::DatabaseFixture, protected HeadlessDialogRun {
protected:
    void SetUp() override
    {
        contextstest::DatabaseFixture::SetUp();
        MakeDatabase("<table name=\"City\" id=\"1\">"
                     "<field name=\"Name\" id=\"1\" type=\"10\" limiting_length=\"40\"/>"
                     "</table>"
                     "<table name=\"Person\" id=\"2\">"
                     "<field name=\"Name\" id=\"1\" type=\"10\" limiting_length=\"40\"/>"
                     "<field name=\"Town\" id=\"2\" type=\"10\" limiting_length=\"40\"/>"
                     "</table>"
                     "<relation name_Nto1=\"town\" name_1toN=\"people\" auto_load_Nto1=\"true\">"
                     "<related_field kind=\"source\"><field_ref name=\"Town\"><table_ref name=\"Person\"/>"
                     "</field_ref></related_field>"
                     "<related_field kind=\"destination\"><field_ref name=\"Name\"><table_ref name=\"City\"/>"
                     "</field_ref></related_field>"
                     "<relation_extra entry_create=\"true\" entry_wildchar=\"true\"/>"
                     "</relation>"
                     "<index kind=\"regular\"><field_ref name=\"Town\"><table_ref name=\"Person\"/></field_ref></index>");
        StartHeadlessRun();
        ASSERT_TRUE(fForms.OpenAsDialogDatabase());   // the record list keeps its rows in an array
        VDBBaseContext* base = NewProcess(2, "Editor");
        fCities = base->GetTableContext(1, true);
        fPeople = base->GetTableContext(2, true);
    }
    void TearDown() override
    {
        StopHeadlessRun();
        contextstest::DatabaseFixture::TearDown();
    }
    static std::string Field(VDBTableContext* inTable, int16_t inField)
    {
        VString text;
        inTable->GetCurrentRecord()->GetFieldString(inField, false, text);
        return text.ToUTF8();
    }

    DialogForms fForms;
    VDBTableContext* fCities = nullptr;
    VDBTableContext* fPeople = nullptr;
};

}  // namespace

TEST_F(RelatedRecords, ATypedTownLoadsItsCityOrOffersToCreateIt)
{
    ASSERT_TRUE(fCities->CreateRecord(0));
    fCities->GetCurrentRecord()->SetFieldString(1, VString("Paris"));
    ASSERT_TRUE(fCities->SaveCurrentRecord(1));
    fCities->UnloadCurrentRecord(false);

    // A beginning of a city's name, completed by the wildcard, loads that city and takes its name.
    ASSERT_TRUE(fPeople->CreateRecord(0));
    Answer({"[Person]Name=Ann", "[Person]Town=Par", "bOK"});
    EXPECT_TRUE(modif(fPeople, -3, 2, true, false, true));
    EXPECT_FALSE(Logged("dialog CreateLinkedRecord opened"));
    EXPECT_EQ(Field(fPeople, 2), "Paris");
    ASSERT_TRUE(fCities->IsCurrentRecordLoaded());
    EXPECT_EQ(Field(fCities, 1), "Paris");
    EXPECT_EQ(fCities->CountSelectedRecords(), 1);

    // A town no city has: the question names the city table; refused, nothing is created and the
    // typed value stays as typed.
    ASSERT_TRUE(fPeople->CreateRecord(0));
    Answer({"[Person]Name=Bob", "[Person]Town=Oslo", "bCancel", "bCancel"});
    EXPECT_FALSE(modif(fPeople, -3, 2, true, false, true));
    EXPECT_TRUE(Logged("dialog CreateLinkedRecord opened"));
    EXPECT_TRUE(Logged("dialog CreateLinkedRecord mess0: City"));
    EXPECT_EQ(fCities->CountRecords(), 1);

    // Accepted: the city's input form opens on a new city named as typed; saved, it is the city.
    fTranscript.clear();
    ASSERT_TRUE(fPeople->CreateRecord(0));
    Answer({"[Person]Name=Bob", "[Person]Town=Oslo", "bOK", "bOK", "bOK"});
    EXPECT_TRUE(modif(fPeople, -3, 2, true, false, true));
    EXPECT_TRUE(Logged("dialog CreateLinkedRecord opened"));
    EXPECT_TRUE(Logged("record form City modify"));
    EXPECT_EQ(fCities->CountRecords(), 2);
    ASSERT_EQ(fCities->CountSelectedRecords(), 1);
    EXPECT_EQ(Field(fCities, 1), "Oslo");
    EXPECT_EQ(Field(fPeople, 1), "Bob");
    EXPECT_EQ(Field(fPeople, 2), "Oslo");

    // An existing town asks nothing. An empty one is the wildcard alone: every city is offered;
    // choosing none leaves the town empty, and an empty town (not mandatory) is not created.
    fTranscript.clear();
    ASSERT_TRUE(fPeople->CreateRecord(0));
    Answer({"[Person]Town=Oslo", "[Person]Town=", "bcancel", "bCancel"});
    EXPECT_FALSE(modif(fPeople, -3, 2, true, false, true));
    EXPECT_TRUE(Logged("dialog Select Record vNbRecords: 2"));
    EXPECT_FALSE(Logged("dialog CreateLinkedRecord opened"));
    EXPECT_EQ(Field(fPeople, 2), "");
    EXPECT_EQ(fCities->CountRecords(), 2);
}

TEST_F(RelatedRecords, ABeginningThatNamesSeveralCitiesIsChosenInTheRecordList)
{
    for (const char* name : {"Paris", "Parma", "Oslo"}) {
        ASSERT_TRUE(fCities->CreateRecord(0));
        fCities->GetCurrentRecord()->SetFieldString(1, VString(name));
        ASSERT_TRUE(fCities->SaveCurrentRecord(1));
    }
    fCities->UnloadCurrentRecord(false);

    // The list shows the two cities beginning so; the second row is chosen.
    ASSERT_TRUE(fPeople->CreateRecord(0));
    Answer({"[Person]Name=Cy", "[Person]Town=Par", "tRecords=2", "bok", "bOK"});
    EXPECT_TRUE(modif(fPeople, -3, 2, true, false, true));
    EXPECT_TRUE(Logged("dialog Select Record opened"));
    EXPECT_TRUE(Logged("dialog Select Record vTitre: City"));
    EXPECT_TRUE(Logged("dialog Select Record vNbRecords: 2"));
    EXPECT_TRUE(Logged("dialog Select Record selected row 2 in tRecords"));
    EXPECT_EQ(Field(fPeople, 2), "Parma");
    EXPECT_EQ(Field(fCities, 1), "Parma");
    EXPECT_EQ(fCities->CountSelectedRecords(), 1);

    // Cancelled: nothing is chosen and the typed value comes back without the wildcard, then
    // names no city and is offered for creation.
    fTranscript.clear();
    ASSERT_TRUE(fPeople->CreateRecord(0));
    Answer({"[Person]Name=Di", "[Person]Town=Par", "bcancel", "bCancel", "bCancel"});
    EXPECT_FALSE(modif(fPeople, -3, 2, true, false, true));
    EXPECT_TRUE(Logged("dialog Select Record opened"));
    EXPECT_TRUE(Logged("dialog CreateLinkedRecord opened"));
    EXPECT_EQ(Field(fPeople, 2), "Par");
    EXPECT_EQ(fCities->CountRecords(), 3);
}
