// The contexts of several processes of one database, through method text: variables reached
// through the context that holds them, the Self stack, semaphores released by an ending process,
// and project methods that run on the server.
#include <gtest/gtest.h>

#include "app/tasks/VZqTask.h"
#include "compiler/VDebugger.h"
#include "commands/tests/CommandTestSupport.h"
#include "dbbinding/interface/IDBMethodInfo.h"
#include "dbbinding/interface/VZqDatabase.h"
#include "dbbinding/interface/tests/DatabaseStandIn.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_modeinterp.h"
#include "language/values/BufferTemp.h"
#include "language/values/VZqPointer.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/ZqMethodRunner.h"
#include "language/values/VLanguageParameterList.h"
#include "network/VZqRequest.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/values/VValueSingle.h"

namespace {

class ProcessContextsTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        fMode = VDBLanguageRoot_modeinterp::Create(true, false);
        fA = NewProcess(5);
        fB = NewProcess(6);
    }
    void TearDown() override
    {
        qov::ReleaseRefCountable(&fA);
        qov::ReleaseRefCountable(&fB);
        for (VZqTask*& task : fTasks)
            qov::ReleaseRefCountable(&task);
        qov::ReleaseRefCountable(&fMode);
        CommandTest::TearDown();
    }
    VDBLanguageContext* NewProcess(int32_t number)
    {
        qov::VIntlMgr* intl = qov::VIntlMgr::Create(qov::DialectCode(1033));
        VDBLanguageContext* context = fMode->CreateContext(nullptr, nullptr, intl);
        intl->Release();
        EXPECT_NE(nullptr, context);
        VZqTask* task = new VZqTask(qov::VTask::GetCurrent(), number, qov::VString("P") + qov::VString(std::to_string(number).c_str()));
        fTasks.push_back(task);
        context->SetZqTask(task);
        return context;
    }
    // Runs method text in a process: 0 or the error code.
    // Runs the text as a new project method of the process, on the table and for the form event.
    int16_t RunIn(VDBLanguageContext* process, const std::string& text, int16_t table = 0, int32_t event = 0)
    {
        const qov::VString name(("m" + std::to_string(++fMethods)).c_str());
        int16_t error = 0;
        VZqTokens* tokens = VZqTokens::CreateTokens(nullptr, qov::VString(text.c_str()), &error);
        EXPECT_NE(nullptr, tokens) << text;
        std::vector<Handle> lines;
        for (int32_t n = 1; tokens != nullptr && n <= tokens->GetCount(); ++n) {
            Handle copy = nullptr;
            handletohandle(tokens->GetLine(n), copy);
            lines.push_back(copy);
        }
        qov::ReleaseRefCountable(&tokens);
        fMode->AddProjectMethod(name, lines);
        const int16_t code = process->ExecuteProjectMethod(name, -1, nullptr, table, event);
        process->SetError(0);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        return code;
    }
    std::string TextIn(VDBLanguageContext* process, const char* variable)
    {
        uint8_t raw[256];
        VStringToTokenString(qov::VString(variable), raw, sizeof raw);
        champvar value;
        if (!process->GetVariable(1, raw, 0, value))
            return "<none>";
        if (value.typ == kCV_Undefined)
            return "<undefined>";
        return ElementText(value);
    }

    VDBLanguageRoot* fMode = nullptr;
    VDBLanguageContext* fA = nullptr;
    VDBLanguageContext* fB = nullptr;
    std::vector<VZqTask*> fTasks;
    int fMethods = 0;
};

