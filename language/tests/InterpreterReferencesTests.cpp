// The interpreter on method text: array selections, pointers, parameters and method calls, member
// functions, named constants, fields and plug-in references.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dbbinding/interface/IDBMethodResolver.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/interpreter/VZqMemberFunction.h"
#include "language/interpreter/VZqVariables.h"
#include "language/syntax/CParser.h"
#include "language/syntax/VZqConstant.h"
#include "language/syntax/VarDef.h"
#include "language/tests/LanguageContextTest.h"
#include "language/tests/TestValues.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ArrayValues.h"
#include "language/values/VZqPointer.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"

namespace {

class References : public LanguageContextTest {
protected:
    std::vector<calcrec> Lines(const std::string& text) { return MethodLines(text, fMethods); }
    void Define(const std::string& name, const std::string& text)
    {
        fMethods.insert(name);
        fRoot->AddProjectMethod(qov::VString(name.c_str()), Lines(text));
    }
    int16_t Run(const std::string& text) { return RunText(text, fMethods); }
    champvar* Variable(const char* name) { return ProcessVariable(name); }
    std::string Text(const char* name)
    {
        const champvar* v = Variable(name);
        return v != nullptr ? ValueText(*v) : "<none>";
    }
    double Real(const char* name) { return ProcessReal(name); }
    void SetProcess(const char* name, champvar& value) { SetProcessVariable(name, value); }
    void SetLongArray(const char* name, std::initializer_list<int32_t> elements)
    {
        StCV array;
        ASSERT_EQ(NewArray(*array, kCV_LongArray, 0, int32_t(elements.size())), 0);
        int32_t n = 1;
        StCV element;
        for (int32_t x : elements) {
            SetLong(*element, x);
            ASSERT_EQ(SetArrayCVElem(*array, n++, -1, *element, kArraySetConvert), 0);
        }
        SetProcess(name, *array);
    }

    std::set<std::string> fMethods;
};

// An array variable takes a number as its selected element and reads as it; the selection has 16
// bits, so a number beyond them is refused instead of being cut.
TEST_F(References, ArraySelectedElement)
{
    SetLongArray("a", {10, 20, 30});
    EXPECT_EQ(Run("a:=2\nn:=a\ne:=a{a}"), 0);
    EXPECT_EQ(GetArrayCurrentIndex(*Variable("a")), 2);
    EXPECT_EQ(Real("n"), 2);
    EXPECT_EQ(Real("e"), 20);

    struct Case {
        const char* statement;
        int16_t error;
        int16_t selected;
    } cases[] = {
        {"a:=2.6", 0, 3},
        {"a:=-32768", 0, -32768},
        {"a:=32767", 0, 32767},
        {"a:=40000", kErrIndexOutOfRange, 3},
        {"a:=-32769", kErrIndexOutOfRange, 3},
        {"a:=4000000000", kErrIndexOutOfRange, 3},
        {"a:=65538", kErrIndexOutOfRange, 3},
        {"a:=\"x\"", kErrWrongKind, 3},
    };
    for (const Case& c : cases) {
        Run("a:=3");
        EXPECT_EQ(Run(c.statement), c.error) << c.statement;
        EXPECT_EQ(GetArrayCurrentIndex(*Variable("a")), c.selected) << c.statement;
        EXPECT_EQ(Variable("a")->typ, kCV_LongArray) << c.statement;
    }
}

TEST_F(References, VariableAssignmentRules)
{
    EXPECT_EQ(Run("t:=\"abc\"\nt[[2]]:=\"X\"\nc:=t[[3]]"), 0);
    EXPECT_EQ(Text("t"), "aXc");
    EXPECT_EQ(Text("c"), "c");
    EXPECT_EQ(Run("t[[4]]:=\"X\""), kErrIndexOutOfRange);
    // Null is taken by objects, pointers, collections and pictures only.
    StCV null;
    null->typ = kCV_Null;
    SetProcess("nul", *null);
    EXPECT_EQ(Run("t:=nul"), kErrNullNotAccepted);
    EXPECT_EQ(Text("t"), "aXc");
    EXPECT_EQ(Run("u:=nul"), kErrNullNotAccepted);
    StCV object;
    object->typ = kCV_Object;
    object->object = new qov::VJSONObject();
    SetProcess("o", *object);
    EXPECT_EQ(Run("o:=nul"), 0);
    ASSERT_NE(Variable("o"), nullptr);
    EXPECT_EQ(Variable("o")->typ, kCV_Object);
    EXPECT_EQ(Variable("o")->object, nullptr);

    // A 64-bit integer makes a new variable a real.
    StCV big;
    SetLong8(*big, int64_t(1) << 40);
    SetProcess("big", *big);
    EXPECT_EQ(Run("r:=big"), 0);
    EXPECT_EQ(Variable("r")->typ, kCV_Real);
    EXPECT_EQ(Real("r"), double(int64_t(1) << 40));
}

TEST_F(References, PointersToVariablesAndElements)
{
    SetLongArray("arr", {1, 2, 3});
    StCV object;
    object->typ = kCV_Object;
    object->object = new qov::VJSONObject();
    SetProcess("o", *object);
    EXPECT_EQ(Run("x:=1\np:=->x\np->:=5\nn:=p->+1\n"
                  "q:=->arr{2}\nq->:=7\nr:=->arr\nr->{3}:=9\nk:=r->{3}\n"
                  "pp:=->p\npp->->:=11"),
              0);
    EXPECT_EQ(Real("x"), 11);
    EXPECT_EQ(Real("n"), 6);
    EXPECT_EQ(GetLongFromArray(*Variable("arr"), 2), 7);
    EXPECT_EQ(GetLongFromArray(*Variable("arr"), 3), 9);
    EXPECT_EQ(Real("k"), 9);
    qov::VString text;
    VZqPointer::ToString(Variable("q")->pointer, fContext, text);
    EXPECT_EQ(text.ToUTF8(), "->arr{2}");

    struct Case {
        const char* statements;
        int16_t error;
    } cases[] = {
        {"p:=->1", 56},
        {"y:=1\np:=->y{1}", 52},
        {"p:=->o.a", -10717},
        {"v:=1\nv->:=2", 56},
        {"p:=->arr\np:=nul\nn:=p->", 85},
        {"p:=->arr\np:=nul\np->:=1", 85},
        {"p:=->arr{9}\nn:=p->", 53},
    };
    StCV null;
    null->typ = kCV_Null;
    SetProcess("nul", *null);
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.statements), c.error) << c.statements;
}

