// Current records of table contexts over real files: saving and its errors, locks between
// processes, field writes and the null record.
#include "ContextsTestSupport.h"
#include "dbbinding/contexts/VDBRecord_dbzq.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "language/interpreter/ZqErrors.h"
#include "language/values/LanguageValue.h"
#include "language/values/ValueAssign.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VValueSingle.h"

namespace contextstest {
namespace {

class TableContextRecordTest : public DatabaseFixture {
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        MakeDatabase("<table name=\"People\" id=\"1\">"
                     "<field name=\"Name\" id=\"1\" type=\"10\" limiting_length=\"40\"/>"
                     "<field name=\"Age\" id=\"2\" type=\"4\"/>"
                     "<field name=\"Code\" id=\"3\" type=\"10\" unique=\"true\"/>"
                     "<field name=\"Country\" id=\"4\" type=\"10\" never_null=\"true\"/>"
                     "</table>");
    }

    static champvar Text(const char* text)
    {
        champvar value;
        VStringToCV(qov::VString(text), value);
        return value;
    }

    static champvar Long(int32_t number)
    {
        champvar value{};
        value.typ = kCV_LongInt;
        value.longint = number;
        return value;
    }

    // Creates and saves a record with a name, an age, a code and a country.
    static bool SaveNew(VDBTableContext* people, const char* name, int32_t age, const char* code,
                        const char* country = "NZ")
    {
        if (!people->CreateRecord(0))
            return false;
        VDBRecord* record = people->GetCurrentRecord();
        record->SetFieldValue(1, Text(name), eDSFlag_GiveValue);
        record->SetFieldValue(2, Long(age), 0);
        if (code != nullptr)
            record->SetFieldValue(3, Text(code), eDSFlag_GiveValue);
        if (country != nullptr)
            record->SetFieldValue(4, Text(country), eDSFlag_GiveValue);
        return people->SaveCurrentRecord(1);
    }

