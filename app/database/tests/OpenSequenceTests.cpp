// The open sequence on real engine files: what an opened database holds, what a failed opening
// leaves and reports, read-only structures, the maintenance tools' opening, the resource chain,
// and the connection of a server's database.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/VZqDatabase_dialzq.h"
#include "app/database/VZqDatabaseMethods.h"
#include "app/database/ZqLogin.h"
#include "app/database/ZqParameters.h"
#include "app/database/ZqStructureFiles.h"
#include "app/database/tests/NamingTexts.h"
#include "app/database/tests/TestStructure.h"
#include "app/files/ZqProgramVersion.h"
#include "maintenance/ZqStructureConversion.h"
#include "app/dialogs/tests/DialogFormsFixture.h"
#include "app/dialogs/tests/HeadlessDialogRun.h"
#include "app/prefs/keys/SettingsDatabaseMiscKeys.h"
#include "app/prefs/keys/SettingsDevelopperKeys.h"
#include "app/prefs/keys/SettingsGeneralKeys.h"
#include "app/prefs/keys/SettingsServerKeys.h"
#include "app/prefs/keys/SettingsUserKeys.h"
#include "app/prefs/settings/VDBSettingsDelegate.h"
#include "app/tasks/IZqLoginToken.h"
#include "app/tasks/VZqTask.h"
#include "app/processes/VZqScheduler.h"
#include "dbbinding/security/VSecurityManager.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "language/interpreter/ZqErrors.h"
#include "network/ZqNetworkLayer.h"
#include "language/values/LanguageValue.h"
#include "language/values/NumberFormat.h"
#include "forms/context/VFormList_resource.h"
#include "forms/filters/VFilterManager.h"
#include "maintenance/GenericDataTools.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/carbon/ResourceFiles.h"
#include "platform/fenestra/VAlert.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/values/VTime.h"
#include "platform/markon/prefs/VPreferences.h"
#include "platform/pictor/VFont.h"
#include "resources/localization/VResourceChain.h"
#include "resources/resman/VResListeners.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "trees/VTreeMenu.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

// An opening whose settings step fails, optionally after the user cancelled.
class SettingsFailDatabase : public VZqDatabase_application {
public:
    SettingsFailDatabase(VDatabaseStartupParameters* inParameters, int16_t inError)
        : VZqDatabase_application(inParameters, false, false), fError(inError)
    {
    }
    static VZqDatabase_application* Open(VDatabaseStartupParameters* inParameters, int16_t inError)
    {
        return _RunOpen(new SettingsFailDatabase(inParameters, inError), false);
    }
    bool _Init_Settings() override
    {
        ++fSettingsCalls;
        erreure.store(fError);
        return false;
    }
    static inline int fSettingsCalls = 0;

private:
    int16_t fError;
};

// A process of its own that holds the structure open for writing until stopped.
class OtherWriter {
public:
    explicit OtherWriter(const VFile& inStructure)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        fChild = ::fork();
        if (fChild == 0) {
            ::close(ready[0]);
            CDBZqManager* engine = CDBZqManager::RetainManager(nullptr);
            const char answer = engine != nullptr && engine->OpenBase(inStructure, 0, true, nullptr) != nullptr ? 'w' : 'n';
            (void)!::write(ready[1], &answer, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 0;
        fWriting = fChild > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'w';
        ::close(ready[0]);
    }
    ~OtherWriter() { Stop(); }
    bool IsWriting() const { return fWriting; }
    void Stop()
    {
        if (fChild > 0) {
            ::kill(fChild, SIGKILL);
            ::waitpid(fChild, nullptr, 0);
            fChild = -1;
        }
    }

private:
    pid_t fChild = -1;
    bool fWriting = false;
};

class OpenSequence : public testing::Test, protected TestStructure, protected HeadlessDialogRun {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateStructure("zq_open_sequence_"));
        fHome = fFolder / "home";
        fs::create_directories(fHome);
        ::setenv("XDG_CONFIG_HOME", fHome.string().c_str(), 1);
        StartHeadlessRun();
        application.store(0);
        erreure.store(0);
    }
    void TearDown() override
    {
        if (fDatabase != nullptr)
            fDatabase->Release();
        VZqDatabase_application::SetApplicationDatabase(nullptr);
        VZqDatabase_application::SetChoiceListsMaker(nullptr);
        VZqDatabase_application::SetRestartPendingQuery(nullptr);
        StopHeadlessRun();
        ::unsetenv("XDG_CONFIG_HOME");
        DisposeStructure();
    }
    VRefPtr<VDatabaseStartupParameters> Parameters(bool withData = true)
    {
        VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        parameters->SetStructurePath(VString((fFolder / "Base.zqs").string()));
        if (withData) {
            // Made by the first opening, opened by the next ones.
            parameters->SetDataPath(VString((fFolder / "Base.zqd").string()));
            parameters->SetDataFileOpeningMode(fs::exists(fFolder / "Base.zqd") ? VDatabaseStartupParameters::kDataOpenExisting
                                                                                 : VDatabaseStartupParameters::kDataCreate);
        }
        return parameters;
    }

    // The parameters record the structure holds, the test's access opened for writing when it
    // was let go; null when it cannot be had.
    Handle WritableParamRecord()
    {
        if (fContainer == nullptr && !ReopenStructureAccess(true))
            return nullptr;
        sWORD err = 0;
        return fContainer->GetRes(ZqParam::kType, 0, &err);
    }

    // The structure's named entry filters, as the design environment stores them.
    void StoreFilters(std::initializer_list<std::pair<const char*, const char*>> inFilters)
    {
        VRefPtr<VValueBag> stored(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        for (const auto& [name, value] : inFilters) {
            VRefPtr<VValueBag> element(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
            element->SetString("name", VString(name));
            element->SetString("value", VString(value));
            stored->AddElement("filters", element.Get());
        }
        VPtrStream stream;
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        ASSERT_EQ(stored->WriteToStream(&stream), VE_OK);
        stream.CloseWriting();
        ASSERT_EQ(fContainer->AddResData(stream.GetDataPtr(), sLONG(stream.GetDataSize()), FourCC("STZq"), 0, nullptr,
                                         nullptr, true), 0);
    }

    fs::path fHome;
    DialogForms fForms;
    VZqDatabase_application* fDatabase = nullptr;
};

}  // namespace

