// The opening attempt on real files: the dialog of the Option key held at start, the versions of
// the data file against the engine's, and the relaunch on empty parameters.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/tests/TestStructure.h"
#include "app/database/tests/NamingTexts.h"
#include "app/database/tests/RestartRecorder.h"
#include "app/dialogs/tests/DialogFormsFixture.h"
#include "app/dialogs/tests/HeadlessDialogRun.h"
#include "app/startup/ZqEnginedClient.h"
#include "app/startup/ZqOpeningAttempt.h"
#include "app/startup/ZqStartupSearch.h"
#include "language/text/LegacyInterface.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

class QuitRecorder : public IZqOpeningAttemptHost {
public:
    void QuitAsynchronously() override { ++fQuits; }
    void TellDatabaseFailedToOpen(VErrorBase*) override { ++fFailures; }
    int fQuits = 0;
    int fFailures = 0;
};

class OpeningAttempt : public testing::Test, protected TestStructure, protected HeadlessDialogRun {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateStructure("zq_opening_attempt_"));
        ::setenv("XDG_CONFIG_HOME", (fFolder / "home").string().c_str(), 1);
        StartHeadlessRun();
        SetZqStringLocalizer(&fTexts);
        SetZqOpeningAttemptHost(&fHost);
        VFileDialog::ClearAnswers();
        application.store(0);   // no database open before the attempt
    }
    void TearDown() override
    {
        qov::VWindowMgr::SetModifiers(qov::KM_NONE);
        SetZqOpeningAttemptHost(nullptr);
        SetZqStringLocalizer(nullptr);
        VZqDatabase_application::SetApplicationDatabase(nullptr);
        StopHeadlessRun();
        ::unsetenv("XDG_CONFIG_HOME");
        DisposeStructure();
    }
    VRefPtr<VDatabaseStartupParameters> Parameters(bool inCreateData)
    {
        VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
        parameters->SetStructurePath(VString((fFolder / "Base.zqs").string()));
        parameters->SetDataPath(VString((fFolder / "Base.zqd").string()));
        parameters->SetDataFileOpeningMode(inCreateData ? VDatabaseStartupParameters::kDataCreate
                                                        : VDatabaseStartupParameters::kDataOpenExisting);
        return parameters;
    }
    bool Shown(const std::string& inPrefix) const
    {
        return std::any_of(fTranscript.begin(), fTranscript.end(),
                           [&](const std::string& inLine) { return inLine.rfind(inPrefix, 0) == 0; });
    }
    void SetDataMajorVersion(int inMajor, const char* inFile = "Base.zqd")
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open((fFolder / inFile).string().c_str(), &db));
        const std::string sql = "UPDATE zq_meta SET value = " + std::to_string(inMajor) + " WHERE key = 'version'";
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr));
        sqlite3_close(db);
    }

    DialogForms fForms;
    NamingTexts fTexts;
    QuitRecorder fHost;
};

TEST_F(OpeningAttempt, OptionKeyWithAStructureToCreateOpensNothingAndAsksNothing)
{
    CloseStructureAccess();
    VWindowMgr::SetModifiers(KM_OPTION);
    VRefPtr<VDatabaseStartupParameters> parameters = Parameters(true);
    parameters->SetCreateStructureFile(true);
    bool quit = false;
    StErrorContextInstaller errors(false);
    EXPECT_EQ(TryOpenFile(parameters.Get(), &quit), nullptr);
    EXPECT_FALSE(quit);
    EXPECT_FALSE(Shown("dialog OpenWithAltKey"));
    EXPECT_FALSE(fs::exists(fFolder / "Base.zqd"));
    EXPECT_EQ(fHost.fFailures, 1);
}

TEST_F(OpeningAttempt, OptionKeyDialogQuitsWhenCancelledOrWhenNoDataFileIsChosen)
{
    CloseStructureAccess();
    VWindowMgr::SetModifiers(KM_OPTION);
    StErrorContextInstaller errors(false);
    // Its cancel button: the application quits without a word.
    Answer({"oCancel"});
    bool quit = false;
    EXPECT_EQ(TryOpenFile(Parameters(true).Get(), &quit), nullptr);
    EXPECT_TRUE(Shown("dialog OpenWithAltKey"));
    EXPECT_TRUE(quit);
    EXPECT_EQ(fHost.fQuits, 1);
    EXPECT_FALSE(Shown("dialog NoIconQuickAlert"));
    // Another data file, but the file dialog is cancelled: the user is told, then it quits.
    fTranscript.clear();
    Answer({"rSelectOther", "bOK"});
    quit = false;
    EXPECT_EQ(TryOpenFile(Parameters(true).Get(), &quit), nullptr);
    EXPECT_TRUE(quit);
    EXPECT_EQ(fHost.fQuits, 2);
    EXPECT_TRUE(Shown("dialog NoIconQuickAlert"));
    // Open as asked: the database opens.
    fTranscript.clear();
    Answer({"rContinue", "bOK"});
    quit = false;
    VZqDatabase_application* database = TryOpenFile(Parameters(true).Get(), &quit);
    ASSERT_NE(database, nullptr);
    EXPECT_FALSE(quit);
    database->Release();
}

