// The internal dialog database: its name, its forms list and its token cache.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "app/database/VZqDatabase_dialzq.h"
#include "app/database/tests/MethodTokens.h"
#include "app/dialogs/VZqDialog.h"
#include "app/dialogs/tests/HeadlessDialogRun.h"
#include "app/files/ZqFolders.h"
#include "app/tasks/VZqTask.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/tests/MethodLines.h"
#include "language/tests/TestLanguage.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "forms/description/VZqFormDescription.h"
#include "language/syntax/CParser.h"
#include "language/syntax/VZqConstant.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/syntax/VZqTokens.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/carbon/ResourceFiles.h"
#include "language/interpreter/ZqErrors.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFolder.h"
#include "plugins/VZqPluginList.h"
#include "resources/localization/VResourceChain.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ArrayValues.h"
#include "language/values/ValueAssign.h"
#include "resources/methods/MethodListFormat.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/tests/ResmanTestSupport.h"

using namespace qov;

namespace {

class DialZqDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string path = fFolder.File("Dialogs.ZqS");
        restest::MakeStructure(path);
        restest::FileRef file(path);
        fContainer = fManager.OpenDBZq(file.f, nullptr, false);
        ASSERT_TRUE(fContainer != nullptr);
    }
    void TearDown() override
    {
        if (fContainer != nullptr)
            fContainer->Close(false);
    }
    void PutForm(sLONG id, const char* name)
    {
        ASSERT_EQ(fContainer->AddResData("{}", 2, FourCC("FOZq"), id, nullptr, nullptr, true), 0);
        if (name != nullptr)
            ASSERT_EQ(fContainer->SetResName(FourCC("FOZq"), id, VString(name)), 0);
    }
    void PutMethod(sLONG id, const char* text)
    {
        std::vector<uint8_t> packed;
        ASSERT_NO_FATAL_FAILURE(PackMethodText(text, packed));
        ASSERT_FALSE(packed.empty());
        ASSERT_EQ(fContainer->AddResData(packed.data(), sLONG(packed.size()), kMethodTokensType, id, nullptr, nullptr,
                                         true), 0);
    }

    restest::TempFolder fFolder;
    CPseudoResManager fManager;
    CPseudoResDBZq* fContainer = nullptr;
};

TEST_F(DialZqDatabaseTest, NamesOfTheApplicationsAndAPlugInsDatabase)
{
    VString id;
    VZqDatabase_dialzq application(fContainer);
    application.GetID(id);
    EXPECT_TRUE(id.EqualToString(VString("/dialzq")));
    EXPECT_FALSE(application.IsDialZqForPlugin());
    VZqDatabase_dialzq plugIn(fContainer, VString("Charts"));
    plugIn.GetID(id);
    EXPECT_TRUE(id.EqualToString(VString("/dialzq_Charts")));
}

TEST_F(DialZqDatabaseTest, TheFormsListCutsLongNamesAndSkipsUnnamedForms)
{
    const char* longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";   // 40 characters
    PutForm(3, longName);
    PutForm(4, nullptr);
    PutForm(7, "Ask");
    PutMethod(7, "$a:=1");
    VZqDatabase_dialzq database(fContainer);
    std::vector<uint8_t> list = database.BuildFormsList();
    ASSERT_EQ(list.size(), 12u + 2 * 282u);
    uint32_t count = 0;
    std::memcpy(&count, list.data(), 4);
    EXPECT_EQ(count, 2u);
    struct Expected { const char* name; int32_t id; int32_t method; };
    const Expected expected[] = {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 3, 0}, {"Ask", 7, 7}};
    for (size_t n = 0; n < 2; ++n) {
        const uint8_t* entry = list.data() + 12 + n * 282;
        std::string name(reinterpret_cast<const char*>(entry + 1), entry[0]);
        int32_t id = 0, method = 0;
        std::memcpy(&id, entry + 32, 4);
        std::memcpy(&method, entry + 36, 4);
        EXPECT_EQ(name, expected[n].name);
        EXPECT_EQ(id, expected[n].id);
        EXPECT_EQ(method, expected[n].method);
    }
}

TEST_F(DialZqDatabaseTest, TokensAreReadOnceAndUnknownIdsGiveMinus5)
{
    PutMethod(12, "$a:=1");
    VZqDatabase_dialzq database(fContainer);
    int16_t error = 1;
    VZqTokens* first = database.LoadTokens(12, &error);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(error, 0);
    // The resource is gone: the second answer can only come from the cache.
    ASSERT_EQ(fContainer->RemoveResource(kMethodTokensType, 12), 0);
    VZqTokens* second = database.LoadTokens(12, &error);
    EXPECT_EQ(second, first);
    EXPECT_EQ(error, 0);
    first->Release();
    second->Release();
    for (int32_t id : {0, 13, 40000, -40000}) {
        error = 0;
        EXPECT_EQ(database.LoadTokens(id, &error), nullptr) << id;
        EXPECT_EQ(error, VZqDatabase_dialzq::kErrorNotFound) << id;
    }
}

}  // namespace

