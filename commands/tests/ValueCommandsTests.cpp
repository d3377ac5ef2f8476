// The value, declaration and pointer commands by number: 259, 82, 295, 1509, 955, 214, 215, 1517,
// 1537, the declarations 282-1488, 89, 304, 294, 315, 394, 308, 1087 and 1470.
#include "commands/tests/CommandTestSupport.h"

#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/values/ZqErrorNumbers.h"

TEST_F(CommandTest, TypeAndValueType)
{
    ASSERT_EQ(Run("Declare Picture(pic)\rDeclare Text(txt)\rDeclare Pointer(ptr)\rDeclare Real(r)\r"
                  "Declare Date(d)\rDeclare Boolean(b)\rDeclare Long Integer(l)\rDeclare Time(tm)\r"
                  "Declare Blob(bl)\rDeclare Object(o)\rDeclare Collection(c)\r"
                  "Declare Text Array(ta;1)\rDeclare Pointer Array(pa;1)\rDeclare Picture Array(qa;1)\r"
                  "k1:=Type(pic)\rk2:=Type(txt)\rk3:=Type(ptr)\rk4:=Type(r)\rk5:=Type(d)\rk6:=Type(b)\r"
                  "k7:=Type(l)\rk8:=Type(tm)\rk9:=Type(bl)\rk10:=Type(o)\rk11:=Type(c)\rk12:=Type(ta)\r"
                  "k13:=Type(pa)\rk14:=Type(qa)\rk15:=Type(neverSet)\r"
                  "v1:=Value Type(\"x\")\rv2:=Value Type(Null)\rv3:=Value Type(Get Pointer(\"l\"))\rv4:=Value Type(True)"),
              0);
    const std::vector<std::pair<const char*, int>> expected = {
        {"k1", 3}, {"k2", 2}, {"k3", 23}, {"k4", 1}, {"k5", 4}, {"k6", 6}, {"k7", 9}, {"k8", 11},
        {"k9", 30}, {"k10", 38}, {"k11", 42}, {"k12", 18}, {"k13", 20}, {"k14", 19}, {"k15", 5},
        {"v1", 2}, {"v2", 255}, {"v3", 23}, {"v4", 6}};
    for (const auto& [name, kind] : expected)
        EXPECT_EQ(Number(name), kind) << name;
}

TEST_F(CommandTest, ChooseAmongValues)
{
    const struct {
        const char* call;
        const char* text;
        uint8_t kind;
    } cases[] = {
        {"r:=Choose(0;\"x\";\"y\")", "x", kCV_UnicodeText},
        {"r:=Choose(1;\"x\";\"y\")", "y", kCV_UnicodeText},
        {"r:=Choose(True;\"x\";\"y\")", "x", kCV_UnicodeText},
        {"r:=Choose(False;\"x\";\"y\")", "y", kCV_UnicodeText},
        // Out of range: the empty value of the first choice's kind.
        {"r:=Choose(5;\"x\";\"y\")", "", kCV_UnicodeText},
        {"r:=Choose(-1;\"x\";\"y\")", "", kCV_UnicodeText},
        {"r:=Choose(False;\"x\")", "", kCV_UnicodeText},
        {"r:=Choose(2;Current Date;1)", "", kCV_Date},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Run(c.call), 0) << c.call;
        EXPECT_EQ(Kind("r"), c.kind) << c.call;
        if (c.kind == kCV_UnicodeText) {
            EXPECT_EQ(Text("r"), c.text) << c.call;
        }
    }
    ASSERT_EQ(Run("r:=Choose(2;Current Date;1)"), 0);
    const champvar* date = Var("r");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->date.year, 0);
    ASSERT_EQ(Run("r:=Choose(1;10;20;30)"), 0);
    EXPECT_EQ(Number("r"), 20);
}

TEST_F(CommandTest, BooleansNullAndUndefined)
{
    ASSERT_EQ(Run("t:=True\rf:=False\rb1:=Bool(2)\rb2:=Bool(0)\rb3:=Bool(\"1\")\rb4:=Bool(True)\r"
                  "b5:=Bool(Null)\rb6:=Bool(-0.5)\ru1:=Is Undefined(neverSet)\rx:=1\ru2:=Is Undefined(x)"),
              0);
    EXPECT_EQ(Kind("t"), kCV_Boolean);
    EXPECT_EQ(Number("t"), 1);
    EXPECT_EQ(Number("f"), 0);
    const std::vector<std::pair<const char*, int>> expected = {
        {"b1", 1}, {"b2", 0}, {"b3", 0}, {"b4", 1}, {"b5", 0}, {"b6", 1}, {"u1", 1}, {"u2", 0}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Number(name), value) << name;
}

TEST_F(CommandTest, CountParametersAndDeclareThem)
{
    std::vector<champvar> params(3);
    for (champvar& p : params) {
        p.typ = kCV_Undefined;
        p.flags = 0;
    }
    params[1].typ = kCV_Real;
    params[1].real = 7;
    params[2].typ = kCV_Real;
    params[2].real = 2.25;
    ASSERT_EQ(Run("n:=Count Parameters\rDeclare Long Integer($1)\rk:=Type($1)\rv:=$1+1", &params), 0);
    EXPECT_EQ(Number("n"), 2);
    EXPECT_EQ(Number("k"), kCV_LongInt);
    EXPECT_EQ(Number("v"), 8);
    // ${expression} names the parameter the expression gives; it must give a number.
    ASSERT_EQ(Run("$i:=2\rDeclare Long Integer(${$i})\rk:=Type($2)\rv:=$2", &params), 0);
    EXPECT_EQ(Number("k"), kCV_LongInt);
    EXPECT_EQ(Number("v"), 2);
    EXPECT_EQ(Run("Declare Long Integer(${\"x\"})", &params), kErrNumberExpected);
    for (champvar& p : params)
        DisposeCV(p);
    ASSERT_EQ(Run("n:=Count Parameters"), 0);
    EXPECT_EQ(Number("n"), 0);
}

