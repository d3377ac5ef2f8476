// The application object: start-up failures and their exit status, the quit order, open-URL events.
#include <gtest/gtest.h>

#include <sstream>

#include "network/VZqServerRequests.h"
#include "network/ZqNetworkLayer.h"
#include "network/ZqServerAddress.h"
#include "language/interpreter/ErrorDialog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "app/core/VZqApplication.h"
#include "forms/context/saisierec.h"
#include "app/database/VZqDatabase_application.h"
#include "app/files/ZqFolders.h"
#include "app/database/VZqDatabase_dialzq.h"
#include "app/menus/native/ZqNativeWindows.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "app/tasks/IZqLoginToken.h"
#include "app/tasks/VZqCommand.h"
#include "app/menus/VOnEventCallBackController.h"
#include "app/processes/ZqProcessesJSON.h"
#include "app/processes/ZqResourceNotifications.h"
#include "resources/resman/VResListeners.h"
#include "app/windows/ZqProcessWindows.h"
#include "app/startup/ZqStartupSearch.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "app/tasks/VZqControllerTask.h"
#include "app/tasks/VZqTaskManager.h"
#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqCommand.h"
#include "app/processes/processid.h"
#include "language/text/LegacyCodePage.h"
#include "dbbinding/security/VSecurityManager.h"
#include "platform/markon/localization/VLocalizationManager.h"
#include "platform/carbon/ResourceFiles.h"
#include "platform/carbon/VOpenURLEvents.h"
#include "platform/fenestra/VAlert.h"
#include "platform/fenestra/VClipboardWindow.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fenestra/VScreen.h"
#include "app/files/ZqDatabasePaths.h"
#include "platform/dbzq/CDBZqManager.h"
#include "app/files/ZqFileKinds.h"
#include "app/menus/ZqMenuCommands.h"
#include "app/menus/ZqWindowMenu.h"
#include "app/windows/VZqWindowManager.h"
#include "app/processes/ZqProcessHelpers.h"
#include "trees/VTreeMenu.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fenestra/VEventQueue.h"
#include "platform/fenestra/VTestInterface.h"
#include "platform/fenestra/VEvents.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/files/VURL.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundoipc/components/VComponentManager.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"
#include "platform/markon/prefs/VPreferences.h"
#include "resources/localization/VResourceChain.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

// Main-loop passes, so that the processes run, until the condition holds (20 seconds at most).
bool PassUntil(const std::function<bool()>& inDone)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!inDone() && std::chrono::steady_clock::now() < end) {
        scanprocess(false, true);
        VTask::Sleep(1);
    }
    return inDone();
}

class FakeComponent : public CComponent {
public:
    explicit FakeComponent(CType inType) : fType(inType) {}
    CType GetComponentType() const override { return fType; }
    CType fType;
};

struct ExitCalled {
    sLONG status;
};

// The application with the outside world recorded: which components exist, what the quit did.
class TestApplication : public VZqApplication {
public:
    bool fWithLDAP = true;
    bool fKillSucceeds = true;
    bool fWithEngine = true;
    std::vector<std::string> fSteps;

    using VZqApplication::DoQuit;
    using VZqApplication::DoRun;

protected:
    CComponent* _RetainComponent(OsType inType) override
    {
        return (inType == 'LDAP' && fWithLDAP) ? new FakeComponent(inType) : nullptr;
    }
    CDBZqManager* _RetainEngineManager() override
    {
        return fWithEngine ? VZqApplication::_RetainEngineManager() : nullptr;
    }
    bool _KillRemainingTasks() override
    {
        fSteps.push_back("kill tasks");
        return fKillSucceeds;
    }
    void _CloseEngineManager() override
    {
        fSteps.push_back("close engine");
        VZqApplication::_CloseEngineManager();
    }
    [[noreturn]] void _ExitNow(sLONG inStatus) override { throw ExitCalled{inStatus}; }
};

class ApplicationTest : public testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq-app-" + std::to_string(::getpid()) + "-" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        fSavedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        ::setenv("HOME", fFolder.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (fFolder / "config").c_str(), 1);
        fSavedArgc = sProcessCommandLineArgc;
        fSavedArgv = sProcessCommandLineArgv;
        VAlert::ClearAnswers();
    }
    void TearDown() override
    {
        sProcessCommandLineArgc = fSavedArgc;
        sProcessCommandLineArgv = fSavedArgv;
        ::setenv("HOME", fSavedHome.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(fFolder);
    }
    void SetArguments(std::vector<std::string> inArguments)
    {
        fArguments = std::move(inArguments);
        fArguments.insert(fArguments.begin(), "Zq");
        fArgv.clear();
        for (std::string& argument : fArguments)
            fArgv.push_back(argument.data());
        fArgv.push_back(nullptr);
        sProcessCommandLineArgc = int(fArguments.size());
        sProcessCommandLineArgv = fArgv.data();
    }

    // A database of one table in the test's folder: NAME.zqs and NAME.zqd, full paths.
    std::pair<std::string, std::string> MakeDatabase(const std::string& inName)
    {
        const fs::path description = fFolder / (inName + ".xml");
        std::ofstream(description) << "<base name=\"" << inName
                                   << "\"><table name=\"People\" id=\"1\"><field name=\"Name\" id=\"1\" type=\"10\" "
                                      "limiting_length=\"40\"/></table></base>";
        const std::string structure = (fFolder / (inName + ".zqs")).string();
        const std::string data = (fFolder / (inName + ".zqd")).string();
        EXPECT_TRUE(VXMLParser::Init());
        VRefPtr<VValueBag> bag(new VValueBag, false);
        VRefPtr<VFile> file(new VFile(VString(description.string()), FPS_POSIX), false);
        EXPECT_EQ(LoadBagFromXMLFile(*file, VString("base"), *bag), VE_OK);
        VRefPtr<VFile> structureFile(new VFile(VString(structure), FPS_POSIX), false);
        VRefPtr<VFile> dataFile(new VFile(VString(data), FPS_POSIX), false);
        EXPECT_EQ(VZqDatabase_application::CreateFiles(*bag, *structureFile, *dataFile), VE_OK);
        VXMLParser::DeInit();
        return {structure, data};
    }

    fs::path fFolder;
    std::string fSavedHome;
    int fSavedArgc = 0;
    char** fSavedArgv = nullptr;
    std::vector<std::string> fArguments;
    std::vector<char*> fArgv;
};

}  // namespace

TEST_F(ApplicationTest, InitNeedsTheLDAPComponentAndMakesThePreferences)
{
    SetArguments({});
    {
        TestApplication application;
        application.fWithLDAP = false;
        EXPECT_FALSE(application.Init(701));
        EXPECT_EQ(application.GetExitStatus(), 1);
    }
    TestApplication application;
    application.fWithEngine = false;   // goes on without the engine
    ASSERT_TRUE(application.Init(701));
    ASSERT_NE(application.GetPreferences(), nullptr);
    std::vector<VString> alerts = VAlert::GetShownAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().ToUTF8(), "DBZq Component was not loaded. It's going to be difficult.");
    VRefPtr<VFile> preferences(application.RetainPreferencesFile(), VRefPtr<VFile>::AdoptTag{});
    ASSERT_TRUE(preferences);
    EXPECT_EQ(preferences->GetPath().GetPath(FPS_POSIX).ToUTF8(),
              (fFolder / "config" / "Zq" / "Zq Preferences v17.ZqPreferences").string());
}

TEST_F(ApplicationTest, InitMakesTheLanguageWithItsCommands)
{
    SetArguments({});
    {
        TestApplication application;
        application.fWithEngine = false;
        ASSERT_TRUE(application.Init(701));
        VLegacyLanguage* language = application.GetLanguage();
        ASSERT_NE(language, nullptr);
        EXPECT_EQ(VLegacyLanguage::Get(), language);
        // English names unless the preferences ask for the application's language.
        ASSERT_NE(application.GetLanguageLocalizationManager(), nullptr);
        EXPECT_EQ(application.GetLanguageLocalizationManager()->GetDialectCode(), DC_ENGLISH_US);
        // Declared with their implementations: a method calling them runs them.
        for (const char* name : {"Create Record", "Save Record", "Substring"}) {
            const int32_t number = language->FindCommandByName(VString(name));
            ASSERT_GT(number, 0) << name;
            ASSERT_NE(language->GetCommand(number), nullptr) << name;
            EXPECT_NE(language->GetCommand(number)->fProc, nullptr) << name;
        }
    }
    // The application's language goes with the application.
    EXPECT_EQ(VLegacyLanguage::Get(), nullptr);
}

TEST_F(ApplicationTest, StartEndsWithTheReasonForAMissingFile)
{
    std::ofstream(fFolder / "a.ZqB") << "structure";
    struct Case {
        std::vector<std::string> arguments;
        bool started;
        sLONG status;
    };
    const Case cases[] = {
        {{}, false, 0},                                                       // nothing to open: a normal end
        {{"--structure", (fFolder / "missing.ZqB").string()}, false, 1},
        {{(fFolder / "a.ZqB").string(), (fFolder / "missing.ZqD").string()}, false, 1},
        {{(fFolder / "a.ZqB").string()}, true, 1},
    };
    for (const Case& c : cases) {
        SetArguments(c.arguments);
        TestApplication application;
        ASSERT_TRUE(application.Init(701));
        testing::internal::CaptureStderr();
        EXPECT_EQ(application.Start(), c.started);
        std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(application.GetExitStatus(), c.status);
        if (c.status == 1 && !c.started) {
            EXPECT_NE(error.find("missing.Zq"), std::string::npos) << error;
        }
        application.fSteps.clear();
    }
}