// A pointer to a process variable names the process that made it: dereferenced in another
// process it reads and writes the variable of the process that made it.
TEST_F(ProcessContextsTest, APointerToAProcessVariableReachesItsOwnProcess)
{
    ASSERT_EQ(0, RunIn(fA, "vText:=\"from A\"\r<>p:=->vText"));
    ASSERT_EQ(0, RunIn(fB, "vText:=\"from B\"\rvSeen:=<>p->\r<>p->:=\"written by B\""));
    EXPECT_EQ("from A", TextIn(fB, "vSeen"));
    EXPECT_EQ("written by B", TextIn(fA, "vText"));
    EXPECT_EQ("from B", TextIn(fB, "vText"));

    // By id through the interface: a process variable of another process, of this one (its own
    // id or 0), and locals whatever the id.
    const uint8_t kText[] = {5, 'v', 'T', 'e', 'x', 't'};
    champvar value;
    ASSERT_TRUE(fB->GetVariable(1, kText, fA->GetContextID(), value));
    EXPECT_EQ("written by B", TextIn(fA, "vText"));
    ASSERT_TRUE(fB->GetVariable(1, kText, fB->GetContextID(), value));
    qov::VString text;
    CVToString(value, text);
    EXPECT_EQ("from B", text.ToUTF8());
    champvar seven{};
    seven.typ = kCV_LongInt;
    seven.longint = 7;
    EXPECT_EQ(0, fB->SetVariable(1, kText, fA->GetContextID(), &seven, 0));
    EXPECT_EQ("7", TextIn(fA, "vText"));

    // A preemptive process reaches no other process's variables; no context of an id gives none.
    VDBLanguageContext* preemptive = new VDBLanguageContext_interpreted(fMode->GetRoot_interpreted(), nullptr, true);
    bool typed = false;
    EXPECT_FALSE(preemptive->GetVariable(1, kText, fA->GetContextID(), value, &typed));
    EXPECT_EQ(kCV_Undefined, value.typ);
    EXPECT_TRUE(typed);
    EXPECT_EQ(-1, preemptive->SetVariable(1, kText, fA->GetContextID(), &seven, 0));
    EXPECT_EQ(nullptr, fB->GetVariableValue(1, kText, 0x7FFFFC00u | 0x3FF));
    preemptive->Release();

    // The process that made the pointer ended: the pointer reaches nothing.
    qov::ReleaseRefCountable(&fA);
    ASSERT_EQ(0, RunIn(fB, "vGone:=<>p->"));
    EXPECT_EQ("<undefined>", TextIn(fB, "vGone"));
}

// A local pointer still names the frame of the method that made it.
TEST_F(ProcessContextsTest, LocalPointersKeepTheirFrame)
{
    ASSERT_EQ(0, RunIn(fA, "$x:=3\r$p:=->$x\r$p->:=$p->+1\rvLocal:=$x"));
    EXPECT_EQ("4", TextIn(fA, "vLocal"));
}

// Self reads the top of the process's Self stack: nil on an empty stack and for an entry of none,
// the table's pointer while a method runs for a table.
TEST_F(ProcessContextsTest, SelfIsTheTopOfTheSelfStack)
{
    ASSERT_EQ(0, RunIn(fA, "vNil:=Is Nil Pointer(Self)"));
    EXPECT_EQ("true", TextIn(fA, "vNil"));
    fA->PushSelfTablePointer(3);
    fA->PushSelfPointer();
    EXPECT_EQ(2u, fA->GetSelfStackDepth());
    EXPECT_EQ(nullptr, fA->GetSelfPointer());
    ASSERT_EQ(0, RunIn(fA, "vNil:=Is Nil Pointer(Self)"));
    EXPECT_EQ("true", TextIn(fA, "vNil"));
    fA->PopSelfPointer();
    ASSERT_NE(nullptr, fA->GetSelfPointer());
    // The wrapped context shares the process's stack.
    EXPECT_EQ(fA->GetSelfPointer(), fA->GetContext_interpreted()->GetSelfPointer());
    ASSERT_EQ(0, RunIn(fA, "vNil:=Is Nil Pointer(Self)\rResolve Pointer(Self;vName;vTable;vField)"));
    EXPECT_EQ("false", TextIn(fA, "vNil"));
    EXPECT_EQ("3", TextIn(fA, "vTable"));
    EXPECT_EQ("0", TextIn(fA, "vField"));
    // Another process has a stack of its own.
    EXPECT_EQ(nullptr, fB->GetSelfPointer());
    fA->PopSelfPointer();
    fA->PopSelfPointer();  // on an empty stack: nothing
    EXPECT_EQ(0u, fA->GetSelfStackDepth());
    // Entries still on the stack are released with the context.
    fA->PushSelfTablePointer(2);
}

