// The first process over a real database: it opens the files, runs the startup method in process 1
// with its language context, serves commands until a quit, and the close sequence lets go of it all.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "app/database/VZqDatabase_application.h"
#include "app/processes/processid.h"
#include "app/database/VZqDataFileHost.h"
#include "app/startup/ZqDataFileChoice.h"
#include "app/startup/ZqStartupSearch.h"
#include "app/startup/ZqFirstProcess.h"
#include "app/startup/ZqProcessRuntime.h"
#include "app/menus/native/ZqNativeWindows.h"
#include "app/tasks/VZqTaskManager.h"
#include "dbbinding/security/VSecurityManager.h"
#include "app/windows/VWindowStack.h"
#include "app/windows/ZqProcessWindows.h"
#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqWorker.h"
#include "compiler/VDebugLogger.h"
#include "compiler/VDebugger.h"
#include "app/processes/VZqEvent.h"
#include "app/processes/VZqScheduler.h"
#include "dbbinding/interface/IDBMethodResolver.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"
#include "app/menus/ZqCustomMenus.h"
#include "app/menus/ZqMenuCommands.h"
#include "app/menus/ZqMenuTable.h"
#include "app/dialogs/VZqDialog.h"
#include "app/database/tests/NamingTexts.h"
#include "language/text/LegacyInterface.h"
#include "forms/context/saisierec.h"
#include "forms/description/VZqFormDescription.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONValue.h"
#include "app/menus/ZqWindowMenu.h"
#include "app/prefs/keys/SettingsDatabaseMiscKeys.h"
#include "app/prefs/keys/SettingsGeneralKeys.h"
#include "app/database/VZqDatabaseMethods.h"
#include "app/database/ZqDatabaseMethodList.h"
#include "resources/methods/VMethodList_resource.h"
#include "platform/markon/prefs/VPreferences.h"
#include "app/processes/IZqProcessesHost.h"
#include "app/processes/VZqMenuBar.h"
#include "app/windows/VZqWindowPlacement.h"
#include "forms/actions/VZqActionManager.h"
#include "platform/fenestra/VAlert.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"
#include "trees/VTreeMenu.h"
#include <cstring>
#include <sstream>
#include "tools/zqlang/ZqLangHarness.h"

namespace fs = std::filesystem;
using namespace qov;

namespace {

const char* const kStructure = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Contacts">
	<table name="People" id="1">
		<field name="Name" id="1" type="10" limiting_length="40"/>
	</table>
</base>
)";

// Answers the methods it was given (all empty) and notes which process asked for which.
class RecordingMethods : public IDBMethodResolver {
public:
    std::vector<std::string> fNames;
    std::mutex fLock;
    std::vector<std::pair<std::string, sLONG>> fAsked;   // name, process, with a context current
    std::vector<std::pair<std::string, std::string>> fAskedByName;   // name, the asking process's name
    std::map<std::string, bool> fBusyWhenAsked;   // name → whether the first process was marked busy
    int fFinds = 0;   // look-ups of any name

    const std::vector<Handle>* FindMethod(const VString& name) override
    {
        std::lock_guard<std::mutex> lock(fLock);
        ++fFinds;
        if (VDBLanguageContext::GetCurrent() != nullptr) {
            fAsked.emplace_back(name.ToUTF8(), processid());
            if (VZqTask* task = GetCurrentZqTask())
                fAskedByName.emplace_back(name.ToUTF8(), task->GetTaskName().ToUTF8());
            if (auto* database = dynamic_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase()))
                fBusyWhenAsked[name.ToUTF8()] = database->IsProcessOneBusy();
        }
        for (const std::string& known : fNames)
            if (known == name.ToUTF8())
                return &fEmpty;
        return nullptr;
    }
    bool WasAsked(const std::string& name, sLONG process)
    {
        std::lock_guard<std::mutex> lock(fLock);
        return std::find(fAsked.begin(), fAsked.end(), std::make_pair(name, process)) != fAsked.end();
    }

private:
    std::vector<Handle> fEmpty;
};

// Answers a database's own methods and notes the names asked that start with a prefix.
class NotingResolver : public IDBMethodResolver {
public:
    IDBMethodResolver* fInner = nullptr;
    std::string fPrefix;
    std::mutex fLock;
    std::vector<std::string> fNoted;

    const std::vector<Handle>* FindMethod(const VString& name) override
    {
        {
            std::lock_guard<std::mutex> lock(fLock);
            if (name.ToUTF8().rfind(fPrefix, 0) == 0)
                fNoted.push_back(name.ToUTF8());
        }
        return fInner != nullptr ? fInner->FindMethod(name) : nullptr;
    }
};

class TestHost : public IZqFirstProcessHost {
public:
    VRefPtr<VDatabaseStartupParameters> fParameters;
    RecordingMethods fMethods;
    std::atomic<bool> fQuit{false};
    std::atomic<VZqDatabase_application*> fOpened{nullptr};
    std::atomic<int> fOpenings{0};
    std::mutex fLock;
    std::vector<std::string> fFailures;