TEST_F(ApplicationTest, QuitKillsTasksBeforeClosingTheEngine)
{
    SetArguments({});
    TestApplication application;
    ASSERT_TRUE(application.Init(701));
    // A connection to a server still open when the program quits ends with the network layer.
    VZqServerDispatcher server{VString("db")};
    VZqServerSession session;
    session.fAuthenticated = true;
    session.fDatabaseID = "db";
    VZqLoopbackConnection connection(server, session);
    VZqRequest::SetProcessConnection(&connection);
    VZqRequest::SetProcessConnection(nullptr);
    application.DoQuit();
    EXPECT_EQ(application.fSteps, (std::vector<std::string>{"kill tasks", "close engine"}));
    EXPECT_EQ(application.GetEngineManager(), nullptr);
    EXPECT_TRUE(connection.IsClosed());

    // Cancel in "Tasks pending": the engine is closed all the same, then the program ends with 0.
    TestApplication cancelled;
    ASSERT_TRUE(cancelled.Init(701));
    cancelled.fKillSucceeds = false;
    try {
        cancelled.DoQuit();
        ADD_FAILURE() << "the program should have ended";
    } catch (const ExitCalled& exit) {
        EXPECT_EQ(exit.status, 0);
    }
    EXPECT_EQ(cancelled.fSteps, (std::vector<std::string>{"kill tasks", "close engine"}));
}

TEST_F(ApplicationTest, InitStartsTheNetworkLayerOnTheSettingsDefaults)
{
    SetArguments({});
    // Left otherwise by an earlier run of the layer.
    ASSERT_EQ(SetServerPortNumber(20001), 0);
    NC_SetTimeOut(5);
    TestApplication application;
    ASSERT_TRUE(application.Init(701));
    // The port of "publication_port" and 60 times the minutes of "connections_timeout".
    EXPECT_EQ(GetServerPortNumber(), 19813);
    EXPECT_EQ(NC_GetTimeOutMilliseconds(), 60 * 1000);
    char* address = nullptr;
    ASSERT_EQ(findAddrComm(VString("127.0.0.1"), &address, false), 0);
    EXPECT_EQ(GetServerAddressPort(address), 19813);
    freefindAddrPtr(address);
    application.DoQuit();
}

namespace {

class OpenDatabaseApplication : public TestApplication {
public:
    bool IsDatabaseOpen() const override { return true; }
};

VOpenURLEvent FileURLEvent(const fs::path& inPath, sLONG inSender)
{
    VString url;
    VURL(VFilePath(VString(inPath.string()), FPS_POSIX)).GetAbsoluteURL(url, true);
    return VOpenURLEvent{url.ToUTF8(), inSender};
}

}  // namespace

TEST_F(ApplicationTest, OpenURLEventsFromThisProgramOnlyAndAskedWithADatabaseOpen)
{
    SetArguments({});
    fs::path base = fFolder / "b.ZqB";
    std::ofstream(base) << "x";   // a file URL names an existing structure
    {
        TestApplication application;
        ASSERT_TRUE(application.Init(701));
        EXPECT_EQ(VOpenURLEvents::Post(FileURLEvent(base, sLONG(::getpid()) + 1)), 0);
        EXPECT_FALSE(application.ForgetNextStartupOptions());
        EXPECT_FALSE(application.IsQuitting());
        VOpenURLEvents::Post(VOpenURLEvent{"not a url", sLONG(::getpid())});
        EXPECT_FALSE(application.ForgetNextStartupOptions());
        VOpenURLEvents::Post(FileURLEvent(base, sLONG(::getpid())));
        std::optional<VZqStartupOptions> next = application.ForgetNextStartupOptions();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->fStructure.ToUTF8(), base.string());
        EXPECT_TRUE(application.IsQuitting());
    }
    OpenDatabaseApplication application;
    ASSERT_TRUE(application.Init(701));
    VOpenURLEvents::Post(FileURLEvent(base, sLONG(::getpid())));   // headless: the answer is no
    EXPECT_FALSE(application.ForgetNextStartupOptions());
    VAlert::PushAnswer(1);
    VOpenURLEvents::Post(FileURLEvent(base, sLONG(::getpid())));
    EXPECT_TRUE(application.ForgetNextStartupOptions());
}

// A server named by the program's own scheme restarts on it, from this program only.
TEST_F(ApplicationTest, OpenURLEventsNameAServerToo)
{
    SetArguments({});
    TestApplication application;
    ASSERT_TRUE(application.Init(701));
    VOpenURLEvents::Post(VOpenURLEvent{"zq://ann@db.example.com/", sLONG(::getpid()) + 1});
    EXPECT_FALSE(application.ForgetNextStartupOptions());
    VOpenURLEvents::Post(VOpenURLEvent{"zq://ann@db.example.com/", sLONG(::getpid())});
    std::optional<VZqStartupOptions> next = application.ForgetNextStartupOptions();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->fStructure.IsEmpty());
    EXPECT_TRUE(application.IsQuitting());
}

namespace {

// Records the structure each cycle's first process receives; once the first cycle's database is
// open it asks for a restart, once the second's is, for a quit.
class CyclingApplication : public TestApplication {
public:
    std::mutex fLock;
    std::vector<std::string> fCycles;
    std::atomic<int> fOpenings{0};
    VZqStartupOptions fRestartWith;

    VDatabaseStartupParameters* ForgetNextStartupParameters() override
    {
        VDatabaseStartupParameters* parameters = VZqApplication::ForgetNextStartupParameters();
        std::lock_guard<std::mutex> lock(fLock);
        fCycles.push_back(parameters != nullptr ? parameters->GetStructurePath().ToUTF8() : std::string());
        return parameters;
    }
    void DatabaseOpened(VZqDatabase_application* inDatabase) override
    {
        VZqApplication::DatabaseOpened(inDatabase);
        if (inDatabase == nullptr)
            return;
        if (++fOpenings == 1)
            PostToMainLoop([this] { RestartAsynchronously(fRestartWith); });
        else
            PostToMainLoop([this] { QuitAsynchronously(); });
    }
};

}  // namespace

TEST_F(ApplicationTest, RestartRunsASecondFirstProcessWithItsOptions)
{
    const auto [a, aData] = MakeDatabase("a");
    const auto [b, bData] = MakeDatabase("b");
    SetArguments({a, aData});
    CyclingApplication application;
    application.fRestartWith.fStructure = VString(b);
    application.fRestartWith.fData = VString(bData);
    ASSERT_TRUE(application.Init(701));
    application.DoRun();
    EXPECT_EQ(application.fCycles, (std::vector<std::string>{a, b}));
    EXPECT_EQ(application.fOpenings.load(), 2);
    EXPECT_FALSE(application.IsDatabaseOpen());
    EXPECT_EQ(application.GetExitStatus(), 0);
}

TEST_F(ApplicationTest, InterruptSignalEndsTheRunWithoutAQuestion)
{
    const auto [a, aData] = MakeDatabase("a");
    SetArguments({a, aData});
    TestApplication application;
    ASSERT_TRUE(application.Init(701));
    size_t alertsBefore = VAlert::GetShownAlerts().size();
    std::raise(SIGINT);
    application.DoRun();   // ends once the signal's Quit reached the first process
    EXPECT_TRUE(application.IsQuitting());
    EXPECT_FALSE(application.IsDatabaseOpen());
    EXPECT_EQ(application.GetExitStatus(), 0);
    EXPECT_EQ(VAlert::GetShownAlerts().size(), alertsBefore);
}

TEST_F(ApplicationTest, AStructureTheEngineCannotOpenEndsTheRunWithStatusOne)
{
    std::ofstream(fFolder / "a.ZqB") << "structure";
    SetArguments({(fFolder / "a.ZqB").string()});
    TestApplication application;
    ASSERT_TRUE(application.Init(701));
    application.DoRun();
    EXPECT_FALSE(application.IsDatabaseOpen());
    EXPECT_EQ(application.GetExitStatus(), 1);
}

TEST_F(ApplicationTest, ExtensionsFolderIsBesideTheExecutableFolder)
{
    SetArguments({});
    TestApplication application;
    VRefPtr<VFolder> executable(application.RetainFolder('EXEC'), VRefPtr<VFolder>::AdoptTag{});
    VRefPtr<VFolder> extensions(application.RetainFolder('ZqEX'), VRefPtr<VFolder>::AdoptTag{});
    ASSERT_TRUE(executable && extensions);
    VRefPtr<VFolder> parent(executable->RetainParentFolder(), VRefPtr<VFolder>::AdoptTag{});
    VString name;
    extensions->GetName(name);
    EXPECT_EQ(name.ToUTF8(), "Zq Extensions");
    VRefPtr<VFolder> extensionsParent(extensions->RetainParentFolder(), VRefPtr<VFolder>::AdoptTag{});
    EXPECT_EQ(extensionsParent->GetPath(), parent->GetPath());
}