// A pointer to a local variable designates the frame it was made in, even from a called method.
TEST_F(References, PointerArgumentsReachTheCallersLocals)
{
    Define("setter", "$1->:=$2\n$0:=$1->*2");
    EXPECT_EQ(Run("$loc:=1\nn:=setter(->$loc;21)\nm:=$loc"), 0);
    EXPECT_EQ(Real("m"), 21);
    EXPECT_EQ(Real("n"), 42);
}

TEST_F(References, MethodCallsPassCopiesAndReturnTheResult)
{
    Define("second", "$0:=$2\n$1:=-1");
    Define("addAll", "$0:=0\nFor($i;1;45)\n$0:=$0+${$i}\nEnd for");
    Define("nothing", "$x:=1");
    Define("third", "$0:=$3");
    std::string many = "n:=addAll(";
    for (int i = 1; i <= 45; ++i)
        many += std::to_string(i) + (i < 45 ? ";" : ")");
    EXPECT_EQ(Run(many), 0);
    EXPECT_EQ(Real("n"), 45 * 46 / 2);
    EXPECT_EQ(Run("a:=5\nc:=second(a;2)\nu:=nothing\nt:=third(1;2)"), 0);
    EXPECT_EQ(Real("a"), 5);  // the method changed its own copy
    EXPECT_EQ(Real("c"), 2);
    EXPECT_EQ(Variable("u")->typ, kCV_Undefined);
    EXPECT_EQ(Variable("t")->typ, kCV_Undefined);
    fMethods.insert("absent");
    EXPECT_EQ(Run("absent(1)"), kErrMethodNotFound);
}

// A host resolves the methods the root does not hold itself.
class ReferencesResolver : public IDBMethodResolver {
public:
    const std::vector<Handle>* FindMethod(const qov::VString& name) override
    {
        ++fAsked;
        return name.ToUTF8() == "twice" ? &fLines : nullptr;
    }
    std::vector<Handle> fLines;
    int fAsked = 0;
};

