// A host database calls the methods its components share, by name, from its own methods; each
// runs in the process's context of the database that holds it, with that database's process
// variables. Methods a component does not share stay hidden from the host.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/VZqDatabase_dialzq.h"
#include "app/database/ZqStoredResources.h"
#include "app/database/tests/TempFolderTest.h"
#include "app/dialogs/tests/HeadlessDialogRun.h"
#include "app/files/ZqFileKinds.h"
#include "app/tasks/VZqTask.h"
#include "dbbinding/interface/IDBMethodResolver.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/interpreter/ZqMethodRunner.h"
#include "language/syntax/Formula.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/syntax/VZqTokens.h"
#include "language/values/LanguageValue.h"
#include "language/values/VLanguageParameterList.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"
#include "plugins/VZqPluginList.h"
#include "resources/methods/MethodListFormat.h"
#include "resources/methods/VMethodInfo_resource.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResContainer.h"

using namespace qov;

namespace {

constexpr int16_t kMethodNotFound = -10508;

struct Method {
    const char* name;
    const char* text;
    bool shared;
};

// Identifiers of a line that name one of the methods become calls of it.
calcrec LinkCalls(calcrec formula, const std::set<std::string>& methods)
{
    bool linked = false;
    std::vector<champoper> tokens;
    VZqTokenWalk walk(formula);
    for (champoper token{}; walk.Next(token);) {
        if (token.kind == variab &&
            methods.count(std::string(reinterpret_cast<const char*>(token.Bytes() + 3), token.At(2))) != 0) {
            token.kind = xproc;
            linked = true;
        }
        tokens.push_back(token);
    }
    if (!linked)
        return formula;
    VZqFormulaBuilder builder;
    for (const champoper& token : tokens)
        if (!builder.Put(token))
            return formula;
    calcrec result = builder.Create();
    if (result == nullptr)
        return formula;
    DisposeFormula(formula);
    return result;
}

class ComponentMethods : public TempFolderTest, protected HeadlessDialogRun {
protected:
    ComponentMethods() : TempFolderTest("zq_component_methods_") {}
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", fFolder.string().c_str(), 1);
        StartHeadlessRun();
        // Every method name either database knows is a call wherever it is written.
        const std::set<std::string> names = {"Twice", "Secret", "Shadow", "AskHost", "HostShared", "Run"};
        // The component counts its calls in a process variable of its own.
        ASSERT_NO_FATAL_FAILURE(MakeDatabase("Comp",
                                             {{"Twice", "vCalls:=vCalls+1\r$0:=$1*2", true},
                                              {"Secret", "$0:=7", false},
                                              {"Shadow", "$0:=2", true},
                                              {"AskHost", "$0:=HostShared+1", true}},
                                             names));
        ASSERT_NO_FATAL_FAILURE(MakeDatabase("Host",
                                             {{"Run", "vResult:=Twice(21)", false},
                                              {"Shadow", "$0:=1", false},
                                              {"HostShared", "$0:=100", true},
                                              {"Peek", "vResult:=Secret", false}},
                                             names));
        fHost = Open("Host");
        ASSERT_NE(fHost, nullptr);
        ASSERT_TRUE(fHost->Init_LanguageContexts(GetCurrentZqTask()));
        fContext = fHost->GetProcessLanguageContext();
        ASSERT_NE(fContext, nullptr);
    }
    void TearDown() override
    {
        if (fHost != nullptr) {
            fHost->DeInit_LanguageContexts(GetCurrentZqTask());
            fHost->Release();
        }
        VZqDatabase_application::SetApplicationDatabase(nullptr);
        VErrorTaskContext::GetCurrent().FlushLastContext();
        StopHeadlessRun();
        ::unsetenv("XDG_CONFIG_HOME");
        TempFolderTest::TearDown();
    }