namespace {

TEST_F(DialZqDatabaseTest, FormsLoadForTheRuntimeByIdAndByName)
{
    const std::string json = R"({"name": "Ask", "objects": [{"name": "bOK", "kind": "button", "action": "accept"}]})";
    ASSERT_EQ(fContainer->AddResData(json.data(), sLONG(json.size()), FourCC("FOZq"), 7, nullptr, nullptr, true), 0);
    ASSERT_EQ(fContainer->SetResName(FourCC("FOZq"), 7, VString("Ask")), 0);
    ASSERT_EQ(fContainer->AddResData("FORM", 4, FourCC("FOZq"), 8, nullptr, nullptr, true), 0);
    ASSERT_EQ(fContainer->SetResName(FourCC("FOZq"), 8, VString("Empty")), 0);   // a layout, not JSON
    VZqDatabase_dialzq database(fContainer);
    for (int32_t id : {7, 8, 9, 0, 40000}) {
        VZqFormDescription* form = nullptr;
        EXPECT_EQ(database.LoadFormForRuntime(id, &form), id == 7 ? 0 : -5) << id;
        EXPECT_EQ(form != nullptr, id == 7) << id;
        if (form != nullptr)
            form->Release();
    }
    VRefPtr<VZqFormDescription> byName(database.RetainForm(VString("Ask")), VRefPtr<VZqFormDescription>::AdoptTag{});
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->GetName().ToUTF8(), "Ask");
    EXPECT_EQ(database.RetainForm(VString("Empty")), nullptr);
    EXPECT_EQ(database.RetainForm(VString("Other")), nullptr);
}

}  // namespace

TEST_F(DialZqDatabaseTest, EachDialogGetsALanguageContextOfItsOwnForItsArrays)
{
    VZqDatabase_dialzq database(fContainer);
    EXPECT_EQ(database.CreateDialogLanguageContext(), nullptr);   // not opened yet
    ASSERT_TRUE(database._Open());
    VDBLanguageContext* first = database.CreateDialogLanguageContext();
    VDBLanguageContext* second = database.CreateDialogLanguageContext();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // A process array set in one is the dialog's own.
    champvar array;
    ASSERT_EQ(NewLongArray(array, 0), 0);
    ASSERT_EQ(AddLongToArray(array, 42), 0);
    const uint8_t name[] = "\x0f" "Error_errorCode";
    ASSERT_EQ(first->SetVariable(1, name, 0, &array, kSetValueMove), 0);
    const champvar* stored = first->GetVariableValue(1, name, 0);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->typ, kCV_LongArray);
    EXPECT_EQ(GetLongFromArray(*stored, 1), 42);
    EXPECT_EQ(second->GetVariableValue(1, name, 0), nullptr);
    first->Release();
    second->Release();
}

