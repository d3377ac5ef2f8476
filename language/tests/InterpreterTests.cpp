// The interpreter: the statement loop, the evaluator, variable tables, runtime errors and command
// calls, driven by token lines built here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/Operators.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VZqVariables.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/tests/LanguageContextTest.h"
#include "language/tests/TestValues.h"
#include "language/values/ArrayElements.h"
#include "language/values/UnicodeText.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VStorageLocker.h"

namespace {

// The commands live above the language: stand-ins registered under the implementation names the
// declaration table gives show what the interpreter hands them.
// Commands 1 to 4: the command number and the size of the array argument.
void do_sommoy(runtimezqLink& link)
{
    StCV array;
    if (GetArgumentValue(link, 1, *array))
        returnReal(link, link.fCommand * 100 + GetArraySize(*array));
}
ZQ_COMMAND(do_sommoy, kSafe);

// Command 948, declared main thread only.
void do_BeginEndSQL_Begin(runtimezqLink&) {}
ZQ_COMMAND(do_BeginEndSQL_Begin, kMainOnly);

// --- Tokens

champoper TokVar(const char* name, uint8_t kind = localvar)
{
    champoper t{};
    t.kind = kind;
    t.At(2) = uint8_t(std::strlen(name));
    std::memcpy(t.Bytes() + 3, name, std::strlen(name));
    return t;
}
champoper TokNum(double x)
{
    champoper t{};
    t.kind = constante;
    t.At(2) = 1;
    t.SetReal(x);
    return t;
}
champoper TokStr(const char* text)
{
    champoper t{};
    t.kind = constante;
    t.At(2) = 0;
    t.At(4) = uint8_t(std::strlen(text));
    std::memcpy(t.Bytes() + 5, text, std::strlen(text));
    return t;
}
champoper TokOp(uint8_t code)
{
    champoper t{};
    t.kind = operation;
    t.At(2) = code;
    return t;
}
champoper TokKw(uint8_t kind)
{
    champoper t{};
    t.kind = kind;
    return t;
}
champoper TokCmd(int16_t n)
{
    champoper t{};
    t.kind = fonction;
    t.SetWord(2, n);
    return t;
}
champoper TokMember(const char* name)
{
    champoper t = TokVar(name, tokenMember);
    return t;
}

calcrec Line(std::initializer_list<champoper> tokens)
{
    VZqFormulaBuilder builder;
    for (const champoper& t : tokens)
        EXPECT_TRUE(builder.Put(t));
    return builder.Create();
}

const champoper kAssign = TokKw(assigne), kOpen = TokKw(pareng), kClose = TokKw(parend), kSemi = TokKw(virgule);

// --- Fixture: one database root, one process context, the program's language object.

class Interpreter : public LanguageContextTest {
protected:
    static void SetUpTestSuite()
    {
        VLegacyLanguage::SetDebugMessageProc(&Interpreter::CaptureDebug);
        LanguageContextTest::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        LanguageContextTest::TearDownTestSuite();
        VLegacyLanguage::SetDebugMessageProc(nullptr);
    }

    static void CaptureDebug(const char* message) { sDebug += message; }