    VZqDatabase_application* Open(const std::string& name)
    {
        VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters,
                                                       VRefPtr<VDatabaseStartupParameters>::AdoptTag{});
        parameters->SetStructurePath(VString((fFolder / (name + ".zqs")).string()));
        parameters->SetDataPath(VString((fFolder / (name + ".zqd")).string()));
        parameters->SetDataFileOpeningMode(VDatabaseStartupParameters::kDataOpenExisting);
        return VZqDatabase_application::Open(parameters.Get(), false, false);
    }

    // A structure (and its data file) holding the methods, stored as the program stores them.
    void MakeDatabase(const std::string& name, const std::vector<Method>& methods, const std::set<std::string>& names)
    {
        ASSERT_TRUE(VXMLParser::Init());
        VRefPtr<VValueBag> description(new VValueBag, false);
        ASSERT_EQ(LoadBagFromXML(VString(("<base name=\"" + name +
                                          "\"><table name=\"T\" id=\"1\"><field name=\"F\" id=\"1\" type=\"10\" "
                                          "limiting_length=\"20\"/></table></base>")
                                                 .c_str()),
                                 VString("base"), *description),
                  VE_OK);
        VXMLParser::DeInit();
        ASSERT_EQ(VZqDatabase_application::CreateFiles(*description, *File(name + ".zqs"), *File(name + ".zqd")),
                  VE_OK);
        VZqDatabase_application* database = Open(name);
        ASSERT_NE(database, nullptr);
        VZqDatabaseMethods* store = database->GetMethods();
        ASSERT_NE(store, nullptr);
        ASSERT_TRUE(store->ReloadMethodList(true));
        int32_t id = 1000;
        for (const Method& method : methods) {
            int16_t error = 0;
            VZqTokens* tokens = VZqTokens::CreateTokens(static_cast<VDBZqTableProxy*>(nullptr),
                                                        VString(method.text), &error);
            ASSERT_NE(tokens, nullptr) << method.name << " " << error;
            for (int32_t n = 1; n <= tokens->GetCount(); ++n) {
                calcrec copy = nullptr;
                ASSERT_TRUE(handle3handle(tokens->GetLine(n), copy));
                calcrec linked = LinkCalls(copy, names);
                if (linked != copy)
                    tokens->SetLine(n, linked);
                else
                    DisposeFormula(copy);
            }
            std::vector<uint8_t> packed;
            ASSERT_TRUE(tokens->Pack(packed, store->WithUnicodeTokens(), false));
            tokens->Release();
            ++id;
            ASSERT_EQ(store->GetResourceManager()->GetDBRes()->AddResData(packed.data(), sLONG(packed.size()),
                                                                          kMethodTokensType, id, nullptr, nullptr,
                                                                          true),
                      kResOK);
            procrec record{};
            record.name[0] = uint8_t(std::strlen(method.name));
            std::memcpy(record.name + 1, method.name, record.name[0]);
            record.shared = method.shared ? 1 : 0;
            ASSERT_TRUE(store->GetMethodList()->AddMethodWithLegacyInfo(id, record, nullptr));
        }
        database->Release();
        VZqDatabase_application::SetApplicationDatabase(nullptr);
        VErrorTaskContext::GetCurrent().FlushLastContext();
    }

    // Loads the component into the host and gives the process its context.
    void LoadComponent()
    {
        ASSERT_TRUE(fHost->_LoadOneComponent(kZqFolder_DatabaseComponents, File("Comp.zqs").Get()));
        ASSERT_EQ(fHost->CountComponents(), 1);
        ASSERT_TRUE(VZqDatabase_application::LinkComponents(fHost->GetLanguageRoot(), fHost,
                                                            {{fHost->GetComponent(1), kZqFolder_DatabaseComponents}}));
        ASSERT_TRUE(fContext->CreateComponentsLanguageContexts());
        ASSERT_NO_FATAL_FAILURE(ResetCalls());
    }
    // The component's context of the process, its call count at 0.
    void ResetCalls()
    {
        fComponentContext = fContext->GetComponentContext(1);
        ASSERT_NE(fComponentContext, nullptr);
        ASSERT_EQ(fComponentContext->GetDatabase(), fHost->GetComponent(1));
        champvar zero{};
        zero.typ = kCV_LongInt;
        zero.longint = 0;
        ASSERT_EQ(fComponentContext->SetVariable(1, reinterpret_cast<const uint8_t*>("\x06vCalls"), 0, &zero, 0), 0);
    }

    // A process variable of a context as a number; -1 when it has none.
    static double Number(VDBLanguageContext* context, const char* name)
    {
        std::vector<uint8_t> pascal(1, uint8_t(std::strlen(name)));
        pascal.insert(pascal.end(), name, name + std::strlen(name));
        const champvar* value = context->GetVariableValue(1, pascal.data(), 0);
        if (value == nullptr)
            return -1;
        return value->typ == kCV_LongInt ? value->longint : value->typ == kCV_Real ? value->real : -1;
    }

    int16_t Run(const char* name)
    {
        const int16_t code = fHost->ExecuteRunnableProjectMethod(fContext, VString(name), -1, nullptr);
        VErrorTaskContext::GetCurrent().FlushLastContext();
        fContext->SetError(0);
        return code;
    }

    VZqDatabase_application* fHost = nullptr;
    VDBLanguageContext* fContext = nullptr;
    VDBLanguageContext* fComponentContext = nullptr;
};

}  // namespace