namespace {

class DialZqDialogTest : public DialZqDatabaseTest, protected HeadlessDialogRun {
protected:
    void SetUp() override
    {
        DialZqDatabaseTest::SetUp();
        StartHeadlessRun();
    }
    void TearDown() override
    {
        StopHeadlessRun();
        DialZqDatabaseTest::TearDown();
    }
    static std::string Text(VZqDialog& inDialog, const char* inName)
    {
        VString text;
        inDialog.GetString(VString(inName), text);
        return text.ToUTF8();
    }
};

TEST_F(DialZqDialogTest, AFormsMethodRunsInTheProcessContextAndReadsTheDialogsVariables)
{
    const std::string json = R"({"name": "Echo", "objects": [)"
                             R"({"name": "vOut", "kind": "text", "variable": "vOut", "rect": [10, 10, 200, 30]},)"
                             R"({"name": "bOK", "kind": "button", "variable": "bOK", "action": "accept", "default": true, "rect": [10, 40, 80, 60]}]})";
    ASSERT_EQ(fContainer->AddResData(json.data(), sLONG(json.size()), FourCC("FOZq"), 21, nullptr, nullptr, true), 0);
    ASSERT_EQ(fContainer->SetResName(FourCC("FOZq"), 21, VString("Echo")), 0);
    PutMethod(21, "vOut:=C_DIALOG_PARAM+\"!\"\rvRuns:=vRuns+1");
    VRefPtr<VZqDatabase_dialzq> database(new VZqDatabase_dialzq(fContainer), VRefPtr<VZqDatabase_dialzq>::AdoptTag{});
    ASSERT_TRUE(database->_Open());
    EXPECT_EQ(database->CreateDialog(VString("Other"), nullptr), nullptr);

    VZqDialog* dialog = database->CreateDialog(VString("Echo"), nullptr);
    ASSERT_NE(dialog, nullptr);
    VDBLanguageContext* context = database->GetProcessLanguageContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(dialog->GetLanguageContext(), context);
    EXPECT_EQ(context->GetDatabase(), database.Get());
    dialog->SetString(VString("C_DIALOG_PARAM"), VString("hi"));
    dialog->SetLong(VString("vRuns"), 0);
    EXPECT_NE(Text(*dialog, "vOut"), "hi!");   // the method runs when the dialog is shown

    ASSERT_TRUE(dialog->Show(VZqDialog::kModalDialog, 0));
    EXPECT_EQ(Text(*dialog, "vOut"), "hi!");
    EXPECT_EQ(dialog->GetLong(VString("vRuns")), 1);
    // The variables are the process's: a second dialog of the process reads them, and its own
    // showing runs the method again in the same context.
    VZqDialog* second = database->CreateDialog(VString("Echo"), nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Text(*second, "vOut"), "hi!");
    ASSERT_TRUE(second->Show(VZqDialog::kModalDialog, 0));
    EXPECT_EQ(dialog->GetLong(VString("vRuns")), 2);
    VZqDialog::CloseAndRelease(second, false);
    VZqDialog::CloseAndRelease(dialog, false);
}

namespace {

// A delegate that adds what it hears to the dialog's log, after the methods of the same cycle.
class LoggingDelegate : public qov::VObject, public IZqDialogDelegate {
public:
    static void Add(VZqDialog* inDialog, const char* inText)
    {
        VString log;
        inDialog->GetString(VString("vLog"), log);
        inDialog->SetString(VString("vLog"), log + VString(inText));
    }
    void DoObjectDataChanged(VZqDialog* inDialog, const VString&) override { Add(inDialog, "changed "); }
    void DoDialogTimer(VZqDialog* inDialog) override { Add(inDialog, "timer "); }
    void DoDialogOutsideCall(VZqDialog* inDialog) override { Add(inDialog, "outside "); }
    void DoUserCloseWindow(VZqDialog* inDialog) override { Add(inDialog, "closebox "); }
    bool DoNeedCallCycleForCloseBox(VZqDialog*) override { return true; }
};

// With the program's language, whose commands the methods call.
class DialZqDialogMethodsTest : public DialZqDialogTest {
protected:
    static void SetUpTestSuite() { TestLanguage::Install(std::string(ZQ_DIALOG_FORMS_DIR) + "../gram.zqsyntax"); }
    static void TearDownTestSuite() { TestLanguage::Remove(); }
};

}  // namespace

TEST_F(DialZqDialogMethodsTest, TheDialogsEventsRunTheFormsAndObjectsMethodsBeforeTheDelegateHearsOfThem)
{
    const std::string json =
            R"({"name": "Steps", "events": ["onLoad", "onClick", "onDataChange", "onTimer", "onCloseBox", "onUnload", "onOutsideCall"],)"
            R"( "objects": [)"
            R"({"name": "vName", "kind": "input", "variable": "vName", "method": "NameM", "events": ["onDataChange"]},)"
            R"({"name": "bGo", "kind": "button", "variable": "bGo", "method": "GoM", "events": ["onClick"]},)"
            R"({"name": "bOK", "kind": "button", "variable": "bOK", "action": "accept"}]})";
    ASSERT_EQ(fContainer->AddResData(json.data(), sLONG(json.size()), FourCC("FOZq"), 23, nullptr, nullptr, true), 0);
    ASSERT_EQ(fContainer->SetResName(FourCC("FOZq"), 23, VString("Steps")), 0);
    PutMethod(23, "vLog:=vLog+\"form\"+String(Form Event Code)+\" \"");
    VRefPtr<VZqDatabase_dialzq> database(new VZqDatabase_dialzq(fContainer), VRefPtr<VZqDatabase_dialzq>::AdoptTag{});
    ASSERT_TRUE(database->_Open());
    // The objects name project methods of the dialogs' database.
    database->GetLanguageRoot()->AddProjectMethod(
            VString("NameM"), TokenizeMethodLines("vLog:=vLog+\"name:\"+vName+String(Form Event Code)+\" \""));
    database->GetLanguageRoot()->AddProjectMethod(
            VString("GoM"), TokenizeMethodLines("vLog:=vLog+\"go\"+String(Form Event Code)+\" \""));

    LoggingDelegate delegate;
    VZqDialog* dialog = database->CreateDialog(VString("Steps"), &delegate);
    ASSERT_NE(dialog, nullptr);
    dialog->SetString(VString("vLog"), VString());
    ASSERT_TRUE(dialog->Show(VZqDialog::kDocumentWindow, 0));
    EXPECT_EQ(Text(*dialog, "vLog"), "form1 ");

    dialog->StartTimer(-1);
    dialog->HandleEvent(VString());   // an idle pass with the timer due
    dialog->StopTimer();
    dialog->AskOutsideCall();
    dialog->HandleEvent(VString());   // the outside call runs at the next pass, once
    dialog->HandleEvent(VString());
    EXPECT_FALSE(VZqDialog::CloseAutoCloseModelessDialogs(false));   // heard of its close box and stays
    EXPECT_TRUE(dialog->IsVisible());
    Answer({"vName=Ann", "bGo", "bOK"});
    dialog->RunEventLoop();
    EXPECT_TRUE(dialog->IsValidated());
    dialog->Close(false);
    EXPECT_EQ(Text(*dialog, "vLog"),
              "form1 form27 timer form10 outside form22 closebox name:Ann20 form20 changed go4 form4 form4 form24 ");
    dialog->Release();
}

TEST_F(DialZqDialogTest, WithoutAMethodTheFormStillRunsAndItsContextGoesWithTheProcess)
{
    const std::string json = R"({"name": "Plain", "objects": [{"name": "bOK", "kind": "button", "action": "accept"}]})";
    ASSERT_EQ(fContainer->AddResData(json.data(), sLONG(json.size()), FourCC("FOZq"), 22, nullptr, nullptr, true), 0);
    ASSERT_EQ(fContainer->SetResName(FourCC("FOZq"), 22, VString("Plain")), 0);
    VRefPtr<VZqDatabase_dialzq> database(new VZqDatabase_dialzq(fContainer), VRefPtr<VZqDatabase_dialzq>::AdoptTag{});
    ASSERT_TRUE(database->_Open());
    VZqDatabase::FormInfo info;
    ASSERT_TRUE(database->GetFormInfo(0, 0, VString("Plain"), info));
    EXPECT_EQ(info.formId, 22);
    EXPECT_EQ(info.methodId, 0);
    VZqDialog* dialog = database->CreateDialog(VString("Plain"), nullptr);
    ASSERT_NE(dialog, nullptr);
    dialog->SetLong(VString("vSeen"), 7);
    ASSERT_TRUE(dialog->Show(VZqDialog::kModalDialog, 0));
    EXPECT_EQ(dialog->GetLong(VString("vSeen")), 7);
    VZqDialog::CloseAndRelease(dialog, false);
    database->DeInit_LanguageContexts(GetCurrentZqTask());
    EXPECT_EQ(database->GetProcessLanguageContext(), nullptr);
}

}  // namespace