TEST_F(References, MethodResolver)
{
    ReferencesResolver resolver;
    fMethods.insert("twice");
    resolver.fLines = Lines("$0:=$1*2");
    fRoot->SetMethodResolver(&resolver);
    EXPECT_EQ(Run("n:=twice(4)"), 0);
    EXPECT_EQ(Real("n"), 8);
    EXPECT_EQ(resolver.fAsked, 1);
    fRoot->SetMethodResolver(nullptr);
    EXPECT_EQ(Run("n:=twice(4)"), kErrMethodNotFound);
    for (Handle& line : resolver.fLines)
        DisposeFormula(line);
}

qov::VJSONValue ReferencesAdd(qov::VJSONObject* object, const std::vector<qov::VJSONValue>& arguments, void*, void*)
{
    double sum = object->GetProperty(qov::VString("base")).GetNumber();
    for (const qov::VJSONValue& argument : arguments)
        sum += argument.GetNumber();
    return qov::VJSONValue(sum);
}

TEST_F(References, MemberFunctionsOfObjects)
{
    qov::VJSONObject* object = new qov::VJSONObject();
    object->SetProperty(qov::VString("base"), qov::VJSONValue(100.0));
    VZqMemberFunction* function = new VZqMemberFunction(&ReferencesAdd, qov::VString("add"),
                                                        qov::VString("R <== add : 0 : R ; R'"));
    qov::VJSONObject* holder = new qov::VJSONObject(function);
    function->Release();
    object->SetProperty(qov::VString("add"), qov::VJSONValue(holder));
    holder->Release();
    StCV value;
    value->typ = kCV_Object;
    value->object = object;
    SetProcess("o", *value);
    EXPECT_EQ(Run("n:=o.add(1;2)\nk:=o.add(5)"), 0);
    EXPECT_EQ(Real("n"), 103);
    EXPECT_EQ(Real("k"), 105);
    EXPECT_EQ(Run("n:=o.base(1)"), kErrCollectionNotSetForCall);
    EXPECT_EQ(Run("n:=o.add(\"x\")"), kErrArgumentsMismatch);
}

TEST_F(References, NamedConstantsFieldsAndPlugins)
{
    ZqConstantResource resource;
    resource.name = "Test constants";
    resource.id = 5;
    const std::string entry = "Answer:42";
    resource.data = {0, 1, uint8_t(entry.size())};
    resource.data.insert(resource.data.end(), entry.begin(), entry.end());
    std::vector<ZqConstantResource> resources{resource};
    qov::VRefPtr<VZqConstantList> list(VZqConstantList::Create(nullptr, nullptr, &resources),
                                       qov::VRefPtr<VZqConstantList>::AdoptTag{});
    ASSERT_NE(list.Get(), nullptr);
    VZqConstantsManager::Get()->Register(list.Get());
    EXPECT_EQ(Run("n:=Answer+1"), 0);
    VZqConstantsManager::UnloadConstants();
    EXPECT_EQ(Real("n"), 43);

    // Without a database no record is current: a field reads as undefined and refuses a write.
    champoper field{};
    field.kind = xcritere;
    field.SetWord(2, 2);
    field.SetWord(4, 1);
    champoper assign{};
    assign.kind = assigne;
    champoper variable{};
    variable.kind = variab;
    variable.At(2) = 1;
    variable.At(3) = 'f';
    champoper one{};
    one.kind = constante;
    one.At(2) = 1;
    one.SetReal(1);
    champoper plugin{};
    plugin.kind = externzq;
    plugin.At(2) = 1;
    plugin.At(3) = 'P';
    auto line = [](std::initializer_list<champoper> tokens) {
        VZqFormulaBuilder builder;
        for (const champoper& t : tokens)
            builder.Put(t);
        return builder.Create();
    };
    fRoot->AddProjectMethod(qov::VString("f"), {line({variable, assign, field})});
    EXPECT_EQ(fContext->ExecuteProjectMethod(qov::VString("f"), -1, nullptr), 0);
    EXPECT_EQ(Variable("f")->typ, kCV_Undefined);
    fRoot->AddProjectMethod(qov::VString("f"), {line({field, assign, one})});
    EXPECT_EQ(fContext->ExecuteProjectMethod(qov::VString("f"), -1, nullptr), kErrGeneric);
    fContext->SetError(0);
    fRoot->AddProjectMethod(qov::VString("f"), {line({variable, assign, plugin})});
    EXPECT_EQ(fContext->ExecuteProjectMethod(qov::VString("f"), -1, nullptr), kErrPluginCommandMissing);
    fContext->SetError(0);
}