TEST_F(ComponentMethods, TheHostCallsASharedMethodThatRunsWithTheComponentsOwnVariables)
{
    ASSERT_NO_FATAL_FAILURE(LoadComponent());
    ASSERT_EQ(Run("Run"), 0);
    EXPECT_EQ(Number(fContext, "vResult"), 42);
    EXPECT_EQ(Number(fComponentContext, "vCalls"), 1);   // counted in the component's context
    EXPECT_EQ(Number(fContext, "vCalls"), -1);           // the host's has no such variable
    ASSERT_EQ(Run("Run"), 0);
    EXPECT_EQ(Number(fComponentContext, "vCalls"), 2);

    // Runnable by name from the host: the shared method, not the hidden one.
    VMethodInfo_resource* info = fHost->RetainRunnableMethodInfo(VString("Twice"));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsShared());
    info->Release();
    EXPECT_EQ(fHost->RetainRunnableMethodInfo(VString("Secret")), nullptr);

    // The component's root is of its host's family: the host finds the process's component
    // context by its id (as a pointer to one of its variables names it).
    VDBLanguageContext* found =
            fHost->GetLanguageRoot()->RetainLanguageContextByID(fContext, fComponentContext->GetContextID(), false);
    EXPECT_EQ(found, fComponentContext);
    ReleaseRefCountable(&found);
}

TEST_F(ComponentMethods, AMethodTheComponentDoesNotShareIsNotFoundByTheHost)
{
    ASSERT_NO_FATAL_FAILURE(LoadComponent());
    EXPECT_EQ(Run("Peek"), kMethodNotFound);   // called from a method of the host
    EXPECT_EQ(Number(fContext, "vResult"), -1);
    EXPECT_EQ(Run("Secret"), kMethodNotFound);   // run by name
    // The component itself runs it, in its context of the process.
    EXPECT_EQ(fComponentContext->ExecuteProjectMethod(VString("Secret"), -1, nullptr), 0);
    VZqDatabase_application* component = fHost->GetComponent(1);
    EXPECT_EQ(component->GetProcessLanguageContext(), fComponentContext);
    VDBLanguageContext* retained = component->RetainTaskLanguageContext(GetCurrentZqTask());
    EXPECT_EQ(retained, fComponentContext);
    ReleaseRefCountable(&retained);
    // The method runner finds it in the component and runs it there.
    _zqMethodRunner runner(fHost);
    VLanguageParameterList list(1, kCV_LongInt);
    ASSERT_TRUE(runner.SetMethodName(VString("Secret")));
    ASSERT_TRUE(runner.ExecuteMethod(list));
    EXPECT_EQ(list.GetLong(0), 7);
}

TEST_F(ComponentMethods, OwnMethodsComeFirstAndAComponentReachesWhatItsHostShares)
{
    ASSERT_NO_FATAL_FAILURE(LoadComponent());
    struct Case {
        VDBLanguageContext* context;
        const char* method;
        double result;
    };
    // The host's own Shadow hides the component's; the component runs its own, and asks its host
    // for a method the host shares.
    const std::vector<Case> cases = {
            {fContext, "Shadow", 1}, {fComponentContext, "Shadow", 2}, {fComponentContext, "AskHost", 101}};
    for (const Case& c : cases) {
        champvar params[1] = {};
        params[0].typ = kCV_Undefined;
        ASSERT_EQ(c.context->ExecuteProjectMethod(VString(c.method), 0, params), 0) << c.method;
        const champvar& value = params[0];
        EXPECT_EQ(value.typ == kCV_Real ? value.real : value.typ == kCV_LongInt ? value.longint : -1, c.result)
                << c.method;
        DisposeCV(params[0]);
    }
    // The host's methods it does not share stay hidden from the component.
    EXPECT_EQ(fHost->GetComponent(1)->ExecuteRunnableProjectMethod(fComponentContext, VString("Run"), -1, nullptr),
              kMethodNotFound);
    VErrorTaskContext::GetCurrent().FlushLastContext();
}

TEST_F(ComponentMethods, ACallSiteFindsTheComponentsMethodAgainWhenComponentsComeAndGo)
{
    // The same lines of the host run before the component is there, while it is, and after the
    // process let go of its contexts: each call site looks again.
    EXPECT_EQ(Run("Run"), kMethodNotFound);
    ASSERT_NO_FATAL_FAILURE(LoadComponent());
    ASSERT_EQ(Run("Run"), 0);
    EXPECT_EQ(Number(fContext, "vResult"), 42);
    fContext->ReleaseComponentContexts();
    EXPECT_EQ(Run("Run"), kMethodNotFound);
    ASSERT_TRUE(fContext->CreateComponentsLanguageContexts());
    ASSERT_NO_FATAL_FAILURE(ResetCalls());
    ASSERT_EQ(Run("Run"), 0);
    fContext->ReleaseComponentContexts();
    fHost->_UnloadComponents();
    EXPECT_EQ(Run("Run"), kMethodNotFound);
}