    // Runs the lines as a method; its locals are copied to process variables named like them by
    // the caller when needed, so tests read process variables.
    int16_t Run(std::vector<calcrec> lines)
    {
        fRoot->AddProjectMethod(qov::VString("m"), lines);
        return fContext->ExecuteProjectMethod(qov::VString("m"), -1, nullptr);
    }
    double Real(const char* name)
    {
        champvar v;
        const champoper token = TokVar(name, variab);
        if (!fContext->GetVariable(1, token.Bytes() + 2, 0, v))
            return -99999;
        double x = 0;
        CVToReal(v, x, false);
        return x;
    }
    void SetProcess(const char* name, champvar& value)
    {
        uint8_t n[256];
        std::memcpy(n, TokVar(name, variab).Bytes() + 2, 256);
        ASSERT_EQ(fContext->SetVariable(1, n, 0, &value, kSetValueMove), 0);
    }
    // Evaluates one formula as an expression.
    double Eval(std::initializer_list<champoper> tokens, int16_t* error = nullptr)
    {
        calcrec formula = Line(tokens);
        calcblock block(fContext, -1, nullptr);
        fContext->SetCurrent(fContext);
        calcblock* previous = fContext->SwapCalcBlock(&block);
        StCV result;
        calculLink evaluator(&block, formula);
        const int16_t code = evaluator.Execute(&*result);
        fContext->SwapCalcBlock(previous);
        DisposeFormula(formula);
        if (error != nullptr)
            *error = code;
        double x = 0;
        CVToReal(*result, x, false);
        fContext->SetError(0);
        return x;
    }