// Semaphores belong to the process that set them; its end releases them, not another's.
TEST_F(ProcessContextsTest, AnEndingProcessReleasesItsSemaphores)
{
    ASSERT_EQ(0, RunIn(fA, "vWas:=Set Semaphore(\"lock\")\rvOther:=Set Semaphore(\"mine\")"));
    EXPECT_EQ("false", TextIn(fA, "vWas"));
    ASSERT_EQ(0, RunIn(fB, "vWas:=Set Semaphore(\"lock\")\rClear Semaphore(\"lock\")\rvSet:=Is Semaphore Set(\"lock\")\r"
                           "vB:=Set Semaphore(\"b\")"));
    EXPECT_EQ("true", TextIn(fB, "vWas"));
    EXPECT_EQ("true", TextIn(fB, "vSet"));

    fA->AbortSemaphoresForAllDatabases();
    ASSERT_EQ(0, RunIn(fB, "vSet:=Is Semaphore Set(\"lock\")\rvMine:=Is Semaphore Set(\"mine\")\rvB:=Is Semaphore Set(\"b\")"));
    EXPECT_EQ("false", TextIn(fB, "vSet"));
    EXPECT_EQ("false", TextIn(fB, "vMine"));
    EXPECT_EQ("true", TextIn(fB, "vB"));
    // One list for the family: the interpreted root finds its mode root's.
    EXPECT_EQ(fMode->GetSemaphoreList(), fMode->GetRoot_interpreted()->GetSemaphoreList());
    ASSERT_NE(nullptr, fMode->GetSemaphoreList());
    // Waiting for a semaphore that stays set gives up after the ticks.
    ASSERT_EQ(0, RunIn(fA, "vWas:=Set Semaphore(\"b\";3)"));
    EXPECT_EQ("true", TextIn(fA, "vWas"));
}

// --- Project methods run on the server

// A database that is a client of a server.
class RemoteDatabase : public VZqDatabaseStandIn {
public:
    bool IsRemote() const override { return true; }
    void GetID(qov::VString& outID) const override { outID = qov::VString("DB-ID"); }
};

class ServerMethod : public IDBMethodInfo {
public:
    int32_t GetMethodID() const override { return 1234; }
    void GetMethodName(qov::VString& outName) const override { outName = qov::VString("onServer"); }
    bool IsMethodTrashed() const override { return false; }
    bool IsExecutedOnServer() const override { return true; }
};

// A server in the process: it reads request 66 and answers $0 := $1 + $2, and 100 for the
// variable the first pointer parameter names.
class LoopbackServer : public IZqServerConnection {
public:
    qov::VError Send(int16_t number, const void* body, qov::VSize size, qov::VPtrStream& reply) override
    {
        fNumber = number;
        qov::VConstPtrStream in(body, size);
        in.OpenReading();
        if (qov::VValueSingle* id = in.GetValue()) {
            id->GetString(fDatabaseID);
            delete id;
        }
        fMethodID = in.GetLong();
        fCount = in.GetLong();
        const int32_t length = in.GetLong();
        Handle part = nouvhandle(length);
        in.GetData(*part, qov::VSize(length));
        CReadBufferHandle reader(part, false);
        double sum = 0;
        for (int32_t i = 1; i < fCount; ++i) {
            champvar value;
            if (GetChampVarFromBuff(reader, value, nullptr) != 0)
                break;
            if (value.typ == kCV_Pointer) {
                int32_t first = -1, second = -1;
                uint32_t frame = 0;
                uint8_t scope = 0;
                uint8_t name[256];
                if (value.pointer != nullptr &&
                    value.pointer->ResolveVariablePointer(nullptr, scope, name, first, second, frame))
                    fPointerNames.push_back(std::string(reinterpret_cast<char*>(name + 1), name[0]));
                DisposeCV(value);
                champvar pointed;
                GetChampVarFromBuff(reader, pointed, nullptr);  // the value it had
                double x = 0;
                if (CVToReal(pointed, x, false))
                    fPointedValues.push_back(x);
                DisposeCV(pointed);
                continue;
            }
            double x = 0;
            if (CVToReal(value, x, false))
                sum += x;
            DisposeCV(value);
        }
        effhandle(&part);

        reply.OpenWriting();
        CBufferTemp result;
        champvar answer{};
        answer.typ = kCV_Real;
        answer.real = sum;
        AddChampVarToBuff(result, answer, nullptr);
        reply.PutLong(GetBuffLen(result));
        reply.PutData(GetBuffPtr(result), qov::VSize(GetBuffLen(result)));
        CBufferTemp pairs;
        AddByteToBuff(pairs, 2);
        AddToBuff(pairs, "p1", 2);
        champvar hundred{};
        hundred.typ = kCV_LongInt;
        hundred.longint = 100;
        AddChampVarToBuff(pairs, hundred, nullptr);
        reply.PutLong(1);
        reply.PutLong(GetBuffLen(pairs));
        reply.PutData(GetBuffPtr(pairs), qov::VSize(GetBuffLen(pairs)));
        reply.CloseWriting();
        return fAnswer;
    }
    int16_t fNumber = 0;
    qov::VString fDatabaseID;
    int32_t fMethodID = 0;
    int32_t fCount = 0;
    std::vector<std::string> fPointerNames;
    std::vector<double> fPointedValues;
    qov::VError fAnswer = qov::VE_OK;
};