namespace {

std::atomic<bool> sStubbornMayEnd{false};

// A task that does not end when asked to.
void StubbornTaskBody(VTask*)
{
    while (!sStubbornMayEnd.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The real task killing, with the program's end recorded instead of taken.
class RealKillApplication : public VZqApplication {
public:
    std::vector<std::string> fSteps;
    using VZqApplication::DoQuit;

protected:
    CComponent* _RetainComponent(OsType inType) override { return inType == 'LDAP' ? new FakeComponent(inType) : nullptr; }
    void _CloseEngineManager() override
    {
        fSteps.push_back("close engine");
        VZqApplication::_CloseEngineManager();
    }
    [[noreturn]] void _ExitNow(sLONG inStatus) override { throw ExitCalled{inStatus}; }
};

}  // namespace

TEST_F(ApplicationTest, TasksPendingIsAskedAndCancelStillClosesTheEngine)
{
    SetArguments({});
    RealKillApplication application;
    ASSERT_TRUE(application.Init(701));
    sStubbornMayEnd = false;
    VRefPtr<VTask> task(new VTask(nullptr, 0, eTaskStylePreemptive, &StubbornTaskBody), VRefPtr<VTask>::AdoptTag{});
    task->SetName(VString("stubborn"));
    ASSERT_TRUE(task->Run());
    VAlert::PushAnswer(2);   // Cancel
    sLONG status = -1;
    try {
        application.DoQuit();
    } catch (const ExitCalled& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(application.fSteps, (std::vector<std::string>{"close engine"}));
    std::vector<VString> alerts = VAlert::GetShownAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back().ToUTF8().rfind("Tasks pending: Task \"stubborn\" is still running.", 0), 0u)
        << alerts.back().ToUTF8();
    sStubbornMayEnd = true;
    task->WaitForDeath(10000);
}

TEST_F(ApplicationTest, ResourceChainTakesTheExtensionsFolderInNameOrder)
{
    SetArguments({});
    VRefPtr<VFolder> extensions;
    {
        TestApplication probe;
        extensions = VRefPtr<VFolder>(probe.RetainFolder('ZqEX'), VRefPtr<VFolder>::AdoptTag{});
    }
    ASSERT_TRUE(extensions);
    fs::path folder = extensions->GetPath().GetPath(FPS_POSIX).ToUTF8();
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* name : {"b.rsrc", "a.zqxr", "Localized.rsrc"})
        ASSERT_EQ(CreateResFileAtPath((folder / name).string()), 0) << name;
    {
        TestApplication application;
        ASSERT_TRUE(application.Init(701));
        ResFileRefNum a = FindOpenResFile((folder / "a.zqxr").string());
        ResFileRefNum b = FindOpenResFile((folder / "b.rsrc").string());
        ASSERT_NE(a, -1);
        ASSERT_NE(b, -1);
        EXPECT_TRUE(application.GetResourceChain()->GoodRef(a));
        EXPECT_EQ(application.GetApplicationResourceFile(), b);   // the last one added
        EXPECT_EQ(FindOpenResFile((folder / "Localized.rsrc").string()), -1);
    }
    fs::remove_all(folder);
}

TEST_F(ApplicationTest, UnknownDataLookupModeEndsTheStartWithItsReason)
{
    SetArguments({});
    TestApplication application;
    ASSERT_TRUE(application.Init(701));
    VRefPtr<VFolder> resources(application.RetainFolder('RSRC'), VRefPtr<VFolder>::AdoptTag{});
    ASSERT_TRUE(resources);
    fs::path plist = fs::path(resources->GetPath().GetPath(FPS_POSIX).ToUTF8()).parent_path().parent_path() / "Info.plist";
    std::ofstream(plist) << "<?xml version=\"1.0\"?><plist><dict><key>com.Zq.BuildApp.LastDataPathLookup</key>"
                            "<string>Bogus</string></dict></plist>";
    testing::internal::CaptureStderr();
    bool started = application.Start();
    std::string error = testing::internal::GetCapturedStderr();
    fs::remove(plist);
    EXPECT_FALSE(started);
    EXPECT_EQ(application.GetExitStatus(), 1);
    EXPECT_NE(error.find("Invalid datafile path storage/lookup mode"), std::string::npos) << error;
}

// The Info.plist key "ErrorLogFileName": the runtime errors' log, a bare name taken in the folder
// that holds the program; the start also installs the program's runtime error dialog.
TEST_F(ApplicationTest, TheErrorLogIsNamedByTheInfoPlistBesideTheProgram)
{
    SetArguments({});
    TestApplication application;
    ASSERT_TRUE(application.Init(701));
    VRefPtr<VFolder> resources(application.RetainFolder('RSRC'), VRefPtr<VFolder>::AdoptTag{});
    VRefPtr<VFolder> program(application.RetainFolder('EXEC'), VRefPtr<VFolder>::AdoptTag{});
    ASSERT_TRUE(resources);
    ASSERT_TRUE(program);
    fs::path plist = fs::path(resources->GetPath().GetPath(FPS_POSIX).ToUTF8()).parent_path().parent_path() / "Info.plist";
    fs::create_directories(plist.parent_path());
    std::ofstream(plist) << "<?xml version=\"1.0\"?><plist><dict><key>ErrorLogFileName</key>"
                            "<string>zq-errors.log</string></dict></plist>";
    SetErrorDialogRunner(nullptr);
    application.Start();
    fs::remove(plist);
    const fs::path folder = fs::canonical(fs::path(program->GetPath().GetPath(FPS_POSIX).ToUTF8()));
    EXPECT_EQ((folder / "zq-errors.log").string(), GetErrorLogPath());
    EXPECT_NE(nullptr, GetErrorDialogRunner());
    LogErrorMessage(VString("an error"), VString(), VString("m"), 3);
    std::ifstream in(folder / "zq-errors.log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("error: an error\nlocation: m, line 3\n\n")) << text.str();
    fs::remove(folder / "zq-errors.log");
    SetErrorLogFileName(VString(), VString());
    SetErrorDialogRunner(nullptr);
}

TEST_F(ApplicationTest, ComponentBundlesAreRegisteredExceptTheCompiler)
{
    SetArguments({});
    TestApplication application;
    VRefPtr<VFolder> components(application.RetainFolder('NCMP'), VRefPtr<VFolder>::AdoptTag{});
    ASSERT_TRUE(components);
    fs::path folder = components->GetPath().GetPath(FPS_POSIX).ToUTF8();
    fs::create_directories(folder / "Graphs.bundle");
    fs::create_directories(folder / "Zq Compiler 17.bundle");
    ASSERT_TRUE(application.Init(701));
    std::vector<std::string> registered;
    for (const VFilePath& path : VComponentManager::GetRegisteredLibraries())
        registered.push_back(path.GetPath(FPS_POSIX).ToUTF8());
    fs::remove_all(folder);
    auto has = [&](const char* name) {
        return std::any_of(registered.begin(), registered.end(),
                           [&](const std::string& p) { return p.find(name) != std::string::npos; });
    };
    EXPECT_TRUE(has("Graphs.bundle"));
    EXPECT_FALSE(has("Zq Compiler"));
}

TEST_F(ApplicationTest, DialectAndConverters)
{
    SetArguments({});
    TestApplication application;
    ASSERT_TRUE(application.Init(701));
    EXPECT_EQ(application.GetDefaultDialect(), 1033);   // the application's only localization is English
    EXPECT_FALSE(application.IsDefaultLayoutRToL());
    VUniToMacConverter* roman = application.GetUniToMacConverter(0);
    ASSERT_NE(roman, nullptr);
    EXPECT_EQ(application.GetUniToMacConverter(0), roman);   // made once, then kept
    EXPECT_EQ(roman->GetScript(), MultiByteCode(0));
}

namespace {

class PreferencesWatcher : public TestApplication {
public:
    std::vector<VPreferences*> fChanges;

protected:
    void DoPreferencesChanged(VPreferences* inPreferences) override { fChanges.push_back(inPreferences); }
};

}  // namespace

TEST_F(ApplicationTest, PreferenceChangesReachTheApplicationOnItsMainLoop)
{
    SetArguments({});
    PreferencesWatcher application;
    ASSERT_TRUE(application.Init(701));
    VRefPtr<VPreferences> kept(application.GetPreferences());
    VPreferences* installed = kept.Get();
    ASSERT_EQ(application.fChanges, std::vector<VPreferences*>{installed});   // at once
    application.SetPreferences(installed);                                      // same object: nothing
    installed->TellPrefsHaveChanged();
    EXPECT_EQ(application.fChanges.size(), 1u);                                 // not before the main loop runs
    application.RunMainLoopOnce(std::chrono::milliseconds(0));
    EXPECT_EQ(application.fChanges.size(), 2u);
    VRefPtr<VPreferences> other(VPreferences::Create(), VRefPtr<VPreferences>::AdoptTag{});
    application.SetPreferences(other.Get());
    installed->TellPrefsHaveChanged();   // the old object is no longer followed
    application.RunMainLoopOnce(std::chrono::milliseconds(0));
    EXPECT_EQ(application.fChanges, (std::vector<VPreferences*>{installed, installed, other.Get()}));
}

namespace {

// The types of the processes the processes list shows.
std::vector<sLONG> ListedProcessTypes()
{
    VRefPtr<VJSONArray> list(CreateProcessesJSONArray(), VRefPtr<VJSONArray>::AdoptTag{});
    std::vector<sLONG> types;
    for (size_t i = 0; i < list->GetCount(); ++i)
        if (VJSONObject* process = (*list)[i].GetObject())
            types.push_back(process->GetProperty(VString("type")).GetLong());
    return types;
}

// Once its database is open: notes the processes listed and the timer process, then a process
// makes a window and notes the window's registration; that process quits the program.
class WiredApplication : public TestApplication {
public:
    std::vector<sLONG> fTypesWhileRunning;
    VRefPtr<VTask> fTimerTask;
    std::atomic<int32_t> fWindowProcess{0};
    std::atomic<int32_t> fWindowOwner{0};
    std::atomic<bool> fDispatcherInstalled{false};

    void DatabaseOpened(VZqDatabase_application* inDatabase) override
    {
        VZqApplication::DatabaseOpened(inDatabase);
        if (inDatabase == nullptr)
            return;
        PostToMainLoop([this] {
            fTypesWhileRunning = ListedProcessTypes();
            fDispatcherInstalled = GetEventDispatcher() != nullptr;
            VRefPtr<VZqTask> timer(GetZqTask(VZqControllerTask::GetProcessID()), VRefPtr<VZqTask>::AdoptTag{});
            if (timer)
                fTimerTask = VRefPtr<VTask>(timer->GetTask());
            sWired = this;
            NewZqTask(&WindowProcess, 0, VString("Window maker"), 0, 0, nullptr);
        });
    }

private:
    static inline WiredApplication* sWired = nullptr;

    static void WindowProcess(VZqTask* inProcess, IRefCountable*)
    {
        WiredApplication* application = sWired;
        application->fWindowProcess = inProcess->GetNumber();
        VWindow* window = NewCarbonWindow(Rect{50, 50, 250, 350}, VString("Made by a process"), 8, kLevelDocument,
                                          nullptr, 0, 0);
        if (VZqWindowState* state = window != nullptr ? GetZqWindowState(window) : nullptr)
            application->fWindowOwner = state->GetProcess();
        if (window != nullptr)
            myDisposeWindow(window);
        application->PostToMainLoop([application] { application->QuitAsynchronously(); });
    }
};

}  // namespace

TEST_F(ApplicationTest, TheRunHasItsTimerProcessAndRegistersTheWindowsOfProcesses)
{
    const auto [a, aData] = MakeDatabase("a");
    SetArguments({a, aData});
    WiredApplication application;
    ASSERT_TRUE(application.Init(701));
    EXPECT_EQ(VZqControllerTask::GetHost(), static_cast<IZqControllerHost*>(&application));
    application.DoRun();
    EXPECT_EQ(application.GetExitStatus(), 0);
    EXPECT_TRUE(application.fDispatcherInstalled.load());
    EXPECT_NE(std::find(application.fTypesWhileRunning.begin(), application.fTypesWhileRunning.end(),
                        sLONG(kZqTimerProcessType)),
              application.fTypesWhileRunning.end());
    ASSERT_TRUE(application.fTimerTask);
    ASSERT_GT(application.fWindowProcess.load(), 0);
    EXPECT_EQ(application.fWindowOwner.load(), application.fWindowProcess.load());

    application.DoQuit();
    EXPECT_TRUE(application.fTimerTask->IsDead());
    EXPECT_EQ(VZqControllerTask::GetProcessID(), -1);
    EXPECT_EQ(VZqControllerTask::GetHost(), nullptr);
    EXPECT_EQ(std::count(application.fTypesWhileRunning.begin(), application.fTypesWhileRunning.end(),
                         sLONG(kZqTimerProcessType)), 1);
    std::vector<sLONG> after = ListedProcessTypes();
    EXPECT_EQ(std::find(after.begin(), after.end(), sLONG(kZqTimerProcessType)), after.end());
    EXPECT_EQ(application.GetEventDispatcher(), nullptr);   // windows and dispatcher go with the quit
}

namespace {

// Watches the timer process: the jobs only its database loop does (the monitor's idling) and the
// window idling both loops do. Once the database is open, the first database job quits the program
// (or 20 seconds without one); the close sequence then takes the timer out of its database loop
// and lets it idle a few rounds before the processes end.
class TimerWatchingApplication : public TestApplication {
public:
    std::atomic<int> fDatabaseJobsWhileOpen{0};
    std::atomic<int> fDatabaseJobsAfterClose{0};
    std::atomic<int> fIdlesAfterClose{0};
    std::atomic<bool> fClosing{false};
    std::atomic<bool> fUsingAfterClose{true};
    std::atomic<bool> fTimerRanOn{false};
    std::atomic<bool> fDatabaseOpenAtClose{false};

    void IdleMonitor() override { ++(fClosing.load() ? fDatabaseJobsAfterClose : fDatabaseJobsWhileOpen); }
    void DatabaseOpened(VZqDatabase_application* inDatabase) override
    {
        VZqApplication::DatabaseOpened(inDatabase);
        if (inDatabase != nullptr)
            PostToMainLoop([this] {
                PassUntil([this] { return fDatabaseJobsWhileOpen.load() > 0; });
                QuitAsynchronously();
            });
    }
    void IdleWindows() override
    {
        if (fClosing.load())
            ++fIdlesAfterClose;
    }
    void DatabaseWillClose(VZqDatabase_application* inDatabase) override
    {
        fDatabaseOpenAtClose = inDatabase != nullptr && inDatabase == GetOpenDatabase();
        VZqApplication::DatabaseWillClose(inDatabase);
        fClosing = true;
        VZqControllerTask* timer = VZqControllerTask::Get();
        fUsingAfterClose = timer == nullptr || timer->IsUsingDatabase();
        fTimerRanOn = PassUntil([this] { return fIdlesAfterClose.load() >= 3; });
    }

};

}  // namespace

TEST_F(ApplicationTest, TheTimerProcessUsesTheDatabaseFromItsOpeningToItsClose)
{
    const auto [a, aData] = MakeDatabase("a");
    SetArguments({a, aData});
    TimerWatchingApplication application;
    ASSERT_TRUE(application.Init(701));
    application.DoRun();
    EXPECT_EQ(application.GetExitStatus(), 0);
    EXPECT_GE(application.fDatabaseJobsWhileOpen.load(), 1);
    EXPECT_TRUE(application.fDatabaseOpenAtClose.load());
    EXPECT_FALSE(application.fUsingAfterClose.load());
    EXPECT_TRUE(application.fTimerRanOn.load());
    EXPECT_EQ(application.fDatabaseJobsAfterClose.load(), 0);
    EXPECT_FALSE(application.IsDatabaseOpen());
    application.DoQuit();
}

namespace {

// An application whose open database loses its server while it runs; it quits once the timer
// process has taken the error.
class ServerLostApplication : public TestApplication {
public:
    std::atomic<bool> fLostAtClose{false};

    void DatabaseOpened(VZqDatabase_application* inDatabase) override
    {
        TestApplication::DatabaseOpened(inDatabase);
        if (inDatabase != nullptr)
            PostToMainLoop([this, inDatabase] {
                VZqControllerTask::SignalCriticalNetworkError(VE_UNKNOWN_ERROR);
                PassUntil([inDatabase] { return inDatabase->HasLostConnection(); });
                QuitAsynchronously();
            });
    }
    void DatabaseWillClose(VZqDatabase_application* inDatabase) override
    {
        fLostAtClose = inDatabase != nullptr && inDatabase->HasLostConnection();
        TestApplication::DatabaseWillClose(inDatabase);
    }
};

}  // namespace

// The timer process takes the critical network error: the open database is marked as cut from
// its server.
TEST_F(ApplicationTest, ALostServerMarksTheOpenDatabase)
{
    const auto [a, aData] = MakeDatabase("a");
    SetArguments({a, aData});
    ServerLostApplication application;
    ASSERT_TRUE(application.Init(701));
    application.DoRun();
    EXPECT_EQ(application.GetExitStatus(), 0);
    EXPECT_TRUE(application.fLostAtClose.load());
    application.DoQuit();
}

TEST_F(ApplicationTest, TheProgramsKeyboardShortcutsAreTakenBeforeAnyProcess)
{
    SetArguments({});
    TestApplication application;
    initprocesses();
    frontProcess = 0;
    struct Case {
        KeyCode key;
        const char* text;
        KeyModifiers modifiers;
        bool taken;
    };
    const Case cases[] = {
        {KC_F1 + 1, "", KM_COMMAND | KM_SHIFT, true},                  // reopens the explorer
        {KC_F1 + 1, "", KM_COMMAND | KM_SHIFT | KM_OPTION, false},
        {KC_F1 + 1, "", KM_COMMAND, false},
        {0, "C", KM_COMMAND | KM_SHIFT | KM_CONTROL, true},           // no process holds the priority events
        {0, "c", KM_COMMAND | KM_SHIFT, false},
        {0, "x", KM_COMMAND | KM_SHIFT | KM_CONTROL, false},
    };
    for (const Case& c : cases) {
        auto* key = new VEvent(kEventClassKeyboard, kEventRawKeyDown);
        key->fKeyCode = c.key;
        key->fText = VString(c.text);
        key->fModifiers = c.modifiers;
        auto* event = new VZqEvent(key);
        EXPECT_EQ(application.HandleApplicationShortcut(event), c.taken) << c.key << c.text << c.modifiers;
        event->Release();
        key->Release();
    }
    auto* click = new VEvent(kEventClassMouse, kEventMouseDown);
    click->fModifiers = KM_COMMAND | KM_SHIFT;
    auto* event = new VZqEvent(click);
    EXPECT_FALSE(application.HandleApplicationShortcut(event));
    event->Release();
    click->Release();

    auto& queue = VZqScheduler::sInstance->GetProcess(0)->eventQueue->GetEvents();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front()->GetCommand()->GetCode(), OsType('REXP'));
    EXPECT_EQ(queue.front()->GetCommand()->GetMenuNumber(), 1);
    deinitprocesses();
}

namespace {

// Records where each application command ran. Once the database is open, a new process that waits
// for its events is posted 'QUIT': the command must travel to the first process and quit the
// program there.
class CommandRecordingApplication : public TestApplication {
public:
    std::mutex fLock;
    std::vector<std::pair<int32_t, OsType>> fRuns;   // process, code
    std::atomic<int32_t> fAsker{0};
    std::atomic<bool> fForwarded{false};
    std::atomic<bool> fOpenDatabaseByEmptyID{false};