    static std::string sDebug;
};

std::string Interpreter::sDebug;

const champoper kI = TokVar("i", variab), kN = TokVar("n", variab), kR = TokVar("r", variab),
                kS = TokVar("s", variab);

// --- Statement loop

TEST_F(Interpreter, ForLoops)
{
    // For(i;1;3) / n:=n+1 / End for
    EXPECT_EQ(Run({Line({kN, kAssign, TokNum(0)}), Line({TokKw(pour), kOpen, kI, kSemi, TokNum(1), kSemi, TokNum(3), kClose}),
                   Line({kN, kAssign, kN, TokOp(kOperPlus), TokNum(1)}), Line({TokKw(finpour)})}),
              0);
    EXPECT_EQ(Real("i"), 4);
    EXPECT_EQ(Real("n"), 3);

    // For(r;0;0.3;0.1) runs four times: the tolerance admits the sum just above 0.3.
    EXPECT_EQ(Run({Line({kS, kAssign, TokNum(0)}),
                   Line({TokKw(pour), kOpen, kR, kSemi, TokNum(0), kSemi, TokNum(0.3), kSemi, TokNum(0.1), kClose}),
                   Line({kS, kAssign, kS, TokOp(kOperPlus), TokNum(1)}), Line({TokKw(finpour)})}),
              0);
    EXPECT_EQ(Real("s"), 4);

    // For(i;3;1;-1) runs 3, 2, 1: s = s*10+i gives 321 (left to right).
    EXPECT_EQ(Run({Line({kS, kAssign, TokNum(0)}),
                   Line({TokKw(pour), kOpen, kI, kSemi, TokNum(3), kSemi, TokNum(1), kSemi, TokOp(kOperMinus),
                         TokNum(1), kClose}),
                   Line({kS, kAssign, kS, TokOp(kOperMultiply), TokNum(10), TokOp(kOperPlus), kI}),
                   Line({TokKw(finpour)})}),
              0);
    EXPECT_EQ(Real("s"), 321);

    // For(i;3;1) runs zero times and leaves i at 3.
    EXPECT_EQ(Run({Line({kN, kAssign, TokNum(0)}),
                   Line({TokKw(pour), kOpen, kI, kSemi, TokNum(3), kSemi, TokNum(1), kClose}),
                   Line({kN, kAssign, TokNum(1)}), Line({TokKw(finpour)})}),
              0);
    EXPECT_EQ(Real("n"), 0);
    EXPECT_EQ(Real("i"), 3);
}

TEST_F(Interpreter, ConditionsAndBranches)
{
    // If(undefined) takes the false branch without an error.
    EXPECT_EQ(Run({Line({TokKw(si), kOpen, TokVar("nothing", variab), kClose}), Line({kN, kAssign, TokNum(1)}),
                   Line({TokKw(sinon)}), Line({kN, kAssign, TokNum(2)}), Line({TokKw(finsi)})}),
              0);
    EXPECT_EQ(Real("n"), 2);

    // Case of: the second branch is true; a nested If does not end the scan.
    EXPECT_EQ(Run({Line({TokKw(caseof)}), Line({TokKw(deuxpoint), kOpen, TokNum(1), TokOp(kOperEqual), TokNum(2), kClose}),
                   Line({TokKw(si), kOpen, TokNum(1), TokOp(kOperEqual), TokNum(1), kClose}), Line({TokKw(finsi)}),
                   Line({kN, kAssign, TokNum(10)}),
                   Line({TokKw(deuxpoint), kOpen, TokNum(1), TokOp(kOperEqual), TokNum(1), kClose}),
                   Line({kN, kAssign, TokNum(20)}), Line({TokKw(sinon)}), Line({kN, kAssign, TokNum(30)}),
                   Line({TokKw(endcase)}), Line({kS, kAssign, kN, TokOp(kOperPlus), TokNum(1)})}),
              0);
    EXPECT_EQ(Real("n"), 20);
    EXPECT_EQ(Real("s"), 21);

    // While / Repeat count to three.
    EXPECT_EQ(Run({Line({kN, kAssign, TokNum(0)}),
                   Line({TokKw(tantque), kOpen, kN, TokOp(kOperLess), TokNum(3), kClose}),
                   Line({kN, kAssign, kN, TokOp(kOperPlus), TokNum(1)}), Line({TokKw(fintant)}),
                   Line({TokKw(repeter)}), Line({kN, kAssign, kN, TokOp(kOperPlus), TokNum(1)}),
                   Line({TokKw(jusqua), kOpen, kN, TokOp(kOperGreaterOrEqual), TokNum(5), kClose})}),
              0);
    EXPECT_EQ(Real("n"), 5);
}

TEST_F(Interpreter, ControlFlowErrors)
{
    const champoper undefined = TokVar("nothing", variab);
    struct Case {
        const char* what;
        std::vector<std::vector<champoper>> lines;
        int16_t error;
    } cases[] = {
        {"While on undefined", {{TokKw(tantque), kOpen, undefined, kClose}, {TokKw(fintant)}}, 55},
        {"For without End for", {{TokKw(pour), kOpen, kI, kSemi, TokNum(1), kSemi, TokNum(2), kClose}}, 322},
        {"For on an element", {{TokKw(pour), kOpen, kI, TokKw(leftbracket), TokNum(1), TokKw(rightbracket), kSemi,
                                TokNum(1), kSemi, TokNum(2), kClose}, {TokKw(finpour)}}, 45},
        {"For each over null", {{TokKw(tokenForEach), kOpen, kI, kSemi, undefined, kClose}, {TokKw(tokenEndForEach)}}, 314},
        {"If without End if", {{TokKw(si), kOpen, TokNum(1), TokOp(kOperEqual), TokNum(2), kClose}, {kN, kAssign, TokNum(1)}}, 323},
        {"While without End while", {{TokKw(tantque), kOpen, TokNum(1), TokOp(kOperEqual), TokNum(2), kClose}}, 323},
        {"Case of without End case", {{TokKw(caseof)}, {TokKw(deuxpoint), kOpen, TokNum(1), TokOp(kOperEqual), TokNum(2), kClose}}, 323},
        {"stray End while", {{TokKw(fintant)}}, 324},
        {"stray End for", {{TokKw(finpour)}}, 324},
        {"stray Until", {{TokKw(jusqua), kOpen, TokNum(1), TokOp(kOperEqual), TokNum(1), kClose}}, 324},
        {"stray End for each", {{TokKw(tokenEndForEach)}}, 324},
        {"End use without Use", {{TokKw(tokenEndUse)}}, -10723},
    };
    for (const Case& c : cases) {
        std::vector<calcrec> lines;
        for (const auto& tokens : c.lines) {
            VZqFormulaBuilder builder;
            for (const champoper& t : tokens)
                builder.Put(t);
            lines.push_back(builder.Create());
        }
        EXPECT_EQ(Run(lines), c.error) << c.what;
        fContext->SetError(0);
    }
}

TEST_F(Interpreter, UseLocksSharedCollectionsOnly)
{
    qov::VJSONArray* plain = new qov::VJSONArray();
    StCV value;
    value->typ = kCV_Collection;
    value->collection = plain;
    SetProcess("c", *value);
    value->typ = kCV_Undefined;
    EXPECT_EQ(Run({Line({TokKw(tokenUse), kOpen, TokVar("c", variab), kClose}), Line({TokKw(tokenEndUse)})}), kErrNotShared);
    fContext->SetError(0);

    // A shared one is locked for the block and released when an error ends the method inside it.
    qov::VStorageLocker* locker = new qov::VStorageLocker();
    qov::VJSONArray* shared = new qov::VJSONArray(true, locker);
    StCV sharedValue;
    sharedValue->typ = kCV_Collection;
    sharedValue->collection = shared;
    SetProcess("d", *sharedValue);
    sharedValue->typ = kCV_Undefined;
    EXPECT_EQ(Run({Line({TokKw(tokenUse), kOpen, TokVar("d", variab), kClose}),
                   Line({kN, kAssign, TokNum(1), TokOp(kOperPlus), TokStr("x")}), Line({TokKw(tokenEndUse)})}),
              kErrOperatorNotHandled);
    EXPECT_FALSE(locker->IsInUse());
    locker->Release();
}

TEST_F(Interpreter, ForEachOverACollection)
{
    qov::VJSONArray* items = new qov::VJSONArray();
    for (double x : {1.0, 2.0, 4.0})
        items->Push(qov::VJSONValue(x));
    StCV value;
    value->typ = kCV_Collection;
    value->collection = items;
    SetProcess("c", *value);
    value->typ = kCV_Undefined;
    const champoper item = TokVar("e", variab);
    EXPECT_EQ(Run({Line({kS, kAssign, TokNum(0)}), Line({TokKw(tokenForEach), kOpen, item, kSemi, TokVar("c", variab), kClose}),
                   Line({kS, kAssign, kS, TokOp(kOperPlus), item}), Line({TokKw(tokenEndForEach)})}),
              0);
    EXPECT_EQ(Real("s"), 7);
}

TEST_F(Interpreter, OnErrorMethodTakesTheError)
{
    fRoot->AddProjectMethod(qov::VString("handler"), {Line({kR, kAssign, TokVar("Error", variab)})});
    fContext->SetOnErrorCallback(qov::VString("handler"));
    fContext->SetOnErrorCallbackEnabled(true);
    // While on undefined raises 55; the handler runs and the method goes on after End while.
    EXPECT_EQ(Run({Line({TokKw(tantque), kOpen, TokVar("nothing", variab), kClose}), Line({kN, kAssign, TokNum(1)}),
                   Line({TokKw(fintant)}), Line({kN, kAssign, TokNum(2)})}),
              0);
    EXPECT_EQ(Real("r"), 55);
    EXPECT_EQ(Real("n"), 2);
}

// --- Evaluator

TEST_F(Interpreter, ExpressionsReadLeftToRight)
{
    EXPECT_EQ(Eval({TokNum(1), TokOp(kOperPlus), TokNum(2), TokOp(kOperMultiply), TokNum(3)}), 9);
    EXPECT_EQ(Eval({TokNum(1), TokOp(kOperPlus), kOpen, TokNum(2), TokOp(kOperMultiply), TokNum(3), kClose}), 7);
    EXPECT_EQ(Eval({TokOp(kOperMinus), TokNum(5), TokOp(kOperPlus), TokNum(2)}), -3);
    EXPECT_EQ(Eval({TokNum(2), TokOp(kOperMinus), TokOp(kOperMinus), TokNum(3)}), 5);
    int16_t error = 0;
    Eval({kN, kAssign, TokNum(1), TokOp(kOperPlus), kN, kAssign, TokNum(2)}, &error);
    EXPECT_EQ(error, kErrAssignmentInExpression);
    Eval({TokNum(1), TokOp(kOperPlus), TokStr("a")}, &error);
    EXPECT_EQ(error, kErrOperatorNotHandled);
}

TEST_F(Interpreter, CollectionMembers)
{
    qov::VJSONArray* items = new qov::VJSONArray();
    for (double x : {1.0, 2.0, 3.0})
        items->Push(qov::VJSONValue(x));
    StCV value;
    value->typ = kCV_Collection;
    value->collection = items;
    SetProcess("c", *value);
    value->typ = kCV_Undefined;
    const champoper c = TokVar("c", variab);
    EXPECT_EQ(Run({Line({c, TokKw(tokenLeftSubscript), TokNum(10), TokKw(tokenRightSubscript), kAssign, TokNum(1)}),
                   Line({kN, kAssign, c, TokMember("length")})}),
              0);
    EXPECT_EQ(items->GetCount(), 11u);
    EXPECT_EQ(Real("n"), 11);
    EXPECT_EQ(Run({Line({c, TokMember("length"), kAssign, TokNum(2)})}), kErrCollectionLengthAssigned);
    fContext->SetError(0);
    EXPECT_EQ(Run({Line({c, TokKw(tokenLeftSubscript), TokOp(kOperMinus), TokNum(1), TokKw(tokenRightSubscript), kAssign,
                         TokNum(1)})}),
              -10712);
}

TEST_F(Interpreter, TextAppendsInPlace)
{
    const champoper t = TokVar("t", variab);
    EXPECT_EQ(Run({Line({t, kAssign, TokStr("")}),
                   Line({TokKw(pour), kOpen, kI, kSemi, TokNum(1), kSemi, TokNum(3), kClose}),
                   Line({t, kAssign, t, TokOp(kOperPlus), TokStr("ab")}), Line({TokKw(finpour)})}),
              0);
    champvar v;
    ASSERT_TRUE(fContext->GetVariable(1, t.Bytes() + 2, 0, v));
    qov::VString text;
    CVToString(v, text);
    EXPECT_EQ(text.ToUTF8(), "ababab");
}

// --- Variable tables and errors

TEST_F(Interpreter, VariableStamps)
{
    VZqVariables* table = new VZqVariables(true);
    const uint8_t name[] = {1, 'x'};
    uint32_t stamp = 0;
    StCV a;
    SetLong(*a, 5);
    ASSERT_EQ(table->SetValue(nullptr, name, &*a, 0), 0);
    table->GetValue(nullptr, name, nullptr, nullptr, nullptr, &stamp);
    EXPECT_EQ(stamp, 1u);
    ASSERT_EQ(table->SetValue(nullptr, name, &*a, 0), 0);
    table->GetValue(nullptr, name, nullptr, nullptr, nullptr, &stamp);
    EXPECT_EQ(stamp, 1u);  // the same long integer: unchanged

    const uint8_t other[] = {1, 'y'};
    StCV b;
    b->typ = kCV_Integer;
    b->integer = 3;
    table->SetValue(nullptr, other, &*b, 0);
    table->SetValue(nullptr, other, &*b, 0);
    table->GetValue(nullptr, other, nullptr, nullptr, nullptr, &stamp);
    EXPECT_EQ(stamp, 2u);  // kind 8 always counts as changed

    EXPECT_EQ(table->DefineVariable(nullptr, other, kCV_Text, 0), -5);  // a Unicode table refuses texts
    EXPECT_EQ(table->DefineVariable(nullptr, other, kCV_RealArray, 0), -5);
    champvar missing;
    EXPECT_FALSE(table->GetValue(nullptr, reinterpret_cast<const uint8_t*>("\x02zz"), &missing, nullptr, nullptr, &stamp));
    EXPECT_EQ(missing.typ, kCV_Undefined);
    EXPECT_EQ(stamp, 0u);
    table->Release();
}

TEST_F(Interpreter, RuntimeErrors)
{
    calcblock block(fContext, -1, nullptr);
    procerr(&block, 5, kErrIndexOutOfRange);
    qov::VErrorBase* error = qov::VErrorTaskContext::GetCurrent().GetLastContext()->GetLast();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetComponent(), kZqRuntimeComponent);
    EXPECT_EQ(error->GetCode(), kErrIndexOutOfRange);
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();