TEST_F(ProcessContextsTest, AMethodRunOnTheServerSendsItsParametersAndTakesTheReply)
{
    RemoteDatabase* database = new RemoteDatabase;
    fA->SetDatabase(database);
    ASSERT_EQ(0, RunIn(fA, "vCounter:=41"));
    const uint8_t kCounter[] = {8, 'v', 'C', 'o', 'u', 'n', 't', 'e', 'r'};

    std::vector<champvar> params(4);
    params[0].typ = kCV_LongInt;  // $0 keeps its kind
    params[0].longint = 0;
    params[1].typ = kCV_Pointer;
    params[1].pointer = VZqPointer::CreateVariablePointer(1, kCounter, -1, -1, fA);
    params[2].typ = kCV_Real;
    params[2].real = 2.5;
    params[3].typ = kCV_LongInt;
    params[3].longint = 4;
    ServerMethod method;

    // Without a connection the request fails with its error, raised on the process.
    EXPECT_EQ(-1, fA->ExecuteProjectMethod(&method, 3, params.data()));
    EXPECT_EQ(-1, fA->GetError());
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    fA->SetError(0);

    LoopbackServer server;
    VZqRequest::SetProcessConnection(&server);
    EXPECT_EQ(0, fA->ExecuteProjectMethod(&method, 3, params.data()));
    VZqRequest::SetProcessConnection(nullptr);
    EXPECT_EQ(66, server.fNumber);
    EXPECT_EQ("DB-ID", server.fDatabaseID.ToUTF8());
    EXPECT_EQ(1234, server.fMethodID);
    EXPECT_EQ(4, server.fCount);
    EXPECT_EQ(std::vector<std::string>{"p1"}, server.fPointerNames);
    EXPECT_EQ(std::vector<double>{41}, server.fPointedValues);
    // $0 took the reply's result in its own kind; the pointed variable the reply's value.
    EXPECT_EQ(kCV_LongInt, params[0].typ);
    EXPECT_EQ(7, params[0].longint);  // 6.5, rounded
    EXPECT_EQ("100", TextIn(fA, "vCounter"));
    // The caller's parameters are its own still.
    EXPECT_EQ(kCV_Pointer, params[1].typ);
    EXPECT_EQ(2.5, params[2].real);

    // An error of the server is the call's, and nothing is read back.
    server.fAnswer = qov::MAKE_VERROR(qov::FourCC("ZqRT"), -10508);
    VZqRequest::SetProcessConnection(&server);
    ASSERT_EQ(0, RunIn(fA, "vCounter:=1"));
    EXPECT_EQ(-10508, fA->ExecuteProjectMethod(&method, 3, params.data()));
    VZqRequest::SetProcessConnection(nullptr);
    EXPECT_EQ("1", TextIn(fA, "vCounter"));
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    fA->SetError(0);

    for (champvar& value : params)
        DisposeCV(value);
    fA->SetDatabase(nullptr);
    database->Release();
}

}  // namespace