TEST_F(References, PointersFromTextAndTokens)
{
    struct Case {
        const char* text;
        int16_t error;
        const char* printed;  // none: no pointer
    } cases[] = {
        {"$loc", 0, "->$loc"},
        {"<>shared{3}", 0, "-><>shared{3}"},
        {"name{12}", 0, "->name{12}"},
        {"", 0, nullptr},
        {"arr{4", 77, nullptr},
    };
    for (const Case& c : cases) {
        VZqPointer* pointer = nullptr;
        EXPECT_EQ(stringtoptr(fContext, qov::VString(c.text), pointer), c.error) << c.text;
        qov::VString text;
        if (pointer != nullptr)
            pointer->ToString(fContext, text, true);
        EXPECT_EQ(pointer != nullptr ? text.ToUTF8() : "", c.printed ? c.printed : "") << c.text;
        qov::ReleaseRefCountable(&pointer);
    }

    int16_t error = -1;
    VZqPointer* pointer = VZqPointer::CreateFromString(fContext, qov::VString("values{2}{5}"), error);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(pointer->GetFirstIndex(), 2);
    EXPECT_EQ(pointer->GetSecondIndex(), 5);
    pointer->Release();
    EXPECT_EQ(VZqPointer::CreateFromString(fContext, qov::VString("1+2"), error), nullptr);
    EXPECT_EQ(error, kErrBadPointerText);
    EXPECT_EQ(VZqPointer::CreateFromString(fContext, qov::VString(""), error), nullptr);
    EXPECT_EQ(error, 0);

    champoper token{};
    token.kind = globglobvar;
    token.At(2) = 2;
    token.At(3) = 'g';
    token.At(4) = 'v';
    pointer = VZqPointer::CreateFromToken(token);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->GetScope(), 2);
    vardef definition{};
    ASSERT_TRUE(GetVarDef(&token, &definition));
    vardef copy{};
    copy_vardef(definition, copy);
    EXPECT_EQ(copy.scope, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.name + 1), copy.name[0]), "gv");
    EXPECT_EQ(copy.first, -1);
    pointer->Release();

    champoper field{};
    field.kind = xcritere;
    field.SetWord(2, 3);
    field.SetWord(4, 2);
    pointer = VZqPointer::CreateFromToken(field);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->GetTable(), 2);
    EXPECT_EQ(pointer->GetField(), 3);
    pointer->Release();
    field.SetWord(4, 0);
    EXPECT_EQ(VZqPointer::CreateFromToken(field), nullptr);
    EXPECT_FALSE(GetVarDef(&field, &definition));
}

}  // namespace