    qov::VString text;
    EXPECT_FALSE(errorStringLookup(-9500, text));
    EXPECT_EQ(text.ToUTF8(), "Error -9500");
    EXPECT_EQ(ZqNumberFromError(MakeZqError(kErrNotThreadSafe)), -10530);
    EXPECT_EQ(uint32_t(MakeZqError(-43) & 0xFFFFFFFF), 0xFFFFFFD5u);
}

// --- Commands

TEST_F(Interpreter, DeclarationsAndJumpTables)
{
    const VZqLanguageCommand* openDatastore = sLanguage->GetCommand(1452);
    ASSERT_NE(openDatastore, nullptr);
    EXPECT_NE(openDatastore->fFlags & VZqLanguageCommand::kPrivate, 0u);
    EXPECT_EQ(openDatastore->fFlags & VZqLanguageCommand::kThreadSafe, 0u);
    EXPECT_EQ(sLanguage->FindCommandByName(qov::VString("maximum")), 3);

    // A line without prototype refuses a declaration and says so.
    sDebug.clear();
    int32_t empty = 0;
    for (int32_t n = 1; n <= sLanguage->CountCommands() && empty == 0; ++n)
        if (sLanguage->GetCommand(n) == nullptr)
            empty = n;
    ASSERT_NE(empty, 0);
    sLanguage->DeclareCommand(empty, &ZqMissingCommand, 2);
    EXPECT_EQ(sDebug, "WARNING: Ignoring declaration of Zq command " + std::to_string(empty) +
                          " because it has no prototype.\n");
    EXPECT_EQ(sLanguage->GetCommand(empty), nullptr);
}