TEST_F(ComponentMethods, TheOpenDatabasesPlugInsReachItsComponentsAndThePlugInDialogsOpenedMeanwhile)
{
    VZqPluginList& program = VZqPluginList::Get();
    program.Clear();
    ASSERT_EQ(program.AddPlugin(15010, VString("Charts"), VString("1.0"), true), 1);
    ASSERT_NO_FATAL_FAILURE(LoadComponent());
    VZqPlugin charts(15011, VString("Dialogs"), VString(), true);
    std::filesystem::create_directories(fFolder / "Dialogs.bundle" / "Contents" / "Resources");
    charts.SetPath(VFilePath(VString((fFolder / "Dialogs.bundle").string() + "/"), FPS_POSIX));
    VRefPtr<VZqDatabase_dialzq> dialogs(VZqDatabase_dialzq::OpenForPlugin(&charts),
                                        VRefPtr<VZqDatabase_dialzq>::AdoptTag{});
    ASSERT_TRUE(dialogs);
    const sLONG before = program.GetRefCount();
    for (ZqDatabasePlugins* database : {static_cast<ZqDatabasePlugins*>(fHost),
                                        static_cast<ZqDatabasePlugins*>(fHost->GetComponent(1)),
                                        static_cast<ZqDatabasePlugins*>(dialogs.Get())}) {
        EXPECT_EQ(database->GetPluginList(), &program);
        EXPECT_EQ(database->CountPlugins(), 1);
        ASSERT_NE(database->GetNthPlugin(1), nullptr);
        EXPECT_EQ(database->GetNthPlugin(1)->GetID(), 15010);
        EXPECT_EQ(database->GetNthPlugin(0), nullptr);
        EXPECT_EQ(database->GetNthPlugin(2), nullptr);
    }
    // Letting go of the host's plug-ins lets go of its components' too, and of nothing else.
    fHost->ReleasePlugins();
    EXPECT_EQ(fHost->CountPlugins(), 0);
    EXPECT_EQ(fHost->GetComponent(1)->GetPluginList(), nullptr);
    EXPECT_EQ(fHost->GetComponent(1)->GetNthPlugin(1), nullptr);
    EXPECT_EQ(dialogs->CountPlugins(), 1);
    EXPECT_EQ(program.GetRefCount(), before - 2);
    program.Clear();
}

// The lines of a method read by the host's store: those a run holds outlive reading the method
// list again, and a method renamed or deleted through the list is not found under its old name.
TEST_F(ComponentMethods, LinesGivenOutOutliveAReloadAndAChangedMethodIsReadAfresh)
{
    VZqDatabaseMethods* store = fHost->GetMethods();
    const std::vector<Handle>* held = store->FindMethod(VString("Shadow"));
    ASSERT_NE(held, nullptr);
    ASSERT_FALSE(held->empty());
    const std::vector<Handle> handles = *held;
    const auto firstSize = GetHandleSize(handles.front());

    uint64_t stamp = IDBMethodResolver::GetMethodsStamp();
    ASSERT_TRUE(store->ReloadMethodList(false));
    EXPECT_NE(IDBMethodResolver::GetMethodsStamp(), stamp);   // call sites look again
    // A run still holding the former lines reads them whole.
    ASSERT_EQ(*held, handles);
    EXPECT_EQ(GetHandleSize(held->front()), firstSize);
    EXPECT_EQ(fContext->ExecuteProjectMethod(held, VString("Shadow"), -1, nullptr), 0);
    VErrorTaskContext::GetCurrent().FlushLastContext();

    struct Case {
        const char* method;
        const char* renamed;   // null: deleted with its tokens
    };
    for (const Case& c : {Case{"Shadow", "Renamed"}, Case{"HostShared", nullptr}}) {
        SCOPED_TRACE(c.method);
        ASSERT_NE(store->FindMethod(VString(c.method)), nullptr);   // read and kept
        VMethodInfo_resource* info = store->RetainRunnableMethodInfo(VString(c.method));
        ASSERT_NE(info, nullptr);
        const sLONG id = info->GetID();
        info->Release();
        stamp = IDBMethodResolver::GetMethodsStamp();
        if (c.renamed != nullptr)
            ASSERT_TRUE(store->GetMethodList()->SetMethodName(id, VString(c.renamed), nullptr));
        else
            ASSERT_TRUE(VZqStoredResources(store->GetResourceManager(), store->GetMethodList()).DeleteProjectMethod(id));
        EXPECT_NE(IDBMethodResolver::GetMethodsStamp(), stamp);
        EXPECT_EQ(store->FindMethod(VString(c.method)), nullptr);
        EXPECT_EQ(Run(c.method), kMethodNotFound);
        if (c.renamed != nullptr)
            EXPECT_NE(store->FindMethod(VString(c.renamed)), nullptr);
    }
}
