// The interpreter seen from inside: shared collections under Use, variable stamps, runtime errors,
// declarations and jump tables, command calls and argument helpers. Its behaviour seen from method
// text is in the program corpus (tests/programs/interp-*.zq).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "dbbinding/tests/MethodLines.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/ExecutionForm.h"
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
#include "platform/carbon/LegacyHandles.h"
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
champoper TokCmd(int16_t n)
{
    champoper t{};
    t.kind = fonction;
    t.SetWord(2, n);
    return t;
}
calcrec Line(std::initializer_list<champoper> tokens)
{
    VZqFormulaBuilder builder;
    for (const champoper& t : tokens)
        EXPECT_TRUE(builder.Put(t));
    return builder.Create();
}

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

    static std::string sDebug;
};

std::string Interpreter::sDebug;

// --- Statement loop

// A method run again reuses what its lines were read into; a line whose tokens change is read
// again, whether they change in place or a new line takes the block of the old one.
TEST_F(Interpreter, LinesAreReadAgainWhenTheirTokensChange)
{
    EXPECT_EQ(Run(MethodLines("r:=0\nFor($i;1;3)\nr:=r+2*$i\nEnd for")), 0);
    EXPECT_EQ(Real("r"), 30);  // ((0+2)*1+2)*2, then (8+2)*3: left to right
    EXPECT_EQ(fContext->ExecuteProjectMethod(qov::VString("m"), -1, nullptr), 0);
    EXPECT_EQ(Real("r"), 30);

    const std::vector<Handle>* lines = fRoot->FindProjectMethod(qov::VString("m"));
    ASSERT_NE(lines, nullptr);
    std::vector<calcrec> replacement = MethodLines("r:=r-$i");
    Handle body = (*lines)[2];
    ASSERT_EQ(sethsize(body, GetHandleSize(replacement[0])), 0);
    std::memcpy(*body, *replacement[0], size_t(GetHandleSize(replacement[0])));
    DisposeFormula(replacement[0]);
    EXPECT_EQ(fContext->ExecuteProjectMethod(qov::VString("m"), -1, nullptr), 0);
    EXPECT_EQ(Real("r"), -6);

    const std::pair<const char*, double> runs[] = {{"r:=7", 7}, {"r:=8", 8}, {"r:=7+2", 9}};
    for (const auto& [text, expected] : runs) {
        EXPECT_EQ(Run(MethodLines(text)), 0);
        EXPECT_EQ(Real("r"), expected) << text;
    }
}

// Expressions of constants, variables, parameters, elements with one index, calls, operators and
// parentheses run from a compiled form; any other operand, or anything applied to an operand,
// leaves the expression to the token reader.
TEST_F(Interpreter, ExpressionsAreCompiledWhereTheyHoldOnlyPlainOperands)
{
    const std::pair<const char*, bool> cases[] = {
        {"If(1+2*3=9)", true},
        {"If($x<$a{$i+1})", true},
        {"If((<>g-$1)#-2.5)", true},
        {"If(\"a\"+$t=\"ab\")", true},
        {"If(!2020-01-01!<$d)", true},
        {"If(- - $x<(1+(2*(3-$y))))", true},
        {"If(Length($t)>Length(\"a\"+$t))", true},
        {"If(String($x)[[1]]=\"3\")", false},
        {"If(->$x=$p)", false},
        {"If($p->=1)", false},
        {"If($t[[1]]=\"a\")", false},
        {"If($a{1}{2}=1)", false},
        {"If(${$i}=1)", false},
        {"If($x:=1)", false},
        {"If(1+(2;3))", false},
    };
    for (const auto& [text, compiled] : cases) {
        std::vector<calcrec> lines = TokenizeMethodLines(text);
        ASSERT_EQ(lines.size(), 1u) << text;
        ZqFormulaForm* form = ZqFormulaForm::Get(lines[0]);
        ASSERT_NE(form, nullptr) << text;
        const ZqCompiledExpression* expression = form->ExpressionAt(0);
        EXPECT_EQ(expression != nullptr, compiled) << text;
        if (expression != nullptr) {
            EXPECT_EQ(expression->stopKind, plusrien) << text;
        }
        form->Release();
        for (calcrec line : lines)
            DisposeFormula(line);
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
    EXPECT_EQ(Run(MethodLines("Use(c)\nEnd use")), kErrNotShared);
    fContext->SetError(0);

    // A shared one is locked for the block and released when an error ends the method inside it.
    qov::VStorageLocker* locker = new qov::VStorageLocker();
    qov::VJSONArray* shared = new qov::VJSONArray(true, locker);
    StCV sharedValue;
    sharedValue->typ = kCV_Collection;
    sharedValue->collection = shared;
    SetProcess("d", *sharedValue);
    sharedValue->typ = kCV_Undefined;
    EXPECT_EQ(Run(MethodLines("Use(d)\nn:=1+\"x\"\nEnd use")), kErrOperatorNotHandled);
    EXPECT_FALSE(locker->IsInUse());
    locker->Release();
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

    EXPECT_EQ(table->DefineVariable(nullptr, other, kCV_Text, 0), kStatusBadCount);  // a Unicode table refuses texts
    EXPECT_EQ(table->DefineVariable(nullptr, other, kCV_RealArray, 0), kStatusBadCount);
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
    // Maximum and Average (commands 3 and 2) share do_sommoy, which tells them apart by the number.
    EXPECT_EQ(Run(MethodLines("n:=Maximum(arr)\ns:=Average(arr)")), 0);
    EXPECT_EQ(Real("n"), 303);
    EXPECT_EQ(Real("s"), 203);

    // A literal where a variable is needed matches no prototype entry.
    EXPECT_EQ(Run(MethodLines("n:=Maximum(1)")), kErrArgumentsMismatch);
    fContext->SetError(0);
    // An undeclared number, which no text can name.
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
    fRoot->AddProjectMethod(qov::VString("p"), MethodLines("Begin SQL"));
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
    // The whole method's tokeniser reads the block's lines as SQL text.
    const int16_t code = Run(TokenizeMethodLines("Begin SQL\rSELECT a\rFROM t\rEnd SQL"));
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