TEST_F(Interpreter, CommandCalls)
{
    StCV array;
    ASSERT_EQ(NewArray(*array, kCV_RealArray, 0, 3), 0);
    StCV element;
    for (int i = 1; i <= 3; ++i) {
        SetReal(*element, i == 2 ? 8 : i);
        SetArrayCVElem(*array, i, *element);
    }
    SetProcess("arr", *array);
    array->typ = kCV_Undefined;
    const champoper arr = TokVar("arr", variab);
    // m := Maximum(arr): commands 2 and 3 share do_sommoy, which tells them apart by the number.
    EXPECT_EQ(Run({Line({kN, kAssign, TokCmd(3), kOpen, arr, kClose}),
                   Line({kS, kAssign, TokCmd(2), kOpen, arr, kClose})}),
              0);
    EXPECT_EQ(Real("n"), 303);
    EXPECT_EQ(Real("s"), 203);

    // A literal where a variable is needed matches no prototype entry.
    EXPECT_EQ(Run({Line({kN, kAssign, TokCmd(3), kOpen, TokNum(1), kClose})}), kErrArgumentsMismatch);
    fContext->SetError(0);
    // An undeclared number.
    int32_t undeclared = 0;
    for (int32_t n = 1; n <= sLanguage->CountCommands() && undeclared == 0; ++n)
        if (!sLanguage->IsCommandDefined(n) && sLanguage->GetCommand(n) == nullptr)
            undeclared = n;
    EXPECT_EQ(Run({Line({TokCmd(int16_t(undeclared))})}), kErrCommandNotImplemented);
    fContext->SetError(0);
    EXPECT_EQ(Run({Line({TokCmd(30000)})}), kErrCommandNotImplemented);
}