    bool ProcessZqCommand(VZqCommand* inCommand) override
    {
        {
            std::lock_guard<std::mutex> guard(fLock);
            fRuns.emplace_back(processid(), inCommand->GetCode());
        }
        return VZqApplication::ProcessZqCommand(inCommand);
    }
    void DatabaseOpened(VZqDatabase_application* inDatabase) override
    {
        VZqApplication::DatabaseOpened(inDatabase);
        if (inDatabase == nullptr)
            return;
        VFilePath structureFolder;
        fOpenDatabaseByEmptyID = GetDatabaseFromID(VString()) == inDatabase && GetDatabasePath(structureFolder) == VE_OK &&
                                 structureFolder.GetPosixUTF8().find("zq-app-") != std::string::npos;
        sRecording = this;
        PostToMainLoop([this] {
            NewZqTask(&Asker, 0, VString("Asker"), 0, 0, nullptr);
            const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (fAsker.load() == 0 && std::chrono::steady_clock::now() < started) {
                scanprocess(false, true);
                VTask::Sleep(1);
            }
            if (fAsker.load() > 0) {
                // Commands of process 1 asked elsewhere run there too.
                for (OsType code : {OsType('DATT'), OsType('CLIP'), OsType('REXP')})
                    PostZqCommand(fAsker.load(), code, 0, 0);
                PostZqCommand(fAsker.load(), 'QUIT', -1, 0);
            }
            // Without the forwarding the run would not end: give up after 20 seconds.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!IsQuitting() && std::chrono::steady_clock::now() < end) {
                scanprocess(false, true);
                VTask::Sleep(1);
            }
            QuitAsynchronously();
        });
    }

private:
    static inline CommandRecordingApplication* sRecording = nullptr;
    static void Asker(VZqTask* inProcess, IRefCountable*)
    {
        CommandRecordingApplication* application = sRecording;
        application->fAsker = inProcess->GetNumber();
        // The process waits for its events; the quit is posted to it.
        VZqEventScope events;
        while (!application->IsQuitting() && !inProcess->GetTask()->IsDying())
            if (events.RunEventLoop(nullptr, 1))
                application->fForwarded = true;
    }
};

}  // namespace