namespace {

TEST_F(DialZqDatabaseTest, SettingsOfTheApplicationsAndAPlugInsDialogs)
{
    VZqDatabase_dialzq application(fContainer);
    ASSERT_TRUE(application._Open());
    ASSERT_NE(application.GetSettings(), nullptr);
    EXPECT_FALSE(application.PreventDropNotFromZq());
    EXPECT_TRUE(application.PeriodAndCommasInNumerics());
    // The shortcuts record follows the settings' defaults: command-shift for adding a sub-record.
    EXPECT_EQ(application.GetShortcuts().addSubform.keyCode, 11311);
    EXPECT_EQ(application.GetShortcuts().addSubform.flags, shortcuts::kCommand | shortcuts::kShift);
    VZqDatabase_dialzq plugIn(fContainer, VString("Charts"));
    ASSERT_TRUE(plugIn._Open());
    EXPECT_FALSE(plugIn.PeriodAndCommasInNumerics());
    EXPECT_FALSE(plugIn.PreventDropNotFromZq());
}

// A classic resource file holding the given resources (type, id, name, bytes).
struct ResourceEntry {
    ResType type;
    int16_t id;
    const char* name;
    std::string bytes;
};
void WriteResourceFile(const std::string& inPath, const std::vector<ResourceEntry>& inEntries)
{
    ASSERT_EQ(CreateResFileAtPath(inPath), 0);
    const ResFileRefNum file = OpenResFileAtPath(inPath, fsRdWrPerm);
    ASSERT_NE(file, -1);
    for (const ResourceEntry& entry : inEntries) {
        Handle data = nouvhandle(int32_t(entry.bytes.size()));
        std::memcpy(*data, entry.bytes.data(), entry.bytes.size());
        unsigned char name[256] = {0};
        if (entry.name != nullptr) {
            name[0] = uint8_t(std::strlen(entry.name));
            std::memcpy(name + 1, entry.name, name[0]);
        }
        AddResource(data, entry.type, entry.id, entry.name != nullptr ? name : nullptr);
    }
    CloseResFile(file);
    ASSERT_EQ(ResError(), 0);
}

std::string PlugInForm()
{
    return R"({"name": "Chart options", "objects": [{"name": "bOK", "kind": "button", "action": "accept"}]})";
}

TEST_F(DialZqDatabaseTest, ToTheFolderServiceTheApplicationsInstanceIsItsOwnHostWithTheApplicationsResources)
{
    VZqDatabase_dialzq application(fContainer);
    ASSERT_TRUE(application._Open());
    const IZqFolderDatabase& folders = application;
    EXPECT_EQ(folders.GetHostDatabase(), &folders);
    EXPECT_TRUE(folders.IsDialZq());
    EXPECT_FALSE(folders.IsDialZqForPlugin());
    EXPECT_EQ(folders.GetStructureFile(), nullptr);
    // Its resources folder, and its components folder in it, are the program's.
    auto path = [](VFolder* inFolder) {
        VRefPtr<VFolder> folder(inFolder, VRefPtr<VFolder>::AdoptTag{});
        return folder ? folder->GetPath().GetPosixUTF8() : std::string();
    };
    const std::string program = path(RetainZqFolder(kZqFolder_ApplicationResources, false, nullptr));
    EXPECT_EQ(path(folders.RetainResourcesFolder()), program);
    if (!program.empty())
        EXPECT_EQ(path(RetainZqFolder(kZqFolder_InternalComponents, false, &application)),
                  program + "Internal Components/");

    IMethodListDatabase& methods = application;
    EXPECT_TRUE(methods.IsDialogDatabase());
    EXPECT_EQ(methods.GetHostDatabase(), &methods);
    EXPECT_TRUE(methods.IsObjectVisible(FourCC("CCZq"), 7, 0, nullptr));
    ASSERT_NE(methods.GetMethodList(), nullptr);   // none stored: an empty list
    EXPECT_EQ(methods.AcquireProjectMethodList(0, 0, nullptr), nullptr);
    // Not the program's instance, and no database open: no resources to hand out.
    EXPECT_EQ(methods.GetResourceManager(), nullptr);
}

TEST_F(DialZqDatabaseTest, ItsProcessesAreNotTraced)
{
    VZqDatabase_dialzq application(fContainer);
    ASSERT_TRUE(application._Open());
    EXPECT_FALSE(application.IsDebuggerAllowed());
    VRefPtr<VDBLanguageContext> context(application.CreateLanguageContext(nullptr, nullptr),
                                        VRefPtr<VDBLanguageContext>::AdoptTag{});
    ASSERT_TRUE(context);
    context->Trace(0);
    EXPECT_EQ(context->GetDebugContext(), nullptr);
    // A context that belongs to no database may be traced.
    VRefPtr<VDBLanguageContext> other(application.CreateDialogLanguageContext(), VRefPtr<VDBLanguageContext>::AdoptTag{});
    ASSERT_TRUE(other);
    other->Trace(0);
    EXPECT_NE(other->GetDebugContext(), nullptr);
    other->NoTrace();
}

TEST_F(DialZqDatabaseTest, APlugInsDialogsOpenFromItsBundleOrItsFile)
{
    const std::string bundle = fFolder.File("Charts.bundle");
    const std::string resources = bundle + "/Contents/Resources";
    ASSERT_EQ(std::system(("mkdir -p '" + resources + "'").c_str()), 0);
    WriteResourceFile(resources + "/Dialogs.rsrc", {{FourCC("FOZq"), 5, "Chart options", PlugInForm()}});

    VZqPlugin bundled(15001, VString("Charts"), VString("1.0"), false);
    bundled.SetPath(VFilePath(VString((bundle + "/").c_str()), FPS_POSIX));
    VRefPtr<VZqDatabase_dialzq> dialogs(VZqDatabase_dialzq::OpenForPlugin(&bundled),
                                        VRefPtr<VZqDatabase_dialzq>::AdoptTag{});
    ASSERT_TRUE(dialogs);
    VString id;
    dialogs->GetID(id);
    EXPECT_EQ(id.ToUTF8(), "/dialzq_Charts.bundle");
    EXPECT_TRUE(dialogs->IsDialZqForPlugin());
    EXPECT_FALSE(dialogs->WithUnicodeLanguage());   // as the plug-in takes its texts
    EXPECT_FALSE(dialogs->PeriodAndCommasInNumerics());
    VRefPtr<VZqFormDescription> form(dialogs->RetainForm(VString("Chart options")),
                                     VRefPtr<VZqFormDescription>::AdoptTag{});
    EXPECT_TRUE(form);
    VRefPtr<VFolder> folder(dialogs->RetainResourcesFolder(), VRefPtr<VFolder>::AdoptTag{});
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->GetPath().GetPosixUTF8(), resources + "/");
    // A plug-in's dialogs never hand out a database's resources.
    EXPECT_EQ(dialogs->GetResourceManager(), nullptr);