// EXECUTE METHOD: a native function registered for the name stands for the method.
namespace {

void NativeTriple(runtimezqLink* link) { returnLong(*link, 3 * GetLongParam(*link, 1)); }

// "probe" keeps the table and form event of the block that runs it.
struct SeenRun {
    int16_t table = -1;
    int32_t event = -1;
};
SeenRun sSeen;

void Probe(runtimezqLink* link)
{
    sSeen.table = link->fBlock != nullptr ? link->fBlock->GetTableNumber() : int16_t(-2);
    sSeen.event = link->fBlock != nullptr ? link->fBlock->GetEventCode() : -2;
}

class PatchedDatabase : public RemoteDatabase {
public:
    bool IsRemote() const override { return false; }
    ZqProjectMethodPatch GetProjectMethodPatch(const qov::VString& name) const override
    {
        if (name.EqualToStringRaw(qov::VString("probe")))
            return &Probe;
        return name.EqualToStringRaw(qov::VString("nativeTriple")) ? &NativeTriple : nullptr;
    }
};

}  // namespace

TEST_F(ProcessContextsTest, ExecuteMethodCallsTheNativeFunctionOfAName)
{
    PatchedDatabase* database = new PatchedDatabase;
    fA->SetDatabase(database);
    ASSERT_EQ(0, RunIn(fA, "Execute Method(\"nativeTriple\";vR;14)\rvOK:=OK"));
    EXPECT_EQ("42", TextIn(fA, "vR"));
    EXPECT_EQ("1", TextIn(fA, "vOK"));
    fA->SetDatabase(nullptr);
    database->Release();
}

// EXECUTE METHOD: the method runs on its caller's table and for its caller's form event.
TEST_F(ProcessContextsTest, ExecuteMethodRunsTheMethodOnTheCallersTableAndEvent)
{
    PatchedDatabase* database = new PatchedDatabase;
    fA->SetDatabase(database);
    // m1 reports the table and event of its own run.
    ASSERT_EQ(0, RunIn(fA, "Execute Method(\"probe\")"));
    EXPECT_EQ(0, sSeen.table);
    EXPECT_EQ(0, sSeen.event);
    struct Case {
        int16_t table;
        int32_t event;
    } cases[] = {{5, 4}, {3, 0}, {0, 21}};
    for (const Case& c : cases) {
        sSeen = SeenRun();
        ASSERT_EQ(0, RunIn(fA, "Execute Method(\"m1\")\rvOK:=OK", c.table, c.event));
        EXPECT_EQ(c.table, sSeen.table) << c.table << "/" << c.event;
        EXPECT_EQ(c.event, sSeen.event) << c.table << "/" << c.event;
        EXPECT_EQ("1", TextIn(fA, "vOK"));
    }
    fA->SetDatabase(nullptr);
    database->Release();
}

// --- The method runner