    VDatabaseStartupParameters* ForgetNextStartupParameters() override
    {
        VDatabaseStartupParameters* parameters = fParameters.Get();
        if (parameters != nullptr)
            parameters->Retain();
        fParameters = VRefPtr<VDatabaseStartupParameters>();
        return parameters;
    }
    void ReportStartupFailure(const VString& inReason) override
    {
        std::lock_guard<std::mutex> lock(fLock);
        fFailures.push_back(inReason.ToUTF8());
        fQuit.store(true);
    }
    std::string fComponent;   // a structure loaded as a component of the opened database, when set
    NotingResolver fComponentMethods;   // the component's methods, its "Heard" ones noted
    void DatabaseOpened(VZqDatabase_application* inDatabase) override
    {
        if (inDatabase != nullptr) {
            inDatabase->GetLanguageRoot()->SetMethodResolver(&fMethods);
            ++fOpenings;
            if (!fComponent.empty()) {
                VRefPtr<VFile> file(new VFile(VString(fComponent), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
                inDatabase->_LoadOneComponent(kZqFolder_DatabaseComponents, file.Get());
                // The process's language context, made by the opening, gets the component's.
                if (VDBLanguageContext* context = inDatabase->GetProcessLanguageContext())
                    context->CreateComponentsLanguageContexts();
                if (VZqDatabase_application* component = inDatabase->GetComponent(1);
                    component != nullptr && component->GetLanguageRoot() != nullptr) {
                    fComponentMethods.fInner = component->GetMethods();
                    component->GetLanguageRoot()->SetMethodResolver(&fComponentMethods);
                }
            }
        }
        fOpened.store(inDatabase);
    }
    void QuitAsynchronously() override { fQuit.store(true); }
    bool IsQuitting() const override { return fQuit.load(); }
    void UpdateOpenRecentMenu() override { ++fOpenRecentUpdates; }
    std::atomic<int> fOpenRecentUpdates{0};
};

// Main-loop passes (the first process runs in them) until the condition holds, 10 s at most.
template <class Condition>
bool WaitUntil(Condition inCondition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!inCondition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        scanprocess(false, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool FirstProcessRuns()
{
    return getprocessVTask(1) != nullptr && !getprocessVTask(1)->IsDead();
}

class FirstProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFolder = fs::temp_directory_path() / ("zq_first_process_" + std::to_string(::getpid()));
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        std::ofstream(fFolder / "Contacts.xml") << kStructure;
        ASSERT_TRUE(VXMLParser::Init());
        VRefPtr<VValueBag> bag(new VValueBag, false);
        ASSERT_EQ(LoadBagFromXMLFile(*File("Contacts.xml"), VString("base"), *bag), VE_OK);
        ASSERT_EQ(VZqDatabase_application::CreateFiles(*bag, *File("Contacts.zqs"), *File("Contacts.zqd")), VE_OK);
        initprocesses();
    }
    void TearDown() override
    {
        deinitprocesses();
        VErrorTaskContext::GetCurrent().FlushLastContext();
        VXMLParser::DeInit();
        fs::remove_all(fFolder);
    }
    VRefPtr<VFile> File(const std::string& inName)
    {
        return VRefPtr<VFile>(new VFile(VString((fFolder / inName).string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    }
    VRefPtr<VDatabaseStartupParameters> Parameters(const std::string& inStructure, const std::string& inData)
    {
        VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters,
                                                       VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        EXPECT_TRUE(GetSystemStartupDatabase(VString((fFolder / inStructure).string()),
                                             inData.empty() ? VString() : VString((fFolder / inData).string()),
                                             *parameters));
        return parameters;
    }

    fs::path fFolder;
};

}  // namespace

TEST_F(FirstProcessTest, OpensTheDatabaseRunsOnStartupInProcessOneAndServesUntilQuit)
{
    TestHost host;
    host.fParameters = Parameters("Contacts.zqs", "Contacts.zqd");
    host.fMethods.fNames = {"On Startup", "On Exit"};
    ASSERT_TRUE(StartFirstProcess(host));
    ASSERT_TRUE(WaitUntil([&] { return host.fMethods.WasAsked("On Startup", 1); }));
    VZqDatabase_application* opened = host.fOpened.load();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(GetOpenZqDatabase(), opened);
    EXPECT_EQ(VZqDatabase::GetApplicationDatabase(), opened);
    EXPECT_EQ(opened->GetLastTableNo(), 1);
    EXPECT_TRUE(FirstProcessRuns());
    EXPECT_EQ(GetFrontProcessZq(false), 1);
    // The Open Recent menu was rebuilt at the start; the first process was busy while On Startup
    // ran, and is no more.
    EXPECT_EQ(host.fOpenRecentUpdates.load(), 1);
    {
        std::lock_guard<std::mutex> lock(host.fMethods.fLock);
        EXPECT_TRUE(host.fMethods.fBusyWhenAsked["On Startup"]);
    }
    ASSERT_TRUE(WaitUntil([&] { return GetZqStartupStatus() == 2; }));
    EXPECT_FALSE(opened->IsProcessOneBusy());

    // The process waits for events: a command it does not know leaves it running.
    PostZqCommand(1, 'CLOS', -1, 0);
    ASSERT_TRUE(WaitUntil([] { return VZqScheduler::sInstance->GetProcess(1)->eventQueue->IsEmpty(); }));
    for (int pass = 0; pass < 50; ++pass)
        scanprocess(false, true);
    EXPECT_TRUE(FirstProcessRuns());
    EXPECT_FALSE(host.IsQuitting());
    PostZqCommand(-1, 'QUIT', -1, 0);
    ASSERT_TRUE(WaitUntil([&] { return host.IsQuitting(); }));

    ferme(host);
    // "On Exit" ran in a process of its own.
    EXPECT_TRUE(host.fMethods.WasAsked("On Exit", 2));
    EXPECT_FALSE(host.fMethods.WasAsked("On Exit", 1));
    EXPECT_EQ(GetOpenZqDatabase(), nullptr);
    EXPECT_EQ(host.fOpened.load(), nullptr);
    EXPECT_EQ(VZqDatabase::GetApplicationDatabase(), nullptr);
    EXPECT_FALSE(FirstProcessRuns());

    // The files were let go of: they open again.
    VError err = VE_OK;
    VZqDatabase_application* again = VZqDatabase_application::Open(*File("Contacts.zqs"), File("Contacts.zqd").Get(), &err);
    ASSERT_NE(again, nullptr) << ERRCODE_FROM_VERROR(err);
    again->Release();
}

// A component of the open database hears, through its On Host Database Event method, that its host
// starts up (1, 2 around On Startup) and exits (3, 4 around On Exit), when the host's settings ask.
TEST_F(FirstProcessTest, TheComponentsHearTheHostStartingAndExiting)
{
    // The component: a structure whose event method shows the event, loaded once the host opened.
    fs::create_directories(fFolder / "Components");
    fs::create_directories(fFolder / "RecorderMethods");
    std::ofstream(fFolder / "RecorderMethods" / "HostEvent.zq")
            << "If ($1=1)\n\tHeard1\nEnd if\nIf ($1=2)\n\tHeard2\nEnd if\n"
               "If ($1=3)\n\tHeard3\nEnd if\nIf ($1=4)\n\tHeard4\nEnd if\n";
    for (int event = 1; event <= 4; ++event)
        std::ofstream(fFolder / "RecorderMethods" / ("Heard" + std::to_string(event) + ".zq")) << "$0:=" << event << "\n";
    VRefPtr<VValueBag> bag(new VValueBag, false);
    ASSERT_EQ(LoadBagFromXMLFile(*File("Contacts.xml"), VString("base"), *bag), VE_OK);
    const std::string recorder = (fFolder / "Components" / "Recorder.ZqB").string();
    const std::string recorderData = (fFolder / "Recorder.zqd").string();
    ASSERT_EQ(VZqDatabase_application::CreateFiles(*bag, *File("Components/Recorder.ZqB"), *File("Recorder.zqd")), VE_OK);
    std::ostringstream err;
    ASSERT_TRUE(zqlang::StoreMethods(ZQ_RESOURCES_DIR, (fFolder / "RecorderMethods").string(), recorder, recorderData, err))
            << err.str();
    {
        VZqDatabase_application* component = zqlang::OpenDatabase(recorder, recorderData, err);
        ASSERT_NE(component, nullptr) << err.str();
        const sLONG id = component->GetMethods()->GetMethodList()->GetMethodIDFromName(VString("HostEvent"));
        EXPECT_NE(id, 0);
        EXPECT_TRUE(RepairDatabaseMethodID(*component, 15, id));
        component->Release();
    }
    for (const bool listening : {false, true}) {
        SCOPED_TRACE(listening);
        {
            VError err = VE_OK;
            VZqDatabase_application* database =
                    VZqDatabase_application::Open(*File("Contacts.zqs"), File("Contacts.zqd").Get(), &err);
            ASSERT_NE(database, nullptr);
            database->GetSettings()->SetValue(SettingsGeneral::execute_host_database_event, listening);
            EXPECT_EQ(database->GetSettings()->Flush(true), VE_OK);
            database->Release();
        }
        TestHost host;
        host.fParameters = Parameters("Contacts.zqs", "Contacts.zqd");
        host.fMethods.fNames = {"On Startup", "On Exit"};
        host.fComponent = recorder;
        host.fComponentMethods.fPrefix = "Heard";
        ASSERT_TRUE(StartFirstProcess(host));
        ASSERT_TRUE(WaitUntil([&] { return host.fMethods.WasAsked("On Startup", 1) && GetZqStartupStatus() == 2; }));
        ASSERT_NE(host.fOpened.load(), nullptr);
        EXPECT_EQ(host.fOpened.load()->CountComponents(), 1);
        PostZqCommand(-1, 'QUIT', -1, 0);
        ASSERT_TRUE(WaitUntil([&] { return host.IsQuitting(); }));
        ferme(host);
        EXPECT_TRUE(host.fMethods.WasAsked("On Exit", 2));

        std::lock_guard<std::mutex> lock(host.fComponentMethods.fLock);
        if (listening)
            EXPECT_EQ(host.fComponentMethods.fNoted, (std::vector<std::string>{"Heard1", "Heard2", "Heard3", "Heard4"}));
        else
            EXPECT_TRUE(host.fComponentMethods.fNoted.empty());
    }
}

// A built application that keeps its data file per executable records the data file it opened.
TEST_F(FirstProcessTest, TheDataFileOpenedIsRecordedForTheExecutable)
{
    VZqStartupSources sources;
    sources.fExecutablePath = VString((fFolder / "bin" / "Contacts").string());
    sources.fDataLookupMode = 2;
    SetStartupSources(sources);
    SetDataPathMappingUse(File("lastDataPath.xml").Get(), 2);
    InstallZqDataFileHost();
    TestHost host;
    host.fParameters = Parameters("Contacts.zqs", "Contacts.zqd");
    ASSERT_TRUE(StartFirstProcess(host));
    ASSERT_TRUE(WaitUntil([&] { return host.fOpened.load() != nullptr || host.IsQuitting(); }));
    ferme(host);
    VRefPtr<VValueBag> mapping(LoadDataPathMapping(), VRefPtr<VValueBag>::AdoptTag{});
    SetDataPathMappingUse(nullptr, 0);
    SetStartupSources(VZqStartupSources());
    SetZqDataFileHost(nullptr);
    ASSERT_TRUE(mapping);
    EXPECT_EQ(FindMappedDataFilePath(*mapping, 2, VFilePath(sources.fExecutablePath, FPS_POSIX)).ToUTF8(),
              (fFolder / "Contacts.zqd").string());
}

TEST_F(FirstProcessTest, TheDesignersStartupMethodRunsAfterOnStartup)
{
    {
        // The Designer's startup method, kept in the structure's users and groups.
        VError err = VE_OK;
        VRefPtr<VZqDatabase_application> database(
                VZqDatabase_application::Open(*File("Contacts.zqs"), File("Contacts.zqd").Get(), &err),
                VRefPtr<VZqDatabase_application>::AdoptTag{});
        ASSERT_TRUE(database) << ERRCODE_FROM_VERROR(err);
        VSecurityManager* security = database->GetSecurityManager();
        ASSERT_NE(security, nullptr);
        ASSERT_TRUE(security->SetStartupMethod(VSecurityManager::kDesignerID, VString("Greeter")));
        ASSERT_TRUE(security->Validate());
    }
    TestHost host;
    host.fParameters = Parameters("Contacts.zqs", "Contacts.zqd");
    host.fMethods.fNames = {"On Startup", "Greeter"};
    ASSERT_TRUE(StartFirstProcess(host));
    ASSERT_TRUE(WaitUntil([&] { return host.fMethods.WasAsked("Greeter", 1); }));
    ASSERT_TRUE(WaitUntil([&] { return GetZqStartupStatus() == 2; }));
    {
        std::lock_guard<std::mutex> lock(host.fMethods.fLock);
        auto position = [&](const char* inName) {
            return std::find_if(host.fMethods.fAsked.begin(), host.fMethods.fAsked.end(),
                                [&](const auto& inAsked) { return inAsked.first == inName; }) -
                   host.fMethods.fAsked.begin();
        };
        EXPECT_LT(position("On Startup"), position("Greeter"));
        // Still a start-up method: the first process is busy while it runs.
        EXPECT_TRUE(host.fMethods.fBusyWhenAsked["Greeter"]);
    }
    EXPECT_FALSE(instartup.load());
    host.QuitAsynchronously();
    ferme(host);
}

// A host whose Open Recent rebuild, in the first process, leaves a modeless dialog open there.
class DialogLeavingHost : public TestHost {
public:
    void UpdateOpenRecentMenu() override
    {
        VRefPtr<VZqFormDescription> form(VZqFormDescription::FromJSON(VString(
                                                 R"({"name": "Note", "objects": [{"name": "bOK", "kind": "button",
                                                 "variable": "bOK", "action": "accept"}]})")),
                                         VRefPtr<VZqFormDescription>::AdoptTag{});
        fDialog = VZqDialog::Create(form.Get(), nullptr);
        fDialog->Show(VZqDialog::kDocumentWindow, 0);
    }
    VZqDialog* fDialog = nullptr;
};

TEST_F(FirstProcessTest, TheFirstProcessClosesItsModelessDialogsAtItsEnd)
{
    DialogLeavingHost host;
    host.fParameters = Parameters("Contacts.zqs", "Contacts.zqd");
    ASSERT_TRUE(StartFirstProcess(host));
    ASSERT_TRUE(WaitUntil([&] { return host.fOpened.load() != nullptr; }));
    ASSERT_NE(host.fDialog, nullptr);
    EXPECT_TRUE(host.fDialog->IsVisible());
    host.QuitAsynchronously();
    ferme(host);
    EXPECT_FALSE(host.fDialog->IsVisible());
    EXPECT_EQ(host.fDialog->GetWindow(), nullptr);
    host.fDialog->Release();
}

TEST_F(FirstProcessTest, WithoutAStartupMethodNothingRunsAndTheCloseSequenceEndsTheProcess)
{
    TestHost host;
    host.fParameters = Parameters("Contacts.zqs", "Contacts.zqd");
    ASSERT_TRUE(StartFirstProcess(host));
    ASSERT_TRUE(WaitUntil([&] { return host.fOpened.load() != nullptr; }));
    EXPECT_TRUE(WaitUntil([&] { return host.fMethods.WasAsked("On Startup", 1); }));
    ferme(host);   // no quit asked before: the first process is ended by the sequence
    EXPECT_TRUE(host.IsQuitting());
    EXPECT_FALSE(FirstProcessRuns());
    EXPECT_EQ(host.fOpenings.load(), 1);
    std::lock_guard<std::mutex> lock(host.fLock);
    EXPECT_TRUE(host.fFailures.empty());
}

TEST_F(FirstProcessTest, AFileThatCannotBeOpenedIsReportedWithItsName)
{
    for (const auto& [structure, data] : std::vector<std::pair<std::string, std::string>>{
                 {"missing.zqs", "Contacts.zqd"}, {"Contacts.zqs", "missing.zqd"}, {"Contacts.xml", ""}}) {
        TestHost host;
        if (fs::exists(fFolder / structure)) {
            host.fParameters = Parameters(structure, data);
        } else {
            // The search finds nothing there; parameters kept from before may still name it.
            host.fParameters = VRefPtr<VDatabaseStartupParameters>(new VDatabaseStartupParameters,
                                                                   VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
            host.fParameters->SetStructurePath(VString((fFolder / structure).string()));
            host.fParameters->SetDataPath(VString((fFolder / data).string()));
        }
        ASSERT_TRUE(StartFirstProcess(host));
        ASSERT_TRUE(WaitUntil([&] { return host.IsQuitting(); })) << structure;
        ferme(host);
        EXPECT_EQ(host.fOpenings.load(), 0) << structure;
        std::lock_guard<std::mutex> lock(host.fLock);
        ASSERT_EQ(host.fFailures.size(), 1u) << structure;
        EXPECT_NE(host.fFailures[0].find(structure), std::string::npos) << host.fFailures[0];
    }
}

TEST_F(FirstProcessTest, ANewDataFileIsCreatedWhenAsked)
{
    TestHost host;
    host.fParameters = Parameters("Contacts.zqs", "Fresh.zqd");
    host.fParameters->SetDataFileOpeningMode(VDatabaseStartupParameters::kDataCreate);
    ASSERT_TRUE(StartFirstProcess(host));
    ASSERT_TRUE(WaitUntil([&] { return host.fOpened.load() != nullptr || host.IsQuitting(); }));
    EXPECT_NE(host.fOpened.load(), nullptr);
    ferme(host);
    EXPECT_TRUE(fs::exists(fFolder / "Fresh.zqd"));
}

TEST(StartupParameters, RestartCopiesNameAServerOrAStructure)
{
    auto made = [] {
        return VRefPtr<VDatabaseStartupParameters>(new VDatabaseStartupParameters,
                                                   VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    };
    EXPECT_EQ(made()->CloneForRestart(), nullptr);
    VRefPtr<VDatabaseStartupParameters> remote = made();
    remote->SetServerAddress(VString("192.168.0.1:19813"));
    remote->SetServerName(VString("db"));
    VRefPtr<VDatabaseStartupParameters> remoteCopy(remote->CloneForRestart(), VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    ASSERT_TRUE(remoteCopy);
    EXPECT_EQ(remoteCopy->GetServerName().ToUTF8(), "db");
    VRefPtr<VDatabaseStartupParameters> local = made();
    EXPECT_FALSE(GetSystemStartupDatabase(VString(), VString("d.zqd"), *local));
    local->SetStructurePath(VString("/a/s.zqs"));
    local->SetDataPath(VString("/a/d.zqd"));
    local->SetStructureOpeningMode(VDatabaseStartupParameters::kStructureCompiled);
    VRefPtr<VDatabaseStartupParameters> copy(local->CloneForRestart(), VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetStructurePath().ToUTF8(), "/a/s.zqs");
    EXPECT_EQ(copy->GetDataPath().ToUTF8(), "/a/d.zqd");
    EXPECT_EQ(copy->GetStructureOpeningMode(), VDatabaseStartupParameters::kStructureCompiled);
}

namespace {

void NativePatch(runtimezqLink*) {}

}  // namespace

TEST_F(FirstProcessTest, TheOpenDatabaseRunsMethodsAndPatchesAndFlushes)
{
    VError err = VE_OK;
    VZqDatabase_application* database = VZqDatabase_application::Open(*File("Contacts.zqs"), File("Contacts.zqd").Get(), &err);
    ASSERT_NE(database, nullptr);
    VZqDatabase_application::SetApplicationDatabase(database);
    RecordingMethods methods;
    methods.fNames = {"handler"};
    database->GetLanguageRoot()->SetMethodResolver(&methods);
    ASSERT_TRUE(database->Init_LanguageContexts(GetCurrentZqTask()));
    VDBLanguageContext* context = database->GetProcessLanguageContext();
    ASSERT_NE(context, nullptr);

    // A database method slot that does not exist runs nothing, and the error is reset.
    for (int16_t index : {int16_t(0), int16_t(17), int16_t(1)}) {
        context->SetError(12);
        EXPECT_EQ(database->ExecuteDatabaseMethod(context, index, -1, nullptr), 0) << index;
        EXPECT_EQ(context->GetError(), 0) << index;
    }
    EXPECT_EQ(database->ExecuteRunnableProjectMethod(context, VString("missing"), -1, nullptr), -10508);
    EXPECT_EQ(context->GetError(), -10508);
    EXPECT_EQ(context->CheckErrorStack(false), -10508);
    context->SetError(0);
    // A method that exists is looked up once to be run.
    methods.fFinds = 0;
    EXPECT_EQ(database->ExecuteRunnableProjectMethod(context, VString("handler"), -1, nullptr), 0);
    EXPECT_EQ(methods.fFinds, 1);

    database->RegisterProjectMethodPatch(VString("C_NATIVE"), &NativePatch);
    EXPECT_EQ(database->GetProjectMethodPatch(VString("C_NATIVE")), &NativePatch);
    database->RegisterProjectMethodPatch(VString("C_NATIVE"), nullptr);
    EXPECT_EQ(database->GetProjectMethodPatch(VString("C_NATIVE")), nullptr);

    for (const auto& [reason, code] : std::vector<std::pair<EFlushReason, sLONG>>{
                 {kFlushReason_Default, 206}, {kFlushReason_1, 201}, {kFlushReason_2, 203}, {kFlushReason_3, 205}})
        EXPECT_EQ(GetEngineFlushReason(reason), code);
    database->FlushData(true, false, kFlushReason_1);

    // A worker's failing message: its error, unless the process's on-error method takes it.
    VRefPtr<VZqWorkerMessage> message(VZqWorkerMessage::CreateProjectMethodMessage(VString("missing"), nullptr, false),
                                      VRefPtr<VZqWorkerMessage>::AdoptTag{});
    EXPECT_EQ(VZqDatabase_application::ExecuteWorkerMessage(*message), -10508);
    context->SetOnErrorCallback(VString("handler"));
    context->SetOnErrorCallbackEnabled(true);
    EXPECT_EQ(VZqDatabase_application::ExecuteWorkerMessage(*message), 0);
    EXPECT_TRUE(methods.WasAsked("handler", processid()));
    VErrorTaskContext::GetCurrent().FlushLastContext();
    // Each message is a run of its own: an abort of the previous run is over, a final one is not.
    context->Abort(false);
    EXPECT_EQ(VZqDatabase_application::ExecuteWorkerMessage(*message), 0);
    EXPECT_FALSE(context->IsAborting());
    VErrorTaskContext::GetCurrent().FlushLastContext();

    database->DeInit_LanguageContexts(GetCurrentZqTask());
    VZqDatabase_application::SetApplicationDatabase(nullptr);
    database->Release();
}

// The base window of process n: offset by its number, kept inside the screen, never smaller than
// 350 by 200 (content rectangles as left, top, right, bottom).
TEST(BaseWindow, PlacedByProcessNumberAndKeptOnTheScreen)
{
    struct Case {
        int32_t number;
        Real toolbar;
        VRect screen;
        Real left, top, right, bottom;
    } cases[] = {
        {1, 0, VRect(0, 0, 1920, 1080), 30, 10, 520, 270},
        {1, 30, VRect(0, 0, 1920, 1080), 30, 40, 520, 300},
        {5, 0, VRect(0, 0, 1920, 1080), 70, 90, 560, 350},
        // A small screen: right and bottom 5 inside it, left and top moved to keep the size.
        {3, 0, VRect(0, 0, 400, 300), 45, 50, 395, 295},
        {3, 0, VRect(0, 0, 400, 200), 45, -5, 395, 195},
    };
    for (const Case& c : cases) {
        const VRect rect = ComputeBaseWindowRect(c.number, c.toolbar, c.screen);
        EXPECT_EQ(rect.GetLeft(), c.left) << c.number;
        EXPECT_EQ(rect.GetTop(), c.top) << c.number;
        EXPECT_EQ(rect.GetRight(), c.right) << c.number;
        EXPECT_EQ(rect.GetBottom(), c.bottom) << c.number;
    }
}

// What an open-URL names: a file URL its structure, the program's own scheme a server and its
// login user; anything else nothing.
TEST_F(FirstProcessTest, URLsNameAStructureOrAServer)
{
    auto parse = [](const std::string& inURL, VRefPtr<VDatabaseStartupParameters>& outParameters) {
        outParameters = VRefPtr<VDatabaseStartupParameters>(new VDatabaseStartupParameters,
                                                             VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        return GetStartupParametersForURL(VString(inURL.c_str(), VTC_UTF_8), *outParameters);
    };
    VRefPtr<VDatabaseStartupParameters> parameters;
    const std::string structure = (fFolder / "Contacts.ZqB").string();
    fs::copy_file(fFolder / "Contacts.zqs", structure);
    ASSERT_TRUE(parse("file://" + structure, parameters));
    EXPECT_FALSE(parameters->IsRemote());
    EXPECT_EQ(parameters->GetStructurePath().ToUTF8(), structure);
    ASSERT_TRUE(parse("zq://ann:p%40ss@db.example.com:19813/Contacts", parameters));
    EXPECT_TRUE(parameters->IsRemote());
    EXPECT_EQ(parameters->GetServerName().ToUTF8(), "db.example.com");
    EXPECT_EQ(parameters->GetServerAddress().ToUTF8(), "db.example.com");
    VString user, password, digest;
    parameters->GetLoginUser(user, password, digest);
    EXPECT_EQ(user.ToUTF8(), "ann");
    EXPECT_EQ(password.ToUTF8(), "p@ss");
    EXPECT_TRUE(digest.IsEmpty());
    ASSERT_TRUE(parse("zq://server", parameters));
    EXPECT_EQ(parameters->GetServerName().ToUTF8(), "server");
    for (const std::string& url : {"file://" + fFolder.string() + "/", std::string("http://db.example.com/"),
                                   std::string("zq:///nohost"), std::string("not a url")})
        EXPECT_FALSE(parse(url, parameters)) << url;

    // A server's database: this program opens local databases only, and says so.
    TestHost host;
    ASSERT_TRUE(parse("zq://db.example.com", host.fParameters));
    ASSERT_TRUE(StartFirstProcess(host));
    ASSERT_TRUE(WaitUntil([&] { return host.IsQuitting(); }));
    ferme(host);
    EXPECT_EQ(host.fOpenings.load(), 0);
    std::lock_guard<std::mutex> lock(host.fLock);
    ASSERT_EQ(host.fFailures.size(), 1u);
    EXPECT_NE(host.fFailures[0].find("db.example.com"), std::string::npos) << host.fFailures[0];
}

namespace {

struct OptionsSeen : public VObject, public IRefCountable {
    std::atomic<int> fWindows{-1};
    std::atomic<bool> fContext{false};
    std::atomic<bool> fFiberContext{false};
};

void NoteWhatTheProcessHolds(VZqTask* inProcess, IRefCountable* inParameter)
{
    auto* seen = static_cast<OptionsSeen*>(inParameter);
    VWindowStack* windows = GetProcessWindowStack(inProcess->GetNumber());
    seen->fWindows = windows != nullptr ? int(windows->GetCount()) : 0;
    VRefPtr<VDBLanguageContext> context(VZqDatabase_application::GetApplicationDatabase() != nullptr
                                                ? static_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase())
                                                          ->RetainTaskLanguageContext(inProcess)
                                                : nullptr,
                                        VRefPtr<VDBLanguageContext>::AdoptTag{});
    seen->fContext = bool(context);
    VRefPtr<VDBLanguageContext> fiber(RetainFiberLanguageContext(inProcess), VRefPtr<VDBLanguageContext>::AdoptTag{});
    seen->fFiberContext = bool(fiber);
}

}  // namespace

// The option bits of a new process: its language context, a base window on its window stack, all
// let go of when it ends; a base window that cannot be made fails the start.
TEST_F(FirstProcessTest, ProcessesGetWhatTheirOptionsAsk)
{
    VError err = VE_OK;
    VZqDatabase_application* database = VZqDatabase_application::Open(*File("Contacts.zqs"), File("Contacts.zqd").Get(), &err);
    ASSERT_NE(database, nullptr) << err;
    VZqDatabase_application::SetApplicationDatabase(database);
    InstallZqProcessRuntime();
    InitZqWindows();
    InitZqNativeWindows();
    // Cooperative processes run in the scheduler, as the application's do.
    VZqTaskManager::Get()->SetCooperativeStarter([](int32_t inNumber, VTask* inTask) {
        VZqScheduler::sInstance->CreateProcess(inNumber, inTask, 1, -1);
    });
    struct Case {
        uint32_t options;
        int windows;
        bool fiberContext;
    } cases[] = {{0x4E, 1, true}, {0xCC, 0, false}};
    for (const Case& c : cases) {
        VRefPtr<OptionsSeen> seen(new OptionsSeen, VRefPtr<OptionsSeen>::AdoptTag{});
        VRefPtr<VZqTask> process(VZqTaskManager::Get()->CreateTask(&NoteWhatTheProcessHolds, 0, VString("optioned"), 4,
                                                                  c.options, nullptr, seen.Get()),
                                 VRefPtr<VZqTask>::AdoptTag{});
        ASSERT_TRUE(process) << c.options;
        ASSERT_TRUE(WaitUntil([&] { return process->GetTask()->IsDead(); })) << c.options;
        EXPECT_EQ(seen->fWindows.load(), c.windows) << c.options;
        EXPECT_TRUE(seen->fContext.load()) << c.options;
        EXPECT_EQ(seen->fFiberContext.load(), c.fiberContext) << c.options;
        EXPECT_EQ(database->RetainTaskLanguageContext(process.Get()), nullptr) << c.options;
        EXPECT_EQ(GetProcessWindowStack(process->GetNumber()), nullptr) << c.options;
    }
    // Without the window layer no base window can be made: the start fails.
    SetZqNativeWindowLayer(nullptr);
    VRefPtr<OptionsSeen> seen(new OptionsSeen, VRefPtr<OptionsSeen>::AdoptTag{});
    EXPECT_EQ(VZqTaskManager::Get()->CreateTask(&NoteWhatTheProcessHolds, 0, VString("windowless"), 4, 0x4A, nullptr,
                                                seen.Get()),
              nullptr);
    EXPECT_EQ(seen->fWindows.load(), -1);
    DeinitZqWindows();
    VZqTaskManager::Get()->SetCooperativeStarter(nullptr);
    VZqTaskManager::Get()->SetMainTaskPass(nullptr);
    VZqTask::SetRuntime(nullptr);
    VZqDatabase_application::SetApplicationDatabase(nullptr);
    database->Release();
}

namespace {

void RunTracedMethod(VZqTask* inProcess, IRefCountable*)
{
    auto* database = static_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase());
    VRefPtr<VDBLanguageContext> context(database->RetainTaskLanguageContext(inProcess),
                                        VRefPtr<VDBLanguageContext>::AdoptTag{});
    // A process without language contexts from its start makes them here, untraced.
    if (!context && database->Init_LanguageContexts(inProcess))
        context = VRefPtr<VDBLanguageContext>(database->RetainTaskLanguageContext(inProcess),
                                              VRefPtr<VDBLanguageContext>::AdoptTag{});
    if (context)
        database->ExecuteRunnableProjectMethod(context.Get(), VString("Traced"), -1, nullptr);
}

std::atomic<bool> sRunTraced{false};

// Waits, yielding, until asked to run the method.
void RunTracedMethodWhenAsked(VZqTask* inProcess, IRefCountable* inParameter)
{
    while (!sRunTraced.load())
        VTaskMgr::Yield();
    RunTracedMethod(inProcess, inParameter);
}

}  // namespace

// A process started with the trace option (with its language contexts) stops in the debugger before
// the first line it runs; the same for a worker's message posted to be traced. The headless debug
// window records the stop and goes on.
TEST_F(FirstProcessTest, ProcessesAreTracedAndLoggedFromTheirStart)
{
    fs::create_directories(fFolder / "methods");
    std::ofstream(fFolder / "methods" / "Traced.zq") << "$n:=1\n$n:=$n+1\n";
    std::ostringstream errors;
    ASSERT_TRUE(zqlang::StoreMethods(ZQ_RESOURCES_DIR, (fFolder / "methods").string(), (fFolder / "Contacts.zqs").string(),
                                     (fFolder / "Contacts.zqd").string(), errors))
            << errors.str();
    VError err = VE_OK;
    VZqDatabase_application* database = VZqDatabase_application::Open(*File("Contacts.zqs"), File("Contacts.zqd").Get(), &err);
    ASSERT_NE(database, nullptr) << err;
    VZqDatabase_application::SetApplicationDatabase(database);
    InstallZqProcessRuntime();
    VZqTaskManager::Get()->SetCooperativeStarter([](int32_t inNumber, VTask* inTask) {
        VZqScheduler::sInstance->CreateProcess(inNumber, inTask, 1, -1);
    });
    auto stopsSince = [](size_t inFrom) {
        std::vector<std::string> stops;
        const std::vector<VString> shown = VDebugWindow::GetAnswers().GetShown();
        for (size_t n = inFrom; n < shown.size(); ++n)
            stops.push_back(shown[n].ToUTF8().substr(0, shown[n].ToUTF8().find(' ')));
        return stops;
    };
    // With the database's debug log running, a process given its contexts at its start is logged
    // from its start to its end.
    VRefPtr<VDebugLogger> log(new VDebugLogger, VRefPtr<VDebugLogger>::AdoptTag{});
    database->GetLanguageRoot()->SetDebugLogger(log.Get());
    struct Case {
        uint32_t options;
        std::vector<std::string> stops;
        bool logged;
    } cases[] = {{0x1C, {"Traced:1"}, true}, {0x0C, {}, true}, {0x14, {}, false}};
    for (const Case& c : cases) {
        const size_t before = VDebugWindow::GetAnswers().GetShown().size();
        const size_t logged = log->GetEntries().size();
        VRefPtr<VZqTask> process(VZqTaskManager::Get()->CreateTask(&RunTracedMethod, 0, VString("traced"), 4, c.options,
                                                                  nullptr, nullptr),
                                 VRefPtr<VZqTask>::AdoptTag{});
        ASSERT_TRUE(process) << c.options;
        ASSERT_TRUE(WaitUntil([&] { return process->GetTask()->IsDead(); })) << c.options;
        EXPECT_EQ(stopsSince(before), c.stops) << c.options;
        const auto entries = log->GetEntries();
        std::vector<std::string> processes;
        for (size_t n = logged; n < entries.size(); ++n)
            if (entries[n]->GetKind() == kDebugLogProcess && entries[n]->IsClosed())
                processes.push_back(entries[n]->GetText().ToUTF8());
        EXPECT_EQ(processes, c.logged ? std::vector<std::string>{"traced"} : std::vector<std::string>{}) << c.options;
    }
    database->GetLanguageRoot()->SetDebugLogger(nullptr);

    // A running process asked to trace (the process menu's entry) stops before its next line.
    sRunTraced = false;
    const size_t beforeAsked = VDebugWindow::GetAnswers().GetShown().size();
    VRefPtr<VZqTask> asked(VZqTaskManager::Get()->CreateTask(&RunTracedMethodWhenAsked, 0, VString("asked"), 4, 0x0C,
                                                            nullptr, nullptr),
                           VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(asked);
    ASSERT_TRUE(WaitUntil([&] { return asked->GetStartState() == VZqTask::kStartRunning; }));
    traceProcess(asked->GetNumber());
    sRunTraced = true;
    ASSERT_TRUE(WaitUntil([&] { return asked->GetTask()->IsDead(); }));
    EXPECT_EQ(stopsSince(beforeAsked), std::vector<std::string>{"Traced:1"});

    VZqWorkerMessage::SetExecutor(&VZqDatabase_application::ExecuteWorkerMessage);
    // Traced when asked, or when a line was stepped into in the debugger (once).
    struct Launch {
        bool traceOnStart;
        bool stepped;
        bool traced;
    } launches[] = {{true, false, true}, {false, false, false}, {false, true, true}, {false, false, false}};
    for (const Launch& launch : launches) {
        const bool traced = launch.traced;
        const size_t before = VDebugWindow::GetAnswers().GetShown().size();
        uint32_t id = 0;
        if (launch.stepped)
            stopnewprocess = true;
        const int32_t number = LaunchMethodTask(VString("Traced"), 0, VString("launched"), 4, 0x14D, nullptr, &id,
                                                nullptr, launch.traceOnStart);
        EXPECT_FALSE(stopnewprocess.load());
        ASSERT_GT(number, 0);
        ASSERT_TRUE(WaitUntil([&] {
            VRefPtr<VZqTask> process(GetZqTask(number), VRefPtr<VZqTask>::AdoptTag{});
            return !process || process->GetUniqueID() != id || process->GetTask()->IsDead();
        }));
        EXPECT_EQ(stopsSince(before), traced ? std::vector<std::string>{"Traced:1"} : std::vector<std::string>{});
    }
    VZqWorkerMessage::SetExecutor(nullptr);
    VZqTaskManager::Get()->SetCooperativeStarter(nullptr);
    VZqTaskManager::Get()->SetMainTaskPass(nullptr);
    VZqTask::SetRuntime(nullptr);
    VZqDatabase_application::SetApplicationDatabase(nullptr);
    database->Release();
}

namespace {

std::mutex sWorkerLock;
std::vector<std::pair<std::string, sLONG>> sWorkerRuns;

int16_t NoteWorkerMessage(VZqWorkerMessage& inMessage)
{
    std::lock_guard<std::mutex> lock(sWorkerLock);
    sWorkerRuns.emplace_back(inMessage.GetMethodName().ToUTF8(), processid());
    return 0;
}

// Posts a project method message to the worker and starts its process when it has none.
void PostToWorker(VZqWorker* inWorker, const char* inMethod)
{
    VRefPtr<VZqWorkerMessage> message(VZqWorkerMessage::CreateProjectMethodMessage(VString(inMethod), nullptr, false),
                                      VRefPtr<VZqWorkerMessage>::AdoptTag{});
    inWorker->PostMessage(message.Get());
    inWorker->CreateTaskIfNecessary();
}

// Ends the worker's process and takes back the runtime, starter and executor the test installed.
void EndWorker(VZqWorker* inWorker)
{
    if (VZqTask* running = inWorker->GetRunningTask(); running != nullptr) {
        VRefPtr<VTask> task(running->GetTask());
        VZqTaskManager::Get()->KillPublicWorker(inWorker);
        EXPECT_TRUE(WaitUntil([&] { return task->IsDead(); }));
    } else {
        ADD_FAILURE() << "the worker has no process";
    }
    VZqWorkerMessage::SetExecutor(nullptr);
    VZqTaskManager::Get()->SetCooperativeStarter(nullptr);
    VZqTaskManager::Get()->SetMainTaskPass(nullptr);
    VZqTask::SetRuntime(nullptr);
}

size_t WorkerRuns()
{
    std::lock_guard<std::mutex> lock(sWorkerLock);
    return sWorkerRuns.size();
}

}  // namespace

// A persistent worker's cooperative process waits in its event loop between messages, and a
// message posted meanwhile wakes it.
TEST_F(FirstProcessTest, APersistentWorkerWaitsInItsEventLoop)
{
    InstallZqProcessRuntime();
    VZqTaskManager::Get()->SetCooperativeStarter([](int32_t inNumber, VTask* inTask) {
        VZqScheduler::sInstance->CreateProcess(inNumber, inTask, 1, -1);
    });
    VZqWorkerMessage::SetExecutor(&NoteWorkerMessage);
    sWorkerRuns.clear();
    VRefPtr<VZqWorker> worker(VZqTaskManager::Get()->RetainWorkerOrCreatePersistent(VString("looping"), VString("m")),
                              VRefPtr<VZqWorker>::AdoptTag{});
    auto post = [&](const char* inMethod) { PostToWorker(worker.Get(), inMethod); };
    post("first");
    ASSERT_TRUE(WaitUntil([] { return WorkerRuns() == 1; }));
    // Now idle in its event loop: a second message is taken long before the loop's second is up.
    ASSERT_TRUE(WaitUntil([&] {
        VZqTask* running = worker->GetRunningTask();
        return running != nullptr && running->GetTask()->GetUserState() == 3;
    }));
    const auto posted = std::chrono::steady_clock::now();
    post("second");
    ASSERT_TRUE(WaitUntil([] { return WorkerRuns() == 2; }));
    EXPECT_LT(std::chrono::steady_clock::now() - posted, std::chrono::milliseconds(500));
    {
        std::lock_guard<std::mutex> lock(sWorkerLock);
        EXPECT_EQ(sWorkerRuns[0].second, sWorkerRuns[1].second);
    }
    EndWorker(worker.Get());
}

namespace {

// A dialog record that notes when its form's On Timer runs.
class TimerRecord : public IZqDialRecord {
public:
    bool HasEventProc() const override { return true; }
    int32_t CallEventProc(const void*, const VString&, int32_t inFormEvent, bool) override
    {
        if (inFormEvent == kFormEventTimer)
            ++fTimers;
        return 0;
    }
    const void* GetCurrentEvent() const override { return fCurrent; }
    void SetCurrentEvent(const void* inEvent) override { fCurrent = inEvent; }
    bool CallPaletteProc(const void*) override { return false; }
    bool IsPalette() const override { return false; }
    void IncrementCloseCounter() override {}

    std::atomic<int> fTimers{0};
    const void* fCurrent = nullptr;
};

TimerRecord* sTimerRecord = nullptr;
VZqFormDescription* sTimerDescription = nullptr;
saisierec* sTimerForm = nullptr;

// "open" opens a modeless form with a 2-tick timer in the worker's process, "close" kills it.
int16_t OpenOrCloseTimerForm(VZqWorkerMessage& inMessage)
{
    if (inMessage.GetMethodName().ToUTF8() == "open") {
        sTimerForm = new saisierec(sTimerRecord, nullptr, nullptr);
        sTimerForm->LoadDetachedForm(sTimerDescription);
        sTimerForm->SetWindow(VWindowMgr::CreateWindow(WC_Document, 0, VRect(100, 50, 300, 200)));
        sTimerForm->Open(true);
        sTimerForm->SetTimer(2, VWindowMgr::GetTicks());
    } else if (sTimerForm != nullptr) {
        KillModelessDialog(sTimerForm);   // its window goes with it
        sTimerForm = nullptr;
    }
    return 0;
}

}  // namespace

// A persistent worker waiting for messages waits for events only as long as its forms allow: a
// form's short timer runs many times a second there, and without forms the wait is the usual one.
TEST_F(FirstProcessTest, APersistentWorkersFormsGetTheirTimerWhileItWaits)
{
    VWindowMgr::Reset();
    InstallZqProcessRuntime();
    InitZqWindows();
    VZqTaskManager::Get()->SetCooperativeStarter([](int32_t inNumber, VTask* inTask) {
        VZqScheduler::sInstance->CreateProcess(inNumber, inTask, 1, -1);
    });
    TimerRecord record;
    sTimerRecord = &record;
    sTimerDescription = VZqFormDescription::FromJSON(VString(R"({"name": "Ticking", "objects": [
      {"name": "bOK", "kind": "button", "variable": "bOK", "action": "accept", "rect": [10, 10, 90, 30]}]})"));
    ASSERT_NE(sTimerDescription, nullptr);
    VZqWorkerMessage::SetExecutor(&OpenOrCloseTimerForm);
    VRefPtr<VZqWorker> worker(VZqTaskManager::Get()->RetainWorkerOrCreatePersistent(VString("ticking"), VString("m")),
                              VRefPtr<VZqWorker>::AdoptTag{});
    auto post = [&](const char* inMethod) { PostToWorker(worker.Get(), inMethod); };
    // The wait for events the worker is in, in ticks, once it is in it.
    auto waitTicks = [&] {
        double ticks = -1;
        EXPECT_TRUE(WaitUntil([&] {
            VZqTask* running = worker->GetRunningTask();
            processinfo* info = running != nullptr ? VZqScheduler::sInstance->GetProcess(running->GetNumber()) : nullptr;
            if (info == nullptr || !info->waitsForEvent)
                return false;
            ticks = info->waitTicks;
            return true;
        }));
        return ticks;
    };

    post("open");
    ASSERT_TRUE(WaitUntil([&] { return record.fTimers.load() > 0; }));
    EXPECT_EQ(waitTicks(), 2.0);   // the timer's 2 ticks serve the usual 6 too
    // Half a second holds 15 periods of 2 ticks; waiting a second at a time would give at most one.
    const int before = record.fTimers.load();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    WaitUntil([&] { return std::chrono::steady_clock::now() >= end; });
    EXPECT_GE(record.fTimers.load() - before, 5);

    post("close");
    ASSERT_TRUE(WaitUntil([] { return sTimerForm == nullptr; }));
    EXPECT_EQ(waitTicks(), 6.0);

    EndWorker(worker.Get());
    qov::ReleaseRefCountable(&sTimerDescription);
    sTimerRecord = nullptr;
    DeinitZqWindows();
    VWindowMgr::Reset();
}

// The structure path of the command line may name a shortcut file, taken as it is, or a package
// folder, whose structure file is found inside.
TEST_F(FirstProcessTest, TheCommandLineMayNameAShortcutOrAPackage)
{
    auto search = [](const fs::path& inPath, VRefPtr<VDatabaseStartupParameters>& outParameters) {
        outParameters = VRefPtr<VDatabaseStartupParameters>(new VDatabaseStartupParameters,
                                                             VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        return GetSystemStartupDatabase(VString(inPath.string()), VString(), *outParameters);
    };
    VRefPtr<VDatabaseStartupParameters> parameters;
    std::ofstream(fFolder / "local.ZqLink") << "<database_shortcut structure_file=\"file://" << (fFolder / "Contacts.zqs").string()
                                            << "\" data_file=\"file://" << (fFolder / "Contacts.zqd").string() << "\"/>";
    ASSERT_TRUE(search(fFolder / "local.ZqLink", parameters));
    EXPECT_EQ(parameters->GetStructurePath().ToUTF8(), (fFolder / "Contacts.zqs").string());
    EXPECT_EQ(parameters->GetDataPath().ToUTF8(), (fFolder / "Contacts.zqd").string());
    std::ofstream(fFolder / "remote.ZqLink") << "<database_shortcut is_remote=\"true\" server_database_name=\"db\"/>";
    ASSERT_TRUE(search(fFolder / "remote.ZqLink", parameters));
    EXPECT_TRUE(parameters->IsRemote());
    std::ofstream(fFolder / "broken.ZqLink") << "<database_shortcut";
    EXPECT_FALSE(search(fFolder / "broken.ZqLink", parameters));

    const fs::path package = fFolder / "Shop.zqbase";
    fs::create_directories(package);
    EXPECT_FALSE(search(package, parameters));   // no structure inside
    std::ofstream(package / "b.ZqC") << "x";
    ASSERT_TRUE(search(package, parameters));
    EXPECT_EQ(parameters->GetStructurePath().ToUTF8(), (package / "b.ZqC").string());
    std::ofstream(package / "z.ZqB") << "x";
    ASSERT_TRUE(search(package, parameters));
    EXPECT_EQ(parameters->GetStructurePath().ToUTF8(), (package / "z.ZqB").string());
    std::ofstream(package / "base.ZqB") << "x";
    ASSERT_TRUE(search(package, parameters));
    EXPECT_EQ(parameters->GetStructurePath().ToUTF8(), (package / "base.ZqB").string());
}

namespace {

// A process that ignores aborts until released; it notes when it was asked to freeze.
std::atomic<bool> sStubbornRelease{false};
std::atomic<bool> sStubbornRuns{false};
void StubbornProcess(VZqTask*, IRefCountable*)
{
    sStubbornRuns.store(true);
    while (!sStubbornRelease.load())
        VTaskMgr::YieldNow();
}

class RestartHost : public TestHost {
public:
    std::atomic<int> fRestartsForgotten{0};
    void ForgetRestart() override { ++fRestartsForgotten; }
};

}  // namespace

// Skipping On Startup gives status 3, runs no start-up method, and the close then runs no On Exit
// either; a quit asked before the first process starts opens nothing.
TEST_F(FirstProcessTest, StartupSkippedOrQuitBeforeStartRunsNoMethod)
{
    {
        TestHost host;
        host.fParameters = Parameters("Contacts.zqs", "Contacts.zqd");
        host.fParameters->SetSkipOnStartup(true);
        host.fMethods.fNames = {"On Startup", "On Exit"};
        ASSERT_TRUE(StartFirstProcess(host));
        ASSERT_TRUE(WaitUntil([&] { return GetZqStartupStatus() == 3; }));
        host.QuitAsynchronously();
        EXPECT_TRUE(ferme(host));
        EXPECT_FALSE(host.fMethods.WasAsked("On Startup", 1));
        EXPECT_FALSE(host.fMethods.WasAsked("On Exit", 2));
        EXPECT_EQ(GetOpenZqDatabase(), nullptr);
    }
    {
        TestHost host;
        host.fParameters = Parameters("Contacts.zqs", "Contacts.zqd");
        host.fQuit.store(true);
        ASSERT_TRUE(StartFirstProcess(host));
        EXPECT_TRUE(ferme(host));
        EXPECT_EQ(host.fOpenings.load(), 0);
        EXPECT_FALSE(FirstProcessRuns());
    }
}

// A process that ignores the aborts holds the rounds for 780 ticks (longer while a form holds the
// quit up), is then frozen: the close is unclean, drops the restart and leaves the database open,
// whose engine was written all the same.
TEST_F(FirstProcessTest, AProcessIgnoringAbortsMakesTheCloseUnclean)
{
    RestartHost host;
    host.fParameters = Parameters("Contacts.zqs", "Contacts.zqd");
    host.fMethods.fNames = {"On Startup"};
    ASSERT_TRUE(StartFirstProcess(host));
    ASSERT_TRUE(WaitUntil([&] { return GetZqStartupStatus() == 2; }));
    sStubbornRelease.store(false);
    sStubbornRuns.store(false);
    VRefPtr<VZqTask> stubborn(VZqTaskManager::Get()->CreateTask(&StubbornProcess, 0, VString("stubborn"), 4, 0, nullptr,
                                                               nullptr),
                              VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(stubborn);
    ASSERT_TRUE(WaitUntil([] { return sStubbornRuns.load(); }));

    // Each look at the clock is 50 ticks later; a form opened as the waits start holds the quit
    // up until tick 2000.
    std::atomic<uint32_t> ticks{0};
    SetCloseSequenceTickClock([&ticks] {
        const uint32_t now = ticks.fetch_add(50);
        countDialPendantQuit = now < 2000 ? 1 : 0;
        return now;
    });
    host.QuitAsynchronously();
    EXPECT_FALSE(ferme(host));
    SetCloseSequenceTickClock(nullptr);
    EXPECT_GE(ticks.load(), 2000u);
    EXPECT_EQ(host.fRestartsForgotten.load(), 1);
    EXPECT_TRUE(fermepourquit.load());
    EXPECT_NE(stubborn->GetPendingRequests() & VZqTask::kSleepRequested, 0);
    VZqDatabase_application* left = GetOpenZqDatabase();
    ASSERT_NE(left, nullptr);

    // Let it go, as the program's end does.
    sStubbornRelease.store(true);
    stubborn->ClearAskToFreeze();
    VZqTaskManager::Get()->AwakeTask(stubborn->GetNumber());
    EXPECT_TRUE(WaitUntil([&] { return stubborn->GetTask()->IsDead(); }));
    // Nothing holds the close up now: it ends clean and lets go of the database.
    EXPECT_TRUE(ferme(host));
    EXPECT_EQ(GetOpenZqDatabase(), nullptr);
    fermepourquit.store(false);
}

// The application mode over the database's custom menu bar: a File menu whose items run a method
// in new processes, delete a record (for group 5 only) and quit.
namespace {

// Users of group 5 only are refused: the current user is outside it.
class GroupFiveRefused : public IZqProcessesHost {
public:
    bool HandleApplicationShortcut(VZqEvent*) override { return false; }
    bool ProcessZqCommand(VZqCommand*) override { return false; }
    void Idle() override {}
    bool IsUserOfTokenInGroup(IRefCountable*, int32_t group) override { return group != 5; }
};

// The application's standard actions: what was invoked; "quit" quits.
class RecordingActions : public IZqActionHandler {
public:
    explicit RecordingActions(TestHost& inHost) : fHost(inHost) {}
    bool IAH_InvokeAction(const VString& inAction) override
    {
        fInvoked.push_back(inAction.ToUTF8());
        if (inAction.EqualToUSASCIICString("quit"))
            fHost.QuitAsynchronously();
        return true;
    }
    void IAH_GetActionsStatus(VZqActionUIStateCollection&) override {}
    std::vector<std::string> fInvoked;

private:
    TestHost& fHost;
};

VRefPtr<VTreeMenuItem> Item(const char* inTitle, const char* inAction, const char* inMethod, int32_t inNewProcess,
                            int32_t inGroup)
{
    VRefPtr<VTreeMenuItem> item(new VTreeMenuItem(VString(inTitle), VString(inAction)),
                                VRefPtr<VTreeMenuItem>::AdoptTag{});
    item->SetMenuItemMethodName(VString(inMethod));
    item->SetMenuItemNewProcess(inNewProcess);
    item->SetMenuItemAccessGroup(inGroup);
    return item;
}

// Bar 1: File with Run, Run again, Delete record, Quit and Report; the File menu is returned.
VTreeMenu* RegisterCustomBar()
{
    VRefPtr<VTreeMenu> bar(new VTreeMenu(VString("Main")), VRefPtr<VTreeMenu>::AdoptTag{});
    VRefPtr<VTreeMenu> file(new VTreeMenu(VString("File")), VRefPtr<VTreeMenu>::AdoptTag{});
    file->AddMenuItem(Item("Run", "none", "Worker", 1, 0).Get());
    file->AddMenuItem(Item("Run again", "none", "Worker", 1, 0).Get());
    file->AddMenuItem(Item("Delete record", "deleteRecord", "", 0, 5).Get());
    file->AddMenuItem(Item("Quit", "quit", "", 0, 0).Get());
    file->AddMenuItem(Item("Report", "none", "Worker", 0, 0).Get());
    VRefPtr<VTreeMenuItem> title(new VTreeMenuItem(VString("File")), VRefPtr<VTreeMenuItem>::AdoptTag{});
    title->SetSubMenu(file.Get());
    bar->AddMenuItem(title.Get());
    VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(VString("bar 1"), bar.Get());
    RegisterDatabaseMenuBar(1, VString("bar 1"), VString("Main"));
    return file.Get();
}

std::vector<std::string> TitlesOfProcessBar(int32_t inProcess)
{
    std::vector<std::string> titles;
    if (VZqMenuBar* bar = GetProcessMenuBar(inProcess))
        for (int32_t i = 1; VMenu* menu = bar->GetNthMenu(i); ++i)
            titles.push_back(menu->GetTitle().ToUTF8());
    return titles;
}

}  // namespace

namespace {

VZqFormDescription* DialogFormFromSources(const VString& inName)
{
    std::ifstream in(std::string(ZQ_DIALOG_FORMS_DIR) + inName.ToUTF8() + ".json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str().empty() ? nullptr : VZqFormDescription::FromJSON(VString(text.str()));
}

}  // namespace

// The primary key assistant asked for at the opening does not exist here: the user is told, and
// the database opens all the same.
TEST_F(FirstProcessTest, ThePrimaryKeyAssistantAskedForIsNotHereAndTheUserIsTold)
{
    std::vector<std::string> transcript;
    VWindowMgr::SetTranscript([&](const std::string& inLine) { transcript.push_back(inLine); });
    VZqDialog::SetInternalFormSource(&DialogFormFromSources);
    NamingTexts texts;
    SetZqStringLocalizer(&texts);
    for (bool asked : {false, true}) {
        transcript.clear();
        TestHost host;
        host.fParameters = Parameters("Contacts.zqs", "Contacts.zqd");
        host.fParameters->SetSkipOnStartup(true);
        host.fParameters->SetOpenPrimaryKeyAssistant(asked);
        host.fMethods.fNames = {"On Startup", "On Exit"};
        ASSERT_TRUE(StartFirstProcess(host));
        ASSERT_TRUE(WaitUntil([&] { return GetZqStartupStatus() == 3; }));
        EXPECT_NE(GetOpenZqDatabase(), nullptr);
        host.QuitAsynchronously();
        EXPECT_TRUE(ferme(host));
        EXPECT_EQ(std::count(transcript.begin(), transcript.end(),
                             std::string("dialog attention mess0: [PrimaryKeyAssistantUnavailable]")),
                  asked ? 1 : 0);
    }
    SetZqStringLocalizer(nullptr);
    VZqDialog::SetInternalFormSource(nullptr);
    VWindowMgr::SetTranscript(nullptr);
}

TEST_F(FirstProcessTest, TheCustomMenusServeTheBarUntilFileQuit)
{
    // The structure lists the project method "Worker".
    fs::create_directories(fFolder / "methods");
    std::ofstream(fFolder / "methods" / "Worker.zq") << "$n:=1\n";
    std::ostringstream errors;
    ASSERT_TRUE(zqlang::StoreMethods(ZQ_RESOURCES_DIR, (fFolder / "methods").string(), (fFolder / "Contacts.zqs").string(),
                             (fFolder / "Contacts.zqd").string(), errors))
            << errors.str();
    // Processes started from the menus get their contexts as the application's do.
    InstallZqProcessRuntime();
    InitZqWindows();
    InitZqNativeWindows();
    VZqWorkerMessage::SetExecutor(&VZqDatabase_application::ExecuteWorkerMessage);
    TestHost host;
    host.fParameters = Parameters("Contacts.zqs", "Contacts.zqd");
    host.fMethods.fNames = {"On Startup", "On Exit", "Worker"};
    GroupFiveRefused groups;
    SetZqProcessesHost(&groups);
    RecordingActions actions(host);
    SetCustomMenusActionHandler(&actions);
    VTreeMenu* file = RegisterCustomBar();
    VZqDialog::SetInternalFormSource(&DialogFormFromSources);
    const size_t alertsBefore = VAlert::GetShownAlerts().size();
    const int32_t counterBefore = numprocessauto;

    ASSERT_TRUE(StartFirstProcess(host));
    ASSERT_TRUE(WaitUntil([&] { return host.fMethods.WasAsked("On Startup", 1); }));
    // The bar is installed for process 1 while On Startup runs, and stays for the loop.
    ASSERT_TRUE(WaitUntil([&] { return file->GetZqID() != 0 && TitlesOfProcessBar(1) == std::vector<std::string>{"File"}; }));
    EXPECT_EQ(VTreeMenuManager::GetTreeMenuManager()->GetProcessMenuBars(1).fCustom.GetResID(), 1);
    EXPECT_TRUE(IsQuitMenuEnabled());
    const int32_t menu = file->GetZqID();

    // Two items that start a process each: "ML_" and the counter, one apart.
    PostZqCommand(1, 'MENU', 0, MakeMenuCommand(menu, 1));
    PostZqCommand(1, 'MENU', 0, MakeMenuCommand(menu, 2));
    ASSERT_TRUE(WaitUntil([&] { return numprocessauto == counterBefore + 2; }));
    std::vector<std::string> names;
    ASSERT_TRUE(WaitUntil([&] {
        // Full passes: the new processes start in them.
        scanprocess(true, true);
        names.clear();
        std::lock_guard<std::mutex> lock(host.fMethods.fLock);
        for (const auto& [name, process] : host.fMethods.fAskedByName)
            if (name == "Worker")
                names.push_back(process);
        return names.size() >= 2;
    }));
    EXPECT_NE(std::find(names.begin(), names.end(), "ML_" + std::to_string(counterBefore + 1)), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "ML_" + std::to_string(counterBefore + 2)), names.end());

    // An item whose action is for group 5 only: refused with the alert, the action does not run.
    PostZqCommand(1, 'MENU', 0, MakeMenuCommand(menu, 3));
    ASSERT_TRUE(WaitUntil([&] { return VAlert::GetShownAlerts().size() > alertsBefore; }));
    EXPECT_EQ(std::count(actions.fInvoked.begin(), actions.fInvoked.end(), "deleteRecord"), 0);

    // The menu editor tries the bar out in a process of its own, once, in a window of the default
    // size and place.
    testMenuWithNumber(1);
    ASSERT_TRUE(WaitUntil([] {
        scanprocess(true, true);
        return GetMenuBarTestProcess(1) != 0;
    }));
    const int32_t tester = GetMenuBarTestProcess(1);
    // Its window shows the splash dialog; the bar has no picture.
    {
        VWindowStack* testerWindows = GetProcessWindowStack(tester);
        ASSERT_TRUE(testerWindows != nullptr && testerWindows->GetTopEntry() != nullptr);
        VWindow* window = testerWindows->GetTopEntry()->window.Get();
        VRefPtr<VZqDialog> splash(VZqDialog::RetainDialogByWindow(window), VRefPtr<VZqDialog>::AdoptTag{});
        ASSERT_TRUE(splash);
        EXPECT_TRUE(splash->GetForm()->GetName().EqualToString(VString("SPLASH_SCREEN")));
        EXPECT_EQ(GetZqWindowKind(window), OsType('CUST'));
        EXPECT_FALSE(splash->GetBool(VString("C_useSplashPicture")));
    }
    testMenuWithNumber(1);
    VRefPtr<VZqTask> testProcess(GetZqTask(tester), VRefPtr<VZqTask>::AdoptTag{});
    ASSERT_TRUE(testProcess);
    const auto tasks = VZqTaskManager::Get()->GetTasks();
    EXPECT_EQ(std::count_if(tasks.begin(), tasks.end(),
                            [&](const auto& inTask) { return inTask->GetTaskName().EqualToString(testProcess->GetTaskName()); }),
              1);
    VWindowStack* stack = GetProcessWindowStack(tester);
    ASSERT_TRUE(stack != nullptr && stack->GetTopEntry() != nullptr);
    const VRect content = GetClientGlobalCoords(stack->GetTopEntry()->window.Get());
    EXPECT_EQ(content.GetWidth(), 600);
    EXPECT_EQ(content.GetHeight(), 450);
    EXPECT_EQ(TitlesOfProcessBar(tester), std::vector<std::string>{"File"});
    // The application menu's Quit is ignored by a test: the process stays, nothing quits.
    PostZqCommand(tester, 'QUIT', -2, 0);
    ASSERT_TRUE(WaitUntil([&] { return VZqScheduler::sInstance->GetProcess(tester)->eventQueue->IsEmpty(); }));
    for (int pass = 0; pass < 50; ++pass)
        scanprocess(true, true);
    EXPECT_EQ(GetMenuBarTestProcess(1), tester);
    EXPECT_TRUE(actions.fInvoked.empty());
    EXPECT_FALSE(host.IsQuitting());
    // Leaving the loop ends the test.
    PostZqCommand(tester, 'DSMD', 0, 0);
    ASSERT_TRUE(WaitUntil([] {
        scanprocess(true, true);
        return GetMenuBarTestProcess(1) == 0;
    }));

    // An item without a new process runs its method in the loop's process.
    PostZqCommand(1, 'MENU', 0, MakeMenuCommand(menu, 5));
    ASSERT_TRUE(WaitUntil([&] { return host.fMethods.WasAsked("Worker", 1); }));

    // File ▸ Quit invokes the application's quit; the close runs On Exit.
    PostZqCommand(1, 'MENU', 0, MakeMenuCommand(menu, 4));
    ASSERT_TRUE(WaitUntil([&] { return host.IsQuitting(); }));
    EXPECT_EQ(actions.fInvoked, std::vector<std::string>{"quit"});
    EXPECT_TRUE(ferme(host));
    EXPECT_TRUE(host.fMethods.WasAsked("On Exit", 2));
    EXPECT_EQ(numprocessauto, 0);

    VZqWorkerMessage::SetExecutor(nullptr);
    VZqDialog::SetInternalFormSource(nullptr);
    SetZqNativeWindowLayer(nullptr);
    DeinitZqWindows();
    VZqTaskManager::Get()->SetMainTaskPass(nullptr);
    VZqTask::SetRuntime(nullptr);
    SetCustomMenusActionHandler(nullptr);
    SetZqProcessesHost(nullptr);
    ForgetDatabaseMenuBars();
    VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(VString("bar 1"), nullptr);
}

// A 'QUIT' that does not come from the application menu is a global quit: the loop ends and the
// program quits. A global quit asked before the first process starts opens nothing.
TEST_F(FirstProcessTest, AQuitNotFromTheApplicationMenuIsAGlobalQuit)
{
    {
        TestHost host;
        host.fParameters = Parameters("Contacts.zqs", "Contacts.zqd");
        RegisterCustomBar();
        ASSERT_TRUE(StartFirstProcess(host));
        ASSERT_TRUE(WaitUntil([] { return TitlesOfProcessBar(1) == std::vector<std::string>{"File"}; }));
        quitglobal = false;
        PostZqCommand(1, 'QUIT', -1, 0);
        ASSERT_TRUE(WaitUntil([&] { return host.IsQuitting(); }));
        EXPECT_TRUE(quitglobal);
        EXPECT_TRUE(ferme(host));
        ForgetDatabaseMenuBars();
        VTreeMenuManager::GetTreeMenuManager()->RegisterVTreeMenu(VString("bar 1"), nullptr);
    }
    {
        TestHost host;
        host.fParameters = Parameters("Contacts.zqs", "Contacts.zqd");
        quitglobal = true;
        ASSERT_TRUE(StartFirstProcess(host));
        EXPECT_TRUE(ferme(host));
        EXPECT_EQ(host.fOpenings.load(), 0);
        quitglobal = false;
    }
}

// Without a saved "main" rectangle the application-mode window is 600 by 450 at 40, 40 of the
// working area.
TEST_F(FirstProcessTest, TheApplicationModeWindowTakesItsDefaults)
{
    VZqWindowPlacement placement;
    EXPECT_EQ(ComputeFirstWindBounds(placement).GetWidth(), 0);
    float width = 0;
    float height = 0;
    ASSERT_TRUE(placement.GetDefaultWidth(width) && placement.GetDefaultHeight(height));
    EXPECT_EQ(width, 600.0f);
    EXPECT_EQ(height, 450.0f);
    EXPECT_EQ(placement.GetHorizontal(), 0);
    EXPECT_EQ(placement.GetVertical(), 0);

    VWindow* window = VWindowMgr::CreateWindow(WC_Document, 0, VRect(300, 300, 200, 100));
    ASSERT_NE(window, nullptr);
    PlaceApplicationModeWindow(window);
    const VRect content = GetClientGlobalCoords(window);
    VRect area;
    ASSERT_TRUE(GetScreenWorkingRect(0, area));
    EXPECT_EQ(content.GetWidth(), 600);
    EXPECT_EQ(content.GetHeight(), 450);
    VRect frame;
    GetWindowGlobalCoords(window, frame);
    window->Close();
    EXPECT_EQ(frame.GetLeft(), area.GetLeft() + 40);
    EXPECT_EQ(frame.GetTop(), area.GetTop() + 40);
}

// The Design menu's database settings item has its sub-menu while the open database has user
// settings; its user data item shows only when the data file lies in another folder.
TEST_F(FirstProcessTest, TheDatabaseSettingsSubMenuFollowsTheUserSettings)
{
    VMenuMgr::Reset();
    BuildZqMenuBars();
    VMenu* design = GetZqMenu(1600);
    VMenu* settings = GetZqMenu(164);
    ASSERT_TRUE(design != nullptr && settings != nullptr);
    UpdateDatabaseSettingsMenu();
    EXPECT_EQ(design->GetItemSubMenu(12), nullptr);

    VError err = VE_OK;
    VZqDatabase_application* database = VZqDatabase_application::Open(*File("Contacts.zqs"), File("Contacts.zqd").Get(), &err);
    ASSERT_NE(database, nullptr) << err;
    VZqDatabase_application::SetApplicationDatabase(database);
    database->GetSettings()->SetValue(SettingsDatabaseMisc::allow_user_settings, true);
    UpdateDatabaseSettingsMenu();
    EXPECT_EQ(design->GetItemSubMenu(12), settings);
    // Structure and data file share the folder: no user data item.
    EXPECT_EQ(settings->CountItems(), 2);
    database->GetSettings()->SetValue(SettingsDatabaseMisc::allow_user_settings, false);
    UpdateDatabaseSettingsMenu();
    EXPECT_EQ(design->GetItemSubMenu(12), nullptr);

    VZqDatabase_application::SetApplicationDatabase(nullptr);
    database->Release();
    ReleaseZqMenuBars();
    VMenuMgr::Reset();
}

// The engine's indexing warnings open the "WARNINGS" dialog, whose "C_objMessages" holds them
// under "warnings".

TEST(IndexingWarnings, AreShownInTheWarningsDialog)
{
    VZqDialog::SetInternalFormSource(&DialogFormFromSources);
    VRefPtr<VJSONArray> warnings(new VJSONArray, VRefPtr<VJSONArray>::AdoptTag{});
    warnings->Push(VJSONValue(VString("index \"Name\" of table People rebuilt")));
    VRefPtr<VDisplayIndexingWarningMessage> message(new VDisplayIndexingWarningMessage(warnings.Get()),
                                                    VRefPtr<VDisplayIndexingWarningMessage>::AdoptTag{});
    ASSERT_TRUE(message->Execute());
    VRefPtr<VZqDialog> shown;
    for (VWindow* window : VWindowMgr::GetWindows()) {
        VRefPtr<VZqDialog> dialog(VZqDialog::RetainDialogByWindow(window), VRefPtr<VZqDialog>::AdoptTag{});
        if (dialog && dialog->GetForm()->GetName().EqualToString(VString("WARNINGS")))
            shown = dialog;
    }
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->GetWindow()->IsVisible());
    VString text;
    shown->GetString(VString("C_objMessages"), text);
    EXPECT_EQ(text.ToUTF8(), R"({"warnings":["index \"Name\" of table People rebuilt"]})");
    VZqDialog* closing = shown.Get();
    closing->Retain();
    VZqDialog::CloseAndRelease(closing, true);
    VZqDialog::SetInternalFormSource(nullptr);
}
