// The primary key validator on a real database: what it counts, what its dialog lists and what
// the dialog answers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/database/VZqDatabase_application.h"
#include "app/dialogs/VZqDialog.h"
#include "app/dialogs/tests/HeadlessDialogRun.h"
#include "design/primarykeys/VPrimaryKeyValidator.h"
#include "forms/description/VZqFormDescription.h"
#include "language/text/LegacyInterface.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "tools/zqlang/ZqLangHarness.h"

namespace fs = std::filesystem;
using qov::VRefPtr;
using qov::VString;

namespace {

// Duplicates holds equal keys once filled, Nulls a record without key, Missing and Trashed state
// a key on a field they do not have (Trashed is in the trash), Fine has a sound key.
const char* const kBase = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Keys">
	<table name="Fine" id="1">
		<field name="Code" id="1" type="10"/>
		<primary_key field_name="Code"/>
	</table>
	<table name="Duplicates" id="2">
		<field name="Code" id="1" type="10"/>
		<primary_key field_name="Code"/>
	</table>
	<table name="Missing" id="3">
		<field name="Code" id="1" type="10"/>
		<primary_key field_name="Gone"/>
	</table>
	<table name="Trashed" id="4">
		<field name="Code" id="1" type="10"/>
		<primary_key field_name="Gone"/>
		<table_extra trashed="true"/>
	</table>
	<table name="Nulls" id="5">
		<field name="Code" id="1" type="10"/>
		<field name="Other" id="2" type="10"/>
		<primary_key field_name="Code"/>
	</table>
</base>
)";

VZqFormDescription* FormFromResources(const VString& inName)
{
    std::ifstream in(std::string(ZQ_RESOURCES_DIR) + "/dialogs/" + inName.ToUTF8() + ".json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str().empty() ? nullptr : VZqFormDescription::FromJSON(VString(text.str()));
}

class PrimaryKeyValidatorTest : public testing::Test, protected HeadlessDialogRun {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_pk_validator_" + std::to_string(::getpid()));
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        std::ofstream(fFolder / "Keys.xml") << kBase;
        ASSERT_TRUE(zqlang::MakeDatabase((fFolder / "Keys.xml").string(), fFolder.string(), fStructure, fData, fErr))
                << fErr.str();
        StartHeadlessRun();
        SetZqStringLocalizer(&fTexts);
        VZqDialog::SetInternalFormSource(FormFromResources);
        fDatabase = zqlang::OpenDatabase(fStructure, fData, fErr);
        ASSERT_NE(fDatabase, nullptr) << fErr.str();
        fTranscript.clear();
    }
    void TearDown() override
    {
        if (fDatabase != nullptr)
            fDatabase->Release();
        VZqDialog::SetInternalFormSource(nullptr);
        SetZqStringLocalizer(nullptr);
        StopHeadlessRun();
        fs::remove_all(fFolder);
    }
    void Fill(qov::sLONG inTable, std::initializer_list<const char*> inCodes)
    {
        CDBZqBase* base = fDatabase->GetDBZqBase();
        VRefPtr<CDBZqContext> context(fDatabase->GetDBZqManager()->NewContext(nullptr, false), false);
        VRefPtr<CDBZqBaseContext> baseContext(context->NewBaseContext(base), false);
        VRefPtr<CDBZqTable> table(base->RetainTable(inTable), false);
        for (const char* code : inCodes) {
            qov::VError err = qov::VE_OK;
            VRefPtr<CDBZqRecord> record(table->NewRecord(&err, baseContext.Get()), false);
            if (code != nullptr)
                record->SetFieldValue(1, VString(code));
            else
                record->SetFieldValue(2, VString("no code"));
            ASSERT_EQ(record->Save(), qov::VE_OK);
        }
    }

    // Keyed texts name themselves.
    struct NamingTexts : IZqStringLocalizer {
        bool GetListString(int32_t, int32_t, VString&) override { return false; }
        bool LocalizeKey(const VString& key, VString& outString) override
        {
            outString = VString("[") + key + VString("]");
            return true;
        }
    } fTexts;
    fs::path fFolder;
    std::string fStructure, fData;
    std::stringstream fErr;
    VZqDatabase_application* fDatabase = nullptr;
};