TEST_F(Interpreter, PreemptiveProcessRefusesCommandsNotThreadSafe)
{
    VDBLanguageContext* preemptive = new VDBLanguageContext_interpreted(fRoot, nullptr, true);
    fRoot->AddProjectMethod(qov::VString("p"), {Line({TokCmd(948)})});
    EXPECT_EQ(preemptive->ExecuteProjectMethod(qov::VString("p"), -1, nullptr), kErrNotThreadSafe);
    preemptive->Release();
}

std::string sInterpreterSQLText;
int sInterpreterSQLCalls = 0;
void InterpreterCaptureSQL(runtimezqLink& link)
{
    qov::VString text;
    GetStringParam(link, 1, text);
    sInterpreterSQLText = text.ToUTF8();
}
void InterpreterCountSQLBeginEnd(runtimezqLink&)
{
    ++sInterpreterSQLCalls;
}

champoper TokSQL(const char* text)
{
    champoper t{};
    t.kind = codeSQL;
    t.At(4) = uint8_t(std::strlen(text));
    std::memcpy(t.Bytes() + 5, text, std::strlen(text));
    return t;
}

// The SQL text lines of a Begin SQL block reach command 947 joined by carriage returns.
TEST_F(Interpreter, BeginSQLJoinsItsLines)
{
    VLegacyLanguage language;
    ASSERT_TRUE(language.Init(std::string(ZQ_RESOURCES_DIR) + "/gram.zqsyntax"));
    language.DeclareCommand(947, &InterpreterCaptureSQL, 0);
    language.DeclareCommand(948, &InterpreterCountSQLBeginEnd, 0);
    language.DeclareCommand(949, &InterpreterCountSQLBeginEnd, 0);
    language.BuildJumpTables();
    VLegacyLanguage::Set(&language);
    sInterpreterSQLCalls = 0;
    const int16_t code = Run({Line({TokKw(beginSQL)}), Line({TokSQL("SELECT a")}), Line({TokSQL("FROM t")}),
                              Line({TokKw(endSQL)})});
    VLegacyLanguage::Set(sLanguage);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(sInterpreterSQLText, "SELECT a\rFROM t");
    EXPECT_EQ(sInterpreterSQLCalls, 2);
}