TEST_F(CommandTest, DeclareVariables)
{
    ASSERT_EQ(Run("Declare Text(t)\rDeclare String(10;s)\rDeclare Integer(i1)\rDeclare Legacy Integer(i2)\r"
                  "x:=2.5\rDeclare Long Integer(x)"),
              0);
    EXPECT_EQ(Kind("t"), kCV_UnicodeText);
    EXPECT_EQ(Kind("s"), kCV_UnicodeText);
    EXPECT_EQ(Kind("i1"), kCV_LongInt);
    EXPECT_EQ(Kind("i2"), kCV_LongInt);
    // A variable that held a value keeps it converted.
    EXPECT_EQ(Kind("x"), kCV_LongInt);
    DropContext();
    MakeContext(false);
    ASSERT_EQ(Run("Declare Text(t)\rDeclare String(10;s)\rs:=\"abcdefghijkl\""), 0);
    EXPECT_EQ(Kind("t"), kCV_Text);
    EXPECT_EQ(Kind("s"), kCV_FixedString);
    EXPECT_EQ(Text("s"), "abcdefghij");
}

TEST_F(CommandTest, ClearVariable)
{
    ASSERT_EQ(Run("t:=\"abc\"\rClear Variable(t)\rDeclare Long Integer Array(a;3)\rClear Variable(a)\r"
                  "n:=Size Of Array(a)\rClear Variable(neverSet)"),
              0);
    EXPECT_EQ(Text("t"), "");
    EXPECT_EQ(Kind("a"), kCV_LongArray);
    EXPECT_EQ(Number("n"), 0);
}

TEST_F(CommandTest, PointersFromTextAndResolved)
{
    const struct {
        const char* text;
        const char* name;
        int first, second;
        bool variable;
    } cases[] = {
        {"x", "x", -1, -1, true},
        {"<>g{2}", "<>g", 2, -1, true},
        {"$l{1}{3}", "$l", 1, 3, true},
        {"  spaced  ", "spaced", -1, -1, true},
        {"", "", 0, 0, false},
    };
    for (const auto& c : cases) {
        const std::string program = std::string("p:=Get Pointer(\"") + c.text +
                                    "\")\rResolve Pointer(p;name;i;j)\rv:=Is A Variable(p)\rnil:=Is Nil Pointer(p)";
        ASSERT_EQ(Run(program), 0) << c.text;
        EXPECT_EQ(Text("name"), c.name) << c.text;
        EXPECT_EQ(Number("i"), c.first) << c.text;
        EXPECT_EQ(Number("j"), c.second) << c.text;
        EXPECT_EQ(Number("v") != 0, c.variable) << c.text;
        EXPECT_EQ(Number("nil") != 0, !c.variable) << c.text;
    }
    for (const char* bad : {"a{x}", "a{1", "[NoTable]", "a{1}b"})
        EXPECT_EQ(Run(std::string("p:=Get Pointer(\"") + bad + "\")"), kErrSyntax) << bad;
}

TEST_F(CommandTest, SelfAndThisOutsideObjects)
{
    ASSERT_EQ(Run("n1:=Is Nil Pointer(Self)\rn2:=Is Nil Pointer(Self(2))\rs:=Self Object Name\rk:=Value Type(This)"), 0);
    EXPECT_EQ(Number("n1"), 1);
    EXPECT_EQ(Number("n2"), 1);
    EXPECT_EQ(Text("s"), "");
    EXPECT_EQ(Number("k"), kCV_Object);
}

// The argument record filled by hand and dispatched by command number, as compiled code calls.
TEST_F(CommandTest, DispatchByNumber)
{
    calcblock block(fContext, -1, nullptr);
    auto call = [&](int32_t command, std::vector<champvar>& args, champvar& result) {
        std::vector<void*> cells;
        for (champvar& a : args)
            cells.push_back(&a);
        result.typ = kCV_Undefined;
        result.flags = 0;
        runtimezqLink link;
        link.fResult = &result;
        link.fBlock = &block;
        link.fArgs = cells.data();
        link.fCount = int32_t(cells.size());
        link.fCommand = command;
        return fContext->ExecuteCommand(link);
    };
    std::vector<champvar> args(3);
    for (champvar& a : args)
        a.flags = 0;
    args[0].typ = kCV_LongInt;
    args[0].longint = 0;
    VStringToCV(qov::VString("x"), args[1]);
    VStringToCV(qov::VString("y"), args[2]);
    champvar result;
    EXPECT_EQ(call(955, args, result), 0);
    qov::VString text;
    EXPECT_TRUE(CVToString(result, text));
    EXPECT_EQ(text.ToUTF8(), "x");
    DisposeCV(result);
    for (champvar& a : args)
        DisposeCV(a);

    std::vector<champvar> one(1);
    one[0].flags = 0;
    BuildEmptyCV(kCV_Picture, 0, one[0]);
    EXPECT_EQ(call(295, one, result), 0);
    EXPECT_EQ(result.longint, 3);
    one[0].typ = kCV_Pointer;
    one[0].pointer = nullptr;
    EXPECT_EQ(call(1509, one, result), 0);
    EXPECT_EQ(result.longint, 23);
}