TEST_F(OpeningAttempt, ADataFileOneVersionAheadOpensWhenTheStructureAllowsItTwoAheadNever)
{
    {
        VRefPtr<VValueBag> properties(fBase->RetainExtraProperties(), false);
        VRefPtr<VValueBag> copy(properties ? properties->Clone() : new VValueBag, false);
        DBZqBagKeys::open_data_one_version_more_recent_mode.Set(copy.Get(), 1);
        ASSERT_EQ(fBase->SetExtraProperties(copy.Get()), VE_OK);
    }
    CloseStructureAccess();
    uLONG major = 0, minor = 0;
    {
        VRefPtr<CDBZqManager> engine(CDBZqManager::RetainManager(nullptr), false);
        engine->GetVersion(major, minor);
    }
    bool quit = false;
    StErrorContextInstaller errors(false);
    VZqDatabase_application* database = TryOpenFile(Parameters(true).Get(), &quit);
    ASSERT_NE(database, nullptr);
    database->Release();
    VZqDatabase_application::SetApplicationDatabase(nullptr);

    SetDataMajorVersion(int(major) + 1);
    VRefPtr<VDatabaseStartupParameters> parameters = Parameters(false);
    database = TryOpenFile(parameters.Get(), &quit);
    ASSERT_NE(database, nullptr);
    EXPECT_TRUE(parameters->GetAllowNewerData());
    EXPECT_FALSE(Shown("dialog attention mess0: [400/21]"));
    database->Release();
    VZqDatabase_application::SetApplicationDatabase(nullptr);

    SetDataMajorVersion(int(major) + 2);
    EXPECT_EQ(TryOpenFile(Parameters(false).Get(), &quit), nullptr);
    EXPECT_TRUE(Shown("dialog attention mess0: [400/21]"));
    // A structure of a newer version does not open either.
    SetDataMajorVersion(int(major), "Base.zqd");
    SetDataMajorVersion(int(major) + 1, "Base.zqs");
    EXPECT_EQ(TryOpenFile(Parameters(false).Get(), &quit), nullptr);
    EXPECT_TRUE(Shown("dialog attention mess0: [400/12]"));
}

TEST_F(OpeningAttempt, OptionKeyDialogOpensANewDataFileOrRestartsInTheMaintenanceCenter)
{
    CloseStructureAccess();
    RestartRecorder application;
    VZqControllerTask::SetHost(&application);
    VWindowMgr::SetModifiers(KM_OPTION);
    StErrorContextInstaller errors(false);
    bool quit = false;
    // A new data file, named in the file dialog.
    Answer({"rCreateNew", "bOK"});
    VFileDialog::PushAnswer(VString((fFolder / "Fresh.zqd").string()));
    VRefPtr<VDatabaseStartupParameters> parameters = Parameters(true);
    VZqDatabase_application* database = TryOpenFile(parameters.Get(), &quit);
    ASSERT_NE(database, nullptr);
    EXPECT_TRUE(fs::exists(fFolder / "Fresh.zqd"));
    EXPECT_FALSE(fs::exists(fFolder / "Base.zqd"));
    database->Release();
    VZqDatabase_application::SetApplicationDatabase(nullptr);
    // The maintenance center: nothing opens, the application restarts for its tools.
    Answer({"rMSC", "bOK"});
    parameters = Parameters(true);
    EXPECT_EQ(TryOpenFile(parameters.Get(), &quit), nullptr);
    ASSERT_EQ(application.fRestarts.size(), 1u);
    EXPECT_TRUE(application.fRestarts[0]->GetOpenTools());
    VZqControllerTask::SetHost(nullptr);
}