TEST_F(PrimaryKeyValidatorTest, CountsListsAndAnswersForTheTablesWithIssues)
{
    Fill(1, {"a", "b"});
    Fill(2, {"x", "x"});
    Fill(5, {"y", nullptr});
    VPrimaryKeyValidator validator(fDatabase);
    ASSERT_EQ(validator.CheckValidity(), qov::VE_OK);
    // The trashed table is neither counted nor listed; only the key on a missing field blocks.
    EXPECT_EQ(validator.GetTablesWithIssuesCount(), 3);
    EXPECT_EQ(validator.GetBlockingIssuesCount(), 1);

    struct Case {
        const char* answers[2];
        int32_t result;
    } cases[] = {
            {{"bMend", nullptr}, 2},
            {{"bClose", nullptr}, 0},
            {{nullptr, nullptr}, 1},   // the default button
    };
    for (const Case& c : cases) {
        fTranscript.clear();
        for (const char* answer : c.answers)
            if (answer != nullptr)
                VZqDialog::QueueHeadlessAnswer(VString(answer));
        qov::VError err = qov::VE_OK;
        EXPECT_EQ(validator.ShowErrorDialog(err, 2), c.result);
        EXPECT_EQ(err, qov::VE_OK);
        EXPECT_TRUE(Logged("dialog PRIMARY_KEYS_ERRORS tTxt_tables: Duplicates\rMissing\rNulls"));
        EXPECT_TRUE(Logged("dialog PRIMARY_KEYS_ERRORS tTxt_messages: [PrimaryKeyContainsDuplicateValuesMsg]\r"
                           "[PrimaryKeyIsMissingMsg]\r[PrimaryKeyContainsNullValuesMsg]"));
    }
}

TEST_F(PrimaryKeyValidatorTest, NothingToMendWhenEveryTableHasItsKey)
{
    VPrimaryKeyValidator validator(fDatabase);
    qov::VError err = qov::VE_OK;
    EXPECT_EQ(validator.ShowErrorDialog(err, 2), 1) << "no check ran yet";
    EXPECT_EQ(err, VPrimaryKeyValidator::kNoDatabaseError);

    // The field the key names is added: every table left with an issue has its key, and only
    // equal values remain.
    VRefPtr<qov::VValueBag> description(new qov::VValueBag, false);
    ASSERT_EQ(LoadBagFromXML(VString("<base><table name=\"Missing\" id=\"3\"><field name=\"Code\" id=\"1\" "
                                     "type=\"10\"/><field name=\"Gone\" id=\"2\" type=\"10\"/><primary_key "
                                     "field_name=\"Gone\"/></table></base>"),
                             VString("base"), *description),
              qov::VE_OK);
    ASSERT_EQ(fDatabase->GetDBZqBase()->UpdateFromDescription(*description), qov::VE_OK);
    Fill(2, {"x", "x"});
    ASSERT_EQ(validator.CheckValidity(), qov::VE_OK);
    EXPECT_EQ(validator.GetTablesWithIssuesCount(), 1);
    EXPECT_EQ(validator.GetBlockingIssuesCount(), 0);
    // The mending button is out of reach: its answer does nothing, the next one is taken.
    VZqDialog::QueueHeadlessAnswer(VString("bMend"));
    VZqDialog::QueueHeadlessAnswer(VString("bClose"));
    err = qov::VE_OK;
    EXPECT_EQ(validator.ShowErrorDialog(err, 2), 0);
    EXPECT_TRUE(Logged("dialog PRIMARY_KEYS_ERRORS tTxt_tables: Duplicates"));
}

}  // namespace