namespace {

// A database with a mode root, one process context and components.
class StandInDatabase : public RemoteDatabase {
public:
    explicit StandInDatabase(const char* id) : fID(id)
    {
        fRoot = VDBLanguageRoot_modeinterp::Create(true, false);
        qov::VIntlMgr* intl = qov::VIntlMgr::Create(qov::DialectCode(1033));
        fContext = fRoot->CreateContext(nullptr, nullptr, intl);
        intl->Release();
        fContext->SetDatabase(this);
    }
    bool IsRemote() const override { return false; }
    void GetID(qov::VString& outID) const override { outID = fID; }
    int32_t CountComponents() const override { return int32_t(fComponents.size()); }
    VZqDatabase* GetComponent(int32_t index) const override
    {
        return index >= 1 && size_t(index) <= fComponents.size() ? fComponents[size_t(index - 1)] : nullptr;
    }
    VZqDatabase* FindDatabaseWithID(const qov::VString& id) override
    {
        if (id.EqualToStringRaw(fID))
            return this;
        for (StandInDatabase* component : fComponents)
            if (id.EqualToStringRaw(component->fID))
                return component;
        return nullptr;
    }
    bool HasProjectMethod(const qov::VString& name) override { return fRoot->FindProjectMethod(name) != nullptr; }
    VDBLanguageContext* GetProcessLanguageContext() const override { return fContext; }
    int32_t GetDatabaseMethodID(int16_t number) const override { return number == 3 ? 77 : 0; }
    int16_t ExecuteDatabaseMethod(VDBLanguageContext* context, int16_t number, int32_t count, champvar* params) override
    {
        fRanDatabaseMethod = number;
        fRanIn = context;
        if (count >= 0 && params != nullptr) {
            DisposeCV(params[0]);
            params[0].typ = kCV_LongInt;
            params[0].longint = number * 100;
        }
        return 0;
    }
    void AddMethod(const char* name, const char* text)
    {
        int16_t error = 0;
        VZqTokens* tokens = VZqTokens::CreateTokens(nullptr, qov::VString(text), &error);
        std::vector<Handle> lines;
        for (int32_t n = 1; tokens != nullptr && n <= tokens->GetCount(); ++n) {
            Handle copy = nullptr;
            handletohandle(tokens->GetLine(n), copy);
            lines.push_back(copy);
        }
        qov::ReleaseRefCountable(&tokens);
        fRoot->AddProjectMethod(qov::VString(name), lines);
    }
    void Close()
    {
        fContext->SetDatabase(nullptr);
        qov::ReleaseRefCountable(&fContext);
        qov::ReleaseRefCountable(&fRoot);
    }

    qov::VString fID;
    VDBLanguageRoot* fRoot = nullptr;
    VDBLanguageContext* fContext = nullptr;
    std::vector<StandInDatabase*> fComponents;
    int16_t fRanDatabaseMethod = 0;
    VDBLanguageContext* fRanIn = nullptr;
};

}  // namespace

TEST_F(ProcessContextsTest, TheMethodRunnerFindsMethodsInTheDatabaseAndItsComponents)
{
    StandInDatabase* host = new StandInDatabase("HOST");
    StandInDatabase* first = new StandInDatabase("C1");
    StandInDatabase* second = new StandInDatabase("C2");
    host->fComponents = {first, second};
    host->AddMethod("hostMethod", "$0:=$1+1");
    first->AddMethod("shared", "$0:=\"first\"");
    second->AddMethod("shared", "$0:=\"second\"");
    second->AddMethod("onlySecond", "$0:=$1*3");

    _zqMethodRunner runner(host);
    VLanguageParameterList list(2, kCV_LongInt);
    list.SetLong(1, 4);
    ASSERT_TRUE(runner.SetMethodName(qov::VString("hostMethod")));
    EXPECT_TRUE(runner.GetDatabaseID().IsEmpty());
    ASSERT_TRUE(runner.ExecuteMethod(list));
    EXPECT_EQ(5, list.GetLong(0));

    // Only in the second component: its id is kept, and the method runs in its process context.
    ASSERT_TRUE(runner.SetMethodName(qov::VString("onlySecond")));
    EXPECT_EQ("C2", runner.GetDatabaseID().ToUTF8());
    ASSERT_TRUE(runner.ExecuteMethod(list));
    EXPECT_EQ(12, list.GetLong(0));

    // The first component that has it, or the one named.
    VLanguageParameterList text(1, kCV_Undefined);
    runner.SetDatabaseID(qov::VString());
    ASSERT_TRUE(runner.SetMethodName(qov::VString("shared")));
    EXPECT_EQ("C1", runner.GetDatabaseID().ToUTF8());
    runner.SetDatabaseID(qov::VString("C2"));
    ASSERT_TRUE(runner.SetMethodName(qov::VString("shared")));
    ASSERT_TRUE(runner.ExecuteMethod(text));
    qov::VString result;
    CVToString(text.GetValues()[0], result);
    EXPECT_EQ("second", result.ToUTF8());
    EXPECT_FALSE(runner.SetMethodName(qov::VString("nowhere")));
    EXPECT_FALSE(runner.ExecuteMethod(list));

    // A database method, in the open database's process context.
    EXPECT_FALSE(runner.SetDatabaseMethod(0));
    ASSERT_TRUE(runner.SetMethodName(qov::VString("hostMethod")));
    EXPECT_FALSE(runner.SetDatabaseMethod(0));
    EXPECT_TRUE(runner.ExecuteMethod(list));  // the project method
    EXPECT_EQ(5, list.GetLong(0));
    EXPECT_FALSE(runner.SetDatabaseMethod(2));
    EXPECT_TRUE(runner.SetDatabaseMethod(3));
    runner.SetDatabaseID(qov::VString("C1"));
    EXPECT_TRUE(runner.ExecuteMethod(list));
    EXPECT_EQ(3, host->fRanDatabaseMethod);
    EXPECT_EQ(host->fContext, host->fRanIn);
    EXPECT_EQ(300, list.GetLong(0));

    for (StandInDatabase* database : {host, first, second}) {
        database->Close();
        database->Release();
    }
}