TEST_F(ApplicationTest, QuitAskedByAnotherProcessRunsInTheFirstProcess)
{
    const auto [a, aData] = MakeDatabase("a");
    SetArguments({a, aData});
    CommandRecordingApplication application;
    ASSERT_TRUE(application.Init(701));
    // The main task hears of the database's opening and closing.
    std::vector<std::string> heard;
    application.GetDatabaseDidOpenSignal().Connect(&heard, nullptr, [&heard, &application](VZqDatabase_application* inDatabase) {
        heard.push_back(inDatabase == application.GetOpenDatabase() ? "opened" : "other");
    });
    application.GetDatabaseWillCloseSignal().Connect(&heard, nullptr, [&heard, &application](VZqDatabase_application* inDatabase) {
        heard.push_back(inDatabase == application.GetOpenDatabase() ? "closing" : "other");
    });
    ASSERT_NE(VZqDatabase_dialzq::Get(), nullptr);
    EXPECT_EQ(application.GetDatabaseFromID(VString("/dialzq")), VZqDatabase_dialzq::Get());
    EXPECT_EQ(application.GetDatabaseFromID(VString("NoSuchComponent")), nullptr);
    application.DoRun();
    EXPECT_TRUE(application.fOpenDatabaseByEmptyID.load());
    EXPECT_EQ(heard, (std::vector<std::string>{"opened", "closing"}));
    EXPECT_EQ(application.GetExitStatus(), 0);
    ASSERT_GT(application.fAsker.load(), 1);
    EXPECT_TRUE(application.fForwarded.load());
    std::lock_guard<std::mutex> guard(application.fLock);
    // The close sequence then asks the processes to close their windows ('cALP').
    const int32_t asker = application.fAsker.load();
    for (OsType code : {OsType('QUIT'), OsType('DATT'), OsType('CLIP'), OsType('REXP')}) {
        std::vector<int32_t> where;
        for (const auto& run : application.fRuns)
            if (run.second == code)
                where.push_back(run.first);
        EXPECT_EQ(where, (std::vector<int32_t>{asker, 1})) << std::string(reinterpret_cast<const char*>(&code), 4);
    }
    // There the user is told what is not in this program, and the clipboard window is shown.
    std::string told;
    for (const VString& alert : VAlert::GetShownAlerts())
        told += alert.ToUTF8() + "\n";
    EXPECT_NE(told.find("Maintenance and Security Center is not available"), std::string::npos) << told;
    EXPECT_NE(told.find("Runtime Explorer is not available"), std::string::npos) << told;
    EXPECT_NE(VClipboardWindow::Find(), nullptr);
    application.DoQuit();
}

namespace {
class MemberOf12 : public IZqLoginToken {
public:
    int32_t GetUserID() const override { return 4; }
    bool IsAdministrator() const override { return false; }
    bool IsDesigner() const override { return false; }
    int32_t GetDefaultOwner() const override { return 0; }
    bool IsInGroup(int32_t inGroup) const override { return inGroup == 12; }
};
class NotAToken : public IRefCountable {};
}  // namespace

TEST_F(ApplicationTest, TheApplicationEndsTheActionChainAndAnswersItsCommands)
{
    SetArguments({});
    TestApplication application;
    VZqActionUIStateCollection states;
    for (const char* action : {"quit", "showClipboard", "msc", "design", "userMode", "databaseSettings", "copy"})
        states.Insert(VString(action));
    states.AskHandlers(&application);
    EXPECT_TRUE(states.GetActionState(VString("showClipboard")).IsEnabled());
    for (const char* action : {"quit", "msc", "design", "userMode", "databaseSettings", "copy"})
        EXPECT_TRUE(states.GetActionState(VString(action)).IsUnknownState()) << action;
    EXPECT_EQ(application.IAH_GetNextActionHandler(), nullptr);

    struct Case {
        OsType code;
        bool handled;
    } cases[] = {{'WELC', true}, {'COMP', false}, {'sALL', false}, {'STRC', false}, {'QURY', false}, {'ZZZZ', false},
                 {'WAIF', true}};
    for (const Case& c : cases) {
        VRefPtr<VZqCommand> command(new VZqCommand(c.code, 0, 0, VString()), VRefPtr<VZqCommand>::AdoptTag{});
        EXPECT_EQ(application.ProcessZqCommand(command.Get()), c.handled) << std::string(reinterpret_cast<const char*>(&c.code), 4);
    }
    // Without a database and outside any process, every user is the designer and administrator.
    EXPECT_EQ(application.GetCurrentUserID(), 1);
    EXPECT_TRUE(application.IsCurrentUserAdmin());
    EXPECT_EQ(application.GetDatabaseFromID(VString()), nullptr);
    VRefPtr<MemberOf12> member(new MemberOf12, VRefPtr<MemberOf12>::AdoptTag{});
    VRefPtr<NotAToken> stranger(new NotAToken, VRefPtr<NotAToken>::AdoptTag{});
    EXPECT_TRUE(application.IsUserOfTokenInGroup(member.Get(), 12));
    EXPECT_FALSE(application.IsUserOfTokenInGroup(member.Get(), 5));
    EXPECT_TRUE(application.IsUserOfTokenInGroup(member.Get(), 0));
    EXPECT_FALSE(application.IsUserOfTokenInGroup(stranger.Get(), 5));
    EXPECT_TRUE(application.IsUserOfTokenInGroup(nullptr, 5));   // no database: no login needed
    // The window commands of the core: all windows collapsed, then all brought back.
    VWindowMgr::Reset();
    VWindow* window = VWindowMgr::CreateWindow(WC_Document, WindowAttribute(WA_CollapseBox), VRect(10, 10, 200, 100));
    ASSERT_NE(window, nullptr);
    window->Show();
    for (OsType code : {OsType('WMIA'), OsType('WBAF')}) {
        VRefPtr<VZqCommand> command(new VZqCommand(code, 0, 0, VString()), VRefPtr<VZqCommand>::AdoptTag{});
        EXPECT_TRUE(application.ProcessZqCommand(command.Get()));
        EXPECT_EQ(window->IsCollapsed(), code == 'WMIA');
    }
    VWindowMgr::Reset();
    VFilePath path;
    EXPECT_EQ(application.GetDatabasePath(path), MAKE_VERROR(FourCC("qov "), 650));
    EXPECT_EQ(application.GetDBResourcePath(path), MAKE_VERROR(FourCC("qov "), 650));
    VErrorTaskContext::GetCurrent().FlushLastContext();
}

namespace {

class RestartRecordingApplication : public TestApplication {
public:
    std::vector<std::string> fRestarts;
    std::vector<sLONG> fModes;
    std::vector<std::string> fData;   // the data file, "+" in front when it is to be created
    void RestartAsynchronously(IRefCountable* inParameters) override
    {
        auto* parameters = dynamic_cast<VDatabaseStartupParameters*>(inParameters);
        fRestarts.push_back(parameters != nullptr ? parameters->GetStructurePath().ToUTF8() : std::string());
        fModes.push_back(parameters != nullptr ? parameters->GetStructureOpeningMode() : -1);
        if (parameters != nullptr)
            fData.push_back(
                (parameters->GetDataFileOpeningMode() == VDatabaseStartupParameters::kDataCreate ? "+" : "") +
                parameters->GetDataPath().ToUTF8());
    }
};

// A database shortcut file in the folder, modified at the given second of 2024.
void WriteShortcut(const fs::path& inFolder, const std::string& inName, const std::string& inStructure,
                   const std::string& inServer, int inSecond)
{
    VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters,
                                                   VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    if (!inStructure.empty())
        parameters->SetStructurePath(VString(inStructure));
    if (!inServer.empty()) {
        parameters->SetServerName(VString("Base"));
        parameters->SetServerAddress(VString(inServer));
    }
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    parameters->SaveToBag(*bag);
    VString xml;
    bag->DumpXML(xml, VString("database_shortcut"), true);
    const fs::path file = inFolder / (inName + ".ZqLink");
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" << xml.ToUTF8();
    fs::last_write_time(file, fs::file_time_type() + std::chrono::hours(24 * 365 * 54) + std::chrono::seconds(inSecond));
}

}  // namespace

TEST_F(ApplicationTest, RecentDatabasesOpenNewestFirstAndClearTogether)
{
    SetArguments({});
    const auto [a, aData] = MakeDatabase("a");
    ASSERT_TRUE(VXMLParser::Init());
    VRefPtr<VFolder> localFolder(RetainZqFolder(kZqFolder_LocalFavorites, true, nullptr), VRefPtr<VFolder>::AdoptTag{});
    VRefPtr<VFolder> remoteFolder(RetainZqFolder(kZqFolder_RemoteFavorites, true, nullptr), VRefPtr<VFolder>::AdoptTag{});
    ASSERT_TRUE(localFolder && remoteFolder);
    const fs::path local(localFolder->GetPath().GetPosixUTF8());
    const fs::path remote(remoteFolder->GetPath().GetPosixUTF8());
    for (int i = 0; i < 16; ++i)
        WriteShortcut(local, "a" + std::to_string(i), a, "", i);
    WriteShortcut(local, "gone", (fFolder / "gone.zqs").string(), "", 100);
    WriteShortcut(remote, "Office", "", "192.168.1.4:19813", 5);

    RestartRecordingApplication application;
    ASSERT_TRUE(application.Init(701));
    VZqFavoritesManager& favorites = application.GetFavoritesManager();
    favorites.ReloadFavorites();
    // The missing structure's shortcut goes, and the oldest beyond 15.
    EXPECT_EQ(favorites.GetLocalNames().size(), 15u);
    EXPECT_FALSE(fs::exists(local / "gone.ZqLink"));
    EXPECT_FALSE(fs::exists(local / "a0.ZqLink"));
    EXPECT_TRUE(fs::exists(local / "a1.ZqLink"));
    EXPECT_EQ(favorites.GetLocalNames()[0], VString("a.zqs"));
    VString path;
    ASSERT_TRUE(favorites.GetNthLocalPath(1, path));
    EXPECT_NE(path.ToUTF8().find("a15.ZqLink"), std::string::npos);
    EXPECT_FALSE(favorites.GetNthLocalPath(16, path));
    ASSERT_EQ(favorites.GetRemoteNames().size(), 1u);
    EXPECT_EQ(favorites.GetRemoteNames()[0], VString("Office - 192.168.1.4:19813"));

    // The first entry of the menu restarts on its structure; a remote entry follows the locals.
    VRefPtr<VZqCommand> open(new VZqCommand('OpRt', 1, 0, VString()), VRefPtr<VZqCommand>::AdoptTag{});
    EXPECT_TRUE(application.ProcessZqCommand(open.Get()));
    ASSERT_EQ(application.fRestarts.size(), 1u);
    EXPECT_EQ(application.fRestarts[0], a);
    VRefPtr<VZqCommand> openRemote(new VZqCommand('OpRt', 16, 0, VString()), VRefPtr<VZqCommand>::AdoptTag{});
    EXPECT_TRUE(application.ProcessZqCommand(openRemote.Get()));
    EXPECT_EQ(application.fRestarts.size(), 2u);
    VRefPtr<VZqCommand> beyond(new VZqCommand('OpRt', 17, 0, VString()), VRefPtr<VZqCommand>::AdoptTag{});
    EXPECT_FALSE(application.ProcessZqCommand(beyond.Get()));

    // A structure that is gone is told, nothing restarts.
    application.OpenRecentDatabase(VString((fFolder / "missing.zqs").string()), false);
    EXPECT_EQ(application.fRestarts.size(), 2u);
    const std::vector<VString> alerts = VAlert::GetShownAlerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_NE(alerts.back().ToUTF8().find((fFolder / "missing.zqs").string()), std::string::npos) << alerts.back().ToUTF8();

    VRefPtr<VZqCommand> clear(new VZqCommand('ClRt', 0, 0, VString()), VRefPtr<VZqCommand>::AdoptTag{});
    EXPECT_TRUE(application.ProcessZqCommand(clear.Get()));
    EXPECT_TRUE(favorites.GetLocalNames().empty());
    EXPECT_TRUE(favorites.GetRemoteNames().empty());
    EXPECT_FALSE(fs::exists(remote / "Office.ZqLink"));

    // Restarts in interpreted or compiled mode: nothing without a database, else the database's
    // parameters in that mode.
    VRefPtr<VZqCommand> compiled(new VZqCommand('RSCP', 0, 0, VString()), VRefPtr<VZqCommand>::AdoptTag{});
    EXPECT_TRUE(application.ProcessZqCommand(compiled.Get()));
    EXPECT_EQ(application.fRestarts.size(), 2u);
    application.DoQuit();
    VXMLParser::DeInit();
}