namespace {

// "v := v + x" runs on a shortcut that keeps the variables' records from line to line; the same
// line in parentheses takes the evaluator's general path. Both must leave the same value, kind,
// stamp and error, whatever the variables hold.
TEST_F(References, UpdateShortcutMatchesTheGeneralPath)
{
    struct Case {
        const char* what;
        void (*set)(champvar& v);
        const char* operand;
    } cases[] = {
        {"real + real", [](champvar& v) { SetReal(v, 1.5); }, "2.25"},
        {"real + 0 keeps the stamp", [](champvar& v) { SetReal(v, 1.5); }, "0"},
        {"long + long", [](champvar& v) { SetLong(v, 7); }, "k"},
        {"long overflow", [](champvar& v) { SetLong(v, 2147483647); }, "k"},
        {"text + number", [](champvar& v) { SetUnicode(v, "a"); }, "1"},
        {"date + number", [](champvar& v) { SetDate(v, 2020, 1, 31); }, "k"},
        {"undefined", [](champvar& v) { v.typ = kCV_Undefined; }, "1"},
    };
    const uint8_t name[] = {1, 'v'};
    for (const Case& c : cases) {
        double results[2];
        uint8_t kinds[2];
        uint32_t stamps[2];
        int16_t errors[2];
        for (int general = 0; general < 2; ++general) {
            StCV start;
            c.set(*start);
            SetProcess("v", *start);
            StCV k;
            SetLong(*k, 1);
            SetProcess("k", *k);
            VZqAttributedValue* before = fContext->GetVariableRecord(1, name, 0);
            const uint32_t stamp = before != nullptr ? before->stamp : 0;
            const std::string line = general ? std::string("v:=(v+") + c.operand + ")" : std::string("v:=v+") + c.operand;
            // Twice, so that the second run uses what the first learnt.
            errors[general] = Run(line + "\n" + line);
            VZqAttributedValue* after = fContext->GetVariableRecord(1, name, 0);
            ASSERT_NE(after, nullptr) << c.what;
            kinds[general] = after->value.typ;
            stamps[general] = after->stamp - stamp;
            results[general] = 0;
            CVToReal(after->value, results[general], false);
        }
        EXPECT_EQ(errors[0], errors[1]) << c.what;
        EXPECT_EQ(kinds[0], kinds[1]) << c.what;
        EXPECT_EQ(stamps[0], stamps[1]) << c.what;
        EXPECT_EQ(results[0], results[1]) << c.what;
    }

    // The loop variable of For is kept from pass to pass, in the caller's frame too.
    Define("loop", "$n:=0\nFor($i;1;5)\n$n:=$n+$i\nEnd for\n$0:=$n+$i");
    fMethods.insert("loop");
    EXPECT_EQ(Run("r:=loop"), 0);
    EXPECT_EQ(Real("r"), 21);
}

// "v := v + a + b ..." on a text appends in place; "v := (v + a + b ...)" takes the general path.
// Both must leave the same text, kind, stamp and error: when a piece is no text, when a method
// called by a piece changes v, when nothing is appended.
TEST_F(References, TextAppendMatchesTheGeneralPath)
{
    Define("grow", "v:=v+\"z\"\n$0:=\"x\"");
    Define("reset", "v:=\"new\"\n$0:=\"y\"");
    Define("peek", "$0:=v");
    const char* operands[] = {
        "\"b\"",
        "\"b\"+\"c\"+t",
        "(\"b\"+t)",
        "\"\"",
        "\"b\"+1",
        "1+\"b\"",
        "\"b\"+k+\"c\"",
        "\"b\"*2",
        "\"b\"-\"c\"",
        "-\"b\"",
        "grow",
        "\"b\"+grow+\"c\"",
        "reset+\"c\"",
        "peek+peek",
        "(\"bc\")[[2]]",
        "\"b\"+(\"cd\"+t)[[3]]",
    };
    const uint8_t name[] = {1, 'v'};
    for (const char* operand : operands) {
        std::string texts[2];
        uint8_t kinds[2];
        uint32_t stamps[2];
        int16_t errors[2];
        for (int general = 0; general < 2; ++general) {
            StCV start;
            SetUnicode(*start, "a");
            SetProcess("v", *start);
            StCV t;
            SetUnicode(*t, "t");
            SetProcess("t", *t);
            StCV k;
            SetLong(*k, 1);
            SetProcess("k", *k);
            VZqAttributedValue* before = fContext->GetVariableRecord(1, name, 0);
            ASSERT_NE(before, nullptr);
            const uint32_t stamp = before->stamp;
            const std::string line = general ? std::string("v:=(v+") + operand + ")" : std::string("v:=v+") + operand;
            errors[general] = Run(line + "\n" + line);
            VZqAttributedValue* after = fContext->GetVariableRecord(1, name, 0);
            texts[general] = after != nullptr ? ValueText(after->value) : "<none>";
            kinds[general] = after != nullptr ? after->value.typ : 0;
            stamps[general] = after != nullptr ? after->stamp - stamp : 0;
        }
        EXPECT_EQ(errors[0], errors[1]) << operand;
        EXPECT_EQ(texts[0], texts[1]) << operand;
        EXPECT_EQ(kinds[0], kinds[1]) << operand;
        EXPECT_EQ(stamps[0], stamps[1]) << operand;
    }

    // A local text, appended to in a loop, keeps every piece in order.
    StCV piece;
    SetUnicode(*piece, "t");
    SetProcess("t", *piece);
    EXPECT_EQ(Run("$v:=\"\"\nFor($i;1;300)\n$v:=$v+\"<\"+t+(\">\")\nt:=t+\"u\"\nEnd for\nr:=$v"), 0);
    std::string expected, t = "t";
    for (int i = 1; i <= 300; ++i, t += "u")
        expected += "<" + t + ">";
    EXPECT_EQ(Text("r"), expected);
}

}  // namespace