    // A plug-in of one file keeps its resources in it and has no resources folder.
    const std::string single = fFolder.File("Gauge.zqx");
    WriteResourceFile(single, {{FourCC("FOZq"), 9, "Gauge", PlugInForm()}});
    VZqPlugin file(15002, VString("Gauge"), VString(), true);
    file.SetPath(VFilePath(VString(single.c_str()), FPS_POSIX));
    VRefPtr<VZqDatabase_dialzq> fileDialogs(VZqDatabase_dialzq::OpenForPlugin(&file),
                                            VRefPtr<VZqDatabase_dialzq>::AdoptTag{});
    ASSERT_TRUE(fileDialogs);
    fileDialogs->GetID(id);
    EXPECT_EQ(id.ToUTF8(), "/dialzq_Gauge.zqx");
    EXPECT_EQ(fileDialogs->BuildFormsList().size(),
              VZqDatabase_dialzq::kFormsListHeaderSize + VZqDatabase_dialzq::kFormsListEntrySize);
    EXPECT_EQ(fileDialogs->RetainResourcesFolder(), nullptr);

    // A plug-in registered in-process has nothing to open.
    VZqPlugin inProcess(15003, VString("Inline"), VString(), true);
    EXPECT_EQ(VZqDatabase_dialzq::OpenForPlugin(&inProcess), nullptr);
    EXPECT_EQ(VZqDatabase_dialzq::OpenForPlugin(nullptr), nullptr);
}