TEST(OpenFlags, StructureFlagsFollowConversionModeToolsAndCatalogs)
{
    struct Case {
        const char* file;
        sLONG conversionMode;
        bool forTools;
        sLONG flags;
    };
    const Case cases[] = {
            {"/x/Base.zqs", 0, false, 2},
            {"/x/Base.zqs", 2, false, 0x22},
            {"/x/Base.zqs", 2, true, 2},
            {"/x/Base.ZqCatalog", 0, false, 0x182},
            {"/x/Base.ZqCatalog", 2, false, 0x1A2},
    };
    for (const Case& c : cases) {
        VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        parameters->SetStructureConversionMode(c.conversionMode);
        VRefPtr<VFile> file(new VFile(VString(c.file), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
        EXPECT_EQ(GetStructureOpenFlags(parameters.Get(), *file, c.forTools), c.flags) << c.file << " " << c.conversionMode;
    }
}

TEST_F(OpenSequence, OpensStructureAndDataFileAsTheApplicationDatabase)
{
    SetNewBasePrefs(fContainer);
    CloseStructureAccess();
    StErrorContextInstaller errors(true);
    ASSERT_EQ(SetServerPortNumber(20002), 0);
    NC_SetTimeOut(5);
    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    EXPECT_EQ(fDatabase->GetOpenStatus(), VZqDatabase_application::kOpenStatus_Open);
    // The network layer serves on the port of the database's settings, with their time-out.
    EXPECT_EQ(GetServerPortNumber(), fDatabase->GetSettings()->GetValue(SettingsServer::publication_port));
    EXPECT_EQ(NC_GetTimeOutMilliseconds(), 60 * 1000 * fDatabase->GetSettings()->GetValue(SettingsServer::connections_timeout));
    EXPECT_EQ(application.load(), 1);
    EXPECT_EQ(VZqDatabase::GetApplicationDatabase(), fDatabase);
    EXPECT_TRUE(fDatabase->IsStructureWritable());
    EXPECT_FALSE(fDatabase->GetOpenedForTools());
    ASSERT_NE(fDatabase->GetParam(), nullptr);
    EXPECT_TRUE(ZqParam::IsSound(fDatabase->GetParam()));
    ASSERT_NE(fDatabase->GetDataFile(), nullptr);
    EXPECT_TRUE(fs::exists(fFolder / "Base.zqd"));
    EXPECT_NE(fDatabase->GetSettings(), nullptr);
    EXPECT_NE(fDatabase->GetLanguageRoot(), nullptr);
    EXPECT_NE(fDatabase->GetResourceChain(), nullptr);
    EXPECT_FALSE(fDatabase->SharesDialZqResources());
    EXPECT_FALSE(fDatabase->IsCompiledMode());
    EXPECT_NE(fDatabase->GetOpeningTime().GetMilliseconds(), 0);
    EXPECT_TRUE(errors.GetContext()->GetErrors().empty());
}

TEST_F(OpenSequence, TheProgramsDialogsHandOutTheResourcesOfTheOpenDatabaseOnly)
{
    SetNewBasePrefs(fContainer);
    CloseStructureAccess();
    VRefPtr<VResourceChain> chain(new VResourceChain, VRefPtr<VResourceChain>::AdoptTag{});
    VRefPtr<VZqDatabase_dialzq> dialogs(VZqDatabase_dialzq::OpenForZq(chain.Get()),
                                        VRefPtr<VZqDatabase_dialzq>::AdoptTag{});
    ASSERT_TRUE(dialogs);
    VZqDatabase_dialzq::Set(dialogs.Get());
    EXPECT_EQ(dialogs->GetResourceManager(), nullptr);   // no database open
    EXPECT_EQ(dialogs->GetHostDatabase_application(), nullptr);
    StErrorContextInstaller errors(true);
    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    EXPECT_EQ(dialogs->GetHostDatabase_application(), fDatabase);
    EXPECT_EQ(dialogs->GetResourceManager(), fDatabase->GetMethods()->GetResourceManager());
    // Forms and users of the dialogs stay theirs: the structure's are not the dialogs'.
    EXPECT_EQ(dialogs->GetStructureResources(), nullptr);
    // Another instance (a plug-in's) answers none.
    VZqDatabase_dialzq plugIn(static_cast<CPseudoResContainer*>(nullptr), VString("Charts"));
    EXPECT_EQ(plugIn.GetResourceManager(), nullptr);
    VZqDatabase_dialzq::Set(nullptr);
    EXPECT_EQ(dialogs->GetResourceManager(), nullptr);
}

TEST_F(OpenSequence, UsersAndGroupsOfANewStructureGiveTheDesignRightsAndAreSavedAtClosing)
{
    SetNewBasePrefs(fContainer);
    for (sLONG id = 0; id <= 3; ++id)
        EXPECT_TRUE(fContainer->FindID(VSecurityManager::kResourceType, id)) << id;
    sLONG designers = 0;
    {
        // Write access only for a group the Designer is not in yet.
        VRefPtr<VSecurityManager> security(new VSecurityManager(fContainer), VRefPtr<VSecurityManager>::AdoptTag{});
        ASSERT_TRUE(security->BaseOpened());
        designers = security->CreateGroup(kSecurityStructure, VString("Designers"));
        security->SetGranterGroup(12000, designers);
        ASSERT_TRUE(security->Validate());
    }
    CloseStructureAccess();

    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    VSecurityManager* security = fDatabase->GetSecurityManager();
    ASSERT_NE(security, nullptr);
    EXPECT_TRUE(security->IsFreeAccess());
    EXPECT_FALSE(fDatabase->HasWriteRights());
    EXPECT_TRUE(fDatabase->HasViewRights());
    ASSERT_TRUE(security->AddGroupMember(designers, VSecurityManager::kDesignerID));
    EXPECT_TRUE(fDatabase->HasWriteRights());
    // Once the Designer has a password, a process that did not log in is nobody.
    ASSERT_TRUE(security->SetUserPassword(VSecurityManager::kDesignerID, VString("pw")));
    security->Logout();
    EXPECT_FALSE(fDatabase->HasWriteRights());
    // One editor of users and groups at a time; a holder asking again gets its lock back.
    IRefCountable* lock = security->Lock(0, nullptr, nullptr);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(security->Lock(0, nullptr, nullptr), nullptr);
    IRefCountable* again = security->Lock(0, lock, nullptr);
    EXPECT_EQ(again, lock);
    ReleaseRefCountable(&again);
    ReleaseRefCountable(&lock);
    IRefCountable* after = security->Lock(0, nullptr, nullptr);
    EXPECT_NE(after, nullptr);
    ReleaseRefCountable(&after);
    fDatabase->Release();
    fDatabase = nullptr;

    ASSERT_TRUE(ReopenStructureAccess());
    VRefPtr<VSecurityManager> reread(new VSecurityManager(fContainer), VRefPtr<VSecurityManager>::AdoptTag{});
    ASSERT_TRUE(reread->BaseOpened());
    EXPECT_TRUE(reread->IsInGroup(designers, VSecurityManager::kDesignerID));
    EXPECT_TRUE(reread->ValidateUserPassword(VSecurityManager::kDesignerID, VString("pw")));
}

// The user logged into the current process, 0 when none.
int32_t LoggedInUser()
{
    VRefPtr<IRefCountable> token(GetCurrentZqTask()->RetainLoginToken(), VRefPtr<IRefCountable>::AdoptTag{});
    auto* login = dynamic_cast<IZqLoginToken*>(token.Get());
    return login != nullptr ? login->GetUserID() : 0;
}

TEST_F(OpenSequence, FreeAccessLogsTheDesignerInWithoutADialog)
{
    SetNewBasePrefs(fContainer);
    CloseStructureAccess();
    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    EXPECT_EQ(LoggedInUser(), VSecurityManager::kDesignerID);
    for (const std::string& line : fTranscript)
        EXPECT_EQ(line.find("PassBoot"), std::string::npos) << line;
    // Closing the database logs its user out.
    fDatabase->Release();
    fDatabase = nullptr;
    EXPECT_EQ(LoggedInUser(), 0);
}

TEST_F(OpenSequence, ADatabaseWithPasswordsOpensOnlyForAUserWhosePasswordChecks)
{
    SetNewBasePrefs(fContainer);
    sLONG eve = 0;
    {
        VRefPtr<VSecurityManager> security(new VSecurityManager(fContainer), VRefPtr<VSecurityManager>::AdoptTag{});
        ASSERT_TRUE(security->BaseOpened());
        ASSERT_TRUE(security->SetUserPassword(VSecurityManager::kDesignerID, VString("Chief!")));
        eve = security->CreateUser(kSecurityStructure, VString("eve"));
        ASSERT_TRUE(security->SetUserPassword(eve, VString("apple")));
        ASSERT_TRUE(security->Validate());
    }
    CloseStructureAccess();
    auto transcriptHas = [this](const std::string& inText) {
        return std::any_of(fTranscript.begin(), fTranscript.end(),
                           [&](const std::string& line) { return line.find(inText) != std::string::npos; });
    };

    // A wrong password is refused in the dialog; left unanswered the login is cancelled, and the
    // cancel speaks for itself.
    {
        StErrorContextInstaller errors(true);
        Answer({"listpass=eve", "password=pear", "bOK"});
        fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
        EXPECT_EQ(fDatabase, nullptr);
        EXPECT_EQ(application.load(), 0);
        EXPECT_TRUE(errors.GetContext()->GetErrors().empty());
        EXPECT_TRUE(Logged("dialog PassBootList canceled"));
        EXPECT_EQ(LoggedInUser(), 0);
    }
    // The right password after a wrong one opens it for that user.
    fTranscript.clear();
    Answer({"listpass=eve", "password=pear", "bOK", "password=apple", "bOK"});
    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    EXPECT_TRUE(Logged("dialog PassBootList logged in"));
    EXPECT_EQ(LoggedInUser(), eve);
    // No password typed ever reaches the transcript.
    EXPECT_FALSE(transcriptHas("apple"));
    EXPECT_FALSE(transcriptHas("pear"));
    VString name, digest;
    ASSERT_TRUE(fDatabase->GetSecurityManager()->GetUserNameAndCypheredPassword(eve, name, digest));
    fDatabase->Release();
    fDatabase = nullptr;

    // The startup parameters' user logs in without a dialog, with the password or the remembered
    // hash; a wrong one brings the dialog, here with the name typed.
    struct Case {
        const char* password;
        bool useDigest;
        bool opens;
    };
    const Case cases[] = {{"apple", false, true}, {"", true, true}, {"pear", false, false}};
    for (const Case& c : cases) {
        fTranscript.clear();
        VRefPtr<VDatabaseStartupParameters> parameters = Parameters();
        parameters->SetLoginUser(VString("eve"), VString(c.password), c.useDigest ? digest : VString());
        fDatabase = VZqDatabase_application::Open(parameters.Get(), false, false);
        EXPECT_EQ(fDatabase != nullptr, c.opens) << c.password;
        EXPECT_EQ(transcriptHas("PassBoot"), !c.opens) << c.password;
        EXPECT_EQ(LoggedInUser(), c.opens ? eve : 0) << c.password;
        if (fDatabase != nullptr)
            fDatabase->Release();
        fDatabase = nullptr;
    }
    // Asked for, the dialog shows whatever the parameters carry.
    fTranscript.clear();
    VRefPtr<VDatabaseStartupParameters> parameters = Parameters();
    parameters->SetLoginUser(VString("eve"), VString("apple"), VString());
    parameters->SetOpenLoginDialog(true);
    Answer({"listpass=Designer", "password=Chief!", "bOK"});
    fDatabase = VZqDatabase_application::Open(parameters.Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    EXPECT_TRUE(Logged("dialog PassBootList logged in"));
    EXPECT_EQ(LoggedInUser(), VSecurityManager::kDesignerID);

    // The settings' default user is proposed, its name not to be changed; the change of user
    // never proposes it.
    parameters->SetOpenLoginDialog(false);
    ASSERT_TRUE(fDatabase->GetSettings()->SetValue(SettingsUser::default_user, eve));
    fDatabase->_Signaled_SettingsHaveChanged();
    EXPECT_EQ(fDatabase->GetSecurityManager()->GetDefaultUser(), eve);
    fTranscript.clear();
    Answer({"username=bob", "password=apple", "bOK"});
    EXPECT_EQ(takepass(fDatabase, false, nullptr), 0);
    EXPECT_TRUE(Logged("dialog PassBootNoList has no field username"));
    EXPECT_TRUE(Logged("dialog PassBootNoList logged in"));
    EXPECT_EQ(LoggedInUser(), eve);
    Answer({"listpass=Designer", "password=Chief!"});
    EXPECT_EQ(takepass(fDatabase, true, nullptr), -128);
    EXPECT_EQ(LoggedInUser(), eve);
}

TEST_F(OpenSequence, UsersAndGroupsOfAnOlderVersionTakeTheSQLAccessSettingsOnce)
{
    SetNewBasePrefs(fContainer);
    {
        // Users and groups stored before they had a version: none of the default schema's rights.
        VRefPtr<VValueBag> older(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        VPtrStream stream;
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        ASSERT_EQ(older->WriteToStream(&stream), VE_OK);
        stream.CloseWriting();
        ASSERT_EQ(fContainer->AddResData(stream.GetDataPtr(), sLONG(stream.GetDataSize()), VSecurityManager::kResourceType,
                                         0, nullptr, nullptr, true),
                  0);
    }
    CloseStructureAccess();
    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    VSecurityManager* security = fDatabase->GetSecurityManager();
    ASSERT_NE(security, nullptr);
    sLONG ro = -5, rw = -5, all = -5;
    EXPECT_EQ(security->SQLSchemaDescribe(1, &ro, &rw, &all), 0);
    EXPECT_EQ((std::vector<sLONG>{ro, rw, all}),
              (std::vector<sLONG>{VSecurityManager::EVERYONE, VSecurityManager::EVERYONE, VSecurityManager::NOBODY}));
    // Brought to the current version, a later opening leaves the rights as they are.
    EXPECT_EQ(security->SQLSchemaGrant(2, 1, VSecurityManager::NOBODY), 0);
    fDatabase->Release();
    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    EXPECT_EQ(fDatabase->GetSecurityManager()->SQLSchemaDescribe(1, nullptr, &rw, nullptr), 0);
    EXPECT_EQ(rw, VSecurityManager::NOBODY);
}

TEST_F(OpenSequence, StructureWithoutParametersRecordGetsOneAndOpens)
{
    // Made before structures had the record: settings and a method list, no 'PRZq'.
    VRefPtr<VValueBag> settings(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    ASSERT_TRUE(VDBSettingsDelegate::WritePreferences(fContainer, *settings));
    const std::vector<uint8_t> dbpr(64, 0);
    fContainer->AddResData(dbpr.data(), sLONG(dbpr.size()), FourCC("DBPR"), 0, nullptr, nullptr, true);
    ASSERT_FALSE(fContainer->FindID(ZqParam::kType, 0));
    CloseStructureAccess();

    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    ASSERT_NE(fDatabase->GetParam(), nullptr);
    EXPECT_TRUE(ZqParam::IsSound(fDatabase->GetParam()));
    EXPECT_EQ(ZqParam::GetVersion(fDatabase->GetParam()), 24);
    fDatabase->Release();
    fDatabase = nullptr;

    // It was written: the structure now holds a sound record.
    ASSERT_TRUE(ReopenStructureAccess());
    sWORD err = 0;
    EXPECT_TRUE(ZqParam::IsSound(fContainer->GetRes(ZqParam::kType, 0, &err)));
}

TEST_F(OpenSequence, FailingSettingsStepAddsOneGenericErrorNamingTheDatabase)
{
    SetNewBasePrefs(fContainer);
    CloseStructureAccess();
    struct Case {
        const char* what;
        int16_t error;
        bool restartPending;
        bool generic;
    };
    const Case cases[] = {
            {"silent failure", 0, false, true},
            {"the user cancelled", -128, false, false},
            {"a restart is pending", 0, true, false},
    };
    for (const Case& c : cases) {
        StErrorContextInstaller errors(true);
        VZqDatabase_application::SetRestartPendingQuery([&c] { return c.restartPending; });
        SettingsFailDatabase::fSettingsCalls = 0;
        application.store(1);
        VZqDatabase_application* database = SettingsFailDatabase::Open(Parameters().Get(), c.error);
        EXPECT_EQ(database, nullptr) << c.what;
        EXPECT_EQ(SettingsFailDatabase::fSettingsCalls, 1) << c.what;
        EXPECT_EQ(application.load(), 0) << c.what;
        EXPECT_EQ(VZqDatabase::GetApplicationDatabase(), nullptr) << c.what;
        const auto& list = errors.GetContext()->GetErrors();
        if (!c.generic) {
            EXPECT_TRUE(list.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(list.size(), 1u) << c.what;
        EXPECT_EQ(list[0]->GetError(), MakeZqError(-10509));
        VString name;
        EXPECT_TRUE(list[0]->GetBag().GetString("database_name", name));
        EXPECT_EQ(name.ToUTF8(), "Base");
        if (database != nullptr)
            database->Release();
    }
}

TEST_F(OpenSequence, CompiledOnlyStructureWithoutCompiledCodeAlertsAndFailsAsCancelled)
{
    SetNewBasePrefs(fContainer);
    VZqParameters parameters(&fManager, fBase, true);
    VRefPtr<VValueBag> properties(parameters.CopyExtraProperties(), VRefPtr<VValueBag>::AdoptTag{});
    DBZqBagKeys::source_code_available.Set(properties.Get(), false);
    parameters.SetExtraProperties(properties.Get());
    CloseStructureAccess();

    StErrorContextInstaller errors(true);
    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    EXPECT_EQ(fDatabase, nullptr);
    EXPECT_EQ(application.load(), 0);
    EXPECT_TRUE(errors.GetContext()->GetErrors().empty());
    EXPECT_TRUE(std::any_of(fTranscript.begin(), fTranscript.end(),
                            [](const std::string& line) { return line.find("dialog attention opened") == 0; }));
}

TEST_F(OpenSequence, ReadOnlyStructureIsAcceptedBySettingOrAskedAbout)
{
    SetNewBasePrefs(fContainer);
    struct Case {
        const char* what;
        bool allowSetting;
        const char* answer;   // null: no question expected
        bool opens;
    };
    const Case cases[] = {
            {"allowed by the settings", true, nullptr, true},
            {"the user agrees", false, "bOK", true},
            {"the user refuses", false, "bCancel", false},
    };
    for (const Case& c : cases) {
        {
            VRefPtr<VValueBag> empty(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
            ASSERT_TRUE(VDBSettingsDelegate::WritePreferences(fContainer, *empty));
            VRefPtr<VDBSettingsDelegate> delegate(new VDBSettingsDelegate(fContainer), VRefPtr<VDBSettingsDelegate>::AdoptTag{});
            VRefPtr<VPreferences> prefs(VPreferences::Create(delegate.Get(), nullptr), VRefPtr<VPreferences>::AdoptTag{});
            if (c.allowSetting)
                prefs->SetValue(SettingsDevelopper::allow_read_only_structure, true);
            ASSERT_EQ(prefs->Flush(true), VE_OK);
        }
        // Another program writes the structure: this opening gets it read-only.
        CloseStructureAccess();
        OtherWriter writer(*fFile);
        ASSERT_TRUE(writer.IsWriting());
        fTranscript.clear();
        if (c.answer != nullptr)
            Answer({c.answer});
        StErrorContextInstaller errors(true);
        // The data file is named: a structure opens with one.
        VZqDatabase_application* database = VZqDatabase_application::Open(Parameters().Get(), false, false);
        const bool asked = std::any_of(fTranscript.begin(), fTranscript.end(),
                                       [](const std::string& line) { return line == "dialog daccord opened"; });
        EXPECT_EQ(asked, c.answer != nullptr) << c.what;
        EXPECT_EQ(database != nullptr, c.opens) << c.what;
        if (database != nullptr) {
            EXPECT_FALSE(database->IsStructureWritable()) << c.what;
            database->Release();
        }
        writer.Stop();
        fBase = fEngine->OpenBase(*fFile, 0, true, nullptr);
        ASSERT_NE(fBase, nullptr);
        fContainer = fManager.OpenDBZq(fFile, fBase, false);
        ASSERT_NE(fContainer, nullptr);
    }
}

TEST_F(OpenSequence, ToolsOpeningWritesTheFailingStepAndShowsNothing)
{
    SetNewBasePrefs(fContainer);
    CloseStructureAccess();
    {
        GenericDataTools tools;
        VZqDatabase_application* database = VZqDatabase_application::OpenForTools(Parameters(false).Get(), &tools);
        ASSERT_NE(database, nullptr);
        EXPECT_TRUE(database->GetOpenedForTools());
        EXPECT_EQ(database->GetOpenStatus(), VZqDatabase_application::kOpenStatus_Open);
        EXPECT_EQ(VZqDatabase::GetApplicationDatabase(), nullptr);
        EXPECT_EQ(database->GetDataFile(), nullptr);
        EXPECT_TRUE(tools.GetEntries().empty());
        database->Release();
    }
    VZqDatabase_application::SetChoiceListsMaker([](VZqDatabase_application&) -> IRefCountable* { return nullptr; });
    GenericDataTools tools;
    StErrorContextInstaller errors(true);
    EXPECT_EQ(VZqDatabase_application::OpenForTools(Parameters(false).Get(), &tools), nullptr);
    ASSERT_EQ(tools.GetEntries().size(), 1u);
    EXPECT_EQ(tools.GetEntries()[0].fCode, 8011);
    EXPECT_EQ(tools.GetEntries()[0].fSubCode, 11);
    EXPECT_EQ(tools.GetEntries()[0].fNames[0].ToUTF8(), "Init_Lists");
    EXPECT_TRUE(errors.GetContext()->GetErrors().empty());
    EXPECT_TRUE(fTranscript.empty() || std::none_of(fTranscript.begin(), fTranscript.end(), [](const std::string& line) {
                    return line.find("opened") != std::string::npos;
                }));
}

TEST_F(OpenSequence, ResourcesFolderMarkerSharesTheDialogDatabaseChain)
{
    SetNewBasePrefs(fContainer);
    CloseStructureAccess();
    VRefPtr<VResourceChain> chain(new VResourceChain, VRefPtr<VResourceChain>::AdoptTag{});
    VRefPtr<VZqDatabase_dialzq> dialogs(new VZqDatabase_dialzq(chain.Get()), VRefPtr<VZqDatabase_dialzq>::AdoptTag{});
    VZqDatabase_dialzq::Set(dialogs.Get());
    VRefPtr<VDatabaseStartupParameters> parameters = Parameters();
    fDatabase = VZqDatabase_application::Open(parameters.Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    EXPECT_FALSE(fDatabase->SharesDialZqResources());
    EXPECT_NE(fDatabase->GetResourceChain(), chain.Get());
    fDatabase->Release();
    fDatabase = nullptr;

    fs::create_directories(fFolder / "Resources");
    std::ofstream(fFolder / "Resources" / "use_zq_resources").put('\n');
    parameters->SetDataFileOpeningMode(VDatabaseStartupParameters::kDataOpenExisting);
    // Its texts are the application's, as the internal dialog database's are.
    VRefPtr<VZqLocalizationManager> texts(VZqLocalizationManager::Create(nullptr, kFallbackDialect, nullptr),
                                          VRefPtr<VZqLocalizationManager>::AdoptTag{});
    VZqLocalizationManager::SetApplicationManager(texts.Get());
    fDatabase = VZqDatabase_application::Open(parameters.Get(), false, false);
    VZqDatabase_dialzq::Set(nullptr);
    VZqLocalizationManager::SetApplicationManager(nullptr);
    ASSERT_NE(fDatabase, nullptr);
    EXPECT_TRUE(fDatabase->SharesDialZqResources());
    EXPECT_EQ(fDatabase->GetResourceChain(), chain.Get());
    EXPECT_EQ(fDatabase->GetLocalizationManager(), texts.Get());
}

TEST_F(OpenSequence, ServerDatabaseIsTriedAgainOnTheCurrentLayerForTheRetryErrors)
{
    struct Case {
        const char* what;
        int16_t first;
        int16_t second;
        int calls;
        bool legacyAfter;
        bool errorsKept;
    };
    const Case cases[] = {
            {"nothing accepts, then the current layer fails too", -10002, -10002, 2, true, true},
            {"stopped by the user", -30000, 0, 1, true, false},
            {"another error keeps it", -9999, 0, 1, true, true},
    };
    for (const Case& c : cases) {
        int calls = 0;
        VZqDatabase_application::SetServerConnector(
                [&](VDatabaseStartupParameters&, bool currentLayer, VRefPtr<VValueBag>&) -> int16_t {
                    ++calls;
                    EXPECT_EQ(currentLayer, calls == 2);
                    EXPECT_EQ(gUseLegacyNetworkComponent, !currentLayer);
                    const int16_t result = calls == 1 ? c.first : c.second;
                    ThrowErrorAndReleaseNoDisplay(new VErrorZq_generic(result));
                    return result;
                });
        VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        parameters->SetServerName(VString("Sales"));
        parameters->SetServerAddress(VString("127.0.0.1:19813"));
        StErrorContextInstaller errors(true);
        EXPECT_EQ(VZqDatabase_application::Open(parameters.Get(), false, false), nullptr) << c.what;
        EXPECT_EQ(calls, c.calls) << c.what;
        EXPECT_EQ(gUseLegacyNetworkComponent, c.legacyAfter) << c.what;
        bool connectionError = false;
        for (const auto& error : errors.GetContext()->GetErrors())
            connectionError = connectionError || error->GetError() != MakeZqError(-10509);
        EXPECT_EQ(connectionError, c.errorsKept) << c.what;
    }
    VZqDatabase_application::SetServerConnector(nullptr);
}

TEST_F(OpenSequence, PackageAndStructureNamesAreRecorded)
{
    CloseStructureAccess();
    const fs::path package = fFolder / "Invoices.zqbase";
    fs::create_directories(package);
    VRefPtr<VFile> structure(new VFile(VString((package / "Invoices.ZqB").string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    VRefPtr<VFile> data(new VFile(VString((package / "Invoices.ZqD").string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    {
        CDBZqBase* base = fEngine->CreateBase(*structure, 0, nullptr, nullptr, nullptr);
        ASSERT_NE(base, nullptr);
        CPseudoResManager resources;
        CPseudoResDBZq* container = resources.OpenDBZq(structure.Get(), base, false);
        ASSERT_NE(container, nullptr);
        SetNewBasePrefs(container);
        container->Close(true);
        ASSERT_EQ(base->CreateDataFile(*data, 0), VE_OK);
        base->Close();
        base->Release();
    }
    VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    parameters->SetStructurePath(structure->GetPath().GetPath(FPS_POSIX));
    parameters->SetDataPath(data->GetPath().GetPath(FPS_POSIX));
    fDatabase = VZqDatabase_application::Open(parameters.Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    VRefPtr<VValueBag> properties(fDatabase->GetDBZqBase()->RetainExtraProperties(), VRefPtr<VValueBag>::AdoptTag{});
    ASSERT_TRUE(properties);
    VString packageName, structureName;
    EXPECT_TRUE(properties->GetString(DBZqBagKeys::package_name, packageName));
    EXPECT_TRUE(properties->GetString(DBZqBagKeys::structure_file_name, structureName));
    EXPECT_EQ(packageName.ToUTF8(), "Invoices");
    EXPECT_EQ(structureName.ToUTF8(), "Invoices");
    EXPECT_FALSE(std::any_of(fTranscript.begin(), fTranscript.end(),
                             [](const std::string& line) { return line == "dialog attention opened"; }));
}

TEST_F(OpenSequence, ServerInformationNamesTheLocalCopyAndKeepsTLSForACaretAddress)
{
    const fs::path cacheHome = fHome / "cache";
    ::setenv("XDG_CACHE_HOME", cacheHome.string().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (fHome / "data").string().c_str(), 1);
    struct Case {
        const char* what;
        const char* name;
        bool clear;
        bool copyMade;
    };
    const Case cases[] = {
            {"a name that leaves its folder", "../Sales", false, false},
            {"a plain name", "Sales", false, true},
            {"the copy emptied on demand", "Sales", true, true},
    };
    for (const Case& c : cases) {
        int calls = 0;
        VZqDatabase_application::SetServerConnector(
                [&](VDatabaseStartupParameters&, bool, VRefPtr<VValueBag>& outInfo) -> int16_t {
                    ++calls;
                    outInfo.Adopt(new VValueBag);
                    outInfo->SetString("database_name", VString(c.name));
                    outInfo->SetString("structure_file_name", VString("Sales.ZqB"));
                    outInfo->SetBool("use_ssl", false);
                    return 0;
                });
        VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        parameters->SetServerName(VString("Sales"));
        parameters->SetServerAddress(VString("^127.0.0.1:19813"));
        parameters->SetClearCacheFolder(c.clear);
        // What an earlier session left in the copy.
        fs::path left;
        for (const auto& entry : fs::recursive_directory_iterator(fHome))
            if (entry.path().filename() == "left.txt")
                left = entry.path();
        StErrorContextInstaller errors(true);
        // The structure itself is not fetched from the server: the opening ends with an error
        // naming the database.
        EXPECT_EQ(VZqDatabase_application::Open(parameters.Get(), false, false), nullptr) << c.what;
        EXPECT_EQ(calls, 1) << c.what;
        EXPECT_EQ(parameters->GetUseSSL(), c.copyMade) << c.what;
        ASSERT_EQ(errors.GetContext()->GetErrors().size(), 1u) << c.what;
        VString named;
        errors.GetContext()->GetErrors()[0]->GetBag().GetString("database_name", named);
        EXPECT_EQ(named.ToUTF8(), c.name) << c.what;
        if (c.clear) {
            ASSERT_FALSE(left.empty());
            EXPECT_FALSE(fs::exists(left)) << c.what;
        }
        bool copyMade = false;
        for (const auto& entry : fs::recursive_directory_iterator(fHome))
            if (entry.is_directory() && entry.path().filename().string().rfind("Sales_", 0) == 0) {
                copyMade = true;
                std::ofstream(entry.path() / "left.txt").put('x');
            }
        EXPECT_EQ(copyMade, c.copyMade) << c.what;
        errors.Flush();
    }
    VZqDatabase_application::SetServerConnector(nullptr);
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(OpenSequence, EntriesOfTablesThatAreGoneGiveTheirTriggerToAProjectMethod)
{
    struct Case {
        const char* what;
        sLONG trigger;
        sLONG formList;   // of the entry of the gone table
        sWORD entriesAfter;
        bool adopted;
    };
    const Case cases[] = {
            {"a trigger alone", 501, 0, 0, true},
            {"with forms, which have nowhere to go", 502, 812, 2, false},
    };
    SetNewBasePrefs(fContainer);
    for (const Case& c : cases) {
        // The record describes two tables the engine does not have; the first had a trigger.
        Handle record = WritableParamRecord();
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(ZqParam::SetTableIDs(record, 2, 0, c.formList));
        ASSERT_TRUE(ZqParam::SetTableIDs(record, 1, c.trigger, 0));
        ASSERT_EQ(fContainer->WriteResource(record), 0);
        CloseStructureAccess();

        fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
        ASSERT_NE(fDatabase, nullptr) << c.what;
        ASSERT_NE(fDatabase->GetParam(), nullptr);
        EXPECT_EQ(ZqParam::GetTableCount(fDatabase->GetParam()), c.entriesAfter) << c.what;
        VString name;
        VZqDatabase::MethodInfo info;
        info.name = &name;
        EXPECT_EQ(fDatabase->GetMethodInfo(c.trigger, info), c.adopted) << c.what;
        if (c.adopted)
            EXPECT_EQ(name.ToUTF8(), "___Orphan___Trigger");
        fDatabase->Release();
        fDatabase = nullptr;
    }
}

TEST_F(OpenSequence, StructureWithoutMenuBarsGetsTheDefaultBar)
{
    SetNewBasePrefs(fContainer);
    CloseStructureAccess();
    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    ASSERT_EQ(fDatabase->GetMenuBars().size(), 1u);
    const VZqDatabase_application::MenuBar& bar = fDatabase->GetMenuBars()[0];
    EXPECT_EQ(bar.fNumber, 1);
    // Named with the localized "MenuEditorNewBar" text, followed by "1".
    VString name;
    LocalizeZqString("MenuEditorNewBar", name);
    EXPECT_EQ(bar.fName.ToUTF8(), name.ToUTF8() + "1");
    VTreeMenu* tree = VTreeMenuManager::GetTreeMenuManager()->GetVTreeMenu(bar.fTreeMenuRef);
    ASSERT_NE(tree, nullptr);
    // Each menu: its title, then its items as "title=action".
    std::vector<std::string> menus;
    for (int32_t i = 1; i <= tree->GetMenuItemCount(); ++i) {
        VRefPtr<VTreeMenuItem> title(tree->GetMenuItemAt(i), VRefPtr<VTreeMenuItem>::AdoptTag{});
        std::string line = title->GetMenuItemTitle().ToUTF8() + ":";
        VRefPtr<VTreeMenu> menu(title->GetSubMenu(), VRefPtr<VTreeMenu>::AdoptTag{});
        for (int32_t k = 1; menu && k <= menu->GetMenuItemCount(); ++k) {
            VRefPtr<VTreeMenuItem> item(menu->GetMenuItemAt(k), VRefPtr<VTreeMenuItem>::AdoptTag{});
            line += " " + item->GetMenuItemTitle().ToUTF8() + "=" + item->GetMenuItemStandardActionName().ToUTF8();
            if (!item->GetMenuItemKey().IsEmpty())
                line += "^" + item->GetMenuItemKey().ToUTF8();
        }
        menus.push_back(line + " #" + std::to_string(title->GetDistantMenuID()));
    }
    EXPECT_EQ(menus, (std::vector<std::string>{
                             ":xliff:CommonMenuFile: :xliff:CommonMenuItemQuit=quit^Q #32001",
                             ":xliff:CommonMenuEdit: :xliff:CommonMenuItemUndo=undo^Z (-=none :xliff:CommonMenuItemCut=cut^X "
                             ":xliff:CommonMenuItemCopy=copy^C :xliff:CommonMenuItemPaste=paste^V :xliff:CommonMenuItemClear=clear "
                             ":xliff:CommonMenuItemSelectAll=selectAll^A (-=none :xliff:CommonMenuItemShowClipboard=showClipboard #32002",
                             ":xliff:CommonMenuMode: :xliff:CommonMenuItemDesign=design #32003",
                     }));
    // The bar and its menus are kept in the structure, the bar under its name.
    CPseudoResContainer* container = fDatabase->GetStructureResources();
    VString stored;
    container->GetResName(FourCC("BAZq"), 1, stored);
    EXPECT_EQ(stored.ToUTF8(), name.ToUTF8() + "1");
    for (sLONG id : {32001, 32002, 32003})
        EXPECT_TRUE(container->FindID(FourCC("MENZ"), id)) << id;
    // The bar goes with the database.
    const VString reference = bar.fTreeMenuRef;
    fDatabase->Release();
    fDatabase = nullptr;
    EXPECT_EQ(VTreeMenuManager::GetTreeMenuManager()->GetVTreeMenu(reference), nullptr);
}

TEST_F(OpenSequence, TheMenuBarsStoredInTheStructureAreServed)
{
    SetNewBasePrefs(fContainer);
    // A menu, and bar 2 (resource 5) whose only title stands for it.
    VRefPtr<VTreeMenu> menu(new VTreeMenu, VRefPtr<VTreeMenu>::AdoptTag{});
    VRefPtr<VTreeMenuItem> hello(new VTreeMenuItem(VString("Hello")), VRefPtr<VTreeMenuItem>::AdoptTag{});
    hello->SetMenuItemMethodName(VString("M_Hello"));
    menu->AddMenuItem(hello.Get());
    VRefPtr<VTreeMenu> bar(new VTreeMenu, VRefPtr<VTreeMenu>::AdoptTag{});
    bar->SetZqID(2);
    VRefPtr<VTreeMenuItem> title(new VTreeMenuItem(VString("Greetings")), VRefPtr<VTreeMenuItem>::AdoptTag{});
    title->SetDistantMenuID(32000);
    bar->AddMenuItem(title.Get());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(menu->SaveToStream(bytes));
    ASSERT_EQ(fContainer->AddResData(bytes.data(), sLONG(bytes.size()), FourCC("MENZ"), 32000, nullptr, nullptr, true), 0);
    ASSERT_TRUE(bar->SaveToStream(bytes));
    ASSERT_EQ(fContainer->AddResData(bytes.data(), sLONG(bytes.size()), FourCC("BAZq"), 5, nullptr, nullptr, true), 0);
    ASSERT_EQ(fContainer->SetResName(FourCC("BAZq"), 5, VString("Stored")), 0);
    CloseStructureAccess();
    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    // The stored bar replaces the default one.
    ASSERT_EQ(fDatabase->GetMenuBars().size(), 1u);
    EXPECT_EQ(fDatabase->GetMenuBars()[0].fNumber, 2);
    EXPECT_EQ(fDatabase->GetMenuBars()[0].fName.ToUTF8(), "Stored");
    VTreeMenu* served = VTreeMenuManager::GetTreeMenuManager()->GetVTreeMenu(fDatabase->GetMenuBars()[0].fTreeMenuRef);
    ASSERT_NE(served, nullptr);
    VRefPtr<VTreeMenuItem> shown(served->GetMenuItemAt(1), VRefPtr<VTreeMenuItem>::AdoptTag{});
    VRefPtr<VTreeMenu> items(shown->GetSubMenu(), VRefPtr<VTreeMenu>::AdoptTag{});
    ASSERT_TRUE(items);
    VRefPtr<VTreeMenuItem> first(items->GetMenuItemAt(1), VRefPtr<VTreeMenuItem>::AdoptTag{});
    EXPECT_EQ(first->GetMenuItemMethodName().ToUTF8(), "M_Hello");
}

TEST_F(OpenSequence, TheParametersRecordIsReadAgainAndCheckedWhileTheApplicationIsOpen)
{
    SetNewBasePrefs(fContainer);
    CloseStructureAccess();
    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    Handle record = fDatabase->GetParam();
    ASSERT_TRUE(ZqParam::IsSound(record));
    // A sound previous version is stored; then the record is damaged where it is kept.
    CPseudoResContainer* container = fDatabase->GetMethods()->GetResourceManager()->GetDBRes();
    ASSERT_NE(container, nullptr);
    container->AddResData(*record, GetHandleSize(record), ZqParam::kType, 1, nullptr, nullptr, true);
    sethsize(record, 93);
    ASSERT_FALSE(ZqParam::IsSound(fDatabase->GetParam()));

    // Without the application open, nothing is read.
    const size_t alerts = qov::VAlert::GetShownAlerts().size();
    application.store(0);
    reloadparam();
    EXPECT_EQ(qov::VAlert::GetShownAlerts().size(), alerts);
    // Open, the record is read again, found damaged and mended from its previous version.
    application.store(1);
    qov::VAlert::PushAnswer(1);   // use the previous version
    reloadparam();
    EXPECT_EQ(qov::VAlert::GetShownAlerts().size(), alerts + 1);
    EXPECT_TRUE(ZqParam::IsSound(fDatabase->GetParam()));
}

TEST_F(OpenSequence, TheStructuresOwnResourceFileJoinsItsChain)
{
    SetNewBasePrefs(fContainer);
    CloseStructureAccess();
    // "Base.RSR" beside the structure, holding one resource.
    const std::string path = (fFolder / "Base.RSR").string();
    ASSERT_EQ(CreateResFileAtPath(path), 0);
    const ResFileRefNum file = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(file, -1);
    const ResFileRefNum previous = CurResFile();
    UseResFile(file);
    Handle data = nouvhandle(4, 7);
    AddResource(data, FourCC("tEsT"), 128, nullptr);
    WriteResource(data);
    UseResFile(previous);
    CloseResFile(file);

    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    ASSERT_NE(fDatabase->GetResourceChain(), nullptr);
    Handle found = fDatabase->GetResourceChain()->GetResource(FourCC("tEsT"), 128);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(GetHandleSize(found), 4);
}

TEST_F(OpenSequence, ToolsOpeningReportsDuplicatedResources)
{
    // A structure whose resources were written twice under one type and id, before any container
    // made their index.
    VRefPtr<VFile> file(new VFile(VString((fFolder / "Fresh.zqs").string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    {
        CDBZqBase* base = fEngine->CreateBase(*file, 0, nullptr, nullptr, nullptr);
        ASSERT_NE(base, nullptr);
        CDBZqBase* structure = base->RetainStructDatabase();
        CDBZqContext* context = fEngine->NewContext(nullptr, false);
        CDBZqBaseContext* bc = context->NewBaseContext(structure);
        CDBZqTable* table = structure->RetainTableByName(VString("Resources"));
        ASSERT_NE(table, nullptr);
        const std::pair<OsType, sLONG> rows[] = {{FourCC("FOZq"), 7}, {FourCC("FOZq"), 7}, {FourCC("MENU"), 2}, {FourCC("MENU"), 2}};
        sLONG stamp = 10;
        for (const auto& [type, id] : rows) {
            VError err = VE_OK;
            CDBZqRecord* record = table->NewRecord(&err, bc);
            ASSERT_NE(record, nullptr);
            record->SetFieldValue(1, VLong(sLONG(type)));
            record->SetFieldValue(2, VLong(id));
            record->SetFieldValue(3, VBlobWithPtr("x", 1));
            record->SetFieldValue(4, VBoolean(true));
            record->SetFieldValue(5, VLong(++stamp));
            ASSERT_EQ(record->Save(), VE_OK);
            record->Release();
        }
        table->Release();
        bc->Release();
        context->Release();
        structure->Release();
        base->Close();
        base->Release();
    }
    GenericDataTools tools;
    VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    parameters->SetStructurePath(file->GetPath().GetPath(FPS_POSIX));
    VZqDatabase_application* database = VZqDatabase_application::OpenForTools(parameters.Get(), &tools);
    ASSERT_NE(database, nullptr);
    database->Release();
    // Forms are a kind expected to be duplicated (31), menus not (30); both only warnings here.
    std::vector<std::string> log;
    for (const GenericDataTools::Entry& entry : tools.GetEntries())
        log.push_back(std::string(entry.fKind == GenericDataTools::EKind::kError ? "error " : "warning ") +
                      std::to_string(entry.fSubCode) + " " + entry.fNames[0].ToUTF8() + " " + entry.fNames[1].ToUTF8());
    EXPECT_EQ(log, (std::vector<std::string>{"warning 31 FOZq 7", "warning 30 MENU 2"}));
}

TEST_F(OpenSequence, FormsSharingFormResourceOneGetTheirOwnOnce)
{
    CloseStructureAccess();
    const fs::path path = fFolder / "Two" / "Two.zqs";
    fs::create_directories(path.parent_path());
    VXMLParser::Init();
    VRefPtr<VValueBag> description(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    ASSERT_EQ(LoadBagFromXML(VString("<base name=\"B\"><table name=\"T\" id=\"1\"><field name=\"F\" id=\"1\" type=\"10\" "
                                     "limiting_length=\"20\"/></table><table name=\"U\" id=\"2\"><field name=\"G\" id=\"1\" "
                                     "type=\"10\" limiting_length=\"20\"/></table></base>"),
                             VString("base"), *description),
              VE_OK);
    VXMLParser::DeInit();
    VRefPtr<VFile> structure(new VFile(VString(path.string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    VRefPtr<VFile> data(new VFile(VString((path.parent_path() / "Two.zqd").string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    ASSERT_EQ(VZqDatabase_application::CreateFiles(*description, *structure, *data), VE_OK);
    const OsType kForm = FourCC("FOZq");
    // The form resources of the structure, and byte 87 of its parameters record.
    auto stored = [&]() {
        CDBZqBase* base = fEngine->OpenBase(*structure, 0, true, nullptr);
        CPseudoResManager resources;
        CPseudoResDBZq* container = resources.OpenDBZq(structure.Get(), base, true);
        std::pair<sLONG, int> result{-1, -1};
        if (container != nullptr) {
            sWORD err = 0;
            Handle record = container->GetRes(ZqParam::kType, 0, &err);
            result = {container->CountRes(kForm), record != nullptr ? int((*record)[87]) : -1};
            container->Close(false);
        }
        base->Close();
        base->Release();
        return result;
    };
    {
        // Both tables' lists name the form resource 1.
        CDBZqBase* base = fEngine->OpenBase(*structure, 0, true, nullptr);
        ASSERT_NE(base, nullptr);
        CPseudoResManager resources;
        CPseudoResDBZq* container = resources.OpenDBZq(structure.Get(), base, false);
        ASSERT_NE(container, nullptr);
        SetNewBasePrefs(container);
        const std::string form = "{\"form\":1}";
        ASSERT_EQ(container->AddResData(form.data(), sLONG(form.size()), kForm, 1, nullptr, nullptr, true), 0);
        sWORD err = 0;
        Handle record = container->GetRes(ZqParam::kType, 0, &err);
        for (sWORD table : {1, 2}) {
            VRefPtr<VFormList_resource> list(VFormList_resource::CreateNewTableFormList(container),
                                             VRefPtr<VFormList_resource>::AdoptTag{});
            ASSERT_TRUE(list);
            ASSERT_TRUE(list->AddForm(VString("Input"), 1, 0));
            ASSERT_TRUE(ZqParam::SetTableIDs(record, table, 0, list->GetResourceID()));
        }
        ASSERT_EQ(container->WriteResource(record), 0);
        container->Close(true);
        base->Close();
        base->Release();
    }
    VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    parameters->SetStructurePath(structure->GetPath().GetPath(FPS_POSIX));
    parameters->SetDataPath(data->GetPath().GetPath(FPS_POSIX));
    for (int opening = 1; opening <= 2; ++opening) {
        fDatabase = VZqDatabase_application::Open(parameters.Get(), false, false);
        ASSERT_NE(fDatabase, nullptr) << opening;
        std::vector<sLONG> ids;
        for (int16_t table : {1, 2}) {
            auto* list = dynamic_cast<VFormList_resource*>(fDatabase->GetCritHandle(table)->GetFormList());
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->GetForms().size(), 1u);
            ids.push_back(list->GetForms()[0].fID);
        }
        EXPECT_EQ(ids[0], 1) << opening;
        EXPECT_NE(ids[1], 1) << opening;
        fDatabase->Release();
        fDatabase = nullptr;
        // The copy was made at the first opening, which the record remembers.
        EXPECT_EQ(stored(), std::make_pair(sLONG(2), 2)) << opening;
    }
}

TEST_F(OpenSequence, MissingParametersRecordIsRepairedFromItsPreviousVersionWhenTheUserAgrees)
{
    struct Case {
        const char* what;
        sLONG answer;   // 1 yes, 2 no
        bool opens;
    };
    const Case cases[] = {{"refused", 2, false}, {"agreed", 1, true}};
    SetNewBasePrefs(fContainer);
    // Only the previous version is left.
    sWORD err = 0;
    Handle record = fContainer->GetRes(ZqParam::kType, 0, &err);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(fContainer->AddResData(*record, GetHandleSize(record), ZqParam::kType, 1, nullptr, nullptr, true), 0);
    fContainer->RemoveResource(ZqParam::kType, 0);
    for (const Case& c : cases) {
        CloseStructureAccess();

        VAlert::ClearAnswers();
        VAlert::PushAnswer(c.answer);
        StErrorContextInstaller errors(true);
        fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
        EXPECT_EQ(fDatabase != nullptr, c.opens) << c.what;
        if (fDatabase != nullptr) {
            EXPECT_TRUE(ZqParam::IsSound(fDatabase->GetParam())) << c.what;
            fDatabase->Release();
            fDatabase = nullptr;
        }
        errors.Flush();
        // A refusal leaves the structure as it was: no record under id 0.
        fBase = fEngine->OpenBase(*fFile, 0, true, nullptr);
        ASSERT_NE(fBase, nullptr);
        fContainer = fManager.OpenDBZq(fFile, fBase, false);
        ASSERT_NE(fContainer, nullptr);
        EXPECT_EQ(fContainer->FindID(ZqParam::kType, 0), c.opens) << c.what;
    }
    VAlert::ClearAnswers();
}

TEST_F(OpenSequence, NamedFiltersOfTheStructureAreListedAndReadAgainWhenTheyChange)
{
    SetNewBasePrefs(fContainer);
    StoreFilters({{"Phone", "~\"0-9\"## ## ## ## ##"}, {"Zip", "&9#####"}});
    CloseStructureAccess();

    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    auto listed = [](VFilterManager* filters) {
        std::string text;
        for (int32_t index = 1; filters != nullptr && index <= filters->CountFilters(); ++index) {
            VString name, value;
            filters->FindName(index, name);
            filters->GetFilterValue(name, value);
            text += name.ToUTF8() + "=" + value.ToUTF8() + ";";
        }
        return text;
    };
    VRefPtr<VFilterManager> opened(fDatabase->GetFilterManager(), VRefPtr<VFilterManager>::AdoptTag{});
    ASSERT_TRUE(opened);
    EXPECT_EQ(listed(opened.Get()), "Phone=~\"0-9\"## ## ## ## ##;Zip=&9#####;");
    VString value;
    EXPECT_TRUE(opened->GetFilterValue(VString("ZIP"), value));
    EXPECT_EQ(value.ToUTF8(), "&9#####");

    // An editor stores a new list: the database reads it at its next idle point; the list handed
    // out before stays as it was for its holder.
    VRefPtr<VFilterManager_resource> edited(VFilterManager_resource::Create(fDatabase),
                                            VRefPtr<VFilterManager_resource>::AdoptTag{});
    edited->AddFilter(VString("Code"), VString("&\"A-Z\""));
    ASSERT_TRUE(edited->SaveToPseudoResource());
    CheckResMessages();
    VRefPtr<VFilterManager> reloaded(fDatabase->GetFilterManager(), VRefPtr<VFilterManager>::AdoptTag{});
    EXPECT_NE(reloaded.Get(), opened.Get());
    EXPECT_EQ(listed(reloaded.Get()), "Phone=~\"0-9\"## ## ## ## ##;Zip=&9#####;Code=&\"A-Z\";");
    EXPECT_EQ(listed(opened.Get()), "Phone=~\"0-9\"## ## ## ## ##;Zip=&9#####;");
}

TEST_F(OpenSequence, MessageFontFollowsTheFontSettingsOfTheDatabase)
{
    SetNewBasePrefs(fContainer);
    CloseStructureAccess();
    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    ASSERT_NE(fDatabase->GetSettings(), nullptr);

    // Unset: the platform's standard font at 12 points.
    VRefPtr<VFont> standard(VFontMgr::RetainStdFont(STDF_SYSTEM), VRefPtr<VFont>::AdoptTag{});
    ASSERT_TRUE(standard);
    VRefPtr<VFont> font(RetainMessageFont(fDatabase, 0), VRefPtr<VFont>::AdoptTag{});
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->GetName().EqualToString(standard->GetName()));
    EXPECT_EQ(font->GetSize(), 12);

    fDatabase->GetSettings()->SetValue(SettingsGeneral::font_name, VString("DejaVu Serif"));
    fDatabase->GetSettings()->SetValue(SettingsGeneral::font_size, sLONG(15));
    font = VRefPtr<VFont>(RetainMessageFont(fDatabase, 0), VRefPtr<VFont>::AdoptTag{});
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetName().ToUTF8(), "DejaVu Serif");
    EXPECT_EQ(font->GetSize(), 15);
    EXPECT_EQ(font->GetFace(), KFS_NORMAL);
    font = VRefPtr<VFont>(RetainMessageFont(fDatabase, KFS_BOLD | KFS_ITALIC), VRefPtr<VFont>::AdoptTag{});
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetSize(), 15);
    EXPECT_EQ(font->GetFace(), KFS_BOLD | KFS_ITALIC);

    // "default_font" in any case stands for the standard font; a database without settings (none
    // here) gets the defaults.
    fDatabase->GetSettings()->SetValue(SettingsGeneral::font_name, VString("Default_Font"));
    font = VRefPtr<VFont>(RetainMessageFont(fDatabase, 0), VRefPtr<VFont>::AdoptTag{});
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->GetName().EqualToString(standard->GetName()));
    EXPECT_EQ(font->GetSize(), 15);
    font = VRefPtr<VFont>(RetainMessageFont(static_cast<VZqDatabase*>(nullptr), 0), VRefPtr<VFont>::AdoptTag{});
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetSize(), 12);
}

TEST_F(OpenSequence, ANamedFormatOfTheLanguageIsTheEntryFilterOfThatName)
{
    SetNewBasePrefs(fContainer);
    StoreFilters({{"Amount", "#####0.00"}});
    CloseStructureAccess();
    fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
    ASSERT_NE(fDatabase, nullptr);
    // Number formats of the language ask the application's database.
    ASSERT_EQ(GetZqFormatSource(), static_cast<IZqFormatSource*>(fDatabase));
    const double amount = 1234.5;
    VString text("1234.5");
    TransUsing(GetZqFormatSource(), text, VString("|amount"), &amount);
    EXPECT_EQ(text.ToUTF8(), "1234.50");
    // A name no filter has leaves no format.
    VString format("|Nothing");
    transformat(GetZqFormatSource(), format, kCV_Undefined);
    EXPECT_TRUE(format.IsEmpty());
    fDatabase->Release();
    fDatabase = nullptr;
    EXPECT_EQ(GetZqFormatSource(), nullptr);
}

TEST_F(OpenSequence, AStructureOpensOnlyInTheProgramVersionsItsRangeAllows)
{
    struct Case {
        const char* what;
        uint16_t lowest, highest;
        bool opens;
    };
    const Case cases[] = {
            {"made for later programs", uint16_t(progvers + 1), 0xFFFF, false},
            {"made for earlier programs", 0, uint16_t(progvers - 1), false},
            {"this program exactly", progvers, progvers, true},
    };
    SetNewBasePrefs(fContainer);
    CloseStructureAccess();
    NamingTexts texts;
    SetZqStringLocalizer(&texts);
    const std::string path = (fFolder / "Base.RSR").string();
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        ASSERT_EQ(CreateResFileAtPath(path), 0);
        const ResFileRefNum file = OpenResFileAtPath(path, fsRdWrPerm);
        ASSERT_NE(file, -1);
        const ResFileRefNum previous = CurResFile();
        UseResFile(file);
        Handle range = nouvhandle(4);
        std::memcpy(*range, &c.lowest, 2);
        std::memcpy(*range + 2, &c.highest, 2);
        AddResource(range, FourCC("VEZq"), 128, nullptr);
        WriteResource(range);
        UseResFile(previous);
        CloseResFile(file);

        fTranscript.clear();
        StErrorContextInstaller errors(true);
        VZqDatabase_application* database = VZqDatabase_application::Open(Parameters().Get(), false, false);
        EXPECT_EQ(database != nullptr, c.opens) << c.what;
        EXPECT_EQ(std::count(fTranscript.begin(), fTranscript.end(), "dialog attention mess0: [400/10]"), c.opens ? 0 : 1)
                << c.what;
        if (database != nullptr)
            database->Release();
        VZqDatabase_application::SetApplicationDatabase(nullptr);
        errors.Flush();
    }
    SetZqStringLocalizer(nullptr);
}

TEST_F(OpenSequence, AStructureOfAnEarlierVersionIsConvertedWhenTheUserAgrees)
{
    struct Case {
        const char* what;
        sLONG version;
        const char* answer;   // to the question, null when none is asked
        bool opens;
        sLONG versionAfter;
        const char* alert;    // null when none
        bool notConvertible;  // the error naming the version
    };
    const Case cases[] = {
            {"of a later release", 25, nullptr, false, 25, "dialog attention mess0: [400/12]", false},
            {"the user declines", 20, "bCancel", false, 20, nullptr, false},
            {"the user agrees", 20, "bOK", true, 24, nullptr, false},
            {"lists of the older layout", 16, "bOK", false, 16, nullptr, true},
    };
    NamingTexts texts;
    SetZqStringLocalizer(&texts);
    SetNewBasePrefs(fContainer);
    for (const Case& c : cases) {
        Handle record = WritableParamRecord();
        ASSERT_NE(record, nullptr);
        ZqParam::SetVersion(record, c.version);
        ASSERT_EQ(fContainer->WriteResource(record), 0);
        const uBYTE index[] = {1, 2, 3};
        ASSERT_EQ(fContainer->AddResData(index, 3, FourCC("INZq"), 0, nullptr, nullptr, true), 0);
        CloseStructureAccess();

        fTranscript.clear();
        erreure.store(0);
        if (c.answer != nullptr)
            Answer({c.answer});
        StErrorContextInstaller errors(true);
        fDatabase = VZqDatabase_application::Open(Parameters().Get(), false, false);
        EXPECT_EQ(fDatabase != nullptr, c.opens) << c.what;
        const bool asked = std::count(fTranscript.begin(), fTranscript.end(), "dialog daccord opened") > 0;
        EXPECT_EQ(asked, c.answer != nullptr) << c.what;
        if (c.alert != nullptr)
            EXPECT_EQ(std::count(fTranscript.begin(), fTranscript.end(), c.alert), 1) << c.what;
        // Declining is a cancel: the opening adds no error of its own.
        if (c.answer != nullptr && std::string(c.answer) == "bCancel")
            EXPECT_TRUE(errors.GetContext()->GetErrors().empty()) << c.what;
        bool named = false;
        for (const auto& error : errors.GetContext()->GetErrors())
            if (error->GetError() == kZqStructureVersionNotConvertible) {
                VString version;
                error->GetBag().GetString("version", version);
                named = version.ToUTF8() == std::to_string(c.version);
            }
        EXPECT_EQ(named, c.notConvertible) << c.what;
        errors.Flush();
        if (fDatabase != nullptr) {
            // The settings of the earlier release: what the releases after it changed is written.
            VPreferences* settings = fDatabase->GetStructureSettings();
            ASSERT_NE(settings, nullptr);
            EXPECT_TRUE(settings->HasAttribute(SettingsDatabaseMisc::accept_dot_syntax, true)) << c.what;
            EXPECT_FALSE(settings->GetValue(SettingsDatabaseMisc::accept_dot_syntax)) << c.what;
            EXPECT_TRUE(settings->GetValue(SettingsServer::use_legacy_network_layer)) << c.what;
            fDatabase->Release();
            fDatabase = nullptr;
        }
        VZqDatabase_application::SetApplicationDatabase(nullptr);
        // What the structure keeps.
        record = WritableParamRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(ZqParam::GetVersion(record), c.versionAfter) << c.what;
        EXPECT_EQ(fContainer->FindID(FourCC("INZq"), 0), c.versionAfter != 24) << c.what;
    }
    SetZqStringLocalizer(nullptr);
}