TEST_F(ApplicationTest, RestartsInInterpretedOrCompiledModeKeepTheDatabase)
{
    const auto [a, aData] = MakeDatabase("a");
    SetArguments({a, aData});
    RestartRecordingApplication withDatabase;
    ASSERT_TRUE(withDatabase.Init(701));
    VRefPtr<VFile> structure(new VFile(VString(a), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    VError err = VE_OK;
    VRefPtr<VZqDatabase_application> database(VZqDatabase_application::Open(*structure, nullptr, &err),
                                              VRefPtr<VZqDatabase_application>::AdoptTag{});
    ASSERT_TRUE(database);
    withDatabase.DatabaseOpened(database.Get());
    for (OsType code : {OsType('RSCP'), OsType('RSIN')}) {
        VRefPtr<VZqCommand> restart(new VZqCommand(code, 0, 0, VString()), VRefPtr<VZqCommand>::AdoptTag{});
        EXPECT_TRUE(withDatabase.ProcessZqCommand(restart.Get()));
    }
    withDatabase.DatabaseOpened(nullptr);
    ASSERT_EQ(withDatabase.fRestarts.size(), 2u);
    EXPECT_EQ(withDatabase.fRestarts[0], a);
    EXPECT_EQ(withDatabase.fModes, (std::vector<sLONG>{2, 1}));
    withDatabase.DoQuit();
}

// Without a login, a process is the Designer while the Designer has no password, and nobody once
// the Designer has one.
TEST_F(ApplicationTest, TheCurrentUserFollowsTheOpenDatabasesUsersAndGroups)
{
    const auto [a, aData] = MakeDatabase("a");
    SetArguments({a, aData});
    TestApplication application;
    VRefPtr<VFile> structure(new VFile(VString(a), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    VError err = VE_OK;
    VRefPtr<VZqDatabase_application> database(VZqDatabase_application::Open(*structure, nullptr, &err),
                                              VRefPtr<VZqDatabase_application>::AdoptTag{});
    ASSERT_TRUE(database);
    VSecurityManager* security = database->GetSecurityManager();
    ASSERT_NE(security, nullptr);
    application.DatabaseOpened(database.Get());
    ASSERT_NE(application.GetSecurityManager(), nullptr);
    EXPECT_EQ(application.GetCurrentUserID(), 1);
    EXPECT_TRUE(application.IsCurrentUserDesigner());
    VString name;
    application.GetCurrentUserName(name);
    EXPECT_EQ(name.ToUTF8(), "Designer");

    ASSERT_TRUE(security->SetUserPassword(VSecurityManager::kDesignerID, VString("pw")));
    EXPECT_EQ(application.GetCurrentUserID(), 0);
    EXPECT_FALSE(application.IsCurrentUserDesigner());
    EXPECT_FALSE(application.IsCurrentUserAdmin());
    EXPECT_FALSE(application.IsCurrentUserInGroup(5));
    application.GetCurrentUserName(name);
    EXPECT_TRUE(name.IsEmpty());
    ASSERT_TRUE(security->SetUserPassword(VSecurityManager::kDesignerID, VString()));
    application.DatabaseOpened(nullptr);
    EXPECT_EQ(application.GetSecurityManager(), nullptr);
    application.DoQuit();
}

namespace {

std::vector<sLONG> sNotifiedIDs;

void NoteResourceChange(OsType, sLONG inID, sWORD)
{
    sNotifiedIDs.push_back(inID);
}

}  // namespace

TEST_F(ApplicationTest, AProcessIdlingGetsItsResourceNotifications)
{
    SetArguments({});
    TestApplication application;
    InstallZqResourceNotifications();
    sNotifiedIDs.clear();
    ASSERT_TRUE(GetResProcessHost()->PostResourceNotification(0, &NoteResourceChange, 'TEXT', 7, 1));
    EXPECT_TRUE(sNotifiedIDs.empty());   // queued for the process's idle point
    application.Idle();
    EXPECT_EQ(sNotifiedIDs, std::vector<sLONG>{7});
}

namespace {

// Once its database is open, ON EVENT CALL's process starts under its name and options and becomes
// the priority event process; killing it gives the priority back; the database's close drops the
// controller.
class EventCallApplication : public TestApplication {
public:
    std::atomic<int32_t> fProcess{0};
    std::atomic<int32_t> fPriorityWhileRunning{-2};
    std::atomic<uint32_t> fOptions{0};
    std::atomic<int32_t> fPriorityAfterKill{-2};
    std::atomic<bool> fStarted{false};

    void DatabaseOpened(VZqDatabase_application* inDatabase) override
    {
        VZqApplication::DatabaseOpened(inDatabase);
        if (inDatabase == nullptr)
            return;
        PostToMainLoop([this] {
            VOnEventCallBackController* controller = GetOnEventCallBackController();
            fStarted = controller != nullptr && controller->Start(nullptr, VString("$Events"), VString("NoSuchMethod"));
            if (fStarted) {
                PassUntil([controller] { return controller->GetProcessNumber() > 0 && controller->IsActive(); });
                fProcess = controller->GetProcessNumber();
                fPriorityWhileRunning = getpriorityevent();
                if (VRefPtr<VZqTask> process{GetZqTask(fProcess), VRefPtr<VZqTask>::AdoptTag{}})
                    fOptions = process->GetOptions();
                controller->KillTask();
                PassUntil([controller] { return controller->GetProcessNumber() == 0; });
                fPriorityAfterKill = getpriorityevent();
            }
            QuitAsynchronously();
        });
    }

};

}  // namespace

TEST_F(ApplicationTest, TheOnEventCallProcessTakesThePriorityEventsWhileItRuns)
{
    const auto [a, aData] = MakeDatabase("a");
    SetArguments({a, aData});
    EventCallApplication application;
    ASSERT_TRUE(application.Init(701));
    application.DoRun();
    EXPECT_TRUE(application.fStarted.load());
    ASSERT_GT(application.fProcess.load(), 0);
    EXPECT_EQ(application.fPriorityWhileRunning.load(), application.fProcess.load());
    EXPECT_EQ(application.fOptions.load(), 0x4Eu);
    EXPECT_EQ(application.fPriorityAfterKill.load(), -1);
    application.DoQuit();
    EXPECT_EQ(GetOnEventCallBackController(), nullptr);
}

namespace {

bool RunCommand(VZqApplication& inApplication, OsType inCode, int16_t inItem = 0)
{
    VRefPtr<VZqCommand> command(new VZqCommand(inCode, inItem, 0, VString()), VRefPtr<VZqCommand>::AdoptTag{});
    return inApplication.ProcessZqCommand(command.Get());
}

// The alerts shown since the count given.
std::vector<std::string> AlertsSince(size_t inCount)
{
    std::vector<std::string> texts;
    const std::vector<VString> alerts = VAlert::GetShownAlerts();
    for (size_t i = inCount; i < alerts.size(); ++i)
        texts.push_back(alerts[i].ToUTF8());
    return texts;
}

}  // namespace

TEST_F(ApplicationTest, CommandsWithoutTheirServiceTellTheUserWhichOne)
{
    SetArguments({});
    TestApplication application;
    ASSERT_TRUE(application.Init(701));
    struct Case {
        OsType code;
        int16_t item;
        bool handled;
        const char* told;   // part of the alert, null for none
    } cases[] = {
        {'PREF', 0, true, "The Preferences dialog is not available in this program."},
        {'HELP', 3, true, "Help is not available"},
        {'PHLP', 0, true, "Help is not available"},
        {'ODOC', 0, true, "The online documentation is not"},
        {'CDOC', 12, true, "The documentation of the language commands is not"},
        {'OPNR', 0, true, "Connecting to a database server is not"},
        {'OpMo', 0, true, "The administration window is not"},
        {'WEBS', 1, true, "The web server is not"},
        {'WEBT', 0, true, "The web server is not"},
        // Without a database these have nothing to work on.
        {'DBST', 0, true, nullptr},
        {'SQLS', 0, true, nullptr},
        {'NwDf', 0, true, nullptr},
        {'EXDX', 0, true, nullptr},
        // The application's resources do not offer the export with pseudo-resources.
        {'EXPR', 0, true, nullptr},
        // The user mode is never allowed here.
        {'TSAP', 0, false, nullptr},
        {'cALP', 0, true, nullptr},
    };
    for (const Case& c : cases) {
        const std::string code(reinterpret_cast<const char*>(&c.code), 4);
        const size_t before = VAlert::GetShownAlerts().size();
        EXPECT_EQ(RunCommand(application, c.code, c.item), c.handled) << code;
        const std::vector<std::string> told = AlertsSince(before);
        if (c.told == nullptr) {
            EXPECT_TRUE(told.empty()) << code;
        } else {
            ASSERT_EQ(told.size(), 1u) << code;
            EXPECT_NE(told[0].find(c.told), std::string::npos) << code << ": " << told[0];
        }
    }
    EXPECT_TRUE(VFileDialog::GetShownDialogs().empty());
    // The About box names the program and its version.
    size_t shown = VAlert::GetShownAlerts().size();
    EXPECT_TRUE(RunCommand(application, 'fDAb'));
    ASSERT_EQ(AlertsSince(shown).size(), 1u);
    EXPECT_NE(AlertsSince(shown)[0].find(", version " + VZqApplication::GetVersionText().ToUTF8()), std::string::npos)
        << AlertsSince(shown)[0];

    // The maintenance center is for administrators (everybody without a database) and is not
    // there; the database settings need a database.
    size_t before = VAlert::GetShownAlerts().size();
    EXPECT_TRUE(application.IAH_InvokeAction(VString("msc")));
    ASSERT_EQ(AlertsSince(before).size(), 1u);
    EXPECT_NE(AlertsSince(before)[0].find("Maintenance and Security Center"), std::string::npos);
    before = VAlert::GetShownAlerts().size();
    EXPECT_FALSE(application.IAH_InvokeAction(VString("databaseSettings")));
    EXPECT_TRUE(AlertsSince(before).empty());
    // Asking for the design or the user mode, which this program cannot switch to, ends the run,
    // unless switching is held off for the moment.
    gCanGoUserMode = false;
    EXPECT_TRUE(application.IAH_InvokeAction(VString("design")));
    EXPECT_FALSE(application.IsQuitting());
    gCanGoUserMode = true;
    EXPECT_TRUE(application.IAH_InvokeAction(VString("userMode")));
    EXPECT_TRUE(application.IsQuitting());
    application.DoQuit();
}

namespace {

// The processes and the registered native windows on one 1024 × 768 screen, for one test.
struct HeadlessWindows {
    HeadlessWindows()
    {
        VWindowMgr::Reset();
        VScreenMgr::SetScreens({{VRect(0, 0, 1024, 768), 22}});
        initprocesses();
        InitZqWindows();
        InitZqNativeWindows();
    }
    ~HeadlessWindows()
    {
        VWindowMgr::Reset();
        VEventQueue::Get()->FlushEvents();
        DeinitZqWindows();
        deinitprocesses();
        VScreenMgr::Reset();
    }
};

}  // namespace

TEST_F(ApplicationTest, TheFrontWindowCollapsesAndTheWindowMenuSelectsAWindow)
{
    SetArguments({});
    TestApplication application;
    const HeadlessWindows windows;
    // Two document windows: the front one alone is collapsed.
    VWindow* back = NewCarbonWindow(Rect{100, 100, 200, 300}, VString("back"), 8, kLevelDocument, nullptr,
                                    kZqWindowShowAndSelect, 0);
    VWindow* front = NewCarbonWindow(Rect{120, 120, 220, 320}, VString("front"), 8, kLevelDocument, nullptr,
                                     kZqWindowShowAndSelect, 0);
    ASSERT_TRUE(back && front);
    ASSERT_TRUE(front->HasAttribute(WA_CollapseBox));
    EXPECT_TRUE(RunCommand(application, 'WMIN'));
    EXPECT_TRUE(front->IsCollapsed());
    EXPECT_FALSE(back->IsCollapsed());
    // Chosen in the Window menu (a separator, then the two windows), a window comes to the front,
    // brought back when it was collapsed.
    gWindowMenuIDs = {0, GetZqWindowID(back), GetZqWindowID(front)};
    EXPECT_TRUE(RunCommand(application, 'WSEL', kFirstWindowMenuItem + 1));
    EXPECT_EQ(GetFrontDocumentZqWindow(), back);
    EXPECT_TRUE(RunCommand(application, 'WSEL', kFirstWindowMenuItem + 2));
    EXPECT_EQ(GetFrontDocumentZqWindow(), front);
    EXPECT_FALSE(front->IsCollapsed());
    EXPECT_TRUE(RunCommand(application, 'WSEL', kFirstWindowMenuItem));   // the separator
    EXPECT_TRUE(RunCommand(application, 'WSEL', kFirstWindowMenuItem + 3));   // beyond the windows
    EXPECT_EQ(GetFrontDocumentZqWindow(), front);
    gWindowMenuIDs.clear();
}

// Command-Control-click in a form window picks the window up: it follows the mouse until the button
// is released. Other modifiers, a toolbar window or a window without a form leave the click alone.
TEST_F(ApplicationTest, CommandControlClickInAFormWindowMovesTheWindow)
{
    SetArguments({});
    TestApplication application;
    const HeadlessWindows windows;
    VWindow* document = NewCarbonWindow(Rect{100, 100, 300, 400}, VString("document"), 8, kLevelDocument, nullptr,
                                        kZqWindowShowAndSelect, 0);
    VWindow* bare = NewCarbonWindow(Rect{400, 500, 500, 700}, VString("bare"), 8, kLevelDocument, nullptr,
                                    kZqWindowShowAndSelect, 0);
    VWindow* toolbar = NewCarbonWindow(Rect{22, 0, 60, 1024}, VString("toolbar"), 35, kLevelToolbar, nullptr,
                                       kZqWindowShowAndSelect, 0);
    ASSERT_TRUE(document && bare && toolbar);
    auto* form = new saisierec(static_cast<VZqDatabase*>(nullptr), nullptr, nullptr);
    VZqWindowManager::Get()->AssociateZwithWindow(form, document);
    VZqWindowManager::Get()->AssociateZwithWindow(form, toolbar);

    struct Case {
        VWindow* window;
        KeyModifiers modifiers;
        bool taken;
    };
    const Case cases[] = {
        {document, KM_COMMAND | KM_CONTROL, true},
        {document, KM_COMMAND | KM_CONTROL | KM_SHIFT, false},
        {document, KM_COMMAND | KM_CONTROL | KM_OPTION, false},
        {document, KM_COMMAND, false},
        {document, KM_CONTROL | KM_OPTION, false},   // the contextual click: no debug menu here
        {bare, KM_COMMAND | KM_CONTROL, false},
        {toolbar, KM_COMMAND | KM_CONTROL, false},
    };
    for (const Case& c : cases) {
        const VRect before = c.window->GetContentFrame();
        auto* click = new VEvent(kEventClassMouse, kEventMouseDown);
        click->fX = before.GetX() + 10;
        click->fY = before.GetY() + 10;
        click->fModifiers = c.modifiers;
        click->SetWindow(c.window);
        auto* event = new VZqEvent(click);
        EXPECT_EQ(application.HandleApplicationShortcut(event), c.taken) << c.window->GetTitle().ToUTF8() << c.modifiers;
        event->Release();
        click->Release();
        VTestInterface::InjectMouse(kEventMouseDragged, before.GetX() + 40, before.GetY() + 30, c.modifiers);
        VTestInterface::InjectMouse(kEventMouseUp, before.GetX() + 60, before.GetY() + 50, c.modifiers);
        VTestInterface::DispatchPendingEvents();
        const VRect expected = c.taken ? VRect(before.GetX() + 50, before.GetY() + 40, before.GetWidth(), before.GetHeight())
                                       : before;
        EXPECT_EQ(c.window->GetContentFrame(), expected) << c.window->GetTitle().ToUTF8() << c.modifiers;
    }

    VZqWindowManager::Get()->AssociateZwithWindow(nullptr, document);
    VZqWindowManager::Get()->AssociateZwithWindow(nullptr, toolbar);
    delete form;
}

TEST_F(ApplicationTest, NewDatabasesNewDataFilesAndTheStructureExport)
{
    const auto [a, aData] = MakeDatabase("a");
    SetArguments({a, aData});
    RestartRecordingApplication application;
    ASSERT_TRUE(application.Init(701));
    VFileDialog::ClearAnswers();

    // A database the user chooses opens with its own data file; nothing happens on cancel.
    VFileDialog::PushAnswer(VString(a));
    EXPECT_TRUE(RunCommand(application, 'OPEN'));
    VFileDialog::PushAnswer(VString());
    EXPECT_TRUE(RunCommand(application, 'OPEN'));
    ASSERT_EQ(application.fRestarts, std::vector<std::string>{a});
    EXPECT_EQ(application.fData.back(), "");
    application.fRestarts.clear();
    application.fData.clear();

    // A new database: its structure is made where the user says, with the structure's extension,
    // and the program restarts on it with a new data file beside it.
    VFileDialog::PushAnswer(VString((fFolder / "Shop").string()));
    EXPECT_TRUE(RunCommand(application, 'NWDB'));
    const std::string shop = (fFolder / "Shop.").string() + kZqStructureFileExtension.ToUTF8();
    EXPECT_TRUE(fs::exists(shop));
    ASSERT_EQ(application.fRestarts, std::vector<std::string>{shop});
    EXPECT_EQ(application.fData.back(), "+" + (fFolder / "Shop.").string() + kZqDataFileExtension.ToUTF8());
    // An existing file is never made over; a cancelled dialog does nothing.
    fs::resize_file(shop, 10);
    size_t before = VAlert::GetShownAlerts().size();
    VFileDialog::PushAnswer(VString(shop));
    EXPECT_TRUE(RunCommand(application, 'NWDB'));
    EXPECT_EQ(fs::file_size(shop), 10u);
    ASSERT_EQ(AlertsSince(before).size(), 1u);
    EXPECT_NE(AlertsSince(before)[0].find("already exists"), std::string::npos);
    VFileDialog::PushAnswer(VString());
    EXPECT_TRUE(RunCommand(application, 'NWDB'));
    EXPECT_EQ(application.fRestarts.size(), 1u);

    // With the database open: a new data file restarts on the same structure with that file.
    VRefPtr<VFile> structure(new VFile(VString(a), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    VError err = VE_OK;
    VRefPtr<VZqDatabase_application> database(VZqDatabase_application::Open(*structure, nullptr, &err),
                                              VRefPtr<VZqDatabase_application>::AdoptTag{});
    ASSERT_TRUE(database);
    application.DatabaseOpened(database.Get());
    VZqDatabase::SetApplicationDatabase(database.Get());
    VFileDialog::PushAnswer(VString((fFolder / "fresh").string()));
    EXPECT_TRUE(RunCommand(application, 'NwDf'));
    ASSERT_EQ(application.fRestarts.size(), 2u);
    EXPECT_EQ(application.fRestarts[1], a);
    EXPECT_EQ(application.fData[1], "+" + (fFolder / "fresh.").string() + kZqDataFileExtension.ToUTF8());
    // Another existing data file restarts on it as it is; one that is not there changes nothing.
    VFileDialog::PushAnswer(VString(aData));
    EXPECT_TRUE(RunCommand(application, 'OpDF'));
    VFileDialog::PushAnswer(VString((fFolder / "none.zqd").string()));
    EXPECT_TRUE(RunCommand(application, 'OpDF'));
    ASSERT_EQ(application.fRestarts.size(), 3u);
    EXPECT_EQ(application.fRestarts[2], a);
    EXPECT_EQ(application.fData[2], aData);

    // The structure's definition exported as XML reads back with its table and field.
    const std::string exported = (fFolder / "a-structure.xml").string();
    VFileDialog::PushAnswer(VString(exported));
    EXPECT_TRUE(RunCommand(application, 'EXDX'));
    EXPECT_NE(VFileDialog::GetShownDialogs().back().ToUTF8().find("a.xml"), std::string::npos);
    ASSERT_TRUE(fs::exists(exported));
    VRefPtr<VFile> exportedFile(new VFile(VString(exported), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    VRefPtr<VValueBag> definition(CreateBagFromFromXMLDefinitionFile(*exportedFile), VRefPtr<VValueBag>::AdoptTag{});
    ASSERT_TRUE(definition);
    const VValueBag* table = definition->RetainUniqueElement(StPackedDictionaryKey("table"));
    ASSERT_NE(table, nullptr);
    VString name;
    table->GetString(StPackedDictionaryKey("name"), name);
    EXPECT_EQ(name, VString("People"));
    table->Release();
    // A new database made from that definition has the table.
    VFileDialog::PushAnswer(VString(exported));
    VFileDialog::PushAnswer(VString((fFolder / "Copy").string()));
    EXPECT_TRUE(RunCommand(application, 'NDXD'));
    ASSERT_EQ(application.fRestarts.size(), 4u);
    const std::string copy = (fFolder / "Copy.").string() + kZqStructureFileExtension.ToUTF8();
    EXPECT_EQ(application.fRestarts[3], copy);
    {
        VRefPtr<CDBZqManager> manager(CDBZqManager::RetainManager(nullptr), VRefPtr<CDBZqManager>::AdoptTag{});
        VRefPtr<VFile> copyFile(new VFile(VString(copy), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
        VRefPtr<CDBZqBase> base(manager->OpenBase(*copyFile, 0, true, &err), VRefPtr<CDBZqBase>::AdoptTag{});
        ASSERT_TRUE(base);
        VRefPtr<VValueBag> made(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        ASSERT_EQ(base->GetDescription(*made), VE_OK);
        const VValueBag* madeTable = made->RetainUniqueElement(StPackedDictionaryKey("table"));
        ASSERT_NE(madeTable, nullptr);
        madeTable->GetString(StPackedDictionaryKey("name"), name);
        EXPECT_EQ(name, VString("People"));
        madeTable->Release();
        base->Close();
    }
    // As a page: the table with its field, named and typed for the reader.
    const fs::path page = fFolder / "a.html";
    VFileDialog::PushAnswer(VString(page.string()));
    EXPECT_TRUE(RunCommand(application, 'EXDH'));
    ASSERT_TRUE(fs::exists(page));
    std::stringstream html;
    html << std::ifstream(page).rdbuf();
    for (const char* shown : {"<h1>a</h1>", "People [1]", "<td>Name</td>", "<td>Alpha</td>", "<td>40</td>"})
        EXPECT_NE(html.str().find(shown), std::string::npos) << shown << "\n" << html.str();

    // The settings of the open database are not there to be shown: the user is told.
    for (const char* what : {"DBST", "action"}) {
        before = VAlert::GetShownAlerts().size();
        if (std::string(what) == "DBST")
            EXPECT_TRUE(RunCommand(application, 'DBST', 1));
        else
            EXPECT_TRUE(application.IAH_InvokeAction(VString("databaseSettings")));
        ASSERT_EQ(AlertsSince(before).size(), 1u) << what;
        EXPECT_NE(AlertsSince(before)[0].find("Database Settings dialog"), std::string::npos);
    }
    before = VAlert::GetShownAlerts().size();
    EXPECT_TRUE(RunCommand(application, 'DBST', 7));   // no such settings
    EXPECT_TRUE(AlertsSince(before).empty());
    // Closing the database restarts on no database.
    EXPECT_TRUE(RunCommand(application, 'CLOZ'));
    ASSERT_EQ(application.fRestarts.size(), 5u);
    EXPECT_EQ(application.fRestarts[4], "");
    EXPECT_EQ(application.fData[4], "");
    VZqDatabase::SetApplicationDatabase(nullptr);
    application.DatabaseOpened(nullptr);
    EXPECT_TRUE(RunCommand(application, 'CLOZ'));   // nothing open: nothing to close
    EXPECT_EQ(application.fRestarts.size(), 5u);
    application.DoQuit();
}

TEST_F(ApplicationTest, AChoiceInACustomMenuBarGoesToItsItem)
{
    SetArguments({});
    TestApplication application;
    initprocesses();
    frontProcess = 0;
    auto& queue = VZqScheduler::sInstance->GetProcess(0)->eventQueue->GetEvents();
    // Without a custom bar, the program's menus translate the choice.
    EXPECT_TRUE(application.DoCommandTriggered(VString("CMD_MENU_SELECT"), MakeMenuCommand(1601, 2)));
    // With one that has menus, every choice goes to the bar's item.
    VRefPtr<VTreeMenu> tree(new VTreeMenu, VRefPtr<VTreeMenu>::AdoptTag{});
    VRefPtr<VTreeMenuItem> file(new VTreeMenuItem(VString("File")), VRefPtr<VTreeMenuItem>::AdoptTag{});
    tree->AddMenuItem(file.Get());
    VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(VString("bar"), tree.Get());
    VTaskTreeMenuBars& bars = VTreeMenuManager::GetTreeMenuManager()->GetProcessMenuBars(0);
    bars.fCustom.SetResID(3);
    bars.fCustom.SetTreeMenuRef(VString("bar"));
    EXPECT_TRUE(application.DoCommandTriggered(VString("CMD_MENU_SELECT"), MakeMenuCommand(1601, 2)));
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_NE(queue.front()->GetCommand()->GetCode(), OsType('MENU'));
    EXPECT_EQ(queue.back()->GetCommand()->GetCode(), OsType('MENU'));
    EXPECT_EQ(queue.back()->GetCommand()->GetItem(), MakeMenuCommand(1601, 2));
    bars = VTaskTreeMenuBars();
    VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(VString("bar"), nullptr);
    deinitprocesses();
}

namespace {

// Once the first database is open, asks for a new database; once that one is open, quits.
class NewDatabaseApplication : public TestApplication {
public:
    std::atomic<int> fOpenings{0};
    std::string fSecond;

    void DatabaseOpened(VZqDatabase_application* inDatabase) override
    {
        VZqApplication::DatabaseOpened(inDatabase);
        if (inDatabase == nullptr)
            return;
        if (++fOpenings == 1) {
            PostToMainLoop([this] { RunCommand(*this, 'NWDB'); });
        } else {
            inDatabase->GetStructureFile()->GetPath().GetPath(FPS_POSIX).ToUTF8().swap(fSecond);
            PostToMainLoop([this] { QuitAsynchronously(); });
        }
    }
};

}  // namespace

TEST_F(ApplicationTest, ANewDatabaseOpensInTheNextCycleWithItsNewDataFile)
{
    const auto [a, aData] = MakeDatabase("a");
    SetArguments({a, aData});
    NewDatabaseApplication application;
    ASSERT_TRUE(application.Init(701));
    VFileDialog::ClearAnswers();
    VFileDialog::PushAnswer(VString((fFolder / "Shop").string()));
    application.DoRun();
    EXPECT_EQ(application.fOpenings.load(), 2);
    EXPECT_EQ(application.fSecond, (fFolder / "Shop.").string() + kZqStructureFileExtension.ToUTF8());
    EXPECT_TRUE(fs::exists((fFolder / "Shop.").string() + kZqDataFileExtension.ToUTF8()));
    application.DoQuit();
}

namespace {

// Closes its first database from the main loop; the next cycle, on no database, is ended by the
// test.
class ClosingApplication : public TestApplication {
public:
    std::mutex fLock;
    std::vector<std::string> fCycles;

    VDatabaseStartupParameters* ForgetNextStartupParameters() override
    {
        VDatabaseStartupParameters* parameters = VZqApplication::ForgetNextStartupParameters();
        std::lock_guard<std::mutex> lock(fLock);
        fCycles.push_back(parameters != nullptr ? parameters->GetStructurePath().ToUTF8() : std::string("(none)"));
        if (fCycles.size() == 2)
            PostToMainLoop([this] { QuitAsynchronously(); });
        return parameters;
    }
    void DatabaseOpened(VZqDatabase_application* inDatabase) override
    {
        VZqApplication::DatabaseOpened(inDatabase);
        if (inDatabase != nullptr)
            PostToMainLoop([this] { RunCommand(*this, 'CLOZ'); });
    }
};

}  // namespace

TEST_F(ApplicationTest, ClosingTheDatabaseRunsTheNextCycleOnNoDatabase)
{
    const auto [a, aData] = MakeDatabase("a");
    SetArguments({a, aData});
    ClosingApplication application;
    ASSERT_TRUE(application.Init(701));
    application.DoRun();
    EXPECT_EQ(application.fCycles, (std::vector<std::string>{a, ""}));
    EXPECT_EQ(application.GetExitStatus(), 0);
    EXPECT_FALSE(application.IsDatabaseOpen());
    application.DoQuit();
}