TEST_F(DialZqDatabaseTest, TheProgramsInstanceShowsWhatWentWrongAndGivesTheLanguageTheConstantsOfItsResourcesWhileItLives)
{
    // Two constants of group 31000, a count and "name:value" strings, big-endian.
    std::string data("\x00\x02", 2);
    for (const char* text : {"Zq test first:4", "Zq test second:9"})
        data += char(std::strlen(text)) + std::string(text);
    const std::string path = fFolder.File("Constants.rsrc");
    WriteResourceFile(path, {{FourCC("ZqK#"), 31000, "Test constants", data}});
    const ResFileRefNum file = OpenResFileAtPath(path, fsRdPerm);
    ASSERT_NE(file, -1);
    VRefPtr<VResourceChain> chain(new VResourceChain, VRefPtr<VResourceChain>::AdoptTag{});
    chain->AddRef(file, true);

    EXPECT_EQ(VZqConstantsManager::Get()->GetValue(VString("Zq test second")), nullptr);
    // An error left pending while it opens is shown (here: written out) and leaves the stack.
    StErrorContextInstaller errors(true, true);
    VErrorContext* pending = VErrorTaskContext::GetCurrent().GetLastContext();
    ThrowErrorAndReleaseNoDisplay(new VErrorBase(MAKE_VERROR(FourCC("zqcm"), 11)));
    ASSERT_FALSE(pending->IsEmpty());
    VZqDatabase_dialzq* dialogs = VZqDatabase_dialzq::OpenForZq(chain.Get());
    ASSERT_NE(dialogs, nullptr);
    EXPECT_TRUE(pending->IsEmpty());
    const VValueSingle* value = VZqConstantsManager::Get()->GetValue(VString("Zq test second"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetLong(), 9);
    dialogs->Release();
    EXPECT_EQ(VZqConstantsManager::Get()->GetValue(VString("Zq test second")), nullptr);
}

}  // namespace