// Argument helpers on a record built by hand.
TEST_F(Interpreter, ArgumentHelpers)
{
    calcblock block(fContext, -1, nullptr);
    champvar big;
    SetLong(big, 40000);
    big.flags = 0;
    void* cells[] = {&big};
    StCV result;
    runtimezqLink link;
    link.fResult = &*result;
    link.fBlock = &block;
    link.fArgs = cells;
    link.fCount = 1;
    link.fCommand = 1;
    EXPECT_EQ(GetShortParam(link, 1), 0);
    EXPECT_EQ(fContext->CheckErrorStack(false), kErrIndexOutOfRange);
    fContext->SetError(0);
    EXPECT_EQ(GetShortParam(link, 2), 0);  // absent: no error
    EXPECT_EQ(fContext->CheckErrorStack(false), 0);

    EXPECT_FALSE(SetLongParam(link, 1, 3));  // a literal cannot be written
    EXPECT_EQ(fContext->CheckErrorStack(false), kErrVariableExpected);
    fContext->SetError(0);

    // A reference to a process variable is written in place.
    champoper reference = TokVar("out", variab);
    reference.At(1) = kArgMarkerReference;
    cells[0] = &reference;
    EXPECT_TRUE(SetLongParam(link, 1, 12));
    EXPECT_EQ(Real("out"), 12);
    EXPECT_EQ(GetLongParam(link, 1), 12);

    returnReal(link, 2.5);
    EXPECT_EQ(result->typ, kCV_Real);
    SetLong(*result, 0);
    returnReal(link, 7.9);  // a result that has a kind keeps it
    EXPECT_EQ(result->typ, kCV_LongInt);
}

}  // namespace