    static std::string NameOf(VDBTableContext* people)
    {
        qov::VString name;
        people->GetCurrentRecord()->GetFieldString(1, false, name);
        return name.ToUTF8();
    }
};

TEST_F(TableContextRecordTest, FailedSavesAddTheLanguageErrorAndKeepTheSelection)
{
    VDBTableContext* people = NewProcess(2, "Writer")->GetTableContext(1, true);
    ASSERT_TRUE(SaveNew(people, "Ann", 41, "A1"));
    ASSERT_EQ(1, people->CountSelectedRecords());
    const int32_t annId = people->GetRecordNumber(0);

    struct Case {
        const char* what;
        const char* code;
        const char* country;
        int16_t error;
    } cases[] = {
        {"duplicated key", "A1", "NZ", -9998},
        {"mandatory field left empty", "B1", nullptr, -9987},
    };
    for (const Case& c : cases) {
        qov::StErrorContextInstaller errors(false, true);
        EXPECT_FALSE(SaveNew(people, "Bob", 29, c.code, c.country)) << c.what;
        EXPECT_TRUE(errors.GetContext()->HasError(MakeZqError(c.error))) << c.what;
        // The record that did not reach the data stays current, and the selection is Ann's.
        EXPECT_TRUE(people->IsCurrentRecordNew()) << c.what;
        EXPECT_EQ("Bob", NameOf(people)) << c.what;
        ASSERT_EQ(1, people->CountSelectedRecords()) << c.what;
        EXPECT_EQ(annId, people->GetRecordNumber(0)) << c.what;
    }
}

TEST_F(TableContextRecordTest, ARecordLockedByOneProcessIsReadOnlyInAnotherAndItsChangesAreRefused)
{
    VDBTableContext* writer = NewProcess(7, "Writer")->GetTableContext(1, true);
    ASSERT_TRUE(SaveNew(writer, "Ann", 41, "A1"));
    const int32_t ann = writer->GetCurrentLoadedRecordNumber();
    ASSERT_TRUE(writer->GotoRecord(ann, 0));
    ASSERT_FALSE(writer->IsCurrentRecordReadOnly());

    VDBTableContext* reader = NewProcess(8, "Reader")->GetTableContext(1, true);
    ASSERT_TRUE(reader->GotoRecord(ann, 0));
    EXPECT_TRUE(reader->IsCurrentRecordReadOnly());
    int32_t taskId = 0, userId = -1;
    qov::VString user, host, task;
    EXPECT_EQ(1, reader->WhoLockedCurrentRecord(&taskId, &userId, user, host, task));
    EXPECT_EQ(7, taskId);
    EXPECT_EQ("Writer", task.ToUTF8());
    EXPECT_EQ(GetSystemLoginUserName().ToUTF8(), user.ToUTF8());
    EXPECT_EQ(GetSystemHostName().ToUTF8(), host.ToUTF8());

    // The edit stays in memory, but the save answers false with the error an on-error method sees.
    EXPECT_EQ(eDSNoError, reader->GetCurrentRecord()->SetFieldValue(2, Long(50), 0));
    {
        qov::StErrorContextInstaller errors(false, true);
        EXPECT_FALSE(reader->SaveCurrentRecord(1));
        EXPECT_TRUE(errors.GetContext()->HasError(MakeZqError(-9999)));
    }
    champvar age;
    reader->GetCurrentRecord()->GetFieldValue(2, false, &age);
    EXPECT_EQ(50, age.longint);
    writer->GotoRecord(ann, kDBNavReadOnly);
    writer->GetCurrentRecord()->GetFieldValue(2, false, &age);
    EXPECT_EQ(41, age.longint);
}

TEST_F(TableContextRecordTest, AValueThatCannotBecomeTheFieldsKindIsRefusedAndLeavesTheFieldUnmarked)
{
    VDBTableContext* people = NewProcess(2, "Writer")->GetTableContext(1, true);
    ASSERT_TRUE(people->CreateRecord(0));
    VDBRecord* record = people->GetCurrentRecord();
    const char bytes[] = {1, 2, 3};
    qov::VBlobWithPtr blob(bytes, sizeof bytes);
    EXPECT_EQ(eDSWrongKind, record->SetFieldVValue(2, &blob, 0));
    EXPECT_FALSE(record->IsFieldModified(2));
    EXPECT_FALSE(record->IsFieldModifiedInCycle(2));
    qov::VReal number(12);
    EXPECT_EQ(eDSNoError, record->SetFieldVValue(2, &number, 0));
    EXPECT_TRUE(record->IsFieldModifiedInCycle(2));
    EXPECT_EQ(eDSNoValue, record->SetFieldValue(0, Long(1), 0));
    EXPECT_EQ(eDSNoValue, record->SetFieldValue(9, Long(1), 0));
}

// Records are made of the objects of records let go of: one created after others were saved,
// dropped or walked starts empty and unmarked, and its marks are its own.
TEST_F(TableContextRecordTest, ARecordCreatedAfterOthersStartsEmptyAndUnmarked)
{
    VDBTableContext* people = NewProcess(2, "Writer")->GetTableContext(1, true);
    ASSERT_TRUE(SaveNew(people, "Ann", 41, "A1"));
    ASSERT_TRUE(people->CreateRecord(0));   // dropped unsaved, with a name only
    people->GetCurrentRecord()->SetFieldValue(1, Text("Dropped"), eDSFlag_GiveValue);
    ASSERT_TRUE(SaveNew(people, "Bob", 29, "B1"));
    people->AllRecords(0);
    people->NextRecord(0);
    ASSERT_EQ("Bob", NameOf(people));
    ASSERT_TRUE(people->CreateRecord(0));
    VDBRecord* record = people->GetCurrentRecord();
    EXPECT_TRUE(record->IsNewRecord());
    EXPECT_FALSE(record->IsAnyFieldModified());
    for (int16_t field = 1; field <= 4; ++field) {
        EXPECT_TRUE(record->GetDBZqRecord()->IsNull(field)) << field;
        EXPECT_FALSE(record->IsFieldModified(field)) << field;
        EXPECT_FALSE(record->IsFieldModifiedInCycle(field)) << field;
    }
    EXPECT_EQ("", NameOf(people));
    // Marks of the cycle, for low and high field numbers alike.
    const std::vector<int16_t> marked = {1, 63, 64, 127, 128, 200, 1000};
    for (int16_t field : marked)
        record->SetFieldModifiedInCycle(field, true);
    record->SetFieldModifiedInCycle(64, false);
    record->SetFieldModifiedInCycle(200, false);
    for (int16_t field : {0, 1, 2, 62, 63, 64, 65, 127, 128, 129, 200, 999, 1000, 1001, 5000})
        EXPECT_EQ(field == 1 || field == 63 || field == 127 || field == 128 || field == 1000,
                  record->IsFieldModifiedInCycle(field))
            << field;
    record->ClearAllFieldsModifiedInCycle();
    for (int16_t field : marked)
        EXPECT_FALSE(record->IsFieldModifiedInCycle(field)) << field;
    ASSERT_TRUE(people->CreateRecord(0));
    EXPECT_FALSE(people->GetCurrentRecord()->IsFieldModifiedInCycle(1));
}

// The current record's object stands for one record only while someone else holds it: a record
// held by a caller keeps its own record and marks when the table moves on, and the one that
// follows starts new, with none of the marks or flags of the record before it.
TEST_F(TableContextRecordTest, ARecordHeldByACallerKeepsItsRecordWhenTheTableMovesOn)
{
    VDBTableContext* people = NewProcess(2, "Walker")->GetTableContext(1, true);
    ASSERT_TRUE(SaveNew(people, "Ann", 41, "A1"));
    ASSERT_TRUE(SaveNew(people, "Bob", 29, "B1"));
    ASSERT_TRUE(people->CreateRecord(0));
    VDBRecord* held = people->GetCurrentRecord();
    held->Retain();
    held->SetFieldValue(1, Text("Cy"), eDSFlag_GiveValue);
    held->ClearIsOrWasNewRecord();
    ASSERT_TRUE(people->CreateRecord(0));
    VDBRecord* next = people->GetCurrentRecord();
    EXPECT_NE(held, next);
    EXPECT_TRUE(held->IsFieldModifiedInCycle(1));
    EXPECT_EQ("", NameOf(people));
    EXPECT_TRUE(next->IsOrWasNewRecord());
    EXPECT_FALSE(next->IsFieldModifiedInCycle(1));
    held->Release();

    // Records one after the other, each object held by nothing but the table.
    next->SetFieldValue(1, Text("Di"), eDSFlag_GiveValue);
    next->ClearIsOrWasNewRecord();
    people->AllRecords(0);
    ASSERT_EQ("Ann", NameOf(people));
    VDBRecord* ann = people->GetCurrentRecord();
    EXPECT_FALSE(ann->IsOrWasNewRecord());
    EXPECT_FALSE(ann->IsNewRecord());
    EXPECT_FALSE(ann->IsFieldModifiedInCycle(1));
    const int32_t annNumber = ann->GetRecordNumber();
    ann->SetFieldModifiedInCycle(2, true);
    people->NextRecord(0);
    ASSERT_EQ("Bob", NameOf(people));
    VDBRecord* bob = people->GetCurrentRecord();
    EXPECT_FALSE(bob->IsFieldModifiedInCycle(2));
    EXPECT_NE(annNumber, bob->GetRecordNumber());
    EXPECT_EQ(29, bob->GetDBZqRecord()->GetFieldValue(2)->GetLong());
    bob->Retain();
    ASSERT_TRUE(people->CreateRecord(0));
    EXPECT_TRUE(people->GetCurrentRecord()->IsOrWasNewRecord());
    EXPECT_TRUE(people->GetCurrentRecord()->IsNewRecord());
    EXPECT_EQ(29, bob->GetDBZqRecord()->GetFieldValue(2)->GetLong());
    bob->Release();
    people->PreviousRecord(0);
    people->FirstRecord(0);
    EXPECT_EQ("Ann", NameOf(people));
    EXPECT_EQ(annNumber, people->GetCurrentRecord()->GetRecordNumber());
    people->GetCurrentRecord()->SetFieldModifiedInCycle(1, true);
    ASSERT_TRUE(people->CreateRecord(0));
    EXPECT_TRUE(people->GetCurrentRecord()->IsOrWasNewRecord());
    EXPECT_FALSE(people->GetCurrentRecord()->IsFieldModifiedInCycle(1));
    EXPECT_EQ("", NameOf(people));
}

TEST_F(TableContextRecordTest, TheNullRecordReadsEmptyValuesAndDiscardsWrites)
{
    VDBTableContext* people = NewProcess(2, "Reader")->GetTableContext(1, true);
    VDBRecord* null = people->GetCurrentRecord();
    ASSERT_EQ(nullptr, null->GetDBZqRecord());
    EXPECT_EQ(-1, people->GetCurrentLoadedRecordNumber());
    champvar value;
    EXPECT_EQ(eDSNoValue, null->GetFieldValue(0, false, &value));
    EXPECT_EQ(kCV_Undefined, value.typ);
    qov::VString name("unchanged");
    EXPECT_EQ(eDSNoError, null->GetFieldString(1, false, name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(eDSNoError, null->SetFieldString(1, qov::VString("Ann")));
    EXPECT_EQ(eDSIndexOutOfRange, null->GetFieldIndexedValue(1, 1, &value, false));
    EXPECT_EQ(eDSWrongKind, null->GetFieldIndexedValue(2, 1, &value, false));
    VDBRecord* clone = null->Clone();
    EXPECT_EQ(null, clone);
    clone->Release();
}

TEST_F(TableContextRecordTest, NavigationWalksTheSelectionAndStopsAfterTheEnd)
{
    VDBTableContext* people = NewProcess(2, "Writer")->GetTableContext(1, true);
    ASSERT_TRUE(SaveNew(people, "Ann", 41, "A1"));
    ASSERT_TRUE(SaveNew(people, "Bob", 29, "B1"));
    people->AllRecords(0);
    ASSERT_EQ(2, people->CountSelectedRecords());
    EXPECT_EQ("Ann", NameOf(people));
    const int32_t stamp = people->GetCurrentRecordStamp();
    EXPECT_TRUE(people->FirstRecord(0));
    EXPECT_EQ(stamp, people->GetCurrentRecordStamp());  // the same record stays current
    people->NextRecord(0);
    EXPECT_EQ("Bob", NameOf(people));
    people->NextRecord(0);
    EXPECT_TRUE(people->EndSelection());
    EXPECT_EQ(2, people->GetCurrentSelectedRecordNumber());
    EXPECT_FALSE(people->IsCurrentRecordLoaded());
    EXPECT_FALSE(people->GotoSelectedRecord(2, 0));
}

}  // namespace
}  // namespace contextstest