namespace {

// A method list of the older layout the program's resources keep: 44 bytes a method, its name
// length-prefixed, its id at 32 and its flags at 34 (0x10: in the trash).
std::string OlderMethodList(std::initializer_list<std::tuple<const char*, int16_t, uint8_t>> inMethods)
{
    std::string list;
    for (const auto& [name, id, flags] : inMethods) {
        std::string record(44, '\0');
        record[0] = char(std::strlen(name));
        std::memcpy(record.data() + 1, name, std::strlen(name));
        std::memcpy(record.data() + 32, &id, sizeof id);
        record[34] = char(flags);
        list += record;
    }
    return list;
}

std::string PackedMethod(const char* inText)
{
    std::vector<uint8_t> packed;
    PackMethodText(inText, packed);
    return std::string(packed.begin(), packed.end());
}

int sStandInCalls = 0;
void CountingStandIn(runtimezqLink*) { ++sStandInCalls; }

// The line as the method text it is, with its identifier named callee made a call of that project
// method.
std::vector<Handle> CallingLine(const char* text, const std::string& callee)
{
    CParser parser(true, nullptr, false, nullptr, 1);
    EXPECT_EQ(parser.Parse(nullptr, VString(text), false, nullptr), 0) << text;
    VZqFormulaBuilder builder;
    for (int32_t i = 0; i < parser.CountTokens(); ++i) {
        champoper token = parser.GetTokenByID(i)->fToken;
        if (token.kind == variab && std::string(reinterpret_cast<const char*>(token.Bytes() + 3), token.At(2)) == callee)
            token.kind = xproc;
        EXPECT_TRUE(builder.Put(token));
    }
    return {builder.Create()};
}

}  // namespace

TEST_F(DialZqDialogMethodsTest, AnObjectsMethodIsAProjectMethodOfTheDialogsOwnListAndRunsOnItsEvent)
{
    const std::string form =
            R"({"name": "Clicker", "objects": [)"
            R"({"name": "bGo", "kind": "button", "variable": "bGo", "method": "SetOut", "events": ["onClick"]},)"
            R"({"name": "bOK", "kind": "button", "variable": "bOK", "action": "accept"}]})";
    const std::string path = fFolder.File("Dialogs.rsrc");
    WriteResourceFile(path, {{FourCC("TPZq"), 0, nullptr, OlderMethodList({{"SetOut", 200, 0}, {"Binned", 201, 0x10}})},
                             {FourCC("CCZq"), 200, nullptr, PackedMethod("vOut:=vOut+\"go\"+String(Form Event Code)+\" \"")},
                             {FourCC("CCZq"), 201, nullptr, PackedMethod("vOut:=vOut+\"binned \"")},
                             {FourCC("FOZq"), 300, "Clicker", form}});
    const ResFileRefNum file = OpenResFileAtPath(path, fsRdPerm);
    ASSERT_NE(file, -1);
    VRefPtr<VResourceChain> chain(new VResourceChain, VRefPtr<VResourceChain>::AdoptTag{});
    chain->AddRef(file, true);
    VRefPtr<VZqDatabase_dialzq> database(new VZqDatabase_dialzq(chain.Get()), VRefPtr<VZqDatabase_dialzq>::AdoptTag{});
    ASSERT_TRUE(database->_Open());
    ASSERT_EQ(database->GetMethodList()->GetCount(), 2);
    // Found by name, in any case, once; a method in the trash and a name it does not list are not.
    const std::vector<Handle>* lines = database->FindMethod(VString("setout"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->size(), 1u);
    EXPECT_EQ(database->FindMethod(VString("SetOut")), lines);
    EXPECT_EQ(database->FindMethod(VString("Binned")), nullptr);
    EXPECT_EQ(database->FindMethod(VString("Other")), nullptr);
    EXPECT_EQ(database->FindSharedMethod(VString("SetOut")), nullptr);   // not shared with components

    VZqDialog* dialog = database->CreateDialog(VString("Clicker"), nullptr);
    ASSERT_NE(dialog, nullptr);
    dialog->SetString(VString("vOut"), VString());
    ASSERT_TRUE(dialog->Show(VZqDialog::kModalDialog, 0));
    Answer({"bGo", "bGo", "bOK"});
    dialog->RunEventLoop();
    EXPECT_TRUE(dialog->IsValidated());
    EXPECT_EQ(Text(*dialog, "vOut"), "go4 go4 ");
    VZqDialog::CloseAndRelease(dialog, false);

    // What call sites kept of its methods no longer holds once it goes.
    const uint64_t stamp = IDBMethodResolver::GetMethodsStamp();
    database->DeInit_LanguageContexts(GetCurrentZqTask());
    database = nullptr;
    EXPECT_NE(IDBMethodResolver::GetMethodsStamp(), stamp);
}

// A native function registered to stand for a project method, or removed, between two calls from
// the same line is what the second call runs.
TEST_F(DialZqDialogMethodsTest, AStandInRegisteredOrRemovedIsWhatTheNextCallRuns)
{
    VRefPtr<VZqDatabase_dialzq> database(new VZqDatabase_dialzq(fContainer), VRefPtr<VZqDatabase_dialzq>::AdoptTag{});
    ASSERT_TRUE(database->_Open());
    database->GetLanguageRoot()->AddProjectMethod(VString("Callee"), TokenizeMethodLines("vRan:=vRan+1"));
    database->GetLanguageRoot()->AddProjectMethod(VString("Caller"), CallingLine("Callee", "Callee"));
    database->GetLanguageRoot()->AddProjectMethod(VString("Start"), TokenizeMethodLines("vRan:=0"));
    VDBLanguageContext* context = database->CreateLanguageContext(nullptr, nullptr);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->ExecuteProjectMethod(VString("Start"), -1, nullptr), 0);
    const auto ran = [&] {
        const uint8_t name[] = "\x04vRan";
        const champvar* value = context->GetVariableValue(1, name, 0);
        double x = 0;
        if (value != nullptr)
            CVToReal(*value, x, false);
        return x;
    };

    sStandInCalls = 0;
    const struct {
        const char* what;
        ZqProjectMethodPatch registered;   // what is registered before the call, unless kept
        bool change;
        int standIn;
        double method;
    } steps[] = {
        {"the method", nullptr, false, 0, 1},
        {"a stand-in registered", &CountingStandIn, true, 1, 1},
        {"again", nullptr, false, 2, 1},
        {"the stand-in removed", nullptr, true, 2, 2},
        {"registered again", &CountingStandIn, true, 3, 2},
    };
    for (const auto& step : steps) {
        if (step.change)
            database->RegisterProjectMethodPatch(VString("Callee"), step.registered);
        EXPECT_EQ(context->ExecuteProjectMethod(VString("Caller"), -1, nullptr), 0) << step.what;
        EXPECT_EQ(sStandInCalls, step.standIn) << step.what;
        EXPECT_EQ(ran(), step.method) << step.what;
    }
    database->RegisterProjectMethodPatch(VString("Callee"), nullptr);
    context->Release();
}