// TRACE stops the process in its debug window before its next line; NO TRACE puts the window out
// of sight and lets the method run on.
TEST_F(ProcessContextsTest, TraceStopsBeforeTheNextLineAndNoTraceLetsTheMethodRunOn)
{
    VDebugContext::SetReasonTextSource([](int32_t item) { return qov::VString("reason ").AppendLong(item); });
    VDebugWindow::GetAnswers().Clear();
    auto stopsSince = [](size_t before) {
        std::vector<std::string> stops;
        const std::vector<qov::VString> shown = VDebugWindow::GetAnswers().GetShown();
        for (size_t n = before; n < shown.size(); ++n)
            stops.push_back(shown[n].ToUTF8());
        return stops;
    };
    const std::string method = "vT:=\"a\"\rTrace\rvT:=vT+\"b\"\rNo Trace\rvT:=vT+\"c\"\rvT:=vT+\"d\"";

    // Stepping: the line after TRACE, then NO TRACE's own line; after it nothing stops.
    size_t before = VDebugWindow::GetAnswers().GetShown().size();
    VDebugWindow::GetAnswers().Push(kDebugCommandStepInto);
    VDebugWindow::GetAnswers().Push(kDebugCommandStepInto);
    EXPECT_EQ(RunIn(fA, method), 0);
    const std::string name = "m" + std::to_string(fMethods);
    EXPECT_EQ(stopsSince(before), (std::vector<std::string>{name + ":3 reason 2", name + ":4"}));
    EXPECT_EQ(TextIn(fA, "vT"), "abcd");
    VDebugContext* debug = fA->GetDebugContext();
    ASSERT_NE(debug, nullptr);
    EXPECT_FALSE(debug->IsTraceRequested());
    EXPECT_EQ(debug->GetDebugWindow(), nullptr);   // hidden by NO TRACE, kept for the next stop
    EXPECT_TRUE(debug->HasSavedTraceWindow());

    // An abort in the debug window: the line after TRACE does not run.
    before = VDebugWindow::GetAnswers().GetShown().size();
    VDebugWindow::GetAnswers().Push(kDebugCommandAbort);
    EXPECT_NE(RunIn(fA, method), 0);
    EXPECT_EQ(stopsSince(before).size(), 1u);
    EXPECT_EQ(TextIn(fA, "vT"), "a");
    fA->CancelAbort();

    // NO TRACE in an untraced process changes nothing.
    before = VDebugWindow::GetAnswers().GetShown().size();
    EXPECT_EQ(RunIn(fB, "No Trace\rvT:=\"x\""), 0);
    EXPECT_EQ(TextIn(fB, "vT"), "x");
    EXPECT_TRUE(stopsSince(before).empty());

    VDebugWindow::GetAnswers().Clear();
    VDebugContext::SetReasonTextSource(nullptr);
}