TEST_F(OpeningAttempt, ALegacyStructureIsNotOpenedWithoutItsConversion)
{
    CloseStructureAccess();
    VRefPtr<VDatabaseStartupParameters> parameters = Parameters(true);
    parameters->SetStructureStamp(-1);
    bool quit = false;
    EXPECT_EQ(TryOpenFile(parameters.Get(), &quit), nullptr);
    EXPECT_FALSE(quit);
    EXPECT_EQ(fHost.fFailures, 1);
    EXPECT_FALSE(fs::exists(fFolder / "Base.zqd"));
}

TEST_F(OpeningAttempt, RelaunchOnEmptyParametersDoesNotRestart)
{
    EXPECT_FALSE(SelectDatabaseAndDataFileAndRelaunch(1));
    VRefPtr<VDatabaseStartupParameters> parameters = Parameters(true);
    parameters->SetCreateStructureFile(true);
    EXPECT_FALSE(SelectDatabaseAndDataFile(parameters.Get(), 1, false));
    EXPECT_TRUE(parameters->GetStructurePath().IsEmpty());
    EXPECT_TRUE(parameters->GetDataPath().IsEmpty());
    EXPECT_FALSE(parameters->GetCreateStructureFile());
}

}  // namespace

// A read-only built client whose server does not answer: told and quits, or, where the build
// allows it, picks another server until it quits; the startup mode that asks for the server goes
// straight to the connection dialog. Other applications open nothing here.
TEST_F(OpeningAttempt, AReadOnlyBuiltClientThatCannotReachItsServer)
{
    struct Case {
        const char* what;
        bool readOnly;
        bool selectionAllowed;
        qov::sLONG startupMode;
        std::vector<const char*> answers;   // of the confirmations
        int dialogs;                        // connection dialogs shown
        const char* tried;                  // the servers the opening tried, in order
        bool quit;
        const char* told;                   // the alert or the question shown first, empty for none
    };
    const Case cases[] = {
            {"no selection", true, false, 0, {}, 0, "Sales ", true, "ClientConnectionToServerFailed"},
            {"selection, then quit", true, true, 0, {"bOK", "bCancel"}, 1, "Sales Other ", true,
             "ClientConnectionToServerFailedUserPicksAlternateServer"},
            {"asked at start", true, true, 3, {}, 2, "Other ", true, ""},
            {"not read-only", false, true, 0, {}, 0, "", false, ""},
    };
    for (const Case& c : cases) {
        VZqStartupSources sources;
        sources.fBuiltClient = true;
        sources.fReadOnly = c.readOnly;
        sources.fServerSelectionAllowed = c.selectionAllowed;
        sources.fStartupMode = c.startupMode;
        sources.fPublishName = VString("Sales");
        SetStartupSources(sources);
        int dialogs = 0;
        // The dialog gives another server once, then is cancelled; no server answers.
        SetServerConnectionDialog([&](bool, VString& ioName, VString& ioAddress, bool&) {
            ioName = VString("Other");
            ioAddress = VString("127.0.0.1:19813");
            return ++dialogs < 2;
        });
        std::string tried;
        VZqDatabase_application::SetServerConnector(
                [&](VDatabaseStartupParameters& inParameters, bool, VRefPtr<qov::VValueBag>&) -> int16_t {
                    tried += inParameters.GetServerName().ToUTF8() + " ";
                    return -1;
                });
        fTranscript.clear();
        for (const char* answer : c.answers)
            Answer({answer});
        VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
        parameters->SetServerToConnect(VString("Sales"), VString("127.0.0.1:19900"), nullptr);
        bool quit = false;
        VZqDatabase_application* database = TryInitMergedClientDbApp(parameters.Get(), &quit);
        EXPECT_EQ(database, nullptr) << c.what;
        EXPECT_EQ(quit, c.quit) << c.what;
        EXPECT_EQ(dialogs, c.dialogs) << c.what;
        EXPECT_EQ(tried, c.tried) << c.what;
        // The first message shown names its text.
        std::string first;
        for (const std::string& line : fTranscript)
            if (first.empty() && line.find(" mess0: ") != std::string::npos)
                first = line.substr(line.find(" mess0: ") + 8);
        EXPECT_EQ(first, *c.told != 0 ? ":xliff:" + std::string(c.told) : std::string()) << c.what;
        VZqDialog::ClearHeadlessAnswers();
    }
    VZqDatabase_application::SetServerConnector(nullptr);
    SetServerConnectionDialog(nullptr);
    SetStartupSources(VZqStartupSources());
}
