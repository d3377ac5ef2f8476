// The data file step of an opening on real files: a new data file and its journal, the default
// data file opened read-only, a journal that is missing, of another data file, to integrate or to
// set aside, the primary keys checked, and what the user is shown on the way.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/VZqDataFileHost.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqStructureFiles.h"
#include "app/database/tests/DialogFormsFromSources.h"
#include "app/database/tests/OneTableDatabase.h"
#include "app/database/tests/NamingTexts.h"
#include "app/database/tests/RestartRecorder.h"
#include "app/dialogs/VZqDialog.h"
#include "app/tasks/VZqControllerTask.h"
#include "forms/description/VZqFormDescription.h"
#include "language/text/LegacyInterface.h"
#include "maintenance/ZqBackupServices.h"
#include "maintenance/tests/LocalClock.h"
#include "maintenance/ZqJournalDialogs.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/markon/xml/VXMLParser.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

const char* const kKeyed = "<primary_key field_name=\"F\"/>";
const char* const kKeyOnAMissingField = "<primary_key field_name=\"Gone\"/>";

class DataFileOpening : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_datafile_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        ::setenv("XDG_CONFIG_HOME", (fFolder / "home").string().c_str(), 1);
        SetZqStringLocalizer(&fTexts);
        VZqDialog::SetInternalFormSource(FormFromSources);
        VZqDialog::ClearHeadlessAnswers();
        VFileDialog::ClearAnswers();
        VZqControllerTask::SetHost(&fRestarts);
        VWindowMgr::SetTranscript([this](const std::string& inLine) { fTranscript.push_back(inLine); });
        VBackupScheduler::SetForceBackup(false);
        ASSERT_TRUE(VXMLParser::Init());
    }
    void TearDown() override
    {
        if (fDatabase != nullptr)
            fDatabase->Release();
        VXMLParser::DeInit();
        VWindowMgr::SetTranscript(nullptr);
        VZqControllerTask::SetHost(nullptr);
        VZqDialog::ClearHeadlessAnswers();
        VZqDialog::SetInternalFormSource(nullptr);
        VFileDialog::ClearAnswers();
        SetZqStringLocalizer(nullptr);
        SetBackupClock(nullptr);
        vOriridDeInitPref();
        ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(fFolder);
    }

    // The structure "Base.ZqS" open, read-write, without a data file. Its table has F for key, as
    // a journal needs, unless told otherwise.
    void OpenStructure(const char* inKey = kKeyed)
    {
        fDatabase = CreateAndOpenOneTableDatabase(fFolder / "Base.ZqS", inKey);
        ASSERT_NE(fDatabase, nullptr);
        fDatabase->GetDBZqBase()->CloseDataFile();
    }
    // Parameters naming the structure and a data file of the folder.
    VRefPtr<VDatabaseStartupParameters> Parameters(const fs::path& inData, bool inCreate)
    {
        VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
        parameters->SetStructurePath(VString((fFolder / "Base.ZqS").string()));
        parameters->SetDataPath(VString(inData.string()));
        parameters->SetDataFileOpeningMode(inCreate ? VDatabaseStartupParameters::kDataCreate
                                                    : VDatabaseStartupParameters::kDataOpenExisting);
        return parameters;
    }
    // Opens (or creates) a data file of the folder through the data file step: its answer.
    int16_t OpenData(const char* inName, bool inCreate, sLONG inUseJournal)
    {
        VRefPtr<VDatabaseStartupParameters> parameters = Parameters(fFolder / inName, inCreate);
        parameters->SetUseJournalFile(inUseJournal);
        return fDatabase->_OpenDatafile(parameters.Get());
    }
    // A data file made with its journal, holding the records given, then closed.
    void MakeJournaledData(const fs::path& inData, int inRecords)
    {
        VRefPtr<VDatabaseStartupParameters> parameters = Parameters(inData, true);
        parameters->SetUseJournalFile(VDatabaseStartupParameters::kJournalYes);
        ASSERT_EQ(fDatabase->_OpenDatafile(parameters.Get()), 0);
        AddRecords(inRecords);
        fDatabase->GetDBZqBase()->CloseDataFile();
    }
    // Records whose F holds the texts given.
    void AddRecords(std::initializer_list<const char*> inValues)
    {
        CDBZqBase* base = fDatabase->GetDBZqBase();
        VRefPtr<CDBZqContext> context(fDatabase->GetDBZqManager()->NewContext(nullptr, false), false);
        VRefPtr<CDBZqBaseContext> baseContext(context->NewBaseContext(base), false);
        VRefPtr<CDBZqTable> table(base->RetainTable(1), false);
        for (const char* value : inValues) {
            VError err = VE_OK;
            VRefPtr<CDBZqRecord> record(table->NewRecord(&err, baseContext.Get()), false);
            record->SetFieldValue(1, VString(value));
            ASSERT_EQ(record->Save(), VE_OK);
        }
    }
    void AddRecords(int inCount)
    {
        CDBZqBase* base = fDatabase->GetDBZqBase();
        VRefPtr<CDBZqContext> context(fDatabase->GetDBZqManager()->NewContext(nullptr, false), false);
        VRefPtr<CDBZqBaseContext> baseContext(context->NewBaseContext(base), false);
        VRefPtr<CDBZqTable> table(base->RetainTable(1), false);
        baseContext->StartTransaction();
        for (int i = 0; i < inCount; ++i) {
            VError err = VE_OK;
            VRefPtr<CDBZqRecord> record(table->NewRecord(&err, baseContext.Get()), false);
            record->SetFieldValue(1, VString(("row " + std::to_string(++fRows)).c_str()));
            ASSERT_EQ(record->Save(), VE_OK);
        }
        ASSERT_EQ(baseContext->CommitTransaction(), VE_OK);
    }
    sLONG8 CountRecords()
    {
        VRefPtr<CDBZqTable> table(fDatabase->GetDBZqBase()->RetainTable(1), false);
        return table->CountRecords(nullptr);
    }
    size_t Position(const std::string& inLine) const
    {
        return size_t(std::find(fTranscript.begin(), fTranscript.end(), inLine) - fTranscript.begin());
    }
    bool Logged(const std::string& inLine) const { return Position(inLine) < fTranscript.size(); }
    bool Mentioned(const std::string& inPart) const
    {
        return std::any_of(fTranscript.begin(), fTranscript.end(),
                           [&](const std::string& line) { return line.find(inPart) != std::string::npos; });
    }

    fs::path fFolder;
    NamingTexts fTexts;
    RestartRecorder fRestarts;
    VZqDatabase_application* fDatabase = nullptr;
    std::vector<std::string> fTranscript;
    int fRows = 0;
};