TEST_F(DialZqDialogMethodsTest, ARowNumberTypedIntoAListSelectsTheRowAndTheListsMethodHearsOfTheClick)
{
    const std::string json =
            R"({"name": "Rows", "objects": [)"
            R"({"name": "lRows", "kind": "list", "variable": "lRows", "method": "ListM", "events": ["onClick"]},)"
            R"({"name": "bOK", "kind": "button", "variable": "bOK", "action": "accept"}]})";
    ASSERT_EQ(fContainer->AddResData(json.data(), sLONG(json.size()), FourCC("FOZq"), 24, nullptr, nullptr, true), 0);
    ASSERT_EQ(fContainer->SetResName(FourCC("FOZq"), 24, VString("Rows")), 0);
    VRefPtr<VZqDatabase_dialzq> database(new VZqDatabase_dialzq(fContainer), VRefPtr<VZqDatabase_dialzq>::AdoptTag{});
    ASSERT_TRUE(database->_Open());
    database->GetLanguageRoot()->AddProjectMethod(
            VString("ListM"), TokenizeMethodLines("vLog:=vLog+\"list\"+String(Form Event Code)+\" \""));
    VZqDialog* dialog = database->CreateDialog(VString("Rows"), nullptr);
    ASSERT_NE(dialog, nullptr);
    champvar rows;
    ASSERT_EQ(NewLongArray(rows, 0), 0);
    for (int32_t value : {10, 20, 30})
        ASSERT_EQ(AddLongToArray(rows, value), 0);
    const uint8_t name[] = "\x05" "lRows";
    ASSERT_EQ(dialog->GetLanguageContext()->SetVariable(1, name, 0, &rows, kSetValueMove), 0);
    dialog->SetString(VString("vLog"), VString());
    ASSERT_TRUE(dialog->Show(VZqDialog::kModalDialog, 0));
    // A row the list does not have selects nothing and runs nothing.
    Answer({"lRows=9", "lRows=2", "bOK"});
    dialog->RunEventLoop();
    EXPECT_TRUE(dialog->IsValidated());
    EXPECT_EQ(Text(*dialog, "vLog"), "list4 ");
    const champvar* selected = dialog->GetLanguageContext()->GetVariableValue(1, name, 0);
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(GetArrayCurrentIndex(*selected), 2);
    VZqDialog::CloseAndRelease(dialog, false);
}