TEST_F(DataFileOpening, ANewDataFileGetsAJournalWhenAskedOrByTheDefaultPolicy)
{
    OpenStructure();
    struct Case {
        const char* name;
        sLONG useJournal;
        bool createStructure;
        bool journal;
    } cases[] = {
            {"Asked", VDatabaseStartupParameters::kJournalYes, false, true},
            {"Refused", VDatabaseStartupParameters::kJournalNo, true, false},
            {"Policy", VDatabaseStartupParameters::kJournalNotGiven, true, true},
            // The structure's journal flag went on with the first journal: it asks for one too.
            {"Flag", VDatabaseStartupParameters::kJournalNotGiven, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VRefPtr<VDatabaseStartupParameters> parameters = Parameters(fFolder / (std::string(c.name) + ".ZqD"), true);
        parameters->SetUseJournalFile(c.useJournal);
        parameters->SetCreateStructureFile(c.createStructure);
        EXPECT_EQ(fDatabase->_OpenDatafile(parameters.Get()), 0);
        EXPECT_TRUE(fs::exists(fFolder / (std::string(c.name) + ".ZqD")));
        EXPECT_EQ(fs::exists(fFolder / (std::string(c.name) + ".journal")), c.journal);
        ASSERT_NE(fDatabase->GetDataFile(), nullptr);
        VString name;
        fDatabase->GetDataFile()->GetName(name);
        EXPECT_EQ(name.ToUTF8(), std::string(c.name) + ".ZqD");
        EXPECT_TRUE(fDatabase->IsDataFileWritable());
        fDatabase->GetDBZqBase()->CloseDataFile();
    }
    EXPECT_TRUE(fRestarts.fRestarts.empty());
}

TEST_F(DataFileOpening, TheDefaultDataFileOpensReadOnlyWithoutAskingToWrite)
{
    OpenStructure();
    const fs::path defaultData = fFolder / "Default Data" / "Default.ZqD";
    fs::create_directories(defaultData.parent_path());
    ASSERT_EQ(fDatabase->_OpenDatafile(Parameters(defaultData, true).Get()), 0);
    fDatabase->GetDBZqBase()->CloseDataFile();
    fTranscript.clear();

    EXPECT_EQ(fDatabase->_OpenDatafile(Parameters(defaultData, false).Get()), 0);
    EXPECT_FALSE(fDatabase->IsDataFileWritable());   // the file is writable: no read-write attempt was made
    EXPECT_TRUE(fDatabase->GetDBZqBase()->HasDataFile());
    EXPECT_FALSE(Logged("dialog attention mess0: [400/18]"));
    // Another data file opens read-write.
    fDatabase->GetDBZqBase()->CloseDataFile();
    ASSERT_EQ(fDatabase->_OpenDatafile(Parameters(fFolder / "Other.ZqD", true).Get()), 0);
    fDatabase->GetDBZqBase()->CloseDataFile();
    EXPECT_EQ(fDatabase->_OpenDatafile(Parameters(fFolder / "Other.ZqD", false).Get()), 0);
    EXPECT_TRUE(fDatabase->IsDataFileWritable());
    // The structure remembers the data file it was opened with, but never its default one.
    VString stored;
    EXPECT_EQ(GetStructPathToData(fDatabase->GetDBZqBase(), stored), VE_OK);
    EXPECT_EQ(stored.ToUTF8(), VFilePath(VString((fFolder / "Other.ZqD").string()), FPS_POSIX).GetPath(FPS_SYSTEM).ToUTF8());
    fDatabase->GetDBZqBase()->CloseDataFile();
    EXPECT_EQ(fDatabase->_OpenDatafile(Parameters(defaultData, false).Get()), 0);
    EXPECT_EQ(GetStructPathToData(fDatabase->GetDBZqBase(), stored), VE_OK);
    EXPECT_EQ(stored.ToUTF8(), VFilePath(VString((fFolder / "Other.ZqD").string()), FPS_POSIX).GetPath(FPS_SYSTEM).ToUTF8());
}

TEST_F(DataFileOpening, AMissingJournalOpensAndForcesABackup)
{
    OpenStructure();
    MakeJournaledData(fFolder / "Base.ZqD", 2);
    ASSERT_TRUE(fs::remove(fFolder / "Base.journal"));
    EXPECT_FALSE(VBackupScheduler::GetForceBackup());

    EXPECT_EQ(fDatabase->_OpenDatafile(Parameters(fFolder / "Base.ZqD", false).Get()), 0);
    EXPECT_TRUE(VBackupScheduler::GetForceBackup());
    EXPECT_EQ(CountRecords(), 2);
    // The data file starts its next journal at the same place.
    VRefPtr<VValueBag> properties(fDatabase->GetDBZqBase()->RetainDataExtraProperties(), false);
    const VValueBag* journal = properties->GetUniqueElement(LogFileBagKey::journal_file);
    ASSERT_NE(journal, nullptr);
    VString next;
    journal->GetString(LogFileBagKey::next_filepath, next);
    EXPECT_EQ(next.ToUTF8(), (fFolder / "Base.journal").string());
    EXPECT_FALSE(Logged("dialog LogFileNotFound accepted"));
    EXPECT_TRUE(fRestarts.fRestarts.empty());
}

TEST_F(DataFileOpening, AJournalOfAnotherDataFileIsToldBeforeTheJournalDialog)
{
    OpenStructure();
    MakeJournaledData(fFolder / "Base.ZqD", 1);
    MakeJournaledData(fFolder / "Other.ZqD", 1);
    fs::copy_file(fFolder / "Other.journal", fFolder / "Base.journal", fs::copy_options::overwrite_existing);
    fTranscript.clear();

    // The user goes on without a journal (the dialog's default): the data file is kept and the
    // opening goes on, as the message says; nothing restarts.
    EXPECT_EQ(fDatabase->_OpenDatafile(Parameters(fFolder / "Base.ZqD", false).Get()), 0);
    const size_t foreign = Position("dialog attention mess0: [171/11]");
    const size_t dialog = Position("dialog LogFileNotFound answered bCancel");
    const size_t without = Position("dialog attention mess0: [WorkingWihtoutLogFile]");
    ASSERT_LT(foreign, fTranscript.size());
    ASSERT_LT(dialog, fTranscript.size());
    ASSERT_LT(without, fTranscript.size());
    EXPECT_LT(foreign, dialog);
    EXPECT_LT(dialog, without);
    ASSERT_NE(fDatabase->GetDataFile(), nullptr);
    VString name;
    fDatabase->GetDataFile()->GetName(name);
    EXPECT_EQ(name.ToUTF8(), "Base.ZqD");
    EXPECT_EQ(CountRecords(), 1);
    EXPECT_TRUE(fRestarts.fRestarts.empty());
    VRefPtr<VFile> inUse(fDatabase->GetDBZqBase()->RetainJournalFile(), false);
    EXPECT_FALSE(inUse);

    // Choosing its own journal in the dialog opens it.
    fDatabase->GetDBZqBase()->CloseDataFile();
    fs::copy_file(fFolder / "Other.journal", fFolder / "Base.journal", fs::copy_options::overwrite_existing);
    fTranscript.clear();
    VZqDialog::QueueHeadlessAnswer(VString("bOK"));
    VZqDialog::QueueHeadlessAnswer(VString("bCreate"));
    VFileDialog::PushAnswer(VString((fFolder / "Fresh").string()));
    EXPECT_EQ(fDatabase->_OpenDatafile(Parameters(fFolder / "Base.ZqD", false).Get()), 0);
    EXPECT_TRUE(Logged("dialog LogFileNotFound accepted"));
    // The user was asked whether to back up now.
    EXPECT_TRUE(std::any_of(fTranscript.begin(), fTranscript.end(),
                            [](const std::string& inLine) { return inLine.rfind("dialog daccord", 0) == 0; }));
    VRefPtr<VValueBag> properties(fDatabase->GetDBZqBase()->RetainDataExtraProperties(), false);
    VString next;
    properties->GetUniqueElement(LogFileBagKey::journal_file)->GetString(LogFileBagKey::next_filepath, next);
    EXPECT_EQ(next.ToUTF8(), (fFolder / "Fresh.journal").string());
}

TEST_F(DataFileOpening, AJournalAheadOfItsDataIsIntegrated)
{
    OpenStructure();
    MakeJournaledData(fFolder / "Base.ZqD", 1);
    // The data file as it was, while its journal goes on.
    fs::copy_file(fFolder / "Base.ZqD", fFolder / "Copy.ZqD");
    VRefPtr<VDatabaseStartupParameters> parameters = Parameters(fFolder / "Base.ZqD", false);
    ASSERT_EQ(fDatabase->_OpenDatafile(parameters.Get()), 0);
    AddRecords(3);
    fDatabase->GetDBZqBase()->CloseDataFile();
    fs::copy_file(fFolder / "Copy.ZqD", fFolder / "Base.ZqD", fs::copy_options::overwrite_existing);
    for (const char* side : {"-wal", "-shm"})
        fs::remove(fFolder / (std::string("Base.ZqD") + side));

    // Without settings the integration is automatic.
    EXPECT_EQ(fDatabase->_OpenDatafile(parameters.Get()), 0);
    EXPECT_EQ(CountRecords(), 4);
    VRefPtr<VFile> inUse(fDatabase->GetDBZqBase()->RetainJournalFile(), false);
    ASSERT_TRUE(inUse);
    EXPECT_EQ(inUse->GetPath().GetPosixUTF8(), (fFolder / "Base.journal").string());
    VTime restored;
    VRestoreInfo::GetLastRestore().GetTime(restored);
    EXPECT_NE(restored.GetMilliseconds(), 0);
}

TEST_F(DataFileOpening, AJournalNotIntegratedIsSetAsideUnderItsDate)
{
    OpenStructure();
    MakeJournaledData(fFolder / "data.ZqD", 1);
    fs::create_directories(fFolder / "Preferences" / "Backup");
    std::ofstream(fFolder / "Preferences" / "Backup" / "Backup.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PreferencesZq><Backup><Settings><Advanced>"
               "<AutomaticLogIntegration>False</AutomaticLogIntegration></Advanced></Settings></Backup></PreferencesZq>";
    SetBackupClock([] { return LocalTime(2015, 3, 7, 9, 5, 2); });
    ASSERT_EQ(fDatabase->_OpenDatafile(Parameters(fFolder / "data.ZqD", false).Get()), 0);
    VRefPtr<VFile> journal(new VFile(VString((fFolder / "data.journal").string()), FPS_POSIX), false);

    VZqDialog::QueueHeadlessAnswer(VString("br_NewLog"));
    VZqDialog::QueueHeadlessAnswer(VString("b_OK"));
    EXPECT_EQ(fDatabase->_IntegrateJournalFile(fDatabase->GetDataFile(), journal.Get()), VE_OK);
    EXPECT_TRUE(fs::exists(fFolder / "data 2015-03-07 09h05m02s.journal"));
    // A new journal is in use at the old place, and the structure no longer asks for one.
    EXPECT_TRUE(fs::exists(fFolder / "data.journal"));
    EXPECT_FALSE(GetStructureJournalFlag(fDatabase->GetDBZqBase()));

    // The dialog cancelled: nothing is set aside, the error is told.
    fTranscript.clear();
    VZqDialog::QueueHeadlessAnswer(VString("b_Cancel"));
    EXPECT_NE(fDatabase->_IntegrateJournalFile(fDatabase->GetDataFile(), journal.Get()), VE_OK);
    EXPECT_TRUE(Logged("dialog attention mess0: [ErrorDuringIntegration]"));
}

TEST_F(DataFileOpening, ADamagedDataFileWithoutBackupNorJournalRestartsInMaintenance)
{
    OpenStructure();
    ASSERT_EQ(fDatabase->_OpenDatafile(Parameters(fFolder / "Base.ZqD", true).Get()), 0);
    fDatabase->GetDBZqBase()->CloseDataFile();
    fTranscript.clear();
    VRefPtr<VDatabaseStartupParameters> parameters = Parameters(fFolder / "Base.ZqD", false);
    parameters->SetDataOpeningMode(4);
    EXPECT_EQ(fDatabase->_OpenDatafile(parameters.Get()), 5);
    EXPECT_TRUE(Logged("dialog attention mess0: [LaunchingInMSCMode]"));
    ASSERT_EQ(fRestarts.fRestarts.size(), 1u);
    EXPECT_TRUE(fRestarts.fRestarts[0]->GetOpenTools());
    // The damaged file is left as it was.
    EXPECT_TRUE(fs::exists(fFolder / "Base.ZqD"));
    ASSERT_NE(GetBackupJournal(), nullptr);
    std::ifstream in(VFilePath(GetBackupJournal()->GetPath()).GetPosixUTF8());
    std::stringstream journal;
    journal << in.rdbuf();
    EXPECT_NE(journal.str().find("Result: backup not available"), std::string::npos);
}

TEST_F(DataFileOpening, ADamagedDataFileIsRebuiltFromAJournalThatHoldsItAll)
{
    OpenStructure();
    MakeJournaledData(fFolder / "Base.ZqD", 3);
    SetBackupClock([] { return LocalTime(2015, 3, 7, 9, 5, 2); });
    VRefPtr<VDatabaseStartupParameters> parameters = Parameters(fFolder / "Base.ZqD", false);
    parameters->SetDataOpeningMode(4);
    EXPECT_EQ(fDatabase->_OpenDatafile(parameters.Get()), 0);
    EXPECT_EQ(CountRecords(), 3);
    // The damaged file is kept under its date; the journal goes on with the new one.
    EXPECT_TRUE(fs::exists(fFolder / "Base 2015-03-07 09h05m02.ZqD"));
    VRefPtr<VFile> inUse(fDatabase->GetDBZqBase()->RetainJournalFile(), false);
    ASSERT_TRUE(inUse);
    EXPECT_EQ(inUse->GetPath().GetPosixUTF8(), (fFolder / "Base.journal").string());
    AddRecords(1);
    EXPECT_EQ(CountRecords(), 4);
    EXPECT_TRUE(fRestarts.fRestarts.empty());
}

TEST_F(DataFileOpening, ADataFileThatCannotOpenRestartsToChooseAgain)
{
    OpenStructure();
    std::ofstream(fFolder / "Broken.ZqD") << "not a data file";
    EXPECT_EQ(fDatabase->_OpenDatafile(Parameters(fFolder / "Broken.ZqD", false).Get()), 6);
    ASSERT_EQ(fRestarts.fRestarts.size(), 1u);
    EXPECT_EQ(fRestarts.fRestarts[0]->GetDataOpeningMode(), 4);
    // No data file at all: cancelled, and nothing restarts.
    EXPECT_EQ(fDatabase->_OpenDatafile(Parameters(fFolder / "Missing.ZqD", false).Get()), -128);
    EXPECT_EQ(fRestarts.fRestarts.size(), 1u);
}

// --- Primary keys: valid keys open silently; a journal over a table without a key stops the
// opening; other issues are put to the user, who may go on or not.

TEST_F(DataFileOpening, ValidKeysOrNoJournalToFeedOpenSilently)
{
    struct Case {
        const char* name;
        const char* key;
        sLONG useJournal;
    } cases[] = {
            {"a key, with a journal", kKeyed, VDatabaseStartupParameters::kJournalYes},
            {"a key, without journal", kKeyed, VDatabaseStartupParameters::kJournalNo},
            {"no key, without journal", "", VDatabaseStartupParameters::kJournalNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenStructure(c.key);
        fTranscript.clear();
        EXPECT_EQ(OpenData("Data.ZqD", true, c.useJournal), 0);
        EXPECT_TRUE(fDatabase->GetDBZqBase()->HasDataFile());
        EXPECT_FALSE(Mentioned("PrimaryKey"));
        fDatabase->Release();
        fDatabase = nullptr;
        fs::remove_all(fFolder / "Base.ZqS");
        fs::remove_all(fFolder / "Base.zqd");
        fs::remove_all(fFolder / "Data.ZqD");
        fs::remove_all(fFolder / "Data.journal");
    }
}

TEST_F(DataFileOpening, AJournalOverATableWithoutKeyStopsTheOpening)
{
    OpenStructure("");
    fTranscript.clear();
    EXPECT_EQ(OpenData("Data.ZqD", true, VDatabaseStartupParameters::kJournalYes), -128);
    EXPECT_TRUE(Mentioned("[PrimaryKeyErrorsFoundAndQuitMsg]"));
    EXPECT_FALSE(Mentioned("[PotentialPrimaryKeyIssuesFound]"));
    EXPECT_TRUE(fRestarts.fRestarts.empty()) << "the user is told the application quits: nothing starts again";
}

TEST_F(DataFileOpening, OtherIssuesAreLeftToTheUser)
{
    // A key on a field the table does not have, without journal: the user may go on or close.
    OpenStructure(kKeyOnAMissingField);
    fTranscript.clear();
    VZqDialog::QueueHeadlessAnswer(VString("bCancel"));
    EXPECT_EQ(OpenData("Data.ZqD", true, VDatabaseStartupParameters::kJournalNo), -128);
    EXPECT_TRUE(Mentioned("[PotentialPrimaryKeyIssuesFound]"));
    EXPECT_FALSE(Mentioned("[PrimaryKeyErrorsFoundAndQuitMsg]"));
    fDatabase->GetDBZqBase()->CloseDataFile();

    fTranscript.clear();
    VZqDialog::QueueHeadlessAnswer(VString("bOK"));
    EXPECT_EQ(OpenData("Data.ZqD", false, VDatabaseStartupParameters::kJournalNo), 0);
    EXPECT_TRUE(Mentioned("[PotentialPrimaryKeyIssuesFound]"));
    EXPECT_TRUE(fDatabase->GetDBZqBase()->HasDataFile());
}

TEST_F(DataFileOpening, EqualKeysInAJournaledDataFileAreAskedAboutOnReopening)
{
    OpenStructure(kKeyed);
    fTranscript.clear();
    ASSERT_EQ(OpenData("Data.ZqD", true, VDatabaseStartupParameters::kJournalYes), 0);
    AddRecords({"same", "same"});
    fDatabase->GetDBZqBase()->CloseDataFile();
    EXPECT_FALSE(Mentioned("PrimaryKey"));

    // The key is valid but its values are not: not a reason to quit, a question.
    VZqDialog::QueueHeadlessAnswer(VString("bOK"));
    EXPECT_EQ(OpenData("Data.ZqD", false, VDatabaseStartupParameters::kJournalNotGiven), 0);
    EXPECT_TRUE(Mentioned("[PotentialPrimaryKeyIssuesFound]"));
    EXPECT_FALSE(Mentioned("[PrimaryKeyErrorsFoundAndQuitMsg]"));
}

}  // namespace
